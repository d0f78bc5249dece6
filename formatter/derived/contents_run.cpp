/*
 * Builds a document's contents file from its formatted output in one pass over its lines.
 * ContentsRun reads each line. ContentsSwitches turns collecting on and off, and
 * WriteContentsEntry writes heading lines with aligned titles into the shared ContentsState's
 * Output while recording an OutlineEntry for each. CountPageLineFeeds, Advance and ContentsDotLine
 * keep the page count, so each entry gets the page it falls on. When the run completes, a trailer
 * closes the text, the page count is kept for a later "PN F", and the entries may become pdfmark
 * lines through CountOutlineChildren and OutlineFileText.
 */
#include "formatter/derived/contents_run.h"

#include <array>

#include "formatter/common/bilingual_texts.h"
#include "formatter/common/file_services.h"
#include "formatter/common/font_numbers.h"
#include "formatter/common/formatted_file.h"
#include "formatter/common/messages.h"
#include "formatter/common/notifications.h"
#include "formatter/common/run_messages.h"
#include "formatter/common/settings_record.h"
#include "platform/files.h"
#include "platform/text.h"

namespace tavrel {
namespace {

// Inside a heading line the hard space separates number from title; it is never copied itself,
// since WriteContentsEntry writes its own run of them.
constexpr std::uint8_t kHardSpace = 0xA0;
// A dropped byte standing right before this mark is written together with it, and the pair counts
// no column.
constexpr std::uint8_t kColumnMarkEnd = 0x1C;
// A line feed right after this byte advances by the third line-height slot, the one SH sets, and
// the byte itself never reaches the outline text.
constexpr std::uint8_t kSoftEnd = 0x8D;

// Control bytes that do not reach the contents.
constexpr std::array<bool, 256> MakeDropTable() {
  std::array<bool, 256> t{};
  for (int b : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 14, 16, 17, 18, 19, 20, 22, 23, 24, 25, 26, 30})
    t[static_cast<std::size_t>(b)] = true;
  return t;
}
// Built at compile time; Dropped and the direct lookups in WriteContentsEntry read this same
// table.
constexpr std::array<bool, 256> kDropTable = MakeDropTable();

bool Dropped(char c) { return kDropTable[static_cast<std::uint8_t>(c)]; }

// The outline's text is read in code page 850: a code page 437 letter (alpha of a Greek
// heading number) becomes that page's letter or its plain look-alike.
char Cp850StandIn(std::uint8_t byte437) {
  return static_cast<char>(
      platform::convert_byte(byte437, platform::CodePage::cp437, platform::CodePage::cp850));
}

// Arguments arrive upper-cased from ContentsSwitches; anything else, the empty argument included,
// means neither on nor off.
bool MeansOn(const std::string& a) { return a == "AN" || a == "EIN" || a == "ON" || a == "1"; }
bool MeansOff(const std::string& a) { return a == "AUS" || a == "OFF" || a == "0"; }

// Lives on ContentsRun's stack and refers to its settings, context, messages and state, so no
// helper may keep it past the run.
struct ContentsRunContext {
  const TSettingsRecord& Settings;
  DerivedContext& Context;
  RunMessages& Messages;
  ContentsState& S;
  bool German() const { return Settings.Language == kLanguageGerman; }
};

// Every line of the contents file ends with CR LF.
void Line(std::string& out, std::string_view text) {
  out.append(text);
  out += "\r\n";
}

// The new page starts with usedAfter already used: the height of the line that broke the page
// (from Advance), or nothing (from PA or CP).
void NewPage(ContentsRunContext& c, std::int32_t usedAfter) {
  DerivedPageState& p = c.S.Page;
  ++p.PageNumber;
  ++p.PageCounter;
  p.UsedHeight = usedAfter;
  if (c.Messages.Notifier()) c.Messages.Notifier()->Post(MN_HEADINGS_SCAN_PAGE, p.PageNumber);
}

// The break is tested before the line is added, so a page can pass TextHeight by one line. For
// example, with TextHeight 480 and 476 used, an 8-high line makes 484, and the next line starts a
// new page with slot 0's height used, whatever slot was asked.
void Advance(ContentsRunContext& c, int slot) {
  DerivedPageState& p = c.S.Page;
  if (p.UsedHeight >= p.TextHeight)
    NewPage(c, p.LineHeights[0]);
  else
    p.UsedHeight += p.LineHeights[static_cast<std::size_t>(slot)];
}

// Written once, before the first entry, so it takes the font lines and margin that CI last set
// before that entry; a run with no entries gets no header.
void WriteHeader(ContentsRunContext& c) {
  std::string& out = c.S.Output;
  // a font line left empty by CI before any font command is not written
  if (!c.S.NormalFontLine.empty()) Line(out, c.S.NormalFontLine);
  if (c.Settings.ContentsBoldHeadings && !c.S.BoldFontLine.empty()) Line(out, c.S.BoldFontLine);
  Line(out, c.German() ? ".EP AUS" : ".EP OFF");
  Line(out, ".RF" + std::to_string(c.S.ContentsRightMargin - 3));
  Line(out, c.German() ? ".FL" : ".BL OFF");
  Line(out, "");
  Line(out, "");
}

// Written after every complete run, even one that wrote no entries.
void WriteTrailer(ContentsRunContext& c) {
  std::string& out = c.S.Output;
  Line(out, ".RM" + std::to_string(c.S.ContentsRightMargin));
  Line(out, ".BL");
  Line(out, c.German() ? ".EP EIN" : ".EP ON");
}

// fromCt marks an entry named by CT, or the line after a bare GL or CT; such an entry never sets
// the reference style.
void WriteContentsEntry(ContentsRunContext& c, const std::string& line, bool fromCt) {
  ContentsState& s = c.S;
  if (s.FirstEntry) WriteHeader(c);
  s.FirstEntry = false;
  const NumberingStyle style = AnalyseHeadingLine(line).Style;
  if (!fromCt && !s.HaveReferenceStyle) {
    s.ReferenceStyle = style;
    s.HaveReferenceStyle = true;
  }
  std::string& out = s.Output;
  // The first non-CT entry sets the reference; it and every later entry of the same style get an
  // empty line before them. After "1. Intro", each "2. ..." is set apart but "2.1 ..." is not,
  // because no blank follows its dot.
  if (s.HaveReferenceStyle && style == s.ReferenceStyle) Line(out, "");

  OutlineEntry entry;
  bool inNumber = true, afterHardSpace = false, numberStarted = false;
  std::int32_t column = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    auto b = static_cast<std::uint8_t>(line[i]);
    if (b == kHardSpace) {
      // The indentation of a deeper level's number ("  A) ") is no end of a number: the
      // contents align the numbers themselves.
      afterHardSpace = numberStarted;
      continue;
    }
    if (!kDropTable[b]) numberStarted = true;
    // The first byte after a number's hard space starts the title, and hard spaces fill to just
    // past TitleColumn. At column 2 with TitleColumn 5, four are written and the column becomes 6;
    // at column 8 only one is written.
    if (inNumber && afterHardSpace) {
      inNumber = false;
      // At least one blank between number and title, however long the number.
      do {
        out += static_cast<char>(kHardSpace);
        ++column;
      } while (column <= s.TitleColumn);
    }
    // Dropped bytes are skipped, except one followed by kColumnMarkEnd, which is written with the
    // mark; the mark then takes back two columns, so the pair has no width.
    if (kDropTable[b] && !(i + 1 < line.size() && line[i + 1] == static_cast<char>(kColumnMarkEnd)))
      continue;
    // These substitutions reach both the contents text and the outline, where 196 is further
    // written as '-'.
    if (b == '_') b = ' ';
    if (b == 205) b = 196;
    out += static_cast<char>(b);
    ++column;
    // A blank right after byte 0x1F goes into the contents text but not into the outline.
    const bool blankAfterSoftHyphen = b == ' ' && i > 0 && line[i - 1] == '\x1F';
    // The closer of an ESC pair of a code page 437 character (a Greek heading number).
    const bool end437 = b == kEscapeEnd437 && i >= 2 && line[i - 2] == static_cast<char>(kEscape);
    // Only printable bytes reach the outline: into the number until the title starts, then into
    // the title.
    if (b >= 0x20 && b != kSoftEnd && !blankAfterSoftHyphen) {
      std::string& text = inNumber ? entry.Number : entry.Title;
      const bool byte437 = b >= 0x80 && i + 1 < line.size() && i > 0 &&
                           line[i - 1] == static_cast<char>(kEscape) &&
                           line[i + 1] == static_cast<char>(kEscapeEnd437);
      text += byte437 ? Cp850StandIn(b) : b == 196 ? '-' : static_cast<char>(b);
    }
    if (b == kColumnMarkEnd || end437) column -= 2;
    // A line feed inside the line starts the column count from zero again.
    if (b == '\n') column = 0;
  }
  // Without a hard space the whole line is the title: it has no number of its own.
  if (entry.Title.empty()) entry.Title = std::move(entry.Number), entry.Number.clear();
  // A heading that stands on a full page falls on the next one.
  entry.Page = s.Page.PageNumber + (s.Page.UsedHeight >= s.Page.TextHeight ? 1 : 0);
  // With ContentsPageNumbers off, the entry carries its page after a NUL byte, for example a NUL
  // then "12"; with it on, no page is written here.
  if (!c.Settings.ContentsPageNumbers) {
    out += '\0';
    out += std::to_string(entry.Page);
  }
  out += "\r\n";
  // The outline gets every written entry, CT entries included, in contents order.
  s.Outline.push_back(std::move(entry));
}

