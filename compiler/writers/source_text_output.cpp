#include "compiler/writers/source_text_output.h"

#include <array>

#include "compiler/foundation/char_conversion.h"
#include "compiler/foundation/toggles.h"
#include "compiler/writers/markup.h"
#include "compiler/writers/target_writer.h"
#include "compiler/writers/writer_run.h"

namespace skeldon {

namespace {

// A toggle character switches its highlighting; out of line, as it is rare beside plain text.
[[gnu::noinline]] void SwitchToggle(WriterRun& run, std::size_t pos, std::string& f) {
  const int i = static_cast<int>(pos) + 1;
  bool& state = run.Toggles.ToggleState[pos];
  state = !state;
  run.SourceText.ToggleChanged = true;
  if (i == 1) {
    WriteFontChange(run, f, state ? run.Markup.AlternateFontLetter : run.Markup.RunningFontLetter,
                    true);
  } else {
    Target(run).WriteToggleSwitch(run, f, static_cast<int>(pos), state);
  }
}

}  // namespace

// What the pass itself reads in running text, whatever the target's table says: '<' and '>'
// open and close the target's raw markup under .HC; a backslash, which a table of the family's own
// may write otherwise inside its markup (doubled inside a script string), is never copied unlooked.
constexpr std::array<bool, 256> kPassMarks = [] {
  std::array<bool, 256> t{};
  for (const char c : {'<', '>', '\\'}) t[static_cast<std::uint8_t>(c)] = true;
  return t;
}();

bool WrittenAsItStands(const WriterRun& run, std::uint8_t c) {
  if (run.Toggles.IsPlainOutputChar[c]) return true;
  // Asked for every character of the running text: the run's table is read here instead of
  // asking the target writer, whose call would cost more than the rest of this test.
  return CharAsItStands(*run.CharConversion.Chars, c) && !run.Toggles.IsInternalToggleChar[c] &&
         !kPassMarks[c];
}

void WriteSourceChar(WriterRun& run, std::uint8_t c, std::string& f) {
  TSourceTextState& st = run.SourceText;
  // The most common characters skip the lookups below.
  if (WrittenAsItStands(run, c)) {
    f.push_back(static_cast<char>(c));
    if (!(st.RawMarkupOn && st.InRawMarkup)) run.CharConversion.Context.AfterFontChange = false;
    return;
  }
  if (st.RawMarkupOn && c == '<') st.InRawMarkup = true;
  if (st.RawMarkupOn && st.InRawMarkup) {
    f.push_back(static_cast<char>(c));
  } else {
    const std::string& chars = run.Toggles.InternalToggleChars;
    std::size_t pos =
        run.Toggles.IsInternalToggleChar[c] ? chars.find(static_cast<char>(c)) : std::string::npos;
    if (pos != std::string::npos && Traits(run).TakesLastToggleDefinition)
      pos = chars.rfind(static_cast<char>(c));
    if (pos == std::string::npos || pos >= static_cast<std::size_t>(kToggleCount)) {
      WriteTargetChar(run, f, c);
    } else {
      SwitchToggle(run, pos, f);
    }
  }
  if (st.RawMarkupOn && c == '>') st.InRawMarkup = false;
}

void WriteUnchangedText(WriterRun& run, std::string_view text, std::string& f) {
  f.append(text);
  const TSourceTextState& st = run.SourceText;
  if (!(st.RawMarkupOn && st.InRawMarkup)) run.CharConversion.Context.AfterFontChange = false;
}

void WriteSourceText(WriterRun& run, std::string_view text, std::string& f) {
  const auto& plain = run.Toggles.IsPlainOutputChar;
  std::size_t i = 0;
  while (i < text.size()) {
    // A stretch of letters and digits at once, as WriteSourceChar would write each.
    std::size_t j = i;
    while (j < text.size() && plain[static_cast<std::uint8_t>(text[j])]) ++j;
    if (j > i) {
      WriteUnchangedText(run, text.substr(i, j - i), f);
      i = j;
      continue;
    }
    WriteSourceChar(run, static_cast<std::uint8_t>(text[i++]), f);
  }
}

void WriteTargetText(WriterRun& run, std::string_view text, std::string& f) {
  // Setting texts (body tags) also land inside a family's script strings: its table there
  // escapes their backslashes too.
  for (char c : text) WriteTargetChar(run, f, static_cast<std::uint8_t>(c));
}

std::string RemoveIndexFilterChars(const WriterRun& run, std::string_view text) {
  const std::string& filter = run.Ini.IndexFilter;
  std::string result;
  result.reserve(text.size());
  for (char c : text)
    if (filter.find(c) == std::string::npos) result.push_back(c);
  return result;
}

}  // namespace skeldon
