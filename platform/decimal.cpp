#include "platform/decimal.h"

#include <locale.h>
#include <stdlib.h>

#include <array>
#include <charconv>
#include <cstdlib>
#include <limits>

namespace platform {

DecimalNumber read_decimal(std::string_view text) {
  DecimalNumber number;
  std::size_t start = 0;
  if (!text.empty() && text[0] == '+') {
    // from_chars takes no '+', and would read a '-' after it as a second sign.
    if (text.size() < 2 || text[1] < '0' || text[1] > '9') return number;
    start = 1;
  }
  const char* first = text.data() + start;
  const char* last = text.data() + text.size();
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (end == first) return number;
  number.length = static_cast<std::size_t>(end - text.data());
  if (error == std::errc::result_out_of_range) {
    number.overflowed = true;
    number.value = *first == '-' ? std::numeric_limits<std::int64_t>::min()
                                 : std::numeric_limits<std::int64_t>::max();
  } else {
    number.value = value;
  }
  return number;
}

DecimalNumber read_digits(std::string_view text) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return {};
  return read_decimal(text);
}

bool read_whole_decimal(std::string_view text, std::int64_t min, std::int64_t max,
                        std::int64_t& value) {
  const DecimalNumber number = read_decimal(text);
  if (number.length == 0 || number.length != text.size() || number.overflowed ||
      number.value < min || number.value > max)
    return false;
  value = number.value;
  return true;
}

namespace {

// to_chars writes as printf does in the "C" locale; the widest fixed form of a double is
// 309 digits before the point.
std::string real_text(double value, std::chars_format format, int digits) {
  std::array<char, 512> text;
  const auto [end, error] =
      std::to_chars(text.data(), text.data() + text.size(), value, format, digits);
  if (error != std::errc()) return {};
  return std::string(text.data(), end);
}

}  // namespace

double read_real(const char* text, char** end) {
  // Made once and never freed: every thread reads with it.
  static const locale_t c = ::newlocale(LC_ALL_MASK, "C", nullptr);
  return c ? ::strtod_l(text, end, c) : std::strtod(text, end);
}

std::string fixed_text(double value, int digits) {
  return real_text(value, std::chars_format::fixed, digits);
}

std::string general_text(double value) { return real_text(value, std::chars_format::general, 6); }

}  // namespace platform
