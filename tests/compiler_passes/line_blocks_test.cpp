// Line-drawing blocks: the box examples for IPF (box-drawing characters) and the plain
// targets, double lines with the marker in plain and WordStar input, the opening and closing
// markup, and columns beyond the state table.
#include <gtest/gtest.h>

#include "compiler/passes/line_blocks.h"
#include "compiler/passes/output_filter.h"
#include "compiler/writers/target_writer.h"
#include "tests/support/compiler_test_support.h"

using namespace skeldon;

namespace {

// Runs a bare .LI command with the given parameters, then clears the output so that the opening
// markup is dropped and only the drawn rows remain. Each row goes through the output filter one
// character at a time and ends with a 0x0D, which stands for the line end.
std::string DrawLines(CompilerRun& run, const char* params, const std::vector<std::string>& lines) {
  EmitRaw(run);
  InitBoxCharTable(run);
  run.Reader.DotLine = std::string("LI ") + params;
  HandleLiCommand(run);
  run.Passes.OutputFile.clear();
  for (const std::string& line : lines) {
    for (unsigned char c : line) FilterOutputChar(run, c);
    FilterOutputChar(run, 0x0D);
  }
  return run.Passes.OutputFile;
}

// The fourth row stops after its second bar, yet the expected output still draws the right-hand
// bar and adds a trailing blank. The open column state carries the line on down to the closing
// row.
const std::vector<std::string> kBox = {"+----*----+", "|    |    |", "*----*----*", "|    |",
                                       "+----*----+"};

TEST(LineBlocksTest, IpfBoxBecomesBoxDrawingCharacters) {
  TestRun t("ipf");
  const std::string got = DrawLines(*t, "+*", kBox);
  const std::string want =
      "\xDA\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xBF\r\n"
      "\xB3    \xB3    \xB3\r\n"
      "\xC3\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xB4\r\n"
      "\xB3    \xB3    \xB3 \r\n"
      "\xC0\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xD9\r\n";
  EXPECT_EQ(Printable(got), Printable(want));
  // After the closing row, every row, column and edge state is back to zero. A later block
  // therefore starts fresh.
  EXPECT_EQ(t->LineDrawing.RowLineState, 0);
  EXPECT_EQ(t->LineDrawing.RightEdgeColumn, 0);
  for (int col = 1; col <= kLineColumns; ++col)
    EXPECT_EQ(t->LineDrawing.ColumnLineState[col], 0) << col;
}

TEST(LineBlocksTest, PlainTargetsDrawWithBarsHyphensAndPlus) {
  for (const char* target : {"html", "htmlhelp", "winhelp3", "rtftext"}) {
    TestRun t(target);
    // Targets written by the RTF writer put a \line before each CRLF.
    const std::string end = t->Ini.Target.WrittenBy(kRtfTargetWriter) ? "\\line\r\n" : "\r\n";
    // Plain targets draw every corner and every junction as '+'. The '*' junctions in kBox
    // therefore come out the same as the corners.
    const std::string want = "+----+----+" + end + "|    |    |" + end + "+----+----+" + end +
                             "|    |    | " + end + "+----+----+" + end;
    EXPECT_EQ(DrawLines(*t, "+*", kBox), want) << target;
  }
}

TEST(LineBlocksTest, DoubleLineMarkerInPlainAndWordStarInput) {
  TestRun plain("ipf");
  // In plain input the '#' marker turns into a leading blank.
  EXPECT_EQ(Printable(DrawLines(*plain, "+*#", {"#+----*----+"})),
            Printable(" \xC9\xCD\xCD\xCD\xCD\xD1\xCD\xCD\xCD\xCD\xBB\r\n"));
  TestRun star("ipf");
  star->Switches.WordStarInput = true;
  // The marker is dropped but still takes its column.
  EXPECT_EQ(Printable(DrawLines(*star, "+*#", {"#+----*----+"})),
            Printable("\xC9\xCD\xCD\xCD\xCD\xD1\xCD\xCD\xCD\xCD\xBB\r\n"));
  // The marker holds column 1, so the right corner of the 11-character box stands in column 12.
  EXPECT_EQ(star->LineDrawing.RightEdgeColumn, 12);
}

TEST(LineBlocksTest, LettersOnLinesAreReplacedAndFreeBlanksStay) {
  TestRun t("html");
  // Letters on a border row become '-' and letters in a line column become '|'. The "z" row lies
  // below the closed box, so it passes through unchanged.
  EXPECT_EQ(DrawLines(*t, "+", {"+ab+", "x  y", "+--+", "  z "}),
            "+--+\r\n|  |\r\n+--+\r\n  z \r\n");
}

struct MarkupCase {
  const char* target;
  const char* open;
  const char* close;
};

// .LI with characters writes the opening markup and leaves format mode. A bare .LI writes the
// closing markup and returns to format mode.
TEST(LineBlocksTest, OpeningAndClosingMarkupPerTarget) {
  const MarkupCase cases[] = {
      {"html", "<pre>", "</pre>\r\n"},
      {"htmlhelp", "<pre>", "</pre>\r\n"},
      {"ipf", ":cgraphic.:font facename=Courier size=12x1.", ":ecgraphic.\r\n"},
      {"winhelp4", "\\line\\line", ""},
  };
  for (const MarkupCase& c : cases) {
    TestRun t(c.target);
    InitBoxCharTable(*t);
    t->Reader.DotLine = "LI +*";
    HandleLiCommand(*t);
    EXPECT_EQ(t->Passes.OutputFile, c.open) << c.target;
    EXPECT_TRUE(t->LineDrawing.LineDrawingActive);
    EXPECT_FALSE(t->Markup.FormatMode);
    t->Passes.OutputFile.clear();
    t->Reader.DotLine = "LI";
    HandleLiCommand(*t);
    // Only the start of the output is compared, since the closing markup may be followed by more.
    // For winhelp4 the empty string matches any output.
    EXPECT_EQ(t->Passes.OutputFile.substr(0, std::string(c.close).size()), c.close) << c.target;
    EXPECT_FALSE(t->LineDrawing.LineDrawingActive);
    EXPECT_TRUE(t->Markup.FormatMode) << c.target;
  }
}

TEST(LineBlocksTest, ClosingWithoutABlockWritesTheClosingMarkupAndKeepsTheTextMode) {
  TestRun t("html");
  t->Markup.FormatMode = false;  // e.g. inside a PRE font
  t->IniValues.FontDefs[0].HtmlTag = "PRE";
  t->Reader.DotLine = "LI";
  HandleLiCommand(*t);
  EXPECT_EQ(t->Passes.OutputFile.rfind("</pre>\r\n", 0), 0u);
  EXPECT_FALSE(t->Markup.FormatMode);
  TestRun rtf("winhelp4");
  rtf->Markup.FormatMode = false;
  rtf->Reader.DotLine = "LI";
  HandleLiCommand(*rtf);
  EXPECT_FALSE(rtf->Markup.FormatMode);
}

// "OFF" is read as drawing characters: its first letter is the corner and its second the junction.
TEST(LineBlocksTest, OffIsNoClosingForm) {
  TestRun t("html");
  InitBoxCharTable(*t);
  t->Reader.DotLine = "LI OFF";
  HandleLiCommand(*t);
  EXPECT_TRUE(t->LineDrawing.LineDrawingActive);
  EXPECT_EQ(t->LineDrawing.CornerChar, 'O');
  EXPECT_EQ(t->LineDrawing.JunctionChar, 'F');
}

TEST(LineBlocksTest, ColumnsBeyondTheTableTakeNoPart) {
  TestRun t("html");
  std::string wide(600, '-');
  wide[0] = '+';
  wide[299] = '+';  // a corner past column 256 must not open anything
  const std::string got = DrawLines(*t, "+", {wide, "|"});
  // The corner past the table opens no edge, and both corners are written through unchanged.
  EXPECT_EQ(t->LineDrawing.RightEdgeColumn, 0);
  EXPECT_EQ(got.substr(0, 3), "+--");
  EXPECT_EQ(got.substr(299, 1), "+");
}

}  // namespace
