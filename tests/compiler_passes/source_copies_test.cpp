// Heading titles and the notes WinHelp writes at the end of their topic are read once, by the
// pass that meets them, and written from the document model wherever a target needs them. A
// copy reads nothing again: the echo shows no source line twice, and a note's text and line ends
// are those the running text read, whatever follows in its topic.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/compiler_test_support.h"
#include "tests/support/output_text.h"

using namespace skeldon;

namespace {

const char* const kTargets[] = {"html", "htmlhelp", "ipf", "winhelp4", "rtftext"};

std::size_t Occurrences(const std::string& text, const std::string& word) {
  std::size_t n = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// Every title is copied again and again: into the contents, each link's status texts and the
// pages' titles. The echo of the source shows the title's line as often as any other line of
// the source (once for each pass that reads it), with or without the pre-passes' echo.
TEST(SourceCopies, TheEchoShowsATitleAsOftenAsAnyOtherLine) {
  const std::string source = Crlf(
      ".1\nZebratitle one\nQuokkaword stands once. See wombat.\n"
      ".IN wombat\n.2\nWombat heading\nBack to zebratitle and wombat.\n"
      ".1\nThird\nZebratitle, wombat and wombat again.\n");
  for (const bool mainOnly : {false, true})
    for (const char* target : kTargets) {
      SCOPED_TRACE(std::string(target) + (mainOnly ? ", main pass only" : ""));
      TestRun m(WholeRun(target));
      ParseTextTemplate("HEADING", m->Ini.StatusbarMouseover);
      ParseTextTemplate("DOCTITLE HEADING", m->Ini.StatusbarDefault);
      m->Switches.DebugEcho = true;
      m->Switches.DebugMainOnly = mainOnly;
      m->Switches.DebugStartLine = 1;
      const TRunResult r = CompileText(m, source);
      const std::size_t passes = Occurrences(r.Console, "Quokkaword stands once.");
      ASSERT_GE(passes, 1u) << r.Console;
      EXPECT_EQ(Occurrences(r.Console, "Wombat heading"), passes) << r.Console;
      EXPECT_EQ(Occurrences(r.Console, "Zebratitle one"), passes) << r.Console;
    }
}

// WinHelp writes a note as a topic of its own after the topic it stands in. Its line ends are
// those of the running text: in the soft source format a line that ends in no sentence end
// goes on with a blank, as the HTML notes frame and RTF text have it, whether another topic,
// an empty line or the end of the source follows the note's topic.
TEST(SourceCopies, AWinHelpNoteJoinsItsLinesAsTheRunningTextDoes) {
  const struct {
    const char* name;
    const char* after;  // what follows the note's topic
  } ends[] = {
      {"another topic", ".1\nNext\nmore\n"},
      {"an empty line and another topic", "\n.1\nNext\nmore\n"},
      {"an empty line and a subtopic", "\n.3\nRight page\n\nmore\n"},
      {"the end of the source", ""},
  };
  for (const bool soft : {true, false})
    for (const auto& end : ends) {
      SCOPED_TRACE(std::string(end.name) + (soft ? ", soft line ends" : ", hard line ends"));
      TestRun m(WholeRun("winhelp4"));
      m->Switches.SoftLineEnds = soft;
      const TRunResult r = CompileText(
          m, Crlf(std::string(".FU {}\n.1\nChapter\n.2\nSection\n.3\nLeft page\n\nText{notes "
                              "of a group page stand in\ntheir own frame.\nA second sentence} "
                              "after.\n") +
                  end.after));
      const std::string text = output_text::RtfText(FileOf(r, "DOC.RTF"));
      if (soft) {
        EXPECT_NE(text.find("notes of a group page stand in their own frame."), std::string::npos)
            << text;
      } else {
        EXPECT_NE(text.find("stand in\ntheir own frame.\nA second sentence"), std::string::npos)
            << text;
      }
    }
}

}  // namespace

// A character WinHelp refuses, in a note it writes at the end of the topic: the message names
// the line the character stands on, as for the same character in the running text there, not
// the line where the topic ends.
TEST(SourceCopies, AMessageAboutANoteCharacterNamesItsLine) {
  const auto lines = [](const std::string& text) {
    std::string numbers;
    for (std::size_t at = text.find("Par "); at != std::string::npos;
         at = text.find("Par ", at + 1))
      if (text.find("not allowed with Winhelp", at) < text.find('\n', at))
        numbers += text.substr(at + 4, text.find(':', at) - at - 4) + " ";
    return numbers;
  };
  std::string filler;
  for (int i = 0; i < 12; ++i) filler += "filler line " + std::to_string(i) + "\n";
  const auto compile = [&](const std::string& line) {
    TestRun m(WholeRun("winhelp4"));
    return CompileText(m, Crlf(".FU {}\n.1\nTopic\nfirst\n" + line + "\n" + filler + ".1\nNext\n"));
  };
  const TRunResult inNote = compile("a{note \x02 here} b");
  const TRunResult inText = compile("a \x02 b");
  EXPECT_FALSE(lines(inText.Console).empty()) << inText.Console;
  EXPECT_EQ(lines(inNote.Console), lines(inText.Console)) << inNote.Console;
}

// A note ends where the running text ended it, though a later line of the topic gives the notes
// other characters: the topic written for it holds the note and nothing after it.
TEST(SourceCopies, AWinHelpNoteEndsWhereTheRunningTextEndedIt) {
  TestRun m(WholeRun("winhelp4"));
  const TRunResult r =
      CompileText(m, Crlf(".FU {}\n.1\nTopic\nText{the note} after it.\n.FU [] T\nmore [second] "
                          "text\n.1\nNext\nend\n"));
  const std::string text = output_text::RtfText(FileOf(r, "DOC.RTF"));
  const std::size_t note = text.find("the note");
  ASSERT_NE(note, std::string::npos) << text;
  EXPECT_EQ(text.find("after it", note), std::string::npos) << text;
  EXPECT_EQ(text.find("the note", note + 1), std::string::npos) << text;
  EXPECT_EQ(text.find(".FU"), std::string::npos) << text;
}
