#include "compiler/reverse/ipf_to_source.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "compiler/foundation/char_conversion.h"
#include "platform/text.h"
#include "tests/compiler_reverse/reverse_test_support.h"

namespace skeldon {
namespace {

TIpfConversionSettings SampleSettings(bool iso = false) {
  TIpfConversionSettings s;
  s.ToggleChars = kSampleToggles;
  s.ListChars = "-*";
  s.SoftLineEnds = true;
  s.IsoSourceCodePage = iso;
  s.OemToAnsi = platform::conversion_table(platform::CodePage::cp850, platform::CodePage::cp1252);
  return s;
}

struct IpfCase {
  const char* name;
  std::string ipf;
  std::string expected;
  const char* message = nullptr;  // a message the conversion must give
};

// Each case converts to its expected text, with its message where it names one.
template <std::size_t N>
void ExpectConversions(const IpfCase (&cases)[N]) {
  for (const IpfCase& c : cases) {
    RecordingSink sink;
    const TIpfConversionResult r = ConvertIpfText(c.ipf, SampleSettings(), sink);
    ASSERT_TRUE(r.Succeeded) << c.name << sink.All();
    EXPECT_EQ(Shown(r.Output), Shown(c.expected)) << c.name;
    if (c.message) {
      EXPECT_TRUE(sink.Has(c.message)) << c.name << "\n" << sink.All();
    }
  }
}

// Each expected text was worked out by hand from the rules of the conversion.
TEST(IpfToSource, SymbolsTagsAndLines) {
  const IpfCase cases[] = {
      // "&" is a toggle character of the sample: written twice, it is the character.
      {"amp", "a&amp.b", "a&&b"},
      {"Ae", "&Ae.", "\x8E"},
      {"all symbols", "&per.&colon.&dot.&ae.&Oe.&oe.&Ue.&ue.&Beta.",
       ".:\xFA\x84\x99\x94\x9A\x81\xE1"},
      {"unknown AE", "x&AE.y", "x??y", "Unknown &AE. Search \"??\" !"},
      {"paragraph", "a:p.b", "a\r\n\r\nb"},
      {"heading", ":h2 id=intro.Intro\r\nText", "\r\n\r\n.2\r\nIntro\r\n\r\nText"},
      {"title", ":title.My Help\r\n:p.", ".TI\r\nMy Help\r\n\r\n\r\n\r\n"},
      {"bold", "a :hp2.word:ehp2. b", "a !word! b"},
      {"bold italic", ":hp3.w:ehp3.", "!_w!_"},
      {"underlined bold", ":hp7.w:ehp7.", "`!w`!"},
      {"hp0", ":hp0.w", "w"},
      {"toggle in text", "a!b", "a!!b"},
      {"lists", ":ol.:li.one:eol.:ul.:li.two:ul.:li.three:eul.:eul.:ol.:li.four:eol.",
       "\r\n\r\n.OL\r\n\r\n- one\r\n\r\n.UL\r\n\r\n- two\r\n* three \r\n\r\n.OL\r\n\r\n- four\r\n\r\n"},
      {"second ordered list", ":ol.:li.a:eol.:ol.:li.b:eol.",
       "\r\n\r\n.OL\r\n\r\n- a\r\n\r\n- b\r\n\r\n"},
      {"picture", ":artwork runin name='pic.bmp'.", "\r\n.BM PIC.BMP\r\n"},
      {"picture in double quotes", ":artwork name=\"x.bmp\" align=left.", "\r\n.BM X.BMP\r\n"},
      {"picture without name", "a:artwork runin.b", "ab", "no filename in command ARTWORK RUNIN"},
      {"br", "one\r\n.br\r\ntwo", "one \r\ntwo"},
      {"comment line", "one\r\n.* note\r\n.* more\r\ntwo", "one two"},
      {"line after br", "a\r\n.br\r\n.* x\r\n", "a \r\n.* x "},
      {"dot in quotes", ":artwork name='a.b.bmp'.", "\r\n.BM A.B.BMP\r\n"},
      {"other quote in quotes",
       "see :link reftype=launch object='X.EXE' data='http://a.b/\"x'.page:elink. now",
       "see page now"},
      {"colon in text", "Note: this. rest", "Note rest"},
      {"colon before a paragraph line", "until you:\r\n:p.Select it",
       "until you: \r\n\r\nSelect it"},
      {"colon before an example line", "For example:\r\n:xmp.set x\r\n:exmp.",
       "For example: \r\n.FM OFF\r\nset x\r\n\r\n.FM ON\r\n"},
      {"index", ":i1.alpha beta\r\nText:p.", "Text\r\n.IN alpha beta\r\n\r\n"},
      {"index flushed at the end", "Text\r\n:i1.last\r\n", "Text \r\n.IN last\r\n"},
      {"lines kept", ":xmp.a\r\nb\r\n:exmp.", "\r\n.FM OFF\r\na\r\nb\r\n\r\n.FM ON\r\n"},
      {"joined lines", "one\r\ntwo\r\n", "one two "},
      {"LF lines", "one\ntwo \nthree", "one two three"},
  };
  ExpectConversions(cases);
}

// A line end is a blank of the text, unless the line ended with a tag that begins a block; a
// heading's text is read without the blanks around it.
TEST(IpfToSource, LineEndsAfterInlineTagsAndBlanksAroundHeadings) {
  const IpfCase cases[] = {
      {"highlight end", "the :hp2.Options:ehp2.\r\nmenu", "the !Options! menu"},
      {"link end", "see :link reftype=hd res=5.Options:elink.\r\nmenu", "see Options menu"},
      {"LF lines", ":hp1.a:ehp1.\nb", "_a_ b"},
      {"blank already there", "a :link reftype=hd res=5.\r\nb:elink.", "a b"},
      {"paragraph", "a\r\n:p.\r\nb", "a \r\n\r\nb"},
      {"list item", ":ul.\r\n:li.\r\nitem\r\n:eul.", "\r\n\r\n- item \r\n\r\n"},
      {"heading", ":h1 res=5. Extended Help \r\nText", "\r\n\r\n.1\r\nExtended Help\r\n\r\nText"},
      {"heading at the end", ":h2.  Last  ", "\r\n\r\n.2\r\nLast"},
      {"title", ":title. My Help\r\n", ".TI\r\nMy Help\r\n\r\n"},
  };
  ExpectConversions(cases);
}

// An index entry runs to the end of its line. After text that line end is a blank like any
// other, also when the next line starts with a tag, in a lines block and in a heading line; an
// entry on a line of its own adds nothing between the lines around it, and the line after it
// may be a control line.
TEST(IpfToSource, LineEndsAfterIndexEntries) {
  const IpfCase cases[] = {
      {"next line starts with a link",
       "request) are:i1.are\r\n\r\n:link reftype=hd res=290.considered:elink. when",
       "request) are  considered when\r\n.IN are\r\n"},
      {"text on the next line", "one:i1.one\r\ntwo", "one two\r\n.IN one\r\n"},
      {"entry on a line of its own", "end.\r\n:i1.cache\r\nnext", "end. next\r\n.IN cache\r\n"},
      {"lines block", ":xmp.a:i1.a\r\nb\r\n:exmp.",
       "\r\n.FM OFF\r\na\r\n.IN a\r\nb\r\n\r\n.FM ON\r\n"},
      {"heading line", ":h1.Start:i1.start\r\nText",
       "\r\n\r\n.1\r\nStart\r\n.IN start\r\n\r\nText"},
      {"break after an entry's line", "end.\r\n:i1.cache\r\n.br\r\nnext",
       "end. \r\n.IN cache\r\nnext"},
      {"comment after an entry's line", "end.\r\n:i1.cache\r\n.* note\r\nnext",
       "end. next\r\n.IN cache\r\n"},
  };
  ExpectConversions(cases);
}

// A table's cells keep their words apart, each row a paragraph of its own and the table apart
// from the text around it: the layout the compiler writes and the one typed by hand.
TEST(IpfToSource, TableCellsKeepTheirWordsApart) {
  const IpfCase cases[] = {
      {"written by the compiler",
       "Before\r\n:table cols='9 4 '.\r\n:row.:c.fs1:c.n1:row.:c.s2:c.n2:etable.\r\nAfter",
       "Before \r\n\r\nfs1 n1\r\n\r\ns2 n2\r\n\r\nAfter"},
      {"typed by hand",
       ":table cols='10 20'.\r\n:row.\r\n:c.one\r\n:c.two\r\n:row.\r\n:c.three\r\n"
       ":etable.\r\nnext",
       "\r\n\r\none two \r\n\r\nthree \r\n\r\nnext"},
      {"empty and spanned cells", ":table.:row.:c.:c.a:c.:c.:c.b:etable.", "\r\n\r\na b\r\n\r\n"},
      {"highlight in a cell", ":table.:row.:c.:hp2.x:ehp2.:c.y:etable.", "\r\n\r\n!x! y\r\n\r\n"},
  };
  ExpectConversions(cases);
}

// The end of the outer list ends its last item with an empty line: the text after the list is
// no part of that item. Ends inside a list leave the outer item open.
TEST(IpfToSource, TextAfterAListIsAParagraphOfItsOwn) {
  const IpfCase cases[] = {
      {"written by the compiler", ":ul compact.\r\n:li.one\r\n:li.two\r\n:eul.\r\nAfter",
       "\r\n\r\n- one \r\n- two \r\n\r\nAfter"},
      {"text right after the end", ":ol.:li.item:eol.After",
       "\r\n\r\n.OL\r\n\r\n- item\r\n\r\nAfter"},
      {"nested", ":ul.:li.a:ul.:li.b:eul.more:eul.After", "\r\n\r\n- a\r\n* b more\r\n\r\nAfter"},
      {"simple list", "Text:sl.:li.a:li.b:esl.After", "Text\r\n- a\r\n- b\r\n\r\nAfter",
       "List item outside a list: level 1 taken"},
      {"definition list", ":dl.:dt.term :dd.meaning:edl.After", "term meaning\r\n\r\nAfter"},
      {"entry on the last item", ":ul.:li.item:i1.item\r\n:eul.After",
       "\r\n\r\n- item \r\n.IN item\r\n\r\nAfter"},
  };
  ExpectConversions(cases);
}

// Index entries of the second level come back as the index line of two parts, the first that
// of the first-level entry they name (an entry of unknown id as one of its own): none of their
// text turns up in the running text.
TEST(IpfToSource, SecondLevelIndexEntries) {
  const IpfCase cases[] = {
      {"after a first level entry", "Text\r\n:i1 id=i7.whale\r\n:i2 refid=i7.gray\r\nmore",
       "Text more\r\n.IN whale\r\n.IN whale gray\r\n"},
      {"named further down", ":i1 id=i1.ls\r\n:p.Text\r\n:i2 refid=i1.manual pages\r\n:p.",
       "\r\n.IN ls\r\n\r\nText \r\n.IN ls manual pages\r\n\r\n"},
      {"after text", "word:i2 refid=i7.gray\r\nnext:p.", "word next\r\n.IN gray\r\n\r\n"},
  };
  ExpectConversions(cases);
}

// Bytes that are not IPF are refused when nothing in them is a heading and most of their markup
// cannot be read; a few bad bytes in a help text with headings are not.
TEST(IpfToSource, InputThatIsNotIpfIsRefused) {
  std::string binary;
  for (int k = 0; k < 2000; ++k) binary += static_cast<char>((k * 7919 + 13) % 256);
  std::string openTags;
  for (int k = 0; k < 20; ++k) openTags += "a colon: opens a tag that never finds its point ";
  const struct {
    const char* name;
    std::string ipf;
    bool refused;
  } cases[] = {
      {"binary", binary, true},
      {"binary with an unclosed &", "&" + binary, true},
      {"tag without its point", openTags, true},
      {"heading whose point comes too late", ":h1 " + openTags + ".\r\nText\r\n", true},
      {"help text with a stray byte", ":h1.Head\r\nText \x01\x02\x03\r\n", false},
      {"plain text", "Just words & more words\r\n", false},
  };
  for (const auto& c : cases) {
    RecordingSink sink;
    const TIpfConversionResult r = ConvertIpfText(c.ipf, SampleSettings(), sink);
    EXPECT_EQ(r.Succeeded, !c.refused) << c.name << "\n" << sink.All();
    EXPECT_EQ(sink.Has("This is no IPF text: it has no heading, and most of its markup is not "
                       "understood."),
              c.refused)
        << c.name;
    if (c.refused) {
      EXPECT_EQ(r.StopCode, 31) << c.name;
    }
    // What the input holds reaches the messages with its control bytes escaped.
    for (const RecordedMessage& m : sink.Messages)
      for (const char ch : m.English)
        EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
            << c.name << ": " << Shown(m.English);
  }
}

TEST(IpfToSource, IsoCodePageWritesWindowsCodes) {
  RecordingSink sink;
  EXPECT_EQ(ConvertIpfText("&ae.&Ue.&Beta.", SampleSettings(true), sink).Output, "\xE4\xDC\xDF");
  // Every character of code page 850 that Windows-1252 has comes back as its Windows code (the
  // f-hook 0x9F as 0x83, not as Y with diaeresis 0x9F); one that Windows-1252 lacks (a box line)
  // stays as the table has it.
  // The compiler's own table, as a run gives it.
  TCodePageTables tables;
  BuildCodePageTables(tables);
  TIpfConversionSettings settings = SampleSettings(true);
  settings.OemToAnsi = tables.OemToAnsi;
  for (int b = 0x80; b <= 0xFF; ++b) {
    const auto code = static_cast<std::uint8_t>(b);
    const std::string ipf = ":h1.T\r\nq" + std::string(1, static_cast<char>(b)) + "q";
    const TIpfConversionResult r = ConvertIpfText(ipf, settings, sink);
    ASSERT_TRUE(r.Succeeded) << b;
    const auto windows = platform::from_unicode(
        platform::CodePage::cp1252, platform::to_unicode(platform::CodePage::cp850, code));
    if (!windows) continue;
    const std::string want = "q" + std::string(1, static_cast<char>(*windows)) + "q";
    EXPECT_NE(r.Output.find(want), std::string::npos)
        << "0x" << std::hex << b << ": " << Shown(r.Output);
  }
}

// Text that holds the "index char" setting names another index character first, one the text
// does not hold and no setting claims; text without it names none.
TEST(IpfToSource, TextHoldingTheIndexCharacterNamesAnother) {
  const struct {
    const char* name;
    std::string ipf;
    std::string start;  // how the output begins
  } cases[] = {
      {"none", ":h1.T\r\n:p.Two to the five", "\r\n\r\n.1\r\nT"},
      {"in the text", ":h1.T\r\n:p.Two^5 is thirty-two and a^b stays.", ".IC |\r\n\r\n\r\n.1"},
      {"signs taken", ":h1.T\r\n:p.a^b a|b c#d e+f", ".IC =\r\n"},
      {"in a heading", ":h1.x^2\r\n", ".IC |\r\n"},
  };
  for (const auto& c : cases) {
    TIpfConversionSettings settings = SampleSettings();
    settings.IndexChar = '^';
    settings.PrintedListChars = "+";
    RecordingSink sink;
    const TIpfConversionResult r = ConvertIpfText(c.ipf, settings, sink);
    ASSERT_TRUE(r.Succeeded) << c.name << sink.All();
    EXPECT_TRUE(r.Output.starts_with(c.start)) << c.name << ": " << Shown(r.Output);
    EXPECT_EQ(r.Output.find(".IC", 1), std::string::npos) << c.name << ": " << Shown(r.Output);
  }
  // A text that holds every character an index character could be is said so.
  std::string all = ":h1.T\r\n:p.^";
  all += "&amp.";
  for (const char c : std::string("|#+=?/~@$%!*_-`'\"(),<>[]{}\\")) all += c;
  for (int code = 128; code <= 255; ++code) all += static_cast<char>(code);
  TIpfConversionSettings settings = SampleSettings();
  settings.IndexChar = '^';
  RecordingSink sink;
  const TIpfConversionResult r = ConvertIpfText(all, settings, sink);
  EXPECT_FALSE(r.Output.starts_with(".IC")) << Shown(r.Output);
  EXPECT_TRUE(sink.Has("The index char \"^\" stands in the text.")) << sink.All();
}

// Running text is joined and broken again at the first blank after column 60 that does not
// follow a sentence end.
TEST(IpfToSource, SoftLineEndsBreakAfterColumnSixty) {
  std::string ipf;
  for (int k = 0; k < 40; ++k) ipf += "word" + std::to_string(k) + (k % 3 == 2 ? "\r\n" : " ");
  RecordingSink sink;
  const std::string out = ConvertIpfText(ipf, SampleSettings(), sink).Output;
  std::size_t start = 0;
  int lines = 0;
  for (std::size_t end = out.find("\r\n"); end != std::string::npos;
       start = end + 2, end = out.find("\r\n", start)) {
    const std::string line = out.substr(start, end - start);
    EXPECT_GT(line.size(), 60u) << line;
    EXPECT_LE(line.size(), 80u) << line;
    EXPECT_EQ(line.back(), ' ') << line;
    ++lines;
  }
  EXPECT_GE(lines, 2);
  // Every word stands in the output once.
  for (int k = 0; k < 20; ++k)
    EXPECT_NE(out.find("word" + std::to_string(k) + " "), std::string::npos) << k;
}

// A soft line end never puts a word that starts with a point at a line start, where the
// compiler would read the line as a dot command and lose its text.
TEST(IpfToSource, NoSoftLineStartsWithAPoint) {
  for (const char* point : {".", "&per."}) {
    std::string ipf, words;
    for (int k = 0; k < 30; ++k) {
      const std::string word =
          (k % 2 ? std::string(point) + point + "word" : "word") + std::to_string(k);
      ipf += word + (k % 6 == 5 ? "\r\n" : " ");  // no input line starts with a point
      words += (k % 2 ? "..word" : "word") + std::to_string(k) + " ";
    }
    RecordingSink sink;
    const std::string out = ConvertIpfText(ipf, SampleSettings(), sink).Output;
    EXPECT_EQ(out.find("\r\n."), std::string::npos) << point << "\n" << Shown(out);
    std::string joined = std::regex_replace(out, std::regex(R"(\s+)"), " ");
    EXPECT_EQ(joined, words) << point;
  }
  // Nor where the word stands on the next input line, after the last blank of the line before.
  RecordingSink sink;
  const std::string out =
      ConvertIpfText(std::string(58, 'x') + " redefines \r\n&per.PS and &per.PE\r\n",
                     SampleSettings(), sink)
          .Output;
  EXPECT_EQ(out.find("\r\n."), std::string::npos) << Shown(out);
  EXPECT_EQ(std::regex_replace(out, std::regex(R"(\s+)"), " "),
            std::string(58, 'x') + " redefines .PS and .PE ");
}

// Nor does one put a list character and a blank at a line start, where the compiler would read
// a list item and drop the character.
TEST(IpfToSource, NoSoftLineStartsWithAListItem) {
  const std::string head = std::string(58, 'x') + " sum ";
  for (const char* rest : {"* b", "- b", "*\r\nb", "\r\n* b"}) {
    RecordingSink sink;
    const std::string out = ConvertIpfText(head + rest, SampleSettings(), sink).Output;
    EXPECT_FALSE(std::regex_search(out, std::regex(R"(\n[-*]\s)"))) << Shown(out);
    EXPECT_EQ(std::regex_replace(out, std::regex(R"(\s+)"), " "),
              std::regex_replace(head + rest, std::regex(R"(\s+)"), " "))
        << Shown(out);
  }
  // Nor where an index entry's line stands between the blank and the list character.
  RecordingSink sink;
  const std::string out =
      ConvertIpfText(head + "\r\n:i1.sum\r\n-\r\nb", SampleSettings(), sink).Output;
  EXPECT_FALSE(std::regex_search(out, std::regex(R"(\n[-*]\s)"))) << Shown(out);
  const std::string text = std::regex_replace(out, std::regex(R"(\.IN sum\r\n)"), "");
  EXPECT_EQ(std::regex_replace(text, std::regex(R"(\s+)"), " "), head + "- b ") << Shown(out);
}

TEST(IpfToSource, LimitsOfTheIndexListTheSymbolAndTheListDepth) {
  {
    std::string ipf;
    for (int k = 0; k < 120; ++k) ipf += ":i1.entry " + std::to_string(k) + "\r\n";
    ipf += "end:p.";
    RecordingSink sink;
    const TIpfConversionResult r = ConvertIpfText(ipf, SampleSettings(), sink);
    ASSERT_TRUE(r.Succeeded);
    for (int k = 0; k < 120; ++k)
      EXPECT_NE(r.Output.find(".IN entry " + std::to_string(k) + "\r\n"), std::string::npos) << k;
  }
  {
    // An "&" never closed: its text stays, marked for the search.
    RecordingSink sink;
    const std::string text(100, 'z');
    const TIpfConversionResult r = ConvertIpfText("a&" + text, SampleSettings(), sink);
    ASSERT_TRUE(r.Succeeded);
    EXPECT_EQ(r.Output, "a??" + text);
    EXPECT_TRUE(sink.Has("Unknown &"));
  }
  {
    RecordingSink sink;
    const TIpfConversionResult r =
        ConvertIpfText(":li.loose:eol.:li.again", SampleSettings(), sink);
    ASSERT_TRUE(r.Succeeded);
    EXPECT_EQ(Shown(r.Output), Shown("\r\n- loose\r\n\r\n- again"));
    EXPECT_EQ(sink.CountOf("List item outside a list: level 1 taken"), 2);
  }
  {
    RecordingSink sink;
    const TIpfConversionResult r = ConvertIpfText(":ul.:ul.:ul.:li.deep", SampleSettings(), sink);
    EXPECT_FALSE(r.Succeeded);
    EXPECT_EQ(r.StopCode, 31);
    EXPECT_TRUE(sink.Has("not enough list chars in ini file defined"));
  }
}

}  // namespace
}  // namespace skeldon
