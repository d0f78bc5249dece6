/*
 * Looks up target rows in the table a run is given: by a switch or project-file word, or by the
 * words of a lower-cased ini "target" line.
 */
#include "compiler/foundation/targets.h"

namespace skeldon {

// Only one leading "/" is dropped, and the comparison is exact and case-sensitive; the first row
// in table order that matches wins.
const TTargetRow* TargetOfWord(TTargetTable rows, std::string_view word) {
  if (!word.empty() && word.front() == '/') word.remove_prefix(1);
  for (const TTargetRow* row : rows) {
    if (row->Word != nullptr && word == row->Word) return row;
    if (row->ColorCorrectedWord != nullptr && word == row->ColorCorrectedWord) return row;
  }
  return nullptr;
}

bool TargetOfIniLine(TTargetTable rows, std::string_view lowerLine, TTarget& target) {
  const auto holds = [lowerLine](const char* word) {
    return word == nullptr || lowerLine.find(word) != std::string_view::npos;
  };
  const TTargetRow* found = nullptr;
  for (const TTargetRow* row : rows) {
    if (row->IniWord == nullptr || !holds(row->IniWord) || !holds(row->IniAlso)) continue;
    // The strict "<" keeps the earlier row on equal IniRank.
    if (found == nullptr || row->IniRank < found->IniRank) found = row;
  }
  // Nothing found leaves the target unset rather than unchanged.
  target = found != nullptr ? TTarget(*found) : TTarget();
  return found != nullptr;
}

}  // namespace skeldon
