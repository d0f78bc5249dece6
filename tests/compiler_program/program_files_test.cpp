// The skeldon program and the files around a run: what a full disk and a kill leave of the
// pages, a log that cannot be written, pipes and devices in place of inputs, and names from the
// ini file that would lead out of the project's folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/full_disk.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using corvina_test::ReadFile;
using corvina_test::WriteFile;

using Pages = std::map<std::string, std::string>;  // name -> contents

// The example manual with `chapters` short chapters at its end, each a page whose text holds
// `tag`, and after them a chapter of `words` words, in a folder of its own.
void WriteManual(const fs::path& folder, int words, int chapters = 0, const std::string& tag = "") {
  fs::create_directories(folder);
  const fs::path example = fs::path(CORVINA_SOURCE_DIR) / "examples/manual";
  for (const char* name : {"manual.skj", "manual.ini"})
    fs::copy_file(example / name, folder / name, fs::copy_options::overwrite_existing);
  std::string text = ReadFile(example / "manual.txt");
  for (int i = 0; i < chapters; ++i)
    text += "\r\n.1\r\nShort chapter " + std::to_string(i) + "\r\n\r\nText " + tag + "\r\n";
  text += "\r\n.1 Long chapter\r\n";
  for (int i = 0; i < words; ++i) text += (i % 12 == 11) ? "word\r\n" : "word ";
  text += "\r\n";
  WriteFile(folder / "manual.txt", text);
}

constexpr const char* kJournal = ".skeldon-journal";

// The example manual's ini file with another target.
void SetTarget(const fs::path& folder, const std::string& target) {
  std::string ini = ReadFile(folder / "manual.ini");
  const std::string line = "target = html";
  ini.replace(ini.find(line), line.size(), "target = " + target);
  WriteFile(folder / "manual.ini", ini);
}

// Every file the runs write into the folder but the summary page, which holds the time and the
// folder of its run; the inputs are left out, and so are hidden files (journals, files written
// aside).
Pages OutputSet(const fs::path& folder) {
  Pages pages;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file() || e.path().filename().string()[0] == '.') continue;
    const std::string name = fs::relative(e.path(), folder).string();
    if (name == "manual.txt" || name == "manual.skj" || name == "manual.ini" ||
        name == "manual.html")
      continue;
    pages[name] = ReadFile(e.path());
  }
  return pages;
}

// What differs between two sets, by name; empty when they are equal.
std::string Differences(const Pages& expected, const Pages& found) {
  std::string said;
  for (const auto& [name, text] : expected) {
    const auto it = found.find(name);
    if (it == found.end())
      said += name + " is gone\n";
    else if (it->second != text)
      said += name + " differs: " + std::to_string(it->second.size()) + " bytes for " +
              std::to_string(text.size()) + "\n";
  }
  for (const auto& [name, text] : found)
    if (!expected.count(name)) said += name + " was added\n";
  return said;
}

// The hidden files in the folder and below it (journals, files written aside), by name.
std::string HiddenFiles(const fs::path& folder) {
  std::string names;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.path().filename().string()[0] == '.')
      names += fs::relative(e.path(), folder).string() + " ";
  return names;
}

bool HasJournal(const fs::path& folder) {
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.path().filename() == kJournal) return true;
  return false;
}

