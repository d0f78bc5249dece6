/*
 * Checks the platform's number reading and writing against tables of expected results.
 * read_decimal and read_digits read a number from the start of a text and report its value, how
 * many characters they used and whether it overflowed. read_whole_decimal must use the whole text
 * and land within a range. read_real, general_text and fixed_text are checked while the thread is
 * in each test locale, so that a decimal comma never leaks in. Each row runs under SCOPED_TRACE,
 * so a failure names its input.
 */
#include "platform/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "tests/support/made_locales.h"

namespace {

// The value an overflow leaves: "9223372036854775808" reads as kMax with overflowed set.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// length counts every character consumed, even past an overflow: "99999999999999999999x7" gives
// 20, so a caller can skip the whole run of digits.
struct DecimalCase {
  std::string_view text;
  std::int64_t value;
  std::size_t length;
  bool overflowed;
};

// Each row: what read_decimal gives for the text.
constexpr DecimalCase kCases[] = {
    {"", 0, 0, false},
    {"0", 0, 1, false},
    {"42", 42, 2, false},
    {"+42", 42, 3, false},
    {"-42", -42, 3, false},
    {"-0", 0, 2, false},
    {"+", 0, 0, false},
    {"-", 0, 0, false},
    {"+-5", 0, 0, false},
    {"-+5", 0, 0, false},
    {"--5", 0, 0, false},
    {"++5", 0, 0, false},
    {"+x", 0, 0, false},
    {"x5", 0, 0, false},
    {" 5", 0, 0, false},
    {"\t5", 0, 0, false},
    {"007", 7, 3, false},
    {"-007", -7, 4, false},
    {"0000000000000000000000001", 1, 25, false},
    {"12x", 12, 2, false},
    {"12 ", 12, 2, false},
    {"-3.5", -3, 2, false},
    {"1 2", 1, 1, false},
    {"9223372036854775807", kMax, 19, false},
    {"-9223372036854775808", kMin, 20, false},
    {"9223372036854775808", kMax, 19, true},
    {"+9223372036854775808", kMax, 20, true},
    {"-9223372036854775809", kMin, 20, true},
    {"99999999999999999999", kMax, 20, true},
    {"-99999999999999999999999", kMin, 24, true},
    {"99999999999999999999x7", kMax, 20, true},
};

TEST(DecimalTest, ReadsSignAndDigitsAtTheStart) {
  for (const DecimalCase& c : kCases) {
    SCOPED_TRACE(std::string(c.text));
    const platform::DecimalNumber n = platform::read_decimal(c.text);
    EXPECT_EQ(n.value, c.value);
    EXPECT_EQ(n.length, c.length);
    EXPECT_EQ(n.overflowed, c.overflowed);
    // Digits alone: the same where a digit comes first, nothing where a sign does.
    const bool digitFirst = !c.text.empty() && c.text[0] >= '0' && c.text[0] <= '9';
    // read_digits takes no sign: "+42" yields value 0 and length 0, while "042"-style texts match
    // read_decimal exactly.
    const platform::DecimalNumber d = platform::read_digits(c.text);
    EXPECT_EQ(d.value, digitFirst ? c.value : 0);
    EXPECT_EQ(d.length, digitFirst ? c.length : 0);
  }
}

// Unlike the prefix readers, any trailing or leading byte fails here: "12x", " 12" and "12 " are
// all refused.
TEST(DecimalTest, WholeTextWithinRange) {
  struct WholeCase {
    std::string_view text;
    std::int64_t min, max;
    bool ok;
    std::int64_t value;
  };
  const WholeCase cases[] = {
      {"42", 0, 100, true, 42},
      {"+42", 0, 100, true, 42},
      {"-1", -1, 1, true, -1},
      {"-2", -1, 1, false, 0},
      {"101", 0, 100, false, 0},
      {"100", 0, 100, true, 100},
      {"", 0, 100, false, 0},
      {"-", kMin, kMax, false, 0},
      {"12x", 0, 100, false, 0},
      {" 12", 0, 100, false, 0},
      {"12 ", 0, 100, false, 0},
      {"9223372036854775807", kMin, kMax, true, kMax},
      {"-9223372036854775808", kMin, kMax, true, kMin},
      // Saturated is not the same as read: an overflow fails even where the range is all.
      {"9223372036854775808", kMin, kMax, false, 0},
      {"-9223372036854775809", kMin, kMax, false, 0},
  };
  for (const WholeCase& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    // Every failing row expects 0 here, so a refused text must not leave a partial, out-of-range
    // or saturated number behind.
    std::int64_t value = 0;
    EXPECT_EQ(platform::read_whole_decimal(c.text, c.min, c.max, value), c.ok);
    EXPECT_EQ(value, c.value);
  }
}

// Numbers with a point read and written as in C, with the thread in each user locale (a
// decimal comma there): what strtod reads and printf writes in C.
TEST(DecimalTest, RealNumbersAreTheSameInEveryLocale) {
  struct Read {
    const char* text;
    double value;
    std::size_t length;
  };
  // length counts leading blanks and stops at the first byte not part of the number. " -0.75cm"
  // uses 6 characters, and "12,9" stops at the comma even in a comma locale. "1e999" gives
  // HUGE_VAL after all 5 characters.
  const Read reads[] = {
      {"2.5", 2.5, 3}, {" -0.75cm", -0.75, 6}, {"12,9", 12, 2}, {"1e3", 1000, 3}, {".5", 0.5, 2},
      {"x", 0, 0},     {"1e999", HUGE_VAL, 5},
  };
  struct Write {
    double value;
    int digits;  // -1: "%g"
    const char* text;
  };
  // fixed_text rounds to the digits asked, so 5.9 with 0 digits gives "6". "%g" drops trailing
  // zeros and switches to an exponent at 1e7.
  const Write writes[] = {
      {2.54, 2, "2.54"},  {-0.5, 2, "-0.50"}, {5.9, 0, "6"},      {27.94, 1, "27.9"},
      {10.5, -1, "10.5"}, {12, -1, "12"},     {1e7, -1, "1e+07"}, {0.000125, -1, "0.000125"},
  };
  corvina_test::InEveryLocale([&] {
    for (const Read& r : reads) {
      char* end = nullptr;
      EXPECT_EQ(platform::read_real(r.text, &end), r.value) << r.text;
      // end - text is the count consumed; for "x" nothing is read, so end stays at the start and
      // the value is 0.
      EXPECT_EQ(static_cast<std::size_t>(end - r.text), r.length) << r.text;
    }
    for (const Write& w : writes)
      EXPECT_EQ(
          w.digits < 0 ? platform::general_text(w.value) : platform::fixed_text(w.value, w.digits),
          w.text)
          << w.value;
  });
}

}  // namespace
