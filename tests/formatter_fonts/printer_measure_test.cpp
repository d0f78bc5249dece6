/*
 * Exercises LoadPrinterData, which measures each defined printer font at the named printer's
 * resolution, fills a TPrinterDataRecord and stores it in a .dta file named after the printer. It
 * also covers PrepareFontsAndPrinter, ChoosePrinter and ResetPrinterDataAfterUpdate.
 * MeasureFixture parses a font definition text and wires a PrinterMeasureContext to recording
 * message boxes, a progress log and counters for beeps and cleared prepared flags, so each test
 * can read what was said and done. PrepareFixture builds on a prepared world whose main window
 * writes Fonts.ini on request and whose printer dialog either selects or cancels. Offsets into the
 * file follow the record layout, with the width tables at 16904 and 256 bytes per font.
 */
#include "formatter/fonts/printer_measure.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "formatter/common/message_boxes.h"
#include "formatter/common/notifications.h"
#include "formatter/common/settings_record.h"
#include "formatter/fonts/fonts_ini.h"
#include "platform/cairo_canvas.h"
#include "tests/support/formatter_unit_support.h"
#include "tests/support/full_disk.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/prepare_world.h"

namespace tavrel {
namespace {

using unit_test::Expected;
using unit_test::ReadAll;
using unit_test::RecordingProgress;
using unit_test::TempDir;
using unit_test::WriteAll;

struct MeasureFixture {
  TempDir dir;
  RecordingMessageBoxes boxes;
  RecordingProgress progress;
  platform::PrinterList printers = platform::PrinterList::virtual_only();
  FontDefinitionTables fonts;
  // The constructor fills ctx with pointers to the members above it and with callbacks that
  // capture this, so the fixture must outlive every Load.
  PrinterMeasureContext ctx;
  int beeps = 0;
  int prepared_cleared = 0;
  std::unique_ptr<TPrinterDataRecord> record = MakeEmptyPrinterData();

