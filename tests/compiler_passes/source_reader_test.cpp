// The source reader: the WordStar filter, line-end counting, dot lines, .IF conditions and
// the .NR/.HD numbers with their reservations.
#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>
#include <tuple>

#include "compiler/passes/dot_dispatcher.h"
#include "tests/support/compiler_test_support.h"

namespace skeldon {
namespace {

// Every character the reader delivers, until the buffer ends.
std::string ReadAll(CompilerRun& run) {
  std::string chars;
  RewindSource(run);
  PrimeReaderWindow(run);
  while (!SourceEof(run)) {
    ReadSourceChar(run);
    chars.push_back(static_cast<char>(run.Source.NextChar));
  }
  return chars;
}

// The text loaded and the reader at its start, as a pass begins.
void StartReading(TestRun& t, const std::string& text) {
  t.Load(text);
  RewindSource(*t);
  PrimeReaderWindow(*t);
}

// A text of at least `size` bytes made of the pieces and, one time in `runOdds`, a run of up to
// runMax - 1 'x' that carries a scan over a long stretch.
std::string RandomText(std::mt19937& rng, std::size_t size, std::span<const std::string> pieces,
                       unsigned runOdds, unsigned runMax) {
  std::string text;
  while (text.size() < size) {
    if (rng() % runOdds == 0)
      text.append(rng() % runMax, 'x');
    else
      text.append(pieces[rng() % pieces.size()]);
  }
  return text;
}

// What reading leaves behind: the window, the counts and the dot-line mark.
auto ReaderState(TestRun& t) {
  const TSourceBuffer& sb = t->Source;
  return std::tuple(sb.Position, sb.PrevChar, sb.CurChar, sb.NextChar, sb.LineEndCount,
                    t->Reader.DotLineMark, t->Lines.CurrentSourceLine);
}

struct FilterCase {
  const char* name;
  std::string input;
  std::string chars;
  int lineEnds;
};

TEST(SourceReader, WordStarFilter) {
  const FilterCase cases[] = {
      {"soft line end and soft spaces vanish",
       std::string("A\x8d\x0a\xa0\xa0"
                   "B"),
       "AB", 0},
      {"0x12 sequence gives 0x01", std::string("\x1d\x12\x00\x12\x00\x1d", 6), "\x01", 0},
      {"other sequences vanish", std::string("x\x1d\x05\x06\x05\x06\x1dy"), "xy", 0},
      {"sequences in a row vanish",
       std::string("\x1d\x05\x06\x05\x06\x1d\x1d\x07\x08\x07\x08\x1dz"), "z", 0},
      {"ESC keeps the high bit and drops one byte", std::string("\x1b\x84\x1cZ"), "\x84Z", 0},
      {"high bit cleared", std::string("\xe9"), "i", 0},
      {"hard line end drops its line feed", std::string("a\r\nb"), "a\rb", 1},
      {"0x0F is a blank", std::string("\x0f"), " ", 0},
      {"soft space", std::string("\xa0"), "\x1c", 0},
      {"bare line feed ends a line", std::string("a\nb"), "a\rb", 1},
      {"sequence cut by the end of the buffer", std::string("ab\x1d\x05\x06zz"),
       std::string("ab\0", 3), 0},
      {"ESC at the very end", std::string("q\x1b"), std::string("q\0", 2), 0},
  };
  for (const FilterCase& c : cases) {
    TestRun t;
    t->Switches.WordStarInput = true;
    t->Reader.SoftSpaceChar = 0x1C;
    t.Load(c.input);
    EXPECT_EQ(Printable(ReadAll(*t)), Printable(c.chars)) << c.name;
    EXPECT_EQ(t->Source.LineEndCount, c.lineEnds) << c.name;
  }
}

TEST(SourceReader, SoftSpaceAsBlankWithSp) {
  TestRun t;
  t->Switches.WordStarInput = true;
  t->Reader.SoftSpaceChar = 0x1C;
  t->Reader.SoftSpacesAsBlanks = true;
  t.Load(
      "a\xa0"
      "b");
  EXPECT_EQ(ReadAll(*t), "a b");
}

TEST(SourceReader, SoftLineEndsCountOnlySentenceEnds) {
  struct Case {
    const char* text;
    int lineEnds;
  } cases[] = {
      {"word\r\n", 0}, {"end.\r\n", 1}, {"ask?\r\n", 1}, {"x\r\n\r\n", 2}, {"x.\r\n\r\n", 3}};
  for (const Case& c : cases) {
    TestRun t;
    t->Switches.SoftLineEnds = true;
    t.Load(c.text);
    ReadAll(*t);
    EXPECT_EQ(t->Source.LineEndCount, c.lineEnds) << Printable(c.text);
  }
}

TEST(SourceReader, CountsLinesAndDotLineStartsAtBufferStart) {
  TestRun t;
  t.Load(".TI x\r\nsecond\r\nthird");
  RewindSource(*t);
  PrimeReaderWindow(*t);
  ReadSourceChar(*t);
  EXPECT_EQ(t->Source.NextChar, '.');
  EXPECT_EQ(t->Source.CurChar, 0x0D);
  ReadAll(*t);
  EXPECT_EQ(t->Lines.CurrentSourceLine, 3);
}

// Skipping within a line is a shortcut for reading byte by byte: wherever it stops, the window,
// the line count and the dot-line mark are what the reads would have left, for any bytes and
// any stop byte, lines longer and shorter than the scan's steps.
TEST(SourceReader, SkippingWithinALineLeavesWhatReadingLeaves) {
  std::mt19937 rng(11);
  const std::string kBytes[] = {"a",  "b",  ".", "^",    "{",    "\r",  "\n",
                                "\r", "\n", " ", "\x8D", "\x8A", "\x0D"};
  for (int round = 0; round < 200; ++round) {
    const std::size_t size = 1 + rng() % 300;
    const std::string text = RandomText(rng, size, kBytes, 8, 70);
    const int stop = rng() % 3 == 0 ? -1 : static_cast<unsigned char>("^{x."[rng() % 4]);
    TestRun skipping, reading;
    for (TestRun* t : {&skipping, &reading}) StartReading(*t, text);
    while (!SourceEof(*skipping)) {
      if (SkipWithinLine(*skipping, stop) == 0) {
        ReadSourceChar(*skipping);
      } else if (!SourceEof(*skipping)) {
        // It stops at the first line end or stop byte, not before.
        const auto next =
            static_cast<unsigned char>(skipping->Source.Data[skipping->Source.Position]);
        ASSERT_TRUE(next == 0x0D || next == 0x0A || next == stop) << "round " << round;
      }
      while (reading->Source.Position < skipping->Source.Position) ReadSourceChar(*reading);
      ASSERT_EQ(ReaderState(skipping), ReaderState(reading))
          << "round " << round << ", stop " << stop;
    }
  }
}

// Skipping whole lines is the same shortcut for the passes that look only at dot lines and one
// mark: it leaves what the reads leave, counts included, and none of the reads it passes brings
// in the stop byte or the dot of a dot line. It stops only where its description says. Some
// texts are long, and some start with a line-end count near its top, where it stops rising.
TEST(SourceReader, SkippingPlainLinesLeavesWhatReadingLeaves) {
  std::mt19937 rng(5);
  const std::string kPieces[] = {"\r\n",   "\r\n.", "\r\n\r\n", "\r",   "\n",     ".",
                                 "ab",     "end. ", "^",        "{",    " ",      "\r\n^",
                                 "\r\r\n", "\r\n{", "\r\n\n",   "\x8D", {"\0", 1}};
  for (int round = 0; round < 400; ++round) {
    const std::size_t size = 1 + rng() % 400;
    const std::string text = RandomText(rng, size, kPieces, 6, 90);
    const int stops[] = {-1, '^', '{', '.', 0x0D, 0x0A, 0};
    const int stop = stops[rng() % std::size(stops)];
    const bool soft = rng() % 2 == 0, countLines = rng() % 2 == 0;
    const std::string longText =
        rng() % 4 == 0 ? text + RandomText(rng, rng() % 5000, kPieces, 6, 90) : text;
    const auto lineEndCount = static_cast<std::uint8_t>(rng() % 2 == 0 ? 0 : 245 + rng() % 11);
    TestRun skipping, reading;
    for (TestRun* t : {&skipping, &reading}) {
      (*t)->Switches.SoftLineEnds = soft;
      (*t)->Switches.CountLines = countLines;
      StartReading(*t, longText);
      (*t)->Source.LineEndCount = lineEndCount;
    }
    const std::string& data = skipping->Source.Data;
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(data[i]); };
    const std::string where = "round " + std::to_string(round) + ", stop " + std::to_string(stop);
    while (!SourceEof(*skipping)) {
      const std::size_t passed = SkipPlainLines(*skipping, stop);
      while (reading->Source.Position < skipping->Source.Position) {
        ReadSourceChar(*reading);
        const TSourceBuffer& sb = reading->Source;
        ASSERT_FALSE(sb.CurChar == 0x0D && sb.NextChar == '.') << where;
        ASSERT_FALSE(stop >= 0 && sb.NextChar == stop) << where;
      }
      ASSERT_EQ(ReaderState(skipping), ReaderState(reading)) << where;
      const std::size_t at = skipping->Source.Position;
      if (passed > 0 && at < data.size()) {
        // Past the line ends from here: what comes then keeps a skip from passing them.
        std::size_t next = at;
        while (next < data.size() && byteAt(next) == 0x0D)
          next += next + 1 < data.size() && byteAt(next + 1) == 0x0A ? 2 : 1;
        const bool lineEndsKept = stop == 0x0D || stop == 0x0A || next == data.size() ||
                                  byteAt(next) == '.' || byteAt(next) == 0x0A ||
                                  byteAt(next) == stop;
        const bool lineStart = at > 0 && (byteAt(at - 1) == 0x0D || byteAt(at - 1) == 0x0A);
        ASSERT_TRUE(byteAt(at) == 0x0A || byteAt(at) == stop ||
                    (byteAt(at) == 0x0D && lineEndsKept) || (lineStart && byteAt(at) == '.'))
            << where << ", stopped at " << at;
      }
      // The caller's own read, which may bring in anything.
      if (SourceEof(*skipping)) break;
      ReadSourceChar(*skipping);
      ReadSourceChar(*reading);
    }
    EXPECT_EQ(ReaderState(skipping), ReaderState(reading)) << where;
    EXPECT_EQ(skipping.Text(), reading.Text()) << where;
  }
}

// Reading to the line end from anywhere, a line start or the middle of a line, leaves what
// the reads one by one leave, for plain and for WordStar input.
TEST(SourceReader, ReadingToTheLineEndLeavesWhatReadingLeaves) {
  std::mt19937 rng(23);
  const std::string kPieces[] = {"\r\n", "\r", "\n", ".1", "ab", "x. ", "\r\n\r\n", "\xE9"};
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const std::size_t size = 1 + rng() % 200;
    while (text.size() < size) {
      text += kPieces[rng() % std::size(kPieces)];
      if (rng() % 4 == 0) text.append(rng() % 80, 'w');
    }
    TestRun fast, slow;
    for (TestRun* t : {&fast, &slow}) {
      (*t)->Switches.SoftLineEnds = round % 2 == 0;
      (*t)->Switches.WordStarInput = round % 3 == 0;
      StartReading(*t, text);
    }
    while (!SourceEof(*fast)) {
      for (int k = static_cast<int>(rng() % 4); k > 0; --k) {
        ReadSourceChar(*fast);
        ReadSourceChar(*slow);
      }
      ReadToLineEnd(*fast);
      while (!SourceEof(*slow) && slow->Source.NextChar != 0x0D) ReadSourceChar(*slow);
      ASSERT_EQ(ReaderState(fast), ReaderState(slow)) << "round " << round;
      ReadSourceChar(*fast);
      ReadSourceChar(*slow);
    }
  }
}

