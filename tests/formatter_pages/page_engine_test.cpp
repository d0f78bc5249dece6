// The page engine in printer mode on the recording printer. Positions are worked out by
// hand from the test world (page_test_support.h): 300 dpi, scale 1, a line 50 dots, the
// text area from y 150, lines from x 60, right margin 1200 dots, normal font 30 dots a
// character.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "formatter/pages/formatted_line_source.h"
#include "formatter/pages/page_engine.h"
#include "formatter/pages/page_selection.h"
#include "tests/support/formatter_unit_support.h"
#include "tests/support/page_test_support.h"

namespace tavrel::page_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::vector<std::string> Texts(const PrinterWorld& w) { return w.Ops("text"); }

// Moves the file's last-write time by the seconds given, as another program's writing would.
void ShiftFileDate(const std::string& name, int seconds) {
  namespace fs = std::filesystem;
  fs::last_write_time(name, fs::last_write_time(name) + std::chrono::seconds(seconds));
}

// Lines of one page and the default footer (centred page number, y 850).
TEST(PageEngineLayout, PlacesLinesHeadersAndTheDefaultFooter) {
  PrinterWorld w;
  w.Print(".HE Title #\r\nHello world\r\n\r\nlast\r\n");
  EXPECT_THAT(Texts(w), ElementsAre(
                            // MT 3, HM 1: header line 5 ends one line above the text area.
                            "text 60 50 \"Title\"", "text 240 50 \"1\"", "text 60 150 \"Hello\"",
                            "text 240 150 \"world\"",
                            // the empty line still takes its line
                            "text 60 250 \"last\"",
                            // footer: text end 104/48 + FM 1 line; centred in 1200 dots
                            "text 645 850 \"1\""));
  EXPECT_EQ(w.PagesReported(), std::vector<std::int32_t>{1});
}

// A graphics character taller than its line makes the line as tall as its picture: no word of
// the lines before and after is drawn over the picture, and the lines keep their order.
TEST(PageEngineLayout, APictureTallerThanItsLineKeepsTheOtherLinesOffIt) {
  PrinterWorld w;
  unit_test::TempDir dir;
  unit_test::WriteAll(dir / "picture.gif", unit_test::ReadAll(kData + "picture.gif"));
  w.ctx.Files.CurrentDocument = dir / "doc.fmt";
  // 5 x 3 pixels at 5 per inch: 300 x 180 dots, three lines and a half.
  w.Print(
      ".GS 5\r\n.GR@ picture.gif\r\nabove the picture\r\nsee @ here\r\n"
      "below the picture\r\nlast line\r\n");
  EXPECT_TRUE(w.ctx.ThreadErrorText.empty()) << w.ctx.ThreadErrorText;
  const std::vector<std::string> pictures = w.Ops("picture");
  ASSERT_EQ(pictures.size(), 1u);
  platform::Rect picture{};
  std::istringstream(pictures[0].substr(8)) >> picture.left >> picture.top >> picture.right >>
      picture.bottom;
  EXPECT_EQ(picture.bottom - picture.top, 180);

  const std::vector<std::vector<DrawnBox>> pages = DrawnPages(w.Lines(), *w.printer);
  ASSERT_EQ(pages.size(), 1u);
  std::vector<std::string> order;
  std::map<std::string, int> tops;
  for (const DrawnBox& box : pages[0]) {
    // A word's box is its span on its line, one line (50 dots) high.
    const bool over = box.Left < picture.right && picture.left < box.Right &&
                      box.Top < picture.bottom && picture.top < box.Top + 50;
    EXPECT_FALSE(over) << "\"" << box.Text << "\" at " << box.Left << " " << box.Top << " over "
                       << pictures[0];
    order.push_back(box.Text);
    tops[box.Text] = box.Top;
  }
  EXPECT_THAT(order, ElementsAre("above", "the", "picture", "see", "here", "below", "the",
                                 "picture", "last", "line", "1"));
  EXPECT_LT(tops["above"], tops["see"]);
  EXPECT_EQ(tops["see"], tops["here"]);
  EXPECT_EQ(picture.top, tops["see"]);  // the picture stands on its own line
  EXPECT_LT(tops["see"], tops["below"]);
  EXPECT_LT(tops["below"], tops["last"]);
}

struct HeaderCase {
  int MT, HM;
  std::vector<std::string> Texts;  // the header lines 1 to 5 are "h1".."h5"
};

// Test output shows the margins instead of dumping the case's bytes.
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << "MT " << c.MT << " HM " << c.HM; }

class HeaderPlacementTest : public ::testing::TestWithParam<HeaderCase> {};

