#include "compiler/foundation/targets.h"

namespace skeldon {

bool TargetOfIniLine(std::string_view lowerLine, TTarget& target) {
  const auto holds = [lowerLine](const char* word) {
    return word == nullptr || lowerLine.find(word) != std::string_view::npos;
  };
  const TTargetRow* found = nullptr;
  for (const TTargetRow& row : kTargetRows) {
    if (!holds(row.IniWord) || !holds(row.IniAlso)) continue;
    if (found == nullptr || row.IniRank < found->IniRank) found = &row;
  }
  target = found != nullptr ? TTarget(found->Id) : TTarget();
  return found != nullptr;
}

}  // namespace skeldon