// The program's words; at most a minute, so that a hang fails (without that limit the program
// itself is the child, for a test that kills it).
std::vector<std::string> Skeldon(const std::vector<std::string>& args, bool limited = true) {
  std::vector<std::string> argv = {SKELDON_PROGRAM};
  if (limited) argv.insert(argv.begin(), {"timeout", "-s", "KILL", "60"});
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

class SkeldonFiles : public ::testing::Test {
 protected:
  // Chapters of the manuals that a kill or a second run meets among many pages.
  static constexpr int kChapters = 300;
  // The set a whole run of the newer manual leaves, compiled once in a folder of its own.
  void CompileNewerSet(Pages& pages) {
    const fs::path newer = dir_.Path() / "newer";
    WriteManual(newer, 3000, kChapters, "second");
    ASSERT_EQ(Run(newer, {"manual.skj"}), 0) << Said();
    pages = OutputSet(newer);
  }
  int Run(const fs::path& folder, const std::vector<std::string>& args,
          std::uint64_t fileSizeLimit = 0) {
    return corvina_test::RunProgramIn(folder.string(), Skeldon(args), Log(), "", fileSizeLimit);
  }
  std::string Log() const { return (dir_.Path() / "out.log").string(); }
  std::string Said() const { return ReadFile(Log()); }
  corvina_test::TempDir dir_{"skeldon-files"};
};

// On a disk that is really full the run stops with a message that says so and names the file.
TEST_F(SkeldonFiles, AFullDiskIsCalledAFullDisk) {
  const fs::path disk = dir_.Path() / "disk";
  const std::string answer = corvina_test::OnSmallDisk(disk, 320 * 1024, [&] {
    WriteManual(disk, 40000);
    return std::to_string(Run(disk, {"manual.skj"}));
  });
  if (answer == "no mount") GTEST_SKIP() << "this system mounts no file system for this user";
  EXPECT_NE(answer, "0") << Said();
  const std::string said = Said();
  const std::size_t full = said.find("The disk is full: target file ");
  ASSERT_NE(full, std::string::npos) << said;
  // The page is named as the disk has it: its folder, a slash, its name.
  const std::string line = said.substr(full, said.find('\n', full) - full);
  EXPECT_NE(line.find("manual/"), std::string::npos) << line;
  EXPECT_EQ(line.find('\\'), std::string::npos) << line;
  EXPECT_EQ(said.find("error while writing target file"), std::string::npos) << said;
}

// A run on a full disk fails, and every page of the run before is still there, each the older
// page or the new one, whole; the journal goes with the run.
TEST_F(SkeldonFiles, FullDiskLeavesEveryEarlierPageWhole) {
  const fs::path older = dir_.Path() / "older", newer = dir_.Path() / "newer";
  const fs::path run = dir_.Path() / "run";
  WriteManual(older, 10);
  WriteManual(newer, 40000);
  ASSERT_EQ(Run(older, {"manual.skj"}), 0) << Said();
  ASSERT_EQ(Run(newer, {"manual.skj"}), 0) << Said();
  const Pages olderPages = OutputSet(older), newerPages = OutputSet(newer);
  ASSERT_GT(olderPages.size(), 5u);
  fs::copy(older, run, fs::copy_options::recursive);
  WriteManual(run, 40000);

  const int status = Run(run, {"manual.skj"}, 100000);
  EXPECT_GT(status, 0) << Said();
  const Pages left = OutputSet(run);
  for (const auto& [name, text] : olderPages) {
    const auto it = left.find(name);
    ASSERT_NE(it, left.end()) << name << " was removed";
    const auto made = newerPages.find(name);
    EXPECT_TRUE(it->second == text || (made != newerPages.end() && it->second == made->second))
        << name << " is neither the older page nor the new one: " << it->second.size() << " bytes";
  }
  for (const auto& [name, text] : left) {
    if (!olderPages.count(name)) {
      EXPECT_TRUE(newerPages.count(name) && newerPages.at(name) == text) << name << " is cut";
    }
  }
  EXPECT_FALSE(HasJournal(run));
}

// Killed at several moments while it writes pages, a run leaves every page whole but the one it
// was writing, which its journal names; the next run leaves the whole new set and no journal.
TEST_F(SkeldonFiles, KilledRunIsRepairedByTheNext) {
  const fs::path newer = dir_.Path() / "newer", run = dir_.Path() / "run";
  WriteManual(newer, 3000);
  ASSERT_EQ(Run(newer, {"manual.skj"}), 0) << Said();
  const Pages newerPages = OutputSet(newer);
  // Moments: a page's first write, a page written whole, the index page's first write.
  const std::pair<const char*, std::uint32_t> moments[] = {
      {".htm", IN_MODIFY}, {".htm", IN_CLOSE_WRITE}, {"idx", IN_MODIFY}};
  for (const auto& [part, moment] : moments) {
    const std::string at = std::string(part) + " event " + std::to_string(moment);
    // The kill follows the event when this process is next scheduled, so on a busy machine the
    // run may end first: the later moments may be missed, the first is tried until it is met.
    const bool mustKill = moment == IN_MODIFY && part == std::string(".htm");
    Pages olderPages;
    corvina_test::KillOutcome outcome = corvina_test::KillOutcome::ended;
    for (int attempt = 0; attempt < 10 && outcome != corvina_test::KillOutcome::killed; ++attempt) {
      fs::remove_all(run);
      WriteManual(run, 10);
      ASSERT_EQ(Run(run, {"manual.skj"}), 0) << Said();
      olderPages = OutputSet(run);
      WriteManual(run, 3000);
      outcome = corvina_test::RunProgramKilledAt(run.string(), Skeldon({"manual.skj"}, false),
                                                 (run / "manual").string(), part, moment);
      ASSERT_NE(outcome, corvina_test::KillOutcome::no_watch) << "no inotify watch to be had";
      if (!mustKill) break;
    }
    if (mustKill) {
      ASSERT_EQ(outcome, corvina_test::KillOutcome::killed) << "the run always ended before " << at;
    }
    std::string journal;
    if (fs::exists(run / "manual" / kJournal)) journal = ReadFile(run / "manual" / kJournal);
    for (const auto& [name, text] : OutputSet(run)) {
      if (journal.find("/" + name) != std::string::npos) continue;
      const bool whole = (olderPages.count(name) && olderPages.at(name) == text) ||
                         (newerPages.count(name) && newerPages.at(name) == text);
      EXPECT_TRUE(whole) << "killed at " << at << ": " << name << " is cut";
    }
    ASSERT_EQ(Run(run, {"manual.skj"}), 0) << Said();
    Pages after = OutputSet(run);
    EXPECT_FALSE(HasJournal(run)) << at;
    for (const auto& [name, text] : newerPages)
      EXPECT_TRUE(after[name] == text) << "killed at " << at << ": " << name;
  }
}

// A run that fails on a full disk leaves the previous output set as it was: every file with its
// bytes, none of the failed run's beside them, nothing hidden left behind. The disk is full for
// the largest file only, the last chapter's, so that the pages written before it differ from
// the older ones. The single-file targets too.
TEST_F(SkeldonFiles, FullDiskLeavesThePreviousSetAsItWas) {
  for (const char* target : {"html", "ipf", "winhelp4"}) {
    const fs::path newer = dir_.Path() / (std::string(target) + "-newer");
    const fs::path run = dir_.Path() / target;
    WriteManual(newer, 3000, 20, "second");
    SetTarget(newer, target);
    ASSERT_EQ(Run(newer, {"manual.skj"}), 0) << Said();
    std::vector<std::size_t> sizes;
    for (const auto& [name, text] : OutputSet(newer)) sizes.push_back(text.size());
    std::sort(sizes.rbegin(), sizes.rend());
    ASSERT_GT(sizes.size(), 1u) << target;
    ASSERT_GT(sizes[0], sizes[1] + 1000) << target;
    const std::uint64_t limit = (sizes[0] + sizes[1]) / 2;

    WriteManual(run, 10, 20, "first");
    SetTarget(run, target);
    ASSERT_EQ(Run(run, {"manual.skj"}), 0) << Said();
    const Pages older = OutputSet(run);
    const std::string summary =
        fs::exists(run / "manual.html") ? ReadFile(run / "manual.html") : "";
    WriteManual(run, 3000, 20, "second");
    SetTarget(run, target);

    EXPECT_GT(Run(run, {"manual.skj"}, limit), 0) << target << "\n" << Said();
    EXPECT_EQ(Differences(older, OutputSet(run)), "") << target;
    if (!summary.empty()) {
      EXPECT_EQ(ReadFile(run / "manual.html"), summary) << target;
    }
    EXPECT_EQ(HiddenFiles(run), "") << target;
  }
}

// Killed while it writes its pages aside, a run leaves the previous set as it was; killed while it
// moves them into place, every page is the older or the new one, whole. The next run settles what
// the killed one left before it writes: when that run then fails (a full disk), the older set is
// there in the first case and the whole new set in the second, and nothing hidden stays.
TEST_F(SkeldonFiles, KilledInEitherPhaseTheNextRunLeavesOneWholeSet) {
  const fs::path run = dir_.Path() / "run";
  // Many pages differ between the two sets, so that a kill lands among their moves.
  Pages newerPages;
  ASSERT_NO_FATAL_FAILURE(CompileNewerSet(newerPages));
  struct Moment {
    const char* phase;
    const char* part;  // of the name the event is for
    std::uint32_t event;
    bool moving;
  };
  const Moment moments[] = {{"writing aside", ".html.new", IN_CLOSE_WRITE, false},
                            {"moving into place", ".htm", IN_MOVED_TO, true}};
  for (const Moment& m : moments) {
    Pages olderPages;
    bool cut = false;  // killed, and its journal left
    // The kill follows the event when this process is next scheduled: the run may end first.
    for (int attempt = 0; attempt < 10 && !cut; ++attempt) {
      fs::remove_all(run);
      WriteManual(run, 10, kChapters, "first");
      ASSERT_EQ(Run(run, {"manual.skj"}), 0) << Said();
      olderPages = OutputSet(run);
      WriteManual(run, 3000, kChapters, "second");
      const auto outcome = corvina_test::RunProgramKilledAt(
          run.string(), Skeldon({"manual.skj"}, false), (run / "manual").string(), m.part, m.event);
      ASSERT_NE(outcome, corvina_test::KillOutcome::no_watch) << "no inotify watch to be had";
      cut = outcome == corvina_test::KillOutcome::killed && fs::exists(run / "manual" / kJournal);
    }
    ASSERT_TRUE(cut) << "the run was never killed while " << m.phase;
    const Pages left = OutputSet(run);
    if (!m.moving) {
      EXPECT_EQ(Differences(olderPages, left), "") << m.phase;
    }
    for (const auto& [name, text] : left) {
      const bool whole = (olderPages.count(name) && olderPages.at(name) == text) ||
                         (newerPages.count(name) && newerPages.at(name) == text);
      EXPECT_TRUE(whole) << "killed while " << m.phase << ": " << name << " is cut";
    }

    WriteManual(run, 40000, kChapters, "second");
    EXPECT_GT(Run(run, {"manual.skj"}, 100000), 0) << Said();
    EXPECT_EQ(Differences(m.moving ? newerPages : olderPages, OutputSet(run)), "") << m.phase;
    EXPECT_EQ(HiddenFiles(run), "") << m.phase;
  }
}

// However a run ends, it leaves no journal and no file written aside; a run that stops before
// its end leaves the previous set as it was.
TEST_F(SkeldonFiles, EveryEndOfARunSettlesItsFiles) {
  struct End {
    const char* how;
    const char* target;
    int words;            // of the run's long chapter
    std::uint64_t limit;  // file size limit, 0 none
    const char* iniLine;  // put in place of the panel ID file line, or null
    const char* last;     // a chapter put at the source's end, or null
    int signal;           // sent once a page is written, or 0
    bool completes;
  };
  const std::string tooLong = "\r\n.1\r\nLast\r\n\r\n.XX " + std::string(3000, 'y') + "\r\n";
  const End ends[] = {
      {"completing", "html", 3000, 0, nullptr, nullptr, 0, true},
      {"on a full disk", "html", 40000, 100000, nullptr, nullptr, 0, false},
      {"on a source error after pages were written", "html", 3000, 0, nullptr, tooLong.c_str(), 0,
       false},
      {"on a wrong name in the ini file, after the text", "ipf", 3000, 0,
       "panel id filename = ../../X.PAN", nullptr, 0, false},
      {"by the user's break", "html", 3000, 0, nullptr, nullptr, SIGINT, false},
  };
  for (const End& e : ends) {
    const fs::path run = dir_.Path() / "end";
    // Pages that differ from the older ones before the run ends, and enough of them for a break
    // to be seen at one of their headings (with 300, a run on one core ended before the signal
    // that its first page sent for came).
    const int chapters = e.signal ? 3000 : 20;
    fs::remove_all(run);
    WriteManual(run, 10, chapters, "first");
    SetTarget(run, e.target);
    ASSERT_EQ(Run(run, {"manual.skj"}), 0) << Said();
    const Pages older = OutputSet(run);
    WriteManual(run, e.words, chapters, "second");
    SetTarget(run, e.target);
    if (e.last) WriteFile(run / "manual.txt", ReadFile(run / "manual.txt") + e.last);
    if (e.iniLine) {
      std::string ini = ReadFile(run / "manual.ini");
      const std::string line = "panel id filename = *.PAN";
      ini.replace(ini.find(line), line.size(), e.iniLine);
      WriteFile(run / "manual.ini", ini);
    }
    if (e.signal) {
      // The break is seen at the next heading: on a busy machine the run may end first, and is
      // then run again over the older set.
      bool broken = false;
      for (int attempt = 0; attempt < 10 && !broken; ++attempt) {
        if (attempt > 0) {
          const Pages made = OutputSet(run);
          for (const auto& [name, text] : made)
            if (!older.count(name)) fs::remove(run / name);
          for (const auto& [name, text] : older) WriteFile(run / name, text);
        }
        corvina_test::RunProgramKilledAt(run.string(), Skeldon({"manual.skj"}, false),
                                         (run / "manual").string(), ".html", IN_CLOSE_WRITE, Log(),
                                         e.signal);
        broken = Said().find("User Break") != std::string::npos;
      }
      EXPECT_TRUE(broken) << e.how << ": the run always ended before the break\n" << Said();
    } else {
      const int status = Run(run, {"manual.skj"}, e.limit);
      EXPECT_EQ(status == 0, e.completes) << e.how << ": exit code " << status << "\n" << Said();
    }
    EXPECT_EQ(HiddenFiles(run), "") << e.how;
    if (!e.completes) {
      EXPECT_EQ(Differences(older, OutputSet(run)), "") << e.how;
    }
  }
}

// Two compiles started at once into one output folder: the second that reaches it is refused
// and says why (never "Disk full?"), the first completes, and the folder holds the first's set
// whole, nothing hidden beside it; so too while another process holds the folder all the run
// long. Rounds into an empty folder and into a built one.
TEST_F(SkeldonFiles, ASecondRunIntoAFolderAtWorkIsRefusedAndTheFirstSetStaysWhole) {
  const fs::path run = dir_.Path() / "run";
  Pages newerPages;
  ASSERT_NO_FATAL_FAILURE(CompileNewerSet(newerPages));
  const std::string busy = "Another run is writing into the folder";
  const auto said = [&](int i) { return ReadFile(dir_.Path() / ("run" + std::to_string(i))); };

  // Held by another process from before the run to after it.
  WriteManual(run, 10, kChapters, "first");
  ASSERT_EQ(Run(run, {"manual.skj"}), 0) << Said();
  const Pages olderPages = OutputSet(run);
  WriteManual(run, 3000, kChapters, "second");
  const std::string journal = (run / "manual" / kJournal).string();
  const int held = ::open(journal.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  EXPECT_NE(Run(run, {"manual.skj"}), 0) << Said();
  EXPECT_NE(Said().find(busy), std::string::npos) << Said();
  EXPECT_EQ(Differences(olderPages, OutputSet(run)), "");
  ::unlink(journal.c_str());
  ::close(held);

  for (int round = 0; round < 6; ++round) {
    fs::remove_all(run);
    WriteManual(run, 10, kChapters, "first");
    if (round % 2) {
      ASSERT_EQ(Run(run, {"manual.skj"}), 0) << Said();
    }
    WriteManual(run, 3000, kChapters, "second");
    pid_t runs[2];
    for (int i = 0; i < 2; ++i)
      runs[i] = corvina_test::StartProgramIn(run.string(), Skeldon({"manual.skj"}),
                                             (dir_.Path() / ("run" + std::to_string(i))).string());
    int completed = 0;
    for (int i = 0; i < 2; ++i) {
      int status = -1;
      ASSERT_EQ(::waitpid(runs[i], &status, 0), runs[i]);
      ASSERT_TRUE(WIFEXITED(status)) << "round " << round;
      const int code = WEXITSTATUS(status);
      completed += code == 0;
      EXPECT_EQ(said(i).find("Disk full"), std::string::npos) << "round " << round << said(i);
      if (code != 0) {
        EXPECT_NE(said(i).find(busy), std::string::npos) << "round " << round << said(i);
      }
    }
    EXPECT_GE(completed, 1) << "round " << round << "\n" << said(0) << said(1);
    EXPECT_EQ(Differences(newerPages, OutputSet(run)), "") << "round " << round;
    EXPECT_EQ(HiddenFiles(run), "") << "round " << round;
  }
}

// Killed at a random moment while it moves its pages into place, a run leaves every page the
// older or the new one, whole, and none missing. The compare then settles what the kill left:
// the whole new set stands, the hidden files are gone, and none of them is listed, nor any page
// as one to delete.
TEST_F(SkeldonFiles, AKilledRunsPagesAreNeverMissingAndTheCompareSettlesThem) {
  const fs::path run = dir_.Path() / "run";
  Pages newerPages;
  ASSERT_NO_FATAL_FAILURE(CompileNewerSet(newerPages));
  std::mt19937 random(std::random_device{}());
  int cut = 0;
  for (int round = 0; round < 8; ++round) {
    fs::remove_all(run);
    WriteManual(run, 10, kChapters, "first");
    ASSERT_EQ(Run(run, {"manual.skj"}), 0) << Said();
    const Pages olderPages = OutputSet(run);
    const fs::path mirror = dir_.Path() / "mirror";
    fs::remove_all(mirror);
    fs::copy(run / "manual", mirror);
    WriteManual(run, 3000, kChapters, "second");
    // The moment: the move of a page picked at random.
    auto page = olderPages.begin();
    std::advance(page,
                 std::uniform_int_distribution<std::size_t>(0, olderPages.size() - 1)(random));
    const std::string at = fs::path(page->first).filename().string();
    const auto outcome = corvina_test::RunProgramKilledAt(
        run.string(), Skeldon({"manual.skj"}, false), (run / "manual").string(), at, IN_MOVED_TO);
    ASSERT_NE(outcome, corvina_test::KillOutcome::no_watch) << "no inotify watch to be had";
    cut += outcome == corvina_test::KillOutcome::killed;
    const Pages left = OutputSet(run);
    for (const auto& [name, text] : olderPages) {
      ASSERT_TRUE(left.count(name)) << "killed at " << at << ": " << name << " is missing";
      const std::string& now = left.at(name);
      EXPECT_TRUE(now == text || (newerPages.count(name) && newerPages.at(name) == now))
          << "killed at " << at << ": " << name << " is cut";
    }

    Run(run, {"/compare", "manual", mirror.string(), "/quit"});
    const std::string listed = Said();
    const std::size_t updated = listed.find("---New/updated files:---");
    ASSERT_NE(updated, std::string::npos) << listed;
    EXPECT_NE(listed.find("---files to delete:---\nnone\n"), std::string::npos)
        << "killed at " << at << "\n"
        << listed;
    EXPECT_EQ(listed.find("\n."), std::string::npos) << "killed at " << at << "\n" << listed;
    EXPECT_EQ(HiddenFiles(run), "") << "killed at " << at;
    EXPECT_EQ(Differences(newerPages, OutputSet(run)), "") << "killed at " << at;
  }
  EXPECT_GT(cut, 0) << "the runs always ended before their kill";
}

// A new project made by copying the example's files without its pictures: the navigation
// pictures its pages show are named as missing, each once in the run, also without a picture
// search; its RTF text is of a size a word processor shows readably.
TEST_F(SkeldonFiles, ANewProjectFromTheExampleNamesMissingPicturesAndHasReadableRtf) {
  const fs::path folder = dir_.Path() / "new";
  WriteManual(folder, 10, 3, "new");
  std::string project = ReadFile(folder / "manual.skj");
  const std::size_t path = project.find("graphic path");
  ASSERT_NE(path, std::string::npos);
  project.erase(path, project.find('\n', path) + 1 - path);
  WriteFile(folder / "manual.skj", project);
  ASSERT_EQ(Run(folder, {"manual.skj"}), 0) << Said();
  const std::string said = Said();
  for (const char* picture : {"BACK.GIF", "FORWARD.GIF", "CONTENT.GIF"}) {
    const std::string line = std::string("graphics file ") + picture + " missing.";
    const std::size_t first = said.find(line);
    EXPECT_NE(first, std::string::npos) << picture << "\n" << said;
    EXPECT_EQ(said.find(line, first + 1), std::string::npos) << picture << " named twice";
  }
  SetTarget(folder, "rtftext");
  ASSERT_EQ(Run(folder, {"manual.skj"}), 0) << Said();
  const std::string rtf = ReadFile(folder / "manual.RTF");
  int sizes = 0;
  for (std::size_t at = rtf.find("\\fs"); at != std::string::npos; at = rtf.find("\\fs", at + 1)) {
    const int halfPoints = std::atoi(rtf.c_str() + at + 3);
    if (halfPoints == 0) continue;  // a size taken from the style
    ++sizes;
    EXPECT_GE(halfPoints, 16) << "text of " << halfPoints / 2.0 << " points";
  }
  EXPECT_GT(sizes, 0);
}

// The lists of a directory compare sent to a file on a full disk are no result: the run says
// so on the error stream, naming the file, and fails, where it used to end with 0 and no list.
TEST_F(SkeldonFiles, ACompareWhoseListsCannotBeWrittenFails) {
  const fs::path site = dir_.Path() / "site", old = dir_.Path() / "old";
  fs::create_directories(old);
  for (int i = 0; i < 20; ++i) WriteFile(site / ("page" + std::to_string(i) + ".html"), "page");
  const fs::path disk = dir_.Path() / "disk";
  const std::string answer = corvina_test::OnSmallDisk(disk, 64 * 1024, [&] {
    corvina_test::FillDisk(disk / "filler");
    const std::vector<std::string> argv = {
        "/bin/sh", "-c", "exec \"$0\" /compare site old > disk/list.txt", SKELDON_PROGRAM};
    return std::to_string(
        corvina_test::RunProgramIn(dir_.Path().string(), argv, Log(), dir_.Path().string()));
  });
  if (answer == "no mount") GTEST_SKIP() << "this system mounts no file system for this user";
  EXPECT_EQ(answer, "2") << Said();
  EXPECT_NE(
      Said().find("The disk is full: " + (disk / "list.txt").string() + " could not be written."),
      std::string::npos)
      << Said();
}

// The usage text is all a run without words gives: sent to a full device it was not written,
// and the run says so on the error stream and fails.
TEST_F(SkeldonFiles, AUsageTextThatCannotBeWrittenFails) {
  const std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" >/dev/full",
                                         SKELDON_PROGRAM};
  EXPECT_EQ(corvina_test::RunProgramIn(dir_.Path().string(), argv, Log(), dir_.Path().string()), 2)
      << Said();
  EXPECT_NE(Said().find("/dev/full"), std::string::npos) << Said();
}

// A run in a folder that takes no files (a read-only disk) says why, as the system names it,
// instead of guessing at a full disk or saying nothing: a WinHelp compile, an HTML compile (its
// first page) and RTF back to source.
TEST_F(SkeldonFiles, AFolderThatTakesNoFilesIsNotCalledAFullDisk) {
  const std::string cause = std::strerror(EROFS);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string said;
  };
  const Case cases[] = {
      {"winhelp",
       {"manual.skj", "/WINHELP4"},
       "Error while creating target file manual.RTF: " + cause + ". Program stopped."},
      {"html", {"manual.skj", "/HTML"}, ": " + cause + ". Program stopped."},
      {"rtf back to source",
       {"back.rtf", "manual.ini", "/istext"},
       "The file SKSOURCE.TXT cannot be written: " + cause + "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path disk = dir_.Path() / "disk";
    const std::string answer = corvina_test::OnSmallDisk(disk, 1024 * 1024, [&] {
      WriteManual(disk, 10);
      WriteFile(disk / "back.rtf", "{\\rtf1\\ansi \\pard Some text.\\par}\r\n");
      if (::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                  nullptr) != 0)
        return std::string("no read-only disk");
      return std::to_string(Run(disk, c.args));
    });
    if (answer == "no mount") GTEST_SKIP() << "this system mounts no file system for this user";
    ASSERT_NE(answer, "no read-only disk");
    EXPECT_EQ(answer, "2") << Said();
    EXPECT_NE(Said().find(c.said), std::string::npos) << Said();
    EXPECT_EQ(Said().find("Disk full?"), std::string::npos) << Said();
  }
}