// The header block ends HM lines above the text area (y 50 x MT) and begins no higher than
// the page's top line; what does not fit is dropped from the top of the block.
TEST_P(HeaderPlacementTest, TheBlockEndsHeaderMarginLinesAboveTheText) {
  PrinterWorld w;
  w.settings.PageTemplates[0].MT = static_cast<std::uint8_t>(GetParam().MT);
  w.settings.PageTemplates[0].HM = static_cast<std::uint8_t>(GetParam().HM);
  w.Print(".H1 h1\r\n.H2 h2\r\n.H3 h3\r\n.H4 h4\r\n.HE h5\r\n.OP\r\nx\r\n");
  auto texts = Texts(w);
  texts.pop_back();  // the text line
  EXPECT_EQ(texts, GetParam().Texts);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderPlacementTest,
    ::testing::Values(
        // The usual top margin 3 and header margin 2: the last header line on the top line.
        HeaderCase{3, 2, {"text 60 0 \"h5\""}},
        HeaderCase{3, 1, {"text 60 0 \"h4\"", "text 60 50 \"h5\""}},
        HeaderCase{3, 0, {"text 60 0 \"h3\"", "text 60 50 \"h4\"", "text 60 100 \"h5\""}},
        // MT 8, HM 2: one empty line, then all five.
        HeaderCase{8,
                   2,
                   {"text 60 50 \"h1\"", "text 60 100 \"h2\"", "text 60 150 \"h3\"",
                    "text 60 200 \"h4\"", "text 60 250 \"h5\""}},
        HeaderCase{3, 3, {}}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) {
      return "MT" + std::to_string(info.param.MT) + "_HM" + std::to_string(info.param.HM);
    });

TEST(PageEngineLayout, TheEndOfFileMarkIsNoLine) {
  PrinterWorld w;
  std::string file;
  for (int i = 1; i <= 13; ++i) file += "L" + std::to_string(i) + "\r\n";
  w.Print(file + "\x1A");
  EXPECT_EQ(w.surface.Pages(), 1);
  EXPECT_TRUE(w.Ops("text").back() == "text 645 850 \"1\"");
}

TEST(PageEngineLayout, ThirteenLinesFillAPageAndTheFourteenthStartsTheNext) {
  PrinterWorld w;
  std::string file;
  for (int i = 1; i <= 14; ++i) file += "L" + std::to_string(i) + "\r\n";
  w.Print(file);
  EXPECT_EQ(w.surface.Pages(), 2);
  EXPECT_EQ(w.PagesReported(), (std::vector<std::int32_t>{1, 2}));
  const auto texts = Texts(w);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "text 60 750 \"L13\""), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "text 60 150 \"L14\""), texts.end());
}

// Soft-return lines are justified: the blank space is divided among the blanks, the first
// (remainder) blanks take one dot more.
TEST(PageEngineJustification, SpreadsTheRemainderOverTheFirstBlanks) {
  PrinterWorld w;
  // 32 characters of 30 dots and one "k" of 37: 997 dots; 5 blanks share 203 dots.
  const std::string words[6] = {"kaaaa", "bbbbbb", "cccccc", "dddddd", "eeeeee", "ffff"};
  std::string line;
  for (const auto& word : words) line += (line.empty() ? "" : " ") + word;
  w.Print(line + "\x8D\n");
  // Blank advances 41, 41, 41, 40, 40: the line ends at the margin, 1260.
  EXPECT_THAT(Texts(w), ElementsAre("text 60 150 \"kaaaa\"", "text 258 150 \"bbbbbb\"",
                                    "text 479 150 \"cccccc\"", "text 700 150 \"dddddd\"",
                                    "text 920 150 \"eeeeee\"", "text 1140 150 \"ffff\"",
                                    "text 645 850 \"1\""));
}

TEST(PageEngineJustification, ALineWiderThanTheMarginSqueezesItsBlanksToHalfABlank) {
  struct Case {
    int first, second;      // letters of the two long words; "c" follows
    int secondAt, thirdAt;  // where the second word and "c" are drawn
  };
  // 19 + 19 + 1 letters = 1170 dots: 30 over 2 blanks, 15 each. 20 + 20 + 1 = 1230 dots: -30
  // over 2 blanks, -15 each, and 21 + 21 + 1 far more: both held at 15.
  const Case cases[] = {{19, 19, 645, 1230}, {20, 20, 675, 1290}, {21, 21, 705, 1350}};
  for (const Case& c : cases) {
    PrinterWorld w;
    w.Print(std::string(c.first, 'a') + " " + std::string(c.second, 'b') + " c\x8D\n");
    EXPECT_THAT(Texts(w), ElementsAre("text 60 150 \"" + std::string(c.first, 'a') + "\"",
                                      "text " + std::to_string(c.secondAt) + " 150 \"" +
                                          std::string(c.second, 'b') + "\"",
                                      "text " + std::to_string(c.thirdAt) + " 150 \"c\"",
                                      "text 645 850 \"1\""))
        << c.first;
    EXPECT_EQ(PageShapeFault(w, 60), "");
  }
}

TEST(PageEngineJustification, ALineWithoutBlanksIsDrawnAsItIs) {
  PrinterWorld w;
  w.Print("abcdef\x8D\n");  // nothing to divide the space among
  EXPECT_THAT(Texts(w), ElementsAre("text 60 150 \"abcdef\"", "text 645 850 \"1\""));
}

TEST(PageEngineJustification, AFontWithoutWidthForXDoesNotDivideByZero) {
  PrinterWorld w;
  w.printer->CharWidths[3 - 1][static_cast<unsigned char>('x')] = 0;
  // A paragraph's last line longer than the margin: the rule that needs the width of "x"
  // cannot apply, so the line is drawn unjustified.
  w.Print(std::string(30, 'a') + " " + std::string(20, 'b') + "\r\n");
  EXPECT_THAT(Texts(w),
              ElementsAre("text 60 150 \"" + std::string(30, 'a') + "\"",
                          "text 990 150 \"" + std::string(20, 'b') + "\"", "text 645 850 \"1\""));
}

