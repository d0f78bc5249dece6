#include "platform/shown_names.h"

#include "platform/text.h"

namespace platform {

namespace {

void AppendEscapedByte(std::string& out, unsigned char byte) {
  constexpr char kHex[] = "0123456789abcdef";
  if (byte == '\r') {
    out += "\\r";
  } else if (byte == '\n') {
    out += "\\n";
  } else if (byte == '\t') {
    out += "\\t";
  } else {
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
}

// The C1 controls (0x80-0x9F) start escape sequences too: 0x9B is a terminal's CSI on 8-bit
// terminals, and U+009B (C2 9B) is the same on UTF-8 ones. A byte of a UTF-8 character is one
// only as part of that character. Where stray bytes are escaped, every byte that is no part of a
// UTF-8 character is escaped as well, so that what is shown is ASCII and whole characters only; or
// none is, where the console's code page makes letters of them.
enum class Stray { escaped, control_escaped, kept };
std::string Escaped(std::string_view text, bool keepLines, Stray stray) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x80) {
      if (const Utf8Char ch = decode_utf8(text, at); ch.valid) {
        for (std::size_t i = at; i < at + ch.length; ++i) {
          if (ch.code_point < 0xA0)
            AppendEscapedByte(out, static_cast<unsigned char>(text[i]));
          else
            out += text[i];
        }
        at += ch.length;
        continue;
      }
    }
    const bool control = byte < 0x20 || byte == 0x7F ||
                         (stray == Stray::control_escaped && byte >= 0x80 && byte <= 0x9F) ||
                         (stray == Stray::escaped && byte >= 0x80);
    // A line end stays whole, CR LF as LF: a text of lines keeps its form.
    const bool lineEnd = byte == '\n' || byte == '\t' ||
                         (byte == '\r' && at + 1 < text.size() && text[at + 1] == '\n');
    if (!control || (keepLines && lineEnd))
      out += text[at];
    else
      AppendEscapedByte(out, byte);
    ++at;
  }
  return out;
}

}  // namespace

std::string shown_name(std::string_view name) {
  return Escaped(name, false, Stray::control_escaped);
}

std::string shown_code_page_name(std::string_view name) {
  return Escaped(name, false, Stray::kept);
}

std::string shown_code_page_text(std::string_view text) { return Escaped(text, true, Stray::kept); }

std::string shown_text(std::string_view text) {
  return Escaped(text, true, Stray::control_escaped);
}

std::string shown_disk_name(std::string_view name) { return Escaped(name, false, Stray::escaped); }

}  // namespace platform
