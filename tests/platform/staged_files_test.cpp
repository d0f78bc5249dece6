// A set of files replaced together: written aside, moved into place at the end, settled by the
// next set after a kill.
#include "platform/staged_files.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/system_call_stop.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using corvina_test::ReadFile;
using corvina_test::WriteFile;
using Files = std::map<std::string, std::string>;

constexpr const char* kJournal = ".journal";

class StagedFilesTest : public ::testing::Test {
 protected:
  // Every file of the folder and its subfolder, hidden ones too.
  Files Listed() const {
    Files files;
    for (const auto& e : fs::recursive_directory_iterator(dir_.Path()))
      if (e.is_regular_file())
        files[fs::relative(e.path(), dir_.Path()).string()] = ReadFile(e.path());
    return files;
  }
  std::string At(const std::string& name) const { return (dir_.Path() / name).string(); }
  corvina_test::TempDir dir_{"staged-files"};
};

// Until the commit every older file is as it was; abandoned, nothing of the set stays;
// committed, the new files are in place, a file given its own bytes is left untouched and a
// replaced file keeps its mode. A name whose last part differs only in case is another file (its
// folder is found in any case), and the last bytes given for a name are those that count.
TEST_F(StagedFilesTest, CommitMovesTheSetInAndAbandonLeavesTheOlderOne) {
  fs::create_directories(dir_.Path() / "sub");
  const Files older = {{"page.htm", "older page"},
                       {"same.htm", "same bytes"},
                       {"PRIVATE.htm", "older private"},
                       {"sub/deep.htm", "older deep"}};
  for (const bool commit : {false, true}) {
    for (const auto& [name, text] : older) WriteFile(dir_.Path() / name, text);
    fs::permissions(dir_.Path() / "PRIVATE.htm", fs::perms::owner_read | fs::perms::owner_write);
    struct stat same {};
    ASSERT_EQ(::stat(At("same.htm").c_str(), &same), 0);
    {
      platform::StagedFiles set(kJournal);
      const std::pair<const char*, const char*> writes[] = {
          {"page.htm", "new page, longer than before"},
          {"same.htm", "same bytes"},
          {"PRIVATE.htm", "new private"},
          {"private.htm", "a page of its own"},
          {"sub/deep.htm", "first"},
          {"new.htm", "a new page"},
          {"SUB/deep.htm", "new deep"},
          {"sub/DEEP.HTM", "another page of its own"}};
      for (const auto& [name, text] : writes)
        ASSERT_EQ(set.write(At(name), text), platform::FileError::none) << name;
      // The file made where none stood is there at once; abandoned, it goes again.
      Files during = Listed();
      for (const auto& [name, text] : older) EXPECT_EQ(during[name], text) << name;
      if (commit) {
        ASSERT_EQ(set.commit(), platform::FileError::none);
      } else {
        set.abandon();
      }
    }
    const Files expected = commit ? Files{{"page.htm", "new page, longer than before"},
                                          {"same.htm", "same bytes"},
                                          {"PRIVATE.htm", "new private"},
                                          {"private.htm", "a page of its own"},
                                          {"sub/deep.htm", "new deep"},
                                          {"sub/DEEP.HTM", "another page of its own"},
                                          {"new.htm", "a new page"}}
                                  : older;
    EXPECT_EQ(Listed(), expected) << (commit ? "committed" : "abandoned");
    struct stat after {};
    ASSERT_EQ(::stat(At("same.htm").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, same.st_ino) << "an unchanged file was written again";
    EXPECT_EQ(fs::status(dir_.Path() / "PRIVATE.htm").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    for (const char* made : {"new.htm", "private.htm", "sub/DEEP.HTM"})
      fs::remove(dir_.Path() / made);
  }
}

// What stands under a name and is no plain file is not replaced; a missing folder is said so.
TEST_F(StagedFilesTest, WhatIsNoFileIsRefused) {
  fs::create_directories(dir_.Path() / "folder");
  ASSERT_EQ(::mkfifo(At("pipe").c_str(), 0600), 0);
  platform::StagedFiles set(kJournal);
  EXPECT_EQ(set.write(At("folder"), "x"), platform::FileError::is_directory);
  EXPECT_EQ(set.write(At("pipe"), "x"), platform::FileError::not_a_file);
  EXPECT_EQ(set.write(At("none/page.htm"), "x"), platform::FileError::missing);
  EXPECT_EQ(set.commit(), platform::FileError::none);
  EXPECT_TRUE(fs::is_fifo(dir_.Path() / "pipe"));
  EXPECT_TRUE(fs::is_directory(dir_.Path() / "folder"));
}

// A move that fails (here a folder took the place of a file meanwhile) is named, and the journal
// stays: the next set written into the folder finishes the move once the way is free. The set
// is written by a child, whose end leaves its journal to the next writer.
TEST_F(StagedFilesTest, AMoveThatFailsIsNamedAndLeftToTheNextSet) {
  WriteFile(dir_.Path() / "page.htm", "older");
  WriteFile(dir_.Path() / "other.htm", "older other");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::StagedFiles set(kJournal);
    if (set.write(At("page.htm"), "new") != platform::FileError::none ||
        set.write(At("other.htm"), "new other") != platform::FileError::none)
      ::_exit(1);
    std::error_code ec;
    fs::remove(dir_.Path() / "page.htm", ec);
    fs::create_directories(dir_.Path() / "page.htm" / "in the way", ec);
    std::string failed;
    const bool said =
        set.commit(&failed) == platform::FileError::io_error && failed == At("page.htm");
    ::_exit(said ? 0 : 2);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed move was not named";
  EXPECT_EQ(ReadFile(dir_.Path() / "other.htm"), "new other");
  EXPECT_TRUE(fs::exists(dir_.Path() / kJournal));
  fs::remove_all(dir_.Path() / "page.htm");
  {
    platform::StagedFiles next(kJournal);
    ASSERT_EQ(next.write(At("third.htm"), "third"), platform::FileError::none);
  }
  EXPECT_EQ(Listed(), (Files{{"page.htm", "new"}, {"other.htm", "new other"}}));
}

// Two runs end unsettled in a row: the first after its moves began, having made two files where
// none stood; the second, which makes none, before its moves. The journal the second leaves names
// only its own run: the third run takes back the second's files, not the files the first put in
// place. Each run is a child whose end (without abandoning its set) stands for a kill.
TEST_F(StagedFilesTest, ARunEndedBeforeItsMovesTakesBackOnlyItsOwnFiles) {
  WriteFile(dir_.Path() / "page.htm", "older");
  WriteFile(dir_.Path() / "other.htm", "older other");
  // The child's set ends with the child, never abandoned.
  const auto inChild = [](const auto& run) {
    const pid_t child = ::fork();
    if (child == 0) {
      platform::StagedFiles set(kJournal);
      ::_exit(run(set));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return child > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  // The first run's moves stop at a folder that took the place of a page.
  ASSERT_EQ(inChild([&](platform::StagedFiles& set) {
              for (const char* made : {"x.htm", "y.htm"})
                if (set.write(At(made), std::string("new ") + made) != platform::FileError::none)
                  return 1;
              if (set.write(At("page.htm"), "new") != platform::FileError::none) return 1;
              std::error_code ec;
              fs::remove(dir_.Path() / "page.htm", ec);
              fs::create_directories(dir_.Path() / "page.htm" / "in the way", ec);
              return set.commit() == platform::FileError::io_error ? 0 : 2;
            }),
            0);
  fs::remove_all(dir_.Path() / "page.htm");
  ASSERT_EQ(inChild([&](platform::StagedFiles& set) {
              return set.write(At("other.htm"), "second other") == platform::FileError::none ? 0
                                                                                             : 1;
            }),
            0);
  ASSERT_TRUE(fs::exists(dir_.Path() / kJournal));
  {
    platform::StagedFiles third(kJournal);
    ASSERT_EQ(third.write(At("third.htm"), "third"), platform::FileError::none);
    ASSERT_EQ(third.commit(), platform::FileError::none);
  }
  EXPECT_EQ(Listed(), (Files{{"page.htm", "new"},
                             {"x.htm", "new x.htm"},
                             {"y.htm", "new y.htm"},
                             {"other.htm", "older other"},
                             {"third.htm", "third"}}));
}

// A journal that takes no more bytes (here a limit on the size of files written; a full disk
// alike) is a write error, not a folder that takes no files, both for the run's record and for
// the name of a file about to be made; and the folder is entered anew by the next write, whose
// record then tells the run after a kill which file to take back.
TEST_F(StagedFilesTest, AJournalThatTakesNoMoreIsAWriteErrorAndIsBegunAgain) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const auto limit = [](rlim_t bytes) {
      const rlimit r{bytes, RLIM_INFINITY};
      return ::setrlimit(RLIMIT_FSIZE, &r) == 0;
    };
    platform::StagedFiles set(kJournal);
    // Too small for the record, then for the names of files made, then no limit.
    const std::pair<rlim_t, platform::FileError> tries[] = {
        {8, platform::FileError::io_error},
        {4096, platform::FileError::io_error},
        {RLIM_INFINITY, platform::FileError::none}};
    int code = 1;
    for (const auto& [bytes, expected] : tries) {
      if (!limit(bytes) || set.write(At("made.htm"), "made") != expected) ::_exit(code);
      ++code;
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "try " << WEXITSTATUS(status) << " answered otherwise";
  {
    platform::StagedFiles next(kJournal);
    ASSERT_EQ(next.write(At("other.htm"), "other"), platform::FileError::none);
    ASSERT_EQ(next.commit(), platform::FileError::none);
  }
  EXPECT_EQ(Listed(), (Files{{"other.htm", "other"}}));
}

// A run may get the number of a killed one (each run of a container starts at the same number):
// the journal that names it is still settled, but only in the folders this set has not entered
// yet, whose files under that number are its own.
TEST_F(StagedFilesTest, AJournalOfAnEarlierProcessOfTheSameNumberIsSettled) {
  fs::create_directories(dir_.Path() / "sub");
  const std::string pid = std::to_string(::getpid());
  WriteFile(dir_.Path() / "page.htm", "older");
  WriteFile(dir_.Path() / "sub/a.htm", "older a");
  WriteFile(dir_.Path() / ("." + std::string("page.htm.new") + pid), "killed page");
  WriteFile(dir_.Path() / "made.htm", "killed made");
  // The killed run's record names both folders; the names of the files it made follow at 4096.
  std::string journal =
      pid + "\nstaging\n" + dir_.Path().string() + "\n" + (dir_.Path() / "sub").string() + "\n";
  journal.resize(4096, '\0');
  WriteFile(dir_.Path() / kJournal, journal + "made.htm\n");
  {
    platform::StagedFiles set(kJournal);
    ASSERT_EQ(set.write(At("sub/a.htm"), "new a"), platform::FileError::none);
    ASSERT_EQ(set.write(At("page.htm"), "new"), platform::FileError::none);
    EXPECT_FALSE(set.repaired().empty());
    ASSERT_EQ(set.commit(), platform::FileError::none);
  }
  EXPECT_EQ(Listed(), (Files{{"page.htm", "new"}, {"sub/a.htm", "new a"}}));
}

// A replaced file keeps its group, so that a folder shared by a group stays writable for the
// group, and its mode; run by the superuser, its owner too. A group or owner this process may
// not give leaves the file as the process makes it.
TEST_F(StagedFilesTest, AReplacedFileKeepsItsOwnerGroupAndMode) {
  const bool root = ::geteuid() == 0;
  WriteFile(dir_.Path() / "shared.htm", "older");
  if (root) {
    ASSERT_EQ(::chown(At("shared.htm").c_str(), 4321, 4322), 0);
  }
  ASSERT_EQ(::chmod(At("shared.htm").c_str(), 0664), 0);
  struct stat before {};
  ASSERT_EQ(::stat(At("shared.htm").c_str(), &before), 0);
  {
    platform::StagedFiles set(kJournal);
    ASSERT_EQ(set.write(At("shared.htm"), "newer"), platform::FileError::none);
    ASSERT_EQ(set.commit(), platform::FileError::none);
  }
  EXPECT_EQ(ReadFile(dir_.Path() / "shared.htm"), "newer");
  struct stat after {};
  ASSERT_EQ(::stat(At("shared.htm").c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "not replaced";
  EXPECT_EQ(after.st_mode & 07777, 0664u);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_uid, before.st_uid);
}

// A writer killed in either phase of its set, over two folders, some of its files made where none
// stood: while it writes aside, every older file in place is as it was; while it moves, each is
// older or new. The next set written into the top folder settles what the killed one left, in
// both folders: then every file is older and the made ones are gone (killed before the moves),
// or every file is new (killed during them), and nothing hidden stays once the next set ends.
TEST_F(StagedFilesTest, AKilledSetIsSettledByTheNext) {
  constexpr int kFiles = 400;
  fs::create_directories(dir_.Path() / "sub");
  // Every third name is as long as a name may be with its folder's longest page names (250
  // bytes): its hidden file's name must stay within the system's 255 bytes too.
  const auto name = [](int i) {
    return (i % 2 ? "sub/p" : "p") + std::to_string(i) +
           (i % 3 == 1 ? std::string(245 - std::to_string(i).size(), 'x') : "") + ".htm";
  };
  const auto made = [](int i) { return i % 5 == 4; };
  constexpr int kMade = kFiles / 5;
  // Moments: after the first file written aside, after all of them, at the first move.
  for (const int moment : {1, kFiles, kFiles + 1}) {
    const bool moving = moment > kFiles;
    for (int i = 0; i < kFiles; ++i) {
      if (made(i))
        fs::remove(dir_.Path() / name(i));
      else
        WriteFile(dir_.Path() / name(i), "older " + name(i));
    }
    const int events = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(events, 0);
    ASSERT_GE(::inotify_add_watch(events, dir_.Path().c_str(), IN_MOVED_TO), 0);
    int told[2], go[2];
    ASSERT_EQ(::pipe(told), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(told[0]);
      ::close(go[1]);
      platform::StagedFiles set(kJournal);
      for (int i = 0; i < kFiles; ++i) {
        if (set.write(At(name(i)), "new " + name(i)) != platform::FileError::none) ::_exit(1);
        (void)!::write(told[1], "x", 1);
      }
      char c;
      if (::read(go[0], &c, 1) == 1 && set.commit() != platform::FileError::none) ::_exit(1);
      ::_exit(0);
    }
    ::close(told[1]);
    ::close(go[0]);
    char c;
    for (int got = 0; got < std::min(moment, kFiles) && ::read(told[0], &c, 1) == 1;) ++got;
    if (moving) {
      (void)!::write(go[1], "x", 1);
      alignas(inotify_event) char buffer[4096];
      pollfd ready{events, POLLIN, 0};
      ASSERT_EQ(::poll(&ready, 1, 60000), 1) << "nothing was moved";
      ASSERT_GT(::read(events, buffer, sizeof buffer), 0);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(told[0]);
    ::close(go[1]);
    ::close(events);

    Files left = Listed();
    int newer = 0;
    for (int i = 0; i < kFiles; ++i) {
      const std::string& text = left[name(i)];
      // A file made where none stood may be cut while the run writes.
      if (made(i) && !moving) continue;
      if (made(i)) {
        EXPECT_EQ(text, "new " + name(i)) << "killed at " << moment;
        continue;
      }
      // Never missing: each file is renamed over the older one in one step.
      EXPECT_TRUE(fs::exists(At(name(i)))) << "killed at " << moment << ": " << name(i);
      EXPECT_TRUE(text == "older " + name(i) || (moving && text == "new " + name(i)))
          << "killed at " << moment << ": " << name(i) << " holds \"" << text << "\"";
      newer += text == "new " + name(i);
    }
    if (moving) {
      EXPECT_LT(newer, kFiles) << "the moves ended before the kill";
    }
    {
      platform::StagedFiles next(kJournal);
      ASSERT_EQ(next.write(At("other.htm"), "other"), platform::FileError::none);
      EXPECT_FALSE(next.repaired().empty()) << moment;
    }
    left = Listed();
    for (int i = 0; i < kFiles; ++i) {
      if (made(i) && !moving)
        EXPECT_FALSE(left.count(name(i))) << "killed at " << moment << ": " << name(i) << " stays";
      else
        EXPECT_EQ(left[name(i)], (moving ? "new " : "older ") + name(i)) << "killed at " << moment;
    }
    EXPECT_EQ(left.size(), static_cast<std::size_t>(moving ? kFiles : kFiles - kMade))
        << "hidden files stay: killed at " << moment;
  }
}

// Killed among the removals of its journals, its moves done, a set over two folders is settled
// whole by settling the folder it wrote first, as a compare of the pages' folder does: no journal
// stays in either folder, whichever removal the kill stopped.
TEST_F(StagedFilesTest, ASetKilledWhileItsJournalsGoIsSettledFromItsFirstFolder) {
  const fs::path top = dir_.Path() / "run";
  const fs::path pages = top / "pages";
  for (int removal = 1; removal <= 2; ++removal) {
    fs::remove_all(top);
    fs::create_directories(pages);
    WriteFile(pages / "p.htm", "older page");
    WriteFile(top / "summary.htm", "older summary");
    // Writing aside and moving remove no name: the calls stopped are the journals' removals.
    const auto outcome = corvina_test::RunKilledAtCall(
        [&] {
          platform::StagedFiles set(kJournal);
          const bool written =
              set.write((pages / "p.htm").string(), "new page") == platform::FileError::none &&
              set.write((top / "summary.htm").string(), "new summary") == platform::FileError::none;
          return written && set.commit() == platform::FileError::none ? 0 : 1;
        },
        corvina_test::RemovalCalls(), removal);
    if (outcome == corvina_test::StopOutcome::unavailable)
      GTEST_SKIP() << "the kernel stops no process at a system call here";
    ASSERT_EQ(outcome, corvina_test::StopOutcome::killed) << "removal " << removal;
    EXPECT_EQ(ReadFile(pages / "p.htm"), "new page");
    EXPECT_EQ(ReadFile(top / "summary.htm"), "new summary");

    platform::StagedFiles settling(kJournal);
    EXPECT_EQ(settling.settle(pages.string()), platform::FileError::none);
    EXPECT_FALSE(fs::exists(pages / kJournal)) << "killed at removal " << removal;
    EXPECT_FALSE(fs::exists(top / kJournal)) << "killed at removal " << removal;
  }
}

// Neither the moves of a set nor the settling of a killed one's moves removes a file before its
// successor takes its place: the folder never lacks it, not even for a moment.
TEST_F(StagedFilesTest, NoFileIsRemovedBeforeItsSuccessorIsRenamedOverIt) {
  const int events = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(events, 0);
  const auto removed = [&] {
    std::string names;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(events, buffer, sizeof buffer)) > 0;)
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        if (e->len > 0) names += std::string(e->name) + " ";
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    return names;
  };
  for (int i = 0; i < 20; ++i) WriteFile(At("p" + std::to_string(i) + ".htm"), "older");
  ASSERT_GE(::inotify_add_watch(events, dir_.Path().c_str(), IN_DELETE), 0);
  {
    platform::StagedFiles set(kJournal);
    for (int i = 0; i < 20; ++i)
      ASSERT_EQ(set.write(At("p" + std::to_string(i) + ".htm"), "new"), platform::FileError::none);
    removed();  // the journal's own removal at the end is not a page's
    ASSERT_EQ(set.commit(), platform::FileError::none);
  }
  EXPECT_EQ(removed(), std::string(kJournal) + " ") << "removed at the moves";
  for (int i = 0; i < 20; ++i) EXPECT_EQ(ReadFile(At("p" + std::to_string(i) + ".htm")), "new");

  // A set killed during its moves, finished by the next.
  WriteFile(At(".p0.htm.new999999"), "killed new");
  std::string journal = "999999\nmoving\n" + dir_.Path().string() + "\n";
  journal.resize(4096, '\0');
  WriteFile(At(kJournal), journal);
  {
    platform::StagedFiles next(kJournal);
    ASSERT_EQ(next.settle(dir_.Path().string()), platform::FileError::none);
  }
  EXPECT_EQ(removed(), std::string(kJournal) + " ") << "removed when settled";
  EXPECT_EQ(ReadFile(At("p0.htm")), "killed new");
}

// While a set is at work in a folder, a second writer, of another process or of this one, is
// kept out of it: it writes nothing, touches nothing of the first set, and is told so. Once
// the first set has ended, the folder is free again.
TEST_F(StagedFilesTest, ASecondWriterIsKeptOutUntilTheFirstEnds) {
  WriteFile(At("page.htm"), "older");
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    ::close(go[1]);
    platform::StagedFiles first(kJournal);
    const bool wrote = first.write(At("page.htm"), "first") == platform::FileError::none &&
                       first.write(At("made.htm"), "first made") == platform::FileError::none;
    (void)!::write(ready[1], wrote ? "y" : "n", 1);
    char c;
    if (::read(go[0], &c, 1) == 1 && wrote && first.commit() != platform::FileError::none)
      ::_exit(1);
    ::_exit(wrote ? 0 : 1);
  }
  ::close(ready[1]);
  ::close(go[0]);
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  const Files during = Listed();
  const struct {
    const char* what;
    const char* name;
  } cases[] = {{"a file the first set replaces", "page.htm"},
               {"a file the first set made", "made.htm"},
               {"a file of its own", "second.htm"}};
  for (const auto& k : cases) {
    platform::StagedFiles second(kJournal);
    EXPECT_EQ(second.write(At(k.name), "second"), platform::FileError::busy) << k.what;
    EXPECT_EQ(second.settle(dir_.Path().string()), platform::FileError::busy) << k.what;
    EXPECT_EQ(Listed(), during) << k.what;
  }
  (void)!::write(go[1], "x", 1);
  int status = -1;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  ::close(go[1]);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Listed(), (Files{{"page.htm", "first"}, {"made.htm", "first made"}}));
  {
    platform::StagedFiles second(kJournal);
    ASSERT_EQ(second.write(At("page.htm"), "second"), platform::FileError::none);
    // Of this process too.
    platform::StagedFiles third(kJournal);
    EXPECT_EQ(third.write(At("other.htm"), "third"), platform::FileError::busy);
    ASSERT_EQ(second.commit(), platform::FileError::none);
  }
  EXPECT_EQ(Listed(), (Files{{"page.htm", "second"}, {"made.htm", "first made"}}));
}

// A journal left in an output folder, damaged or planted by whoever may write there, settles that
// folder and reaches nothing outside it: a name of its list of files made is a file of the
// folder, never a path out of it, and another folder it lists is settled only when that
// folder's own journal is the same run's and lists this folder back.
TEST_F(StagedFilesTest, AJournalReachesNothingOutsideItsFolder) {
  const std::string pid = "424242";
  const std::string hidden = ".page.htm.new" + pid;
  const fs::path out = dir_.Path() / "out", elsewhere = dir_.Path() / "elsewhere";
  // The record of a journal: number, phase, folders; the names of files made from 4096 on.
  const auto journal = [&](const char* phase, std::vector<fs::path> folders,
                           const std::string& made) {
    std::string text = pid + "\n" + phase + "\n";
    for (const fs::path& f : folders) text += f.string() + "\n";
    text.resize(4096, '\0');
    return text + made;
  };
  const std::string outward = "made.htm\n../elsewhere/keep.htm\n" +
                              (elsewhere / "keep.htm").string() + "\n..\n.\n" +
                              std::string("keep\0.htm\n", 10);
  const struct {
    const char* what;
    const char* phase;
    std::string outJournal;
    std::string elsewhereJournal;  // empty: an empty journal; "-": none
    bool elsewhereSettled;
  } cases[] = {
      {"names that lead out", "staging", journal("staging", {out}, outward), "-", false},
      {"a folder with an empty journal", "staging",
       journal("staging", {out, elsewhere}, "made.htm\n"), "", false},
      {"a folder whose journal does not list the first", "staging",
       journal("staging", {out, elsewhere}, "made.htm\n"),
       journal("staging", {elsewhere}, "keep.htm\n"), false},
      {"the same while moving", "moving", journal("moving", {out, elsewhere}, ""),
       journal("moving", {elsewhere}, ""), false},
      {"a journal of another run", "moving", journal("moving", {out, elsewhere}, ""),
       "7\nmoving\n" + out.string() + "\n" + elsewhere.string() + "\n", false},
      {"the killed run's two folders", "staging",
       journal("staging", {out, elsewhere}, "made.htm\n"),
       journal("staging", {out, elsewhere}, "keep.htm\n"), true},
  };
  for (const auto& c : cases) {
    fs::remove_all(out);
    fs::remove_all(elsewhere);
    fs::create_directories(out);
    fs::create_directories(elsewhere);
    const bool moving = std::string(c.phase) == "moving";
    WriteFile(out / "page.htm", "older");
    WriteFile(out / hidden, "new");
    WriteFile(out / "made.htm", "made by the killed run");
    WriteFile(out / "keep", "the user's");
    WriteFile(out / kJournal, c.outJournal);
    WriteFile(elsewhere / "page.htm", "the user's page");
    WriteFile(elsewhere / hidden, "planted");
    WriteFile(elsewhere / "keep.htm", "the user's keep");
    if (c.elsewhereJournal != "-") WriteFile(elsewhere / kJournal, c.elsewhereJournal);
    // The journals apart, so that a difference shows without their records' padding.
    const auto withoutJournals = [&] {
      Files files = Listed();
      for (const char* folder : {"out/", "elsewhere/"}) files.erase(folder + std::string(kJournal));
      return files;
    };
    Files expected = withoutJournals();
    expected.erase("out/" + hidden);
    if (moving)
      expected["out/page.htm"] = "new";
    else
      expected.erase("out/made.htm");
    const bool elsewhereJournalStays =
        c.elsewhereJournal != "-" && !c.elsewhereJournal.empty() && !c.elsewhereSettled;
    if (c.elsewhereSettled) {
      expected.erase("elsewhere/" + hidden);
      expected.erase("elsewhere/keep.htm");
    }
    {
      platform::StagedFiles set(kJournal);
      EXPECT_EQ(set.settle(out.string()), platform::FileError::none) << c.what;
    }
    EXPECT_EQ(withoutJournals(), expected) << c.what;
    EXPECT_FALSE(fs::exists(out / kJournal)) << c.what;
    EXPECT_EQ(fs::exists(elsewhere / kJournal), elsewhereJournalStays) << c.what;
    if (elsewhereJournalStays) {
      EXPECT_TRUE(ReadFile(elsewhere / kJournal) == c.elsewhereJournal) << c.what << ": changed";
    }
  }
}

// The hidden files of a set are told from the user's files by their names alone.
TEST(StagedFileNames, TheSetsOwnHiddenFilesAreKnownByName) {
  const struct {
    const char* name;
    bool own;
  } cases[] = {{".journal", true},
               {".index.html.new4711", true},
               {".a.new1", true},
               {"index.html", false},
               {".htaccess", false},
               {".index.html.new", false},
               {".index.html.newer", false},
               {"a.new12", false},
               {".new12", false},
               {".journal2", false}};
  for (const auto& c : cases)
    EXPECT_EQ(platform::StagedFiles::is_own_file(c.name, kJournal), c.own) << c.name;
}

}  // namespace
