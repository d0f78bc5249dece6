#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

#include "compiler/foundation/ini_file.h"
#include "compiler/passes/compiler_run.h"
#include "compiler/program/main_program.h"
#include "compiler/writers/target_table.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/staged_files.h"
#include "platform/text.h"
#include "tests/support/compiler_test_run.h"

using namespace skeldon;

namespace {

std::string Ini(const std::string& name) { return TestDataPath("compiler_core/ini/" + name); }

class CompilerMainTest : public ::testing::Test {
 protected:
  TestRun run{ConstructedRun(RunFolder::kPrivate)};
  int Run(std::vector<std::string> words) {
    words.insert(words.begin(), "/opt/corvina/bin/skeldon");
    return RunCompiler(words, *run);
  }
};

TEST_F(CompilerMainTest, NoWordsShowBannerAndUsageAndEndWithZero) {
  EXPECT_EQ(Run({}), 0);
  std::string usage;
  for (const std::string& line : UsageLines(kTargetTable)) usage += line + "\n";
  EXPECT_EQ(run.console->Text, BannerText() + "\n" + usage);
  // The target switches from the rows of the writers' table, in the order users know.
  EXPECT_NE(usage.find("\n/IPF /WINHELP3\n/WINHELP4 /RTFTEXT\n/HTML /HTMLHELP    generates"),
            std::string::npos)
      << usage;
  EXPECT_EQ(run.console->KeyWaits, 1);
  EXPECT_TRUE(run.sound.calls().empty());
}

TEST_F(CompilerMainTest, CommandLinesAndTheirExitCodes) {
  const std::string source = run.WriteFile("book.txt", "text\r\n");
  const std::string skj = run.WriteFile("Proj.skj", "source file = " + source + "\r\n");
  struct Case {
    std::vector<std::string> words;
    int exitCode;
    std::string message;  // a line the run must show
  };
  const Case cases[] = {
      {{"/test_if_here"}, 0, "SKELDON parameters:\n"},
      // The usage answers the help switch, and a switch Skeldon does not know before any
      // file is looked for.
      {{"--help"}, 0, "SKELDON parameters:\n"},
      {{"-?"}, 0, "SKELDON parameters:\n"},
      {{source, "--frobnicate", Ini("complete.ini")}, 2, "unknown switch: --frobnicate\n"},
      {{"-x"}, 2, "SKELDON parameters:\n"},
      {{source, "/xyz", Ini("complete.ini")}, 2, "Parameter \"/xyz\" does not exist.\n"},
      {{run.Path("gone.txt"), Ini("complete.ini")},
       2,
       "Source file \"" + run.Path("gone.txt") + "\" not found or open.\n"},
      // The compile run stops: the source has no heading.
      {{source, Ini("complete.ini")}, 2, "You have to write at least one heading (.1) !\n"},
      {{skj, Ini("complete.ini"), "#a", "/html"},
       2,
       "You have to write at least one heading (.1) !\n"},
      // A name that does not exist is kept lower-cased, as the command line gives it.
      {{run.Path("missing.skj")},
       2,
       "SKJ file " + platform::to_lower(platform::CodePage::cp850, run.Path("missing.skj")) +
           " not found.\n"},
      // A conversion whose input is missing does not complete.
      {{run.Path("help.rtf"), Ini("complete.ini")}, 2, "RTF file not found.\n"},
      {{run.Path("help.ipf"), Ini("complete.ini")}, 2, "IPF file not found.\n"},
      // The message names the ini files it looked for.
      {{run.Path("help.ipf")},
       2,
       "ini file not found: " + run.Path("help.INI") + ", skeldon.ini.\n"},
      {{"/compare", run.Path("new"), run.Path("old")},
       2,
       "no files found in directory " + run.Path("new") + "\n"},
  };
  for (const Case& c : cases) {
    run.Renew();
    run->Switches.TestIfHere = true;
    std::string words;
    for (const std::string& w : c.words) words += w + " ";
    EXPECT_EQ(Run(c.words), c.exitCode) << words << "\n" << run.console->Text;
    EXPECT_TRUE(run.ConsoleHas(c.message)) << words << "\n" << run.console->Text;
  }
}

TEST_F(CompilerMainTest, WholeCommandLineFillsSwitchesSourcesAndDirectories) {
  const std::string first = run.WriteFile("Book.V2/Main Text.ws", "a\r\n");
  const std::string second = run.WriteFile("debug/more.ws", "b\r\n");
  EXPECT_EQ(Run({"\"" + first + "\"", second, "#Draft", "/DOTS", "/html", "/q",
                 "/MESSAGES:" + run.Path("msg.txt"), Ini("complete.ini")}),
            2);
  const TSwitches& sw = run->Switches;
  EXPECT_EQ(sw.SourceFiles, (std::vector<std::string>{first, second}));
  EXPECT_EQ(sw.SourceFileName, first);
  EXPECT_EQ(sw.SourceDirectory, run.Path("Book.V2"));
  EXPECT_EQ(sw.OutputDirectory, run.Path("Book.V2/Main Text"));
  EXPECT_EQ(sw.OutputDirectoryName, "Main Text");
  // The compile run appends the target's name after the user's condition.
  EXPECT_EQ(sw.ConditionCount, 2);
  EXPECT_EQ(sw.ConditionNames[0], "draft");
  EXPECT_EQ(sw.ConditionNames[1], "html");
  EXPECT_TRUE(sw.ShowDots);
  EXPECT_TRUE(sw.QuietSourceErrors);
  EXPECT_FALSE(sw.DebugEcho) << "a path through a folder named debug is no switch";
  EXPECT_TRUE(sw.TargetOverride);
  ASSERT_EQ(sw.TargetRequests.size(), 1u);
  EXPECT_STREQ(sw.TargetRequests[0]->Word, "html");
  const platform::ReadResult log = platform::read_file(run->ReporterState.MessageFileName);
  ASSERT_TRUE(log.ok());
  EXPECT_NE(std::string(log.bytes.begin(), log.bytes.end())
                .find("You have to write at least one heading (.1) !\r\n"),
            std::string::npos);
}

TEST_F(CompilerMainTest, TwentiethConditionStopsBeforeAnythingIsRead) {
  std::vector<std::string> words{"book.txt"};
  for (int i = 1; i <= 20; ++i) words.push_back("#c" + std::to_string(i));
  EXPECT_EQ(Run(words), 2);
  EXPECT_TRUE(run.ConsoleHas("Too much define parameters\n"));
  EXPECT_FALSE(run.ConsoleHas("Reading SKJ file"));
}

TEST_F(CompilerMainTest, ErrorLogGetsTheStopMessage) {
  const std::string source = run.WriteFile("book.txt", "text\r\n");
  EXPECT_EQ(Run({source, Ini("complete.ini"), "/ERRORS:" + run.Path("err.txt")}), 2);
  const platform::ReadResult log =
      platform::read_file(platform::to_lower(platform::CodePage::cp850, run.Path("err.txt")));
  ASSERT_TRUE(log.ok());
  EXPECT_NE(std::string(log.bytes.begin(), log.bytes.end())
                .find("You have to write at least one heading (.1) !\r\n"),
            std::string::npos);
}

TEST_F(CompilerMainTest, UploadWithoutServerSettingsListsTheRequiredLines) {
  const std::string skj = run.WriteFile(
      "p.skj", "source file = " + run.Path("book.txt") + "\r\nftp user name = me\r\n");
  EXPECT_EQ(Run({skj, "/prepareupload"}), 2);
  EXPECT_TRUE(run.ConsoleHas(
      "Error: Server information in SKJ file missing. The following lines are required:\n"
      "ftp server name = \nftp user name = \nftp password = \nftp server dir = \n"));
}

TEST_F(CompilerMainTest, CompareDirectoriesFromTheWords) {
  struct Case {
    std::vector<std::string> words;
    std::string project;
    bool prepare;
    bool runs;
    std::string oldDir;
    std::string newDir;
  };
  const Case cases[] = {
      // The first directory is the new state, the second the old one.
      {{"/compare", "a", "b"}, "", false, true, "b", "a"},
      {{"/compare", "a"}, "", false, true, "a_uploaded", "a"},
      {{"/compare", "a/"}, "", false, true, "a_uploaded", "a"},
      {{"/compare", "a/", "b/"}, "", false, true, "b", "a"},
      {{"/compare"}, "", false, false, "", ""},
      {{"p.skj", "/compare", "x", "y"}, "p.skj", false, true, "y", "x"},
      {{"p.skj", "/prepareupload"}, "p.skj", true, true, "out/book_uploaded", "out/book"},
  };
  for (const Case& c : cases) {
    CompilerRun r;
    r.Switches.ProgramParameters = c.words;
    r.Switches.ProjectFileName = c.project;
    r.Switches.PrepareUploadMode = c.prepare;
    r.Switches.CompareMode = !c.prepare;
    r.Switches.OutputDirectory = "out/book/";
    const CompareDirectories dirs = ChooseCompareDirectories(r);
    EXPECT_EQ(dirs.Run, c.runs) << c.words.size();
    EXPECT_EQ(dirs.Old, c.oldDir);
    EXPECT_EQ(dirs.New, c.newDir);
  }
}

// ---- Whole runs as a user starts the program ----

// A console that converts code page 850 to UTF-8 as a UTF-8 terminal does, keeps what it
// wrote and never waits for a key.
class Utf8Terminal : public TReporterConsole {
 public:
  void Write(std::string_view bytes) override { console_.write(bytes); }
  void WaitForKey() override { ++KeyWaits; }
  std::string Text;
  int KeyWaits = 0;

