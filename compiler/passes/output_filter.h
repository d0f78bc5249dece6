// The last step of every character of running text before the character output: the column
// count of the output line, TAB expansion, line wraps after column 80 in reflowed text, and
// inside a line-drawing block the column-exact padding and toggle handling.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace skeldon {

struct CompilerRun;

struct TOutputFilterState {
  // The character output of running text (footnotes and graphics characters, then the
  // automatic linker). Installed by the output pass; unset, characters go straight to the
  // automatic linker. A plain function pointer: it is called for every character of the text.
  void (*EmitSourceChar)(CompilerRun&, std::uint8_t) = nullptr;
};

void FilterOutputChar(CompilerRun& run, std::uint8_t c);
// How many bytes at the start of `bytes` FilterOutputChar would, in the present state, only
// count and add to the word the link writer collects: word characters that no step takes for
// markup. 0 when the state sends every character the whole way.
std::size_t PlainWordLength(CompilerRun& run, std::string_view bytes);
// Such a run of word characters at once, with the effect FilterOutputChar has for each.
void FilterPlainWord(CompilerRun& run, std::string_view word);
// The text through FilterOutputChar, its runs of such word characters at once.
void FilterOutputText(CompilerRun& run, std::string_view text);
// The character output as installed (see TOutputFilterState).
void EmitSourceChar(CompilerRun& run, std::uint8_t c);
// Writes what the character output holds back, before markup that is no running text: the
// highlight of toggles just switched, and the word the link writer collects with its link. The
// output column stays.
void FlushCharOutput(CompilerRun& run);
// A text of the settings (a label such as "Next chapter") through the character output, its
// characters mapped to the internal toggles, without automatic links: a label names no topic.
void EmitLabelText(CompilerRun& run, std::string_view text);

}  // namespace skeldon
