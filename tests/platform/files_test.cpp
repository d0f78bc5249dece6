#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/full_disk.h"
#include "tests/support/system_call_stop.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

using corvina_test::ReadFile;
using corvina_test::WriteFile;

std::string as_string(const std::vector<std::uint8_t>& v) {
  return std::string(v.begin(), v.end());
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "platform_files_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }
  std::string at(const std::string& rel) const { return root_.string() + "/" + rel; }
  // The same path as a Windows-side text writes it, read as such.
  std::string win(const std::string& rel) const {
    std::string s = at(rel);
    for (char& c : s)
      if (c == '/') c = '\\';
    return platform::windows_path(s);
  }
  fs::path root_;
};

TEST_F(FilesTest, CaseInsensitiveOpenThroughNestedFolders) {
  WriteFile(root_ / "Docs" / "Sub Dir" / "Report.TXT", "content");
  for (const std::string& name : {at("docs/SUB DIR/report.txt"), win("DOCS\\sub dir\\REPORT.txt"),
                                  at("Docs/Sub Dir/Report.TXT")}) {
    EXPECT_TRUE(platform::file_exists(name)) << name;
    auto r = platform::read_file(name);
    ASSERT_TRUE(r.ok()) << name << ": " << platform::file_error_text(r.error);
    EXPECT_EQ(as_string(r.bytes), "content");
    EXPECT_EQ(r.path, at("Docs/Sub Dir/Report.TXT"));
    EXPECT_EQ(platform::file_size(name), 7u);
  }
  // A new file in a folder written in another case lands in the existing folder.
  EXPECT_EQ(platform::write_file(win("DOCS\\new.txt"), "n"), platform::FileError::none);
  EXPECT_EQ(ReadFile(root_ / "Docs" / "new.txt"), "n");
  EXPECT_FALSE(fs::exists(root_ / "DOCS"));
}

TEST_F(FilesTest, ExactNameWinsOverCaseVariants) {
  WriteFile(root_ / "a.txt", "lower");
  WriteFile(root_ / "A.txt", "upper");
  EXPECT_EQ(as_string(platform::read_file(at("a.txt")).bytes), "lower");
  EXPECT_EQ(as_string(platform::read_file(at("A.txt")).bytes), "upper");
  // No exact match: the first in byte order ("A.txt" < "a.txt").
  EXPECT_EQ(as_string(platform::read_file(at("a.TXT")).bytes), "upper");
}

// An output is exactly the file named: "Brief.fmt" and "brief.fmt" are two files, and writing
// the one that is missing, by its plain name or its output path, never replaces the other,
// whichever call writes (its folder is still found in any case).
TEST_F(FilesTest, AnOutputPathNeverTakesAFileWhoseNameDiffersOnlyInCase) {
  struct Writer {
    const char* how;
    std::function<bool(const std::string&)> write;  // writes "new" under the name
  };
  const Writer writers[] = {
      {"open_file",
       [](const std::string& name) {
         platform::FilePtr f = platform::open_file(name, "wb");
         return f && std::fputs("new", f.get()) >= 0;
       }},
      {"write_file",
       [](const std::string& name) {
         return platform::write_file(name, "new") == platform::FileError::none;
       }},
      {"replace_file_atomic",
       [](const std::string& name) {
         return platform::replace_file_atomic(name, "new") == platform::FileError::none;
       }},
      {"ReplacingFile",
       [](const std::string& name) {
         platform::ReplacingFile file;
         return file.open(name) == platform::FileError::none &&
                std::fputs("new", file.stream()) >= 0 && file.commit() == platform::FileError::none;
       }},
      {"rename_file",
       [this](const std::string& name) {
         WriteFile(root_ / "source", "new");
         return platform::rename_file(at("source"), name);
       }},
      {"copy_file_keeping_time",
       [this](const std::string& name) {
         WriteFile(root_ / "source", "new");
         return platform::copy_file_keeping_time(at("source"), name).ok();
       }},
      {"copy_file_keeping_time flushed",
       [this](const std::string& name) {
         WriteFile(root_ / "source", "new");
         return platform::copy_file_keeping_time(at("source"), name, {.flush = true}).ok();
       }},
      {"open_file to append",
       [](const std::string& name) {
         platform::FilePtr f = platform::open_file(name, "ab");
         return f && std::fputs("new", f.get()) >= 0;
       }},
  };
  const std::string named = win("DOCS\\brief.fmt");
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.how);
    for (const bool output : {true, false}) {
      fs::remove_all(root_ / "Docs");
      WriteFile(root_ / "Docs" / "Brief.fmt", "old");
      EXPECT_EQ(platform::output_path(named), at("Docs/brief.fmt"));
      ASSERT_TRUE(
          w.write(output ? platform::exact_disk_name(platform::output_path(named)) : named));
      EXPECT_EQ(ReadFile(root_ / "Docs" / "Brief.fmt"), "old") << output;
      EXPECT_EQ(ReadFile(root_ / "Docs" / "brief.fmt"), "new") << output;
      EXPECT_FALSE(fs::exists(root_ / "DOCS"));
    }
  }
}

// Erasing, making and removing take exactly the name given, as writing does: a file or folder
// whose name differs only in case is another one and stays; the folders on the way are still
// found in any case.
TEST_F(FilesTest, EraseAndMakeTakeExactlyTheNameGiven) {
  fs::remove_all(root_ / "Docs");
  WriteFile(root_ / "Docs" / "Brief.fmt", "old");
  fs::create_directories(root_ / "Docs" / "Pages");
  EXPECT_FALSE(platform::erase_file(win("DOCS\\brief.fmt")));
  EXPECT_EQ(ReadFile(root_ / "Docs" / "Brief.fmt"), "old");
  EXPECT_FALSE(platform::remove_directory(win("DOCS\\pages")));
  EXPECT_TRUE(fs::is_directory(root_ / "Docs" / "Pages"));
  // A trailing separator still names the folder's own last part exactly.
  EXPECT_TRUE(platform::create_directory(win("DOCS\\pages")));
  EXPECT_TRUE(platform::create_directory(win("DOCS\\PAGES\\")));
  for (const char* folder : {"Pages", "pages", "PAGES"})
    EXPECT_TRUE(fs::is_directory(root_ / "Docs" / folder)) << folder;
  EXPECT_TRUE(platform::remove_directory(win("DOCS\\PAGES")));
  EXPECT_TRUE(platform::remove_directory(win("DOCS\\pages")));
  EXPECT_TRUE(platform::erase_file(win("DOCS\\Brief.fmt")));
  EXPECT_FALSE(fs::exists(root_ / "Docs" / "Brief.fmt"));
  EXPECT_FALSE(fs::exists(root_ / "DOCS"));
}

