// The formatting run as a whole: names, header, backups, the stop after 50 errors.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "formatter/formatting/dot_commands.h"
#include "tests/support/format_run_fixture.h"
#include "tests/support/ordinary_user.h"

namespace tavrel::testing {
namespace {

class FormattingRunTest : public RunFixture {};

TEST_F(FormattingRunTest, EmptyInputGivesOnlyTheMarginLineAndEndOfFile) {
  EXPECT_EQ(Format("empty.ws", ""), ".RM60\r\n\x1A");
  // The start of the file is reported once with the page counter.
  EXPECT_EQ(notifier_.WithCode(MN_FORMAT_PAGE),
            (std::vector<RecordingNotifier::Entry>{{true, MN_FORMAT_PAGE, 1}}));
}

// The lamp counts the pages there are: a document whose text fills its last page to the foot
// ends on that page, with or without a page break after it; one line more starts a page.
TEST_F(FormattingRunTest, TheLampCountsNoPagePastTheLast) {
  // 13 lines a page: 20 less the top and bottom margins and the header and footer lines.
  const std::string page = ".PL 20\r\n.MT 2\r\n.MB 2\r\n";
  const auto lines = [](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + "\r\n";
    return text;
  };
  std::string broken;
  for (int p = 1; p <= 3; ++p) broken += "page " + std::to_string(p) + "\r\n.PA\r\n";
  struct Case {
    std::string body;
    std::int32_t pages;
  } cases[] = {{lines(13 * 3), 3}, {broken, 3}, {lines(13 * 3 + 1), 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pages);
    notifier_.Clear();
    Format("pages.ws", page + c.body);
    std::int32_t most = 0;
    for (const RecordingNotifier::Entry& e : notifier_.WithCode(MN_FORMAT_PAGE))
      most = std::max(most, e.Value);
    EXPECT_EQ(most, c.pages);
    EXPECT_EQ(FormattedPageCount(run_->Pages), c.pages);
    EXPECT_EQ(run_->Run.StatusPages, c.pages);
  }
}

TEST_F(FormattingRunTest, SettingsIntoHeaderWritesTheNotebookValuesAndUsedFonts) {
  settings_.SettingsIntoHeader = 1;
  const std::string fmt = Format("h.ws", "Text.\r\n");
  const std::string expected =
      "..Current values from the settings notebook\r\n"
      ".LH 10\r\n"
      "..Page layout: Wordstar default\r\n"
      ".PO 8\r\n"
      ".RM60\r\n"
      ".PL 66\r\n.MT 3\r\n.MB 8\r\n.HM 2\r\n.FM 2\r\n"
      "..Default fonts:\r\n.SFC\r\n.SAH\"\r\n"
      "..Line drawing:\r\n.LS 3\r\n.LW 6\r\n"
      "..Tabulator:\r\n.DE 60\r\n"
      "..End settings notebook\r\n"
      "Text.\r\n"
      "..\r\n..Used fonts in this document\r\n"
      ".FD C = Courier New 12\r\n.FD C' = Courier New 12\r\n.FD C\" = Courier New 12\r\n"
      ".FD C& = Courier New 12\r\n"
      "\x1A";
  EXPECT_EQ(fmt, expected) << Readable(fmt);
}

TEST_F(FormattingRunTest, InputCharacterModeFollowsTheName) {
  struct Case {
    const char* name;
    InputReading mode;
  };
  for (const Case& c :
       {Case{"X.TXT", InputReading::kWindows}, Case{"x.skt", InputReading::kWindows},
        Case{"x.ws", InputReading::kWordStar}, Case{"notes.doc", InputReading::kWordStar}}) {
    Format(c.name, "a\r\n");
    EXPECT_EQ(run_->Reader.InputMode, c.mode) << c.name;
  }
}

TEST_F(FormattingRunTest, EmptyConditionFieldStillDefinesTavrel) {
  EXPECT_EQ(Body(Format("c.ws", ".IF TAVREL\r\nyes\r\n.EN\r\n")), "yes\r\n");
  EXPECT_EQ(Body(Format("d.ws", ".IF print\r\nyes\r\n.EL\r\nno\r\n.EN\r\n", "print")), "yes\r\n");
}

// Formatting x.fmt: input and output coincide, so the old file is read from x.$$$, which is
// erased at the end; an older x.$$$ is erased first.
TEST_F(FormattingRunTest, SameInputAndOutputUsesABackup) {
  WriteFileBytes(dir_ / "x.$$$", "stale backup");
  const std::string fmt = Format("x.fmt", "Source text.\r\n");
  EXPECT_EQ(fmt, ".RM60\r\nSource text.\r\n\x1A");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "x.$$$"));
  const std::string backup = (dir_ / "x.$$$").string();
  const std::string output = (dir_ / "x.fmt").string();
  const std::vector<std::string> expected = {"INFO: Deleting file " + backup,
                                             "INFO: Renaming " + output + " to " + backup,
                                             "INFO Par 1: Deleting file " + backup};
  EXPECT_EQ(MessageLines(), expected);
}

