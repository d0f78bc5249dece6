// Formatted files rendered onto the real canvases: PNG pages from the PNG printer and a
// PostScript file that Ghostscript reads back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formatter/fonts/printer_measure.h"
#include "formatter/pages/page_engine.h"
#include "formatter/pages/preview_window.h"
#include "formatter/pages/print_surface.h"
#include "platform/cairo_canvas.h"
#include "platform/fonts.h"
#include "platform/printers.h"
#include "platform/process.h"
#include "tests/support/formatter_unit_support.h"
#include "tests/support/page_test_support.h"

namespace tavrel::page_test {
namespace {

// The test fonts with the widths the canvases really draw with.
std::unique_ptr<TPrinterDataRecord> MeasuredRecord() {
  platform::FontMeasurer measurer;
  auto record = TestPrinterRecord();
  for (int n = 1; n <= kFontCount; ++n) {
    const TFontEntry& entry = record->Fonts[n - 1];
    if (entry.FaceName.Empty()) continue;
    const FontWidthsResult widths =
        MeasureFontWidths(measurer, entry, 300, platform::CodePage::cp850);
    std::copy(widths.Widths.begin(), widths.Widths.end(), record->CharWidths[n - 1]);
  }
  return record;
}

class RealPrinterWorld {
 public:
  explicit RealPrinterWorld(const char* printerName)
      : printers(platform::PrinterList::virtual_only()), record(MeasuredRecord()) {
    settings = TestSettings();
    settings.PaperFeedTop = 1;
    printer = &printers.at(static_cast<std::size_t>(printers.index_of(printerName)));
    surface = std::make_unique<PrinterPrintSurface>(*printer);
    ctx.Settings = &settings;
    ctx.Fonts = {record.get(), record.get(), record.get(), &autoVariant};
    ctx.Notifier = &notifier;
    ctx.Printer = surface.get();
    ctx.Print = &print;
  }

  // Point the printer at the output, render with the postscript flag set only for a
  // PostScript-file printer, then finish the document; end_document is not reached when rendering
  // left an error text, so a failed render never closes the output.
  bool PrintFile(const std::string& name, const std::string& output, std::string* error) {
    printer->set_output(output);
    ctx.Files.CurrentDocument = kData + name;
    RenderFormattedPages(ctx, kData + name, false,
                         printer->kind() == platform::PrinterKind::postscript_file);
    return ctx.ThreadErrorText.empty() && printer->end_document(error);
  }