TEST(PageEngineJustification, ALongLastLineOfAParagraphIsJustified) {
  PrinterWorld w;
  // 30 + 11 characters = 1230 dots > 1200 and more than 24 characters: the blank is squeezed
  // to half its width.
  w.Print(std::string(30, 'a') + " " + std::string(11, 'b') + "\r\n");
  EXPECT_THAT(Texts(w),
              ElementsAre("text 60 150 \"" + std::string(30, 'a') + "\"",
                          "text 975 150 \"" + std::string(11, 'b') + "\"", "text 645 850 \"1\""));
}

TEST(PageEngineJustification, UnderlinedBlanksAreDrawnThroughTheGap) {
  PrinterWorld w;
  // "a b" soft: 60 dots of text, the blank takes 1140 dots = 38 blanks of 30, at most 21.
  w.Print(
      "\x13"
      "a b\x13\x8D\n");
  const auto texts = Texts(w);
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                          [](const std::string& t) { return t.ends_with("\" \""); }),
            21);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "text 690 150 \" \""), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "text 1230 150 \"b\""), texts.end());
}

// Centring, right alignment and the alternate font.
TEST(PageEngineAlignment, ByteElevenCentresAndByteTwentyOneRightAligns) {
  PrinterWorld w;
  w.Print(
      "\x0B"
      "abc\r\nx\x15"
      "yz\r\n");
  EXPECT_THAT(Texts(w),
              ElementsAre("text 615 150 \"a\"", "text 645 150 \"b\"", "text 675 150 \"c\"",
                          "text 60 200 \"x\"", "text 1200 200 \"y\"", "text 1230 200 \"z\"",
                          "text 645 850 \"1\""));
}

TEST(PageEngineAlignment, CentringModeMovesTheWholeLine) {
  PrinterWorld w;
  w.Print(".OC ON\r\nabcd\r\n.OC OFF\r\nabcd\r\n");
  EXPECT_THAT(Texts(w),
              ElementsAre("text 600 150 \"abcd\"", "text 60 200 \"abcd\"", "text 645 850 \"1\""));
}

TEST(PageEngineAlignment, AMarkedLineIsDrawnInTheAlternateFont) {
  PrinterWorld w;
  w.Print(std::string("\x1D\x12\x01m\x12\x01\x1D", 7) + "Alt\r\nNormal\r\n");
  const auto lines = w.Lines();
  const std::string joined = w.surface.Text();
  EXPECT_THAT(joined, HasSubstr("font \"Arial\" 10 #000000 cp850\ntext 60 150 \"Alt\"\n"));
  EXPECT_THAT(joined, HasSubstr("font \"Courier New\" 12 #000000 cp850\ntext 60 200 \"Normal\"\n"));
}

// One-column bytes keep typewriter columns whatever the font's widths.
TEST(PageEngineColumns, OneColumnBytesHoldFixedColumns) {
  PrinterWorld w;
  // Bold "Name" is 4 x 33 dots; the value still starts at column 4 + 3 = 7 (210 dots).
  w.Print("\x02Name\x02\xA0\xA0\xA0value\r\n   indented\r\n");
  EXPECT_THAT(Texts(w), ElementsAre("text 60 150 \"Name\"", "text 270 150 \"value\"",
                                    "text 150 200 \"indented\"", "text 645 850 \"1\""));
}

// Text wider than its columns (bold) pushes a column on, a blank past its end.
TEST(PageEngineColumns, TextWiderThanItsColumnsIsNeverDrawnOver) {
  PrinterWorld w;
  // Bold "Names and values" is 16 x 33 = 528 dots, more than its 16 columns and one mark
  // (510): the column would start inside "values".
  w.Print("\x02Names and values\x02\xA0value\r\n");
  EXPECT_THAT(Texts(w), ElementsAre("text 60 150 \"Names\"", "text 258 150 \"and\"",
                                    "text 390 150 \"values\"", "text 618 150 \"value\"",
                                    "text 645 850 \"1\""));
  EXPECT_EQ(PageShapeFault(w, 60), "");
}

// A top margin given inside a page moves no line of that page: the lines after it follow on,
// and the next page starts at the new margin.
TEST(PageEngineLayout, ATopMarginGivenInsideAPageTakesEffectOnTheNextPage) {
  for (const int mt : {1, 8}) {
    PrinterWorld w;
    std::string file = "top1\r\ntop2\r\ntop3\r\n.MT " + std::to_string(mt) + "\r\nafter1\r\n";
    for (int i = 0; i < 9; ++i) file += "more\r\n";
    file += "next\r\n";
    w.Print(file);
    const auto texts = Texts(w);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "text 60 300 \"after1\""), texts.end()) << mt;
    EXPECT_NE(
        std::find(texts.begin(), texts.end(), "text 60 " + std::to_string(mt * 50) + " \"next\""),
        texts.end())
        << mt;
    EXPECT_EQ(PageShapeFault(w, 60), "") << mt;
  }
}

