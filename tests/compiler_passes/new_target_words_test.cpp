// A target made by the recipe for a new target (tests/compiler_passes/test_text_target.*: its
// traits row, its character table and a writer of the two events the base cannot answer) and no
// more, compiled whole: every word of a source with notes, tables, lists, links and index marks
// reaches its output, apart from its neighbours, in order, and nothing else does; the words are
// generated, and read from the manual pages of the packages the suite builds with. Its special
// characters are escaped its own way, and no markup of the other targets is in its output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/writers/output_files.h"
#include "compiler/writers/source_copies.h"
#include "tests/compiler_passes/test_text_target.h"
#include "tests/support/compiler_test_support.h"

using namespace skeldon;

namespace {

// Where the words of a source come from: new words of letters only, or the words of a real
// text in their order.
class WordSupply {
 public:
  WordSupply() = default;
  explicit WordSupply(std::vector<std::string> words) : real_(std::move(words)) {}

  // What a word may hold where it stands: anything; in a table cell, no quote (RTF and IPF
  // lose the text of a cell in quotes, the table pass's and not the target's concern);
  // in an index expression, letters and digits alone (its punctuation would be read as the
  // expression's syntax).
  enum class TPlace { Text, Cell, IndexMark };

  // A word of at most `longest` characters that fits its place.
  std::string Next(std::size_t longest, TPlace place) {
    if (real_.empty()) {
      std::string w = "w";
      for (int n = ++count_; n > 0; n /= 26) w.push_back(static_cast<char>('a' + n % 26));
      return w;
    }
    for (;;) {
      const std::string& w = real_[at_++ % real_.size()];
      bool fits = w.size() <= longest;
      for (const char c : w)
        fits = fits &&
               (place != TPlace::IndexMark || std::isalnum(static_cast<unsigned char>(c))) &&
               (place != TPlace::Cell || c != '"');
      // A cell that ends in a hyphen or the continuation character goes on in the next row.
      fits = fits && (place != TPlace::Cell || (w.back() != '-' && w.back() != '+'));
      if (fits) return w;
    }
  }

 private:
  std::vector<std::string> real_;
  std::size_t at_ = 0;
  int count_ = 0;
};

// A random source of headings, paragraphs with notes and index marks, links to index words,
// lists, tables and line blocks, and the words a reader must find in it, in order.
class SourceMaker {
 public:
  SourceMaker(unsigned seed, WordSupply words) : random_(seed), words_(std::move(words)) {}

  std::string Make() {
    Line(".FU {}");
    for (int h = 0, n = 2 + Pick(3); h < n; ++h) {
      Line(h == 0 ? ".1" : ".2");
      Line(Text(1 + Pick(3)));
      // An index word the text before named: the text after it links to its heading.
      if (!used_.empty() && Pick(2) == 0) {
        link_ = used_[static_cast<std::size_t>(Pick(static_cast<int>(used_.size())))];
        Line(".IN " + link_);
      }
      Line("");
      for (int p = 0, parts = 2 + Pick(4); p < parts; ++p) {
        switch (Pick(4)) {
          case 0:
            List();
            break;
          case 1:
            Table();
            break;
          case 2:
            LineBlock();
            break;
          default:
            Paragraph();
            break;
        }
        Line("");
      }
    }
    return source_;
  }

  const std::vector<std::string>& Words() const { return expected_; }

 private:
  int Pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  void Line(const std::string& l) { source_ += l + "\n"; }

  using TPlace = WordSupply::TPlace;
  std::string Word(std::size_t longest = 1000, TPlace place = TPlace::Text) {
    std::string w = words_.Next(longest, place);
    expected_.push_back(w);
    // An index word of letters only, as index lines name them.
    bool letters = w.size() >= 3;
    for (const char c : w) letters = letters && std::isalpha(static_cast<unsigned char>(c));
    if (letters) used_.push_back(w);
    return w;
  }
  std::string Text(int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t += (i ? " " : "") + Word();
    return t;
  }

