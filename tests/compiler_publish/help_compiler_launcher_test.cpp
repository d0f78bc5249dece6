// The help-compiler start after a compile run: the batch it writes, the programs the batch
// runner starts for it (stand-ins that log their arguments, and the real chmcmd), and what a
// failing or missing compiler gives.
#include "compiler/publish/help_compiler_launcher.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "compiler/passes/compiler_run.h"
#include "compiler/program/main_program.h"
#include "compiler/writers/html_target.h"
#include "compiler/writers/rtf_target.h"
#include "compiler/writers/target_writer.h"
#include "platform/process.h"
#include "platform/text.h"
#include "tests/support/compiler_test_run.h"
#include "tests/support/golden_file.h"
#include "tests/support/program_runner.h"

using namespace skeldon;

namespace {

namespace fs = std::filesystem;

std::string Replace(std::string text, const std::string& what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
    text.replace(at, what.size(), with), at += with.size();
  return text;
}

TEST(SecondCompilerBatch, LinesForEachTargetAndSetting) {
  struct Case {
    const char* what;
    const char* target;
    std::vector<std::pair<int, std::string>> commands;
    bool compile, view, success, graphicsMissing;
    std::string consoleLines;
    std::string batch;  // empty: no launch
  } cases[] = {
      {"winhelp3 without its line", "winhelp3", {}, true, false, true, false, "", ""},
      {"winhelp3 with its line",
       "winhelp3",
       {{kWinHelp3Compiler, "HC31.EXE"}, {kWinHelp3Viewer, "WINHELP.EXE"}},
       true,
       true,
       true,
       false,
       "",
       "@echo off\r\nCD /w\r\nSTART /W HC31.EXE BOOK.HPJ\r\nSTART /W WINHELP.EXE book.HLP\r\n"
       "EXIT\r\n"},
      {"ipf without its line", "ipf", {}, true, false, true, false, "", ""},
      {"winhelp4 default",
       "winhelp4",
       {},
       true,
       false,
       true,
       false,
       "",
       "@echo off\r\nCD /w\r\nSTART /W HCW.EXE /c /e BOOK.HPJ\r\nPAUSE\r\nEXIT\r\n"},
      {"view",
       "winhelp4",
       {},
       true,
       true,
       true,
       false,
       "50",
       "@echo off\r\nCD /w\r\nMODE 80,50\r\nSTART /W HCW.EXE /c /e BOOK.HPJ\r\n"
       "START /W C:\\WINDOWS\\WINHLP32.EXE book.HLP\r\nEXIT\r\n"},
      {"ipf /INF",
       "ipf",
       {{kIpfCompiler, "IPFC.EXE /INF"}},
       true,
       true,
       true,
       false,
       "",
       "@echo off\r\nCD /w\r\nSTART /W IPFC.EXE /INF book.ipf\r\nSTART /W IVIEW.EXE book.INF\r\n"
       "EXIT\r\n"},
      {"ipf without /inf",
       "ipf",
       {{kIpfCompiler, "IPFC.EXE"}},
       true,
       true,
       true,
       false,
       "",
       "@echo off\r\nCD /w\r\nSTART /W IPFC.EXE book.ipf\r\nSTART /W IVIEW.EXE book.HLP\r\n"
       "EXIT\r\n"},
      {"ipf /inf",
       "ipf",
       {{kIpfCompiler, "ipfc.exe /inf"}},
       true,
       true,
       true,
       false,
       "",
       "@echo off\r\nCD /w\r\nSTART /W ipfc.exe /inf book.ipf\r\nSTART /W IVIEW.EXE book.INF\r\n"
       "EXIT\r\n"},
      // The switch counts as written or in capitals only.
      {"ipf /Inf",
       "ipf",
       {{kIpfCompiler, "ipfc.exe /Inf"}},
       true,
       true,
       true,
       false,
       "",
       "@echo off\r\nCD /w\r\nSTART /W ipfc.exe /Inf book.ipf\r\nSTART /W IVIEW.EXE book.HLP\r\n"
       "EXIT\r\n"},
      {"html help",
       "htmlhelp",
       {{kHtmlHelpCompiler, "HHC.EXE"}, {kHtmlHelpViewer, "HH.EXE"}},
       true,
       true,
       true,
       false,
       "",
       "@echo off\r\nCD /w\r\nSTART /W HHC.EXE BOOK.HHP\r\nSTART /W HH.EXE book.CHM\r\n"
       "EXIT\r\n"},
      {"compile off", "winhelp4", {}, false, false, true, false, "", ""},
      {"a source error", "winhelp4", {}, true, false, false, false, "", ""},
      {"a missing picture", "winhelp4", {}, true, false, true, true, "", ""},
      {"plain html", "html", {}, true, false, true, false, "", ""},
      {"rtf text", "rtftext", {}, true, false, true, false, "", ""},
  };
  for (const Case& c : cases) {
    TestRun run(ProgramStartRun());
    for (const auto& [index, line] : c.commands) run->ProgramCommands.Lines[index] = line;
    run.SetTarget(c.target);
    run->Switches.SourceFileName = "book.txt";
    run->Switches.IpfFileName = "book.ipf";
    // The project file the family wrote: the HTML family's for HTML Help, the RTF family's
    // for WinHelp.
    if (run->Ini.Target.WrittenBy(kHtmlTargetWriter))
      HtmlState(*run).HhpFileName = "BOOK.HHP";
    else if (run->Ini.Target.WrittenBy(kRtfTargetWriter))
      RtfState(*run).HpjFileName = "BOOK.HPJ";
    run->Project.CompileAfterRun = c.compile;
    run->Project.ViewAfterRun = c.view;
    run->Project.ConsoleLines = c.consoleLines;
    run->RunSuccess = c.success;
    run->Pictures.GraphicsMissing = c.graphicsMissing;
    EXPECT_EQ(SecondCompilerBatch(*run, "/w").value_or(""), c.batch) << c.what;
  }
}

TEST(SecondCompilerBatch, NamesAreQuotedAndNeverCut) {
  TestRun run(ProgramStartRun());
  run.SetTarget("htmlhelp");
  const std::string deep = "my help & more/" + std::string(130, 'd') + "/book";
  run->Switches.SourceFileName = deep + ".txt";
  HtmlState(*run).HhpFileName = deep + "/book.hhp";
  run->ProgramCommands.Lines[kHtmlHelpCompiler] = "HHW.EXE";
  run->ProgramCommands.Lines[kHtmlHelpViewer] = "HH.EXE";
  run->Project.CompileAfterRun = run->Project.ViewAfterRun = true;
  run->RunSuccess = true;
  EXPECT_EQ(SecondCompilerBatch(*run, "/tmp/a b").value_or(""),
            "@echo off\r\nCD \"/tmp/a b\"\r\nSTART /W HHW.EXE \"my help & more\\" +
                std::string(130, 'd') + "\\book\\book.hhp\"\r\nSTART /W HH.EXE \"" + deep +
                ".CHM\"\r\nEXIT\r\n");
}

// The example manual compiled for HTML Help with "compile" and "view" set, in a folder of its
// own, with the tool map in a config folder of its own.
class LaunchAfterCompile : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(SourceDir() + "/examples/manual", project_.Path(), fs::copy_options::recursive);
    const char* old = std::getenv("XDG_CONFIG_HOME");
    if (old) oldConfig_ = old;
    hadConfig_ = old != nullptr;
    ::setenv("XDG_CONFIG_HOME", config_.Path().c_str(), 1);
    std::string project = corvina_test::ReadFile(project_ / "manual.skj");
    project = Replace(project, "compile = no", "compile = yes");
    project = Replace(project, "view = no", "view = " + std::string(view_ ? "yes" : "no"));
    corvina_test::WriteFile(project_ / "manual.skj", project + "command lines = 50\r\n");
  }
  void TearDown() override {
    if (hadConfig_)
      ::setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
  }
  void Tools(const std::string& lines) {
    corvina_test::WriteFile(config_ / "corvina/tools.conf", lines);
  }
  // A stand-in that keeps the batch that started it and logs its arguments.
  std::string StandIn(const std::string& name, int code) {
    const std::string path = config_ / name;
    corvina_test::WriteFile(path, "#!/bin/sh\n[ -f SKTEMP.BAT ] && cp SKTEMP.BAT \"" +
                                      (config_ / "batch") + "\"\necho \"" + name + " $*\" >> \"" +
                                      (config_ / "log") + "\"\nexit " + std::to_string(code) +
                                      "\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }
  int Compile(const std::string& target = "/HTMLHELP") {
    const fs::path before = fs::current_path();
    fs::current_path(project_.Path());
    const int code = RunCompiler({"skeldon", "manual.skj", target}, *run);
    fs::current_path(before);
    return code;
  }
  std::string Log() const { return corvina_test::ReadFile(config_ / "log"); }

  bool view_ = true;
  corvina_test::TempDir project_{"skeldon-launch"};
  corvina_test::TempDir config_{"skeldon-config"};
  TestRun run{ConstructedRun()};
  std::string oldConfig_;
  bool hadConfig_ = false;
};

TEST_F(LaunchAfterCompile, WritesTheBatchRunsCompilerAndViewerAndDeletesIt) {
  Tools("HHW.EXE = " + StandIn("compiler", 0) + "\nhh.exe = " + StandIn("viewer", 0) + "\n");
  corvina_test::WriteFile(project_ / "SKTEMP.BAT", "START /W stale.exe\r\n");
  EXPECT_EQ(Compile(), 0) << run.Text();
  const std::string dir = project_.Path().string();
  // The golden batch has @CWD@ where the project's folder stands.
  corvina_test::ExpectGolden("compiler_publish/SKTEMP_htmlhelp.BAT",
                             Replace(corvina_test::ReadFile(config_ / "batch"), dir, "@CWD@"));
  // The project exists and gets its path on the disk; the help file does not (the stand-in
  // made none) and stays as the batch names it.
  EXPECT_EQ(Log(), "compiler " + dir + "/manual/manual.hhp\nviewer manual.CHM\n");
  EXPECT_TRUE(run.ConsoleHas("starting second compiler\n")) << run.Text();
  EXPECT_FALSE(run.ConsoleHas("was not executed correctly")) << run.Text();
  EXPECT_FALSE(fs::exists(project_ / "SKTEMP.BAT"));
}

TEST_F(LaunchAfterCompile, AFailingOrMissingCompilerIsReportedAndFailsTheRun) {
  struct Case {
    std::string tools;
    std::string message;
  } cases[] = {
      {"HHW.EXE = " + StandIn("failing", 3) + "\nHH.EXE = " + StandIn("viewer", 0) + "\n",
       "HHW.EXE ended with code 3"},
      {"HHW.EXE = no-such-help-compiler\nHH.EXE = " + StandIn("viewer", 0) + "\n",
       "program not found: HHW.EXE"},
  };
  for (const Case& c : cases) {
    Tools(c.tools);
    run.Renew();
    EXPECT_EQ(Compile(), 2) << run.Text();
    EXPECT_TRUE(run.ConsoleHas(c.message)) << run.Text();
    EXPECT_TRUE(run.ConsoleHas("SKTEMP.BAT was not executed correctly.\n")) << run.Text();
    EXPECT_FALSE(fs::exists(project_ / "SKTEMP.BAT"));
  }
}

// A help compiler named as a program here is named ("chmcmd", "/usr/bin/chmcmd"): no ".EXE" is
// added to it, and it is found as written, by its path or on PATH.
TEST_F(LaunchAfterCompile, ACompilerNamedWithoutExtensionIsFoundAsWritten) {
  const fs::path bin = config_ / "bin";
  fs::create_directories(bin);
  const std::string standIn = StandIn("chmcmd", 0);
  fs::rename(standIn, bin / "chmcmd");
  const char* oldPath = std::getenv("PATH");
  const std::string path = oldPath != nullptr ? oldPath : "";
  ::setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  const std::string project = corvina_test::ReadFile(project_ / "manual.skj");
  for (const std::string& named : {std::string("chmcmd"), (bin / "chmcmd").string()}) {
    run.Renew();
    fs::remove(config_ / "log");
    Tools("HH.EXE = " + StandIn("viewer", 0) + "\n");
    corvina_test::WriteFile(project_ / "manual.skj",
                            project + "htmlhelp compiler = " + named + "\r\n");
    EXPECT_EQ(Compile(), 0) << named << "\n" << run.Text();
    EXPECT_FALSE(run.ConsoleHas("program not found")) << named << "\n" << run.Text();
    EXPECT_NE(Log().find("chmcmd manual-linux.hhp\n"), std::string::npos) << named << "\n" << Log();
  }
  ::setenv("PATH", path.c_str(), 1);
}

// IPF has no default compiler: "compile = yes" without an "ipf compiler" line makes no help
// file, and the run says so as for a compiler that cannot be found, and fails. Named, the
// compiler runs on the IPF file.
TEST_F(LaunchAfterCompile, AnIpfCompileWithoutACompilerIsReportedAndFailsTheRun) {
  struct Case {
    const char* name;
    const char* compilerLine;  // added to the project file
    int exitCode;
    bool reported;
  } cases[] = {
      {"no compiler named", "", 2, true},
      {"compiler named", "ipf compiler = IPFC\r\n", 0, false},
  };
  const std::string project = corvina_test::ReadFile(project_ / "manual.skj");
  for (const Case& c : cases) {
    run.Renew();
    fs::remove(config_ / "log");
    Tools("IPFC.EXE = " + StandIn("ipfc", 0) + "\nIVIEW.EXE = " + StandIn("viewer", 0) + "\n");
    corvina_test::WriteFile(project_ / "manual.skj", project + c.compilerLine);
    EXPECT_EQ(Compile("/IPF"), c.exitCode) << c.name << "\n" << run.Text();
    EXPECT_EQ(run.ConsoleHas("SKTEMP.BAT was not executed correctly.\n"), c.reported)
        << c.name << "\n"
        << run.Text();
    EXPECT_EQ(fs::exists(config_ / "log"), !c.reported) << c.name;
    EXPECT_FALSE(fs::exists(project_ / "SKTEMP.BAT")) << c.name;
  }
}

TEST_F(LaunchAfterCompile, ABatchThatCannotBeWrittenRunsNothing) {
  Tools("HHW.EXE = " + StandIn("compiler", 0) + "\nHH.EXE = " + StandIn("viewer", 0) + "\n");
  fs::create_directories(project_ / "SKTEMP.BAT");  // in the way of the new batch
  EXPECT_EQ(Compile(), 12) << run.Text();
  EXPECT_TRUE(run.ConsoleHas("SKTEMP.BAT could not be written")) << run.Text();
  EXPECT_EQ(Log(), "");
}

// A log named as the batch that starts the help compiler is refused before the run writes a
// page, with the exit code of a run that did not complete, and is called a file the run writes.
TEST_F(LaunchAfterCompile, ALogNamedAsTheBatchIsRefusedBeforeAnythingIsWritten) {
  Tools("HHW.EXE = " + StandIn("compiler", 0) + "\nHH.EXE = " + StandIn("viewer", 0) + "\n");
  const fs::path before = fs::current_path();
  fs::current_path(project_.Path());
  const int code = RunCompiler({"skeldon", "manual.skj", "/HTMLHELP", "/ERRORS:SKTEMP.BAT"}, *run);
  fs::current_path(before);
  EXPECT_EQ(code, 2) << run.Text();
  EXPECT_TRUE(run.ConsoleHas("The log file SKTEMP.BAT is a file this run writes. Program stopped."))
      << run.Text();
  EXPECT_FALSE(run.ConsoleHas("successful creation")) << run.Text();
  EXPECT_FALSE(fs::exists(project_ / "manual")) << "pages were written";
  EXPECT_FALSE(fs::exists(project_ / "SKTEMP.BAT"));
  EXPECT_FALSE(fs::exists(config_ / "log")) << "the compiler ran";
}

// A run that does not start the help compiler it was asked for makes no help file: it says why
// and fails, whatever kept the compiler from running.
TEST_F(LaunchAfterCompile, ACompilerNotStartedIsSaidAndFailsTheRun) {
  struct Case {
    const char* name;
    const char* added;  // text added to the source
    const char* message;
  } cases[] = {
      {"a source error", "\r\n.1\r\n",
       "The help compiler was not started: the source has errors.\n"},
      {"a missing picture", "\r\n.BM nosuch\r\n",
       "The help compiler was not started: a graphics file is missing.\n"},
  };
  const std::string source = corvina_test::ReadFile(project_ / "manual.txt");
  const std::string project = corvina_test::ReadFile(project_ / "manual.skj");
  corvina_test::WriteFile(project_ / "manual.skj", project + "search graphic files = yes\r\n");
  for (const Case& c : cases) {
    run.Renew();
    fs::remove(config_ / "log");
    Tools("HHW.EXE = " + StandIn("compiler", 0) + "\nHH.EXE = " + StandIn("viewer", 0) + "\n");
    corvina_test::WriteFile(project_ / "manual.txt", source + c.added);
    EXPECT_EQ(Compile(), 2) << c.name << "\n" << run.Text();
    EXPECT_TRUE(run.ConsoleHas(c.message)) << c.name << "\n" << run.Text();
    EXPECT_FALSE(fs::exists(config_ / "log")) << c.name << ": the compiler ran";
    EXPECT_FALSE(fs::exists(project_ / "SKTEMP.BAT")) << c.name;
  }
}

class LaunchRealChmcmd : public LaunchAfterCompile {
 protected:
  void SetUp() override {
    view_ = false;
    LaunchAfterCompile::SetUp();
  }
};

TEST_F(LaunchRealChmcmd, ChmcmdBuildsTheHelpFile) {
  if (platform::find_on_path("chmcmd").empty()) GTEST_SKIP() << "chmcmd (fp-utils) is missing";
  Tools("");  // the default: HHW.EXE is chmcmd
  EXPECT_EQ(Compile(), 0) << run.Text();
  EXPECT_FALSE(run.ConsoleHas("was not executed correctly")) << run.Text();
  EXPECT_GT(fs::file_size(project_ / "manual.chm"), 10000u);
  EXPECT_EQ(run.console->KeyWaits, 1) << "without \"view\" the batch pauses";
  EXPECT_FALSE(fs::exists(project_ / "manual/manual-linux.hhp"));

  // chmcmd's own exit code decides the message: here it refuses an option.
  run.Renew();
  Tools("HHW.EXE = chmcmd --no-such-option\n");
  EXPECT_EQ(Compile(), 2);
  EXPECT_TRUE(run.ConsoleHas("SKTEMP.BAT was not executed correctly.\n")) << run.Text();
}

// The letters of a code page from 0x80 on: its Latin letters beyond ASCII and the dotless i.
std::vector<std::uint8_t> LettersOf(platform::CodePage cp) {
  std::vector<std::uint8_t> letters;
  for (int b = 0x80; b <= 0xFF; ++b) {
    const char32_t u = platform::to_unicode(cp, static_cast<std::uint8_t>(b));
    if ((u >= 0xC0 && u <= 0x24F && u != 0xD7 && u != 0xF7) || u == 0xAA || u == 0xBA)
      letters.push_back(static_cast<std::uint8_t>(b));
  }
  return letters;
}

std::string Utf8Of(platform::CodePage cp, std::string_view bytes) {
  std::string out;
  for (const char c : bytes)
    platform::append_utf8(out, platform::to_unicode(cp, static_cast<std::uint8_t>(c)));
  return out;
}

std::string Utf16Of(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const platform::Utf8Char ch = platform::decode_utf8(utf8, i);
    const char32_t u = ch.valid ? ch.code_point : U'?';
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>((u >> 8) & 0xFF);
    i += ch.valid ? ch.length : 1;
  }
  return out;
}