  platform::PrinterList printers;
  platform::Printer* printer = nullptr;
  std::unique_ptr<PrinterPrintSurface> surface;
  TSettingsRecord settings{};
  std::unique_ptr<TPrinterDataRecord> record;
  std::array<std::uint8_t, 208> autoVariant{};
  RecordingNotifier notifier;
  PrintControl print;
  PageEngineContext ctx;
};

using corvina_test::DarkPixels;

// Renders controls.fmt onto the PNG printer, which writes one file per page, and checks where ink
// falls on page 1.
TEST(PageOutput, PngPagesShowTheTextWhereTheLayoutPutsIt) {
  unit_test::TempDir dir;
  RealPrinterWorld w(platform::kPngPrinterName);
  std::string error;
  ASSERT_TRUE(w.PrintFile("controls.fmt", dir / "controls", &error))
      << error << w.ctx.ThreadErrorText;
  ASSERT_EQ(w.printer->written_files().size(), 2u);
  const std::string page1 = w.printer->written_files()[0];
  // Paper feed 1 line: the header line at y 100..150, the first text line at 200..250; the
  // gap line between them (below the descenders) and the right half of the first line stay
  // white.
  EXPECT_GT(DarkPixels(page1, 60, 100, 600, 150), 200);
  EXPECT_GT(DarkPixels(page1, 60, 200, 500, 250), 500);
  // Rows 160 to 198 lie between the header line and the first text line, so any ink there means
  // the paper feed or a line height is off.
  EXPECT_EQ(DarkPixels(page1, 60, 160, 1260, 198), 0);
  EXPECT_EQ(DarkPixels(page1, 600, 200, 1260, 250), 0);
  // The justified line reaches the margin: its last word ends near 60 + 1200.
  EXPECT_GT(DarkPixels(page1, 1200, 250, 1262, 300), 50);
  // Past x 1262 lies the right margin, which must stay blank even when the justified line is
  // stretched to fill.
  EXPECT_EQ(DarkPixels(page1, 1262, 250, 1400, 300), 0);
  // Setting CORVINA_KEEP_PAGES to a directory copies every written page there for inspection;
  // otherwise the pages vanish with the temporary directory.
  if (const char* keep = std::getenv("CORVINA_KEEP_PAGES")) {
    for (const auto& f : w.printer->written_files())
      std::filesystem::copy_file(
          f, std::string(keep) + "/" + std::filesystem::path(f).filename().string(),
          std::filesystem::copy_options::overwrite_existing);
  }
}

TEST(PageOutput, PngPagesOfBoxesAndPictures) {
  unit_test::TempDir dir;
  // A fresh world per file, so each printer's written_files list holds only that file's page.
  for (const char* name : {"boxes.fmt", "pictures.fmt"}) {
    RealPrinterWorld w(platform::kPngPrinterName);
    std::string error;
    const std::string out = dir / name;
    ASSERT_TRUE(w.PrintFile(name, out, &error)) << name << ": " << error << w.ctx.ThreadErrorText;
    ASSERT_EQ(w.printer->written_files().size(), 1u) << name;
    const std::string page = w.printer->written_files()[0];
    // Both draw in the first lines of the text area (from y 200).
    EXPECT_GT(DarkPixels(page, 60, 200, 400, 260), 100) << name;
    if (const char* keep = std::getenv("CORVINA_KEEP_PAGES"))
      std::filesystem::copy_file(page, std::string(keep) + "/" + name + ".png",
                                 std::filesystem::copy_options::overwrite_existing);
  }
}

// Renders controls.fmt into a 1000 by 700 image through a two-column, one-row preview window and
// inspects the painted spread.
TEST(PageOutput, ThePreviewPaintsASpreadIntoItsWindow) {
  unit_test::TempDir dir;
  auto record = MeasuredRecord();
  TSettingsRecord settings = TestSettings();
  std::array<std::uint8_t, 208> autoVariant{};
  auto canvas = std::make_unique<platform::ImageCanvas>(96, 1000, 700);
  platform::ImageCanvas* image = canvas.get();
  HeadlessPreviewWindow window(std::move(canvas), 2, 1);
  RecordingNotifier notifier;
  PreviewControl control;
  // Stopping at the first idle call leaves only the first screen drawn, which the caption confirms
  // as pages 1 to 2 of 2.
  control.Idle = [&] { control.Stop = 1; };
  PageEngineContext ctx;
  ctx.Settings = &settings;
  ctx.Fonts = {record.get(), record.get(), record.get(), &autoVariant};
  ctx.Notifier = &notifier;
  ctx.Preview = &window;
  ctx.PreviewCtl = &control;
  RenderFormattedPages(ctx, kData + "controls.fmt", true, false);
  EXPECT_EQ(ctx.ThreadErrorText, "");
  EXPECT_EQ(control.GetCaption(), "1 to 2 of 2  controls.fmt");
  const std::string png = dir / "preview.png";
  ASSERT_TRUE(image->write_png(png));
  // Both pages have text in their first lines (scale 500 / 2490: the text area from y 47).
  EXPECT_GT(DarkPixels(png, 0, 40, 250, 80), 20);
  // The second page begins at x 500, half of the 1000-pixel window width.
  EXPECT_GT(DarkPixels(png, 500, 40, 750, 80), 20);
  // The silver grid line between the two pages of a two-sided spread.
  EXPECT_TRUE(window.TwoSided());
  // A one-pixel column at x 500, rows 300 to 400, must show more than 90 marked pixels under the 3
  // * 255 limit passed last, since the grid line is light.
  EXPECT_GT(DarkPixels(png, 500, 300, 501, 400, 3 * 255), 90);
  if (const char* keep = std::getenv("CORVINA_KEEP_PAGES"))
    std::filesystem::copy_file(png, std::string(keep) + "/preview.png",
                               std::filesystem::copy_options::overwrite_existing);
}

// Prints controls.fmt as PostScript and has Ghostscript's txtwrite device extract the text, one
// file per page through the %d pattern.
TEST(PageOutput, GhostscriptReadsThePostScriptBack) {
  unit_test::TempDir dir;
  RealPrinterWorld w(platform::kPostScriptPrinterName);
  std::string error;
  const std::string ps = dir / "controls.ps";
  ASSERT_TRUE(w.PrintFile("controls.fmt", ps, &error)) << error << w.ctx.ThreadErrorText;
  const std::string pages = dir / "page%d.txt";
  const int status = platform::run_program({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                                            "-sDEVICE=txtwrite", "-sOutputFile=" + pages, ps});
  // A status of -1 means the program could not be started, so the test is skipped rather than
  // failed on machines without Ghostscript.
  if (status == -1) GTEST_SKIP() << "Ghostscript is not installed";
  ASSERT_EQ(status, 0);
  const std::string text1 = unit_test::ReadAll(dir / "page1.txt");
  const std::string text2 = unit_test::ReadAll(dir / "page2.txt");
  // Page 1 must carry the header and the body text, including the bold word.
  EXPECT_NE(text1.find("Right header"), std::string::npos) << text1;
  EXPECT_NE(text1.find("Plain text line."), std::string::npos) << text1;
  EXPECT_NE(text1.find("bold"), std::string::npos) << text1;
  EXPECT_NE(text2.find("Second page"), std::string::npos) << text2;
  EXPECT_NE(text2.find("- 2 -"), std::string::npos) << text2;
  // No third page file means the PostScript holds exactly two pages, matching the two PNG pages.
  EXPECT_FALSE(std::filesystem::exists(dir / "page3.txt"));
}

}  // namespace
}  // namespace tavrel::page_test
