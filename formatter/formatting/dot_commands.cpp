// The command table: a row for each command word the formatter obeys while reading, its
// handler, and the dispatch of a dot line's word to its row.
#include "formatter/formatting/dot_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "formatter/common/file_services.h"
#include "formatter/common/font_numbers.h"
#include "formatter/common/formatted_file.h"
#include "formatter/common/messages.h"
#include "formatter/common/text_services.h"
#include "formatter/formatting/dot_commands_internal.h"
#include "formatter/formatting/format_messages.h"
#include "formatter/formatting/format_run.h"
#include "formatter/formatting/graphics_files.h"
#include "formatter/formatting/line_ends.h"
#include "platform/decimal.h"
#include "platform/pictures.h"

namespace tavrel {

namespace {

constexpr int32_t kMaxDotNumber = 100000;

int32_t ColumnUnit(const FormatRun& run) { return run.Run.ColumnUnit; }

// The dot line with one blank and one sign after the command removed: the number reader
// then sees the magnitude, and the sign mode says how it applies.
std::string WithoutSign(const std::string& line) {
  if (line.size() <= 3) return line;
  std::string rest = line.substr(3);
  size_t i = 0;
  if (i < rest.size() && rest[i] == ' ') ++i;
  if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) ++i;
  return line.substr(0, 3) + rest.substr(i);
}

// The number argument of the current command; false when it is missing and the run stops.
bool ReadNumber(FormatRun& run, const std::string& line, int32_t& value) {
  run.Dotline.Start(WithoutSign(line));
  run.Dotline.Position = 2;
  value = 0;
  if (!ReadDotNumber(run.Dotline, value, false, run.Settings, run.Messages)) {
    run.Run.Stop = true;
    return false;
  }
  // No layout value of a page comes near this; larger ones would only overflow the sums.
  value = std::clamp(value, -kMaxDotNumber, kMaxDotNumber);
  return true;
}

int32_t Apply(ArgumentSign sign, int32_t old_value, int32_t n, int32_t absolute) {
  int32_t v = absolute;
  if (sign == ArgumentSign::kAdd) v = old_value + n;
  if (sign == ArgumentSign::kSubtract) v = old_value - n;
  return std::clamp(v, -kMaxDotNumber, kMaxDotNumber);
}

// Margins in columns: a page is far narrower; the bound keeps indentation lines finite.
constexpr int32_t kMaxMarginColumns = 250;

uint8_t& LineHeight(FormatRun& run, int slot) {
  return run.Pages.Streams[OutputStream::kText].LineHeights[slot];
}

void SetRightMarginColumns(FormatRun& run, int32_t columns) {
  LineStream& s = run.Streams[OutputStream::kText];
  columns = std::clamp(columns, 0, 4 * kMaxMarginColumns);
  s.RightMargin = columns * ColumnUnit(run);
  const int32_t typed = columns - run.Dot.Gutter;
  s.ZoneWidth = ZoneColumns(typed) * ColumnUnit(run);
  run.Layout.LineWidth = s.RightMargin;
}

int32_t RightMarginColumns(const FormatRun& run) {
  const int cu = ColumnUnit(run);
  return cu > 0 ? run.Streams[OutputStream::kText].RightMargin / cu : 0;
}

// A point size to scale by: only a defined font has one (an undefined font was reported when
// it was put into its slot), and a damaged printer file may hold any number.
bool UsableFontSize(const FormatRun& run, uint8_t font, double& size) {
  if (!FontUsable(run, font)) return false;
  size = run.Printer->Fonts[font - 1].Size;
  return std::isfinite(size) && size >= 1 && size <= 1000;
}

// 0 becomes 8; with LineHeightRefersToNormalFont the value follows the size of slot 0's font.
int NormaliseLineHeight(const FormatRun& run, int v) {
  if (v == 0) v = 8;
  double a = 0, b = 0;
  if (run.Settings.LineHeightRefersToNormalFont && UsableFontSize(run, run.Dot.FontSlots[0], a) &&
      UsableFontSize(run, run.Settings.NormalFont, b)) {
    const double scaled = std::nearbyint(std::clamp(v * a / b, -1000.0, 1000.0));
    v = static_cast<int>(scaled);
    if (v == 0) v = 8;
  }
  return std::clamp(v, 1, 255);
}

struct Cmd {
  FormatRun& run;
  const std::string& line;
  DotState& d;
};

using Handler = void (*)(Cmd&);

struct DotCommandRow {
  const char* words[3];
  Handler handler;
};

void CmdAW(Cmd& c) {
  if (!c.d.FormattingOffTotal)
    c.run.Streams[OutputStream::kText].FormattingOn = ReadSwitchArgument(c.line);
}

void CmdBA(Cmd& c) {
  c.run.Streams[OutputStream::kText].FormattingOn = false;
  if (UpperAscii(ReadTextArgument(c.line)) == "TOTAL" &&
      c.run.Writer.Streams[OutputStream::kText].Column == 0 &&
      c.run.Pages.Streams[OutputStream::kText].LinesOnPage <= 1 &&
      c.run.Pages.Streams[OutputStream::kText].PageCount <= 1)
    c.d.FormattingOffTotal = true;
}

void CmdBE(Cmd& c) {
  if (!c.d.FormattingOffTotal) c.run.Streams[OutputStream::kText].FormattingOn = true;
}

void CmdRightMargin(Cmd& c) {
  int32_t n = 0;
  if (!ReadNumber(c.run, c.line, n)) return;
  const int32_t old = RightMarginColumns(c.run);
  SetRightMarginColumns(c.run, Apply(c.d.SignMode, old, n, n + c.d.Gutter));
  if (c.run.Reader.MarginNotesOn) {
    c.d.PendingRightMargin = RightMarginColumns(c.run) + c.run.Reader.MarginWidth - 1;
    c.d.CopyLine = false;
  }
}

void CmdMarginNotes(Cmd& c) {
  ReaderState& r = c.run.Reader;
  const std::string arg = c.line.size() > 3 ? c.line.substr(3) : std::string();
  std::string a = arg;
  while (!a.empty() && a.front() == ' ') a.erase(a.begin());
  if (a.empty()) {
    r.MarginNotesOn = false;
    r.MarginWidth = 1;
  } else {
    r.MarginNotesOn = true;
    r.MarginOpen = static_cast<uint8_t>(a[0]);
    r.MarginClose = a.size() > 1 ? static_cast<uint8_t>(a[1]) : static_cast<uint8_t>(a[0]);
    const platform::DecimalNumber digits =
        platform::read_digits(std::string_view(a).substr(std::min<size_t>(2, a.size())));
    const int width = digits.length == 0
                          ? c.run.Settings.DefaultMN
                          : static_cast<int>(std::min<std::int64_t>(digits.value, 200));
    const size_t i = 2 + digits.length;
    r.MarginWidth = width < 1 ? 1 : width + 2;
    r.MarginNoteLead = i < a.size() ? static_cast<uint8_t>(a[i]) : 0;
    r.MarginNoteTrail = i + 1 < a.size() ? static_cast<uint8_t>(a[i + 1]) : 0;
  }
  // Lines are buffered while margin notes are on, so a note can go to its line's start.
  c.run.Writer.LineBuffer.Active = r.MarginNotesOn;
  c.run.Writer.LineBuffer.IndentColumn = r.MarginNotesOn ? r.MarginWidth - 1 : 0;
  c.run.Writer.LineBuffer.NoteLeadChar = r.MarginNotesOn ? r.MarginNoteLead : 0;
  c.run.Writer.LineBuffer.NoteTrailChar = r.MarginNotesOn ? r.MarginNoteTrail : 0;
  c.d.PendingRightMargin = RightMarginColumns(c.run) + r.MarginWidth - 1;
}

void CmdBW(Cmd& c) {
  int32_t n = 0;
  if (ReadNumber(c.run, c.line, n)) c.d.BitmapWidth = n;
}

void CmdCP(Cmd& c) {
  int32_t n = 0;
  if (!ReadNumber(c.run, c.line, n)) return;
  // The lines do not fit when the page would be full with them, as the page engine finds.
  const StreamPages& p = c.run.Pages.Streams[OutputStream::kText];
  if (IsPageFull(c.run.Pages, OutputStream::kText, p.PagePosition + (n - 1) * p.LineHeights[0]))
    c.d.NewPageRequest = true;
}

// ".CN", ".LG", ".P#": heading numbers given in the line.
void CmdHeadingNumbers(Cmd& c) {
  DotState& d = c.d;
  std::string arg = c.line.size() > 3 ? c.line.substr(3) : std::string();
  while (!arg.empty() && arg.back() == ' ') arg.pop_back();
  if (!arg.empty() && arg.back() == '.') arg.pop_back();
  if (arg.find_first_not_of(' ') == std::string::npos) {
    d.HeadingNumbers = c.run.Run.SavedHeadingNumbers;
    d.HeadingLevel = c.run.Run.SavedHeadingLevel;
  } else {
    int k = 0;
    size_t i = 0;
    while (i < arg.size() && k < 9) {
      while (i < arg.size() && (arg[i] == ' ' || arg[i] == '.')) ++i;
      if (i >= arg.size() || !IsDigitChar(arg[i])) break;
      // One or two digits make a number; a third starts the next.
      const platform::DecimalNumber v = platform::read_decimal(std::string_view(arg).substr(i, 2));
      i += v.length;
      d.HeadingNumbers[++k] = static_cast<int>(v.value);
      if (i < arg.size() && arg[i] == ',') break;
    }
    // Nine levels have numbers: a tenth is reported, not dropped quietly.
    if (k == 9) {
      while (i < arg.size() && (arg[i] == ' ' || arg[i] == '.')) ++i;
      if (i < arg.size() && IsDigitChar(arg[i]))
        ReportError(c.run, MessageId::kTooManyHeadingNumbers);
    }
    if (k > 0) {
      for (int j = k + 1; j <= 9; ++j) d.HeadingNumbers[j] = 0;
      d.HeadingLevel = k;
    }
  }
  const std::string cmd = UpperAscii(c.line.substr(1, 2));
  d.NumbersJustSet = cmd == "CN" || cmd == "P#";
}

void CmdTabStep(Cmd& c) {
  int32_t n = 0;
  if (!ReadNumber(c.run, c.line, n)) return;
  if (n <= 0) {
    // A column mark 0 wide would drop every typed indentation of a proportional font.
    const std::string cmd = UpperAscii(c.line.substr(1, 2));
    ReportError(c.run, MessageId::kDotCommandValueNotPositive, {cmd});
    c.d.CopyLine = false;
    return;
  }
  if (n < 10) n *= 10;
  c.d.IndentScale = n;
  c.run.Layout.TabStep = n;
  SetColumnWidth(c.d.ColumnWidth, n, c.d.Widths);
}

// The argument of the ".FI" line that the reader has just finished, as its bytes stand in a
// WordStar document: the reader clears bit 7 of every plain byte (WordStar's soft-format bit),
// which a dot line never carries, so a name with letters above 127 is only whole here. Empty
// when the line cannot be found in the input as the decoded one.
std::string IncludeNameAsWritten(const FormatRun& run, const std::string& decoded) {
  const ReaderState& r = run.Reader;
  if (r.InputMode != InputReading::kWordStar || run.Dot.MacroExpanding || r.InputPos == 0 ||
      r.InputPos > r.Input.size())
    return {};
  const InputSource& in = r.Input;
  std::size_t end = r.InputPos - 1;  // the CR (or bare LF) that ended the line
  if (!in.Kept(end)) return {};
  if ((in.Peek(end) & 0x7F) != kCarriageReturn && (in.Peek(end) & 0x7F) != kLineFeed) return {};
  std::size_t start = end;
  while (start > 0 && in.Kept(start - 1) && (in.Peek(start - 1) & 0x7F) != kLineFeed) --start;
  if (start > 0 && !in.Kept(start - 1)) return {};  // longer than any dot line
  std::string line;
  for (std::size_t i = start; i < end; ++i) {
    const uint8_t b = static_cast<uint8_t>(in.Peek(i));
    if ((b & 0x7F) == kEscape && i + 2 < end) {  // an extended character: ESC, character, FS
      line += static_cast<char>(in.Peek(i + 1));
      i += 2;
    } else if (b < 0x20) {
      return {};  // blocks and controls: not a line the decoded name can be matched against
    } else {
      line += static_cast<char>(b);
    }
  }
  std::string name = ReadTextArgument(line);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  // The same name once bit 7 is cleared and the controls that clearing made are left out.
  const auto plain = [](const std::string& text) {
    std::string out;
    for (char ch : text)
      if ((ch & 0x7F) >= 0x20) out += static_cast<char>(ch & 0x7F);
    return out;
  };
  return plain(name) == plain(decoded) ? name : std::string();
}

void CmdFI(Cmd& c) {
  std::string name = ReadTextArgument(c.line);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  IncludeFile(c.run, name, IncludeNameAsWritten(c.run, name), true);
  c.d.CopyLine = false;  // the included file's dot lines used the flag meanwhile
}

void CmdPE(Cmd& c) {
  const bool copy = c.d.CopyLine;
  IncludeFile(c.run, "*.FUN");
  c.d.CopyLine = copy;
}

void CmdNotes(Cmd& c, int form) {
  FormatRun& run = c.run;
  run.Dotline.Start(c.line);
  run.Dotline.Position = 3;
  NotesControlInput in;
  in.TextLineWidth = run.Streams[OutputStream::kText].RightMargin;
  in.HyphenationZone = run.Streams[OutputStream::kText].ZoneWidth;
  in.CurrentSlotFont = c.d.FontSlots[c.d.CurrentSlot];
  in.NormalFont = run.Settings.NormalFont;
  in.NotesFileName = run.Run.NotesName;
  NotesControl(form, run.Dotline, run.Writer, run.Notes, run.Pages, in, run.Messages);
  LineStream& n = run.Streams[OutputStream::kNotes];
  n.RightMargin = run.Notes.LineWidth;
  n.ZoneWidth = std::max(0, run.Notes.LineWidth - run.Notes.ZoneStart);
  if (run.Messages.AbortRequested.load()) run.Run.Stop = true;
}
void CmdFU(Cmd& c) { CmdNotes(c, 1); }
void CmdFF(Cmd& c) { CmdNotes(c, 0); }

void CmdFG(Cmd& c) { c.d.GraphicsLines = ReadSwitchArgument(c.line); }

void CmdFN(Cmd& c) {
  int32_t n = 0;
  if (ReadNumber(c.run, c.line, n)) c.run.Notes.FootnoteNumber = n;
}

void CmdGF(Cmd& c) { c.run.Headings.HeadingsTemplateName = ReadTextArgument(c.line); }

void CmdGS(Cmd& c) {
  int32_t n = 0;
  if (ReadNumber(c.run, c.line, n)) c.d.GraphicsSize = n;
}

// The page engine draws the character as the picture; the line has to be counted with the
// picture's width now, or lines holding it would run past the margin when printed.
void CmdGraphicsChar(Cmd& c) {
  const GraphicsCharDefinition def = ParseGraphicsCharLine(c.line, c.d.Command);
  if (!def.Valid) return;
  const int32_t dpi =
      c.run.Printer->PrinterDpi > 0 ? c.run.Printer->PrinterDpi : c.run.Run.ColumnUnit * 10;
  GraphicsLoadError why;
  switch (DefineGraphicsChar(c.d.GraphicsChars, def, c.run.Files, dpi, c.d.GraphicsSize, &why)) {
    case GraphicsCharOutcome::kTableFull:
      ReportError(c.run, MessageId::kTooManyGraphicsCharacters,
                  {std::string(1, static_cast<char>(def.Char))});
      break;
    case GraphicsCharOutcome::kNotLoaded:
      if (why.Kind == GraphicsLoadFailure::kFolder)
        ReportError(c.run, MessageId::kGraphicsFileIsFolder, {def.FileName});
      else if (why.Kind == GraphicsLoadFailure::kNotGraphics)
        ReportError(c.run, MessageId::kGraphicsFileOfAnotherKind, {def.FileName});
      else
        ReportError(c.run, MessageId::kGraphicsFileUnusable, {def.FileName, why.Text});
      break;
    default:
      break;
  }
}

void CmdGU(Cmd& c) {
  int32_t n = 0;
  if (!ReadNumber(c.run, c.line, n)) return;
  const int32_t cols = RightMarginColumns(c.run) + (n - c.d.Gutter);
  c.d.Gutter = n;
  SetRightMarginColumns(c.run, cols);
}

void CmdHN(Cmd& c) {
  int32_t n = 0;
  if (!ReadNumber(c.run, c.line, n)) return;
  c.d.MinimumUnhyphenated = n;
  c.run.Layout.MinUnhyphenated = static_cast<uint8_t>(std::clamp(n, 0, 255));
}

void CmdHT(Cmd& c) {
  c.d.SavedCondition = c.d.ConditionalOutput;
  c.d.ConditionalOutput = false;
  c.d.CopyLine = false;
}

void CmdHY(Cmd& c) {
  DotState& d = c.d;
  const std::string arg = UpperAscii(ReadTextArgument(c.line));
  if (arg == "OFF" || arg == "NO") {
    d.SavedHyphenationMode = d.HyphenationMode;
    d.HyphenationMode = 3;
  } else if (arg == "ON") {
    d.HyphenationMode = d.SavedHyphenationMode;
  } else if (arg == "GERMAN") {
    d.HyphenationMode = 0;
  } else if (arg == "MANUAL" || arg == "HAND") {
    d.SavedHyphenationMode = d.HyphenationMode;
    d.HyphenationMode = 2;
  } else if (arg == "TEX") {
    d.HyphenationMode = 4;
  } else if (HasExtension(arg, "TEX")) {  // by its own name: a folder "de.tex.d/" is none
    d.HyphenationMode = 4;
    if (c.run.Hyphenator) c.run.Hyphenator->LoadNamedPatterns(c.run, ReadTextArgument(c.line));
  } else {
    d.ConditionalOutput = d.SavedCondition;
  }
  c.run.Layout.HyphenationMode = static_cast<uint8_t>(d.HyphenationMode);
}

void CmdIC(Cmd& c) {
  FormatRun& run = c.run;
  if (c.line.size() <= 3) return;
  run.Dotline.Start(c.line);
  run.Dotline.Position = 3;
  if (OpenIndexVolume(run.Dotline, run.IndexVolumes, run.Run.IndexName, run.Run.IndexScan,
                      run.Messages)) {
    const int v = run.IndexVolumes.Count - 1;
    if (v >= 0 && v < 4) {
      c.d.IndexRecording[v] = false;
      c.d.IndexText[v].clear();
      c.d.IndexCapital[v] = false;
      c.d.IndexEntries[v] = 0;
    }
  }
  if (run.Messages.AbortRequested.load()) run.Run.Stop = true;
}

// One index entry line to each selected volume.
void WriteIndexEntry(Cmd& c, bool turned) {
  FormatRun& run = c.run;
  IndexVolumes& iv = run.IndexVolumes;
  if (!iv.Open || iv.Count == 0) return;
  std::string e = c.line.size() > 3 ? c.line.substr(3) : std::string();
  bool capital = false;
  while (!e.empty() && e.front() == ' ') e.erase(e.begin());
  if (!e.empty() && e.front() == '+') {
    capital = true;
    e.erase(e.begin());
  }
  while (!e.empty() && e.front() == ' ') e.erase(e.begin());
  std::array<bool, 4> selected{};
  size_t i = 0;
  while (i < e.size()) {
    const size_t pos = iv.Chars.find(e[i]);
    if (pos == std::string::npos || pos >= 4) break;
    selected[pos] = true;
    ++i;
  }
  e = e.substr(i);
  if (std::none_of(selected.begin(), selected.end(), [](bool b) { return b; })) selected[0] = true;
  if (turned) {
    const size_t blank = e.rfind(' ');
    if (blank != std::string::npos) e = e.substr(blank + 1) + " " + e.substr(0, blank);
  }
  // The index builder reads "<entry>*<flag><page>": the entry comes first.
  std::string out;
  for (char ch : e) {
    const uint8_t u = static_cast<uint8_t>(ch);
    if (u >= 128) {
      out += static_cast<char>(kEscape);
      out += ch;
      out += static_cast<char>(kEscapeEnd);
    } else {
      out += ch;
    }
  }
  out += '*';
  out += capital ? 'N' : 'n';
  // Behind entries of the text that still wait for their pages, so that the order stays.
  PendingIndexMark entry;
  entry.Resolved = true;
  entry.Page = run.Pages.Streams[OutputStream::kText].PageCount;
  entry.FromDotLine = true;
  NoteSourceOffset(run, entry);
  entry.Number = ++c.d.LastIndexMark;
  for (int v = 0; v < iv.Count && v < kMaxIndexVolumes; ++v) {
    if (!selected[v] || !iv.Files[v].IsOpen()) continue;
    entry.Lines[v] = out;
    ++c.d.IndexEntries[v];
  }
  c.d.PendingIndexMarks.push_back(std::move(entry));
  WriteResolvedIndexMarks(run);
}
void CmdIN(Cmd& c) { WriteIndexEntry(c, false); }
void CmdIT(Cmd& c) { WriteIndexEntry(c, true); }

void LineHeightCommand(Cmd& c, int first, int last) {
  int32_t n = 0;
  if (!ReadNumber(c.run, c.line, n)) return;
  const int v = NormaliseLineHeight(c.run, n);
  for (int slot = first; slot <= last; ++slot) c.d.TypedHeights[slot] = n;
  for (int slot = first; slot <= last; ++slot) LineHeight(c.run, slot) = static_cast<uint8_t>(v);
  if (first == 0 && v != n) {
    // The normalised height replaces the typed line.
    c.d.CopyLine = false;
    for (int slot = first; slot <= last; ++slot) c.d.PendingHeights[slot] = v;
  }
}
void CmdLH(Cmd& c) { LineHeightCommand(c, 0, 2); }
void CmdHH(Cmd& c) { LineHeightCommand(c, 0, 0); }
void CmdEH(Cmd& c) { LineHeightCommand(c, 1, 1); }
void CmdSH(Cmd& c) {
  if (c.line.size() >= 4 && Upper(c.line[3]) >= 'A' && Upper(c.line[3]) <= 'Z') return;
  LineHeightCommand(c, 2, 2);
}

void CmdLM(Cmd& c) {
  int32_t n = 0;
  if (!ReadNumber(c.run, c.line, n)) return;
  DotState& d = c.d;
  d.LeftMargin = std::clamp(Apply(d.SignMode, d.LeftMargin, n, n - 1), 0, kMaxMarginColumns);
  if (!d.ParagraphMarginSet) d.ParagraphMargin = d.LeftMargin;
}

void CmdPM(Cmd& c) {
  int32_t n = 0;
  if (!ReadNumber(c.run, c.line, n)) return;
  c.d.ParagraphMargin =
      std::clamp(Apply(c.d.SignMode, c.d.ParagraphMargin, n, n - 1), 0, kMaxMarginColumns);
  // A margin of 0 marks no paragraph start of its own: it follows the left margin again.
  c.d.ParagraphMarginSet = c.d.ParagraphMargin != 0;
}

void PageGeometry(Cmd& c, int32_t LayoutValues::*field) {
  int32_t n = 0;
  if (!ReadNumber(c.run, c.line, n)) return;
  LayoutValues& layout = c.run.Layout;
  PageState& pages = c.run.Pages;
  const std::int32_t before = layout.PageLimit;
  layout.*field = n;
  ComputePageLimit(layout);
  const StreamPages& text = pages.Streams[OutputStream::kText];
  if (text.LinesOnPage <= 1) {  // nothing placed on this page yet: all of it counts at once
    pages.PageLimit = layout.PageLimit;
    pages.NextPageLimit.reset();
    return;
  }
  // A page that holds lines keeps its top, so a top margin waits for the next page; a length
  // or bottom margin moves the page's end at once, and a page already past it ends here.
  if (field == &LayoutValues::TopMargin) {
    pages.NextPageLimit = layout.PageLimit;
    return;
  }
  pages.PageLimit += layout.PageLimit - before;
  if (pages.NextPageLimit) pages.NextPageLimit = layout.PageLimit;
  if (text.PagePosition >= pages.PageLimit) c.d.NewPageRequest = true;
}
void CmdMB(Cmd& c) { PageGeometry(c, &LayoutValues::BottomMargin); }
void CmdMT(Cmd& c) { PageGeometry(c, &LayoutValues::TopMargin); }
void CmdPL(Cmd& c) { PageGeometry(c, &LayoutValues::PageLength); }

void CmdMD(Cmd& c) {
  int32_t n = 0;
  if (ReadNumber(c.run, c.line, n)) c.d.MdValue = n;
}

void CmdPA(Cmd& c) {
  if (c.d.HeadingInProgress) {
    c.d.CopyLine = false;
    return;
  }
  if (c.run.Pages.Streams[OutputStream::kText].PagePosition > 0) c.d.NewPageRequest = true;
}

void CmdPN(Cmd& c) {
  int32_t n = 0;
  if (!ReadNumber(c.run, c.line, n)) return;
  if (!c.run.Dotline.NumberOmitted) c.run.Pages.Streams[OutputStream::kText].PageCount = n;
}

void CmdSaveRestoreFonts(Cmd& c) {
  if (UpperAscii(c.line).find("FONT") == std::string::npos) return;
  if (Upper(c.line[1]) == 'S') {
    c.d.SavedFontSlots = c.d.FontSlots;
  } else {
    for (int slot = 0; slot < 4; ++slot) SetFontSlot(c.run, slot, c.d.SavedFontSlots[slot]);
    SelectFontSlot(c.run);
  }
}

uint8_t FontArgument(Cmd& c) {
  c.run.Dotline.Start(c.line);
  c.run.Dotline.Position = 3;
  return ReadFontArgument(c.run.Dotline, c.run.Settings, c.d.FontSlots[0]);
}

void CmdAF(Cmd& c) { c.d.AlternateFont = FontArgument(c); }
void CmdSB(Cmd& c) { SetFontSlot(c.run, 1, FontArgument(c)); }
void CmdSY(Cmd& c) { SetFontSlot(c.run, 2, FontArgument(c)); }
void CmdSX(Cmd& c) { SetFontSlot(c.run, 3, FontArgument(c)); }
void CmdSF(Cmd& c) {
  const uint8_t f = FontArgument(c);
  c.d.NormalFont = f;
  SetFontSlot(c.run, 0, f);
  const std::string cmd = UpperAscii(c.line.substr(1, 2));
  if (cmd != "SF") return;
  const std::string fontName = FontNumberToSpec(f);
  // Fonts.ini generated the italic and bold variants of this font.
  if (!fontName.empty() && f >= 1 && f <= kFontCount && c.run.AutoVariants &&
      (*c.run.AutoVariants)[f - 1]) {
    SetFontSlot(c.run, 2, FontCharToNumber(fontName[0], '\''));
    SetFontSlot(c.run, 1, FontCharToNumber(fontName[0], '"'));
    SetFontSlot(c.run, 3, FontCharToNumber(fontName[0], '&'));
  }
  if (c.run.Settings.LineHeightRefersToNormalFont) {
    for (int slot = 0; slot < 3; ++slot) {
      const int v = NormaliseLineHeight(c.run, c.d.TypedHeights[slot]);
      LineHeight(c.run, slot) = static_cast<uint8_t>(v);
      c.d.PendingHeights[slot] = v;
    }
  }
}

// ".LI" with a corner and a partition character draws boxes from those characters; ".LI"
// alone ends it.
void CmdLI(Cmd& c) {
  c.run.Dotline.Start(c.line);
  c.run.Dotline.Position = 3;
  SwitchFrameMode(c.run.Dotline, c.run.Writer.Frame);
}

void CmdEPSwitch(Cmd& c) {
  c.d.ParagraphNumbering = ReadSwitchArgument(c.line);
  c.run.Writer.ParagraphCounting = c.d.ParagraphNumbering ? 1 : 0;
}

// The printed file an index scan reads holds every character above 127 in its ESC pair,
// whatever the document's ".WI" or ".IB" said: read plain, the pair would be taken apart.
void SetInputMode(Cmd& c, InputReading mode) {
  if (!c.run.Run.PrintedPages) c.run.Reader.InputMode = mode;
}
void CmdWI(Cmd& c) { SetInputMode(c, InputReading::kWindows); }
void CmdIB(Cmd& c) { SetInputMode(c, InputReading::kIbm); }
void CmdSC(Cmd& c) { ReadCharArgument(c.line, c.run.Reader.ColumnChar); }
void CmdPC(Cmd& c) { ReadCharArgument(c.line, c.run.Reader.ControlPrefix); }

void CmdBM(Cmd& c) {
  FormatRun& run = c.run;
  WordList words;
  SplitLineIntoWords(ReadTextArgument(c.line), words, 0);
  uint8_t alignment = 0;
  std::string typed;
  if (!ReadBmWords(words, alignment, typed)) return;
  std::shared_ptr<const platform::Bitmap> picture;
  GraphicsLoadError why;
  const bool loaded = LoadGraphicsFile(picture, typed, run.Files, &why);
  if (why.Kind == GraphicsLoadFailure::kFolder) {
    ReportError(run, MessageId::kGraphicsFileIsFolder, {typed});
    return;
  }
  if (why.Kind == GraphicsLoadFailure::kNotGraphics) {
    ReportError(run, MessageId::kGraphicsFileOfAnotherKind, {typed});
    return;
  }
  if (!loaded && why.Kind != GraphicsLoadFailure::kUnreadable) {
    ReportError(run, MessageId::kGraphicsFileNotFoundNoLines, {typed});
    return;
  }
  if (!c.d.GraphicsLines) return;
  const double width_inches = RightMarginColumns(run) * 0.1 * c.d.BitmapWidth / 100.0;
  if (!loaded || picture->width <= 0 || width_inches <= 0) {
    ReportError(run, MessageId::kGraphicsFileNotInterpreted, {typed});
    return;
  }
  const double height_inches = picture->height * width_inches / picture->width;
  StreamPages& page = run.Pages.Streams[OutputStream::kText];
  const int slot1 = page.LineHeights[1] > 0 ? page.LineHeights[1] : 8;
  const double lines = height_inches * 48.0 / slot1;
  if (!(lines < 1000)) {  // a picture taller than a long page is no picture for a page
    ReportError(run, MessageId::kGraphicsFileNotInterpreted, {typed});
    return;
  }
  const int k = static_cast<int>(std::nearbyint(lines)) + 1;
  // The page engine puts the picture's top 1.3 lines of slot 0 above the position of this
  // line, and the picture reaches down from there. The room goes around the line accordingly:
  // enough of it above for those 1.3 lines, the rest below for the picture, so that the
  // picture covers neither the text before it nor the text after it.
  const int slot0 = page.LineHeights[0] > 0 ? page.LineHeights[0] : 8;
  const double lift = 1.3 * slot0 / slot1;
  const int above = static_cast<int>(std::ceil(lift));
  const int below = std::max({0, k - above, static_cast<int>(std::ceil(lines - lift))});
  const int room = above + below;
  if (page.PagePosition + (room - 1) * page.LineHeights[0] > run.Pages.PageLimit)
    StartNewPage(run.Pages, OutputStream::kText);
  auto write_line = [&run](const std::string& text) {
    for (char ch : text) EmitChar(run, static_cast<uint8_t>(ch));
    EmitChar(run, kCarriageReturn);
    EmitChar(run, kLineFeed);
  };
  write_line(".CP" + std::to_string(room + 1));
  for (int i = 0; i <= room && !run.Run.Stop; ++i) {
    if (i == above) write_line(c.line);
    if (i == room) break;
    write_line("");
    AdvanceLineBy(run, 0);
  }
  c.d.CopyLine = false;  // written above, inside its room
}

const DotCommandRow kDotCommands[] = {
    {{"AW"}, CmdAW},
    {{"BA", "BD"}, CmdBA},
    {{"BE"}, CmdBE},
    {{"BM"}, CmdBM},
    {{"BS", "RF", "RM"}, CmdRightMargin},
    {{"BV", "MN"}, CmdMarginNotes},
    {{"BW"}, CmdBW},
    {{"CP"}, CmdCP},
    {{"CN", "LG", "P#"}, CmdHeadingNumbers},
    {{"DE", "TS"}, CmdTabStep},
    {{"EP"}, CmdEPSwitch},
    {{"FI"}, CmdFI},
    {{"PE"}, CmdPE},
    {{"FU"}, CmdFU},
    {{"FF"}, CmdFF},
    {{"FG"}, CmdFG},
    {{"FN"}, CmdFN},
    {{"GF", "HF"}, CmdGF},
    {{"GR", "BT"}, CmdGraphicsChar},
    {{"GS"}, CmdGS},
    {{"GU"}, CmdGU},
    {{"HN"}, CmdHN},
    {{"HT"}, CmdHT},
    {{"HY"}, CmdHY},
    {{"IC", "IZ", "ST"}, CmdIC},
    {{"IN", "IX", "SW"}, CmdIN},
    {{"IT", "IV", "SV"}, CmdIT},
    {{"LI"}, CmdLI},
    {{"LH"}, CmdLH},
    {{"HH"}, CmdHH},
    {{"EH"}, CmdEH},
    {{"SH"}, CmdSH},
    {{"LM"}, CmdLM},
    {{"PM"}, CmdPM},
    {{"MB"}, CmdMB},
    {{"MT"}, CmdMT},
    {{"PL"}, CmdPL},
    {{"MD"}, CmdMD},
    {{"PA"}, CmdPA},
    {{"PN"}, CmdPN},
    {{"S:", "R:"}, CmdSaveRestoreFonts},
    {{"AF", "SA"}, CmdAF},
    {{"SB"}, CmdSB},
    {{"SY"}, CmdSY},
    {{"SX"}, CmdSX},
    {{"SF", "SN"}, CmdSF},
    {{"WI"}, CmdWI},
    {{"IB"}, CmdIB},
    {{"SC"}, CmdSC},
    {{"PC"}, CmdPC},
};

const DotCommandRow* FindCommand(const std::string& word) {
  for (const DotCommandRow& row : kDotCommands)
    for (const char* w : row.words)
      if (w && word == w) return &row;
  return nullptr;
}

}  // namespace