// The help file's index, contents and title as a reader of it sees them: the keywords of its
// binary index (UTF-16), its contents file (in the character set it declares), and its title
// in the code page of the language its system file declares.
struct ChmRead {
  std::string KeywordIndex;  // the index's B-tree, keywords in UTF-16
  std::string Contents;      // UTF-8
  std::string Title;         // UTF-8
  std::uint32_t Language = 0;
};

ChmRead ReadChm(const fs::path& chm, const fs::path& into) {
  ChmRead read;
  EXPECT_EQ(corvina_test::RunProgramIn(into.string(), {"extract_chmLib", chm.string(), "x"}), 0);
  read.KeywordIndex = corvina_test::ReadFile(into / "x/$WWKeywordLinks/BTree");
  for (const auto& e : fs::directory_iterator(into / "x"))
    if (e.path().extension() == ".hhc") {
      const std::string hhc = corvina_test::ReadFile(e.path());
      // Bytes of the Windows code page unless the file says it is UTF-8.
      read.Contents = hhc.find("charset=UTF-8") != std::string::npos
                          ? hhc
                          : Utf8Of(platform::CodePage::cp1252, hhc);
    }
  const std::string system = corvina_test::ReadFile(into / "x/#SYSTEM");
  for (std::size_t at = 4; at + 4 <= system.size();) {
    const auto word = [&](std::size_t p) {
      return static_cast<unsigned>(static_cast<unsigned char>(system[p])) |
             static_cast<unsigned>(static_cast<unsigned char>(system[p + 1])) << 8;
    };
    const unsigned code = word(at), length = word(at + 2);
    const std::string data = system.substr(at + 4, length);
    if (code == 4 && data.size() >= 4) read.Language = word(at + 4) | word(at + 6) << 16;
    if (code == 3) read.Title = data.substr(0, data.find('\0'));
    at += 4 + length;
  }
  // Languages of the Windows code page: English, German, French, ...
  if (read.Language == 0x409 || read.Language == 0x407 || read.Language == 0x40C)
    read.Title = Utf8Of(platform::CodePage::cp1252, read.Title);
  return read;
}