  explicit MeasureFixture(
      const std::string& fontsIni =
          "AUTOITALICBOLD = OFF\r\nFont A = Arial 10\r\nFont B = Times New Roman 12 0 -2\r\n") {
    ParseFontDefinitionText(fontsIni, fonts);
    ctx.ProgramDirectory = dir.Path().string();
    ctx.Boxes = &boxes;
    ctx.Printers = &printers;
    ctx.Progress = &progress;
    ctx.Beep = [this] { ++beeps; };
    ctx.ClearPreparedFlags = [this] { ++prepared_cleared; };
  }
  MeasureOutcome Load(const std::string& name = platform::kPngPrinterName) {
    // Measures against whatever fonts holds at the time of the call, so replacing fonts between
    // calls changes what the next Load compares.
    return LoadPrinterData(name, *fonts.PrinterFonts, *record, ctx);
  }
  std::string DataFile(const std::string& name = platform::kPngPrinterName) const {
    return MakePrinterDataFileName(ctx.ProgramDirectory, name);
  }
};

TEST(MeasurePrinterFonts, FillsTheRecordAndWritesTheFile) {
  MeasureFixture f;
  EXPECT_EQ(f.Load(), MeasureOutcome::Written);
  const std::string file = ReadAll(f.DataFile());
  // The file holds exactly one record of kPrinterDataSize bytes.
  ASSERT_EQ(file.size(), kPrinterDataSize);
  TPrinterDataRecord stored;
  std::memcpy(&stored, file.data(), kPrinterDataSize);
  EXPECT_EQ(stored.PrinterDpi, 300);
  EXPECT_EQ(stored.DotsPerColumn, 30);
  EXPECT_EQ(stored.PrinterName.Str(), platform::kPngPrinterName);
  EXPECT_EQ(stored.Fonts[0].FaceName.Str(), "Arial");
  EXPECT_EQ(stored.CharWidths[0][static_cast<unsigned char>('a')], Expected(1139, 10, 300));
  EXPECT_EQ(stored.CharWidths[0][static_cast<unsigned char>('W')], Expected(1933, 10, 300));
  // Width correction -2 (stored as 254) makes every character two dots narrower.
  EXPECT_EQ(stored.Fonts[1].WidthCorrection, 254);
  EXPECT_EQ(stored.CharWidths[1][static_cast<unsigned char>('a')], Expected(909, 12, 300) - 2);
  // Code page 850: 0x84 is a umlaut, as wide as a.
  EXPECT_EQ(stored.CharWidths[0][0x84], stored.CharWidths[0][static_cast<unsigned char>('a')]);
  // Fonts without a face have no widths.
  EXPECT_EQ(stored.CharWidths[2][static_cast<unsigned char>('a')], 0);
  // The record left in memory matches what was written.
  EXPECT_EQ(std::memcmp(&stored, f.record.get(), kPrinterDataSize), 0);
  // The progress log counts the two defined fonts and names each one as it is measured.
  EXPECT_EQ(f.progress.Log, (std::vector<std::string>{"start 2", "Font Arial 10",
                                                      "Font Times New Roman 12", "finish"}));
  // Writing the file clears the prepared flags once.
  EXPECT_EQ(f.prepared_cleared, 1);
}

// The canvas that prints draws each character at the width the record holds.
TEST(MeasurePrinterFonts, WidthsAreWhatThePrinterCanvasDraws) {
  MeasureFixture f;
  ASSERT_EQ(f.Load(), MeasureOutcome::Written);
  platform::ImageCanvas canvas(300, 200, 100);
  for (int n : {1, 2}) {
    const TFontEntry& entry = f.record->Fonts[n - 1];
    canvas.set_font(PrinterCanvasFont(entry));
    // The correction byte is read back as signed, so 254 gives −2.
    const int correction = static_cast<std::int8_t>(entry.WidthCorrection);
    // Only characters 32 to 255 are compared.
    for (int c = 32; c < 256; ++c) {
      const char ch = static_cast<char>(c);
      ASSERT_EQ(f.record->CharWidths[n - 1][c],
                canvas.text_width(std::string_view(&ch, 1)) + correction)
          << "font " << n << " char " << c;
    }
  }
}

TEST(MeasurePrinterFonts, OnlyChangedEntriesAreMeasuredAgain) {
  MeasureFixture f;
  ASSERT_EQ(f.Load(), MeasureOutcome::Written);
  // Mark a width of each font in the file; a re-measured font loses its mark.
  std::string file = ReadAll(f.DataFile());
  // Offset 16904 + 256 × (font − 1) + character points to the width of 'q' in fonts A and B.
  file[16904 + 0 * 256 + 'q'] = 99;
  file[16904 + 1 * 256 + 'q'] = 99;
  WriteAll(f.DataFile(), file);
  const auto before = std::filesystem::last_write_time(f.DataFile());

  // Unchanged definitions at the same resolution reuse the file: it is neither measured nor
  // rewritten, so its write time stays the same and the marked 99 comes back.
  EXPECT_EQ(f.Load(), MeasureOutcome::Unchanged);
  EXPECT_EQ(std::filesystem::last_write_time(f.DataFile()), before);
  EXPECT_EQ(f.record->CharWidths[0][static_cast<unsigned char>('q')], 99);

  // Font B gets another size, font A only another colour (not compared).
  FontDefinitionTables changed;
  ParseFontDefinitionText(
      "AUTOITALICBOLD = OFF\nFont A = Arial 10 Red\nFont B = Times New Roman 14 0 -2\n", changed);
  f.fonts = std::move(changed);
  // Font B's new size makes it measured again, so it loses its mark, while font A keeps the 99 it
  // read from the file.
  EXPECT_EQ(f.Load(), MeasureOutcome::Written);
  const std::string after = ReadAll(f.DataFile());
  EXPECT_EQ(after[16904 + 0 * 256 + 'q'], 99);
  EXPECT_EQ(static_cast<unsigned char>(after[16904 + 1 * 256 + 'q']), Expected(1024, 14, 300) - 2);
  EXPECT_EQ(f.record->Fonts[1].Size, 14);
}

TEST(MeasurePrinterFonts, ShortFileIsReportedAndLeftAlone) {
  MeasureFixture f;
  // At 1000 bytes the file is shorter than a record, so it counts as the wrong size.
  WriteAll(f.DataFile(), std::string(1000, 'x'));
  EXPECT_EQ(f.Load(), MeasureOutcome::WrongSize);
  const auto boxes = f.boxes.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, f.DataFile() + " has got wrong size. Please delete.");
  // The file is neither deleted nor rewritten, and the record stays unfilled.
  EXPECT_EQ(ReadAll(f.DataFile()), std::string(1000, 'x'));
  EXPECT_TRUE(f.record->Fonts[0].FaceName.Empty());
}

// A file of the right size that may not be read is said so rather than called the wrong size,
// and is left alone.
TEST(MeasurePrinterFonts, AFileThatMayNotBeReadIsSaidSoAndLeftAlone) {
  MeasureFixture f;
  ASSERT_EQ(f.Load(), MeasureOutcome::Written);
  const std::string before = ReadAll(f.DataFile());
  ::chmod(f.DataFile().c_str(), 0);
  const std::string said = corvina_test::AsOrdinaryUser({f.dir.Path()}, [&] {
    // The refusal shows as WrongSize, but the box text names the missing permission.
    const bool refused = f.Load() == MeasureOutcome::WrongSize;
    const auto boxes = f.boxes.Boxes();
    return std::string(refused ? "refused" : "measured") + "|" +
           (boxes.empty() ? "" : boxes.back().Text);
  });
  EXPECT_EQ(said, "refused|File " + f.DataFile() + " cannot be read (no permission to read it).");
  ::chmod(f.DataFile().c_str(), 0644);
  EXPECT_EQ(ReadAll(f.DataFile()), before);
}

// On a disk that is really full the box says that the disk is full and names the file.
TEST(MeasurePrinterFonts, AFullDiskIsCalledAFullDisk) {
  MeasureFixture f;
  const std::filesystem::path disk = f.dir.Path() / "disk";
  // Putting the program directory on the small disk makes the data file land there.
  f.ctx.ProgramDirectory = disk.string();
  const std::string file = f.DataFile();
  // A 16 KiB disk filled by FillDisk leaves no room for a 71152-byte record.
  const std::string said = corvina_test::OnSmallDisk(disk, 16 * 1024, [&] {
    corvina_test::FillDisk(disk / "filler");
    const bool failed = f.Load() == MeasureOutcome::WriteFailed;
    const auto boxes = f.boxes.Boxes();
    return std::string(failed ? "failed" : "written") + "|" +
           (boxes.empty() ? "" : boxes.front().Text);
  });
  // "no mount" comes back when no small disk can be mounted, and the test is then skipped.
  if (said == "no mount") GTEST_SKIP() << "this system mounts no file system for this user";
  EXPECT_EQ(said, "failed|The disk is full: " + file + " cannot be written.");
}

TEST(MeasurePrinterFonts, LongerFileIsReadAndRewrittenAsOneRecord) {
  MeasureFixture f;
  ASSERT_EQ(f.Load(), MeasureOutcome::Written);
  // The 500 extra bytes make the file longer than a record; it is still read and, with nothing
  // changed, left as it is.
  WriteAll(f.DataFile(), ReadAll(f.DataFile()) + std::string(500, 'y'));
  EXPECT_EQ(f.Load(), MeasureOutcome::Unchanged);
  FontDefinitionTables more;
  ParseFontDefinitionText("AUTOITALICBOLD = OFF\nFont A = Arial 11\n", more);
  f.fonts = std::move(more);
  EXPECT_EQ(f.Load(), MeasureOutcome::Written);
  // After the font change the file is rewritten as exactly one record, and the extra bytes are
  // dropped.
  EXPECT_EQ(ReadAll(f.DataFile()).size(), kPrinterDataSize);
}

TEST(MeasurePrinterFonts, NameWithPortSharesTheFile) {
  EXPECT_EQ(MakePrinterDataFileName("/p", "Laser on LPT1:"),
            MakePrinterDataFileName("/p", "Laser"));
}

TEST(MeasurePrinterFonts, PrinterWithoutResolutionStopsWithTheError) {
  MeasureFixture f;
  // A resolution of 0 makes this printer report none.
  f.printers.add(
      std::make_unique<platform::Printer>("Broken", platform::PrinterKind::png_folder, 0));
  EXPECT_EQ(f.Load("Broken"), MeasureOutcome::NoResolution);
  const auto boxes = f.boxes.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "Fatal Error: querying printer resolution failed");
  // No file is written, and the selection stays where it was.
  EXPECT_FALSE(std::filesystem::exists(f.DataFile("Broken")));
  EXPECT_EQ(f.printers.selected_index(), 0);
}

