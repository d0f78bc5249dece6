// Parsers of the ini values that are small languages of their own: the "font" definitions per
// font letter, the navigation-button functions and texts, text templates with placeholders and
// texts that name a font; also the word-character table and the ini line error report.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/foundation/ini_keys.h"

namespace skeldon {

struct FoundationRun;

// Font letters run from "@" to "z" (kFirstFontLetter, kFontLetterCount: ini_keys.h).

// One word of a font definition that the writers render, in the order of the words.
enum class TFontPartKind : std::uint8_t {
  ForegroundName,  // a small-letter colour name ("red")
  BackgroundName,  // a capital colour name ("RED")
  ColourWord,      // a colour word as written ("Red")
  FaceList,        // a word with a comma ("Arial,Helvetica")
  Size,            // a number below 200
  CodePage,        // a number of 200 or more
  FaceName,        // any other word: the face name, first letter capital, "_" as a space
};
struct TFontPart {
  TFontPartKind Kind = TFontPartKind::Size;
  std::string Word;             // the colour names in small letters; the face name quoted when
                                // it holds a space; the code page as written
  std::int16_t Number = 0;      // Size
  long ScaledHeight = 0;        // Size: the points times the font scale, rounded
  bool Relative = false;        // Size: written with "+" or below 1
  bool Whole = false;           // Size: nothing follows the digits
  bool SizesAsWritten = false;  // Size: an "S" before a number of the definition
};

// The RTF font family a font's face names or its RTF font name choose.
enum class TRtfFontFamily : std::uint8_t { None, Swiss, Roman, Modern };

struct TFontDef {
  bool Defined = false;  // parsed from its definition, or "@" given its defaults
  bool Parsed = false;   // built from its definition text
  std::vector<TFontPart> Parts;
  std::int16_t CodePage = 0;
  std::uint8_t BackgroundIndex = 0;   // 255 = none
  std::string HtmlTag;                // "EM", "PRE", ... (at most 20)
  std::int16_t RelativeHtmlSize = 0;  // 255 = none
  std::uint8_t Centre = 0;
  TRtfFontFamily RtfFamily = TRtfFontFamily::None;
  std::string RtfFontName;           // "fnil" when none (at most 40)
  std::uint8_t ForegroundIndex = 0;  // 255 = none
  std::int16_t LastSizeValue = 0;
  std::int16_t SizeInPoints = 0;  // 0 = none
};

struct TRgb {
  std::uint8_t R, G, B;
};
extern const std::array<const char*, 16> kHtmlColorNames;
extern const std::array<TRgb, 16> kHtmlColorRgb;
extern const std::array<const char*, 16> kIpfColorNames;  // "" where IPF has no name
extern const std::array<const char*, 8> kHtmlLogicalTags;

inline constexpr int kButtonGroups = 2;  // 0 first line, 1 last line
inline constexpr int kButtonsPerGroup = 15;
// The keys of the buttons whose function the compiler knows; the user's buttons have the keys
// from kFirstUserButton on.
inline constexpr std::uint8_t kBackButton = 1, kForwardButton = 2, kContentsButton = 3,
                              kIndexButton = 4, kHomeFrameButton = 6, kMaxButton = 7,
                              kFirstUserButton = 8;
struct TButtonEntry {
  std::uint8_t Key = 0;  // one of the keys above, 0 in an unused entry
  std::string Name;      // at most 20
  std::string Text;      // at most 30
  std::uint8_t Flags = 0;
};

// The raw "font" texts (FontSpecs) live with the ini settings; these are the parsed records.
struct IniValueTables {
  std::array<TFontDef, kFontLetterCount> FontDefs{};
  std::array<bool, kFontLetterCount> FontOmitsLinks{};
  char LineStandardFont = 0;
  std::array<std::array<TButtonEntry, kButtonsPerGroup>, kButtonGroups> ButtonTable{};
  // The functions each group's line named, those beyond the table's room too: texts for as many
  // buttons are no mismatch, though neither fits.
  std::array<std::size_t, kButtonGroups> ButtonFunctionsNamed{};
  std::uint8_t LastButtonCode = 0;
  bool HomeButtonInFrame = false;
  std::array<bool, 256> IsWordChar{};
};

// Index of a font letter in the tables, or -1 outside "@".."z".
int FontLetterIndex(char letter);

// Clears every TFontDef and gives "@" its IPF defaults, as the run preparation does first.
void ClearFontDefs(IniValueTables& tables);

void ParseFontDefinition(FoundationRun& run, char fontLetter);
// Parses the letter's definition only for its errors, while its ini line is the current one:
// they name that line and stop the run with the other ini errors. The tables are left as they
// were; the run preparation builds the records.
void CheckFontDefinition(FoundationRun& run, char fontLetter);
// Group 0 first line, 1 last line; "homef" reads the "default frame" and "contents frame"
// settings. More than 15 words: a message, the rest is not used.
void ParseButtonFunctions(FoundationRun& run, std::string_view list, int group);
void ParseButtonTexts(FoundationRun& run, std::string_view list, int group);
// "NO" empties the text; otherwise the text and the positions of "DOCTITLE", "HEADING" and
// "FILENAME" in it (ReportIniLineError lives with the ini reader).
void ParseTextTemplate(std::string_view text, TTemplateText& templ);
// "text (Font X)" gives "text" and X; any other value stays whole with the letter "@".
void SplitFontSuffix(std::string_view value, std::uint8_t& fontLetter, std::string& text);
void BuildWordCharTable(std::array<bool, 256>& table, std::string_view extendedLetters);
// The run's table from the "extended letters" setting.
void BuildWordCharTable(FoundationRun& run);

}  // namespace skeldon
