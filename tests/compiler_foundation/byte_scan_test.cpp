#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "compiler/foundation/byte_scan.h"

using namespace skeldon;

namespace {

std::size_t FirstStopOneByOne(const TStopBytes& stops, const std::string& text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i)
    if (stops.IsStop[static_cast<std::uint8_t>(text[i])]) return i;
  return text.size();
}

// Every stop byte is found, in order, whatever the set, the text and the start: with each
// filter width the processor has. Sets mix nibbles so that the filter lets others through.
TEST(ByteScanTest, FindsEveryStopByteInOrder) {
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    std::string set;
    const int members = static_cast<int>(random() % 20);
    for (int k = 0; k < members; ++k) set += static_cast<char>(random() % 256);
    // Text drawn mostly from a small alphabet that shares nibbles with the set, so that stop
    // bytes and near misses both occur, sometimes at block edges.
    std::string alphabet = set + "az .\r\n\x80\xFF";
    std::string text(random() % 150, '\0');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    const TStopBytes widest = MakeStopBytes(set);
    for (auto step :
         {TStopBytes::TStep::One, TStopBytes::TStep::Sixteen, TStopBytes::TStep::ThirtyTwo}) {
      if (step > widest.Step) break;  // not on this processor
      TStopBytes stops = widest;
      stops.Step = step;
      for (std::size_t from = 0; from <= text.size() + 1; ++from)
        ASSERT_EQ(FindStopByte(stops, text, from), FirstStopOneByOne(stops, text, from))
            << round << " from " << from;
    }
  }
}

// Sets of one to four bytes, repeats among them, are compared exactly where the processor
// allows: every member is found, in order, and no byte beside them.
TEST(ByteScanTest, FindsEveryMemberOfASmallSet) {
  std::mt19937 random(13);
  for (int round = 0; round < 400; ++round) {
    std::string set;
    for (int k = 1 + static_cast<int>(random() % 5); k > 0; --k)
      set += set.empty() || random() % 3 != 0 ? static_cast<char>(random() % 256) : set[0];
    const std::string alphabet = set + std::string("az .\r\n\x80\xFF\0", 9);
    std::string text(random() % 200, 'x');
    for (char& c : text)
      if (random() % 4 == 0) c = alphabet[random() % alphabet.size()];
    const TStopBytes stops = MakeStopBytes(set);
    for (std::size_t from = 0; from <= text.size() + 1; ++from)
      ASSERT_EQ(FindStopByte(stops, text, from), FirstStopOneByOne(stops, text, from))
          << round << " from " << from;
  }
}

// The bare line feeds (an LF without a CR before it, the first byte of the text included) are
// found wherever they stand, with each width this processor has.
TEST(ByteScanTest, FindsBareLineFeeds) {
  std::mt19937 random(21);
  const std::string alphabet = "ab \r\n\r\n\x7F\x80\xFF";
  for (int round = 0; round < 300; ++round) {
    std::string text(random() % 150, 'x');
    for (char& c : text)
      if (random() % 5 == 0) c = alphabet[random() % alphabet.size()];
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    for (auto step :
         {TStopBytes::TStep::One, TStopBytes::TStep::Sixteen, TStopBytes::TStep::ThirtyTwo}) {
      if (step > WidestStep()) break;
      for (std::size_t from = 0; from <= text.size() + 1; ++from) {
        std::size_t bare = from;
        while (bare < text.size() && !(at(bare) == '\n' && (bare == 0 || at(bare - 1) != '\r')))
          ++bare;
        ASSERT_EQ(FindBareLineFeed(text, from, step), std::min(bare, text.size())) << round;
      }
    }
  }
}

// A run of ASCII letters and digits ends at the first other byte, whatever it is (the bytes
// just outside each range and the high ones among them), wherever it stands in a block of
// sixteen, and at the text's end.
TEST(ByteScanTest, SkipsLettersAndDigitsUpToTheFirstOtherByte) {
  const auto letterOrDigit = [](unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  };
  std::string others;
  for (int c = 0; c < 256; ++c)
    if (!letterOrDigit(static_cast<unsigned char>(c))) others += static_cast<char>(c);
  std::mt19937 random(5);
  const std::string inside = "09AZaz5mM";
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 70, 'x');
    for (char& c : text)
      c = random() % 12 == 0 ? others[random() % others.size()] : inside[random() % inside.size()];
    for (std::size_t from = 0; from <= text.size(); ++from) {
      std::size_t end = from;
      while (end < text.size() && letterOrDigit(static_cast<unsigned char>(text[end]))) ++end;
      ASSERT_EQ(SkipAsciiLettersAndDigits(text, from), end) << round << " from " << from;
    }
  }
}

