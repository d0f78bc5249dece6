// The `do` program as a batch file runs it: exit codes and drives from CORVINA_DRIVES.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/ordinary_user.h"
#include "tests/support/test_support.h"

namespace {

struct Started {
  pid_t Pid = -1;
};

// Starts `do` with the words and CORVINA_DRIVES set; its output goes to the file.
Started Start(const std::vector<std::string>& words, const std::string& drives,
              const std::string& outFile) {
  corvina_test::ExecVectors exec(DO_PROGRAM, words, {"CORVINA_DRIVES"},
                                 {"CORVINA_DRIVES=" + drives});
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  Started s;
  EXPECT_EQ(::posix_spawn(&s.Pid, DO_PROGRAM, &actions, nullptr, exec.Argv(), exec.Envp()), 0);
  posix_spawn_file_actions_destroy(&actions);
  return s;
}

int Wait(const Started& s) {
  int status = 0;
  ::waitpid(s.Pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One run of the program in a child process: its folder, drives and user chosen, the output
// in files, and a guard (30 s, 20 MB of output) so that a run that would never end fails the
// test instead of holding it.
struct Guarded {
  int Code = -1;  // -1 when a signal ended it (the guard among them)
  std::string Out, Err;
};

struct GuardedOptions {
  std::vector<std::string> Words;
  std::string Folder;  // empty: the test's own current folder
  std::string Drives;
  std::string OutFile = "/dev/null";  // where standard output goes; read back unless /dev/*
  bool AsNobody = false;
  bool RemoveFolder = false;  // the folder is deleted once the child stands in it
};

Guarded RunGuarded(const corvina_test::TempDir& scratch, const GuardedOptions& o) {
  const std::string out = o.OutFile == "/dev/null" ? scratch / "guarded.out" : o.OutFile;
  const std::string err = scratch / "guarded.err";
  const std::string program =
      o.AsNobody ? corvina_test::ProgramForOrdinaryUser(DO_PROGRAM) : std::string(DO_PROGRAM);
  corvina_test::ExecVectors exec(program, o.Words, {"CORVINA_DRIVES"},
                                 {"CORVINA_DRIVES=" + o.Drives});
  pid_t child = ::fork();
  if (child == 0) {
    int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (outFd < 0 || errFd < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0) ::_exit(97);
    struct rlimit size = {20u << 20, 20u << 20};
    ::setrlimit(RLIMIT_FSIZE, &size);
    if (!o.Folder.empty() && ::chdir(o.Folder.c_str()) != 0) ::_exit(96);
    if (o.RemoveFolder && ::rmdir(o.Folder.c_str()) != 0) ::_exit(93);
    if (o.AsNobody &&
        (::setgid(corvina_test::kNobody) != 0 || ::setuid(corvina_test::kNobody) != 0))
      ::_exit(95);
    ::alarm(30);
    ::execve(program.c_str(), exec.Argv(), exec.Envp());
    // Said, so that a program that could not start is not read as one that answered.
    ::dprintf(2, "cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    ::_exit(94);
  }
  Guarded g;
  int status = 0;
  ::waitpid(child, &status, 0);
  g.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (out.rfind("/dev/", 0) != 0) g.Out = corvina_test::ReadFile(out);
  g.Err = corvina_test::ReadFile(err);
  return g;
}

TEST(DoProgramTest, IsDriveReadyGivesTheExitCode) {
  corvina_test::TempDir dir{"do-program"};
  const std::string drives = "C=" + dir.Path().string() + ";D=" + (dir / "missing");
  struct Case {
    const char* Letter;
    int Code;
  } cases[] = {{"c:", 0}, {"C:", 0}, {"d:", 1}, {"q:", 1}};
  for (const Case& c : cases)
    EXPECT_EQ(Wait(Start({"ISDRIVEREADY", c.Letter}, drives, dir / "out")), c.Code) << c.Letter;
  EXPECT_EQ(corvina_test::ReadFile(dir / "out"), "");
}

TEST(DoProgramTest, WaitForDriveReturnsWhenTheDriveAppears) {
  corvina_test::TempDir dir{"do-program"};
  const std::string drives = "D=" + (dir / "media");
  Started s = Start({"waitfordrive", "d:"}, drives, dir / "out");
  // The drive appears only once the program has said that it waits: a slow start (a loaded
  // machine, a sanitizer) must not find it there already.
  for (int i = 0; i < 600 && corvina_test::ReadFile(dir / "out").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::filesystem::create_directory(dir / "media");
  EXPECT_EQ(Wait(s), 0);
  EXPECT_EQ(corvina_test::ReadFile(dir / "out"), "Waiting for drive D: \n");
}

TEST(DoProgramTest, ListsTheCurrentFolderOfTheProcess) {
  corvina_test::TempDir dir{"do-program", /*enter=*/true};
  corvina_test::WriteFile(dir / "one.txt", "1");
  EXPECT_EQ(Wait(Start({"list", "*.TXT"}, "", dir / "out")), 0);
  EXPECT_EQ(corvina_test::ReadFile(dir / "out"), dir.Path().string() + "/one.txt\n");
}

// Only regular files are read: a named pipe among the files would block the search for
// ever, a link to a device would be typed without end. They are passed by, as grep -r does,
// with a note each.
TEST(DoProgramTest, SearchAndTypePassByWhatIsNotARegularFile) {
  corvina_test::TempDir dir{"do-program"};
  const std::string tree = dir / "tree";
  std::filesystem::create_directory(tree);
  corvina_test::WriteFile(tree + "/a.txt", "hello\r\n");
  ASSERT_EQ(::mkfifo((tree + "/pipe.txt").c_str(), 0644), 0);
  std::filesystem::create_symlink("/dev/zero", tree + "/zero.txt");
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string sockPath = tree + "/sock.txt";
  ASSERT_LT(sockPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, sockPath.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(sock);

  const std::string notes = "DO NOTE: " + tree +
                            "/pipe.txt is a named pipe, not a file: skipped\n" +
                            "DO NOTE: " + tree + "/sock.txt is a socket, not a file: skipped\n" +
                            "DO NOTE: " + tree + "/zero.txt is a device, not a file: skipped\n";
  const std::string head = std::string(64, '=') + "\n" + tree + "/a.txt\n" + std::string(64, '-');
  struct Case {
    std::vector<std::string> Words;
    std::string Out;
  } cases[] = {
      {{"searchlist", "hello"}, tree + "/a.txt\n"},
      {{"search", "hello"}, head + "\n(1) hello\n"},
      {{"type", "*.txt", "."}, "\n" + head + "\nhello\r\n"},
  };
  for (const Case& c : cases) {
    Guarded g = RunGuarded(dir, {c.Words, tree, "", dir / "out"});
    EXPECT_EQ(g.Code, 0) << c.Words[0];
    EXPECT_EQ(g.Out, c.Out) << c.Words[0];
    EXPECT_EQ(g.Err, notes) << c.Words[0];
  }
}

// A file that cannot be opened (a link that points at itself or at nothing) is passed by with
// the system's own reason on the standard error: the list holds only the hits, and the run
// ends with the failure code.
TEST(DoProgramTest, AFileThatCannotBeOpenedIsNotedAndPassedBy) {
  corvina_test::TempDir dir{"do-program"};
  const std::string tree = dir / "tree";
  std::filesystem::create_directory(tree);
  corvina_test::WriteFile(tree + "/a.txt", "hello\r\n");
  std::filesystem::create_symlink("loop.txt", tree + "/loop.txt");
  std::filesystem::create_symlink("missing.txt", tree + "/dangling.txt");
  const std::string head = std::string(64, '=') + "\n" + tree + "/a.txt\n" + std::string(64, '-');
  const struct {
    const char* word;
    std::string out;
  } cases[] = {{"search", head + "\n(1) hello\n"}, {"searchlist", tree + "/a.txt\n"}};
  for (const auto& c : cases) {
    Guarded g = RunGuarded(dir, {{c.word, "hello"}, tree, "", dir / "out"});
    EXPECT_EQ(g.Code, 2) << c.word;
    EXPECT_EQ(g.Out, c.out) << c.word;
    for (const auto& [name, error] : {std::pair{"loop.txt", ELOOP}, {"dangling.txt", ENOENT}})
      EXPECT_NE(g.Err.find("DO NOTE: " + tree + "/" + name +
                           " cannot be opened: " + std::strerror(error) + ": skipped\n"),
                std::string::npos)
          << c.word << "\n"
          << g.Err;
  }
}

// Every command that reads files ends with the failure code when one could not be read (a
// file the user may not read, a link that leads nowhere), and still reports what it found:
// a batch file that trusts the code must not take the result for that of every file. Run as
// an ordinary user, whom the file's mode binds.
TEST(DoProgramTest, AFileThatCannotBeReadFailsEveryReadingCommand) {
  corvina_test::TempDir dir{"do-program"};
  const std::string tree = dir / "tree";
  std::filesystem::create_directory(tree);
  corvina_test::WriteFile(tree + "/r.txt", "hello world\n");
  corvina_test::WriteFile(tree + "/u.txt", "hello world\n");
  std::filesystem::create_symlink("missing.txt", tree + "/d.txt");
  ::chmod(dir.Path().c_str(), 0755);
  ::chmod(tree.c_str(), 0755);
  ::chmod((tree + "/u.txt").c_str(), 0);
  const std::string unread =
      "DO NOTE: " + tree + "/u.txt cannot be opened: " + std::strerror(EACCES) + ": skipped\n";
  const std::string dangling =
      "DO NOTE: " + tree + "/d.txt cannot be opened: " + std::strerror(ENOENT) + ": skipped\n";
  const std::string sizeless = "DO NOTE: " + tree +
                               "/d.txt cannot be read: " + std::strerror(ENOENT) +
                               ": its size is not known\n";
  const std::string head = std::string(64, '=') + "\n" + tree + "/r.txt\n" + std::string(64, '-');
  const std::string typed = [&] {
    std::string out;
    for (const char* name : {"d.txt", "r.txt", "u.txt"}) {
      out += "\n" + std::string(64, '=') + "\n" + tree + "/" + name + "\n" + std::string(64, '-') +
             "\n";
      out += std::string(name) == "r.txt" ? "hello world\n" : "DO ERROR: Could not open file\n";
    }
    return out;
  }();
  struct Case {
    std::vector<std::string> Words;
    std::string Out;  // all of it, or (Part) a part of it
    std::string Err;
    bool Part = false;
  } cases[] = {
      {{"search", "hello"}, head + "\n(1) hello world\n", dangling + unread},
      {{"searchlist", "hello"}, tree + "/r.txt\n", dangling + unread},
      {{"search", "hello", "AND", "world"}, head + "\n(1) hello world\n", dangling + unread},
      {{"search", "nothing", "OR", "world"}, head + "\n(1) hello world\n", dangling + unread},
      {{"searchlist", "hello", "ANDNOT", "nothing"}, tree + "/r.txt\n", dangling + unread},
      {{"type", "*.txt", "."}, typed, ""},
      {{"size"},
       "Size of " + tree + "/*.* is 24 bytes",
       "DO NOTE: " + tree + "/d.txt cannot be read: " + std::strerror(ENOENT) + ": not counted\n"},
      {{"listsize", tree},
       tree + "/r.txt (12 bytes)\n" + tree + "/u.txt (12 bytes)\n",
       sizeless,
       true},
      {{"listsizedate", tree}, tree + "/d.txt (0 bytes; ", sizeless, true},
  };
  for (const Case& c : cases) {
    GuardedOptions o{c.Words, tree, "", dir / "out"};
    o.AsNobody = ::geteuid() == 0;  // root reads every file
    Guarded g = RunGuarded(dir, o);
    EXPECT_EQ(g.Code, 2) << c.Words[0] << "\n" << g.Out << g.Err;
    if (c.Part)
      EXPECT_NE(g.Out.find(c.Out), std::string::npos) << c.Words[0] << "\n" << g.Out;
    else
      EXPECT_EQ(g.Out, c.Out) << c.Words[0];
    EXPECT_EQ(g.Err, c.Err) << c.Words[0];
  }
  ::chmod((tree + "/u.txt").c_str(), 0644);
}

// A batch file must learn that the output it redirected was not written.
TEST(DoProgramTest, AFailedOutputWriteIsAnError) {
  corvina_test::TempDir dir{"do-program"};
  corvina_test::WriteFile(dir / "one.txt", "1");
  const std::vector<std::vector<std::string>> commands = {
      {"list"}, {"size"}, {"diskfree", "c:"}, {}, {"set"}};
  for (const auto& words : commands) {
    Guarded g =
        RunGuarded(dir, {words, dir.Path().string(), "C=" + dir.Path().string(), "/dev/full"});
    EXPECT_EQ(g.Code, 2) << (words.empty() ? "help" : words[0]);
    EXPECT_EQ(g.Err, "DO ERROR: could not write the output to /dev/full: the disk is full\n")
        << (words.empty() ? "help" : words[0]);
  }
}

// In a folder that was deleted every command that needs the folder says why it stops; the
// help, which needs none, is still shown.
TEST(DoProgramTest, ADeletedWorkingFolderIsNamedAsTheReason) {
  corvina_test::TempDir dir{"do-program"};
  const std::string gone = dir / "gone";
  for (const bool help : {false, true}) {
    std::filesystem::create_directory(gone);
    GuardedOptions o{help ? std::vector<std::string>{} : std::vector<std::string>{"list"}, gone, "",
                     dir / "out"};
    o.RemoveFolder = true;
    Guarded g = RunGuarded(dir, o);
    if (help) {
      EXPECT_EQ(g.Code, 0);
      EXPECT_EQ(g.Out.rfind("DO 1.03 for Windows", 0), 0u) << g.Out;
    } else {
      EXPECT_EQ(g.Code, 2);
      EXPECT_EQ(g.Out,
                "DO ERROR: the current folder cannot be read (was it deleted?): No such file or "
                "directory\n");
    }
  }
}

// Ready means that the drive's folder can be made the current folder: a folder the user may
// not enter is not ready.
TEST(DoProgramTest, IsDriveReadyAsksWhetherTheUserCanEnterTheFolder) {
  corvina_test::TempDir dir{"do-program"};
  std::filesystem::create_directory(dir / "closed");
  std::filesystem::create_directory(dir / "open");
  ::chmod((dir / "closed").c_str(), 0700);
  ::chmod((dir / "open").c_str(), 0755);
  ::chmod(dir.Path().c_str(), 0755);
  const std::string drives = "D=" + (dir / "closed") + ";E=" + (dir / "open");
  GuardedOptions o{{"isdriveready", "d:"}, "", drives, dir / "out"};
  o.AsNobody = ::geteuid() == 0;  // root enters every folder
  if (!o.AsNobody) ::chmod((dir / "closed").c_str(), 0);
  Guarded g = RunGuarded(dir, o);
  EXPECT_EQ(g.Code, 1) << g.Err;
  o.Words = {"isdriveready", "e:"};
  g = RunGuarded(dir, o);
  EXPECT_EQ(g.Code, 0) << g.Err;
  ::chmod((dir / "closed").c_str(), 0700);
}

// A bad entry of CORVINA_DRIVES is named once; the good ones still count, and a mapping with
// no good entry leaves the drives of the mount table.
TEST(DoProgramTest, BadDriveMappingsAreReportedAndTheRestKept) {
  corvina_test::TempDir dir{"do-program"};
  corvina_test::WriteFile(dir / "e/one.txt", "1");
  const std::string mapping = "C:/;D=relative/folder;;E=" + (dir / "e") + ";Q;XY=/tmp; F = /tmp ";
  Guarded g = RunGuarded(dir, {{"list", "E:\\", "*.TXT"}, "", mapping, dir / "out"});
  EXPECT_EQ(g.Code, 0);
  EXPECT_EQ(g.Out, (dir / "e") + "/one.txt\n");
  EXPECT_EQ(g.Err,
            "DO NOTE: CORVINA_DRIVES: \"C:/\" is not LETTER=/folder; left out\n"
            "DO NOTE: CORVINA_DRIVES: \"D=relative/folder\" is not LETTER=/folder; left out\n"
            "DO NOTE: CORVINA_DRIVES: \"Q\" is not LETTER=/folder; left out\n"
            "DO NOTE: CORVINA_DRIVES: \"XY=/tmp\" is not LETTER=/folder; left out\n");
  g = RunGuarded(dir, {{"list", "C:" + (dir / "e"), "*.TXT"}, "", "C:\\", dir / "out"});
  EXPECT_EQ(g.Code, 0);
  EXPECT_EQ(g.Out, (dir / "e") + "/one.txt\n");
  EXPECT_EQ(g.Err, "DO NOTE: CORVINA_DRIVES: \"C:\\\" is not LETTER=/folder; left out\n");
}

}  // namespace

namespace {

// The status and descriptor-flag calls one `do searchlist` makes in the folder, as strace
// records them; -1 when strace cannot trace here.
std::pair<int, int> StatusAndFlagCalls(const std::string& folder, const std::string& log) {
  // The leak checker of a sanitizer build cannot run under a tracer.
  const std::string command = "cd '" + folder +
                              "' && ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" "
                              "strace -f -qq -o '" +
                              log + "' -e trace=stat,lstat,fstat,newfstatat,statx,fcntl '" +
                              DO_PROGRAM + "' searchlist needle >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return {-1, -1};
  std::pair<int, int> calls{0, 0};
  const std::string text = corvina_test::ReadFile(log);
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.find("fcntl(") != std::string::npos)
      ++calls.second;
    else if (line.find("stat") != std::string::npos)
      ++calls.first;
  }
  return calls;
}

}  // namespace

// A search asks one status per listed file (of the open file) and sets no descriptor flags:
// every call counts on trees of many thousand files.
TEST(DoProgramTest, ASearchAsksEachFilesStatusOnce) {
  if (std::system("strace -qq -o /dev/null true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "strace cannot trace here";
  corvina_test::TempDir dir{"do-calls"};
  // The one-file folder takes what a run costs besides its files (the output's first write
  // asks the output's status).
  const std::string one = dir / "one", tree = dir / "tree";
  corvina_test::WriteFile(one + "/f.txt", "a needle here\r\n");
  constexpr int kFiles = 40;
  for (int i = 0; i < kFiles; ++i)
    corvina_test::WriteFile(tree + "/f" + std::to_string(i) + ".txt",
                            i % 2 ? "a needle here\r\n" : "nothing\r\n");
  const auto [baseStatus, baseFlags] = StatusAndFlagCalls(one, dir / "one.log");
  const auto [status, flags] = StatusAndFlagCalls(tree, dir / "tree.log");
  ASSERT_GE(baseStatus, 0);
  EXPECT_EQ(status - baseStatus, kFiles - 1) << corvina_test::ReadFile(dir / "tree.log");
  EXPECT_EQ(flags - baseFlags, 0) << corvina_test::ReadFile(dir / "tree.log");
}
