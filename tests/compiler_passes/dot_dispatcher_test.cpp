// Dot commands of the output pass, through the whole compile run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "compiler/passes/dot_dispatcher.h"
#include "compiler/passes/source_char_output.h"
#include "tests/support/compiler_test_support.h"

using namespace skeldon;

namespace {

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

TRunResult Html(const std::string& source, TestRun& m) { return CompileText(m, Crlf(source)); }

TEST(DotDispatcher, CentringIsWrittenOnce) {
  TestRun m(WholeRun("html"));
  const auto r = Html(".1\nT\n\n.OC ON\n.OC ON\nMiddle\n.OC OFF\n.OC OFF\nEnd\n", m);
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  const std::string& page = FileOf(r, "DOC/N000.HTML");
  EXPECT_EQ(Count(page, "<div align=center>"), 1u) << page;
  EXPECT_EQ(Count(page, "</div>"), 1u) << page;
}

// A condition command in text that a condition switched off is handled outside the dispatcher;
// its messages must name its own line as the earlier passes do, each message three times.
TEST(DotDispatcher, ConditionMessagesInHiddenTextNameTheirLineInEveryPass) {
  TestRun m(WholeRun("html"));
  const auto r = Html(".1\nT\n\nA\n.EL\nhidden\n.EN\nB\n.EN\nC\n.IF foo\n.IF\nx\n.EN\n", m);
  for (const char* message : {"Par 7: .END located without beginning .IF-condition",
                              "Par 9: .END located without beginning .IF-condition",
                              "Par 12: wrong syntax in .IF condition"})
    EXPECT_EQ(Count(r.Console, message), 3u) << message << "\n" << r.Console;
}

// A heading on the last line, with no line end after it, still makes its page: the earlier
// passes count it, and the other pages link to it.
TEST(DotDispatcher, AHeadingOnTheLastLineWithoutLineEndMakesItsPage) {
  TestRun m(WholeRun("html"));
  const auto r = Html(".1\nFirst\n\nText.\n\n.1", m);
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  EXPECT_NE(FileOf(r, "DOC/N001.HTML").find("<a name=\"hd2\">"), std::string::npos);
  bool linked = false;  // the contents lead to it
  for (const auto& [name, bytes] : r.Files)
    linked = linked || (name != "DOC/N001.HTML" && bytes.find("N001.HTML") != std::string::npos);
  EXPECT_TRUE(linked);
}

struct TUnknownCase {
  const char* Line;
  const char* Letters;
};

// Test output shows the line instead of dumping the case's bytes.
void PrintTo(const TUnknownCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(std::string(c.Line));
}

// A test name from a dot line: its letters and digits, other characters as "_".
std::string LineName(const char* line) {
  std::string n;
  for (const char* p = line + 1; *p; ++p)
    n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
}

class UnknownCommands : public ::testing::TestWithParam<TUnknownCase> {};

TEST_P(UnknownCommands, AreReportedWithTheirLetters) {
  TestRun m(WholeRun("html"));
  const auto r = Html(std::string(".1\nT\n\nText\n") + GetParam().Line + "\nMore\n", m);
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  EXPECT_NE(r.Console.find(std::string("Par 5: unknown dot command .") + GetParam().Letters),
            std::string::npos)
      << r.Console;
  EXPECT_FALSE(r.RunSuccess);
}

INSTANTIATE_TEST_SUITE_P(Lines, UnknownCommands,
                         ::testing::Values(TUnknownCase{".XY", "XY"}, TUnknownCase{".OC  ON", "OC"},
                                           TUnknownCase{".OCxx", "OC"},
                                           TUnknownCase{".7 Title", "7 "}, TUnknownCase{".0", "0"},
                                           // Neither ON nor OFF: no case of the row takes it.
                                           TUnknownCase{".FM", "FM"},
                                           // The link pass's spelling of .IC only.
                                           TUnknownCase{".iz@", "IZ"},
                                           // The end of an .HT block, outside one.
                                           TUnknownCase{".HY", "HY"}),
                         [](const ::testing::TestParamInfo<TUnknownCase>& info) {
                           return LineName(info.param.Line);
                         });

// The earlier passes pass a command by without a word: only the output pass reports it.
TEST(DotDispatcher, AnUnknownCommandIsReportedOnce) {
  TestRun m(WholeRun("html"));
  const auto r = Html(".1\nT\n\nText\n.XY\n.IZ@\nMore\n", m);
  EXPECT_EQ(Count(r.Console, "unknown dot command .XY"), 1u) << r.Console;
  EXPECT_EQ(Count(r.Console, "unknown dot command .IZ"), 1u) << r.Console;
}

// Every pass takes a command only in text a condition lets through, and obeys the condition
// commands themselves everywhere.
TEST(DotDispatcher, CommandsInTextAConditionLeavesOutReachNoPass) {
  TestRun m(WholeRun("ipf"));
  const auto r = CompileText(m, Crlf(".TI Shown\n.1\nT\n\nText\n.IF nothing\n.TI Hidden\n"
                                     ".SW hiddenword\n.ID hiddenid\n.XY\n.EL\n.SW keptword\n"
                                     ".EN\nMore\n"));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  const std::string& ipf = FileOf(r, "DOC.IPF");
  EXPECT_NE(ipf.find(":title.Shown"), std::string::npos) << ipf;
  EXPECT_FALSE(AnyFileHas(r, "Hidden")) << ipf;
  EXPECT_FALSE(AnyFileHas(r, "hiddenword")) << ipf;
  EXPECT_FALSE(AnyFileHas(r, "hiddenid")) << ipf;
  EXPECT_TRUE(AnyFileHas(r, "keptword")) << ipf;
  EXPECT_FALSE(Contains(r.Console, "unknown dot command")) << r.Console;
}

TEST(DotDispatcher, UnknownCommandsAreQuietWithSwitchQ) {
  TestRun m(WholeRun("html"));
  m->Switches.QuietSourceErrors = true;
  const auto r = Html(".1\nT\n\nText\n.XY\nMore\n", m);
  EXPECT_EQ(r.Console.find("unknown dot command"), std::string::npos);
  EXPECT_TRUE(r.RunSuccess);
}

TEST(DotDispatcher, HeadingTagDigits) {
  TestRun m(WholeRun("html"));
  const auto r = Html(".HS 222222\n.1\nT\n\nText\n.HS 12345\n.1\nU\n\nText\n", m);
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  EXPECT_NE(FileOf(r, "DOC/N000.HTML").find("<h2><a name=\"hd1\">T</a></h2>"), std::string::npos);
  EXPECT_NE(r.Console.find("Wrong usage of .HS 123456"), std::string::npos);
  EXPECT_NE(FileOf(r, "DOC/N001.HTML").find("<h1><a name=\"hd2\">U</a></h1>"), std::string::npos);
}

TEST(DotDispatcher, DigitLineIsAHeadingOfItsFirstDigit) {
  TestRun m(WholeRun("html"));
  const auto r = Html(".1\nT\n\nText\n.12\nSecond\n\nText\n", m);
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  EXPECT_NE(FileOf(r, "DOC/N001.HTML").find("<h1><a name=\"hd2\">Second</a></h1>"),
            std::string::npos);
}

TEST(DotDispatcher, CommentLinesAndTitleLineWriteNothing) {
  TestRun m(WholeRun("ipf"));
  const auto r = CompileText(m, Crlf(".TI\nMy Title\n..a comment\n.1\nT\n\nText\n"));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  const std::string& ipf = FileOf(r, "DOC.IPF");
  EXPECT_NE(ipf.find(":title.My Title\r\n"), std::string::npos) << ipf;
  EXPECT_EQ(Count(ipf, "My Title"), 1u) << ipf;
  EXPECT_EQ(ipf.find("comment"), std::string::npos) << ipf;
}

struct TFrameCase {
  const char* Line;
  const char* Rows;
};

// Test output shows the line instead of dumping the case's bytes.
void PrintTo(const TFrameCase& c, std::ostream* os) { *os << c.Line; }

class FootnoteFramePercent : public ::testing::TestWithParam<TFrameCase> {};

TEST_P(FootnoteFramePercent, SetsTheNotesFrameHeight) {
  TestRun m(WholeRun("html"));
  const auto r = Html(std::string(GetParam().Line) + "\n.FU {}\n.1\nT\n\nText{note} more.\n", m);
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  EXPECT_NE(FileOf(r, "DOC/N000.HTML").find(GetParam().Rows), std::string::npos)
      << FileOf(r, "DOC/N000.HTML");
}

INSTANTIATE_TEST_SUITE_P(Values, FootnoteFramePercent,
                         ::testing::Values(TFrameCase{".FS 90", "<FRAMESET ROWS=\"*,90%\">"},
                                           TFrameCase{".FS 91", "<FRAMESET ROWS=\"*,15%\">"},
                                           TFrameCase{".FS", "<FRAMESET ROWS=\"*,15%\">"},
                                           TFrameCase{".FS x", "<FRAMESET ROWS=\"*,15%\">"},
                                           TFrameCase{".FS 125", "<FRAMESET ROWS=\"*,12%\">"}),
                         [](const ::testing::TestParamInfo<TFrameCase>& info) {
                           return LineName(info.param.Line);
                         });

TEST(DotDispatcher, DotLineCharacters) {
  CompilerRun run;
  struct {
    const char* Line;
    int N;
    std::uint8_t Expected;
  } cases[] = {{"FM ON", 4, 'N'}, {"FMON", 4, 'N'}, {"FM", 3, 0}, {"FM ON", 6, 0}, {"TC+", 3, '+'}};
  for (const auto& c : cases) {
    run.Reader.DotLine = c.Line;
    EXPECT_EQ(GetDotLineChar(run, c.N), c.Expected) << c.Line << " " << c.N;
  }
  EXPECT_EQ(DotArgumentText("TT  two blanks"), " two blanks");
  EXPECT_EQ(DotArgumentText("TI"), "");
}

// The link modes of .EX, .LOCAL and .URL.
struct LinkModeCase {
  const char* Target;
  const char* Line;  // dot line without its dot
  bool ExternalBlock, LinkModeExternal, LinkModeLocal, LinkModeUrl;
};

TEST(LinkModes, DotCommandsSetTheModesOfTheTarget) {
  const LinkModeCase cases[] = {
      {"html", "EX guide.hlp", true, false, false, false},
      {"htmlhelp", "EX tool.exe", true, false, false, false},
      {"ipf", "EX guide.inf", true, true, false, false},
      {"winhelp3", "EX other.hlp", true, true, false, false},
      {"rtftext", "EX tool.exe", true, true, false, false},
      {"ipf", "EX", false, false, true, false},
      {"ipf", "EX ", false, false, true, false},  // the trailing blank is cut first
      {"html", "URL http://example.com/", false, true, false, true},
      {"ipf", "URL http://example.com/", false, true, false, true},
      {"winhelp4", "URL http://example.com/", false, false, false, true},
      // WinHelp 3 takes nothing from .URL blocks; their index lines are skipped.
      {"winhelp3", "URL http://example.com/", false, false, false, true},
  };
  for (const LinkModeCase& c : cases) {
    TestRun m(WholeRun(c.Target));
    m->Reader.DotLine = c.Line;
    DispatchDotCommand(*m, std::string(c.Line).substr(0, 2));
    const TCompileContext& cx = m->Compile;
    const std::string what = std::string(c.Target) + " ." + c.Line;
    EXPECT_EQ(cx.ExternalBlock, c.ExternalBlock) << what;
    EXPECT_EQ(cx.LinkModeExternal, c.LinkModeExternal) << what;
    EXPECT_EQ(cx.LinkModeLocal, c.LinkModeLocal) << what;
    EXPECT_EQ(cx.LinkModeUrl, c.LinkModeUrl) << what;
    // The index writers see the same mode.
    EXPECT_EQ(m->LinkPass.ExternalBlock, c.LinkModeExternal) << what;
    EXPECT_EQ(m->Document.LocalLinks, c.LinkModeLocal) << what;
  }
}

TEST(LinkModes, LocalEndsEveryBlock) {
  for (const char* line : {"EX guide.inf", "URL http://example.com/"}) {
    TestRun m(WholeRun("ipf"));
    m->Reader.DotLine = line;
    DispatchDotCommand(*m, std::string(line).substr(0, 2));
    m->Reader.DotLine = "LOCAL";
    DispatchDotCommand(*m, "LO");
    const TCompileContext& cx = m->Compile;
    EXPECT_FALSE(cx.ExternalBlock) << line;
    EXPECT_FALSE(cx.LinkModeExternal) << line;
    EXPECT_TRUE(cx.LinkModeLocal) << line;
    EXPECT_FALSE(cx.LinkModeUrl) << line;
  }
}

// Whole runs: index lines and marked expressions inside external blocks give no false reports,
// and index lines after .LOCAL are written again.
struct BlockRunCase {
  const char* Target;
  const char* Source;
  const char* Absent;   // in no file and not on the console
  const char* Present;  // in some output file, or "" for none
};

TEST(LinkModes, BlocksInWholeRuns) {
  const BlockRunCase cases[] = {
      // HTML skips .EX blocks: a marked word inside is neither looked up nor reported.
      {"html", ".1\nTop\n\nText.\n.EX guide.hlp\nSee ^helper there.\n.LOCAL\nMore.\n",
       "marked expression", ""},
      // WinHelp 3 skips .URL blocks: their index lines are not reported as missing.
      {"winhelp3", ".1\nTop\n\nText.\n.URL http://example.com/\n.SW homepage\n.LOCAL\nMore.\n",
       "marked expression", ""},
      // IPF: an index line inside the external block writes nothing; after .LOCAL it does.
      {"ipf", ".1\nTop\n\nText.\n.EX tool.exe\n.SW launcher\n.LOCAL\n.SW kettle\nMore.\n",
       "launcher", ":i1 id=i"},
  };
  for (const BlockRunCase& c : cases) {
    TestRun m(WholeRun(c.Target));
    const TRunResult r = CompileText(m, Crlf(c.Source));
    EXPECT_EQ(r.ExitCode, -1) << c.Target << r.Console;
    EXPECT_FALSE(Contains(r.Console, c.Absent)) << c.Target << r.Console;
    EXPECT_FALSE(AnyFileHas(r, std::string(":i1.") + c.Absent)) << c.Target;
    if (*c.Present) {
      EXPECT_TRUE(AnyFileHas(r, c.Present)) << c.Target;
      EXPECT_TRUE(AnyFileHas(r, "kettle")) << c.Target;
    }
  }
}

}  // namespace