  // Words with, now and then, an index mark of one word or of several, the index word of the
  // topic (a link), and a note right behind a word.
  std::string Sentence(int n) {
    std::string t;
    for (int i = 0; i < n; ++i) {
      if (i > 0) t += " ";
      const int r = Pick(12);
      if (r == 0) {
        t += "^" + Word(1000, TPlace::IndexMark);
      } else if (r == 1 && i + 1 < n) {
        const std::string first = Word(1000, TPlace::IndexMark);
        t += "^:" + first + " " + Word(1000, TPlace::IndexMark) + ":";
        ++i;
      } else if (r == 2 && !link_.empty()) {
        expected_.push_back(link_);
        t += link_;
      } else {
        t += Word();
      }
      if (Pick(10) == 0) t += "{" + Text(1 + Pick(4)) + "}";
    }
    return t;
  }

  void Paragraph() {
    for (int i = 0, n = 1 + Pick(3); i < n; ++i) Line(Sentence(1 + Pick(8)));
  }

  void List() {
    Line(Pick(2) ? ".OL" : ".UL");
    for (int i = 0, n = 1 + Pick(4); i < n; ++i) {
      const bool inner = i > 0 && Pick(3) == 0;
      Line(std::string(inner ? "  * " : "- ") + Sentence(1 + Pick(4)));
    }
    Line(".UL");
  }

  // Three columns at positions 1, 13 and 25, a word of at most ten characters in each cell;
  // now and then a title of two words above it.
  void Table() {
    if (Pick(2) == 0) {
      Line(".TA NO");
    } else {
      const std::string first = Word();
      Line(".TA " + first + " " + Word());
    }
    for (int r = 0, n = 1 + Pick(4); r < n; ++r) {
      std::string line;
      for (int column = 0; column < 3; ++column) {
        line.resize(static_cast<std::size_t>(12 * column), ' ');
        line += Word(10, TPlace::Cell);
      }
      Line(line);
    }
    Line(".TA");
  }

  void LineBlock() {
    Line(".BA");
    for (int i = 0, n = 1 + Pick(3); i < n; ++i) Line(Text(1 + Pick(4)));
    Line(".BE");
  }

  std::mt19937 random_;
  WordSupply words_;
  std::string source_;
  std::vector<std::string> expected_;
  std::vector<std::string> used_;
  std::string link_;
};

// The words of the test target's output, its escapes taken back.
std::vector<std::string> OutputWords(const std::string& text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    plain += text[i];
  }
  std::vector<std::string> words;
  std::istringstream in(plain);
  // The list characters the pass writes before the items of a bulleted list are no words.
  for (std::string w; in >> w;)
    if (w != "-" && w != "*") words.push_back(w);
  return words;
}

// The text of a manual page as words that mean nothing to the source language: requests and
// escapes left out, words with markup characters of the source (toggles, index and note
// characters) dropped, and no word starting with a character a line may start with to mean
// something (a dot command, a list item, a table's continued cell).
std::vector<std::string> ManualPageWords(const std::string& path) {
  std::vector<std::string> words;
  FILE* pipe = ::popen(("gzip -dc '" + path + "'").c_str(), "r");
  if (pipe == nullptr) return words;
  std::string page;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) page.append(buffer, n);
  ::pclose(pipe);
  std::istringstream lines(page);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && (line[0] == '.' || line[0] == '\'')) {
      // The text of the font macros and section headings stays.
      const std::size_t blank = line.find(' ');
      const std::string macro = line.substr(0, blank);
      if (blank == std::string::npos ||
          std::string(".B.I.BR.IR.RB.RI.BI.IB.SH.SS.").find(macro + ".") == std::string::npos)
        continue;
      line = line.substr(blank + 1);
    }
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '\\') {
        text += line[i];
        continue;
      }
      const char e = i + 1 < line.size() ? line[i + 1] : ' ';
      if (e == '-') text += '-';
      if (e == 'f' || e == '*' || e == '(' || e == '[') {
        // \fB, \f[I], \(xx, \*x, \[name]: a font or a special character, left out.
        std::size_t end = i + 2;
        if (end < line.size() && line[end] == '[')
          end = line.find(']', end);
        else if (end < line.size() && line[end] == '(')
          end += 2;
        else if (e == '(')
          end += 1;
        else if (e == '[')
          end = line.find(']', i);
        i = end == std::string::npos ? line.size() : end;
        text += e == 'f' ? "" : " ";
        continue;
      }
      ++i;
    }
    std::istringstream in(text);
    for (std::string w; in >> w;) {
      while (!w.empty() && (w[0] == '.' || w[0] == '-' || w[0] == '*' || w[0] == '+' ||
                            w[0] == '\'' || w[0] == '#'))
        w.erase(0, 1);
      bool usable = !w.empty();
      for (const char c : w)
        usable =
            usable && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       std::string(".,;:'()?/=+#*-\"").find(c) != std::string::npos);
      if (usable) words.push_back(w);
    }
  }
  return words;
}

