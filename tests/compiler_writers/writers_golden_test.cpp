// Whole outputs of the index, contents and help-table writers compared with golden files:
// the HTML index page and the HTML Help index (HHK), the HTML contents and the HTML Help
// contents (HHC), the JavaScript contents tree with its frameset, the panel ID file and the
// OS/2 help table in C and Pascal form.
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "compiler/writers/contents_html.h"
#include "compiler/writers/contents_tree.h"
#include "compiler/writers/help_tables.h"
#include "compiler/writers/html_chars.h"
#include "compiler/writers/html_target.h"
#include "compiler/writers/index_pages.h"
#include "tests/support/compiler_test_support.h"
#include "tests/support/golden_file.h"
#include "tests/support/pass_fakes.h"

using namespace skeldon;

namespace skeldon {
namespace {

// Sets up what the golden tests share: the INI values the writers read, and the source
// contents.src with its prepasses run. It then puts the run in the state an output pass would
// start from, so the writers can be called directly.
void Prepare(TestRun& t) {
  CompilerRun& run = *t;
  run.Language = 0;
  // The threshold test raises this value to 1000 and then finds no "<font size=" letter headings,
  // only a plain <dl> list.
  run.Ini.ExtendedIndexEntries = 5;
  // Holds double quotes, so the golden tree shows how quotes are written into its script.
  run.Ini.ContentsTreeOpenText = "open \"it\"";
  run.Ini.ContentsTreeCloseText = "close";
  run.Ini.ContentsTreeFont = '@';
  run.Ini.ContentsTreeOn = true;
  run.Ini.BodyTags = "bgcolor=\"white\"";
  ParseTextTemplate("DOCTITLE - HEADING", run.Ini.MetaContent);
  ParseTextTemplate("DOCTITLE", run.Ini.StatusbarDefault);
  t.Load(corvina_test::ReadFile(DataFile("contents.src")));
  RunPrepasses(run);
  // Cleared so that the writers run as in the output pass, not as in the prepass.
  run.Reader.PrePassRunning = false;
  run.Numbering.FileCounter = -1;  // the contents and index pages are written first
  // Drops whatever the prepasses left in the output buffer, so the golden comparison sees only the
  // writer's text.
  run.Passes.OutputFile.clear();
  run.Passes.CurrentOutputFileName = "INDEX.HTML";
}

TEST(WritersGolden, HtmlIndexPage) {
  TestRun t("html");
  Prepare(t);
  WriteIndexPage(*t);
  corvina_test::ExpectGolden("compiler_generate/index_page.html", t->Passes.OutputFile);
  // Writing the index page must print no message.
  EXPECT_EQ(t.Text(), "");
}

TEST(WritersGolden, HtmlHelpIndex) {
  TestRun t("htmlhelp");
  Prepare(t);
  WriteIndexPage(*t);
  corvina_test::ExpectGolden("compiler_generate/index_page.hhk", t->Passes.OutputFile);
}

TEST(WritersGolden, IndexBelowExtendedThresholdHasNoLetters) {
  TestRun t("html");
  Prepare(t);
  t->Ini.ExtendedIndexEntries = 1000;
  WriteIndexPage(*t);
  EXPECT_EQ(t->Passes.OutputFile.find("<font size="), std::string::npos);
  EXPECT_NE(t->Passes.OutputFile.find("<dl>"), std::string::npos);
}

TEST(WritersGolden, HtmlContents) {
  TestRun t("html");
  Prepare(t);
  t->Passes.FileHasFootnotes[2] = true;  // the page of "Appendix" is a footnote frameset
  WriteHtmlContents(*t);
  corvina_test::ExpectGolden("compiler_generate/contents.html", t->Passes.OutputFile);
}

TEST(WritersGolden, HtmlHelpContents) {
  TestRun t("htmlhelp");
  Prepare(t);
  WriteHtmlContents(*t);
  corvina_test::ExpectGolden("compiler_generate/contents.hhc", t->Passes.OutputFile);
}

TEST(WritersGolden, ContentsLevelLimitsTheList) {
  TestRun t("html");
  Prepare(t);
  t->Switches.ContentsDepth = 0;
  WriteHtmlContents(*t);
  // At depth 0 no heading qualifies, which leaves only the opening and closing list tags.
  EXPECT_EQ(t->Passes.OutputFile, "<ul>\r\n</ul>\r\n");
}

TEST(WritersGolden, JavaScriptTree) {
  TestRun t("html");
  Prepare(t);
  std::vector<std::string> refreshed;
  // Records each graphic the tree asks to refresh instead of touching files; the tree must name
  // its four GIFs in this order.
  t->Passes.RefreshGraphicsFile = [&](DocumentRun&, std::string_view name) {
    refreshed.emplace_back(name);
  };
  t->Switches.ContentsDepth = 2;
  WriteJavaScriptTree(*t);
  corvina_test::ExpectGolden("compiler_generate/contents_tree.html", t->Passes.OutputFile);
  EXPECT_EQ(refreshed, (std::vector<std::string>{"TREENO.GIF", "TREECLOS.GIF", "TREEOPEN.GIF",
                                                 "TREEMPTY.GIF"}));
  // Once the tree is done, the writer must have left script-string mode and put the HTML character
  // table back in force.
  EXPECT_FALSE(HtmlState(std::as_const(*t)).InScriptString);
  EXPECT_EQ(t->CharConversion.Chars, &kHtmlChars);
  EXPECT_EQ(t.Text(), "");
}

TEST(WritersGolden, JavaScriptTreeLinksThePagesUnderTheirCreatedNames) {
  TestRun t("html");
  t->Switches.PageNamePrefix = "man";
  t->Ini.ContentsTreeOn = true;
  t->Ini.CapitalOtherLetters = false;
  t.Load(".1\r\nOnly\r\n");
  RunPrepasses(*t);
  t->Passes.OutputFile.clear();
  WriteJavaScriptTree(*t);
  const std::string& out = t->Passes.OutputFile;
  const std::string indxi = ContentsTreeFramePageName(*t, "manINDXI");
  // Worked example: with the prefix man and CapitalOtherLetters off, manINDXI becomes
  // Manindxi.html, with the first letter capital, the rest lower case and .html added.
  EXPECT_EQ(indxi, "Manindxi.html");
  EXPECT_NE(out.find("<frame name=treeinfo src=\"" + indxi + "\">"), std::string::npos);
  EXPECT_NE(out.find("<frame name=tree src=\"" + ContentsTreeFramePageName(*t, "manEMPTY") + "\">"),
            std::string::npos);
  // The tree page itself is linked under the name NormalizeFileName gives to the prefixed tree
  // file name.
  EXPECT_NE(
      out.find("<a href=\"" + NormalizeFileName(*t, "man" + ContentsTreeFileName(*t)) + "\">"),
      std::string::npos);
}

TEST(WritersGolden, JavaScriptTreeOfOneBranchStartsOpen) {
  TestRun t("html");
  t.Load(".1\r\nOnly\r\n.2\r\nChild\r\n");
  RunPrepasses(*t);
  t->Numbering.FileCounter = -1;
  t->Passes.OutputFile.clear();
  WriteJavaScriptTree(*t);
  const std::string& out = t->Passes.OutputFile;
  // The single branch comes out with hv[0]=1 and Only at level 1, which links to N000.HTML#hd1 in
  // the main frame, followed by Child at level 2.
  EXPECT_NE(out.find("function loadvalues(hc){\r\n hv[0]=1;\r\n  hl[0]=1;hc[0]=\"N000.HTML#hd1\\\" "
                     "target=\\\"main\\\">Only\";hs[0]=2;\r\n  hl[1]=2;"),
            std::string::npos)
      << out;
  TestRun empty("html");
  empty.Load("no headings\r\n");
  // A tree without headings: the real heading pass would stop such a source.
  RunPrepassesWithFakeHeadings(*empty);
  empty->Passes.OutputFile.clear();
  WriteJavaScriptTree(*empty);
  // Without headings the script still comes out whole: m starts at 0 and loadvalues has an empty
  // body.
  EXPECT_NE(empty->Passes.OutputFile.find("var m=0,"), std::string::npos);
  EXPECT_NE(empty->Passes.OutputFile.find("function loadvalues(hc){\r\n}\r\n"), std::string::npos);
}

// The output pass's calls of the .RC and .ID handlers, then the closing writer.
std::map<std::string, std::string> HelpFiles(const char* target, bool pascal) {
  // Runs contents.src through the prepasses, then replays heading by heading the .RC and .ID
  // commands of the output pass, and ends with the closing writer. It returns every stored file by
  // name, plus the console text under the key messages.
  TestRun t(target);
  CompilerRun& run = *t;
  run.MainUnit.PascalForm = pascal;
  run.Ini.HelpSubtableStartId = 1000;
  run.Passes.ChmFileName = "guide.chm";
  t.Load(corvina_test::ReadFile(DataFile("contents.src")));
  RunPrepasses(run);
  std::map<std::string, std::string> files;
  // Files handed to StoreFile land in the map instead of on disk; a second store under the same
  // name keeps the later text.
  run.Passes.StoreFile = [&](DocumentRun&, const std::string& name, const std::string& text) {
    files[name] = text;
  };
  THeadingNode* intro = run.Passes.HeadingTreeRoot;
  THeadingNode* purpose = intro->FirstChild;
  THeadingNode* install = intro->NextSibling;
  run.Passes.CurrentTopicNode = intro;
  run.Numbering.HeadingCounter = intro->HeadingNumber;
  run.Numbering.FileCounter = intro->FileNumber;
  // The .RC arguments cover a single word, a comma list, a space-separated pair, an empty first
  // item and a lower-case repeat of Editor. The .ID arguments cover a word with a number, a word
  // alone and a word followed by a non-number.
  HandleRcCommand(run, "Editor");
  HandleIdCommand(run, "Main 77");
  run.Passes.CurrentTopicNode = purpose;
  run.Numbering.HeadingCounter = purpose->HeadingNumber;
  HandleRcCommand(run, "Editor,SaveDlg");
  HandleRcCommand(run, "Viewer Zoom");
  HandleIdCommand(run, "Purpose");
  run.Passes.CurrentTopicNode = install;
  run.Numbering.HeadingCounter = install->HeadingNumber;
  HandleRcCommand(run, ", PrintDlg");
  HandleRcCommand(run, "editor");
  HandleIdCommand(run, "Install x");
  WriteHelpTables(run);
  files["messages"] = t.Text();
  return files;
}

TEST(WritersGolden, IpfHelpTableAndPanelIdsInC) {
  auto files = HelpFiles("ipf", false);
  // GUIDE.HLT, GUIDE.PAN and the messages entry, and nothing else.
  ASSERT_EQ(files.size(), 3u);
  corvina_test::ExpectGolden("compiler_generate/helptable_c.hlt", files["GUIDE.HLT"]);
  corvina_test::ExpectGolden("compiler_generate/panel_ids_ipf_c.pan", files["GUIDE.PAN"]);
  EXPECT_EQ(files["messages"],
            "Writing Panel ID's in file GUIDE.PAN ...\n"
            "Writing Helptable in file GUIDE.HLT ...\n"
            ".RC Viewer without subitem missing, it will be linked to the first Panel\n");
}

TEST(WritersGolden, IpfHelpTableInPascal) {
  auto files = HelpFiles("ipf", true);
  corvina_test::ExpectGolden("compiler_generate/helptable_pascal.hlt", files["GUIDE.HLT"]);
  corvina_test::ExpectGolden("compiler_generate/panel_ids_ipf_pascal.pan", files["GUIDE.PAN"]);
}

TEST(WritersGolden, PanelIdsOfOtherTargets) {
  auto help = HelpFiles("htmlhelp", false);
  EXPECT_EQ(help.count("GUIDE.HLT"), 0u);  // only IPF runs write a help table
  corvina_test::ExpectGolden("compiler_generate/panel_ids_htmlhelp_c.pan", help["GUIDE.PAN"]);
  // A run without source text: FileCounter 0 maps the .ID word to N000.HTML inside guide.chm. The
  // word holding path characters is still written to the panel ID file, but a message about it
  // must appear.
  TestRun bad("htmlhelp");
  bad->Passes.ChmFileName = "guide.chm";
  bad->Passes.StoreFile = [&](DocumentRun&, const std::string&, const std::string& text) {
    EXPECT_EQ(text,
              "/*****Help Panel ID's created by Skeldon*****/\r\n\r\n"
              "#define ..\\evil\t    \"guide.chm::/N000.HTML\"\r\n");
  };
  bad->Numbering.FileCounter = 0;
  HandleIdCommand(*bad, "..\\evil");
  WriteHelpTables(*bad);
  EXPECT_NE(bad.Text().find(".ID word ..\\evil must not hold path characters"), std::string::npos);
  // IsSafePageWord turns down words with a slash or a colon and accepts a plain word.
  EXPECT_FALSE(IsSafePageWord("a/b"));
  EXPECT_FALSE(IsSafePageWord("c:x"));
  EXPECT_TRUE(IsSafePageWord("Intro"));
  // The WinHelp run in Pascal form writes its own panel ID file, and one of the replayed .ID
  // commands draws the usage message there.
  auto rtf = HelpFiles("winhelp4", true);
  corvina_test::ExpectGolden("compiler_generate/panel_ids_winhelp_pascal.pan", rtf["GUIDE.PAN"]);
  EXPECT_NE(rtf["messages"].find("Wrong usage of .ID command. Correct is: .ID WORD NUMBER"),
            std::string::npos);
}

}  // namespace
}  // namespace skeldon
