/*
 * Tests font definitions parsed from ini values, button function and text lines, text templates
 * with placeholders, font suffixes, word-character tables and the colour name tables. Font tests
 * go through the fixture's Parse, which takes a font letter and its definition text and returns
 * the record it built. The results are read back from run's IniValues and from the console text
 * the run collects. Button tests call ParseButtonFunctions before ParseButtonTexts for the same
 * group, because the texts are counted against the functions parsed just before. Console text is
 * cleared between steps so that each check sees only the output of its own step.
 */
#include <gtest/gtest.h>

#include <string>

#include "compiler/foundation/foundation_run.h"
#include "compiler/foundation/ini_values.h"
#include "tests/support/font_definition_fixture.h"

using namespace skeldon;

namespace {

using IniValuesTest = FontDefinitionTest;

TEST_F(IniValuesTest, FaceSizeAndHtmlColour) {
  // A face list, a size and a capitalised colour word each set their own fields; the face list
  // gives the Swiss family while the RTF font name stays "fnil".
  const TFontDef& f = Parse('A', "Arial,Helvetica 12 Red");
  EXPECT_EQ(f.RtfFamily, TRtfFontFamily::Swiss);
  EXPECT_EQ(f.RtfFontName, "fnil");
  EXPECT_EQ(f.SizeInPoints, 12);
  EXPECT_EQ(f.LastSizeValue, 12);
  // "Red" sets the foreground to index 10, the same index ColourTables checks in kHtmlColorNames;
  // the background and the relative HTML size keep 255, which the size table below also uses for
  // "not set".
  EXPECT_EQ(f.ForegroundIndex, 10);
  EXPECT_EQ(f.BackgroundIndex, 255);
  EXPECT_EQ(f.RelativeHtmlSize, 255);
  // An empty console shows that no word of the definition was reported as an error.
  EXPECT_EQ(run.console->Text, "");
}

TEST_F(IniValuesTest, BigFontScalesIpfSize) {
  // FontScale applies only to the IPF part's height: 12 × 1.33 is 15.96 and 16 is expected, so the
  // height is rounded rather than cut, while SizeInPoints keeps 12.
  run->Switches.FontScale = 1.33;
  const TFontDef& f = Parse('b', "12");
  ASSERT_EQ(f.Parts.size(), 1u);
  EXPECT_EQ(f.Parts[0].ScaledHeight, 16);
  EXPECT_EQ(f.SizeInPoints, 12);
}

TEST_F(IniValuesTest, SizeWordsTable) {
  struct Case {
    const char* definition;
    int relative;
  };
  // Only signed sizes and "0" give a relative HTML size; absolute sizes, "S"-prefixed words and
  // code-page numbers keep 255.
  const Case cases[] = {
      {"+1", 1},
      {"-1", -1},
      {"0", 0},
      {"S3", 255},
      {"s10", 255},
      {"10", 255},
      {"21", 255},
      {"30", 255},
      {"850", 255},
      {"3", 255},
      // Only the first size reaches the HTML markup.
      {"12 +2", 2},
  };
  for (const Case& c : cases) {
    const TFontDef& f = Parse('c', c.definition);
    EXPECT_EQ(f.RelativeHtmlSize, c.relative) << c.definition;
  }
  // "850" is taken as the code page rather than as a size.
  EXPECT_EQ(Parse('c', "850").CodePage, 850);
}

TEST_F(IniValuesTest, ColourWordsByCase) {
  // The foreground ends at 7 because the capitalised HTML colour is applied after the small-letter
  // word, and the background 11 is left from the earlier words.
  const TFontDef& f = Parse('d', "red BLUE Yellow");
  EXPECT_EQ(f.ForegroundIndex, 7) << "Yellow is the HTML colour and sets the index last";
  EXPECT_EQ(f.BackgroundIndex, 11);
  // "Red" is no IPF colour (capitalised) and no face name: the HTML colour.
  const TFontDef& red = Parse('d', "Red");
  ASSERT_EQ(red.Parts.size(), 1u);
  // The word becomes a single part of kind ColourWord, not a face part.
  EXPECT_EQ(red.Parts[0].Kind, TFontPartKind::ColourWord);
  // The first small-letter colour is the foreground.
  EXPECT_EQ(Parse('d', "green red").ForegroundIndex, 3);
}

TEST_F(IniValuesTest, FaceNamesTagsRtfNamesAndFlags) {
  // Underscores in the RTF face name become blanks and the name is lower-cased, so
  // "froman:Times_New_Roman" gives "froman times new roman"; "EM" becomes the HTML tag, "center"
  // sets Centre, and "omitlinks" sets a per-letter flag kept outside the record.
  const TFontDef& f = Parse('e', "Times_New_Roman froman:Times_New_Roman EM center omitlinks");
  EXPECT_EQ(f.RtfFontName, "froman times new roman");
  EXPECT_EQ(f.RtfFamily, TRtfFontFamily::Roman);
  EXPECT_EQ(f.HtmlTag, "EM");
  EXPECT_EQ(f.Centre, 1);
  EXPECT_TRUE(run->IniValues.FontOmitsLinks[FontLetterIndex('e')]);
  // "linestandard" records this letter as LineStandardFont, and the record Parse returned is the
  // one stored in FontDefs at the letter's index.
  EXPECT_EQ(Parse('f', "courier,system PRE linestandard").RtfFamily, TRtfFontFamily::Modern);
  EXPECT_EQ(run->IniValues.LineStandardFont, 'f');
  EXPECT_EQ(run->IniValues.FontDefs[FontLetterIndex('f')].HtmlTag, "PRE");
}

TEST_F(IniValuesTest, BadNumbersAreIniLineErrors) {
  // IniLine is set so that the error report can show the ini line being read.
  run->IniFile.IniLine = "font G = 12pt";
  const TFontDef& f = Parse('G', "12pt");
  ASSERT_EQ(f.Parts.size(), 1u);
  // "12pt" still yields 12 points, but its part is marked as not Whole, and reporting "number
  // expected!" also sets IniErrorFlag.
  EXPECT_FALSE(f.Parts[0].Whole);
  EXPECT_EQ(f.SizeInPoints, 12);
  EXPECT_TRUE(run.ConsoleHas("number expected!"));
  EXPECT_TRUE(run->IniFile.IniErrorFlag);
  run.console->Text.clear();
  // "(x)" has no digits and 99999 overflows, so neither gives a part and the message must appear
  // twice.
  EXPECT_TRUE(Parse('G', "(x) 99999").Parts.empty());
  // A word without digits and an overflowing number: each reported, neither used.
  const std::string& out = run.console->Text;
  const std::size_t first = out.find("number expected!");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(out.find("number expected!", first + 1), std::string::npos);
}

TEST_F(IniValuesTest, EmptyTextLeavesTheRecordAndAtHasDefaults) {
  // After ClearFontDefs, '@' maps to record 0.
  ClearFontDefs(run->IniValues);
  // '@' with no definition text marks record 0 as Defined but not Parsed, and the record after it
  // stays undefined.
  ParseFontDefinition(*run, '@');
  EXPECT_TRUE(run->IniValues.FontDefs[0].Defined);
  EXPECT_FALSE(run->IniValues.FontDefs[0].Parsed);
  EXPECT_FALSE(run->IniValues.FontDefs[1].Defined);
  // A field set by hand on an undefined record survives a call for that letter, since no
  // definition text exists.
  run->IniValues.FontDefs[5].HtmlTag = "CODE";
  ParseFontDefinition(*run, static_cast<char>('@' + 5));
  EXPECT_EQ(run->IniValues.FontDefs[5].HtmlTag, "CODE");
  EXPECT_FALSE(run->IniValues.FontDefs[5].Defined);
  // A defined "@" is rebuilt, not appended to its defaults.
  ParseFontDefinition(*run, '!');  // outside "@".."z": nothing happens
  // '{' comes just after 'z' and maps to -1, so only "@".."z" are font letters.
  EXPECT_EQ(FontLetterIndex('{'), -1);
}

TEST_F(IniValuesTest, ButtonFunctionsGetTheirCodes) {
  // The default frame differs from the contents frame and is not "_top", so "homef" puts the home
  // button in the frame.
  run->Ini.DefaultFrame = "main";
  run->Ini.ContentsFrame = "contents";
  // Names are matched without regard to case and stored lower-cased; the keys show back 1 through
  // homef 6, max 7, print 8 and mail 9, with code 5 unused, and the slot after the last button
  // keeps key 0.
  ParseButtonFunctions(*run, "Back Forward content INDEX homef max print mail", 0);
  const auto& g = run->IniValues.ButtonTable[0];
  const int keys[] = {1, 2, 3, 4, 6, 7, 8, 9, 0};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(g[i].Key, keys[i]) << i;
  EXPECT_EQ(g[0].Name, "back");
  EXPECT_EQ(g[7].Name, "mail");
  EXPECT_EQ(run->IniValues.LastButtonCode, 9);
  EXPECT_TRUE(run->IniValues.HomeButtonInFrame);
}

TEST_F(IniValuesTest, HomeButtonStaysOutOfFrameForTopOrSameFrame) {
  // The home button stays out of the frame both when the default frame is "_top" and when it is
  // the same as the contents frame.
  for (auto [defaultFrame, contentsFrame] : {std::pair{"_top", "contents"}, {"x", "x"}}) {
    run->IniValues.HomeButtonInFrame = false;
    run->Ini.DefaultFrame = defaultFrame;
    run->Ini.ContentsFrame = contentsFrame;
    ParseButtonFunctions(*run, "homef", 1);
    EXPECT_FALSE(run->IniValues.HomeButtonInFrame) << defaultFrame;
    EXPECT_EQ(run->IniValues.LastButtonCode, 7);
  }
}

TEST_F(IniValuesTest, ButtonTextsAndCountMismatch) {
  const char* kMismatch =
      "The number of items differs between Text and function for first/last line.\n";
  // Three functions against two texts prints the mismatch; the three texts that follow match and
  // print nothing.
  ParseButtonFunctions(*run, "back forward homef", 0);
  ParseButtonTexts(*run, "Back Forward", 0);
  EXPECT_EQ(run.console->Text, kMismatch);
  run.console->Text.clear();
  // A quoted text is a single item and keeps its inner blank.
  ParseButtonTexts(*run, "\"<< Back\" Next Home", 0);
  EXPECT_EQ(run->IniValues.ButtonTable[0][0].Text, "<< Back");
  EXPECT_EQ(run.console->Text, "");
  // More texts than functions is reported as well as fewer.
  ParseButtonTexts(*run, "a b c d", 0);
  EXPECT_EQ(run.console->Text, kMismatch);
  run.console->Text.clear();
  // Group 1 has no functions here, so an empty text line matches its count of zero and reports
  // nothing.
  ParseButtonTexts(*run, "", 1);
  EXPECT_EQ(run.console->Text, "");
}

TEST_F(IniValuesTest, MoreThanFifteenButtonsAreReportedNotOverflowed) {
  std::string list;
  for (int i = 0; i < 30; ++i) list += "b" + std::to_string(i) + " ";
  ParseButtonFunctions(*run, list, 0);
  ParseButtonTexts(*run, list, 0);
  // Each group has 15 slots: the fifteenth word (index 14) is kept as both name and text, and the
  // remaining words are reported rather than written past the table.
  const auto& g = run->IniValues.ButtonTable[0];
  EXPECT_EQ(g[14].Name, "b14");
  EXPECT_EQ(g[14].Text, "b14");
  EXPECT_EQ(run->IniValues.LastButtonCode, 22);
  EXPECT_TRUE(run.ConsoleHas("Too many buttons in first/last line (at most 15)"));
  EXPECT_EQ(run->IniValues.ButtonTable[1][0].Name, "") << "the other group is untouched";
}

// Past the table's room the limit is what is said; the counts are said to differ only where the
// two lines name different numbers of buttons.
TEST_F(IniValuesTest, ButtonsBeyondTheLimitAreNotCalledAMismatch) {
  struct Case {
    int functions, texts;
    bool limit, differ;
  };
  const Case cases[] = {
      {16, 16, true, false}, {30, 30, true, false},  {15, 16, false, true},
      {16, 17, true, true},  {15, 15, false, false},
  };
  const auto words = [](int n) {
    std::string list;
    for (int i = 0; i < n; ++i) list += "b" + std::to_string(i) + " ";
    return list;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.functions) + " functions, " + std::to_string(c.texts) + " texts");
    // Clearing the console for each case keeps ConsoleHas to this case's own output.
    run.console->Text.clear();
    ParseButtonFunctions(*run, words(c.functions), 0);
    ParseButtonTexts(*run, words(c.texts), 0);
    EXPECT_EQ(run.ConsoleHas("Too many buttons in first/last line (at most 15)"), c.limit)
        << run.console->Text;
    EXPECT_EQ(run.ConsoleHas("The number of items differs"), c.differ) << run.console->Text;
  }
}

