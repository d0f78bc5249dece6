#include "platform/shown_names.h"

namespace platform {

namespace {

// The length of the well-formed UTF-8 sequence at text[at] (shortest form, no surrogates), 0
// when none starts there.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = at + 1; i < at + length; ++i)
    if ((byte(i) & 0xC0) != 0x80) return 0;
  const unsigned char second = byte(at + 1);
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
    return 0;
  return length;
}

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
// only as part of that character.
std::string Escaped(std::string_view text, bool keepLines) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (const std::size_t length = byte >= 0x80 ? Utf8Length(text, at) : 0; length > 0) {
      const bool c1 = byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F;
      for (std::size_t i = at; i < at + length; ++i) {
        if (c1)
          AppendEscapedByte(out, static_cast<unsigned char>(text[i]));
        else
          out += text[i];
      }
      at += length;
      continue;
    }
    const bool control = byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F);
    if (!control || (keepLines && (byte == '\n' || byte == '\t')))
      out += text[at];
    else
      AppendEscapedByte(out, byte);
    ++at;
  }
  return out;
}

}  // namespace

std::string shown_name(std::string_view name) { return Escaped(name, false); }

std::string shown_text(std::string_view text) { return Escaped(text, true); }

}  // namespace platform
