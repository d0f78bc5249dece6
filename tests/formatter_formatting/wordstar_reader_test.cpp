// The reader: WordStar decoding, plain text modes, note markers and margin notes.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "formatter/formatting/dot_commands.h"
#include "formatter/formatting/formatted_writer.h"
#include "formatter/formatting/wordstar_reader.h"
#include "platform/text.h"
#include "tests/support/format_run_fixture.h"

namespace tavrel::testing {
namespace {

class ReaderTest : public RunFixture {
 protected:
  // Every character the reader gives for the bytes in the mode.
  std::string Decode(InputReading mode, const std::string& bytes) {
    run_ = MakeRun();
    BuildCharacterClasses(run_->Writer.Classes);
    ResetFileState(*run_);
    run_->Reader.InputMode = mode;
    SetInput(*run_, bytes);
    std::string out;
    for (int guard = 0; guard < 10000; ++guard) {
      const uint8_t c = ReadInputChar(*run_);
      if (run_->Reader.EofRead) break;
      out.push_back(static_cast<char>(c));
    }
    return out;
  }
};

struct DecodeCase {
  const char* what;
  InputReading mode;
  std::string bytes;
  std::string chars;
};

TEST_F(ReaderTest, DecodesEachModeAsItsTableSays) {
  const DecodeCase cases[] = {
      {"bit 7 on word ends is cleared", InputReading::kWordStar, "Wor\xE4 an\xE4", "Word and"},
      {"extended character block, repeat 3", InputReading::kWordStar,
       std::string("a\x1D\x0A\x01\0\0\0\0\0\x84\x03\x0A\x01\x1D"
                   "b",
                   15),
       "a\x84\x84\x84"
       "b"},
      {"extended character block, repeat 0", InputReading::kWordStar,
       std::string("a\x1D\x0A\x01\0\0\0\0\0\x84\x00\x0A\x01\x1D"
                   "b",
                   15),
       "ab"},
      {"a block holding 0x1D is read to its real end", InputReading::kWordStar,
       std::string("a\x1D\x05\x01x\x1Dy\x05\x01\x1D"
                   "b"),
       "ab"},
      {"type 0x12 block gives the marker byte 1", InputReading::kWordStar,
       std::string("a\x1D\x12\x01\x12\x01\x1D"
                   "b"),
       "a\x01"
       "b"},
      {"ESC pair gives the character", InputReading::kWordStar,
       "a\x1B\x94\x1C"
       "b",
       "a\x94"
       "b"},
      {"ESC 0x15 is the section sign 0xAD", InputReading::kWordStar, "\x1B\x15\x1C", "\xAD"},
      {"soft return and soft space", InputReading::kWordStar,
       "a\x8D\x8A\xA0"
       "b",
       "a\xA5\n\x1C"
       "b"},
      {"a bare LF counts as CR LF", InputReading::kWordStar, "a\nb\r\nc", "a\r\nb\r\nc"},
      {"Ctrl-Z ends the input", InputReading::kWordStar,
       "ab\x1A"
       "cd",
       "ab"},
      {"a block at the very end gives nothing more", InputReading::kWordStar,
       std::string("ab\x1D\x05\x01\x05\x01\x1D"), "ab"},
      {"a block cut off by the end of the file", InputReading::kWordStar,
       std::string("ab\x1D\x05\x01xyz"), "ab"},
      {"TAB is one column mark", InputReading::kWindows, "a\tb",
       "a\x1C"
       "b"},
      {"Windows bytes become code page 850", InputReading::kWindows,
       "Gr\xFC\xDF"
       "e",
       "Gr\x81\xE1"
       "e"},
      {"IBM bytes stay, 0x15 becomes 0xAD", InputReading::kIbm, "\x84\x15", "\x84\xAD"},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(Decode(c.mode, c.bytes), c.chars) << c.what;
}

// Windows characters that code page 850 lacks, or whose code page 850 byte the run uses for a
// code of its own, come as plain stand-ins, never as the code page 850 letter of their byte;
// the others as their code page 850 byte.
TEST_F(ReaderTest, WindowsCharactersComeAsThemselvesOrAPlainStandIn) {
  const DecodeCase cases[] = {
      {"quotes, euro, dash", InputReading::kWindows, "Sie \x84Hallo\x93 5 \x80 \x96 \x91x\x92 \x97",
       "Sie \"Hallo\" 5 EUR - 'x' -"},
      {"ellipsis, trade mark, per mille, ligatures", InputReading::kWindows,
       "a\x85 \x99 \x89 \x8C\x9C", "a... TM o/oo OEoe"},
      {"letters with a caron, Y diaeresis", InputReading::kWindows, "\x8A\x9A\x8E\x9E\x9F",
       "SsZzY"},
      {"code page 850 characters the old table missed", InputReading::kWindows, "\xA2\xA7\xA0\x83",
       "\xBD\xF5\xFF\x9F"},
      {"N tilde and the inverted marks are no run codes", InputReading::kWindows, "\xD1\xA1\xBF",
       "N!?"},
      {"a stand-in before a line end", InputReading::kWindows, "\x80\r\n", "EUR\r\n"},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(Decode(c.mode, c.bytes), c.chars) << c.what;

  // Every printable Windows-1252 character: its own code page 850 byte, or ASCII alone, or for
  // the bullet the middle dot of code page 850.
  for (int b = 0x80; b < 0x100; ++b) {
    const char32_t u = platform::to_unicode(platform::CodePage::cp1252, static_cast<uint8_t>(b));
    if (u < 0xA0) continue;  // undefined in Windows-1252
    const std::string got = Decode(InputReading::kWindows, std::string(1, static_cast<char>(b)));
    ASSERT_FALSE(got.empty()) << std::hex << b;
    const auto own = platform::from_unicode(platform::CodePage::cp850, u);
    const bool itself = got.size() == 1 && own && static_cast<uint8_t>(got[0]) == *own;
    const bool plain = std::all_of(got.begin(), got.end(), [](char c) {
      return static_cast<uint8_t>(c) >= 0x20 && static_cast<uint8_t>(c) < 0x7F;
    });
    const bool bullet = b == 0x95 && got == "\xFA";
    EXPECT_TRUE(itself || plain || bullet) << std::hex << b << ": " << unit_test::Shown(got);
    for (uint8_t code : {kSoftLineEnd, kPageNoteMark, kSectionChar})
      EXPECT_EQ(got.find(static_cast<char>(code)), std::string::npos)
          << std::hex << b << " became a code of the run";
  }
}

TEST_F(ReaderTest, PrintControlPrefixAndColumnCharacter) {
  run_ = MakeRun();
  BuildCharacterClasses(run_->Writer.Classes);
  ResetFileState(*run_);
  run_->Reader.InputMode = InputReading::kWindows;
  run_->Reader.ControlPrefix = '^';
  run_->Reader.ColumnChar = '|';
  SetInput(*run_, "^B^1|^");
  std::string out;
  for (int i = 0; i < 10; ++i) {
    const uint8_t c = ReadInputChar(*run_);
    if (run_->Reader.EofRead) break;
    out.push_back(static_cast<char>(c));
  }
  EXPECT_EQ(out, "\x02^1\x1C^");
}

TEST_F(ReaderTest, HighBitWordEndsGiveTheSameTextAsWithout) {
  EXPECT_EQ(Format("a.ws", "Some words here.\r\n"),
            Format("b.ws", "Som\xE5 word\xF3 her\xE5.\r\n"));
}

TEST_F(ReaderTest, AlternateFontLastsToTheLineEnd) {
  const uint8_t normal = settings_.NormalFont, alternate = settings_.AlternateFont;
  Format("a.ws", "\x01x\x01y");  // no line end: the state after the text stays
  EXPECT_TRUE(run_->Dot.AlternateActive);
  EXPECT_EQ(run_->Dot.FontSlots[0], alternate);
  EXPECT_EQ(run_->Dot.AlternateSaved, normal);  // the second ^A changed nothing

  Format("b.ws", "\x01x\r\n");
  EXPECT_FALSE(run_->Dot.AlternateActive);
  EXPECT_EQ(run_->Dot.FontSlots[0], normal);

  Format("c.ws", "\x02\x01x");  // bold slot current: no alternate font
  EXPECT_FALSE(run_->Dot.AlternateActive);
  EXPECT_EQ(run_->Dot.CurrentSlot, 1);
}

// The fonts change only at the font controls: any other character handed to ApplyFontControl
// leaves the font state and itself as they were, in a plain state and in one where every
// control would act (alternate font on, a contents page).
TEST_F(ReaderTest, OnlyTheFontControlsChangeTheFonts) {
  const auto state = [this] {
    const DotState& d = run_->Dot;
    return std::make_tuple(d.FontSlots, d.CurrentSlot, d.AlternateActive, d.AlternateSaved,
                           d.font_used, run_->Reader.Current);
  };
  for (const bool acting : {false, true}) {
    for (int c = 0; c < 256; ++c) {
      if (ControlsFont(static_cast<uint8_t>(c))) continue;
      run_ = MakeRun();
      ResetFileState(*run_);
      if (acting) {
        run_->Reader.Current = kAlternateFont;
        ApplyFontControl(*run_);
        ASSERT_TRUE(run_->Dot.AlternateActive);
        run_->Run.ContentsMode = true;
      }
      run_->Reader.Current = static_cast<uint8_t>(c);
      const auto before = state();
      ApplyFontControl(*run_);
      EXPECT_TRUE(state() == before) << "character " << c << (acting ? ", acting state" : "");
    }
  }
}

TEST_F(ReaderTest, LongMarginNoteKeepsItsFirst39Characters) {
  const std::string note(45, 'n');
  const std::string fmt =
      Format("m.ws", ".MN<>3\r\nText <" + std::string(39, 'a') + "b" + "cccc> end\r\n");
  // 39 characters are kept, the 40th is dropped and the rest is ordinary text.
  EXPECT_NE(fmt.find(std::string(39, 'a') + "Text cccc> end"), std::string::npos) << Readable(fmt);
}

TEST_F(ReaderTest, TwoMarginNotesInOneLineKeepOnlyOne) {
  const std::string fmt = Format("m.ws", ".MN<>3\r\nText <one> and <two> end\r\n");
  const auto lines = MessageLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "INFO: Error: Pagenote \"two\" will be omitted, ");
  EXPECT_EQ(lines[1], "ERROR: because two pagenotes resides in a single line.");
  EXPECT_EQ(Body(fmt), ".MN<>3\r\n.RM64\r\none\xA0Text  and  end\r\n") << Readable(fmt);
}

TEST_F(ReaderTest, MissingNoteMarkersStopTheRun) {
  struct Case {
    const char* doc;
    const char* message;
  };
  const Case cases[] = {
      {".FU[]\r\nText[one[two] end.\r\n", "ERROR: End marker of footnote 1 does not exist"},
      {".FU[]\r\nText] end.\r\n", "ERROR: Begin marker of footnote 1 does not exist"},
  };
  for (const Case& c : cases) {
    list_.Clear();
    Format("n.ws", c.doc);
    const auto lines = MessageLines();
    ASSERT_FALSE(lines.empty()) << c.doc;
    EXPECT_EQ(lines[0], c.message);
    EXPECT_TRUE(run_->Run.Stop);
  }
}

TEST_F(ReaderTest, LineEndTypedInsideANoteDoesNotEndTheNoteLine) {
  Format("n.ws", ".FU[]\r\nText[first\r\nsecond] end.\r\n");
  EXPECT_EQ(ReadFileBytes(dir_ / "n.fun"),
            "\xA0\xA0"
            "1)\xA0"
            "first second\r\n\x1A");
}

// The text after a note is written as it was typed, whatever the note holds: a note whose
// line-end character (the closing guillemet of code page 850) is followed by a point, which
// starts a dot line of the note, used to take the blank after the note along to the next
// word's first letter ("word1K raft").
TEST_F(ReaderTest, TheTextAfterANoteIsWrittenAsTypedWhateverTheNoteHolds) {
  const char* notes[] = {"Note x\xAE.", "Note x\xAE", "Note x\xAE.y", "Note\xAE.PA", "Note."};
  for (const char* note : notes) {
    SCOPED_TRACE(note);
    for (const char* after : {" Kraft und mehr.", "Kraft und mehr."}) {
      Format("n.ws", std::string(".IB\r\n.FU[]\r\nword[") + note + "]" + after + "\r\n");
      const std::string fmt = ReadFileBytes(dir_ / "n.fmt");
      EXPECT_NE(fmt.find(std::string("word\x14\x11"
                                     "1\x14") +
                         after + "\r\n"),
                std::string::npos)
          << Readable(fmt);
    }
  }
}

// The German text is code page 850 like every other message, so it shows a Windows-1252 u
// umlaut and no UTF-8 bytes.
TEST_F(ReaderTest, RightJustifyControlTwiceInALineIsAnError) {
  struct Case {
    std::uint8_t language;
    const char* message;
  };
  const Case cases[] = {
      {0,
       "ERROR: Two \"right justified\" printer chars ^PZ (Dunmoor), ^P@ (Wordstar) not allowed "
       "in a single line"},
      {1,
       "ERROR: Zwei Rechtsb\xFCndig-Steuerzeichen ^PZ (Dunmoor) bzw. ^P@ (Wordstar) in einer "
       "Zeile nicht erlaubt"},
  };
  const char doc[] =
      "a\x00"
      "b\x00"
      "c\r\nd\x00"
      "e\r\n";
  for (const Case& c : cases) {
    settings_.Language = c.language;
    list_.Clear();
    Format("r.ws", std::string(doc, sizeof doc - 1));
    const auto lines = MessageLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], c.message);
  }
}

// Counted or not, the control goes on into the formatted file, where the page engine aligns the
// rest of its line at the right margin: a contents line's page number among them.
TEST_F(ReaderTest, RightJustifyControlReachesTheFormattedFile) {
  const std::string line = std::string("Title one\x00", 10) + "12\r\n";
  EXPECT_EQ(Body(Format("r.ws", ".RM 60\r\n" + line)), ".RM 60\r\n" + line);
}

}  // namespace
}  // namespace tavrel::testing