// Bytes cannot hold widths beyond 255 dots or a column of more than 255 dots.
TEST(MeasurePrinterFonts, HighResolutionsAreLimitedAndReported) {
  // Arial at 48 points on a 2880 dpi printer gives widths far beyond what a byte holds.
  MeasureFixture f("AUTOITALICBOLD = OFF\nFont A = Arial 48\n");
  f.printers.add(
      std::make_unique<platform::Printer>("Photo", platform::PrinterKind::png_folder, 2880));
  EXPECT_EQ(f.Load("Photo"), MeasureOutcome::Written);
  EXPECT_EQ(f.record->CharWidths[0][static_cast<unsigned char>('W')],
            255);  // 1933/2048 x 1920 dots would be 1812
  EXPECT_EQ(f.record->CharWidths[0][static_cast<unsigned char>('i')], 255);
  // 2880 dpi would give 288 dots per column, which is held at 255.
  EXPECT_EQ(f.record->DotsPerColumn, 255);
  EXPECT_EQ(f.record->PrinterDpi, 2880);
  const auto boxes = f.boxes.Boxes();
  // One box reports the clamped widths and the other reports the too-high resolution.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].Text.find("Fonts A have character widths outside 0 to 255 dots at 2880 dpi"),
            std::string::npos)
      << boxes[0].Text;
  EXPECT_NE(boxes[1].Text.find("2880 dpi is too high"), std::string::npos) << boxes[1].Text;

  bool out = false;
  EXPECT_EQ(DotsPerColumnFromDpi(300, &out), 30);
  EXPECT_FALSE(out);
  // 2555 / 10 = 255.5 rounds to 256, which is above a byte, so 255 is returned and out is set.
  EXPECT_EQ(DotsPerColumnFromDpi(2555, &out), 255);
  EXPECT_TRUE(out);
}

