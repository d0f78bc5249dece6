/*
 * Each emitter leaves the actual markup to the run's target (Target(run)) and keeps the shared
 * font state in run.Markup, which later emitters and other writers read. WriteFontChange may call
 * WriteReflowLineEnd before the target's font markup, then records the new letter, the PRE block
 * state and the link omission of that font. Toggle state lives in run.Toggles.ToggleState, indexed
 * from 0, while callers count toggles from 1 to kToggleCount.
 */
#include "compiler/writers/markup.h"

#include <string>
#include <string_view>

#include "compiler/foundation/console_reporter.h"
#include "compiler/foundation/ini_values.h"
#include "compiler/foundation/toggles.h"
#include "compiler/writers/target_writer.h"
#include "compiler/writers/writer_run.h"

namespace skeldon {

namespace {

constexpr const char* kLineEnd = "\r\n";

}  // namespace

// The toggle number is 1-based, so toggle 1 reads ToggleState[0]; nothing checks the range, so
// callers must pass 1 to kToggleCount.
bool ToggleOn(const WriterRun& run, int toggle) { return run.Toggles.ToggleState[toggle - 1]; }

// No line end is written outside format mode, inside a centred block for targets whose traits drop
// line ends there, or where the target declines one when asked with false.
void WriteReflowLineEnd(WriterRun& run, std::string& f) {
  const TMarkupState& m = run.Markup;
  if (!m.FormatMode) return;
  if (m.CenteredBlockOpen && Traits(run).DropsLineEndsInCentredBlock) return;
  if (!Target(run).WritesLayoutLineEnd(run, false)) return;
  f += kLineEnd;
}

void WriteFontChange(WriterRun& run, std::string& f, char letter, bool toggle) {
  // An unknown letter is replaced before any lookup, so the letter stored and the index into
  // FontOmitsLinks both come from a known font letter.
  if (FontLetterIndex(letter) < 0) letter = kFirstFontLetter;
  TMarkupState& m = run.Markup;
  const TFontDef& font = FontOfLetter(run, letter);
  // Asked with true, the target decides whether a layout line end goes before the font markup;
  // WriteReflowLineEnd then applies its own checks.
  if (Target(run).WritesLayoutLineEnd(run, true)) WriteReflowLineEnd(run, f);
  Target(run).WriteFontMarkup(run, f, letter, toggle);
  // Only a block change sets or clears PreFontBlock; an alternate toggle inside running text
  // leaves the block's PRE state as it was.
  if (!toggle) m.PreFontBlock = font.HtmlTag == "PRE";
  m.OmitLinksActive = run.IniValues.FontOmitsLinks[FontLetterIndex(letter)];
  run.CharConversion.Context.AfterFontChange = true;
  m.CurrentFontLetter = letter;
}

bool SourceLineEndsKept(const WriterRun& run) {
  const TMarkupState& m = run.Markup;
  return !m.FormatMode || run.CharConversion.Context.InLineBlock || m.PreFontBlock;
}

void WriteLineBreak(WriterRun& run) { Target(run).WriteLineBreak(run); }

void WriteParagraphBreak(WriterRun& run) { Target(run).WriteParagraphBreak(run); }

const TFontDef& FontOfLetter(const WriterRun& run, char letter) {
  const int i = FontLetterIndex(letter);
  // An index below 0 reads entry 0, the first font.
  return run.IniValues.FontDefs[i >= 0 ? i : 0];
}

char HeadingFont(const WriterRun& run, int level) {
  const std::string& fonts = run.Ini.HeadingFonts;
  // Level 1 reads the first letter; with HeadingFonts "AB", level 3 is past the end and gives '@'.
  return level >= 1 && level <= static_cast<int>(fonts.size()) ? fonts[level - 1] : '@';
}

void WriteHighlight(WriterRun& run) { Target(run).WriteToggleHighlight(run); }

void CloseOpenToggles(WriterRun& run) {
  // Each toggle still on is reported and switched off, so the next topic starts with none open.
  for (int i = 1; i <= kToggleCount; ++i) {
    if (!ToggleOn(run, i)) continue;
    const TToggleDef& def = kToggleDefs[i - 1];
    run.Reporter.ReportSourceError(
        {MessageId::ToggleStillOpen, MessageText(run.Language, def.Name)});
    run.Toggles.ToggleState[i - 1] = false;
  }
}

}  // namespace skeldon
