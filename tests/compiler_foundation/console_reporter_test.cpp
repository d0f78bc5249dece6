/*
 * Tests the reporter through which a compile run writes progress, source errors, messages, usage
 * text and its log files. Each fixture test gets a run whose console records text and key waits
 * and whose sound records beeps. A test sets fields of ReporterState, Switches, Lines, Ini or
 * Language by hand and then calls ShowProgress, ReportSourceError, WriteLine, OpenLogFiles,
 * CloseLogFiles, Terminate or ShowUsage. Calls that end the run are wrapped in ExitCodeOf, which
 * returns the code they end with. Log tests read the files back after CloseLogFiles, and the
 * terminal tests capture the bytes a terminal would receive after code-page conversion.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include <string>
#include <vector>

#include "compiler/foundation/command_line.h"
#include "compiler/foundation/foundation_run.h"
#include "tests/support/compiler_test_run.h"

using namespace skeldon;

namespace {

using Call = platform::RecordingSystem::Call;
using Kind = platform::RecordingSystem::CallKind;

// Holds one run, with a recording console and sound, for each test.
class ReporterTest : public ::testing::Test {
 protected:
  FoundationTestRun run{ConstructedRun(RunFolder::kPrivate)};
};

// With a step of 30 a frame is drawn at counts 0, 30, 60, 90 and 120. Each frame has the next
// spinner character, the count right-aligned in four places and a carriage return, and the 121
// calls leave the counter at 121.
TEST_F(ReporterTest, SpinnerShowsEveryStepWithTurningCharacterAndCount) {
  run->ReporterState.ProgressStep = 30;
  for (int i = 0; i <= 120; ++i) run->Reporter.ShowProgress();
  EXPECT_EQ(run.console->Text, "|   0\r/  30\r\xC4  60\r\\  90\r| 120\r");
  EXPECT_EQ(run->ReporterState.ProgressCounter, 121);
}

// The percentage is the count times 100 over the total, cut down to a whole number: 3 of 9 shows
// 33 and 6 of 9 shows 66. Seven Tick calls with a step of 3 draw at 0, 3 and 6.
TEST_F(ReporterTest, SpinnerPercentageUsesTotal) {
  run->ReporterState.ProgressStep = 3;
  run->ReporterState.ProgressTotal = 9;
  run->ReporterState.ProgressShowPercent = true;
  for (int i = 0; i < 7; ++i) run->Reporter.Tick();
  EXPECT_EQ(run.console->Text, "|   0 ( 0%)\r/   3 (33%)\r\xC4   6 (66%)\r");
}

// The counter passes 32767 to 32768 without turning negative. A five-digit count leaves no blank
// after the spinner character.
TEST_F(ReporterTest, CounterDoesNotWrapPastSixteenBits) {
  run->ReporterState.ProgressStep = 1;
  run->ReporterState.ProgressCounter = 32767;
  run->Reporter.ShowProgress();
  run->Reporter.ShowProgress();
  EXPECT_EQ(run.console->Text, "\\32767\r|32768\r");
  EXPECT_EQ(run->ReporterState.ProgressCounter, 32769);
}

// With the step and the total left at 0, every call draws a frame and the percentage shows 0.
TEST_F(ReporterTest, UnsetStepAndTotalDoNotDivideByZero) {
  run->ReporterState.ProgressShowPercent = true;
  run->Reporter.ShowProgress();
  run->Reporter.ShowProgress();
  EXPECT_EQ(run.console->Text, "|   0 ( 0%)\r/   1 ( 0%)\r");
}

// In dots mode each progress call writes one dot, and a source error first ends the dot line
// before its "Par" line.
TEST_F(ReporterTest, DotsModeWritesDotsAndSourceErrorEndsTheLine) {
  run->Switches.ShowDots = true;
  run->Lines.CurrentSourceLine = 3;
  run->Reporter.ShowProgress();
  run->Reporter.ShowProgress();
  run->Reporter.ReportSourceError("bad thing");
  EXPECT_EQ(run.console->Text, "..\nPar 3: bad thing\n");
}

// On a file or a pipe the progress steps are not written one by one but with the next whole
// line, in the same order. Runs in a child process of its own, whose stdout is a pipe.
TEST(ReporterConsole, ProgressStepsReachAPipeWithTheNextLine) {
  // The threadsafe style runs the child in a fresh copy of the test program, so the pipe and dup2
  // change only the child's stdout.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child's exit code holds two checks as bits: 1 if the steps reached the pipe before any
  // line did, and 2 if the line did not carry both steps ahead of it. Only 0 passes.
  EXPECT_EXIT(
      {
        int ends[2];
        if (::pipe(ends) != 0 || ::dup2(ends[1], STDOUT_FILENO) < 0) ::_exit(10);
        ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
        auto waiting = [&] {
          char bytes[256];
          // The read end is nonblocking, so this returns at once with whatever bytes are waiting.
          const ssize_t n = ::read(ends[0], bytes, sizeof bytes);
          // A read that finds nothing, or fails, gives an empty string.
          return n > 0 ? std::string(bytes, static_cast<std::size_t>(n)) : std::string();
        };
        std::fflush(stdout);  // what the test program had buffered before the child began
        waiting();
        FoundationTestRun run{ConstructedRun()};
        run->Reporter.SetConsole(MakeTerminalConsole());
        run->ReporterState.ProgressStep = 1;
        run->Reporter.ShowProgress();
        run->Reporter.ShowProgress();
        const std::string afterSteps = waiting();
        run->Reporter.WriteLine("done", false);
        const std::string afterLine = waiting();
        ::_exit((afterSteps.empty() ? 0 : 1) | (afterLine == "|   0\r/   1\rdone\n" ? 0 : 2));
      },
      ::testing::ExitedWithCode(0), "");
}

// Debug echo and line counting each stop the drawing, but the counter still rises by one for every
// call.
TEST_F(ReporterTest, DebugAndCountModesShowNothingButStillCount) {
  for (bool debug : {true, false}) {
    run->Switches.DebugEcho = debug;
    run->Switches.CountLines = !debug;
    run->ReporterState.ProgressCounter = 0;
    run->Reporter.ShowProgress();
    EXPECT_EQ(run.console->Text, "");
    EXPECT_EQ(run->ReporterState.ProgressCounter, 1);
  }
}

// A spaced report within five lines of the last message is hidden, yet it still marks the run
// failed and moves LastMessageLine. Because hidden reports move it too, 14, 17 and 22 each lie
// within five of the line before them, while 28 is six past 22 and is shown.
TEST_F(ReporterTest, FollowUpWarningsWithinFiveLinesAreHidden) {
  struct Case {
    int line;
    bool shown;
  };
  const Case cases[] = {{10, true}, {14, false}, {17, false}, {22, false}, {28, true}};
  // -100 puts the first report far from any earlier message.
  run->Lines.LastMessageLine = -100;
  for (const Case& c : cases) {
    run.console->Text.clear();
    run->RunSuccess = true;
    run->Lines.CurrentSourceLine = c.line;
    run->Reporter.ReportSourceError("heading too long", TSourceErrorKind::Spaced);
    EXPECT_EQ(!run.console->Text.empty(), c.shown) << "line " << c.line;
    EXPECT_FALSE(run->RunSuccess) << "every spaced report marks the run";
    EXPECT_EQ(run->Lines.LastMessageLine, c.line);
  }
}

// A quietable report is hidden when quiet is set or the input is WordStar. A hidden report leaves
// RunSuccess true; a shown one clears it.
TEST_F(ReporterTest, UnknownDotCommandReportDependsOnQuietAndWordStarInput) {
  struct Case {
    bool quiet;
    bool wordStar;
    bool shown;
  };
  for (const Case& c :
       {Case{false, false, true}, Case{true, false, false}, Case{false, true, false}}) {
    run.console->Text.clear();
    run->Switches.QuietSourceErrors = c.quiet;
    run->Switches.WordStarInput = c.wordStar;
    run->RunSuccess = true;
    run->Lines.CurrentSourceLine = 5;
    run->Reporter.ReportSourceError("unknown dot command .XY", TSourceErrorKind::Quietable);
    EXPECT_EQ(run.console->Text == "Par 5: unknown dot command .XY\n", c.shown);
    EXPECT_EQ(run.console->Text.empty(), !c.shown);
    // A hidden kind-3 report leaves the run successful.
    EXPECT_EQ(run->RunSuccess, !c.shown);
  }
}

TEST_F(ReporterTest, GermanErrorOnDotCommandLineNamesThatLine) {
  run->Language = 1;
  run->Lines.CurrentSourceLine = 8;
  run->Lines.ErrorLineOffset = 1;
  run->Reporter.ReportSourceError("Fehler bei Punktbefehl BT");
  EXPECT_EQ(run.console->Text, "Abs 7: Fehler bei Punktbefehl BT\n");
}

// In debug mode a source error waits once for a key, after printing the prompt.
TEST_F(ReporterTest, DebugModeWaitsForAKeyAfterASourceError) {
  run->Switches.DebugEcho = true;
  run->Reporter.ReportSourceError("y");
  EXPECT_EQ(run.console->KeyWaits, 1);
  EXPECT_NE(run.console->Text.find("press any key\n"), std::string::npos);
}

// Language 0 and 1 choose the English or the German text. Any other value prints nothing, and
// MessageText then gives an empty string.
TEST_F(ReporterTest, BilingualMessagePicksLanguageAndPrintsNothingForOthers) {
  const std::pair<int, std::string> cases[] = {{0, "press any key\n"},
                                               {1,
                                                "dr\x81"
                                                "cken Sie eine beliebige Taste\n"},
                                               {2, ""}};
  for (const auto& [language, expected] : cases) {
    run.console->Text.clear();
    run->Language = language;
    WriteMessage(*run, MessageId::PressAnyKey, false);
    EXPECT_EQ(run.console->Text, expected);
    // MessageText returns the text without its line end.
    EXPECT_EQ(MessageText(language, MessageId::PressAnyKey),
              expected.substr(0, expected.find('\n')));
  }
}

// The German text is passed as code-page bytes, and with the default capture each of those bytes
// reaches out as its UTF-8 sequence.
TEST_F(ReporterTest, GermanTextReachesUtf8TerminalConverted) {
  std::string out;
  CaptureConsoleInto(*run, out);
  run->Language = 1;
  run->Reporter.WriteLine(
      "dr\x81"
      "cken, Flie\xe1text",
      false);
  run->Reporter.Console().WaitForKey();  // flushes; a test run has no terminal to wait on
  EXPECT_EQ(out,
            "dr\xC3\xBC"
            "cken, Flie\xC3\x9Ftext\n");
}

// A message goes only to the message log, while an error line goes to both logs and to the
// console. The logs end lines in CR LF and the console in LF. WriteText with true starts an error
// line that WriteLine then finishes.
TEST_F(ReporterTest, LogFilesGetMessagesAndErrorsWithCrLf) {
  run->ReporterState.MessageFileName = run.Path("msg.txt");
  run->ReporterState.ErrorFileName = run.Path("err.txt");
  run->Reporter.OpenLogFiles();
  run->Reporter.WriteLine("only a message", false);
  run->Reporter.WriteText("an ", true);
  run->Reporter.WriteLine("error", true);
  run->Reporter.CloseLogFiles();
  EXPECT_EQ(corvina_test::ReadFile(run.Path("msg.txt")), "only a message\r\nan error\r\n");
  EXPECT_EQ(corvina_test::ReadFile(run.Path("err.txt")), "an error\r\n");
  EXPECT_EQ(run.console->Text, "only a message\nan error\n");
}

// Two spellings of one file share one handle, so each line appears in it once, in the order
// written.
TEST_F(ReporterTest, LogFileNamedForBothUsesOneHandleAndWritesEachLineOnce) {
  run->ReporterState.MessageFileName = run.Path("log.txt");
  run->Reporter.OpenLogFiles();
  run->ReporterState.ErrorFileName = run.Path("./log.txt");  // the same file, another spelling
  run.WriteFile("log.txt", "");
  // This second open also clears what the file held, as
  // ReopeningLogFilesEmptiesThemAndKeepsOneHandle shows.
  run->Reporter.OpenLogFiles();  // every meeting of a log switch creates the files again
  run->Reporter.WriteLine("first", true);
  run->Reporter.WriteLine("second", false);
  run->Reporter.CloseLogFiles();
  EXPECT_EQ(corvina_test::ReadFile(run.Path("log.txt")), "first\r\nsecond\r\n");
}

// A log is the file of the name the user wrote: names that differ in their letters' case are two
// logs, each under its own name, and a file of the other case is left as it was.
TEST_F(ReporterTest, LogNamesThatDifferInCaseAreTwoFiles) {
  run.WriteFile("log.txt", "the user's notes");
  run->ReporterState.MessageFileName = run.Path("Log.txt");
  run->ReporterState.ErrorFileName = run.Path("LOG.TXT");
  run->Reporter.OpenLogFiles();
  run->Reporter.WriteLine("an error", true);
  run->Reporter.WriteLine("a message", false);
  run->Reporter.CloseLogFiles();
  // Log.txt gets both lines, because the message log receives errors as well, while LOG.TXT gets
  // only the error.
  EXPECT_EQ(corvina_test::ReadFile(run.Path("Log.txt")), "an error\r\na message\r\n");
  EXPECT_EQ(corvina_test::ReadFile(run.Path("LOG.TXT")), "an error\r\n");
  EXPECT_EQ(corvina_test::ReadFile(run.Path("log.txt")), "the user's notes");
}

// Opening again empties the log: "before" is lost and "after" is written once.
TEST_F(ReporterTest, ReopeningLogFilesEmptiesThemAndKeepsOneHandle) {
  run->ReporterState.MessageFileName = run.Path("msg.txt");
  run->Reporter.OpenLogFiles();
  run->Reporter.WriteLine("before", false);
  run->Reporter.OpenLogFiles();
  run->Reporter.WriteLine("after", false);
  run->Reporter.CloseLogFiles();
  EXPECT_EQ(corvina_test::ReadFile(run.Path("msg.txt")), "after\r\n");
}

TEST_F(ReporterTest, LogFileThatCannotBeCreatedStopsTheRun) {
  run->ReporterState.ErrorFileName = run.Path("no/such/folder/err.txt");
  // An error log in a missing folder makes OpenLogFiles exit with 2 and name the log that failed.
  EXPECT_EQ(ExitCodeOf([&] { run->Reporter.OpenLogFiles(); }), 2);
  EXPECT_TRUE(
      run.ConsoleHas("error writing Error file " + run.Path("no/such/folder/err.txt") + "\n"));
  // A folder where the message file should be.
  run->ReporterState.ErrorFileName.clear();
  run->ReporterState.MessageFileName = run.Folder().string();
  EXPECT_EQ(ExitCodeOf([&] { run->Reporter.OpenLogFiles(); }), 2);
  EXPECT_TRUE(run.ConsoleHas("error writing Message file " + run.Folder().string() + "\n"));
}

// Terminate before RunCompleted is set ends with 2 even when handed Success. It also prints the
// key prompt, waits once and plays the failure beep.
TEST_F(ReporterTest, TerminateBeforeCompletionEndsWithTwoAndFailureSound) {
  run->Ini.BeepOn = true;
  run->RunSuccess = true;
  EXPECT_EQ(
      ExitCodeOf([&] { run->Reporter.Terminate(CompletedOrFailed(*run, ExitCode::Success)); }), 2);
  EXPECT_EQ(run.console->Text, "\npress any key\n");
  EXPECT_EQ(run.console->KeyWaits, 1);
  EXPECT_EQ(run.sound.calls(), (std::vector<Call>{{Kind::beep, 100, 500}}));
}

TEST_F(ReporterTest, TerminateAfterCompletionKeepsCodeAndWaitsAsAsked) {
  struct Case {
    bool projectRead;
    bool quit;
    bool hold;
    bool waits;
  };
  // The passed code is kept once RunCompleted is set. The run waits for a key when /hold is given,
  // or when a project file was read and /quit is absent.
  const Case cases[] = {
      {true, false, false, true},   {true, true, false, false}, {true, true, true, true},
      {false, false, false, false}, {false, false, true, true},
  };
  for (const Case& c : cases) {
    run.console->KeyWaits = 0;
    run->RunCompleted = true;
    run->Switches.ProjectFileRead = c.projectRead;
    run->Switches.QuitAtEnd = c.quit;
    run->Switches.HoldAtEnd = c.hold;
    EXPECT_EQ(ExitCodeOf([&] {
                run->Reporter.Terminate(CompletedOrFailed(*run, ExitCode::UploadServerMissing));
              }),
              22);
    EXPECT_EQ(run.console->KeyWaits, c.waits ? 1 : 0) << c.projectRead << c.quit << c.hold;
  }
}

TEST_F(ReporterTest, CompletedRunWithSourceErrorPlaysFailureSound) {
  run->Ini.BeepOn = true;
  run->RunCompleted = true;
  run->RunSuccess = true;
  // A source error during a completed run makes FinishRun play the failure beep; a clean FinishRun
  // plays four sounds instead.
  run->Reporter.ReportSourceError("y");
  run->Reporter.FinishRun(false);
  EXPECT_EQ(run.sound.calls(), (std::vector<Call>{{Kind::beep, 100, 500}}));
  run.sound.clear();
  // RunSuccess is set again so that the second FinishRun sees a run without errors.
  run->RunSuccess = true;
  run->Reporter.FinishRun(false);
  EXPECT_EQ(run.sound.calls().size(), 4u);
}

TEST_F(ReporterTest, UsageTextIsEnglishWaitsAndEndsWithZero) {
  run->Language = 1;
  run->Ini.BeepOn = true;
  // The usage text is English even with Language 1. It waits for one key, beeps never and exits 0.
  EXPECT_EQ(ExitCodeOf([&] { run->Reporter.ShowUsage(); }), 0);
  std::string expected;
  for (const std::string& line : UsageLines(foundation_test::kTargets)) expected += line + "\n";
  EXPECT_EQ(run.console->Text, expected);
  EXPECT_EQ(run.console->KeyWaits, 1);
  EXPECT_TRUE(run.sound.calls().empty());
  // With TestIfHere set, usage still exits 0 but adds no key wait, so the count stays at 1.
  run->Switches.TestIfHere = true;
  EXPECT_EQ(ExitCodeOf([&] { run->Reporter.ShowUsage(); }), 0);
  EXPECT_EQ(run.console->KeyWaits, 1);
}

TEST_F(ReporterTest, UsageExplanationsStartInColumnTwenty) {
  const std::vector<std::string> lines = UsageLines(foundation_test::kTargets);
  ASSERT_EQ(lines.size(), 23u);
  EXPECT_EQ(lines[0], "SKELDON parameters:");
  EXPECT_EQ(lines[22], "press any key");
  // On the lines listed here the explanation starts at index 19, right after the blank at index
  // 18.
  const int withExplanation[] = {2, 3, 4, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  for (int i : withExplanation) {
    const std::string& line = lines[i];
    ASSERT_GT(line.size(), 20u) << line;
    EXPECT_NE(line[19], ' ') << line;
    EXPECT_EQ(line[18], ' ') << line;
  }
  EXPECT_EQ(lines[12].find_first_not_of(' '), 19u);
}

// The target switches come from the target table, in the order and the lines users know.
TEST_F(ReporterTest, UsageNamesEveryTargetSwitch) {
  // Target switches come two to a line, and the line with the HTML pair also carries its
  // explanation.
  const std::vector<std::string> lines = UsageLines(foundation_test::kTargets);
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[4], "INIFILENAME.INI    if no ini file is entered, SOURCEFILENAME.INI is used");
  EXPECT_EQ(lines[5], "/IPF /WINHELP3");
  EXPECT_EQ(lines[6], "/WINHELP4 /RTFTEXT");
  EXPECT_EQ(lines[7], "/HTML /HTMLHELP    generates other target formats than ini setting");
  EXPECT_EQ(lines[8], "/NOFRAMES          generates HTML files without frames");
}

// Each pair of spellings of one log file must get each line once, in the order written, whichever
// switch comes first. The file keeps the code-page bytes, and the console gets the same text.
TEST(LogFiles, MessagesAndErrorsNamingOneFileWriteEachLineOnceInCodePage850) {
  struct Case {
    const char* messages;  // the word after "/MESSAGES:" (relative to the scratch folder)
    const char* errors;    // the word after "/ERRORS:"
    bool errorsFirst;      // "/ERRORS:" stands before "/MESSAGES:"
  };
  const Case cases[] = {
      {"log.txt", "log.txt", false},
      {"log.txt", "./log.txt", false},
      {"sub/../log.txt", "log.txt", false},
      {"log.txt", "ABSOLUTE", false},  // the absolute path of the same file
      {"./log.txt", "log.txt", true},
      {"log.txt", "ABSOLUTE", true},
  };
  for (const Case& c : cases) {
    // The relative names in the cases resolve inside this run's folder.
    FoundationTestRun r(ProgramStartRun(RunFolder::kCurrent));
    // "sub" has to exist so that "sub/../log.txt" can be resolved.
    std::filesystem::create_directory(r.Path("sub"));
    const std::string errors = std::string(c.errors) == "ABSOLUTE" ? r.Path("log.txt") : c.errors;
    std::vector<std::string> words{std::string("/MESSAGES:") + c.messages, "/ERRORS:" + errors};
    // This gives the cases in which the error log is named before the message log.
    if (c.errorsFirst) std::swap(words[0], words[1]);
    for (const std::string& word : words) HandleCommandLineWord(*r, word);
    r->Language = 1;
    // A message first: a second handle would write the error over it at the file's start.
    r->Reporter.WriteLine(
        "nur Meldung: gr\x94\xe1"
        "er",
        false);
    r->Reporter.WriteLine("Quelldatei w\x84re leer", true);
    r->Reporter.CloseLogFiles();
    EXPECT_EQ(corvina_test::ReadFile(r.Path("log.txt")),
              "nur Meldung: gr\x94\xe1"
              "er\r\nQuelldatei w\x84re leer\r\n")
        << c.messages << " / " << errors;
    // The console side holds the same bytes, each line ending in LF.
    EXPECT_EQ(r.Text(),
              "nur Meldung: gr\x94\xe1"
              "er\nQuelldatei w\x84re leer\n");
  }
}

TEST(TerminalText, Utf8FileNamesStayReadableBesideGermanTexts) {
  struct Case {
    std::string written;  // bytes the system writes: cp850 texts around a UTF-8 file name
    std::string shown;    // what a UTF-8 terminal gets
  };
  // Well-formed UTF-8 runs pass unchanged. Other bytes are taken as code page 850 and converted
  // one at a time, so a lone lead byte or an encoded surrogate turns into one or more characters.
  const Case cases[] = {
      {"Quelldatei \"n\xC3\xB6.txt\" nicht gefunden oder schon ge\x94"
       "ffnet.",
       "Quelldatei \"n\xC3\xB6.txt\" nicht gefunden oder schon ge\xC3\xB6"
       "ffnet."},
      {"/home/\xE2\x82\xAC/\xF0\x9F\x98\x80.txt", "/home/\xE2\x82\xAC/\xF0\x9F\x98\x80.txt"},
      // Code page 850 bytes that are no well-formed UTF-8 are converted one by one.
      {"Flie\xE1text gr\x94\xE1"
       "er \xC4\xC4 \xE1\x81",
       "Flie\xC3\x9Ftext gr\xC3\xB6\xC3\x9F"
       "er \xE2\x94\x80\xE2\x94\x80 \xC3\x9F\xC3\xBC"},
      {"\xC3", "\xE2\x94\x9C"},
      {"\xED\xA0\x80", "\xC3\x9D\xC3\xA1\xC3\x87"},  // a UTF-16 surrogate is no UTF-8
  };
  for (const Case& c : cases) {
    std::string out;
    FoundationTestRun r(ProgramStartRun());
    CaptureConsoleInto(*r, out);
    // The flag false writes the text as a message, not as an error.
    r->Reporter.WriteText(c.written, false);
    EXPECT_EQ(out, c.shown) << c.written;
  }
  // A terminal that takes the code-page bytes gets them unchanged.
  std::string raw;
  FoundationTestRun r(ProgramStartRun());
  CaptureConsoleInto(*r, raw, false);
  r->Reporter.WriteText(cases[0].written, false);
  EXPECT_EQ(raw, cases[0].written);
}

}  // namespace
