// A target of a markup of its own (a reStructuredText-like one, rest_test_target.*), written
// with what the recipe for a new target says and nothing more, gets each piece of its markup
// right: index marks, a title's underline, literal blocks, notes, lists, and its row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/writers/target_table.h"
#include "tests/compiler_passes/rest_test_target.h"
#include "tests/compiler_passes/test_text_target.h"
#include "tests/support/compiler_test_support.h"
#include "tests/support/target_rows.h"

using namespace skeldon;

namespace {

// Each piece stands on whole lines of the output, one after the other.
TEST(RestTarget, EachPieceOfItsMarkupComesOutRight) {
  const struct {
    const char* Name;
    std::string Source;
    std::vector<std::string> Lines;
  } cases[] = {
      {"index marks of one word and of two, after the topic's text",
       ".1\nAlpha\n\nText ^beta here and ^:two words: too.\n.1\nGamma\n\nMore.\n",
       {".. index:: beta", "", ".. index:: two; words", "", "Gamma"}},
      {"a title underlined as long as it is",
       ".1\nAlpha topic\n\nText.\n",
       {"Alpha topic", "==========="}},
      {"an escaped title of the second level",
       ".1\nAlpha\n\nText.\n.2\nA*b title\n\nMore.\n",
       {"A\\*b title", "----------"}},
      {"a link in running text",
       ".1\nAlpha\n.IN alpha\n\nText.\n.1\nBeta\n\nSee alpha here.\n",
       {"See alpha_ here."}},
      {"a linked word in a literal block, as it stands",
       ".1\nAlpha\n.IN alpha\n\nText.\n.1\nBeta\n\n.BA\nalpha x*y\n.BE\n\nAfter.\n",
       {"    alpha x*y"}},
      {"a linked word in a line drawing, as it stands",
       ".1\nAlpha\n.IN alpha\n\nText.\n.1\nBeta\n\n.LI +|\nalpha x*y\n.LI\n\nAfter.\n",
       {"    alpha x*y"}},
      {"a note over a source line end, the word after it on the line",
       ".FU {}\n.1\nAlpha\n\nA word{with a\nnote} follows it.\n",
       {"A word [#]_ follows it."}},
      {"the note's text after the topic's, its lines under its first",
       ".FU {}\n.1\nAlpha\n\nA word{with a\nnote} follows it.\n",
       {".. [#] with a", "   note"}},
      {"a note over a source line end in a list item",
       ".FU {}\n.1\nAlpha\n\n.UL\n- item{with a\n  note} follows\n- second\n.UL\n",
       {"- item [#]_ follows", "- second"}},
      {"a list item over two source lines",
       ".1\nAlpha\n\n.UL\n- first words\n  more words\n- second\n.UL\n",
       {"- first words", "  more words", "- second"}},
  };
  for (const auto& c : cases) {
    const TCompiled out = CompileWithTestTarget(c.Source, kRestRow);
    ASSERT_EQ(out.Result.ExitCode, -1) << c.Name << out.Result.Console;
    EXPECT_TRUE(HoldsWholeLines(out.Text, c.Lines)) << c.Name;
  }
}

// Its row, made as the recipe says, makes a whole table with the rows a user can choose.
TEST(RestTarget, ItsRowMakesAWholeTableWithTheShippedOnes) {
  std::vector<const TTargetRow*> rows(kTargetTable.begin(), kTargetTable.end());
  rows.push_back(&kRestRow);
  ExpectRowsWhole(rows);
}

}  // namespace