// Print controls.
TEST(PageEnginePrintControls, BoldTwiceReturnsToNormalAndBoldItalicUsesSlotThree) {
  PrinterWorld w;
  w.Print(
      "\x02"
      "a\x02"
      "b\x02\x19"
      "c\x19\x02"
      "d\r\n");
  EXPECT_EQ(w.surface.Text(),
            "page 2481 3507\n"
            "font \"Courier New\" 12 bold #000000 cp850\ntext 60 150 \"a\"\n"
            "font \"Courier New\" 12 #000000 cp850\ntext 93 150 \"b\"\n"
            "font \"Courier New\" 12 bold italic #000000 cp850\ntext 123 150 \"c\"\n"
            "font \"Courier New\" 12 #000000 cp850\ntext 159 150 \"d\"\n"
            "text 645 850 \"1\"\n");
}

TEST(PageEnginePrintControls, SuperscriptReturnsTheBaselineExactly) {
  PrinterWorld w;
  w.Print(
      "a\x14"
      "2\x14"
      "b\x16"
      "i\x16"
      "c\r\n");
  // SR 3/48 inch = 18.75 dots: up to 131.25 (drawn at 131), back to 150; down to 168.75.
  EXPECT_THAT(Texts(w),
              ElementsAre("text 60 150 \"a\"", "text 90 131 \"2\"", "text 120 150 \"b\"",
                          "text 150 169 \"i\"", "text 180 150 \"c\"", "text 645 850 \"1\""));
}

TEST(PageEnginePrintControls, MarkerCharactersAndTheirColonAndSemicolonAreRemoved) {
  PrinterWorld w;
  w.Print(".IC @\r\nsee @:word; here\r\n");
  EXPECT_THAT(Texts(w), ElementsAre("text 60 150 \"see\"", "text 180 150 \"word\"",
                                    "text 330 150 \"here\"", "text 645 850 \"1\""));
}

// Dot commands at output time.
TEST(PageEngineDotCommands, PageAtTheTopOfAPageStartsNoEmptyPage) {
  PrinterWorld w;
  w.Print(".PA\r\none\r\n.PA\r\n.PA\r\ntwo\r\n");
  EXPECT_EQ(w.PagesReported(), (std::vector<std::int32_t>{1, 2}));
}

struct ConditionalPageCase {
  int LinesBefore;
  int Need;
  bool NewPage;
};

void PrintTo(const ConditionalPageCase& c, std::ostream* os) {
  *os << c.LinesBefore << " lines, .CP" << c.Need;
}

class ConditionalPageTest : public ::testing::TestWithParam<ConditionalPageCase> {};

TEST_P(ConditionalPageTest, StartsANewPageOnlyWhenTheLinesDoNotFit) {
  PrinterWorld w;
  std::string file;
  for (int i = 0; i < GetParam().LinesBefore; ++i) file += "x\r\n";
  file += ".CP" + std::to_string(GetParam().Need) + "\r\nnext\r\n";
  w.Print(file);
  EXPECT_EQ(w.surface.Pages(), GetParam().NewPage ? 2 : 1);
}

// 13 lines a page: after 11 lines two are left, after 10 three.
INSTANTIATE_TEST_SUITE_P(Cases, ConditionalPageTest,
                         ::testing::Values(ConditionalPageCase{11, 3, true},
                                           ConditionalPageCase{10, 3, false},
                                           ConditionalPageCase{11, 2, false},
                                           ConditionalPageCase{0, 99, false}),
                         [](const ::testing::TestParamInfo<ConditionalPageCase>& info) {
                           return "after" + std::to_string(info.param.LinesBefore) + "_need" +
                                  std::to_string(info.param.Need);
                         });

TEST(PageEngineDotCommands, PageNumberChangesTheNumberAsPrinted) {
  PrinterWorld w;
  w.Print(".PN7\r\n.FO Page #\r\nx\r\n");
  EXPECT_EQ(w.PagesReported(), std::vector<std::int32_t>{7});
  EXPECT_THAT(Texts(w),
              ElementsAre("text 60 150 \"x\"", "text 60 850 \"Page\"", "text 210 850 \"7\""));
}

TEST(PageEngineDotCommands, HeadersAndFootersFollowThePageParity) {
  PrinterWorld w;
  w.Print(".HEL Left #\r\n.HER Right #\r\n.OP\r\nx\r\n.PA\r\ny\r\n");
  const auto texts = Texts(w);
  EXPECT_THAT(texts, ElementsAre("text 60 50 \"Right\"", "text 240 50 \"1\"", "text 60 150 \"x\"",
                                 "text 60 50 \"Left\"", "text 210 50 \"2\"", "text 60 150 \"y\""));
}

TEST(PageEngineDotCommands, PageOffsetWithALetterSetsOneParityOnly) {
  PrinterWorld w;
  w.Print(".POL10\r\n.OP\r\nodd\r\n.PA\r\neven\r\n");
  EXPECT_THAT(Texts(w), ElementsAre("text 60 150 \"odd\"", "text 300 150 \"even\""));
}

TEST(PageEngineDotCommands, AuthorWithoutArgumentTakesTheNextLine) {
  PrinterWorld w;
  w.Print(".AU\r\nAnna Author\r\n.TI The Title\r\n.OP\r\nbody\r\n");
  EXPECT_EQ(w.ctx.PdfAuthor, "Anna Author");
  EXPECT_EQ(w.ctx.PdfTitle, "The Title");
  EXPECT_THAT(Texts(w), ElementsAre("text 60 150 \"body\""));
}

