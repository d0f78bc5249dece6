// Switch defaults, the main unit's start-up, the command-line walk with its banner and usage,
// the graphics directory helpers, the default command lines and the end-of-run sound.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "compiler/foundation/foundation_run.h"
#include "compiler/foundation/switches.h"
#include "platform/files.h"
#include "platform/system.h"
#include "tests/support/compiler_test_run.h"
#include "tests/support/test_support.h"

using namespace skeldon;

using Call = platform::RecordingSystem::Call;
using Kind = platform::RecordingSystem::CallKind;

namespace {

// ResetSwitches is checked against a fully dirtied TSwitches. Each flag is set to the opposite of
// its start value, every container and text is filled, and the numbers are moved off their
// defaults. After the reset each is compared with its start value, and a second group is checked
// to be untouched.
TEST(Switches, ResetSetsEveryStartValue) {
  TSwitches s;
  // Dirty every field first, so that a field the reset forgets shows.
  s.ProjectFileRead = s.IpfReverseInput = s.RtfReverseInput = s.IsTextOption = s.IsProgOption =
      true;
  s.UnderscoreButtons = s.PrefixFromSource = s.QuietSourceErrors = s.TestIfHere = true;
  s.DebugEcho = s.CountLines = s.DebugMainOnly = s.CompareMode = s.PrepareUploadMode = true;
  s.NoFrames = s.NoIdOption = s.NewIpfCompiler = s.FatFileNames = s.InternalContents = true;
  s.TargetOverride = s.ShowDots = s.QuitAtEnd = s.HoldAtEnd = true;
  // WordStarInput and SoftLineEnds start true, so they are dirtied to false, the reverse of the
  // other flags.
  s.WordStarInput = s.SoftLineEnds = false;
  s.SourceFiles = {"a", "b"};
  s.SourceFileName = s.SourceDirectory = s.OutputDirectory = s.OutputDirectoryName = "x";
  s.IniFileName = s.ProjectFileName = s.IpfFileName = s.RtfFileName = s.PageNamePrefix = "x";
  s.TargetRequests = {&foundation_test::kHtml, &foundation_test::kIpf};
  s.ConditionCount = 3;
  // Index 20 is in range because the table holds kMaxConditions entries, which the next test
  // requires to be at least 21. The loop after the reset checks every entry, not only these two.
  s.ConditionNames[0] = s.ConditionNames[20] = "print";
  s.FontScale = 1.33;
  s.ContentsDepth = 2;
  // Fields the reset leaves alone.
  s.NoFramesSwitch = true;
  s.DebugStartLine = 120;
  s.FootnoteStartChar = 'a';
  s.FootnoteEndChar = 'b';
  s.ProgramPath = "/usr/bin/skeldon";
  s.ProgramParameters = {"x.skj"};

  ResetSwitches(s);

  // One combined check covers every flag that must return to false. A failure shows that one of
  // them stayed true, not which one.
  EXPECT_FALSE(s.ProjectFileRead || s.IpfReverseInput || s.RtfReverseInput || s.IsTextOption ||
               s.IsProgOption || s.UnderscoreButtons || s.PrefixFromSource || s.QuietSourceErrors ||
               s.TestIfHere || s.DebugEcho || s.CountLines || s.DebugMainOnly || s.CompareMode ||
               s.PrepareUploadMode || s.NoFrames || s.NoIdOption || s.NewIpfCompiler ||
               s.FatFileNames || s.InternalContents || s.TargetOverride || s.ShowDots ||
               s.QuitAtEnd || s.HoldAtEnd);
  EXPECT_TRUE(s.WordStarInput);
  EXPECT_TRUE(s.SoftLineEnds);
  EXPECT_TRUE(s.SourceFiles.empty());
  // Pointers let a single loop compare all nine text fields with the empty string.
  for (const std::string* text :
       {&s.SourceFileName, &s.SourceDirectory, &s.OutputDirectory, &s.OutputDirectoryName,
        &s.IniFileName, &s.ProjectFileName, &s.IpfFileName, &s.RtfFileName, &s.PageNamePrefix}) {
    EXPECT_EQ(*text, "");
  }
  EXPECT_TRUE(s.TargetRequests.empty());
  EXPECT_EQ(s.ConditionCount, 0);
  for (const std::string& name : s.ConditionNames) EXPECT_EQ(name, "");
  EXPECT_DOUBLE_EQ(s.FontScale, 1.0);
  EXPECT_EQ(s.ContentsDepth, 6);

  EXPECT_TRUE(s.NoFramesSwitch);
  EXPECT_EQ(s.DebugStartLine, 120);
  EXPECT_EQ(s.FootnoteStartChar, 'a');
  EXPECT_EQ(s.FootnoteEndChar, 'b');
  EXPECT_EQ(s.ProgramPath, "/usr/bin/skeldon");
  EXPECT_EQ(s.ProgramParameters, std::vector<std::string>{"x.skj"});
}

// The table must hold the 19 user conditions plus at least two more entries, and its size must be
// exactly kMaxConditions.
TEST(Switches, ConditionTableHasRoomForTheTargetNames) {
  EXPECT_EQ(kMaxUserConditions, 19);
  EXPECT_GE(kMaxConditions, kMaxUserConditions + 2);
  EXPECT_EQ(TSwitches{}.ConditionNames.size(), static_cast<std::size_t>(kMaxConditions));
}

// InitMainUnit must clear the language, the Pascal form and the loaded source. It must also fill
// the empty command block and the character tables. The tables are checked only at a few
// positions, with their bytes as given.
TEST(MainUnit, InitSetsTheStartValues) {
  FoundationRun run;
  run.Language = 1;
  run.MainUnit.PascalForm = true;
  run.ProgramCommands.Lines[kWinHelp4Compiler] = "old";
  run.Source.Loaded = true;
  InitMainUnit(run);
  EXPECT_EQ(run.Language, 0);
  EXPECT_FALSE(run.MainUnit.PascalForm);
  EXPECT_FALSE(run.Source.Loaded);
  // The block starts empty, so every default is filled in.
  EXPECT_EQ(run.ProgramCommands.Lines[kWinHelp4Compiler], "HCW.EXE /c /e");
  EXPECT_EQ(run.FileNames.LowerCaseTable[0x8E], 0x84);
  EXPECT_EQ(run.FileNames.LowerCaseTable['Q'], 'q');
  EXPECT_EQ(run.CharConversion.Tables.OemToAnsi[0x84], 0xE4);
  EXPECT_EQ(run.CharConversion.Tables.AnsiToOem[0xE4], 0x84);
  // Over all 256 byte values, the table is true only for the lower-case letters a, e, i, o, u and
  // y. Upper-case vowels must be false, and the failing value is printed.
  for (int c = 0; c < 256; ++c) {
    const bool vowel = c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y';
    EXPECT_EQ(run.MainUnit.VowelTable[c], vowel) << c;
  }
}

// SetDefaultCommandLines fills only empty lines, so the preset viewer line survives and slots 0
// and 3 stay empty. The three viewer paths are the given Windows directory, a backslash and the
// program name.
TEST(MainUnit, DefaultCommandLinesFillOnlyEmptyLines) {
  TProgramCommands commands;
  commands.Lines[kIpfViewer] = "MYVIEW.EXE";
  SetDefaultCommandLines(commands, "C:\\WINNT");
  const std::array<std::string, kProgramCommandCount> expected = {"",
                                                                  "HCW.EXE /c /e",
                                                                  "HHW.EXE",
                                                                  "",
                                                                  "C:\\WINNT\\WINHLP32.EXE",
                                                                  "C:\\WINNT\\WINHLP32.EXE",
                                                                  "C:\\WINNT\\HH.EXE",
                                                                  "MYVIEW.EXE"};
  EXPECT_EQ(commands.Lines, expected);
  // The Windows directory comes from a buffer of 50 bytes.
  TProgramCommands longDir;
  SetDefaultCommandLines(longDir, std::string(80, 'w'));
  EXPECT_EQ(longDir.Lines[kHtmlHelpViewer], std::string(49, 'w') + "\\HH.EXE");
}

// With no parameters the walk prints the banner line, then the usage text. It then waits for one
// key and exits with code 0.
TEST(CommandLine, NothingNamedShowsBannerAndUsageAndEndsWithZero) {
  FoundationTestRun r(ProgramStartRun());
  EXPECT_EQ(ExitCodeOf([&] { ReadCommandLine(*r); }), 0);
  // The banner must be the very first output, followed directly by a line end.
  EXPECT_EQ(r.Text().substr(0, BannerText().size() + 1), BannerText() + "\n");
  EXPECT_EQ(BannerText().rfind("Skeldon 4.22 (Win95-ME/NT-XP) ", 0), 0u);
  EXPECT_NE(r.Text().find("SKELDON parameters:"), std::string::npos);
  EXPECT_EQ(r.console->KeyWaits, 1);
  // /test_if_here: no key wait.
  FoundationTestRun quick(ProgramStartRun());
  quick->Switches.ProgramParameters = {"/test_if_here"};
  EXPECT_EQ(ExitCodeOf([&] { ReadCommandLine(*quick); }), 0);
  EXPECT_EQ(quick.console->KeyWaits, 0);
}

// /pre may follow the source it refers to. The prefix comes from the first source named, without
// its directory and extension: "docs/MANUAL.WS" gives "MANUAL". The walk then goes on with no
// output, giving -1.
TEST(CommandLine, PreTakesThePrefixFromTheFirstSource) {
  FoundationTestRun r(ProgramStartRun());
  r->Switches.ProgramParameters = {"docs/MANUAL.WS", "/pre", "second.ws"};
  EXPECT_EQ(ExitCodeOf([&] { ReadCommandLine(*r); }), -1) << r.Text();
  EXPECT_EQ(r->Switches.PageNamePrefix, "MANUAL");
  EXPECT_EQ(r.Text(), "");
  FoundationTestRun longName(ProgramStartRun());
  // A 50-letter base name is cut to its first 40 letters for the prefix.
  longName->Switches.ProgramParameters = {"/pre", std::string(50, 'n') + ".ws"};
  ReadCommandLine(*longName);
  EXPECT_EQ(longName->Switches.PageNamePrefix, std::string(40, 'n'));
  FoundationTestRun without(ProgramStartRun());
  // Without /pre the prefix stays empty even though a source is named.
  without->Switches.ProgramParameters = {"manual.ws"};
  ReadCommandLine(*without);
  EXPECT_EQ(without->Switches.PageNamePrefix, "");
}

TEST(CommandLine, AProjectOrAConversionIsEnoughToGoOn) {
  // A single project file, or a single .rtf or .ipf file to convert, is enough for the walk to go
  // on silently, with no banner or usage.
  for (const char* word : {"book.skj", "help.rtf", "help.ipf"}) {
    FoundationTestRun r(ProgramStartRun());
    r->Switches.ProgramParameters = {word};
    EXPECT_EQ(ExitCodeOf([&] { ReadCommandLine(*r); }), -1) << word;
    EXPECT_EQ(r.Text(), "") << word;
  }
}

// AddGraphicDirectory drops a trailing slash but keeps a lone "/" as it is. The string form of
// GetProgramDirectory cuts at the last '/' only, so a backslash stays part of a name. A bare name
// gives "".
TEST(GraphicDirectories, AddAndProgramDirectory) {
  TGraphicDirectories dirs;
  AddGraphicDirectory(dirs, "C:/pics/");
  AddGraphicDirectory(dirs, "C:/more");
  AddGraphicDirectory(dirs, "/home/u/pics/");
  AddGraphicDirectory(dirs, "/");
  EXPECT_EQ(dirs.GraphicDirectoryList,
            (std::vector<std::string>{"C:/pics", "C:/more", "/home/u/pics", "/"}));
  EXPECT_EQ(GetProgramDirectory("/opt/back\\slash/skeldon"), "/opt/back\\slash");
  EXPECT_EQ(GetProgramDirectory("/usr/local/bin/skeldon"), "/usr/local/bin");
  EXPECT_EQ(GetProgramDirectory("skeldon"), "");
  // The run form reads Switches.ProgramPath; a path that does not exist on disk is still cut at
  // its last slash.
  FoundationTestRun r(ProgramStartRun());
  r->Switches.ProgramPath = "/opt/corvina/skeldon";
  EXPECT_EQ(GetProgramDirectory(*r), "/opt/corvina");
}

// [SKELDONDIR] is the folder the program file is in: started through the launcher in bin/, a
// link to it, or by its bare name from the PATH, as the installed suite starts it.
TEST(GraphicDirectories, TheProgramDirectoryIsWhereTheProgramFileIs) {
  // A program file is made inside a suite folder, with a relative link to it in bin. Both paths
  // must give the canonical folder of the real file, and a bare name must give
  // platform::program_directory().
  corvina_test::TempDir dir("program-directory");
  const std::filesystem::path program = dir.Path() / "suite" / "Tavrel" / "skeldon";
  std::filesystem::create_directories(program.parent_path());
  std::filesystem::create_directories(dir.Path() / "bin");
  corvina_test::WriteFile(program, "");
  std::filesystem::create_symlink("../suite/Tavrel/skeldon", dir.Path() / "bin" / "skeldon");
  // canonical also resolves links inside the temporary directory itself, so the expected folder is
  // fully resolved, as the result must be.
  const std::string real = std::filesystem::canonical(program.parent_path()).string();
  const struct {
    std::string path;
    std::string directory;
  } cases[] = {{program.string(), real},
               {(dir.Path() / "bin" / "skeldon").string(), real},
               {"skeldon", platform::program_directory()}};
  for (const auto& c : cases) {
    FoundationTestRun r(ProgramStartRun());
    r->Switches.ProgramPath = c.path;
    EXPECT_EQ(GetProgramDirectory(*r), c.directory) << c.path;
  }
}

// Beep becomes the ini's BeepOn, Nt the NT-family flag and RunSuccess the run's result. Completed
// is passed to PlayEndSound, and Calls is the exact sequence of sound calls the case expects.
struct SoundCase {
  const char* Name;
  bool Beep;
  bool Nt;
  bool Completed;
  bool RunSuccess;
  std::vector<Call> Calls;
};

// Test output names the case instead of dumping its bytes.
void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.Name; }

