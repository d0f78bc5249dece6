#include "formatter/pages/page_engine.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <iterator>
#include <utility>

#include "formatter/common/bilingual_texts.h"
#include "formatter/common/file_services.h"
#include "formatter/common/formatted_file.h"
#include "formatter/common/messages.h"
#include "formatter/common/run_messages.h"
#include "formatter/pages/formatted_line_source.h"
#include "formatter/pages/line_drawing.h"
#include "formatter/pages/output_dot_commands.h"
#include "formatter/pages/output_pictures.h"
#include "formatter/pages/preview_window.h"
#include "formatter/pages/print_surface.h"
#include "platform/files.h"
#include "platform/text.h"

namespace tavrel {

namespace {

constexpr double kPaperWidthInches = 8.3;
constexpr double kPaperHeightInches = 11.7;
constexpr int kTwoSidedScanLines = 100;

// English when the run has no settings.
std::uint8_t Language(const PageRun& run) {
  return run.Ctx->Settings ? run.Ctx->Settings->Language : 0;
}

// The code page the fonts read the text in (line drawing's SelectFontNumber).
bool TextIn437(const PageRun& run) { return run.Ctx->Settings && run.Ctx->Settings->CodePage != 1; }

void ReportNumberedFatal(PageRun& run, int number, const MessageTexts& texts) {
  ReportOutputFatal(run, MessageText(Language(run), MessageId::kNumberedOutputError,
                                     {std::to_string(number), ShowMessage(Language(run), texts)}));
}

std::string Upper(std::string_view text) { return MakeUpperCase(text); }

bool StopRequested(const PageRun& run) {
  if (run.Stopped) return true;
  if (run.PreviewMode) return run.Ctx->PreviewCtl && run.Ctx->PreviewCtl->Stop.load() != 0;
  return run.Ctx->Print && run.Ctx->Print->Abort.load() != 0;
}

void Post(PageRun& run, std::int32_t code, std::int32_t value) {
  if (run.Ctx->Notifier) run.Ctx->Notifier->Post(code, value);
}

// The byte of the line start of a dot line's command, upper-cased ("" when too short).
std::string CommandWord(const std::string& line) {
  if (line.size() < 3 || line[0] != kDotLineMark) return {};
  return Upper(line.substr(1, 2));
}

// ---- loading ----------------------------------------------------------------------------

bool LoadIntoSlot(PageRun& run, FormattedFileCache::Slot& slot, const std::string& fileName) {
  const std::optional<std::int64_t> date = GetFileDate(fileName);
  if (date && slot.Held && slot.FileName == fileName && slot.Date == *date) return true;
  slot.Buffer.clear();
  slot.Loaded = slot.Held = false;
  // Through the file layer, so names in the Windows character set and in another case resolve.
  platform::ReadResult in = platform::read_file(fileName);
  if (!date || !in.ok()) {
    ReportNumberedFatal(run, 3, ComposeMessage(MessageId::kFormattedFileNotFound, {fileName}));
    return false;
  }
  slot.Buffer = std::move(in.bytes);
  slot.FileName = fileName;
  slot.Date = *date;
  slot.Loaded = slot.Held = true;
  return true;
}

// What a formatted file that cannot be printed is told as: only an absent one is missing; a pipe
// or device is no file; a folder, a file this user may not read and a failed read are read
// errors.
MessageId FormattedFileError(platform::FileError error) {
  switch (error) {
    case platform::FileError::none:
    case platform::FileError::missing:
      return MessageId::kFormattedFileNotFound;
    case platform::FileError::not_a_file:
      return MessageId::kInputNotAFile;
    default:
      return MessageId::kErrorReadingFile;
  }
}

// Printing reads each line once, in order: the file is read as the pages are printed, so
// that a long file is never held whole. The slot keeps the name and date of what was printed.
bool OpenForPrinting(PageRun& run, FormattedFileCache::Slot& slot, const std::string& fileName,
                     FormattedLineSource& lines) {
  const std::optional<std::int64_t> date = GetFileDate(fileName);
  slot = FormattedFileCache::Slot{};
  platform::FileError error = platform::FileError::none;
  if (!lines.OpenFile(fileName, error) || !date) {
    ReportNumberedFatal(run, 3, ComposeMessage(FormattedFileError(error), {fileName}));
    return false;
  }
  slot.FileName = fileName;
  slot.Date = *date;
  slot.Loaded = true;
  return true;
}

// ---- start of a run ---------------------------------------------------------------------

std::array<std::uint8_t, 4> FontSlotsOf(std::uint8_t normal) {
  // The variants of a plain letter font; a font with a variant mark keeps itself.
  if (normal >= 1 && normal <= 52)
    return {normal, static_cast<std::uint8_t>(normal + 104), static_cast<std::uint8_t>(normal + 52),
            static_cast<std::uint8_t>(normal + 156)};
  return {normal, normal, normal, normal};
}

void SetGeometryFromTemplate(PageRun& run) {
  TDruckVar& st = run.State;
  const TPageTemplate& t = CurrentPageTemplate(*run.Ctx->Settings);
  st.PL = t.PL;
  st.MT = t.MT;
  st.MB = t.MB;
  st.POEven = st.POOdd = t.PO;
  st.RM = t.RM;
  st.HM = t.HM;
  st.FM = t.FM;
  st.JustifyMargin = st.CentreMargin =
      static_cast<std::int32_t>(std::nearbyint(t.RM * run.Device.ColumnUnit));
}

void InitialiseState(PageRun& run) {
  const TSettingsRecord& s = *run.Ctx->Settings;
  run.State = TDruckVar{};
  TDruckVar& st = run.State;
  st.Justify = st.SavedJustify = !HasExtension(run.FileName, "ws");
  st.TabWidth = s.DefaultTS < 10 ? s.DefaultTS * 10 : s.DefaultTS;
  st.NormalFont = s.NormalFont >= 1 && s.NormalFont <= kFontCount ? s.NormalFont : 3;
  st.AlternateFont =
      s.AlternateFont >= 1 && s.AlternateFont <= kFontCount ? s.AlternateFont : st.NormalFont;
  st.FontSlots = FontSlotsOf(st.NormalFont);
  st.SavedFontSlots = st.FontSlots;
  st.SpecialFont = st.NormalFont;
  st.LineWidthDouble = s.DefaultLW;
  st.LineWidthSingle = s.DefaultLS;
  ResetOutputPictures(st);
  RebuildDefaultFooter(st);
}

// Printer mode: the dot lines at the top of the file may ask for landscape pages.
bool ScanForLandscape(const PageRun& run) {
  std::size_t cursor = 0;
  FormattedLine line;
  while (run.Lines->ReadLine(cursor, run.Translation, line, TextIn437(run))) {
    if (line.Text.empty() || line.Text[0] != kDotLineMark) break;
    const std::string cmd = CommandWord(line.Text);
    // "LR" (two-sided) is left out on purpose: it is no orientation.
    if (cmd == "LA") return true;
    if (cmd == "PR" && line.Text.size() > 3 &&
        line.Text.find_first_of("lL", 3) != std::string::npos)
      return true;
  }
  return false;
}

// Preview mode: headers and footers for left and right pages make the view two-sided.
bool ScanForTwoSided(const PageRun& run) {
  std::size_t cursor = 0;
  FormattedLine line;
  int textLines = 0;
  while (run.Lines->ReadLine(cursor, run.Translation, line, TextIn437(run))) {
    const std::string& t = line.Text;
    if (t.empty() || t[0] != kDotLineMark) {
      if (++textLines > kTwoSidedScanLines) break;
      continue;
    }
    const std::string cmd = CommandWord(t);
    if (cmd == "LR") return true;
    if (cmd.size() == 2 && (cmd[0] == 'H' || cmd[0] == 'F') && t.size() > 3) {
      const char c = platform::ascii_upper(t[3]);
      if (c == 'R' || c == 'L') return true;
    }
  }
  return false;
}

// ---- pages ------------------------------------------------------------------------------

std::string PageDigits(std::int32_t page) {
  std::string digits = std::to_string(page);
  if (digits.size() > static_cast<std::size_t>(kMaxPageDigits))
    digits.erase(0, digits.size() - kMaxPageDigits);
  return digits;
}

// "#" is the page-number mark unless it follows "#" or a backslash.
std::string ExpandPageNumber(const std::string& text, std::int32_t page) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '#' && (i == 0 || (text[i - 1] != '#' && text[i - 1] != '\\')))
      out += PageDigits(page);
    else
      out += c;
  }
  return out;
}

