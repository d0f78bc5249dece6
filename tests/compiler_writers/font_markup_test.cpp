// The HTML and IPF font markup rendered from parsed font definitions.
#include <gtest/gtest.h>

#include <string>

#include "compiler/foundation/ini_values.h"
#include "compiler/writers/font_markup.h"
#include "tests/support/font_definition_fixture.h"

using namespace skeldon;

namespace {

using FontMarkupTest = FontDefinitionTest;

// The HTML size comes from the point size (12 gives 3), and the IPF size is height by width, with
// width about 0.6 of height (12 gives 12x7); "Red", being capitalised, is taken only as the HTML
// colour, so both IPF colours stay default.
TEST_F(FontMarkupTest, FaceSizeAndHtmlColour) {
  const TFontDef& f = Parse('A', "Arial,Helvetica 12 Red");
  EXPECT_EQ(HtmlFontMarkup(f), "<font face=Arial,Helvetica size=3 color=Red>");
  EXPECT_EQ(IpfFontFace(f), " size=12x7 facename=default");
  EXPECT_EQ(IpfFontColor(f), " fc=default bc=default");
}

// FontScale multiplies the point size before the IPF pair is formed: 12 times 1.33 is 15.96,
// written as 16, and 16 times 0.6 is 9.6, written as 10.
TEST_F(FontMarkupTest, BigFontScalesIpfSize) {
  run->Switches.FontScale = 1.33;
  EXPECT_EQ(IpfFontFace(Parse('b', "12")), " size=16x10 facename=default");
}

// Point sizes map to HTML sizes in steps (3→1, 10→2, 12→3, 21→4, 30→5); signed values pass through
// as relative sizes and leave IPF at 0x0; an "S" or "s" prefix gives the HTML size directly; "850"
// is read as a code page.
TEST_F(FontMarkupTest, SizeWordsTable) {
  struct Case {
    const char* definition;
    const char* html;
    const char* ipfFace;
  };
  const Case cases[] = {
      {"+1", "<font size=+1>", " size=0x0 facename=default"},
      {"-1", "<font size=-1>", " size=0x0 facename=default"},
      {"0", "<font size=+0>", " size=0x0 facename=default"},
      {"S3", "<font size=3>", " size=3x2 facename=default"},
      {"s10", "<font size=10>", " size=10x6 facename=default"},
      {"10", "<font size=2>", " size=10x6 facename=default"},
      {"21", "<font size=4>", " size=21x13 facename=default"},
      {"30", "<font size=5>", " size=30x18 facename=default"},
      {"850", "<font>", " codepage=850 size=0x0 facename=default"},
      {"3", "<font size=1>", " size=3x2 facename=default"},
      // Only the first size reaches the HTML markup.
      {"12 +2", "<font size=3>", " size=12x7 facename=default"},
      // A face word that holds "size=" keeps the HTML size out, as it always did.
      {"a,size=x 12", "<font face=a,size=x>", " size=12x7 facename=default"},
  };
  for (const Case& c : cases) {
    const TFontDef& f = Parse('c', c.definition);
    EXPECT_EQ(HtmlFontMarkup(f), c.html) << c.definition;
    EXPECT_EQ(IpfFontFace(f), c.ipfFace) << c.definition;
  }
}

// Lower-case colour words fill the IPF foreground and then the background in order, while a
// capitalised word becomes the HTML colour.
TEST_F(FontMarkupTest, ColourWordsByCase) {
  const TFontDef& f = Parse('d', "red BLUE Yellow");
  EXPECT_EQ(IpfFontColor(f), " fc=red bc=blue");
  EXPECT_EQ(HtmlFontMarkup(f), "<font color=Yellow>");
  // "Red" is no IPF colour (capitalised) and no face name: the HTML colour.
  EXPECT_EQ(IpfFontColor(Parse('d', "Red")), " fc=default bc=default");
}

// A face name is capitalised for IPF ("helvetica" gives Helvetica), and one that holds a blank is
// quoted; when a face is present, facename comes before size.
TEST_F(FontMarkupTest, IpfFaceNames) {
  EXPECT_EQ(IpfFontFace(Parse('e', "Times_New_Roman froman:Times_New_Roman EM center")),
            " facename='Times New_Roman' size=0x0");
  EXPECT_EQ(IpfFontFace(Parse('g', "helvetica")), " facename=Helvetica size=0x0");
}

// These expectations fix the output for a size with trailing letters and for a value too large to
// use.
TEST_F(FontMarkupTest, BadNumbers) {
  EXPECT_EQ(IpfFontFace(Parse('G', "12pt")), " size=12x2 facename=default");
  EXPECT_EQ(IpfFontFace(Parse('G', "(x) 99999")), " size=0x0 facename=default");
}

// After the table is cleared, "@" sits at index 0 with defaults only, so the HTML markup stays
// empty.
TEST_F(FontMarkupTest, AtHasDefaultsUntilItsDefinitionIsParsed) {
  ClearFontDefs(run->IniValues);
  ParseFontDefinition(*run, '@');
  const TFontDef& at = run->IniValues.FontDefs[0];
  EXPECT_EQ(IpfFontFace(at), " facename=default size=0x0");
  EXPECT_EQ(IpfFontColor(at), " fc=default bc=default");
  EXPECT_EQ(HtmlFontMarkup(at), "");
  // A defined "@" is rebuilt, not appended to its defaults.
  EXPECT_EQ(IpfFontFace(Parse('@', "12")), " size=12x7 facename=default");
}

}  // namespace