// Dot lines while the pages are counted; false when the job must end.
bool ContentsDotLine(ContentsRunContext& c, const std::string& line) {
  ContentsState& s = c.S;
  DerivedPageState& p = s.Page;
  const std::string command = DotCommandOf(line);
  auto number = [&](std::int32_t& n) { return ParseDotNumber(line, p.PageNumber, n, c.Messages); };
  std::int32_t n = 0;
  // Tells an SH font command from an SH line height: only an upper-case letter right after the two
  // command letters counts.
  const bool letterAfter = line.size() > 3 && line[3] >= 'A' && line[3] <= 'Z';
  if (command == "LH" || command == "HH" || command == "EH") {
    if (!number(n)) return false;
    // LH sets all three slots: 0 (HH, each line), 1 (EH) and 2 (SH, the line after a soft end).
    if (command == "LH") p.LineHeights = {n, n, n};
    if (command == "HH") p.LineHeights[0] = n;
    if (command == "EH") p.LineHeights[1] = n;
  } else if (command == "SH") {
    if (letterAfter) {
      s.LastFontLine = line;  // SH with a font letter is a font command
      return true;
    }
    if (!number(n)) return false;
    p.LineHeights[2] = n;
  } else if (command == "PA") {
    // PA breaks only a page that has something on it, so two PA lines in a row make one new page.
    if (p.UsedHeight > 0) NewPage(c, 0);
  } else if (command == "PL" || command == "MT" || command == "MB") {
    if (!number(n)) return false;
    (command == "PL" ? p.PL : command == "MT" ? p.MT : p.MB) = n;
    p.ComputeTextHeight();
  } else if (command == "PN") {
    const std::size_t at = line.size() > 4 && line[3] == ' ' ? 4 : 3;
    if (line.size() > at && (line[at] == 'F' || line[at] == 'f')) {
      // PN F continues after the last complete contents run: one that ended on page 4 makes this
      // page 5, and with no such run yet the page is 1.
      p.PageNumber = c.Context.LastContentsPageCount + 1;
    } else {
      if (!number(n)) return false;
      p.PageNumber = n;
    }
  } else if (command == "CP") {
    if (!number(n)) return false;
    // CP n breaks when n lines of slot 0 would not fit: 440 used, n 6 and height 8 give 440 + 40 =
    // 480, which reaches a TextHeight of 480.
    if (p.UsedHeight + (n - 1) * p.LineHeights[0] >= p.TextHeight) NewPage(c, 0);
  } else if (command == "CI") {
    // CI snapshots the current margin and font lines for the header, which is written at the first
    // entry; a CI after that changes only TitleColumn and the trailer's margin.
    if (!number(n)) return false;
    s.TitleColumn = n;
    s.ContentsRightMargin = s.CurrentRightMargin;
    s.NormalFontLine = s.LastFontLine;
    s.BoldFontLine = s.LastBoldFontLine;
  } else if (command == "SF" || command == "SN") {
    s.LastFontLine = line;
  } else if (command == "SB") {
    s.LastBoldFontLine = line;
  } else if (command == "BS" || command == "RM") {
    if (!number(n)) return false;
    s.CurrentRightMargin = n;
  }
  return true;
}