TEST(PageEngineDotCommands, JustificationSwitches) {
  PrinterWorld w;
  // BL OFF, then BL followed by a number (no such numeric command: no change), then UJ 1.
  w.Print(".BL OFF\r\na b\x8D\n.BL 1\r\na b\x8D\n.UJ 1\r\na b\x8D\n");
  EXPECT_THAT(Texts(w), ElementsAre("text 60 150 \"a\"", "text 120 150 \"b\"", "text 60 200 \"a\"",
                                    "text 120 200 \"b\"", "text 60 250 \"a\"",
                                    "text 1230 250 \"b\"", "text 645 850 \"1\""));
}

// A source printed as it stands is not justified; the kind is the printed file's own extension,
// never a folder's.
TEST(PageEngineDotCommands, ASourceDocumentIsNotJustified) {
  const std::vector<std::string> plain = {"text 60 150 \"a\"", "text 120 150 \"b\"",
                                          "text 645 850 \"1\""};
  const std::vector<std::string> justified = {"text 60 150 \"a\"", "text 1230 150 \"b\"",
                                              "text 645 850 \"1\""};
  const struct {
    const char* name;
    const std::vector<std::string>& drawn;
  } cases[] = {
      {"chapter.ws", plain},
      {"/home/u/Chapter.WS", plain},
      {"chapter.fmt", justified},
      {"/home/u/d.ws.d/chapter.fmt", justified},
      {"/home/u/d.ws.d/chapter.txt", justified},
      {"chapter.wsx", justified},
  };
  for (const auto& c : cases) {
    PrinterWorld w;
    w.Print("a b\x8D\n", c.name);
    EXPECT_EQ(Texts(w), c.drawn) << c.name;
  }
}

TEST(PageEngineDotCommands, DotColonLinesAreText) {
  PrinterWorld w;
  w.Print(".:.PA is text\r\n");
  EXPECT_THAT(Texts(w), ElementsAre("text 60 150 \".PA\"", "text 180 150 \"is\"",
                                    "text 270 150 \"text\"", "text 645 850 \"1\""));
}

TEST(PageEngineDotCommands, PageNumberColumnMovesTheDefaultFooter) {
  PrinterWorld w;
  w.Print(".PC10\r\nx\r\n");
  // Nine blanks, then the number in column 10.
  EXPECT_THAT(Texts(w), ElementsAre("text 60 150 \"x\"", "text 330 850 \"1\""));
}

TEST(PageEngineDotCommands, SetFontTakesTheAutomaticVariantsOnlyWhenTheFontHasThem) {
  PrinterWorld w;
  w.Print(
      ".OP\r\n.SFH\r\n\x02"
      "b\x02\r\n");
  // H has no automatic variants: bold still uses the slot of C's bold variant, on the baseline
  // of the line's font (H, which has no face or widths, is drawn in C, which stands in for it).
  EXPECT_THAT(w.surface.Text(),
              HasSubstr("font \"Courier New\" 12 bold #000000 cp850\ntext 60 150 \"b\""));

  PrinterWorld v;
  v.autoVariant[8 - 1] = 1;
  v.printer->Fonts[112 - 1].FaceName.Assign("Arial Bold");
  v.Print(
      ".OP\r\n.SFH\r\n\x02"
      "b\x02\r\n");
  EXPECT_THAT(v.surface.Text(),
              HasSubstr("font \"Arial\" 10 bold #000000 cp850\ntext 60 158 \"b\""));
}

// Words of one line in fonts of different sizes stand on one baseline: the line's own font's
// (the recording canvas puts a font's baseline its pixel size below the top).
TEST(PageEngineLayout, FontsOfDifferentSizesShareTheLinesBaseline) {
  PrinterWorld w;
  w.printer->Fonts[18 - 1].Size = 24;  // font R: 100 pixels at 300 dpi, Courier 12 has 50
  w.Print(
      ".SFR\r\nbig \x02"
      "bold\x02 big\r\nnext\r\n");
  const auto texts = Texts(w);
  EXPECT_THAT(texts, ::testing::Contains("text 60 150 \"big\""));
  EXPECT_THAT(texts, ::testing::Contains(::testing::MatchesRegex("text [0-9]+ 200 \"bold\"")));
  EXPECT_THAT(texts, ::testing::Contains(::testing::MatchesRegex("text [0-9]+ 150 \"big\"")));
}

TEST(PageEngineDotCommands, SaveAndRestoreFontSlots) {
  PrinterWorld w;
  w.Print(
      ".OP\r\n.S: FONT\r\n.SB H\"\r\n\x02"
      "a\x02\r\n.R: FONT\r\n\x02"
      "b\x02\r\n");
  const std::string log = w.surface.Text();
  // Arial 10 stands on the baseline of the line's Courier 12: 8 dots lower.
  EXPECT_THAT(log, HasSubstr("font \"Arial\" 10 #000000 cp850\ntext 60 158 \"a\""));
  EXPECT_THAT(log, HasSubstr("font \"Courier New\" 12 bold #000000 cp850\ntext 60 200 \"b\""));
}

TEST(PageEngineDotCommands, AttributesCarryOverPagesThatAreNotPrinted) {
  PrinterWorld w;
  ParsePageList("2", w.ctx.Selection);
  w.Print(
      ".OP\r\n\x02"
      "one\r\n.PA\r\ntwo\r\n");
  EXPECT_EQ(w.surface.Text(),
            "page 2481 3507\nfont \"Courier New\" 12 bold #000000 cp850\ntext 60 150 \"two\"\n");
}

