// Our side of the whole-process hyphenation comparison: loads a pattern file as the formatter
// does and asks the formatter's hyphenation decision (TeX pattern mode, the default minimal
// rating and capital rule) for every position of every word, as the word breaker would, right
// to left. bench/hyphenation_compare runs it against libhyphen_words.
//
//   hyphenate_words PATTERNS WORDS [--left N --right N] [--capitals-split] [--out FILE]
//                   [--load-only | --no-load]
// Ours keeps n letters after a break and n + 1 before it (".HN" n), so --left must be
// --right + 1. The phases go to standard error (see hyphenation_words.h).
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/hyphenation_words.h"
#include "formatter/hyphenation/hyphenation.h"
#include "platform/text.h"

int main(int argc, char** argv) {
  using namespace tavrel;
  namespace hw = hyphenation_words;
  hw::Options o;
  if (!hw::ParseOptions(argc, argv, o) || o.left != o.right + 1 || o.right < 0) {
    std::fprintf(stderr,
                 "usage: hyphenate_words PATTERNS WORDS [--left N+1 --right N] "
                 "[--capitals-split] [--out FILE] [--load-only | --no-load]\n");
    return 2;
  }
  std::vector<std::string> words;
  if (const int code = hw::StartWords(o, words); code >= 0) return code;
  // The word buffers as the word breaker holds them: code page 850, position 0 unused.
  std::vector<std::string> held;
  held.reserve(words.size());
  for (const std::string& w : words)
    held.push_back(" " + platform::utf8_to_code_page(w, platform::CodePage::cp850));

  HyphenationState state;
  state.Params.Mode = kHyphenTex;
  state.Params.MinLetters = o.right;
  state.Params.CapitalsUnsplit = !o.capitals_split;
  state.Tex = std::make_shared<TexPatternTable>();
  const auto load_start = std::chrono::steady_clock::now();
  const bool loaded = state.Tex->LoadFile(o.patterns).Outcome == TexLoadReport::Status::kLoaded;
  const double load_s = hw::SecondsSince(load_start);
  if (!loaded) {
    std::fprintf(stderr, "%s cannot be loaded\n", o.patterns.c_str());
    return 1;
  }

  hw::Breaks breaks(words);
  const auto words_start = std::chrono::steady_clock::now();
  for (std::size_t k = 0; k < held.size(); ++k) {
    const auto* h = reinterpret_cast<const std::uint8_t*>(held[k].data());
    const int len = static_cast<int>(held[k].size()) - 1;
    if (len > 255) continue;  // longer than a word buffer
    std::uint8_t* f = breaks.flag.data() + breaks.offset[k];
    state.Word = HyphenationWordState{};
    for (int p = len - 1; p >= 1; --p) f[p - 1] = MayBreakAt(state, h, len, p).MayBreak;
  }
  const double words_s = hw::SecondsSince(words_start);
  hw::ReportPhases(load_s, words_s, words.size(), breaks.Count());
  if (!o.out.empty() && !hw::WriteAnswers(o.out, words, breaks)) return 1;
  return 0;
}
