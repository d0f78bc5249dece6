#include "platform/shown_names.h"

namespace platform {

namespace {

std::string Escaped(std::string_view text, bool keepLines) {
  constexpr char kHex[] = "0123456789abcdef";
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
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

}  // namespace

std::string shown_name(std::string_view name) { return Escaped(name, false); }

std::string shown_text(std::string_view text) { return Escaped(text, true); }

}  // namespace platform