void DrawHeaderFooterLine(PageRun& run, const HeaderFooterLine& line) {
  if (line.Text.empty()) return;
  TDruckVar& st = run.State;
  // A header line must not change the text's fonts and switches.
  const std::uint8_t slot = st.CurrentSlot;
  const SpecialPrint special = st.SpecialMode;
  const bool underline = st.Underline, justify = st.Justify, centring = st.Centring;
  const double v = st.V;
  st.Justify = false;
  st.Centring = false;
  st.CurrentSlot = 0;
  st.SpecialMode = SpecialPrint::kNone;
  st.Underline = false;
  SelectFontNumber(run, line.Font ? line.Font : st.NormalFont);
  DrawTextLine(run, ExpandPageNumber(line.Text, st.PageNumber), false);
  st.V = v;
  st.CurrentSlot = slot;
  st.SpecialMode = special;
  st.Underline = underline;
  st.Justify = justify;
  st.Centring = centring;
  SelectFont(run);
}

// The header block ends HM lines above the text area and begins no higher than the page's
// top line; lines that do not fit there are dropped from the top of the block.
void DrawHeader(PageRun& run) {
  TDruckVar& st = run.State;
  const HeaderFooterSet& set = st.Headers[OddPage(st) ? 1 : 0];
  const int n = st.MT - 5 - st.HM;
  const int first = n > 0 ? 1 : -n + 1;
  st.V = -static_cast<double>(st.MT) * 8 + (n > 0 ? n * 8 : 0);
  if (st.HeaderLineHeight != 8) st.V += (6.0 - first) * (8.0 - st.HeaderLineHeight);
  for (int i = std::max(first, 1); i <= kHeaderFooterLines; ++i) {
    DrawHeaderFooterLine(run, set[static_cast<std::size_t>(i - 1)]);
    st.V += st.HeaderLineHeight;
  }
  SelectFont(run);
}