// Errors.
// A wrong number stops the run with its message in the program's language.
TEST(PageEngineErrors, AWrongNumberStopsTheRunWithItsMessage) {
  for (const std::uint8_t language : {std::uint8_t{0}, kLanguageGerman}) {
    SCOPED_TRACE(static_cast<int>(language));
    PrinterWorld w;
    w.settings.Language = language;
    w.Print("before\r\n.MT3-4\r\nafter\r\n");
    EXPECT_EQ(w.ctx.ThreadErrorText, language == kLanguageGerman
                                         ? "Fehler beim Punktbefehl .MT3-4 Zahl stimmt nicht  "
                                         : "Error in dot command .MT3-4 Number out of range");
    EXPECT_THAT(w.notifier.WithCode(MN_PRINT_DONE),
                ElementsAre(RecordingNotifier::Entry{true, MN_PRINT_DONE, 2}));
    EXPECT_EQ(w.print.Abort.load(), 1);
    const auto texts = Texts(w);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "text 60 200 \"after\""), 0);
  }
}

// A number longer than six characters in the formatted file is refused whole, not read as its
// first six digits.
TEST(PageEngineErrors, ANumberLongerThanSixCharactersIsAWrongNumber) {
  for (const char* line : {".HM1234567", ".PL99999999999999999999", ".MT 0000001"}) {
    SCOPED_TRACE(line);
    PrinterWorld w;
    w.Print(std::string(line) + "\r\nx\r\n");
    const std::string command(line + 1, 2);
    std::string number = std::string(line).substr(3);
    number.erase(0, number.find_first_not_of(' '));
    EXPECT_EQ(w.ctx.ThreadErrorText,
              "Error in dot command ." + command + number + " Number out of range");
    EXPECT_EQ(w.surface.Pages(), 0);
  }
}

TEST(PageEngineErrors, GraphicsResolutionZeroIsAWrongNumber) {
  PrinterWorld w;
  w.Print(".GS0\r\nx\r\n");
  EXPECT_EQ(w.ctx.ThreadErrorText, "Error in dot command .GS0 Number out of range");
  EXPECT_EQ(w.surface.Pages(), 0);
}

TEST(PageEngineErrors, AHeaderTextThatLooksLikeABadNumberIsStillAHeader) {
  PrinterWorld w;
  w.Print(".HE 2024-01 Report\r\nx\r\n");
  EXPECT_TRUE(w.ctx.ThreadErrorText.empty());
  EXPECT_THAT(Texts(w), ::testing::Contains("text 60 50 \"2024-01\""));
}

TEST(PageEngineErrors, ATruncatedPictureDrawsNothing) {
  PrinterWorld w;
  unit_test::TempDir dir;
  const std::string gif = unit_test::ReadAll(std::string(CORVINA_SOURCE_DIR) +
                                             "/tests/data/formatter_engine/page/picture.gif");
  unit_test::WriteAll(dir / "cut.gif", gif.substr(0, gif.size() / 2));
  w.ctx.Files.CurrentDocument = dir / "doc.fmt";
  w.Print(".GR@ cut.gif\r\n.BM cut.gif LEFT\r\na@b\r\n.BM cut.gif LEFT\r\n");
  EXPECT_TRUE(w.ctx.ThreadErrorText.empty());
  EXPECT_TRUE(w.Ops("picture").empty());
  EXPECT_THAT(Texts(w),
              ElementsAre("text 60 150 \"a\"", "text 90 150 \"b\"", "text 645 850 \"1\""));
}

TEST(PageEngineErrors, AGraphicsCharacterWithoutItsPictureDrawsNothing) {
  PrinterWorld w;
  w.Print(".GR# missing.bmp\r\na#b\r\n");
  EXPECT_TRUE(w.ctx.ThreadErrorText.empty());
  EXPECT_THAT(Texts(w),
              ElementsAre("text 60 150 \"a\"", "text 90 150 \"b\"", "text 645 850 \"1\""));
}

TEST(PageEngineErrors, AMissingFileReportsErrorThreeAndDrawsNothing) {
  PrinterWorld w;
  unit_test::TempDir dir;
  RenderFormattedPages(w.ctx, dir / "absent.fmt", false, false);
  EXPECT_EQ(w.ctx.ThreadErrorText, "Error 3: File " + (dir / "absent.fmt") + " not found");
  EXPECT_EQ(w.surface.Pages(), 0);
  EXPECT_TRUE(w.notifier.WithCode(MN_PRINT_PAGE_DONE).empty());
}

TEST(PageEngineErrors, AResolutionOfZeroStopsInsteadOfDividing) {
  PrinterWorld w;
  w.printer->PrinterDpi = 0;
  w.Print("x\r\n");
  EXPECT_EQ(w.ctx.ThreadErrorText, "Fatal Error: querying printer resolution failed");
  EXPECT_EQ(w.surface.Pages(), 0);
}

TEST(PageEngineErrors, MoreThanTwentyGraphicsCharactersStopClearly) {
  PrinterWorld w;
  std::string file;
  for (char c = 'A'; c <= 'U'; ++c) file += std::string(".GR") + c + " pic.bmp\r\n";
  w.Print(file + "x\r\n");
  EXPECT_EQ(w.ctx.ThreadErrorText, "Too many graphics characters (at most 20): U");
  PrinterWorld german;
  german.settings.Language = kLanguageGerman;
  german.Print(file + "x\r\n");
  EXPECT_EQ(german.ctx.ThreadErrorText,
            "Zu viele Grafikbuchstaben (h\x94"
            "chstens 20): U");
}

