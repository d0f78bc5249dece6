// The byte and line readers of formatted files.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "formatter/common/formatted_file.h"
#include "formatter/pages/formatted_line_source.h"
#include "formatter/pages/page_engine.h"
#include "tests/support/formatter_unit_support.h"
#include "tests/support/page_test_support.h"

namespace tavrel::page_test {
namespace {

struct ByteCase {
  const char* Name;
  std::string Input;
  std::vector<int> Bytes;       // -1 closes the list (the end of the input)
  std::vector<int> Parameters;  // parameter of each escaped byte, in order
};

// Test output names the case instead of dumping its bytes.
void PrintTo(const ByteCase& c, std::ostream* os) { *os << c.Name; }

class FormattedByteReaderTest : public ::testing::TestWithParam<ByteCase> {};

TEST_P(FormattedByteReaderTest, YieldsTheBytesAndNeverReadsBeyondTheInput) {
  const ByteCase& c = GetParam();
  std::array<std::uint8_t, 256> table{};
  BuildTranslationTable(table);
  // A copy on the heap of exactly the input's size, so that an over-read shows in ASan.
  std::vector<std::uint8_t> data(c.Input.begin(), c.Input.end());
  std::size_t cursor = 0;
  std::vector<int> got;
  std::vector<int> params;
  for (int guard = 0; guard < 100; ++guard) {
    const FormattedByte b = ReadFormattedByte(data.data(), data.size(), cursor, table);
    got.push_back(b.Byte);
    if (b.Escaped) params.push_back(b.Parameter);
    ASSERT_LE(cursor, data.size());
    if (b.Byte < 0) break;
  }
  EXPECT_EQ(got, c.Bytes);
  EXPECT_EQ(params, c.Parameters);
  EXPECT_EQ(cursor, data.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormattedByteReaderTest,
    ::testing::Values(
        ByteCase{"plain_bytes_lose_bit_7", "a\xE1", {'a', 'a', -1}, {}},
        ByteCase{"soft_return_and_soft_space", "\x8D\xA0", {0x1D, 0x1C, -1}, {}},
        ByteCase{"block_of_type_18_is_byte_1",
                 std::string("\x1D\x12\x01xyz\x12\x01\x1D", 9) + "b",
                 {1, 'b', -1},
                 {}},
        ByteCase{"other_blocks_disappear",
                 "\x1D\x05\x06"
                 "data\x05\x06\x1D\x1D\x07\x07\x07\x07\x1D"
                 "c",
                 {'c', -1},
                 {}},
        ByteCase{"extended_character", "\x1B\x84\x1C", {0x84, -1}, {0x1C}},
        ByteCase{"esc_21_is_section_sign", "\x9B\x15\x1C", {245, -1}, {0x1C}},
        ByteCase{"esc_lf_is_no_line_end", "\x1B\x0A\x1C", {0x0A, -1}, {0x1C}},
        ByteCase{"unterminated_block", "x\x1D\x03\x04never closed", {'x', -1}, {}},
        ByteCase{"block_cut_in_its_tags", "x\x1D\x03", {'x', -1}, {}},
        ByteCase{"block_closed_by_other_tags_only", "\x1D\x03\x04...\x03\x05\x1D", {-1}, {}},
        ByteCase{"esc_at_the_end", "x\x1B", {'x', -1}, {}},
        ByteCase{"esc_without_parameter", "x\x1B\x84", {'x', 0x84, -1}, {0}}),
    [](const auto& info) { return std::string(info.param.Name); });

struct LineCase {
  const char* Name;
  std::string Input;
  std::vector<std::string> Texts;
  std::vector<char> Kinds;  // 'H' hard return, 'S' soft return
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.Name; }

class FormattedLineReaderTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(FormattedLineReaderTest, SplitsLinesAsThePageEngineReadsThem) {
  const LineCase& c = GetParam();
  std::array<std::uint8_t, 256> table{};
  BuildTranslationTable(table);
  std::vector<std::uint8_t> data(c.Input.begin(), c.Input.end());
  std::size_t cursor = 0;
  FormattedLine line;
  std::vector<std::string> texts;
  std::vector<char> kinds;
  while (ReadFormattedLine(data.data(), data.size(), cursor, table, line)) {
    texts.push_back(line.Text);
    kinds.push_back(line.SoftReturn ? 'S' : 'H');
    ASSERT_LE(texts.size(), 10u);
  }
  EXPECT_EQ(texts, c.Texts);
  EXPECT_EQ(kinds, c.Kinds);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormattedLineReaderTest,
    ::testing::Values(
        LineCase{"hard_and_soft_returns", "one two\x8D\ntwo\r\n", {"one two", "two"}, {'S', 'H'}},
        LineCase{"bare_lf_counts_as_cr_lf", "a\nb\n", {"a", "b"}, {'H', 'H'}},
        LineCase{"two_trailing_blanks_go", "a   \r\n", {"a "}, {'H'}},
        LineCase{"last_line_without_end", "a\r\nb", {"a", "b"}, {'H', 'H'}},
        LineCase{"escaped_lf_stays_in_the_line",
                 "a\x1B\x0A\x1C"
                 "b\r\n",
                 {"a\nb"},
                 {'H'}},
        LineCase{"empty_lines", "\r\n\r\n", {"", ""}, {'H', 'H'}},
        LineCase{"a_line_holds_254_bytes",
                 std::string(300, 'x') + "\r\n",
                 {std::string(254, 'x'), std::string(46, 'x')},
                 {'H', 'H'}}),
    [](const auto& info) { return std::string(info.param.Name); });

// A formatted file of the reader's every kind of byte: text with hard and soft returns, lines
// longer than a line holds, ESC sequences, tagged blocks from a few bytes to longer than the
// line source's window, and the end marks behind the last line (also inside the text).
std::string MixedFormattedFile(unsigned seed, std::size_t size, std::size_t endMarks,
                               bool cutBlockAtEnd) {
  std::mt19937 rng(seed);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  const std::string plain = "abc xyz\xE1\xA0\x8D\x0D\x1A.:";
  std::string out;
  while (out.size() < size) {
    switch (pick(10)) {
      case 0: {  // a tagged block; now and then one longer than the window
        const char type = static_cast<char>(pick(2) ? kAlternateFontTag : 3 + pick(5));
        const char sub = static_cast<char>(1 + pick(4));
        std::size_t length = pick(40);
        if (pick(12) == 0)
          length = FormattedLineSource::kWindow / 2 + pick(3 * FormattedLineSource::kWindow);
        out += '\x1D';
        out += type;
        out += sub;
        for (std::size_t i = 0; i < length; ++i) out += static_cast<char>('0' + pick(40));
        out += type;
        out += sub;
        out += '\x1D';
        break;
      }
      case 1:  // an ESC sequence, with bit 7 set or not
        out += pick(2) ? '\x1B' : '\x9B';
        out += static_cast<char>(pick(256));
        out += '\x1C';
        break;
      case 2:
        out += pick(3) ? "\r\n" : "\x8D\n";
        break;
      case 3:
        out += std::string(200 + pick(200), 'L');  // cut at 254 bytes
        break;
      default:
        out += plain[pick(plain.size())];
    }
  }
  if (cutBlockAtEnd) out += "\x1D\x05\x01never closed";
  return out + std::string(endMarks, static_cast<char>(kEndOfFileMark));
}

struct ReadLine {
  std::string Text;
  bool Hard = false, Soft = false, EndOfInput = false;
  std::size_t Cursor = 0;
  bool operator==(const ReadLine&) const = default;
};

void PrintTo(const ReadLine& l, std::ostream* os) {
  *os << "line of " << l.Text.size() << " bytes ending at " << l.Cursor;
}

// Every line of the whole file in memory, as the preview reads it.
std::vector<ReadLine> LinesInMemory(const std::string& file, bool textIn437 = false) {
  std::array<std::uint8_t, 256> table{};
  BuildTranslationTable(table);
  std::vector<std::uint8_t> data(file.begin(), file.end());
  FormattedLineSource source;
  source.OpenBytes(data);
  std::vector<ReadLine> lines;
  std::size_t cursor = 0;
  FormattedLine line;
  while (source.ReadLine(cursor, table, line, textIn437))
    lines.push_back({line.Text, line.HardReturn, line.SoftReturn, line.EndOfInput, cursor});
  return lines;
}

// Every line of the whole file read a byte at a time with ReadFormattedByte alone: the plain
// reader that ReadFormattedLine's stretches of ordinary bytes shortcut. A byte of the code page
// the text is not in (a code page 437 pair in 850 text, the section sign in 437 text) has the
// mark in front where the line has room for both.
std::vector<ReadLine> LinesByteByByte(const std::string& file, bool textIn437 = false) {
  std::array<std::uint8_t, 256> table{};
  BuildTranslationTable(table);
  const auto* data = reinterpret_cast<const std::uint8_t*>(file.data());
  std::size_t size = file.size();
  while (size > 0 && data[size - 1] == kEndOfFileMark) --size;
  std::vector<ReadLine> lines;
  std::size_t cursor = 0;
  while (cursor < size) {
    ReadLine line;
    bool lineEnd = false, lastEscaped = false;
    while (line.Text.size() < static_cast<std::size_t>(kPageLineRoom)) {
      const FormattedByte b = ReadFormattedByte(data, size, cursor, table);
      if (b.Byte < 0) {
        line.EndOfInput = true;
        break;
      }
      if (b.Byte == kLineFeed && !b.Escaped) {
        lineEnd = true;
        break;
      }
      const bool other = textIn437 ? b.SectionSign : b.CodePage437;
      if (other && line.Text.size() + 1 < static_cast<std::size_t>(kPageLineRoom))
        line.Text += static_cast<char>(kEngineOtherCodePageNext);
      line.Text += static_cast<char>(b.Byte);
      lastEscaped = b.Escaped;
    }
    if (line.Text.empty() && line.EndOfInput && !lineEnd) break;
    const bool hasLast = lineEnd && !line.Text.empty() && !lastEscaped;
    if (hasLast && line.Text.back() == static_cast<char>(kEngineSoftLineEnd)) {
      line.Soft = true;
      line.Text.pop_back();
    } else {
      line.Hard = true;
      if (hasLast && line.Text.back() == static_cast<char>(kCarriageReturn)) line.Text.pop_back();
    }
    for (int i = 0; i < 2 && !line.Text.empty() && line.Text.back() == ' '; ++i)
      line.Text.pop_back();
    line.Cursor = cursor;
    lines.push_back(line);
  }
  return lines;
}

// The line reader against the plain byte reader, on random files of the bytes that matter to
// it (line ends, CR, blanks, ESC pairs, tagged blocks, end marks) among ordinary ones: every
// line, its end and where the next one starts read alike.
TEST(ReadFormattedLine, ReadsAsTheByteReaderOnRandomFiles) {
  const std::string special = "\n\r\x8D\x1B\x9B\x1C\x1D\x12\x05\x1A \xA0\x15";
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    std::mt19937 rng(seed);
    std::string file(rng() % 700, 'a');
    for (char& c : file)
      c = rng() % 3 ? special[rng() % special.size()] : static_cast<char>(rng() % 256);
    for (const bool textIn437 : {false, true}) {
      const std::vector<ReadLine> plain = LinesByteByByte(file, textIn437);
      ASSERT_EQ(LinesInMemory(file, textIn437), plain) << "seed " << seed << " " << textIn437;
    }
  }
}

// Printing reads the file through a window that moves on: whatever falls on the window's
// edges (a line, an ESC sequence, a block longer than the window, the end marks), each line
// reads as it does from the whole file in memory.
TEST(FormattedLineSource, AFileReadThroughTheWindowGivesTheLinesOfTheWholeFile) {
  struct Case {
    unsigned Seed;
    std::size_t Size, EndMarks;
    bool CutBlockAtEnd;
  };
  const Case cases[] = {{1, 3 * FormattedLineSource::kWindow, 1, false},
                        {2, 5 * FormattedLineSource::kWindow, 0, false},
                        {3, 2 * FormattedLineSource::kWindow, 9000, false},
                        {4, 4 * FormattedLineSource::kWindow, 3, true},
                        {5, 100, 1, false}};
  unit_test::TempDir dir;
  std::array<std::uint8_t, 256> table{};
  BuildTranslationTable(table);
  for (const Case& c : cases) {
    SCOPED_TRACE("seed " + std::to_string(c.Seed));
    const std::string file = MixedFormattedFile(c.Seed, c.Size, c.EndMarks, c.CutBlockAtEnd);
    const std::string name = dir / ("doc" + std::to_string(c.Seed) + ".fmt");
    unit_test::WriteAll(name, file);
    const std::vector<ReadLine> whole = LinesInMemory(file);
    ASSERT_GE(whole.size(), 2u);
    EXPECT_EQ(whole, LinesByteByByte(file));

    FormattedLineSource source;
    platform::FileError error = platform::FileError::none;
    ASSERT_TRUE(source.OpenFile(name, error));
    std::vector<ReadLine> read;
    std::size_t cursor = 0;
    FormattedLine line;
    while (source.ReadLine(cursor, table, line)) {
      read.push_back({line.Text, line.HardReturn, line.SoftReturn, line.EndOfInput, cursor});
      ASSERT_LE(read.size(), whole.size());
    }
    EXPECT_FALSE(source.Failed());
    EXPECT_EQ(read, whole);
    // The reader may start again at an earlier line (the scan at the start of a print).
    cursor = whole[whole.size() / 3].Cursor;
    ASSERT_TRUE(source.ReadLine(cursor, table, line));
    EXPECT_EQ(line.Text, whole[whole.size() / 3 + 1].Text);
    EXPECT_EQ(cursor, whole[whole.size() / 3 + 1].Cursor);
  }
}

TEST(FormattedLineSource, AFileThatCannotBeReadIsRefused) {
  unit_test::TempDir dir;
  FormattedLineSource source;
  platform::FileError error = platform::FileError::none;
  EXPECT_FALSE(source.OpenFile(dir / "absent.fmt", error));
  EXPECT_NE(error, platform::FileError::none);
  EXPECT_FALSE(source.OpenFile(dir.Path().string(), error));
  EXPECT_EQ(error, platform::FileError::is_directory);
}

}  // namespace
}  // namespace tavrel::page_test
