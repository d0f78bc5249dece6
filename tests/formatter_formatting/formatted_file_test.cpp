// The formatted file as the contract of its two sides: the codes that share a layer stay
// apart, and what the formatting run's writer puts in comes out of the page engine's reader.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "formatter/common/formatted_file.h"
#include "formatter/common/run_messages.h"
#include "formatter/formatting/formatted_writer.h"
#include "formatter/pages/page_engine.h"

namespace tavrel {
namespace {

// Checks at compile time that no byte occurs twice, by comparing each pair of entries and stopping
// at the first match; it is constexpr so the static_asserts below can call it.
template <std::size_t N>
constexpr bool Distinct(const std::uint8_t (&codes)[N]) {
  // The inner loop starts at i + 1, so each pair is compared once: for N = 3 that is (0,1), (0,2)
  // and (1,2).
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t j = i + 1; j < N; ++j)
      if (codes[i] == codes[j]) return false;
  return true;
}

// Each code of a line the page engine draws has a handling of its own.
constexpr std::uint8_t kEngineLineCodes[] = {kRightAlignMark,  kAlternateFont,
                                             kBoldToggle,      kDoubleToggle,
                                             kPrintControlE,   kCentreMark,
                                             kCarriageReturn,  kNoBreakBlank,
                                             kPrintControlQ,   kPrintControlR,
                                             kUnderlineToggle, kSuperscriptToggle,
                                             kRightAlignMarkU, kSubscriptToggle,
                                             kPrintControlW,   kItalicToggle,
                                             kColumnMark,      kEngineSoftLineEnd,
                                             kSoftHyphen,      kSectionSignDel,
                                             kSectionSign850,  ' '};
// A clash between two of these codes becomes a build error rather than a line the engine misreads.
// The blank is listed so that no code can equal it.
static_assert(Distinct(kEngineLineCodes));

// What the formatting run hands its writer.
constexpr std::uint8_t kWriterCodes[] = {kLineFeed,
                                         kCarriageReturn,
                                         kSoftLineEnd,
                                         kColumnMark,
                                         kSectionChar,
                                         kPageNoteMark,
                                         kEscape,
                                         kSoftHyphen,
                                         kRightAlignMark,
                                         kCentreMark,
                                         kNoBreakBlank,
                                         kAlternateFont,
                                         kBoldToggle,
                                         kDoubleToggle,
                                         kUnderlineToggle,
                                         kItalicToggle,
                                         kSubscriptToggle,
                                         kSuperscriptToggle,
                                         kPrintControlE,
                                         kPrintControlQ,
                                         kPrintControlR,
                                         kPrintControlW,
                                         ' '};
// The same build-time check covers the codes the writer is given, which include the line feed and
// escape that the engine's list lacks.
static_assert(Distinct(kWriterCodes));

// The bytes that give the file its structure.
constexpr std::uint8_t kStructureBytes[] = {kLineFeed,       kCarriageReturn, kSoftLineEndByte,
                                            kColumnMarkByte, kEscape,         kEscapeEnd,
                                            kTagMark,        kEndOfFileMark,  kDotLineMark};
// This list uses kSoftLineEndByte and kColumnMarkByte, the forms these marks take in the file, not
// the codes that kWriterCodes lists.
static_assert(Distinct(kStructureBytes));

// Lets a case spell control codes and bytes above 127 by name, without escape sequences in a
// string literal; each value is cast to char with its bits unchanged.
std::string Bytes(std::initializer_list<std::uint8_t> codes) {
  std::string out;
  for (std::uint8_t c : codes) out.push_back(static_cast<char>(c));
  return out;
}

struct RoundTrip {
  const char* Name;
  std::string Written;  // what the formatting run hands the writer
  std::string Read;     // the line the page engine reads back
  // Whether the line read back should end with a soft return; the test expects HardReturn to be
  // its exact opposite.
  bool Soft;
};

// Googletest uses this overload to show a failing parameter by its name instead of dumping its
// bytes.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.Name; }

class FormattedFileRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(FormattedFileRoundTrip, TheEngineReadsWhatTheWriterMeant) {
  const RoundTrip& c = GetParam();
  FormattedWriter writer;
  // The character classes and the per-file reset must come before the first PutOutputChar, in that
  // order.
  BuildCharacterClasses(writer.Classes);
  writer.ResetForFile();
  // Sends the text stream to memory, so the bytes can be taken from Memory() without a file on
  // disk.
  writer.Streams[OutputStream::kText].File.OpenInMemory();
  // Each byte goes through PutOutputChar one at a time, as in a formatting run, so all of the
  // writer's encoding is applied.
  for (char ch : c.Written) writer.PutOutputChar(static_cast<std::uint8_t>(ch));
  const std::string& file = writer.Streams[OutputStream::kText].File.Memory();