// The lookup that also gives the lstat of what it found: the same name as resolve_path gives,
// and the entry standing under it (a link as the link), in every case of the walk.
TEST_F(FilesTest, ResolvingWithTheEntryFound) {
  fs::create_directories(root_ / "Docs" / "sub");
  WriteFile(root_ / "Docs" / "Page.htm", "12345");
  fs::create_symlink(root_ / "Docs" / "Page.htm", root_ / "lnk");
  struct Case {
    const char* name;
    const char* resolved;
    char kind;  // 'f' a file of 5 bytes, 'd' a folder, 'l' a link, '-' nothing
  };
  const Case cases[] = {
      {"Docs/Page.htm", "Docs/Page.htm", 'f'},
      {"docs/page.HTM", "Docs/Page.htm", 'f'},
      {"Docs/PAGE.HTM", "Docs/Page.htm", 'f'},
      {"DOCS/new.htm", "Docs/new.htm", '-'},
      {"Docs/new.htm", "Docs/new.htm", '-'},
      {"none/x.htm", "none/x.htm", '-'},
      {"Docs/./PAGE.htm", "Docs/./Page.htm", 'f'},
      {"Docs//page.htm", "Docs/Page.htm", 'f'},
      {"docs/SUB/", "Docs/sub/", 'd'},
      {"Docs/sub/new/", "Docs/sub/new", '-'},
      {"lnk", "lnk", 'l'},
      {"LNK", "lnk", 'l'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct stat st {};
    bool exists = true;
    const std::string resolved = platform::resolve_path_lstat(at(c.name), &st, &exists);
    EXPECT_EQ(resolved, at(c.resolved));
    EXPECT_EQ(platform::resolve_path(at(c.name)), resolved);
    EXPECT_EQ(exists, c.kind != '-');
    const bool kind_found = c.kind == 'f'   ? S_ISREG(st.st_mode) && st.st_size == 5
                            : c.kind == 'd' ? S_ISDIR(st.st_mode)
                            : c.kind == 'l' ? S_ISLNK(st.st_mode)
                                            : true;
    EXPECT_TRUE(kind_found) << "kind " << c.kind;
  }
}

// Lookups of names missing in their exact case use a cached listing of the folder; files that
// appear later, by our own hand or another's, must still be found in any case.
TEST_F(FilesTest, FolderListingFollowsNewFiles) {
  fs::create_directory(root_ / "out");
  EXPECT_EQ(platform::resolve_path(at("out/page1.htm")), at("out/page1.htm"));
  // Made by another program, without telling the lookup.
  WriteFile(root_ / "out" / "PAGE1.HTM", "a");
  EXPECT_EQ(platform::resolve_path(at("out/page1.htm")), at("out/PAGE1.HTM"));
  // A removed file is no longer offered.
  fs::remove(root_ / "out" / "PAGE1.HTM");
  EXPECT_EQ(platform::resolve_path(at("out/page1.htm")), at("out/page1.htm"));
  // Made by us: found at once.
  ASSERT_EQ(platform::write_file(at("out/Page2.htm"), "b"), platform::FileError::none);
  EXPECT_EQ(platform::resolve_path(at("out/PAGE2.HTM")), at("out/Page2.htm"));
  EXPECT_EQ(platform::resolve_path(at("out/page1.HTM")), at("out/page1.HTM"));
  // A folder replaced by another of the same name is listed afresh.
  fs::remove_all(root_ / "out");
  fs::create_directory(root_ / "out");
  WriteFile(root_ / "out" / "PAGE3.HTM", "c");
  EXPECT_EQ(platform::resolve_path(at("out/page3.htm")), at("out/PAGE3.HTM"));
  EXPECT_EQ(platform::resolve_path(at("out/page2.htm")), at("out/page2.htm"));
}

// Every change of a folder whose listing is cached, made by the platform's functions or by
// another program, is seen by the next lookup, however soon it follows the one before.
TEST_F(FilesTest, FolderListingFollowsEveryChange) {
  struct Case {
    const char* name;
    std::function<void(const std::string& dir)> change;        // dir holds "Old.txt"
    std::vector<std::pair<const char*, const char*>> lookups;  // name in dir -> resolved
  };
  const std::vector<Case> cases = {
      {"erased by us",
       [](const std::string& d) { EXPECT_TRUE(platform::erase_file(d + "/Old.txt")); },
       {{"old.TXT", "old.TXT"}}},
      {"removed by another program",
       [](const std::string& d) { fs::remove(d + "/Old.txt"); },
       {{"old.TXT", "old.TXT"}}},
      {"renamed by us",
       [](const std::string& d) {
         EXPECT_TRUE(platform::rename_file(d + "/old.txt", d + "/New.txt"));
       },
       {{"NEW.TXT", "New.txt"}, {"old.TXT", "old.TXT"}}},
      {"renamed by another program",
       [](const std::string& d) { fs::rename(d + "/Old.txt", d + "/New.txt"); },
       {{"NEW.TXT", "New.txt"}, {"old.TXT", "old.TXT"}}},
      {"made by us without a flush",
       [](const std::string& d) {
         EXPECT_EQ(platform::replace_file_atomic(d + "/Made.txt", std::string_view("m"),
                                                 platform::no_drives(), {.flush = false}),
                   platform::FileError::none);
       },
       {{"MADE.TXT", "Made.txt"}, {"old.TXT", "Old.txt"}}},
      {"made by another program",
       [](const std::string& d) { WriteFile(d + "/Made.txt", "m"); },
       {{"made.txt", "Made.txt"}}},
      // Of two spellings the first in byte order is offered, the other once it is gone.
      {"second spelling made and removed",
       [](const std::string& d) {
         WriteFile(d + "/OLD.txt", "o");
         ASSERT_EQ(platform::resolve_path(d + "/old.TXT"), d + "/OLD.txt");
         fs::remove(d + "/OLD.txt");
       },
       {{"old.TXT", "Old.txt"}}},
      {"folder replaced by another program",
       [](const std::string& d) {
         fs::remove_all(d);
         WriteFile(d + "/Fresh.txt", "f");
       },
       {{"FRESH.TXT", "Fresh.txt"}, {"old.TXT", "old.TXT"}}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = at("case" + std::to_string(n++));
    WriteFile(dir + "/Old.txt", "o");
    ASSERT_EQ(platform::resolve_path(dir + "/OLD.TXT"), dir + "/Old.txt");  // listed now
    c.change(dir);
    for (const auto& [name, resolved] : c.lookups)
      EXPECT_EQ(platform::resolve_path(dir + "/" + name), dir + "/" + resolved) << name;
  }
}

// The kernel's watches this process holds, as /proc tells them: one for each folder whose
// listing is kept.
std::size_t WatchesHeld() {
  std::size_t watches = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fdinfo")) {
    std::ifstream info(entry.path());
    for (std::string line; std::getline(info, line);)
      if (line.rfind("inotify wd:", 0) == 0) ++watches;
  }
  return watches;
}

// The cache of listings stays within its bound of the kernel's watches, and folders that left
// it are read afresh.
TEST_F(FilesTest, FolderCacheIsBounded) {
  const std::size_t folders = platform::max_cached_folders + 20;
  auto folder = [&](std::size_t i) { return at("f" + std::to_string(i)); };
  for (std::size_t i = 0; i < folders; ++i) {
    WriteFile(folder(i) + "/Name.txt", "n");
    ASSERT_EQ(platform::resolve_path(folder(i) + "/NAME.TXT"), folder(i) + "/Name.txt");
    if (i == 0 && WatchesHeld() == 0) GTEST_SKIP() << "no folder can be watched here";
    EXPECT_LE(WatchesHeld(), platform::max_cached_folders);
  }
  EXPECT_EQ(WatchesHeld(), platform::max_cached_folders);
  for (std::size_t i = 0; i < folders; ++i) {
    WriteFile(folder(i) + "/Second.txt", "s");
    fs::remove(folder(i) + "/Name.txt");
    EXPECT_EQ(platform::resolve_path(folder(i) + "/SECOND.txt"), folder(i) + "/Second.txt");
    EXPECT_EQ(platform::resolve_path(folder(i) + "/NAME.TXT"), folder(i) + "/NAME.TXT");
  }
  EXPECT_EQ(WatchesHeld(), platform::max_cached_folders);
}

// Lookups from two threads while a third fills and empties the same folder: the files that
// stay are found every time.
TEST_F(FilesTest, FolderCacheServesSeveralThreadsAtOnce) {
  constexpr int kStaying = 20, kRounds = 300;
  auto staying = [&](int i, const char* stem, const char* ext) {
    return at(stem + std::to_string(i % kStaying) + ext);
  };
  for (int i = 0; i < kStaying; ++i) WriteFile(staying(i, "Stay", ".txt"), "s");
  std::atomic<int> misses{0};
  std::thread changer([&] {
    for (int i = 0; i < kRounds; ++i) {
      const std::string name = at("Passing" + std::to_string(i) + ".txt");
      EXPECT_EQ(platform::replace_file_atomic(name, std::string_view("p"), platform::no_drives(),
                                              {.flush = false}),
                platform::FileError::none);
      EXPECT_TRUE(platform::erase_file(name));
    }
  });
  auto reader = [&] {
    for (int i = 0; i < kRounds; ++i)
      if (platform::resolve_path(staying(i, "STAY", ".TXT")) != staying(i, "Stay", ".txt"))
        ++misses;
  };
  std::thread first(reader), second(reader);
  changer.join();
  first.join();
  second.join();
  EXPECT_EQ(misses.load(), 0);
}

// A child of fork looks names up on its own: the changes the parent has still to learn of stay
// for the parent.
TEST_F(FilesTest, FolderCacheOfAForkedChildIsItsOwn) {
  WriteFile(root_ / "Old.txt", "o");
  ASSERT_EQ(platform::resolve_path(at("OLD.TXT")), at("Old.txt"));
  WriteFile(root_ / "New.txt", "n");  // by another program, not yet looked for
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) ::_exit(platform::resolve_path(at("NEW.TXT")) == at("New.txt") ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(platform::resolve_path(at("new.TXT")), at("New.txt"));
}

TEST_F(FilesTest, Windows1252NamesMeetUtf8OnDisk) {
  WriteFile(root_ /
                "Gr\xC3\xBC\xC3\x9F"
                "e.txt",
            "hi");
  // The suite passes file names in Windows-1252; the upper-case U umlaut differs in case.
  EXPECT_TRUE(
      platform::file_exists(at("GR\xDC\xDF"
                               "E.TXT")));
  auto entries = platform::find_files(at("*.txt"), platform::attr_any);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name,
            "Gr\xFC\xDF"
            "e.txt");
  EXPECT_EQ(entries[0].disk_name,
            "Gr\xC3\xBC\xC3\x9F"
            "e.txt");
}