// A message log that cannot be written (here on a full device) is said once on the console, and
// the exit code tells that the run did not complete.
TEST_F(SkeldonFiles, AMessageLogThatCannotBeWrittenFailsTheRun) {
  const fs::path project = dir_.Path() / "project";
  WriteManual(project, 10);
  EXPECT_EQ(Run(project, {"manual.skj", "/MESSAGES:/dev/full"}), 2) << Said();
  const std::string said = Said();
  const std::string line = "error writing Message file /dev/full";
  ASSERT_NE(said.find(line), std::string::npos) << said;
  EXPECT_EQ(said.find(line), said.rfind(line)) << "said more than once:\n" << said;
}

// A log never takes the place of a file of the project: not of a picture the run does not copy
// (it is up to date), not of its copy, not of the picture another target shows for the same
// line (WinHelp's logo.bmp beside the pages' logo.gif), not of a page, a contents or index page,
// whatever the spelling, and not of a page the run has yet to make. The run is refused with the
// log's name and what the file is to it before anything is written; every file stays as it was.
TEST_F(SkeldonFiles, ALogNeverReplacesAFileOfTheProject) {
  const fs::path built = dir_.Path() / "built", fresh = dir_.Path() / "fresh";
  for (const fs::path& folder : {built, fresh}) {
    WriteManual(folder, 10);
    fs::copy(fs::path(CORVINA_SOURCE_DIR) / "examples/manual/pics", folder / "pics");
  }
  ASSERT_EQ(Run(built, {"manual.skj"}), 0) << Said();
  ASSERT_TRUE(fs::exists(built / "manual/logo.gif"));
  fs::create_directory(fresh / "manual");  // where the log is made, with no page yet
  const std::string picture = " is a picture of the project and is not written over.";
  const std::string page = " is a file this run writes.";
  struct Case {
    const fs::path* folder;
    std::string log;  // the switch
    std::string what;
  };
  const Case cases[] = {
      {&built, "/MESSAGES:pics/logo.gif", picture},
      {&built, "/ERRORS:pics/logo.bmp", picture},
      {&built, "/MESSAGES:manual/n000.html", page},
      {&built, "/ERRORS:manual/logo.gif", picture},
      {&built, "/MESSAGES:manual/index.html", page},
      {&built, "/MESSAGES:manual.html", page},
      {&built, "/ERRORS:./manual/../pics/logo.gif", picture},
      {&built, "/MESSAGES:" + (built / "manual/idx_w.html").string(), page},
      {&fresh, "/MESSAGES:manual/n000.html", page},
      {&fresh, "/ERRORS:pics/logo.bmp", picture},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    const Pages before = OutputSet(*c.folder);
    const std::string summary =
        fs::exists(*c.folder / "manual.html") ? ReadFile(*c.folder / "manual.html") : "";
    const std::string gif = ReadFile(*c.folder / "pics/logo.gif");
    const std::string bmp = ReadFile(*c.folder / "pics/logo.bmp");
    EXPECT_EQ(Run(*c.folder, {"manual.skj", c.log}), 2) << Said();
    const std::string name = c.log.substr(c.log.find(':') + 1);
    EXPECT_NE(Said().find("The log file " + name + c.what + " Program stopped."), std::string::npos)
        << Said();
    EXPECT_EQ(Differences(before, OutputSet(*c.folder)), "");
    EXPECT_EQ(fs::exists(*c.folder / "manual.html") ? ReadFile(*c.folder / "manual.html") : "",
              summary);
    EXPECT_EQ(ReadFile(*c.folder / "pics/logo.gif"), gif);
    EXPECT_EQ(ReadFile(*c.folder / "pics/logo.bmp"), bmp);
    EXPECT_EQ(HiddenFiles(*c.folder), "");
  }
  EXPECT_FALSE(fs::exists(fresh / "manual/n000.html"));
}