class EndSound : public ::testing::TestWithParam<SoundCase> {};

// Each entry is a frequency and a duration. Success plays four tones of rising frequency; failure
// plays one longer, lower tone.
const std::vector<Call> kSuccessTones = {
    {Kind::beep, 523, 90}, {Kind::beep, 659, 60}, {Kind::beep, 784, 60}, {Kind::beep, 1047, 60}};
const std::vector<Call> kFailureTone = {{Kind::beep, 100, 500}};

// Each case sets only PlayEndSound's inputs on a fresh run and compares every recorded sound call,
// in order.
TEST_P(EndSound, PlaysTheTonesOfTheOutcome) {
  const SoundCase& c = GetParam();
  FoundationTestRun r(ProgramStartRun());
  r->Ini.BeepOn = c.Beep;
  r->MainUnit.WindowsNtFamily = c.Nt;
  r->RunSuccess = c.RunSuccess;
  PlayEndSound(*r, c.Completed);
  EXPECT_EQ(r.sound.calls(), c.Calls);
}

// Success needs both a completed run and RunSuccess; either one false gives the failure tone, and
// BeepOff records no call. Outside the NT family a message beep is used instead, with argument 0
// on success and 0x40 on failure.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, EndSound,
    ::testing::Values(
        SoundCase{"Success", true, true, true, true, kSuccessTones},
        SoundCase{"SourceErrorInCompletedRun", true, true, true, false, kFailureTone},
        SoundCase{"Stopped", true, true, false, true, kFailureTone},
        SoundCase{"BeepOff", false, true, true, true, {}},
        SoundCase{"NineXSuccess", true, false, true, true, {{Kind::message_beep, 0, 0}}},
        SoundCase{"NineXFailure", true, false, false, false, {{Kind::message_beep, 0x40, 0}}}),
    [](const ::testing::TestParamInfo<SoundCase>& info) { return info.param.Name; });

// Terminate with CompletedOrFailed for IniFileFaulty exits with code 2. It plays the failure tone
// although RunSuccess is true, because RunCompleted was never set. FinishRun on a completed,
// successful run plays the success tones.
TEST(EndSound, TheReporterPlaysItAtTheEndOfTheRun) {
  FoundationTestRun stopped(ProgramStartRun());
  stopped->Ini.BeepOn = true;
  stopped->RunSuccess = true;
  EXPECT_EQ(ExitCodeOf([&] {
              stopped->Reporter.Terminate(CompletedOrFailed(*stopped, ExitCode::IniFileFaulty));
            }),
            2);
  EXPECT_EQ(stopped.sound.calls(), kFailureTone);

  FoundationTestRun finished(ProgramStartRun());
  finished->Ini.BeepOn = true;
  finished->RunSuccess = true;
  finished->RunCompleted = true;
  finished->Reporter.FinishRun(false);
  EXPECT_EQ(finished.sound.calls(), kSuccessTones);
}

}  // namespace