namespace {

// Letters of a dot line as the reader gives them: mostly two upper-case letters, sometimes a
// code of the table, a digit, a markup character or a shorter or longer run.
std::string RandomLetters(std::mt19937& rng) {
  static const std::string kChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789<>:.|! ";
  std::uniform_int_distribution<int> length(0, 3), pick(0, static_cast<int>(kChars.size()) - 1),
      upper(0, 25);
  std::string letters;
  const int n = length(rng) == 0 ? length(rng) : 2;
  for (int i = 0; i < n; ++i)
    letters += i < 2 && pick(rng) % 2 ? static_cast<char>('A' + upper(rng)) : kChars[pick(rng)];
  return letters;
}

}  // namespace

TEST(DotDispatcher, RowsLookedUpEqualThoseFoundByTestingEveryRow) {
  // Every code of the table, and letters found by their first character only.
  for (const std::string& letters : DotCommandCodes()) {
    EXPECT_EQ(DotCommandRowFor(letters), DotCommandRowNaming(letters)) << letters;
    EXPECT_GE(DotCommandRowFor(letters), 0) << letters;
  }
  for (const char* letters : {"", "1", "7 ", "1x", ":a", "<", "<x", "..", "XY", "O"})
    EXPECT_EQ(DotCommandRowFor(letters), DotCommandRowNaming(letters)) << letters;
  std::mt19937 rng(20261211);
  for (int i = 0; i < 20000; ++i) {
    const std::string letters = RandomLetters(rng);
    ASSERT_EQ(DotCommandRowFor(letters), DotCommandRowNaming(letters)) << '"' << letters << '"';
  }
}

// One row per command: a code named twice would leave its second row unreachable.
TEST(DotDispatcher, EveryCodeNamesOneRow) {
  std::vector<std::string> codes = DotCommandCodes();
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(std::adjacent_find(codes.begin(), codes.end()), codes.end());
  // The spellings of one command share its row; a line of another first character finds none.
  EXPECT_EQ(DotCommandRowFor("SW"), DotCommandRowFor("IN"));
  EXPECT_EQ(DotCommandRowFor("<>"), DotCommandRowFor("><"));
  EXPECT_NE(DotCommandRowFor("<>"), DotCommandRowFor("<a"));
  EXPECT_EQ(DotCommandRowFor("1"), DotCommandRowFor("6x"));
  EXPECT_NE(DotCommandRowFor("FM"), DotCommandRowFor("BE"));
  EXPECT_EQ(DotCommandRowFor("XY"), -1);
  EXPECT_EQ(DotCommandRowFor("7 "), -1);
  EXPECT_EQ(DotCommandRowFor(""), -1);
}