// Formatting "Y.FMT" writes "Y.fmt", another file: the document itself is read and stays, no
// backup is made, and an older "Y.fmt" standing beside it is replaced by the new one.
TEST_F(FormattingRunTest, AnInputNamedLikeItsOutputInAnotherCaseIsAnotherFile) {
  for (const bool older : {false, true}) {
    SCOPED_TRACE(older);
    std::filesystem::remove(dir_ / "Y.fmt");
    if (older) WriteFileBytes(dir_ / "Y.fmt", "Older formatted text.\r\n");
    EXPECT_EQ(Format("Y.FMT", "Source text.\r\n"), ".RM60\r\nSource text.\r\n\x1A");
    EXPECT_EQ(ReadFileBytes(dir_ / "Y.FMT"), "Source text.\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "Y.$$$"));
    EXPECT_EQ(MessageLines(), std::vector<std::string>{});
  }
}

// A printer that meets the formatted file under its name with another date than the
// document's takes it for one still being written: the date must be on before the rename.
TEST_F(FormattingRunTest, TheFormattedFileHasTheDocumentsDateWhenItTakesItsName) {
  WriteFileBytes(dir_ / "dated.ws", "Dated text.\r\n");
  const auto old = std::chrono::floor<std::chrono::seconds>(
      std::filesystem::file_time_type::clock::now() - std::chrono::hours(50));
  std::filesystem::last_write_time(dir_ / "dated.ws", old);
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, dir_.c_str(), IN_ATTRIB | IN_MOVED_TO | IN_CLOSE_WRITE), 0);
  run_ = MakeRun();
  FormatFile(*run_, (dir_ / "dated.ws").string());
  // Every event of the run is queued by now; after the rename none may touch "dated.fmt".
  std::vector<std::string> afterRename;
  bool renamed = false;
  alignas(inotify_event) char buffer[1 << 16];
  for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* p = buffer; p < buffer + n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(p);
      const std::string name = e->len ? e->name : "";
      if (renamed && name == "dated.fmt") afterRename.push_back(std::to_string(e->mask));
      if ((e->mask & IN_MOVED_TO) && name == "dated.fmt") renamed = true;
      p += sizeof(inotify_event) + e->len;
    }
  }
  ::close(watch);
  EXPECT_TRUE(renamed);
  EXPECT_TRUE(afterRename.empty()) << "events after the rename (mask): " << afterRename.front();
  const auto seconds = [](std::filesystem::file_time_type t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
  };
  EXPECT_EQ(seconds(std::filesystem::last_write_time(dir_ / "dated.fmt")), seconds(old));
}

// Raw code page 850 letters in a WordStar document lose bit 7 (WordStar's rule, kept) and may
// turn into print controls: the message then says the document looks like plain text and how
// to tell; a control typed as such gets only the error.
TEST_F(FormattingRunTest, ControlsFromLettersAbove127SayTheDocumentLooksLikePlainText) {
  struct Case {
    const char* what;
    std::string text;
    bool hint;
  };
  const std::string hint =
      "INFO: the document looks like plain text: its characters above 127 were read as "
      "WordStar print controls. Give it the extension .txt, or begin it with .IB (IBM character "
      "set) or .WI (Windows character set)";
  for (const Case& c : {Case{"an O umlaut of code page 850", "\x99l und Wasser.\r\nx\r\n", true},
                        Case{"a typed italic control", "\x19open italic.\r\nx\r\n", false}}) {
    SCOPED_TRACE(c.what);
    list_.Clear();
    Format("cp850.ws", c.text);
    const std::vector<std::string> lines = MessageLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ERROR: end of italic print missing"),
              lines.end())
        << ::testing::PrintToString(lines);
    EXPECT_EQ(std::find(lines.begin(), lines.end(), hint) != lines.end(), c.hint);
  }
}

