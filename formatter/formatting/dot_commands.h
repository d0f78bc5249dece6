// The dot-command interpreter: a collected dot line changes the layout state of the run and
// is, unless a command takes it, copied into the formatted file for the page engine.
// Headings, macros, conditions, includes, fonts and index entries are handled here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formatter/common/formatted_file.h"
#include "formatter/formatting/format_run.h"

namespace tavrel {

// Appends a character to the dot line being collected (the room is 248 characters).
void AppendDotChar(FormatRun& run, uint8_t c);
// Processes the collected dot line.
void HandleDotLine(FormatRun& run);
// The dispatch on the command word of the dot line in run.dotline.
void InterpretDotCommand(FormatRun& run, const std::string& line);
// The reading (InputMode) after the dot line: what its ".WI" or ".IB" sets, else mode.
InputReading InputModeOfDotLine(const std::string& line, InputReading mode);

// Conditions of ".IF": one word, "not" w, w and w, w or w.
bool EvaluateCondition(FormatRun& run, const std::string& text);
bool IsConditionWord(const FormatRun& run, const std::string& word);
// Splits a condition text into upper-cased words (a-z only), at most 20 of 30 characters.
std::vector<std::string> SplitConditionWords(const std::string& text);

// Definition (":=") or call of a dot-command macro; true when a macro was called.
bool ExpandDotMacro(FormatRun& run, std::string line);
// ".FI" and ".PE". as_written: the name as its bytes stand in the document, when they differ
// from what the reader decoded. report_missing: a name found nowhere is reported (a typed
// ".FI" name; ".PE" without notes stays silent).
void IncludeFile(FormatRun& run, const std::string& name, const std::string& as_written = {},
                 bool report_missing = false);

// Headings: from a dot line (".1" .. ".9", "+n", "-n") or a WordStar paragraph style.
void FormatHeading(FormatRun& run, const std::string& line, bool from_style);
// Writes part 0..2 of the current level's template through the character dispatch.
void FeedHeadingTemplatePart(FormatRun& run, int part);
// Roman numerals of X, V and I only (40 is XXXX, 100 ten X).
std::string FeedRomanNumber(int n);

// Fonts: a slot's font, making a slot current, and the typed toggles.
void SetFontSlot(FormatRun& run, int slot, uint8_t font);
void SelectFontSlot(FormatRun& run);
void ToggleSlotStyle(FormatRun& run, uint8_t control);
// At a paragraph's end the formatted-file writer closes a bold or italic toggle left open, so
// that the rest prints plain: the font the widths are measured in returns to the normal one
// there too, or every later line would break as if it were bold or italic.
void EndOpenStyleToggles(FormatRun& run);
void ApplyFontControl(FormatRun& run);
// The rules of the box-drawing set: a big bold font or a contents page picks their weight.
inline constexpr uint8_t kSingleRuleChar = 0xC4;
inline constexpr uint8_t kDoubleRuleChar = 0xCD;
// The characters ApplyFontControl acts on: its table has a row for each, in this order (the
// build checks it), so that ControlsFont, asked inline for every character, cannot miss one.
inline constexpr uint8_t kFontControls[] = {kBoldToggle,     kItalicToggle,   kAlternateFont,
                                            kCarriageReturn, kSingleRuleChar, kDoubleRuleChar};
inline constexpr std::array<bool, 256> kIsFontControl = [] {
  std::array<bool, 256> is{};
  for (const uint8_t c : kFontControls) is[c] = true;
  return is;
}();
inline bool ControlsFont(uint8_t c) { return kIsFontControl[c]; }
// Loads the measured widths of a font as the current widths.
void LoadFontWidthsFor(FormatRun& run, uint8_t font);

// Index marks in running text: what happens to the character afterwards.
enum class IndexMarkResult { kNormal, kNoWidth };
IndexMarkResult ApplyOpenIndexMarks(FormatRun& run);  // index volumes are open
// Asked for every character of the text, so the usual answer, no index volume open, is
// inline.
inline IndexMarkResult ApplyIndexMarks(FormatRun& run) {
  const IndexVolumes& iv = run.IndexVolumes;
  if (!iv.Open || iv.Count == 0) return IndexMarkResult::kNormal;
  return ApplyOpenIndexMarks(run);
}
// At a line end: the marks still open end there.
void EndOpenIndexMarks(FormatRun& run);
// A held character that ends index marks was written: the marks of the current stream up to
// that number take the page it stands on.
void ResolveIndexMarks(FormatRun& run, uint32_t number);
// Every mark still waiting takes the current page (at the end of a file).
void FlushIndexMarks(FormatRun& run);

// Switch words "ON", "AN", "EIN", "1".
bool ReadSwitchArgument(const std::string& line);
// The rest of the line from the fourth character on, leading blanks skipped.
std::string ReadTextArgument(const std::string& line);
// A decimal code below 256, else the first character; 0 leaves c unchanged.
void ReadCharArgument(const std::string& line, uint8_t& c);

}  // namespace tavrel
