// The skeldon program on sources and pictures named as Linux names them: a colon that is part of
// the name, a source in another folder, names that differ only in letter case.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using corvina_test::ReadFile;
using corvina_test::WriteFile;

using Files = std::map<std::string, std::string>;  // name below the folder -> contents

const fs::path kExample = fs::path(CORVINA_SOURCE_DIR) / "examples/manual";

// A source of two pages whose headings hold `title`.
std::string Source(const std::string& title) {
  return ".1\r\n" + title + " first\r\n\r\nText.\r\n.1\r\n" + title +
         " second\r\n\r\nMore text.\r\n";
}

// Every file in the folder and below it but the hidden ones, whose names do not start with
// `skipped` (nothing skipped when it is empty).
Files FilesIn(const fs::path& folder, const std::string& skipped = "") {
  Files files;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(e.path(), folder).string();
    if (!e.is_regular_file() || e.path().filename().string()[0] == '.') continue;
    if (!skipped.empty() && name.rfind(skipped, 0) == 0) continue;
    files[name] = ReadFile(e.path());
  }
  return files;
}

std::string Names(const Files& files) {
  std::string names;
  for (const auto& [name, text] : files) names += name + " ";
  return names;
}

class SourceNames : public ::testing::Test {
 protected:
  // The program run in `folder`; at most a minute, so that a hang fails.
  int Run(const fs::path& folder, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"timeout", "-s", "KILL", "60", SKELDON_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    return corvina_test::RunProgramIn(folder.string(), argv, Log());
  }
  std::string Log() const { return (dir_.Path() / "out.log").string(); }
  std::string Said() const { return ReadFile(Log()); }
  // A fresh folder holding the example's ini file under `ini`.
  fs::path Folder(const std::string& name, const std::string& ini = "m.ini") {
    const fs::path folder = dir_.Path() / name;
    fs::create_directories(folder / fs::path(ini).parent_path());
    fs::copy_file(kExample / "manual.ini", folder / ini);
    return folder;
  }
  corvina_test::TempDir dir_{"skeldon-names"};
};

const char* const kTargets[] = {"/HTML", "/HTMLHELP", "/WINHELP4", "/WINHELP3", "/IPF", "/RTFTEXT"};

// "x:g.txt" is a name of its own: its outputs are "x:g.html", "x:g/", "x:g.RTF" and so on, and
// what the run of "g.txt" made beside them stays as it was.
TEST_F(SourceNames, AColonIsPartOfTheSourceName) {
  for (const char* target : kTargets) {
    const fs::path folder = Folder(std::string("colon") + (target + 1));
    WriteFile(folder / "g.txt", Source("Plain"));
    WriteFile(folder / "x:g.txt", Source("Colon"));
    ASSERT_EQ(Run(folder, {"g.txt", "m.ini", target}), 0) << target << "\n" << Said();
    const Files plain = FilesIn(folder, "x:");
    ASSERT_EQ(Run(folder, {"x:g.txt", "m.ini", target}), 0) << target << "\n" << Said();
    EXPECT_EQ(FilesIn(folder, "x:"), plain) << target << ": " << Names(FilesIn(folder));
    const Files all = FilesIn(folder);
    EXPECT_GT(all.size(), plain.size() + 1) << target << ": " << Names(all);
    if (std::string(target) == "/HTML") {
      EXPECT_TRUE(fs::is_regular_file(folder / "x:g.html")) << Names(all);
      EXPECT_TRUE(fs::is_directory(folder / "x:g")) << Names(all);
    }
  }
}

