// The tavrel program and the files around a job: what a full disk, a kill, a pipe or a device in
// place of a file, and names it cannot read leave behind and what it says of them.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/full_disk.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using corvina_test::ReadFile;
using corvina_test::WriteFile;

class TavrelFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = dir_.Path() / "program";
    fs::create_directories(program_);
    for (const auto& entry : fs::directory_iterator(fs::path(CORVINA_SOURCE_DIR) / "data"))
      if (entry.is_regular_file()) fs::copy_file(entry.path(), program_ / entry.path().filename());
    WriteFile(dir_.Path() / "English.txt", "");
    // A document with two index volumes whose formatted file is over a megabyte: long enough to
    // be written that a kill lands while it is.
    std::string text = ".IC#\r\n.IZ$\r\n";
    for (int i = 0; i < 20000; ++i)
      text += "Line " + std::to_string(i) + " has a #marked word and a $second one, and more.\r\n";
    WriteFile(dir_.Path() / "big.ws", text);
  }

  // The program's words, run without a display; at most a minute, so that a hang fails
  // (without that limit the program itself is the child, for a test that kills it).
  std::vector<std::string> Tavrel(const std::vector<std::string>& args, bool limited = true) const {
    std::vector<std::string> argv = {"env",
                                     "-u",
                                     "DISPLAY",
                                     "-u",
                                     "WAYLAND_DISPLAY",
                                     "-u",
                                     "QT_QPA_PLATFORM",
                                     "TAVREL_PROGRAM_DIR=" + program_.string(),
                                     TAVREL_PROGRAM};
    if (limited) argv.insert(argv.begin(), {"timeout", "-s", "KILL", "60"});
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }

  // Root reads and writes every file, so where a test needs to be refused the program runs as
  // "nobody" under root, in a home of the test's own: a copy of it where the build is out of
  // that user's reach, with the module it loads from beside itself.
  std::vector<std::string> AsOrdinaryUser(std::vector<std::string> argv) const {
    if (::geteuid() != 0) return argv;
    for (std::string& word : argv)
      if (word == TAVREL_PROGRAM)
        word = corvina_test::ProgramForOrdinaryUser(TAVREL_PROGRAM, {"corvina_metafiles.so"});
    argv.insert(argv.begin(), {"setpriv", "--reuid=" + std::to_string(corvina_test::kNobody),
                               "--regid=" + std::to_string(corvina_test::kNobody), "--clear-groups",
                               "env", "HOME=" + dir_.Path().string()});
    return argv;
  }
  // The folders the program reads as such a user are open to it.
  void OpenToOrdinaryUser() const {
    fs::permissions(dir_.Path(), fs::perms::all);
    fs::permissions(program_, fs::perms::all);
    for (const auto& entry : fs::directory_iterator(program_))
      fs::permissions(entry.path(), fs::perms::all);
  }

  int Run(const std::vector<std::string>& args, std::uint64_t fileSizeLimit = 0) {
    return corvina_test::RunProgramIn(dir_.Path().string(), Tavrel(args), Log(), "", fileSizeLimit);
  }
  std::string Log() const { return (dir_.Path() / "out.log").string(); }
  std::string Said() const { return ReadFile(Log()); }

  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.Path()))
      names.insert(e.path().filename().string());
    return names;
  }

  corvina_test::TempDir dir_{"tavrel-files"};
  fs::path program_;
};

// A full disk while the formatted file and the index volumes are written: the run ends with a
// message and an exit code that says so, and the files of the last run stay whole, with no
// temporary file left. (The write failure used to be thrown again from the handler: abort.)
TEST_F(TavrelFiles, FullDiskKeepsTheOlderFilesWhole) {
  const std::string olderFormatted = "older formatted file\r\n\x1a";
  WriteFile(dir_.Path() / "big.fmt", olderFormatted);
  WriteFile(dir_.Path() / "big.IX1", "older volume");
  // Older than the document: the kept file must not be dated as if it were made from it.
  fs::last_write_time(dir_.Path() / "big.fmt",
                      fs::last_write_time(dir_.Path() / "big.ws") - std::chrono::hours(1));
  const auto olderDate = fs::last_write_time(dir_.Path() / "big.fmt");
  const std::set<std::string> before = Names();

  // Small enough that the index volumes cannot be written either.
  const int status = Run({"big.ws", "/F"}, 8000);
  EXPECT_EQ(status, 1) << "exit code " << status << " (an abort is negative)\n" << Said();
  EXPECT_NE(Said().find("Write error: cannot write"), std::string::npos) << Said();
  const std::string formatted = ReadFile(dir_.Path() / "big.fmt");
  EXPECT_TRUE(formatted == olderFormatted) << "big.fmt holds " << formatted.size() << " bytes";
  EXPECT_TRUE(ReadFile(dir_.Path() / "big.IX1") == "older volume");
  EXPECT_EQ(fs::last_write_time(dir_.Path() / "big.fmt"), olderDate);
  std::set<std::string> after = Names();
  after.erase("out.log");
  EXPECT_EQ(after, before) << "files made or removed by the failed run";
}