void DrawFooter(PageRun& run) {
  TDruckVar& st = run.State;
  const HeaderFooterSet& set = st.Footers[OddPage(st) ? 1 : 0];
  if (std::all_of(set.begin(), set.end(), [](const HeaderFooterLine& l) { return l.Text.empty(); }))
    return;
  // Below the text area, or below the text where a page length or margin given inside the page
  // left its lines lower than that: never over a line.
  const double gap = std::min(st.FM, st.MB) * 8;
  const double textEnd = st.V;
  st.V = UsableTextHeight(st) + gap;
  if (textEnd > st.V) st.V = textEnd + gap;
  const int lines = std::min(st.MB - st.FM, kHeaderFooterLines);
  for (int i = 0; i < lines; ++i) {
    DrawHeaderFooterLine(run, set[static_cast<std::size_t>(i)]);
    st.V += st.FooterLineHeight;
  }
}

int VerticalOrigin(const PageRun& run) {
  const double feed = run.Ctx->Settings->PaperFeedTop;
  if (run.PreviewMode) {
    // Only one page at a time scrolls: a matrix shows its pages whole, wherever 1x1 was.
    const PreviewWindow& win = *run.Ctx->Preview;
    const int scroll = win.MatrixColumns() * win.MatrixRows() > 1 ? 0 : win.ScrollPosition();
    return static_cast<int>(std::nearbyint((feed + 1) * run.Device.LineUnit * 8)) - scroll;
  }
  return static_cast<int>(std::nearbyint(feed * run.Device.LineUnit * 8)) -
         run.Ctx->Printer->OffsetTop();
}

void StartPage(PageRun& run) {
  TDruckVar& st = run.State;
  st.PageStarted = true;
  st.V = 0;
  if (run.PreviewMode) {
    st.PageDrawn = !run.FirstPass && run.DrawThisPage;
    if (st.PageDrawn) {
      const platform::Rect clip = run.Canvas->clip_rect();
      if (clip.empty() || clip.width() > 10000 || clip.height() > 10000)
        run.Ctx->Preview->Repaint();
    }
  } else {
    st.PageDrawn = PageSelectedForPrinting(run.Ctx->Selection, st.PageNumber);
    if (st.PageDrawn) {
      std::string error;
      if (!run.Ctx->Printer->BeginPage(&error)) {
        ReportOutputFatal(run, error);
        return;
      }
      run.Canvas = &run.Ctx->Printer->Canvas();
      run.OriginX = 0;
      run.OriginY = VerticalOrigin(run);
      run.FontDirty = true;
    }
  }
  if (st.PageDrawn) {
    DrawHeader(run);
    st.V = 0;
  }
  if (run.PreviewMode)
    Post(run, MN_PREVIEW_PAGE_DONE, st.PageNumber);
  else if (st.PageDrawn)
    Post(run, MN_PRINT_PAGE_DONE, st.PageNumber);
}

void EndPage(PageRun& run) {
  TDruckVar& st = run.State;
  if (st.PageStarted && st.PageDrawn) {
    DrawFooter(run);
    SelectFont(run);
  }
  if (!run.PreviewMode && run.Ctx->Print && run.Ctx->Print->StopPrinting.load())
    run.Ctx->Print->Abort = 1;
  ++st.PageNumber;
  ++st.PhysicalPage;
  if (st.NextMT >= 0) {  // a top margin given inside the page that ended
    st.MT = st.NextMT;
    st.NextMT = -1;
  }
  st.PageStarted = false;
  st.PageDrawn = false;
  st.NewPageRequested = false;
  st.V = 0;
  if (run.PreviewMode && run.FirstPass) run.PageStarts.push_back(st);
}

void TakePdfCapture(PageRun& run, std::string text) {
  PageEngineContext& ctx = *run.Ctx;
  // The document's values are text of one code page: the mark of a byte of the other is none.
  std::erase(text, static_cast<char>(kEngineOtherCodePageNext));
  if (run.PdfCapture == "AU") ctx.PdfAuthor = text;
  if (run.PdfCapture == "TI") ctx.PdfTitle = text;
  if (run.PdfCapture == "KY") ctx.PdfKeywords = text;
  if (run.PdfCapture == "SU") ctx.PdfSubject = text;
  run.PdfCapture.clear();
}

