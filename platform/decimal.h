// Decimal numbers read from what a user writes (settings, sources, commands, file names): one
// reader on std::from_chars that returns the facts, so that each caller keeps its own limits.
// Numbers with a decimal point are read and written with a '.' whatever the process's locale:
// the windowed programs run in the user's (Qt sets it), where the C library's strtod and printf
// would take and write a comma.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct DecimalNumber {
  std::int64_t value = 0;   // 0 when nothing was read; saturated when overflowed
  std::size_t length = 0;   // characters read, the sign included; 0 when there is no digit
  bool overflowed = false;  // the digits lie beyond the range of std::int64_t
};

// Reads an optional sign ('+' or '-') and the decimal digits after it at the start of `text`:
// - blanks are not skipped: " 5" reads nothing; a caller that allows blanks trims them first;
// - a sign must be followed by a digit: "-", "+x", "+-5" and "--5" read nothing;
// - leading zeros are digits like any other: "007" reads 7 with length 3;
// - reading stops at the first character that is not a digit: "12x" reads 12 with length 2, so
//   a caller that wants the whole text compares `length` with its size;
// - past the range every digit is still read (`length` covers them all), `value` stays at
//   INT64_MAX or INT64_MIN by the sign and `overflowed` is set; "-9223372036854775808" is
//   INT64_MIN exactly, not an overflow.
DecimalNumber read_decimal(std::string_view text);

// As read_decimal, for digits alone: a sign reads nothing ("+5" and "-5" have length 0).
DecimalNumber read_digits(std::string_view text);

// True when the whole of `text` is one number as read_decimal reads it, not overflowed and
// within [min, max]; `value` is set only then.
bool read_whole_decimal(std::string_view text, std::int64_t min, std::int64_t max,
                        std::int64_t& value);

// As std::strtod reads `text` in the "C" locale, in any locale: blanks skipped, an optional
// sign, digits with a '.', an exponent; beyond the range +-HUGE_VAL. `end`, when given, is set
// after what was read (to `text` when nothing was).
double read_real(const char* text, char** end = nullptr);

// `value` as printf's "%.<digits>f" writes it in the "C" locale: "2.54", "-0.50", "6".
std::string fixed_text(double value, int digits);

// `value` as printf's "%g" writes it in the "C" locale: six significant digits, no trailing
// zeros ("10.5", "12", "1e+07").
std::string general_text(double value);

}  // namespace platform
