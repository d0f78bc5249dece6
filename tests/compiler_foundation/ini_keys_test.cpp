// The key handlers of the ini file, line by line: value syntax, the settings filled and the
// line errors, plus the line rules of the reader (comments, "//", value start, key matching).
#include <gtest/gtest.h>

#include <functional>

#include "compiler/foundation/foundation_run.h"
#include "compiler/foundation/ini_file.h"
#include "compiler/foundation/ini_keys.h"
#include "tests/support/compiler_test_run.h"

using namespace skeldon;

namespace {

// Reads a file of a title line and the given lines, without stopping; the run is returned
// for the checks.
std::unique_ptr<FoundationTestRun> ReadLines(
    const std::string& lines, const std::function<void(FoundationRun&)>& before = {}) {
  auto r = std::make_unique<FoundationTestRun>(ProgramStartRun());
  if (before) before(**r);
  // The title line goes first because the reader never takes the file's first line. Each given
  // line is joined by "\r\n", and one more is appended, so the last given line ends like every
  // other line.
  ReadIniText(**r, "title line\r\n" + lines + "\r\n", false);
  return r;
}

// The line-error report of one line, as the console shows it in English.
std::string LineErrorText(const std::string& line, const std::string& message) {
  // For example, LineErrorText("x", "number missing") yields the line quoted between newlines,
  // then "number missing!" and a blank line. Case messages are therefore written without their
  // closing "!".
  return "Error in ini file line:\n\"" + line + "\"\n" + message + "!\n\n";
}

// Shared by the six prefix cases below, each of which expects this exact message.
constexpr const char* kPrefixPathError =
    "\"pre filename\" must not hold path characters (/ \\ : ..) or characters a file name "
    "cannot hold";

// One row of the parameter table. Lines may hold several ini lines separated by "\r\n", but only
// the last of them is checked for a line error.
struct KeyCase {
  const char* Name;
  std::string Lines;
  const char* Error;  // English line error of the last line, or nullptr for none
  // Runs on the finished run whether or not an error was expected, so an error case can also pin
  // what the setting holds after the line was refused.
  std::function<void(const FoundationRun&)> Check;
};

// Test output names the case instead of dumping its bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.Name; }

// Holds no state: every case builds its own run through ReadLines.
class IniKeyHandler : public ::testing::TestWithParam<KeyCase> {};

TEST_P(IniKeyHandler, FillsSettingsAndReportsValueErrors) {
  const KeyCase& c = GetParam();
  auto r = ReadLines(c.Lines);
  // The console text is bound once and streamed into every failing expectation, so a failure shows
  // everything the reader printed.
  const std::string& text = r->Text();
  if (c.Error == nullptr) {
    EXPECT_FALSE((*r)->IniFile.IniErrorFlag) << text;
  } else {
    EXPECT_TRUE((*r)->IniFile.IniErrorFlag);
    // Takes the text after the final '\n', or the whole string when there is none. Since lines are
    // joined by "\r\n", the carriage return stays with the earlier line. For example, "font B =
    // arial\r\nfont B = times" gives "font B = times", which matches how the report quotes that
    // line.
    std::string last =
        c.Lines.substr(c.Lines.rfind('\n') == std::string::npos ? 0 : c.Lines.rfind('\n') + 1);
    // Only the presence of this report is checked. Other reports, such as required keys missing
    // from these short files, may appear in the text as well.
    EXPECT_NE(text.find(LineErrorText(last, c.Error)), std::string::npos) << text;
  }
  // Checked after the error branch in both cases, so a refused value and an accepted one are
  // inspected alike.
  if (c.Check) c.Check(**r);
}

// Maps the stored target to its word. HelpAloneIsNoTarget expects the empty word when no target
// was set.
std::string_view TargetWordOf(const FoundationRun& run) {
  return foundation_test::TargetWord(run.Ini.Target);
}

// Each row feeds one value to one key handler. Rows are listed in no required order, and every
// Name must be unique because it becomes the test name.
const KeyCase kKeyCases[] = {
    {"GermanWithPascal", "language = German (pascal)", nullptr,
     [](const FoundationRun& r) {
       // German sets language 1, and the "(pascal)" suffix sets PascalForm. An unknown word leaves
       // 0, as UnknownLanguageInEnglish expects.
       EXPECT_EQ(r.Language, 1);
       EXPECT_TRUE(r.MainUnit.PascalForm);
     }},
    {"UnknownLanguageInEnglish", "language = deutsch", "unknown language",
     [](const FoundationRun& r) { EXPECT_EQ(r.Language, 0); }},
    {"HtmlHelp", "target = htmlhelp", nullptr,
     [](const FoundationRun& r) { EXPECT_EQ(TargetWordOf(r), "htmlhelp"); }},
    {"HelpAloneIsNoTarget", "target = help", "unknown target format",
     [](const FoundationRun& r) { EXPECT_EQ(TargetWordOf(r), ""); }},
    {"IpfBeforeHtml", "target = ipf html", nullptr,
     [](const FoundationRun& r) { EXPECT_EQ(TargetWordOf(r), "ipf"); }},
    {"WinHelp3", "target = winhelp3", nullptr,
     [](const FoundationRun& r) { EXPECT_EQ(TargetWordOf(r), "winhelp3"); }},
    {"RtfTextClearsEarlierTarget", "target = html\r\ntarget = rtftext", nullptr,
     [](const FoundationRun& r) { EXPECT_EQ(TargetWordOf(r), "rtftext"); }},
    {"SoftSource", "source format = soft", nullptr,
     [](const FoundationRun& r) {
       // "soft" clears WordStarInput and sets SoftLineEnds.
       EXPECT_FALSE(r.Switches.WordStarInput);
       EXPECT_TRUE(r.Switches.SoftLineEnds);
     }},
    {"HardSource", "source format = hard", nullptr,
     [](const FoundationRun& r) {
       // "hard" leaves both source switches off.
       EXPECT_FALSE(r.Switches.WordStarInput || r.Switches.SoftLineEnds);
     }},
    {"UnknownSource", "source format = rtf", "unknown source format", nullptr},
    {"TwelveToggles", "toggles = ABCDEFGHIJKL", nullptr,
     [](const FoundationRun& r) { EXPECT_EQ(r.Ini.ToggleChars, "ABCDEFGHIJKL"); }},
    {"TogglesWithTrailingBlank", "toggles = ABCDEFGHIJKL ", "wrong number of chars", nullptr},
    {"FontBlankBothSides", "font A = arial 12", nullptr,
     [](const FoundationRun& r) { EXPECT_EQ(r.Ini.FontSpecs[FontIndex('A')], "arial 12"); }},
    {"FontNoBlanks", "font A=arial 12", nullptr,
     [](const FoundationRun& r) { EXPECT_EQ(r.Ini.FontSpecs[FontIndex('A')], "arial 12"); }},
    {"FontBlankBefore", "font A =arial 12", nullptr,
     [](const FoundationRun& r) { EXPECT_EQ(r.Ini.FontSpecs[FontIndex('A')], "arial 12"); }},
    {"FontTwoBlanksBefore", "font A  = arial 12", "only use chars to sign the font",
     [](const FoundationRun& r) { EXPECT_EQ(r.Ini.FontSpecs[FontIndex('A')], ""); }},
    {"FontTwoBlanksAfter", "font A =  arial 12", "only use chars to sign the font",
     [](const FoundationRun& r) { EXPECT_EQ(r.Ini.FontSpecs[FontIndex('A')], ""); }},
    {"FontBracketLetter", "font [ = x", nullptr,
     [](const FoundationRun& r) { EXPECT_EQ(r.Ini.FontSpecs[FontIndex('[')], "x"); }},
    {"FontDigitIsNoLetter", "font 1 = x", "only use chars to sign the font", nullptr},
    {"FontDefinedTwice", "font B = arial\r\nfont B = times", "Font B defined twice.",
     [](const FoundationRun& r) { EXPECT_EQ(r.Ini.FontSpecs[FontIndex('B')], "times"); }},
    {"FontTextCut", "font E = " + std::string(120, 'x'), nullptr,
     [](const FoundationRun& r) {
       // A font value of 120 characters is kept as its first 100, and the line raises no error.
       EXPECT_EQ(r.Ini.FontSpecs[FontIndex('E')], std::string(100, 'x'));
     }},
    {"TextWithFont", "text for link to subchapters = See also (Font S)", nullptr,
     [](const FoundationRun& r) {
       // "(Font S)" with a capital F is split off. The text keeps "See also" without its trailing
       // blank, and the font becomes 'S'.
       EXPECT_EQ(r.Ini.SubchapterLinkText, "See also");
       EXPECT_EQ(r.Ini.SubchapterLinkFont, 'S');
     }},
    {"TextWithSmallFontWord", "text for link to subchapters = See also (font S)", nullptr,
     [](const FoundationRun& r) {
       // With a small "font" no font part is found. The whole value stays text, and the font stays
       // '@'.
       EXPECT_EQ(r.Ini.SubchapterLinkText, "See also (font S)");
       EXPECT_EQ(r.Ini.SubchapterLinkFont, '@');
     }},
    {"HeadingFontsTrailingBlank", "heading fonts = ABCDEF ", nullptr,
     [](const FoundationRun& r) { EXPECT_EQ(r.Ini.HeadingFonts, "ABCDEF"); }},
    {"HeadingFontsFive", "heading fonts = ABCDE",
     "You have to enter 6 font chars, one for each heading level", nullptr},
    {"NewFileLevelSeven", "new file level = 7", "wrong new file level (enter 0...6)",
     [](const FoundationRun& r) { EXPECT_EQ(r.Ini.NewFileLevel, 0); }},
    {"NewFileLevelLetter", "new file level = x", "wrong new file level (enter 0...6)", nullptr},
    {"NewFileLevelBlanksAround", "new file level =  4  ", nullptr,
     [](const FoundationRun& r) { EXPECT_EQ(r.Ini.NewFileLevel, 4); }},
    {"HorizontalRuleLevel", "horizontal rule level = -1",
     "wrong horizontal rule level (enter 0...6)", nullptr},
    {"ContentLevel", "content level = 9", "wrong \"content level\" (enter 0...6)",
     [](const FoundationRun& r) { EXPECT_EQ(r.Switches.ContentsDepth, 6); }},
    {"ListIndentionMissing", "list indention = four", "number missing", nullptr},
    {"DefaultFontSizeTooBig", "default font size = 256", "number too large (at most 255)", nullptr},
    // Past every integer type: still a number, too large, not a missing one.
    {"ListIndentionTwentyDigits", "list indention = 99999999999999999999",
     "number too large (at most 255)", nullptr},
    {"DefaultFontSizeTwentyDigits", "default font size =  18446744073709551616 ",
     "number too large (at most 255)", nullptr},
    {"ListIndentionNegative", "list indention = -1", "number missing", nullptr},
    {"ExtendedIndexNegative", "entries for extended index = -3",
     "wrong \"entries for extended index\" (enter a number of 0 or more)", nullptr},
    {"SubtableIdOverflow", "help subtable start id = 99999999999", "wrong Help Subtable Start ID",
     nullptr},
    {"SubtableIdNegative", "help subtable start id = -2147483648", nullptr,
     [](const FoundationRun& r) { EXPECT_EQ(r.Ini.HelpSubtableStartId, INT32_MIN); }},
    {"BodyTagsNo", "body tags = No", nullptr,
     [](const FoundationRun& r) { EXPECT_EQ(r.Ini.BodyTags, ""); }},
    {"BodyTagsText", "body tags = bgcolor=white", nullptr,
     [](const FoundationRun& r) { EXPECT_EQ(r.Ini.BodyTags, "bgcolor=white"); }},
    {"AppearanceSmall", "filename appearance = sample.htm", nullptr,
     [](const FoundationRun& r) {
       // "sample.htm" is all small letters, so both capital flags are off. ExtensionLength counts
       // the dot and "htm", giving 4.
       EXPECT_FALSE(r.Ini.CapitalFirstLetter || r.Ini.CapitalOtherLetters);
       EXPECT_EQ(r.Ini.ExtensionLength, 4);
     }},
    {"AppearanceCapitalFirst", "filename appearance = Sample.html", nullptr,
     [](const FoundationRun& r) {
       // "Sample.html" has only its first letter in capitals. ".html" gives 5.
       EXPECT_TRUE(r.Ini.CapitalFirstLetter);
       EXPECT_FALSE(r.Ini.CapitalOtherLetters);
       EXPECT_EQ(r.Ini.ExtensionLength, 5);
     }},
    {"AppearanceCapitals", "filename appearance = SAMPLE.HTML", nullptr,
     [](const FoundationRun& r) {
       // Capitals past the first letter set both flags.
       EXPECT_TRUE(r.Ini.CapitalFirstLetter && r.Ini.CapitalOtherLetters);
     }},
    {"AppearanceWithoutDot", "filename appearance = Samplehtml",
     "place e.g. \"Sample.html\" behind \"filename appearance =\"",
     [](const FoundationRun& r) {
       // The line is refused, yet CapitalFirstLetter and ExtensionLength already hold these values
       // afterwards.
       EXPECT_TRUE(r.Ini.CapitalFirstLetter);
       EXPECT_EQ(r.Ini.ExtensionLength, 5);
     }},
    {"ContentsTreeOffWithTexts", "contents tree = no/Contents;open;close (Font T)", nullptr,
     [](const FoundationRun& r) {
       // "no/" switches the tree off, but the texts after the slash are still split at ';', and
       // "(Font T)" still sets the font.
       EXPECT_FALSE(r.Ini.ContentsTreeOn);
       EXPECT_EQ(r.Ini.ContentsTreeAltText, "Contents");
       EXPECT_EQ(r.Ini.ContentsTreeOpenText, "open");
       EXPECT_EQ(r.Ini.ContentsTreeCloseText, "close");
       EXPECT_EQ(r.Ini.ContentsTreeFont, 'T');
     }},
    {"ContentsTreeCloseKeepsSemicolon", "contents tree = A;B;C;D", nullptr,
     [](const FoundationRun& r) {
       // Only the first two semicolons split. The rest, "C;D", becomes the close text whole.
       EXPECT_TRUE(r.Ini.ContentsTreeOn);
       EXPECT_EQ(r.Ini.ContentsTreeCloseText, "C;D");
     }},
    {"ContentsTreeTwoTexts", "contents tree = Contents;open",
     "correct input: AlternateLinkText;OpenText;CloseText",
     [](const FoundationRun& r) {
       // With only two texts the line is refused, but the tree is already on and the first text
       // already stored.
       EXPECT_TRUE(r.Ini.ContentsTreeOn);
       EXPECT_EQ(r.Ini.ContentsTreeAltText, "Contents");
     }},
    {"ContentsTreeFinalSemicolon", "contents tree = Contents;open;",
     "correct input: AlternateLinkText;OpenText;CloseText", nullptr},
    {"ContentsTreeNo", "contents tree = NO", nullptr,
     [](const FoundationRun& r) {
       // "NO" switches the tree off and stores no alternate text.
       EXPECT_FALSE(r.Ini.ContentsTreeOn);
       EXPECT_EQ(r.Ini.ContentsTreeAltText, "");
     }},
    {"CreateIndexNothing", "create index = nothing", nullptr,
     [](const FoundationRun& r) { EXPECT_FALSE(r.Ini.CreateIndex); }},
    {"ContentsCreationCntFirst", "contents creation = cnt intern", nullptr,
     [](const FoundationRun& r) {
       // With two words in the value, only "cnt" takes effect here: the cnt file flag is set and
       // the internal flag stays off.
       EXPECT_TRUE(r.Ini.ContentsCntFile);
       EXPECT_FALSE(r.Ini.ContentsInternal);
     }},
    {"ContentsCreationUnknown", "contents creation = maybe", "unknown contents Parameter", nullptr},
    {"IndexCharLetter", "index char = x", "do not use letters for special functions", nullptr},
    {"IndexCharExtendedLetter", "extended letters = \x84\r\nindex char = \x84",
     "do not use letters for special functions", nullptr},
    {"IndexCharEmpty", "index char =   ", "correct input: function = value", nullptr},
    {"IndexCharNothing", "index char =", "correct input: function = value", nullptr},
    {"CodepageIso", "source codepage = iso", nullptr,
     [](const FoundationRun& r) {
       // Besides SourceIsIso, the lower-case table is rebuilt for ISO, so 0xC4 maps to 0xE4.
       EXPECT_TRUE(r.Ini.SourceIsIso);
       EXPECT_EQ(r.FileNames.LowerCaseTable[0xC4], 0xE4);
     }},
    {"CodepageUnknown", "source codepage = 1252", "only IBM or ISO codepages allowed", nullptr},
    {"NoMoreLinksAlways", "no more links in = always", nullptr,
     [](const FoundationRun& r) {
       // "always" links every occurrence, not one per paragraph.
       EXPECT_TRUE(r.Ini.LinkEveryOccurrence);
       EXPECT_FALSE(r.Ini.LinksPerParagraph);
     }},
    {"ButtonsGifWithFont", "buttons = gif (Font B)", nullptr,
     [](const FoundationRun& r) {
       // "gif" turns buttons on without JavaScript, and "(Font B)" sets their font.
       EXPECT_TRUE(r.Ini.ButtonsOn);
       EXPECT_FALSE(r.Ini.ButtonsJavaScript);
       EXPECT_EQ(r.Ini.ButtonFont, 'B');
     }},
    {"TemplateNo", "file title = NO", nullptr,
     [](const FoundationRun& r) { EXPECT_EQ(r.Ini.FileTitle.Text, ""); }},
    {"TemplateFileName", "meta content = in FILENAME", nullptr,
     [](const FoundationRun& r) { EXPECT_EQ(r.Ini.MetaContent.FileNamePos, 4); }},
    {"FunctionsFirstNonBlank", "function for first line =       Back  Index", nullptr,
     [](const FoundationRun& r) { EXPECT_EQ(r.Ini.FunctionsFirstLine, "back  index"); }},
    {"FilenamesFat", "filenames = fat", nullptr,
     [](const FoundationRun& r) { EXPECT_TRUE(r.Ini.DosFileNames); }},
    // Every page name starts with the prefix: one that names a folder is refused and not kept.
    {"PrefixPlain", "pre filename = doc_*", nullptr,
     [](const FoundationRun& r) { EXPECT_EQ(r.Ini.PreFileName, "doc_*"); }},
    {"PrefixStarOnly", "pre filename = *", nullptr,
     [](const FoundationRun& r) { EXPECT_EQ(r.Ini.PreFileName, "*"); }},
    {"PrefixUpTwoFolders", "pre filename = ../../escape*", kPrefixPathError,
     [](const FoundationRun& r) { EXPECT_EQ(r.Ini.PreFileName, ""); }},
    {"PrefixSubfolder", "pre filename = sub/page*", kPrefixPathError,
     [](const FoundationRun& r) { EXPECT_EQ(r.Ini.PreFileName, ""); }},
    {"PrefixBackslash", "pre filename = sub\\page*", kPrefixPathError,
     [](const FoundationRun& r) { EXPECT_EQ(r.Ini.PreFileName, ""); }},
    {"PrefixDrive", "pre filename = c:page*", kPrefixPathError,
     [](const FoundationRun& r) { EXPECT_EQ(r.Ini.PreFileName, ""); }},
    {"PrefixDotsOnly", "pre filename = ..*", kPrefixPathError,
     [](const FoundationRun& r) { EXPECT_EQ(r.Ini.PreFileName, ""); }},
    {"PrefixQuote", "pre filename = a\"b*", kPrefixPathError,
     [](const FoundationRun& r) { EXPECT_EQ(r.Ini.PreFileName, ""); }},
    // A font's size is checked as its line is read, so the error names that line.
    {"FontSizeBeyondSixteenBits", "font A = arial 99999", "number expected",
     [](const FoundationRun& r) { EXPECT_EQ(r.Ini.FontSpecs[FontIndex('A')], "arial 99999"); }},
    {"FontSizeFraction", "font A = arial 12.5", "number expected", nullptr},
    {"FontSizeAndCodePage", "font A = arial 12 850", nullptr, nullptr},
};

// The generator takes each case's Name as the test name. Google Test requires these names to be
// unique and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Keys, IniKeyHandler, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                           return info.param.Name;
                         });