// A source named with a folder, relative or absolute, with capitals in the folder's name: every
// target makes its files, the help project's pages named by the source's own name.
TEST_F(SourceNames, ASourceInAnotherFolderWorksForEveryTarget) {
  for (const char* target : kTargets) {
    for (const bool absolute : {false, true}) {
      const fs::path folder =
          Folder(std::string("folder") + (target + 1) + (absolute ? "abs" : "rel"), "Src/m.ini");
      WriteFile(folder / "Src/src.txt", Source("Folder"));
      const std::string source = absolute ? (folder / "Src/src.txt").string() : "Src/src.txt";
      const std::string ini = absolute ? (folder / "Src/m.ini").string() : "Src/m.ini";
      const int status = Run(folder, {source, ini, target});
      EXPECT_EQ(status, 0) << target << " " << source << "\n" << Said();
      EXPECT_EQ(Said().find("Error while creating"), std::string::npos) << Said();
      // Everything goes into the source's folder, nothing into a lower-cased one.
      EXPECT_FALSE(fs::exists(folder / "src")) << target << ": " << Names(FilesIn(folder));
      if (std::string(target) == "/HTMLHELP") {
        EXPECT_TRUE(fs::is_regular_file(folder / "Src/src/src.hhc")) << Names(FilesIn(folder));
        EXPECT_NE(ReadFile(folder / "Src/src/src.hhp").find("Contents file=src.hhc"),
                  std::string::npos);
      }
    }
  }
}

// "Man.txt" and "man.txt" beside it are two sources: each has its own folder of pages and its
// own summary page, one after the other or both at once.
TEST_F(SourceNames, SourcesThatDifferOnlyInCaseKeepTheirOwnOutputs) {
  for (const bool atOnce : {false, true}) {
    const fs::path folder = Folder(atOnce ? "case-at-once" : "case", "Man.ini");
    fs::copy_file(folder / "Man.ini", folder / "man.ini");
    WriteFile(folder / "Man.txt", Source("Upper"));
    WriteFile(folder / "man.txt", Source("Lower"));
    if (atOnce) {
      int upper = -1, lower = -1;
      std::thread first([&] { upper = Run(folder, {"Man.txt", "Man.ini"}); });
      lower = Run(folder, {"man.txt", "man.ini"});
      first.join();
      EXPECT_EQ(upper, 0) << Said();
      EXPECT_EQ(lower, 0) << Said();
    } else {
      ASSERT_EQ(Run(folder, {"Man.txt", "Man.ini"}), 0) << Said();
      ASSERT_EQ(Run(folder, {"man.txt", "man.ini"}), 0) << Said();
    }
    for (const auto& [name, own, other] :
         {std::tuple<std::string, std::string, std::string>{"Man", "Upper", "Lower"},
          {"man", "Lower", "Upper"}}) {
      ASSERT_TRUE(fs::is_directory(folder / name)) << Names(FilesIn(folder));
      ASSERT_TRUE(fs::is_regular_file(folder / (name + ".html"))) << Names(FilesIn(folder));
      const Files pages = FilesIn(folder / name);
      bool titled = false;
      for (const auto& [page, text] : pages) {
        EXPECT_EQ(text.find(other), std::string::npos) << name << "/" << page;
        titled = titled || text.find(own + " first") != std::string::npos;
      }
      EXPECT_TRUE(titled) << name << ": " << Names(pages);
    }
  }
}

// Pictures whose names differ only in case are two pictures: each reaches the site as its own
// file and each page shows its own.
TEST_F(SourceNames, PicturesThatDifferOnlyInCaseStayTwo) {
  const fs::path folder = Folder("pictures", "book.ini");
  fs::copy(kExample / "pics", folder / "pics");
  fs::copy_file(kExample / "pics/back.gif", folder / "pics/Photo.gif");
  fs::copy_file(kExample / "pics/logo.gif", folder / "pics/photo.gif");
  ASSERT_NE(ReadFile(folder / "pics/Photo.gif"), ReadFile(folder / "pics/photo.gif"));
  WriteFile(
      folder / "book.skj",
      "source file = book.txt\r\nini file = book.ini\r\ngraphic path = [PROJECTDIR]/pics\r\n");
  WriteFile(
      folder / "book.txt",
      ".1\r\nRed page\r\n\r\n.BM Photo\r\nText.\r\n.1\r\nBlue page\r\n\r\n.BM photo\r\nMore.\r\n"
      ".1\r\nRed again\r\n\r\n.BM Photo\r\nEnd.\r\n");
  ASSERT_EQ(Run(folder, {"book.skj"}), 0) << Said();
  // The picture each page shows, by the page's heading.
  std::map<std::string, std::string> shown;
  const std::regex picture("<img align=\\w+ src=\"([^\"]+)\" alt=");
  const std::regex title("<title>[^<]*(Red page|Blue page|Red again)</title>", std::regex::icase);
  for (const auto& [page, text] : FilesIn(folder / "book")) {
    std::smatch m, t;
    if (std::regex_search(text, m, picture) && std::regex_search(text, t, title))
      shown[t[1]] = m[1];
  }
  ASSERT_EQ(shown.size(), 3u) << Names(FilesIn(folder / "book"));
  EXPECT_NE(shown["Red page"], shown["Blue page"]);
  EXPECT_EQ(shown["Red page"], shown["Red again"]);
  EXPECT_EQ(ReadFile(folder / "book" / shown["Red page"]), ReadFile(folder / "pics/Photo.gif"));
  EXPECT_EQ(ReadFile(folder / "book" / shown["Blue page"]), ReadFile(folder / "pics/photo.gif"));
}

