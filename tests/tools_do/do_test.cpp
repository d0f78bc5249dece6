// `do` run in the test process over a temporary tree with fixed file times, fake drives and
// disk sizes, a recording system for sounds and pauses, and the output captured.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/drives.h"
#include "platform/system.h"
#include "tests/support/full_disk.h"
#include "tests/support/made_locales.h"
#include "tests/support/test_support.h"
#include "tools/do/command_line.h"
#include "tools/do/file_walk.h"
#include "tools/do/text_search.h"

namespace {

namespace fs = std::filesystem;
using corvina_test::ReadFile;
using corvina_test::TempDir;
using corvina_test::WriteFile;
using do_tool::DoCommand;

constexpr std::uint64_t kGB = 1073741824ull;

// Sets a file's last-write and access times to local times of our choosing.
void SetTimes(const std::string& path, const platform::LocalDateTime& write,
              const platform::LocalDateTime& access) {
  struct timespec times[2] = {{*platform::time_t_from_local(access), 0},
                              {*platform::time_t_from_local(write), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

struct Result {
  std::string Out;
  int Code = 0;
};

class DoTest : public ::testing::Test {
 protected:
  const platform::LocalDateTime kWrite{2004, 5, 31, 10, 20, 30, 0};
  const platform::LocalDateTime kAccess{2003, 1, 2, 3, 4, 6, 0};

  void SetUp() override {
    Put("README", "readme\n");
    Put("a.txt", "hello world\r\nsecond line\r\nlast hello");
    Put("A.TXT.BAK", "hello bak\r\n");
    Put("notes.log", "alpha\nbeta hello\ngamma\n");
    Put("sub/b.txt", std::string("abc\x1a"
                                 "def",
                                 7));
    fs::create_directories(dir_.Path() / "sub/deep");
    Put("x.sys/c.txt", "hello in a folder named like a system file\r\n");
    for (const auto& e : fs::recursive_directory_iterator(dir_.Path()))
      SetTimes(e.path().string(), kWrite, kAccess);
    context_.CurrentDirectory = dir_.Path().string();
    context_.PathVariable = (dir_.Path() / "bin").string() + ":" + (dir_.Path() / "nope").string();
    context_.System = &system_;
    context_.DiskSpace = [this](const platform::Drive& d) -> std::optional<platform::DiskSpace> {
      auto it = space_.find(d.letter);
      if (it == space_.end()) return std::nullopt;
      return it->second;
    };
    context_.DriveReady = [this](const platform::Drive& d) { return ready_.count(d.letter) > 0; };
  }

  void Put(const std::string& name, const std::string& bytes) {
    WriteFile(dir_.Path() / name, bytes);
  }
  std::string Path(const std::string& name) const { return (dir_.Path() / name).string(); }

  // Runs `do` with the words; the temporary folder shows as "T" in the output.
  Result Run(std::vector<std::string> words, const std::string& input = "") {
    words.insert(words.begin(), "do");
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = ::open_memstream(&buffer, &size);
    std::FILE* in = ::fmemopen(const_cast<char*>(input.data()), input.size() + 1, "r");
    context_.Out = out;
    context_.In = in;
    Result r;
    r.Code = do_tool::RunDoCommand(words, context_);
    std::fclose(out);
    std::fclose(in);
    r.Out.assign(buffer, size);
    std::free(buffer);
    const std::string root = dir_.Path().string();
    for (std::size_t at; (at = r.Out.find(root)) != std::string::npos;)
      r.Out.replace(at, root.size(), "T");
    return r;
  }

  // Runs `do` in a child process that `enter` prepares first; its exit code 99 when that fails.
  Result RunInChild(const std::function<bool()>& enter, std::vector<std::string> words,
                    const std::string& input = "") {
    Result r;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {"pipe failed", -1};
    const pid_t child = ::fork();
    if (child < 0) return {"fork failed", -1};
    if (child == 0) {
      ::close(pipeEnds[0]);
      if (!enter()) ::_exit(99);
      Result inner = Run(std::move(words), input);
      if (::write(pipeEnds[1], inner.Out.data(), inner.Out.size()) < 0) ::_exit(98);
      ::_exit(inner.Code);
    }
    ::close(pipeEnds[1]);
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
      r.Out.append(buffer, got);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }

  // Runs `do` as an ordinary user: root runs it in a child as "nobody", whom the modes of files
  // and folders bind.
  Result RunAsUser(std::vector<std::string> words, const std::string& input = "") {
    if (::geteuid() != 0) return Run(std::move(words), input);
    return RunInChild([] { return ::setgid(65534) == 0 && ::setuid(65534) == 0; }, std::move(words),
                      input);
  }

  // Every name and write time below the temporary folder.
  std::map<std::string, fs::file_time_type> Tree() const {
    std::map<std::string, fs::file_time_type> tree;
    for (const auto& e : fs::recursive_directory_iterator(dir_.Path()))
      tree[e.path().string()] = fs::symlink_status(e.path()).type() == fs::file_type::symlink
                                    ? fs::file_time_type{}
                                    : fs::last_write_time(e.path());
    return tree;
  }

  TempDir dir_{"do-test"};
  platform::RecordingSystem system_;
  do_tool::DoContext context_;
  std::map<char, platform::DiskSpace> space_;
  std::set<char> ready_;
};

TEST(DoTextTest, FormatByteSizeCutsToThreeDigits) {
  struct Case {
    long double Value;
    const char* Text;
  } cases[] = {
      {0, "0 bytes"},
      {1023, "1023 bytes"},
      {1024, "1.00 kB"},
      {1536, "1.50 kB"},
      {1048575, "1023 kB"},
      {12.3L * kGB, "12.3 GB"},
      {1263, "1.23 kB"},
      {123.456L * 1048576, "123 MB"},
      {1099511627776.0L, "1.00 TB"},
      {5.0L * kGB, "5.00 GB"},
      {2048.0L * 1099511627776.0L, "2048 TB"},
      {20480.0L * 1099511627776.0L, "20480.000 TB"},
  };
  for (const Case& c : cases) EXPECT_EQ(do_tool::FormatByteSize(c.Value), c.Text) << c.Text;
}

TEST(DoTextTest, WildcardsMatchGreedilyWithoutBacktracking) {
  struct Case {
    const char* Pattern;
    const char* Name;
    bool Match;
  } cases[] = {
      {"*.*", "README", false},
      {"*.*", "A.TXT", true},
      {"*.TXT", "A.TXT.BAK", false},
      {"*.TXT", "A.B.TXT", false},
      {"A*B", "AB", true},
      {"?", "", false},
      {"?", "A", true},
      {"A?C", "ABC", true},
      {"*", "", true},
      {"README", "README", true},
      {"README", "READMEX", false},
      {"*X", "AXBX", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(do_tool::MatchWildcard(c.Pattern, c.Name), c.Match) << c.Pattern << " " << c.Name;
}

TEST(DoTextTest, CaseRenamesMapCharactersNotBytes) {
  struct Case {
    DoCommand Mode;
    const char* Name;
    const char* Renamed;
  } cases[] = {
      {DoCommand::kCapital, "readme.TXT", "Readme.txt"},
      {DoCommand::kCapital, "\xC3\x84RGER.TXT", "\xC3\x84rger.txt"},    // ÄRGER.TXT -> Ärger.txt
      {DoCommand::kUpperCase, "\xC3\xA4rger.txt", "\xC3\xA4RGER.TXT"},  // ä stays
      {DoCommand::kLowerCase, "\xC3\x96L.TXT", "\xC3\xB6l.txt"},        // ÖL.TXT -> öl.txt
      {DoCommand::kLowerCase, "\xC3\x97Y.TXT", "\xC3\x97y.txt"},        // × stays
      // Every letter of a UTF-8 name by Unicode, not only Latin-1's; upper case stays "a".."z".
      {DoCommand::kLowerCase, "\xC4\x80X", "\xC4\x81x"},  // ĀX -> āx
      {DoCommand::kLowerCase,
       "\xC5\x81\xC3\x93"
       "D\xC5\xB9.TXT",
       "\xC5\x82\xC3\xB3"
       "d\xC5\xBA.txt"},  // ŁÓDŹ.TXT -> łódź.txt
      {DoCommand::kCapital,
       "\xC5\x81\xC3\x93"
       "D\xC5\xB9.TXT",
       "\xC5\x81\xC3\xB3"
       "d\xC5\xBA.txt"},  // ŁÓDŹ.TXT -> Łódź.txt
      {DoCommand::kCapital,
       "\xC5\x82\xC3\xB3"
       "D.TXT",
       "\xC5\x82\xC3\xB3"
       "d.txt"},
      {DoCommand::kLowerCase, "\xCE\xA3\xD0\x96.TXT", "\xCF\x83\xD0\xB6.txt"},  // ΣЖ -> σж
      {DoCommand::kUpperCase,
       "\xC5\x82\xC3\xB3"
       "d.txt",
       "\xC5\x82\xC3\xB3"
       "D.TXT"},
      // Not UTF-8: Latin-1 capitals 0xC0-0xDE take their small letters 0x20 above, 0xD7
      // among them; 0xDF has none.
      {DoCommand::kLowerCase,
       "\xC4"
       "B.TXT",
       "\xE4"
       "b.txt"},
      {DoCommand::kLowerCase, "\xC0\xD7\xDE\xDF\xBF.X", "\xE0\xF7\xFE\xDF\xBF.x"},
      {DoCommand::kCapital, "\xC4\xD6L.TXT", "\xC4\xF6l.txt"},
      {DoCommand::kUpperCase, "\xE4l.txt", "\xE4L.TXT"},
  };
  for (const Case& c : cases) EXPECT_EQ(do_tool::CaseRenamed(c.Mode, c.Name), c.Renamed) << c.Name;
}

TEST_F(DoTest, ListingsOfTheTree) {
  struct Case {
    std::vector<std::string> Words;
    std::string Out;
  } cases[] = {
      {{"list"}, "T/A.TXT.BAK\nT/README\nT/a.txt\nT/notes.log\nT/sub/b.txt\nT/x.sys/c.txt\n"},
      {{"LIST", "*.*"}, "T/A.TXT.BAK\nT/a.txt\nT/notes.log\nT/sub/b.txt\nT/x.sys/c.txt\n"},
      {{"list", "*.txt"}, "T/a.txt\nT/sub/b.txt\nT/x.sys/c.txt\n"},
      {{"list", "*.txt", "."}, "T/a.txt\n"},
      {{"list", Path("sub"), "*.TXT"}, "T/sub/b.txt\n"},
      {{"list", Path("sub\\")}, "T/sub/b.txt\n"},
      {{"list", Path("sub"), "*.none"}, ""},
      // A path with a "." names the files itself.
      {{"list", Path("sub/b.txt")}, "T/sub/b.txt\n"},
      {{"list", Path("sub/none.txt")}, "no files found.\n"},
      {{"listsize", Path("sub")},
       "T/sub/. (0 bytes)\nT/sub/.. (0 bytes)\nT/sub/b.txt (7 bytes)\nT/sub/deep (0 bytes)\n"
       "T/sub/deep/. (0 bytes)\nT/sub/deep/.. (0 bytes)\n"},
      {{"listsizedate", Path("a.txt")}, "T/a.txt (36 bytes; 5-31-2004)\n"},
      {{"tree"}, "  " + dir_.Path().filename().string() + "\n    sub\n      deep\n    x.sys\n"},
      {{"listdir", Path("sub")}, "T/sub\nT/sub/deep\n"},
      {{"size", Path("sub")}, "Size of T/sub/*.* is 7 bytes"},
      // No backtracking: "*.BAK" stops at the first "." of A.TXT.BAK.
      {{"rename", "*.TXT", "*.BAK"}, "T/a.txt\nT/sub/b.txt\nT/x.sys/c.txt\n"},
      {{"ren", "*.TXT", "?.BAK"},
       "The number of * and ? characters has to be the same in OLDNAME and NEWNAME\n"
       "T/a.txt\nT/sub/b.txt\nT/x.sys/c.txt\n"},
      {{"rename", "*.TXT"}, "Usage: DO RENAME OLDNAME NEWNAME\n"},
  };
  for (const Case& c : cases) {
    Result r = Run(c.Words);
    EXPECT_EQ(r.Out, c.Out) << c.Words[0];
    EXPECT_EQ(r.Code, 0) << c.Words[0];
  }
  // RENAME only lists.
  EXPECT_TRUE(fs::exists(Path("a.txt")));
}

// "--help" is answered with the usage; a switch do does not know gets the usage too, as a
// refused command, so a script learns that its line was wrong.
TEST_F(DoTest, HelpAndUnknownSwitchesGetTheUsage) {
  const std::string usage = Run({}).Out;
  ASSERT_NE(usage.find("DO SEARCH"), std::string::npos) << usage;
  const struct {
    std::vector<std::string> Words;
    int Code;
  } cases[] = {
      {{"--help"}, 0},
      {{"-h"}, 0},
      {{"--frobnicate"}, 2},
      {{"-x", "*.TXT"}, 2},
  };
  for (const auto& c : cases) {
    const Result r = Run(c.Words);
    EXPECT_EQ(r.Code, c.Code) << c.Words[0];
    EXPECT_EQ(r.Out, usage) << c.Words[0];
  }
}

// A path that names a folder is that folder in every command that takes one, whatever dots it
// holds ("./proj", "../proj", "a.b", "a.b/"): the folder's files are listed, counted, typed,
// renamed and re-dated. Where no folder is there, the last part is a mask of names.
TEST_F(DoTest, APathThatNamesAFolderIsThatFolder) {
  const struct {
    const char* From;   // the current folder, below the tree
    const char* Form;   // the path as typed
    const char* Shown;  // the folder as the output names it
    const char* Name;   // the folder's own name
  } forms[] = {
      {".", "./proj", "./proj", "proj"},
      {"sub", "../proj", "../proj", "proj"},
      {".", "a.b", "a.b", "a.b"},
      {".", "./a.b", "./a.b", "a.b"},
      {".", "a.b/", "a.b", "a.b"},
      {"sub", "../a.b", "../a.b", "a.b"},
      {"sub", "..\\a.b\\", "../a.b", "a.b"},
      // A folder of this disk named like a drive; no drive X: is mapped.
      {".", "x:dir", "x:dir", "x:dir"},
      {".", "x:dir\\", "x:dir", "x:dir"},
      // On this disk a backslash is a character of a name: a folder so named is that folder.
      {".", "back\\slash", "back\\slash", "back\\slash"},
      {".", "./back\\slash/", "./back\\slash", "back\\slash"},
  };
  for (const auto& f : forms) {
    const std::string at = f.Shown;
    // Each command's own line for the file "in.txt" (5 bytes) or the folder.
    const struct {
      std::vector<std::string> Words;  // the path goes after the first
      std::string Expected;
    } commands[] = {
        {{"list"}, at + "/in.txt\n"},
        {{"rename"}, at + "/in.txt\n"},
        {{"listsize"}, at + "/in.txt (5 bytes)\n"},
        {{"listsizedate"}, at + "/in.txt (5 bytes; 5-31-2004)\n"},
        {{"type"}, at + "/in.txt\n" + std::string(64, '-') + "\nhello"},
        {{"size"}, "Size of " + at + "/*.* is 11 bytes"},
        {{"listdir"}, at + "\n" + at + "/deep\n"},
        {{"tree"}, std::string("  ") + f.Name + "\n    deep\n"},
        {{"lowercase"}, "in.txt (OK)\n"},
        {{"uppercase"}, "in.txt --> IN.TXT\n"},
        {{"capital"}, "in.txt --> In.txt\n"},
        {{"TIME:11.00"}, at + "/in.txt (changed)\n"},
        {{"DATE:01.02.05"}, at + "/in.txt (changed)\n"},
    };
    for (const auto& c : commands) {
      const std::string folder = Path(f.Name);
      fs::remove_all(folder);
      Put(std::string(f.Name) + "/in.txt", "hello");
      Put(std::string(f.Name) + "/deep/more.txt", "hello!");
      SetTimes(folder + "/in.txt", kWrite, kAccess);
      context_.CurrentDirectory = Path(f.From);
      std::vector<std::string> words = c.Words;
      words.insert(words.begin() + 1, f.Form);
      if (c.Words[0] == "rename") words.push_back("x");
      const Result r = Run(words);
      EXPECT_EQ(r.Code, 0) << f.Form << " " << c.Words[0] << "\n" << r.Out;
      EXPECT_NE(r.Out.find(c.Expected), std::string::npos) << f.Form << " " << c.Words[0] << "\n"
                                                           << r.Out;
      EXPECT_EQ(r.Out.find("no files found."), std::string::npos)
          << f.Form << " " << c.Words[0] << "\n"
          << r.Out;
    }
  }
  // A last part with a dot where no folder is there names files; a final "/" a folder.
  context_.CurrentDirectory = dir_.Path().string();
  EXPECT_EQ(Run({"list", "./a.txt"}).Out, "./a.txt\n");
  EXPECT_EQ(Run({"list", "back\\slash/in.txt"}).Out, "back\\slash/in.txt\n");
  const Result missing = Run({"list", "no.such/"});
  EXPECT_EQ(missing.Code, 2);
  EXPECT_EQ(missing.Out,
            "DO ERROR: Could not read directory no.such/: No such file or directory\n");
}

TEST_F(DoTest, SearchWithOperatorsOverEveryKindOfLineEnd) {
  Put("x.sys/d.sys", "hello in an excluded file\r\n");
  const std::string head = std::string(64, '=') + "\n";
  const std::string rule = std::string(64, '-') + "\n";
  const std::string inFolder =
      head + "T/x.sys/c.txt\n" + rule + "(1) hello in a folder named like a system file\n";
  struct Case {
    std::vector<std::string> Words;
    std::string Out;
  } cases[] = {
      // CR LF lines by number, the last line without a line end by its own number; LF lines
      // likewise; files of an excluded extension are skipped, a folder of such a name is not.
      {{"search", "HELLO"},
       head + "T/A.TXT.BAK\n" + rule + "(1) hello bak\n" + head + "T/a.txt\n" + rule +
           "(1) hello world\n(3) last hello\n" + head + "T/notes.log\n" + rule +
           "(2) beta hello\n" + inFolder},
      {{"search", "hello", "and", "last"}, head + "T/a.txt\n" + rule + "(3) last hello\n"},
      {{"search", "hello", "ANDNOT", "last"},
       head + "T/A.TXT.BAK\n" + rule + "(1) hello bak\n" + head + "T/a.txt\n" + rule +
           "(1) hello world\n" + head + "T/notes.log\n" + rule + "(2) beta hello\n" + inFolder},
      {{"search", "world", "OR", "second"},
       head + "T/a.txt\n" + rule + "(1) hello world\n(2) second line\n"},
      {{"search", "*.txt", "hello", "X", "last"}, head + "T/a.txt\n" + rule + "(3) last hello\n"},
      {{"searchlist", "hello"}, "T/A.TXT.BAK\nT/a.txt\nT/notes.log\nT/x.sys/c.txt\n"},
      {{"search", "a", "b"},
       "DO SEARCH String1 AND String2  search strings. (operators: AND OR ANDNOT)\n"
       "DO SEARCHLIST writes only the filename, not the occurences of the string\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.Words).Out, c.Out) << c.Words[1];
}

TEST_F(DoTest, TypeStopsAfterTheEndOfFileMark) {
  Result r = Run({"type", "*.TXT", "."});
  EXPECT_EQ(r.Out, "\n" + std::string(64, '=') + "\nT/a.txt\n" + std::string(64, '-') + "\n" +
                       "hello world\r\nsecond line\r\nlast hello");
  r = Run({"type", Path("sub")});
  EXPECT_EQ(r.Out,
            "\n" + std::string(64, '=') + "\nT/sub/b.txt\n" + std::string(64, '-') + "\nabc\x1a");
}

TEST_F(DoTest, TimeAndDateChangeTheWriteTimeOnly) {
  struct Case {
    std::string Word;
    platform::LocalDateTime Expected;
  } cases[] = {
      {"TIME:09.30", {2004, 5, 31, 9, 30, 30, 0}},
      {"date:12-31-04", {2004, 12, 31, 10, 20, 30, 0}},
      {"DATE:01-02-79", {2079, 1, 2, 10, 20, 30, 0}},
      {"DATE:01.02.80", {1980, 2, 1, 10, 20, 30, 0}},
  };
  for (const Case& c : cases) {
    SetTimes(Path("a.txt"), kWrite, kAccess);
    Result r = Run({c.Word, Path("a.txt")});
    EXPECT_EQ(r.Out, "T/a.txt (changed)\n") << c.Word;
    struct stat st;
    ASSERT_EQ(::stat(Path("a.txt").c_str(), &st), 0);
    EXPECT_EQ(platform::local_from_time_t(st.st_mtime), c.Expected) << c.Word;
    EXPECT_EQ(platform::local_from_time_t(st.st_atime), kAccess) << c.Word;
    // The same word again finds nothing to change.
    EXPECT_EQ(Run({c.Word, Path("a.txt")}).Out, "T/a.txt (OK)\n") << c.Word;
  }
  // A change that fails is said so, and the run ends with the failure code.
  std::filesystem::create_symlink(Path("gone.txt"), Path("sub/ghost.txt"));
  Result failed = Run({"TIME:12.00", Path("sub/ghost.txt")});
  EXPECT_EQ(failed.Out, "T/sub/ghost.txt (not changed: No such file or directory)\n");
  EXPECT_EQ(failed.Code, 2);
  fs::remove(Path("sub/ghost.txt"));
  // A link to a file outside the folder is shown, and the file it names keeps its time.
  SetTimes(Path("a.txt"), kWrite, kAccess);
  std::filesystem::create_symlink(Path("a.txt"), Path("sub/link.txt"));
  for (const char* word : {"TIME:12.00", "DATE:01.02.80"}) {
    EXPECT_EQ(Run({word, Path("sub/link.txt")}).Out, "T/sub/link.txt (not changed: a link)\n")
        << word;
    struct stat st;
    ASSERT_EQ(::stat(Path("a.txt").c_str(), &st), 0);
    EXPECT_EQ(platform::local_from_time_t(st.st_mtime), kWrite) << word;
  }
  fs::remove(Path("sub/link.txt"));
  // Folders are shown, never changed.
  EXPECT_EQ(Run({"TIME:12.00", Path("sub"), "."}).Out,
            "T/sub/. (not changed: a directory)\nT/sub/.. (not changed: a directory)\n"
            "T/sub/b.txt (changed)\nT/sub/deep (not changed: a directory)\n");
}

TEST_F(DoTest, MalformedTimesAndDatesChangeNothing) {
  const std::string time = "Usage: DO TIME:HH.MM\n";
  const std::string date = "Usage: DO DATE:MM-DD-YY or DO DATE:DD.MM.YY\n";
  struct Case {
    const char* Word;
    std::string Out;
  } cases[] = {
      {"TIME:9.30", time},     {"TIME:24.00", time},    {"TIME:09.60", time},
      {"TIME:0x.30", time},    {"TIME:09:30", time},    {"TIME:", time},
      {"DATE:13-01-04", date}, {"DATE:02-30-04", date}, {"DATE:00.01.04", date},
      {"DATE:1a-01-04", date}, {"DATE:01-01.04", date}, {"DATE:1-1-2004", date},
  };
  for (const Case& c : cases) {
    Result r = Run({c.Word});
    EXPECT_EQ(r.Out, c.Out) << c.Word;
    EXPECT_EQ(r.Code, 0) << c.Word;
  }
  struct stat st;
  ASSERT_EQ(::stat(Path("a.txt").c_str(), &st), 0);
  EXPECT_EQ(platform::local_from_time_t(st.st_mtime), kWrite);
}

TEST_F(DoTest, CaseRenamesNeverReplaceAnotherFile) {
  TempDir names{"do-names"};
  context_.CurrentDirectory = names.Path().string();
  WriteFile(names.Path() / "readme.TXT", "one");
  WriteFile(names.Path() / "\xC3\x84RGER.TXT", "two");
  WriteFile(names.Path() / "NOTE", "upper");
  WriteFile(names.Path() / "note", "lower");
  WriteFile(names.Path() / "\xC4\xC4LT.DAT", "latin-1");  // unpacked from an old archive
  Result r = Run({"capital"});
  EXPECT_EQ(r.Code, 2);
  EXPECT_EQ(ReadFile(names.Path() / "\xC4\xE4lt.dat"), "latin-1") << r.Out;
  EXPECT_NE(r.Out.find("NOTE --> Note\n"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("\xC3\x84RGER.TXT --> \xC3\x84rger.txt\n"), std::string::npos);
  EXPECT_NE(r.Out.find("readme.TXT --> Readme.txt\n"), std::string::npos);
  EXPECT_NE(r.Out.find("note --> Note\n"), std::string::npos);
  EXPECT_NE(r.Out.find("DO ERROR: Could not rename "), std::string::npos) << r.Out;
  EXPECT_EQ(ReadFile(names.Path() / "Readme.txt"), "one");
  EXPECT_EQ(ReadFile(names.Path() / "\xC3\x84rger.txt"), "two");
  // One of NOTE and note became Note; the other kept its name and its text.
  EXPECT_EQ(ReadFile(names.Path() / "Note").size() + ReadFile(names.Path() / "NOTE").size() +
                ReadFile(names.Path() / "note").size(),
            std::string("upperlower").size());
  r = Run({"uppercase", "*.TXT"});
  EXPECT_EQ(r.Out, "Readme.txt --> README.TXT\n\xC3\x84rger.txt --> \xC3\x84RGER.TXT\n");
  EXPECT_EQ(Run({"uppercase", "*.TXT"}).Out, "README.TXT (OK)\n\xC3\x84RGER.TXT (OK)\n");
}

// A UTF-8 name on the disk is lowered by Unicode's letters, a Latin-1 one by Windows' set.
TEST_F(DoTest, LowerCaseRenamesEachNameInItsOwnCharacterSet) {
  TempDir names{"do-names"};
  context_.CurrentDirectory = names.Path().string();
  WriteFile(names.Path() /
                "\xC5\x81\xC3\x93"
                "D\xC5\xB9.TXT",
            "utf-8");                                   // ŁÓDŹ.TXT
  WriteFile(names.Path() / "\xC4RGER.TXT", "latin-1");  // ÄRGER.TXT
  const Result r = Run({"LOWERCASE", ".", "*"});
  EXPECT_EQ(r.Code, 0) << r.Out;
  EXPECT_EQ(r.Out,
            "\xC4RGER.TXT --> \xE4rger.txt\n"
            "\xC5\x81\xC3\x93"
            "D\xC5\xB9.TXT --> \xC5\x82\xC3\xB3"
            "d\xC5\xBA.txt\n");
  EXPECT_EQ(ReadFile(names.Path() / "\xC5\x82\xC3\xB3"
                                    "d\xC5\xBA.txt"),
            "utf-8");
  EXPECT_EQ(ReadFile(names.Path() / "\xE4rger.txt"), "latin-1");
}

// A word after the start path is never dropped: a name there selects the file of exactly that
// name, as a wildcard would, and one that selects nothing is said; a file named as the path of
// LISTDIR is that file, not the folder it stands in.
TEST_F(DoTest, ANameAfterThePathSelectsThatFileAlone) {
  Put("x:g.txt", "colon");
  const struct {
    std::vector<std::string> Words;
    const char* Out;
  } cases[] = {
      {{"UPPERCASE", ".", "notes.log"}, "notes.log --> NOTES.LOG\n"},
      {{"LIST", ".", "nosuch.ws"}, "no files found: nosuch.ws\n"},
      {{"LIST", "sub", "b.txt"}, "sub/b.txt\n"},
      {{"LIST", ".", "a.txt", "README", "missing"}, "./README\n./a.txt\nno files found: missing\n"},
      {{"LIST", ".", "a.txt", "*.LOG"}, "./NOTES.LOG\n./a.txt\n"},
      {{"LISTSIZE", "sub", "deep"}, "sub/deep (0 bytes)\n"},
      {{"LISTDIR", "x:g.txt"}, "x:g.txt\n"},
      {{"LISTDIR", "sub"}, "sub\nsub/deep\n"},
  };
  for (const auto& c : cases) {
    const Result r = Run(c.Words);
    EXPECT_EQ(r.Out, c.Out) << c.Words[0] << " " << c.Words[1] << " " << c.Words.back();
    EXPECT_EQ(r.Code, 0) << r.Out;
  }
  // Only the file named changed its name.
  EXPECT_TRUE(fs::exists(Path("NOTES.LOG")));
  EXPECT_TRUE(fs::exists(Path("a.txt")));
}

TEST_F(DoTest, WhichFindsProgramsAlongPath) {
  Put("bin/tool", "#!/bin/sh\n");
  ::chmod(Path("bin/tool").c_str(), 0755);
  Put("bin/plain", "not a program");
  Put("bin/OLD.BAT", "@echo off\r\n");
  ::chmod(Path("bin/OLD.BAT").c_str(), 0755);
  Put("bin/TEXT.BAT", "@echo off\r\n");
  SetTimes(Path("bin/tool"), kWrite, kAccess);
  SetTimes(Path("bin/OLD.BAT"), kWrite, kAccess);
  struct Case {
    std::vector<std::string> Words;
    std::string Out;
  } cases[] = {
      {{"which", "tool"}, "T/bin/tool (10 bytes; 5-31-2004)\n"},
      {{"whichfirst", "tool"}, "T/bin/tool"},
      {{"which", "old"}, "T/bin/OLD.BAT (11 bytes; 5-31-2004)\n"},
      {{"which", "plain"}, "no file found in PATH\n"},
      // Only an executable file is a program.
      {{"which", "text"}, "no file found in PATH\n"},
      {{"whichfirst", "text"}, "no file found in PATH\n"},
      {{"which", "tool.exe"},
       "Do not enter the extension! *.EXE, *.COM, *.CMD and *.BAT will be searched\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.Words).Out, c.Out) << c.Words[1];
}

std::string GrepLines(const std::string& folder, const std::string& pipeline);

// WHICHFIRST names what the shell runs for the name, and WHICH names it first: an executable
// file of exactly the name, in PATH's order, an empty entry being the current folder; a file
// that cannot be run is no program, and one named with ".BAT" and the like comes after.
TEST_F(DoTest, WhichNamesWhatTheShellRunsFirst) {
  const struct {
    const char* Name;
    std::vector<std::pair<std::string, int>> Files;  // a mode of 0: a folder
    std::string Path;                                // ":"-separated folders below the tree
    std::string Word;
  } cases[] = {
      {"a file that cannot be run", {{"r1/tool.bat", 0644}, {"r2/tool", 0755}}, "r1:r2", "tool"},
      {"a program without the extension comes first",
       {{"r1/tool.bat", 0755}, {"r2/tool", 0755}},
       "r1:r2",
       "tool"},
      {"within one folder", {{"r1/MyTool.BAT", 0755}, {"r1/mytool", 0755}}, "r1", "mytool"},
      {"not executable", {{"r1/tool", 0644}, {"r2/tool", 0755}}, "r1:r2", "tool"},
      {"a folder of the name", {{"r1/tool", 0}, {"r2/tool", 0755}}, "r1:r2", "tool"},
      {"a name with a dot", {{"r1/mkfs.ext9", 0755}}, "r1", "mkfs.ext9"},
      {"the first of two", {{"r1/tool", 0755}, {"r2/tool", 0755}}, "r2:r1", "tool"},
  };
  for (const auto& c : cases) {
    fs::remove_all(Path("r1"));
    fs::remove_all(Path("r2"));
    for (const auto& [name, mode] : c.Files) {
      if (mode == 0) {
        fs::create_directories(Path(name));
        continue;
      }
      Put(name, "#!/bin/sh\n");
      ::chmod(Path(name).c_str(), static_cast<mode_t>(mode));
    }
    std::string path;
    for (std::size_t at = 0; at <= c.Path.size();) {
      const std::size_t end = std::min(c.Path.find(':', at), c.Path.size());
      path += (path.empty() ? "" : ":") + Path(c.Path.substr(at, end - at));
      at = end + 1;
    }
    context_.PathVariable = path;
    // What the shell runs, with the same PATH; as root too, for whom any x bit makes a program.
    std::string shell =
        GrepLines(dir_.Path().string(), "PATH='" + path + "'; command -v '" + c.Word + "'");
    const std::string root = dir_.Path().string();
    if (shell.rfind(root, 0) == 0) shell = "T" + shell.substr(root.size());
    ASSERT_FALSE(shell.empty()) << c.Name;
    shell.pop_back();
    EXPECT_EQ(Run({"whichfirst", c.Word}).Out, shell) << c.Name;
    const std::string which = Run({"which", c.Word}).Out;
    EXPECT_EQ(which.substr(0, which.find(" (")), shell) << c.Name << "\n" << which;
  }
  // An empty entry of PATH is the current folder, as for the shell.
  context_.PathVariable = Path("r1") + "::" + Path("r2");
  context_.CurrentDirectory = Path("r2");
  Put("r2/here", "#!/bin/sh\n");
  ::chmod(Path("r2/here").c_str(), 0755);
  EXPECT_EQ(Run({"whichfirst", "here"}).Out, "./here");
}

TEST_F(DoTest, DiskSpaceOfOneDriveAndOfAll) {
  context_.Drives = {
      {'C', "/", false}, {'D', "/media/d", true}, {'E', "/media/e", true}, {'F', "/media/f", true}};
  space_['C'] = {static_cast<std::uint64_t>(12.3L * kGB), static_cast<std::uint64_t>(29.3L * kGB)};
  space_['D'] = {1024, 4096};
  space_['E'] = {0, 1024};   // full: no line in the all-drives form
  ready_ = {'C', 'D', 'E'};  // F is not ready
  Put("f:dir/in.txt", "a folder of drive C: named like a path on drive F:");
  struct Case {
    std::vector<std::string> Words;
    std::string Out;
    int Code;
  } cases[] = {
      {{"diskfree", "C:"}, "Free disk space 12.3 GB\n", 0},
      {{"DISKSIZE", "c:"}, "Total disk space 29.3 GB\n", 0},
      {{"diskinfo", "d:"}, "1.00 kB free (25%) of total 4.00 kB disk space\n", 0},
      {{"free", "/media/d/x"}, "Free disk space 1.00 kB\n", 0},
      {{"diskfree", "F:"}, "Drive F: is not available.\n", 2},
      {{"diskfree", "f"}, "Drive F: is not available.\n", 2},  // the letter alone names the drive
      {{"diskfree", "f:dir"}, "Free disk space 12.3 GB\n", 0},
      {{"diskinfo", "D"}, "1.00 kB free (25%) of total 4.00 kB disk space\n", 0},
      {{"diskinfo", "?:"},
       "Drive C: 12.3 GB free (42%) of total 29.3 GB disk space\n"
       "Drive D: 1.00 kB free (25%) of total 4.00 kB disk space\n" +
           std::string(55, '=') + "\nSum :    12.3 GB free (42%) of total 29.3 GB disk space\n",
       0},
      {{"disksize", "?:"},
       "Drive C: Total disk space 29.3 GB\nDrive D: Total disk space 4.00 kB\n" +
           std::string(33, '=') + "\nSum :    " + std::string(17, ' ') + "29.3 GB\n",
       0},
  };
  for (const Case& c : cases) {
    Result r = Run(c.Words);
    EXPECT_EQ(r.Out, c.Out) << c.Words[0] << " " << c.Words[1];
    EXPECT_EQ(r.Code, c.Code) << c.Words[0] << " " << c.Words[1];
  }
  // Two drive letters that are folders of one disk: both are shown, the disk counts once.
  space_['C'].file_system = 7;
  space_['D'].file_system = 8;
  context_.Drives.push_back({'G', "/home/g", false});
  space_['G'] = space_['C'];
  ready_.insert('G');
  EXPECT_EQ(Run({"diskinfo", "?:"}).Out,
            "Drive C: 12.3 GB free (42%) of total 29.3 GB disk space\n"
            "Drive D: 1.00 kB free (25%) of total 4.00 kB disk space\n"
            "Drive G: 12.3 GB free (42%) of total 29.3 GB disk space\n" +
                std::string(55, '=') +
                "\nSum :    12.3 GB free (42%) of total 29.3 GB disk space\n");
  context_.Drives.clear();
  EXPECT_EQ(Run({"diskfree", "?:"}).Out, "\nSum :    " + std::string(16, ' ') + "0 bytes\n");
  space_['D'] = {1024, 0};  // a size of 0 has no share
  context_.Drives = {{'D', "/media/d", true}};
  EXPECT_EQ(Run({"diskinfo", "d:"}).Out, "1.00 kB free (0%) of total 0 bytes disk space\n");
}

TEST_F(DoTest, DriveTestsAndWaits) {
  context_.Drives = {{'C', "/", false}, {'D', "/media/d", true}};
  ready_ = {'C'};
  EXPECT_EQ(Run({"isdriveready", "c:"}).Code, 0);
  EXPECT_EQ(Run({"ISDRIVEREADY", "D:"}).Code, 1);
  EXPECT_EQ(Run({"isdriveready", "q:"}).Code, 1);
  EXPECT_EQ(Run({"isdriveready", "d:"}).Out, "");

  // The drive becomes ready after the third pause.
  int checks = 0;
  context_.DriveReady = [&](const platform::Drive& d) { return d.letter == 'D' && ++checks > 3; };
  system_.clear();
  EXPECT_EQ(Run({"waitfordrive", "d:"}).Out, "Waiting for drive D: ..\n");
  EXPECT_EQ(system_.calls().size(), 3u);
  EXPECT_EQ(Run({"waitfordrive", "q:"}).Code, 2);

  struct Case {
    std::string Word;
    std::string Out;
    int Code;
    unsigned Slept;
  } waits[] = {
      {"0.5", "", 0, 500},
      {"2", "", 0, 2000},
      {"x", "x is not a number\n", 2, 0},
      {"-1", "-1 is out of range (0 to 2147483 seconds)\n", 2, 0},
      {"1e10", "1e10 is out of range (0 to 2147483 seconds)\n", 2, 0},
      {"nan", "nan is not a number\n", 2, 0},
      // Decimal only, as the usage says: no hexadecimal, no infinity.
      {"0x10", "0x10 is not a number\n", 2, 0},
      {"0X1p4", "0X1p4 is not a number\n", 2, 0},
      {"inf", "inf is not a number\n", 2, 0},
      {" 2", " 2 is not a number\n", 2, 0},
  };
  // A point in any locale, as the usage writes it.
  corvina_test::InEveryLocale([&] {
    for (const Case& c : waits) {
      system_.clear();
      Result r = Run({"wait", c.Word});
      EXPECT_EQ(r.Out, c.Out) << c.Word;
      EXPECT_EQ(r.Code, c.Code) << c.Word;
      unsigned slept = 0;
      for (const auto& call : system_.calls()) slept += call.first;
      EXPECT_EQ(slept, c.Slept) << c.Word;
    }
  });
}

TEST_F(DoTest, SoundPlaysFourNotes) {
  using Call = platform::RecordingSystem::Call;
  using Kind = platform::RecordingSystem::CallKind;
  auto notes = [](std::vector<unsigned> hz, unsigned ms) {
    std::vector<Call> calls;
    for (unsigned h : hz) calls.push_back({Kind::beep, h, ms});
    return calls;
  };
  struct Case {
    std::vector<std::string> Words;
    std::vector<Call> Calls;
  } cases[] = {
      {{"sound"}, notes({523, 659, 784, 1047}, 10)},
      {{"sound", "20"}, notes({1047, 784, 659, 523}, 200)},
      {{"sound", "x"}, notes({523, 659, 784, 1047}, 10)},
      {{"sound", "300"}, notes({523, 659, 784, 1047}, 10)},
  };
  for (const Case& c : cases) {
    system_.clear();
    Run(c.Words);
    EXPECT_EQ(system_.calls(), c.Calls) << c.Words.size();
  }
}

TEST_F(DoTest, SetWritesAQuotedBatchLine) {
  Result r = Run({"set", "GREETING"}, "hello & world 100% |x|\r\nsecond line\n");
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(ReadFile(Path("temp.cmd")), "@set \"GREETING=hello & world 100%% |x|\"\r\n");
  r = Run({"set"}, "x\n");
  EXPECT_EQ(r.Out, "Usage: DO SET NAME\n");
  r = Run({"set", "LONG"}, std::string(256, 'v') + "\n");
  EXPECT_EQ(r.Code, 2);
  EXPECT_EQ(ReadFile(Path("temp.cmd")), "@set \"GREETING=hello & world 100%% |x|\"\r\n");
}

// A name that would break the line: the batch that calls temp.cmd would run a second line.
TEST_F(DoTest, SetRefusesANameWithAControlCharacter) {
  for (const std::string name : {"X\ncalc", "X\rcalc", "X\tY", "X\x7f"}) {
    fs::remove(Path("temp.cmd"));
    const Result r = Run({"set", name}, "v\n");
    EXPECT_EQ(r.Code, 2) << name;
    EXPECT_EQ(r.Out, "Usage: DO SET NAME\n") << name;
    EXPECT_FALSE(fs::exists(Path("temp.cmd"))) << name;
  }
}
// On a full disk the batch line is not written, and the message says that the disk is full
// and which file it is; the older temp.cmd stays.
TEST_F(DoTest, SetOnAFullDiskSaysSo) {
  const fs::path disk = dir_.Path() / "disk";
  const std::string answer = corvina_test::OnSmallDisk(disk, 16 * 1024, [&] {
    WriteFile(disk / "temp.cmd", "@set \"OLD=1\"\r\n");
    corvina_test::FillDisk(disk / "filler");
    context_.CurrentDirectory = disk.string();
    const Result r = Run({"set", "X"}, "value\n");
    return std::to_string(r.Code) + " " + r.Out + "old: " + ReadFile(disk / "temp.cmd");
  });
  if (answer == "no mount") GTEST_SKIP() << "this system mounts no file system for this user";
  EXPECT_EQ(answer,
            "2 DO ERROR: Could not write T/disk/temp.cmd: the disk is full\n"
            "old: @set \"OLD=1\"\r\n");
}

// A quote would end the quoting of the batch line and make the rest a command of its own.
TEST_F(DoTest, SetRefusesAValueWithAQuote) {
  Put("temp.cmd", "@set \"OLD=1\"\r\n");
  Result r = Run({"set", "X"}, "a\" & del /q *.* & rem \"\n");
  EXPECT_EQ(r.Code, 2);
  EXPECT_EQ(r.Out, "DO ERROR: the value holds a \"; temp.cmd is not written\n");
  EXPECT_EQ(ReadFile(Path("temp.cmd")), "@set \"OLD=1\"\r\n");
}

// A temp.cmd that is a link is replaced by a file of its own: the file it points to, whoever
// planted the link, keeps its bytes.
TEST_F(DoTest, SetReplacesALinkNotTheFileItPointsTo) {
  Put("other.txt", "the user's own text\r\n");
  std::filesystem::create_symlink(Path("other.txt"), Path("temp.cmd"));
  Result r = Run({"set", "X"}, "1\n");
  EXPECT_EQ(r.Code, 0) << r.Out;
  EXPECT_EQ(ReadFile(Path("other.txt")), "the user's own text\r\n");
  EXPECT_FALSE(std::filesystem::is_symlink(Path("temp.cmd")));
  EXPECT_EQ(ReadFile(Path("temp.cmd")), "@set \"X=1\"\r\n");
}

// The hour skipped when the clocks go forward does not exist: the file keeps its time rather
// than getting another one.
TEST_F(DoTest, ATimeThatDoesNotExistThatDayChangesNothing) {
  const char* zone = std::getenv("TZ");
  const std::string savedZone = zone ? zone : "";
  ::setenv("TZ", "Europe/Berlin", 1);
  ::tzset();
  struct Case {
    platform::LocalDateTime Before;
    std::string Word;
  } cases[] = {
      {{2004, 3, 28, 10, 20, 30, 0}, "TIME:02.30"},
      {{2004, 3, 27, 2, 30, 0, 0}, "DATE:03-28-04"},
      {{2004, 3, 27, 2, 30, 0, 0}, "DATE:28.03.04"},
  };
  for (const Case& c : cases) {
    SetTimes(Path("a.txt"), c.Before, kAccess);
    struct stat before, after;
    ASSERT_EQ(::stat(Path("a.txt").c_str(), &before), 0);
    Result r = Run({c.Word, Path("a.txt")});
    ASSERT_EQ(::stat(Path("a.txt").c_str(), &after), 0);
    EXPECT_EQ(r.Out, "T/a.txt (not changed: no such time)\n") << c.Word;
    EXPECT_EQ(r.Code, 2) << c.Word;
    EXPECT_EQ(after.st_mtime, before.st_mtime) << c.Word;
  }
  // The hour after the gap is there.
  Result r = Run({"TIME:03.30", Path("a.txt")});
  EXPECT_EQ(r.Out, "T/a.txt (changed)\n");
  if (zone)
    ::setenv("TZ", savedZone.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

// A drive letter's folder is the top of that drive: ".." above it stays there.
TEST_F(DoTest, DotDotStopsAtTheRootOfADrive) {
  Put("sub/deep/b.txt", "deep");
  context_.Drives = {{'E', Path("sub/deep"), false}};
  for (const char* word : {"E:\\..\\..\\b.txt", "e:\\x\\..\\..\\..\\b.txt", "E:/./../b.txt"}) {
    Result r = Run({"list", word});
    EXPECT_EQ(r.Out, "T/sub/deep/b.txt\n") << word;
    EXPECT_EQ(r.Code, 0) << word;
  }
  // Inside the drive ".." still goes up.
  Put("sub/deep/in/c.txt", "c");
  EXPECT_EQ(Run({"list", "E:\\in\\..\\in\\c.txt"}).Out, "T/sub/deep/in/c.txt\n");
}

TEST_F(DoTest, BadCommandLinesGetTheHelpOrAClearRefusal) {
  Result help = Run({});
  EXPECT_EQ(help.Code, 0);
  EXPECT_EQ(std::count(help.Out.begin(), help.Out.end(), '\n'), 22);
  EXPECT_EQ(help.Out.substr(0, 33), "DO 1.03 for Windows 95-XP 5/2004\n");
  EXPECT_EQ(Run({"frobnicate"}).Out, help.Out);

  std::vector<std::string> many{"list"};
  for (int i = 0; i < 21; ++i) many.push_back("*." + std::to_string(i));
  Result r = Run(many);
  EXPECT_EQ(r.Code, 2);
  EXPECT_EQ(r.Out.substr(0, 9), "DO ERROR:");
  r = Run({"list", "*" + std::string(25, 'A')});
  EXPECT_EQ(r.Code, 2);
  EXPECT_EQ(r.Out.substr(0, 9), "DO ERROR:");

  r = Run({"list", Path("missing")});
  EXPECT_EQ(r.Code, 2);
  EXPECT_EQ(r.Out.rfind("DO ERROR: Could not read directory T/missing/", 0), 0u) << r.Out;
  r = Run({"list", Path("README")});  // a file where a folder was meant
  EXPECT_EQ(r.Code, 2);
  r = Run({"list", "Q:\\DIR"});
  EXPECT_EQ(r.Out, "DO ERROR: Drive Q: is not mapped (see CORVINA_DRIVES)\n");
}

TEST_F(DoTest, TheWalkNeverEntersLinksAndKeepsBigSizes) {
  fs::create_directory_symlink("..", dir_.Path() / "sub/loop");
  Result r = Run({"listsize", Path("sub"), "*.*"});
  EXPECT_EQ(r.Code, 0);
  // The link is listed as a folder but not entered.
  EXPECT_EQ(Run({"list", Path("sub")}).Out, "T/sub/b.txt\n");
  EXPECT_NE(Run({"listsize", Path("sub")}).Out.find("T/sub/loop (0 bytes)\n"), std::string::npos);

  // A sparse file of 5 GB: sizes above 4 GB neither wrap nor go negative.
  {
    int fd = ::open(Path("big/huge.bin").c_str(), O_CREAT | O_WRONLY, 0644);
    if (fd < 0) {
      fs::create_directories(dir_.Path() / "big");
      fd = ::open(Path("big/huge.bin").c_str(), O_CREAT | O_WRONLY, 0644);
    }
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(5 * kGB)), 0);
    ::close(fd);
  }
  EXPECT_EQ(Run({"listsize", Path("big/huge.bin")}).Out, "T/big/huge.bin (5.00 GB)\n");
  EXPECT_EQ(Run({"size", Path("big")}).Out, "Size of T/big/*.* is 5.00 GB");
}

TEST_F(DoTest, NamesThatAreNotUtf8StayAsTheDiskHasThem) {
  Put("odd/\xE4.txt", "hello\r\n");
  EXPECT_EQ(Run({"list", Path("odd")}).Out, "T/odd/\xE4.txt\n");
  EXPECT_EQ(Run({"searchlist", "hello"}).Out.find("T/odd/\xE4.txt\n") != std::string::npos, true);
}

// An empty name is no folder: taken as the root, the walk would go through (and rename or
// re-date) every file from "/" down. The walks run in a child whose root is the temporary
// folder, so that even a walk that is not refused never reaches the machine's root.
TEST_F(DoTest, AnEmptyNameIsRefusedAndNothingIsWalked) {
  const std::vector<std::vector<std::string>> kWalks = {
      {"lowercase", ""},     {"uppercase", ""},   {"capital", ""}, {"TIME:10.00", ""},
      {"DATE:01.01.05", ""}, {"rename", "", "x"}, {"list", ""},    {"listsize", ""},
      {"listsizedate", ""},  {"type", ""},        {"size", ""},    {"listdir", ""},
      {"tree", ""}};
  const std::string root = dir_.Path().string();
  const auto before = Tree();
  for (const std::vector<std::string>& words : kWalks) {
    context_.CurrentDirectory = "/";
    const Result r = RunInChild(
        [&] { return ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && ::chroot(root.c_str()) == 0; },
        words);
    if (r.Code == 99) GTEST_SKIP() << "no user namespace to run the walk in";
    EXPECT_EQ(r.Code, 2) << words[0] << "\n" << r.Out;
    EXPECT_EQ(r.Out.rfind("DO ERROR: an empty name is not a file or folder name\n", 0), 0u)
        << words[0] << "\n"
        << r.Out;
    EXPECT_EQ(Tree(), before) << words[0];
  }
  // A name that is there still walks.
  context_.CurrentDirectory = root;
  EXPECT_EQ(Run({"list", Path("sub")}).Out, "T/sub/b.txt\n");
}

TEST_F(DoTest, UnreadableFoldersAreReportedAndTheWalkGoesOn) {
  fs::create_directories(dir_.Path() / "closed");
  Put("zz/last.txt", "x");
  ::chmod(Path("closed").c_str(), 0);
  // Root reads every folder: the walk then runs in a child process as the user "nobody".
  Result r;
  if (::geteuid() != 0)
    r = Run({"list"});
  else
    r = RunInChild([] { return ::setgid(65534) == 0 && ::setuid(65534) == 0; }, {"list"});
  ::chmod(Path("closed").c_str(), 0755);
  EXPECT_EQ(r.Code, 2) << r.Out;
  EXPECT_NE(r.Out.find("DO ERROR: Could not read directory T/closed/: Permission denied\n"),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("T/zz/last.txt\n"), std::string::npos) << r.Out;
}

// Names that hold line ends or an escape sequence are shown with those bytes written out: a
// listing keeps one line per name, and nothing reaches the terminal as a command (0x9B, the
// C1 control that starts one on 8-bit terminals, neither).
TEST_F(DoTest, ControlBytesInNamesAreShownEscaped) {
  for (const char* name : {"A\nB.TXT", "c\rd.txt", "e\x1b[31mf.txt", "g\x9b[31mh.txt"})
    Put(std::string("ctl/") + name, "hello\n");
  context_.CurrentDirectory = Path("ctl");
  const std::string names[] = {"A\\nB.TXT", "c\\rd.txt", "e\\x1b[31mf.txt", "g\\x9b[31mh.txt"};
  std::string listed, searched, typed;
  for (const std::string& n : names) {
    listed += "T/ctl/" + n + "\n";
    typed +=
        "\n" + std::string(64, '=') + "\nT/ctl/" + n + "\n" + std::string(64, '-') + "\nhello\n";
  }
  struct Case {
    std::vector<std::string> Words;
    std::string Out;
  } cases[] = {
      {{"list"}, listed},
      {{"rename", "*.TXT", "*.BAK"}, listed},
      {{"listsize", "*.TXT"},
       "T/ctl/A\\nB.TXT (6 bytes)\nT/ctl/c\\rd.txt (6 bytes)\nT/ctl/e\\x1b[31mf.txt (6 bytes)\n"
       "T/ctl/g\\x9b[31mh.txt (6 bytes)\n"},
      {{"searchlist", "hello"}, listed},
      {{"type"}, typed},
      {{"capital"},
       "A\\nB.TXT --> A\\nb.txt\nc\\rd.txt --> C\\rd.txt\ne\\x1b[31mf.txt --> E\\x1b[31mf.txt\n"
       "g\\x9b[31mh.txt --> G\\x9b[31mh.txt\n"},
  };
  for (const Case& c : cases) {
    const Result r = Run(c.Words);
    EXPECT_EQ(r.Out, c.Out) << c.Words[0];
    EXPECT_EQ(r.Code, 0) << c.Words[0];
  }
  EXPECT_TRUE(fs::exists(Path("ctl/A\nb.txt")));
  EXPECT_TRUE(fs::exists(Path("ctl/G\x9b[31mh.txt")));
}

// grep's output for a shell pipeline over the files of a folder, "name:number:text" per line.
std::string GrepLines(const std::string& folder, const std::string& pipeline) {
  const std::string command = "cd '" + folder + "' && " + pipeline;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    out.append(buffer, got);
  ::pclose(pipe);
  return out;
}

// SEARCH and SEARCHLIST agree with grep -n -i on files of every kind of line end (LF, CR LF
// and both mixed, with and without a final line end): the same files, the same line numbers,
// and AND, OR and ANDNOT taken line by line.
TEST_F(DoTest, SearchAgreesWithGrepOnEveryKindOfLineEnd) {
  std::mt19937 random(17);
  const std::vector<std::string> words = {"foo", "Gamma", "alpha", "FOO bar", "last line", "x"};
  const std::vector<std::string> texts = {"foo", "gamma", "alpha", "bar", "line"};
  struct Operator {
    const char* Word;
    const char* Filter;  // grep after the first text's lines, with %s for the second text
  };
  const Operator operators[] = {
      {"", ""},
      {"AND", " | grep -i -F -e %s"},
      {"ANDNOT", " | grep -v -i -F -e %s"},
      {"OR", ""},
  };
  const std::string head = std::string(64, '=') + "\n";
  const std::string rule = std::string(64, '-') + "\n";
  for (int round = 0; round < 120; ++round) {
    const std::string folder = Path("rounds/" + std::to_string(round));
    fs::create_directories(folder);
    const int style = round % 3;  // LF, CR LF, mixed
    for (int f = 0; f < 3; ++f) {
      std::string bytes;
      const int lines = static_cast<int>(random() % 7);
      for (int l = 0; l < lines; ++l) {
        for (unsigned w = random() % 3; w > 0; --w) bytes += words[random() % words.size()] + " ";
        const bool crlf = style == 1 || (style == 2 && random() % 2 == 0);
        if (l + 1 < lines || random() % 2 == 0) bytes += crlf ? "\r\n" : "\n";
      }
      WriteFile(folder + "/n" + std::to_string(f) + ".txt", bytes);
    }
    const Operator& op = operators[random() % 4];
    const std::string text1 = texts[random() % texts.size()];
    const std::string text2 = texts[random() % texts.size()];
    std::string pipeline = "grep -H -n -i -F -e " + text1;
    if (std::string(op.Word) == "OR") pipeline += " -e " + text2;
    pipeline += " n0.txt n1.txt n2.txt";
    if (*op.Filter) {
      char filter[64];
      std::snprintf(filter, sizeof filter, op.Filter, text2.c_str());
      pipeline += filter;
    }
    // The expected output, from grep's lines (a CR LF line keeps its CR there).
    std::string search, searchList, lastFile;
    const std::string grepped = GrepLines(folder, pipeline);
    std::istringstream in(grepped);
    for (std::string line; std::getline(in, line);) {
      const std::size_t a = line.find(':'), b = line.find(':', a + 1);
      const std::string file = line.substr(0, a);
      std::string text = line.substr(b + 1);
      if (!text.empty() && text.back() == '\r') text.pop_back();
      if (file != lastFile) {
        const std::string shown = "T/rounds/" + std::to_string(round) + "/" + file + "\n";
        search += head + shown + rule;
        searchList += shown;
        lastFile = file;
      }
      search += "(" + line.substr(a + 1, b - a - 1) + ") " + text + "\n";
    }
    context_.CurrentDirectory = folder;
    std::vector<std::string> query = {"search", text1};
    if (*op.Word) query.insert(query.end(), {op.Word, text2});
    EXPECT_EQ(Run(query).Out, search) << pipeline << "\n" << grepped;
    query[0] = "searchlist";
    EXPECT_EQ(Run(query).Out, searchList) << pipeline;
    if (HasFailure()) break;
  }
}

// LISTDIR names each folder as the path leads to it: ".." is the folder above, "/" only the
// root itself.
TEST_F(DoTest, ListDirNamesTheFolderAbove) {
  context_.CurrentDirectory = Path("sub");
  EXPECT_EQ(Run({"listdir", ".."}).Out, "..\n../sub\n../sub/deep\n../x.sys\n");
  EXPECT_EQ(Run({"listdir", Path("sub")}).Out, "T/sub\nT/sub/deep\n");
}

// SIZE counts each file once and a link as what it leads to: a link to a file of the tree adds
// nothing, one that leads nowhere holds no file.
TEST_F(DoTest, SizeCountsEachFileOnce) {
  Put("links/file.bin", std::string(100, 'x'));
  fs::create_symlink("file.bin", Path("links/to-file"));
  fs::create_symlink("nowhere-at-all-of-some-length", Path("links/dangling"));
  fs::create_hard_link(Path("links/file.bin"), Path("links/hard.bin"));
  EXPECT_EQ(Run({"size", Path("links")}).Out, "Size of T/links/*.* is 100 bytes");
  EXPECT_EQ(Run({"listsize", Path("links")}).Out,
            "T/links/. (0 bytes)\nT/links/.. (0 bytes)\nT/links/dangling (0 bytes)\n"
            "T/links/file.bin (100 bytes)\nT/links/hard.bin (100 bytes)\n"
            "T/links/to-file (100 bytes)\n");
}

// A walk error after a file that TYPE wrote without a final line end starts its own line.
TEST_F(DoTest, AWalkErrorAfterTypedTextStartsItsOwnLine) {
  Put("typ/a.txt", "no line end");
  fs::create_directories(Path("typ/b"));
  ::chmod(Path("typ/b").c_str(), 0);
  const Result r = RunAsUser({"type", Path("typ")});
  ::chmod(Path("typ/b").c_str(), 0755);
  EXPECT_EQ(r.Code, 2);
  EXPECT_EQ(r.Out, "\n" + std::string(64, '=') + "\nT/typ/a.txt\n" + std::string(64, '-') +
                       "\nno line end\nDO ERROR: Could not read directory T/typ/b/: Permission "
                       "denied\n");
}

// In a folder the user may not write, SET says why temp.cmd could not be written.
TEST_F(DoTest, SetInAReadOnlyFolderSaysWhy) {
  fs::create_directories(Path("ro"));
  ::chmod(Path("ro").c_str(), 0555);
  context_.CurrentDirectory = Path("ro");
  const Result r = RunAsUser({"set", "X"}, "value\n");
  ::chmod(Path("ro").c_str(), 0755);
  EXPECT_EQ(r.Code, 2);
  EXPECT_EQ(r.Out, "DO ERROR: Could not write T/ro/temp.cmd: Permission denied\n");
  EXPECT_FALSE(fs::exists(Path("ro/temp.cmd")));
}

}  // namespace

namespace {

// The fast search agrees with the plain definition (the text's bytes equal the data's after
// "a".."z" are upper-cased) on every random case.
TEST(DoTextTest, CaseBlindSearchAgreesWithThePlainDefinition) {
  std::mt19937 random(5);
  const std::string alphabet = "aAbBzZ.\r\n\xC3\x84\x1A";
  auto pick = [&](std::size_t length) {
    std::string s;
    for (std::size_t i = 0; i < length; ++i) s += alphabet[random() % alphabet.size()];
    return s;
  };
  for (int round = 0; round < 20000; ++round) {
    std::string data = pick(random() % 40);
    std::string text = do_tool::UpperCaseText(pick(random() % 5));
    bool expected = false;
    for (std::size_t p = 0; !text.empty() && p + text.size() <= data.size() && !expected; ++p)
      expected = do_tool::UpperCaseText(data.substr(p, text.size())) == text;
    EXPECT_EQ(do_tool::CaseBlindFinder(text).FoundIn(data), expected)
        << "data '" << data << "' text '" << text << "'";
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace

namespace {

// The places of a text by the plain definition, and the hit lines by the plain line-by-line
// reading (lines end at LF, CR LF or a lone CR; each line looked at whole).
std::size_t PlainPlace(std::string_view text, std::string_view data, std::size_t from) {
  const std::string upper = do_tool::UpperCaseText(text);
  for (std::size_t p = from; !upper.empty() && p + upper.size() <= data.size(); ++p)
    if (do_tool::UpperCaseText(data.substr(p, upper.size())) == upper) return p;
  return std::string_view::npos;
}
std::string PlainHitLines(std::string_view data, std::string_view text1, const std::string* text2,
                          int op) {
  std::string out;
  std::uint32_t number = 0;
  for (std::size_t start = 0; start < data.size();) {
    ++number;
    std::size_t end = data.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = data.size();
    const std::string_view line = data.substr(start, end - start);
    start = end + (data.substr(end, 2) == "\r\n" ? 2 : 1);
    const bool hit1 = PlainPlace(text1, line, 0) != std::string_view::npos;
    const bool hit2 = text2 && PlainPlace(*text2, line, 0) != std::string_view::npos;
    const bool hit = !text2    ? hit1
                     : op == 1 ? hit1 || hit2
                     : op == 2 ? hit1 && !hit2
                               : hit1 && hit2;
    if (hit) out += std::to_string(number) + ":" + std::string(line) + "\n";
  }
  return out;
}

// The finder looks at 16 or 32 places a step where the processor allows it: at every step
// width it finds the first place the plain definition finds, from any start, with the text's
// rare bytes on either side of a step's edge and near the end of the data; and the lines it
// hands on are those a plain reading of every line gives, numbered alike.
TEST(DoTextTest, FinderAndHitLinesAgreeWithThePlainReadingAtEveryStep) {
  using Step = do_tool::CaseBlindFinder::Step;
  std::mt19937 random(23);
  const std::string alphabet("aAbBqQzZxX. \r\n\t\xC3\xA4\x84\x1A\x00\xFF", 21);
  const auto pick = [&](std::size_t length) {
    std::string s;
    for (std::size_t i = 0; i < length; ++i) s += alphabet[random() % alphabet.size()];
    return s;
  };
  for (int round = 0; round < 20000; ++round) {
    // Data up to a few steps of 32 long, with copies of the text put at chosen places.
    std::string text = pick(1 + random() % 9);
    if (round % 4 != 0)
      text.erase(
          std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }),
          text.end());
    if (text.empty()) text = "q";
    std::string data = pick(random() % 200);
    for (unsigned copies = random() % 3; copies > 0 && data.size() >= text.size(); --copies) {
      std::string copy = text;
      for (char& c : copy)
        if (random() % 2 && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      const std::size_t edge = 32 * (random() % 7) + 30 + random() % 4 - text.size() / 2;
      const std::size_t at = std::min(edge, data.size() - text.size());
      data.replace(at, text.size(), copy);
    }
    const std::size_t from = random() % (data.size() + 2);
    const std::string second = pick(1 + random() % 3);
    const int op = static_cast<int>(random() % 3);
    const bool two = random() % 2;
    const std::string expectedLines = PlainHitLines(data, text, two ? &second : nullptr, op);
    for (const Step step : {Step::kOne, Step::kSixteen, Step::kThirtyTwo}) {
      const do_tool::CaseBlindFinder finder =
          do_tool::CaseBlindFinder(do_tool::UpperCaseText(text)).WithStep(step);
      const do_tool::CaseBlindFinder other =
          do_tool::CaseBlindFinder(do_tool::UpperCaseText(second)).WithStep(step);
      EXPECT_EQ(finder.Find(data, from), PlainPlace(text, data, from))
          << "step " << static_cast<int>(step) << " from " << from << " text '" << text
          << "' data '" << data << "'";
      const do_tool::LineSearch search{&finder, two ? &other : nullptr, op};
      std::string lines;
      const do_tool::HitLine take = [&](std::uint32_t number, std::string_view line) {
        lines += std::to_string(number) + ":" + std::string(line) + "\n";
        return true;
      };
      std::uint32_t first = 1;
      do_tool::ForEachHitLine(data, search, take, first);
      EXPECT_EQ(lines, expectedLines)
          << "step " << static_cast<int>(step) << " text '" << text << "' op " << op << " second '"
          << (two ? second : "") << "' data '" << data << "'";
      // The same read from a file a few bytes at a time: windows of whole lines, a CR LF
      // split between two reads, a line longer than the buffer.
      lines.clear();
      const int fd = ::memfd_create("search", MFD_CLOEXEC);
      ASSERT_EQ(::write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
      ::lseek(fd, 0, SEEK_SET);
      std::string buffer, reason;
      const std::size_t chunk = 1 + random() % 40;
      EXPECT_TRUE(
          do_tool::ForEachHitLineOfFile(fd, data.size(), buffer, search, take, reason, chunk));
      ::close(fd);
      EXPECT_EQ(lines, expectedLines)
          << "chunk " << chunk << " text '" << text << "' op " << op << " second '"
          << (two ? second : "") << "' data '" << data << "'";
    }
    if (::testing::Test::HasFailure()) break;
  }
}

// Random bytes of a large file (no NUL, so grep reads it as text) with lines of LF and CR LF
// (and lone CRs too where only the lists of files are compared), and copies of the texts, in any
// letter case, near misses of them, at the file's start and end, across the edges of the steps, of
// the pages and of the size up to which a file is read rather than mapped.
std::string LargeFileBytes(std::mt19937& random, std::size_t size,
                           const std::vector<std::string>& texts, bool loneCr) {
  std::string data(size, 'x');
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned r = random() % 1000;
    data[i] = r < 15    ? '\n'
              : r < 20  ? '\r'
              : r < 600 ? static_cast<char>(0x20 + random() % 0x5F)
                        : static_cast<char>(1 + random() % 255);
    if (data[i] == '\r' && i + 1 < size && (!loneCr || random() % 2)) data[++i] = '\n';
  }
  const std::size_t edges[] = {0, 4096, 65536, 4u << 20, size};
  for (const std::string& text : texts) {
    if (size < text.size()) break;
    for (unsigned copies = random() % 12; copies > 0; --copies) {
      std::string copy = text;
      for (char& c : copy)
        if (random() % 2 && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      if (random() % 3 == 0) copy[random() % copy.size()] ^= 0x01;  // a near miss
      std::size_t at = random() % 2 ? random() % size : edges[random() % 5] + random() % 64 - 32;
      at = at / 32 * 32 + (random() % 2 ? 31 : 0) - copy.size() / 2;
      if (at > size || size - at < copy.size()) at = size - copy.size();
      data.replace(at, copy.size(), copy);
    }
  }
  if (!loneCr)
    for (std::size_t i = 0; i < size; ++i)
      if (data[i] == '\r' && (i + 1 == size || data[i + 1] != '\n')) data[i] = ' ';
  return data;
}

// SEARCHLIST lists the files grep -l -i -F lists, and SEARCH the lines grep -n -i -F gives, on
// generated trees of large files (up to and past the size up to which a file is read whole
// rather than mapped) with words of letters, digits and bytes above 127 in any case.
TEST_F(DoTest, SearchAgreesWithGrepOnLargeFiles) {
  std::mt19937 random(29);
  const std::vector<std::size_t> sizes = {
      0, 1, 31, 32, 33, 4095, 65537, (4u << 20) - 1, 4u << 20, (4u << 20) + 1, 6u << 20, 300000};
  const std::string letters = "abcqzxQZXE09\xC3\xA4\x84";
  for (int round = 0; round < 8; ++round) {
    const std::string folder = Path("large/" + std::to_string(round));
    fs::create_directories(folder);
    std::string text1, text2;
    for (std::size_t i = 4 + random() % 6; i > 0; --i) text1 += letters[random() % letters.size()];
    for (std::size_t i = 3 + random() % 4; i > 0; --i) text2 += letters[random() % letters.size()];
    text1 = do_tool::UpperCaseText(text1);
    text2 = do_tool::UpperCaseText(text2);
    const bool loneCr = round % 2 == 1;  // then only the lists of files are compared
    std::vector<std::string> names;
    for (int f = 0; f < 5; ++f) {
      names.push_back("f" + std::to_string(f) + ".txt");
      WriteFile(folder + "/" + names.back(),
                LargeFileBytes(random, sizes[random() % sizes.size()], {text1, text2}, loneCr));
    }
    const std::string files = " f0.txt f1.txt f2.txt f3.txt f4.txt";
    const auto quoted = [](const std::string& text) { return "'" + text + "'"; };
    const std::string grep = "LC_ALL=C grep -i -F ";
    context_.CurrentDirectory = folder;
    // The files holding the first text, and either.
    for (const bool either : {false, true}) {
      std::string listed;
      const std::string pattern =
          either ? "-e " + quoted(text1) + " -e " + quoted(text2) : "-e " + quoted(text1);
      std::istringstream in(GrepLines(folder, grep + "-l " + pattern + files));
      for (std::string file; std::getline(in, file);)
        listed += "T/large/" + std::to_string(round) + "/" + file + "\n";
      std::vector<std::string> query = {"searchlist", text1};
      if (either) query.insert(query.end(), {"OR", text2});
      EXPECT_EQ(Run(query).Out, listed) << round << " " << pattern;
    }
    if (loneCr) continue;
    // The lines, numbered, with the first text alone and with AND.
    for (const bool both : {false, true}) {
      const std::string pipeline = grep + "-H -n -e " + quoted(text1) + files;
      std::string expected, lastFile;
      std::istringstream in(GrepLines(folder, pipeline));
      for (std::string line; std::getline(in, line);) {
        const std::size_t a = line.find(':'), b = line.find(':', a + 1);
        const std::string file = line.substr(0, a);
        std::string text = line.substr(b + 1);
        if (!text.empty() && text.back() == '\r') text.pop_back();
        // AND: grep's lines of the first text that hold the second too.
        if (both && PlainPlace(text2, text, 0) == std::string::npos) continue;
        if (file != lastFile)
          expected += std::string(64, '=') + "\nT/large/" + std::to_string(round) + "/" + file +
                      "\n" + std::string(64, '-') + "\n";
        lastFile = file;
        expected += "(" + line.substr(a + 1, b - a - 1) + ") " + text.substr(0, 254) + "\n";
      }
      std::vector<std::string> query = {"search", text1};
      if (both) query.insert(query.end(), {"AND", text2});
      const Result r = Run(query);
      EXPECT_EQ(r.Out, expected) << round << " " << pipeline;
    }
    fs::remove_all(folder);
    if (HasFailure()) break;
  }
}

}  // namespace
