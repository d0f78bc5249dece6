// The HTML include file, unformatted line blocks and the HTML margin of .LM.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/compiler_test_support.h"

using namespace skeldon;

namespace {

namespace fs = std::filesystem;

TEST(ListsAndBlocks, HtmlIncludeCopiesTheFileWithoutItsEofMark) {
  const corvina_test::TempDir dir("skeldon-test");
  const fs::path file = dir.Path() / "include.htm";
  std::ofstream(file, std::ios::binary) << "<table><tr><td>x</td></tr></table>\x1A";
  TestRun m(WholeRun("html"));
  const auto r =
      CompileText(m, Crlf(".1\nT\n\n.HF " + file.string() + "\n.HF nowhere.htm\nText\n"));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  const std::string& page = FileOf(r, "DOC/N000.HTML");
  EXPECT_NE(page.find("<br>\r\n<table><tr><td>x</td></tr></table>"), std::string::npos) << page;
  EXPECT_EQ(page.find('\x1A'), std::string::npos);
  EXPECT_NE(r.Console.find("HTML file nowhere.htm not found."), std::string::npos) << r.Console;
}

// A WordStar document is left to the formatter by its own name's extension: an HTML file in a
// folder named "notes.ws.d" is included like any other, and "part.WS" is not.
TEST(ListsAndBlocks, HtmlIncludeTellsAWordStarDocumentByItsOwnName) {
  const corvina_test::TempDir dir("skeldon-test");
  fs::create_directories(dir.Path() / "notes.ws.d");
  const fs::path file = dir.Path() / "notes.ws.d" / "include.htm";
  const fs::path document = dir.Path() / "part.WS";
  std::ofstream(file, std::ios::binary) << "<b>included</b>";
  std::ofstream(document, std::ios::binary) << "<b>document</b>";
  TestRun m(WholeRun("html"));
  const auto r = CompileText(
      m, Crlf(".1\nT\n\n.HF " + file.string() + "\n.HF " + document.string() + "\nText\n"));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  const std::string& page = FileOf(r, "DOC/N000.HTML");
  EXPECT_NE(page.find("<b>included</b>"), std::string::npos) << page;
  EXPECT_EQ(page.find("<b>document</b>"), std::string::npos) << page;
}

TEST(ListsAndBlocks, IpfLineBlockKeepsLineEnds) {
  TestRun m(WholeRun("ipf"));
  const auto r = CompileText(m, Crlf(".1\nT\n\n.BA\none\n\ntwo\n.BE\nText\n"));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  const std::string& ipf = FileOf(r, "DOC.IPF");
  const std::size_t block = ipf.find(":lines.");
  ASSERT_NE(block, std::string::npos) << ipf;
  const std::size_t end = ipf.find(":elines.", block);
  ASSERT_NE(end, std::string::npos) << ipf;
  EXPECT_EQ(ipf.substr(block, end - block).find(":p."), std::string::npos) << ipf;
}

TEST(ListsAndBlocks, HtmlMarginOfLm) {
  TestRun m(WholeRun("html"));
  const auto r = CompileText(m, Crlf(".1\nT\n\n.LM 10\nIndented\n.1\nU\n\nText\n"));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  const std::string& first = FileOf(r, "DOC/N000.HTML");
  // (0 + 10 + 3) / 5 = 2 levels, closed again at the topic switch.
  EXPECT_NE(first.find("<dl><dl>"), std::string::npos) << first;
  EXPECT_NE(first.find("</dl></dl>"), std::string::npos) << first;
}

}  // namespace

// A .OL or .UL that changes the kind of list ends the list open at its items' level: a new
// list of the new kind starts, numbered from 1, whether an empty line stands before it or not.
struct ListKindCase {
  const char* Target;
  const char* File;
  // What stands between the last bulleted item and the first numbered one, and the numbers of
  // the numbered items as the target writes them ("" where the target's reader numbers them).
  std::vector<std::string> Between;
  const char* FirstNumber;
  const char* SecondNumber;
};

TEST(ListsAndBlocks, ANumberedListAfterABulletedOneIsANumberedListFromOne) {
  const ListKindCase cases[] = {
      {"html", "DOC/N000.HTML", {"</ul>", "<ol>"}, "", ""},
      {"htmlhelp", "DOC/N000.HTML", {"</ul>", "<ol>"}, "", ""},
      {"ipf", "DOC.IPF", {":eul.", ":ol compact."}, "", ""},
      {"winhelp3", "DOC.RTF", {}, "1.\\tab three", "2.\\tab four"},
      {"winhelp4", "DOC.RTF", {}, "1.\\tab three", "2.\\tab four"},
      {"rtftext", "DOC.RTF", {}, "1.\\tab three", "2.\\tab four"},
  };
  for (const char* gap : {"", "\n"}) {
    for (const ListKindCase& c : cases) {
      TestRun m(WholeRun(c.Target));
      const auto r = CompileText(m, Crlf(std::string(".1\nT\n\n- one\n- two\n") + gap +
                                         ".OL\n- three\n- four\n.UL\n\nEnd.\n"));
      ASSERT_EQ(r.ExitCode, -1) << c.Target << r.Console;
      const std::string& out = FileOf(r, c.File);
      ASSERT_FALSE(out.empty()) << c.Target << " has no " << c.File << ":\n" << FileNames(r);
      const std::size_t two = out.find("two"), three = out.find("three");
      ASSERT_LT(two, three) << c.Target;
      const std::string between = out.substr(two, three - two);
      std::size_t at = 0;
      for (const std::string& markup : c.Between) {
        at = between.find(markup, at);
        EXPECT_NE(at, std::string::npos) << c.Target << " gap '" << gap << "': " << between;
        if (at == std::string::npos) break;
      }
      if (*c.FirstNumber) {
        EXPECT_NE(out.find(c.FirstNumber), std::string::npos) << c.Target << ": " << out;
        EXPECT_NE(out.find(c.SecondNumber), std::string::npos) << c.Target << ": " << out;
      }
    }
  }
}
