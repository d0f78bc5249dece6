/*
 * Turns the ini values that are small languages of their own into the records of IniValueTables
 * inside a FoundationRun. ParseFontDefinition reads one font letter's text from run.Ini.FontSpecs
 * word by word and replaces that letter's TFontDef whole, and CheckFontDefinition runs the same
 * parse only to report errors, then puts the tables back. ParseButtonFunctions fills a group's
 * keys and names and counts its words, and ParseButtonTexts, called after it for the same group,
 * reads those keys and that count to decide whether the two lists disagree. The remaining
 * functions split a "(Font X)" suffix off a value, find placeholder positions in a template and
 * build the word-character table, touching no other shared state.
 */
#include "compiler/foundation/ini_values.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "compiler/foundation/char_conversion.h"
#include "compiler/foundation/foundation_run.h"
#include "platform/decimal.h"
#include "platform/text.h"

namespace skeldon {

// Matched case-sensitively against the word as written, so only a spelling such as "Red" or
// "Silver" selects an entry. The index found becomes the font's ForegroundIndex and also indexes
// kHtmlColorRgb.
const std::array<const char*, 16> kHtmlColorNames = {
    "Black",  "Green", "Silver", "Lime", "Gray",   "Olive", "White",   "Yellow",
    "Maroon", "Navy",  "Red",    "Blue", "Purple", "Teal",  "Fuchsia", "Aqua",
};

// The HTML 4 colour names' RGB values, in the order of kHtmlColorNames.
const std::array<TRgb, 16> kHtmlColorRgb = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x80, 0x00},
    {0xC0, 0xC0, 0xC0},
    {0x00, 0xFF, 0x00},
    {0x80, 0x80, 0x80},
    {0x80, 0x80, 0x00},
    {0xFF, 0xFF, 0xFF},
    {0xFF, 0xFF, 0x00},
    {0x80, 0x00, 0x00},
    {0x00, 0x00, 0x80},
    {0xFF, 0x00, 0x00},
    {0x00, 0x00, 0xFF},
    {0x80, 0x00, 0x80},
    {0x00, 0x80, 0x80},
    {0xFF, 0x00, 0xFF},
    {0x00, 0xFF, 0xFF},
}};

// Shares its indices with kHtmlColorNames, so "red" and "Red" store the same colour index.
// FindColor skips the empty entries, so a word such as "silver" finds nothing here.
const std::array<const char*, 16> kIpfColorNames = {
    "black", "", "",    "green", "", "neutral", "white", "yellow",
    "",      "", "red", "blue",  "", "",        "",      "cyan",
};

// Compared case-sensitively with the word as written, together with "PRE". A match becomes the
// font's HtmlTag, and a later tag word in the same definition replaces an earlier one.
const std::array<const char*, 8> kHtmlLogicalTags = {"EM",   "STRONG", "DFN",     "CODE",
                                                     "SAMP", "VAR",    "ADDRESS", "CITE"};

namespace {

// Nearest whole number, halves upwards.
long RoundHalfUp(double value) { return static_cast<long>(std::floor(value + 0.5)); }

// Returns the index of the entry equal to the word, or -1. Empty entries never match, so no word
// can select a gap in kIpfColorNames. The comparison is exact, so the caller passes the lowered
// word for the IPF table and the word as written for the HTML table.
int FindColor(const std::array<const char*, 16>& names, std::string_view word) {
  int found = -1;
  for (int i = 0; i < 16; ++i)
    if (*names[i] != '\0' && word == names[i]) found = i;
  return found;
}

// The value of a size word as a 16-bit number: an optional sign, then digits. `whole` is false
// when characters follow the digits; `digits` is false when there are none at all.
struct SizeNumber {
  long value = 0;
  bool whole = false;
  bool digits = false;
  // Set when the read value lies outside -32767..32767. The value is then clamped to that range
  // and whole is false.
  bool overflow = false;
};
// digits follows from the length platform::read_decimal reports. For example, "12pt" gives value
// 12 with digits true and whole false, and "40000" gives overflow with value clamped to 32767.
SizeNumber ReadSizeNumber(std::string_view word) {
  const platform::DecimalNumber read = platform::read_decimal(word);
  SizeNumber n;
  n.digits = read.length > 0;
  n.overflow = read.value > 32767 || read.value < -32767;
  n.value = static_cast<long>(std::clamp<std::int64_t>(read.value, -32767, 32767));
  n.whole = n.digits && read.length == word.size() && !n.overflow;
  return n;
}

}  // namespace

