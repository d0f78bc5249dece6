// TeX pattern hyphenation against libhyphen on the same pattern files: our file converted by
// libhyphen's own converter, the words of German and English manual pages, and libhyphen's
// breaks held to the formatter's rules for the letters around a break (at least four letters
// before it and three after, no capital at or right after it). With these rules applied to both
// sides no difference is left: every word must break alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formatter/hyphenation/hyphenation.h"
#include "formatter/hyphenation/tex_patterns.h"
#include "tests/support/formatter_unit_support.h"
#include "tests/support/test_support.h"

#ifdef CORVINA_HAVE_LIBHYPHEN
#include <hyphen.h>
#endif

namespace tavrel {
namespace {

using unit_test::Held;

const std::string kSource = CORVINA_SOURCE_DIR;
const char* const kConverter = "/usr/share/libhyphen/substrings.pl";

// The code-page-850 letters of the word lists and pattern files, and their ISO 8859-1 form.
const std::map<char32_t, std::pair<std::uint8_t, std::uint8_t>> kNonAscii = {
    {U'ä', {0x84, 0xE4}}, {U'ö', {0x94, 0xF6}}, {U'ü', {0x81, 0xFC}}, {U'ß', {0xE1, 0xDF}},
    {U'Ä', {0x8E, 0xC4}}, {U'Ö', {0x99, 0xD6}}, {U'Ü', {0x9A, 0xDC}}};

// A word of the lists (UTF-8, letters of kNonAscii beyond ASCII) in code page 850 and Latin-1.
bool Recode(const std::string& utf8, std::string& cp850, std::string& latin1) {
  cp850.clear();
  latin1.clear();
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      cp850 += static_cast<char>(c);
      latin1 += static_cast<char>(c);
      continue;
    }
    if (c < 0xC0 || c >= 0xE0 || i + 1 >= utf8.size()) return false;
    const char32_t u = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
    const auto it = kNonAscii.find(u);
    if (it == kNonAscii.end()) return false;
    cp850 += static_cast<char>(it->second.first);
    latin1 += static_cast<char>(it->second.second);
  }
  return true;
}

// The word with a hyphen at each break, in UTF-8 as the list holds it.
std::string Marked(const std::string& utf8, const std::vector<bool>& after) {
  std::string out;
  std::size_t letter = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    out += utf8[i];
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0xC0) continue;  // the rest of the letter follows
    ++letter;
    if (letter < after.size() && after[letter]) out += '-';
  }
  return out;
}

#ifdef CORVINA_HAVE_LIBHYPHEN
// Our pattern file as libhyphen reads it: the lines our loader takes (a line starting with "%",
// "\", a brace or a blank is none, nor one of more than 20 letters), in Latin-1, expanded by
// libhyphen's converter.
bool ConvertPatterns(const std::string& tex, const std::string& dic, const std::string& work) {
  std::ifstream in(tex, std::ios::binary);
  std::ofstream plain(work, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || std::string("%\\{} ").find(line[0]) != std::string::npos) continue;
    std::string out;
    int letters = 0;
    for (const char ch : line) {
      const auto c = static_cast<std::uint8_t>(ch);
      letters += !(c >= '0' && c <= '9');
      std::uint8_t mapped = c;
      for (const auto& [u, codes] : kNonAscii)
        if (codes.first == c) mapped = codes.second;
      out += static_cast<char>(mapped);
    }
    if (letters <= kTexMaxLetters) plain << out << '\n';
  }
  plain.close();
  const std::string command = "perl " + std::string(kConverter) + " '" + work + "' '" + dic +
                              "' ISO8859-1 1 1 >/dev/null 2>&1";
  return std::system(command.c_str()) == 0 && std::filesystem::file_size(dic) > 0;
}
#endif

struct AgreementCase {
  const char* language;
  const char* patterns;  // in data/hyphenation
  const char* words;     // in tests/data/formatter_hyphenation
};

