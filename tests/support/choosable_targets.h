// The targets a user can choose as the foundation's tests see them: the words and ranks of the
// writers' table (compiler/writers/target_table.cpp) without the writers, which the foundation's
// tests do not link. The passes' and the program's tests read the real table, so a word changed
// there and not here fails them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "compiler/foundation/targets.h"

namespace skeldon::foundation_test {

// A row that only chooses: its words, its ini rank and its place in the usage text.
constexpr TTargetRow ChoosingRow(const char* word, const char* iniWord, const char* iniAlso,
                                 int iniRank, int usageRank, const char* corrected = nullptr) {
  TTargetRow r;
  r.Word = word;
  r.ColorCorrectedWord = corrected;
  r.IniWord = iniWord;
  r.IniAlso = iniAlso;
  r.IniRank = static_cast<std::uint8_t>(iniRank);
  r.UsageRank = static_cast<std::uint8_t>(usageRank);
  return r;
}

inline constexpr TTargetRow kHtml = ChoosingRow("html", "html", nullptr, 2, 4);
inline constexpr TTargetRow kHtmlHelp = ChoosingRow("htmlhelp", "html", "help", 1, 5);
inline constexpr TTargetRow kIpf = ChoosingRow("ipf", "ipf", nullptr, 0, 0);
inline constexpr TTargetRow kWinHelp3 = ChoosingRow("winhelp3", "winhelp3", nullptr, 3, 1);
inline constexpr TTargetRow kWinHelp4 = ChoosingRow("winhelp4", "winhelp4", nullptr, 4, 2);
inline constexpr TTargetRow kRtfText =
    ChoosingRow("rtftext", "rtftext", nullptr, 5, 3, "rtftextcc");

inline constexpr const TTargetRow* kRows[] = {&kHtml,     &kHtmlHelp, &kIpf,
                                              &kWinHelp3, &kWinHelp4, &kRtfText};
inline constexpr TTargetTable kTargets{kRows};

// The word of the target's row; "" where none is set.
inline std::string_view TargetWord(const TTarget& target) {
  return target.IsSet() ? target.Row()->Word : "";
}

// The run's target requests are exactly this one row.
inline bool OnlyRequested(const std::vector<const TTargetRow*>& requests, const TTargetRow& row) {
  return requests == std::vector<const TTargetRow*>{&row};
}

}  // namespace skeldon::foundation_test