TEST(IniKeys, TableHoldsFiftyEightKeysEightOptional) {
  // Key numbers must run from 1 upward in table order. Each key text must be at most 30 characters
  // long.
  for (std::size_t i = 0; i < kIniKeys.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    EXPECT_EQ(kIniKeys[i].Number, number);
    EXPECT_LE(std::string(kIniKeys[i].Text).size(), 30u);
    // Only keys 46, 47 and 53 onward are optional.
    const bool optional = number == 46 || number == 47 || number >= 53;
    EXPECT_EQ(kIniKeys[i].Optional, optional) << kIniKeys[i].Text;
  }
  // Lookup is by number: 46 and 58 resolve, while 0 and 59, just outside the range, give nullptr.
  EXPECT_EQ(std::string(IniKeyByNumber(46)->Text), "graphic path");
  EXPECT_EQ(std::string(IniKeyByNumber(58)->Text), "automatic heading enumeration");
  EXPECT_EQ(IniKeyByNumber(0), nullptr);
  EXPECT_EQ(IniKeyByNumber(59), nullptr);
}

TEST(IniLines, FirstLineIsNeverRead) {
  FoundationTestRun r(ProgramStartRun());
  // The file holds just two lines. "beep = yes" is the first line and is dropped, so beep's
  // counter stays 0, BeepOn stays false, and beep is reported missing.
  ReadIniText(*r, "beep = yes\r\nlist chars = -\r\n", false);
  EXPECT_EQ(r->IniFile.KeyCounters[25], 0);
  EXPECT_FALSE(r->Ini.BeepOn);
  EXPECT_NE(r.Text().find("ini file setting \"beep\" missing"), std::string::npos);
}