  // The table starts zeroed and BuildTranslationTable fills it; the reader uses it to decode the
  // bytes.
  std::array<std::uint8_t, 256> table{};
  BuildTranslationTable(table);
  const std::vector<std::uint8_t> data(file.begin(), file.end());
  std::size_t cursor = 0;
  FormattedLine line;
  // ASSERT stops the case here when no line can be read, so the checks below never look at an
  // empty line.
  ASSERT_TRUE(ReadFormattedLine(data.data(), data.size(), cursor, table, line));
  EXPECT_EQ(line.Text, c.Read);
  EXPECT_EQ(line.SoftReturn, c.Soft);
  EXPECT_EQ(line.HardReturn, !c.Soft);
  // The cursor must end at the data's size: the one line, with its line-end bytes, uses up the
  // whole file and leaves nothing unread.
  EXPECT_EQ(cursor, data.size());
}

// The last argument names each instance after its Name field. Some cases read back differently
// from what was written: the two escapes in escape_is_a_filler disappear, kSectionChar comes back
// as kSectionSign850, and in soft_line_end kSoftLineEnd with kLineFeed comes back as "ab" with a
// soft return.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormattedFileRoundTrip,
    ::testing::Values(
        RoundTrip{"print_controls",
                  Bytes({kBoldToggle, 'a', kBoldToggle, kItalicToggle, 'b', kItalicToggle,
                         kUnderlineToggle, 'c', kUnderlineToggle, kSuperscriptToggle, '2',
                         kSuperscriptToggle, kCarriageReturn, kLineFeed}),
                  Bytes({kBoldToggle, 'a', kBoldToggle, kItalicToggle, 'b', kItalicToggle,
                         kUnderlineToggle, 'c', kUnderlineToggle, kSuperscriptToggle, '2',
                         kSuperscriptToggle}),
                  false},
        RoundTrip{"marks_of_the_line",
                  Bytes({kAlternateFont, 'a', kCentreMark, 'b', kRightAlignMark, 'c', kSoftHyphen,
                         kNoBreakBlank, kCarriageReturn, kLineFeed}),
                  Bytes({kAlternateFont, 'a', kCentreMark, 'b', kRightAlignMark, 'c', kSoftHyphen,
                         kNoBreakBlank}),
                  false},
        RoundTrip{"column_marks",
                  Bytes({kColumnMark, kColumnMark, 'x', kCarriageReturn, kLineFeed}),
                  Bytes({kColumnMark, kColumnMark, 'x'}), false},
        RoundTrip{"soft_line_end", Bytes({'a', 'b', kSoftLineEnd, kLineFeed}), "ab", true},
        RoundTrip{"extended_characters",
                  Bytes({0x84, kSectionChar, 0xE1, kCarriageReturn, kLineFeed}),
                  Bytes({0x84, kSectionSign850, 0xE1}), false},
        RoundTrip{"escape_is_a_filler",
                  Bytes({'a', kEscape, kEscape, 'b', kCarriageReturn, kLineFeed}), "ab", false}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace tavrel