// The test target with its notes sent elsewhere by the passes, all else its own: to the notes
// page at once, or to the end of the topic.
class TNotesPageTarget : public TTestTextTarget {
 public:
  TFootnotePlace FootnotePlace(const WriterRun&) const override {
    return TFootnotePlace::NotesPage;
  }
};
// It keeps which of the run's note texts belong to the topic, as WinHelp's family does, and
// writes the notes on lines of their own when the topic ends.
class TNotesAtTopicEndTarget : public TTestTextTarget {
 public:
  TFootnotePlace FootnotePlace(const WriterRun&) const override { return TFootnotePlace::TopicEnd; }
  void PrepareRun(WriterRun& run) const override {
    run.FamilyState.Start<std::vector<std::size_t>>();
  }
  void WriteFootnoteBegin(WriterRun& run, std::int32_t n, const std::string& anchor,
                          std::string picture) const override {
    TTestTextTarget::WriteFootnoteBegin(run, n, anchor, std::move(picture));
    Notes(run).push_back(run.Passes.NoteTexts.size() - 1);
  }
  void WriteTopicEnd(WriterRun& run, char) const override {
    const std::vector<std::size_t> notes = std::move(Notes(run));
    Notes(run).clear();
    for (const std::size_t note : notes) {
      WriteLineBreak(run);
      WriteNoteText(run, run.Passes.NoteTexts.at(note));
      WriteLineBreak(run);
    }
  }

 private:
  static std::vector<std::size_t>& Notes(WriterRun& run) {
    return run.FamilyState.Get<std::vector<std::size_t>>();
  }
};
// The test target with a file of its own for each topic, as a target of pages has.
class TPageTarget : public TTestTextTarget {
 public:
  bool StartsFileAtHeading(const WriterRun&, std::uint8_t) const override { return true; }
  void OpenTopicFile(WriterRun& run, THeadingNode*, bool, const TFootnoteFrame&) const override {
    CloseOutputFile(run);
    RewriteOutputFile(run, "DOC" + std::to_string(run.Numbering.FileCounter) + ".TXT");
  }
};
// The test target as a markup of its own would write it: a table row as "| a1 |  | c1 |",
// an empty cell standing for each column no cell fills, a note in the sentence as "^[note]"
// and a hard line break as " +" at the end of the line it breaks.
class TMarkupTarget : public TTestTextTarget {
 public:
  void WriteFootnoteBegin(WriterRun& run, std::int32_t, const std::string&,
                          std::string) const override {
    run.Passes.OutputFile += "^[";
  }
  void WriteFootnoteEnd(WriterRun& run, const std::string&, const std::string&) const override {
    run.Passes.OutputFile += "]";
  }
  void WriteLineBreak(WriterRun& run) const override { run.Passes.OutputFile += " +\r\n"; }
  void WriteTableRowStart(WriterRun& run, TTableWriting& tw,
                          const std::vector<TMergeMark>&) const override {
    if (tw.RowOpen) run.Passes.OutputFile += "|\r\n";
    tw.RowOpen = true;
  }
  void WriteTableCellStart(WriterRun& run, TTableWriting&,
                           const TTableCellFacts& cell) const override {
    for (int k = 0; k < cell.Skipped; ++k) run.Passes.OutputFile += "|  ";
    run.Passes.OutputFile += "| ";
  }
  void WriteTableCellEnd(WriterRun& run, TTableWriting&, int) const override {
    run.Passes.OutputFile += " ";
  }
  void WriteTableEnd(WriterRun& run, TTableWriting& tw) const override {
    if (tw.RowOpen) run.Passes.OutputFile += "|\r\n";
  }
};
constinit const TNotesPageTarget kNotesPage;
constinit const TNotesAtTopicEndTarget kNotesAtTopicEnd;
constinit const TPageTarget kPages;
constinit const TMarkupTarget kMarkup;
// Their rows: the test target's, each with its writer.
constinit const TTargetRow kNotesPageRow = TestTextRow(kNotesPage);
constinit const TTargetRow kNotesAtTopicEndRow = TestTextRow(kNotesAtTopicEnd);
constinit const TTargetRow kPagesRow = TestTextRow(kPages);
constinit const TTargetRow kMarkupRow = TestTextRow(kMarkup);