// On a disk that is really full the run says that the disk is full and names the file, whether
// the room runs out while the formatted file is written or even its temporary file cannot be
// made; the older formatted file stays whole.
TEST_F(TavrelFiles, AFullDiskIsCalledAFullDisk) {
  const fs::path disk = dir_.Path() / "disk";
  std::string text;
  for (int i = 0; i < 1500; ++i) text += "Line " + std::to_string(i) + " of the document.\r\n";
  const std::string older = "older formatted file\r\n\x1a";
  struct Case {
    const char* what;
    const char* options;  // of the small disk
    bool noNewFile;       // every file the disk can hold is there before the run
  };
  for (const Case& c : {Case{"no room left for the text", "", false},
                        Case{"no room for a new file", ",nr_inodes=16", true}}) {
    SCOPED_TRACE(c.what);
    fs::remove(Log());
    const std::string answer = corvina_test::OnSmallDisk(
        disk, 48 * 1024,
        [&] {
          WriteFile(disk / "doc.ws", text);
          WriteFile(disk / "doc.fmt", older);
          fs::last_write_time(disk / "doc.fmt",
                              fs::last_write_time(disk / "doc.ws") - std::chrono::hours(1));
          for (int i = 0; c.noNewFile; ++i)
            if (!corvina_test::TouchFile(disk / ("filler" + std::to_string(i)))) break;
          const int status =
              corvina_test::RunProgramIn(disk.string(), Tavrel({"doc.ws", "/F"}), Log());
          return std::to_string(status) + "\n" + ReadFile(disk / "doc.fmt");
        },
        c.options);
    if (answer == "no mount") GTEST_SKIP() << "this system mounts no file system for this user";
    EXPECT_EQ(answer, "1\n" + older) << Said();
    EXPECT_NE(
        Said().find("The disk is full: " + (disk / "doc.fmt").string() + " cannot be written."),
        std::string::npos)
        << Said();
    EXPECT_EQ(Said().find("Write error"), std::string::npos) << Said();
    EXPECT_EQ(Said().find("Error while opening"), std::string::npos) << Said();
  }
}

// With the program's folder on a disk that is really full, the font definition it makes on its
// first start cannot be written: said as a full disk, with the file's name, and that the
// document was not formatted.
TEST_F(TavrelFiles, AFullDiskForTheFontDefinitionIsCalledAFullDisk) {
  const fs::path disk = dir_.Path() / "programdisk";
  WriteFile(dir_.Path() / "doc.ws", "One line.\r\n");
  std::vector<std::string> argv = Tavrel({"doc.ws", "/F"});
  for (std::string& word : argv)
    if (word.starts_with("TAVREL_PROGRAM_DIR=")) word = "TAVREL_PROGRAM_DIR=" + disk.string();
  const std::string answer = corvina_test::OnSmallDisk(disk, 64 * 1024, [&] {
    for (const auto& entry : fs::directory_iterator(program_))
      if (entry.is_regular_file()) fs::copy_file(entry.path(), disk / entry.path().filename());
    corvina_test::FillDisk(disk / "filler");
    const int status = corvina_test::RunProgramIn(dir_.Path().string(), argv, Log());
    return std::to_string(status) + (fs::exists(disk / "Fonts.ini") ? " Fonts.ini" : "");
  });
  if (answer == "no mount") GTEST_SKIP() << "this system mounts no file system for this user";
  EXPECT_EQ(answer, "1") << Said();
  EXPECT_NE(
      Said().find("The disk is full: " + (disk / "Fonts.ini").string() + " cannot be written."),
      std::string::npos)
      << Said();
  // The file it could not write is not also called missing, and the document is said to be
  // left unformatted.
  EXPECT_EQ(Said().find("not found"), std::string::npos) << Said();
  EXPECT_NE(Said().find("doc.ws was not formatted."), std::string::npos) << Said();
}