// A name the rules cannot reach (a "\\" in it, a byte that is not UTF-8) is reached as the disk
// holds it through disk_name_prefix, by every function that takes a name, and only that file.
TEST_F(FilesTest, AnExactDiskNameReachesThatFileAlone) {
  for (const std::string& name : {std::string("a\\b.htm"), std::string("\xC4"
                                                                       "ber.htm")}) {
    // What the rules make of the name read from a Windows-side text: another file, which must
    // stay untouched.
    WriteFile(platform::native_path(platform::windows_path(at(name))), "other");
    WriteFile(root_ / name, "exact");
    const std::string exact = platform::exact_disk_name(at(name));
    EXPECT_TRUE(platform::file_exists(exact)) << name;
    EXPECT_EQ(as_string(platform::read_file(exact).bytes), "exact") << name;
    EXPECT_EQ(platform::file_size(exact), 5u) << name;
    const std::string copy = platform::exact_disk_name(at("copy of " + name));
    EXPECT_TRUE(platform::copy_file_keeping_time(exact, copy).ok()) << name;
    EXPECT_EQ(ReadFile(root_ / ("copy of " + name)), "exact") << name;
    EXPECT_TRUE(platform::erase_file(copy)) << name;
    EXPECT_TRUE(platform::erase_file(exact)) << name;
    EXPECT_FALSE(fs::exists(root_ / name)) << name;
    EXPECT_EQ(ReadFile(platform::native_path(platform::windows_path(at(name)))), "other") << name;
  }
}

TEST_F(FilesTest, ReadErrorsAreTold) {
  fs::create_directories(root_ / "folder");
  auto missing = platform::read_file(at("nothing.txt"));
  EXPECT_EQ(missing.error, platform::FileError::missing);
  EXPECT_TRUE(missing.bytes.empty());
  EXPECT_EQ(platform::read_file(at("no/such/folder/x.txt")).error, platform::FileError::missing);
  EXPECT_EQ(platform::read_file(at("FOLDER")).error, platform::FileError::is_directory);
  EXPECT_FALSE(platform::file_exists(at("folder")));
  EXPECT_TRUE(platform::directory_exists(at("Folder")));
  EXPECT_FALSE(platform::file_size(at("folder")).has_value());
  platform::FileError e = platform::FileError::none;
  EXPECT_EQ(platform::open_file(at("folder"), "rb", &e), nullptr);
  EXPECT_EQ(e, platform::FileError::is_directory);
  EXPECT_EQ(platform::open_file(at("nothing.txt"), "rb", &e), nullptr);
  EXPECT_EQ(e, platform::FileError::missing);
}

// Reading into the caller's memory: the room asked for is the file's size plus one, a file whose
// size the system does not tell (as under /proc) is read again into growing room until it fits,
// a refusal ends the reading, and errors are told as read_file tells them.
TEST_F(FilesTest, ReadIntoTheCallersRoom) {
  WriteFile(root_ / "data.bin", std::string("pat\0tern\n", 9) + std::string(70000, 'x'));
  std::vector<std::uint8_t> room;
  std::vector<std::size_t> asked;
  auto give = [&](std::size_t n) {
    asked.push_back(n);
    room.assign(n, 0xEE);
    return room.data();
  };
  auto r = platform::read_file_into(at("DATA.bin"), give);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(asked, std::vector<std::size_t>{70010});
  EXPECT_EQ(std::string(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(r.size)),
            as_string(platform::read_file(at("data.bin")).bytes));

  asked.clear();
  r = platform::read_file_into("/proc/self/cmdline", give);
  ASSERT_TRUE(r.ok());
  EXPECT_GT(asked.size(), 1u);
  EXPECT_TRUE(std::is_sorted(asked.begin(), asked.end()));
  EXPECT_EQ(std::string(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(r.size)),
            as_string(platform::read_file("/proc/self/cmdline").bytes));

  r = platform::read_file_into(at("data.bin"),
                               [](std::size_t) -> std::uint8_t* { return nullptr; });
  EXPECT_TRUE(r.refused);
  EXPECT_FALSE(r.ok());

  // Room that cannot be given ends the reading with the file closed.
  auto open_files = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
  };
  const auto before = open_files();
  EXPECT_THROW((void)platform::read_file_into(
                   at("data.bin"), [](std::size_t) -> std::uint8_t* { throw std::bad_alloc(); }),
               std::bad_alloc);
  EXPECT_EQ(open_files(), before);

  fs::create_directories(root_ / "folder");
  EXPECT_EQ(platform::read_file_into(at("nothing.txt"), give).error, platform::FileError::missing);
  EXPECT_EQ(platform::read_file_into(at("Folder"), give).error, platform::FileError::is_directory);
  WriteFile(root_ / "empty", "");
  r = platform::read_file_into(at("empty"), give);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.size, 0u);
}

TEST_F(FilesTest, UnreadableFile) {
  WriteFile(root_ / "secret.txt", "x");
  fs::permissions(root_ / "secret.txt", fs::perms::none);
  fs::permissions(root_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  auto check = [&] {
    return platform::read_file(at("secret.txt")).error == platform::FileError::unreadable &&
           !platform::file_exists(at("secret.txt"));
  };
  if (::geteuid() != 0) {
    EXPECT_TRUE(check());
    return;
  }
  // Root reads every file, so the check runs in a child that drops to an ordinary user.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(FilesTest, EmptyFileReadsAsEmpty) {
  WriteFile(root_ / "empty", "");
  auto r = platform::read_file(at("empty"));
  EXPECT_TRUE(r.ok());
  EXPECT_TRUE(r.bytes.empty());
}

TEST_F(FilesTest, FileTimeRoundTrips) {
  WriteFile(root_ / "dated.txt", "x");
  const platform::LocalDateTime times[] = {
      {1999, 12, 31, 23, 59, 58, 0},
      {2024, 2, 29, 12, 34, 56, 0},
      {2024, 7, 15, 8, 5, 3, 250},
      {2099, 1, 1, 0, 0, 0, 0},
  };
  for (const auto& t : times) {
    ASSERT_TRUE(platform::set_file_time(win("dated.txt"), t));
    auto got = platform::get_file_time(at("dated.txt"));
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, t) << t.year;
    auto entries = platform::find_files(at("dated.txt"), platform::attr_any);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].dos_time, platform::pack_dos_date_time(t));
  }
  EXPECT_FALSE(platform::set_file_time(at("dated.txt"), {2023, 2, 29, 0, 0, 0, 0}));
  EXPECT_FALSE(platform::set_file_time(at("missing.txt"), {2020, 1, 1, 0, 0, 0, 0}));
  EXPECT_FALSE(platform::get_file_time(at("missing.txt")).has_value());
}

