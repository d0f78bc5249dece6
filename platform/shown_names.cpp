#include "platform/shown_names.h"

#include "platform/text.h"

namespace platform {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendEscapedByte(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

std::string Escaped(std::string_view text, bool keepLines) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 0x20 && byte != 0x7F) || (keepLines && (c == '\n' || c == '\t'))) {
      out += c;
      continue;
    }
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      AppendEscapedByte(out, byte);
    }
  }
  return out;
}

}  // namespace

std::string shown_name(std::string_view name) { return Escaped(name, false); }

std::string shown_text(std::string_view text) { return Escaped(text, true); }

std::string shown_disk_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  std::size_t ascii = 0;  // where the ASCII bytes not yet shown begin
  for (std::size_t i = 0; i < name.size();) {
    if (static_cast<unsigned char>(name[i]) < 0x80) {
      ++i;
      continue;
    }
    out += Escaped(name.substr(ascii, i - ascii), false);
    const Utf8Char ch = decode_utf8(name, i);
    if (ch.valid && ch.code_point >= 0xA0) {
      out.append(name.substr(i, ch.length));
    } else {
      for (std::size_t k = 0; k < ch.length; ++k)
        AppendEscapedByte(out, static_cast<unsigned char>(name[i + k]));
    }
    i += ch.length;
    ascii = i;
  }
  out += Escaped(name.substr(ascii), false);
  return out;
}

}  // namespace platform
