// The WinHelp contents file and the RTF contents, checked against the examples of their
// format description.
#include <gtest/gtest.h>

#include "tests/support/compiler_test_support.h"
#include "tests/support/output_text.h"

using namespace skeldon;

namespace {

// Two level-1 books, the first holding two level-2 topics; every topic has running text, so each
// book's own topic gets an Overview entry.
const char* kFourHeadings =
    ".1\nIntroduction\n\nSome text.\n.2\nPurpose\n\nText.\n.2\nTerms\n\nText.\n.1\nAppendix\n\nText.\n";

// Topic ids follow heading order (Introduction h1, Purpose h2, Terms h3, Appendix h4), so each
// book line is followed by an Overview line that names the book's own topic, and then by its
// children.
TEST(HelpContents, CntFileOfFourHeadings) {
  TestRun m(WholeRun("winhelp4", "manual.txt"));
  m->Ini.ContentsCntFile = true;
  const auto r = CompileText(m, Crlf(kFourHeadings));
  // Each compile here must end with exit code -1 before its files are read; otherwise the console
  // text is printed.
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  EXPECT_EQ(FileOf(r, "manual.CNT"),
            ":Base manual.HLP\r\n1 Introduction\r\n2 Overview=h1\r\n2 Purpose=h2\r\n2 Terms=h3\r\n"
            "1 Appendix\r\n2 Overview=h4\r\n");
}

// A book whose own topic has no running text gets no entry of its own.
TEST(HelpContents, ShortTopicBookHasNoOwnEntry) {
  TestRun m(WholeRun("winhelp4", "manual.txt"));
  m->Ini.ContentsCntFile = true;
  // Intro is followed at once by .2, so it has no text. It still takes the id h1, which is why
  // Part is h2 and End is h3 although no line names h1.
  const auto r = CompileText(m, Crlf(".1\nIntro\n\n.2\nPart\n\nText.\n.1\nEnd\n\nText.\n"));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  EXPECT_EQ(FileOf(r, "manual.CNT"),
            ":Base manual.HLP\r\n1 Intro\r\n2 Part=h2\r\n1 End\r\n2 Overview=h3\r\n");
}

// Returns the text from the first match of from through the end of the first match of to at or
// after it. For example, Between("xAyBz", "A", "B") gives "AyB". The result is empty when from is
// absent, and runs to the end of text when to is absent.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t a = text.find(from);
  if (a == std::string::npos) return std::string();
  const std::size_t b = text.find(to, a);
  return b == std::string::npos ? text.substr(a) : text.substr(a, b + to.size() - a);
}

TEST(HelpContents, WinHelpContentsTopic) {
  TestRun m(WholeRun("winhelp4", "manual.txt"));
  m->Ini.ContentsInternal = true;
  // With this indention the level-2 entry below is written at \li144, and the level-1 entries at
  // \li0.
  m->Ini.ListIndention = 1;
  const auto r = CompileText(
      m,
      Crlf(".1\nFirst heading\n\nText.\n.2\nSub heading\n\nText.\n.1\nSecond heading\n\nText.\n"));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  const std::string& rtf = FileOf(r, "manual.RTF");
  EXPECT_NE(
      rtf.find("\\line\r\n{\\ThisIsTopic1}\r\n#{\\footnote INDEX}\r\n${\\footnote Contents}\r\n"),
      std::string::npos)
      << rtf;
  EXPECT_EQ(Between(rtf, "\\par\r\n{\\li0", "\\plain\\pard\\page"),
            "\\par\r\n{\\li0{\\cf1\\uldb First heading}{\\v h1}\\par\r\n"
            "}{\\li144{\\cf1\\uldb Sub heading}{\\v h2}\\par\\par\r\n"
            "}{\\li0{\\cf1\\uldb Second heading}{\\v h3}\\par\\par\r\n"
            "}\\plain\\pard\\page");
}

TEST(HelpContents, RtfTextNumberedContents) {
  // The rtftext target numbers the entries instead (1, 1.1, 2), with a tab between each number and
  // its title.
  TestRun m(WholeRun("rtftext", "manual.txt"));
  const auto r = CompileText(
      m,
      Crlf(".1\nFirst heading\n\nText.\n.2\nSub heading\n\nText.\n.1\nSecond heading\n\nText.\n"));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  const std::string& rtf = FileOf(r, "manual.RTF");
  EXPECT_NE(
      rtf.find(
          "\\fi-432\\li432\\tx432\r\n\\par\r\n1\\tab First heading\\par\r\n1.1\\tab Sub heading\\par\\par\r\n"
          "2\\tab Second heading\\par\\par\r\n\\li0\\fi0\\tx0\\pard"),
      std::string::npos)
      << rtf;
}

// "&", "<" and ">" of a title (doubled, as the whole run's toggles hold them) stay in the HTML
// Help contents, escaped in its attribute, whose quotes go.
TEST(HelpContents, TitlesKeepAmpersandAndAngleBrackets) {
  const std::string source = Crlf(".1\nSay \"hi\" && <<go>>\n\nText.\n.1\nOther\n\nMore.\n");
  TestRun html(WholeRun("htmlhelp"));
  const auto h = CompileText(html, source);
  ASSERT_EQ(h.ExitCode, -1) << h.Console;
  const std::string& hhc = FileOf(h, "DOC/DOC.HHC");
  EXPECT_NE(hhc.find("value=\"Say hi &amp; &lt;go&gt;"), std::string::npos) << hhc;
  EXPECT_NE(output_text::AsBrowserReads(hhc).find("Say hi & <go>"), std::string::npos) << hhc;
}

}  // namespace