// One line of the file; true when it ended the page.
bool ProcessLine(PageRun& run, FormattedLine& line) {
  TDruckVar& st = run.State;
  std::string& text = line.Text;
  if (!text.empty() && text[0] == kDotLineMark) {
    if (text.size() >= 2 && text[1] == kTextLineMark) {
      text.erase(0, 2);
    } else {
      ApplyOutputDotCommand(run, text);
      if (run.Stopped) return false;
      if (st.NewPageRequested) {
        st.NewPageRequested = false;
        if (st.PageStarted) {
          EndPage(run);
          return true;
        }
      }
      return false;
    }
  }
  if (!run.PdfCapture.empty()) {
    TakePdfCapture(run, text);
    return false;
  }
  if (!st.PageStarted) {
    StartPage(run);
    if (run.Stopped) return false;
  }
  if (run.Ctx->LinePages) run.Ctx->LinePages->push_back({run.LineStart, st.PageNumber});
  // Lines of pages that are not drawn still switch fonts and attributes for the next ones.
  const int slot = line.SoftReturn ? 2 : (text.empty() ? 1 : 0);
  run.LinePictureHeight = 0;
  DrawTextLine(run, std::move(text), line.SoftReturn);
  if (run.Stopped) return false;
  // A picture taller than its line pushes the next line below it, not under it.
  st.V +=
      std::max<std::int32_t>(st.LineHeight[static_cast<std::size_t>(slot)], run.LinePictureHeight);
  if (st.V >= UsableTextHeight(st)) {
    EndPage(run);
    return true;
  }
  return false;
}

enum class LoopEnd { PageEnded, EndOfInput, Stopped };

// A preview request that arrived while a screen is drawn ends the page being drawn.
bool RequestKept(PageRun& run) {
  PreviewControl* ctl = run.Ctx->PreviewCtl;
  if (!ctl) return false;
  std::lock_guard<std::mutex> lock(ctl->PendingMutex);
  return ctl->PendingUsed;
}

LoopEnd RunLines(PageRun& run, bool stopAtPageEnd) {
  FormattedLine line;
  for (;;) {
    if (StopRequested(run)) {
      run.Stopped = true;
      return LoopEnd::Stopped;
    }
    run.LineStart = run.State.Cursor;
    if (!run.Lines->ReadLine(run.State.Cursor, run.Translation, line, TextIn437(run))) {
      if (run.Lines->Failed()) {
        ReportNumberedFatal(run, 3, ComposeMessage(MessageId::kErrorReadingFile, {run.FileName}));
        return LoopEnd::Stopped;
      }
      if (run.State.PageStarted) EndPage(run);
      return LoopEnd::EndOfInput;
    }
    const bool ended = ProcessLine(run, line);
    if (run.Stopped) return LoopEnd::Stopped;
    if (ended && stopAtPageEnd) return LoopEnd::PageEnded;
    if (run.DrawThisPage && RequestKept(run))
      return LoopEnd::PageEnded;  // the user wants the next screen
  }
}

// ---- printer mode -----------------------------------------------------------------------

void RenderPrinter(PageRun& run) {
  PageEngineContext& ctx = *run.Ctx;
  ctx.PdfAuthor.clear();
  ctx.PdfTitle.clear();
  ctx.PdfKeywords.clear();
  ctx.PdfSubject.clear();
  const bool landscape = ScanForLandscape(run);
  if (ctx.Printer->Landscape() != landscape) ctx.Printer->SetLandscape(landscape);
  run.Landscape = landscape;
  run.FontTable = ctx.Fonts.PrinterFonts;
  // The stop request is cleared by whoever starts the print, before its thread runs: cleared
  // here, a stop pressed before this run began would be lost.
  if (!ctx.Selection.ListValid) ctx.Selection.FirstPage = 1;
  if (!ComputeRunScale(run)) return;
  SetGeometryFromTemplate(run);
  if (const std::uint8_t lh = ctx.Settings->DefaultLH; lh != 8 && lh != 0)
    run.State.LineHeight = {lh, lh, lh};
  SelectFont(run);
  RunLines(run, false);
}

// ---- preview mode -----------------------------------------------------------------------