TEST(DosDateTime, Pack) {
  struct Case {
    platform::LocalDateTime t;
    std::uint16_t date, time;
  } cases[] = {
      {{2024, 7, 15, 12, 34, 56, 0}, 0x58EF, 0x645C},
      {{2024, 7, 15, 12, 34, 57, 999}, 0x58EF, 0x645C},  // two-second steps, rounded down
      {{1980, 1, 1, 0, 0, 0, 0}, 0x0021, 0x0000},
      {{1999, 12, 31, 23, 59, 59, 0}, 0x279F, 0xBF7D},
      {{1970, 6, 1, 10, 0, 0, 0}, 0x0021, 0x0000},  // before the range
      {{2200, 6, 1, 10, 0, 0, 0}, 0xFF9F, 0xBF7D},  // after it: 2107-12-31 23:59:58
  };
  for (const auto& c : cases) {
    auto d = platform::pack_dos_date_time(c.t);
    EXPECT_EQ(d.date, c.date) << c.t.year;
    EXPECT_EQ(d.time, c.time) << c.t.year;
  }
  EXPECT_EQ((platform::DosDateTime{0x58EF, 0x645C}).combined(), 0x58EF645Cu);
}

TEST(Wildcard, DosMatchingTable) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "readme", true},
      {"*.*", "a.txt", true},
      {"*", "a.b.c", true},
      {"*.txt", "A.TXT", true},
      {"*.txt", "a.txt.bak", false},
      {"*.tx?", "a.txt", true},
      {"*.tx?", "a.tx", false},
      {"?.txt", "ab.txt", false},
      {"a?c", "abc", true},
      {"abc.*", "abc", true},
      {"abc.*", "abc.d", true},
      {"abc.*", "abcd", false},
      {"*.", "README", true},
      {"*.", "a.txt", false},
      {"*a*b*", "xxaxxbxx", true},
      {"*a*b", "ab_ba", false},
      {"", "a", false},
      {"*", "", true},
      {"REP*.DOC", "report.doc", true},
      {"\xC3\xA4*", "\xC3\x84rger", true},  // UTF-8 letters fold too
      {"*", "*x", true},
      {"a*", "a*b", true},
      {"*b", "*a", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::match_dos_wildcard(c.pattern, c.name), c.match)
        << c.pattern << " ~ " << c.name;
  }
  // Many stars against a long name still finishes quickly (no exponential backtracking).
  EXPECT_FALSE(platform::match_dos_wildcard("*a*a*a*a*a*a*a*a*b", std::string(2000, 'a')));
}

TEST_F(FilesTest, FindFirstNextWithAttributes) {
  WriteFile(root_ / "b.txt", "12345");
  WriteFile(root_ / "a.doc", "1");
  WriteFile(root_ / ".hidden", "h");
  fs::create_directories(root_ / "Sub");
  WriteFile(root_ / "ro.txt", "r");
  fs::permissions(root_ / "ro.txt",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);

  auto names = [](const std::vector<platform::DirEntry>& v) {
    std::string s;
    for (const auto& e : v) s += e.name + ";";
    return s;
  };
  EXPECT_EQ(names(platform::find_files(win("*.*"), 0)), "a.doc;b.txt;ro.txt;");
  EXPECT_EQ(names(platform::find_files(win("*.*"), platform::attr_directory)),
            ".;..;Sub;a.doc;b.txt;ro.txt;");
  EXPECT_EQ(names(platform::find_files(at("*"), platform::attr_any)),
            ".;..;.hidden;Sub;a.doc;b.txt;ro.txt;");
  EXPECT_EQ(names(platform::find_files(at("*.TXT"), platform::attr_any)), "b.txt;ro.txt;");
  EXPECT_TRUE(platform::find_files(at("nomatch*"), platform::attr_any).empty());
  EXPECT_TRUE(platform::find_files(at("missing/*.*"), platform::attr_any).empty());

  platform::FileFinder finder;
  ASSERT_TRUE(finder.first(at("*"), platform::attr_any));
  int seen = 0;
  do {
    const auto& e = finder.entry();
    ++seen;
    if (e.name == "b.txt") {
      EXPECT_EQ(e.attributes, platform::attr_archive);
      EXPECT_EQ(e.size, 5u);
      EXPECT_EQ(e.path, at("b.txt"));
    } else if (e.name == "Sub") {
      EXPECT_EQ(e.attributes, platform::attr_directory);
    } else if (e.name == ".hidden") {
      EXPECT_EQ(e.attributes, platform::attr_archive | platform::attr_hidden);
    } else if (e.name == "ro.txt") {
      EXPECT_EQ(e.attributes, platform::attr_archive | platform::attr_read_only);
    } else if (e.name == "..") {
      EXPECT_EQ(e.attributes, platform::attr_directory);
    }
  } while (finder.next());
  EXPECT_EQ(seen, 7);
  EXPECT_FALSE(finder.next());
}

// With and without the flush to disk: the same replacement in every other respect.
TEST_F(FilesTest, AtomicReplaceKeepsOldFileWhenWritingFails) {
  const mode_t umask = ::umask(022);
  ::umask(umask);
  for (const bool flush : {true, false}) {
    SCOPED_TRACE(flush ? "flushed" : "not flushed");
    const platform::ReplaceOptions options{.flush = flush};
    const fs::path dir = root_ / (flush ? "flushed" : "unflushed");
    const std::string in = dir.string() + "/";
    auto replace = [&](const std::string& name, std::string_view bytes) {
      return platform::replace_file_atomic(name, bytes, platform::no_drives(), options);
    };
    auto entries = [&] {
      return std::distance(fs::directory_iterator(dir), fs::directory_iterator());
    };
    WriteFile(dir / "keep.dat", "old");
    const auto owner_rw = fs::perms::owner_read | fs::perms::owner_write;
    fs::permissions(dir / "keep.dat", owner_rw);
    auto failing = [](std::FILE* f) {
      std::fputs("partial", f);
      return false;
    };
    EXPECT_NE(
        platform::replace_file_atomic(in + "keep.dat", failing, platform::no_drives(), options),
        platform::FileError::none);
    EXPECT_EQ(ReadFile(dir / "keep.dat"), "old");
    EXPECT_EQ(entries(), 1) << "temp file left";

    // A name in another case is another file: the old one stays as it was.
    std::string other = in + "KEEP.DAT";
    std::replace(other.begin(), other.end(), '/', '\\');
    EXPECT_EQ(replace(platform::windows_path(other), "other"), platform::FileError::none);
    EXPECT_EQ(ReadFile(dir / "keep.dat"), "old");
    EXPECT_EQ(ReadFile(dir / "KEEP.DAT"), "other");
    fs::remove(dir / "KEEP.DAT");

    // A link made to the old file keeps it: the new one took the name by a rename.
    fs::create_hard_link(dir / "keep.dat", dir / "old.lnk");
    std::string windows = in + "keep.dat";
    std::replace(windows.begin(), windows.end(), '/', '\\');
    EXPECT_EQ(replace(platform::windows_path(windows), "new\r\n\x1A"), platform::FileError::none);
    EXPECT_EQ(ReadFile(dir / "keep.dat"), "new\r\n\x1A");
    EXPECT_EQ(ReadFile(dir / "old.lnk"), "old");
    EXPECT_EQ(fs::status(dir / "keep.dat").permissions(), owner_rw);
    fs::remove(dir / "old.lnk");
    EXPECT_EQ(entries(), 1);

    EXPECT_EQ(replace(in + "fresh.dat", "f"), platform::FileError::none);
    EXPECT_EQ(ReadFile(dir / "fresh.dat"), "f");
    EXPECT_EQ(static_cast<mode_t>(fs::status(dir / "fresh.dat").permissions()), 0644 & ~umask);
    fs::create_directories(dir / "adir");
    EXPECT_EQ(replace(in + "adir", "x"), platform::FileError::is_directory);
    EXPECT_EQ(replace(in + "nodir/x.dat", "x"), platform::FileError::missing);
    EXPECT_EQ(entries(), 3);
  }
}