namespace {
std::string DotCommandWord(const std::string& line) {
  return line.size() >= 3 ? UpperAscii(line.substr(1, 2))
                          : UpperAscii(line.substr(std::min<size_t>(1, line.size())));
}
}  // namespace

InputReading InputModeOfDotLine(const std::string& line, InputReading mode) {
  const DotCommandRow* row = FindCommand(DotCommandWord(line));
  if (row && row->handler == CmdWI) return InputReading::kWindows;
  if (row && row->handler == CmdIB) return InputReading::kIbm;
  return mode;
}

void InterpretDotCommand(FormatRun& run, const std::string& line) {
  DotState& d = run.Dot;
  d.CopyLine = d.ConditionalOutput;
  const std::string word = DotCommandWord(line);
  if (word == "IF") {
    d.ConditionalOutput = EvaluateCondition(run, ReadTextArgument(line));
    d.CopyLine = false;
    return;
  }
  if (word == "EL") {
    d.ConditionalOutput = !d.ConditionalOutput;
    d.CopyLine = false;
    return;
  }
  if (word == "EN") {
    d.ConditionalOutput = true;
    d.CopyLine = false;
    return;
  }
  if (!d.ConditionalOutput) {
    // ".HY" with an argument it does not know ends the suppression that ".HT" began.
    if (word == "HY") {
      const std::string arg = UpperAscii(ReadTextArgument(line));
      static const char* kKnown[] = {"OFF", "NO", "ON", "GERMAN", "MANUAL", "HAND", "TEX"};
      const bool known = std::any_of(std::begin(kKnown), std::end(kKnown),
                                     [&arg](const char* k) { return arg == k; }) ||
                         HasExtension(arg, "TEX");
      if (!known) d.ConditionalOutput = d.SavedCondition;
    }
    return;
  }
  const DotCommandRow* row = FindCommand(word);
  if (!row) return;  // a pass-through command for the page engine
  run.Dotline.Start(line);
  Cmd c{run, line, d};
  row->handler(c);
}

}  // namespace tavrel
