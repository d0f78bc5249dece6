// The help project files: HHP and HPJ against golden files, the CHM name, the WinHelp 3 title
// rules and the conditional lines.
#include <gtest/gtest.h>

#include "compiler/writers/help_project.h"
#include "compiler/writers/output_files.h"
#include "compiler/writers/rtf_target.h"
#include "tests/support/compiler_test_support.h"
#include "tests/support/golden_file.h"

using namespace skeldon;

namespace {

// A kept-file run of the given target with source MANUAL.TXT, output directory MANUAL and a title
// whose first byte is 0x84; the title tests below overwrite that title.
struct ProjectRun {
  TestRun t;
  explicit ProjectRun(const char* target) : t({.Target = target, .KeepFiles = true}) {
    CompilerRun& run = *t;
    run.Switches.SourceFileName = "MANUAL.TXT";
    run.Switches.OutputDirectory = "MANUAL";
    run.Document.DocumentTitle = "Corvina Guide \x84";  // code page 850 a-umlaut
  }
};

TEST(HelpProjectTest, HhpMatchesGolden) {
  ProjectRun p("htmlhelp");
  CompilerRun& run = *p.t;
  SetChmFileName(run);
  // The CHM name takes the source's base name: MANUAL.TXT gives MANUAL.CHM.
  EXPECT_EQ(run.Passes.ChmFileName, "MANUAL.CHM");
  run.IndexStore.IndexPageWanted = true;  // the run has index entries: the project names its index
  for (const char* page : {"/INDXF.HTML", "/NOTES.HTML", "/N000.HTML"}) {
    // Pages created with true are registered, so the project can list them; each page is closed
    // before the next one is created.
    CreateOutputFile(run, "MANUAL", page, true);
    CloseOutputFile(run);
  }
  CreateOutputFile(run, "MANUAL", "/MANUAL.HHC", false);  // not registered
  CloseOutputFile(run);
  // WriteHhpFile returns the path it wrote, inside the output directory.
  EXPECT_EQ(WriteHhpFile(run), "MANUAL/MANUAL.HHP");
  corvina_test::ExpectGolden("compiler_generate/help_project/manual.hhp",
                             p.t.File("MANUAL/MANUAL.HHP"));
}

TEST(HelpProjectTest, SourceWithDirectoryGivesBareProjectNames) {
  ProjectRun p("htmlhelp");
  CompilerRun& run = *p.t;
  run.Switches.SourceFileName = "DOCS/MANUAL.TXT";
  run.Switches.OutputDirectory = "DOCS/MANUAL";
  run.Switches.PageNamePrefix = "pg";
  SetChmFileName(run);
  // The source's directory is dropped, so DOCS/MANUAL.TXT still gives MANUAL.CHM.
  EXPECT_EQ(run.Passes.ChmFileName, "MANUAL.CHM");
  CreateOutputFile(run, "DOCS/MANUAL", "/pgN000.HTML", true);
  CloseOutputFile(run);
  EXPECT_EQ(WriteHhpFile(run), "DOCS/MANUAL/MANUAL.HHP");
  const std::string& hhp = p.t.File("DOCS/MANUAL/MANUAL.HHP");
  // The contents file name takes the page prefix in upper case (pg plus MANUAL gives
  // PGMANUAL.HHC), while the page under [FILES] keeps the prefix as it was created.
  EXPECT_NE(hhp.find("\r\nContents file=PGMANUAL.HHC\r\n"), std::string::npos) << hhp;
  EXPECT_NE(hhp.find("\r\n[FILES]\r\npgN000.HTML\r\n\r\n"), std::string::npos) << hhp;
}

TEST(HelpProjectTest, LongOutputPathIsKeptWhole) {
  ProjectRun p("htmlhelp");
  const std::string deep = std::string(130, 'd');
  p.t->Switches.OutputDirectory = deep;
  // A 130-character directory is not cut short in the returned path.
  EXPECT_EQ(WriteHhpFile(*p.t), deep + "/MANUAL.HHP");
}

TEST(HelpProjectTest, WinHelp4HpjMatchesGolden) {
  ProjectRun p("winhelp4");
  CompilerRun& run = *p.t;
  run.Ini.ContentsInternal = true;
  run.IndexStore.FrameGroupsUsed = true;
  RtfState(run).BrowseButtonsWanted = true;
  run.HelpTables.PanelIdFileOpen = true;
  run.HelpTables.PanelIdFileName = "MANUAL.PAN";
  // Unlike the HHP path, the HPJ path comes back without the output directory.
  EXPECT_EQ(WriteHpjFile(run), "MANUAL.HPJ");
  corvina_test::ExpectGolden("compiler_generate/help_project/winhelp4.hpj", p.t.File("MANUAL.HPJ"));
  // The run writes nothing to its console text.
  EXPECT_EQ(p.t.Text(), "");
}

TEST(HelpProjectTest, WinHelp3HpjMatchesGolden) {
  ProjectRun p("winhelp3");
  p.t->Ini.ContentsInternal = true;
  p.t->Ini.ContentsCntFile = true;  // "both": no CONTENTS line
  WriteHpjFile(*p.t);
  corvina_test::ExpectGolden("compiler_generate/help_project/winhelp3.hpj", p.t.File("MANUAL.HPJ"));
}

TEST(HelpProjectTest, GermanHistoryButton) {
  ProjectRun p("winhelp4");
  // Language 1 gives the German caption of the history button.
  p.t->Language = 1;
  WriteHpjFile(*p.t);
  EXPECT_NE(
      p.t.File("MANUAL.HPJ").find("CreateButton(\"BTN_HISTORY\", \"Bisher\", \"History()\")\r\n"),
      std::string::npos);
}

// One title case: the target, whether the source is ISO, the title length, whether the
// 50-character warning is expected, and the bytes the title starts with in the HPJ.
struct TitleCase {
  const char* target;
  bool iso;
  std::size_t length;
  bool message;
  const char* firstChars;  // the title's first bytes as written
};

TEST(HelpProjectTest, TitleCodePageAndWinHelp3Length) {
  // The first byte is written as 0x84 for winhelp3 and as 0xE4 for winhelp4, whichever byte the
  // source used. Only winhelp3 at 51 characters warns, and even then the whole title is written.
  const TitleCase cases[] = {
      {"winhelp3", false, 50, false, "\x84"}, {"winhelp3", false, 51, true, "\x84"},
      {"winhelp3", true, 20, false, "\x84"},  {"winhelp4", false, 90, false, "\xE4"},
      {"winhelp4", true, 20, false, "\xE4"},
  };
  for (const TitleCase& c : cases) {
    ProjectRun p(c.target);
    p.t->Ini.SourceIsIso = c.iso;
    std::string title(c.length, 'x');
    // 0xE4 stands first in an ISO source, 0x84 otherwise.
    title[0] = c.iso ? '\xE4' : '\x84';
    p.t->Document.DocumentTitle = title;
    WriteHpjFile(*p.t);
    const std::string& hpj = p.t.File("MANUAL.HPJ");
    const std::string written =
        std::string("TITLE=") + c.firstChars + std::string(c.length - 1, 'x') + "\r\n";
    EXPECT_NE(hpj.find(written), std::string::npos) << c.target << " " << c.length;
    EXPECT_EQ(p.t.Text().find("Title in Winhelp must not exceed 50 chars") != std::string::npos,
              c.message)
        << c.target << " " << c.length;
  }
  ProjectRun untitled("winhelp4");
  // With no title, the HPJ has no TITLE= line at all.
  untitled.t->Document.DocumentTitle.clear();
  WriteHpjFile(*untitled.t);
  EXPECT_EQ(untitled.t.File("MANUAL.HPJ").find("TITLE="), std::string::npos);
}

}  // namespace
