// What a target writes, it writes through its writer's events: a target that writes the text and
// the line ends its own way finds no byte of the passes' in its output, all through a compile
// run of headings, paragraphs, lists, notes, tables, literal and centred lines, fonts and
// pictures.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "compiler/document/pass_services.h"
#include "tests/compiler_passes/test_text_target.h"
#include "tests/support/compiler_test_support.h"

using namespace skeldon;

namespace {

std::string& OutputOf(WriterRun& run) { return run.Passes.OutputFile; }

// The test target with line ends of its own, a line feed alone as a text of Unix has them, in
// every event that ends a line.
class TLineFeedTarget : public TTestTextTarget {
 public:
  void WriteLineEnd(WriterRun& run) const override { OutputOf(run) += '\n'; }
  // No line end to keep lines short before a font's markup, which has none here; elsewhere its
  // own.
  bool WritesLayoutLineEnd(const WriterRun&, bool beforeFontChange) const override {
    return !beforeFontChange;
  }
  void WriteLayoutLineEnd(WriterRun& run) const override {
    if (run.Markup.FormatMode) OutputOf(run) += '\n';
  }
  void WriteLineBreak(WriterRun& run) const override { OutputOf(run) += '\n'; }
  void WriteParagraphBreak(WriterRun& run) const override { OutputOf(run) += "\n\n"; }
  void WriteGap(WriterRun& run, TGapKind kind) const override {
    if (kind == TGapKind::BetweenTopics)
      OutputOf(run) += "\n\n";
    else if (kind == TGapKind::BeforeChapterLinks)
      WriteLineBreak(run);
  }
  void WriteHeadingStart(WriterRun& run, const THeadingStart& heading) const override {
    if (!heading.First) OutputOf(run) += '\n';
  }
  void WriteHeadingEnd(WriterRun& run, const THeadingEnd&) const override { OutputOf(run) += '\n'; }
  void WriteListItemStart(WriterRun& run, int, TListKind, int) const override {
    OutputOf(run) += '\n';
  }
  bool WriteTableStart(WriterRun& run, TTableWriting& tw, const std::string&,
                       const std::string& title, const std::vector<int>&, int,
                       bool) const override {
    OutputOf(run) += '\n';
    tw.RowOpen = false;
    return TableTitleShown(title);
  }
  void WriteTableCaptionEnd(WriterRun& run) const override { OutputOf(run) += '\n'; }
  void WriteTableRowStart(WriterRun& run, TTableWriting& tw,
                          const std::vector<TMergeMark>&) const override {
    if (tw.RowOpen) OutputOf(run) += '\n';
    tw.RowOpen = true;
    tw.CellsInRow = 0;
  }
  void WriteTableEnd(WriterRun& run, TTableWriting& tw) const override {
    if (tw.RowOpen) OutputOf(run) += '\n';
    tw.RowOpen = false;
  }
};

// The test target that writes the running text in capitals, through the events of running text
// alone (the words of its notes too, which it reads through their own event).
class TCapitalsTarget : public TTestTextTarget {
 public:
  void WriteTextChar(WriterRun& run, std::uint8_t c) const override {
    TTestTextTarget::WriteTextChar(run, Capital(c));
  }
  void WriteText(WriterRun& run, std::string_view text) const override {
    for (const char c : text) WriteTextChar(run, static_cast<std::uint8_t>(c));
  }
  void WriteTextAsItStands(WriterRun& run, std::string_view text) const override {
    for (const char c : text) OutputOf(run) += static_cast<char>(Capital(c));
  }
  void WriteFootnoteNoteChar(WriterRun& run, std::uint8_t c) const override {
    WriteTextChar(run, c);
  }

 private:
  static std::uint8_t Capital(std::uint8_t c) { return static_cast<std::uint8_t>(std::toupper(c)); }
  static std::uint8_t Capital(char c) { return Capital(static_cast<std::uint8_t>(c)); }
};

constinit const TLineFeedTarget kLineFeed;
constinit const TCapitalsTarget kCapitals;
constinit const TTargetRow kLineFeedRow = TestTextRow(kLineFeed);
constinit const TTargetRow kCapitalsRow = TestTextRow(kCapitals);

// Each piece of a source on the roads of the passes, with words that name where they stand.
struct TSourcePiece {
  const char* Name;
  const char* Text;
};
constexpr TSourcePiece kPieces[] = {
    {"paragraphs", "words of a paragraph\nrunning on\n\nand another paragraph\n"},
    {"a long line",
     "many words on one line that runs on past the column where a target that breaks its long "
     "lines would break it and further on still\n"},
    {"a note", ".FU {}\nwords with a note{inside the note}in a sentence\n"},
    {"a list", ".UL\n- an item\n  * an inner item\n- a last item\n.UL\nafter the list\n"},
    {"a numbered list", ".OL\n- first item\n- second item\n.OL\nafter the numbers\n"},
    {"a table", ".TA cells\nalpha       beta        gamma\ndelta                   zeta\n.TA\n"},
    {"literal lines", ".BA\nliteral one\nliteral two\n.BE\n"},
    {"centred lines", ".OC ON\ncentred words\n.OC OFF\nafter the centre\n"},
    {"a font", ".SF B\nwords in a font\n.SF\nwords after it\n"},
    {"a picture", "before the picture\n.BM picture.bmp\nafter the picture\n"},
    {"sub-topics", "chapter text\n.2\nSub heading\n\nsub text\n.2\nOther sub\n\nmore sub text\n"},
};

// The files the run with the piece between two topics wrote, in their order; empty, with a
// failure, where the run did not complete or lost the last words (lastWords: as the target
// writes them).
std::string CompiledPiece(const TTargetRow& row, const TSourcePiece& piece,
                          const std::string& lastWords) {
  TestRun m(WholeRun(""));
  UseTestTextTarget(*m, row);
  const TRunResult r = CompileText(m, Crlf(std::string(".1\nFirst heading\n\n") + piece.Text +
                                           "\n.1\nLast heading\n\nlast words\n"));
  std::string text;
  for (const std::string& name : m.FileOrder()) text += FileOf(r, name);
  EXPECT_EQ(r.ExitCode, -1) << piece.Name << "\n" << r.Console;
  EXPECT_NE(text.find(lastWords), std::string::npos) << piece.Name << "\n" << text;
  return ::testing::Test::HasFailure() ? std::string() : text;
}

TEST(TargetOutputEvents, EveryLineEndIsTheTargetsOwn) {
  for (const TSourcePiece& piece : kPieces) {
    const std::string text = CompiledPiece(kLineFeedRow, piece, "last words");
    const std::size_t cr = text.find('\r');
    EXPECT_EQ(cr, std::string::npos)
        << piece.Name << ": a line end the target did not write at " << cr << "\n"
        << Printable(text);
  }
}

TEST(TargetOutputEvents, EveryWordOfTheTextIsWrittenByTheTargetsTextEvents) {
  for (const TSourcePiece& piece : kPieces) {
    const std::string text = CompiledPiece(kCapitalsRow, piece, "LAST WORDS");
    // The picture's name is the target's markup, not text.
    std::string words = text;
    constexpr std::string_view kPicture = "[picture.bmp]";
    if (const std::size_t at = words.find(kPicture); at != std::string::npos)
      words.erase(at, kPicture.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
      EXPECT_FALSE(std::islower(static_cast<unsigned char>(words[i])))
          << piece.Name << ": text not written by the target at " << i << ": "
          << words.substr(i, 30) << "\n"
          << text;
      if (::testing::Test::HasFailure()) break;
    }
  }
}

}  // namespace