TEST(IniLines, CommentLinesAreSkippedOnlyByTheirFirstCharacter) {
  auto r = ReadLines(
      "[section]\r\n;beep = yes\r\n/beep = yes\r\n\x1A"
      "beep = yes\r\n\r\n");
  EXPECT_FALSE((*r)->IniFile.IniErrorFlag) << r->Text();
  EXPECT_EQ((*r)->IniFile.KeyCounters[25], 0);
  // A blank first makes it a line: with a key and "=" it is read, without it is an error.
  auto keyed = ReadLines(" ;beep = yes");
  EXPECT_FALSE((*keyed)->IniFile.IniErrorFlag);
  EXPECT_TRUE((*keyed)->Ini.BeepOn);
  auto plain = ReadLines(" ; a remark");
  // Without a key and "=", the line gets the generic syntax error.
  EXPECT_NE(plain->Text().find(LineErrorText(" ; a remark", "correct input: function = value")),
            std::string::npos);
}

// "//" begins a comment at a line's start or after a blank only: an address keeps it.
TEST(IniLines, DoubleSlashAfterABlankCutsTheLine) {
  // "//" in the address follows ':' and is kept. In "Notes // the notes" it follows a blank, so
  // the value is cut there, keeping its trailing blank.
  auto r = ReadLines("url graphics file = http://host/pic.gif\r\nnotes text = Notes // the notes");
  EXPECT_EQ((*r)->Ini.UrlGraphicsFile, "http://host/pic.gif");
  EXPECT_EQ((*r)->Ini.NotesText, "Notes ");
}