// A project folder whose full path is over 300 bytes (three names of 100): every target finds
// the pictures of the graphic path in it, so each page and help file names pictures that are
// there, and no picture is said to be missing.
TEST_F(SourceNames, AProjectUnderALongPathFindsItsPictures) {
  const std::string deep =
      std::string(100, 'l') + "/" + std::string(100, 'm') + "/" + std::string(100, 'n');
  for (const char* target : kTargets) {
    const fs::path folder = Folder(std::string("long") + (target + 1) + "/" + deep, "manual.ini");
    ASSERT_GT(folder.string().size(), 300u);
    fs::copy_file(kExample / "manual.txt", folder / "manual.txt");
    fs::copy(kExample / "pics", folder / "pics");
    WriteFile(folder / "manual.ini",
              ReadFile(folder / "manual.ini") + "graphic path = [PROJECTDIR]/pics\n");
    ASSERT_EQ(Run(folder, {"manual.txt", "manual.ini", target}), 0) << target << "\n" << Said();
    EXPECT_EQ(Said().find("missing"), std::string::npos) << target << "\n" << Said();
    const Files made = FilesIn(folder, "pics");
    const bool html = std::string(target) == "/HTML" || std::string(target) == "/HTMLHELP";
    EXPECT_EQ(made.count(html ? "manual/back.gif" : "logo.bmp"), 1u)
        << target << ": " << Names(made);
  }
}

// "\xE4rger.txt" in Latin-1 beside its UTF-8 namesake: each source's pages, folder and summary
// page are named by its own bytes and hold its own text.
TEST_F(SourceNames, ASourceNamedInLatin1BesideItsUtf8NamesakeKeepsItsOwnOutputs) {
  const fs::path folder = Folder("latin1");
  const std::string latin1 = "\xE4rger", utf8 = "\xC3\xA4rger";
  WriteFile(folder / (latin1 + ".txt"), Source("Latin"));
  WriteFile(folder / (utf8 + ".txt"), Source("Unicode"));
  for (const auto& [stem, own, other] :
       {std::tuple<std::string, std::string, std::string>{latin1, "Latin", "Unicode"},
        {utf8, "Unicode", "Latin"}}) {
    ASSERT_EQ(Run(folder, {stem + ".txt", "m.ini", "/HTML"}), 0) << Said();
    ASSERT_TRUE(fs::is_regular_file(folder / (stem + ".html"))) << Names(FilesIn(folder));
    const Files pages = FilesIn(folder / stem);
    ASSERT_FALSE(pages.empty()) << Names(FilesIn(folder));
    for (const auto& [page, text] : pages) {
      EXPECT_EQ(text.find(other), std::string::npos) << stem << "/" << page;
    }
  }
  EXPECT_EQ(FilesIn(folder / latin1).size(), FilesIn(folder / utf8).size());
}