TEST(SourceReader, DotLineSkipsLeadingBlanksAndStopsAtLineEnd) {
  TestRun t;
  t.Load("XY   keep  inner blanks\r\nnext");
  RewindSource(*t);
  PrimeReaderWindow(*t);
  ReadSourceChar(*t);
  ReadSourceChar(*t);
  ReadDotCommandLine(*t);
  EXPECT_EQ(t->Reader.DotLine, "keep  inner blanks");
  EXPECT_EQ(t->Source.NextChar, 0x0D);
}

TEST(SourceReader, OverlongDotLineStopsTheRun) {
  TestRun t;
  t.Load("XY " + std::string(300, 'a') + "\r\n");
  RewindSource(*t);
  PrimeReaderWindow(*t);
  ReadSourceChar(*t);
  ReadSourceChar(*t);
  try {
    ReadDotCommandLine(*t);
    FAIL() << "no stop";
  } catch (const TerminateRun& stop) {
    EXPECT_EQ(stop.ExitCode, 2);  // the run has not completed
  }
  EXPECT_NE(t.Text().find("dot command exceeds line"), std::string::npos);
  EXPECT_EQ(t->Reader.DotLine.size(), kDotLineMax);
}

TEST(Conditions, EvaluatesOneOperatorAtMost) {
  struct Case {
    const char* condition;
    bool result;
    bool error;
  } cases[] = {
      {"alpha", true, false},
      {"gamma", false, false},
      {"not alpha", false, false},
      {"not gamma", true, false},
      {"alpha and beta", true, false},
      {"alpha und gamma", false, false},
      {"alpha && beta", true, false},
      {"gamma or beta", true, false},
      {"gamma oder delta", false, false},
      {"alpha || gamma", true, false},
      {"", false, true},
      {"alpha xor beta", false, true},
      {"alpha and", false, true},
      {"alpha or", false, true},
      {"\"alpha beta\"", false, false},
      {"alpha beta gamma", false, true},
  };
  for (const Case& c : cases) {
    TestRun t;
    SetConditions(*t, {"alpha", "beta"});
    EXPECT_EQ(EvaluateCondition(*t, c.condition), c.result) << c.condition;
    EXPECT_EQ(t.Text().find("wrong syntax in .IF condition") != std::string::npos, c.error)
        << c.condition;
  }
}