const AgreementCase kAgreement[] = {
    {"German", "dehyph.tex", "german_words.txt"},
    {"English", "ushyph.tex", "english_words.txt"},
};

TEST(TexPatternAgreement, BreaksAsLibhyphenOnTheSamePatternFile) {
#ifndef CORVINA_HAVE_LIBHYPHEN
  GTEST_SKIP() << "built without libhyphen (libhyphen-dev)";
#else
  if (!std::filesystem::exists(kConverter) || std::system("perl -e 1 2>/dev/null") != 0)
    GTEST_SKIP() << kConverter << " or perl is missing (libhyphen-dev, perl)";
  corvina_test::TempDir dir("corvina-hyph-agree");

  for (const AgreementCase& c : kAgreement) {
    SCOPED_TRACE(c.language);
    const std::string dic = dir / (std::string(c.patterns) + ".dic");
    ASSERT_TRUE(ConvertPatterns(kSource + "/data/hyphenation/" + c.patterns, dic,
                                dir / (std::string(c.patterns) + ".plain")));
    HyphenDict* dict = hnj_hyphen_load(dic.c_str());
    ASSERT_NE(dict, nullptr);
    std::unique_ptr<HyphenDict, void (*)(HyphenDict*)> owned(dict, hnj_hyphen_free);

    HyphenationState state;
    state.Params.Mode = kHyphenTex;
    state.Params.Learn = 0;
    state.Params.MinLetters = 3;  // the formatter's own default
    state.Params.CapitalsUnsplit = true;
    state.Tex = std::make_shared<TexPatternTable>();
    ASSERT_EQ(state.Tex->LoadFile(kSource + "/data/hyphenation/" + c.patterns).Outcome,
              TexLoadReport::Status::kLoaded);

    std::ifstream list(kSource + "/tests/data/formatter_hyphenation/" + c.words);
    ASSERT_TRUE(list) << c.words;
    std::string word, cp850, latin1;
    int words = 0, hyphenated = 0;
    while (std::getline(list, word)) {
      ASSERT_TRUE(Recode(word, cp850, latin1)) << word;
      ++words;
      const Held h(cp850);
      std::vector<bool> ours(static_cast<std::size_t>(h.len) + 1);
      std::vector<bool> theirs(ours.size());
      for (int p = 1; p < h.len; ++p) {
        state.Word = HyphenationWordState{};
        ours[static_cast<std::size_t>(p)] = MayBreakAt(state, h.data(), h.len, p).MayBreak;
      }
      std::vector<char> hyphens(latin1.size() + 5);
      char** rep = nullptr;
      int* pos = nullptr;
      int* cut = nullptr;
      // Lower case, as TeX and libhyphen's callers hand words over; no minimum of libhyphen's
      // own: the formatter's rules for the letters around a break are applied to its answer.
      for (char& ch : latin1) {
        const auto u = static_cast<unsigned char>(ch);
        if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7))
          ch = static_cast<char>(u + 0x20);
      }
      hnj_hyphen_hyphenate3(dict, latin1.c_str(), static_cast<int>(latin1.size()), hyphens.data(),
                            nullptr, &rep, &pos, &cut, 1, 1, 1, 1);
      ASSERT_EQ(rep, nullptr) << word;  // the files have no non-standard patterns
      for (int p = 1; p < h.len; ++p)
        theirs[static_cast<std::size_t>(p)] =
            (hyphens[static_cast<std::size_t>(p - 1)] & 1) != 0 &&
            IsBreakPositionEligible(state.Params, h.data(), h.len, p);
      hyphenated += ours != std::vector<bool>(ours.size());
      if (ours != theirs)
        ADD_FAILURE() << "ours " << Marked(word, ours) << ", libhyphen " << Marked(word, theirs);
    }
    // The lists are the manual pages' words, most of them long enough to break.
    EXPECT_GT(words, 1000);
    EXPECT_GT(hyphenated, words / 2);
  }
#endif
}

}  // namespace
}  // namespace tavrel