TEST(MeasurePrinterFonts, FaceNotInstalledIsMeasuredWithTheFallbackAndSaidSo) {
  MeasureFixture f(
      "AUTOITALICBOLD = OFF\nFont A = Quorblax Grotesk 10\nFont B = Quorblax Grotesk 12\n");
  // The unknown face is measured with the fallback, so its widths are not zero.
  EXPECT_EQ(f.Load(), MeasureOutcome::Written);
  EXPECT_GT(f.record->CharWidths[0][static_cast<unsigned char>('a')], 0);
  const auto boxes = f.boxes.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Kind, kBoxInformation);
  EXPECT_EQ(
      boxes[0].Text.rfind("Fonts not installed: font \"Quorblax Grotesk\" not found, using", 0), 0u)
      << boxes[0].Text;
  // Both fonts use the same missing face, and the note names it only once.
  EXPECT_EQ(boxes[0].Text.find(';'), std::string::npos);  // the same note once
}

TEST(MeasurePrinterFonts, NegativeCorrectionDoesNotWrapNarrowCharacters) {
  platform::FontMeasurer m;
  TFontEntry entry;
  entry.FaceName.Assign("Arial");
  entry.Size = 4;  // tiny at 72 dpi: some characters are 1 or 2 dots wide
  // The correction byte holds −5 as 251.
  entry.WidthCorrection = static_cast<std::uint8_t>(-5);
  const FontWidthsResult r = MeasureFontWidths(m, entry, 72);
  // Characters narrower than 5 dots would go below 0; their width is held at 0 and OutOfRange is
  // set, rather than the value wrapping to a large byte.
  EXPECT_TRUE(r.OutOfRange);
  EXPECT_EQ(r.Widths['i'], 0);
}