TEST(Conditions, EmptyAndOverlongNamesAreNeverDefined) {
  TestRun t;
  SetConditions(*t, {"alpha"});
  EXPECT_FALSE(IsConditionDefined(*t, ""));
  EXPECT_FALSE(IsConditionDefined(*t, std::string(31, 'a')));
}

TEST(Conditions, NineteenUserNamesLeaveRoomForBothTargetNames) {
  TestRun t("winhelp4");
  std::vector<std::string> names;
  for (int i = 0; i < kMaxUserConditions; ++i) names.push_back("c" + std::to_string(i));
  SetConditionList(*t, names);
  EXPECT_TRUE(IsConditionDefined(*t, "winhelp"));
  EXPECT_TRUE(IsConditionDefined(*t, "winhelp4"));
  EXPECT_TRUE(IsConditionDefined(*t, "c18"));
}

TEST(Conditions, EveryPassReadsTheSameCondition) {
  // The output pass hands the whole line; the name is found with or without a blank.
  for (const char* line : {"IF alpha", "IFalpha", "IF   alpha"}) {
    TestRun t;
    SetConditions(*t, {"alpha"});
    t->Reader.ConditionOn = false;
    t->Reader.DotLine = line;
    EXPECT_TRUE(HandleConditionCommand(*t, "IF", false));
    EXPECT_TRUE(t->Reader.ConditionOn) << line;
    EXPECT_TRUE(t->Reader.IfOpen);
  }
  TestRun t;
  SetConditions(*t, {"alpha"});
  t.Load("IF ALPHA\r\n");
  RewindSource(*t);
  PrimeReaderWindow(*t);
  ReadSourceChar(*t);
  ReadSourceChar(*t);
  EXPECT_TRUE(HandleConditionCommand(*t, "IF", true));
  EXPECT_TRUE(t->Reader.ConditionOn);
}