 private:
  platform::Console console_{
      platform::CodePage::cp850, true,
      [this](platform::ConsoleStream, std::string_view b) { Text.append(b); }};
};

int RunSkeldon(TestRun& r, std::vector<std::string> words) {
  words.insert(words.begin(), "/opt/corvina/bin/skeldon");
  return RunCompiler(words, *r);
}

// A comparison that was made completes the run: exit code 0, so that "skeldon p.skj
// /prepareupload && runbatch ..." goes on to the upload; a new folder that is not there has
// nothing to compare and fails the run. The first folder named is the new one.
TEST(CompareRun, AComparisonThatWasMadeEndsWithZero) {
  const std::string server =
      "ftp server name = 127.0.0.1\r\nftp user name = me\r\nftp password = pw\r\n";
  struct Case {
    const char* name;
    std::vector<std::string> words;
    int exitCode;
    const char* listed;  // a line the run shows
  } cases[] = {
      {"two folders", {"/compare", "book", "old"}, 0, "---New/updated files:---\nb.htm\n"},
      {"the mirror by default", {"/compare", "book"}, 0, "\na.htm\n"},
      {"an upload batch", {"p.skj", "/prepareupload"}, 0, "Writing the Upload batchfile"},
      {"no new folder", {"/compare", "gone", "old"}, 2, "no files found in directory gone\n"},
  };
  for (const Case& c : cases) {
    TestRun r(ProgramStartRun(RunFolder::kCurrent));
    r.WriteFile("p.skj", "source file = book.txt\r\n" + server);
    r.WriteFile("book/a.htm", "page a");
    r.WriteFile("book/b.htm", "page b, new");
    r.WriteFile("old/a.htm", "page a");
    r.WriteFile("old/b.htm", "page b");
    EXPECT_EQ(RunSkeldon(r, c.words), c.exitCode) << c.name << "\n" << r.Text();
    EXPECT_TRUE(r.ConsoleHas(c.listed)) << c.name << "\n" << r.Text();
  }
  TestRun r(ProgramStartRun(RunFolder::kCurrent));
  EXPECT_EQ(RunSkeldon(r, {}), 0);
  EXPECT_TRUE(r.ConsoleHas("/COMPARE NEW [OLD] ")) << r.Text();
}

// The upload batch of a project whose ini file speaks German (or English, or is the ini beside
// the source, as a run finds it when the project names none) says every text that has a German
// twin in the ini's language, on the console and in the batch's echo lines; the other
// language's texts are not there.
TEST(CompareRun, TheUploadBatchSpeaksTheLanguageOfTheIniFile) {
  const std::string server =
      "ftp server name = 127.0.0.1\r\nftp user name = me\r\n"
      "ftp password = pw\r\nftp server dir = site\r\n";
  const std::vector<std::string> german = {
      "Schreibe die Upload-Batchdatei", "Versichern Sie sich, dass Sie online sind!",
      "Das Verzeichnis site auf dem Server muss schon existieren.",
      "wenn der Upload erfolgreich war", "Hochladen beendet."};
  const std::vector<std::string> english = {
      "Writing the Upload batchfile", "make sure that you are connected to the internet",
      "The directory site has already to exist on the server.", "if the upload succeeded",
      "upload process finished."};
  const struct {
    const char* name;
    std::string project;  // beside the server lines
    const char* iniName;  // written with the language line
    const char* language;
    const std::vector<std::string>& said;
    const std::vector<std::string>& other;
  } cases[] = {
      {"named German", "source file = book.txt\r\nini file = de.ini\r\n", "de.ini", "germ", german,
       english},
      {"named English", "source file = book.txt\r\nini file = en.ini\r\n", "en.ini", "engl",
       english, german},
      {"beside the source", "source file = book.txt\r\n", "book.ini", "germ", german, english},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestRun r(ProgramStartRun(RunFolder::kCurrent));
    r.WriteFile("p.skj", c.project + server);
    r.WriteFile(c.iniName, std::string("[settings]\r\nlanguage = ") + c.language + "\r\n");
    r.WriteFile("book/a.htm", "page a");
    ASSERT_EQ(RunSkeldon(r, {"p.skj", "/prepareupload"}), 0) << r.Text();
    const std::string said =
        r.Text() + platform::code_page_to_utf8(corvina_test::ReadFile(r.Path("book_ftpUpload.cmd")),
                                               platform::CodePage::cp850);
    for (const std::string& text : c.said)
      EXPECT_NE(said.find(text), std::string::npos) << text << "\n" << said;
    for (const std::string& text : c.other)
      EXPECT_EQ(said.find(text), std::string::npos) << text << "\n" << said;
  }
}

std::string ConditionsText(const TSwitches& sw) {
  std::string out;
  for (int i = 0; i < sw.ConditionCount; ++i)
    out += sw.ConditionNames[static_cast<std::size_t>(i)] + ";";
  return out;
}

TEST(GermanRun, ShowsUtf8OnTheTerminalAndCodePage850InTheLog) {
  TestRun r(ProgramStartRun(RunFolder::kCurrent));
  r.WriteFile("book.txt", ".1 Heading\r\ntext\r\n");
  auto terminal = std::make_unique<Utf8Terminal>();
  Utf8Terminal* screen = terminal.get();
  r->Reporter.SetConsole(std::move(terminal));
  EXPECT_EQ(RunSkeldon(r, {"book.txt", Ini("german.ini"), "/ERRORS:err.txt"}), 2);
  // The line error of german.ini: "index char ^" lacks its "=".
  EXPECT_NE(screen->Text.find("Fehler in Ini-Datei Zeile:\n\"index char ^\"\n"
                              "richtig w\xC3\xA4re: \"Funktion = Wert\"!\n"),
            std::string::npos)
      << screen->Text;
  const std::string log = corvina_test::ReadFile(r.Path("err.txt"));
  EXPECT_NE(log.find("Fehler in Ini-Datei Zeile:\r\n\"index char ^\"\r\n"
                     "richtig w\x84re: \"Funktion = Wert\"!\r\n\r\n"),
            std::string::npos)
      << log;
  // Only errors reach the error file; the key wait of the stop is German too.
  EXPECT_EQ(log.find("Lesen der Ini-Datei"), std::string::npos);
  EXPECT_NE(screen->Text.find("dr\xC3\xBC"
                              "cken Sie eine beliebige Taste\n"),
            std::string::npos);
  EXPECT_EQ(screen->KeyWaits, 1);
}

TEST(ConditionLimit, NineteenUserConditionsAndTheTargetNamesAllReachTheTable) {
  struct Case {
    const char* target;
    const char* appended;  // what the compile run adds after the 19 user names
  };
  const Case cases[] = {
      {"/winhelp4", "winhelp;winhelp4;"},
      {"/winhelp3", "winhelp;winhelp3;"},
      {"/htmlhelp", "html;htmlhelp;"},
      {"/ipf", "ipf;"},
  };
  for (const Case& c : cases) {
    TestRun r(ProgramStartRun(RunFolder::kCurrent));
    r.WriteFile("book.txt", "no heading here\r\n");  // the compile run stops after the names
    std::vector<std::string> words{"book.txt", Ini("complete.ini"), c.target};
    std::string user;
    for (int i = 1; i <= 19; ++i) {
      words.push_back("#C" + std::to_string(i));
      user += "c" + std::to_string(i) + ";";
    }
    EXPECT_EQ(RunSkeldon(r, words), 2) << r.Text();
    EXPECT_NE(r.Text().find("You have to write at least one heading (.1) !"), std::string::npos)
        << r.Text();
    EXPECT_EQ(ConditionsText(r->Switches), user + c.appended) << c.target;
  }
}

TEST(ConditionLimit, ProjectFileConditionsCountTowardsTheSameLimit) {
  struct Case {
    int onCommandLine;
    const char* projectLine;
    bool stops;
  };
  const Case cases[] = {
      {17, "condition = a; #b", false},  // 19 in all
      {18, "condition = a; b", true},    // the 20th comes from the project file
      {19, "parameter = q", false},
      {0, "condition = 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20", true},
  };
  for (const Case& c : cases) {
    TestRun r(ProgramStartRun(RunFolder::kCurrent));
    r.WriteFile("p.skj", std::string("source file = book.txt\n") + c.projectLine + "\n");
    r->Switches.TestIfHere = true;
    std::vector<std::string> words{"p.skj", "/compare"};  // ends before the ini file
    for (int i = 1; i <= c.onCommandLine; ++i) words.push_back("#x" + std::to_string(i));
    EXPECT_EQ(RunSkeldon(r, words), 2);
    const bool stopped = r.Text().find("Too much define parameters\n") != std::string::npos;
    EXPECT_EQ(stopped, c.stops) << c.projectLine << "\n" << r.Text();
    EXPECT_LE(r->Switches.ConditionCount, 19);
  }
}

TEST(RunInputFaults, MissingEmptyBinaryAndFolderFilesEndWithTheirMessageAndCodeTwo) {
  std::string binary;
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 256; ++c) binary += static_cast<char>(c);
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::string message;
  };
  const std::string complete = "INI";  // replaced by the complete ini fixture
  const Case cases[] = {
      {"source missing", {"gone.txt", complete}, "Source file \"gone.txt\" not found or open.\n"},
      {"source folder", {"folder", complete}, "Source file \"folder\" not found or open.\n"},
      {"source empty", {"empty.txt", complete}, "source file is empty!\n"},
      {"source binary",
       {"binary.txt", complete},
       "It's not allowed to use all chars between #128 and #255 in running text"},
      {"mistyped switch", {"book.txt", "/xyz", complete}, "Parameter \"/xyz\" does not exist.\n"},
      {"project missing", {"gone.skj"}, "SKJ file gone.skj not found.\n"},
      {"project folder", {"folder.skj"}, "SKJ file folder.skj is a directory.\n"},
      {"ini missing", {"book.txt", "gone.ini"}, "ini file not found: gone.ini, skeldon.ini.\n"},
      {"ini folder", {"book.txt", "folder.ini"}, "ini file not found: folder.ini, skeldon.ini.\n"},
      {"ini empty", {"book.txt", "empty.ini"}, "ini file setting \"language\" missing\n"},
      {"ini binary", {"book.txt", "binary.ini"}, "ini file setting \"language\" missing\n"},
      {"log folder", {"book.txt", "/ERRORS:folder"}, "error writing Error file folder\n"},
      {"log in missing folder",
       {"book.txt", "/MESSAGES:no/such/m.txt"},
       "error writing Message file no/such/m.txt\n"},
  };
  for (const Case& c : cases) {
    TestRun r(ProgramStartRun(RunFolder::kCurrent));
    for (const char* folder : {"folder", "folder.skj", "folder.ini"})
      std::filesystem::create_directory(r.Path(folder));
    r.WriteFile("book.txt", ".1 Heading\r\ntext\r\n");
    r.WriteFile("empty.txt", "");
    r.WriteFile("empty.ini", "");
    r.WriteFile("binary.txt", binary);
    r.WriteFile("binary.ini", binary);
    std::vector<std::string> words = c.words;
    for (std::string& w : words)
      if (w == complete) w = Ini("complete.ini");
    r->Switches.TestIfHere = true;
    EXPECT_EQ(RunSkeldon(r, words), 2) << c.name << "\n" << r.Text();
    EXPECT_NE(r.Text().find(c.message), std::string::npos) << c.name << "\n" << r.Text();
    EXPECT_EQ(r.Text().find("internal error"), std::string::npos) << c.name;
  }
}