TEST(IniTemplateTest, PlaceholderPositions) {
  TTemplateText t;
  // Positions count from 1: DOCTITLE starts at 1, HEADING at 12 after the 11 characters of
  // "DOCTITLE - ", and FILENAME at 21, just after "(".
  ParseTextTemplate("DOCTITLE - HEADING (FILENAME)", t);
  EXPECT_EQ(t.Text, "DOCTITLE - HEADING (FILENAME)");
  EXPECT_EQ(t.DocTitlePos, 1);
  EXPECT_EQ(t.HeadingPos, 12);
  EXPECT_EQ(t.FileNamePos, 21);
  // "NO" empties the text but leaves the earlier positions.
  ParseTextTemplate("NO", t);
  EXPECT_EQ(t.Text, "");
  EXPECT_EQ(t.HeadingPos, 12) << "positions stay as they were";
  // Lower-case "heading" is not found, so its position becomes 0.
  ParseTextTemplate("heading only", t);
  EXPECT_EQ(t.HeadingPos, 0) << "case-sensitive";
}

TEST(IniTemplateTest, FontSuffix) {
  struct Case {
    const char* value;
    const char* text;
    char letter;
  };
  // A closed "(Font X)" with a letter sets the letter and removes the suffix, one blank before it
  // and anything after it; a digit or an unclosed suffix leaves the text as it is, and the letter
  // is '@'.
  const Case cases[] = {
      {"Chapter (Font C)", "Chapter", 'C'},
      {"Chapter (Font 1)", "Chapter (Font 1)", '@'},
      {"Next  (Font z) rest", "Next ", 'z'},
      {"(Font ", "(Font ", '@'},
      {"plain", "plain", '@'},
  };
  for (const Case& c : cases) {
    // The letter starts at 0, so the '@' results show that SplitFontSuffix writes a default.
    std::uint8_t letter = 0;
    std::string text;
    SplitFontSuffix(c.value, letter, text);
    EXPECT_EQ(text, c.text) << c.value;
    EXPECT_EQ(letter, static_cast<std::uint8_t>(c.letter)) << c.value;
  }
}

TEST(IniTemplateTest, WordCharacters) {
  std::array<bool, 256> table{};
  // Letters and digits are word characters, and so is each byte of the extra string; blanks,
  // underscores, other high bytes and NUL are not.
  BuildWordCharTable(table, "\x84\x94-");
  EXPECT_TRUE(table['a'] && table['Z'] && table['0'] && table[0x84] && table['-']);
  EXPECT_FALSE(table[' '] || table['_'] || table[0x81] || table[0]);
}

TEST(IniTemplateTest, ColourTables) {
  EXPECT_STREQ(kHtmlColorNames[10], "Red");
  EXPECT_STREQ(kIpfColorNames[5], "neutral");
  // An IPF colour slot can hold an empty name.
  EXPECT_STREQ(kIpfColorNames[1], "");
  EXPECT_EQ(kHtmlColorRgb[13].G, 0x80);  // Teal #008080
  EXPECT_EQ(kHtmlColorRgb[2].R, 0xC0);   // Silver #C0C0C0
}

}  // namespace
