/*
 * Checks how a dot command's arguments are read from a DotLineReader: numbers with their units,
 * defaults and overflow, font letters and frame characters. Each test starts the reader on a line,
 * sets its one-based Position, then calls a reader such as ReadDotNumber, which returns false when
 * the run must stop and reports through RunMessages into the recorded message list. SetUp fills
 * the settings with their defaults, so a test that changes one starts from a known record.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "formatter/common/message_boxes.h"
#include "formatter/common/notifications.h"
#include "formatter/common/run_messages.h"
#include "formatter/common/settings_record.h"
#include "formatter/formatting/formatted_writer.h"
#include "formatter/formatting/number_argument.h"

namespace tavrel {
namespace {

struct DotFixture : ::testing::Test {
  TSettingsRecord settings{};
  RecordingMessageList list;
  RecordingMessageBoxes boxes;
  RecordingNotifier notifier;
  // RunMessages is built from the four members above it, so they must stay declared before it;
  // members initialise in declaration order.
  RunMessages messages{settings, list, boxes, notifier};
  DotLineReader dot;

  void SetUp() override { DefaultSettings(settings); }
  // WordStar sources are read from the command's first letter on, plain text from its second.
  void Start(const std::string& line, bool plain = false) {
    dot.Start(line);
    dot.Position = plain ? 3 : 2;
  }
};

TEST_F(DotFixture, NumbersInUnitsInchesAndCentimetres) {
  struct Case {
    const char* line;
    bool plain;
    int value;
  };
  // The expected values show the reading rules: a letter or a comma ends the number (5x gives 5,
  // 2,5 gives 2), a leading plus sign is skipped, and an inch mark or a decimal fraction is
  // converted (6" gives 36, 11.5 gives 27).
  const Case cases[] = {
      {".RM 60", false, 60}, {".RM60", false, 60},   {".RM 60", true, 60},    {".LM 5x", false, 5},
      {".LM 2,5", false, 2}, {".PL 6\"", false, 36}, {".PL 11.5", false, 27}, {".RM +5", false, 5},
  };
  for (const Case& c : cases) {
    Start(c.line, c.plain);
    std::int32_t v = -1;
    EXPECT_TRUE(ReadDotNumber(dot, v, c.plain, settings, messages)) << c.line;
    EXPECT_EQ(v, c.value) << c.line;
  }
  // No case may have reported anything, so every one of them counts as well formed.
  EXPECT_TRUE(list.Lines().empty());
}

TEST_F(DotFixture, MissingNumbersTakeDefaultsOrStopTheRun) {
  settings.DefaultTS = 55;
  settings.DefaultGU = 4;
  settings.DefaultHN = 2;
  struct Case {
    const char* line;
    int value;
  };
  // TS and DE both fall back to DefaultTS, set to 55 above; LM and PM take 0 and PS takes 1.
  for (const Case c : {Case{".LM", 0}, Case{".PM", 0}, Case{".PS", 1}, Case{".TS", 55},
                       Case{".DE", 55}, Case{".GU", 4}, Case{".HN", 2}}) {
    Start(c.line);
    std::int32_t v = -1;
    EXPECT_TRUE(ReadDotNumber(dot, v, false, settings, messages)) << c.line;
    EXPECT_EQ(v, c.value) << c.line;
  }
  // PN without a number still succeeds, but it marks NumberOmitted instead of taking a default.
  Start(".PN");
  std::int32_t v = -1;
  EXPECT_TRUE(ReadDotNumber(dot, v, false, settings, messages));
  EXPECT_EQ(dot.NumberOmitted, 1);
  EXPECT_TRUE(list.Lines().empty());

  // RM has no default: the read fails, two lines are recorded and the run is asked to abort.
  Start(".RM");
  EXPECT_FALSE(ReadDotNumber(dot, v, false, settings, messages));
  ASSERT_EQ(list.Lines().size(), 2u);
  EXPECT_EQ(list.Lines()[0].Text, "ERROR: Number missing behind dot command .RM !");
  EXPECT_EQ(messages.AbortRequested, 1);
}

// A number beyond the 32-bit units is said to be too large, whatever its length, and stops the
// run as a missing one does; no command takes a default for it. A long number that fits (leading
// zeros) is read whole.
TEST_F(DotFixture, ANumberTooLargeIsSaidAsSuch) {
  struct Case {
    const char* line;
    const char* said;  // null: read, with value
    int value;
  };
  const Case cases[] = {
      {".PL 99999999999999999999", "PL is too large: 99999999999999999999", 0},
      {".PL 2147483648", "PL is too large: 2147483648", 0},
      {".RM 99999999999", "RM is too large: 99999999999", 0},
      {".LM 99999999999999999999", "LM is too large: 99999999999999999999", 0},
      {".TS 4294967296", "TS is too large: 4294967296", 0},
      {".PL 400000000\"", "PL is too large: 400000000\"", 0},
      {".PL 1000000000.5", "PL is too large: 1000000000.5", 0},
      {".PL 2147483647", nullptr, 2147483647},
      {".PL 00000000000000000066", nullptr, 66},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The fixture lives across the loop, so the message list and the abort count are reset for
    // each case.
    list.Clear();
    messages.AbortRequested = 0;
    Start(c.line);
    std::int32_t v = -1;
    const bool read = ReadDotNumber(dot, v, false, settings, messages);
    if (!c.said) {
      EXPECT_TRUE(read);
      EXPECT_EQ(v, c.value);
      EXPECT_TRUE(list.Lines().empty());
      continue;
    }
    EXPECT_FALSE(read);
    ASSERT_FALSE(list.Lines().empty());
    EXPECT_EQ(list.Lines()[0].Text, std::string("ERROR: Number behind dot command .") + c.said);
    EXPECT_EQ(messages.AbortRequested, 1);
  }
}

// Any run of digits is either read as the number it is or said to be too large; it is never
// read as another number, nor called missing.
TEST_F(DotFixture, EveryRunOfDigitsIsItsNumberOrTooLarge) {
  std::mt19937 random(85);
  for (int i = 0; i < 2000; ++i) {
    const int length = 1 + static_cast<int>(random() % 40);
    std::string digits;
    for (int k = 0; k < length; ++k) digits += static_cast<char>('0' + random() % 10);
    if (random() % 3 == 0) digits = std::string(random() % 30, '0') + digits;
    SCOPED_TRACE(digits);
    list.Clear();
    Start(".PL " + digits);
    std::int32_t v = -1;
    const bool read = ReadDotNumber(dot, v, false, settings, messages);
    const std::size_t first = digits.find_first_not_of('0');
    const std::string significant = first == std::string::npos ? "0" : digits.substr(first);
    // Strings of equal length compare as numbers do, so a ten-digit value fits only up to
    // 2147483647; 2147483648 differs at its last digit and is too large. Leading zeros are
    // stripped first, so up to thirty zeros in front of a small number still fit.
    const bool fits = significant.size() < 10 ||
                      (significant.size() == 10 && significant <= std::string("2147483647"));
    EXPECT_EQ(read, fits);
    if (fits) {
      // The read value printed back must equal the digits without their leading zeros, so no other
      // number is ever produced.
      EXPECT_EQ(std::to_string(v), significant);
    } else {
      ASSERT_FALSE(list.Lines().empty());
      EXPECT_EQ(list.Lines()[0].Text,
                "ERROR: Number behind dot command .PL is too large: " + digits);
    }
  }
}

TEST_F(DotFixture, FontArguments) {
  struct Case {
    const char* line;
    int font;
  };
  const Case cases[] = {
      {".SB", 107},                 // bold variant of the slot-0 font C
      {".SY", 55},                  // italic
      {".SX", 159},                 // bold italic
      {".SF b", 28},                // a small letter as typed
      {".SFH\"", 112},              // letter and prefix
      {".AF", 112},                 // the alternate font
      {".SA", 112},    {".SF", 3},  // the normal font
      {".SN", 3},
  };
  for (const Case& c : cases) {
    dot.Start(c.line);
    dot.Position = 3;
    // The third argument is what the normal-font commands give back, as SF and SN show with 3.
    EXPECT_EQ(ReadFontArgument(dot, settings, 3), c.font) << c.line;
  }
}

TEST_F(DotFixture, FrameModeSwitch) {
  FrameState frame;
  dot.Start(".FR|-\x01");
  dot.Position = 3;
  // The characters after FR set the vertical character, the horizontal character and the double
  // marker; FR alone turns the frame off.
  SwitchFrameMode(dot, frame);
  EXPECT_TRUE(frame.On);
  EXPECT_EQ(frame.VerticalChar, '|');
  EXPECT_EQ(frame.HorizontalChar, '-');
  EXPECT_EQ(frame.DoubleMarker, 1);
  dot.Start(".FR");
  dot.Position = 3;
  SwitchFrameMode(dot, frame);
  EXPECT_FALSE(frame.On);
}

TEST(DotLineReaderTest, ReadingBeyondTheLineGivesCarriageReturns) {
  DotLineReader dot;
  dot.Start(".ab");
  EXPECT_EQ(dot.Command, "AB");
  // Position is one-based over Line, so 3 lands on the b at index 2; Start has upper-cased the
  // command letters.
  dot.Position = 3;
  EXPECT_EQ(dot.CurrentChar(), 'b');
  // Past the line's end every read gives a carriage return, however far reading goes.
  for (int i = 0; i < 300; ++i) EXPECT_EQ(dot.NextDotChar(), 13);
  dot.Start(std::string(400, 'x'));
  // A longer line is cut to kDotLineCapacity characters.
  EXPECT_EQ(dot.Line.size(), kDotLineCapacity);
}

}  // namespace
}  // namespace tavrel
