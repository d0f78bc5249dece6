// Dot-command macros: a definition (".NAME:=" and its commands) and a call, whose commands are
// fed through the reader line by line.
#include "formatter/formatting/dot_commands.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "formatter/common/messages.h"
#include "formatter/formatting/dot_commands_internal.h"
#include "formatter/formatting/format_messages.h"
#include "formatter/formatting/format_run.h"
#include "formatter/formatting/wordstar_reader.h"

namespace tavrel {

// A line holding ":=" stores a definition and gives false. Any other line has its text after the
// dot upper-cased and looked up. True comes back only when a body was fed, and the caller then
// drops the line's copy.
bool ExpandDotMacro(FormatRun& run, std::string line) {
  DotState& d = run.Dot;
  if (!line.empty() && line.back() == ' ') line.pop_back();
  const size_t def = line.find(":=");
  if (def != std::string::npos) {
    // For example, ".TT:= .PA .LM5" gives the name "TT" and the body ".PA .LM5".
    std::string name = line.substr(1, def - 1);
    std::string body = line.substr(def + 2);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!body.empty() && body.front() == ' ') body.erase(body.begin());
    if (name.size() > 30) {
      ReportError(run, MessageId::kMacroNameTooLong);
      name.resize(30);
    }
    if (body.size() > 199) {
      ReportError(run, MessageId::kMacroTooLong, {UpperAscii(name)});
      body.resize(199);
    }
    // A name that is defined again gets a new entry. The lookup keeps the last match, so the
    // newest definition wins.
    d.Macros.push_back(TDotMacro{UpperAscii(name), body, false});
    return false;
  }
  const std::string name = UpperAscii(line.substr(std::min<size_t>(1, line.size())));
  TDotMacro* found = nullptr;
  for (TDotMacro& m : d.Macros)
    if (m.Name == name) found = &m;
  if (!found) return false;
  // An active macro that is called again is reported and not fed, which stops endless recursion.
  if (found->Active) {
    ReportError(run, MessageId::kMacroCalledRecursively, {found->Name});
    return false;
  }
  // The list may grow while the body runs (a definition inside it): work on copies.
  const std::string body = found->Body;
  const std::string macro_name = found->Name;
  found->Active = true;
  const bool was_expanding = d.MacroExpanding;
  d.MacroExpanding = true;
  std::string text;
  for (size_t i = 0; i < body.size(); ++i) {
    const char ch = body[i];
    // Each '.' after the first starts a new line, and a blank right before it is dropped: ".PA
    // .LM5" becomes ".PA\r.LM5\r".
    if (ch == ' ' && i + 1 < body.size() && body[i + 1] == '.') continue;
    if (ch == '.' && i > 0) text += '\r';
    text += ch;
  }
  text += '\r';
  for (char ch : text) {
    if (run.Run.Stop) break;
    FeedCharacter(run, static_cast<uint8_t>(ch));
  }
  // The flag is cleared by name, since the list may have grown and moved its entries. Every entry
  // with this name is cleared.
  for (TDotMacro& m : d.Macros)
    if (m.Name == macro_name) m.Active = false;
  // Restoring the earlier value keeps an outer call marked as expanding after a nested one ends.
  d.MacroExpanding = was_expanding;
  return true;
}

}  // namespace tavrel