// The help file chmcmd makes from a run holds every letter of the source as written: the
// index keywords, the contents entries and the title, in a code page 850 source and in an ISO
// one, each letter from 0x80 on; an apostrophe stays in a contents entry.
TEST_F(LaunchRealChmcmd, TheHelpFileHoldsEveryLetterAsWritten) {
  if (platform::find_on_path("chmcmd").empty()) GTEST_SKIP() << "chmcmd (fp-utils) is missing";
  if (platform::find_on_path("extract_chmLib").empty())
    GTEST_SKIP() << "extract_chmLib (libchm-bin) is missing";
  Tools("");
  const std::string ini = corvina_test::ReadFile(project_ / "manual.ini");
  for (const platform::CodePage cp : {platform::CodePage::cp850, platform::CodePage::cp1252}) {
    const bool iso = cp == platform::CodePage::cp1252;
    SCOPED_TRACE(iso ? "ISO source" : "code page 850 source");
    run.Renew();
    std::string settings = ini;
    if (iso) settings = Replace(settings, "source codepage = ibm", "source codepage = iso");
    corvina_test::WriteFile(project_ / "manual.ini", settings);
    const std::vector<std::uint8_t> letters = LettersOf(cp);
    std::vector<std::string> words;
    for (std::size_t i = 0; i < letters.size(); i += 8)
      words.emplace_back(
          letters.begin() + static_cast<std::ptrdiff_t>(i),
          letters.begin() + static_cast<std::ptrdiff_t>(std::min(i + 8, letters.size())));
    const std::string title = "Acc" + words[0];
    std::string source = ".TI " + title + "\r\n.1\r\nExemples D'Encodage\r\n\r\nTexte.\r\n";
    for (const std::string& w : words)
      source += "\r\n.1\r\nTitre " + w + "\r\n\r\n.IN mot" + w + "\r\nTexte " + w + ".\r\n";
    corvina_test::WriteFile(project_ / "manual.txt", source);
    fs::remove(project_ / "manual.chm");
    ASSERT_EQ(Compile(), 0) << run.Text();
    const corvina_test::TempDir scratch{"skeldon-chm"};
    const ChmRead chm = ReadChm(project_ / "manual.chm", scratch.Path());
    for (const std::string& w : words) {
      const std::string keyword = Utf16Of("mot" + Utf8Of(cp, w)) + std::string(2, '\0');
      EXPECT_NE(chm.KeywordIndex.find(keyword), std::string::npos)
          << "index keyword mot" << Utf8Of(cp, w);
      EXPECT_NE(chm.Contents.find("value=\"Titre " + Utf8Of(cp, w) + "\""), std::string::npos)
          << "contents entry Titre " << Utf8Of(cp, w) << "\n"
          << chm.Contents;
    }
    EXPECT_NE(chm.Contents.find("value=\"Exemples D'Encodage\""), std::string::npos)
        << chm.Contents;
    EXPECT_EQ(chm.Title, Utf8Of(cp, title)) << "language " << chm.Language;
  }
}

}  // namespace