// A source named exactly as its target's output file ("book.HPJ") would be written over by the
// text made from it: the run stops, says so and leaves the source as it was. A source whose name
// differs from it only in case is another file, which the run leaves as it was too.
TEST(RunInputFaults, AnOutputFileThatIsTheSourceIsNotWrittenOver) {
  const std::string text = ".1 Heading\r\ntext\r\n";
  struct Case {
    const char* source;
    const char* target;
    bool stops;
  } cases[] = {{"book.hpj", "/winhelp4", false}, {"book.HPJ", "/winhelp3", true}};
  for (const Case& c : cases) {
    TestRun r(ProgramStartRun(RunFolder::kCurrent));
    r.WriteFile(c.source, text);
    r->Switches.TestIfHere = true;
    const int code = RunSkeldon(r, {c.source, c.target, Ini("complete.ini")});
    EXPECT_EQ(code, c.stops ? 2 : 0) << c.source << " " << c.target << "\n" << r.Text();
    EXPECT_EQ(r.ConsoleHas(" is the source file and is not written over. Program stopped."),
              c.stops)
        << c.source << " " << c.target << "\n"
        << r.Text();
    if (!c.stops) {
      EXPECT_TRUE(std::filesystem::is_regular_file(r.Path("book.HPJ")));
    }
    std::ifstream in(r.Path(c.source), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text) << c.source;
  }
}

