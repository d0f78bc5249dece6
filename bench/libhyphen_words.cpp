// libhyphen's side of the whole-process hyphenation comparison: loads a libhyphen dictionary
// (hyph_*.dic) and hyphenates every word with the given minimum lengths. The words are handed
// over in the dictionary's own encoding (its first line: UTF-8 or ISO8859-1), in lower case as
// libhyphen's callers hand them over.
// bench/hyphenation_compare runs it against hyphenate_words.
//
//   libhyphen_words DIC WORDS [--left N] [--right N] [--out FILE] [--load-only | --no-load]
// The left and right minima are passed to hnj_hyphen_hyphenate3, which takes the larger of
// them and the dictionary's own; the compound minima are the dictionary's. The phases go to
// standard error (see hyphenation_words.h).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/hyphenation_words.h"

#ifdef CORVINA_HAVE_LIBHYPHEN
#include <hyphen.h>
#endif

#ifdef CORVINA_HAVE_LIBHYPHEN
namespace {

// UTF-8 to ISO 8859-1; the word lists hold no character beyond it.
std::string ToLatin1(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0xC0 && i + 1 < utf8.size())
      out += static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    else
      out += static_cast<char>(c);
  }
  return out;
}

// Lower case of ASCII and of the Latin-1 capitals, in either encoding (the lists hold no other).
std::string ToLower(const std::string& word, bool utf8) {
  std::string out = word;
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto c = static_cast<unsigned char>(out[i]);
    if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c + 32);
    } else if (utf8 && c == 0xC3 && i + 1 < out.size()) {
      c = static_cast<unsigned char>(out[++i]);
      if (c >= 0x80 && c <= 0x9E && c != 0x97) out[i] = static_cast<char>(c + 32);
    } else if (!utf8 && c >= 0xC0 && c <= 0xDE && c != 0xD7) {
      out[i] = static_cast<char>(c + 32);
    }
  }
  return out;
}

}  // namespace
#endif

int main(int argc, char** argv) {
  namespace hw = hyphenation_words;
  hw::Options o;
  if (!hw::ParseOptions(argc, argv, o) || o.capitals_split) {
    std::fprintf(stderr,
                 "usage: libhyphen_words DIC WORDS [--left N] [--right N] [--out FILE] "
                 "[--load-only | --no-load]\n");
    return 2;
  }
#ifndef CORVINA_HAVE_LIBHYPHEN
  std::fprintf(stderr, "built without libhyphen\n");
  return 1;
#else
  std::vector<std::string> words;
  if (const int code = hw::StartWords(o, words); code >= 0) return code;
  std::string encoding;
  std::getline(std::ifstream(o.patterns), encoding);
  const bool utf8 = encoding.rfind("UTF-8", 0) == 0;
  std::vector<std::string> coded;
  coded.reserve(words.size());
  for (const std::string& w : words) coded.push_back(ToLower(utf8 ? w : ToLatin1(w), utf8));

  const auto load_start = std::chrono::steady_clock::now();
  HyphenDict* dict = hnj_hyphen_load(o.patterns.c_str());
  const double load_s = hw::SecondsSince(load_start);
  if (!dict) {
    std::fprintf(stderr, "%s cannot be loaded\n", o.patterns.c_str());
    return 1;
  }

  hw::Breaks breaks(words);
  std::vector<char> hyphens;
  const auto words_start = std::chrono::steady_clock::now();
  for (std::size_t k = 0; k < coded.size(); ++k) {
    const std::string& w = coded[k];
    if (hyphens.size() < w.size() + 5) hyphens.resize(w.size() + 5);
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    hnj_hyphen_hyphenate3(dict, w.c_str(), static_cast<int>(w.size()), hyphens.data(), nullptr,
                          &rep, &pos, &cut, o.left, o.right, 0, 0);
    // hyphens[i] odd: a break after character i + 1.
    std::uint8_t* f = breaks.flag.data() + breaks.offset[k];
    const std::size_t chars = utf8 ? hw::Utf8Length(w) : w.size();
    for (std::size_t i = 0; i + 1 < chars; ++i) f[i] = hyphens[i] & 1;
    if (rep) {
      for (std::size_t i = 0; i < chars; ++i) std::free(rep[i]);
      std::free(rep);
      std::free(pos);
      std::free(cut);
    }
  }
  const double words_s = hw::SecondsSince(words_start);
  hnj_hyphen_free(dict);
  hw::ReportPhases(load_s, words_s, words.size(), breaks.Count());
  if (!o.out.empty() && !hw::WriteAnswers(o.out, words, breaks)) return 1;
  return 0;
#endif
}
