// The output character filter: TAB expansion by column, the wrap after column 80 in reflowed
// text only, CR handling, and inside line-drawing blocks the padding to the right edge, the
// toggle blanks and the line ends of each target.
#include <gtest/gtest.h>

#include <random>

#include "compiler/foundation/ini_values.h"
#include "compiler/passes/line_blocks.h"
#include "compiler/passes/output_filter.h"
#include "compiler/passes/source_char_output.h"
#include "tests/support/compiler_test_support.h"

using namespace skeldon;

namespace {

void Feed(CompilerRun& run, std::string_view text) {
  for (unsigned char c : text) FilterOutputChar(run, c == '\n' ? 0x0D : c);
}

struct TabCase {
  int column;
  int blanks;
};

TEST(OutputFilterTest, TabFillsToTheNextMultipleOfEight) {
  for (const TabCase& c : {TabCase{0, 8}, TabCase{5, 3}, TabCase{8, 8}, TabCase{7, 1}}) {
    TestRun t("html");
    EmitRaw(*t);
    t->Passes.OutputColumn = c.column;
    FilterOutputChar(*t, '\t');
    EXPECT_EQ(t->Passes.OutputFile, std::string(static_cast<std::size_t>(c.blanks), ' '))
        << c.column;
    EXPECT_EQ(t->Passes.OutputColumn % 8, 0);
  }
}

TEST(OutputFilterTest, BlankAfterColumnEightyWrapsOnlyReflowedText) {
  TestRun t("html");
  EmitRaw(*t);
  t->Passes.OutputColumn = 79;
  FilterOutputChar(*t, ' ');  // column 80: no line end
  EXPECT_EQ(t->Passes.OutputFile, " ");
  FilterOutputChar(*t, ' ');  // column 81
  EXPECT_EQ(t->Passes.OutputFile, "  \r\n");
  EXPECT_EQ(t->Passes.OutputColumn, 1);  // 81 modulo 8

  TestRun pre("html");
  EmitRaw(*pre);
  pre->Markup.FormatMode = false;
  pre->Passes.OutputColumn = 80;
  FilterOutputChar(*pre, ' ');
  EXPECT_EQ(pre->Passes.OutputFile, " ");
  EXPECT_EQ(pre->Passes.OutputColumn, 81);
}

TEST(OutputFilterTest, CrWritesNothingAndResetsTheColumn) {
  TestRun t("ipf");
  EmitRaw(*t);
  Feed(*t, "abc\n");
  EXPECT_EQ(t->Passes.OutputFile, "abc");
  EXPECT_EQ(t->Passes.OutputColumn, 0);
}

TEST(OutputFilterTest, WordStarCellSeparatorIsWrittenAsBlank) {
  TestRun t("html");
  EmitRaw(*t);
  t->Switches.WordStarInput = true;
  FilterOutputChar(*t, 28);
  EXPECT_EQ(t->Passes.OutputFile, " ");
}

// A block whose right edge lies in column 13.
void OpenBlockWithRightEdge13(CompilerRun& run) {
  InitBoxCharTable(run);
  run.Reader.DotLine = "LI +";
  HandleLiCommand(run);
  run.Passes.OutputFile.clear();
  Feed(run, "+-----------+\n");
}

struct PadCase {
  const char* target;
  const char* line;
  const char* written;
};

TEST(OutputFilterTest, LineDrawingPadsShortLinesAndEndsLinesPerTarget) {
  const PadCase cases[] = {
      // Columns 6 to 14 are added; the open edges in columns 1 and 13 are drawn.
      {"html", "ab|de", "|b|de       | \r\n"},
      {"ipf", "ab|de",
       "\xB3"
       "b|de       \xB3 \r\n"},
      {"winhelp4", "ab|de", "|b|de       | \\line\r\n"},
      {"html", "|           |", "|           |\r\n"},  // 13 columns: none
  };
  for (const PadCase& c : cases) {
    TestRun t(c.target);
    EmitRaw(*t);
    OpenBlockWithRightEdge13(*t);
    EXPECT_EQ(t->LineDrawing.RightEdgeColumn, 13);
    t->Passes.OutputFile.clear();
    Feed(*t, std::string(c.line) + "\n");
    EXPECT_EQ(t->Passes.OutputFile, c.written) << c.target << " " << c.line;
  }
}

TEST(OutputFilterTest, ToggleInsideLineDrawingKeepsColumns) {
  TestRun t("html");
  EmitRaw(*t);
  InitBoxCharTable(*t);
  t->Reader.DotLine = "LI +";
  HandleLiCommand(*t);
  t->Passes.OutputFile.clear();
  const char bold = static_cast<char>(ToggleChar(3));
  Feed(*t, std::string("abcdef") + bold + "gh");
  // Off: the blank first, then the toggle character; the letters after it keep their columns.
  EXPECT_EQ(t->Passes.OutputFile, std::string("abcdef ") + bold + "gh");
  EXPECT_EQ(t->Passes.OutputColumn, 9);
  t->Toggles.ToggleState[2] = true;
  t->Passes.OutputFile.clear();
  Feed(*t, std::string(1, bold));
  EXPECT_EQ(t->Passes.OutputFile, std::string(1, bold) + " ");
}

TEST(OutputFilterTest, TabInsideLineDrawingPassesTheDrawing) {
  TestRun t("html");
  EmitRaw(*t);
  InitBoxCharTable(*t);
  t->Reader.DotLine = "LI +";
  HandleLiCommand(*t);
  t->Passes.OutputFile.clear();
  Feed(*t, "+\t+");  // the blanks of the TAB lie on the top edge
  EXPECT_EQ(t->Passes.OutputFile, "+-------+");
}

// FilterOutputText takes runs of word characters at once: whatever the state and the text, it
// leaves the output, the column and the link writer's word as FilterOutputChar byte by byte.
TEST(OutputFilterTest, TextRoadMatchesTheCharacterRoad) {
  std::mt19937 rng(80);
  const std::string alphabet = "abcXYZ0193 :^{}~\t\x1A\x1C\x81\xB0\xFE\"-.";
  for (int i = 0; i < 2000; ++i) {
    const unsigned state = rng();
    std::string text;
    for (unsigned n = rng() % 24; n > 0; --n) text += alphabet[rng() % alphabet.size()];
    const int column = static_cast<int>(rng() % 90);
    auto prepare = [&](CompilerRun& run, bool shortcut) {
      run.Compile.PlainTextShortcut = shortcut;
      if (state & 1)
        EmitRaw(run);
      else if (state & 2)
        InstallSourceCharOutput(run);
      BuildWordCharTable(run.IniValues.IsWordChar, (state & 4) ? ":~\t\x1A\x81\xFE\"" : "");
      run.LinkPass.IndexChar = (state & 8) ? '^' : 0;
      run.Compile.FootnoteMarkersSet = (state & 16) != 0;
      run.Compile.FootnoteBeginChar = '{';
      run.Compile.FootnoteEndChar = '}';
      run.Passes.GraphicCharIndex['X'] = (state & 32) ? 1 : 0;
      run.LineDrawing.LineDrawingActive = (state & 64) != 0;
      run.SourceText.ToggleChanged = (state & 128) != 0;
      run.Passes.InFootnote = (state & 256) != 0;
      run.LinkWriter.OpenLinkEnd = (state & 512) ? 1000 : 0;
      run.LinkWriter.InIndexExpression = (state & 1024) != 0;
      run.Markup.CollectingHeading = (state & 2048) != 0;
      run.Passes.OutputColumn = column;
    };
    TestRun general("html"), road("html");
    prepare(*general, false);
    prepare(*road, true);
    for (char c : text) FilterOutputChar(*general, static_cast<std::uint8_t>(c));
    FilterOutputText(*road, text);
    SCOPED_TRACE("state " + std::to_string(state & 4095) + ", text " + Printable(text));
    EXPECT_EQ(general->LinkWriter.MarkedExpression, road->LinkWriter.MarkedExpression);
    EXPECT_EQ(general->LinkWriter.LastEmittedChar, road->LinkWriter.LastEmittedChar);
    EXPECT_EQ(general->Passes.OutputColumn, road->Passes.OutputColumn);
    for (CompilerRun* run : {&*general, &*road}) FilterOutputChar(*run, 0);
    EXPECT_EQ(general->Passes.OutputFile, road->Passes.OutputFile);
  }
}

}  // namespace