namespace tavrel::testing {
namespace {

class LongNoteTest : public RunFixture {};

// A long note is broken at the notes line width, and its next lines are indented by the
// width of the note mark.
TEST_F(LongNoteTest, NoteTextIsBrokenInTheNotesFile) {
  Format("n.ws", ".RM 30\r\n.FU[]\r\nText[aaaa bbbb cccc dddd eeee ffff gggg hhhh] end.\r\n");
  const std::string fun = ReadFileBytes(dir_ / "n.fun");
  EXPECT_EQ(fun,
            "\xA0\xA0"
            "1)\xA0"
            "aaaa bbbb cccc dddd eeee \x8D\n\xA0\xA0\xA0\xA0\xA0"
            "ffff gggg hhhh\r\n\x1A")
      << Readable(fun);
}

}  // namespace
}  // namespace tavrel::testing

namespace tavrel::testing {
namespace {

// A note inside a heading: the note's line end is the note's, so the heading keeps its text
// whole, its closing template part (bold off, the line height back) stays in the text and the
// notes file holds the note alone.
class NoteInHeadingTest : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    WriteFileBytes(dir_ / "Headings.ws",
                   "1. Level\r\n\x02"
                   "1. HEADING\x02\r\n.LH8\r\n\r\n");
  }
};

TEST_F(NoteInHeadingTest, TheHeadingKeepsItsTextAndTheNoteIsWrittenAsAnywhere) {
  struct Case {
    const char* after;  // the heading's text after the note
  };
  const Case cases[] = {{" for all, then more"}, {", done"}};
  for (const Case& c : cases) {
    list_.Clear();
    const std::string fmt =
        Format("h.ws", std::string(".FU[]\r\n.1\r\nChapter[Note.]") + c.after + "\r\nText.\r\n");
    EXPECT_EQ(Body(fmt), std::string(".FU[]\r\n\x02"
                                     "1.\xA0"
                                     "Chapter\x14\x11"
                                     "1\x14") +
                             c.after + "\x02\r\n.LH8\r\n\r\nText.\r\n")
        << Readable(fmt);
    EXPECT_EQ(ReadFileBytes(dir_ / "h.fun"),
              "\xA0\xA0"
              "1)\xA0"
              "Note.\r\n\x1A")
        << c.after;
    EXPECT_TRUE(MessageLines().empty()) << c.after << ": " << MessageLines().front();
  }
}

}  // namespace
}  // namespace tavrel::testing