// A log switch naming a file the run reads (the source, the ini file, the project file, under
// any spelling or a second link) would empty it before it is read: the run refuses the log,
// names it and leaves every file as it was. So for a file the run comes to read only later (a
// file the source includes, the contents file of RTF back to source): the log is written beside
// its file and put in place at the end, and the run stops before it writes anything.
TEST(RunInputFaults, ALogFileThatIsAnInputIsNotWrittenOver) {
  const std::string source = ".1 Heading\r\ntext\r\n.HF part.htm\r\nmore text\r\n";
  const std::string project = "source file = book.txt\r\nini file = book.ini\r\n";
  const std::string part = "<p>included</p>\r\n";
  const std::string contents = ":Base h.hlp\r\n1 Heading\r\n";
  struct Case {
    const char* name;
    std::vector<std::string> words;
    const char* log;  // the file the log switch names, as the message shows it
  };
  const Case cases[] = {
      {"errors over the source", {"book.txt", "book.ini", "/ERRORS:book.txt"}, "book.txt"},
      {"errors first", {"/ERRORS:book.txt", "book.txt", "book.ini"}, "book.txt"},
      {"messages over the ini", {"book.txt", "book.ini", "/MESSAGES:book.ini"}, "book.ini"},
      {"ini found beside the source", {"book.txt", "/MESSAGES:book.ini"}, "book.ini"},
      {"other spelling",
       {"book.txt", "book.ini", "/ERRORS:./sub/../book.txt"},
       "./sub/../book.txt"},
      {"second link", {"book.txt", "book.ini", "/ERRORS:link.txt"}, "link.txt"},
      {"the project file", {"book.skj", "/MESSAGES:book.skj"}, "book.skj"},
      {"a source the project names", {"book.skj", "/ERRORS:book.txt"}, "book.txt"},
      {"both logs", {"book.txt", "book.ini", "/MESSAGES:m.txt", "/ERRORS:book.ini"}, "book.ini"},
      {"the contents file", {"h.RTF", "book.ini", "/MESSAGES:h.CNT"}, "h.CNT"},
      {"the contents file, no ini", {"h.RTF", "/MESSAGES:h.CNT"}, "h.CNT"},
      {"an included file", {"book.txt", "book.ini", "/HTML", "/ERRORS:part.htm"}, "part.htm"},
      {"included, both logs",
       {"book.txt", "book.ini", "/HTML", "/MESSAGES:m.txt", "/ERRORS:part.htm"},
       "part.htm"},
  };
  for (const Case& c : cases) {
    TestRun r(ProgramStartRun(RunFolder::kCurrent));
    r.WriteFile("book.txt", source);
    const std::string ini = corvina_test::ReadFile(Ini("complete.ini"));
    r.WriteFile("book.ini", ini);
    r.WriteFile("book.skj", project);
    r.WriteFile("part.htm", part);
    r.WriteFile("h.RTF", "{\\rtf1\\ansi {\\fonttbl{\\f0 Arial;}}\\pard text\\par}\r\n");
    r.WriteFile("h.CNT", contents);
    std::filesystem::create_directory(r.Path("sub"));
    std::filesystem::create_hard_link(r.Path("book.txt"), r.Path("link.txt"));
    r->Switches.TestIfHere = true;
    EXPECT_EQ(RunSkeldon(r, c.words), 2) << c.name << "\n" << r.Text();
    EXPECT_TRUE(r.ConsoleHas("The log file " + std::string(c.log) +
                             " is a file this run reads and is not written over. Program stopped."))
        << c.name << "\n"
        << r.Text();
    for (const auto& [name, text] : {std::pair{"book.txt", source},
                                     {"book.ini", ini},
                                     {"book.skj", project},
                                     {"part.htm", part},
                                     {"h.CNT", contents}})
      EXPECT_EQ(corvina_test::ReadFile(r.Path(name)), text) << c.name << ": " << name;
    EXPECT_FALSE(std::filesystem::exists(r.Path("m.txt"))) << c.name;
    // Refused before anything is written, an included file too, which the text reads late.
    EXPECT_FALSE(std::filesystem::exists(r.Path("book"))) << c.name << ": an output was written";
    // No temporary file of a log is left beside it.
    for (const auto& e : std::filesystem::directory_iterator(r.Path(".")))
      EXPECT_FALSE(platform::is_replace_temporary(e.path().filename().string()))
          << c.name << ": " << e.path();
  }
  // A name in another case is another file: the log is written under it, the source is read
  // as it was.
  TestRun r(ProgramStartRun(RunFolder::kCurrent));
  r.WriteFile("book.txt", source);
  r.WriteFile("book.ini", corvina_test::ReadFile(Ini("complete.ini")));
  r.WriteFile("part.htm", part);
  r->Switches.TestIfHere = true;
  RunSkeldon(r, {"book.txt", "book.ini", "/ERRORS:BOOK.TXT"});
  EXPECT_FALSE(r.ConsoleHas("is a file this run reads")) << r.Text();
  EXPECT_EQ(corvina_test::ReadFile(r.Path("book.txt")), source);
  EXPECT_TRUE(std::filesystem::exists(r.Path("BOOK.TXT")));
}

}  // namespace