// The byte is taken as unsigned, so bytes above 127 never come out negative and fall outside the
// range. kFirstFontLetter itself gives 0, and anything before it gives -1.
int FontLetterIndex(char letter) {
  const int index = static_cast<unsigned char>(letter) - kFirstFontLetter;
  return index >= 0 && index < kFontLetterCount ? index : -1;
}

// Entry 0, the first font letter, is the only one left Defined. Every other field of every entry
// is back at its default.
void ClearFontDefs(IniValueTables& tables) {
  for (TFontDef& def : tables.FontDefs) def = TFontDef{};
  tables.FontDefs[0].Defined = true;
}

// Makes one pass over the words and puts each into the first class that matches, in this order:
// "center", IPF colour, HTML colour, comma list, HTML tag, "omitlinks", "linestandard", number,
// colon name, face name. An invalid letter or an empty text leaves the table untouched, and so
// does any earlier record of that letter.
void ParseFontDefinition(FoundationRun& run, char fontLetter) {
  const int index = FontLetterIndex(fontLetter);
  if (index < 0) return;
  const std::string& definition = run.Ini.FontSpecs[index];
  if (definition.empty()) return;

  // The record is rebuilt from the text; the defaults of "@" would otherwise double up.
  TFontDef def;
  // 255 marks "none" for both colour indices and for the relative size, so later words can tell
  // whether one was already given.
  def.Defined = true;
  def.Parsed = true;
  def.ForegroundIndex = 255;
  def.BackgroundIndex = 255;
  def.RelativeHtmlSize = 255;
  // Once an "S"-prefixed number is seen, every Size part after it carries SizesAsWritten. Parts
  // added before it keep false.
  bool sizesAsWritten = false;
  // Returns a reference into Parts, which stays valid only until the next push_back. The Size
  // branch fills that reference at once.
  const auto addPart = [&def](TFontPartKind kind, std::string word) -> TFontPart& {
    def.Parts.push_back(TFontPart{});
    def.Parts.back().Kind = kind;
    def.Parts.back().Word = std::move(word);
    return def.Parts.back();
  };

  for (std::string word : SplitWords(definition)) {
    // Only "S" or "s" followed by a digit counts, so a face name such as "System" keeps its S,
    // while "S12" is read as "12".
    if (word.size() >= 2 && (word[0] == 'S' || word[0] == 's') && word[1] >= '0' &&
        word[1] <= '9') {
      word.erase(0, 1);
      sizesAsWritten = true;
    }
    const char first = word[0];
    // Classes by ASCII only: 1 for A-Z, 2 for a-z, and 0 for everything else, including digits,
    // signs and CP850 letters. Only class 0 words reach the number branch.
    const int wordClass = (first >= 'A' && first <= 'Z')   ? 1
                          : (first >= 'a' && first <= 'z') ? 2
                                                           : 0;
    const std::string lower = LowerCaseCp850(word);
    // For example, "Red" is capitalised and skips the IPF table to reach the HTML names, while
    // "RED" and "red" both go to the IPF table.
    const bool capitalised = word.size() >= 2 && wordClass == 1 && word[1] >= 'a' && word[1] <= 'z';

    if (lower == "center") {
      def.Centre = 1;
      continue;
    }
    const int ipfColor = capitalised ? -1 : FindColor(kIpfColorNames, lower);
    if (ipfColor >= 0) {
      // Small letters name the IPF foreground (red), capitals the background (RED).
      if (wordClass == 2) {
        // The first small-letter colour sets the foreground. Later ones still add a part but keep
        // that index.
        if (def.ForegroundIndex == 255) def.ForegroundIndex = static_cast<std::uint8_t>(ipfColor);
        addPart(TFontPartKind::ForegroundName, lower);
      } else {
        // The last capital colour word decides the background.
        def.BackgroundIndex = static_cast<std::uint8_t>(ipfColor);
        addPart(TFontPartKind::BackgroundName, lower);
      }
      continue;
    }
    const int htmlColor = FindColor(kHtmlColorNames, word);
    if (htmlColor >= 0) {
      addPart(TFontPartKind::ColourWord, word);
      // An HTML colour word overrides any earlier foreground, whether it came from an IPF name or
      // an HTML name.
      def.ForegroundIndex = static_cast<std::uint8_t>(htmlColor);
      continue;
    }
    if (ContainsText(word, ",")) {
      addPart(TFontPartKind::FaceList, word);
      // The checks run in this order, so a list naming both "Arial" and "Times" gets Swiss.
      if (ContainsText(lower, "arial") || ContainsText(lower, "helv"))
        def.RtfFamily = TRtfFontFamily::Swiss;
      else if (ContainsText(lower, "times") || ContainsText(lower, "tms"))
        def.RtfFamily = TRtfFontFamily::Roman;
      else if (ContainsText(lower, "courier") || ContainsText(lower, "system"))
        def.RtfFamily = TRtfFontFamily::Modern;
      continue;
    }
    bool isTag = word == "PRE";
    for (const char* tag : kHtmlLogicalTags) isTag = isTag || word == tag;
    if (isTag) {
      def.HtmlTag = word;
      continue;
    }
    if (lower == "omitlinks") {
      // Compared in lower case, so "OmitLinks" matches too. The flag lives outside the TFontDef,
      // and this function only ever sets it.
      run.IniValues.FontOmitsLinks[index] = true;
      continue;
    }
    if (lower == "linestandard") {
      // Stores the letter itself, not its index. When several definitions hold the word, the one
      // parsed last wins.
      run.IniValues.LineStandardFont = fontLetter;
      continue;
    }
    if (wordClass == 0) {
      const SizeNumber number = ReadSizeNumber(word);
      // For example, "-" or "99999" adds no part and changes no size field.
      if (!number.digits || number.overflow) {
        // Nothing usable in the word: reported, and the word is left out.
        ReportIniLineError(run, MessageId::NumberExpected);
        continue;
      }
      const long n = number.value;
      // "+2", "0" and "-1" are relative; "2" is not.
      const bool relative = word[0] == '+' || n < 1;
      // A code page written with "+", such as "+850", also sets this before the code-page branch.
      if (relative) def.RelativeHtmlSize = static_cast<std::int16_t>(n);
      // For example, "850" becomes CodePage 850 with the word kept as written. It is not a Size
      // part and leaves LastSizeValue unchanged.
      if (n >= 200) {
        addPart(TFontPartKind::CodePage, word);
        def.CodePage = static_cast<std::int16_t>(n);
        continue;
      }
      TFontPart& size = addPart(TFontPartKind::Size, std::string());
      size.Number = static_cast<std::int16_t>(n);
      size.Relative = relative;
      size.Whole = number.whole;
      size.SizesAsWritten = sizesAsWritten;
      if (!relative) {
        def.SizeInPoints = static_cast<std::int16_t>(n);
        // For example, 9 points with FontScale 1.5 gives 13.5, which rounds to 14.
        size.ScaledHeight = RoundHalfUp(static_cast<double>(n) * run.Switches.FontScale);
        // A suffix such as "12pt" still yields a size of 12, and the error is reported after it.
        // Relative sizes are not checked this way.
        if (!number.whole) ReportIniLineError(run, MessageId::NumberExpected);
      }
      def.LastSizeValue = static_cast<std::int16_t>(n);
      continue;
    }
    // For example, "FSwiss:Arial_Black" gives RtfFontName "fswiss arial black" and family Swiss.
    // Only the first colon is replaced, but every underscore is.
    if (ContainsText(lower, ":")) {
      std::string name = lower;
      name[name.find(':')] = ' ';
      for (char& c : name)
        if (c == '_') c = ' ';
      def.RtfFontName = name;
      if (ContainsText(lower, "fswiss"))
        def.RtfFamily = TRtfFontFamily::Swiss;
      else if (ContainsText(lower, "froman"))
        def.RtfFamily = TRtfFontFamily::Roman;
      else if (ContainsText(lower, "fmodern"))
        def.RtfFamily = TRtfFontFamily::Modern;
      continue;
    }
    // Any other word is an IPF face name.
    std::string face = word;
    // Only the first byte is raised, through the CP850 table, so extended letters are raised too.
    face[0] = static_cast<char>(
        platform::to_upper(platform::CodePage::cp850, static_cast<std::uint8_t>(face[0])));
    // Only the first underscore becomes a space before quoting: "tms_rmn" becomes "'Tms rmn'",
    // while "helv" becomes "Helv" unquoted.
    const std::size_t underscore = face.find('_');
    if (underscore != std::string::npos) {
      face[underscore] = ' ';
      face = "'" + face + "'";
    }
    addPart(TFontPartKind::FaceName, face);
  }

  if (def.RtfFontName.empty()) def.RtfFontName = "fnil";
  // Replaces the entry whole, so no part from an earlier parse of this letter survives.
  run.IniValues.FontDefs[index] = def;
}

