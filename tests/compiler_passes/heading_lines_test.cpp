// The heading copy's comma swap and the closing markup of headings.
#include <gtest/gtest.h>

#include <string>

#include "compiler/passes/heading_lines.h"
#include "tests/compiler_passes/test_text_target.h"
#include "tests/support/compiler_test_support.h"

using namespace skeldon;

namespace {

TEST(HeadingLines, SwapAtComma) {
  struct {
    const char* In;
    const char* Out;
  } cases[] = {{"Miller, John", "John Miller"},
               {"Miller,John", "John Miller"},
               {"No comma", "No comma"},
               {"Ends with,", " Ends with"},
               {"a, b, c", "b, c a"}};
  for (const auto& c : cases) {
    std::string text = c.In;
    SwapAtComma(text);
    EXPECT_EQ(text, c.Out) << c.In;
  }
}

TEST(HeadingLines, HtmlHeadingFontsEndWithParagraph) {
  TestRun m(WholeRun("html"));
  m->Ini.WinhelpFontsForHtmlHeading = true;
  const auto r = CompileText(m, Crlf(".1\nTitle\n\nText\n"));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  const std::string& page = FileOf(r, "DOC/N000.HTML");
  EXPECT_NE(page.find("<p>\r\n\r\n<a name=\"hd1\">Title</a>\r\n<p>\r\n\r\n"), std::string::npos)
      << page;
}

TEST(HeadingLines, WinHelpKeepHeadingInNonScrollingRegion) {
  TestRun m(WholeRun("winhelp3"));
  m->Ini.KeepHeading = true;
  const auto r = CompileText(m, Crlf(".1\nTitle\n\nText\n"));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  const std::string& rtf = FileOf(r, "DOC.RTF");
  EXPECT_NE(rtf.find("${\\footnote Title}\r\n\\keepn \r\n\\f0\\fs20\\cf0 Title\\par\\pard\r\n"),
            std::string::npos)
      << rtf;
}

TEST(HeadingLines, RunningTextMissingBetweenSameLevels) {
  TestRun m(WholeRun("html"));
  const auto r = CompileText(m, Crlf(".1\nA\n.1\nB\n\nText\n"));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  EXPECT_NE(r.Console.find("running text behind last heading missing"), std::string::npos)
      << r.Console;
  TestRun deeper(WholeRun("html"));
  const auto d = CompileText(deeper, Crlf(".1\nA\n.2\nB\n\nText\n"));
  EXPECT_EQ(d.Console.find("running text behind last heading missing"), std::string::npos)
      << d.Console;
}

// The line end of the heading's dot line is no part of the heading: the visible copy of a
// WinHelp heading starts right after its font change, without a blank of its own.
TEST(CollectedHeadingText, WinHelpHeadingCopyHasNoLeadingBlank) {
  for (const char* target : {"winhelp3", "winhelp4"}) {
    TestRun m(WholeRun(target));
    const auto r = CompileText(m, Crlf(".1\nGuide\n\nText.\n"));
    ASSERT_EQ(r.ExitCode, -1) << target << r.Console;
    const std::string& rtf = FileOf(r, "DOC.RTF");
    EXPECT_NE(rtf.find("${\\footnote Guide}\r\n\\par \r\n\\f0\\fs20\\cf0 Guide\r\n"),
              std::string::npos)
        << target << "\n"
        << rtf;
    EXPECT_EQ(rtf.find("\\cf0  Guide"), std::string::npos) << target;
  }
}

// With soft line ends a heading may run over two lines: its copy joins them with one blank.
TEST(CollectedHeadingText, SoftLineEndJoinsHeadingLinesWithOneBlank) {
  TestRun m(WholeRun("winhelp4"));
  m->Switches.SoftLineEnds = true;
  const auto r = CompileText(m, Crlf(".1\nLong\nheading\n\nText.\n"));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  const std::string& rtf = FileOf(r, "DOC.RTF");
  EXPECT_NE(rtf.find("\\par \r\n\\f0\\fs20\\cf0 Long heading\r\n"), std::string::npos) << rtf;
}

// With soft line ends the line end after a title is a blank, but the empty line after it ends
// the title: no copy of a title (the page's <title>, its META texts, the contents, the "See
// also" links, the contents files of HTML Help and WinHelp) ends in a blank, whether the title
// holds one line or two, with or without the title in every file.
TEST(CollectedHeadingText, SoftTitlesEndInNoBlank) {
  const std::string source =
      Crlf(".1\nTopmost part\n\nText.\n.2\nFirst steps\n\nText.\n.2\nLong\nsecond one\n\nText.\n");
  for (const char* target : {"html", "htmlhelp", "winhelp4"}) {
    for (const bool titleInEveryFile : {false, true}) {
      SCOPED_TRACE(std::string(target) + (titleInEveryFile ? ", title in every file" : ""));
      TestRun m(WholeRun(target));
      m->Switches.SoftLineEnds = true;
      m->Ini.TitleInEveryFile = titleInEveryFile;
      const auto r = CompileText(m, source);
      ASSERT_EQ(r.ExitCode, -1) << r.Console;
      for (const char* title : {"Topmost part", "First steps", "Long second one"}) {
        int copies = 0;
        for (const auto& [name, text] : r.Files)
          for (std::size_t at = text.find(title); at != std::string::npos;
               at = text.find(title, at + 1)) {
            ++copies;
            const std::size_t after = at + std::string_view(title).size();
            EXPECT_FALSE(after < text.size() && text[after] == ' ')
                << name << ": \"" << title << " \"\n"
                << text.substr(at, 60);
          }
        EXPECT_GE(copies, 2) << title;  // the heading and at least one copy
      }
    }
  }
}

// The test target with an anchor after each heading, made from the number the pass gives
// WriteHeadingEnd alone.
class THeadingAnchorTarget : public TTestTextTarget {
 public:
  void WriteHeadingEnd(WriterRun& run, const THeadingEnd& heading) const override {
    run.Passes.OutputFile += " (#" + std::to_string(heading.Number) + ")";
    TTestTextTarget::WriteHeadingEnd(run, heading);
  }
};
constinit const THeadingAnchorTarget kHeadingAnchorTarget;
constinit const TTargetRow kHeadingAnchorRow = TestTextRow(kHeadingAnchorTarget);

// Each road that ends a heading line gives its own heading's number: running text after it, a
// dot line, the next heading (no text between) and the end of the source.
TEST(HeadingLines, HeadingEndIsGivenItsHeadingsNumber) {
  TestRun m(WholeRun(""));
  UseTestTextTarget(*m, kHeadingAnchorRow);
  const auto r = CompileText(
      m, Crlf(".1\nFirst\n\nText one.\n.2\nSecond\n.LM 2\nText two.\n.2\nThird\n.1\nFourth\n"));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  ASSERT_EQ(m.FileOrder().size(), 1u);
  const std::string& text = FileOf(r, m.FileOrder()[0]);
  for (const char* anchored :
       {"First (#1)\r\n", "Second (#2)\r\n", "Third (#3)\r\n", "Fourth (#4)\r\n"})
    EXPECT_TRUE(Contains(text, anchored)) << anchored << "\n" << text;
}

struct THeadingCase {
  const char* Name;
  const char* Source;
  bool Reported;
};

// The first character of the line that ends the heading is collected with it; it does not
// make an empty heading look written.
TEST(CollectedHeadingText, EmptyHeadingIsReported) {
  const THeadingCase cases[] = {
      {"empty line after the dot command", ".1\n\nText.\n", true},
      {"heading text", ".1\nGuide\n\nText.\n", false},
      {"one-letter heading", ".1\nA\n\nText.\n", false},
  };
  for (const THeadingCase& c : cases) {
    TestRun m(WholeRun("html"));
    const auto r = CompileText(m, Crlf(c.Source));
    const bool reported =
        r.Console.find("heading missing after heading dot command") != std::string::npos;
    EXPECT_EQ(reported, c.Reported) << c.Name << "\n" << r.Console;
  }
}

// A toggle left open in a heading carries on in that heading's own topic, where the topic
// switch reports it; every copy of a title (page head, contents, index, status bar) starts
// with the toggles off, so the next heading's title comes out as it is written.
TEST(TitleToggles, AnOpenToggleStaysInItsOwnTopic) {
  TestRun m(WholeRun("html"));
  ParseTextTemplate("HEADING", m->Ini.FileTitle);
  ParseTextTemplate("HEADING", m->Ini.MetaContent);
  ParseTextTemplate("HEADING", m->Ini.StatusbarMouseover);
  const auto r =
      CompileText(m, Crlf(".1\nStart\n\nSee beta.\n.1\nAlpha !bold\n.IN alpha\n"
                          "Body of alpha.\n.1\nBeta !x! y\n.IN beta\nBody, see alpha.\n"));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  const std::string& alpha = FileOf(r, "DOC/N001.HTML");
  const std::string& beta = FileOf(r, "DOC/N002.HTML");
  EXPECT_NE(alpha.find("<title>Alpha <B>bold</title>"), std::string::npos) << alpha;
  EXPECT_NE(alpha.find("<a name=\"hd2\">Alpha <B>bold</a>"), std::string::npos) << alpha;
  EXPECT_NE(r.Console.find("bold Toggle missing"), std::string::npos) << r.Console;
  EXPECT_NE(beta.find("<title>Beta <B>x</B> y</title>"), std::string::npos) << beta;
  EXPECT_NE(beta.find("<a name=\"hd3\">Beta <B>x</B> y</a>"), std::string::npos) << beta;
  EXPECT_NE(FileOf(r, "DOC/N000.HTML").find("window.status=\"Beta <B>x</B> y\""), std::string::npos)
      << FileOf(r, "DOC/N000.HTML");
  const std::string& contents = FileOf(r, "DOC/INDEX.HTML");
  EXPECT_TRUE(Contains(contents, "Alpha <B>bold") && Contains(contents, "Beta <B>x</B> y"))
      << contents;
  for (const auto& [name, text] : r.Files) {
    EXPECT_FALSE(Contains(text, "Alpha </B>")) << name << "\n" << text;
    EXPECT_FALSE(Contains(text, "Beta </B>")) << name << "\n" << text;
  }
}

// A doubled toggle character in a heading is that character as text in every copy of the
// title (page title, keywords, contents, index, footnote text, the .CNT), as in the heading
// itself: the byte the doubling left behind in the source never reaches a file.
TEST(TitleToggles, ADoubledToggleCharacterIsTextInEveryTitleCopy) {
  const struct {
    const char* Target;
    const char* File;   // a file that holds a copy of the title
    const char* Title;  // the title as it stands there
  } cases[] = {
      {"html", "DOC/N001.HTML", "<title>Bilder &amp; &lt;Zeichen&gt;"},
      {"html", "DOC/INDEX.HTML", "Bilder &amp; &lt;Zeichen&gt;"},
      {"htmlhelp", "DOC/N001.HTML", "<title>Bilder &amp; &lt;Zeichen&gt;"},
      {"winhelp3", "DOC.CNT", "1 Bilder & <Zeichen>"},
      {"winhelp4", "DOC.CNT", "1 Bilder & <Zeichen>"},
      {"winhelp4", "DOC.RTF", "${\\footnote Bilder & <Zeichen>}"},
      {"rtftext", "DOC.RTF", "Bilder & <Zeichen>"},
  };
  for (const auto& c : cases) {
    TestRun m(WholeRun(c.Target));
    ParseTextTemplate("HEADING", m->Ini.FileTitle);
    ParseTextTemplate("HEADING", m->Ini.MetaContent);
    m->Ini.ContentsCntFile = true;
    const auto r = CompileText(m, Crlf(".1\nStart\n\nFirst words.\n.1\nBilder && <<Zeichen>>\n"
                                       "\nBody of it.\n"));
    ASSERT_EQ(r.ExitCode, -1) << c.Target << "\n" << r.Console;
    EXPECT_FALSE(Contains(r.Console, "decimal 0")) << c.Target << "\n" << r.Console;
    EXPECT_TRUE(Contains(FileOf(r, c.File), c.Title)) << c.Target << "\n" << FileOf(r, c.File);
    for (const auto& [name, text] : r.Files)
      EXPECT_EQ(text.find('\0'), std::string::npos) << c.Target << " " << name << "\n" << text;
  }
}

// WinHelp 4 has no frames, but .WA still starts a group whose sub-topics link back to their
// main chapter; WinHelp 3 runs without frames and writes no such link.
TEST(WinHelpFrameGroup, SubTopicsOfAGroupLinkToTheirMainChapter) {
  struct Case {
    const char* Target;
    bool NoFramesSwitch;
    bool LinkExpected;
  };
  for (const Case& c : {Case{"winhelp4", false, true}, Case{"winhelp4", true, false},
                        Case{"winhelp3", false, false}}) {
    TestRun m(WholeRun(c.Target));
    m->Ini.MainChapterLinkText = "Back to";
    m->Switches.NoFramesSwitch = c.NoFramesSwitch;
    const TRunResult r = CompileText(
        m, Crlf(".WA verti 30\n.1\nChapter\n\nIntro.\n.2\nSection\n\nBody.\n.1\nOther\n\nEnd.\n"));
    ASSERT_EQ(r.ExitCode, -1) << c.Target << r.Console;
    const std::string& rtf = FileOf(r, "DOC.RTF");
    ASSERT_FALSE(rtf.empty()) << c.Target;
    const std::size_t section = rtf.find("Section");
    ASSERT_NE(section, std::string::npos);
    const std::size_t link = rtf.find("Back to");
    EXPECT_EQ(link != std::string::npos, c.LinkExpected) << c.Target << c.NoFramesSwitch;
    if (c.LinkExpected) {
      // In the sub-topic (after its topic start), not in the topic that opened the group.
      EXPECT_GT(link, rtf.find("#{\\footnote h2}"));
      EXPECT_EQ(rtf.find("Back to", link + 1), std::string::npos) << "only the group's sub-topic";
    }
  }
}

}  // namespace
