// The prefix of generated file names and the page extension chosen before a run.
#include <gtest/gtest.h>

#include "compiler/passes/run_preparation.h"
#include "compiler/writers/html_target.h"
#include "tests/compiler_passes/test_text_target.h"
#include "tests/support/compiler_test_support.h"

using namespace skeldon;

namespace {

TEST(RunPreparation, PrefixPattern) {
  struct {
    const char* Value;
    const char* Prefix;
    bool Ok;
  } cases[] = {{"*", "", true},
               {"pg*", "pg", true},
               {"pg", "pg", false},
               {"", "", false},
               {"a*b*", "a*b", true}};
  for (const auto& c : cases) {
    std::string prefix;
    EXPECT_EQ(PrefixFromPattern(c.Value, prefix), c.Ok) << c.Value;
    EXPECT_EQ(prefix, c.Prefix) << c.Value;
  }
}

TEST(RunPreparation, WrongPatternIsReportedAndKept) {
  TestRun m(WholeRun("html"));
  m->Ini.PreFileName = "pg";
  PrepareCompileRun(*m);
  EXPECT_EQ(m->Switches.PageNamePrefix, "pg");
  EXPECT_NE(m.console->Text.find("wrong usage of \"pre filename\""), std::string::npos);
}

// A project file's prefix that names a folder would put every page outside the output
// directory: it is reported and no prefix is used.
TEST(RunPreparation, ProjectPrefixWithAPathIsRefused) {
  struct {
    const char* Value;
    const char* Prefix;
  } cases[] = {{"../../escape*", ""}, {"sub/pg*", ""}, {"sub\\pg*", ""}, {"c:pg*", ""},
               {"..*", ""},           {"pg*", "pg"},   {"pg..x*", ""},   {"p g*", "p g"}};
  for (const auto& c : cases) {
    TestRun m(WholeRun("html"));
    m->Project.PreFileName = c.Value;
    PrepareCompileRun(*m);
    EXPECT_EQ(m->Switches.PageNamePrefix, c.Prefix) << c.Value;
    const bool refused = std::string(c.Prefix).empty();
    EXPECT_EQ(m.ConsoleHas("\"pre filename\" must not hold path characters"), refused) << c.Value;
  }
}

TEST(RunPreparation, PreSwitchTakesTheSourceName) {
  TestRun m(WholeRun("html", "C:\\DOCS/MANUAL.TXT"));
  m->Switches.OutputDirectory = "C:\\DOCS/MANUAL";
  m->Switches.PrefixFromSource = true;
  m->Ini.PreFileName = "nonsense";
  PrepareCompileRun(*m);
  EXPECT_EQ(m->Switches.PageNamePrefix, "MANUAL");
  EXPECT_EQ(m.console->Text.find("pre filename"), std::string::npos);
}

// The head-include extension, which the HTML writer takes from the page extension.
TEST(RunPreparation, FatGivesShortExtensions) {
  TestRun m(WholeRun("html"));
  m->Switches.FatFileNames = true;
  PrepareCompileRun(*m);
  Target(*m).PrepareRun(*m);
  EXPECT_EQ(m->FileNames.PageExtension, ".HTM");
  EXPECT_EQ(HtmlState(*m).Page.HeadIncludeExtension, ".HEA");
  m->Switches.FatFileNames = false;
  m->Ini.CapitalOtherLetters = false;
  PrepareCompileRun(*m);
  Target(*m).PrepareRun(*m);
  EXPECT_EQ(m->FileNames.PageExtension, ".html");
  EXPECT_EQ(HtmlState(*m).Page.HeadIncludeExtension, ".head");
}

// The page extension is the target's row's: a target of text pages gets its own, shortened and
// in capitals by the same settings as HTML's; the RTF and IPF rows keep HTML's.
TEST(RunPreparation, PageExtensionComesFromTheTargetsRow) {
  const struct {
    const char* Target;
    bool Fat;
    const char* Expected;
  } cases[] = {{"", false, ".txt"},
               {"", true, ".TXT"},
               {"htmlhelp", false, ".html"},
               {"winhelp4", false, ".html"},
               {"ipf", true, ".HTM"}};
  for (const auto& c : cases) {
    TestRun m(WholeRun(c.Target));
    if (*c.Target == 0) UseTestTextTarget(*m);
    m->Switches.FatFileNames = c.Fat;
    m->Ini.CapitalOtherLetters = false;
    PrepareCompileRun(*m);
    EXPECT_EQ(m->FileNames.PageExtension, c.Expected) << c.Target << c.Fat;
  }
}

TEST(RunPreparation, SourceWithoutExtensionStopsHtmlRun) {
  TestRun m(WholeRun("html", "DOC"));
  const auto r = CompileText(m, Crlf(".1\nT\n\nText\n"));
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_NE(
      r.Console.find(
          "Source file needs an extension otherwise new target directory gets the same name."),
      std::string::npos);
  EXPECT_TRUE(r.Files.empty());
}

TEST(RunPreparation, NoSourceFile) {
  TestRun m(WholeRun("html"));
  m->Switches.SourceFiles.clear();
  const auto r = CompileText(m, "x");
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_NE(r.Console.find("Enter a source file first!"), std::string::npos);
}

TEST(DotLineMark, PreparationClearsIt) {
  TestRun m(WholeRun());
  m->Reader.DotLineMark = true;
  PrepareCompileRun(*m);
  EXPECT_FALSE(m->Reader.DotLineMark);
}

}  // namespace

namespace {

// A font letter that a setting names ("heading fonts", "title in every file = yes (Font Q)") and
// no "font" line defines is said at the start of the run, once per letter, as a ".SN" letter of
// the source is; a letter the run does not use there, or "@", is not.
TEST(RunPreparation, SettingFontLettersWithoutAFontLineAreSaid) {
  struct Case {
    const char* name;
    const char* headingFonts;
    bool titleInEveryFile;
    char titleFont;
    std::vector<char> said;
  };
  const Case cases[] = {
      {"all defined", "AAAAAA", true, 'A', {}},
      {"a heading font", "AAAAQQ", false, '@', {'Q'}},
      {"the title's font", "AAAAAA", true, 'Q', {'Q'}},
      {"a title not written", "AAAAAA", false, 'Q', {}},
      {"two letters", "AZAAAA", true, 'Q', {'Z', 'Q'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRun m(WholeRun("html"));
    m->Ini.FontSpecs = {};
    m->Ini.FontSpecs[static_cast<std::size_t>('A' - '@')] = "Arial 12";
    m->Ini.HeadingFonts = c.headingFonts;
    m->Ini.TitleInEveryFile = c.titleInEveryFile;
    m->Ini.TitleFont = static_cast<std::uint8_t>(c.titleFont);
    PrepareCompileRun(*m);
    std::string expected;
    for (char letter : c.said)
      expected += "Font " + std::string(1, letter) + " not defined in ini file\n";
    EXPECT_EQ(m.console->Text, expected);
    EXPECT_EQ(m->RunSuccess, c.said.empty());
  }
}

}  // namespace