TEST(MeasurePrinterFonts, MeasuresWithTheNamedPrinterAndRestoresTheSelection) {
  MeasureFixture f;
  f.printers.add(
      std::make_unique<platform::Printer>("Fine", platform::PrinterKind::png_folder, 600));
  // Index 0 is selected before measuring with "Fine" so that the restore can be checked.
  f.printers.select(0);
  EXPECT_EQ(f.Load("Fine"), MeasureOutcome::Written);
  EXPECT_EQ(f.record->PrinterDpi, 600);
  EXPECT_EQ(f.record->PrinterName.Str(), "Fine");
  EXPECT_EQ(f.record->CharWidths[0][static_cast<unsigned char>('a')], Expected(1139, 10, 600));
  // Measuring switches to the named printer and switches back afterwards.
  EXPECT_EQ(f.printers.selected_index(), 0);

  // A file measured at another resolution is measured again whole.
  platform::PrinterList other = platform::PrinterList::virtual_only();
  other.add(std::make_unique<platform::Printer>("Fine", platform::PrinterKind::png_folder, 300));
  // Same name at another resolution: the stored PrinterDpi differs, so every font is measured
  // again.
  f.ctx.Printers = &other;
  EXPECT_EQ(f.Load("Fine"), MeasureOutcome::Written);
  EXPECT_EQ(f.record->PrinterDpi, 300);
  EXPECT_EQ(f.record->CharWidths[0][static_cast<unsigned char>('a')], Expected(1139, 10, 300));
}

TEST(MeasurePrinterFonts, UnknownPrinterBeepsAndAsksForOne) {
  MeasureFixture f;
  int asked = 0;
  // Returning false stands for the user declining to choose a printer.
  f.ctx.ChoosePrinter = [&] {
    ++asked;
    return false;
  };
  // An unknown name beeps once, asks once and writes no file.
  EXPECT_EQ(f.Load("Gone"), MeasureOutcome::NoPrinter);
  EXPECT_EQ(f.beeps, 1);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(std::filesystem::exists(f.DataFile("Gone")));
}

struct PrepareFixture : unit_test::PrepareWorldBase {
  int dialogs = 0;
  // The dialog selects this index in the printer list, or cancels when the value is negative.
  int dialogChoice = 1;  // -1: cancel
  int ended = 0;

  PrepareFixture() {
    // The main window writes the font definition file when asked.
    mainWindow.OnSend = [this](std::int32_t code, std::int32_t) {
      if (code == MN_WRITE_FONT_DEFINITION) WriteAll(dir / "Fonts.ini", "Font A = Arial 10\r\n");
    };
    ctx.Dialog = [this](platform::PrinterList& list) {
      ++dialogs;
      if (dialogChoice < 0) return false;
      list.select(dialogChoice);
      return true;
    };
    ctx.EndProgram = [this] { ++ended; };
  }
};