void CheckFontDefinition(FoundationRun& run, char fontLetter) {
  // Copies all the tables, not only FontDefs, because the parse also writes FontOmitsLinks and
  // LineStandardFont. Errors it reports go through run outside IniValues and so remain.
  const IniValueTables kept = run.IniValues;
  ParseFontDefinition(run, fontLetter);
  run.IniValues = kept;
}

// Clears the group's keys, names and flags but not the texts. A group outside 0..kButtonGroups-1
// is ignored.
void ParseButtonFunctions(FoundationRun& run, std::string_view list, int group) {
  if (group < 0 || group >= kButtonGroups) return;
  IniValueTables& t = run.IniValues;
  auto& entries = t.ButtonTable[group];
  for (TButtonEntry& entry : entries) {
    entry.Key = 0;
    entry.Name.clear();
    entry.Flags = 0;
  }
  // Names are lowered once, so "Back" and "BACK" both find the back key.
  const std::vector<std::string> words = SplitWords(LowerCaseCp850(list));
  // Counts every word, including those beyond the table's 15 rows. ParseButtonTexts reads this
  // count.
  t.ButtonFunctionsNamed[static_cast<std::size_t>(group)] = words.size();
  // User keys are handed out in order of appearance. For example, "back mine index other" gives
  // keys 1, 8, 4 and 9, and LastButtonCode 9.
  std::uint8_t nextCode = kFirstUserButton;
  // Shared by both groups, and each call restarts it, so it reflects the group parsed last. With
  // no user words it stays kFirstUserButton - 1.
  t.LastButtonCode = kFirstUserButton - 1;
  struct KeyRow {
    const char* name;
    std::uint8_t key;
  };
  static const KeyRow kKeys[] = {{"back", kBackButton},        {"forward", kForwardButton},
                                 {"content", kContentsButton}, {"index", kIndexButton},
                                 {"homef", kHomeFrameButton},  {"max", kMaxButton}};
  for (std::size_t i = 0; i < words.size(); ++i) {
    // At the 16th word the message is written once and the loop stops.
    if (i >= entries.size()) {
      WriteMessage(run, MessageId::TooManyButtons, true);
      break;
    }
    TButtonEntry& entry = entries[i];
    entry.Name = words[i];
    entry.Key = 0;
    for (const KeyRow& row : kKeys)
      if (words[i] == row.name) entry.Key = row.key;
    if (entry.Key == 0) {
      entry.Key = nextCode;
      t.LastButtonCode = nextCode;
      ++nextCode;
    }
    entry.Flags = 0;
    // Only ever set to true here, never cleared.
    if (words[i] == "homef" && run.Ini.DefaultFrame != run.Ini.ContentsFrame &&
        run.Ini.DefaultFrame != "_top")
      t.HomeButtonInFrame = true;
  }
}

