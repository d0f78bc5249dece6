#include "platform/decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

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
    const platform::DecimalNumber d = platform::read_digits(c.text);
    EXPECT_EQ(d.value, digitFirst ? c.value : 0);
    EXPECT_EQ(d.length, digitFirst ? c.length : 0);
  }
}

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
    std::int64_t value = 0;
    EXPECT_EQ(platform::read_whole_decimal(c.text, c.min, c.max, value), c.ok);
    EXPECT_EQ(value, c.value);
  }
}

}  // namespace