// The summary page of a source named from outside its folder, a folder named in Latin-1: the
// name is shown as its bytes say ("\xfc" escaped as every program shows such a byte), never read
// as a letter of a code page.
TEST_F(SourceNames, TheSummaryPageShowsAFolderNamedInLatin1ByItsBytes) {
  const fs::path top = dir_.Path() / "outside";
  const fs::path folder = Folder(
      "outside/Pr\xFC"
      "fung");
  WriteFile(folder / "s.txt", Source("Summary"));
  ASSERT_EQ(Run(top, {"Pr\xFC"
                      "fung/s.txt",
                      "Pr\xFC"
                      "fung/m.ini",
                      "/HTML"}),
            0)
      << Said();
  const std::string summary = ReadFile(folder / "s.html");
  EXPECT_NE(summary.find("<font color=green>Pr\\xfc"
                         "fung/s.txt</font>"),
            std::string::npos)
      << summary;
  EXPECT_EQ(summary.find("&sup3;"), std::string::npos) << summary;
  EXPECT_EQ(Said().find("Pr\xFC"
                        "fung"),
            std::string::npos)
      << Said();
}

// A name with a control character (an ESC that would start a terminal's sequence) is shown as
// every program shows it, "\x1b", in each line that names it; none of its bytes reaches the
// terminal raw.
TEST_F(SourceNames, TheConsoleShowsANameWithAControlCharacterEscaped) {
  const fs::path folder = Folder("control");
  WriteFile(folder / "a\x1b[2Jb.txt", Source("Escape"));
  for (const char* target : {"/HTML", "/WINHELP4"}) {
    ASSERT_EQ(Run(folder, {"a\x1b[2Jb.txt", "m.ini", target}), 0) << Said();
    EXPECT_EQ(Said().find('\x1b'), std::string::npos) << target << "\n" << Said();
    EXPECT_NE(Said().find("a\\x1b[2Jb.txt --> "), std::string::npos) << target << "\n" << Said();
  }
  ASSERT_NE(Run(folder, {"gone\x1b.txt", "m.ini", "/HTML"}), 0) << Said();
  EXPECT_EQ(Said().find('\x1b'), std::string::npos) << Said();
  EXPECT_NE(Said().find("gone\\x1b.txt"), std::string::npos) << Said();
}

// A source whose own name is 226 bytes before ".txt": every target makes its files under the
// whole name, and the help contents file names the help file the compiler will write.
TEST_F(SourceNames, ASourceNamedNear255BytesKeepsItsWholeName) {
  const std::string stem(226, 'a');
  for (const char* target : {"/HTML", "/HTMLHELP", "/WINHELP4", "/IPF"}) {
    const fs::path folder = Folder(std::string("longname") + (target + 1));
    WriteFile(folder / (stem + ".txt"), Source("Long"));
    ASSERT_EQ(Run(folder, {stem + ".txt", "m.ini", target}), 0) << target << "\n" << Said();
    const std::string t(target);
    if (t == "/HTML") {
      EXPECT_TRUE(fs::is_regular_file(folder / (stem + ".html"))) << Names(FilesIn(folder));
      EXPECT_TRUE(fs::is_directory(folder / stem)) << Names(FilesIn(folder));
    } else if (t == "/HTMLHELP") {
      EXPECT_TRUE(fs::is_regular_file(folder / stem / (stem + ".hhp"))) << Names(FilesIn(folder));
    } else if (t == "/WINHELP4") {
      EXPECT_EQ(ReadFile(folder / (stem + ".CNT")).rfind(":Base " + stem + ".HLP\r\n", 0), 0u);
    } else {
      EXPECT_TRUE(fs::is_regular_file(folder / (stem + ".IPF"))) << Names(FilesIn(folder));
    }
  }
}

// A source of a 255-byte name: its page "<name>.html" would pass the system's 255 bytes. The
// run stops with the system's reason, never a guess of a full disk nor a page under a cut name.
TEST_F(SourceNames, AnOutputNameOverTheSystemsLimitSaysTheSystemsError) {
  const fs::path folder = Folder("overlong");
  const std::string stem(251, 'a');
  WriteFile(folder / (stem + ".txt"), Source("Over"));
  EXPECT_NE(Run(folder, {stem + ".txt", "m.ini", "/HTML"}), 0) << Said();
  EXPECT_NE(Said().find(std::strerror(ENAMETOOLONG)), std::string::npos) << Said();
  EXPECT_EQ(Said().find("Disk full"), std::string::npos) << Said();
  for (const auto& [name, text] : FilesIn(folder))
    EXPECT_TRUE(name == "m.ini" || name == stem + ".txt" || name.rfind(stem + "/", 0) == 0)
        << name.size() << " " << name;
}

}  // namespace