// A log named as a pipe that nobody reads stops the run at once, saying so, where the run used
// to wait for a reader for good; a pipe that is read gets the log.
TEST_F(SkeldonFiles, ALogPipeIsWrittenOnlyWhenSomebodyReadsIt) {
  const fs::path project = dir_.Path() / "project";
  WriteManual(project, 10);
  ASSERT_EQ(::mkfifo((project / "log.pipe").c_str(), 0600), 0);
  EXPECT_EQ(Run(project, {"manual.skj", "/MESSAGES:log.pipe"}), 2) << Said();
  EXPECT_NE(Said().find("The log file log.pipe is a pipe that nobody reads. Program stopped."),
            std::string::npos)
      << Said();
  EXPECT_FALSE(fs::exists(project / "manual"));
  // With a reader there (this test, whose pipe holds the small log whole) the run completes.
  const int reader = ::open((project / "log.pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(Run(project, {"manual.skj", "/MESSAGES:log.pipe"}), 0) << Said();
  std::string log(65536, '\0');
  const ssize_t got = ::read(reader, log.data(), log.size());
  ::close(reader);
  ASSERT_GT(got, 0);
  log.resize(static_cast<std::size_t>(got));
  EXPECT_NE(log.find("Reading SKJ file\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("successful creation of"), std::string::npos) << log;
}

// Pipes and devices in place of the inputs are refused at once with their name.
TEST_F(SkeldonFiles, PipesAndDevicesInPlaceOfInputsAreRefused) {
  const fs::path project = dir_.Path() / "project";
  WriteManual(project, 10);
  ASSERT_EQ(::mkfifo((project / "pipe.txt").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((project / "pipe.skj").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((project / "pipe.rtf").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", project / "zero.txt");
  fs::create_symlink("/dev/zero", project / "zero.skj");
  fs::create_symlink("/dev/zero", project / "zero.rtf");
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  const Case cases[] = {
      {{"pipe.txt", "manual.ini"}, "Source file \"pipe.txt\" is not a file"},
      {{"zero.txt", "manual.ini"}, "Source file \"zero.txt\" is not a file"},
      {{"pipe.skj"}, "SKJ file pipe.skj is not a file"},
      {{"zero.skj"}, "SKJ file zero.skj is not a file"},
      {{"pipe.rtf", "manual.ini"}, "RTF file pipe.rtf is not a file."},
      {{"zero.rtf", "manual.ini"}, "RTF file zero.rtf is not a file."},
  };
  for (const Case& c : cases) {
    const int status = Run(project, c.args);
    EXPECT_GT(status, 0) << c.args.front() << ": exit code " << status << "\n" << Said();
    EXPECT_NE(Said().find(c.said), std::string::npos) << c.args.front() << "\n" << Said();
  }
}

// Names of written files in the ini file stay inside the project's folder.
TEST_F(SkeldonFiles, IniFileNamesDoNotLeadOutOfTheProject) {
  const fs::path project = dir_.Path() / "a" / "b" / "project";
  WriteManual(project, 10);
  std::string ini = ReadFile(project / "manual.ini");
  const std::string line = "panel id filename = *.PAN", target = "target = html";
  ASSERT_NE(ini.find(line), std::string::npos);
  ASSERT_NE(ini.find(target), std::string::npos);
  ini.replace(ini.find(target), target.size(), "target = ipf");  // a target with panel IDs
  for (const char* wrong : {"../../X.PAN", "/tmp/X.PAN", "sub\\..\\..\\X.PAN"}) {
    std::string text = ini;
    text.replace(text.find(line), line.size(), std::string("panel id filename = ") + wrong);
    WriteFile(project / "manual.ini", text);
    WriteFile(project / "manual.txt", ".1 First\r\n.ID FIRST\r\ntext\r\n");
    EXPECT_EQ(Run(project, {"manual.skj"}), 2) << wrong << "\n" << Said();
    EXPECT_NE(Said().find("wrong Panel ID filename in Ini file"), std::string::npos) << Said();
    EXPECT_FALSE(fs::exists(dir_.Path() / "X.PAN")) << wrong;
    EXPECT_FALSE(fs::exists(dir_.Path() / "a" / "X.PAN")) << wrong;
  }
}

}  // namespace
