// Pictures of a run: copied from the graphic path into the output directory, their size in
// the alternative text, and the table of graphics characters.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "compiler/passes/graphics_refresh.h"
#include "compiler/writers/summary_page.h"
#include "tests/support/compiler_test_support.h"
#include "tests/support/test_support.h"

using namespace skeldon;

namespace {

namespace fs = std::filesystem;

class GraphicsRefresh : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_.Path() / "pics");
    fs::create_directories(dir_.Path() / "DOC");
    std::ofstream(dir_.Path() / "pics" / "LOGO.GIF", std::ios::binary) << std::string(1500, 'x');
  }
  void Prepare(TestRun& m) {
    m->Switches.OutputDirectory = (dir_.Path() / "DOC").string();
    m->Graphics.SearchGraphicFiles = true;
    m->Graphics.GraphicDirectoryList = {(dir_.Path() / "pics").string()};
  }
  corvina_test::TempDir dir_{"skeldon-test"};
};

TEST_F(GraphicsRefresh, PictureIsCopiedAndItsSizeShown) {
  TestRun m(WholeRun("html"));
  Prepare(m);
  const auto r = CompileText(m, Crlf(".1\nT\n\n.BM logo\nText\n"));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  EXPECT_TRUE(fs::exists(dir_.Path() / "DOC" / "LOGO.GIF"));
  EXPECT_EQ(fs::file_size(dir_.Path() / "DOC" / "LOGO.GIF"), 1500u);
  const std::string& page = FileOf(r, m->Switches.OutputDirectory + "/N000.HTML");
  EXPECT_NE(page.find("<img align=left src=\"LOGO.GIF\" alt=\"LOGO.GIF (2k)\">"), std::string::npos)
      << page;
  EXPECT_EQ(GetGraphicSizeKb(*m, "LOGO.GIF"), 2);
  EXPECT_EQ(GetGraphicSizeKb(*m, "OTHER.GIF"), 0xFFFF);
}

