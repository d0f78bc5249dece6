// What makes a table of target rows whole, checked alike for the table a user chooses from and
// for a table with a new target's row added: each row whole, its words and ranks its own.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "compiler/foundation/targets.h"

namespace skeldon {

inline void ExpectRowsWhole(TTargetTable rows) {
  std::set<std::string_view> words;
  std::set<unsigned> usageRanks;
  std::set<unsigned> iniRanks;
  for (const TTargetRow* row : rows) {
    ASSERT_NE(row->Word, nullptr);
    const std::string name = row->Word;
    EXPECT_NE(row->Writer, nullptr) << name;
    EXPECT_NE(row->Traits, nullptr) << name;
    EXPECT_NE(row->ConditionNames[0], nullptr) << name;
    EXPECT_TRUE(row->FilesCreated.Given()) << name;
    EXPECT_FALSE(row->FilesCreated.German.empty()) << name;
    EXPECT_TRUE(words.insert(row->Word).second) << name;
    if (row->ColorCorrectedWord != nullptr) {
      EXPECT_TRUE(words.insert(row->ColorCorrectedWord).second) << name;
    }
    EXPECT_TRUE(usageRanks.insert(row->UsageRank).second) << name;
    // A row the ini line may name has a rank of its own; one without an ini word has none.
    if (row->IniWord != nullptr) {
      EXPECT_TRUE(iniRanks.insert(row->IniRank).second) << name;
    }
    // A help compiler comes with its viewer and the extension of the file it makes (a switch
    // that chooses it, with the other one); none has neither.
    const THelpCompiler& h = row->HelpCompiler;
    EXPECT_EQ(h.Exists(), h.Viewer != kProgramCommandCount) << name;
    EXPECT_EQ(h.Exists(), h.Extension != nullptr) << name;
    EXPECT_EQ(h.ExtensionSwitch == nullptr, h.OtherExtension == nullptr) << name;
  }
  // The usage text has a place for each row: 0 .. n - 1.
  ASSERT_FALSE(usageRanks.empty());
  EXPECT_EQ(*usageRanks.rbegin() + 1, rows.size());
}

}  // namespace skeldon