// A stop byte or a byte from 128 up is found wherever it stands, whatever the set (small sets,
// sets with high bytes, none), from every start.
TEST(ByteScanTest, FindsEveryStopOrHighByte) {
  std::mt19937 random(37);
  for (int round = 0; round < 400; ++round) {
    std::string set;
    for (int k = static_cast<int>(random() % 14); k > 0; --k)
      set += static_cast<char>(random() % 256);
    const std::string alphabet = set + "az .\r\n\x7F\x80\xFF";
    std::string text(random() % 200, 'x');
    for (char& c : text)
      if (random() % 8 == 0) c = alphabet[random() % alphabet.size()];
    const TStopBytes stops = MakeStopBytes(set);
    for (std::size_t from = 0; from <= text.size() + 1; ++from) {
      std::size_t expected = from;
      while (expected < text.size() && static_cast<unsigned char>(text[expected]) < 0x80 &&
             !stops.IsStop[static_cast<unsigned char>(text[expected])])
        ++expected;
      ASSERT_EQ(FindStopOrHighByte(stops, text, from), std::min(expected, text.size()))
          << round << " from " << from;
    }
  }
}

// The walk over whole lines stops at the mark, at an LF without a CR before it and at a dot
// after a CR or an LF (the byte before the start counts), with the CRs before it counted:
// wherever these stand in a block, from every start, with each width this processor has.
TEST(ByteScanTest, LineWalkStopsAtMarksBareLineFeedsAndDotLines) {
  std::mt19937 random(31);
  const std::string alphabet = std::string("ab .^\r\n\r\n\r\n\x80\xFF\0", 14);
  for (int round = 0; round < 400; ++round) {
    std::string text(random() % 300, 'x');
    for (char& c : text)
      if (random() % 6 == 0) c = alphabet[random() % alphabet.size()];
    const int stops[] = {-1, '^', '.', 0, 0xFF};
    const int stop = stops[random() % std::size(stops)];
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto stopsAt = [&](std::size_t i) {
      const unsigned char before = i > 0 ? at(i - 1) : 'x';
      return static_cast<int>(at(i)) == stop || (at(i) == '\n' && before != '\r') ||
             (at(i) == '.' && (before == '\r' || before == '\n'));
    };
    for (auto step :
         {TStopBytes::TStep::One, TStopBytes::TStep::Sixteen, TStopBytes::TStep::ThirtyTwo}) {
      if (step > WidestStep()) break;
      for (std::size_t from = 0; from <= text.size() + 1; ++from) {
        std::size_t end = from, lineEnds = 0;
        for (; end < text.size() && !stopsAt(end); ++end) lineEnds += at(end) == '\r';
        const TLineWalkStop walk = FindLineWalkStop(text, from, stop, step);
        ASSERT_EQ(walk.At, std::min(end, text.size())) << round << " from " << from;
        ASSERT_EQ(walk.LineEnds, lineEnds) << round << " from " << from;
      }
    }
  }
}

// The run scans as wide as the processor allows: the C library's answer agrees with the
// compiler's own check.
TEST(ByteScanTest, TheWidestStepIsTheOneTheProcessorOffers) {
#if defined(__x86_64__) || defined(__i386__)
  const TStopBytes::TStep offered = __builtin_cpu_supports("avx2")    ? TStopBytes::TStep::ThirtyTwo
                                    : __builtin_cpu_supports("ssse3") ? TStopBytes::TStep::Sixteen
                                                                      : TStopBytes::TStep::One;
  EXPECT_EQ(WidestStep(), offered);
#else
  EXPECT_EQ(WidestStep(), TStopBytes::TStep::One);
#endif
}

TEST(ByteScanTest, EmptySetAndEmptyTextFindNothing) {
  const TStopBytes none = MakeStopBytes("");
  const std::string text(70, 'x');
  EXPECT_EQ(FindStopByte(none, text, 0), text.size());
  const TStopBytes some = MakeStopBytes("x");
  EXPECT_EQ(FindStopByte(some, "", 0), 0u);
  EXPECT_EQ(FindStopByte(some, text, 69), 69u);
  EXPECT_EQ(FindStopByte(some, text, 80), text.size());
}

}  // namespace