// The page names a picture in the case the settings give names; the picture on disk may be
// written in any case, and a copy already in the output directory under another case of the
// name is not the one the page names: the copy stands under exactly the page's name.
TEST_F(GraphicsRefresh, TheCopyHasTheNameThePageUsesWhateverTheCaseOnDisk) {
  const struct {
    const char* named;     // in the .BM line
    const char* onDisk;    // in the graphic path
    const char* oldCopy;   // already in the output directory ("" none)
    const char* pageName;  // in the page and in the output directory
  } cases[] = {
      {"Foto.bmp", "foto.BMP", "", "FOTO.BMP"},
      {"skizze.gif", "Skizze.Gif", "skizze.gif", "SKIZZE.GIF"},
      {"PLAN.GIF", "plan.gif", "Plan.gif", "PLAN.GIF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    fs::remove_all(dir_.Path() / "DOC");
    fs::create_directories(dir_.Path() / "DOC");
    std::ofstream(dir_.Path() / "pics" / c.onDisk, std::ios::binary) << "new " << c.named;
    if (*c.oldCopy != 0) std::ofstream(dir_.Path() / "DOC" / c.oldCopy, std::ios::binary) << "old";
    TestRun m(WholeRun("html"));
    Prepare(m);
    const auto r = CompileText(m, Crlf(std::string(".1\nT\n\n.BM ") + c.named + "\nText\n"));
    ASSERT_EQ(r.ExitCode, -1) << r.Console;
    const std::string& page = FileOf(r, m->Switches.OutputDirectory + "/N000.HTML");
    EXPECT_NE(page.find(std::string("src=\"") + c.pageName + "\""), std::string::npos) << page;
    bool there = false;
    for (const fs::directory_entry& e : fs::directory_iterator(dir_.Path() / "DOC"))
      if (e.path().filename() == c.pageName) there = true;
    ASSERT_TRUE(there) << c.pageName;
    EXPECT_EQ(corvina_test::ReadFile(dir_.Path() / "DOC" / c.pageName),
              std::string("new ") + c.named);
    EXPECT_EQ(r.Console.find("missing"), std::string::npos) << r.Console;
    fs::remove(dir_.Path() / "pics" / c.onDisk);
  }
}

TEST_F(GraphicsRefresh, MissingPictureIsRecordedAndBlocksTheHelpCompiler) {
  TestRun m(WholeRun("htmlhelp"));
  Prepare(m);
  const auto r = CompileText(m, Crlf(".1\nT\n\n.BM nowhere\nText\n"));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  EXPECT_NE(r.Console.find("NOWHERE.GIF"), std::string::npos) << r.Console;
  EXPECT_TRUE(m->Pictures.GraphicsMissing);
  EXPECT_EQ(GetGraphicSizeKb(*m, "NOWHERE.GIF"), 0);
  // HTML Help never shows the size.
  const std::string& page = FileOf(r, m->Switches.OutputDirectory + "/N000.HTML");
  EXPECT_NE(page.find("alt=\"NOWHERE.GIF\">"), std::string::npos) << page;
}

TEST(MissingGraphics, ReportNamesEachPictureNotFound) {
  TestRun off(WholeRun("html"));
  off->Graphics.SearchGraphicFiles = false;
  off->Pictures.GraphicFiles = {{false, -1, false, "a.gif", "", ""}};
  ReportMissingGraphics(*off);
  EXPECT_FALSE(off->Pictures.GraphicsMissing);
  EXPECT_EQ(off.Text(), "");

  TestRun on(WholeRun("html"));
  on->Graphics.SearchGraphicFiles = true;
  on->Pictures.GraphicFiles = {{false, -1, false, "a.gif", "", ""},
                               {true, 10, false, "b.gif", "", ""},
                               {false, -1, false, "c.gif", "", ""}};
  ReportMissingGraphics(*on);
  EXPECT_TRUE(on->Pictures.GraphicsMissing);
  EXPECT_EQ(on.Text(), "Warning:\ngraphics file a.gif missing.\ngraphics file c.gif missing.\n");
}

TEST(GraphicsChars, MoreThanHundredBindingsKeepTheEarlierOnes) {
  TestRun m(WholeRun("html"));
  std::string source = ".1\nT\n\n";
  for (int i = 0; i < 101; ++i)
    source +=
        ".BT " + std::string(1, static_cast<char>(0x80 + i)) + " p" + std::to_string(i) + "\n";
  source += "Text\n";
  const auto r = CompileText(m, Crlf(source));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  EXPECT_NE(r.Console.find("too many graphics characters (.BT, at most 100)"), std::string::npos)
      << r.Console;
  EXPECT_EQ(m->Passes.GraphicFileNames.size(), 100u);
  EXPECT_EQ(m->Passes.GraphicCharIndex[0x80], 1);
  EXPECT_EQ(m->Passes.GraphicCharIndex[0x80 + 99], 100);
  EXPECT_EQ(m->Passes.GraphicCharIndex[0x80 + 100], 0);
  // A site's picture gets its extension in the letters of its name ("p0": "p0.gif").
  EXPECT_EQ(m->Passes.GraphicFileNames[0], "p0.gif");
}

TEST(GraphicsChars, CharacterIsWrittenAsItsPicture) {
  TestRun m(WholeRun("ipf"));
  const auto r = CompileText(m, Crlf(".1\nT\n\n.BT # arrow\nSee # here.\n.BT #\nNo # picture.\n"));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  const std::string& ipf = FileOf(r, "DOC.IPF");
  EXPECT_NE(ipf.find(":artwork runin name='arrow.BMP'."), std::string::npos) << ipf;
  EXPECT_NE(ipf.find("No # picture"), std::string::npos) << ipf;
}

// Two characters' pictures whose names agree in their first 110 bytes stay two pictures: each is
// written under its whole name.
TEST(GraphicsChars, LongPictureNamesAreKeptWhole) {
  TestRun m(WholeRun("ipf"));
  const std::string common(110, 'p');
  const auto r = CompileText(
      m, Crlf(".1\nT\n\n.BT \x80 " + common + "a\n.BT \x81 " + common + "b\nSee \x80 and \x81.\n"));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  const std::string& ipf = FileOf(r, "DOC.IPF");
  EXPECT_NE(ipf.find("name='" + common + "a.BMP'"), std::string::npos) << ipf;
  EXPECT_NE(ipf.find("name='" + common + "b.BMP'"), std::string::npos) << ipf;
}

}  // namespace