namespace {

TEST(PrepareUploadFront, WithoutASourceOrServerDataNoBatchIsWritten) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::string project;
    std::string message;
  };
  const std::string server =
      "ftp server name = 127.0.0.1\r\nftp user name = me\r\nftp password = pw\r\n";
  const Case cases[] = {
      {"no source",
       {"p.skj", "/prepareupload"},
       server,
       "/prepareupload needs the project's source file to find the output directory.\n"},
      {"no password",
       {"p.skj", "/prepareupload"},
       "source file = book.txt\r\nftp server name = h\r\nftp user name = me\r\n",
       "Error: Server information in SKJ file missing."},
      // A name the compile cannot take: the folder it would have built is not there.
      {"source name with a blank",
       {"p.skj", "/prepareupload"},
       "source file = my book.txt\r\n" + server,
       "The output directory my.DIR does not exist; compile the hypertext first."},
      {"source name with a semicolon",
       {"p.skj", "/prepareupload"},
       "source file = book;2.txt\r\n" + server,
       "The output directory book.DIR does not exist; compile the hypertext first."},
  };
  for (const Case& c : cases) {
    TestRun r(ProgramStartRun(RunFolder::kCurrent));
    r.WriteFile("p.skj", c.project);
    r.WriteFile("book/a.htm", "page");
    std::vector<std::string> words = c.words;
    words.insert(words.begin(), "skeldon");
    EXPECT_EQ(RunCompiler(words, *r), 2) << c.name;
    EXPECT_TRUE(r.ConsoleHas(c.message)) << c.name << "\n" << r.Text();
    for (const auto& entry : std::filesystem::directory_iterator(r.Folder()))
      EXPECT_EQ(entry.path().filename().string().find("_ftpUpload"), std::string::npos)
          << c.name << ": " << entry.path();
  }
}