// Must follow ParseButtonFunctions for the same group, because it reads the Key and
// ButtonFunctionsNamed values that call writes. Texts keep their case, and an empty list raises no
// message.
void ParseButtonTexts(FoundationRun& run, std::string_view list, int group) {
  if (group < 0 || group >= kButtonGroups) return;
  auto& entries = run.IniValues.ButtonTable[group];
  for (TButtonEntry& entry : entries) entry.Text.clear();
  const std::vector<std::string> words = SplitWords(list);
  const std::size_t count = std::min(words.size(), entries.size());
  for (std::size_t i = 0; i < count; ++i) entries[i].Text = words[i];
  // Beyond the table's room the functions' line has said the limit; texts for as many buttons
  // as functions are no mismatch.
  bool mismatch =
      words.size() > entries.size() &&
      words.size() != run.IniValues.ButtonFunctionsNamed[static_cast<std::size_t>(group)];
  if (count > 0) {
    // For example, with functions "back forward" and text "Back", count is 1; row 1 has a key but
    // no text, so the lists differ.
    if (count < entries.size() && entries[count].Key != 0 && entries[count].Text.empty())
      mismatch = true;
    // For example, with two functions and texts "a b c", row 2 holds "c" but has key 0, so the
    // lists differ.
    if (!entries[count - 1].Text.empty() && entries[count - 1].Key == 0) mismatch = true;
  }
  if (mismatch) WriteMessage(run, MessageId::ButtonTextsAndFunctionsDiffer, true);
}

