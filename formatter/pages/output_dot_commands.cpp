/*
 * Carries out the dot command lines met while pages are output, changing the run's page state:
 * margins, line heights, fonts, justification, headers and footers, page breaks.
 * ApplyOutputDotCommand reads each line's two command letters, its argument and any number into a
 * DotLine. It then looks the letters up in one of three tables, chosen by whether a number follows
 * them. Every line is also handed to ApplyHeaderFooterLine, which stores .H and .F lines into the
 * even-page and odd-page sets. Rows are marked for both outputs, printer only or preview only.
 * Page breaks are only flagged in NewPageRequested, never made here.
 */
#include "formatter/pages/output_dot_commands.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "formatter/common/bilingual_texts.h"
#include "formatter/common/font_numbers.h"
#include "formatter/common/formatted_file.h"
#include "formatter/common/messages.h"
#include "formatter/common/picture_files.h"
#include "formatter/common/text_services.h"
#include "formatter/pages/line_drawing.h"
#include "formatter/pages/output_pictures.h"
#include "formatter/pages/page_engine.h"
#include "formatter/pages/preview_window.h"
#include "platform/text.h"

namespace tavrel {

namespace {

// Which output a row applies to: PrinterOnly rows are skipped in preview and PreviewOnly rows are
// skipped when printing.
enum class Mode { Both, PrinterOnly, PreviewOnly };

// What a command row gets: the run, the whole line, the argument (from the fourth
// character, leading blanks skipped) and, for numeric rows, the value.
struct DotLine {
  std::string_view Line;
  std::string Command;  // upper-cased
  std::string Argument;
  // Already signed: a leading minus has been applied. Stays 0 for rows that take no number.
  std::int32_t Value = 0;
};

using RowAction = void (*)(PageRun&, const DotLine&);

// A row of one of the three tables below; FindRow returns the first row whose Command equals the
// upper-cased letters.
struct CommandRow {
  const char* Command;
  Mode Where;
  RowAction Apply;
};

// Gives '\0' past the end, so lines shorter than the index asked for are read without bounds
// checks at each call.
char At(std::string_view s, std::size_t i) { return i < s.size() ? s[i] : '\0'; }
char UpperAt(std::string_view s, std::size_t i) { return platform::ascii_upper(At(s, i)); }

// Converts a count of columns to printer dots, e.g. 7 columns at a ColumnUnit of 12.4 give 86.8,
// rounded to 87.
std::int32_t Dots(const PageRun& run, std::int32_t columns) {
  return static_cast<std::int32_t>(std::nearbyint(columns * run.Device.ColumnUnit));
}

// A one-digit value counts tens, so 8 becomes 80 while 25 stays 25; any value below 10, negative
// ones too, is multiplied by ten.
std::int32_t TabPercent(std::int32_t value) { return value < 10 ? value * 10 : value; }

// The widths of the current font depend on the tab width (column width of box characters).
void Remeasure(PageRun& run) { SelectFontNumber(run, run.State.CurrentFont); }

// Letter and variant: the first two characters of the argument (".SFC" and ".SF C" alike).
std::uint8_t FontFromArgument(const DotLine& d) {
  return FontCharToNumber(At(d.Argument, 0), At(d.Argument, 1));
}

void SetSlotFont(PageRun& run, std::size_t slot, std::uint8_t font) {
  TDruckVar& st = run.State;
  // FontCharToNumber gives 0 for a letter that names no font, so such a command leaves the slot
  // unchanged.
  if (font == 0) return;  // not a font letter
  st.FontSlots[slot] = font;
  // The widths are reloaded only for the slot in use, and not while a special print mode has its
  // own font.
  if (st.CurrentSlot == slot && st.SpecialMode == SpecialPrint::kNone) SelectFont(run);
}

void RequestNewPage(PageRun& run) {
  // Before the first page has started nothing is flagged, since the next line opens a page anyway.
  if (run.State.PageStarted) run.State.NewPageRequested = true;
}

// A page length or bottom margin given inside a page moves the page's end at once: a page
// whose lines already reach it ends before the next line, as the formatting ended it.
void EndPageWhenFull(PageRun& run) {
  // Example: with V at 900 and a new page length giving a usable height of 880, the flag is set
  // and the current page ends before the next line.
  if (run.State.V >= UsableTextHeight(run.State)) RequestNewPage(run);
}

// ---- numeric table ----------------------------------------------------------------------

const CommandRow kNumericRows[] = {
    {"BS", Mode::Both,
     [](PageRun& r, const DotLine& d) {
       // BS and RM set both the justification and the centring margin; RF below moves only the
       // justification margin.
       r.State.JustifyMargin = r.State.CentreMargin = Dots(r, d.Value);
     }},
    {"RM", Mode::Both,
     [](PageRun& r, const DotLine& d) {
       r.State.JustifyMargin = r.State.CentreMargin = Dots(r, d.Value);
     }},
    {"RF", Mode::Both,
     [](PageRun& r, const DotLine& d) { r.State.JustifyMargin = Dots(r, d.Value); }},
    {"LS", Mode::Both, [](PageRun& r, const DotLine& d) { r.State.LineWidthSingle = d.Value; }},
    {"LB", Mode::Both, [](PageRun& r, const DotLine& d) { r.State.LineWidthDouble = d.Value; }},
    {"LW", Mode::Both, [](PageRun& r, const DotLine& d) { r.State.LineWidthDouble = d.Value; }},
    {"BW", Mode::Both, [](PageRun& r, const DotLine& d) { r.State.PictureWidthPercent = d.Value; }},
    {"CP", Mode::Both,
     [](PageRun& r, const DotLine& d) {
       // Conditional page: the last of n lines starts (n-1) line heights below V. Example: V 100,
       // n 3, line height 40 gives 180; a usable height of 180 or less breaks the page.
       const double needed = r.State.V + (static_cast<double>(d.Value) - 1) * r.State.LineHeight[0];
       if (needed >= UsableTextHeight(r.State)) RequestNewPage(r);
     }},
    {"DE", Mode::Both,
     [](PageRun& r, const DotLine& d) {
       // The tab width changes the widths of box characters, so the current font is measured again
       // after it.
       r.State.TabWidth = TabPercent(d.Value);
       Remeasure(r);
     }},
    {"TS", Mode::Both,
     [](PageRun& r, const DotLine& d) {
       r.State.TabWidth = TabPercent(d.Value);
       Remeasure(r);
     }},
    {"FM", Mode::Both, [](PageRun& r, const DotLine& d) { r.State.FM = d.Value; }},
    {"FH", Mode::Both, [](PageRun& r, const DotLine& d) { r.State.FooterLineHeight = d.Value; }},
    {"GS", Mode::Both, [](PageRun& r, const DotLine& d) { r.State.GraphicsDpi = d.Value; }},
    {"MH", Mode::Both, [](PageRun& r, const DotLine& d) { r.State.HeaderLineHeight = d.Value; }},
    {"HM", Mode::Both, [](PageRun& r, const DotLine& d) { r.State.HM = d.Value; }},
    {"LH", Mode::Both,
     [](PageRun& r, const DotLine& d) {
       // LH sets all three line heights; HH, EH and SH below set only one of them each.
       r.State.LineHeight = {d.Value, d.Value, d.Value};
     }},
    {"HH", Mode::Both, [](PageRun& r, const DotLine& d) { r.State.LineHeight[0] = d.Value; }},
    {"EH", Mode::Both, [](PageRun& r, const DotLine& d) { r.State.LineHeight[1] = d.Value; }},
    {"SH", Mode::Both, [](PageRun& r, const DotLine& d) { r.State.LineHeight[2] = d.Value; }},
    {"MB", Mode::Both,
     [](PageRun& r, const DotLine& d) {
       r.State.MB = d.Value;
       EndPageWhenFull(r);
     }},
    {"MD", Mode::Both, [](PageRun&, const DotLine&) {}},
    {"MT", Mode::Both,
     [](PageRun& r, const DotLine& d) {
       // The lines of a page in progress keep their places: the margin moves from the next.
       (r.State.PageStarted ? r.State.NextMT : r.State.MT) = d.Value;
     }},
    {"PC", Mode::Both,
     [](PageRun& r, const DotLine& d) {
       r.State.PageNumberColumn = d.Value;
       RebuildDefaultFooter(r.State);
     }},
    {"PL", Mode::Both,
     [](PageRun& r, const DotLine& d) {
       r.State.PL = d.Value;
       EndPageWhenFull(r);
     }},
    {"PN", Mode::Both, [](PageRun& r, const DotLine& d) { r.State.PageNumber = d.Value; }},
    {"PO", Mode::Both,
     [](PageRun& r, const DotLine& d) {
       // The character after the command letters picks the pages: .POL12 or .POE12 sets only the
       // even offset, .POR12 or .POO12 only the odd one, and .PO 12 sets both.
       const char c = UpperAt(d.Line, 3);
       if (c != 'R' && c != 'O') r.State.POEven = d.Value;
       if (c != 'L' && c != 'E') r.State.POOdd = d.Value;
     }},
    {"OC", Mode::Both, [](PageRun& r, const DotLine& d) { r.State.Centring = d.Value == 1; }},
    {"UJ", Mode::Both,
     [](PageRun& r, const DotLine& d) {
       // Any value other than 0 or 1 leaves justification as it was.
       if (d.Value == 1) r.State.Justify = true;
       if (d.Value == 0) r.State.Justify = false;
     }},
    {"SR", Mode::Both, [](PageRun& r, const DotLine& d) { r.State.SuperShift = d.Value; }},
};

// ---- command table (no number) ----------------------------------------------------------

void PdfValue(PageRun& r, const DotLine& d) {
  // Printer-only rows, so the preview never records these document properties.
  if (d.Argument.empty()) {
    r.PdfCapture = d.Command;  // the next text line becomes the value
    return;
  }
  if (d.Command == "AU") r.Ctx->PdfAuthor = d.Argument;
  if (d.Command == "TI") r.Ctx->PdfTitle = d.Argument;
  if (d.Command == "KY") r.Ctx->PdfKeywords = d.Argument;
  if (d.Command == "SU") r.Ctx->PdfSubject = d.Argument;
}

// Read as the formatting run read it, so that the character has the width the line was set for.
void GraphicsChar(PageRun& r, const DotLine& d) {
  // Rows GR and BT both come here; an invalid definition line is ignored without a message.
  const GraphicsCharDefinition def = ParseGraphicsCharLine(d.Line, d.Command);
  if (def.Valid) DefineGraphicsChar(r, def.Char, def.FileName);
}

void BmPicture(PageRun& r, const DotLine& d) {
  WordList words;
  SplitLineIntoWords(d.Argument, words, 0);
  std::uint8_t alignment = 0;
  std::string file;
  // The words are always read, but the picture is drawn only on a page that is being drawn, not on
  // one that is only counted.
  if (ReadBmWords(words, alignment, file) && r.State.PageDrawn)
    DrawBmPicture(r, file, static_cast<BmAlignment>(alignment));
}

void JustifyWord(PageRun& r, const DotLine& d) {
  const std::string a = MakeUpperCase(d.Argument);
  // An argument starting with OFF, AUS or 0, in any case, turns justification off; any other
  // argument, even an empty one, turns it on. SavedJustify is set as well, so a later ListMode end
  // restores the same value.
  const bool off = a.rfind("OFF", 0) == 0 || a.rfind("AUS", 0) == 0 || a.rfind("0", 0) == 0;
  r.State.Justify = r.State.SavedJustify = !off;
}

void Landscape(PageRun& r, const DotLine& d) {
  // PR acts only with the argument OR=L exactly, in any case. Landscape is only ever switched on
  // here, once per preview window, and the run's scale is then computed again.
  if (d.Command == "PR" && MakeUpperCase(d.Argument) != "OR=L") return;
  PreviewWindow* win = r.Ctx->Preview;
  if (!win || win->Landscape()) return;
  win->SetLandscape(true);
  r.Landscape = true;
  ComputeRunScale(r);
}

void SaveState(PageRun& r, const DotLine& d) {
  // The whole line is searched, so .S: FONT LINE saves both the font slots and the line heights.
  const std::string u = MakeUpperCase(d.Line);
  if (u.find("FONT") != std::string::npos) r.State.SavedFontSlots = r.State.FontSlots;
  if (u.find("LINE") != std::string::npos) r.State.SavedLineHeight = r.State.LineHeight;
}

void RestoreState(PageRun& r, const DotLine& d) {
  const std::string u = MakeUpperCase(d.Line);
  if (u.find("FONT") != std::string::npos) {
    // Restoring the slots reselects the current font, unless a special print mode is active.
    r.State.FontSlots = r.State.SavedFontSlots;
    if (r.State.SpecialMode == SpecialPrint::kNone) SelectFont(r);
  }
  if (u.find("LINE") != std::string::npos) r.State.LineHeight = r.State.SavedLineHeight;
}

void NormalFont(PageRun& r, const DotLine& d) {
  const std::uint8_t font = FontFromArgument(d);
  if (font == 0) return;
  TDruckVar& st = r.State;
  st.NormalFont = font;
  SetSlotFont(r, 0, font);
  const auto* auto_variant = r.Ctx->Fonts.AutoVariant;
  // Only for SF and only when the font's AutoVariant entry is set: slots 1 to 3 get the same
  // letter with the variant marks '"', '\'' and '&'. font is at least 1 here, so the index font-1
  // is in range.
  if (d.Command == "SF" && auto_variant && (*auto_variant)[font - 1]) {
    const char letter = At(d.Argument, 0);
    SetSlotFont(r, 1, FontCharToNumber(letter, '"'));
    SetSlotFont(r, 2, FontCharToNumber(letter, '\''));
    SetSlotFont(r, 3, FontCharToNumber(letter, '&'));
  }
}

void ListMode(PageRun& r, const DotLine& d) {
  TDruckVar& st = r.State;
  // With an argument, list mode starts and justification is kept in SavedJustify and switched off;
  // with none, list mode ends and SavedJustify is restored.
  if (!d.Argument.empty()) {
    st.SavedJustify = st.Justify;
    st.Justify = false;
    st.ListMode = true;
  } else {
    st.Justify = st.SavedJustify;
    st.ListMode = false;
  }
}

void AddMarker(PageRun& r, const DotLine& d) {
  if (d.Argument.empty()) return;
  const char c = d.Argument[0];
  // Only the first character of the argument counts, and it is added to MarkerSet once however
  // often it is given.
  if (r.State.MarkerSet.find(c) == std::string::npos) r.State.MarkerSet += c;
}

// Rows for commands with no number after them. SH also appears in the numeric table: .SH 5 sets
// the third line height, while .SHA sets the special font.
const CommandRow kCommandRows[] = {
    {"AU", Mode::PrinterOnly, PdfValue},
    {"TI", Mode::PrinterOnly, PdfValue},
    {"KY", Mode::PrinterOnly, PdfValue},
    {"SU", Mode::PrinterOnly, PdfValue},
    {"GR", Mode::Both, GraphicsChar},
    {"BT", Mode::Both, GraphicsChar},
    {"DT", Mode::Both, [](PageRun& r, const DotLine& d) { DefineFigure(r.State, d.Argument); }},
    {"BM", Mode::Both, BmPicture},
    {"BL", Mode::Both, JustifyWord},
    {"OJ", Mode::Both, JustifyWord},
    {"UJ", Mode::Both, JustifyWord},
    {"FL", Mode::Both,
     [](PageRun& r, const DotLine&) { r.State.Justify = r.State.SavedJustify = false; }},
    {"IC", Mode::Both, AddMarker},
    {"ST", Mode::Both, AddMarker},
    {"LA", Mode::PreviewOnly, Landscape},
    {"PR", Mode::PreviewOnly, Landscape},
    {"LI", Mode::Both, ListMode},
    {"S:", Mode::Both, SaveState},
    {"R:", Mode::Both, RestoreState},
    {"SA", Mode::Both,
     [](PageRun& r, const DotLine& d) {
       if (auto f = FontFromArgument(d)) r.State.AlternateFont = f;
     }},
    {"AF", Mode::Both,
     [](PageRun& r, const DotLine& d) {
       if (auto f = FontFromArgument(d)) r.State.AlternateFont = f;
     }},
    {"SB", Mode::Both,
     [](PageRun& r, const DotLine& d) { SetSlotFont(r, 1, FontFromArgument(d)); }},
    {"SY", Mode::Both,
     [](PageRun& r, const DotLine& d) { SetSlotFont(r, 2, FontFromArgument(d)); }},
    {"SX", Mode::Both,
     [](PageRun& r, const DotLine& d) { SetSlotFont(r, 3, FontFromArgument(d)); }},
    {"SN", Mode::Both, NormalFont},
    {"SF", Mode::Both, NormalFont},
    {"SH", Mode::Both,
     [](PageRun& r, const DotLine& d) {
       if (auto f = FontFromArgument(d)) r.State.SpecialFont = f;
     }},
    {"SS", Mode::Both,
     [](PageRun& r, const DotLine& d) {
       if (auto f = FontFromArgument(d)) r.State.SpecialFont = f;
     }},
};

// ---- no-number table --------------------------------------------------------------------

void DefaultTabs(PageRun& r, const DotLine&) {
  // Without a number, the tab width goes back to the settings' DefaultTS, with the same one-digit
  // rule as a given number.
  r.State.TabWidth = TabPercent(r.Ctx->Settings->DefaultTS);
  Remeasure(r);
}

// Rows for command letters that are applied, after the command table, to every line without a
// number.
const CommandRow kNoNumberRows[] = {
    {"DE", Mode::Both, DefaultTabs},
    {"TS", Mode::Both, DefaultTabs},
    {"LR", Mode::Both, [](PageRun& r, const DotLine&) { r.State.TwoSided = !r.State.TwoSided; }},
    {"OC", Mode::Both,
     [](PageRun& r, const DotLine& d) {
       // Only the first three characters are compared, trailing blanks removed: ON and AN switch
       // centring on, and anything else, including an empty argument, switches it off.
       std::string w = MakeUpperCase(std::string_view(d.Argument).substr(0, 3));
       while (!w.empty() && w.back() == ' ') w.pop_back();
       r.State.Centring = w == "ON" || w == "AN";
     }},
    {"OP", Mode::Both,
     [](PageRun& r, const DotLine&) {
       // Clears the text of the first footer line in every footer set, and keeps its font.
       for (auto& set : r.State.Footers) set[0].Text.clear();
     }},
    {"PA", Mode::Both, [](PageRun& r, const DotLine&) { RequestNewPage(r); }},
    {"PN", Mode::Both, [](PageRun& r, const DotLine&) { RebuildDefaultFooter(r.State); }},
    {"PG", Mode::Both, [](PageRun& r, const DotLine&) { RebuildDefaultFooter(r.State); }},
};

template <std::size_t N>
const CommandRow* FindRow(const CommandRow (&rows)[N], const std::string& command) {
  // Linear search; the tables are small.
  for (const CommandRow& row : rows)
    if (command == row.Command) return &row;
  return nullptr;
}

bool ModeAllows(const PageRun& run, Mode where) {
  // PreviewOnly rows pass only in preview mode, and PrinterOnly rows pass only outside it.
  return where == Mode::Both || (where == Mode::PreviewOnly) == run.PreviewMode;
}

void Apply(PageRun& run, const CommandRow* row, const DotLine& d) {
  if (row && ModeAllows(run, row->Where)) row->Apply(run, d);
}

// The longest number of a command: a longer one is refused, not cut.
constexpr std::size_t kMaxNumberLength = 6;

// Reads the number after the command word; false with no number.
bool FindNumber(std::string_view line, std::string& digits, bool& negative) {
  // The number may start at the fourth character, or at the fifth after one blank, '+' or page
  // mark, e.g. .PL66, .PL 66 and .POE12 all give their digits, and .PL-66 sets negative.
  std::size_t i = 3;
  const char c = UpperAt(line, i);
  if (c == ' ' || c == '+' || c == 'E' || c == 'L' || c == 'O' || c == 'R') ++i;
  negative = false;
  if (At(line, i) == '-') {
    negative = true;
    ++i;
  }
  const char first = At(line, i);
  // A line such as .SFC has a letter here, so it counts as having no number and goes to the
  // command tables.
  if (!(std::isdigit(static_cast<unsigned char>(first)) || first == '-' || first == '.'))
    return false;
  // All of it: the number is six characters at most, and a longer one cut to its first six
  // would stand for another number. The caller refuses it whole.
  digits.clear();
  while (i < line.size() && IsMeasureChar(line[i])) digits += line[i++];
  return true;
}

}  // namespace

bool ApplyHeaderFooterLine(PageRun& run, std::string_view lineIn) {
  if (lineIn.size() < 3) return false;
  const char kind = UpperAt(lineIn, 1);
  if (kind != 'H' && kind != 'F') return false;
  const char which = UpperAt(lineIn, 2);
  int index = -1;
  if (which >= '1' && which <= '5')
    index = which - '1';
  else if (which == 'E')
    index = 4;
  else if (which == 'O')
    index = 0;
  else if (which >= '6' && which <= '9')
    return true;  // accepted, no such line
  else
    return false;

  std::string line(lineIn);
  const char pages = UpperAt(line, 3);
  // The fourth character picks the pages: R or O means odd pages only, L or E means even pages
  // only, and any other character means both.
  const bool even = !(pages == 'R' || pages == 'O');
  const bool odd = !(pages == 'L' || pages == 'E');
  // A blank is put after the line number when the text follows it directly, so the text always
  // starts at the fifth or sixth character. Example: .H1Page becomes .H1 Page and gives Page; .H1L
  // Page keeps L and gives Page.
  if (line.size() > 3 && line[3] != ' ' && pages != 'L' && pages != 'R')
    line.insert(line.begin() + 3, ' ');
  std::size_t start = 4;
  if (At(line, 4) == ' ') start = 5;
  std::string text = start < line.size() ? line.substr(start) : std::string();

  TDruckVar& st = run.State;
  std::uint8_t font = 0;
  const std::string head = MakeUpperCase(std::string_view(text).substr(0, 2));
  // Text starting with SN or SF names its own font: SNC' gives the font for C with variant ', and
  // SN with no letter gives the settings' normal font. The prefix is removed from the text; with
  // no prefix the font stays 0.
  if (head == "SN" || head == "SF") {
    std::size_t after = 2;
    char letter = At(text, 2);
    if (platform::is_ascii_letter(letter)) {
      ++after;
      char variant = At(text, 3);
      if (variant == '\'' || variant == '"' || variant == '&')
        ++after;
      else
        variant = ' ';
      font = FontCharToNumber(letter, variant);
    } else {
      font = run.Ctx->Settings->NormalFont;
    }
    text.erase(0, after);
  }
  auto& sets = kind == 'H' ? st.Headers : st.Footers;
  const auto i = static_cast<std::size_t>(index);
  // Set 0 holds the even-page lines and set 1 the odd-page lines; a line for both pages is written
  // to both sets.
  if (even) sets[0][i] = HeaderFooterLine{text, font};
  if (odd) sets[1][i] = HeaderFooterLine{text, font};
  return true;
}

void ApplyOutputDotCommand(PageRun& run, std::string_view line) {
  // Comment lines are dropped before anything else, even when they are long enough to look like
  // commands.
  if (line.size() >= 2 && line[0] == kDotLineMark && line[1] == kCommentMark) return;  // comment
  if (line.size() < 3) return;
  DotLine d;
  d.Line = line;
  d.Command = MakeUpperCase(line.substr(1, 2));
  std::string_view arg = line.substr(3);
  // Leading blanks are removed; an argument of only blanks becomes empty.
  arg.remove_prefix(std::min(arg.find_first_not_of(' '), arg.size()));
  d.Argument = std::string(arg);

  std::string digits;
  bool negative = false;
  // Any line with a number goes through the numeric table alone; the command and no-number tables
  // see only lines without a number.
  if (FindNumber(line, digits, negative)) {
    const CommandRow* row = FindRow(kNumericRows, d.Command);
    std::int32_t value = 0;
    // Digits longer than six characters or unreadable by ParseMeasure make the number wrong.
    const bool ok = digits.size() <= kMaxNumberLength && ParseMeasure(digits, value, d.Command);
    // GS 0 (or below) would divide the picture sizes by zero: a wrong number too.
    const bool bad = !ok || (d.Command == "GS" && (negative || value <= 0));
    // A wrong number stops the output only for a known numeric command; otherwise the line still
    // reaches the header and footer check below.
    if (bad && row) {
      ReportOutputFatal(run, MessageId::kWrongNumberInDotCommand,
                        {d.Command + (negative ? "-" : "") + digits});
      return;
    }
    d.Value = negative ? -value : value;
    // A number after letters with no numeric row is read but changes nothing.
    if (ok) Apply(run, row, d);
    ApplyHeaderFooterLine(run, line);
    return;
  }
  ApplyHeaderFooterLine(run, line);
  // The command table runs first, and its row may stop the run with a fatal report; the no-number
  // table is then skipped.
  Apply(run, FindRow(kCommandRows, d.Command), d);
  if (run.Stopped) return;
  Apply(run, FindRow(kNoNumberRows, d.Command), d);
}

}  // namespace tavrel