// html.ini: the complete settings with the HTML target.
void WriteHtmlIni(TestRun& r) {
  std::string ini = corvina_test::ReadFile(Ini("complete.ini"));
  const std::size_t target = ini.find("target = htmlhelp");
  ASSERT_NE(target, std::string::npos);
  ini.replace(target, 17, "target = html");
  r.WriteFile("html.ini", ini);
}

// The summary page goes into the source's folder ("my.docs") whatever the page names' casing,
// and the console names the file where it really is.
TEST(InfoFileName, NamesTheFileAsItWasCreated) {
  TestRun r(ProgramStartRun(RunFolder::kCurrent));
  WriteHtmlIni(r);
  r.WriteFile("my.docs/manual.txt", ".1\r\nHeading\r\n\r\ntext\r\n");
  RunSkeldon(r, {"my.docs/manual.txt", "html.ini"});
  const std::size_t at = r.Text().find("Info file ");
  ASSERT_NE(at, std::string::npos) << r.Text();
  const std::string line = r.Text().substr(at, r.Text().find('\n', at) - at);
  const std::string shown = line.substr(10, line.size() - 10 - std::string(" created.").size());
  EXPECT_TRUE(std::filesystem::is_regular_file(r.Path(shown))) << line;
  EXPECT_EQ(shown.rfind("my.docs/", 0), 0u) << line;
}

