// Table cell scanning: cells and rows from typed columns, the ".TA" errors, the options that
// a table opening clears, and pathological tables (huge lines, many rows) that must finish
// with every cell inside the source buffer.
#include <gtest/gtest.h>

#include "compiler/passes/table_scanner.h"
#include "tests/support/compiler_test_support.h"
#include "tests/support/table_scanner_driver.h"

using namespace skeldon;

namespace {

// TextEnd is inclusive, so the length is TextEnd - TextStart + 1; "one two" after the six bytes of
// ".TA T\n" has TextStart 6 and TextEnd 12, which gives 7 bytes.
std::string CellText(const CompilerRun& run, const TTableCell& c) {
  return run.Source.Data.substr(static_cast<std::size_t>(c.TextStart),
                                static_cast<std::size_t>(c.TextEnd - c.TextStart + 1));
}

// "row:first-last=text" per cell.
std::string DescribeCells(const CompilerRun& run) {
  // Cells keep the order of Tables.Cells and are joined by " | "; a table without cells gives an
  // empty string.
  std::string s;
  for (const TTableCell& c : run.Tables.Cells) {
    if (!s.empty()) s += " | ";
    s += std::to_string(c.Row) + ":" + std::to_string(c.FirstColumn) + "-" +
         std::to_string(c.LastColumn) + "=" + CellText(run, c);
  }
  return s;
}

// Each case is loaded between ".TA T" and ".TA" lines, and cells is the expected DescribeCells
// result.
struct ScanCase {
  const char* lines;  // table lines, '\n' separated
  const char* cells;
};

TEST(TableScannerTest, CellsRowsAndColumns) {
  // One blank stays inside a cell and two end it, so "one two  three" gives columns 1-7 and 10-14.
  // Rows count the lines after the opening line, so a blank line leaves row 2 without cells.
  // Leading blanks shift the first column, and trailing blanks are not part of the text.
  const ScanCase cases[] = {
      {"one two  three\n", "1:1-7=one two | 1:10-14=three"},
      {" lead  x\n", "1:2-5=lead | 1:8-8=x"},
      {"   lead\n", "1:4-7=lead"},
      {"a  b\n\nc  d\n", "1:1-1=a | 1:4-4=b | 3:1-1=c | 3:4-4=d"},
      {"tail  \n", "1:1-4=tail"},
      {"x y \n", "1:1-3=x y"},
  };
  for (const ScanCase& c : cases) {
    TestRun t("html");
    EmitRaw(*t);
    t.Load(std::string(".TA T\n") + c.lines + ".TA\n");
    ScanTablesOnly(*t);
    EXPECT_EQ(DescribeCells(*t), c.cells) << c.lines;
    // The writer looks for columns only up to the occupied width: nothing is counted past it.
    const TTableState& st = t->Tables;
    // The last occupied column must have a nonzero count, and every position after it up to
    // kTableLineMax must be zero.
    ASSERT_GT(st.OccupiedWidth, 0) << c.lines;
    EXPECT_GT(st.ColumnOccupancy[static_cast<std::size_t>(st.OccupiedWidth)], 0) << c.lines;
    for (std::size_t p = static_cast<std::size_t>(st.OccupiedWidth) + 1; p <= kTableLineMax; ++p)
      ASSERT_EQ(st.ColumnOccupancy[p], 0) << c.lines << " at " << p;
  }
}

// The escape, the byte after it and the soft-space byte count as one column position, so the cell
// text "\x1B\x84\x1Cbc" ends at column 3.
TEST(TableScannerTest, WordStarExtendedCharacterStartsItsCellAtTheEscape) {
  TestRun t("html");
  t->Switches.WordStarInput = true;
  t->Reader.SoftSpaceChar = 28;
  EmitRaw(*t);
  t.Load(
      std::string(".TA T\r\n\x1B\x84\x1C"
                  "bc  d\r\n.TA\r\n"));
  ScanTablesOnly(*t);
  ASSERT_EQ(t->Tables.Cells.size(), 2u);
  EXPECT_EQ(Printable(CellText(*t, t->Tables.Cells[0])), "\\x1B\\x84\\x1Cbc");
  EXPECT_EQ(t->Tables.Cells[0].LastColumn, 3);  // the sequence is one position
  // Columns 4 and 5 are the two blanks, so "d" starts at 6.
  EXPECT_EQ(t->Tables.Cells[1].FirstColumn, 6);
}

// Offsets must follow one-byte line ends, and the blank after "cd" is dropped from the cell.
TEST(TableScannerTest, LfOnlyLineEndsAddressTheRightBytes) {
  TestRun t("html");
  EmitRaw(*t);
  t.Load(".TA T\nab  cd \nef\n.TA\n");
  ScanTablesOnly(*t);
  EXPECT_EQ(DescribeCells(*t), "1:1-2=ab | 1:5-6=cd | 2:1-2=ef");
}

// Byte 28 separates cells once SoftSpaceChar is 28. A run left at its default setting does not
// treat it as a separator, and a tab never separates.
TEST(TableScannerTest, WordStarSoftSpacesSeparateOnlyInWordStarInput) {
  TestRun t("html");
  t->Reader.SoftSpaceChar = 28;
  EXPECT_TRUE(IsCellSeparator(*t, 28));
  EXPECT_TRUE(IsCellSeparator(*t, ' '));
  EXPECT_FALSE(IsCellSeparator(*t, '\t'));
  TestRun plain("html");
  EXPECT_FALSE(IsCellSeparator(*plain, 28));
}

// Opening a table clears the span and join flags and resets alignment to Automatic, but it keeps
// the attributes and the continuation character.
TEST(TableScannerTest, TitleAndOptionsAtOpening) {
  TestRun t("html");
  t->Tables.TableNoContinuationSpan = true;
  t->Tables.TableJoinWithBlank = true;
  t->Tables.TableAlignment = TTableAlignment::Right;
  t->Tables.TableAttributes = "BORDER=0";
  t->Tables.TableContinuationChar = '&';
  // The title is what follows "TA ", so the second blank alone becomes the title.
  t->Reader.DotLine = "TA  ";
  HandleTaCommand(*t);
  EXPECT_TRUE(t->Tables.TableOpen);
  EXPECT_TRUE(t->Passes.TableMode);
  EXPECT_EQ(t->Tables.TableTitle, " ");  // two blanks: the title is one blank
  EXPECT_FALSE(t->Tables.TableNoContinuationSpan);
  EXPECT_FALSE(t->Tables.TableJoinWithBlank);
  EXPECT_EQ(t->Tables.TableAlignment, TTableAlignment::Automatic);
  EXPECT_EQ(t->Tables.TableAttributes, "BORDER=0");
  EXPECT_EQ(t->Tables.TableContinuationChar, '&');

  TestRun l("html");
  // A 300-character title is cut to kTableTitleMax.
  l->Reader.DotLine = "TA " + std::string(300, 'x');
  HandleTaCommand(*l);
  EXPECT_EQ(l->Tables.TableTitle.size(), kTableTitleMax);
}

// Both errors end the run with exit code 2: closing with no table open, and opening a second table
// before closing the first.
TEST(TableScannerTest, TaErrorsStopTheRun) {
  TestRun closeWithoutOpen("html");
  closeWithoutOpen->Reader.DotLine = "TA";
  EXPECT_EQ(ExitCodeOf([&] { HandleTaCommand(*closeWithoutOpen); }), 2);
  EXPECT_NE(
      closeWithoutOpen.Text().find(
          ".TA without parameter closes the table! To begin a table, write .TA title or .TA NO"),
      std::string::npos);

  TestRun openTwice("html");
  openTwice->Reader.DotLine = "TA first";
  HandleTaCommand(*openTwice);
  openTwice->Reader.DotLine = "TA NO";
  EXPECT_EQ(ExitCodeOf([&] { HandleTaCommand(*openTwice); }), 2);
  EXPECT_NE(openTwice.Text().find("old Table is not closed"), std::string::npos);
}

// A 5000-character line exceeds the 2000 limit and is reported. Every cell must still end by
// kTableLineMax and address bytes inside the source.
TEST(TableScannerTest, LineOverTwoThousandCharactersIsReportedNotOverrun) {
  TestRun t("html");
  EmitRaw(*t);
  std::string line = "a  " + std::string(5000, 'b') + "  c\n";
  t.Load(".TA T\n" + line + "d  e\n.TA\n");
  ScanTablesOnly(*t);
  EXPECT_NE(t.Text().find("table line longer than 2000 characters"), std::string::npos);
  for (const TTableCell& c : t->Tables.Cells) {
    EXPECT_LE(c.LastColumn, kTableLineMax);
    EXPECT_GE(c.TextStart, 0);
    EXPECT_LT(c.TextEnd, static_cast<std::int64_t>(t->Source.Data.size()));
    EXPECT_LE(c.TextStart, c.TextEnd);
  }
}

// Column 1 is occupied in each of the 300 rows, so its count passes 255. Each row also gives two
// cells, 600 in all.
TEST(TableScannerTest, ManyRowsCountBeyondAByte) {
  TestRun t("html");
  EmitRaw(*t);
  std::string rows;
  for (int i = 0; i < 300; ++i) rows += "x  y\n";
  t.Load(".TA T\n" + rows + ".TA\n");
  ScanTablesOnly(*t);
  EXPECT_EQ(t->Tables.ColumnOccupancy[1], 300);
  EXPECT_EQ(t->Tables.Cells.size(), 600u);
  EXPECT_EQ(t->Tables.Cells.back().Row, 300);
}

}  // namespace