// Positions are 1-based for the first occurrence, with 0 meaning absent. For example, "Title:
// DOCTITLE" gives DocTitlePos 8. Only the exact "NO" empties the text; "no" stays as text.
void ParseTextTemplate(std::string_view text, TTemplateText& templ) {
  if (text == "NO") {
    templ.Text.clear();
    return;
  }
  templ.Text = std::string(text);
  const auto position = [&](std::string_view placeholder) -> std::uint8_t {
    const std::size_t at = text.find(placeholder);
    // Positions are bytes; a text of the ini file has at most 255 characters.
    return at == std::string_view::npos || at + 1 > 255 ? 0 : static_cast<std::uint8_t>(at + 1);
  };
  templ.DocTitlePos = position("DOCTITLE");
  templ.HeadingPos = position("HEADING");
  templ.FileNamePos = position("FILENAME");
}

// For example, "Help (Font B)" gives "Help" and 'B', with the space before the marker dropped. The
// closing ")" is not checked. "Help (Font 1)" stays whole with '@', because the letter must be
// ASCII.
void SplitFontSuffix(std::string_view value, std::uint8_t& fontLetter, std::string& text) {
  static constexpr std::string_view kMarker = "(Font ";
  const std::size_t at = value.find(kMarker);
  const std::size_t letterAt = at + kMarker.size();
  if (at != std::string_view::npos && letterAt < value.size()) {
    const char letter = value[letterAt];
    if ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')) {
      text = std::string(value.substr(0, at));
      if (!text.empty() && text.back() == ' ') text.pop_back();
      fontLetter = static_cast<std::uint8_t>(letter);
      return;
    }
  }
  text = std::string(value);
  fontLetter = '@';
}

// Marks ASCII digits and letters, plus each byte of extendedLetters. Every other byte stays false,
// so calling it again rebuilds the table from scratch.
void BuildWordCharTable(std::array<bool, 256>& table, std::string_view extendedLetters) {
  for (int c = 0; c < 256; ++c)
    table[c] = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  for (char c : extendedLetters) table[static_cast<std::uint8_t>(c)] = true;
}

void BuildWordCharTable(FoundationRun& run) {
  BuildWordCharTable(run.IniValues.IsWordChar, run.Ini.ExtendedLetters);
}

}  // namespace skeldon