TEST(IniLines, AtMostThreeBlanksAfterTheEqualsAreSkipped) {
  // Covers no blank, one blank before, and three blanks after the "=": all read the same word
  // without error.
  for (const char* line : {"target=html", "target =html", "target =   html"}) {
    auto r = ReadLines(line);
    EXPECT_EQ(TargetWordOf(**r), "html") << line;
    EXPECT_FALSE((*r)->IniFile.IniErrorFlag) << line;
  }
  // Four blanks follow the "=": three are skipped, and the fourth stays at the value's start,
  // giving " abc".
  auto four = ReadLines("notes text =    abc");
  EXPECT_EQ((*four)->Ini.NotesText, " abc");
}

TEST(IniLines, LongerKeyTakesTheLineAndRaisesFont) {
  auto r = ReadLines("heading fonts = ABCDEF");
  // The one line counts for "heading fonts" (counter 39) and also once for the "font" key. It
  // stores no font spec, though, and it suppresses the "font" missing report.
  EXPECT_EQ((*r)->IniFile.KeyCounters[39], 1);
  EXPECT_EQ((*r)->IniFile.KeyCounters[kKeyFont], 1);
  EXPECT_EQ((*r)->Ini.HeadingFonts, "ABCDEF");
  EXPECT_EQ((*r)->Ini.FontSpecs[FontIndex('F')], "");
  EXPECT_EQ(r->Text().find("\"font\" missing"), std::string::npos);
  // A file whose only font-related line is "default font size" passes the "font" check.
  auto size = ReadLines("default font size = 2");
  EXPECT_EQ(size->Text().find("\"font\" missing"), std::string::npos);
  // With no font-related line at all, the missing "font" setting is reported.
  auto none = ReadLines("beep = no");
  EXPECT_NE(none->Text().find("ini file setting \"font\" missing"), std::string::npos);
}