TEST_F(FormattingRunTest, MissingInputIsReportedAndInterrupts) {
  run_ = MakeRun();
  FormatFile(*run_, (dir_ / "missing.ws").string());
  const auto lines = MessageLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("Error while opening file"), std::string::npos) << lines[0];
  EXPECT_TRUE(run_->Run.Stop);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing.fmt"));
}

// A document in a folder the user may not write: the formatted file cannot be made there, and
// the message says why in the system's words.
TEST_F(FormattingRunTest, AFormattedFileThatMayNotBeMadeIsSaidWithTheSystemsCause) {
  const std::filesystem::path locked = dir_ / "locked";
  std::filesystem::create_directory(locked);
  WriteFileBytes(locked / "doc.ws", "Text.\r\n");
  ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
  const std::string said = corvina_test::AsOrdinaryUser({dir_}, [&] {
    run_ = MakeRun();
    FormatFile(*run_, (locked / "doc.ws").string());
    const std::vector<std::string> lines = MessageLines();
    return lines.empty() ? std::string() : lines.front();
  });
  EXPECT_EQ(said, "ERROR: Error while opening file (5) " + (locked / "doc.fmt").string() +
                      ": Permission denied .");
  EXPECT_FALSE(std::filesystem::exists(locked / "doc.fmt"));
}

// Every line opens bold and leaves it open: one error per line end.
std::string UnclosedBoldLines(int n) {
  std::string doc;
  for (int i = 0; i < n; ++i) doc += "\x02x\r\n";
  return doc + "after\r\n";
}

TEST_F(FormattingRunTest, FiftyErrorsDoNotInterrupt) {
  const std::string fmt = Format("e.ws", UnclosedBoldLines(50));
  EXPECT_TRUE(boxes_.Boxes().empty());
  EXPECT_NE(fmt.find("after\r\n"), std::string::npos);
  EXPECT_EQ(run_->Messages.ErrorCount, 50);
}

TEST_F(FormattingRunTest, TheFiftyFirstErrorInterruptsTheRun) {
  const std::string fmt = Format("e.ws", UnclosedBoldLines(60));
  const auto boxes = boxes_.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "More than 50 error messages! Formatting interrupted.");
  EXPECT_EQ(run_->Messages.ErrorCount, 51);
  EXPECT_EQ(fmt.find("after"), std::string::npos);
  // The output written so far stays, closed with its end-of-file mark.
  EXPECT_EQ(fmt.back(), '\x1A');
  const auto lines = MessageLines();
  EXPECT_EQ(lines.back(), "INFO Par 50: Format job interrupted!");
}

TEST_F(FormattingRunTest, NumberMissingStopsTheRun) {
  const std::string fmt = Format("n.ws", ".RM\r\nnever\r\n");
  EXPECT_EQ(MessageLines().front(), "ERROR: Number missing behind dot command .RM !");
  EXPECT_EQ(fmt.find("never"), std::string::npos);
}

// A page length past the 32-bit range is named too large, as long as it is: neither a number
// that is missing nor one that is not above the margins.
TEST_F(FormattingRunTest, APageLengthTooLargeIsSaidAsSuch) {
  for (const char* number : {"99999999999999999999", "2147483648"}) {
    const std::string fmt = Format("n.ws", std::string(".PL ") + number + "\r\nnever\r\n");
    EXPECT_EQ(MessageLines().front(),
              std::string("ERROR: Number behind dot command .PL is too large: ") + number);
    EXPECT_EQ(fmt.find("never"), std::string::npos);
    list_.Clear();
  }
}