// Killed while it writes the formatted file, at several moments (its first write, the file
// written whole, the file renamed into place), the program leaves the older formatted file or the
// new one, whole.
TEST_F(TavrelFiles, KilledWhileFormattingLeavesTheOlderOrTheNewFileWhole) {
  ASSERT_EQ(Run({"big.ws", "/F"}), 0) << Said();
  const std::string newer = ReadFile(dir_.Path() / "big.fmt");
  ASSERT_GT(newer.size(), 150000u);
  const std::string older = "older formatted file\r\n\x1a";
  for (const std::uint32_t moment : {IN_MODIFY, IN_CLOSE_WRITE, IN_MOVED_TO}) {
    WriteFile(dir_.Path() / "big.fmt", older);
    // Older than the document, or the program asks whether to format over changes made by hand.
    fs::last_write_time(dir_.Path() / "big.fmt",
                        fs::last_write_time(dir_.Path() / "big.ws") - std::chrono::hours(1));
    const corvina_test::KillOutcome outcome =
        corvina_test::RunProgramKilledAt(dir_.Path().string(), Tavrel({"big.ws", "/F"}, false),
                                         dir_.Path().string(), "fmt", moment, Log());
    ASSERT_NE(outcome, corvina_test::KillOutcome::no_watch) << "no inotify watch to be had";
    const bool killed = outcome == corvina_test::KillOutcome::killed;
    // The later moments come at the end of the run, which may be over before the kill lands.
    if (moment == IN_MODIFY) {
      EXPECT_TRUE(killed) << "the program ended before its first write\n" << Said();
    }
    const std::string left = ReadFile(dir_.Path() / "big.fmt");
    EXPECT_TRUE(left == older || left == newer)
        << "event " << moment << (killed ? ", killed: " : ", ended: ") << left.size() << " bytes";
  }
}

// A pipe or a device in place of the formatted file: printing it and formatting into it end at
// once with the file's name instead of waiting or reading without end.
TEST_F(TavrelFiles, PipesAndDevicesInPlaceOfTheFormattedFileAreNotWaitedFor) {
  WriteFile(dir_.Path() / "doc.ws", "A short document.\r\n");
  struct Case {
    const char* title;
    std::vector<std::string> args;
    bool pipe;  // else a link to /dev/zero
  };
  const Case cases[] = {
      {"print a pipe", {"doc.ws", "/P"}, true},
      {"format into a pipe", {"doc.ws", "/F"}, true},
      {"print /dev/zero", {"doc.ws", "/P"}, false},
  };
  for (const Case& c : cases) {
    fs::remove(dir_.Path() / "doc.fmt");
    if (c.pipe)
      ASSERT_EQ(::mkfifo((dir_.Path() / "doc.fmt").c_str(), 0600), 0);
    else
      fs::create_symlink("/dev/zero", dir_.Path() / "doc.fmt");
    const int status = Run(c.args);
    EXPECT_GT(status, 0) << c.title << ": exit code " << status << "\n" << Said();
    EXPECT_NE(Said().find("doc.fmt"), std::string::npos) << c.title << "\n" << Said();
    EXPECT_EQ(fs::symlink_status(dir_.Path() / "doc.fmt").type(),
              c.pipe ? fs::file_type::fifo : fs::file_type::symlink)
        << c.title;
  }
}