TEST(Conditions, ElseEndAndErrors) {
  TestRun t;
  CompilerRun& run = *t;
  run.Reader.DotLine = "EL";
  EXPECT_TRUE(HandleConditionCommand(run, "EL", false));
  EXPECT_FALSE(run.Reader.ConditionOn);  // .EL without .IF switches the text off
  EXPECT_TRUE(HandleConditionCommand(run, "EN", false));
  EXPECT_TRUE(run.Reader.ConditionOn);
  EXPECT_NE(t.Text().find(".END located without beginning .IF-condition"), std::string::npos);
  run.Reader.DotLine = "IF x";
  HandleConditionCommand(run, "IF", false);
  HandleConditionCommand(run, "IF", false);
  EXPECT_NE(t.Text().find("last .IF-condition not closed with .END"), std::string::npos);
  EXPECT_FALSE(HandleConditionCommand(run, "TI", false));
}

TEST(Numbers, NrAndHdReadOnlyInHtmlRuns) {
  struct Case {
    const char* target;
    const char* line;
    int pending;
    const char* message;
  } cases[] = {
      {"html", "NR 5", 5, nullptr},
      {"htmlhelp", "NR  17 ", 17, nullptr},
      {"html", "NR x", 0, "number behind .NR missing"},
      {"html", "NR", 0, "number behind .NR missing"},
      {"html", "NR 70000", 0, "number behind .NR too large (at most 65535)"},
      {"winhelp4", "NR 5", 0, nullptr},
      {"ipf", "NR x", 0, nullptr},
  };
  for (const Case& c : cases) {
    TestRun t(c.target);
    t->Reader.DotLine = c.line;
    EXPECT_TRUE(HandleConditionCommand(*t, "NR", false));
    EXPECT_EQ(t->Reader.PendingFileNumber, c.pending) << c.target << " " << c.line;
    if (c.message)
      EXPECT_NE(t.Text().find(c.message), std::string::npos) << c.line;
    else
      EXPECT_EQ(t.Text(), "") << c.line;
  }
}