TEST_F(FormattingRunTest, UserStopEndsTheRunAtTheNextLine) {
  notifier_.OnSend = [this](int32_t code, int32_t) {
    if (code == MN_FORMAT_PAGE && run_) run_->Messages.UserStop = 1;
  };
  const std::string fmt = Format("u.ws", "one\r\n.PA\r\ntwo\r\nthree\r\nfour\r\n");
  EXPECT_EQ(fmt.find("four"), std::string::npos) << Readable(fmt);
  EXPECT_TRUE(run_->Run.Stop);
}

}  // namespace
}  // namespace tavrel::testing

namespace tavrel::testing {
namespace {

// A contents run formats the ".toc" document into itself through the backup, without the
// header line and without backup messages.
TEST_F(FormattingRunTest, ContentsModeFormatsTheTocInPlace) {
  WriteFileBytes(dir_ / "doc.toc", "Contents line.\r\n");
  run_ = MakeRun();
  run_->Run.ContentsMode = true;
  FormatFile(*run_, (dir_ / "doc.ws").string());
  EXPECT_EQ(ReadFileBytes(dir_ / "doc.toc"), "Contents line.\r\n\x1A");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "doc.$$$"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "doc.fmt"));
  EXPECT_TRUE(list_.Lines().empty());
}

// Pathological inputs finish and lose no text.
TEST_F(FormattingRunTest, HugeLinesAndManyHeadingsFinish) {
  const std::string word(200000, 'x');
  const std::string fmt = Format("p.ws", word + "\r\n" + std::string(50000, ' ') + "end\r\n");
  EXPECT_EQ(static_cast<size_t>(std::count(fmt.begin(), fmt.end(), 'x')), word.size());
  EXPECT_NE(fmt.find("end\r\n"), std::string::npos);

  WriteFileBytes(dir_ / "Headings.ws", "1 Level\r\n1. XXX\r\n");
  std::string doc;
  for (int i = 0; i < 3000; ++i) doc += ".1\r\nHeading\r\n";
  const std::string headings = Format("q.ws", doc);
  EXPECT_NE(headings.find("3000.\xA0Heading\r\n"), std::string::npos);
}

}  // namespace
}  // namespace tavrel::testing