// GL, CT, OC and EP: the switches of collecting, and the entries CT names itself.
void ContentsSwitches(ContentsRunContext& c, const std::string& line) {
  ContentsState& s = c.S;
  const std::string command = DotCommandOf(line);
  std::string rest = line.substr(3);
  if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  const std::string argument = MakeUpperCase(rest);
  const bool on = MeansOn(argument), off = MeansOff(argument);
  const bool marker = command == "GL" || command == "CT";
  // A bare GL or CT, exactly three bytes long, makes the next line an entry whatever it holds,
  // though ContentsRun writes it only while collecting.
  if (marker && line.size() == 3) {
    s.NextLineIsContents = true;
  } else if ((marker || command == "OC") && (on || off)) {
    s.CollectEveryLine = on;
  } else if (command == "EP") {
    s.Collecting = on;
  } else if (command == "CT" && s.Collecting) {
    WriteContentsEntry(c, rest, true);
  }
}

// FormattedLineReader ends lines only at CR, so line feeds left inside a line are further printed
// lines. One after ESC is skipped, and one after kSoftEnd advances by slot 2.
void CountPageLineFeeds(ContentsRunContext& c, const std::string& line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\n' || (i > 0 && line[i - 1] == '\x1B')) continue;
    const bool soft = i > 0 && static_cast<std::uint8_t>(line[i - 1]) == kSoftEnd;
    Advance(c, soft ? 2 : 0);
  }
}

}  // namespace