// The file cache and stop requests.
TEST(PageEngineRun, TheCacheKeepsTheFileUntilItsDateChanges) {
  PrinterWorld w;
  unit_test::TempDir dir;
  const std::string name = dir / "doc.fmt";
  unit_test::WriteAll(name, "one\r\n");
  RenderFormattedPages(w.ctx, name, false, false);
  EXPECT_FALSE(FormattedFileDateChanged(w.cache, name));
  EXPECT_EQ(w.cache.Slots[0].FileName, name);
  ShiftFileDate(name, 10);
  EXPECT_TRUE(FormattedFileDateChanged(w.cache, name));
}

TEST(PageEngineRun, AStopPrintingRequestEndsAfterTheCurrentPage) {
  PrinterWorld w;
  std::string file;
  for (int i = 0; i < 40; ++i) file += "x\r\n";
  // The request is cleared when a run starts; the user presses the button during page 1.
  struct Stopper : MainNotifier {
    PrintControl* print;
    void Send(std::int32_t, std::int32_t) override {}
    void Post(std::int32_t code, std::int32_t) override {
      if (code == MN_PRINT_PAGE_DONE) print->StopPrinting = 1;
    }
  } stopper;
  stopper.print = &w.print;
  w.ctx.Notifier = &stopper;
  w.Print(file);
  EXPECT_EQ(w.surface.Pages(), 1);
  EXPECT_EQ(w.print.Abort.load(), 1);
}

// The heap in use as the allocator reports it (blocks from the heap and mapped ones).
std::size_t HeapInUse() {
  const struct mallinfo2 m = ::mallinfo2();
  return m.uordblks + m.hblkhd;
}

// A printer that keeps no page (each page's log replaces the last) and looks at the heap in use
// whenever a page begins.
class HeapWatchingSurface final : public PrintSurface {
 public:
  bool BeginPage(std::string*) override {
    canvas_ = std::make_unique<platform::RecordingCanvas>(300, 2480, 3508);
    ++pages_;
    peak_ = std::max(peak_, HeapInUse());
    return true;
  }
  platform::Canvas& Canvas() override { return *canvas_; }
  bool Landscape() const override { return false; }
  void SetLandscape(bool) override {}
  int OffsetTop() const override { return 0; }
  int Dpi() const override { return 300; }

  int pages_ = 0;
  std::size_t peak_ = 0;
  std::unique_ptr<platform::RecordingCanvas> canvas_ =
      std::make_unique<platform::RecordingCanvas>(300, 2480, 3508);
};

// Printing a long file holds a part of it at a time, so a print's memory does not grow with
// the document: the heap in use while the pages are printed stays far below the file's size.
TEST(PageEngineRun, PrintingALongFileHoldsAPartOfItAtATime) {
  {
    // An allocator of its own (as the sanitizers bring) does not tell what it holds.
    const std::size_t before = HeapInUse();
    const auto probe = std::make_unique<std::vector<char>>(std::size_t{4} << 20, 'x');
    if (HeapInUse() < before + (std::size_t{4} << 20)) GTEST_SKIP() << "heap use not reported";
  }
  std::string file;
  const std::string comment = ".." + std::string(250, 'c') + "\r\n";
  while (file.size() < (std::size_t{16} << 20)) {
    for (int i = 0; i < 20; ++i) file += comment;
    file += "words on a line\r\n";
  }
  file += "\x1A";
  unit_test::TempDir dir;
  const std::string name = dir / "long.fmt";
  unit_test::WriteAll(name, file);
  PrinterWorld w;
  HeapWatchingSurface surface;
  w.ctx.Printer = &surface;
  const std::size_t before = HeapInUse();
  RenderFormattedPages(w.ctx, name, false, false);
  EXPECT_EQ(w.ctx.ThreadErrorText, "");
  ASSERT_GT(surface.pages_, 200);
  EXPECT_LT(surface.peak_ - std::min(before, surface.peak_), file.size() / 8);
}

// A printer that records the pages and lets another program act on the file when a page
// begins.
class ActingSurface final : public PrintSurface {
 public:
  ActingSurface(RecordingPrintSurface& pages, std::function<void(int page)> act)
      : pages_(pages), act_(std::move(act)) {}
  bool BeginPage(std::string* error) override {
    act_(pages_.Pages() + 1);
    return pages_.BeginPage(error);
  }
  platform::Canvas& Canvas() override { return pages_.Canvas(); }
  bool Landscape() const override { return pages_.Landscape(); }
  void SetLandscape(bool landscape) override { pages_.SetLandscape(landscape); }
  int OffsetTop() const override { return pages_.OffsetTop(); }
  int Dpi() const override { return pages_.Dpi(); }

 private:
  RecordingPrintSurface& pages_;
  std::function<void(int)> act_;
};

