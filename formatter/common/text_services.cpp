/*
 * Splits command lines into words and reads their parts: alignment keywords in English or German,
 * the alignment and file words ReadBmWords takes, font style toggles, and measures. ReadMeasure
 * converts a number to the command's units per inch: plain, in inches with a trailing quote, or in
 * centimetres with a point or comma. ParseMeasure accepts a few commands whatever their reading.
 */
#include "formatter/common/text_services.h"

#include <cmath>
#include <cstdlib>

#include "formatter/common/bilingual_texts.h"
#include "formatter/common/formatted_file.h"
#include "platform/decimal.h"

namespace tavrel {

// Each space starts a new word, so two spaces leave an empty word between them. Words beyond
// kWordListSize and characters beyond kWordLength are dropped. With quotesAsText 0, quotes are
// removed and spaces between them stay inside the word.
void SplitLineIntoWords(std::string_view line, WordList& words, std::uint8_t quotesAsText) {
  for (std::string& w : words) w.clear();
  std::size_t current = 0;
  bool quoted = false;
  for (char c : line) {
    if (quotesAsText == 0 && c == '"') {
      quoted = !quoted;
    } else if (c == ' ' && !quoted) {
      ++current;
    } else if (current < kWordListSize && words[current].size() < kWordLength) {
      words[current].push_back(c);
    }
  }
}

// Returns false after setting a known alignment, and true for any other word, leaving alignment
// untouched.
bool AlignmentFromWord(std::string_view word, std::uint8_t& alignment) {
  const std::string w = MakeUpperCase(word);
  if (w == "LEFT" || w == "LINKS") {
    alignment = 1;
  } else if (w == "RIGHT" || w == "RECHTS") {
    alignment = 2;
  } else if (w == "CENTER" || w == "CENTERED" || w == "ZENTRIERT") {
    alignment = 0;
  } else {
    return true;
  }
  return false;
}

bool ReadBmWords(const WordList& words, std::uint8_t& alignment, std::string& file) {
  bool aligned = false;
  file.clear();
  alignment = 1;  // as LEFT
  // The first alignment word and the first other non-empty word win; for example, "RIGHT pic.bmp
  // LEFT" gives alignment 2 and file "pic.bmp".
  for (const std::string& w : words) {
    std::uint8_t a = 0;
    if (w.empty()) continue;
    if (!AlignmentFromWord(w, a)) {
      if (!aligned) alignment = a;
      aligned = true;
    } else if (file.empty()) {
      file = w;
    }
  }
  return !file.empty();
}

std::uint8_t ToggleFontStyle(std::uint8_t control, std::uint8_t style) {
  // Bold flips bit 0 and italic bit 1; for example, style 3 with the italic toggle gives 1. Any
  // other control gives 0.
  if (style > 3) return 0;
  if (control == kBoldToggle) return style ^ 1;
  if (control == kItalicToggle) return style ^ 2;
  return 0;
}

bool IsMeasureChar(char c) { return (c >= '0' && c <= '9') || c == '"' || c == '-' || c == '.'; }

// Takes the name with or without its leading point, in any case; unknown names give 0, so inch and
// centimetre readings for them come out 0.
int GetMeasureUnitsPerInch(std::string_view command) {
  if (!command.empty() && command[0] == '.') command.remove_prefix(1);
  const std::string c = MakeUpperCase(command.substr(0, 2));
  for (const char* k : {"LM", "PM", "MT", "MB", "PL", "HM", "FM"})
    if (c == k) return 6;
  for (const char* k : {"RM", "RF", "PO", "BS", "GU"})
    if (c == k) return 10;
  for (const char* k : {"LH", "SH", "HH", "MH"})
    if (c == k) return 48;
  return 0;
}

namespace {

// A decimal number as a whole: sign, digits, point, digits, exponent; nothing else. A number
// beyond a double's range is read as infinite.
bool ReadDecimal(const std::string& text, double& out) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  // Anything left over, such as a trailing space or letter, rejects the whole text.
  if (i != text.size()) return false;
  out = platform::read_real(text.c_str());
  return true;
}

}  // namespace

MeasureReading ReadMeasure(std::string_view textIn, std::int32_t& value,
                           std::string_view commandIn) {
  // The whole text: a longer one cut to its first characters would read "99999999999999" as a
  // number that fits, and "000000000005" as 0.
  std::string text(textIn);
  const std::string command = MakeUpperCase(commandIn.substr(0, 2));
  value = 0;

  const std::size_t lead = text.find_first_not_of(' ');
  // Text of spaces only becomes empty and reads as no number.
  text.erase(0, lead == std::string::npos ? text.size() : lead);
  bool inches = false;
  const std::size_t quote = text.find('"');
  // Only a quote as the last character means inches; a quote anywhere else stays in the text and
  // makes it no number.
  if (quote != std::string::npos && quote + 1 == text.size()) {
    text.pop_back();
    inches = true;
  }
  const std::size_t comma = text.find(',');
  // Only the first comma becomes a point, so "1,5,3" reads as no number.
  if (comma != std::string::npos) text[comma] = '.';
  // A point without a quote means centimetres: "2.54" for PL (6 per inch) gives 2.54 × 6 / 2.54 =
  // 6. A plain integer is taken as units already.
  const bool centimetres = !inches && text.find('.') != std::string::npos;

  double number = 0;
  if (!ReadDecimal(text, number)) return MeasureReading::kNoNumber;
  const double units = GetMeasureUnitsPerInch(command);
  if (inches) number *= units;
  if (centimetres) number = number * units / 2.54;
  const double rounded = std::nearbyint(number);  // ties to the even neighbour
  // When too large, value stays 0.
  if (!std::isfinite(rounded) || std::fabs(rounded) > 2147483647.0)
    return MeasureReading::kTooLarge;
  value = static_cast<std::int32_t>(rounded);
  return MeasureReading::kNumber;
}

bool ParseMeasure(std::string_view text, std::int32_t& value, std::string_view command) {
  const std::string upper = MakeUpperCase(command.substr(0, 2));
  // For P#, CN and LG the result is true even when no number was read; value is then 0.
  const bool alwaysTrue = upper == "P#" || upper == "CN" || upper == "LG";
  return ReadMeasure(text, value, command) == MeasureReading::kNumber || alwaysTrue;
}

}  // namespace tavrel
