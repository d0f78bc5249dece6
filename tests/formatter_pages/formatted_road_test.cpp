// The whole road from document to printed page: documents formatted by the formatting run and
// the formatted file printed by the page engine onto the recording printer. What the reader
// gets is what the printer draws, so the checks read the draw log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "formatter/common/formatted_file.h"
#include "platform/metafile_writer.h"
#include "tests/support/format_run_fixture.h"
#include "tests/support/page_test_support.h"

namespace tavrel::testing {
namespace {

bool IsPunctuation(char c) { return std::string_view(".,;:!?)\"/>").find(c) != std::string::npos; }

// The characters drawn as text, in drawing order; the page numbers of the footer (digits) are
// left out, as the generated text has none.
std::string DrawnCharacters(const std::vector<std::string>& textOps) {
  std::string out;
  for (const std::string& op : textOps) {
    const std::size_t open = op.find('"');
    for (std::size_t i = open + 1; i + 1 < op.size(); ++i) {
      char c = op[i];
      if (c == '\\') c = op[++i];
      if (c != ' ' && !(c >= '0' && c <= '9')) out += c;
    }
  }
  return out;
}

// The words as the reader sees them: a blank or the end of a drawn string ends a word. The page
// numbers of the footer (digits only) are left out.
std::vector<std::string> DrawnWords(const std::vector<std::string>& textOps) {
  std::vector<std::string> words;
  for (const std::string& op : textOps) {
    const std::size_t open = op.find('"');
    std::string word;
    auto end = [&] {
      if (!word.empty() && word.find_first_not_of("0123456789") != std::string::npos)
        words.push_back(word);
      word.clear();
    };
    for (std::size_t i = open + 1; i + 1 < op.size(); ++i) {
      char c = op[i];
      if (c == '\\') c = op[++i];
      if (c == ' ')
        end();
      else
        word += c;
    }
    end();
  }
  return words;
}

std::vector<std::string> InputWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text + " ") {
    if (c != ' ' && c != '\r' && c != '\n') {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

// Compares the drawn words with the input's. A word drawn in pieces is allowed only where
// `may_split` says so; the first fault found is returned with the words around it.
template <typename MaySplit>
std::string WordFault(const std::vector<std::string>& input, const std::vector<std::string>& drawn,
                      MaySplit may_split) {
  auto around = [](const std::vector<std::string>& w, std::size_t at) {
    std::string out;
    for (std::size_t i = at > 6 ? at - 6 : 0; i < w.size() && i < at + 6; ++i)
      out += (i == at ? " [" : " ") + w[i] + (i == at ? "]" : "");
    return out;
  };
  std::size_t d = 0;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const std::size_t first = d;
    std::string joined;
    while (d < drawn.size() && joined.size() < input[i].size()) joined += drawn[d++];
    if (joined != input[i])
      return "word " + std::to_string(i) + " lost\n  input:" + around(input, i) +
             "\n  drawn:" + around(drawn, first);
    if (d - first > 1 && !may_split(input[i]))
      return "word " + std::to_string(i) + " split\n  input:" + around(input, i) +
             "\n  drawn:" + around(drawn, first);
  }
  if (d != drawn.size()) return "stray words\n  drawn:" + around(drawn, d);
  return "";
}

std::string NonBlank(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

// Random prose whose words carry punctuation runs, and runs standing alone between blanks;
// with long_words, one word in eight is a long one of 20 to 60 letters.
std::string RandomProse(std::mt19937& rng, std::size_t size, bool long_words = false) {
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  static const char* const kRuns[] = {"...", ".)",  ",.", ". .", ".",  ",", "?!",
                                      "!..", ".\"", ";.", ":.",  "..", ")."};
  const std::string letters = "abcdefghijklmnopqrstuvwxyzeeeaaiioonnttss";
  std::string text;
  while (text.size() < size) {
    const int words = pick(3, 120);
    for (int w = 0; w < words; ++w) {
      if (w > 0) text += ' ';
      // A paragraph starts with a word: a "." first in a source line is a dot command.
      if (w > 0 && pick(0, 9) == 0) {
        text += kRuns[pick(0, std::size(kRuns) - 1)];
        continue;
      }
      if (long_words && pick(0, 7) == 0) {
        for (int i = pick(20, 60); i > 0; --i) text += letters[pick(0, int(letters.size()) - 1)];
        continue;
      }
      if (pick(0, 15) == 0) text += '(';
      for (int i = pick(1, 11); i > 0; --i) text += letters[pick(0, int(letters.size()) - 1)];
      if (pick(0, 3) == 0) text += kRuns[pick(0, std::size(kRuns) - 1)];
    }
    text += "\r\n";
    if (pick(0, 4) == 0) text += "\r\n";
  }
  return text;
}

class FormattedRoad : public RunFixture {
 protected:
  // Formats the document text with the right margin, prints the formatted file and returns the
  // drawn characters; the formatted file is kept in fmt_.
  std::string FormatAndPrint(const std::string& text, int margin) {
    fmt_ = Format("road.ws", ".RM" + std::to_string(margin) + "\r\n" + text);
    page_test::PrinterWorld world;
    world.Print(fmt_, "road.fmt");
    drawnWords_ = DrawnWords(world.Ops("text"));
    return DrawnCharacters(world.Ops("text"));
  }

  // The breaks of the formatted file that fall inside a punctuation run of the input (between
  // two punctuation characters with no blank between them), with the input around them.
  std::vector<std::string> BreaksInsidePunctuation(const std::string& input) const {
    std::string chars;              // the input's characters without blanks and line ends
    std::vector<bool> blankBefore;  // per character: a blank or line end stood before it
    bool blank = true;
    for (char c : input) {
      if (c == ' ' || c == '\r' || c == '\n') {
        blank = true;
        continue;
      }
      chars += c;
      blankBefore.push_back(blank);
      blank = false;
    }
    std::vector<std::string> found;
    std::size_t count = 0, start = 0;
    for (std::size_t eol; (eol = fmt_.find('\n', start)) != std::string::npos; start = eol + 1) {
      std::string_view line(fmt_.data() + start, eol - start);
      if (line.substr(0, 2) == ".:")
        line.remove_prefix(2);
      else if (!line.empty() && line[0] == '.')
        continue;  // a dot line
      for (char c : line)
        if (c != ' ' && static_cast<std::uint8_t>(c) >= 0x20 && static_cast<std::uint8_t>(c) < 0x80)
          ++count;
      const bool soft = !line.empty() && static_cast<std::uint8_t>(line.back()) == kSoftLineEndByte;
      if (soft && count > 0 && count < chars.size() && !blankBefore[count] &&
          IsPunctuation(chars[count - 1]) && IsPunctuation(chars[count]))
        found.push_back(chars.substr(count > 20 ? count - 20 : 0, 20) + "|" +
                        chars.substr(count, 20));
    }
    return found;
  }

  std::string fmt_;
  std::vector<std::string> drawnWords_;
};

// The first place where the drawn text leaves the input, with some context of both.
std::string FirstDifference(const std::string& expected, const std::string& drawn) {
  std::size_t i = 0;
  while (i < expected.size() && i < drawn.size() && expected[i] == drawn[i]) ++i;
  const std::size_t from = i > 40 ? i - 40 : 0;
  return "at " + std::to_string(i) + "\n  input: " + expected.substr(from, 80) +
         "\n  drawn: " + drawn.substr(from, 80);
}

TEST_F(FormattedRoad, ALineBrokenBeforeAPeriodRunIsPrintedWhole) {
  std::string paragraph;
  for (int i = 0; i < 94; ++i) paragraph += "x ";
  paragraph += "... end of paragraph. And (the next one.) follows ,. here . . too\r\n";
  for (int margin = 20; margin <= 65; ++margin) {
    const std::string drawn = FormatAndPrint(paragraph, margin);
    EXPECT_EQ(NonBlank(paragraph.substr(0, paragraph.size() - 2)), drawn)
        << "margin " << margin << "\n"
        << Readable(fmt_);
    EXPECT_EQ(BreaksInsidePunctuation(paragraph), std::vector<std::string>{})
        << "margin " << margin;
  }
}

// Over several megabytes of prose with punctuation runs, at every margin from 8 to 77 columns:
// every word of the input is drawn, in order, and no line breaks inside a punctuation run
// where the line has room for the whole word.
TEST_F(FormattedRoad, EveryWordOfRandomProseIsPrintedInOrderAtEveryMargin) {
  std::mt19937 rng(3507);
  std::size_t total = 0;
  for (int margin = 8; margin <= 77; ++margin) {
    const std::string prose = RandomProse(rng, 60000);
    total += prose.size();
    const std::string drawn = FormatAndPrint(prose, margin);
    std::string expected;
    for (char c : prose)
      if (c != ' ' && c != '\r' && c != '\n') expected += c;
    ASSERT_EQ(expected.size(), drawn.size())
        << "margin " << margin << ": " << FirstDifference(expected, drawn);
    ASSERT_EQ(expected, drawn) << "margin " << margin << ": " << FirstDifference(expected, drawn);
    // Below 20 columns a word with its punctuation may not fit on a line at all, and is split
    // wherever the line ends.
    const std::vector<std::string> inside =
        margin >= 20 ? BreaksInsidePunctuation(prose) : std::vector<std::string>{};
    ASSERT_TRUE(inside.empty()) << "margin " << margin << ": " << inside.front();
  }
  EXPECT_GT(total, 4000000u);
}

// A word after a long one goes to the next line whole, and so does a long word that fits on a
// line: the line is broken at the blank before it, never inside it.
TEST_F(FormattedRoad, AWordThatFitsOnALineIsNeverSplit) {
  const auto whole = [](const std::string&) { return false; };
  for (const int length : {30, 31, 32, 33, 34, 35, 36, 40, 45}) {
    const std::string paragraph = "aaaaa bb ccccc ddddddd eeeee " + std::string(length, 'p') +
                                  " Dxyzwordlongerstill ../ end.\r\n";
    FormatAndPrint(paragraph, 60);
    EXPECT_EQ(WordFault(InputWords(paragraph), drawnWords_, whole), "") << length << " letters\n"
                                                                        << Readable(fmt_);
  }
  const std::string options =
      "cmake -S . -DBENCHMARKDOWNLOADDEPENDENCIES=on -DCMAKEBUILDTYPE=Release -B build\r\n";
  for (int margin = 20; margin <= 77; ++margin) {
    FormatAndPrint(options, margin);
    const auto longer = [margin](const std::string& word) { return int(word.size()) > margin; };
    EXPECT_EQ(WordFault(InputWords(options), drawnWords_, longer), "")
        << "margin " << margin << "\n"
        << Readable(fmt_);
  }
}

// Prose with long words, at every margin from 8 to 77 columns: every word is drawn whole,
// unless it is longer than the line or than what the formatter holds for breaking (the blank
// before it takes a place there too).
TEST_F(FormattedRoad, WordsOfProseWithLongWordsAreDrawnWholeAtEveryMargin) {
  std::mt19937 rng(3808);
  for (int margin = 8; margin <= 77; ++margin) {
    const std::string prose = RandomProse(rng, 20000, true);
    FormatAndPrint(prose, margin);
    const auto may_split = [margin](const std::string& word) {
      return int(word.size()) > std::min(margin, kHeldTextRoom - 1);
    };
    const std::string fault = WordFault(InputWords(prose), drawnWords_, may_split);
    ASSERT_EQ(fault, "") << "margin " << margin;
  }
}

// A WordStar paragraph keeps its soft line ends (0x8D 0x0A): bold, underline or italic open
// across one carries on to the next line, with no message, and is printed so; one still open
// at the paragraph's end is reported.
TEST_F(FormattedRoad, PrintAttributesCarryOnAcrossAKeptSoftLineEnd) {
  struct Case {
    char toggle;
    const char* font;  // what the printer's font line says while the attribute is on
    const char* missing;
  };
  const Case cases[] = {{'\x02', " bold", "end of bold print missing"},
                        {'\x13', " underline", "end of underlined missing"},
                        {'\x19', " italic", "end of italic print missing"}};
  for (const Case& c : cases) {
    const std::string t(1, c.toggle);
    for (const bool closed : {true, false}) {
      const std::string paragraph =
          "Start " + t + "word0 word1 \x8D\nwrd0 wrd1" + (closed ? t : "") + " end.\r\n";
      fmt_ = Format("soft.ws", paragraph);
      const std::vector<std::string> messages = MessageLines();
      const bool reported = std::any_of(messages.begin(), messages.end(), [&](const auto& l) {
        return l.find(c.missing) != std::string::npos;
      });
      EXPECT_EQ(reported, !closed) << c.missing << (closed ? " (closed)" : " (open)");
      if (!closed) continue;
      EXPECT_EQ(run_->Messages.ErrorCount, 0) << c.missing;
      page_test::PrinterWorld world;
      world.Print(fmt_, "soft.fmt");
      // The font each word is drawn in: the last font line before it.
      std::string font;
      std::map<std::string, std::string> fontOf;
      for (const std::string& l : world.Lines()) {
        if (l.rfind("font ", 0) == 0) font = l;
        for (const char* w : {"word1", "wrd0", "wrd1", "end."})
          if (l.rfind("text ", 0) == 0 && l.find(w) != std::string::npos) fontOf[w] = font;
      }
      for (const char* w : {"word1", "wrd0", "wrd1"})
        EXPECT_NE(fontOf[w].find(c.font), std::string::npos) << w << ": " << fontOf[w];
      EXPECT_EQ(fontOf["end."].find(c.font), std::string::npos) << fontOf["end."];
    }
  }
}

// Documents printed whole: the page keeps its shape (no string drawn over another, nothing left
// of the left margin, the lines in order) and the reader gets the words as written.
struct ShapeCase {
  const char* name;
  const char* file;
  std::string document;
  std::vector<std::string> words;  // as drawn; empty: the document's own words
  int blankGaps;                   // >= 0: every gap between the words of a line is this wide
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

std::string Repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

const ShapeCase kShapeCases[] = {
    // WordStar's soft spaces after a blank fill its justified line, in bold text that is wider
    // than its columns: the words keep their order and their room.
    {"soft spaces after a blank, bold",
     "soft.ws",
     "\x02WARRANTIES OF MERCHANTABILITY AND \xA0"
     "FITNESS FOR A\x02\r\n",
     {"WARRANTIES", "OF", "MERCHANTABILITY", "AND", "FITNESS", "FOR", "A"},
     -1},
    // Soft spaces straight after a word are one blank, however many: no hole.
    {"soft spaces after a word",
     "holes.ws",
     "This\xA0\xA0\xA0\xA0is the most popular\xA0\xA0\xA0\xA0in town.\r\n",
     {},
     30},
    // A tab is white space in a WordStar document, as in a text file.
    {"tab in a WordStar document", "tab.ws", "word1\tword2 and\tmore\r\n", {}, -1},
    {"tab in a text file", "tab.txt", "word1\tword2 and\tmore\r\n", {}, -1},
    // Bold lines are wider on the page than the formatter's columns: justified, their blanks
    // are squeezed, never below nothing.
    {"justified bold lines wider than the margin",
     "bold.ws",
     "\x02" + Repeated("wide words in bold print ", 12) + "end\x02\r\n",
     {},
     -1},
    // A token longer than the line, with text before and after it.
    {"a token longer than the line",
     "token.ws",
     "before it " + Repeated("abcdefghij", 30) + " after it and more words to justify here\r\n",
     {},
     -1},
};

class PageShapeTest : public RunFixture, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(PageShapeTest, PrintedDocumentKeepsItsShapeAndWords) {
  const ShapeCase& c = GetParam();
  const std::string fmt = Format(c.file, c.document);
  page_test::PrinterWorld world;
  world.Print(fmt, "shape.fmt");
  EXPECT_EQ(page_test::PageShapeFault(world, 60), "") << Readable(fmt);
  std::vector<std::string> expected = c.words;
  if (expected.empty()) {
    std::string plain;
    for (char ch : c.document)
      if (ch != '\x02') plain += ch == '\t' || static_cast<std::uint8_t>(ch) == 0xA0 ? ' ' : ch;
    expected = InputWords(plain);
  }
  const auto broken = [](const std::string& word) { return word.size() > 40; };
  EXPECT_EQ(WordFault(expected, DrawnWords(world.Ops("text")), broken), "") << Readable(fmt);
  if (c.blankGaps < 0) return;
  const auto pages = page_test::DrawnPages(world.Lines(), *world.printer);
  for (std::size_t i = 1; i < pages[0].size(); ++i) {
    if (pages[0][i].Top == pages[0][i - 1].Top) {
      EXPECT_EQ(pages[0][i].Left - pages[0][i - 1].Right, c.blankGaps)
          << "before \"" << pages[0][i].Text << "\"";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Documents, PageShapeTest, ::testing::ValuesIn(kShapeCases));

// After ".LM 21" and ".LM 1" with no paragraph margin ever given, a paragraph starts at the
// left margin again.
TEST_F(FormattedRoad, TheParagraphMarginFollowsTheLeftMarginUntilItIsGiven) {
  const std::string fmt = Format("margins.ws",
                                 ".LM 21\r\nindented paragraph\r\n\r\n.LM 1\r\nback at the "
                                 "margin\r\nsecond line\r\n\r\n.PM 5\r\nnow five\r\n");
  page_test::PrinterWorld world;
  world.Print(fmt, "margins.fmt");
  std::map<std::string, int> left;
  for (const auto& page : page_test::DrawnPages(world.Lines(), *world.printer))
    for (const auto& box : page) left.emplace(box.Text.substr(0, box.Text.find(' ')), box.Left);
  EXPECT_EQ(left["indented"], 60 + 20 * 30) << Readable(fmt);
  EXPECT_EQ(left["back"], 60) << Readable(fmt);
  EXPECT_EQ(left["now"], 60 + 4 * 30) << Readable(fmt);
}

// The printed lines in order, each as its first word and where that word starts.
std::vector<std::pair<std::string, int>> LineStarts(const std::string& fmt) {
  page_test::PrinterWorld world;
  world.Print(fmt, "starts.fmt");
  std::vector<std::pair<std::string, int>> starts;
  for (const auto& page : page_test::DrawnPages(world.Lines(), *world.printer)) {
    std::map<int, page_test::DrawnBox> first;  // top -> leftmost string of the line
    for (const auto& box : page)
      if (!first.count(box.Top) || box.Left < first[box.Top].Left) first[box.Top] = box;
    for (const auto& [top, box] : first)
      starts.emplace_back(box.Text.substr(0, box.Text.find(' ')), box.Left);
  }
  return starts;
}

// A paragraph margin of 0, given or not, follows the left margin set after it; one given
// above 0, or given after the left margin, stays.
TEST_F(FormattedRoad, AParagraphMarginOfZeroFollowsTheLeftMarginSetAfterIt) {
  struct Case {
    const char* margins;
    int first, later;  // columns of the paragraph's first line and of the lines after it
  };
  const Case cases[] = {
      {".PM 1\r\n.LM 6\r\n", 5, 5}, {".PM 5\r\n.PM -4\r\n.LM 6\r\n", 5, 5},
      {".LM 6\r\n.PM 1\r\n", 0, 5}, {".PM 5\r\n.LM 6\r\n", 4, 5},
      {".LM 6\r\n", 5, 5},
  };
  for (const Case& c : cases) {
    // The paragraph's first line begins with "start", the others with a word of "w".
    const std::string fmt = Format("pm.ws", std::string(".RM 40\r\n") + c.margins + "start " +
                                                Repeated("wa wb wc wd we wf wg ", 6) + "\r\n");
    int lines = 0;
    for (const auto& [word, left] : LineStarts(fmt)) {
      if (word != "start" && word[0] != 'w') continue;  // the footer
      ++lines;
      EXPECT_EQ(left, 60 + 30 * (word == "start" ? c.first : c.later))
          << c.margins << "\"" << word << "\"\n"
          << Readable(fmt);
    }
    EXPECT_GE(lines, 3) << c.margins << Readable(fmt);
  }
}

// After a heading of every level the paragraph's lines start where the left and paragraph
// margins say, the first line as well as the ones after it.
TEST_F(FormattedRoad, TheLinesAfterAHeadingStartAtTheMargins) {
  std::filesystem::copy_file(std::filesystem::path(CORVINA_SOURCE_DIR) / "data" / "Headings.ws",
                             dir_ / "Headings.ws");
  struct Case {
    const char* margins;
    int first, later;  // columns of a paragraph's first line and of the lines after it
  };
  const Case cases[] = {{".LM 11\r\n", 10, 10}, {".LM 11\r\n.PM 15\r\n", 14, 10}};
  for (const Case& c : cases) {
    std::string doc = std::string(".RM 50\r\n") + c.margins;
    // A paragraph's first line begins with "s" and its level, the others with a word of "b".
    for (int level = 1; level <= 9; ++level)
      doc += "." + std::to_string(level) + "\r\nHeading\r\ns" + std::to_string(level) + " " +
             Repeated("bw bx by bz ", 8) + "\r\n\r\n";
    const std::string fmt = Format("heads.ws", doc);
    int firsts = 0, laters = 0;
    for (const auto& [word, left] : LineStarts(fmt)) {
      if (word.size() < 2 || (word[0] != 's' && word[0] != 'b')) continue;  // headings, footer
      const bool first = word[0] == 's';
      EXPECT_EQ(left, 60 + 30 * (first ? c.first : c.later)) << c.margins << "\"" << word << "\"\n"
                                                             << Readable(fmt);
      ++(first ? firsts : laters);
    }
    EXPECT_EQ(firsts, 9) << Readable(fmt);
    EXPECT_GE(laters, 9) << Readable(fmt);
  }
}

// A print toggle left open at a paragraph's end is reported, and ends there: the paragraphs
// after it print as they do when the toggle is closed, in the same fonts and widths.
TEST_F(FormattedRoad, APrintToggleLeftOpenEndsWithItsParagraph) {
  struct Case {
    const char* name;
    std::string open, closed;  // the document's first part, without and with the closing toggle
    const char* message;
  };
  const std::string b = "\x02", u = "\x13", i = "\x19";
  const Case cases[] = {
      {"bold", "First paragraph with a " + b + "bold word never closed.\r\n",
       "First paragraph with a " + b + "bold" + b + " word never closed.\r\n",
       "end of bold print missing"},
      {"underline", "Some " + u + "underlined words.\r\n",
       "Some " + u + "underlined" + u + " words.\r\n", "end of underlined missing"},
      {"italic", "Some " + i + "italic words.\r\n", "Some " + i + "italic words." + i + "\r\n",
       "end of italic print missing"},
      {"all three", "A " + b + u + i + "word.\r\n", "A " + b + u + i + "word." + i + u + b + "\r\n",
       "end of bold print missing"},
      // The heading template closes bold behind the heading's text: a toggle inside the text
      // leaves bold open there.
      {"in a heading", ".1\r\nA " + b + "heading\r\n", ".1\r\nA " + b + "heading" + b + "\r\n",
       "end of bold print missing"},
  };
  std::filesystem::copy_file(std::filesystem::path(CORVINA_SOURCE_DIR) / "data" / "Headings.ws",
                             dir_ / "Headings.ws");
  const std::string rest =
      "\r\nSecond paragraph of plain words, long enough to be broken into two lines or "
      "more.\r\n\r\nThird paragraph.\r\n";
  // Each string of the later paragraphs with its span and line, then the font of each.
  const auto later = [](const std::string& fmt) {
    page_test::PrinterWorld world;
    world.Print(fmt, "open.fmt");
    std::vector<std::string> out;
    bool after = false;
    for (const auto& page : page_test::DrawnPages(world.Lines(), *world.printer))
      for (const auto& box : page) {
        after = after || box.Text.find("Second") != std::string::npos;
        if (after)
          out.push_back(box.Text + " " + std::to_string(box.Left) + "-" +
                        std::to_string(box.Right) + " @" + std::to_string(box.Top));
      }
    std::string font;
    after = false;
    for (const std::string& l : world.Lines()) {
      if (l.rfind("font ", 0) == 0) font = l;
      if (l.rfind("text ", 0) != 0) continue;
      after = after || l.find("Second") != std::string::npos;
      if (after) out.push_back(font);
    }
    return out;
  };
  for (const Case& c : cases) {
    const std::string open = Format("open.ws", c.open + rest);
    const auto messages = MessageLines();
    EXPECT_TRUE(
        std::any_of(messages.begin(), messages.end(),
                    [&c](const std::string& l) { return l.find(c.message) != std::string::npos; }))
        << c.name << ": " << ::testing::PrintToString(messages);
    const std::string closed = Format("closed.ws", c.closed + rest);
    EXPECT_EQ(run_->Messages.ErrorCount, 0) << c.name;
    const auto printed = later(closed);
    ASSERT_GT(printed.size(), 4u) << c.name << "\n" << Readable(closed);
    EXPECT_EQ(later(open), printed) << c.name << "\n" << Readable(open);
  }
}

// ".BM" reads its alignment word and its file name in either order, formatting and printing
// alike (a line without the word draws the picture at the left), and draws every kind of
// picture, metafiles at the settings' metafile resolution: the formatter makes room for the
// picture and the printer draws it there, below the text before it and above the text after it.
TEST_F(FormattedRoad, APictureLineIsReadAlikeInEitherOrderForEveryPictureKind) {
  platform::Bitmap drawing{40, 24, std::vector<std::uint32_t>(40 * 24, 0xFF000000u)};
  WriteFileBytes(dir_ / "pic.gif", ReadFileBytes(std::string(CORVINA_SOURCE_DIR) +
                                                 "/tests/data/formatter_engine/page/picture.gif"));
  for (const auto format : {platform::PictureFormat::emf, platform::PictureFormat::wmf}) {
    const platform::EncodeResult written = platform::metafile_from_bitmap(drawing, format);
    ASSERT_TRUE(written.ok()) << written.error;
    WriteFileBytes(dir_ / (format == platform::PictureFormat::emf ? "pic.emf" : "pic.wmf"),
                   written.bytes);
  }
  for (const std::string file : {"pic.gif", "pic.emf", "pic.wmf"}) {
    std::vector<std::string> logs;
    for (const std::string& line : {".BM LEFT " + file, ".BM " + file + " LEFT", ".BM " + file}) {
      const std::string fmt =
          Format("bm.ws", ".FG ON\r\n.BW 20\r\nbefore\r\n" + line + "\r\nafter\r\n");
      EXPECT_EQ(MessageLines(), std::vector<std::string>{}) << line;
      page_test::PrinterWorld world;
      world.ctx.Files.CurrentDocument = (dir_ / "bm.fmt").string();
      world.Print(fmt, "bm.fmt");
      EXPECT_EQ(world.ctx.ThreadErrorText, "") << line;
      const auto pictures = world.Ops("picture");
      ASSERT_EQ(pictures.size(), 1u) << line << "\n" << Readable(fmt);
      int left = 0, top = 0, right = 0, bottom = 0;
      std::istringstream(pictures[0].substr(8)) >> left >> top >> right >> bottom;
      std::map<std::string, int> y;
      const auto pages = page_test::DrawnPages(world.Lines(), *world.printer);
      for (const auto& box : pages[0]) y[box.Text] = box.Top;
      ASSERT_TRUE(y.count("before") && y.count("after")) << line << "\n" << world.surface.Text();
      EXPECT_LE(y["before"] + 50, top) << line << "\n" << Readable(fmt);
      // The picture's height is rounded to dots on the page, the room for it to lines.
      EXPECT_GE(y["after"] + 1, bottom) << line << "\n" << Readable(fmt);
      logs.push_back(world.surface.Text());
    }
    EXPECT_EQ(logs[0], logs[1]) << file;
    EXPECT_EQ(logs[0], logs[2]) << file;
  }
}

// A graphics character is read alike when formatting and printing in every form a user writes:
// the character at the fourth place and the file from the sixth (as the dot-command dialog
// writes it), or blanks first and the file after the character (as its help describes it). The
// character is drawn as its picture, never printed as a letter, and the text after it stands
// where the formatting left room for the picture.
TEST_F(FormattedRoad, AGraphicsCharacterIsAPictureInEveryFormItIsWritten) {
  WriteFileBytes(dir_ / "pic.gif", ReadFileBytes(std::string(CORVINA_SOURCE_DIR) +
                                                 "/tests/data/formatter_engine/page/picture.gif"));
  std::vector<std::string> logs;
  for (const std::string line : {".BT@ pic.gif", ".BT @ pic.gif", ".BT @pic.gif",
                                 ".BT   @  pic.gif ", ".GR @ pic.gif", ".GR@ pic.gif"}) {
    const std::string fmt = Format("bt.ws", line + "\r\nbefore@after\r\n");
    EXPECT_EQ(MessageLines(), std::vector<std::string>{}) << line;
    page_test::PrinterWorld world;
    world.ctx.Files.CurrentDocument = (dir_ / "bt.fmt").string();
    world.Print(fmt, "bt.fmt");
    EXPECT_EQ(world.ctx.ThreadErrorText, "") << line;
    EXPECT_EQ(world.Ops("picture").size(), 1u) << line << "\n" << world.surface.Text();
    EXPECT_EQ(world.surface.Text().find('@'), std::string::npos) << line << "\n"
                                                                 << world.surface.Text();
    logs.push_back(world.surface.Text());
  }
  for (std::size_t i = 1; i < logs.size(); ++i) EXPECT_EQ(logs[i], logs[0]) << i;
}

// A page length, bottom margin or top margin given after lines of a page: every line is printed
// on the page the formatting gave it (the index scan names each marked word's page), the file
// has as many pages as the printout, and the footer stands below the page's lines.
TEST_F(FormattedRoad, EveryLineIsPrintedOnThePageTheFormattingGaveIt) {
  // The printer's page: PL 20, MT 3, MB 4, 13 lines of text.
  struct Case {
    const char* name;
    const char* start;       // dot lines at the top of the first page
    int before;              // lines before the change
    const char* change;      // dot lines given inside the page
    int after;               // lines after it
    const char* end = "";    // what follows the last line
    int settingsHeight = 0;  // the settings' line height, the document giving none; 0: .LH 8
  };
  const Case cases[] = {
      {"no change", "", 12, "", 30},
      {"no line at all", "", 0, "", 0},
      {"pages filled to their last line", "", 26, "", 0},
      {"a page filled to its last line, a dot line after it", "", 13, "", 0, ".LH 8\r\n"},
      {"a last page of one empty line", "", 13, "", 0, "\r\n"},
      {"a last page of empty lines", "", 13, "", 0, "\r\n\r\n\r\n"},
      {"a last word with no line end", "", 13, "", 0, "end"},
      {"the settings' line height", ".PL 22\r\n", 30, "", 0, "", 10},
      {"taller lines from the first line on", ".MB 5\r\n.LH 16\r\n", 20, "", 0},
      {"taller lines inside a page", "", 5, ".LH 16", 20},
      {"a heading, then a line with a soft line end", ".1\r\nHead\r\nsoft \x8D\nline\r\n", 12, "",
       14},
      {"shorter page", "", 12, ".PL 10", 8},
      {"page shorter than its lines", "", 5, ".PL 5", 3},
      {"taller bottom margin", "", 12, ".MB 14", 8},
      {"longer page", "", 5, ".PL 30", 30},
      {"top margin down", "", 5, ".MT 9", 30},
      {"top margin up", ".MT 10\r\n", 2, ".MT 1", 30},
      {"top margin, then a shorter page", "", 4, ".MT 5\r\n.PL 16", 20},
      {"top margin given twice", "", 4, ".MT 9\r\n.LH 8\r\n.MT 5", 21},
      {"top margin given twice, the last page full", "", 4, ".MT 9\r\n.LH 8\r\n.MT 5", 20},
      // 7 lines are left after 6: .CP 7 keeps the page, .CP 8 ends it.
      {"a conditional page whose lines just fit", "", 6, ".CP 7", 20},
      {"a conditional page one line short of room", "", 6, ".CP 8", 20},
      {"a conditional page after an empty line", "", 5, "\r\n.CP 8", 20},
      {"a conditional page after a taller line", "", 5, ".LH 16\r\nhigh\r\n.LH 8\r\n.CP 6", 20},
      // 5 x 3 pixels at 5 per inch: 180 dots, a line as tall as three and a half.
      {"a graphics character taller than its line", "", 5,
       ".GS 5\r\n.GR@ pic.gif\r\nA @ tall picture\r\nand @ another", 20},
  };
  WriteFileBytes(dir_ / "pic.gif", ReadFileBytes(std::string(CORVINA_SOURCE_DIR) +
                                                 "/tests/data/formatter_engine/page/picture.gif"));
  WriteFileBytes(dir_ / "Headings.ws",
                 "1. Level\r\n.CP4\r\n.LH16\r\n\x02"
                 "1. HEADING\x02\r\n.LH8\r\n\r\n");
  const std::uint8_t settingsHeight = settings_.DefaultLH;
  for (const Case& c : cases) {
    settings_.DefaultLH = c.settingsHeight ? std::uint8_t(c.settingsHeight) : settingsHeight;
    std::string doc = ".PL 20\r\n.MT 3\r\n.MB 4\r\n" +
                      std::string(c.settingsHeight ? "" : ".LH 8\r\n") + ".IC #\r\n" + c.start;
    for (int i = 1; i <= c.before + c.after; ++i) {
      if (i == c.before + 1 && *c.change) doc += std::string(c.change) + "\r\n";
      doc += "#w" + std::to_string(i) + " words\r\n";
    }
    doc += c.end;
    WriteFileBytes(dir_ / "scan.ws", doc);
    run_ = MakeRun();
    run_->Run.IndexScan = true;
    FormatFile(*run_, (dir_ / "scan.ws").string());
    std::map<std::string, int> formatted;  // word -> page of the formatting
    std::istringstream volume(ReadFileBytes(dir_ / "scan.IX1"));
    for (std::string entry; std::getline(volume, entry);) {
      const std::size_t star = entry.find('*');
      formatted[entry.substr(0, star)] = std::atoi(entry.c_str() + star + 2);
    }
    const std::string fmt = Format("pages.ws", doc);
    const int formattedPages = FormattedPageCount(run_->Pages);
    page_test::PrinterWorld world;
    world.settings.DefaultLH = settings_.DefaultLH;
    world.ctx.Files.CurrentDocument = (dir_ / "pages.fmt").string();
    world.Print(fmt, "pages.fmt");
    const auto pages = page_test::DrawnPages(world.Lines(), *world.printer);
    std::map<std::string, int> printed;
    for (std::size_t p = 0; p < pages.size(); ++p)
      for (const auto& box : pages[p])
        if (box.Text.size() > 1 && box.Text[0] == 'w' &&
            std::isdigit(static_cast<unsigned char>(box.Text[1])))
          printed[box.Text.substr(0, box.Text.find(' '))] = int(p) + 1;
    ASSERT_EQ(formatted.size(), std::size_t(c.before + c.after)) << c.name;
    EXPECT_EQ(printed, formatted) << c.name << "\n" << Readable(fmt);
    // Every page the printer began, those that show no word too.
    const auto log = world.Lines();
    const auto begun = std::count_if(log.begin(), log.end(),
                                     [](const std::string& l) { return l.rfind("page", 0) == 0; });
    EXPECT_EQ(begun, formattedPages) << c.name << "\n" << Readable(fmt);
    EXPECT_EQ(page_test::PageShapeFault(world, 60), "") << c.name;
  }
}

// A document whose font the printer does not have, with no normal font to stand in for it
// either: formatting and printing both take the first font the printer has, and say so; the
// words are broken into lines and printed apart, not on one spot.
TEST_F(FormattedRoad, AFontNoneCanStandInForIsReplacedByTheFirstFontThePrinterHas) {
  const std::string text = Repeated("words of a paragraph in a missing font ", 6) + "end\r\n";
  for (const char* start : {"", ".SFQ\r\n"}) {
    settings_.NormalFont = 17;  // Q: neither printer has it
    const std::string fmt = Format("missing.ws", start + text);
    const auto messages = MessageLines();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "INFO: Font C is used instead."),
              messages.end())
        << start;
    EXPECT_NE(fmt.find("\x8D\n"), std::string::npos) << "one line: " << Readable(fmt);
    page_test::PrinterWorld world;
    world.settings.NormalFont = 17;
    world.Print(fmt, "missing.fmt");
    EXPECT_EQ(page_test::PageShapeFault(world, 60), "") << start;
    EXPECT_EQ(WordFault(InputWords(text), DrawnWords(world.Ops("text")),
                        [](const std::string&) { return false; }),
              "")
        << start;
  }
}

}  // namespace
}  // namespace tavrel::testing
