// Fonts: the four slots, the alternate font, the typed bold and italic toggles and the weight
// of ruled lines.
#include "formatter/formatting/dot_commands.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "formatter/common/font_numbers.h"
#include "formatter/common/formatted_file.h"
#include "formatter/common/messages.h"
#include "formatter/common/text_services.h"
#include "formatter/formatting/dot_commands_internal.h"
#include "formatter/formatting/format_messages.h"
#include "formatter/formatting/format_run.h"

namespace tavrel {

// A font number in 1..kFontCount indexes Fonts[font - 1]. The font is usable only if it has a face
// name and at least one nonzero width among its 256.
bool FontUsable(const FormatRun& run, uint8_t font) {
  if (font < 1 || font > kFontCount || !run.Printer) return false;
  if (run.Printer->Fonts[font - 1].FaceName.Empty()) return false;
  const uint8_t* w = FontWidths(*run.Printer, font);
  if (!w) return false;
  return std::any_of(w, w + 256, [](uint8_t x) { return x != 0; });
}

void LoadFontWidthsFor(FormatRun& run, uint8_t font) {
  DotState& d = run.Dot;
  // With no printer or a font number out of range, the widths become all zero and the column width
  // becomes 0, rather than keeping the previous font's values.
  if (!run.Printer || font < 1 || font > kFontCount) {
    d.Widths.fill(0);
    d.ColumnWidth = 0;
    return;
  }
  LoadFontWidths(d.ColumnWidth, d.IndentScale, font, d.Widths, *run.Printer,
                 run.Settings.NormalFont);
}

// Said after a font that cannot be used, when not even the normal font can stand in for it.
static void ReportStandIn(FormatRun& run) {
  if (!run.Printer || FontUsable(run, run.Settings.NormalFont)) return;
  if (const uint8_t standIn = StandInFont(*run.Printer, run.Settings.NormalFont))
    ReportInfo(run, MessageId::kFontStandsIn, {FontNumberToSpec(standIn)});
}

void SetFontSlot(FormatRun& run, int slot, uint8_t font) {
  DotState& d = run.Dot;
  // Slots 0..3 are normal, bold, italic and bold italic, and other slot numbers are ignored.
  // font_used is bounded by kMaxFontNumber, while usability is bounded by kFontCount.
  if (slot < 0 || slot > 3) return;
  d.FontSlots[slot] = font;
  if (font >= 1 && font <= kMaxFontNumber) d.font_used[font] = true;
  // Only the current slot's widths are reloaded now; the widths of another slot are loaded when
  // SelectFontSlot makes it current. An unusable font is only reported, and its widths are still
  // loaded.
  if (slot == d.CurrentSlot) {
    if (!FontUsable(run, font)) {
      const std::string fontName = FontNumberToSpec(font);
      ReportInfo(run, MessageId::kFontNotDefined, {fontName});
      ReportStandIn(run);
    }
    LoadFontWidthsFor(run, font);
  }
}

void SelectFontSlot(FormatRun& run) {
  DotState& d = run.Dot;
  const uint8_t font = d.FontSlots[d.CurrentSlot];
  if (!FontUsable(run, font)) {
    static const char* kNames[4] = {"Normal", "Bold", "Italic", "BoldItalic"};
    const std::string fontName = FontNumberToSpec(font);
    // The & 3 keeps the index inside the four names.
    const std::string name = kNames[d.CurrentSlot & 3];
    ReportInfo(run, MessageId::kNamedFontNotDefined, {name, fontName});
    ReportStandIn(run);
  }
  // In other output streams the slot changes, but the measured widths stay as they were.
  if (run.CurrentStream == OutputStream::kText) LoadFontWidthsFor(run, font);
}

void ToggleSlotStyle(FormatRun& run, uint8_t control) {
  DotState& d = run.Dot;
  d.CurrentSlot = ToggleFontStyle(control, static_cast<uint8_t>(d.CurrentSlot));
  SelectFontSlot(run);
}

void EndOpenStyleToggles(FormatRun& run) {
  DotState& d = run.Dot;
  // Margin notes hold the line back, and the writer then carries the toggles on past it.
  if ((d.CurrentSlot & 3) == 0 || d.CurrentSlot > 3 || run.Writer.LineBuffer.Active) return;
  d.CurrentSlot = 0;
  SelectFontSlot(run);
}

namespace {

void ToggleStyleControl(FormatRun& run) { ToggleSlotStyle(run, run.Reader.Current); }

// The alternate font only starts from the normal slot when it is not already active. It takes over
// slot 0 and saves that slot's font, so EndAlternateFont can put it back.
void StartAlternateFont(FormatRun& run) {
  DotState& d = run.Dot;
  if (d.CurrentSlot != 0 || d.AlternateActive) return;
  d.AlternateActive = true;
  d.AlternateSaved = d.FontSlots[0];
  d.FontSlots[0] = d.AlternateFont;
  if (d.AlternateFont >= 1 && d.AlternateFont <= kMaxFontNumber)
    d.font_used[d.AlternateFont] = true;
  SelectFontSlot(run);
}

void EndAlternateFont(FormatRun& run) {
  DotState& d = run.Dot;
  // The saved font is restored only in slot 0, so a carriage return inside bold or italic leaves
  // the alternate font in place.
  if (!d.AlternateActive || d.CurrentSlot != 0) return;
  d.AlternateActive = false;
  d.FontSlots[0] = d.AlternateSaved;
  SelectFontSlot(run);
}

// The current rule character is rewritten in place. A face named, for example, "Serif Bold" with
// size 12 gives the double rule. A contents page otherwise gives the single rule, and anything
// else keeps the character as typed.
void ChooseRuleWeight(FormatRun& run) {
  const DotState& d = run.Dot;
  const uint8_t font = d.FontSlots[d.CurrentSlot];
  bool bold_big = false;
  if (run.Printer && font >= 1 && font <= kFontCount) {
    const TFontEntry& e = run.Printer->Fonts[font - 1];
    bold_big = UpperAscii(e.FaceName.Str()).find("BOLD") != std::string::npos && e.Size > 10;
  }
  if (bold_big)
    run.Reader.Current = kDoubleRuleChar;
  else if (run.Run.ContentsMode)
    run.Reader.Current = kSingleRuleChar;
}

struct FontControlRow {
  uint8_t Control;
  void (*Apply)(FormatRun& run);
};
// The rows are in the same order as kFontControls, which the static_assert below checks.
constexpr FontControlRow kFontControlRows[] = {
    {kBoldToggle, ToggleStyleControl},    {kItalicToggle, ToggleStyleControl},
    {kAlternateFont, StartAlternateFont}, {kCarriageReturn, EndAlternateFont},
    {kSingleRuleChar, ChooseRuleWeight},  {kDoubleRuleChar, ChooseRuleWeight},
};
constexpr bool RowsFollowTheList() {
  if (std::size(kFontControlRows) != std::size(kFontControls)) return false;
  for (std::size_t i = 0; i < std::size(kFontControls); ++i)
    if (kFontControlRows[i].Control != kFontControls[i]) return false;
  return true;
}
static_assert(RowsFollowTheList(), "a row for each of kFontControls, in its order");

}  // namespace

// The first row matching the reader's current character runs. A character without a row changes
// nothing.
void ApplyFontControl(FormatRun& run) {
  for (const FontControlRow& row : kFontControlRows)
    if (row.Control == run.Reader.Current) return row.Apply(run);
}

}  // namespace tavrel