namespace tavrel::testing {
namespace {

// Places where following the rules to the letter would lose or corrupt text; each case shows
// the sound behaviour.
struct MendedCase {
  const char* what;
  std::string document;
  std::string body;     // the formatted text without header and end mark
  std::string message;  // the first message line, or empty for none
};

// Test output names the case instead of dumping its bytes.
void PrintTo(const MendedCase& c, std::ostream* os) { *os << c.what; }

class MendedFaultsTest : public RunFixture, public ::testing::WithParamInterface<MendedCase> {
 protected:
  void TestBody() override {}
};

TEST_P(MendedFaultsTest, KeepsTheText) {
  const MendedCase& c = GetParam();
  EXPECT_EQ(Body(Format("m.ws", c.document)), c.body) << c.what;
  const auto lines = MessageLines();
  EXPECT_EQ(lines.empty() ? std::string() : lines[0], c.message) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MendedFaultsTest,
    ::testing::Values(
        // A CR without LF would have its next character dropped as the LF.
        MendedCase{"cr_only", "one\rtwo\r", "one\r\ntwo\r\n", ""},
        MendedCase{"cr_only_last_char", "one\rX", "one\r\nX", ""},
        // Clearing bit 7 of a queued extended character would turn it into a control code.
        MendedCase{"extended_block",
                   std::string("\x1D\x0A\x01\0\0\0\0\0\x81\x01\x0A\x01\x1D\r\n", 15),
                   "\x1B\x81\x1C\r\n", ""},
        // A bare ".FU" leaves CR as note markers: CR must not start a note.
        MendedCase{"bare_fu", ".FU\r\nText\r\nmore\r\n", ".FU\r\nText\r\nmore\r\n", ""},
        // A line that fits is not broken at the end of the document.
        MendedCase{"fits_at_end", "short last line", "short last line", ""},
        // More than 248 characters of a dot line are not cut silently.
        MendedCase{"long_dot_line", ".." + std::string(300, 'c') + "\r\n",
                   ".." + std::string(246, 'c') + "\r\n",
                   "ERROR: Dot line too long (more than 248 characters), the rest is ignored"},
        // A device is never read as an include (it might never end); it is no file to include,
        // and the message says so.
        MendedCase{"device_include", ".FI /dev/zero\r\nafter\r\n", "after\r\n",
                   "ERROR: /dev/zero is not a file (a device or a pipe) and is not read."}),
    [](const ::testing::TestParamInfo<MendedCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace tavrel::testing

namespace tavrel::testing {
namespace {

// The heading template's Greek numbering (the byte 0xE0, alpha in code page 437) on level 1.
const std::string kGreekTemplate = "1. Level\r\n\x1B\xE0\x1C. HEADING\r\n";

class GreekHeadingTest : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    WriteFileBytes(dir_ / "Headings.ws", kGreekTemplate);
  }
  // Seven headings, the first with an A umlaut of code page 850 (ESC 0x8E FS) beside its number.
  std::string FormatHeadings(std::uint8_t codePage) {
    settings_.CodePage = codePage;
    std::string doc =
        ".1\r\n\x1B\x8E\x1C"
        "ra\r\n";
    for (int i = 2; i <= 7; ++i) doc += ".1\r\nH" + std::to_string(i) + "\r\n";
    return Format("g.ws", doc + "end\r\n");
  }
};

// In code page 850 text the numbers alpha, beta, delta and epsilon are written as code page 437
// characters (ESC c 0x15), y and z as they are, and a blank above 6; in code page 437 text the
// letters are ordinary characters of the text.
TEST_F(GreekHeadingTest, TheNumbersAreWrittenAsCodePage437Letters) {
  struct Case {
    std::uint8_t codePage;
    std::vector<std::string> numbers;  // each followed by ".", the hard space and the title
    std::string ohne;                  // a character that must not be in the file
  };
  const Case cases[] = {
      {1,
       {"\x1B\xE0\x15", "\x1B\xE1\x15", "y", "\x1B\xEB\x15", "\x1B\xEE\x15", "z", " "},
       "\x1B\xE0\x1C"},
      {0, {"\x1B\xE0\x1C", "\x1B\xE1\x1C", "y", "\x1B\xEB\x1C", "\x1B\xEE\x1C", "z", " "}, "\x15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.codePage));
    const std::string fmt = FormatHeadings(c.codePage);
    EXPECT_TRUE(MessageLines().empty());
    const std::string titles[] = {"\x1B\x8E\x1Cra", "H2", "H3", "H4", "H5", "H6", "H7"};
    std::size_t at = 0;
    for (int i = 0; i < 7; ++i) {
      at = fmt.find(c.numbers[i] + ".\xA0" + titles[i] + "\r\n", at);
      ASSERT_NE(at, std::string::npos) << i << ": " << Readable(fmt);
    }
    EXPECT_EQ(fmt.find(c.ohne), std::string::npos) << Readable(fmt);
  }
}

// A code page 437 character read from a document (the contents file, a formatted file
// formatted again) stays one: in running text that is broken into lines, and in a line that
// waits for its page note.
TEST_F(GreekHeadingTest, ACodePage437CharacterReadFromADocumentStaysOne) {
  settings_.CodePage = 1;
  std::string words;
  for (int i = 0; i < 40; ++i) words += "w\x1B\xE0\x15rd \x1B\x8E\x1C ";
  const std::string cases[] = {words + "\r\n", ".MN<>3\r\nText <Note> \x1B\xEB\x15 margin\r\n"};
  for (const std::string& doc : cases) {
    const std::string fmt = Format("r.ws", doc);
    const std::string kept = doc.find(".MN") == 0 ? "\x1B\xEB\x15" : "\x1B\xE0\x15";
    std::size_t count = 0;
    for (std::size_t at = 0; (at = fmt.find(kept, at)) != std::string::npos; ++at) ++count;
    EXPECT_EQ(count, doc.find(".MN") == 0 ? 1u : 40u) << Readable(fmt);
    // Every closer 0x15 is one of those pairs: nothing else of the text became one.
    EXPECT_EQ(std::count(fmt.begin(), fmt.end(), '\x15'), static_cast<long>(count))
        << Readable(fmt);
    if (doc.find(".MN") != 0) {
      // The text is still broken into lines, and the 850 letters stay 850 letters.
      EXPECT_GT(std::count(fmt.begin(), fmt.end(), '\x8D'), 1) << Readable(fmt);
      EXPECT_NE(fmt.find("\x1B\x8E\x1C"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace tavrel::testing
