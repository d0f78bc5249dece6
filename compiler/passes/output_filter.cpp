#include "compiler/passes/output_filter.h"

#include <array>

#include "compiler/passes/compiler_run.h"
#include "compiler/passes/line_blocks.h"
#include "compiler/passes/link_writer.h"
#include "compiler/passes/output_pass.h"
#include "compiler/passes/source_char_output.h"
#include "compiler/writers/markup.h"
#include "compiler/writers/target_writer.h"

namespace skeldon {

namespace {

constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kTab = 0x09;
constexpr std::uint8_t kEof = 26;

void DrawAndEmitBlank(CompilerRun& run) {
  ++run.Passes.OutputColumn;
  std::uint8_t b = ' ';
  DrawLineChar(run, b);
  EmitSourceChar(run, b);
}

// Characters inside a line-drawing block (not NUL, not 26).
void FilterLineDrawingChar(CompilerRun& run, std::uint8_t c) {
  TLineDrawingState& st = run.LineDrawing;
  std::int32_t& column = run.Passes.OutputColumn;
  if (c == kCr) {
    if (column < st.RightEdgeColumn) {
      const std::int32_t blanks = st.RightEdgeColumn - column + 1;
      for (std::int32_t i = 0; i < blanks; ++i) DrawAndEmitBlank(run);
    }
    column = 0;
    Target(run).WriteLineDrawingLineEnd(run);
    return;
  }
  if (c == kTab) {
    do DrawAndEmitBlank(run);
    while (column % 8 != 0);
    return;
  }
  if (run.Toggles.IsInternalToggleChar[c]) {
    // The toggle's column is a blank outside the highlighted text, so columns stay exact.
    const std::size_t index = run.Toggles.InternalToggleChars.find(static_cast<char>(c));
    const bool on = index < run.Toggles.ToggleState.size() && run.Toggles.ToggleState[index];
    if (on) {
      EmitSourceChar(run, c);
      EmitSourceChar(run, ' ');
    } else {
      EmitSourceChar(run, ' ');
      EmitSourceChar(run, c);
    }
    return;
  }
  DrawLineChar(run, c);
  if (st.DoubleLineMarker == 0 || c != st.DoubleLineMarker) EmitSourceChar(run, c);
}

}  // namespace

void EmitSourceChar(CompilerRun& run, std::uint8_t c) {
  if (run.OutputFilter.EmitSourceChar)
    run.OutputFilter.EmitSourceChar(run, c);
  else
    EmitLinkedChar(run, c);
}

// The character 0 is no text: each step of the character output writes what it held back.
void FlushCharOutput(CompilerRun& run) { EmitSourceChar(run, 0); }

void EmitLabelText(CompilerRun& run, std::string_view text) {
  FlushCharOutput(run);  // a word of the running text still collected keeps its own links
  const bool omitted = run.Markup.OmitLinksActive;
  run.Markup.OmitLinksActive = true;
  for (char c : text) EmitSourceChar(run, run.Toggles.ToggleCharMap[static_cast<std::uint8_t>(c)]);
  FlushCharOutput(run);
  run.Markup.OmitLinksActive = omitted;
}

namespace {

// Every character the common step below does not take: blanks, control characters and the
// characters of a line-drawing block.
[[gnu::noinline]] void FilterOtherChar(CompilerRun& run, std::uint8_t c) {
  std::int32_t& column = run.Passes.OutputColumn;
  if (c != kCr && c != kTab && c != 0) ++column;
  if (run.LineDrawing.LineDrawingActive && c != 0 && c != kEof) {
    FilterLineDrawingChar(run, c);
    return;
  }
  if (run.Switches.WordStarInput && c == 28) {
    EmitSourceChar(run, ' ');
    return;
  }
  if (c == kTab) {
    do {
      ++column;
      EmitSourceChar(run, ' ');
    } while (column % 8 != 0);
    return;
  }
  if (c == kCr) {
    column = 0;
    return;
  }
  if (c == ' ' && column > Traits(run).LineBreakColumn && run.Markup.FormatMode) {
    EmitSourceChar(run, ' ');
    Target(run).WriteLayoutLineEnd(run);
    column %= 8;
    return;
  }
  EmitSourceChar(run, c);
}

}  // namespace

void FilterOutputChar(CompilerRun& run, std::uint8_t c) {
  // Most characters are printable outside a line-drawing block: they are counted and passed on,
  // with nothing to keep around the call.
  if (c > ' ' && !run.LineDrawing.LineDrawingActive) {
    ++run.Passes.OutputColumn;
    EmitSourceChar(run, c);
    return;
  }
  FilterOtherChar(run, c);
}

std::size_t PlainWordLength(CompilerRun& run, std::string_view bytes) {
  const TLinkWriterState& lw = run.LinkWriter;
  const auto emit = run.OutputFilter.EmitSourceChar;
  // Another character output, or a toggle change, footnote, index expression, open phrase link
  // or collected heading makes the character output or the link writer do more than collect.
  if (!run.Compile.PlainTextShortcut || run.LineDrawing.LineDrawingActive ||
      (emit != nullptr && emit != EmitRunningChar) || run.SourceText.ToggleChanged ||
      run.Passes.InFootnote || lw.OpenLinkEnd != 0 || lw.InIndexExpression ||
      run.Markup.CollectingHeading)
    return 0;
  // The output pass's plain word characters: no blank or control character, which count or
  // wrap columns, no colon, which may start a URL or follow the index character, and no byte
  // taken for markup.
  const std::array<std::uint8_t, 256>& kinds = PlainWordBytes(run).Word;
  std::size_t n = 0;
  while (n < bytes.size() && kinds[static_cast<std::uint8_t>(bytes[n])] != 0) ++n;
  return n;
}

void FilterPlainWord(CompilerRun& run, std::string_view word) {
  if (word.empty()) return;
  run.Passes.OutputColumn += static_cast<std::int32_t>(word.size());
  TLinkWriterState& lw = run.LinkWriter;
  lw.LastEmittedChar = static_cast<std::uint8_t>(word.back());
  lw.MarkedExpression.append(word);
}

void FilterOutputText(CompilerRun& run, std::string_view text) {
  while (!text.empty()) {
    if (const std::size_t n = PlainWordLength(run, text)) {
      FilterPlainWord(run, text.substr(0, n));
      text.remove_prefix(n);
    } else {
      FilterOutputChar(run, static_cast<std::uint8_t>(text[0]));
      text.remove_prefix(1);
    }
  }
}

}  // namespace skeldon