bool Intersects(const platform::Rect& a, const platform::Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// While the pages are still counted, the count so far is followed by "...".
void PrepareCaption(PageRun& run, std::int32_t first, std::int32_t last, std::int32_t count,
                    bool counting = false) {
  std::string caption = std::to_string(first);
  if (last > first)
    caption += MessageText(Language(run), MessageId::kPageRangeTo, {std::to_string(last)});
  if (count > 0)
    caption += MessageText(Language(run), MessageId::kPageCountOf, {std::to_string(count)});
  if (counting) caption += "...";
  caption += "  " + ExtractFileNamePart(run.FileName);
  run.Ctx->PreviewCtl->SetCaption(caption);
  Post(run, MN_PREVIEW_CAPTION, 0);
}

int PagesPerScreen(const PreviewWindow& win) {
  return std::max(1, win.MatrixColumns()) * std::max(1, win.MatrixRows());
}

// The menu and the caption of the screen from first on, once its pages are drawn.
void ScreenShown(PageRun& run, std::int32_t first, bool counting) {
  PreviewWindow& win = *run.Ctx->Preview;
  PreviewControl& ctl = *run.Ctx->PreviewCtl;
  const std::int32_t count = static_cast<std::int32_t>(run.PageStarts.size()) - 1;
  const std::int32_t last = std::min(first + PagesPerScreen(win) - 1, count);
  ctl.FirstPageShown = first;
  ctl.ScreenFirstPage = first;
  PreviewMenuState menu;
  menu.First = menu.Previous = first > 1 && count > 0;
  menu.Next = menu.Last = menu.AutoPaging = last < count;
  win.SetMenuState(menu);
  PrepareCaption(run, std::max(first, 1), last, count, counting);
}

void RenderScreen(PageRun& run, std::int32_t first, bool counting = false) {
  PreviewWindow& win = *run.Ctx->Preview;
  const int columns = std::max(1, win.MatrixColumns());
  const int rows = std::max(1, win.MatrixRows());
  const std::int32_t count = static_cast<std::int32_t>(run.PageStarts.size()) - 1;
  if (!ComputeRunScale(run)) return;
  const platform::Rect client = win.ClientRect();
  const platform::Rect repaint = win.RepaintRect();
  const int cellW = client.width() / columns;
  const int cellH = client.height() / rows;
  const int vertical = VerticalOrigin(run);
  for (int i = 0; i < columns * rows; ++i) {
    const std::int32_t page = first + i;
    if (page < 1 || page > count) continue;
    const platform::Rect cell{
        client.left + (i % columns) * cellW, client.top + (i / columns) * cellH,
        client.left + (i % columns + 1) * cellW, client.top + (i / columns + 1) * cellH};
    if (!Intersects(cell, repaint)) continue;
    run.State = run.PageStarts[static_cast<std::size_t>(page - 1)];
    run.OriginX = cell.left;
    run.OriginY = cell.top + vertical;
    run.DrawThisPage = true;
    run.FontDirty = true;
    SelectFont(run);
    RunLines(run, true);
    run.DrawThisPage = false;
    if (run.Stopped) return;
  }
  ScreenShown(run, first, counting);
}

// How often the caption follows the count of a long file: a post per page would keep the
// window busy for nothing.
constexpr std::int32_t kCountShownEvery = 1000;

// Counts the pages and keeps the state each one starts from. The screen from first on is shown
// as soon as its pages are read, and then the count as it grows; true when it was shown.
bool CountPages(PageRun& run, std::int32_t first) {
  const std::int32_t perScreen = PagesPerScreen(*run.Ctx->Preview);
  run.FirstPass = true;
  run.PageStarts.clear();
  run.PageStarts.push_back(run.State);
  bool shown = false;
  while (RunLines(run, true) == LoopEnd::PageEnded) {
    const auto counted = static_cast<std::int32_t>(run.PageStarts.size()) - 1;
    if (!shown && counted >= first + perScreen - 1) {
      // The screen is drawn from the kept page states; the count goes on where it stood.
      const TDruckVar counting = run.State;
      const std::size_t lineStart = run.LineStart;
      run.FirstPass = false;
      RenderScreen(run, first, true);
      run.FirstPass = true;
      run.State = counting;
      run.LineStart = lineStart;
      run.FontDirty = true;
      shown = true;
    } else if (shown && counted % kCountShownEvery == 0) {
      PrepareCaption(run, std::max(first, 1), std::min(first + perScreen - 1, counted), counted,
                     true);
    }
    if (run.Stopped) break;
  }
  run.FirstPass = false;
  return shown;
}

// Waits for the next request; false when the preview is to stop.
bool WaitForRequest(PageRun& run) {
  PreviewControl& ctl = *run.Ctx->PreviewCtl;
  bool resend = false;
  std::int32_t code = 0, value = 0;
  {
    std::lock_guard<std::mutex> lock(ctl.PendingMutex);
    if (ctl.PendingUsed) {
      ctl.PendingUsed = false;
      resend = true;
      code = ctl.PendingCode;
      value = ctl.PendingValue;
    }
  }
  if (resend) {
    ctl.PendingResend = 1;
    if (run.Ctx->Notifier) run.Ctx->Notifier->Send(code, value);
    ctl.PendingResend = 0;
  } else {
    ctl.RenderRequest = 0;
  }
  while (ctl.RenderRequest.load() == 0 && ctl.Stop.load() == 0) {
    if (ctl.Idle)
      ctl.Idle();
    else
      ctl.WaitForSignal(ctl.SignalCount());
  }
  return ctl.Stop.load() == 0;
}

std::int32_t NextFirstPage(PageRun& run, std::int32_t first) {
  PreviewControl& ctl = *run.Ctx->PreviewCtl;
  PreviewWindow& win = *run.Ctx->Preview;
  const int columns = std::max(1, win.MatrixColumns());
  const int perScreen = columns * std::max(1, win.MatrixRows());
  const std::int32_t count = static_cast<std::int32_t>(run.PageStarts.size()) - 1;
  if (const std::int32_t go = ctl.GotoPage.load(); go > 0)
    first = go;
  else if (!ctl.SameFlag.load())
    first = ctl.BackFlag.load() ? first - perScreen : first + perScreen;
  first = std::min(first, count - (perScreen - 1));
  first = std::max(first, 1);
  // Even pages stand on the left of a two-sided spread.
  if (run.State.TwoSided && columns % 2 == 0 && first % 2 == 1) first -= 1;
  return first;
}

void RenderPreview(PageRun& run) {
  PageEngineContext& ctx = *run.Ctx;
  PreviewControl& ctl = *ctx.PreviewCtl;
  run.Canvas = &ctx.Preview->Canvas();
  run.FontTable = ctx.Fonts.PreviewFonts;
  run.PlaceEachChar = ctx.Settings->PreviewPlacesEachChar != 0;
  run.Landscape = ctx.Preview->Landscape();
  const bool twoSided = ScanForTwoSided(run);
  run.State.TwoSided = twoSided;
  ctx.Preview->SetTwoSided(twoSided);

  std::int32_t first = 1;
  const bool reread = ctl.Reread.load() != 0;
  if (reread) {
    ctl.Reread = 0;
    // Cleared before the close is looked at: a close that comes after the clear keeps its stop.
    ctl.Stop = 0;
    if (ctl.Closing.load() != 0) ctl.Stop = 1;
    first = std::max<std::int32_t>(ctl.ScreenFirstPage.load(), 1);
  }
  if (!ComputeRunScale(run)) return;
  SetGeometryFromTemplate(run);
  if (const std::uint8_t lh = ctx.Settings->DefaultLH; lh != 8 && lh != 0)
    run.State.LineHeight = {lh, lh, lh};
  SelectFont(run);

  const bool shown = CountPages(run, first);
  if (run.Stopped) return;
  ctl.PageCount = static_cast<std::int32_t>(run.PageStarts.size()) - 1;

  ctl.FirstPageShown = first;
  if (shown) {
    // The count reported pages behind the screen: the last word is the screen's again.
    Post(run, MN_PREVIEW_PAGE_DONE,
         std::min(first + PagesPerScreen(*ctx.Preview) - 1, ctl.PageCount.load()));
    ScreenShown(run, first, false);
  } else {
    RenderScreen(run, first);
  }
  while (!run.Stopped && WaitForRequest(run)) {
    first = NextFirstPage(run, first);
    RenderScreen(run, first);
  }
  ctl.FirstPageShown = 0;
  run.PageStarts.clear();
}

// The end-of-file mark 0x1A behind the last line is no text line (it would draw a glyph and
// could open an empty page): the line source leaves it out.
void Render(PageEngineContext& ctx, const std::string& fileName, FormattedLineSource& lines,
            bool preview, bool postScript) {
  PageRun run;
  run.Ctx = &ctx;
  run.PreviewMode = preview;
  run.PostScript = postScript;
  run.Lines = &lines;
  run.FileName = fileName;
  BuildTranslationTable(run.Translation);
  BuildLineTables(run);
  InitialiseState(run);
  if (preview)
    RenderPreview(run);
  else
    RenderPrinter(run);
}

bool ContextUsable(PageEngineContext& ctx, bool preview) {
  if (!ctx.Settings || !ctx.Fonts.PrinterData) return false;
  if (preview) return ctx.Preview && ctx.PreviewCtl && ctx.Fonts.PreviewFonts;
  return ctx.Printer && ctx.Fonts.PrinterFonts;
}

}  // namespace

