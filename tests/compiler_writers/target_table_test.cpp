// The table of the targets a user can choose: each row whole, its words and ranks its own.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "compiler/writers/target_table.h"

using namespace skeldon;

namespace {

TEST(TargetTable, EachRowIsWholeAndItsWordsAndRanksItsOwn) {
  std::set<std::string_view> words;
  std::set<unsigned> usageRanks;
  std::set<unsigned> iniRanks;
  for (const TTargetRow* row : kTargetTable) {
    ASSERT_NE(row->Word, nullptr);
    const std::string name = row->Word;
    EXPECT_NE(row->Writer, nullptr) << name;
    EXPECT_NE(row->Traits, nullptr) << name;
    EXPECT_NE(row->IniWord, nullptr) << name;
    EXPECT_NE(row->ConditionNames[0], nullptr) << name;
    EXPECT_TRUE(row->FilesCreated.Given()) << name;
    EXPECT_FALSE(row->FilesCreated.German.empty()) << name;
    EXPECT_TRUE(words.insert(row->Word).second) << name;
    if (row->ColorCorrectedWord != nullptr) {
      EXPECT_TRUE(words.insert(row->ColorCorrectedWord).second) << name;
    }
    EXPECT_TRUE(usageRanks.insert(row->UsageRank).second) << name;
    EXPECT_TRUE(iniRanks.insert(row->IniRank).second) << name;
    // A help compiler comes with its viewer and the extension of the file it makes (a switch
    // that chooses it, with the other one); none has neither.
    const THelpCompiler& h = row->HelpCompiler;
    EXPECT_EQ(h.Exists(), h.Viewer != kProgramCommandCount) << name;
    EXPECT_EQ(h.Exists(), h.Extension != nullptr) << name;
    EXPECT_EQ(h.ExtensionSwitch == nullptr, h.OtherExtension == nullptr) << name;
  }
  // The usage text has a place for each row: 0 .. n - 1.
  ASSERT_FALSE(usageRanks.empty());
  EXPECT_EQ(*usageRanks.rbegin() + 1, kTargetTable.size());
}

}  // namespace