// A file replaced through ReplacingFile by a process killed at any moment is the old file or the
// new one, whole. The child tells through a pipe how far it got; it is killed at each point.
TEST_F(FilesTest, ReplacementKilledAtAnyMomentLeavesOldOrNewWhole) {
  const std::string older(300000, 'o');
  const std::string newer(500000, 'n');
  constexpr int kChunks = 50;
  // Moments by the child's count of signs: before anything, at the open, after the first,
  // half and every piece, and after the rename.
  for (const int killAt : {0, 1, 2, kChunks / 2 + 1, kChunks + 1, kChunks + 2}) {
    WriteFile(root_ / "kept.dat", older);
    int progress[2];
    ASSERT_EQ(::pipe(progress), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(progress[0]);
      const auto tell = [&] { (void)!::write(progress[1], "x", 1); };
      platform::ReplacingFile file;
      tell();  // 1: about to open
      if (file.open(at("kept.dat"), platform::no_drives(), {.flush = false}) !=
          platform::FileError::none)
        ::_exit(1);
      const std::size_t piece = newer.size() / kChunks;
      for (int i = 0; i < kChunks; ++i) {
        std::fwrite(newer.data() + i * piece, 1, piece, file.stream());
        std::fflush(file.stream());
        tell();
      }
      if (file.commit() != platform::FileError::none) ::_exit(1);
      tell();
      ::pause();
      ::_exit(0);
    }
    ::close(progress[1]);
    char c;
    for (int told = 0; told < killAt && ::read(progress[0], &c, 1) == 1;) ++told;
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(progress[0]);
    const std::string left = ReadFile(root_ / "kept.dat");
    EXPECT_TRUE(left == older || left == newer) << "killed at " << killAt << ": " << left.size();
    if (killAt == kChunks + 2) {
      EXPECT_EQ(left, newer);
    }
    // The killed writer's temporary file is all that may stay beside it.
    for (const auto& e : fs::directory_iterator(root_))
      if (e.path().filename() != "kept.dat") fs::remove(e.path());
  }
}

// A copy made where no file stood appears whole, with the source's times, or not at all, however
// early or late its process is killed; nothing else is left in the folder. Where a file stood,
// it is replaced whole as any replacement is.
TEST_F(FilesTest, ACopyKilledAtAnyMomentIsWholeOrMissingAndLeavesNothingBeside) {
  fs::create_directories(root_ / "from");
  fs::create_directories(root_ / "to");
  std::string picture(8 << 20, '\0');
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>(i * 7 % 251);
  WriteFile(root_ / "from" / "big.gif", picture);
  struct timespec times[2] = {{1000000000, 123456789}, {1200000000, 987654321}};
  ASSERT_EQ(::utimensat(AT_FDCWD, at("from/big.gif").c_str(), times, 0), 0);
  // A whole copy first, timed from the child's sign to its end; then copies killed at every
  // tenth of that time after the sign, so that some die while reading and some while writing.
  long wholeCopy = 0;
  for (int tenth = -1; tenth <= 10; ++tenth) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      (void)!::write(ready[1], "x", 1);
      const platform::CopyResult copy =
          platform::copy_file_keeping_time(at("from/big.gif"), at("to/BIG.gif"), {.flush = false});
      ::_exit(copy.ok() && copy.size == picture.size() ? 0 : 1);
    }
    ::close(ready[1]);
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    const auto signed_at = std::chrono::steady_clock::now();
    int status = 0;
    if (tenth >= 0) {
      std::this_thread::sleep_until(signed_at + std::chrono::microseconds(wholeCopy * tenth / 10));
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
    } else {
      ::waitpid(child, &status, 0);
      wholeCopy = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now() - signed_at)
                      .count();
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<std::string> left;
    std::string names;
    for (const auto& e : fs::directory_iterator(root_ / "to")) {
      left.push_back(e.path().filename());
      names += " " + left.back();
    }
    EXPECT_TRUE(left.empty() || left == std::vector<std::string>{"BIG.gif"})
        << "killed at " << tenth << " tenths of " << wholeCopy << " us:" << names;
    if (left.size() == 1 && left[0] == "BIG.gif") {
      EXPECT_TRUE(ReadFile(root_ / "to" / "BIG.gif") == picture) << "killed at " << tenth;
      struct stat st {};
      ASSERT_EQ(::stat(at("to/BIG.gif").c_str(), &st), 0);
      EXPECT_EQ(st.st_mtim.tv_sec, times[1].tv_sec);
      EXPECT_EQ(st.st_mtim.tv_nsec, times[1].tv_nsec);
    }
    if (tenth < 0) {
      EXPECT_EQ(left.size(), 1u);
    }
    fs::remove_all(root_ / "to");
    fs::create_directories(root_ / "to");
  }
  // Beside a file whose name differs only in case: that is another file, which stays.
  WriteFile(root_ / "to" / "Big.GIF", "older");
  const platform::CopyResult copy =
      platform::copy_file_keeping_time(at("from/big.gif"), at("to/big.gif"), {.flush = false});
  EXPECT_TRUE(copy.ok()) << copy.reason;
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(root_ / "to")) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Big.GIF", "big.gif"}));
  EXPECT_EQ(ReadFile(root_ / "to" / "Big.GIF"), "older");
  EXPECT_TRUE(ReadFile(root_ / "to" / "big.gif") == picture);
}

// A copy over a file, killed at any call that dates or names a file, leaves the older file as it
// was or the copy with the source's times: never the new bytes dated by the moment of the kill,
// which a later comparison by content would take for a copy done right.
TEST_F(FilesTest, ACopyOverAFileKilledBeforeItsTimeIsSetLeavesTheOlderFile) {
  std::vector<long> calls = {SYS_utimensat, SYS_renameat, SYS_renameat2, SYS_linkat};
#ifdef SYS_rename
  calls.push_back(SYS_rename);
#endif
  WriteFile(root_ / "from.htm", "<p>new</p>");
  const struct timespec source[2] = {{1000000000, 0}, {1200000000, 500}};
  ASSERT_EQ(::utimensat(AT_FDCWD, at("from.htm").c_str(), source, 0), 0);
  const struct timespec older[2] = {{900000000, 0}, {900000000, 0}};
  for (int nth = 1;; ++nth) {
    WriteFile(root_ / "to.htm", "<p>old</p>");
    ASSERT_EQ(::utimensat(AT_FDCWD, at("to.htm").c_str(), older, 0), 0);
    int code = -1;
    const auto outcome = corvina_test::RunKilledAtCall(
        [&] {
          return platform::copy_file_keeping_time(at("from.htm"), at("to.htm"), {.flush = false})
                         .ok()
                     ? 0
                     : 1;
        },
        calls, nth, &code);
    if (outcome == corvina_test::StopOutcome::unavailable)
      GTEST_SKIP() << "the kernel stops no process at a system call here";
    struct stat st {};
    ASSERT_EQ(::stat(at("to.htm").c_str(), &st), 0) << "killed at call " << nth;
    const bool copied = ReadFile(root_ / "to.htm") == "<p>new</p>";
    EXPECT_EQ(st.st_mtim.tv_sec, copied ? source[1].tv_sec : older[1].tv_sec)
        << (copied ? "the copy" : "the older file") << ", killed at call " << nth;
    EXPECT_EQ(st.st_mtim.tv_nsec, copied ? source[1].tv_nsec : older[1].tv_nsec)
        << "killed at call " << nth;
    if (outcome == corvina_test::StopOutcome::ended) {
      EXPECT_EQ(code, 0);
      EXPECT_TRUE(copied);
      EXPECT_GT(nth, 2) << "the copy dates and names its file with calls the stop sees";
      break;
    }
  }
}

