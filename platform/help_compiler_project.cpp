/*
 * Turns a help project's settings text and its contents and index files into the form the help
 * compiler reads. Trimmed and HasSetting find a KEY= line in the settings. Utf8Sitemap makes two
 * passes: it first decides whether the whole text is UTF-8, then copies it byte by byte, reading
 * references and mapping code page 1252 bytes when it is not UTF-8. Finally it inserts a charset
 * tag.
 */
#include "platform/help_compiler_project.h"

#include <cstdlib>

#include "platform/batch_lines.h"
#include "platform/text.h"

namespace platform::batch {

// Empty or all-blank text gives an empty string; "  A=1 \r" gives "A=1".
std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

bool HasSetting(std::string_view text, std::string_view key) {
  // Each line counts, including a last one without '\n'. Only the trimmed, upper-cased part before
  // the first '=' is compared, so " title = x" matches "TITLE", and a line without '=' never
  // matches.
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    const std::size_t equals = line.find('=');
    if (equals != std::string_view::npos && Upper(Trimmed(line.substr(0, equals))) == key)
      return true;
    at = end + 1;
  }
  return false;
}

std::string Utf8Sitemap(std::string_view text) {
  bool utf8 = true;
  // The text is UTF-8 only if every byte at or above 0x80 starts a valid sequence of two or more
  // bytes; the first bad one stops the scan and turns the whole text to code page 1252.
  for (std::size_t i = 0; i < text.size() && utf8;) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const Utf8Char ch = decode_utf8(text, i);
    utf8 = ch.valid && ch.length >= 2;
    i += utf8 ? ch.length : 1;
  }
  std::string out;
  out.reserve(text.size() + text.size() / 8 + 80);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '&') {
      // Without a later ';' the name is empty and the '&' is copied as it stands.
      const std::size_t semicolon = text.find(';', i);
      const std::string_view name = semicolon == std::string_view::npos
                                        ? std::string_view()
                                        : text.substr(i + 1, semicolon - i - 1);
      char32_t code = 0;
      if (name == "amp") {
        code = '&';
      } else if (name.size() >= 2 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string digits(name.substr(hex ? 2 : 1));
        char* stop = nullptr;
        // At most seven digits, and stop must reach their end: "&#x41;" gives 0x41, while
        // "&#12a;", "&#x;" or a value at or above 0x110000 stay text.
        const unsigned long value = digits.empty() || digits.size() > 7
                                        ? 0
                                        : std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
        if (stop != nullptr && *stop == '\0' && value < 0x110000)
          code = static_cast<char32_t>(value);
      }
      // A read reference is written in UTF-8 and i lands on the ';', which the loop's ++i then
      // passes.
      if (code != 0 && code != '"' && code != '<' && code != '>') {
        append_utf8(out, code);
        i = semicolon;
        continue;
      }
    }
    if (byte >= 0x80 && !utf8)
      append_utf8(out, to_unicode(CodePage::cp1252, byte));
    else
      out.push_back(static_cast<char>(byte));
  }
  // Said where an HTML reader of the file looks first.
  const std::string meta =
      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">";
  // After the first <HEAD> in any case, or at the very front when there is none.
  const std::size_t head = Upper(out).find("<HEAD>");
  out.insert(head == std::string::npos ? 0 : head + 6, meta);
  return out;
}

}  // namespace platform::batch