TEST(Numbers, HeadingReservations) {
  TestRun t;
  CompilerRun& run = *t;
  run.Reader.PrePassRunning = false;
  NumberNextHeading(run);
  NumberNextHeading(run);
  run.Reader.PendingHeadingNumber = 7;  // a first .HD leaves no trace
  run.Reader.PendingHeadingNumber = 10;
  NumberNextHeading(run);
  EXPECT_EQ(run.Numbering.HeadingCounter, 10);
  NumberNextHeading(run);
  EXPECT_EQ(run.Numbering.HeadingCounter, 11);
  run.Reader.PendingHeadingNumber = 12;  // equal to the natural number: accepted, recorded
  NumberNextHeading(run);
  run.Reader.PendingHeadingNumber = 3;  // too low: warning, counter goes on
  NumberNextHeading(run);
  EXPECT_EQ(run.Numbering.HeadingCounter, 13);
  ASSERT_EQ(run.Numbering.ReservationList.size(), 3u);
  const TNumberReservation& a = run.Numbering.ReservationList[0];
  EXPECT_EQ(a.NaturalNumber, 3);
  EXPECT_EQ(a.UsedNumber, 10);
  EXPECT_EQ(a.ReservedValue, 10);
  EXPECT_EQ(a.Kind, TReservationKind::Heading);
  EXPECT_EQ(run.Numbering.ReservationList[1].UsedNumber, 12);
  const TNumberReservation& low = run.Numbering.ReservationList[2];
  EXPECT_EQ(low.NaturalNumber, 13);
  EXPECT_EQ(low.UsedNumber, 13);
  EXPECT_EQ(low.ReservedValue, 3);
  EXPECT_EQ(t.Text(), "Warning: .HD3 value too low\n");
}