// A print reads the formatted file as its pages go. Another program that rewrites the file in
// place meanwhile (to the same length, shorter or longer) stops the print with a read error, and
// no page shows a word of the new file; a file replaced by a new one, as the formatter writes
// it, leaves the print with the old one, which prints to its end.
TEST(PageEngineRun, AFileRewrittenInPlaceWhileItPrintsStopsThePrint) {
  // Lines of comment make the file long in few pages: the window moves on several times.
  const auto file = [](const std::string& word) {
    std::string text;
    const std::string comment = ".." + std::string(250, 'c') + "\r\n";
    for (int i = 0; text.size() < 3 * FormattedLineSource::kWindow; ++i) {
      for (int j = 0; j < 20; ++j) text += comment;
      text += word + std::to_string(i) + "\r\n";
    }
    return text + "\x1A";
  };
  const std::string old = file("oldtext"), fresh = file("NEWTEXT");
  ASSERT_EQ(old.size(), fresh.size());
  // The last printed line of the old file: no line ends the print before it but a stop.
  std::size_t lines = 0;
  for (std::size_t at = old.find("oldtext"); at != std::string::npos;
       at = old.find("oldtext", at + 1))
    ++lines;
  const std::string lastOld = "oldtext" + std::to_string(lines - 1);
  enum class Change { same_length, shorter, longer, replaced };
  struct Case {
    const char* title;
    Change change;
  };
  const Case cases[] = {{"rewritten to the same length", Change::same_length},
                        {"rewritten shorter", Change::shorter},
                        {"rewritten longer", Change::longer},
                        {"replaced by a new file", Change::replaced}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    unit_test::TempDir dir;
    const std::string name = dir / "doc.fmt";
    unit_test::WriteAll(name, old);
    // Formatted a while ago, as a file that is printed usually was.
    ShiftFileDate(name, -3600);
    PrinterWorld w;
    ActingSurface surface(w.surface, [&](int page) {
      if (page != 2) return;
      switch (c.change) {
        case Change::same_length: {
          std::fstream in(name, std::ios::in | std::ios::out | std::ios::binary);
          in.write(fresh.data(), static_cast<std::streamsize>(fresh.size()));
          break;
        }
        case Change::shorter:
          std::ofstream(name, std::ios::binary | std::ios::trunc)
              << fresh.substr(0, old.size() / 3);
          break;
        case Change::longer:
          std::ofstream(name, std::ios::binary | std::ios::trunc) << fresh << fresh;
          break;
        case Change::replaced:
          unit_test::WriteAll(name + ".new", fresh);
          ASSERT_EQ(std::rename((name + ".new").c_str(), name.c_str()), 0);
          break;
      }
    });
    w.ctx.Printer = &surface;
    RenderFormattedPages(w.ctx, name, false, false);
    const std::string printed = w.surface.Text();
    EXPECT_EQ(printed.find("NEWTEXT"), std::string::npos);
    if (c.change == Change::replaced) {
      EXPECT_EQ(w.ctx.ThreadErrorText, "");
      EXPECT_NE(printed.find(lastOld), std::string::npos) << lastOld;
    } else {
      EXPECT_EQ(w.ctx.ThreadErrorText, "Error 3: Error while reading file " + name);
      EXPECT_EQ(printed.find(lastOld), std::string::npos) << lastOld;
    }
  }
}

// Each drawn string with the code page of the font it was drawn in: "cp437 \xE0".
std::vector<std::string> TextsWithCodePages(const PrinterWorld& w) {
  std::vector<std::string> out;
  std::string codePage;
  for (const std::string& l : w.Lines()) {
    if (l.rfind("font ", 0) == 0) codePage = l.substr(l.rfind(' ') + 1);
    if (l.rfind("text ", 0) == 0) out.push_back(codePage + " " + l.substr(l.find('"')));
  }
  return out;
}

struct CodePageCase {
  const char* name;
  std::uint8_t settingsCodePage;  // 1: 850, 0: 437
  std::vector<std::string> drawn;
};

class CodePageDrawingTest : public ::testing::TestWithParam<CodePageCase> {};

// A Greek heading number is a code page 437 byte in its ESC pair (closed by 0x15): a text of
// code page 850 draws it alone in a font of code page 437, and the 850 letter beside it
// (ESC 0x8E FS, A umlaut) as before; in a text of code page 437 it is a byte like the others.
// The section sign (ESC 0x15 FS) is drawn from code page 850, which a 437 font has not.
TEST_P(CodePageDrawingTest, EachByteIsDrawnInTheCodePageItIsOf) {
  PrinterWorld w;
  w.settings.CodePage = GetParam().settingsCodePage;
  w.Print("\x1B\xE0\x15.\x1B\x8E\x1C\x1B\xEB\x15x \x1B\x15\x1Cy\r\n");
  std::vector<std::string> drawn = TextsWithCodePages(w);
  drawn.pop_back();  // the footer
  EXPECT_EQ(drawn, GetParam().drawn);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CodePageDrawingTest,
    ::testing::Values(
        CodePageCase{"cp850",
                     1,
                     {"cp437 \"\\xE0\"", "cp850 \".\\x8E\"", "cp437 \"\\xEB\"", "cp850 \"x\"",
                      "cp850 \"\\xF5y\""}},
        CodePageCase{
            "cp437", 0, {"cp437 \"\\xE0.\\x8E\\xEBx\"", "cp850 \"\\xF5\"", "cp437 \"y\""}}),
    [](const ::testing::TestParamInfo<CodePageCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tavrel::page_test
