// The project summary page: whole pages in English and German with a fixed clock against
// golden files, the ISO source rule for German texts, the HTML Help entries, the graphics
// check variants and a compile time across midnight.
#include <gtest/gtest.h>

#include <regex>

#include "compiler/writers/html_page.h"
#include "compiler/writers/html_target.h"
#include "compiler/writers/output_files.h"
#include "compiler/writers/summary_page.h"
#include "tests/support/compiler_test_support.h"
#include "tests/support/golden_file.h"
#include "tests/support/output_text.h"

using namespace skeldon;

namespace {

// Builds one run with every counter, list and clock reading the summary page uses fixed in
// advance, so that the whole page can be compared byte for byte with a golden file. Each test
// changes only the fields it is about before it calls Write.
struct SummaryRun {
  TestRun t;
  // KeepFiles lets the test read MANUAL.HTML back through t.File once the summary writer has
  // stored it.
  explicit SummaryRun(const char* target = "html") : t({.Target = target, .KeepFiles = true}) {
    CompilerRun& run = *t;
    run.Switches.OutputDirectory = "MANUAL";
    run.Switches.OutputDirectoryName = "MANUAL";
    run.Switches.SourceFiles = {"MANUAL.TXT", "APPENDIX.TXT"};
    run.Switches.IniFileName = "SKELDON.INI";
    // A source of 51200 filler bytes gives the page a fixed size figure to report.
    run.Source.Data.assign(51200, 'x');
    HtmlState(run).Page.HtmlPageCount = 12;
    HtmlState(run).Page.HtmlPageBytes = 100000;
    // Read as hours, minutes, seconds and hundredths, as the midnight test bears out, this start
    // and the clock reading below lie 12.5 seconds apart.
    HtmlState(run).RunStartTime = {8, 5, 3, 20};
    run.Clock = [] { return TClockReading{2026, 12, 9, {8, 5, 15, 70}}; };
    run.Document.InternalLinkCount = 34;
    run.Document.ExternalLinkCount = 2;
    // The home button in a frame is switched on here, yet the HTML Help page must still show no
    // Homeframe entry.
    run.IniValues.HomeButtonInFrame = true;
    run.IndexStore.IndexPageWanted = true;
    run.Graphics.SearchGraphicFiles = true;
    run.Graphics.GraphicDirectoryList = {"C:\\PICS"};
    // After writing, every entry must have Printed set, missing.gif with its false and -1
    // included.
    run.Pictures.GraphicFiles = {{true, 20480, false, "logo.gif", "", ""},
                                 {true, 20480, false, "photo.jpg", "", ""},
                                 {false, -1, false, "missing.gif", "", ""},
                                 {true, 102400, false, "big.gif", "", ""}};
    run.Pictures.UsedGraphicFileCount = 4;
    // Three reservations, one of kind Heading and two of kind File. When the list is cleared, the
    // Enumeration section disappears.
    run.Numbering.ReservationList = {{15, 20, 20, 812, TReservationKind::Heading},
                                     {9, 9, 7, 40, TReservationKind::File},
                                     {5, 5, 5, 50, TReservationKind::File}};
    run.Passes.ExternalReferences = {"http://www.example.com/"};
  }
  // Opens MANUAL.HTML as the current output file, lets the summary writer fill it and returns the
  // stored bytes. hhpFileName stays empty except for HTML Help runs that name a project file.
  std::string Write(std::string_view hhpFileName = {}) {
    CreateOutputFile(*t, "", "MANUAL.HTML", false);
    WriteProjectSummary(*t, hhpFileName);
    return t.File("MANUAL.HTML");
  }
};

TEST(SummaryPageTest, EnglishPageMatchesGolden) {
  SummaryRun s;
  corvina_test::ExpectGolden("compiler_generate/summary_page/english.html", s.Write());
  for (const TGraphicFileInfo& g : s.t->Pictures.GraphicFiles) EXPECT_TRUE(g.Printed) << g.Name;
  // The summary writer closes the output file it was given, so nothing is left open after Write.
  EXPECT_FALSE(s.t->OutputFiles.OutputFileOpen);
}

// Language 1 selects the German page. With SourceIsIso the same bytes must come out, so the source
// character set does not change the summary's German text.
TEST(SummaryPageTest, GermanPageMatchesGoldenForIbmAndIsoSources) {
  SummaryRun ibm;
  ibm.t->Language = 1;
  const std::string page = ibm.Write();
  corvina_test::ExpectGolden("compiler_generate/summary_page/german.html", page);
  SummaryRun iso;
  iso.t->Language = 1;
  iso.t->Ini.SourceIsIso = true;
  EXPECT_EQ(iso.Write(), page);
}

TEST(SummaryPageTest, HtmlHelpNamesTheProjectFileAndTheFirstPageOnly) {
  SummaryRun s("htmlhelp");
  const std::string page = s.Write("MANUAL/MANUAL.HHP");
  EXPECT_NE(page.find("<h1>MS HTML-Help Project "), std::string::npos);
  EXPECT_NE(page.find("HTML-Help Project File: <a href=\"MANUAL/MANUAL.HHP\">"), std::string::npos)
      << page;
  EXPECT_NE(page.find("First page: "), std::string::npos);
  // There is no contents file and no Homeframe line for HTML Help, although this run asks for a
  // home button in a frame.
  EXPECT_EQ(page.find("Contents file: "), std::string::npos);
  EXPECT_EQ(page.find("Homeframe"), std::string::npos);
  EXPECT_NE(page.find("Hint: Microsoft HTML-Help offers popup footnotes"), std::string::npos);
}

TEST(SummaryPageTest, PopupWarningOnlyForHtml) {
  SummaryRun html;
  html.t->Ini.FootnotesPopup = true;
  EXPECT_NE(
      html.Write().find("<font color=red>These HTML pages shouldn't be published in the Web, "),
      std::string::npos);
  SummaryRun help("htmlhelp");
  help.t->Ini.FootnotesPopup = true;
  const std::string page = help.Write();
  // With HTML Help the red publishing warning is absent, and so is the popup-footnote hint that
  // the earlier HTML Help test shows while FootnotesPopup is off.
  EXPECT_EQ(page.find("published"), std::string::npos);
  EXPECT_EQ(page.find("Hint:"), std::string::npos);
}

// One row per variant: the four flags are applied to the run before writing, and text is a
// fragment the page must contain.
struct GraphicsCase {
  bool search;
  bool bitmapDirectory;
  bool noFiles;
  bool noDirectories;
  const char* text;
};

TEST(SummaryPageTest, GraphicsCheckVariants) {
  // Covers four variants. With bitmap directory use, the check shows as disabled in red even while
  // searching is on. With searching off, it is stated plainly. An empty file list counts 0 and
  // drops the list. An empty directory list reports that no files could be found.
  const GraphicsCase cases[] = {
      {true, true, false, false,
       "<font color=red>Control graphics files (ini or skj file \"graphic path\") was disabled"},
      {false, false, false, false,
       "Control graphics files (ini or skj file \"graphic path\") is disabled."},
      {true, false, true, false,
       "All necessary graphics files are available in the target directory.<br>\r\n"
       "Number of used graphic files: <font color=green>0</font><br>\r\n<br>\r\n"},
      {true, false, false, true,
       "<font color=red>There are no \"graphic path\" entries, so graphics files coudln't be found.</font>"},
  };
  for (const GraphicsCase& c : cases) {
    // Each case starts from a fresh run, so one case's changes never reach the next.
    SummaryRun s;
    s.t->Graphics.SearchGraphicFiles = c.search;
    s.t->Pictures.BitmapDirectoryUsed = c.bitmapDirectory;
    if (c.noFiles) {
      s.t->Pictures.GraphicFiles.clear();
      s.t->Pictures.UsedGraphicFileCount = 0;
    }
    if (c.noDirectories) s.t->Graphics.GraphicDirectoryList.clear();
    const std::string page = s.Write();
    EXPECT_NE(page.find(c.text), std::string::npos) << c.text;
    if (c.noFiles) {
      EXPECT_EQ(page.find("List of used graphic files"), std::string::npos);
    }
  }
}

TEST(SummaryPageTest, NoReservationsAndNoExternalLinksLeaveTheirSectionsOut) {
  SummaryRun s;
  s.t->Numbering.ReservationList.clear();
  // With no external links, both the section and the address held in ExternalReferences disappear,
  // even though that list stays filled.
  s.t->Document.ExternalLinkCount = 0;
  const std::string page = s.Write();
  EXPECT_EQ(page.find("Enumeration"), std::string::npos);
  EXPECT_EQ(page.find("Used external links"), std::string::npos);
  EXPECT_EQ(page.find("http://www.example.com/"), std::string::npos);
}

TEST(SummaryPageTest, CompileTimeAcrossMidnightStaysPositive) {
  SummaryRun s;
  HtmlState(*s.t).RunStartTime = {23, 59, 58, 0};
  s.t->Clock = [] { return TClockReading{2026, 12, 10, {0, 0, 1, 50}}; };
  // From 23:59:58.00 to 00:00:01.50 the page must report 3.5 seconds, so the difference is taken
  // across the end of the day instead of going negative.
  EXPECT_NE(s.Write().find("Compile time: <font color=green>3.5 sec </font>"), std::string::npos);
}

// The summary page is written before the project file, yet it links to that file, relative to
// the page like its other entry links.
TEST(SummaryPageTest, HtmlHelpPageLinksToTheProjectFile) {
  // A whole compile through CompileText. Here -1 is the exit code of a finished run, and the
  // project file must be among the files the run wrote.
  TestRun m(WholeRun("htmlhelp", "GUIDE.TXT"));
  const auto r = CompileText(m, Crlf(".1\nGuide\n\nText.\n"));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  ASSERT_EQ(r.Files.count("GUIDE/GUIDE.HHP"), 1u);
  EXPECT_NE(
      FileOf(r, "GUIDE.HTML")
          .find("HTML-Help Project File: <a href=\"GUIDE/GUIDE.HHP\">GUIDE/GUIDE.HHP</a><br>\r\n"),
      std::string::npos)
      << FileOf(r, "GUIDE.HTML");
}

// A source named with letters beyond ASCII names the project and its folder so (UTF-8, as the
// disk has it): the page shows the name by its letters, and each link, read as the page's bytes
// whatever character set a browser takes, leads to a file the run wrote.
TEST(SummaryPageTest, ANameWithUmlautsShowsItsLettersAndEveryLinkFindsItsFile) {
  // The name is split into two literals because a hex escape keeps taking hex digits, and the
  // following b would otherwise join the \x9C escape.
  TestRun m(WholeRun("html",
                     "\xC3\x9C"
                     "bersicht.txt"));
  const auto r = CompileText(m, Crlf(".1\nGuide\n\nText.\n"));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  std::string page;
  // The page is taken to be the top-level file ending in .html in any case. If there are several
  // such files, the last one in the map's order wins.
  for (const auto& [name, bytes] : r.Files)
    if (name.find('\\') == std::string::npos && name.find('/') == std::string::npos &&
        output_text::LowerAscii(name).ends_with(".html"))
      page = bytes;
  ASSERT_FALSE(page.empty());
  const std::string shown = output_text::AsBrowserReads(page);
  EXPECT_NE(shown.find("Project \xC3\x9C"
                       "bersicht"),
            std::string::npos)
      << shown;
  // Every href not starting with http must be plain ASCII and, once its %XX escapes are decoded,
  // must name a key of r.Files byte for byte. For example, a%20b becomes "a b".
  const std::regex href("href=\"([^\"]*)\"");
  int links = 0;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), href); it != std::sregex_iterator();
       ++it) {
    const std::string address = (*it)[1].str();
    if (address.starts_with("http")) continue;
    ++links;
    std::string path;
    for (std::size_t i = 0; i < address.size(); ++i) {
      const auto b = static_cast<std::uint8_t>(address[i]);
      EXPECT_LT(b, 0x80) << address;
      // A % is read as an escape only when two more characters follow it; a % nearer the end is
      // copied as it stands.
      if (address[i] == '%' && i + 2 < address.size()) {
        path += static_cast<char>(std::stoi(address.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        path += address[i];
      }
    }
    EXPECT_EQ(r.Files.count(path), 1u) << address << " -> " << path;
  }
  // More than one local link must have been checked, so a page with no links or with a single link
  // cannot pass.
  EXPECT_GT(links, 1);
}

}  // namespace