// Every word in order and nothing else, and no markup but the target's own escapes: the
// words of the sources hold no < > & { } and no backslash, so any there is another target's.
// inOrder: false where the notes go to the end of their topic, out of the order of the source.
void ExpectWordsInAreWordsOut(const std::string& source, std::vector<std::string> words,
                              const std::string& context, const TTargetRow& row = kTestTextRow,
                              bool inOrder = true) {
  const TCompiled c = CompileWithTestTarget(source, row);
  ASSERT_EQ(c.Result.ExitCode, -1) << context << c.Result.Console;
  ASSERT_FALSE(c.Text.empty()) << context << c.Result.Console;
  std::vector<std::string> out = OutputWords(c.Text);
  if (!inOrder) {
    std::sort(words.begin(), words.end());
    std::sort(out.begin(), out.end());
  }
  std::size_t at = 0;
  for (; at < words.size() && at < out.size(); ++at)
    if (words[at] != out[at]) break;
  EXPECT_EQ(at, words.size()) << context << "first word lost or apart: "
                              << (at < words.size() ? words[at] : "") << "\n"
                              << source << "\n----\n"
                              << c.Text;
  EXPECT_EQ(out.size(), words.size()) << context << source << "\n----\n" << c.Text;
  for (std::size_t i = 0; i < c.Text.size(); ++i) {
    const char b = c.Text[i];
    const bool escape = b == '\\' && i + 1 < c.Text.size() &&
                        std::string("*_[]\\").find(c.Text[i + 1]) != std::string::npos;
    EXPECT_TRUE(std::string("<>&{}").find(b) == std::string::npos && (b != '\\' || escape))
        << context << "markup at " << i << ": " << c.Text.substr(i, 40);
    if (escape) ++i;
    if (::testing::Test::HasFailure()) return;
  }
  if (&row != &kPagesRow) {
    EXPECT_EQ(c.Result.Files.size(), 1u) << context;
  }
}

TEST(NewTarget, EveryWordOfAGeneratedSourceReachesItsOutput) {
  const struct {
    const char* Name;
    const TTargetRow* Row;
    bool InOrder;
  } writers[] = {{"notes in place", &kTestTextRow, true},
                 {"notes page", &kNotesPageRow, true},
                 {"notes at the topic end", &kNotesAtTopicEndRow, false}};
  for (const auto& w : writers)
    for (unsigned seed = 1; seed <= 60; ++seed) {
      SourceMaker maker(seed, WordSupply());
      const std::string source = maker.Make();
      ExpectWordsInAreWordsOut(source, maker.Words(),
                               std::string(w.Name) + ", seed " + std::to_string(seed) + "\n",
                               *w.Row, w.InOrder);
      if (HasFailure()) return;
    }
}

// A target of pages gets none of another target's page decoration: the passes leave the
// opening, closing and decorating of pages to the target.
TEST(NewTarget, PagesOfATargetWithAFileForEachTopicHoldItsWordsAlone) {
  for (unsigned seed = 1; seed <= 30; ++seed) {
    SourceMaker maker(seed, WordSupply());
    const std::string source = maker.Make();
    ExpectWordsInAreWordsOut(source, maker.Words(), "pages, seed " + std::to_string(seed) + "\n",
                             kPagesRow);
    if (HasFailure()) return;
  }
}

// The same sources with the words of real manual pages, punctuation and all.
TEST(NewTarget, EveryWordOfAManualPageReachesItsOutput) {
  for (const char* page : {"groff.1.gz", "cmark.1.gz", "gs.1.gz", "unrtf.1.gz", "tnftp.1.gz"}) {
    const std::string path = std::string("/usr/share/man/man1/") + page;
    const std::vector<std::string> words = ManualPageWords(path);
    ASSERT_GT(words.size(), 100u) << path;
    for (unsigned seed = 1; seed <= 8; ++seed) {
      SourceMaker maker(
          seed, WordSupply(std::vector<std::string>(
                    words.begin() + static_cast<long>(seed * 37 % words.size()), words.end())));
      const std::string source = maker.Make();
      ExpectWordsInAreWordsOut(source, maker.Words(),
                               std::string(page) + " seed " + std::to_string(seed) + "\n");
      if (HasFailure()) return;
    }
  }
}

