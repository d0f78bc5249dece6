// The conditions of ".IF": the words a run defines, and "not", "and" and "or" over them.
#include "formatter/formatting/dot_commands.h"

#include <algorithm>
#include <string>
#include <vector>

#include "formatter/common/messages.h"
#include "formatter/common/text_services.h"
#include "formatter/formatting/dot_commands_internal.h"
#include "formatter/formatting/format_messages.h"
#include "formatter/formatting/format_run.h"

namespace tavrel {

// Empty words are skipped, and each kept word is cut to kConditionWordLength characters before it
// is upper-cased, so two long words that share that prefix compare equal; the loop stops once
// kMaxConditionWords words are kept.
std::vector<std::string> SplitConditionWords(const std::string& text) {
  WordList words;
  SplitLineIntoWords(text, words, 0);
  std::vector<std::string> out;
  for (const std::string& w : words) {
    if (w.empty()) continue;
    out.push_back(UpperAscii(w.substr(0, kConditionWordLength)));
    if (out.size() >= static_cast<size_t>(kMaxConditionWords)) break;
  }
  return out;
}

// The word is upper-cased here, so "draft" and "DRAFT" both find "DRAFT" in the run's list.
bool IsConditionWord(const FormatRun& run, const std::string& word) {
  const std::string w = UpperAscii(word);
  return std::find(run.Run.ConditionWords.begin(), run.Run.ConditionWords.end(), w) !=
         run.Run.ConditionWords.end();
}

// Only the first three non-empty words are looked at, and the operators must be written in lower
// case. For "draft or final", the result is true when either DRAFT or FINAL is defined. Two words
// where the first is not "not", or an unknown operator, give the syntax report.
bool EvaluateCondition(FormatRun& run, const std::string& text) {
  WordList words;
  SplitLineIntoWords(text, words, 0);
  std::vector<std::string> w;
  for (const std::string& x : words)
    if (!x.empty()) w.push_back(x);
  // A malformed condition is reported once and then counts as false, so the ".IF" branch is not
  // taken.
  auto syntax_error = [&]() {
    ReportInfo(run, MessageId::kIfConditionSyntax, {text});
    return false;
  };
  if (w.empty()) return syntax_error();
  if (w.size() == 1) return IsConditionWord(run, w[0]);
  if (w[0] == "not") return !IsConditionWord(run, w[1]);
  if (w.size() >= 3) {
    const std::string& op = w[1];
    if (op == "and" || op == "und" || op == "undzugleich" || op == "&" || op == "&&")
      return IsConditionWord(run, w[0]) && IsConditionWord(run, w[2]);
    if (op == "or" || op == "oder" || op == "|" || op == "||")
      return IsConditionWord(run, w[0]) || IsConditionWord(run, w[2]);
  }
  return syntax_error();
}

}  // namespace tavrel
