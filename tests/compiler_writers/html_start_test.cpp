// The example manual compiled to HTML with its own ini file: the fixed pages of the HTML start
// exist, and every local link and picture of the topic and contents pages names a page or
// picture of the run.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/foundation/ini_file.h"
#include "tests/support/compiler_test_support.h"

using namespace skeldon;

namespace {

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

TRunResult CompileManual(TestRun& m, std::string_view target) {
  m->Switches.IniFileName = SourceDir() + "/examples/manual/manual.ini";
  ReadIniText(*m, corvina_test::ReadFile(m->Switches.IniFileName), true);
  m.SetTarget(target);
  return CompileText(m, corvina_test::ReadFile(SourceDir() + "/examples/manual/manual.txt"));
}

// The three HTML targets.
struct THtmlVariant {
  const char* Target;
  bool NoFrames;
};
const THtmlVariant kHtmlVariants[] = {{"htmlhelp", false}, {"html", false}, {"html", true}};

std::string VariantName(const THtmlVariant& c) {
  return std::string(c.Target) + (c.NoFrames ? " without frames" : "");
}

// The variant's target with the example manual's ini file.
void UseManualIni(TestRun& m, const THtmlVariant& c) {
  m->Switches.IniFileName = SourceDir() + "/examples/manual/manual.ini";
  ReadIniText(*m, corvina_test::ReadFile(m->Switches.IniFileName), true);
  m.SetTarget(c.Target);
  m->Switches.NoFrames = c.NoFrames;
}

TEST(HtmlStart, ExampleManualPagesAndLinks) {
  TestRun m(WholeRun("html", "manual.txt"));
  const auto r = CompileManual(m, "html");
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  std::set<std::string> pages;
  for (const auto& [name, text] : r.Files)
    if (name.rfind("manual/", 0) == 0) pages.insert(Upper(name.substr(7)));
  for (const char* fixed :
       {"EMPTY.HTML", "INDEX.HTML", "INDXA.HTML", "INDXI.HTML", "IDX_W.HTML", "N000.HTML"})
    EXPECT_EQ(pages.count(fixed), 1u) << fixed;
  std::set<std::string> pictures;
  for (const auto& g : m->Pictures.GraphicFiles) pictures.insert(Upper(g.Name));
  for (const char* p : {"BACK.GIF", "FORWARD.GIF", "CONTENT.GIF", "INDEX.GIF", "LOGO.GIF"})
    pictures.insert(p);
  std::string names;
  for (const auto& [name, text] : r.Files) names += name + " ";
  std::string empty;
  for (const auto& [name, text] : r.Files)
    if (Upper(name) == "MANUAL/EMPTY.HTML") empty = text;
  EXPECT_EQ(empty, "<html>\r\n</html>\r\n") << names;
  const std::regex ref("(?:href|src|SRC)\\s*=\\s*\"([^\"#]*)");
  for (const auto& [name, text] : r.Files) {
    // The index page's links belong to the index writer; the tree page holds script strings.
    if (name.rfind("manual/", 0) != 0 || Upper(name).find("IDX_W") != std::string::npos ||
        Upper(name) == "MANUAL/INDEX.HTML")
      continue;
    for (std::sregex_iterator it(text.begin(), text.end(), ref), end; it != end; ++it) {
      const std::string target = Upper((*it)[1].str());
      if (target.empty() || target.find(':') != std::string::npos) continue;
      EXPECT_TRUE(pages.count(target) || pictures.count(target)) << name << " -> " << target;
    }
  }
}

TEST(HtmlStart, HtmlHelpHasContentsAndIndexFiles) {
  TestRun m(WholeRun("htmlhelp", "manual.txt"));
  const auto r = CompileManual(m, "htmlhelp");
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  EXPECT_EQ(r.Files.count("manual/manual.hhc"), 1u);
  EXPECT_EQ(r.Files.count("manual/manual.hhk"), 1u);
  EXPECT_EQ(r.Files.count("manual/manual.hhp"), 1u);
  EXPECT_EQ(r.Files.count("manual/INDXI.html"), 0u);
  const std::string& hhp = FileOf(r, "manual/manual.hhp");
  for (const auto& [name, text] : r.Files) {
    const std::string page = name.substr(name.find('/') + 1);
    if (name.rfind("manual/n0", 0) == 0) {
      EXPECT_NE(hhp.find(page), std::string::npos) << page;
    }
  }
}

// The text a browser shows of a page: tags dropped, blanks run together.
std::string ShownText(const std::string& page) {
  return std::regex_replace(std::regex_replace(page, std::regex("<[^>]*>"), " "),
                            std::regex(R"(\s+)"), " ");
}

// The navigation buttons and tree pictures every HTML run copies beside its pages.
std::set<std::string> NavigationPictures() {
  return {"BACK.GIF",      "FORWARD.GIF",  "CONTENT.GIF",  "INDEX.GIF",
          "TREEEMPTY.GIF", "TREEOPEN.GIF", "TREECLOS.GIF", "TREENO.GIF"};
}

// Text before the first heading is read on the first topic page, above its heading: the
// placeholder page that the output pass opens first is in no contents, index or help project.
TEST(HtmlStart, TextBeforeTheFirstHeadingOpensTheFirstTopicPage) {
  const std::string source =
      "Opening words before any heading.\r\n\r\n- first point\r\n- second point\r\n\r\n"
      ".1\r\nFirst topic\r\n\r\nBody of the first.\r\n\r\n"
      ".1\r\nSecond topic\r\n\r\nBody of the second.\r\n";
  for (const THtmlVariant& c : kHtmlVariants) {
    TestRun m(WholeRun(c.Target, "help.txt"));
    UseManualIni(m, c);
    const auto r = CompileText(m, source);
    const std::string where = VariantName(c);
    ASSERT_EQ(r.ExitCode, -1) << where << "\n" << r.Console;
    std::string first, empty, names;
    for (const auto& [name, text] : r.Files) {
      names += name + " ";
      if (Upper(name) == "HELP/N000.HTML") first = text;
      if (Upper(name) == "HELP/EMPTY.HTML") empty = text;
    }
    EXPECT_EQ(empty, "<html>\r\n</html>\r\n") << where << "\n" << names;
    const std::string shown = ShownText(first);
    EXPECT_NE(shown.find("Opening words before any heading. first point second point First topic "
                         "Body of the first."),
              std::string::npos)
        << where << "\n"
        << first;
    if (c.Target == std::string("htmlhelp")) {
      EXPECT_NE(FileOf(r, "help/help.hhp").find("\r\nn000.html\r\n"), std::string::npos)
          << FileOf(r, "help/help.hhp");
    }
  }
}

// Every local link of a run's pages, the contents tree's script strings and the help project's
// files included, names a page or picture of the run, and its "#hd" anchor stands on that page.
// Returns what does not resolve, one line each.
std::string UnresolvedLinks(const TRunResult& r, const std::string& folder,
                            const std::set<std::string>& pictures) {
  std::map<std::string, std::string> pages;
  for (const auto& [name, text] : r.Files)
    if (name.rfind(folder + "/", 0) == 0) pages[Upper(name.substr(folder.size() + 1))] = text;
  const std::regex ref(R"re((?:href|src|SRC)\s*=\s*"([^"]*)"|hc\[\d+\]="([^"\\]*)|)re"
                       R"re(name="Local" value="([^"]*)")re");
  std::string wrong;
  for (const auto& [page, text] : pages) {
    std::vector<std::string> links;
    for (std::sregex_iterator it(text.begin(), text.end(), ref), end; it != end; ++it)
      for (int g = 1; g <= 3; ++g)
        if ((*it)[g].matched) links.push_back((*it)[g].str());
    // The help project names its pages one a line under [FILES].
    const std::size_t files = text.find("[FILES]\r\n");
    if (files != std::string::npos) {
      std::istringstream lines(text.substr(files + 9));
      for (std::string line; std::getline(lines, line) && line != "\r";)
        links.push_back(line.substr(0, line.find('\r')));
    }
    for (const std::string& link : links) {
      if (link.find(':') != std::string::npos) continue;  // a URL or a script
      const std::size_t hash = link.find('#');
      const std::string file = Upper(link.substr(0, hash));
      const std::string target = file.empty() ? page : file;
      if (!pages.count(target) && !pictures.count(target)) {
        wrong += page + " -> " + link + ": no such file\n";
        continue;
      }
      if (hash == std::string::npos) continue;
      const std::string anchor = "name=\"" + link.substr(hash + 1) + "\"";
      if (pages[target].find(anchor) == std::string::npos)
        wrong += page + " -> " + link + ": no such anchor\n";
    }
  }
  return wrong;
}

// With "new file level" 0 no heading level starts a page of its own: the whole document is one
// topic page, the contents, the tree, the help project and the links between headings name it,
// and the placeholder page stays empty.
TEST(HtmlStart, NewFileLevelZeroWritesTheWholeDocumentOnOnePageThatEveryLinkNames) {
  const std::string source =
      "Opening words.\r\n\r\n"
      ".1\r\nFirst topic\r\n\r\nBody of the first.\r\n\r\n"
      ".2\r\nInner topic\r\n\r\nBody of the inner one.\r\n\r\n"
      ".1\r\nSecond topic\r\n\r\nBody of the second.\r\n";
  for (const THtmlVariant& c : kHtmlVariants) {
    TestRun m(WholeRun(c.Target, "help.txt"));
    UseManualIni(m, c);
    m->Ini.NewFileLevel = 0;
    const auto r = CompileText(m, source);
    const std::string where = VariantName(c);
    ASSERT_EQ(r.ExitCode, -1) << where << "\n" << r.Console;
    std::string topicPages, names;
    for (const auto& [name, text] : r.Files) {
      names += name + " ";
      if (std::regex_match(Upper(name), std::regex(R"(HELP/N\d+[A-Z]?\.HTML)")))
        topicPages += Upper(name) + " ";
    }
    EXPECT_EQ(topicPages, "HELP/N000.HTML ") << where << "\n" << names;
    EXPECT_EQ(FileOf(r, "help/empty.html"), "<html>\r\n</html>\r\n") << where;
    const std::string shown = ShownText(FileOf(r, "help/n000.html"));
    for (const char* words :
         {"Opening words. First topic Body of the first.", "Inner topic Body of the inner one.",
          "Second topic Body of the second."})
      EXPECT_NE(shown.find(words), std::string::npos) << where << ": " << words << "\n" << shown;
    EXPECT_EQ(UnresolvedLinks(r, "help", NavigationPictures()), "") << where << "\n" << names;
  }
}

// The example manual (frame groups, footnotes on pages of their own, index pages, .ID page
// names) at every "new file level": no link of any page leads nowhere.
TEST(HtmlStart, ExampleManualAtEveryNewFileLevelHasNoLinkThatLeadsNowhere) {
  for (int level = 0; level <= 6; ++level) {
    for (const THtmlVariant& c : kHtmlVariants) {
      TestRun m(WholeRun(c.Target, "manual.txt"));
      UseManualIni(m, c);
      m->Ini.NewFileLevel = static_cast<std::uint8_t>(level);
      const auto r =
          CompileText(m, corvina_test::ReadFile(SourceDir() + "/examples/manual/manual.txt"));
      const std::string where = VariantName(c) + ", new file level " + std::to_string(level);
      ASSERT_EQ(r.ExitCode, -1) << where << "\n" << r.Console;
      std::set<std::string> pictures = NavigationPictures();
      pictures.insert("LOGO.GIF");
      for (const auto& g : m->Pictures.GraphicFiles) pictures.insert(Upper(g.Name));
      EXPECT_EQ(UnresolvedLinks(r, "manual", pictures), "") << where;
    }
  }
}

}  // namespace

namespace {

struct TStartCase {
  const char* Name;
  bool CreateContents;
  bool Tree;
  const char* TreeLink;
  bool Index;
  std::vector<std::string> Present;
  std::vector<std::string> Absent;
};

class HtmlStartPages : public ::testing::TestWithParam<TStartCase> {};

TEST_P(HtmlStartPages, WrittenAsTheSettingsAsk) {
  const TStartCase& c = GetParam();
  TestRun m(WholeRun("html"));
  m->Ini.CreateContents = c.CreateContents;
  m->Ini.ContentsTreeOn = c.Tree;
  m->Ini.ContentsTreeAltText = c.TreeLink;
  m->Ini.CreateIndex = c.Index;
  const auto r = CompileText(m, Crlf(".1\nA\n\nThe ^word here.\n.1\nB\n\nThe word again.\n"));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  for (const std::string& p : c.Present) EXPECT_EQ(r.Files.count("DOC/" + p), 1u) << p;
  for (const std::string& p : c.Absent) EXPECT_EQ(r.Files.count("DOC/" + p), 0u) << p;
  if (c.Tree && c.CreateContents) {
    const std::string& info = FileOf(r, "DOC/INDXI.HTML");
    EXPECT_EQ(info.find("<a href=\"INDXA.HTML\"") != std::string::npos,
              std::string(c.TreeLink) != "NO")
        << info;
  }
  if (c.Index && !c.CreateContents) {
    const std::string& index = FileOf(r, "DOC/IDX_W.HTML");
    EXPECT_EQ(index.find("<hr>"), std::string::npos) << index;
    EXPECT_EQ(index.find("<p>\r\n<p>"), std::string::npos) << index;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, HtmlStartPages,
    ::testing::Values(
        TStartCase{"ListOnly",
                   true,
                   false,
                   "",
                   true,
                   {"INDEX.HTML", "IDX_W.HTML", "EMPTY.HTML"},
                   {"INDXA.HTML", "INDXI.HTML"}},
        TStartCase{
            "Tree", true, true, "Contents", true, {"INDEX.HTML", "INDXA.HTML", "INDXI.HTML"}, {}},
        TStartCase{"TreeLinkNo", true, true, "NO", false, {"INDXI.HTML"}, {"IDX_W.HTML"}},
        TStartCase{"TreeLinkLowerNo", true, true, "no", false, {"INDXI.HTML"}, {}},
        TStartCase{"NoContents",
                   false,
                   true,
                   "",
                   true,
                   {"IDX_W.HTML", "EMPTY.HTML"},
                   {"INDEX.HTML", "INDXA.HTML", "INDXI.HTML"}}),
    [](const ::testing::TestParamInfo<TStartCase>& info) { return std::string(info.param.Name); });

}  // namespace