// The target's own special characters are escaped its way on every road of running text: the
// words copied whole, the characters written one by one, a heading, a note and a table cell.
TEST(NewTarget, ItsSpecialCharactersAreEscapedItsWay) {
  const TCompiled c = CompileWithTestTarget(
      ".FU {}\n.1\nA*b\n\nx*y and 2*3 then *z*{n*te}\n\n.TA NO\nc*l         d\n.TA\n");
  ASSERT_EQ(c.Result.ExitCode, -1) << c.Result.Console;
  for (const char* part : {"A\\*b", "x\\*y and 2\\*3 then \\*z\\*", "n\\*te", "c\\*l d"})
    EXPECT_NE(c.Text.find(part), std::string::npos) << part << "\n" << c.Text;
}

// Where its output lines end is the target's choice: a target that takes no line breaks keeps
// each line of the text one line of its output however long, so that a marked-up row (a table
// row) is not split, whichever road of running text writes it.
TEST(NewTarget, ALongLineStaysOneLineOfItsOutput) {
  const std::string words =
      "RTF, HPJ and CNT files with the bitmaps, the project and the contents that the help "
      "compiler reads";
  const struct {
    const char* Name;
    std::string Source;
    std::string Line;
  } cases[] = {
      {"a table row with a long cell",
       ".FU {}\n.1\nTargets\n\n.TA NO\nWinHelp     " + words + "\n.TA\n", "WinHelp " + words},
      {"a paragraph of plain words", ".FU {}\n.1\nTargets\n\n" + words + "\n", words},
      {"a paragraph with escaped characters", ".FU {}\n.1\nTargets\n\nA*b " + words + " c*d\n",
       "A\\*b " + words + " c\\*d"},
      {"a heading", ".FU {}\n.1\n" + words + "\n\nText.\n", words},
  };
  for (const auto& c : cases) {
    const TCompiled out = CompileWithTestTarget(c.Source);
    ASSERT_EQ(out.Result.ExitCode, -1) << c.Name << out.Result.Console;
    EXPECT_NE(out.Text.find(c.Line + "\r\n"), std::string::npos) << c.Name << ": not one line\n"
                                                                 << out.Text;
  }
}

// A markup of its own finds each piece in place in its output, written by the events alone,
// each on whole lines of its own: a cell after a column no cell fills, in its own column after
// an empty cell; the word after a note in the sentence apart from it; a hard break at the end
// of the line it breaks; and the text of a block of lines as it stands, the target's escapes
// left out, where the running text has them.
TEST(NewTarget, AMarkupWritesEachPieceInPlace) {
  const struct {
    const char* Name;
    std::string Source;
    std::vector<std::string> Lines;  // consecutive whole lines of the output
  } cases[] = {
      {"a row with a skipped cell",
       ".TA NO\nx1          x2          x3\na1                      c1\n.TA\n",
       {"| x1 | x2 | x3 |", "| a1 |  | c1 |"}},
      {"a skipped first cell and a skipped last one",
       ".TA NO\na1          b1          c1\n            b2\na3\n.TA\n",
       {"| a1 | b1 | c1 |", "|  | b2 |", "| a3 |"}},
      {"two skipped cells",
       ".TA NO\na1     b1     c1     d1\na2                   d2\n.TA\n",
       {"| a1 | b1 | c1 | d1 |", "| a2 |  |  | d2 |"}},
      {"a note inside a sentence",
       "A word{with a note} follows it.\n",
       {"A word^[with a note] follows it."}},
      {"a hard line break", "First line\nsecond line\n", {"First line +", "second line"}},
      {"literal text in a block", ".BA\nx*y 2*3\n.BE\n\nx*y\n", {"x*y 2*3"}},
      {"escaped text after a block", ".BA\nx*y 2*3\n.BE\n\nx*y\n", {"x\\*y"}},
      {"literal text in a line drawing", ".LI +|\nx*y 2*3\n.LI\n", {"x*y 2*3"}},
  };
  for (const auto& c : cases) {
    const TCompiled out = CompileWithTestTarget(".FU {}\n.1\nPieces\n\n" + c.Source, kMarkupRow);
    ASSERT_EQ(out.Result.ExitCode, -1) << c.Name << out.Result.Console;
    EXPECT_TRUE(HoldsWholeLines(out.Text, c.Lines)) << c.Name;
  }
}
}  // namespace
