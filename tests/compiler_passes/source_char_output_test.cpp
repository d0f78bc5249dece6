// Footnotes per target and the cases where a footnote is left open or ends at a line start.
#include <gtest/gtest.h>

#include "tests/support/compiler_test_support.h"

using namespace skeldon;

namespace {

// The brace that closes the RTF group opened at `open`, escaped characters left out; npos when
// the group never closes.
std::size_t RtfGroupEnd(const std::string& rtf, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < rtf.size(); ++i) {
    if (rtf[i] == '\\')
      ++i;
    else if (rtf[i] == '{')
      ++depth;
    else if (rtf[i] == '}' && --depth == 0)
      return i;
  }
  return std::string::npos;
}

TEST(Footnotes, NoFramesGoToTheNotesPage) {
  TestRun m(WholeRun("html"));
  m->Switches.NoFramesSwitch = true;
  const auto r =
      CompileText(m, Crlf(".FU {}\n.1\nT\n\nOne{first note} two{second\nnote} three.\n"));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  const std::string& page = FileOf(r, "DOC/N000.HTML");
  EXPECT_NE(
      page.find(
          "One<a href =\"NOTES.HTML#ft1\">[1]</a> two<a href =\"NOTES.HTML#ft2\">[2]</a> three."),
      std::string::npos)
      << page;
  const std::string& notes = FileOf(r, "DOC/NOTES.HTML");
  EXPECT_NE(
      notes.find(
          "<a name=\"ft1\">1) first note</a><p>\r\n<a name=\"ft2\">2) second<br>\r\nnote</a><p>\r\n"),
      std::string::npos)
      << notes;
  EXPECT_TRUE(notes.size() > 7 && notes.substr(notes.size() - 7) == "</HTML>") << notes;
}

// A note typed over several lines, with a paragraph break inside.
constexpr const char* kNoteOverLines =
    ".FU {}\n.1\nT\n\nWord{first line\nsecond line.\n\nthird} after.\n";

// A popup's text is a script string in an unquoted link address: the line ends of a note typed
// over several lines, and the break markup they bring, must not reach it, in running text as in
// a list item.
TEST(Footnotes, APopupNoteOverSeveralLinesStaysOneString) {
  const struct {
    const char* source;
    const char* popup;
  } cases[] = {
      {kNoteOverLines, "TextPopup(\"first&#32;line&#32;second&#32;line.&#32;third\","},
      {".FU {}\n.1\nT\n\n- an item{first line\nsecond line} goes on\n- next\n",
       "TextPopup(\"first&#32;line&#32;second&#32;line\","},
  };
  for (const auto& c : cases) {
    TestRun m(WholeRun("html"));
    m->Ini.FootnotesPopup = true;
    const auto r = CompileText(m, Crlf(c.source));
    ASSERT_EQ(r.ExitCode, -1) << r.Console;
    const std::string& page = FileOf(r, "DOC/N000.HTML");
    EXPECT_NE(page.find(c.popup), std::string::npos) << page;
  }
}

// An RTF text footnote typed over several lines keeps all its text inside its group: the break
// at a line end must not close the indent group that stands outside the footnote.
TEST(Footnotes, AnRtfTextNoteOverSeveralLinesKeepsItsTextInsideItsGroup) {
  TestRun m(WholeRun("rtftext"));
  m->Ini.CreateContents = false;
  const auto r = CompileText(m, Crlf(kNoteOverLines));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  const std::string& rtf = FileOf(r, "DOC.RTF");
  const std::size_t open = rtf.find("{\\*\\footnote");
  ASSERT_NE(open, std::string::npos) << rtf;
  const std::string note = rtf.substr(open, RtfGroupEnd(rtf, open) - open);
  for (const char* part : {"first line", "second line.", "third"})
    EXPECT_NE(note.find(part), std::string::npos) << part << "\n" << rtf;
  EXPECT_NE(rtf.find("} after."), std::string::npos) << rtf;
}

// A note in a list item typed over lines that start unindented (a paragraph break among them):
// those lines are the note's, so the list goes on after the note, and no list end lands inside
// its text, where it would close the note's group (RTF text set the item's rest superscript) or
// end a list that opened outside it (IPF).
TEST(Footnotes, AnUnindentedLineInsideANoteKeepsTheListItStandsIn) {
  const struct {
    const char* target;
    const char* file;
    const char* listEnd;
  } cases[] = {
      {"html", "DOC/N000T.HTML", "</ul>"}, {"htmlhelp", "DOC/N000T.HTML", "</ul>"},
      {"ipf", "DOC.IPF", ":eul."},         {"winhelp4", "DOC.RTF", "\\fi0"},
      {"rtftext", "DOC.RTF", "\\fi0"},
  };
  for (const char* note : {"first\nsecond", "first\n\nsecond"}) {
    for (const auto& c : cases) {
      TestRun m(WholeRun(c.target));
      m->Ini.CreateContents = false;
      const auto r = CompileText(m, Crlf(std::string(".FU {}\n.1\nT\n\n- an item{") + note +
                                         "} goes on\n- next item\n\nEnd.\n"));
      ASSERT_EQ(r.ExitCode, -1) << c.target << r.Console;
      const std::string& out = FileOf(r, c.file);
      const std::size_t item = out.find("an item"), next = out.find("next item");
      ASSERT_LT(item, next) << c.target << ": " << out;
      EXPECT_EQ(out.substr(item, next - item).find(c.listEnd), std::string::npos)
          << c.target << ": " << out;
      EXPECT_NE(out.find(c.listEnd, next), std::string::npos) << c.target << ": " << out;
      if (std::string(c.target) == "rtftext") {
        const std::size_t open = out.find("{\\*\\footnote");
        ASSERT_NE(open, std::string::npos) << out;
        const std::size_t end = RtfGroupEnd(out, open);
        EXPECT_LT(out.find("second", open), end) << out;
        EXPECT_GT(out.find("goes on", open), end) << out;
      }
    }
  }
}