// A formatted file that is there but cannot be printed is named with what happened, not called
// missing: a pipe or device is no file, and a folder or a file this user may not read is an
// error while reading. Root reads every file, so that case runs as an ordinary user.
TEST_F(TavrelFiles, PrintingAFormattedFileThatCannotBeReadSaysWhatHappened) {
  WriteFile(dir_.Path() / "doc.ws", "A short document.\r\n");
  ASSERT_EQ(Run({"doc.ws", "/F"}), 0) << Said();
  const fs::path fmt = dir_.Path() / "doc.fmt";
  const std::string formatted = ReadFile(fmt);
  OpenToOrdinaryUser();
  enum class Kind { pipe, folder, unreadable, missing };
  struct Case {
    const char* title;
    Kind kind;
    std::string said;
  };
  const std::string name = fmt.string();
  const Case cases[] = {
      {"pipe", Kind::pipe, name + " is not a file (a device or a pipe) and is not read."},
      {"folder", Kind::folder, "Error 3: Error while reading file " + name},
      {"unreadable", Kind::unreadable, "Error 3: Error while reading file " + name},
      {"missing", Kind::missing, "Error 3: File " + name + " not found"},
  };
  for (const Case& c : cases) {
    fs::remove_all(fmt);
    std::vector<std::string> argv = Tavrel({"doc.ws", "/P"});
    switch (c.kind) {
      case Kind::pipe:
        ASSERT_EQ(::mkfifo(fmt.c_str(), 0600), 0);
        break;
      case Kind::folder:
        fs::create_directory(fmt);
        break;
      case Kind::unreadable:
        WriteFile(fmt, formatted);
        fs::permissions(fmt, fs::perms::none);
        argv = AsOrdinaryUser(argv);
        break;
      case Kind::missing:
        break;
    }
    // Newer than the document, so that printing does not format it again first.
    if (c.kind != Kind::missing)
      fs::last_write_time(fmt, fs::last_write_time(dir_.Path() / "doc.ws") + std::chrono::hours(1));
    const int status = corvina_test::RunProgramIn(dir_.Path().string(), argv, Log());
    EXPECT_GT(status, 0) << c.title << ": exit code " << status << "\n" << Said();
    EXPECT_NE(Said().find(c.said), std::string::npos) << c.title << "\n" << Said();
    if (c.kind != Kind::missing) {
      EXPECT_EQ(Said().find("doc.fmt not found"), std::string::npos) << c.title << "\n" << Said();
    }
  }
}

// What the program says of a document it cannot open: each case by what happened, with the name.
TEST_F(TavrelFiles, DocumentsThatCannotBeOpenedAreNamedWithWhatHappened) {
  ASSERT_EQ(::mkfifo((dir_.Path() / "pipe.ws").c_str(), 0600), 0);
  // Names past the system's limits: a part over 255 bytes, a path over 4,095.
  const std::string longPart = std::string(256, 'n') + ".ws";
  std::string longPath = dir_.Path().string();
  while (longPath.size() < 4100) longPath += "/" + std::string(200, 'p');
  longPath += "/long.ws";

  struct Case {
    const char* title;
    std::string document;
    std::string said;
  };
  const Case cases[] = {
      {"pipe", "pipe.ws", "Wrong program parameter: pipe.ws is not a file."},
      {"device", "/dev/zero", "Wrong program parameter: /dev/zero is not a file."},
      {"long part", longPart, "Wrong program parameter: " + longPart + ": File name too long"},
      {"long path", longPath, "Wrong program parameter: " + longPath + ": File name too long"},
  };
  for (const Case& c : cases) {
    const int status = Run({c.document, "/F"});
    EXPECT_GT(status, 0) << c.title << ": exit code " << status;
    EXPECT_NE(Said().find(c.said), std::string::npos) << c.title << "\n" << Said();
  }
}

// Up to the system's limits, 255 bytes a name and 4,095 a path, every name works: run inside its
// folder and named from outside, the document is formatted and printed, and the PostScript file
// has the document's whole name.
TEST_F(TavrelFiles, LongNamesAndPathsWorkUpToTheSystemsLimits) {
  const std::string stem = std::string(240, 's');
  fs::path deep = dir_.Path();
  while (deep.string().size() < 3700) deep /= std::string(250, 'd');
  WriteFile(deep / (stem + ".ws"), "A document deep down.\r\n");
  const std::string full = (deep / (stem + ".ws")).string();
  ASSERT_LT(full.size() + 10, 4096u);
  const struct {
    const char* title;
    std::string folder, document;
  } cases[] = {{"inside", deep.string(), stem + ".ws"},
               {"from outside", dir_.Path().string(), full}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    fs::remove(deep / (stem + ".fmt"));
    fs::remove(deep / (stem + ".ps"));
    EXPECT_EQ(corvina_test::RunProgramIn(c.folder, Tavrel({c.document, "/F"}), Log()), 0) << Said();
    EXPECT_TRUE(fs::exists(deep / (stem + ".fmt"))) << Said();
    EXPECT_EQ(corvina_test::RunProgramIn(c.folder, Tavrel({c.document, "/P"}), Log()), 0) << Said();
    EXPECT_TRUE(fs::exists(deep / (stem + ".ps"))) << Said();
  }
}

