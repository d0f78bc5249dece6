#pragma once
// Word splitting, alignment words, font styles and the measures of dot commands.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrel {

inline constexpr std::size_t kWordListSize = 20;
inline constexpr std::size_t kWordLength = 30;
// Word 1 is Words[0].
using WordList = std::array<std::string, kWordListSize>;

// Splits at blanks; with quotesAsText 0 double quotes group blanks and are dropped. Words beyond
// the 20th are dropped and each word is cut at 30 characters, as the fixed list holds no more.
void SplitLineIntoWords(std::string_view line, WordList& words, std::uint8_t quotesAsText);
// True when the word is not recognised (alignment then unchanged): 1 left, 2 right, 0 centred.
bool AlignmentFromWord(std::string_view word, std::uint8_t& alignment);
// The words of ".BM": its alignment word and its picture's file name, in either order (the
// first of each); without an alignment word the picture stands at the left (the dialogs write
// none). False when the name is missing; formatting and printing read the line alike.
bool ReadBmWords(const WordList& words, std::uint8_t& alignment, std::string& file);
// Styles 0 normal, 1 bold, 2 italic, 3 bold italic; controls kBoldToggle and kItalicToggle.
std::uint8_t ToggleFontStyle(std::uint8_t control, std::uint8_t style);
bool IsMeasureChar(char c);

// 6, 10 or 48 units per inch; 0 for a command without units.
int GetMeasureUnitsPerInch(std::string_view command);
// What a measure's text held: a number that fits, no number at all, or a number whose units lie
// beyond the 32-bit range (which a reader says as such, not as a missing number).
enum class MeasureReading { kNumber, kNoNumber, kTooLarge };
// Reads a measure in the command's units, inches (trailing double quote) or centimetres
// ("." or ","); the whole text is read, however long. value is 0 unless a number was read.
MeasureReading ReadMeasure(std::string_view text, std::int32_t& value, std::string_view command);
// As ReadMeasure; false when unreadable, except for P#, CN and LG.
bool ParseMeasure(std::string_view text, std::int32_t& value, std::string_view command);

}  // namespace tavrel
