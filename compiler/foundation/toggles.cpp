#include "compiler/foundation/toggles.h"

#include <algorithm>
#include <string>
#include <vector>

#include "compiler/foundation/byte_scan.h"
#include "compiler/foundation/foundation_run.h"

namespace skeldon {

const std::array<TToggleDef, kToggleCount> kToggleDefs = {{
    {MessageId::ToggleAlternate, "", ""},
    {MessageId::ToggleItalic, "I", "i"},
    {MessageId::ToggleBold, "B", "b"},
    {MessageId::ToggleUnderline, "U", "ul"},
    {MessageId::ToggleRed, "", ""},
    {MessageId::ToggleCyan, "", ""},
    {MessageId::ToggleBlue, "", ""},
    {MessageId::ToggleStrike, "STRIKE", ""},
    {MessageId::ToggleBig, "BIG", ""},
    {MessageId::ToggleSmall, "SMALL", ""},
    {MessageId::ToggleSubscript, "SUB", "sub"},
    {MessageId::ToggleSuperscript, "SUP", "super"},
}};

namespace {

bool Holds(std::string_view text, std::uint8_t c) {
  return text.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

bool ChooseInternalToggleChars(ToggleTables& tables, std::string& buffer,
                               const ToggleChoiceInput& input) {
  // One pass over the text finds what the choice needs, the codes from 128 up that it holds,
  // and the places of every byte that may be a toggle character once the choice is made (a byte
  // the map turns into another, or one of the toggle characters; never a line end), for the
  // rewrite after it. The 64 bytes from each high byte are looked at at once, so that a text
  // full of them costs no more.
  std::string mayToggle;
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b != '\r' && b != '\n' && (tables.ToggleCharMap[b] != b || Holds(input.ToggleChars, b)))
      mayToggle += static_cast<char>(b);
  }
  const TStopBytes stops = MakeStopBytes(mayToggle);
  std::array<bool, 256> used{};
  std::vector<std::size_t> places;
  const std::size_t size = buffer.size();
  const auto byteAt = [&buffer](std::size_t i) { return static_cast<std::uint8_t>(buffer[i]); };
  for (std::size_t i = FindStopOrHighByte(stops, buffer, 0); i < size;
       i = FindStopOrHighByte(stops, buffer, i)) {
    if (byteAt(i) < 0x80) {
      places.push_back(i++);
      continue;
    }
    for (const std::size_t end = std::min(size, i + 64); i < end; ++i) {
      used[byteAt(i)] = true;
      if (stops.IsStop[byteAt(i)]) places.push_back(i);
    }
  }

  std::string internal(input.ToggleChars);
  if (internal.size() < kToggleCount) internal.resize(kToggleCount, '\0');
  int taken = 0;
  for (int c = 255; c >= 128 && taken < kToggleCount; --c) {
    const auto b = static_cast<std::uint8_t>(c);
    if (used[b] || Holds(input.ToggleChars, b) || Holds(input.ListChars, b) ||
        Holds(input.PrintedListChars, b) || b == input.IndexChar || Holds(input.Texts, b))
      continue;
    internal[taken++] = static_cast<char>(b);
  }
  if (taken < kToggleCount) return false;
  tables.InternalToggleChars = internal;
  for (std::size_t k = 0; k < input.ToggleChars.size(); ++k)
    tables.ToggleCharMap[static_cast<std::uint8_t>(input.ToggleChars[k])] =
        static_cast<std::uint8_t>(internal[k]);

  // Rewrite the running text in place. The start of the buffer counts as a line start, and a
  // bare LF ends a dot-command line like CR does; a line end is never a toggle. Toggle
  // characters are rare: only their places are looked at, and the line of each from it
  // backwards. A place the rewrite has passed (the second of a doubled toggle character) or
  // whose byte stays itself is no toggle.
  const std::size_t n = buffer.size();
  char* const text = buffer.data();
  const auto lineEnd = [text](std::size_t i) { return text[i] == '\r' || text[i] == '\n'; };
  bool dotLine = n > 0 && text[0] == '.';
  // dotLine holds at `from`: the line ends before it are taken into account.
  std::size_t from = 0;
  for (const std::size_t i : places) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    if (i < from || tables.ToggleCharMap[b] == b) continue;
    std::size_t lineStart = i;
    while (lineStart > from && !lineEnd(lineStart - 1)) --lineStart;
    // A CR without its LF ends a dot line; after a LF the first byte of the line decides.
    if (lineStart > from) dotLine = text[lineStart - 1] == '\n' && text[lineStart] == '.';
    from = i + 1;
    if (dotLine) continue;
    if (i + 1 < n && static_cast<std::uint8_t>(text[i + 1]) == b) {
      // A doubled toggle character stands for the character itself once.
      text[i + 1] = '\0';
      ++from;
    } else {
      text[i] = static_cast<char>(tables.ToggleCharMap[b]);
    }
  }
  return true;
}

void ChooseInternalToggleChars(FoundationRun& run) {
  ToggleChoiceInput input;
  input.ToggleChars = run.Ini.ToggleChars;
  input.ListChars = run.Ini.ListChars;
  input.PrintedListChars = run.Ini.PrintedListChars;
  input.IndexChar = run.Ini.IndexChar;
  const TIniSettings& ini = run.Ini;
  std::string texts = ini.SubchapterLinkText + ini.NextChapterLinkText + ini.TextsFirstLine +
                      ini.TextsLastLine + ini.MainChapterLinkText + ini.NotesText +
                      ini.ContentsGeneralText + ini.ContentsTreeAltText + ini.ContentsTreeOpenText +
                      ini.ContentsTreeCloseText + ini.FileTitle.Text + ini.MetaContent.Text +
                      ini.StatusbarMouseover.Text + ini.StatusbarDefault.Text;
  for (const auto& group : run.IniValues.ButtonTable)
    for (const TButtonEntry& entry : group) texts += entry.Text;
  input.Texts = texts;
  if (!ChooseInternalToggleChars(run.Toggles, run.Source.Data, input)) {
    WriteMessage(run, MessageId::NoFreeInternalChars, true);
    run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::SourceNotCompilable));
  }
  for (auto& group : run.IniValues.ButtonTable)
    for (TButtonEntry& entry : group) entry.Text = MapToggleChars(run.Toggles, entry.Text);
}

void BuildToggleCharTable(ToggleTables& tables) {
  tables.IsInternalToggleChar.fill(false);
  for (char c : tables.InternalToggleChars)
    tables.IsInternalToggleChar[static_cast<std::uint8_t>(c)] = true;
  const ToggleTables plain;  // letters and digits, no toggle yet
  for (int c = 0; c < 256; ++c)
    tables.IsPlainOutputChar[c] = plain.IsPlainOutputChar[c] && !tables.IsInternalToggleChar[c];
}

std::string MapToggleChars(const ToggleTables& tables, std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(tables.ToggleCharMap[static_cast<std::uint8_t>(c)]);
  return out;
}

std::string SingleDoubledToggleChars(const ToggleTables& tables, std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    out += text[i];
    if (tables.ToggleCharMap[c] != c && i + 1 < text.size() && text[i + 1] == text[i]) ++i;
  }
  return out;
}

}  // namespace skeldon
