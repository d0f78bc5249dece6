/*
 * Tests project-file reading: Read sends a file on disk through ReadProjectFile,
 * ReadProjectFileText takes text directly, and HandleCommandLineWord provides the command-line
 * result to compare against. Settings land in run's Switches, Project, ProgramCommands, Graphics
 * and ReporterState. A bad line is counted in Project.LineErrors and reported on the console and
 * in the error file, and reading goes on after it. A file that cannot be opened stops the run with
 * exit code 2, while a read that does not stop the run gives -1 from ExitCodeOf. Tests that check
 * the error file call OpenErrorFile before reading and ErrorFileText after.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "compiler/foundation/command_line.h"
#include "compiler/foundation/foundation_run.h"
#include "compiler/foundation/project_file.h"
#include "platform/files.h"
#include "tests/support/compiler_test_run.h"

using namespace skeldon;

namespace {

class ProjectFileTest : public ::testing::Test {
 protected:
  // Each test gets a run in its own private folder.
  FoundationTestRun run{ConstructedRun(RunFolder::kPrivate)};
  void SetUp() override {
    ::testing::Test::SetUp();
    // The folder of ProgramPath is what the program-folder placeholder of the full file's graphic
    // path expands to.
    run->Switches.ProgramPath = "/opt/corvina/bin/skeldon";
  }
  // Reads a project file the way the main program does.
  int Read(const std::string& path) {
    run->Switches.ProjectFileName = path;
    // ExitCodeOf gives the exit code when the read ends the run, and -1 otherwise.
    return ExitCodeOf([&] { ReadProjectFile(*run); });
  }
  std::string ErrorFileText() {
    // The log files are closed first, so everything reported is on disk before it is read.
    run->Reporter.CloseLogFiles();
    return corvina_test::ReadFile(run.Path("err.txt"));
  }
  void OpenErrorFile() {
    // The error file must be named and opened before the read, or line errors are not written to
    // it.
    run->ReporterState.ErrorFileName = run.Path("err.txt");
    run->Reporter.OpenLogFiles();
  }
};

void ExpectFullProject(const FoundationRun& r) {
  const TSwitches& sw = r.Switches;
  EXPECT_TRUE(sw.ProjectFileRead);
  EXPECT_EQ(sw.SourceFiles, (std::vector<std::string>{"intro.txt", "chapter.txt"}));
  EXPECT_EQ(sw.IniFileName, "x.ini ");  // the comment goes, the blank before it stays
  EXPECT_EQ(r.Project.FtpServerName, "ftp.example.org");
  EXPECT_EQ(r.Project.FtpUserName, "Author");
  EXPECT_EQ(r.Project.FtpPassword, "Secret");
  EXPECT_EQ(r.Project.FtpServerDirectory, "/htdocs/book");
  EXPECT_EQ(r.Project.FtpCommands, "binary");
  // Only the WinHelp 4 target is requested.
  EXPECT_TRUE(foundation_test::OnlyRequested(sw.TargetRequests, foundation_test::kWinHelp4));
  ASSERT_EQ(sw.ConditionCount, 2);
  EXPECT_EQ(sw.ConditionNames[0], "print");
  EXPECT_EQ(sw.ConditionNames[1], "draft");
  EXPECT_TRUE(sw.ShowDots);
  EXPECT_TRUE(sw.QuietSourceErrors);
  const auto& lines = r.ProgramCommands.Lines;
  EXPECT_EQ(lines[kWinHelp3Compiler], "c:\\tools\\hc31");
  EXPECT_EQ(lines[kWinHelp4Compiler], "c:\\tools\\hcrtf");
  EXPECT_EQ(lines[kHtmlHelpCompiler], "C:\\HH\\HHC.EXE");
  EXPECT_EQ(lines[kIpfCompiler], "ipfc.exe /inf");
  EXPECT_EQ(lines[kWinHelp3Viewer], "winhlp");
  EXPECT_EQ(lines[kWinHelp4Viewer], "c:\\win\\winhlp32.exe");
  EXPECT_EQ(lines[kHtmlHelpViewer], "hh");
  EXPECT_EQ(lines[kIpfViewer], "view");
  EXPECT_EQ(r.Project.ConsoleLines, "50");
  EXPECT_TRUE(r.Project.CompileAfterRun);
  EXPECT_TRUE(r.Project.ViewAfterRun);
  // "search graphic files = no" holds even though a graphic path is given.
  EXPECT_FALSE(r.Graphics.SearchGraphicFiles);
  // "[PROJECTDIR]" expands to the current directory and the program-folder placeholder to the
  // folder of ProgramPath; backslashes become "/" and a trailing one is dropped.
  EXPECT_EQ(r.Graphics.GraphicPath, "[PROJECTDIR]\\pics;[SKELDONDIR]\\common\\");
  EXPECT_EQ(r.Graphics.GraphicDirectoryList,
            (std::vector<std::string>{platform::current_directory() + "/pics",
                                      "/opt/corvina/bin/common"}));
  EXPECT_EQ(r.Project.PreFileName, "bk*");
  // A file that uses every key produces no line errors.
  EXPECT_EQ(r.Project.LineErrors, 0);
}

TEST_F(ProjectFileTest, EveryKeyOfAFullProjectFile) {
  EXPECT_EQ(Read(TestDataPath("compiler_core/project/full.skj")), -1);
  ExpectFullProject(*run);
  // A good file prints only the reading banner.
  EXPECT_EQ(run.console->Text, "Reading SKJ file\n");
}

TEST_F(ProjectFileTest, LfOnlyFileReadsLikeCrLf) {
  // A file whose lines end in LF alone must give exactly the same settings.
  EXPECT_EQ(Read(TestDataPath("compiler_core/project/full_lf.skj")), -1);
  ExpectFullProject(*run);
}

TEST_F(ProjectFileTest, LineErrorsAreReportedAndReadingGoesOn) {
  OpenErrorFile();
  EXPECT_EQ(Read(TestDataPath("compiler_core/project/errors.skj")), -1);
  // Each bad line goes to the error file quoted, followed by its reason and an empty line, all
  // with CR LF ends. Keys are lower-cased, and with two blanks before "=" one blank stays in the
  // key, so it no longer matches. An empty key is unknown, and the 31-character value is one over
  // the limit of 30 for "command lines".
  const std::string expected =
      "Error in SKJ file line:\r\n\"no equal sign here\"\r\ncorrect input: function = value!\r\n\r\n"
      "Error in SKJ file line:\r\n\"ini file =\"\r\ncorrect input: function = value!\r\n\r\n"
      "Error in SKJ file line:\r\n\"target = pdf\"\r\nthat's not a correct target format!\r\n\r\n"
      "Error in SKJ file line:\r\n\"Compile  = ja\"\r\nunknown setting \"compile \"!\r\n\r\n"
      "Error in SKJ file line:\r\n\"= x\"\r\nunknown setting \"\"!\r\n\r\n"
      "Error in SKJ file line:\r\n\"mystery = 1\"\r\nunknown setting \"mystery\"!\r\n\r\n"
      "Error in SKJ file line:\r\n\"command lines = 1234567890123456789012345678901\"\r\n"
      "value too long (at most 30 characters)!\r\n\r\n";
  EXPECT_EQ(ErrorFileText(), expected);
  // Seven lines are refused and leave their settings untouched, while the one good source line is
  // kept.
  EXPECT_EQ(run->Project.LineErrors, 7);
  EXPECT_FALSE(run->Project.CompileAfterRun);
  EXPECT_TRUE(run->Project.ConsoleLines.empty());
  EXPECT_FALSE(run->Switches.TargetOverride);
  EXPECT_EQ(run->Switches.SourceFiles, std::vector<std::string>{"a.txt"});
}

TEST_F(ProjectFileTest, MissingSourceIsReportedWithTheLastLineInGerman) {
  // Language 1 selects German messages.
  run->Language = 1;
  OpenErrorFile();
  // With no source file line, the missing-source error is shown together with the last line read,
  // "; the end"; "ja" counts as yes for "view".
  run.WriteFile("p.skj", "compile = no\r\nview=ja\r\n; the end\r\n");
  EXPECT_EQ(Read(run.Path("p.skj")), -1);
  // German texts stay code page 850 bytes in files.
  EXPECT_EQ(ErrorFileText(),
            "Fehler in SKJ-Datei Zeile:\r\n\"; the end\"\r\n"
            "Es mu\xe1 mit \"source file=\" eine Quelldatei angegeben werden!!\r\n\r\n");
  EXPECT_TRUE(run->Project.ViewAfterRun);
  EXPECT_TRUE(run.ConsoleHas("Lese SKJ-Datei...\n"));
}

TEST_F(ProjectFileTest, GermanLineErrorTextInCodePage850) {
  run->Language = 1;
  OpenErrorFile();
  // A source is already given, so only the line error is expected.
  run->Switches.SourceFiles = {"a.txt"};
  run.WriteFile("p.skj", "kein Gleichheitszeichen\r\n");
  Read(run.Path("p.skj"));
  EXPECT_EQ(ErrorFileText(),
            "Fehler in SKJ-Datei Zeile:\r\n\"kein Gleichheitszeichen\"\r\n"
            "richtig w\x84re: \"Funktion = Wert\"!\r\n\r\n");
}

TEST_F(ProjectFileTest, GermanMessagesReachUtf8TerminalAsUtf8) {
  std::string out;
  // Output captured from the console arrives as UTF-8 with LF line ends, unlike the error file's
  // bytes and CR LF ends.
  CaptureConsoleInto(*run, out);
  run->Language = 1;
  // Without a source line, both the bad line and the missing source are reported, each time with
  // the line "kaputt".
  ReadProjectFileText(*run, "kaputt\r\n");
  EXPECT_EQ(out,
            "Fehler in SKJ-Datei Zeile:\n\"kaputt\"\nrichtig w\xC3\xA4re: \"Funktion = Wert\"!\n\n"
            "Fehler in SKJ-Datei Zeile:\n\"kaputt\"\n"
            "Es mu\xC3\x9F mit \"source file=\" eine Quelldatei angegeben werden!!\n\n");
}

TEST_F(ProjectFileTest, DoubledAndClashingKeysLastOneWins) {
  // The ini name from the command line is replaced by the project's lines, and the later of the
  // two wins.
  run->Switches.IniFileName = "cmd.ini";  // from the command line
  run->ReporterState.MessageFileName.clear();
  run.WriteFile("p.skj",
                "ini file = first.ini\r\nini file = second.ini\r\nsource file = a.txt\r\n"
                "ftp user name = one\r\nftp user name = two\r\ntarget = html\r\ntarget = ipf\r\n");
  EXPECT_EQ(Read(run.Path("p.skj")), -1);
  EXPECT_EQ(run->Switches.IniFileName, "second.ini");
  EXPECT_EQ(run->Project.FtpUserName, "two");
  EXPECT_EQ(run->Switches.TargetRequests,
            (std::vector<const TTargetRow*>{&foundation_test::kHtml, &foundation_test::kIpf}));
  EXPECT_EQ(run->Project.LineErrors, 0);
}

TEST_F(ProjectFileTest, CommandLineSettingsStayAndDefaultsAreFilled) {
  // Values set before the read survive, because no project file name is given.
  run->Switches.ShowDots = true;
  run->Switches.FootnoteStartChar = 'a';
  run->ReporterState.MessageFileName = run.Path("m.txt");
  run->Switches.ProjectFileName.clear();
  // With no name, nothing is read or printed, yet the defaults are filled in; the IPF compiler
  // line has no default and stays empty.
  ReadProjectFile(*run);
  EXPECT_TRUE(run->Switches.ShowDots);
  EXPECT_EQ(run->Switches.FootnoteStartChar, 'a');
  EXPECT_EQ(run->ReporterState.MessageFileName, run.Path("m.txt"));
  EXPECT_FALSE(run->Switches.ProjectFileRead);
  EXPECT_EQ(run->Project.PreFileName, "*");
  EXPECT_EQ(run->ProgramCommands.Lines[kWinHelp4Compiler], "HCW.EXE /c /e");
  EXPECT_EQ(run->ProgramCommands.Lines[kIpfViewer], "IVIEW.EXE");
  EXPECT_TRUE(run->ProgramCommands.Lines[kIpfCompiler].empty());
  EXPECT_EQ(run.console->Text, "");
}

TEST_F(ProjectFileTest, GraphicPathAloneSwitchesSearchOn) {
  // A graphic path alone turns searching on; it is split at ";", empty entries are dropped, blanks
  // around entries are kept, and a trailing backslash is removed, giving "pics " and " more".
  run.WriteFile("p.skj", "source file = a.txt\r\ngraphic path = pics ;; more\\ \r\n");
  Read(run.Path("p.skj"));
  EXPECT_TRUE(run->Graphics.SearchGraphicFiles);
  EXPECT_EQ(run->Graphics.GraphicDirectoryList, (std::vector<std::string>{"pics ", " more"}));
}

TEST_F(ProjectFileTest, UnreadableProjectFilesStopWithExitTwo) {
  struct Case {
    std::string path;
    std::string message;
  };
  // A directory named like a project file, to test the "is a directory" message.
  std::filesystem::create_directory(run.Path("folder.skj"));
  const Case cases[] = {
      {run.Path("missing.skj"), "SKJ file " + run.Path("missing.skj") + " not found.\n"},
      {run.Path("folder.skj"), "SKJ file " + run.Path("folder.skj") + " is a directory.\n"},
  };
  for (const Case& c : cases) {
    run.console->Text.clear();
    // A missing file and a directory both stop the run with code 2 and leave ProjectFileRead
    // false.
    EXPECT_EQ(Read(c.path), 2);
    EXPECT_TRUE(run.ConsoleHas(c.message)) << run.console->Text;
    EXPECT_FALSE(run->Switches.ProjectFileRead);
  }
}

TEST_F(ProjectFileTest, EmptyAndBinaryFilesEndNormally) {
  // An empty file still counts as read; the missing source is reported, but the run does not stop.
  EXPECT_EQ(Read(TestDataPath("compiler_core/project/empty.skj")), -1);
  EXPECT_TRUE(run->Switches.ProjectFileRead);
  EXPECT_TRUE(run.ConsoleHas("It's necessary to enter a \"source file=\"!"));
  // Binary content becomes line errors instead of stopping the run.
  EXPECT_EQ(Read(TestDataPath("compiler_core/project/binary.skj")), -1);
  EXPECT_GT(run->Project.LineErrors, 0);
}

TEST_F(ProjectFileTest, OverlongLinesAndValuesAreLineErrors) {
  run->Switches.SourceFiles = {"a.txt"};
  const std::string longValue(200, 'v');
  const std::string longLine = "ftp command = " + std::string(250, 'c');
  run.WriteFile("p.skj", "ftp server name = " + std::string(71, 's') + "\r\n" +
                             "ftp command = " + longValue + "\r\n" + longLine + "\r\n" +
                             "ftp password = ok // " + std::string(300, 'x') + "\r\n");
  Read(run.Path("p.skj"));
  EXPECT_EQ(run->Project.LineErrors, 3);
  EXPECT_TRUE(run.ConsoleHas("value too long (at most 70 characters)!"));
  EXPECT_TRUE(run.ConsoleHas("value too long (at most 199 characters)!"));
  EXPECT_TRUE(run.ConsoleHas("line too long (at most 255 characters)!"));
  EXPECT_TRUE(run->Project.FtpServerName.empty());
  // Refused values leave their fields empty.
  EXPECT_TRUE(run->Project.FtpCommands.empty());
  // A long comment is cut off before the line is measured.
  EXPECT_EQ(run->Project.FtpPassword, "ok ");
}

// A value that names files may be as long as a path on this system: the ini file, a source and
// a graphic path of 800 bytes are taken whole, never cut nor refused; past 4,095 bytes the value
// is a line error. The other values keep their lengths.
TEST_F(ProjectFileTest, PathValuesAreTakenUpToTheLengthOfAPath) {
  std::string deep;
  // Four components of 200 letters, each with its "/", make 804 bytes before the file name.
  for (const char c : {'k', 'l', 'm', 'n'}) deep += "/" + std::string(200, c);
  run->Switches.SourceFiles.clear();
  ReadProjectFileText(*run, "ini file = " + deep + "/m.ini\r\nsource file = " + deep +
                                "/s.txt\r\ngraphic path = " + deep + "/pics\r\n");
  EXPECT_EQ(run->Project.LineErrors, 0) << run.console->Text;
  EXPECT_EQ(run->Switches.IniFileName, deep + "/m.ini");
  EXPECT_EQ(run->Switches.SourceFiles, std::vector<std::string>{deep + "/s.txt"});
  EXPECT_EQ(run->Graphics.GraphicDirectoryList, std::vector<std::string>{deep + "/pics"});
  for (const char* key : {"ini file", "source file", "graphic path"}) {
    // Renew gives a fresh run for each key, so the error count starts again at zero.
    run.Renew();
    run->Switches.SourceFiles = {"a.txt"};
    // "/" plus 4,095 letters is 4,096 bytes, one over the path limit.
    ReadProjectFileText(*run, std::string(key) + " = /" + std::string(4095, 'x') + "\r\n");
    EXPECT_EQ(run->Project.LineErrors, 1) << key;
    EXPECT_TRUE(run.ConsoleHas("value too long (at most 4095 characters)!")) << key;
  }
}

// A line of megabytes (a file that is no project file, or a line end lost) is reported by its
// start: the message stays a message, on the console and in the error file alike.
TEST_F(ProjectFileTest, AHugeLineIsShownByItsStart) {
  run->Switches.SourceFiles = {"a.txt"};
  OpenErrorFile();
  // 4 << 20 is 4,194,304 bytes of 'c' after the key.
  const std::string huge = "ftp command = " + std::string(4 << 20, 'c');
  run.WriteFile("p.skj", huge + "\r\nsource file = a.txt\r\n");
  Read(run.Path("p.skj"));
  EXPECT_EQ(run->Project.LineErrors, 1);
  // The line is shown as its first 255 bytes and "..." inside quotes.
  const std::string shown = "\"" + huge.substr(0, 255) + "...\"";
  EXPECT_TRUE(run.ConsoleHas(shown)) << run.Text().substr(0, 600);
  EXPECT_TRUE(run.ConsoleHas("line too long (at most 255 characters)!"));
  // Both outputs stay under 1000 bytes, so the whole line is never echoed.
  EXPECT_LT(run.Text().size(), 1000u);
  EXPECT_LT(ErrorFileText().size(), 1000u);
}

// A source file that is there is named as the disk has it, and its output folder follows that
// name as it does from the command line; one that is not there is lower-cased in its ASCII
// letters only, and keeps its other characters.
TEST_F(ProjectFileTest, SourceFilesKeepTheNameTheDiskHasThem) {
  corvina_test::TempDir dir("skeldon-project", true);
  // Files with a non-ASCII UTF-8 name, a mixed-case name and a name holding a single high byte.
  corvina_test::WriteFile(dir / "H\xC3\xB6he.txt", ".title x\r\n");
  corvina_test::WriteFile(dir / "Guide.txt", ".title x\r\n");
  corvina_test::WriteFile(dir / "caf\xE9.txt", ".title x\r\n");
  struct Case {
    const char* value;
    std::vector<std::string> sources;
    const char* outputName;
  };
  // Existing files keep the case they have on disk, and the output folder is the first source's
  // name without its extension; for missing files only ASCII letters are lower-cased, so "NEU.TXT"
  // becomes "neu.txt" and the leading non-ASCII bytes of the second name stay.
  const Case cases[] = {
      {"H\xC3\xB6he.txt", {"H\xC3\xB6he.txt"}, "H\xC3\xB6he"},
      {"Guide.txt; caf\xE9.txt", {"Guide.txt", "caf\xE9.txt"}, "Guide"},
      {"NEU.TXT; \xC3\x84RGER.TXT", {"neu.txt", "\xC3\x84rger.txt"}, "neu"},
  };
  for (const Case& c : cases) {
    run.Renew();
    ReadProjectFileText(*run, std::string("source file = ") + c.value + "\r\n");
    EXPECT_EQ(run->Switches.SourceFiles, c.sources) << c.value;
    EXPECT_EQ(run->Switches.OutputDirectoryName, c.outputName) << c.value;
    EXPECT_EQ(run->Project.LineErrors, 0) << c.value;
  }
  // The same name from the command line gives the same output folder.
  run.Renew();
  HandleCommandLineWord(*run, "Guide.txt");
  EXPECT_EQ(run->Switches.OutputDirectoryName, "Guide");
  for (const char* name : {"H\xC3\xB6he.txt", "Guide.txt", "caf\xE9.txt"}) {
    run.Renew();
    ReadProjectFileText(*run, std::string("source file = ") + name + "\r\n");
    // Each name that is on disk resolves to a SourceFileName that exists.
    EXPECT_TRUE(platform::file_exists(run->Switches.SourceFileName)) << name;
  }
}

// A project file is a Windows-side text: "\\" separates in the names its lines give (sources,
// the ini file, a log, the folders of the graphic path). A name the command line gives keeps
// its "\\" as a byte of the name, and so does the folder a word of the graphic path stands for.
TEST_F(ProjectFileTest, ABackslashSeparatesInTheProjectsNamesOnly) {
  struct Case {
    const char* line;    // a project line, or a command-line word after "cmd:"
    const char* source;  // the source file then
    const char* sourceDir;
    const char* outputName;
    const char* ini;
    const char* messages;
  };
  const std::string here = platform::current_directory();
  // Project lines turn "\\" into "/" in the source, the ini file and a messages file given through
  // "parameter = messages:", while command-line words keep it. In "cmd:sub\\manual.txt" there is
  // no separator, so the source folder is the current one and the output name keeps the backslash.
  const Case cases[] = {
      {"source file = sub\\manual.txt", "sub/manual.txt", "sub", "manual", "", ""},
      {"cmd:sub\\manual.txt", "sub\\manual.txt", nullptr, "sub\\manual", "", ""},
      {"cmd:back\\slash/manual.txt", "back\\slash/manual.txt", "back\\slash", "manual", "", ""},
      {"ini file = conf\\m.ini", "", nullptr, "", "conf/m.ini", ""},
      {"cmd:conf\\m.ini", "", nullptr, "", "conf\\m.ini", ""},
      {"parameter = messages:logs\\m.txt", "", nullptr, "", "", "logs/m.txt"},
      {"cmd:/messages:logs\\m.txt", "", nullptr, "", "", "logs\\m.txt"},
  };
  for (const Case& c : cases) {
    run.Renew();
    const std::string line = c.line;
    // A "cmd:" prefix sends the rest of the word to HandleCommandLineWord instead of the project
    // reader.
    if (line.rfind("cmd:", 0) == 0)
      HandleCommandLineWord(*run, line.substr(4));
    else
      ReadProjectFileText(*run, line + "\r\n");
    const TSwitches& sw = run->Switches;
    EXPECT_EQ(sw.SourceFileName, c.source) << c.line;
    // The source folder is checked only where a source is set, and nullptr stands for the current
    // directory.
    if (*c.source != '\0') {
      EXPECT_EQ(sw.SourceDirectory, c.sourceDir ? c.sourceDir : here.c_str()) << c.line;
    }
    EXPECT_EQ(sw.OutputDirectoryName, c.outputName) << c.line;
    EXPECT_EQ(sw.IniFileName, c.ini) << c.line;
    EXPECT_EQ(run->ReporterState.MessageFileName, c.messages) << c.line;
  }
  // The project's folder comes from the disk: its "\\" stays, the project's own separates.
  run.Renew();
  HandleCommandLineWord(*run, "back\\slash/manual.txt");
  // "[PROJECTDIR]" expands to the source's folder "back\\slash", whose backslash stays, while the
  // project's own backslashes separate and the trailing one of "..\\art\\" is dropped.
  ReadProjectFileText(*run, "graphic path = [PROJECTDIR]\\pics;..\\art\\\r\n");
  EXPECT_EQ(run->Graphics.GraphicDirectoryList,
            (std::vector<std::string>{"back\\slash/pics", "../art"}));
}

TEST_F(ProjectFileTest, KeyMatchingByContainmentInTableOrder) {
  struct Case {
    const char* line;
    std::function<bool(const FoundationRun&)> check;
  };
  // A key matches when the line's key contains a table entry, so "My Source Files" sets sources;
  // its names are lower-cased and the later source line adds to them. Three blanks after "=" give
  // "x", five give "  x", and "y" alone is not a yes.
  const Case cases[] = {
      {"My Source Files = A.txt; B.txt",
       [](const FoundationRun& r) {
         return r.Switches.SourceFiles == std::vector<std::string>{"a.txt", "b.txt", "z.txt"};
       }},
      {"winhelp4 compiler program = c:\\bin\\hc",
       [](const FoundationRun& r) {
         return r.ProgramCommands.Lines[kWinHelp4Compiler] == "c:\\bin\\hc";
       }},
      {"server name=   x", [](const FoundationRun& r) { return r.Project.FtpServerName == "x"; }},
      {"server name=     x",
       [](const FoundationRun& r) { return r.Project.FtpServerName == "  x"; }},
      {"compile = Yes", [](const FoundationRun& r) { return r.Project.CompileAfterRun; }},
      {"compile = y", [](const FoundationRun& r) { return !r.Project.CompileAfterRun; }},
  };
  for (const Case& c : cases) {
    run.Renew();
    // Each case adds a source line, so the missing-source error never adds to LineErrors.
    ReadProjectFileText(*run, std::string(c.line) + "\r\nsource file = z.txt\r\n");
    EXPECT_TRUE(c.check(*run)) << c.line;
    EXPECT_EQ(run->Project.LineErrors, 0) << c.line;
  }
}

}  // namespace