// A folder whose name holds another kind's extension ("old.rtf-files") changes nothing: run
// without a terminal, the document is formatted and the run ends by itself, asking nothing (it
// took the document for an RTF file, and its conversion's question, unanswered, began again
// without end).
TEST_F(TavrelFiles, ADocumentInAFolderNamedLikeAnRtfFileIsFormattedAndTheRunEnds) {
  WriteFile(dir_.Path() / "old.rtf-files" / "Doc.ws", "A document.\r\n");
  EXPECT_EQ(corvina_test::RunProgramIn((dir_.Path() / "old.rtf-files").string(),
                                       Tavrel({"Doc.ws", "/F"}), Log()),
            0);
  EXPECT_TRUE(fs::exists(dir_.Path() / "old.rtf-files" / "Doc.fmt"));
  EXPECT_LT(fs::file_size(Log()), 4096u);
  EXPECT_EQ(Said().find("[y/n]"), std::string::npos) << Said();
}

// A document that is there but cannot be read is not called missing.
TEST_F(TavrelFiles, AnUnreadableDocumentIsNotCalledMissing) {
  WriteFile(dir_.Path() / "secret.ws", "A secret.\r\n");
  fs::permissions(dir_.Path() / "secret.ws", fs::perms::none);
  OpenToOrdinaryUser();
  const int status = corvina_test::RunProgramIn(dir_.Path().string(),
                                                AsOrdinaryUser(Tavrel({"secret.ws", "/F"})), Log());
  EXPECT_GT(status, 0);
  EXPECT_NE(Said().find("Wrong program parameter: The file secret.ws cannot be read."),
            std::string::npos)
      << Said();
}

// A document in a folder the user may not write: the job fails with a message, no file appears
// beside the document and the document stays as it was.
TEST_F(TavrelFiles, ADocumentInAReadOnlyFolderReportsAnErrorAndKeepsTheSource) {
  const fs::path locked = dir_.Path() / "locked";
  fs::create_directories(locked);
  const std::string text = "A document in a folder that may not be written.\r\n";
  WriteFile(locked / "doc.ws", text);
  OpenToOrdinaryUser();
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec;
  fs::permissions(locked, readOnly);
  const int status = corvina_test::RunProgramIn(
      dir_.Path().string(), AsOrdinaryUser(Tavrel({(locked / "doc.ws").string(), "/F"})), Log());
  fs::permissions(locked, fs::perms::owner_all);
  EXPECT_EQ(status, 1) << Said();
  EXPECT_NE(Said().find("doc.fmt"), std::string::npos) << Said();
  EXPECT_EQ(ReadFile(locked / "doc.ws"), text);
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(locked)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, std::set<std::string>{"doc.ws"});
}

// "x:d.ws" is a document's own name, beside "d.ws": its formatted file is "x:d.fmt", named from
// the folder it is run in or from outside it, and "d.ws"'s files stay as they were.
TEST_F(TavrelFiles, AColonIsPartOfTheDocumentsName) {
  WriteFile(dir_.Path() / "x:d.ws", "The colon's own document.\r\n");
  WriteFile(dir_.Path() / "d.ws", "The plain document.\r\n");
  WriteFile(dir_.Path() / "d.fmt", "the plain document's formatted file");
  for (const std::string& named : {std::string("x:d.ws"), (dir_.Path() / "x:d.ws").string()}) {
    fs::remove(dir_.Path() / "x:d.fmt");
    EXPECT_EQ(Run({named, "/F"}), 0) << named << "\n" << Said();
    EXPECT_NE(ReadFile(dir_.Path() / "x:d.fmt").find("The colon's own document."),
              std::string::npos)
        << named;
    EXPECT_EQ(ReadFile(dir_.Path() / "d.fmt"), "the plain document's formatted file") << named;
  }
}

}  // namespace
