/*
 * Tests how command-line words are split and sorted into the run's switch fields. Switches are
 * matched in any case, conditions follow a "#", and target names, ini, project, IPF and RTF names
 * have their own fields; any other word becomes a source file. Each test feeds words one at a time
 * through HandleCommandLineWord and then reads run->Switches, ReporterState or the captured
 * console text. Table-driven tests call Renew between cases so that each word meets an untouched
 * run. Refusals are checked through ExitCodeOf and the console text. Several tests write real
 * files first, because a path that exists is taken as a name even where it looks like a switch.
 */
#include <gtest/gtest.h>
#include <array>
#include <filesystem>

#include <functional>
#include <string>
#include <vector>

#include "compiler/foundation/command_line.h"
#include "compiler/foundation/foundation_run.h"
#include "platform/files.h"
#include "tests/support/compiler_test_run.h"

using namespace skeldon;

namespace {

// Holds one run shared by every step of a test, so words handled later see the fields that earlier
// words set.
class CommandLineTest : public ::testing::Test {
 protected:
  FoundationTestRun run{ConstructedRun(RunFolder::kPrivate)};
  // Handles the words in the order given, as they would arrive from the command line.
  void Words(const std::vector<std::string>& words) {
    for (const std::string& w : words) HandleCommandLineWord(*run, w);
  }
};

// Only spaces separate words: the tab stays inside "b\t". Quotes group a word and then vanish, so
// x"y z"w joins into the single word "xy zw", and an empty quoted pair yields no word at all.
TEST(SplitWordsTest, BlanksQuotesAndRuns) {
  EXPECT_EQ(SplitWords("  a  b\t c "), (std::vector<std::string>{"a", "b\t", "c"}));
  EXPECT_EQ(SplitWords("\"my file.txt\" x\"y z\"w"),
            (std::vector<std::string>{"my file.txt", "xy zw"}));
  // A line of blanks gives an empty list, not a list holding one empty word.
  EXPECT_TRUE(SplitWords("   ").empty());
  EXPECT_EQ(SplitWords("\"\" a"), (std::vector<std::string>{"a"}));
}

// Neither the number of words nor their length is capped: 40 short words plus one word of 300
// bytes come back as 41 words.
TEST(SplitWordsTest, KeepsMoreThanThirtyWordsAndLongWordsWhole) {
  std::string text;
  for (int i = 1; i <= 40; ++i) text += "w" + std::to_string(i) + " ";
  const std::string longWord(300, 'x');
  text += longWord;
  const std::vector<std::string> words = SplitWords(text);
  ASSERT_EQ(words.size(), 41u);
  // Index 30 is the 31st word, the first one past thirty.
  EXPECT_EQ(words[30], "w31");
  EXPECT_EQ(words[40], longWord);
}

// Pairs one command-line word with a predicate that is checked on the run after that word alone
// has been handled.
struct SwitchCase {
  const char* word;
  std::function<bool(const FoundationRun&)> check;
};

// The word asked for this target and no other.
bool OnlyRequested(const FoundationRun& r, const TTargetRow& row) {
  // Passes this run's target request list and the row on to the shared helper.
  return foundation_test::OnlyRequested(r.Switches.TargetRequests, row);
}

TEST_F(CommandLineTest, EachSwitchSetsItsField) {
  const SwitchCase cases[] = {
      {"/DEBUG120",
       [](const FoundationRun& r) {
         // The digits after /DEBUG become the start line, here 120. The plain form leaves
         // main-only off.
         return r.Switches.DebugEcho && r.Switches.DebugStartLine == 120 &&
                !r.Switches.DebugMainOnly;
       }},
      {"/debug", [](const FoundationRun& r) { return r.Switches.DebugStartLine == 1; }},
      {"/debugmain12",
       [](const FoundationRun& r) {
         return r.Switches.DebugMainOnly && r.Switches.DebugStartLine == 12;
       }},
      {"/debugxyz", [](const FoundationRun& r) { return r.Switches.DebugStartLine == 1; }},
      {"/NewIpfc", [](const FoundationRun& r) { return r.Switches.NewIpfCompiler; }},
      {"/count", [](const FoundationRun& r) { return r.Switches.CountLines; }},
      {"/Q", [](const FoundationRun& r) { return r.Switches.QuietSourceErrors; }},
      {"/noframes", [](const FoundationRun& r) { return r.Switches.NoFramesSwitch; }},
      {"/noid", [](const FoundationRun& r) { return r.Switches.NoIdOption; }},
      {"/istext", [](const FoundationRun& r) { return r.Switches.IsTextOption; }},
      {"/isprog", [](const FoundationRun& r) { return r.Switches.IsProgOption; }},
      {"/bigfont", [](const FoundationRun& r) { return r.Switches.FontScale == 1.33; }},
      {"/smallfont", [](const FoundationRun& r) { return r.Switches.FontScale == 0.8; }},
      {"/dots", [](const FoundationRun& r) { return r.Switches.ShowDots; }},
      {"/quit", [](const FoundationRun& r) { return r.Switches.QuitAtEnd; }},
      {"/hold", [](const FoundationRun& r) { return r.Switches.HoldAtEnd; }},
      {"/compare", [](const FoundationRun& r) { return r.Switches.CompareMode; }},
      {"/prepareupload", [](const FoundationRun& r) { return r.Switches.PrepareUploadMode; }},
      {"/fuab",
       [](const FoundationRun& r) {
         // /fu followed by exactly two characters takes them as the footnote start and end marks.
         // With a third character the switch is refused, as
         // MalformedFootnoteSwitchIsReportedAndIgnored shows.
         return r.Switches.FootnoteStartChar == 'a' && r.Switches.FootnoteEndChar == 'b';
       }},
      {"/internal", [](const FoundationRun& r) { return r.Switches.InternalContents; }},
      {"/test_if_here", [](const FoundationRun& r) { return r.Switches.TestIfHere; }},
      {"/fat", [](const FoundationRun& r) { return r.Switches.FatFileNames; }},
      {"/pre", [](const FoundationRun& r) { return r.Switches.PrefixFromSource; }},
      {"/_", [](const FoundationRun& r) { return r.Switches.UnderscoreButtons; }},
      {"#Print",
       [](const FoundationRun& r) {
         // The condition name is stored lower-cased, so "#Print" defines "print".
         return r.Switches.ConditionCount == 1 && r.Switches.ConditionNames[0] == "print";
       }},
      {"HTML",
       [](const FoundationRun& r) {
         // A target name without a slash selects that target alone and also sets TargetOverride.
         // The slash forms below are checked only for the target request.
         return OnlyRequested(r, foundation_test::kHtml) && r.Switches.TargetOverride;
       }},
      {"/html", [](const FoundationRun& r) { return OnlyRequested(r, foundation_test::kHtml); }},
      {"/htmlhelp",
       [](const FoundationRun& r) { return OnlyRequested(r, foundation_test::kHtmlHelp); }},
      {"ipf", [](const FoundationRun& r) { return OnlyRequested(r, foundation_test::kIpf); }},
      {"/WinHelp3",
       [](const FoundationRun& r) { return OnlyRequested(r, foundation_test::kWinHelp3); }},
      {"winhelp4",
       [](const FoundationRun& r) { return OnlyRequested(r, foundation_test::kWinHelp4); }},
      {"/rtftextcc",
       [](const FoundationRun& r) {
         // The "cc" ending selects the RTF text target with color correction; plain "rtftext"
         // below leaves color correction off.
         return OnlyRequested(r, foundation_test::kRtfText) && r.Switches.ColorCorrectionRequested;
       }},
      {"rtftext",
       [](const FoundationRun& r) {
         return OnlyRequested(r, foundation_test::kRtfText) && !r.Switches.ColorCorrectionRequested;
       }},
      {"/htm",
       [](const FoundationRun& r) {
         // A word that is only the start of a target name selects no target. It ends up as a
         // source file, with its slash kept.
         return !r.Switches.TargetOverride &&
                r.Switches.SourceFiles == std::vector<std::string>{"/htm"};
       }},
      {"#",
       [](const FoundationRun& r) {
         // A lone "#" defines no condition; it is counted as a source file instead.
         return r.Switches.ConditionCount == 0 && r.Switches.SourceFiles.size() == 1;
       }},
      {"Notes.Ini.txt",
       [](const FoundationRun& r) {
         // Although it ends in ".txt", this name goes to IniFileName, lower-cased because no such
         // file exists, and it does not join the source list.
         return r.Switches.IniFileName == "notes.ini.txt" && r.Switches.SourceFiles.empty();
       }},
      {"Book.SKJ", [](const FoundationRun& r) { return r.Switches.ProjectFileName == "book.skj"; }},
      {"Help.IPF",
       [](const FoundationRun& r) {
         // A .ipf name turns on IPF reverse input and also becomes the source file name.
         return r.Switches.IpfReverseInput && r.Switches.IpfFileName == "help.ipf" &&
                r.Switches.SourceFileName == "help.ipf";
       }},
      {"Help.Rtf",
       [](const FoundationRun& r) {
         // A .rtf name turns on RTF reverse input and is stored lower-cased.
         return r.Switches.RtfReverseInput && r.Switches.RtfFileName == "help.rtf";
       }},
      {"\"my file.txt\"",
       [](const FoundationRun& r) {
         // The quotes inside the word are removed and the blank within the name is kept.
         return r.Switches.SourceFiles == std::vector<std::string>{"my file.txt"};
       }},
  };
  // The loop renews the run before each word, so no case can pass on a field that an earlier word
  // set.
  for (const SwitchCase& c : cases) {
    run.Renew();
    HandleCommandLineWord(*run, c.word);
    EXPECT_TRUE(c.check(*run)) << c.word;
  }
}

TEST_F(CommandLineTest, MalformedFootnoteSwitchIsReportedAndIgnored) {
  // With three characters after /fu the usage complaint is printed, the footnote mark stays 0 and
  // the word is not taken as a source name either.
  Words({"/fuabc"});
  EXPECT_EQ(run.console->Text, "Wrong usage of parameter /fu[]\n");
  EXPECT_EQ(run->Switches.FootnoteStartChar, 0);
  EXPECT_TRUE(run->Switches.SourceFiles.empty());
}

TEST_F(CommandLineTest, FirstSourceFixesDirectoriesFromItsFileNamePart) {
  struct Case {
    const char* name;
    const char* sourceDir;
    const char* outputDir;
    const char* outputName;
  };
  // outputDir is the source folder plus the file name cut at its first point, so "man.ual.txt"
  // gives "man". A file name without a point gets ".DIR" appended instead, so "sub/manual" gives
  // "sub/manual.DIR".
  const Case cases[] = {
      // Only a point in the file name counts, not one in a folder name.
      {"c:/my.docs/manual.txt", "c:/my.docs", "c:/my.docs/manual", "manual"},
      {"/home/u/v1.2/book.tar.ws", "/home/u/v1.2", "/home/u/v1.2/book", "book"},
      {"./notes.txt", ".", "./notes", "notes"},
      {"sub/manual", "sub", "sub/manual.DIR", "manual.DIR"},
      // A "\\" is a byte of a folder's or a file's name.
      {"back\\slash/man.ual.txt", "back\\slash", "back\\slash/man", "man"},
  };
  for (const Case& c : cases) {
    // The switches are cleared so that each case's name is again the first source file.
    run->Switches = TSwitches{};
    AddSourceFile(*run, c.name);
    // A second source name must not move the folders fixed by the first.
    AddSourceFile(*run, "second.txt");
    EXPECT_EQ(run->Switches.SourceFileName, c.name);
    EXPECT_EQ(run->Switches.SourceDirectory, c.sourceDir) << c.name;
    EXPECT_EQ(run->Switches.OutputDirectory, c.outputDir) << c.name;
    EXPECT_EQ(run->Switches.OutputDirectoryName, c.outputName) << c.name;
    EXPECT_EQ(run->Switches.SourceFiles.size(), 2u);
  }
  // A bare name without a point gets the output folder "manual.DIR" and takes the current
  // directory as its source folder.
  run->Switches = TSwitches{};
  AddSourceFile(*run, "manual");
  EXPECT_EQ(run->Switches.OutputDirectory, "manual.DIR");
  EXPECT_EQ(run->Switches.SourceDirectory, platform::current_directory());
}

TEST_F(CommandLineTest, ExistingPathsAreNamesNeverSwitches) {
  // These are paths of real files whose names resemble switches such as /debug or /fu.
  const std::string project = run.WriteFile("Proj.SKJ", "");
  const std::string debugSource = run.WriteFile("debug/a.txt", "x");
  const std::string fuFile = run.WriteFile("fubar", "x");
  // The "/q" after the two paths still acts as a switch, and the debug path does not set
  // DebugEcho.
  Words({project, debugSource, "/q"});
  EXPECT_EQ(run->Switches.ProjectFileName, project);  // keeps its case
  EXPECT_FALSE(run->Switches.DebugEcho);
  EXPECT_TRUE(run->Switches.QuietSourceErrors);
  EXPECT_EQ(run->Switches.SourceFiles, std::vector<std::string>{debugSource});
  // A folder is a name too, and "/fubar" is no malformed /fu switch when it exists.
  run->Switches = TSwitches{};
  // A folder path goes to the source list too, and nothing at all is printed.
  Words({run.Folder().string(), fuFile});
  EXPECT_EQ(run->Switches.SourceFiles, (std::vector<std::string>{run.Folder().string(), fuFile}));
  EXPECT_EQ(run.console->Text, "");
}

// A bare name (no "/") of a file that is there is that file's name as the disk has it, in UTF-8
// or in other bytes; one that is not there is lower-cased in its ASCII letters only, so that no
// character of it becomes another.
TEST(CommandLineNames, BareNamesReachTheirFileWhateverTheirBytes) {
  // Each existing case's file is written into this folder before its word is handled.
  corvina_test::TempDir dir("skeldon-names", true);
  struct Case {
    std::string word;
    bool exists;
    // Member pointer to the switch field the word should land in, so that one loop checks ini,
    // project, IPF and RTF names alike.
    std::string TSwitches::*field;
    std::string expected;
  };
  // The names that exist keep every byte and their case, whether or not they are UTF-8. The last
  // two do not exist, so only their ASCII letters are lowered and the other bytes stay as they
  // are.
  const Case cases[] = {
      {"h\xC3\xB6he.ini", true, &TSwitches::IniFileName, "h\xC3\xB6he.ini"},
      {"H\xC3\xB6he.INI", true, &TSwitches::IniFileName, "H\xC3\xB6he.INI"},
      {"h\xE9lp.ini", true, &TSwitches::IniFileName, "h\xE9lp.ini"},
      {"\xC3\x9C"
       "ber.skj",
       true, &TSwitches::ProjectFileName,
       "\xC3\x9C"
       "ber.skj"},
      {"B\xC3\xA4nde.IPF", true, &TSwitches::IpfFileName, "B\xC3\xA4nde.IPF"},
      {"\xC3\x84rger.rtf", true, &TSwitches::RtfFileName, "\xC3\x84rger.rtf"},
      {"Guide.ini", true, &TSwitches::IniFileName, "Guide.ini"},
      {"NEU-H\xC3\x96HE.INI", false, &TSwitches::IniFileName, "neu-h\xC3\x96he.ini"},
      {"NEU-\xC9.SKJ", false, &TSwitches::ProjectFileName, "neu-\xC9.skj"},
  };
  for (const Case& c : cases) {
    // The file is written only for existing cases and removed at the end of the loop, so the next
    // case starts without it.
    if (c.exists) corvina_test::WriteFile(dir / c.word, "x\r\n");
    FoundationTestRun r(ProgramStartRun());
    HandleCommandLineWord(*r, c.word);
    EXPECT_EQ(r->Switches.*c.field, c.expected) << c.word;
    if (c.exists) {
      // The stored name must reach the very file that was written, which shows no byte was
      // altered.
      EXPECT_TRUE(platform::file_exists(r->Switches.*c.field)) << c.word;
    }
    std::filesystem::remove(dir / c.word);
  }
}

TEST_F(CommandLineTest, NineteenConditionsFitTheTwentiethStops) {
  // Nineteen conditions are accepted. The twentieth ends the run with exit code 2 and leaves the
  // count at 19.
  for (int i = 1; i <= 19; ++i) HandleCommandLineWord(*run, "#c" + std::to_string(i));
  EXPECT_EQ(run->Switches.ConditionCount, 19);
  EXPECT_EQ(run->Switches.ConditionNames[18], "c19");
  EXPECT_EQ(ExitCodeOf([&] { HandleCommandLineWord(*run, "#c20"); }), 2);
  EXPECT_TRUE(run.ConsoleHas("Too much define parameters\n"));
  EXPECT_EQ(run->Switches.ConditionCount, 19);
  // Room stays for the two target names the compile run appends.
  EXPECT_GE(run->Switches.ConditionNames.size(), 21u);
}

TEST_F(CommandLineTest, OverlongNamesAreRefusedNotCut) {
  // A condition is a field of 30 characters; a name is refused only past the system's limits (a
  // part over 255 bytes, a path over 4,095), in the system's words.
  const std::string deep = std::string(200, 'd') + "/" + std::string(200, 'd') + "/";
  struct Case {
    std::string word;
    const char* said;
  };
  // Every case is one past a limit: 31 condition characters against 30, and name parts over 255
  // bytes, such as 253 letters plus ".ini", which make 257.
  const Case cases[] = {
      {"#" + std::string(31, 'c'), "at most 30 characters"},
      {std::string(253, 'i') + ".ini", "File name too long: "},
      {std::string(252, 'p') + ".skj", "File name too long: "},
      {std::string(253, 'f') + ".ipf", "File name too long: "},
      {std::string(253, 'r') + ".rtf", "File name too long: "},
      {std::string(256, 's'), "File name too long: "},
      {deep + std::string(256, 's') + ".txt", "File name too long: "},
      {"/errors:" + std::string(256, 'e'), "File name too long: "},
  };
  for (const Case& c : cases) {
    run.Renew();
    // Each refusal exits with code 2 and prints its reason, and no field keeps a cut-down name.
    EXPECT_EQ(ExitCodeOf([&] { HandleCommandLineWord(*run, c.word); }), 2) << c.word;
    EXPECT_NE(run.Text().find(c.said), std::string::npos) << run.Text();
    EXPECT_TRUE(run->Switches.SourceFiles.empty());
    EXPECT_TRUE(run->Switches.IniFileName.empty());
  }
  // Up to the limits the name is kept whole, in a long path too.
  for (const std::string& longest : {std::string(255, 's'), deep + std::string(255, 's')}) {
    run.Renew();
    HandleCommandLineWord(*run, longest);
    EXPECT_EQ(run->Switches.SourceFiles, std::vector<std::string>{longest});
  }
}

// The switch is known in any case; the name after it is the user's, written as given, also where
// the folder holds a file or a folder of that name in another case.
TEST_F(CommandLineTest, LogSwitchesKeepTheNameAsWrittenAndCreateThatFile) {
  // Lower-case files and a "Dir" folder beside "dir" exist, so a match that ignored case would hit
  // the wrong file.
  run.WriteFile("msg.txt", "kept");
  run.WriteFile("dir/mylog.txt", "kept too");
  std::filesystem::create_directory(run.Path("Dir"));
  // The switch words mix their case, and the names after the colon are mixed-case too.
  Words({"/MESSAGES:" + run.Path("Msg.TXT"), "/errors:" + run.Path("Dir/MyLog.TXT")});
  EXPECT_EQ(run->ReporterState.MessageFileName, run.Path("Msg.TXT"));
  EXPECT_EQ(run->ReporterState.ErrorFileName, run.Path("Dir/MyLog.TXT"));
  // The flag true marks an error line, which reaches both the message log and the error log.
  run->Reporter.WriteLine("hello", true);
  run->Reporter.CloseLogFiles();
  EXPECT_EQ(corvina_test::ReadFile(run.Path("Msg.TXT")), "hello\r\n");
  EXPECT_EQ(corvina_test::ReadFile(run.Path("Dir/MyLog.TXT")), "hello\r\n");
  // The lower-case files keep their contents, which shows the logs were created under the names as
  // written.
  EXPECT_EQ(corvina_test::ReadFile(run.Path("msg.txt")), "kept");
  EXPECT_EQ(corvina_test::ReadFile(run.Path("dir/mylog.txt")), "kept too");
  EXPECT_FALSE(std::filesystem::exists(run.Path("Dir/mylog.txt")));
}

TEST_F(CommandLineTest, ManyLongSourceWordsAreAllKept) {
  std::vector<std::string> words;
  // 'a' + i % 26 cycles through the letters, and the index at the end keeps each of the 35 words
  // distinct.
  for (int i = 0; i < 35; ++i) words.push_back(std::string(90, 'a' + i % 26) + std::to_string(i));
  Words(words);
  EXPECT_EQ(run->Switches.SourceFiles, words);
}

TEST(CommandLineNames, ExistingAbsolutePathsAreNamesOfTheirOwnKind) {
  corvina_test::TempDir dir("skeldon-test", true);
  const std::filesystem::path base = dir.Path();
  // Folders whose names look like switches or carry another kind's extension.
  for (const char* folder :
       {"html", "debug", "errors:x", "my.ini.d", "old.skj.d", "a.rtf.d", "b.ipf.d"})
    std::filesystem::create_directory(base / folder);
  struct Case {
    std::string word;
    const char* kind;  // "source", "ini", "project"
  };
  const Case cases[] = {
      {(base / "html" / "Book.txt").string(), "source"},
      {(base / "debug" / "book.txt").string(), "source"},
      {(base / "errors:x" / "book.txt").string(), "source"},
      {(base / "my.ini.d" / "book.txt").string(), "source"},
      {(base / "old.skj.d" / "book.txt").string(), "source"},
      {(base / "a.rtf.d" / "book.txt").string(), "source"},
      {(base / "b.ipf.d" / "book.txt").string(), "source"},
      {(base / "html" / "Book.INI").string(), "ini"},
      {(base / "a.rtf.d" / "Notes.Ini.txt").string(), "ini"},
      {(base / "debug" / "Proj.SKJ").string(), "project"},
  };
  for (const Case& c : cases) {
    // Writes the file at the same place relative to dir, so that each word names a file that
    // exists.
    corvina_test::WriteFile(dir / std::filesystem::relative(c.word, base).string(), "x\r\n");
    FoundationTestRun r(ProgramStartRun());
    HandleCommandLineWord(*r, c.word);
    const TSwitches& sw = r->Switches;
    // Sorts the run by the first field that got the word; a word that reached none of these fields
    // counts as "other".
    const std::string kind = !sw.SourceFiles.empty()       ? "source"
                             : !sw.IniFileName.empty()     ? "ini"
                             : !sw.ProjectFileName.empty() ? "project"
                                                           : "other";
    EXPECT_EQ(kind, c.kind) << c.word;
    // No folder name on the path may have turned on a switch.
    EXPECT_FALSE(sw.DebugEcho || sw.TargetOverride || sw.RtfReverseInput || sw.IpfReverseInput)
        << c.word;
    EXPECT_TRUE(r->ReporterState.ErrorFileName.empty()) << c.word;
    if (kind == "source") {
      EXPECT_EQ(sw.SourceFiles.front(), c.word);  // its case kept
    }
    // Nothing may be printed, not even a warning.
    EXPECT_EQ(r.Text(), "") << c.word;
  }
}

}  // namespace
