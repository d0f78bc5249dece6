// The arguments of a dot line: a switch word, the text after the command, a character; and
// the letter case and digit tests the other dot-command units share.
#include "formatter/formatting/dot_commands.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "formatter/formatting/dot_commands_internal.h"
#include "platform/decimal.h"

namespace tavrel {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperAscii(std::string s) {
  for (char& c : s) c = Upper(c);
  return s;
}

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

bool ReadSwitchArgument(const std::string& line) {
  const std::string a = UpperAscii(ReadTextArgument(line));
  return a == "ON" || a == "AN" || a == "EIN" || a == "1";
}

std::string ReadTextArgument(const std::string& line) {
  if (line.size() <= 3) return std::string();
  std::string rest = line.substr(3);
  const size_t first = rest.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : rest.substr(first);
}

void ReadCharArgument(const std::string& line, uint8_t& c) {
  const std::string a = ReadTextArgument(line);
  if (a.empty()) return;
  uint8_t result = static_cast<uint8_t>(a[0]);
  if (std::all_of(a.begin(), a.end(), [](char ch) { return ch >= '0' && ch <= '9'; }) &&
      a.size() <= 3) {
    const std::int64_t v = platform::read_decimal(a).value;
    if (v < 256) result = static_cast<uint8_t>(v);
  }
  if (result != 0) c = result;
}

}  // namespace tavrel