HeadingAnalysis AnalyseHeadingLine(std::string_view line) {
  HeadingAnalysis a;
  std::size_t i = (line.size() >= 2 && line[0] == '.' && line[1] == ':') ? 2 : 0;
  while (i < line.size() && (line[i] == ' ' || Dropped(line[i]))) ++i;
  const std::size_t start = i;
  // The number's end is looked for in the first 49 bytes only.
  const std::size_t limit = std::min<std::size_t>(line.size(), 49);
  while (i < limit && line[i] != ' ' && line[i] != '.') ++i;
  const std::size_t length = i - start;
  const char term = i < line.size() ? line[i] : '\0';
  a.Style.Terminator = term == ' ' ? 1 : term == '.' ? 2 : 0;
  a.Style.BlankAfter = term == ' ' || (i + 1 < line.size() && line[i + 1] == ' ');
  const char f = start < line.size() ? line[start] : '\0';
  int kind = 0;
  if (f >= '0' && f <= '9')
    kind = 4;
  else if (f == 'I' || f == 'V' || f == 'X')
    kind = 3;
  else if (f >= 'A' && f <= 'Z')
    kind = 2;
  else if (f >= 'a' && f <= 'z')
    kind = 1;
  // A number starting at byte 24 or later is never a heading number.
  if (start >= 24) kind = 0;
  a.Style.Kind = kind;
  // Bounds the number's length minus one for each kind. "12." passes as digits and "123." does
  // not; "VIII." passes and "AB." does not. The lower-case kind never passes, because its limit is
  // -1. In "3.1 Sub" the number read is "3", so that line is a heading.
  static constexpr int kLimit[] = {-1, -1, 0, 6, 1};
  a.Heading = kind != 0 && a.Style.Terminator == 2 && length >= 1 &&
              static_cast<int>(length) - 1 <= kLimit[kind];
  return a;
}

std::size_t NumberingLevel(const std::string& number) {
  // "10." stands beside "9.", not under it: the level is the count of the number's parts
  std::size_t level = 0;
  bool inPart = false;
  // For example, "3.1" gives 2, "1.2." gives 2, and "" gives 0.
  for (char c : number) {
    if (c == '.') {
      inPart = false;
    } else if (!inPart) {
      inPart = true;
      ++level;
    }
  }
  return level;
}

void CountOutlineChildren(std::vector<OutlineEntry>& entries) {
  std::vector<std::size_t> levels;
  levels.reserve(entries.size());
  for (const OutlineEntry& e : entries) levels.push_back(NumberingLevel(e.Number));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    OutlineEntry& e = entries[i];
    e.Count = 0;
    // An unnumbered entry, or the last one, has no children.
    if (e.Number.empty() || i + 1 >= entries.size()) continue;
    const std::size_t own = levels[i], child = levels[i + 1];
    if (child <= own) continue;
    // Children are the following entries at the first deeper level, counted until the level falls
    // back. Levels 1, 2, 3, 2, 1 give the first entry 2 and the second 1; an unnumbered entry
    // (level 0) ends the run.
    for (std::size_t k = i + 1; k < entries.size() && levels[k] > own; ++k)
      if (levels[k] == child) ++e.Count;
  }
}

