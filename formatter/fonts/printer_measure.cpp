/*
 * Keeps each printer's data file in step with the printer font table. MeasurePrinterFonts reads
 * the file into the caller's record and compares each font entry with the table. Entries that
 * differ, or all named faces when the stored resolution is stale, are measured through a
 * FontMeasurer at the dpi of the printer temporarily selected from the list. The file is then
 * rewritten, and what did not fit in bytes is reported in message boxes. PrepareFontsAndPrinter
 * runs before a job: it rereads the font definition file when it is newer, settles on a printer
 * through ChoosePrinter, and calls LoadPrinterData, which empties the record before measuring.
 */
#include "formatter/fonts/printer_measure.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "formatter/common/file_services.h"
#include "formatter/common/font_numbers.h"
#include "formatter/common/message_boxes.h"
#include "formatter/common/messages.h"
#include "formatter/common/settings_record.h"
#include "platform/files.h"

namespace tavrel {

namespace {

// Colour is not compared, so a change of colour alone never causes a font to be measured again.
bool SameDefinition(const TFontEntry& a, const TFontEntry& b) {
  return a.FaceName.Str() == b.FaceName.Str() && a.Size == b.Size &&
         a.WidthCorrection == b.WidthCorrection;
}

// A non-finite size becomes 1; otherwise the size is rounded to a whole number and held in
// 1..32767. For example 10.6 gives 11 and 0.3 gives 0, which is raised to 1.
double RoundedSize(double size) {
  if (!std::isfinite(size)) return 1;
  const double r = std::nearbyint(size);
  return r < 1 ? 1 : (r > 32767 ? 32767 : r);
}

// The whole-number size shown in the progress label, rounded the same way as the canvas font.
std::string SizeText(double size) {
  return std::to_string(static_cast<long long>(RoundedSize(size)));
}

}  // namespace

// Only the value 1 selects 850; 0 and every other byte give 437.
platform::CodePage PrinterFontCodePage(std::uint8_t settingsCodePage) {
  return settingsCodePage == 1 ? platform::CodePage::cp850 : platform::CodePage::cp437;
}

platform::CanvasFont PrinterCanvasFont(const TFontEntry& entry, platform::CodePage codePage) {
  platform::CanvasFont font;
  font.face = entry.FaceName.Str();  // the canvas takes "Bold"/"Italic" out of the name itself
  font.size = RoundedSize(entry.Size);
  font.colour = platform::Rgb::from_int(entry.Colour);
  font.code_page = codePage;
  return font;
}

// Each byte 0..255 gets the advance the measurer reports, plus the correction read as a signed
// byte. With an advance of 1 and a correction byte of 254, the sum is -1; the width is held at 0
// and OutOfRange is set.
FontWidthsResult MeasureFontWidths(platform::FontMeasurer& measurer, const TFontEntry& entry,
                                   int dpi, platform::CodePage codePage) {
  FontWidthsResult result;
  const platform::FontMetrics& fm = measurer.measure(PrinterCanvasFont(entry, codePage), dpi);
  // A note is kept only when the measurer says the face was replaced by a fallback.
  if (fm.font.fallback) result.FallbackNote = fm.font.note;
  // The correction byte is added modulo 256, so 254 narrows by 2.
  const int correction = static_cast<std::int8_t>(entry.WidthCorrection);
  for (int c = 0; c < 256; ++c) {
    int w = fm.advance[static_cast<std::size_t>(c)] + correction;
    if (w > 255 || w < 0) {
      result.OutOfRange = true;
      w = w > 255 ? 255 : 0;
    }
    result.Widths[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(w);
  }
  return result;
}

// The dpi is divided by 10 and rounded: 300 dpi gives 30, while 2600 dpi gives 260, which is
// stored as 255 and flagged. A negative result is stored as 0 and also flagged.
std::uint8_t DotsPerColumnFromDpi(int dpi, bool* outOfRange) {
  const double d = std::nearbyint(dpi / 10.0);
  const bool out = d > 255 || d < 0;
  if (outOfRange) *outOfRange = out;
  return static_cast<std::uint8_t>(out ? (d > 255 ? 255 : 0) : d);
}

// A zero or negative resolution is returned as 0. The error box appears only when boxes is given.
int QueryPrinterDpi(platform::Printer& printer, MessageBoxes* boxes, std::uint8_t language) {
  const int dpi = printer.dpi();
  if (dpi > 0) return dpi;
  if (boxes)
    boxes->ShowMessageBox(MessageText(language, MessageId::kPrinterResolutionUnknown), kBoxError);
  return 0;
}

MeasureOutcome MeasurePrinterFonts(const std::string& printerName,
                                   const TPrinterDataRecord& printerFonts,
                                   TPrinterDataRecord& record, PrinterMeasureContext& ctx) {
  // The prepared flags are cleared on every call, even when nothing turns out to have changed.
  if (ctx.ClearPreparedFlags) ctx.ClearPreparedFlags();
  const std::string path = MakePrinterDataFileName(ctx.ProgramDirectory, printerName);
  const PrinterDataRead read = ReadPrinterDataFile(path, record);
  // Only these two read results stop the run; any other result goes on with whatever the record
  // now holds.
  if (read == PrinterDataRead::TooShort || read == PrinterDataRead::Unreadable) {
    const MessageId said = read == PrinterDataRead::Unreadable
                               ? MessageId::kFileCannotBeRead
                               : MessageId::kPrinterDataFileWrongSize;
    if (ctx.Boxes) ctx.Boxes->ShowMessageBox(MessageText(ctx.Language, said, {path}), kBoxError);
    return MeasureOutcome::WrongSize;
  }

  platform::PrinterList* printers = ctx.Printers;
  // This is -1 when there is no printer list or the printer of that name is not installed.
  const int named = printers ? printers->index_of(printerName) : -1;
  // Widths measured at another resolution (or by a file that never got one) are all stale.
  const bool staleResolution =
      record.PrinterDpi <= 0 ||
      (named >= 0 && printers->at(static_cast<std::size_t>(named)).dpi() != record.PrinterDpi);

  bool anyChanged = false;
  int faces = 0;
  // faces counts every named face, including ones that will be skipped, and it becomes the
  // progress total.
  for (int n = 0; n < kFontCount; ++n) {
    if (!printerFonts.Fonts[n].FaceName.Empty()) ++faces;
    // An entry whose face was emptied also counts as changed, so the stored widths are zeroed
    // further on.
    if (!SameDefinition(printerFonts.Fonts[n], record.Fonts[n]) ||
        (staleResolution && !printerFonts.Fonts[n].FaceName.Empty()))
      anyChanged = true;
  }
  if (!anyChanged) return MeasureOutcome::Unchanged;

  // Measure with the named printer; the user's selection comes back afterwards.
  if (!printers || !printers->any()) return MeasureOutcome::NoPrinter;
  const int remembered = printers->selected_index();
  if (named >= 0) {
    printers->select(named);
  } else {
    if (ctx.Beep) ctx.Beep();
    if (!ctx.ChoosePrinter || !ctx.ChoosePrinter()) return MeasureOutcome::NoPrinter;
  }
  platform::Printer& printer = printers->selected();
  const int dpi = QueryPrinterDpi(printer, ctx.Boxes, ctx.Language);
  if (dpi <= 0) {
    // Without a resolution every later scale would divide by zero: nothing is measured.
    printers->select(remembered);
    return MeasureOutcome::NoResolution;
  }
  // The record takes the name of the printer actually used, which differs from printerName when
  // the user chose another.
  record.PrinterName.Assign(printer.name());
  if (ctx.Progress) ctx.Progress->Start(faces);

  // The locally made measurer lives only for this call; a measurer from the context is reused.
  std::unique_ptr<platform::FontMeasurer> own;
  platform::FontMeasurer* measurer = ctx.Measurer;
  if (!measurer) {
    own = std::make_unique<platform::FontMeasurer>();
    measurer = own.get();
  }
  std::string tooWide;
  std::string fallbacks;
  for (int n = 0; n < kFontCount; ++n) {
    const TFontEntry& wanted = printerFonts.Fonts[n];
    // The same test as in the first pass, so exactly the entries counted as changed are handled.
    if (SameDefinition(wanted, record.Fonts[n]) && !staleResolution) continue;
    record.Fonts[n] = wanted;
    std::uint8_t* widths = record.CharWidths[n];
    // An empty face gets all 256 widths zeroed and no progress step.
    if (wanted.FaceName.Empty()) {
      std::fill(widths, widths + 256, std::uint8_t{0});
      continue;
    }
    if (ctx.Progress)
      ctx.Progress->Step(MessageText(ctx.Language, MessageId::kMeasuringFont,
                                     {wanted.FaceName.Str(), SizeText(wanted.Size)}));
    const FontWidthsResult measured = MeasureFontWidths(*measurer, wanted, dpi, ctx.CodePage);
    std::copy(measured.Widths.begin(), measured.Widths.end(), widths);
    // Font specs are numbered from 1, and each is followed by a blank.
    if (measured.OutOfRange) tooWide += FontNumberToSpec(static_cast<std::uint8_t>(n + 1)) + " ";
    // Each distinct note is added once, joined with "; ".
    if (!measured.FallbackNote.empty() &&
        fallbacks.find(measured.FallbackNote) == std::string::npos)
      fallbacks += (fallbacks.empty() ? "" : "; ") + measured.FallbackNote;
  }

  bool columnOut = false;
  // The dpi and dots per column go into the record even if the write below fails.
  record.PrinterDpi = dpi;
  record.DotsPerColumn = DotsPerColumnFromDpi(dpi, &columnOut);
  MeasureOutcome outcome = MeasureOutcome::Written;
  // If FullDiskText yields a message for the error, that message is shown; otherwise the general
  // cannot-be-written text is used.
  if (const platform::FileError written = WritePrinterDataFile(path, record);
      written != platform::FileError::none) {
    if (ctx.Boxes)
      ctx.Boxes->ShowMessageBox(
          FullDiskText(ctx.Language, written, path)
              .value_or(ShowMessage(ctx.Language,
                                    ComposeMessage(MessageId::kFileCannotBeWritten, {path}))),
          kBoxError);
    outcome = MeasureOutcome::WriteFailed;
  }
  // The progress dialog closes after the write and before the result boxes are shown.
  if (ctx.Progress) ctx.Progress->Finish();
  // A printer data file holds widths and dots per column in bytes: report what did not fit.
  if (ctx.Boxes && !tooWide.empty())
    ctx.Boxes->ShowMessageBox(
        ShowMessage(ctx.Language,
                    ComposeMessage(MessageId::kFontWidthsLimited, {tooWide, std::to_string(dpi)})),
        kBoxError);
  // A face that is not installed is measured (and later drawn) in fontconfig's stand-in.
  if (ctx.Boxes && !fallbacks.empty())
    ctx.Boxes->ShowMessageBox(MessageText(ctx.Language, MessageId::kFontsNotInstalled, {fallbacks}),
                              kBoxInformation);
  if (ctx.Boxes && columnOut)
    ctx.Boxes->ShowMessageBox(
        MessageText(ctx.Language, MessageId::kPrinterResolutionTooHigh, {std::to_string(dpi)}),
        kBoxError);
  // The user's selection is restored on every path that reached the measuring loop.
  if (printers->selected_index() != remembered) printers->select(remembered);
  return outcome;
}

MeasureOutcome LoadPrinterData(const std::string& printerName,
                               const TPrinterDataRecord& printerFonts, TPrinterDataRecord& record,
                               PrinterMeasureContext& ctx) {
  // Because of this reset, the comparison sees only what the file supplies; entries the file lacks
  // stay empty and so count as changed.
  record = TPrinterDataRecord{};
  return MeasurePrinterFonts(printerName, printerFonts, record, ctx);
}

int FindPrinterIndex(const platform::PrinterList& printers, const std::string& name) {
  return printers.index_of(name);
}

// With one printer, that printer is selected without a dialog. With several, an information box
// comes first; a missing dialog callback is handled like a cancel.
bool ChoosePrinter(TSettingsRecord& settings, platform::PrinterList& printers, MessageBoxes* boxes,
                   const PrinterSetupDialog& dialog, const std::function<void()>& endProgram) {
  const std::uint8_t language = settings.Language;
  if (!printers.any()) {
    if (boxes)
      boxes->ShowMessageBox(MessageText(language, MessageId::kNoPrinterInstalled), kBoxError);
    if (endProgram) endProgram();
    return false;
  }
  if (printers.count() == 1) {
    printers.select(0);
  } else {
    if (boxes)
      boxes->ShowMessageBox(MessageText(language, MessageId::kSelectFormattingPrinter),
                            kBoxInformation);
    if (!dialog || !dialog(printers)) {
      if (boxes)
        boxes->ShowMessageBox(MessageText(language, MessageId::kCannotFormatWithoutPrinter),
                              kBoxInformation);
      return false;
    }
  }
  // The name is stored only on success, and it is taken from whichever printer the list now has
  // selected.
  settings.FormattingPrinterName.Assign(printers.selected().name());
  return true;
}

bool PrepareFontsAndPrinter(bool useCurrentPrinter, PrinterSetup& setup, TSettingsRecord& settings,
                            PrepareContext& ctx) {
  const std::string& directory = ctx.FontFile.ProgramDirectory;
  // A missing font definition file can be written only when a main window is given.
  if (ctx.MainWindow)
    EnsureFontDefinitionFile(false, directory, settings.Language, ctx.FontFile.Boxes,
                             *ctx.MainWindow);
  const std::optional<std::int64_t> date = GetFileDate(FontDefinitionFilePath(directory));
  // A missing file is read too, so that its absence is reported.
  if (!date || *date > setup.Fonts.FileDate) {
    ReadFontDefinitionFile(setup.Fonts, ctx.FontFile);
    // A missing file is stored as date 0, so any later file with a positive date counts as newer
    // and is read.
    setup.Fonts.FileDate = date.value_or(0);
  }
  platform::PrinterList* printers = ctx.Measure.Printers;
  if (!printers) return false;
  // Measured in the code page the page engine draws the document in.
  ctx.Measure.CodePage = PrinterFontCodePage(settings.CodePage);
  // The outcome of the measuring is ignored: the result is true whenever any printer is installed.
  if (useCurrentPrinter) {
    if (!printers->any()) return false;
    LoadPrinterData(printers->selected().name(), *setup.Fonts.PrinterFonts, *setup.PrinterData,
                    ctx.Measure);
    return true;
  }
  bool result = true;
  // Only a formatting printer that is not installed leads to the choice; otherwise its name from
  // the settings is used as it stands.
  if (FindPrinterIndex(*printers, settings.FormattingPrinterName.Str()) == -1)
    result = ChoosePrinter(settings, *printers, ctx.Measure.Boxes, ctx.Dialog, ctx.EndProgram);
  if (result)
    LoadPrinterData(settings.FormattingPrinterName.Str(), *setup.Fonts.PrinterFonts,
                    *setup.PrinterData, ctx.Measure);
  return result;
}

void ResetPrinterDataAfterUpdate(const platform::PrinterList& printers,
                                 const std::string& programDirectory, std::uint8_t language,
                                 MessageBoxes* boxes) {
  if (boxes)
    boxes->ShowMessageBox(MessageText(language, MessageId::kPrinterDataReset), kBoxInformation);
  // Only data files of printers in the current list are removed; files for printers that are no
  // longer installed are left in place.
  for (const std::string& name : printers.names()) {
    const std::string path = MakePrinterDataFileName(programDirectory, name);
    // Widths an older version measured would be taken as they stand: the user hears of one
    // that stays.
    if (FileExistsByOpen(path) && !platform::erase_file(path) && boxes)
      boxes->ShowMessageBox(MessageText(language, MessageId::kFileCannotBeDeleted, {path}),
                            kBoxError);
  }
}

}  // namespace tavrel