TEST(Numbers, PrepassesNeitherWarnNorRecord) {
  TestRun t;
  CompilerRun& run = *t;
  run.Reader.PrePassRunning = true;
  NumberNextHeading(run);
  run.Reader.PendingHeadingNumber = 1;
  NumberNextHeading(run);
  EXPECT_EQ(run.Numbering.HeadingCounter, 2);
  EXPECT_TRUE(run.Numbering.ReservationList.empty());
  EXPECT_EQ(t.Text(), "");
}

TEST(Numbers, FileReservation) {
  TestRun t;
  CompilerRun& run = *t;
  run.Reader.PendingFileNumber = 5;
  NumberNextFile(run);
  EXPECT_EQ(run.Numbering.FileCounter, 5);
  NumberNextFile(run);
  EXPECT_EQ(run.Numbering.FileCounter, 6);
  ASSERT_EQ(run.Numbering.ReservationList.size(), 1u);
  EXPECT_EQ(run.Numbering.ReservationList[0].NaturalNumber, 0);
  EXPECT_EQ(run.Numbering.ReservationList[0].Kind, TReservationKind::File);
}

TEST(Numbers, CountersBeyondTheirTablesStopTheRun) {
  TestRun t;
  CompilerRun& run = *t;
  run.Reader.PendingFileNumber = 40000;  // beyond the signed 16-bit file numbers
  EXPECT_THROW(NumberNextFile(run), TerminateRun);
  EXPECT_NE(t.Text().find("too many output files"), std::string::npos);
  TestRun h;
  h->Numbering.HeadingCounter = 65535;
  EXPECT_THROW(NumberNextHeading(*h), TerminateRun);
  EXPECT_NE(h.Text().find("too many headings"), std::string::npos);
}

// The mark after each character of the text: set from the dot that begins a line up to the
// first character of the next line.
std::string MarksOf(TestRun& m, const std::string& text) {
  CompilerRun& run = *m;
  run.Source.Data.assign(text.begin(), text.end());
  RewindSource(run);
  PrimeReaderWindow(run);
  std::string marks;
  while (!SourceEof(run)) {
    ReadSourceChar(run);
    marks.push_back(run.Reader.DotLineMark ? '1' : '0');
  }
  return marks;
}

TEST(DotLineMark, MarksTheDotLinesOfTheText) {
  struct Case {
    const char* Text;
    bool WordStar;
    const char* Marks;  // one per character read (a CR LF pair is one)
  };
  const Case cases[] = {
      {"ab\r\n.TI x\r\ncd", false,
       "000"
       "11111"
       "1"
       "00"},
      {".1\r\nHead", false,
       "11"
       "1"
       "0000"},  // the first byte starts a line
      {"a.b\r\n\r\n.\r\nx", false,
       "000"
       "0"
       "0"
       "1"
       "1"
       "0"},  // a dot inside a line is none
      {"ab\n.IF x\nc", false,
       "000"
       "11111"
       "1"
       "0"},  // bare line feeds end lines too
      {"a\r\n.SN A\r\nb", true,
       "00"
       "11111"
       "1"
       "0"},  // WordStar input
  };
  for (const Case& c : cases) {
    TestRun m(WholeRun());
    m->Switches.WordStarInput = c.WordStar;
    EXPECT_EQ(MarksOf(m, c.Text), c.Marks) << c.Text;
  }
}

}  // namespace
}  // namespace skeldon