// Each entry becomes one pdfmark line carrying its page, with its bytes mapped through
// PdfTextTable and number and title joined by a blank; /Count appears only for entries that have
// children.
std::string OutlineFileText(const std::vector<OutlineEntry>& entries) {
  const ByteTable& table = PdfTextTable();
  // PostScript strings end at an unbalanced ")" and take "\" as an escape.
  auto pdfText = [&table](const std::string& cp850) {
    std::string out;
    for (char ch : cp850) {
      const char c = static_cast<char>(table[static_cast<std::uint8_t>(ch)]);
      if (c == '(' || c == ')' || c == '\\') out += '\\';
      out += c;
    }
    return out;
  };
  std::string out;
  for (const OutlineEntry& e : entries) {
    out += "[";
    if (e.Count > 0) out += "/Count " + std::to_string(e.Count) + " ";
    out += "/Page " + std::to_string(e.Page) + " /View [/XYZ null null null] /Title (";
    if (!e.Number.empty()) out += pdfText(e.Number) + " ";
    out += pdfText(e.Title) + ") /OUT pdfmark\r\n";
  }
  return out;
}

DerivedJobResult ContentsRun(const DerivedJobInput& input, RunMessages& messages) {
  DerivedJobResult result;
  const TSettingsRecord& settings = input.Settings;
  FileContext files;
  result.Input = ChooseFileExtension(input.FileName, "taf,fmt", files);
  result.Output = ChangeFileExtension(result.Input, "toc");
  // The document's own formatted file, never that of a name in another case.
  const platform::ReadTextResult source = platform::read_text_file(ExactOutputName(result.Input));
  // A file that cannot be read ends the job before any output is written.
  if (!messages.CheckOutputOpened(7, result.Input, !source.ok(), static_cast<int>(source.error))) {
    result.Failed = true;
    return result;
  }
  ContentsState s;
  s.Page = StartPageState(settings);
  s.NormalFontLine = ".SF" + FontNumberToSpec(settings.NormalFont);
  // Both font lines start as the settings' normal font, so a header written before any CI still
  // carries a font line.
  s.BoldFontLine = s.NormalFontLine;
  ContentsRunContext c{settings, input.Context, messages, s};

  FormattedLineReader reader(source.text);
  while (!reader.AtEnd()) {
    const std::string line = reader.Next();
    bool heading = false, fromCt = false;
    // The line after a bare GL or CT is an entry even when headings come from CT only; the flag
    // lasts exactly one line.
    if (s.NextLineIsContents) {
      heading = fromCt = true;
      s.NextLineIsContents = false;
    } else if (!settings.ContentsCtOnly) {
      heading = AnalyseHeadingLine(line).Heading;
    }
    // A dot line goes to the switches before its page effects, and is never written as an entry
    // itself.
    const bool dotLine = line.size() >= 3 && IsDotLine(line);
    if (dotLine) {
      ContentsSwitches(c, line);
    } else if (s.Collecting && ((s.CollectEveryLine && !line.empty()) || heading)) {
      WriteContentsEntry(c, line, fromCt);
    }
    // Every line, dot lines included, counts its inner line feeds, but only a text line adds its
    // own line, so dot lines take no height.
    CountPageLineFeeds(c, line);
    if (dotLine) {
      if (!ContentsDotLine(c, line)) {
        result.Failed = true;
        // A bad number ends the run as failed; the contents gathered so far still replace the file
        // below, without a trailer.
        break;
      }
    } else {
      Advance(c, 0);
    }
    // The stop is checked only after a line is fully counted.
    if (messages.UserStop != 0) {
      result.Stopped = true;
      break;
    }
  }
  result.Pages = s.Page.PageNumber;
  result.Entries = static_cast<std::int32_t>(s.Outline.size());
  const bool complete = !result.Stopped && !result.Failed;
  if (complete) {
    // Only a complete run sets the count that a later PN F starts from.
    input.Context.LastContentsPageCount = s.Page.PageNumber;
    WriteTrailer(c);
  }
  const platform::FileError written = platform::replace_file_atomic(result.Output, s.Output);
  if (!messages.CheckOutputWritten(8, result.Output, written)) {
    result.Failed = true;
    return result;
  }
  // The outline is written only after a complete run; a failed write clears its name from the
  // result.
  if (complete && settings.PsWithContents) {
    CountOutlineChildren(s.Outline);
    result.Outline = ChangeFileExtension(result.Output, "ps_cnt");
    const platform::FileError e =
        platform::replace_file_atomic(result.Outline, OutlineFileText(s.Outline));
    if (!messages.CheckOutputWritten(8, result.Outline, e)) {
      result.Failed = true;
      result.Outline.clear();
    }
  }
  return result;
}

}  // namespace tavrel