// The pages a run writes are named as a path on this system names them, with "/": on the console
// ("s.txt --> s/man*.htm") and on the summary page.
TEST(InfoFileName, ThePagesAreShownWithTheSystemsSeparator) {
  TestRun r(ProgramStartRun(RunFolder::kCurrent));
  WriteHtmlIni(r);
  r.WriteFile("s.txt", ".1\r\nHeading\r\n\r\ntext\r\n");
  RunSkeldon(r, {"s.txt", "html.ini"});
  EXPECT_NE(r.Text().find("s.txt --> s/man*.htm"), std::string::npos) << r.Text();
  EXPECT_EQ(r.Text().find('\\'), std::string::npos) << r.Text();
  const std::size_t at = r.Text().find("Info file ");
  ASSERT_NE(at, std::string::npos) << r.Text();
  const std::string line = r.Text().substr(at, r.Text().find('\n', at) - at);
  const std::string summary = corvina_test::ReadFile(
      r.Path(line.substr(10, line.size() - 10 - std::string(" created.").size())));
  EXPECT_NE(summary.find(">s/*.htm<"), std::string::npos) << summary;
}

// Up to the system's limits every name works: a source whose path is over 255 bytes, named from
// outside its folder, is compiled into its pages beside it. Past them the run stops in the
// system's own words.
TEST(LongNames, ASourceNamedFromOutsideWorksUpToTheSystemsLimits) {
  TestRun r(ProgramStartRun(RunFolder::kCurrent));
  WriteHtmlIni(r);
  std::string folder;
  while (folder.size() < 600) folder += std::string(200, 'd') + "/";
  const std::string source = r.WriteFile(folder + "s.txt", ".1\r\nHeading\r\n\r\ntext\r\n");
  ASSERT_GT(source.size(), 600u);
  EXPECT_EQ(RunSkeldon(r, {source, r.Path("html.ini")}), 0) << r.Text();
  EXPECT_TRUE(std::filesystem::is_directory(r.Path(folder + "s"))) << r.Text();
  EXPECT_FALSE(r.ConsoleHas("too long")) << r.Text();

  const std::string tooLong = r.Path(std::string(256, 'n') + ".txt");
  TestRun past(ProgramStartRun(RunFolder::kCurrent));
  WriteHtmlIni(past);
  EXPECT_EQ(RunSkeldon(past, {tooLong, "html.ini"}), 2) << past.Text();
  EXPECT_TRUE(past.ConsoleHas("File name too long: " + tooLong)) << past.Text();
}

