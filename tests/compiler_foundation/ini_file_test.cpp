// The ini reader over whole files: finding the file, every key found, missing, doubled and
// clashing keys, line errors in English and German, exit codes, LF-only files, bad input.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <sstream>

#include "compiler/foundation/foundation_run.h"
#include "compiler/foundation/ini_file.h"
#include "compiler/foundation/ini_keys.h"
#include "tests/support/compiler_test_run.h"
#include "tests/support/ordinary_user.h"

using namespace skeldon;

namespace {

// The extended letters that the complete fixtures give. Settings are checked against these bytes
// as they stand, and the same first byte is later checked in the word-character table.
const std::string kExtendedLetters = "\x84\x94\x81\x8e\x99\x9a\xe1";

// Reads a fixture as the main program does (stop on error); returns the exit code or -1.
int ReadFixture(FoundationTestRun& r, const std::string& name, bool runCompleted = false) {
  // The fixture is named by its full test-data path, so the file-finding fallbacks of
  // FindingTheFile play no part here.
  r->Switches.IniFileName = TestDataPath("compiler_core/ini/" + name);
  // "proj" is what the [PROJECTDIR] of the complete fixture's graphic path turns into, which the
  // graphic directory list below checks.
  r->Switches.SourceDirectory = "proj";
  // A completed run changes the code a stop gives. Missing keys and line errors stop with 2
  // without a completed run and with 1 after one.
  r->RunCompleted = runCompleted;
  // true asks the reader to stop on an error. ExitCodeOf gives -1 when ReadIniFile returns without
  // stopping.
  return ExitCodeOf([&] { ReadIniFile(*r, true); });
}

// Prints the text followed by its three positions, each joined by '|'. The positions count from 1
// and 0 means the name is absent. For example, "DOCTITLE - HEADING" gives DocTitlePos 1 and
// HeadingPos 12, since H is the twelfth character.
std::string Template(const TTemplateText& t) {
  std::ostringstream out;
  // Each position goes through int so that it prints as a number, whatever integer type holds it.
  out << t.Text << '|' << int(t.DocTitlePos) << '|' << int(t.HeadingPos) << '|'
      << int(t.FileNamePos);
  return out.str();
}

// Every setting of the ini file as one text, so that two reads can be compared whole.
std::string DumpSettings(const FoundationRun& run) {
  // Only ever compared with the dump of another run, so the one fixed order on both sides is all
  // that matters.
  const TIniSettings& s = run.Ini;
  std::ostringstream out;
  // Language, switches and booleans run together without separators. Text settings get a '|' so
  // that a value cannot slide into the next one.
  out << run.Language << run.MainUnit.PascalForm << run.Switches.WordStarInput
      << run.Switches.SoftLineEnds << run.Switches.ContentsDepth << '|' << s.ListChars << '|'
      << int(s.IndexChar) << s.LinksPerParagraph << s.LinkEveryOccurrence << '|';
  // Every font slot is written, empty ones included, so a spec read into the wrong letter changes
  // the dump.
  for (const std::string& f : s.FontSpecs) out << f << '|';
  out << s.ToggleChars << '|' << s.EndingOfWords << '|' << s.SubchapterLinkText
      << s.SubchapterLinkFont << '|' << s.NextChapterLinkText << s.NextChapterLinkFont << '|'
      << s.HelpSubtableStartId << '|' << s.HelpTableFileName << '|' << s.PanelIdFileName << '|'
      << s.ExtendedLetters << '|' << s.IndexFilter << '|' << foundation_test::TargetWord(s.Target)
      << '|' << int(s.NewFileLevel) << '|' << s.FunctionsFirstLine << '|' << s.FunctionsLastLine
      << '|' << s.TextsFirstLine << '|' << s.TextsLastLine << '|' << s.TitleInEveryFile
      << s.TitleFont << int(s.HorizontalRuleLevel) << '|' << s.MainChapterLinkText
      << s.MainChapterLinkFont << '|' << s.BeepOn << s.PreFileName << '|' << s.ButtonsOn
      << s.ButtonsJavaScript << s.ButtonFont << '|' << s.BodyTags << '|' << s.ExtendedIndexEntries
      << s.SourceIsIso << '|' << s.FilenameAppearance << s.CapitalFirstLetter
      << s.CapitalOtherLetters << s.ExtensionLength << '|' << s.DefaultFrame << '|'
      << Template(s.FileTitle) << '|' << Template(s.MetaContent) << '|' << s.NotesText << '|'
      << int(s.ListIndention) << int(s.DefaultFontSize) << '|' << s.HeadingFonts << '|'
      << s.ContentsInternal << s.ContentsCntFile << '|' << s.ContentsGeneralText << '|'
      << s.KeepHeading << s.PrintedListChars << '|' << s.FootnotesNoFrames << s.FootnotesPopup
      << '|' << s.UrlGraphicsFile << '|' << run.Graphics.GraphicPath
      << run.Graphics.SearchGraphicFiles << '|';
  // The directory list comes from the graphic path after the file is read, so it is dumped as well
  // as the path itself.
  for (const std::string& d : run.Graphics.GraphicDirectoryList) out << d << ';';
  out << s.DosFileNames << s.ContentsTreeOn << s.ContentsTreeAltText << '|'
      << s.ContentsTreeOpenText << '|' << s.ContentsTreeCloseText << s.ContentsTreeFont << '|'
      << Template(s.StatusbarMouseover) << '|' << Template(s.StatusbarDefault) << '|'
      << s.ContentsFrame << '|' << s.ContentsTags << '|' << s.CreateContents << s.CreateIndex
      << s.WinhelpFontsForHtmlHeading << s.ColorCorrection << s.AutomaticHeadingEnumeration;
  return out.str();
}

// One fixture that sets every key, checked value by value against what the reader stored.
TEST(IniFile, CompleteFileFillsEverySetting) {
  FoundationTestRun r(ProgramStartRun());
  // -1 means the reader returned without stopping. The console text is printed on failure to show
  // why it stopped.
  ASSERT_EQ(ReadFixture(r, "complete.ini"), -1) << r.Text();
  // A complete file prints only the line naming it: no warnings and no missing keys.
  EXPECT_EQ(r.Text(), "Reading ini file " + TestDataPath("compiler_core/ini/complete.ini") + "\n");
  const TIniSettings& s = r->Ini;
  EXPECT_EQ(r->Language, 0);
  EXPECT_FALSE(r->MainUnit.PascalForm);
  EXPECT_FALSE(r->Switches.WordStarInput);
  EXPECT_TRUE(r->Switches.SoftLineEnds);
  EXPECT_EQ(s.ListChars, "-*");
  EXPECT_EQ(s.IndexChar, '^');
  EXPECT_TRUE(s.LinksPerParagraph);
  EXPECT_FALSE(s.LinkEveryOccurrence);
  // FontIndex maps a font letter to its slot. A letter the file gives no spec for, like B, stays
  // empty.
  EXPECT_EQ(s.FontSpecs[FontIndex('A')], "Arial,Helvetica Red 12 fswiss:Arial");
  EXPECT_EQ(s.FontSpecs[FontIndex('C')], "Courier_New,Courier 10 PRE fmodern:Courier_New");
  EXPECT_EQ(s.FontSpecs[FontIndex('B')], "");
  EXPECT_EQ(s.ToggleChars, "~_!`|}{[]<>$");
  EXPECT_EQ(s.EndingOfWords, "s es ed ing");
  EXPECT_EQ(s.SubchapterLinkText, "See also");
  EXPECT_EQ(s.SubchapterLinkFont, 'C');
  EXPECT_EQ(s.NextChapterLinkText, "Next chapter");
  EXPECT_EQ(s.NextChapterLinkFont, '@');
  // A negative number is taken as it stands.
  EXPECT_EQ(s.HelpSubtableStartId, -1000);
  EXPECT_EQ(s.HelpTableFileName, "manual.hlt");
  EXPECT_EQ(s.PanelIdFileName, "*.PAN");
  EXPECT_EQ(s.ExtendedLetters, kExtendedLetters);
  EXPECT_EQ(s.IndexFilter, ",.;");
  EXPECT_EQ(foundation_test::TargetWord(s.Target), "htmlhelp");
  EXPECT_EQ(s.NewFileLevel, 2);
  EXPECT_EQ(s.FunctionsFirstLine, "back forward content index");
  EXPECT_EQ(s.FunctionsLastLine, "back forward");
  EXPECT_EQ(s.TextsFirstLine, "Back Forward Contents Index");
  EXPECT_EQ(s.TextsLastLine, "Back Forward");
  EXPECT_TRUE(s.TitleInEveryFile);
  EXPECT_EQ(s.TitleFont, 'A');
  EXPECT_EQ(s.HorizontalRuleLevel, 1);
  // "NO" is stored as text, not turned into an empty or off value.
  EXPECT_EQ(s.MainChapterLinkText, "NO");
  EXPECT_TRUE(s.BeepOn);
  EXPECT_EQ(s.PreFileName, "man*");
  EXPECT_FALSE(s.ButtonsOn);
  EXPECT_TRUE(s.ButtonsJavaScript);
  EXPECT_EQ(s.ButtonFont, 'C');
  EXPECT_EQ(s.BodyTags, "bgcolor=white");
  EXPECT_EQ(s.ExtendedIndexEntries, 40);
  EXPECT_FALSE(s.SourceIsIso);
  EXPECT_EQ(r->Switches.ContentsDepth, 3);
  EXPECT_EQ(s.FilenameAppearance, "Sample.htm");
  EXPECT_TRUE(s.CapitalFirstLetter);
  EXPECT_FALSE(s.CapitalOtherLetters);
  EXPECT_EQ(s.ExtensionLength, 4);
  EXPECT_EQ(s.DefaultFrame, "main");
  EXPECT_EQ(Template(s.FileTitle), "DOCTITLE - HEADING|1|12|0");
  EXPECT_EQ(Template(s.MetaContent), "HEADING|0|1|0");
  EXPECT_EQ(s.NotesText, "Notes");
  EXPECT_EQ(s.ListIndention, 4);
  EXPECT_EQ(s.DefaultFontSize, 3);
  EXPECT_EQ(s.HeadingFonts, "AACCAA");
  EXPECT_TRUE(s.ContentsInternal && s.ContentsCntFile);
  EXPECT_EQ(s.ContentsGeneralText, "Test manual");
  EXPECT_TRUE(s.KeepHeading);
  EXPECT_EQ(s.PrintedListChars, "-");
  EXPECT_TRUE(s.FootnotesNoFrames && s.FootnotesPopup);
  EXPECT_EQ(s.UrlGraphicsFile, "NO");
  // The graphic path switches the search on; the later "no" cannot switch it off again.
  EXPECT_EQ(r->Graphics.GraphicPath, "pics;[PROJECTDIR]\\shared\\");
  EXPECT_TRUE(r->Graphics.SearchGraphicFiles);
  // [PROJECTDIR] becomes the source directory "proj", and the trailing backslash of "shared\\" is
  // gone from the directory entry.
  EXPECT_EQ(r->Graphics.GraphicDirectoryList, (std::vector<std::string>{"pics", "proj/shared"}));
  EXPECT_TRUE(s.DosFileNames);
  EXPECT_TRUE(s.ContentsTreeOn);
  EXPECT_EQ(s.ContentsTreeAltText, "Contents");
  EXPECT_EQ(s.ContentsTreeOpenText, "open");
  EXPECT_EQ(s.ContentsTreeCloseText, "close");
  EXPECT_EQ(s.ContentsTreeFont, 'A');
  EXPECT_EQ(Template(s.StatusbarMouseover), "Go to HEADING|0|7|0");
  EXPECT_EQ(Template(s.StatusbarDefault), "DOCTITLE|1|0|0");
  EXPECT_EQ(s.ContentsFrame, "contents");
  EXPECT_EQ(s.ContentsTags, "");
  EXPECT_TRUE(s.CreateContents);
  EXPECT_FALSE(s.CreateIndex);
  EXPECT_TRUE(s.WinhelpFontsForHtmlHeading);
  EXPECT_TRUE(s.ColorCorrection);
  EXPECT_FALSE(s.AutomaticHeadingEnumeration);
  // The word-character table is built from the extended letters after the file.
  EXPECT_TRUE(r->IniValues.IsWordChar[0x84]);
  EXPECT_TRUE(r->IniValues.IsWordChar['z']);
  EXPECT_FALSE(r->IniValues.IsWordChar['^']);
}

// The same settings written with LF line ends must read exactly like the CR LF fixture.
TEST(IniFile, LfOnlyFileReadsLikeCrLf) {
  FoundationTestRun crlf(ProgramStartRun());
  FoundationTestRun lf(ProgramStartRun());
  ASSERT_EQ(ReadFixture(crlf, "complete.ini"), -1);
  ASSERT_EQ(ReadFixture(lf, "complete_lf.ini"), -1) << lf.Text();
  // The whole dump is compared, so no single setting can differ unnoticed.
  EXPECT_EQ(DumpSettings(*lf), DumpSettings(*crlf));
  // Equal key counters show that the same lines matched the same keys, not just that the values
  // agree.
  EXPECT_EQ(lf->IniFile.KeyCounters, crlf->IniFile.KeyCounters);
  // A lone CR ends a line too.
  FoundationTestRun cr(ProgramStartRun());
  std::string text = corvina_test::ReadFile(TestDataPath("compiler_core/ini/complete_lf.ini"));
  // Every LF of the LF-only fixture becomes a CR, so no line end of the text is CR LF or LF.
  for (char& c : text) {
    if (c == '\n') c = '\r';
  }
  cr->Switches.SourceDirectory = "proj";
  // false means nothing stops on an error, so the error flag is checked afterwards instead.
  ReadIniText(*cr, text, false);
  EXPECT_FALSE(cr->IniFile.IniErrorFlag) << cr.Text();
  EXPECT_EQ(DumpSettings(*cr), DumpSettings(*crlf));
}

// Keys are found as text anywhere before the equals sign, with spacing around them that the plain
// fixture lacks.
TEST(IniFile, EveryKeyIsFoundWhereverItsTextStandsBeforeTheEquals) {
  FoundationTestRun r(ProgramStartRun());
  ASSERT_EQ(ReadFixture(r, "keys_spaced.ini"), -1) << r.Text();
  EXPECT_EQ(r.Text(),
            "Reading ini file " + TestDataPath("compiler_core/ini/keys_spaced.ini") + "\n");
  for (const TIniKeyDef& key : kIniKeys) {
    // "font" also counts the three longer keys that contain its text.
    const int expected = key.Number == kKeyFont ? 4 : 1;
    // A key counter holds how many lines matched that key's text, so 1 here means the key was
    // found once and not mistaken for another.
    EXPECT_EQ(r->IniFile.KeyCounters[key.Number], expected) << key.Text;
  }
  const TIniSettings& s = r->Ini;
  EXPECT_EQ(s.ListChars, "-*");
  EXPECT_EQ(s.IndexChar, '^');
  EXPECT_TRUE(s.LinkEveryOccurrence);
  EXPECT_EQ(s.FontSpecs[FontIndex('B')], "arial 12");
  EXPECT_EQ(s.HelpSubtableStartId, 7);
  EXPECT_EQ(s.ExtendedLetters, kExtendedLetters);
  EXPECT_EQ(foundation_test::TargetWord(s.Target), "ipf");
  EXPECT_EQ(r->Switches.ContentsDepth, 6);
  EXPECT_TRUE(s.CapitalFirstLetter && s.CapitalOtherLetters);
  EXPECT_EQ(s.ExtensionLength, 5);
  EXPECT_EQ(s.DefaultFontSize, 2);
  EXPECT_EQ(s.HeadingFonts, "ABCDEF");
  EXPECT_TRUE(s.ContentsInternal);
  EXPECT_FALSE(s.ContentsCntFile);
  EXPECT_EQ(r->Graphics.GraphicPath, "");
  EXPECT_TRUE(r->Graphics.SearchGraphicFiles);
  EXPECT_FALSE(s.ContentsTreeOn);
  EXPECT_EQ(s.ContentsTags, "bgcolor=red");
  EXPECT_FALSE(s.CreateContents);
  EXPECT_TRUE(s.CreateIndex);
  EXPECT_TRUE(s.AutomaticHeadingEnumeration);
}

// Missing keys are all reported first, and only then does the run stop with 2.
TEST(IniFile, MissingKeysAreListedInKeyOrderThenTheRunStops) {
  FoundationTestRun r(ProgramStartRun());
  EXPECT_EQ(ReadFixture(r, "missing.ini"), 2);
  // "language" stood on the first line, which is never read.
  const std::string expected =
      "ini file setting \"language\" missing\n"
      "ini file setting \"target\" missing\n"
      "ini file setting \"beep\" missing\n";
  // Only the start is compared, so text after the missing-key lines does not matter here.
  EXPECT_EQ(r.Text().substr(0, expected.size()), expected);
  EXPECT_TRUE(r->IniFile.MissingFlag);
  // A missing key sets its own flag. It is not counted as a line error.
  EXPECT_FALSE(r->IniFile.IniErrorFlag);
  // The stop asks for code 1; it reaches the process only after a completed run.
  FoundationTestRun completed(ProgramStartRun());
  // The same file after a completed run gives code 1.
  EXPECT_EQ(ReadFixture(completed, "missing.ini", true), 1);
}

// A key on two lines gives one warning. The later line's value replaces the earlier one.
TEST(IniFile, KeyGivenTwiceWarnsOnceAndTheLastLineWins) {
  FoundationTestRun r(ProgramStartRun());
  ASSERT_EQ(ReadFixture(r, "twice.ini"), -1) << r.Text();
  EXPECT_EQ(r.Text(), "Reading ini file " + TestDataPath("compiler_core/ini/twice.ini") +
                          "\n"
                          "ini file setting \"text for first line\" exists twice\n");
  EXPECT_EQ(r->Ini.TextsFirstLine, "Zurueck Vor");
  // The font spec is also the value of the later line.
  EXPECT_EQ(r->Ini.FontSpecs[FontIndex('D')], "Times 11");
}

// One toggles line to put into the complete file, and the end the English clash message must have.
struct ClashCase {
  const char* Toggles;
  const char* EnglishEnd;
};

// Test output shows the toggles instead of dumping the case's bytes.
void PrintTo(const ClashCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(std::string(c.Toggles));
}

// Each parameter replaces the complete file's toggles with a set holding one character that
// another setting also uses.
class IniClash : public ::testing::TestWithParam<ClashCase> {};

TEST_P(IniClash, ToggleCharacterInAnotherSettingStopsAtOnce) {
  // The toggles line is found in the complete fixture and replaced, so only the toggles differ
  // from a file that reads without error.
  std::string text = corvina_test::ReadFile(TestDataPath("compiler_core/ini/complete.ini"));
  const std::string old = "toggles = ~_!`|}{[]<>$";
  text.replace(text.find(old), old.size(), std::string("toggles = ") + GetParam().Toggles);
  // Both run states are tried: the clash stops with 1 after a completed run and with 2 before one.
  for (bool completed : {false, true}) {
    FoundationTestRun r(ProgramStartRun());
    r->RunCompleted = completed;
    EXPECT_EQ(ExitCodeOf([&] { ReadIniText(*r, text, true); }), completed ? 1 : 2);
    // A clash stops the run but does not set the line-error flag.
    EXPECT_FALSE(r->IniFile.IniErrorFlag);
    // The message breaks its line with CR LF in the middle and ends with a plain LF.
    EXPECT_NE(r.Text().find(std::string("\" is placed both in ini setting \"toggles\"\r\n") +
                            GetParam().EnglishEnd + "\n"),
              std::string::npos)
        << r.Text();
  }
}

// Each case puts a character from another setting among the toggles: the byte \x94 from the
// extended letters, '*' from list chars "-*", or the index char '^'. The last case holds both '^'
// and \x94 and expects the extended-letters message.
INSTANTIATE_TEST_SUITE_P(
    Settings, IniClash,
    ::testing::Values(ClashCase{"~_!`|}{[]<\x94$", "and \"extended letters\"."},
                      ClashCase{"~_!`|}{[]<*$", "and \"list chars\"."},
                      ClashCase{"~_!`|}{[]<^$", "and \"index char\"."},
                      // Extended letters are tested first.
                      ClashCase{"~_!`|}{[]^\x94$", "and \"extended letters\"."}));

// clash.ini from disk gives the full message, naming the clashing character "^".
TEST(IniFile, ClashMessageNamesTheCharacter) {
  FoundationTestRun r(ProgramStartRun());
  EXPECT_EQ(ReadFixture(r, "clash.ini"), 2);
  const std::string expected = "Reading ini file " + TestDataPath("compiler_core/ini/clash.ini") +
                               "\n"
                               "It's not allowed that Char \"^\" is placed both in ini setting "
                               "\"toggles\"\r\nand \"index char\".\n";
  // The reading line comes first, then the clash message. Nothing after them is checked.
  EXPECT_EQ(r.Text().substr(0, expected.size()), expected);
}

// Every bad line is reported before the run stops, and the stop happens once, after the
// missing-key list.
TEST(IniFile, LineErrorsAreAllReportedBeforeOneStop) {
  FoundationTestRun r(ProgramStartRun());
  // errors.ini holds a line without a value and an unknown target. Both end in one stop with 2.
  EXPECT_EQ(ReadFixture(r, "errors.ini"), 2);
  // The "index char" line is dropped before key matching, so the key is missing as well.
  const std::string expected = "Reading ini file " + TestDataPath("compiler_core/ini/errors.ini") +
                               "\n"
                               "Error in ini file line:\n"
                               "\"index char =\"\n"
                               "correct input: function = value!\n"
                               "\n"
                               "Error in ini file line:\n"
                               "\"target = help\"\n"
                               "unknown target format!\n"
                               "\n"
                               "ini file setting \"index char\" missing\n"
                               "ini file setting \"keep heading\" missing\n";
  EXPECT_EQ(r.Text().substr(0, expected.size()), expected);
  // After the missing keys no further line error appears, so each bad line is reported exactly
  // once.
  EXPECT_EQ(r.Text().find("Error in ini file line:", expected.size()), std::string::npos);
  FoundationTestRun completed(ProgramStartRun());
  // After a completed run the same errors give code 1.
  EXPECT_EQ(ReadFixture(completed, "errors.ini", true), 1);
}

// The file's own language line switches the messages to German before the bad lines are reported.
TEST(IniFile, GermanMessagesInCodePage850) {
  FoundationTestRun r(ProgramStartRun());
  EXPECT_EQ(ReadFixture(r, "german.ini"), 2);
  // Language 1 is the German setting that the file selected.
  EXPECT_EQ(r->Language, 1);
  const std::string expected = "Lesen der Ini-Datei " +
                               TestDataPath("compiler_core/ini/german.ini") +
                               "\n"
                               "Fehler in Ini-Datei Zeile:\n"
                               "\"index char ^\"\n"
                               "richtig w\x84re: \"Funktion = Wert\"!\n"
                               "\n"
                               "Fehler in Ini-Datei Zeile:\n"
                               "\"colour = red\"\n"
                               "unbekannter Schalter!\n"
                               "\n";
  EXPECT_EQ(r.Text().substr(0, expected.size()), expected);
}

// One run of the complete file with four edits: German language, beep removed, keep heading given
// twice, and '-' put among the toggles, which clashes with list chars "-*".
TEST(IniFile, GermanKeyMessagesAndClash) {
  std::string text = corvina_test::ReadFile(TestDataPath("compiler_core/ini/complete.ini"));
  auto replace = [&](const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
  };
  replace("language = engl", "language = germ");
  replace("beep = yes\r\n", "");
  replace("keep heading = yes", "keep heading = yes\r\nkeep heading = no");
  replace("toggles = ~_!`|}{[]<>$", "toggles = ~_!`|}{[]<-$");
  FoundationTestRun r(ProgramStartRun());
  // ReadIniText has no file name, so the German reading line ends with an empty name.
  EXPECT_EQ(ExitCodeOf([&] { ReadIniText(*r, text, true); }), 2);
  // The messages come in this order: missing keys, then doubled keys, then the clash.
  const std::string expected =
      "Lesen der Ini-Datei \n"
      "Ini-Datei Schalter \"beep\" fehlt\n"
      "Ini-Datei Schalter \"keep heading\" doppelt vorhanden\n"
      "Das Zeichen \"-\" kommt in der Ini-Datei unerlaubterweise sowohl unter \"toggles\"\r\n"
      "als auch unter \"list chars\" vor.\n";
  EXPECT_EQ(r.Text().substr(0, expected.size()), expected);
  // The doubled key keeps its last line's value, "no", even though the run stops.
  EXPECT_FALSE(r->Ini.KeepHeading);
}

// Line errors and missing keys are written to the error file too, with CR LF line ends there.
TEST(IniFile, LinesInErrorAlsoGoToTheErrorFile) {
  corvina_test::TempDir dir("skeldon-test", true);
  FoundationTestRun r(ProgramStartRun());
  // The error file name must be set before OpenLogFiles, which opens the log files.
  r->ReporterState.ErrorFileName = (dir.Path() / "errors.txt").string();
  r->Reporter.OpenLogFiles();
  EXPECT_EQ(ReadFixture(r, "errors.ini"), 2);
  const std::string log = corvina_test::ReadFile((dir.Path() / "errors.txt").string());
  // In the error file every line ends in CR LF, unlike the LF of the console text checked
  // elsewhere.
  EXPECT_NE(log.find("Error in ini file line:\r\n\"target = help\"\r\nunknown target format!\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("ini file setting \"keep heading\" missing\r\n"), std::string::npos);
  // The reading line goes to the console only, not to the error file.
  EXPECT_EQ(log.find("Reading ini file"), std::string::npos);
}

// How the reader picks its file: the given name, the source's name with INI, or skeldon.ini, and
// what happens when none can be read.
TEST(IniFile, FindingTheFile) {
  corvina_test::TempDir dir("skeldon-test", true);
  const std::string complete =
      corvina_test::ReadFile(TestDataPath("compiler_core/ini/complete.ini"));
  {
    // No file under the name and no skeldon.ini: stop with 11 (2 before a completed run).
    FoundationTestRun r(ProgramStartRun());
    r->Switches.IniFileName = "nothere.ini";
    // Neither name is found, so the run stops with 2, since no run was completed.
    EXPECT_EQ(ExitCodeOf([&] { ReadIniFile(*r, true); }), 2);
    EXPECT_EQ(r.Text().substr(0, 46), "ini file not found: nothere.ini, skeldon.ini.\n");
    // The name left behind is the last one tried, skeldon.ini.
    EXPECT_EQ(r->Switches.IniFileName, "skeldon.ini");
    FoundationTestRun completed(ProgramStartRun());
    completed->RunCompleted = true;
    completed->Switches.IniFileName = "nothere.ini";
    // After a completed run, an ini file that cannot be found stops with 11.
    EXPECT_EQ(ExitCodeOf([&] { ReadIniFile(*completed, true); }), 11);
    // Without stopOnError the reader only reports.
    FoundationTestRun quiet(ProgramStartRun());
    // Without stopOnError the reader only reports and returns.
    EXPECT_EQ(ExitCodeOf([&] { ReadIniFile(*quiet, false); }), -1);
    // With no ini name and no source name the first name tried is ".INI", the extension set on an
    // empty name.
    EXPECT_EQ(quiet.Text(), "ini file not found: .INI, skeldon.ini.\n");
  }
  {
    // A folder is no ini file.
    std::filesystem::create_directory(dir.Path() / "folder.ini");
    FoundationTestRun r(ProgramStartRun());
    r->Switches.IniFileName = "folder.ini";
    EXPECT_EQ(ExitCodeOf([&] { ReadIniFile(*r, true); }), 2);
    // A folder of that name is treated as not found, and the stop is the same.
    EXPECT_EQ(r.Text().substr(0, 45), "ini file not found: folder.ini, skeldon.ini.\n");
  }
  {
    // An ini file that is there but may not be read is said so; skeldon.ini is not taken
    // instead.
    corvina_test::WriteFile(dir / "skeldon.ini", complete);
    // skeldon.ini is written beside the locked file to show that the reader does not fall back to
    // it.
    corvina_test::WriteFile(dir / "locked.ini", complete);
    ::chmod((dir / "locked.ini").c_str(), 0);
    // The lambda returns its exit code and console text as one "code|text" string, which is
    // checked outside it.
    const std::string said = corvina_test::AsOrdinaryUser({dir.Path()}, [] {
      FoundationTestRun r(ProgramStartRun());
      r->Switches.IniFileName = "locked.ini";
      const int code = ExitCodeOf([&] { ReadIniFile(*r, true); });
      return std::to_string(code) + "|" + r.Text();
    });
    // The reader names the locked file and stops with 2. It does not read skeldon.ini instead.
    const std::string want = "2|ini file locked.ini cannot be read (file cannot be read).\n";
    EXPECT_EQ(said.substr(0, want.size()), want) << said;
    // skeldon.ini is removed so that the next case finds manual.ini with no skeldon.ini beside it.
    std::filesystem::remove(dir.Path() / "skeldon.ini");
  }
  // The main source name with the extension INI, found whatever the case on disk.
  corvina_test::WriteFile(dir / "manual.ini", complete);
  {
    FoundationTestRun r(ProgramStartRun());
    r->Switches.SourceFileName = "manual.txt";
    EXPECT_EQ(ExitCodeOf([&] { ReadIniFile(*r, true); }), -1) << r.Text();
    // The name is kept as built, "manual.INI", although the file on disk is spelled in small
    // letters.
    EXPECT_EQ(r->Switches.IniFileName, "manual.INI");
    // A toggles value from the complete fixture shows that the found file was actually read.
    EXPECT_EQ(r->Ini.ToggleChars, "~_!`|}{[]<>$");
  }
  // A name that does not exist falls back to skeldon.ini.
  corvina_test::WriteFile(dir / "skeldon.ini", complete);
  {
    FoundationTestRun r(ProgramStartRun());
    // other.ini does not exist, so the reader falls back to skeldon.ini and reads it without a
    // stop.
    r->Switches.IniFileName = "other.ini";
    EXPECT_EQ(ExitCodeOf([&] { ReadIniFile(*r, true); }), -1) << r.Text();
    EXPECT_EQ(r->Switches.IniFileName, "skeldon.ini");
    EXPECT_EQ(r.Text(), "Reading ini file skeldon.ini\n");
  }
}

// The extra lines come after a complete file, so every required key is present and only the added
// line's effect shows.
std::string CompleteWith(const std::string& extra) {
  return corvina_test::ReadFile(TestDataPath("compiler_core/ini/complete.ini")) + extra;
}

TEST(IniFileBadInput, OverLongLineIsReportedNotCut) {
  FoundationTestRun r(ProgramStartRun());
  // 300 characters of value plus the 13 of "notes text = " go past the 255 a line may hold.
  const std::string longValue(300, 'a');
  EXPECT_EQ(ExitCodeOf(
                [&] { ReadIniText(*r, CompleteWith("notes text = " + longValue + "\r\n"), true); }),
            2);
  // The line is shown cut to 255 characters: the 13 of the key part plus 242 of the value.
  const std::string shown = "notes text = " + longValue.substr(0, 255 - 13);
  EXPECT_NE(r.Text().find("Error in ini file line:\n\"" + shown +
                          "\"\nline longer than 255 characters!\n"),
            std::string::npos)
      << r.Text();
  // The setting keeps the value of the complete file.
  EXPECT_EQ(r->Ini.NotesText, "Notes");
}

// A key buried behind 200 other characters is still matched, and a list chars value of 30
// characters is kept to 20.
TEST(IniFileBadInput, LongKeyTextAndLongValuesWithinTheLine) {
  FoundationTestRun r(ProgramStartRun());
  // A long text around the key still finds it; a value longer than its field is cut to it.
  const std::string line =
      std::string(200, 'x') + " beep = yes\r\nlist chars = " + std::string(30, '-') + "\r\n";
  EXPECT_EQ(ExitCodeOf([&] { ReadIniText(*r, CompleteWith(line), true); }), -1) << r.Text();
  // Two lines were counted for this key: the one in the complete file and the added one behind the
  // long text.
  EXPECT_EQ(r->IniFile.KeyCounters[25], 2);
  // 20 is the list chars limit that the cut warning of the last test names.
  EXPECT_EQ(r->Ini.ListChars, std::string(20, '-'));
}

// Both texts miss all 50 required keys: the one-line file's language line stands on the first
// line, which is never read.
TEST(IniFileBadInput, EmptyAndOneLineFilesMissEveryRequiredKey) {
  for (const std::string& text : {std::string(), std::string("language = engl\r\n")}) {
    FoundationTestRun r(ProgramStartRun());
    EXPECT_EQ(ExitCodeOf([&] { ReadIniText(*r, text, true); }), 2);
    std::size_t missing = 0;
    for (std::size_t p = 0; (p = r.Text().find("\" missing\n", p)) != std::string::npos; ++p)
      ++missing;
    EXPECT_EQ(missing, 50u);
  }
}

// Random bytes from a fixed seed, so the same file is read each run. The stop with 2 may come from
// bad lines or missing keys, so either flag is accepted.
TEST(IniFileBadInput, BinaryFileEndsWithCode2) {
  std::mt19937 random(1234);
  std::string bytes(8192, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  corvina_test::TempDir dir("skeldon-test", true);
  corvina_test::WriteFile(dir / "binary.ini", bytes);
  FoundationTestRun r(ProgramStartRun());
  r->Switches.IniFileName = "binary.ini";
  EXPECT_EQ(ExitCodeOf([&] { ReadIniFile(*r, true); }), 2);
  EXPECT_TRUE(r->IniFile.MissingFlag || r->IniFile.IniErrorFlag);
}

// 300 added beep lines still give one warning, and the counter stops at 255 instead of wrapping to
// a small value.
TEST(IniFileBadInput, ManyLinesOfOneKeyNeverCountAsMissing) {
  std::string extra;
  for (int i = 0; i < 300; ++i) extra += "beep = yes\r\n";
  FoundationTestRun r(ProgramStartRun());
  EXPECT_EQ(ExitCodeOf([&] { ReadIniText(*r, CompleteWith(extra), true); }), -1) << r.Text();
  EXPECT_EQ(r->IniFile.KeyCounters[25], 255);
  // The file's name is empty because ReadIniText was given text, not a file.
  EXPECT_EQ(r.Text(), "Reading ini file \nini file setting \"beep\" exists twice\n");
}

TEST(IniFile, FoundBesideASourceOfALongNameWhole) {
  // The run works in the current folder, so the long folder is made relative to it.
  FoundationTestRun r(ProgramStartRun(RunFolder::kCurrent));
  // 150 + 150 characters: longer than the 140 of a named ini file, each part a valid name.
  const std::filesystem::path folder = r.Folder() / std::string(150, 'f');
  std::filesystem::create_directory(folder);
  const std::string source = (folder / (std::string(150, 's') + ".txt")).string();
  const std::string ini = (folder / (std::string(150, 's') + ".INI")).string();
  std::filesystem::copy_file(TestDataPath("compiler_core/ini/complete.ini"), ini);
  r->Switches.SourceFileName = source;
  EXPECT_EQ(ExitCodeOf([&] { ReadIniFile(*r, true); }), -1) << r.Text();
  // The ini name is the source's full path with its extension replaced, 300 characters and more,
  // not shortened.
  EXPECT_EQ(r->Switches.IniFileName, ini);
  EXPECT_EQ(r->Ini.ToggleChars, "~_!`|}{[]<>$");
}

TEST(IniFile, ValuesLongerThanTheirSettingAreCutWithAWarning) {
  struct Case {
    std::string line;
    std::string shown;  // the warning's limit
  };
  // Twenty words of 8 or 9 characters: 10 × 8 + 10 × 9 = 170 characters, past the limit of 150.
  std::string buttons;
  for (int i = 0; i < 20; ++i) buttons += "button" + std::to_string(i) + " ";
  // Each line goes just past its setting's limit: 25 against 20, 170 against 150, and 41 against
  // 40.
  const Case cases[] = {
      {"list chars = " + std::string(25, '-'), "value longer than 20 characters, cut"},
      {"function for last line = " + buttons, "value longer than 150 characters, cut"},
      {"notes text = " + std::string(41, 'n'), "value longer than 40 characters, cut"},
  };
  const std::string complete =
      corvina_test::ReadFile(TestDataPath("compiler_core/ini/complete.ini"));
  for (const Case& c : cases) {
    FoundationTestRun r(ProgramStartRun());
    // A cut value is only warned about, so the run does not stop and the code is -1.
    EXPECT_EQ(ExitCodeOf([&] { ReadIniText(*r, complete + c.line + "\r\n", true); }), -1);
    EXPECT_NE(r.Text().find("ini file line \"" + c.line + "\": " + c.shown + "\n"),
              std::string::npos)
        << r.Text();
  }
  // Values within their setting draw no warning.
  FoundationTestRun r(ProgramStartRun());
  // The complete file alone has no value past its limit, so no cut warning appears.
  ReadIniText(*r, complete, true);
  EXPECT_EQ(r.Text().find("characters, cut"), std::string::npos) << r.Text();
}

}  // namespace
