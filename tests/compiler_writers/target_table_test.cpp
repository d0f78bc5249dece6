// The table of the targets a user can choose: each row whole, its words and ranks its own.
#include <gtest/gtest.h>

#include "compiler/writers/target_table.h"
#include "tests/support/target_rows.h"

using namespace skeldon;

namespace {

TEST(TargetTable, EachRowIsWholeAndItsWordsAndRanksItsOwn) { ExpectRowsWhole(kTargetTable); }

}  // namespace
