// The words of a document's text and the check that an output holds them, for the tests that
// follow a document's words into what Skeldon writes of it.
#pragma once

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace corvina_test {

// A byte of a word: a letter or digit, or with utf8 any byte of a character beyond ASCII.
inline bool IsWordByte(char c, bool utf8) {
  return std::isalnum(static_cast<unsigned char>(c)) || (utf8 && (c & 0x80) != 0);
}

// The words of a document's text lines (dot lines left out), each a run of letters and digits.
inline std::vector<std::string> TextWords(const std::string& document, bool utf8 = false) {
  std::vector<std::string> words;
  std::istringstream lines(document);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '.') continue;
    std::string word;
    for (const char c : line + ' ') {
      if (IsWordByte(c, utf8)) {
        word += c;
      } else if (!word.empty()) {
        words.push_back(word);
        word.clear();
      }
    }
  }
  return words;
}

// The words of the text missing from it as whole words.
inline std::string MissingWords(const std::vector<std::string>& words, const std::string& text,
                                bool utf8 = false) {
  std::string missing;
  for (const std::string& word : words) {
    bool found = false;
    for (std::size_t at = text.find(word); at != std::string::npos && !found;
         at = text.find(word, at + 1)) {
      const auto letter = [&](std::size_t i) {
        return i < text.size() && IsWordByte(text[i], utf8);
      };
      found = (at == 0 || !letter(at - 1)) && !letter(at + word.size());
    }
    if (!found) missing += word + " ";
  }
  return missing;
}

}  // namespace corvina_test
