/*
 * Splits batch text into the parts the runner checks: Lines breaks a text into lines, Words breaks
 * a command line into words, and ParseEcho splits an echo line into its printed text and an
 * optional target file, calling Words for that target. Words and ParseEcho read one character at a
 * time. Each throws LineError on a lone "%", a trailing "^", an unclosed quote or "&", "|" or "<"
 * outside quotes, and the caller reports the line as refused.
 */
#include "platform/batch_lines.h"

#include <utility>

#include "platform/text.h"

namespace platform::batch {

std::string Upper(std::string_view text) { return ascii_upper(text); }

std::string BareProgramName(std::string_view name) {
  const std::size_t sep = name.find_last_of("/\\");
  return std::string(sep == std::string_view::npos ? name : name.substr(sep + 1));
}

std::string Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// A final newline adds no empty line: "a\r\nb\n" gives "a" and "b", and an empty text gives no
// lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    if (!lines.back().empty() && lines.back().back() == '\r') lines.back().pop_back();
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Checked before the quote state, so "%" must be doubled inside quotes too.
    if (c == '%') {
      if (i + 1 >= text.size() || text[i + 1] != '%')
        throw LineError{"a single \"%\" (write \"%%\")"};
      word += '%';
      ++i;
      inWord = true;
    } else if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (quoted) {
      word += c;
    } else if (c == '^') {
      if (i + 1 >= text.size()) throw LineError{"\"^\" at the end of the line"};
      word += text[++i];
      inWord = true;
    } else if (c == '&' || c == '|' || c == '<' || c == '>') {
      throw LineError{std::string("\"") + c + "\" outside quotes"};
    } else if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (quoted) throw LineError{"a quote is not closed"};
  if (inWord) words.push_back(std::move(word));
  return words;
}

EchoLine ParseEcho(std::string_view rest) {
  EchoLine echo;
  bool quoted = false;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c == '%') {
      if (i + 1 >= rest.size() || rest[i + 1] != '%')
        throw LineError{"a single \"%\" (write \"%%\")"};
      echo.text += '%';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
      // Unlike in Words, the quotes stay in the printed text.
      echo.text += c;
    } else if (quoted) {
      echo.text += c;
    } else if (c == '^') {
      if (i + 1 >= rest.size()) throw LineError{"\"^\" at the end of the line"};
      echo.text += rest[++i];
    } else if (c == '&' || c == '|' || c == '<') {
      throw LineError{std::string("\"") + c + "\" outside quotes"};
    } else if (c == '>') {
      echo.append = i + 1 < rest.size() && rest[i + 1] == '>';
      const std::vector<std::string> target = Words(rest.substr(i + (echo.append ? 2 : 1)));
      if (target.size() != 1) throw LineError{"one file name must follow \">\""};
      echo.file = target.front();
      return echo;
    } else {
      echo.text += c;
    }
  }
  if (quoted) throw LineError{"a quote is not closed"};
  return echo;
}

}  // namespace platform::batch