// An end character at the start of a line ends the footnote; the text behind it stays text.
TEST(Footnotes, EndMarkerAtLineStartKeepsTheText) {
  TestRun m(WholeRun("html"));
  m->Switches.NoFramesSwitch = true;
  const auto r = CompileText(m, Crlf(".FU {}\n.1\nT\n\nOne{a note\n} after the note.\n"));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  EXPECT_NE(FileOf(r, "DOC/N000.HTML").find("after the note."), std::string::npos);
  EXPECT_EQ(FileOf(r, "DOC/NOTES.HTML").find("after the note"), std::string::npos);
}

TEST(Footnotes, WinHelpFootnoteTopicsFollowTheTopic) {
  TestRun m(WholeRun("winhelp4"));
  m->Ini.ContentsInternal = false;
  const auto r = CompileText(m, Crlf(".FU {}\n.1\nT\n\nOne{first note} two.\n.1\nU\n\nText\n"));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  const std::string& rtf = FileOf(r, "DOC.RTF");
  EXPECT_NE(rtf.find("One{\\cf1\\ul **}{\\v fn1}"), std::string::npos) << rtf;
  const std::size_t topic = rtf.find("#{\\footnote fn1}");
  ASSERT_NE(topic, std::string::npos) << rtf;
  EXPECT_LT(topic, rtf.find("#{\\footnote h2}"));
  EXPECT_NE(rtf.find("first note", topic), std::string::npos) << rtf;
  EXPECT_EQ(rtf.find("first"), rtf.find("first note", topic)) << "footnote text in the main topic";
}

// The words on both sides of a note stay apart in every target, by one blank: HTML's anchor
// brings its own and IPF's ends a line, so there the source's is dropped; RTF text and WinHelp
// write none, so there it stays.
TEST(Footnotes, TheWordsAroundANoteStayApartInEveryTarget) {
  struct Case {
    const char* target;
    const char* around;  // the note's markup up to the word after it, in the page or topic
  };
  const Case cases[] = {
      {"html", "**</a> its subject"},
      {"htmlhelp", "**</a> its subject"},
      {"winhelp3", "about{\\cf1\\ul **}{\\v fn1} its subject"},
      {"winhelp4", "about{\\cf1\\ul **}{\\v fn1} its subject"},
      {"rtftext", "about{\\super \\chftn{\\*\\footnote \\chftn\\pard\\plain a note}} its subject"},
      {"ipf", ":efn.\r\nits subject"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    TestRun m(WholeRun(c.target));
    const auto r = CompileText(m, Crlf(".FU {}\n.1\nTopic\n\nA word about{a note} its subject.\n"));
    ASSERT_EQ(r.ExitCode, -1) << r.Console;
    std::string written;
    for (const auto& [name, text] : r.Files)
      if (Contains(text, "its subject")) written += name + ": " + Printable(text) + "\n";
    EXPECT_TRUE(AnyFileHas(r, c.around)) << written;
  }
}

TEST(Footnotes, OpenAtHeadingIsReportedAndClosed) {
  TestRun m(WholeRun("ipf"));
  const auto r = CompileText(m, Crlf(".FU {}\n.1\nT\n\nOne{never closed\n.1\nU\n\nSecond text.\n"));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  EXPECT_NE(r.Console.find("Footnote end marker missing"), std::string::npos) << r.Console;
  const std::string& ipf = FileOf(r, "DOC.IPF");
  const std::size_t fn = ipf.find(":fn id=fn1.");
  ASSERT_NE(fn, std::string::npos) << ipf;
  EXPECT_LT(ipf.find(":efn.", fn), ipf.find(":h1 res=2")) << ipf;
}

// A popup note whose end character was taken away (.FU without characters) before it ended:
// the topic switch ends the note and its popup, so the next topic is page text again.
TEST(Footnotes, APopupNoteLeftOpenEndsWithItsTopic) {
  TestRun m(WholeRun("html"));
  m->Ini.FootnotesPopup = true;
  const auto r =
      CompileText(m, Crlf(".FU {}\n.1\nT\n\nOne{never closed\n.FU\n.1\nU\n\nSecond text here.\n"));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  EXPECT_NE(r.Console.find("Footnote end marker missing"), std::string::npos) << r.Console;
  EXPECT_NE(FileOf(r, "DOC/N000.HTML").find("TextPopup(\"never&#32;closed"), std::string::npos)
      << FileOf(r, "DOC/N000.HTML");
  const std::string& next = FileOf(r, "DOC/N001.HTML");
  EXPECT_NE(next.find("Second text here."), std::string::npos) << next;
}

TEST(Footnotes, OpenAtEndIsReportedAndClosed) {
  TestRun m(WholeRun("rtftext"));
  m->Ini.CreateContents = false;
  const auto r = CompileText(m, Crlf(".FU {}\n.1\nT\n\nOne{never closed\n"));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  EXPECT_NE(r.Console.find("Footnote end marker missing"), std::string::npos) << r.Console;
  const std::string& rtf = FileOf(r, "DOC.RTF");
  ASSERT_FALSE(rtf.empty());
  EXPECT_EQ(RtfGroupEnd(rtf, 0), rtf.rfind('}')) << rtf;  // the document's group closes last
}

TEST(Footnotes, MarkersOffAreText) {
  TestRun m(WholeRun("html"));
  const auto r = CompileText(m, Crlf(".1\nT\n\nOne{not a note}.\n"));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  EXPECT_NE(FileOf(r, "DOC/N000.HTML").find("One{not a note}."), std::string::npos);
}

}  // namespace