// The summary page is named as its source is ("guide.txt": "guide.htm", whatever the page names'
// casing). A file of the user's whose name differs only in case from the summary page or from a
// page is another file, which the run leaves as it was; the console names the page the run wrote.
TEST(InfoFileName, PagesLeaveFilesOfAnotherCaseAlone) {
  TestRun r(ProgramStartRun(RunFolder::kCurrent));
  WriteHtmlIni(r);
  r.WriteFile("guide.txt", ".1\r\nHeading\r\n\r\ntext\r\n.1\r\nMore\r\n\r\ntext\r\n");
  RunSkeldon(r, {"guide.txt", "html.ini"});
  std::vector<std::string> pages;
  for (const auto& entry : std::filesystem::directory_iterator(r.Path("guide")))
    if (entry.path().filename().string()[0] != '.') pages.push_back(entry.path().filename());
  ASSERT_FALSE(pages.empty());
  // Each name with the case of its letters turned.
  const auto turned = [](std::string name) {
    for (char& c : name)
      c = std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c);
    return name;
  };
  std::vector<std::string> users = {"GUIDE.HTM", "Guide.htm"};
  for (const std::string& page : pages)
    if (turned(page) != page) users.push_back("guide/" + turned(page));
  for (const std::string& user : users) r.WriteFile(user, "the user's own");
  std::filesystem::remove(r.Path("guide.htm"));
  RunSkeldon(r, {"guide.txt", "html.ini"});
  EXPECT_TRUE(r.ConsoleHas("Info file guide.htm created.")) << r.Text();
  for (const std::string& user : users)
    EXPECT_EQ(corvina_test::ReadFile(r.Path(user)), "the user's own") << user;
  ASSERT_TRUE(std::filesystem::is_regular_file(r.Path("guide.htm"))) << r.Text();
  EXPECT_NE(corvina_test::ReadFile(r.Path("guide.htm")).find("HTML Project"), std::string::npos);
  for (const std::string& page : pages)
    EXPECT_NE(corvina_test::ReadFile(r.Path("guide/" + page)), "the user's own") << page;
}

}  // namespace

namespace {

// "//" begins a comment at a line's start or after a blank only: a value keeps it inside (a
// password, a server folder, an address), and "value // comment" still drops the comment.
TEST(ValueComments, AValueKeepsItsDoubleSlashAndACommentAfterABlankGoes) {
  TestRun r(ProgramStartRun(RunFolder::kCurrent));
  r.WriteFile("p.skj",
              "// the book's upload\r\nsource file = book.txt\r\nftp server name = h\r\n"
              "ftp user name = me\r\nftp password = se//cret\r\n"
              "ftp server dir = /pub//site // where the pages go\r\n");
  r.WriteFile("book/a.htm", "page");
  EXPECT_EQ(RunSkeldon(r, {"p.skj", "/prepareupload"}), 0) << r.Text();
  const std::string batch = corvina_test::ReadFile(r.Path("book_ftpUpload.cmd"));
  EXPECT_NE(batch.find("se//cret"), std::string::npos) << batch;
  EXPECT_NE(batch.find("site"), std::string::npos) << batch;
  EXPECT_EQ(batch.find("where the pages go"), std::string::npos) << batch;

  std::string ini = corvina_test::ReadFile(Ini("complete.ini"));
  const std::string body = "body tags = bgcolor=white";
  ini.replace(ini.find(body), body.size(),
              "body tags = background=\"http://example.org/bg.gif\" // the paper");
  ini.replace(ini.find("target = htmlhelp"), 17, "target = html");
  r.WriteFile("html.ini", ini);
  r.WriteFile("guide.txt", ".1\r\nHeading\r\n\r\ntext\r\n");
  EXPECT_EQ(RunSkeldon(r, {"guide.txt", "html.ini"}), 0) << r.Text();
  int pages = 0;
  for (const auto& entry : std::filesystem::directory_iterator(r.Path("guide"))) {
    const std::string page = corvina_test::ReadFile(entry.path());
    if (page.find("<BODY") == std::string::npos) continue;
    ++pages;
    EXPECT_NE(page.find("http://example.org/bg.gif"), std::string::npos) << entry.path();
    EXPECT_EQ(page.find("the paper"), std::string::npos) << entry.path();
  }
  EXPECT_GT(pages, 0);
}

}  // namespace
