// The output pass takes plain words, blanks and punctuation in mid-line and the rest of a dot
// line by a shorter road, and the link writer writes again the opening it made for an earlier
// link to the same entry. Whatever the source, both roads must write the same files and
// messages: each source here is compiled twice for each target and setting, once with the
// shorter roads turned off, and the results compared.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/compiler_test_support.h"

using namespace skeldon;

namespace {

const char* const kTargets[] = {"html", "htmlhelp", "ipf", "winhelp4", "rtftext"};

// Status-bar texts copy the target heading's title into every link to another page; a file
// name in them is never written as it stands, so that opening is made anew each time. Soft
// line ends join a title with the line after it. Extended letters are word characters that
// the target writes otherwise, or every byte that has a meaning of its own (kEveryLetter).
struct TRoadSettings {
  const char* Pointing;
  const char* Leaving;
  bool SoftLineEnds;
  const char* ExtendedLetters;
  bool WordStar = false;   // WordStar input, read through its own filter
  bool DebugEcho = false;  // every byte read echoed on the console
};

// Letters that are otherwise blanks, control characters, marks or toggles.
const std::string kEveryLetter = [] {
  std::string s = ": \t\x1A\x1C^{}\"~_+-";
  for (int c = 0x80; c <= 0xFF; ++c) s += static_cast<char>(c);
  return s;
}();

const TRoadSettings kSettings[] = {
    {"", "", false, ""},
    {"HEADING", "DOCTITLE", false, ""},
    {"to 'HEADING' FILENAME", "HEADING", false, "\x81\x84\x82"},
    {"HEADING", "DOCTITLE HEADING", true, ""},
    {"", "", false, kEveryLetter.c_str()},
    // A blank that is a letter: a soft line end, read as a blank, goes on with the word.
    {"", "", true, " \x81\x84"},
};
// Settings only the tables are also compiled with.
const TRoadSettings kTableSettings[] = {{"", "", false, kEveryLetter.c_str()},
                                        {"", "", false, "", true},
                                        {"", "", false, "", false, true}};

TRunResult CompileBy(std::string_view target, const TRoadSettings& settings,
                     const std::string& source, bool shortcut) {
  TestRun m(WholeRun(target));
  m->Compile.PlainTextShortcut = shortcut;
  ParseTextTemplate(settings.Pointing, m->Ini.StatusbarMouseover);
  ParseTextTemplate(settings.Leaving, m->Ini.StatusbarDefault);
  m->Switches.SoftLineEnds = settings.SoftLineEnds;
  m->Ini.ExtendedLetters = settings.ExtendedLetters;
  m->Switches.WordStarInput = settings.WordStar;
  m->Switches.DebugEcho = settings.DebugEcho;
  return CompileText(m, source);
}

void ExpectSameResults(const TRunResult& general, const TRunResult& shortcut) {
  EXPECT_EQ(general.ExitCode, shortcut.ExitCode);
  EXPECT_EQ(general.Console, shortcut.Console);
  ASSERT_EQ(general.Files.size(), shortcut.Files.size());
  for (const auto& [name, text] : general.Files) {
    auto it = shortcut.Files.find(name);
    ASSERT_NE(it, shortcut.Files.end()) << name;
    EXPECT_EQ(text, it->second) << name;
  }
}

void ExpectSameOnBothRoads(const std::string& source, const std::string& label,
                           std::span<const TRoadSettings> settingsList = kSettings) {
  for (const char* target : kTargets)
    for (const TRoadSettings& settings : settingsList) {
      SCOPED_TRACE(
          label + ", target " + target + ", status texts \"" + settings.Pointing + "\" and \"" +
          settings.Leaving + "\"" + (settings.SoftLineEnds ? ", soft line ends" : "") +
          (*settings.ExtendedLetters ? ", extended letters" : "") +
          (settings.WordStar ? ", WordStar input" : "") + (settings.DebugEcho ? ", echo" : ""));
      ExpectSameResults(CompileBy(target, settings, source, false),
                        CompileBy(target, settings, source, true));
    }
}

// Cases where a plain byte stops being plain: toggles, index marks, footnote markers, URLs,
// line-length reflow, lists, tables, raw HTML and conditions around ordinary words.
struct TRoadCase {
  const char* Name;
  const char* Source;
};

const TRoadCase kCases[] = {
    {"words and blanks", ".1\nTitle\n\nplain words  with two  blanks and digits 42 x1\n"},
    {"toggles inside and after words", ".1\nT\n\nab~cd~ ef _under_ lined ~ bold~ x\n"},
    {"index marks",
     ".IN alpha\n.1\nT\nalpha ^beta gamma ^:two words; after alpha\n.2\nU\nbeta alpha alphas\n"},
    {"footnotes", ".FU {}\n.1\nT\nword{note text} after {another} } {x\n.2\nU\nmore\n"},
    {"url", ".1\nT\nsee http://example.com/a_b words mailto:me@x.y and javascript:go end\n"},
    {"long lines reflow",
     ".1\nT\naaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn oooo pppp qqqq rrrr\n"},
    // A link adds to the output column when the blank after it ends the word.
    {"long lines with links and footnotes reflow",
     ".FU {}\n.1\nAlpha\n.IN alpha\nfirst\n.1\nT\n"
     "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll alpha pppp qqqq rrrr\n"
     "bbbb alpha dddd eeee alpha gggg hhhh iiii jjjj kkkk alpha mmmm{note} nnnn oooo pppp qqqq "
     "rrrr alpha ssss tttt uuuu vvvv wwww xxxx alpha yyyy zzzz\n"},
    {"lists", ".1\nT\n- one item here\n  * sub item\n- two\n\nafter list\n"},
    {"table", ".1\nT\n.TA cap\nab    cd ef\ngh    ij kl\n.TA\nafter\n"},
    {"table right after a heading line",
     ".1\nWord\n.IN word\nx\n.1\nT\n.2\n.TA word\nword  x word\n.TA\nafter\n"},
    {"table in a line drawing",
     ".1\nT\n.LI\n.TA cap\n\xDA\xC4\xC4\xBF  ab\n\xB3"
     "ab\xB3  cd\n\xC0\xC4\xC4\xD9  ef\n.TA\n.LI\nafter\n"},
    {"html code", ".1\nT\n.HC ON\nword <b>bold</b> word\n.HC OFF\nend < and >\n"},
    {"conditions", ".IF online\n.1\nT\nin cond words\n.EL\nother words\n.EN\n.1\nU\ntail words\n"},
    {"headings with links",
     ".IN topic\n.1\nT\ntopic words\n.2\nTopic two\ntopic again Topic\n.3\nthird\ntopic\n"},
    {"tabs and umlauts",
     ".1\nT\nword\tword \x81"
     "ber \x84rger caf\x82 x\n"},
    {"graphics character inside words",
     ".1\nT\nabxcd before\n.BT x pic\nabxcd x ab\n.BT x\nabxcd\n"},
    {"index character changed to a letter", ".1\nT\naqb first\n.IC q\naqb next ^x\n"},
    {"line drawing", ".1\nT\n.LI\n\xDA\xC4\xBF word\n\xC0\xC4\xD9\n.LI\nafter\n"},
    {"dot line too long",
     ".1\nT\nwords\n.IN "
     "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
     "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
     "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n"
     "after\n"},
    {"dot lines with a bare line feed and at the end", ".1\nT\n.IN a\rb\n.IN c\n.2\nU\n.IN d"},
    // A line end between words: after a plain word, a linked one, the first of two linked
    // words, a sentence end or a URL; before a word, a list character, an indentation or a dot;
    // and paragraph ends, with one empty line or more.
    {"line ends in running text",
     ".IN alpha\n.IN two words\n.1\nAlpha\nx\n.1\nT\nfirst line ends in a word\nnext line "
     "alpha\nalpha\nthen two\nwords across a line end.\nsentence end: next\nsee "
     "http://h.de/p\nafter the address\nbefore a list\n- item\nplain\n  indented\n(paren\nword\n"
     ".IN beta\nend of a paragraph\n\nnext one alpha\n\n\nafter two empty lines.\n\nlast line\n"},
    // With a blank as a letter, the line end goes on with the word before it, and an address
    // at a paragraph's end stops at the empty line.
    {"line end after a word", ".1\n\n,a\na\n"},
    {"address at a paragraph's end", ".1\n\nhttp:/\n\nr\n"},
    // Runs of words with separators taken at once: punctuation in a row, a blank after a
    // footnote's end with or without a word before it, a separator written otherwise ("&"), a
    // word that names an entry in the middle of a run, and a long line that breaks at a blank
    // right after punctuation.
    {"separators in a row",
     ".FU {}\n.IN alpha\n.1\nAlpha\nx\n.1\nT\nend. Next, (one) - two;  three{n} four{m}  "
     "five {o} six & seven alpha, eight.\nabcdefghi abcdefghi abcdefghi abcdefghi abcdefghi "
     "abcdefghij. abcdefghi, abcdefghi abcdefghi.  abcdefghi (abcdefghi) abcdefghi\n"},
    // Titles are written as they are read: one past the length a title may have, breaking at
    // blanks past the line's width, and titles with a footnote, markup characters and umlauts.
    {"heading titles",
     ".FU {}\n.1\nabcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi "
     "abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi "
     "abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi "
     "abcdefghi abcdefghi abcdefghi\ntext\n.2\nA{n} b{m}  c & d <e> \x81"
     "ber f, g.\ntext\n"
     ".2\nx\ntext\n"},
};

TEST(PlainTextRoad, HandPickedSourcesGiveTheSameOutputOnBothRoads) {
  for (const TRoadCase& c : kCases) ExpectSameOnBothRoads(Crlf(c.Source), c.Name);
}

// Random sources built from the pieces that change the state of the output pass.
std::string RandomSource(std::mt19937& rng) {
  static const char* const kPieces[] = {
      "word", "Word", "x", "a1", "\x81ml", " ", " ", " ", "  ", ".", ",", ":", ";", "!", "(", ")",
      "~", "_", "!", "^", "^:", "{", "}", "\t", "\n", "\n", "\n\n", "\n- ", "\n  * ",
      "\n.2\nHead\n", "\n.3\nSub\n", "\n.IN word\n", "http://h.de/p", "<", ">", "&", "?", "/",
      "\xE3", "\xB0", "\x7F", "\"", "\\", "\n.HC ON\n", "\n.HC OFF\n", "\n.TA c\n", "\n.TA\n",
      "wordwordwordwordword",
      "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk "
      "llll mmmm nnnn oooo pppp qqqq rrrr ",
      "-\n",
      // Pages whose titles links copy, in every form.
      "\n.1\nPlain title\n.IN plain\n", "\n.1\nQuote \"q\" 'r' title\n.IN quote\n",
      "\n.1\nTog ~b~ title\n.IN tog\n",
      "\n.1\nLong title aaaa bbbb cccc dddd eeee ffff gggg "
      "hhhh iiii\n.IN long\n",
      "\n.1\nSoft title\n\nsoft text\n.IN soft\n", " plain ", " quote ", " tog ", " long ",
      " soft ", "\n.BA\n", "\n.BE\n", "\n.TI Doc title\n"};
  // "word" links to the first topic from every other one.
  std::string s = ".FU {}\n.1\nWord\n.IN word\n.IN two words\nx\n.1\nStart\n";
  const int n = 20 + static_cast<int>(rng() % 200);
  for (int i = 0; i < n; ++i) s += kPieces[rng() % std::size(kPieces)];
  s += "\n";
  return Crlf(s);
}

TEST(PlainTextRoad, RandomSourcesGiveTheSameOutputOnBothRoads) {
  std::mt19937 rng(2026);
  for (int i = 0; i < 150; ++i)
    ExpectSameOnBothRoads(RandomSource(rng), "random source " + std::to_string(i));
}

// Random tables: cells of words and of the characters that stop a word in a cell (toggles,
// index marks, footnotes, URLs, phrase links, quotes, continuation and ditto marks, tabs), with
// the caption; some tables in a line-drawing block or right after a heading line.
std::string RandomTables(std::mt19937& rng) {
  static const char* const kCellPieces[] = {"word",
                                            "Word",
                                            "x",
                                            "a1",
                                            "12,5",
                                            "3.75",
                                            "\x81ml",
                                            "caf\x82",
                                            "~b~",
                                            "_u_",
                                            "^x",
                                            "^:two w;",
                                            "{n}",
                                            "\"",
                                            "+",
                                            "-",
                                            "--",
                                            "a-",
                                            "http://h.de/p",
                                            "a:b",
                                            "<",
                                            "&",
                                            "\t",
                                            " ",
                                            "wordwordwordwordwordwordword",
                                            "xq",
                                            "(a)",
                                            "two words",
                                            "\xDA\xC4\xBF",
                                            "\xB0"};
  static const char* const kTitles[] = {"cap", "no", "Table 7", "T ~b~ word", "x^y {n} z"};
  // "word" links to the first topic; "xq" becomes a graphics character's text below.
  std::string s = ".FU {}\n.1\nWord\n.IN word\n.IN two words\nx\n.1\nStart\n";
  if (rng() % 3 == 0) s += ".BT q pic\n";
  if (rng() % 4 == 0) s += ".IC q\n";
  const int tables = 1 + static_cast<int>(rng() % 3);
  for (int t = 0; t < tables; ++t) {
    const bool drawing = rng() % 5 == 0;
    if (drawing) s += ".LI\n";
    if (rng() % 5 == 0) s += ".2\n";
    s += std::string(".TA ") + kTitles[rng() % std::size(kTitles)] + "\n";
    const int rows = 1 + static_cast<int>(rng() % 5);
    for (int r = 0; r < rows; ++r) {
      if (rng() % 4 == 0) s += " ";
      const int cells = 1 + static_cast<int>(rng() % 4);
      for (int c = 0; c < cells; ++c) {
        const int pieces = 1 + static_cast<int>(rng() % 3);
        for (int p = 0; p < pieces; ++p) s += kCellPieces[rng() % std::size(kCellPieces)];
        s += std::string(2 + rng() % 4, ' ');
      }
      s += "\n";
    }
    s += ".TA\n";
    if (drawing) s += ".LI\n";
    s += "after word\n";
  }
  return Crlf(s);
}

TEST(PlainTextRoad, RandomTablesGiveTheSameOutputOnBothRoads) {
  std::mt19937 rng(1210);
  for (int i = 0; i < 60; ++i) {
    const std::string source = RandomTables(rng), label = "random tables " + std::to_string(i);
    ExpectSameOnBothRoads(source, label);
    ExpectSameOnBothRoads(source, label, kTableSettings);
  }
}

TEST(PlainTextRoad, ExampleManualGivesTheSameOutputOnBothRoads) {
  std::ifstream in(std::string(CORVINA_SOURCE_DIR) + "/examples/manual/manual.txt",
                   std::ios::binary);
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  ExpectSameOnBothRoads(text.str(), "example manual");
}

}  // namespace
