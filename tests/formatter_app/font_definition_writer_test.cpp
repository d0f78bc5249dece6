// A fresh "Fonts.ini" from a printer's font list: the standard families in graded sizes,
// the other fonts on the last lower-case letters, the surplus commented out. The expected
// texts are written out from the file's rules, not captured from the writer.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "formatter/common/font_numbers.h"
#include "formatter/console/font_definition_writer.h"
#include "formatter/fonts/fonts_ini.h"
#include "platform/process.h"
#include "tests/formatter_app/tavrel_run_fixture.h"
#include "tests/support/full_disk.h"
#include "tests/support/golden_file.h"
#include "tests/support/page_test_support.h"
#include "tests/support/test_support.h"

namespace tavrel {
namespace {

// Each line gets a CRLF terminator, the last one included, so {"a", ""} becomes "a\r\n\r\n" and an
// empty vector gives "". The expected texts below depend on this exact form.
std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// This is the head the writer is expected to produce for printer "PNG Pages" in language 0 when
// all three standard families are present. Letters A to M go to four Times New Roman sizes (8 to
// 14), six Arial sizes (8 to 18, step 2) and three Courier New sizes. That is thirteen letters
// before the personal and additional sections.
const std::vector<std::string> kStandardBlock = {
    "..Fonts refer to Printer: PNG Pages",
    "",
    "..Fonts available on every system:",
    "Font A = Times New Roman 8",
    "Font B = Times New Roman 10",
    "Font C = Times New Roman 12",
    "Font D = Times New Roman 14",
    "Font E = Arial 8",
    "Font F = Arial 10",
    "Font G = Arial 12",
    "Font H = Arial 14",
    "Font I = Arial 16",
    "Font J = Arial 18",
    "Font K = Courier New 8",
    "Font L = Courier New 10",
    "Font M = Courier New 12",
    "",
    "..Enter your personal font definitions here!",
    "",
    "",
    "",
    "..Additional fonts available on your system,",
    "..please modify to fit your purpose!",
};

// Two fonts remain once the variants and the "Pitch" font are dropped, so they take the last two
// lower-case letters, 'y' and 'z', in the order given.
TEST(FontDefinitionWriter, StandardFamiliesVariantsAndAdditionalFonts) {
  // "Arial Bold" and "Times New Roman Italic" are variants of standard families; a "Pitch"
  // font is never written.
  const std::vector<std::string> fonts = {"Arial",
                                          "Arial Bold",
                                          "Courier New",
                                          "Fixed Pitch Sans",
                                          "Gentium",
                                          "Times New Roman",
                                          "Times New Roman Italic",
                                          "Zed Sans"};
  std::vector<std::string> infos;
  // Language 0 selects the English texts (the German test passes 1). The lambda collects info
  // lines, and none is expected because every standard family is found.
  const std::string text = BuildFontDefinitionText(
      "PNG Pages", fonts, 0, [&](const std::string& line) { infos.push_back(line); });
  std::vector<std::string> expected = kStandardBlock;
  expected.push_back("Font y = Gentium 12");
  expected.push_back("Font z = Zed Sans 12");
  EXPECT_EQ(text, Lines(expected));
  EXPECT_TRUE(infos.empty());

  // The engine's reader takes what the writer wrote.
  FontDefinitionTables tables;
  // The empty string stands for a parse with no error.
  EXPECT_EQ(ParseFontDefinitionText(text, tables), "");
  // FontSpecToNumber counts from 1, hence the -1 into Fonts. "C" is the third standard letter,
  // Times New Roman 12.
  const TFontEntry& c = tables.PrinterFonts->Fonts[FontSpecToNumber("C") - 1];
  EXPECT_EQ(c.FaceName.Str(), "Times New Roman");
  EXPECT_EQ(c.Size, 12);
  EXPECT_EQ(tables.PrinterFonts->Fonts[FontSpecToNumber("z") - 1].FaceName.Str(), "Zed Sans");
}

// Twenty-six additional fonts fill 'a' to 'z' exactly. The fonts past them go under the
// "deactivated" heading with "..Font ?", since no letter is left. "Mono Pitch" is dropped even
// there.
TEST(FontDefinitionWriter, MoreThanTwentySixAdditionalFontsAreWrittenDeactivated) {
  std::vector<std::string> fonts = {"Arial", "Courier New", "Times New Roman"};
  for (char c = 'A'; c <= 'Z'; ++c) fonts.push_back(std::string("Face ") + c);
  fonts.push_back("Face Z2");
  fonts.push_back("Mono Pitch");
  fonts.push_back("Face Z3");
  // The info sink is nullptr here, so the writer must accept a missing callback.
  const std::string text = BuildFontDefinitionText("PNG Pages", fonts, 0, nullptr);
  std::vector<std::string> expected = kStandardBlock;
  // This maps each upper-case face letter to the letter at the same offset from 'a', e.g. 'C' -
  // 'A' = 2 gives 'c'.
  for (char c = 'A'; c <= 'Z'; ++c)
    expected.push_back("Font " + std::string(1, static_cast<char>('a' + (c - 'A'))) + " = Face " +
                       c + " 12");
  expected.push_back("");
  expected.push_back("..other fonts available on your system (yet deactivated)");
  expected.push_back("..Font ? = Face Z2 12");
  expected.push_back("..Font ? = Face Z3 12");
  EXPECT_EQ(text, Lines(expected));
}

// "Courier" alone covers the Courier family's letters K to M. One info line is expected for each
// missing family, Times Roman first, then Helvetica. The single additional font, Gentium, gets
// 'z'.
TEST(FontDefinitionWriter, MissingFamiliesAreReportedAndTheirLettersStayFree) {
  std::vector<std::string> infos;
  const std::string text = BuildFontDefinitionText(
      "Queue", {"Courier", "Gentium"}, 0, [&](const std::string& line) { infos.push_back(line); });
  EXPECT_EQ(infos, (std::vector<std::string>{"no font similar to \"Times Roman\" found",
                                             "no font similar to \"Helvetica\" found"}));
  EXPECT_NE(text.find("\r\nFont K = Courier 8\r\nFont L = Courier 10\r\nFont M = Courier 12\r\n"),
            std::string::npos)
      << text;
  // The letters of a missing family are left unwritten rather than given to other fonts.
  EXPECT_EQ(text.find("Font A ="), std::string::npos);
  EXPECT_NE(text.find("Font z = Gentium 12\r\n"), std::string::npos) << text;
}

// With an empty font list in German (language 1), all three families are reported missing. The
// file text and the info lines use different code pages.
TEST(FontDefinitionWriter, GermanCommentsAreCodePage850) {
  std::vector<std::string> infos;
  const std::string text =
      BuildFontDefinitionText("Drucker", {}, 1, [&](const std::string& l) { infos.push_back(l); });
  // rfind with position 0 returns 0 only when the text starts with the given line.
  EXPECT_EQ(text.rfind("..Schriften f\x81r den Drucker-Typ: Drucker\r\n", 0), 0u);
  EXPECT_NE(text.find("..\x84ndern Sie diese nach Ihrem Bedarf ab!\r\n"), std::string::npos);
  ASSERT_EQ(infos.size(), 3u);
  // Shown through the display code page: the a umlaut is 0xE4 there.
  EXPECT_EQ(infos[2], "keine Schrift \xE4hnlich \"Courier\" gefunden");
}

// Style words are removed only as whole words and regardless of case. "Boldface" keeps its
// letters.
TEST(FontDefinitionWriter, StyleWordsAreStripped) {
  EXPECT_EQ(StripFontStyleWords("Arial Bold Italic"), "Arial");
  EXPECT_EQ(StripFontStyleWords("Times New Roman italic"), "Times New Roman");
  EXPECT_EQ(StripFontStyleWords("Boldface"), "Boldface");
}

// Only fonts A to z get a sample line; "A'" lies beyond z and is left out. Each line wraps "bold"
// in the \x02 pair, "italic" in the \x19 pair and "bold+italic" in both.
TEST(FontDemoFile, OneSampleLinePerDefinedFontUpToZ) {
  FontDefinitionTables tables;
  ParseFontDefinitionText(
      "Font A = Times New Roman 8\r\nFont z = Zed Sans 12\r\nFont A' = Beyond Z 12\r\n", tables);
  EXPECT_EQ(BuildFontDemoText(*tables.PrinterFonts, 0),
            "..Fonts demonstration file\r\n.LH12\r\n"
            ".SFA\r\nFont A: Times New Roman \x02"
            "bold\x02 \x19italic\x19 \x02\x19"
            "bold+italic\x19\x02\r\n"
            ".SFz\r\nFont z: Zed Sans \x02"
            "bold\x02 \x19italic\x19 \x02\x19"
            "bold+italic\x19\x02\r\n");
  // Language 1 swaps the heading and the sample words for German ones.
  const std::string german = BuildFontDemoText(*tables.PrinterFonts, 1);
  EXPECT_EQ(german.rfind("Schriftendemo-Datei\r\n.LH12\r\n", 0), 0u);
  EXPECT_NE(german.find("Font z: Zed Sans \x02"
                        "fett\x02 \x19kursiv\x19 \x02\x19"
                        "fettkursiv\x19\x02\r\n"),
            std::string::npos);
}

// The files as the first run writes them for the virtual PostScript printer, compared with the
// reviewed copies; the demonstration file then prints every font's sample line.
using FontFilesForPostScriptPrinter = TavrelRunFixture;

// This reads a reviewed copy from the golden tree under formatter_app.
std::string Golden(const std::string& name) {
  return corvina_test::ReadFile(corvina_test::GoldenRoot() / "formatter_app" / name);
}

// The /F run of held.ws writes Fonts.ini into the program folder, which this test then checks
// against its golden copy.
TEST_F(FontFilesForPostScriptPrinter, MatchTheReviewedFilesAndTheDemoPrints) {
  CopyExample("held.ws");
  ASSERT_EQ(Run({"held.ws", "/F"}).ExitCode, kExitOk) << output_;
  const std::string fontsIni = corvina_test::ReadFile(program_ / "Fonts.ini");
  corvina_test::ExpectGolden("formatter_app/Fonts.ini", fontsIni);

  FontDefinitionTables tables;
  EXPECT_EQ(ParseFontDefinitionText(fontsIni, tables), "");
  ASSERT_EQ(WriteFontDemoFile(program_.string(), *tables.PrinterFonts, 0),
            platform::FileError::none);
  const std::string demo = corvina_test::ReadFile(program_ / "Fontdemo.fmt");
  corvina_test::ExpectGolden("formatter_app/Fontdemo.fmt", demo);

  // The demonstration file is printed from the documents folder, and the PostScript output is
  // expected beside it as Fontdemo.ps.
  fs::copy_file(program_ / "Fontdemo.fmt", docs_ / "Fontdemo.fmt");
  const TavrelRunResult printed = Run({(docs_ / "Fontdemo.fmt").string(), "/P"});
  ASSERT_EQ(printed.ExitCode, kExitOk) << output_;
  ASSERT_EQ(printed.PrintOutput, (docs_ / "Fontdemo.ps").string());
  const std::string pdf = (dir_ / "Fontdemo.pdf").string();
  // ps2pdf and pdftotext must be installed and exit with 0; the PDF text is taken as UTF-8 with
  // layout kept.
  ASSERT_EQ(platform::run_program({"ps2pdf", printed.PrintOutput, pdf}), 0);
  std::string text;
  ASSERT_EQ(platform::run_program({"pdftotext", "-enc", "UTF-8", "-layout", pdf, "-"}, &text), 0);
  // Each defined font's line, in order, with the three samples as plain words.
  std::size_t at = 0;
  // The printed face names are those of the golden Fonts.ini as the PostScript printer shows them,
  // so the Arial sizes E to J appear as Helvetica.
  for (const char* line :
       {"Font A: Times New Roman bold italic bold+italic",
        "Font D: Times New Roman bold italic bold+italic",
        "Font E: Helvetica bold italic bold+italic", "Font J: Helvetica bold italic bold+italic",
        "Font K: Courier New bold italic bold+italic",
        "Font M: Courier New bold italic bold+italic", "Font z: Arial bold italic bold+italic"}) {
    // Each search starts where the previous line was found, so the lines must appear in this
    // order. A missing line does not move the start.
    const std::size_t found = text.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << "\n" << text;
    if (found != std::string::npos) at = found;
  }
}

// The reviewed demonstration file in the preview: one screen, every defined font in its place.
TEST(FontDemoFile, PreviewShowsEachFontsLineInItsFont) {
  FontDefinitionTables tables;
  ASSERT_EQ(ParseFontDefinitionText(Golden("Fonts.ini"), tables), "");
  page_test::OneScreenPreview preview(tables, 120, 1000, 1404);
  preview.settings.PreviewPlacesEachChar = 0;
  preview.settings.PageTemplates[0].PL = 66;  // room for all fourteen sample lines on one page
  const std::string drawn = preview.Show(Golden("Fontdemo.fmt"), "Fontdemo.fmt");
  EXPECT_EQ(preview.ctx.ThreadErrorText, "");
  // Each sample line: the font it starts in, then its label.
  std::string shown, font;
  std::istringstream log(drawn);
  for (std::string line; std::getline(log, line);) {
    // The font name runs from after "font " up to " #". For example, 'font "Arial" 12 bold italic
    // #000000 cp850' yields '"Arial" 12 bold italic'.
    if (line.rfind("font ", 0) == 0) font = line.substr(5, line.find(" #") - 5);
    const std::size_t label = line.find(" \"Font\"");
    // A text line holding the quoted label "Font" is a sample line. It records the last font line
    // seen before it, which is the font the sample line starts in.
    if (line.rfind("text ", 0) == 0 && label != std::string::npos) shown += font + "\n";
  }
  EXPECT_EQ(shown,
            "\"Times New Roman\" 8\n\"Times New Roman\" 10\n\"Times New Roman\" 12\n"
            "\"Times New Roman\" 14\n\"Helvetica\" 8\n\"Helvetica\" 10\n\"Helvetica\" 12\n"
            "\"Helvetica\" 14\n\"Helvetica\" 16\n\"Helvetica\" 18\n\"Courier New\" 8\n"
            "\"Courier New\" 10\n\"Courier New\" 12\n\"Arial\" 12\n");
  // The samples switch to the bold, italic and bold italic variants of the line's font.
  EXPECT_NE(drawn.find("font \"Arial\" 12 bold italic #000000 cp850\ntext "), std::string::npos);
}

// On a disk with no room for the demonstration file: the cause is a full disk, and the older file
// stays whole with no half-written file beside it.
TEST(FontDemoFile, AFullDiskIsCalledAFullDiskAndKeepsTheOlderFile) {
  FontDefinitionTables tables;
  ASSERT_EQ(ParseFontDefinitionText(Golden("Fonts.ini"), tables), "");
  const corvina_test::TempDir dir("font-demo");
  const fs::path disk = dir.Path() / "program";
  // The callback runs on a 16 KiB disk mounted at "program". The result "no mount" means no such
  // disk could be mounted.
  const std::string answer = corvina_test::OnSmallDisk(disk, 16 * 1024, [&] {
    corvina_test::WriteFile(disk / "Fontdemo.fmt", "older demo\r\n");
    corvina_test::FillDisk(disk / "filler");
    // The error text of the failed write is followed by the content left in Fontdemo.fmt.
    std::string seen = std::string(platform::file_error_text(
                           WriteFontDemoFile(disk.string(), *tables.PrinterFonts, 0))) +
                       "\n" + corvina_test::ReadFile(disk / "Fontdemo.fmt");
    // The std::set sorts the names, so the listing is stable. "Fontdemo.fmt" comes before "filler"
    // because 'F' sorts below 'f'.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(disk)) names.insert(entry.path().filename());
    for (const std::string& name : names) seen += name + "\n";
    return seen;
  });
  if (answer == "no mount") GTEST_SKIP() << "this system mounts no file system for this user";
  // Only the older file and the filler remain, which means no partial or temporary demonstration
  // file was left beside them.
  EXPECT_EQ(answer, "the disk is full\nolder demo\r\nFontdemo.fmt\nfiller\n");
}

}  // namespace
}  // namespace tavrel