// The temporary file that a writer killed part-way left beside a file goes with the next
// replacement of that file, and so does one whose number now belongs to another program; one of
// a writer of this program still at work stays, and so do those of other files.
TEST_F(FilesTest, TemporaryFilesOfGoneWritersGoWithTheNextReplacement) {
  WriteFile(root_ / "kept.dat", "old");
  // Children writing kept.dat, each stopped once its temporary file holds a part of the text.
  const auto startWriter = [&] {
    int told[2];
    if (::pipe(told) != 0) return pid_t{-1};
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(told[0]);
      platform::ReplacingFile file;
      if (file.open(at("kept.dat"), platform::no_drives(), {.flush = false}) !=
          platform::FileError::none)
        ::_exit(1);
      std::fputs("part of the new text", file.stream());
      std::fflush(file.stream());
      (void)!::write(told[1], "x", 1);
      ::pause();
      ::_exit(0);
    }
    ::close(told[1]);
    char c;
    if (child < 0 || ::read(told[0], &c, 1) != 1) ::kill(child, SIGKILL);
    ::close(told[0]);
    return child;
  };
  // The child's count of temporary files goes on from the parent's: the name is looked for.
  const auto hasTemporary = [&](pid_t pid) {
    const std::string stem = ".kept.dat.tmp" + std::to_string(pid) + "_";
    for (const auto& e : fs::directory_iterator(root_))
      if (e.path().filename().string().rfind(stem, 0) == 0) return true;
    return false;
  };
  const pid_t killed = startWriter();
  const pid_t working = startWriter();
  ASSERT_GT(killed, 0);
  ASSERT_GT(working, 0);
  ::kill(killed, SIGKILL);
  ::waitpid(killed, nullptr, 0);
  ASSERT_TRUE(hasTemporary(killed));
  ASSERT_TRUE(hasTemporary(working));
  // A number given to another program since: a process that is not this program.
  const pid_t other = ::fork();
  if (other == 0) {
    ::execlp("sleep", "sleep", "60", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(other, 0);
  // exec has replaced the program once /proc names another one.
  std::error_code ec;
  for (int i = 0; i < 100000 && fs::read_symlink("/proc/" + std::to_string(other) + "/exe", ec) ==
                                    fs::read_symlink("/proc/self/exe", ec);
       ++i)
    std::this_thread::yield();
  WriteFile(root_ / (".kept.dat.tmp" + std::to_string(other) + "_0"), "left");
  WriteFile(root_ / (".other.dat.tmp" + std::to_string(killed) + "_0"), "left");

  EXPECT_EQ(platform::replace_file_atomic(at("kept.dat"), "new"), platform::FileError::none);
  EXPECT_EQ(ReadFile(root_ / "kept.dat"), "new");
  EXPECT_FALSE(hasTemporary(killed)) << "the killed writer's temporary file stays";
  EXPECT_FALSE(hasTemporary(other)) << "another program's number kept its file";
  EXPECT_TRUE(hasTemporary(working)) << "a writer at work lost its temporary file";
  EXPECT_TRUE(fs::exists(root_ / (".other.dat.tmp" + std::to_string(killed) + "_0")));
  for (const pid_t pid : {working, other}) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
}

// Pipes, devices and sockets are no input: every reader refuses them at once with not_a_file,
// instead of waiting for a writer or reading without end.
TEST_F(FilesTest, InputsThatAreNotFilesAreRefusedWithoutWaiting) {
  ASSERT_EQ(::mkfifo((root_ / "pipe").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", root_ / "zero");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(30);  // a reader that hangs ends the child, and the test fails
    int wrong = 0;
    for (const char* name : {"pipe", "zero"}) {
      const std::string path = (root_ / name).string();
      platform::FileError e = platform::FileError::none;
      wrong += platform::read_file(path).error != platform::FileError::not_a_file;
      wrong += platform::read_text_file(path).error != platform::FileError::not_a_file;
      wrong += platform::read_file_into(path, [](std::size_t) { return nullptr; }).error !=
               platform::FileError::not_a_file;
      wrong +=
          platform::open_file(path, "rb", &e) != nullptr || e != platform::FileError::not_a_file;
      wrong += platform::input_file_error(path) != platform::FileError::not_a_file;
      wrong += platform::file_exists(path);
      // Nor is a pipe or device replaced by a file.
      wrong += platform::replace_file_atomic(path, "x") != platform::FileError::not_a_file;
    }
    ::_exit(wrong);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "a reader hung on a pipe or device";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "readers that did not refuse";
  EXPECT_EQ(fs::status(root_ / "pipe").type(), fs::file_type::fifo);
}

// Writers replacing one file at the same time each use a temporary file of their own: every
// replacement succeeds and the file ends whole, as one of them wrote it.
TEST_F(FilesTest, AtomicReplaceBySeveralWritersAtOnce) {
  constexpr int kRounds = 100;
  const std::string texts[2] = {std::string(5000, 'a'), std::string(7000, 'b')};
  std::atomic<int> failures{0};
  auto writer = [&](int w) {
    for (int i = 0; i < kRounds; ++i) {
      if (platform::replace_file_atomic(at("shared.dat"), std::string_view(texts[w]),
                                        platform::no_drives(),
                                        {.flush = false}) != platform::FileError::none)
        ++failures;
    }
  };
  std::thread first(writer, 0), second(writer, 1);
  first.join();
  second.join();
  EXPECT_EQ(failures.load(), 0);
  const std::string result = ReadFile(root_ / "shared.dat");
  EXPECT_TRUE(result == texts[0] || result == texts[1]) << result.size();
  EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 1)
      << "temp file left";
}

TEST_F(FilesTest, RenameEraseAndFolders) {
  WriteFile(root_ / "lower.txt", "l");
  // A rename that only changes case.
  EXPECT_TRUE(platform::rename_file(at("lower.txt"), at("LOWER.TXT")));
  auto entries = platform::find_files(at("*.*"), 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "LOWER.TXT");
  EXPECT_FALSE(platform::rename_file(at("gone.txt"), at("x.txt")));

  EXPECT_TRUE(platform::create_directory(win("NewDir")));
  EXPECT_FALSE(platform::create_directory(at("NewDir")));  // exists
  EXPECT_FALSE(platform::erase_file(at("NewDir")));
  EXPECT_FALSE(platform::remove_directory(at("NEWDIR")));  // another folder: none there
  EXPECT_TRUE(platform::remove_directory(at("NewDir")));

  EXPECT_FALSE(platform::erase_file(at("lower.txt")));  // another file: none there
  EXPECT_TRUE(platform::erase_file(at("LOWER.TXT")));
  EXPECT_FALSE(platform::file_exists(at("LOWER.TXT")));
  EXPECT_FALSE(platform::erase_file(at("LOWER.TXT")));
}

TEST(DriveTable, DrivePrefixes) {
  platform::DriveTable drives;
  // Unmapped, a drive letter and its colon are part of the name.
  EXPECT_EQ(platform::native_path(platform::windows_path("C:\\dir\\a.txt")), "C:/dir/a.txt");
  EXPECT_EQ(platform::native_path("C:a.txt"), "C:a.txt");
  ASSERT_TRUE(drives.map('c', "/home/u/c"));
  EXPECT_FALSE(drives.map('1', "/x"));
  EXPECT_EQ(platform::native_path(platform::windows_path("C:\\dir\\a.txt"), drives),
            "/home/u/c/dir/a.txt");
  EXPECT_EQ(platform::native_path("c:a.txt", drives), "/home/u/c/a.txt");
  EXPECT_EQ(platform::native_path("C:", drives), "/home/u/c");
  ASSERT_TRUE(drives.map('D', "/mnt/d/"));
  EXPECT_EQ(platform::native_path(platform::windows_path("D:\\x"), drives), "/mnt/d/x");
  EXPECT_EQ(platform::native_path("D:/x", drives), "/mnt/d/x");
  EXPECT_EQ(platform::native_path(platform::windows_path("E:\\x"), drives), "E:/x");
  ASSERT_TRUE(drives.map('C', ""));
  EXPECT_EQ(drives.root('C'), nullptr);

  platform::DriveTable parsed =
      platform::parse_drive_table(" c = /home/u/c ;D=/mnt/d;bad;EE=/x;F=");
  ASSERT_NE(parsed.root('C'), nullptr);
  EXPECT_EQ(*parsed.root('C'), "/home/u/c");
  ASSERT_NE(parsed.root('d'), nullptr);
  EXPECT_EQ(*parsed.root('d'), "/mnt/d");
  EXPECT_EQ(parsed.root('E'), nullptr);
  EXPECT_EQ(parsed.root('F'), nullptr);
}

// On this disk "x:g.txt" is a file's own name, there or not yet there: "x:" is a drive only
// where the table maps x. A folder's name may come in other bytes than UTF-8: a name the disk
// holds as written is that entry; only where none is there is a part in other bytes the Windows
// set's, which reaches the UTF-8 name.
TEST(DriveTable, AnEntryNamedAsWrittenIsThatEntry) {
  corvina_test::TempDir dir("names", true);
  WriteFile(dir / "x:g.txt", "colon");
  WriteFile(dir / "g.txt", "plain");
  WriteFile(dir / "x:dir/f1.txt", "in folder");
  WriteFile(dir / "caf\xE9/letter.ws", "latin-1 folder");
  WriteFile(dir / "caf\xC3\xA9/letter.ws", "utf-8 folder");
  WriteFile(dir / "h\xC3\xB6he.txt", "utf-8 file");
  WriteFile(dir / "mapped/g.txt", "drive x");
  WriteFile(dir / "mapped/dir/f1.txt", "drive x folder");
  platform::DriveTable mapped;
  ASSERT_TRUE(mapped.map('x', dir / "mapped"));
  struct Case {
    std::string name;
    const char* unmapped;  // the file read without drives
    const char* withX;     // and with x: mapped
  };
  const Case cases[] = {
      {"x:g.txt", "colon", "drive x"},
      {"x:dir\\f1.txt", "in folder", "drive x folder"},
      {"x:dir/f1.txt", "in folder", "drive x folder"},
      {"caf\xE9\\letter.ws", "latin-1 folder", "latin-1 folder"},
      {dir / "caf\xE9/letter.ws", "latin-1 folder", "latin-1 folder"},
      {"caf\xC3\xA9/letter.ws", "utf-8 folder", "utf-8 folder"},
      {"h\xF6he.txt", "utf-8 file", "utf-8 file"},  // typed in the Windows set
  };
  for (const Case& c : cases) {
    // Typed as a Windows-side text types them ("\\" separates there).
    const std::string name = platform::windows_path(c.name);
    EXPECT_EQ(ReadFile(platform::native_path(name)), c.unmapped) << c.name;
    EXPECT_EQ(ReadFile(platform::native_path(name, mapped)), c.withX) << c.name;
    EXPECT_TRUE(platform::file_exists(name)) << c.name;
  }
  // Unmapped, "X:g.txt" is that name in the current folder, found in another case as any name.
  EXPECT_EQ(platform::native_path("X:g.txt"), "X:g.txt");
  EXPECT_EQ(ReadFile(platform::resolve_path("X:g.txt")), "colon");
  EXPECT_EQ(ReadFile(platform::native_path("X:g.txt", mapped)), "drive x");
  // What is written under such a name lands there, whether the name exists yet or not.
  EXPECT_EQ(platform::output_path("x:dir/new.txt"), "x:dir/new.txt");
  EXPECT_EQ(platform::output_path("y:new.txt"), "y:new.txt");
  EXPECT_EQ(platform::output_path("y:new/g.txt"), "y:new/g.txt");
  EXPECT_EQ(platform::output_path(dir / "caf\xE9/letter.fmt"), dir / "caf\xE9/letter.fmt");
  EXPECT_EQ(platform::output_path("x:new.txt", mapped), (dir.Path() / "mapped/new.txt").string());
}

// An output not there yet whose document is there in exactly its bytes ("\xE4rger.ws" in
// Latin-1 beside its UTF-8 namesake) keeps those bytes, so that the document's formatted file and
// folder of pages are its own; a name whose document is not there in these bytes (typed in the
// Windows set) reaches the UTF-8 name.
TEST(FileNames, AnOutputOfADocumentNamedInLatin1KeepsItsBytes) {
  corvina_test::TempDir dir("names", true);
  WriteFile(dir / "\xE4rger.ws", "latin-1");
  WriteFile(dir / "\xC3\xA4rger.ws", "utf-8");
  WriteFile(dir / "h\xC3\xB6he.ws", "utf-8 only");
  const std::pair<std::string, std::string> cases[] = {
      {"\xE4rger.fmt", "\xE4rger.fmt"},   {"\xE4rger", "\xE4rger"},
      {"\xE4rger.ws", "\xE4rger.ws"},     {"\xC3\xA4rger.fmt", "\xC3\xA4rger.fmt"},
      {"h\xF6he.fmt", "h\xC3\xB6he.fmt"}, {"\xE4rgerlich.fmt", "\xC3\xA4rgerlich.fmt"},
  };
  for (const auto& [given, disk] : cases) {
    EXPECT_EQ(platform::output_path(dir / given), dir / disk) << given;
    EXPECT_EQ(platform::native_path(dir / given), dir / disk) << given;
  }
}

// "/" alone separates: a "\\" is a byte of the name, as the disk and a command line give it.
TEST(FileNames, HelpersSplitAtTheSlashAlone) {
  struct Case {
    const char* path;
    const char* name;
    const char* dir;
    const char* ext;
  } cases[] = {
      {"C:/a/b.txt", "b.txt", "C:/a", ".txt"},
      {"/x/y/z.tar.gz", "z.tar.gz", "/x/y", ".gz"},
      {"back\\slash/Doc.ws", "Doc.ws", "back\\slash", ".ws"},
      {"/home/u/back\\slash", "back\\slash", "/home/u", ""},
      {"C:\\a\\b.txt", "C:\\a\\b.txt", "", ".txt"},
      {"/b", "b", "/", ""},
      {"C:b.ws", "C:b.ws", "", ".ws"},
      {"x:g.txt", "x:g.txt", "", ".txt"},
      {"d/x:g.txt", "x:g.txt", "d", ".txt"},
      {"a.b/c", "c", "a.b", ""},
      {"plain", "plain", "", ""},
      {"dir/", "", "dir", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::extract_file_name(c.path), c.name) << c.path;
    EXPECT_EQ(platform::extract_file_dir(c.path), c.dir) << c.path;
    EXPECT_EQ(platform::extract_file_ext(c.path), c.ext) << c.path;
  }
  EXPECT_EQ(platform::join_path("back\\slash", "x.txt"), "back\\slash/x.txt");
  EXPECT_EQ(platform::join_path("/d/", "/x.txt"), "/d/x.txt");
  EXPECT_EQ(platform::join_path("", "x.txt"), "x.txt");
  EXPECT_TRUE(platform::same_file_name(platform::windows_path("C:\\Dir\\\xC4rger.TXT"),
                                       "c:/dir/\xE4rger.txt"));
  EXPECT_FALSE(platform::same_file_name("a\\b.txt", "a/b.txt"));
  EXPECT_FALSE(platform::same_file_name("a.txt", "a.txt2"));
}

// A folder "back\\slash" beside a folder "back" that holds "slash": a name the disk or a command
// line gives reaches the first, a Windows-side text (windows_path) the second; a name the suite
// writes into such a text for the first (windows_side_name) reaches it still.
TEST_F(FilesTest, ABackslashSeparatesOnlyInAWindowsSideText) {
  WriteFile(root_ / "back\\slash" / "Doc.ws", "own folder");
  WriteFile(root_ / "back" / "slash" / "Doc.ws", "two folders");
  struct Case {
    std::string name;
    bool windowsSide;
    const char* read;  // nullptr: no such file
  };
  const Case cases[] = {
      {at("back\\slash/Doc.ws"), false, "own folder"},
      {at("BACK\\SLASH/doc.WS"), false, "own folder"},
      {at("back\\slash\\Doc.ws"), false, nullptr},
      {at("back\\slash/Doc.ws"), true, "two folders"},
      {at("back\\slash\\Doc.ws"), true, "two folders"},
      {platform::windows_side_name(at("back\\slash/Doc.ws")), true, "own folder"},
      {platform::windows_side_name(at("back/slash/Doc.ws")), true, "two folders"},
  };
  for (const Case& c : cases) {
    const std::string name = c.windowsSide ? platform::windows_path(c.name) : c.name;
    const platform::ReadResult r = platform::read_file(name);
    if (c.read == nullptr) {
      EXPECT_EQ(r.error, platform::FileError::missing) << c.name;
      continue;
    }
    ASSERT_TRUE(r.ok()) << c.name << " (windows side " << c.windowsSide << ")";
    EXPECT_EQ(as_string(r.bytes), c.read) << c.name << " (windows side " << c.windowsSide << ")";
  }
  // Written under a name the disk gave, a file lands in that folder.
  EXPECT_EQ(platform::write_file(at("back\\slash/new.fmt"), "n"), platform::FileError::none);
  EXPECT_EQ(ReadFile(root_ / "back\\slash" / "new.fmt"), "n");
  EXPECT_FALSE(fs::exists(root_ / "back" / "slash" / "new.fmt"));
  EXPECT_TRUE(platform::directory_exists(at("back\\slash")));
  EXPECT_EQ(platform::resolve_path(at("Back\\Slash/doc.ws")), at("back\\slash/Doc.ws"));
  EXPECT_EQ(platform::windows_path("pics\\logo.gif"), "pics/logo.gif");
  EXPECT_EQ(platform::windows_side_name("pics/logo.gif"), "pics/logo.gif");
}

TEST(WellKnownFolders, TempDirectoryFromEnvironment) {
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  } saved[] = {{"TMPDIR", {}}, {"TEMP", {}}, {"TMP", {}}};
  for (auto& s : saved)
    if (const char* v = std::getenv(s.name)) s.value = v;

  ::unsetenv("TMPDIR");
  ::unsetenv("TEMP");
  ::unsetenv("TMP");
  EXPECT_EQ(platform::temp_directory(), "/tmp");
  ::setenv("TMP", "/from/tmp/", 1);
  EXPECT_EQ(platform::temp_directory(), "/from/tmp");
  ::setenv("TEMP", "/from/temp", 1);
  EXPECT_EQ(platform::temp_directory(), "/from/temp");
  ::setenv("TMPDIR", "", 1);  // empty counts as unset
  EXPECT_EQ(platform::temp_directory(), "/from/temp");
  ::setenv("TMPDIR", "/from/tmpdir", 1);
  EXPECT_EQ(platform::temp_directory(), "/from/tmpdir");

  for (auto& s : saved) {
    if (s.value)
      ::setenv(s.name, s.value->c_str(), 1);
    else
      ::unsetenv(s.name);
  }
}

TEST(WellKnownFolders, ProgramDirectoryHoldsThisProgram) {
  std::string dir = platform::program_directory();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir[0], '/');
  EXPECT_NE(dir.back(), '/');
  EXPECT_TRUE(platform::file_exists(dir + "/test_platform"));
}

}  // namespace