TEST(PrepareFontsAndPrinter, WritesMissingFontsIniAndAsksForTheFormattingPrinter) {
  PrepareFixture f;
  // With false, the formatting printer is asked for rather than the selected one taken; because
  // Fonts.ini is missing, the main window is asked to write it.
  EXPECT_TRUE(PrepareFontsAndPrinter(false, f.setup, f.settings, f.ctx));
  EXPECT_EQ(f.mainWindow.WithCode(MN_WRITE_FONT_DEFINITION).size(), 1u);
  EXPECT_TRUE(f.mainWindow.WithCode(MN_WRITE_FONT_DEFINITION)[0].Sent);
  const auto boxes = f.boxes.Boxes();
  // One box says that Fonts.ini was missing and the other asks for the printer.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].Text.rfind("Fonts.ini font definition file does not exist yet.", 0), 0u)
      << boxes[0].Text;
  EXPECT_EQ(boxes[1].Text.rfind("Please select the printer", 0), 0u) << boxes[1].Text;
  EXPECT_EQ(f.dialogs, 1);
  // Dialog choice 1 selects the PNG printer, and its name is stored in the settings.
  EXPECT_EQ(f.settings.FormattingPrinterName.Str(), platform::kPngPrinterName);
  // Fonts read (with their variants), printer measured.
  EXPECT_EQ(f.setup.Fonts.PrinterFonts->Fonts[52].FaceName.Str(), "Arial Italic");
  EXPECT_EQ(f.setup.PrinterData->PrinterDpi, 300);
  EXPECT_EQ(f.setup.PrinterData->CharWidths[0][static_cast<unsigned char>('a')],
            Expected(1139, 10, 300));
  EXPECT_TRUE(std::filesystem::exists(
      MakePrinterDataFileName(f.dir.Path().string(), platform::kPngPrinterName)));
  // FileDate keeps the time of Fonts.ini for the next comparison.
  EXPECT_NE(f.setup.Fonts.FileDate, 0);

  // The second time nothing is asked, written or read again.
  const std::size_t shown = f.boxes.Boxes().size();
  // With the fonts file and printer data current, a second call shows no dialog and no box.
  EXPECT_TRUE(PrepareFontsAndPrinter(false, f.setup, f.settings, f.ctx));
  EXPECT_EQ(f.mainWindow.WithCode(MN_WRITE_FONT_DEFINITION).size(), 1u);
  EXPECT_EQ(f.dialogs, 1);
  EXPECT_EQ(f.boxes.Boxes().size(), shown);
}

TEST(PrepareFontsAndPrinter, ReadsFontsIniAgainOnlyWhenItIsNewer) {
  PrepareFixture f;
  const std::string path = f.dir / "Fonts.ini";
  WriteAll(path, "Font A = Arial 10\n");
  ASSERT_TRUE(PrepareFontsAndPrinter(true, f.setup, f.settings, f.ctx));
  EXPECT_EQ(f.setup.Fonts.PrinterFonts->Fonts[0].Size, 10);
  const auto stamp = std::filesystem::last_write_time(path);
  // Same date: the changed text is not read.
  WriteAll(path, "Font A = Arial 12\n");
  // Setting the old time back makes the changed text look unchanged, so it is not read.
  std::filesystem::last_write_time(path, stamp);
  ASSERT_TRUE(PrepareFontsAndPrinter(true, f.setup, f.settings, f.ctx));
  EXPECT_EQ(f.setup.Fonts.PrinterFonts->Fonts[0].Size, 10);
  // Later date: read, and the printer data re-measured for the new size.
  std::filesystem::last_write_time(path, stamp + std::chrono::seconds(10));
  ASSERT_TRUE(PrepareFontsAndPrinter(true, f.setup, f.settings, f.ctx));
  EXPECT_EQ(f.setup.Fonts.PrinterFonts->Fonts[0].Size, 12);
  EXPECT_EQ(f.setup.PrinterData->CharWidths[0][static_cast<unsigned char>('a')],
            Expected(1139, 12, 300));
}

TEST(PrepareFontsAndPrinter, PreviewAndPrintUseTheSelectedPrinter) {
  PrepareFixture f;
  WriteAll(f.dir / "Fonts.ini", "Font A = Arial 10\n");
  f.printers.add(
      std::make_unique<platform::Printer>("Fine", platform::PrinterKind::png_folder, 600));
  // Index 2 is the added 600 dpi printer, as the measured resolution shows.
  f.printers.select(2);
  // With true, the selected printer is taken without a dialog, and the existing Fonts.ini is not
  // rewritten.
  EXPECT_TRUE(PrepareFontsAndPrinter(true, f.setup, f.settings, f.ctx));
  EXPECT_EQ(f.setup.PrinterData->PrinterDpi, 600);
  EXPECT_EQ(f.dialogs, 0);
  EXPECT_TRUE(f.mainWindow.WithCode(MN_WRITE_FONT_DEFINITION).empty());
}