// ---- byte reader ------------------------------------------------------------------------

void BuildTranslationTable(std::array<std::uint8_t, 256>& table) {
  for (int b = 0; b < 256; ++b)
    table[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(b & 0x7F);
  table[kSoftLineEndByte] = kEngineSoftLineEnd;
  table[kColumnMarkByte] = kColumnMark;
}

FormattedByte ReadFormattedByte(const std::uint8_t* data, std::size_t size, std::size_t& cursor,
                                const std::array<std::uint8_t, 256>& translation) {
  FormattedByte out;
  for (;;) {
    if (cursor >= size) return out;
    std::uint8_t b = data[cursor++];
    if (b == kTagMark) {
      // A tagged block: two tag bytes, then data up to the tag bytes again and 0x1D.
      if (size - cursor < 2) {
        cursor = size;
        return out;
      }
      const std::uint8_t type = data[cursor], sub = data[cursor + 1];
      cursor += 2;
      std::size_t i = cursor;
      while (i < size && !(data[i] == kTagMark && data[i - 2] == type && data[i - 1] == sub)) ++i;
      if (i >= size) {
        cursor = size;  // an unterminated block runs to the end of the input
        return out;
      }
      cursor = i + 1;
      if (type == kAlternateFontTag) {
        out.Byte = kAlternateFont;
        return out;
      }
      continue;
    }
    if ((b & 0x7F) == kEscape) {
      if (cursor >= size) return out;  // an ESC with nothing after it ends the input
      std::uint8_t code = data[cursor++];
      if (cursor < size) out.Parameter = data[cursor++];
      out.SectionSign = code == kSectionSign437;
      if (out.SectionSign) code = kSectionSign850;
      out.CodePage437 = code >= 0x80 && out.Parameter == kEscapeEnd437;
      out.Byte = code;
      out.Escaped = true;
      return out;
    }
    out.Byte = translation[b];
    return out;
  }
}

namespace {

// The bytes that open a tagged block or an ESC pair, which the byte reader takes.
constexpr std::array<bool, 256> kTagOrEscape = [] {
  std::array<bool, 256> stop{};
  for (int b = 0; b < 256; ++b) stop[b] = b == kTagMark || (b & 0x7F) == kEscape;
  return stop;
}();

}  // namespace

bool ReadFormattedLine(const std::uint8_t* data, std::size_t size, std::size_t& cursor,
                       const std::array<std::uint8_t, 256>& translation, FormattedLine& line,
                       bool textIn437) {
  // The text is gathered here and handed over once; the line's string keeps its room for the
  // next line.
  line.HardReturn = line.SoftReturn = line.EndOfInput = false;
  line.Text.clear();
  if (cursor >= size) {
    line.EndOfInput = true;
    return false;
  }
  char text[kPageLineRoom];
  std::size_t n = 0;
  bool lineEnd = false;
  bool lastEscaped = false;
  while (n < static_cast<std::size_t>(kPageLineRoom)) {
    // Most bytes are plain: a stretch of them is translated here without the byte reader's
    // call, up to the line's room or the input's end, whichever comes first.
    const std::size_t stop =
        cursor + std::min(size - cursor, static_cast<std::size_t>(kPageLineRoom) - n);
    const std::size_t had = n;
    while (cursor < stop) {
      const std::uint8_t plain = data[cursor];
      if (kTagOrEscape[plain]) break;
      ++cursor;
      const std::uint8_t t = translation[plain];
      if (t == kLineFeed) {
        lineEnd = true;
        break;
      }
      text[n++] = static_cast<char>(t);
    }
    if (n != had) lastEscaped = false;
    if (lineEnd || n == static_cast<std::size_t>(kPageLineRoom)) break;
    const FormattedByte b = ReadFormattedByte(data, size, cursor, translation);
    if (b.Byte < 0) {
      line.EndOfInput = true;
      break;
    }
    if (b.Byte == kLineFeed && !b.Escaped) {
      lineEnd = true;
      break;
    }
    // The mark needs room beside its byte; without it the byte stays in the text's code page.
    const bool other = textIn437 ? b.SectionSign : b.CodePage437;
    if (other && n + 1 < static_cast<std::size_t>(kPageLineRoom))
      text[n++] = static_cast<char>(kEngineOtherCodePageNext);
    text[n++] = static_cast<char>(b.Byte);
    lastEscaped = b.Escaped;
  }
  if (n == 0 && line.EndOfInput && !lineEnd) return false;
  if (lineEnd) {
    const bool hasLast = n > 0 && !lastEscaped;
    if (hasLast && text[n - 1] == static_cast<char>(kEngineSoftLineEnd)) {
      line.SoftReturn = true;
      --n;
    } else {
      // CR LF, or a bare LF, which counts as CR LF.
      line.HardReturn = true;
      if (hasLast && text[n - 1] == static_cast<char>(kCarriageReturn)) --n;
    }
  } else {
    line.HardReturn = true;
  }
  for (int i = 0; i < 2 && n > 0 && text[n - 1] == ' '; ++i) --n;
  line.Text.assign(text, n);
  return true;
}

// ---- services for the other units --------------------------------------------------------

std::int32_t UsableTextHeight(const TDruckVar& state) {
  return (state.PL - state.MT - state.MB) * 8;
}

void ReportOutputFatal(PageRun& run, MessageId id, MessageArgs args) {
  ReportOutputFatal(run, MessageSource(Language(run), id, args));
}

void ReportOutputFatal(PageRun& run, const std::string& text) {
  PageEngineContext& ctx = *run.Ctx;
  run.Stopped = true;
  run.Fatal = true;
  ctx.ThreadErrorText = text;
  if (run.PreviewMode) {
    if (ctx.Notifier) ctx.Notifier->Send(MN_PREVIEW_STOP, 2);
    if (ctx.PreviewCtl) ctx.PreviewCtl->Stop = 1;
  } else {
    if (ctx.Notifier) ctx.Notifier->Send(MN_PRINT_DONE, 2);
    if (ctx.Print) ctx.Print->Abort = 1;
  }
}

void ReportOutputMessage(PageRun& run, MessageId id, MessageArgs args) {
  if (run.Ctx->Messages)
    run.Ctx->Messages->ReportFormatInfo(MessageText(Language(run), id, std::move(args)));
}

void RebuildDefaultFooter(TDruckVar& state) {
  std::string text;
  if (state.PageNumberColumn > 1)
    text = std::string(
               static_cast<std::size_t>(std::min(state.PageNumberColumn - 1, kPageLineRoom - 2)),
               ' ') +
           "#";
  else
    text = std::string(1, static_cast<char>(kCentreMark)) + "#";
  for (auto& set : state.Footers) set[0] = HeaderFooterLine{text, 0};
}

bool ComputeRunScale(PageRun& run) {
  PageEngineContext& ctx = *run.Ctx;
  const std::int32_t dpi = ctx.Fonts.PrinterData->PrinterDpi;
  if (dpi <= 0) {
    // A record measured without a resolution cannot place anything.
    ReportOutputFatal(run, MessageText(Language(run), MessageId::kPrinterResolutionUnknown));
    return false;
  }
  DeviceScale& d = run.Device;
  d.PrinterDpi = dpi;
  if (run.PreviewMode) {
    PreviewWindow& win = *ctx.Preview;
    run.Landscape = win.Landscape();
    const double paperWidth = run.Landscape ? kPaperHeightInches : kPaperWidthInches;
    d.Scale = win.ClientRect().width() / (paperWidth * dpi) / std::max(1, win.MatrixColumns());
    win.ClearPreviewArea();
    win.DrawPageMatrixGrid();
  } else {
    d.Scale = static_cast<double>(ctx.Printer->Dpi()) / dpi;
  }
  d.GraphicsFactor = dpi * d.Scale / 300.0;
  d.ColumnUnit = dpi / 10.0;
  d.LineUnit = dpi / 48.0 * d.Scale;
  return true;
}

// ---- entries ----------------------------------------------------------------------------

void RenderFormattedPages(PageEngineContext& ctx, const std::string& fileName, bool preview,
                          bool postScript) {
  if (!ContextUsable(ctx, preview)) return;
  FormattedFileCache local;
  FormattedFileCache& cache = ctx.Cache ? *ctx.Cache : local;
  FormattedFileCache::Slot& slot = cache.Slots[preview ? 1 : 0];
  PageRun probe;
  probe.Ctx = &ctx;
  probe.PreviewMode = preview;
  FormattedLineSource lines;
  if (preview) {
    if (!LoadIntoSlot(probe, slot, fileName)) return;
    lines.OpenBytes(slot.Buffer);
  } else if (!OpenForPrinting(probe, slot, fileName, lines)) {
    return;
  }
  Render(ctx, fileName, lines, preview, postScript);
}

void RenderFormattedData(PageEngineContext& ctx, const std::string& fileName,
                         std::vector<std::uint8_t> data, bool preview, bool postScript) {
  if (!ContextUsable(ctx, preview)) return;
  FormattedFileCache local;
  FormattedFileCache& cache = ctx.Cache ? *ctx.Cache : local;
  FormattedFileCache::Slot& slot = cache.Slots[preview ? 1 : 0];
  slot.Buffer = std::move(data);
  slot.FileName = fileName;
  slot.Date = 0;
  slot.Loaded = false;  // not from disk: the next load from the file reads it again
  FormattedLineSource lines;
  lines.OpenBytes(slot.Buffer);
  Render(ctx, fileName, lines, preview, postScript);
}

std::vector<PrintedLinePage> PrintedLinePages(const PageEngineContext& setup,
                                              const std::string& fileName) {
  std::vector<PrintedLinePage> pages;
  PageEngineContext ctx;
  ctx.Settings = setup.Settings;
  ctx.Fonts = setup.Fonts;
  ctx.Files = setup.Files;
  // Pages of neither parity: the engine pages the whole file and draws none of it.
  ctx.Selection.OddPages = ctx.Selection.EvenPages = false;
  RecordingPrintSurface surface(setup.Fonts.PrinterData ? setup.Fonts.PrinterData->PrinterDpi
                                                        : 300);
  PrintControl control;
  ctx.Printer = &surface;
  ctx.Print = &control;
  ctx.LinePages = &pages;
  RenderFormattedPages(ctx, fileName, false, false);
  return pages;
}

bool FormattedFileDateChanged(const FormattedFileCache& cache, const std::string& fileName) {
  const std::optional<std::int64_t> date = GetFileDate(fileName);
  for (const auto& slot : cache.Slots)
    if (slot.Loaded && slot.FileName == fileName) return !date || *date != slot.Date;
  return false;
}

}  // namespace tavrel