TEST(IniLines, KeyTextAfterTheEqualsDoesNotCount) {
  // Keys are matched only in the text before "=". "beep" after it neither counts nor saves the
  // line from "unknown setting".
  auto r = ReadLines("colour = beep");
  EXPECT_EQ((*r)->IniFile.KeyCounters[25], 0);
  EXPECT_NE(r->Text().find(LineErrorText("colour = beep", "unknown setting")), std::string::npos);
}

TEST(IniLines, GraphicPathKeepsWhatTheProjectFileSet) {
  // The hook presets the path before reading, as a project file would.
  auto r = ReadLines("graphic path = pics\r\nsearch graphic files = no",
                     [](FoundationRun& run) { run.Graphics.GraphicPath = "from\\project"; });
  // The ini line does not replace the preset path, while "search graphic files = no" still takes
  // effect.
  EXPECT_EQ((*r)->Graphics.GraphicPath, "from\\project");
  EXPECT_FALSE((*r)->Graphics.SearchGraphicFiles);
  // Without a preset, the path is stored as written. It is split at ';' into folders, dropping the
  // trailing backslash.
  auto fromIni = ReadLines("graphic path = a;b\\");
  EXPECT_EQ((*fromIni)->Graphics.GraphicPath, "a;b\\");
  EXPECT_EQ((*fromIni)->Graphics.GraphicDirectoryList, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE((*fromIni)->Graphics.SearchGraphicFiles);
}

// The graphic path names folders: a line of folders as long as a path (two of 800 bytes) is
// taken whole, never dropped as an overlong line nor cut; every other line keeps its length.
TEST(IniLines, AGraphicPathIsTakenUpToTheLengthOfAPath) {
  std::string deep;
  // Each segment is "/" plus 200 letters, 201 bytes; four of them make 804. Adding "/a" gives 806
  // per folder, so the whole line is far past 255.
  for (const char c : {'k', 'l', 'm', 'n'}) deep += "/" + std::string(200, c);
  auto r = ReadLines("graphic path = " + deep + "/a;" + deep + "/b");
  EXPECT_EQ((*r)->Graphics.GraphicDirectoryList,
            (std::vector<std::string>{deep + "/a", deep + "/b"}));
  EXPECT_EQ(r->Text().find("longer than"), std::string::npos) << r->Text();
  // "title = " plus 300 characters gives 308, so this line, which is not a graphic path, gets the
  // 255-character report.
  auto other = ReadLines("title = " + std::string(300, 't'));
  EXPECT_NE(other->Text().find("line longer than 255 characters"), std::string::npos)
      << other->Text();
}

TEST(IniLines, IsoCodepageLowerCasesTheFollowingLines) {
  // 0xC4 is a capital only in ISO 8859-1; the extended letters keep their case as written.
  auto r = ReadLines("source codepage = iso\r\nextended letters = \xC4\xD6");
  // The setting keeps the bytes as written, while LowerLine, the lower-cased copy of the line,
  // holds their small forms.
  EXPECT_EQ((*r)->Ini.ExtendedLetters, "\xC4\xD6");
  EXPECT_EQ((*r)->IniFile.LowerLine, "extended letters = \xE4\xF6");
}

TEST(IniLines, OptionalKeysHaveTheirDefaults) {
  // A file with just this line leaves every other key unset, so the values checked here are the
  // defaults.
  auto r = ReadLines("beep = no");
  const TIniSettings& s = (*r)->Ini;
  EXPECT_EQ(s.ContentsTags, "");
  EXPECT_TRUE(s.CreateContents);
  EXPECT_TRUE(s.CreateIndex);
  EXPECT_FALSE(s.WinhelpFontsForHtmlHeading);
  EXPECT_FALSE(s.ColorCorrection);
  EXPECT_TRUE(s.AutomaticHeadingEnumeration);
  // For keys 46 to 58, exactly one of "optional" and "reported missing" must hold. The optional
  // keys 46, 47 and 53 to 58 are never reported, and keys 48 to 52 always are.
  for (int key = 46; key <= 58; ++key) {
    const bool optional = IniKeyByNumber(key)->Optional;
    const bool reported = r->Text().find("\"" + std::string(IniKeyByNumber(key)->Text) +
                                         "\" missing") != std::string::npos;
    EXPECT_NE(optional, reported) << key;
  }
}

TEST(IniNumbers, Parse) {
  std::int64_t n = -1;
  // Blanks around the number and a leading '+' are accepted, with the value checked against the
  // given range.
  EXPECT_TRUE(ParseIniNumber(" 12 ", 0, 255, n));
  EXPECT_EQ(n, 12);
  EXPECT_TRUE(ParseIniNumber("+3", 0, 6, n));
  EXPECT_EQ(n, 3);
  // Empty text, blanks only, a bare sign, an inner blank and trailing letters all fail.
  EXPECT_FALSE(ParseIniNumber("", 0, 255, n));
  EXPECT_FALSE(ParseIniNumber(" ", 0, 255, n));
  EXPECT_FALSE(ParseIniNumber("-", 0, 255, n));
  EXPECT_FALSE(ParseIniNumber("1 2", 0, 255, n));
  EXPECT_FALSE(ParseIniNumber("12x", 0, 255, n));
  // Fails even with the full 64-bit range, because the digits overflow the type.
  EXPECT_FALSE(ParseIniNumber("99999999999999999999999", INT64_MIN, INT64_MAX, n));
  // n still holds 3 from the "+3" call, so a failed parse writes nothing.
  EXPECT_EQ(n, 3);  // untouched by a failure
}

}  // namespace