TEST(ChoosePrinter, CancelNoneAndOnlyOne) {
  PrepareFixture f;
  WriteAll(f.dir / "Fonts.ini", "Font A = Arial 10\n");
  // A negative choice cancels the dialog.
  f.dialogChoice = -1;
  f.settings.FormattingPrinterName.Assign("Vanished");
  // The stored name matches no printer, so the dialog is shown, and cancelling it fails the
  // preparation.
  EXPECT_FALSE(PrepareFontsAndPrinter(false, f.setup, f.settings, f.ctx));
  EXPECT_EQ(f.settings.FormattingPrinterName.Str(), "Vanished");  // the name stays
  const auto boxes = f.boxes.Boxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().Text, "Cannot format without this selection");

  // Exactly one printer: taken without a question.
  platform::PrinterList one = platform::PrinterList::empty();
  one.add(std::make_unique<platform::Printer>("Solo", platform::PrinterKind::png_folder, 300));
  RecordingMessageBoxes quiet;
  TSettingsRecord s{};
  // With exactly one printer, that printer is taken without a dialog or a box.
  EXPECT_TRUE(ChoosePrinter(s, one, &quiet, f.ctx.Dialog, f.ctx.EndProgram));
  EXPECT_EQ(s.FormattingPrinterName.Str(), "Solo");
  EXPECT_TRUE(quiet.Boxes().empty());

  // None: the error box, and the program ends.
  platform::PrinterList none = platform::PrinterList::empty();
  // An empty list shows an error box and calls EndProgram.
  EXPECT_FALSE(ChoosePrinter(s, none, &quiet, f.ctx.Dialog, f.ctx.EndProgram));
  EXPECT_EQ(f.ended, 1);
  ASSERT_EQ(quiet.Boxes().size(), 1u);
  EXPECT_EQ(
      quiet.Boxes()[0].Text,
      "Tavrel: No printer installed, neither formatting nor printing possible! Tavrel cannot be executed!");
}

TEST(ResetPrinterDataAfterUpdate, DeletesEveryPrintersDataFile) {
  PrepareFixture f;
  for (const std::string& name : f.printers.names())
    WriteAll(MakePrinterDataFileName(f.dir.Path().string(), name), "x");
  WriteAll(f.dir / "Other.dta", "kept");
  // Only files named after the listed printers are deleted, so Other.dta stays; one box tells of
  // the reset.
  ResetPrinterDataAfterUpdate(f.printers, f.dir.Path().string(), 0, &f.boxes);
  for (const std::string& name : f.printers.names())
    EXPECT_FALSE(std::filesystem::exists(MakePrinterDataFileName(f.dir.Path().string(), name)));
  EXPECT_TRUE(std::filesystem::exists(f.dir / "Other.dta"));
  ASSERT_EQ(f.boxes.Boxes().size(), 1u);
}

// A printer data file that cannot be deleted would keep the widths an older version measured:
// the user hears of it.
TEST(ResetPrinterDataAfterUpdate, AFileThatStaysIsReported) {
  PrepareFixture f;
  const std::string path =
      MakePrinterDataFileName(f.dir.Path().string(), f.printers.names().front());
  WriteAll(path, "x");
  ::chmod(f.dir.Path().c_str(), 0555);
  const std::string said = corvina_test::AsOrdinaryUser({f.dir.Path()}, [&] {
    ResetPrinterDataAfterUpdate(f.printers, f.dir.Path().string(), 0, &f.boxes);
    const auto boxes = f.boxes.Boxes();
    return boxes.empty() ? std::string() : boxes.back().Text;
  });
  ::chmod(f.dir.Path().c_str(), 0755);
  // The box names the file that could not be deleted, and the file remains.
  EXPECT_EQ(said, "File " + path + " cannot be deleted.");
  EXPECT_TRUE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace tavrel