namespace {

// Each way of writing a file, on a disk that is really full: the cause is named, and an older
// file under the name stays whole.
TEST(FullDisk, EveryWriterNamesAFullDiskAndKeepsTheOlderFile) {
  const corvina_test::TempDir dir("full-disk");
  const std::filesystem::path disk = dir.Path() / "disk";
  const std::string big(256 * 1024, 'x');  // four times the room
  const std::string answer = corvina_test::OnSmallDisk(disk, 64 * 1024, [&] {
    std::string seen;
    const auto note = [&](const char* writer, platform::FileError e) {
      seen += std::string(writer) + ": " + platform::file_error_text(e) + "\n";
    };
    const std::string older = (disk / "older.txt").string();
    if (platform::write_file(older, "older") != platform::FileError::none) return std::string("?");
    note("replace_file_atomic", platform::replace_file_atomic(older, big));
    note("replace_file_atomic writer", platform::replace_file_atomic(older, [&](std::FILE* f) {
           return std::fwrite(big.data(), 1, big.size(), f) == big.size();
         }));
    {
      platform::ReplacingFile file;
      if (file.open(older) != platform::FileError::none) return std::string("no open");
      const bool written = std::fwrite(big.data(), 1, big.size(), file.stream()) == big.size();
      seen += written ? "written\n" : "";
      note("ReplacingFile write", file.write_error());
      note("ReplacingFile commit", file.commit());
    }
    note("write_file", platform::write_file((disk / "plain.txt").string(), big));
    seen += "older: " + platform::read_text_file(older).text + "\n";
    return seen;
  });
  if (answer == "no mount") GTEST_SKIP() << "this system mounts no file system for this user";
  EXPECT_EQ(answer,
            "replace_file_atomic: the disk is full\n"
            "replace_file_atomic writer: the disk is full\n"
            "ReplacingFile write: the disk is full\n"
            "ReplacingFile commit: the disk is full\n"
            "write_file: the disk is full\n"
            "older: older\n");
}

// The causes of a failed write as the system gives them: no room on the disk, or none left in
// the user's quota, are named; any other failure stays a read or write error.
TEST(FullDisk, TheErrnoOfAFailedWriteNamesItsCause) {
  struct Case {
    int errno_value;
    platform::FileError write, open;
    const char* text;
  } cases[] = {
      {ENOSPC, platform::FileError::disk_full, platform::FileError::disk_full, "the disk is full"},
      {EDQUOT, platform::FileError::quota_full, platform::FileError::quota_full,
       "the quota is full"},
      {EIO, platform::FileError::io_error, platform::FileError::unwritable, "read or write error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errno_value);
    EXPECT_EQ(platform::write_error_from_errno(c.errno_value), c.write);
    EXPECT_EQ(platform::error_from_errno(c.errno_value, true), c.open);
    EXPECT_STREQ(platform::file_error_text(c.write), c.text);
    EXPECT_EQ(platform::is_full_disk(c.write), c.write != platform::FileError::io_error);
    EXPECT_EQ(platform::write_errno_text(c.errno_value),
              c.errno_value == EIO ? std::strerror(EIO) : c.text);
  }
}

}  // namespace