// A bad font size names the font line, not the file's last line, and the run stops as it
// stops for any other wrong value.
TEST(IniFontCheck, BadSizeNamesItsLineAndStopsLikeOtherValueErrors) {
  const std::string fontLine = "font A = arial 99999";
  // The content level case has no message: only its exit code is compared, as the reference for
  // how a value error stops the run.
  struct Case {
    const char* Name;
    std::string Wrong;    // the faulty line
    const char* Message;  // its line error
  } cases[] = {
      {"font", fontLine, "number expected"},
      {"content level", "content level = 9", nullptr},
  };
  int codes[2] = {};
  for (int i = 0; i < 2; ++i) {
    FoundationTestRun r(ProgramStartRun());
    // The faulty line sits before "beep = no", so a report that wrongly named the file's last line
    // would quote "beep = no".
    const std::string text = "title line\r\n" + cases[i].Wrong + "\r\nbeep = no\r\n";
    // With true as the last argument the reader stops at the error. ExitCodeOf captures the code
    // it stops with.
    codes[i] = ExitCodeOf([&] { ReadIniText(*r, text, true); });
    if (cases[i].Message) {
      EXPECT_NE(r.Text().find(LineErrorText(cases[i].Wrong, cases[i].Message)), std::string::npos)
          << r.Text();
    }
    // No report in either run may quote the last line.
    EXPECT_EQ(r.Text().find("\"beep = no\""), std::string::npos) << cases[i].Name << r.Text();
  }
  // The font error must give a code other than -1, and the same code as the content level error,
  // so both value errors end the run alike.
  EXPECT_NE(codes[0], -1);
  EXPECT_EQ(codes[0], codes[1]);
}
