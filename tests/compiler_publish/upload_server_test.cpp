// An upload against a real FTP server on 127.0.0.1: Skeldon writes the upload batch, the batch
// runner runs it with the real ftp client, and the server folder and the "_uploaded" mirror
// are checked file by file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "compiler/passes/compiler_run.h"
#include "compiler/program/main_program.h"
#include "platform/batch_runner.h"
#include "platform/process.h"
#include "tests/support/compiler_test_run.h"
#include "tests/support/program_runner.h"

using namespace skeldon;

namespace {

namespace fs = std::filesystem;

constexpr const char* kUser = "uploader";
constexpr const char* kPassword = "p&ss w%rd";

// Every wait of these tests ends by this time at the latest: no working upload comes near it on
// a loaded machine, and a hang becomes a failure that says what it waited for instead of a test
// that runs until the machine gives up. Never a measure of speed.
constexpr std::chrono::seconds kPatience{300};
// The most of a log these tests read at once: a working test's server log stays under a
// megabyte, and one that grows without end must fail the test, not fill the memory of the
// reader that polls it.
constexpr std::size_t kLogLimit = std::size_t{16} << 20;

// Whether `done` holds before `limit` has passed, asked every `pause`.
bool Eventually(const std::function<bool()>& done, std::chrono::steady_clock::duration limit,
                std::chrono::steady_clock::duration pause) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(pause);
  }
}

// At most the first `limit` bytes of a file ("" when there is none); `whole` tells whether that
// was all of it.
std::string ReadAtMost(const std::string& path, std::size_t limit, bool* whole = nullptr) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::streamoff end = in ? static_cast<std::streamoff>(in.tellg()) : 0;
  const std::size_t size = end > 0 ? static_cast<std::size_t>(end) : 0;
  std::string text(std::min(size, limit), '\0');
  in.seekg(0);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (whole) *whole = size <= limit;
  return text;
}

// How often `what` stands in `text`.
int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The last lines of a file, from at most its last 8 KB, for a failure message.
std::string Tail(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return "(no " + path + ")\n";
  const std::streamoff size = in.tellg();
  const std::streamoff from = std::max<std::streamoff>(0, size - 8192);
  in.seekg(from);
  std::string text(static_cast<std::size_t>(size - from), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (from > 0) text = "[" + std::to_string(size) + " bytes, the end:]\n" + text;
  return text;
}

// Waits for the child to end: its wait status, or nothing when it still ran after `limit` (it is
// then killed and reaped, so that no test leaves it behind).
std::optional<int> WaitForExit(pid_t pid, std::chrono::steady_clock::duration limit = kPatience) {
  int status = 0;
  if (Eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, limit,
                 std::chrono::milliseconds(5)))
    return status;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return std::nullopt;
}

// The server runs for one test and is stopped when the object goes.
class FtpServer {
 public:
  // fault: "" for a healthy server, else the trouble ftp_server.py makes ("refuse-STOR", ...).
  FtpServer(const fs::path& root, const fs::path& work, const std::string& fault = "") {
    const std::string portFile = (work / "port").string();
    // The port of a server before this one is no sign of this one's readiness.
    fs::remove(portFile);
    platform::SpawnOptions options;
    options.output_file = (work / "server.log").string();
    const platform::SpawnResult started =
        platform::start_program("/usr/bin/python3",
                                {SourceDir() + "/tests/data/compiler_publish/ftp_server.py",
                                 root.string(), kUser, kPassword, portFile, fault},
                                options, true);
    pid_ = started.pid;
    if (!started.ok()) return;
    // Readiness, not timing: the server writes its port once it listens.
    if (Eventually([&] { return fs::exists(portFile); }, kPatience, std::chrono::milliseconds(20)))
      port_ = corvina_test::ReadFile(portFile);
  }
  ~FtpServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      platform::wait_program(pid_);
    }
  }
  const std::string& Port() const { return port_; }

 private:
  int pid_ = 0;
  std::string port_;
};

class UploadServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (platform::find_on_path("tnftp").empty()) GTEST_SKIP() << "tnftp is not installed";
    fs::create_directories(run.Path("server"));
    server_ = std::make_unique<FtpServer>(run.Path("server"), run.Folder());
    ASSERT_FALSE(server_->Port().empty()) << Tail(run.Path("server.log"));
  }
  // The server anew on the same folder, in trouble or healthy; the project names its port.
  void RestartServer(const std::string& fault = "") {
    server_.reset();
    server_ = std::make_unique<FtpServer>(run.Path("server"), run.Folder(), fault);
    ASSERT_FALSE(server_->Port().empty()) << Tail(run.Path("server.log"));
    WriteProject(kPassword);
  }
  void WriteProject(const std::string& password, const std::string& site = "site",
                    const std::string& serverDir = "/www/docs/",
                    const std::string& ftpCommand = "") {
    run.WriteFile("p.skj",
                  "source file = " + site + ".txt\r\nftp server name = 127.0.0.1 " +
                      server_->Port() + "\r\nftp user name = " + kUser +
                      "\r\nftp password = " + password + "\r\nftp server dir = " + serverDir +
                      (ftpCommand.empty() ? "" : "\r\nftp command = " + ftpCommand) + "\r\n");
  }
  // The site's upload batch run by runbatch as a process of its own, in the run's folder with its
  // own config and temporary folders, its output in runbatch.log: a test can kill it anywhere.
  pid_t StartRunbatch() {
    const pid_t batch = ::fork();
    if (batch == 0) {
      ::setenv("XDG_CONFIG_HOME", run.Path("config").c_str(), 1);
      ::setenv("TMPDIR", run.Path("tmp").c_str(), 1);
      const int null = ::open("/dev/null", O_RDWR);
      const int log = ::open(run.Path("runbatch.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (null < 0 || log < 0 || ::chdir(run.Folder().c_str()) != 0) ::_exit(127);
      ::dup2(null, 0);
      ::dup2(log, 1);
      ::dup2(log, 2);
      ::execl(RUNBATCH_PROGRAM, RUNBATCH_PROGRAM, "site_ftpUpload.cmd", nullptr);
      ::_exit(127);
    }
    return batch;
  }
  // "/prepareupload" as a user runs it: a batch written is a run completed.
  void Prepare(const std::string& site = "site") {
    run.Renew();
    EXPECT_EQ(RunCompiler({"skeldon", "p.skj", "/prepareupload"}, *run), 0) << run.Text();
    EXPECT_TRUE(fs::exists(run.Path(site + "_ftpUpload.cmd"))) << run.Text();
  }
  // Then the batch it wrote; `pause` answers each pause (false: Ctrl-C).
  platform::BatchResult PrepareAndUpload(
      const std::string& site = "site", std::function<bool()> pause = [] { return true; }) {
    Prepare(site);
    return RunBatch(run.Path(site + "_ftpUpload.cmd"), std::move(pause));
  }
  // A batch run in this process, its console text added to `said`. It is bound as every wait
  // here is: when it has written nothing for kPatience (a client or server that no longer
  // answers), or more than kLogLimit (one that answers without end), the timer behind its stop
  // descriptor goes off, the runner breaks the batch off as at a signal, and the test fails,
  // naming the batch, with the ends of the logs.
  platform::BatchResult RunBatch(const std::string& batch, std::function<bool()> pause = {}) {
    const int timer = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    EXPECT_GE(timer, 0) << "no timer to bound " << batch;
    std::size_t written = 0;
    const auto arm = [&] {
      itimerspec when{};
      // A batch that wrote too much is broken off at once (1 ns: 0 would disarm the timer).
      when.it_value.tv_sec = written > kLogLimit ? 0 : kPatience.count();
      when.it_value.tv_nsec = written > kLogLimit ? 1 : 0;
      ::timerfd_settime(timer, 0, &when, nullptr);
    };
    arm();
    platform::BatchConsole console{[&](std::string_view text) {
                                     written += text.size();
                                     if (written <= kLogLimit) said += text;
                                     arm();
                                   },
                                   std::move(pause),
                                   {},
                                   timer};
    const platform::BatchResult result = platform::run_batch(batch, platform::ToolMap(), console);
    pollfd fired{timer, POLLIN, 0};
    if (timer >= 0 && ::poll(&fired, 1, 0) == 1)
      ADD_FAILURE() << batch << " was broken off: it wrote "
                    << (written > kLogLimit
                            ? "more than " + std::to_string(kLogLimit) + " bytes"
                            : "nothing for " + std::to_string(kPatience.count()) + " s")
                    << "\n"
                    << LogEnds();
    if (timer >= 0) ::close(timer);
    return result;
  }
  // What the server's log and runbatch's output end with, for a failure message.
  std::string LogEnds() {
    return "--- server.log:\n" + Tail(run.Path("server.log")) + "--- runbatch.log:\n" +
           Tail(run.Path("runbatch.log"));
  }
  // Asks `done` every `pause` until it holds; a wait past kPatience fails the test, naming
  // `what` it waited for, with the ends of the logs. A server log that runs away (ServerLog)
  // ends the wait at once: what it waits for may never come.
  bool WaitUntil(const std::string& what, const std::function<bool()>& done,
                 std::chrono::steady_clock::duration pause = std::chrono::milliseconds(20)) {
    bool held = false;
    const auto settled = [&] {
      held = done();
      return held || logOverflowed_;
    };
    if (Eventually(settled, kPatience, pause) && held) return true;
    if (logOverflowed_)
      ADD_FAILURE() << "gave up waiting for " << what << ": the server's log runs away";
    else
      ADD_FAILURE() << "waited " << kPatience.count() << " s in vain for " << what << "\n"
                    << LogEnds();
    return false;
  }
  // A program run in `folder` (corvina_test::RunProgramIn), its output in `log`: its exit code,
  // or -1 when it did not end within kPatience (it is killed, and the test fails).
  int RunProgram(const std::string& folder, const std::vector<std::string>& argv,
                 const std::string& log) {
    const pid_t pid = corvina_test::StartProgramIn(folder, argv, log);
    if (pid < 0) return -1;
    const std::optional<int> status = WaitForExit(pid);
    if (!status) {
      ADD_FAILURE() << argv.back() << " did not end within " << kPatience.count() << " s\n"
                    << Tail(log) << LogEnds();
      return -1;
    }
    if (WIFSIGNALED(*status)) return -2 - WTERMSIG(*status);
    return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
  }
  // The server's log, at most kLogLimit of it: a server that logs without end fails the test.
  std::string ServerLog() {
    bool whole = true;
    std::string log = ReadAtMost(run.Path("server.log"), kLogLimit, &whole);
    if (!whole && !logOverflowed_) {
      logOverflowed_ = true;
      // Where the trouble began: a dozen lines before the server's first traceback.
      const std::size_t trouble = log.find("Traceback");
      std::size_t from = trouble;
      for (int line = 0; trouble != std::string::npos && line < 12 && from > 0; ++line) {
        const std::size_t before = log.rfind('\n', from - 1);
        from = before == std::string::npos ? 0 : before;
      }
      ADD_FAILURE() << "server.log grew past " << kLogLimit << " bytes: the server is in a loop\n"
                    << (trouble == std::string::npos
                            ? std::string()
                            : "--- where it began:\n" + log.substr(from, 4096) + "\n")
                    << LogEnds();
    }
    return log;
  }
  // Every page of the site is on the server and in the mirror, byte for byte, and nothing else.
  void ExpectServerAndMirrorHold(const std::vector<std::string>& pages) {
    for (const char* folder : {"server/www/docs", "site_uploaded"}) {
      std::vector<std::string> names;
      std::error_code missing;
      for (const auto& e : fs::directory_iterator(run.Path(folder), missing))
        names.push_back(e.path().filename().string());
      std::sort(names.begin(), names.end());
      EXPECT_EQ(names, pages) << folder;
      for (const std::string& page : pages)
        EXPECT_EQ(corvina_test::ReadFile(run.Path(std::string(folder) + "/" + page)),
                  corvina_test::ReadFile(run.Path("site/" + page)))
            << folder << "/" << page;
    }
    for (const std::string& page : pages) {
      std::error_code missing;
      EXPECT_EQ(fs::last_write_time(run.Path("site_uploaded/" + page), missing),
                fs::last_write_time(run.Path("site/" + page)))
          << "the mirror keeps the page's time: " << page;
    }
    EXPECT_FALSE(fs::exists(run.Path("site_ftp.tmp"))) << "the script is deleted";
  }
  // The commands the server received, in order ("CWD /www/docs/", "STOR -"), from its log.
  std::vector<std::string> Received() {
    std::vector<std::string> commands;
    std::istringstream log(ServerLog());
    for (std::string line; std::getline(log, line);)
      if (line.rfind("127.0.0.1:", 0) == 0)
        if (const std::size_t at = line.find("] <- "); at != std::string::npos)
          commands.push_back(line.substr(at + 5));
    return commands;
  }
  // Whether the server has closed every session it opened.
  bool SessionsEnded() {
    const std::string log = ServerLog();
    return Occurrences(log, "FTP session closed") >= Occurrences(log, "FTP session opened");
  }
  bool ServerReceived(const std::string& command) {
    const std::vector<std::string> commands = Received();
    return std::find(commands.begin(), commands.end(), command) != commands.end();
  }
  std::string ReceivedText() {
    std::string text;
    for (const std::string& command : Received()) text += command + "\n";
    return text;
  }

  TestRun run{ProgramStartRun(RunFolder::kCurrent)};
  std::unique_ptr<FtpServer> server_;
  std::string said;
  bool logOverflowed_ = false;
};

TEST_F(UploadServerTest, FirstAndLaterUploadReachTheServerAndTheMirror) {
  WriteProject(kPassword);
  run.WriteFile("site/index.htm", "<html>index</html>");
  run.WriteFile("site/a.htm", "<html>a</html>");
  run.WriteFile("site/b.htm", "<html>b</html>");
  run.WriteFile("site/c.htm", "<html>c</html>");
  run.WriteFile("site/my page.htm", "<html>blank</html>");
  platform::BatchResult r = PrepareAndUpload();
  ASSERT_TRUE(r.ok()) << r.error << "\n" << said;
  ExpectServerAndMirrorHold({"a.htm", "b.htm", "c.htm", "index.htm", "my page.htm"});

  // Two pages change, one goes. A mark on the server's copy of an unchanged page shows that
  // only the listed pages are sent.
  run.WriteFile("site/a.htm", "<html>a, second edition</html>");
  run.WriteFile("site/b.htm", "<html>B</html>");
  fs::remove(run.Path("site/c.htm"));
  run.WriteFile("server/www/docs/index.htm", "mark");
  said.clear();
  r = PrepareAndUpload();
  ASSERT_TRUE(r.ok()) << r.error << "\n" << said;
  EXPECT_EQ(corvina_test::ReadFile(run.Path("server/www/docs/index.htm")), "mark");
  run.WriteFile("server/www/docs/index.htm", corvina_test::ReadFile(run.Path("site/index.htm")));
  ExpectServerAndMirrorHold({"a.htm", "b.htm", "index.htm", "my page.htm"});
  const std::string batch = corvina_test::ReadFile(run.Path("site_ftpUpload.cmd"));
  EXPECT_NE(batch.find("echo delete c.htm>>site_ftp.tmp\r\n"), std::string::npos);
  EXPECT_EQ(batch.find("put index.htm"), std::string::npos);
}

TEST_F(UploadServerTest, AFolderNameTheInterpreterWouldActOnIsCarriedWhole) {
  // The project names its source without blanks; "&", "%" and brackets still reach the batch.
  const std::string site = "a&b%50(site)";
  WriteProject(kPassword, site);
  run.WriteFile(site + "/a.htm", "<html>a</html>");
  const platform::BatchResult r = PrepareAndUpload(site);
  ASSERT_TRUE(r.ok()) << r.error << "\n" << said;
  EXPECT_EQ(corvina_test::ReadFile(run.Path("server/www/docs/a.htm")), "<html>a</html>");
  EXPECT_EQ(corvina_test::ReadFile(run.Path(site + "_uploaded/a.htm")), "<html>a</html>");
  EXPECT_FALSE(fs::exists(run.Path(site + "_ftp.tmp")));
}

TEST_F(UploadServerTest, AFailedLoginLeavesTheMirrorAsItWas) {
  WriteProject("wrong");
  run.WriteFile("site/a.htm", "<html>a</html>");
  const platform::BatchResult r = PrepareAndUpload();
  EXPECT_FALSE(r.ok());
  EXPECT_NE(r.error.find("the ftp transfer failed"), std::string::npos) << r.error;
  EXPECT_FALSE(fs::exists(run.Path("site_uploaded"))) << "no mirror claims an upload";
  EXPECT_FALSE(fs::exists(run.Path("server/www/docs/a.htm")));
}

// A page whose name the client would run as a command goes up as a page, and nothing runs; a
// batch from elsewhere that names a command where the client would run it stops before the
// client starts.
TEST_F(UploadServerTest, NoPageNameOrScriptLineBecomesACommand) {
  WriteProject(kPassword);
  run.WriteFile("site/a.htm", "<html>a</html>");
  run.WriteFile("site/|touch ran.htm", "<html>p</html>");
  platform::BatchResult r = PrepareAndUpload();
  ASSERT_TRUE(r.ok()) << r.error << "\n" << said;
  ExpectServerAndMirrorHold({"a.htm", "|touch ran.htm"});
  EXPECT_FALSE(fs::exists(run.Path("site/ran.htm")));
  EXPECT_FALSE(fs::exists(run.Path("ran.htm")));

  for (const char* line : {"dir a.htm \"|touch ran.htm\"", "!touch ran.htm"}) {
    fs::remove_all(run.Path("server/www"));
    run.WriteFile(
        "hand.cmd",
        "echo open 127.0.0.1 " + server_->Port() + ">s.tmp\r\necho uploader>>s.tmp\r\necho " +
            platform::escape_batch_text(kPassword) + ">>s.tmp\r\necho lcd site>>s.tmp\r\necho " +
            platform::escape_batch_text(line) + ">>s.tmp\r\necho quit>>s.tmp\r\nftp -s:s.tmp\r\n");
    r = RunBatch(run.Path("hand.cmd"));
    EXPECT_FALSE(r.ok()) << line;
    EXPECT_FALSE(fs::exists(run.Path("site/ran.htm"))) << line;
    EXPECT_FALSE(fs::exists(run.Path("server/www/docs/|touch ran.htm"))) << line;
  }
}

// A page named "-" is a page like any other: the client never takes it for its own input, which
// holds the rest of the script, and the pages after it arrive too.
TEST_F(UploadServerTest, APageNamedDashIsSentLikeEveryOther) {
  WriteProject(kPassword);
  run.WriteFile("site/-", "<html>dash</html>");
  run.WriteFile("site/a.htm", "<html>a</html>");
  run.WriteFile("site/z.htm", "<html>z</html>");
  platform::BatchResult r = PrepareAndUpload();
  ASSERT_TRUE(r.ok()) << r.error << "\n" << said;
  ExpectServerAndMirrorHold({"-", "a.htm", "z.htm"});
  EXPECT_TRUE(ServerReceived("STOR -")) << ReceivedText();

  // Gone from the site, it goes from the server and the mirror.
  fs::remove(run.Path("site/-"));
  r = PrepareAndUpload();
  ASSERT_TRUE(r.ok()) << r.error << "\n" << said;
  ExpectServerAndMirrorHold({"a.htm", "z.htm"});
}

// A page reaches the server and the mirror under its name on the disk, byte for byte, and a
// later upload finds it in the mirror and does not send it again.
TEST_F(UploadServerTest, APageReachesServerAndMirrorUnderItsExactName) {
  const struct {
    const char* what;
    std::string page;
  } cases[] = {
      {"a backslash", "a\\b.htm"},
      {"a byte that is not UTF-8",
       "\xC4"
       "ber.htm"},
      {"a letter beyond ASCII in UTF-8", "\xC3\xBC.htm"},
  };
  WriteProject(kPassword);
  for (const auto& c : cases) {
    for (const char* folder : {"site", "site_uploaded", "server/www"})
      fs::remove_all(run.Path(folder));
    run.WriteFile("site/plain.htm", "<html>plain</html>");
    run.WriteFile("site/" + c.page, "<html>" + c.page + "</html>");
    for (const int upload : {1, 2}) {
      said.clear();
      const platform::BatchResult r = PrepareAndUpload();
      EXPECT_TRUE(r.ok()) << c.what << ", upload " << upload << ": " << r.error << "\n" << said;
      ExpectServerAndMirrorHold(std::vector<std::string>{
          std::min(c.page, std::string("plain.htm")), std::max(c.page, std::string("plain.htm"))});
    }
    const std::vector<std::string> received = Received();
    EXPECT_EQ(std::count(received.begin(), received.end(), "STOR " + c.page), 1)
        << c.what << ": sent again or never\n"
        << ReceivedText();
  }
}

// A command the server refuses ends the upload there: no page is stored in another folder,
// the batch fails and the mirror stays as it was, so the next upload sends the pages again.
TEST_F(UploadServerTest, AFolderTheServerRefusesEndsTheUploadBeforeAnyPage) {
  WriteProject(kPassword);
  run.WriteFile("site/a.htm", "<html>a</html>");
  platform::BatchResult r = PrepareAndUpload();
  ASSERT_TRUE(r.ok()) << r.error << "\n" << said;

  WriteProject(kPassword, "site", "/gone/");
  run.WriteFile("site/a.htm", "<html>a, second edition</html>");
  said.clear();
  r = PrepareAndUpload();
  EXPECT_FALSE(r.ok()) << said;
  EXPECT_NE(r.error.find("the ftp transfer failed at \"cd /gone/\": 550"), std::string::npos)
      << r.error;
  EXPECT_TRUE(ServerReceived("CWD /gone/")) << ReceivedText();
  const std::vector<std::string> received = Received();
  EXPECT_EQ(std::count_if(received.begin(), received.end(),
                          [](const std::string& c) { return c.rfind("STOR", 0) == 0; }),
            1)
      << "only the first upload stores a page\n"
      << ReceivedText();
  EXPECT_FALSE(fs::exists(run.Path("server/a.htm"))) << "a page in the login folder";
  EXPECT_EQ(corvina_test::ReadFile(run.Path("server/www/docs/a.htm")), "<html>a</html>");
  EXPECT_EQ(corvina_test::ReadFile(run.Path("site_uploaded/a.htm")), "<html>a</html>")
      << "the mirror records no upload";
}

// A server folder with a blank is one folder, on the first upload (made piece by piece) and on
// a later one (changed into at once).
TEST_F(UploadServerTest, AServerFolderWithABlankIsSentWhole) {
  WriteProject(kPassword, "site", "/my dir/");
  run.WriteFile("site/a.htm", "<html>a</html>");
  platform::BatchResult r = PrepareAndUpload();
  ASSERT_TRUE(r.ok()) << r.error << "\n" << said;
  EXPECT_TRUE(ServerReceived("MKD my dir")) << ReceivedText();
  EXPECT_EQ(corvina_test::ReadFile(run.Path("server/my dir/a.htm")), "<html>a</html>");
  run.WriteFile("site/a.htm", "<html>a, second edition</html>");
  r = PrepareAndUpload();
  ASSERT_TRUE(r.ok()) << r.error << "\n" << said;
  EXPECT_TRUE(ServerReceived("CWD /my dir/")) << ReceivedText();
  EXPECT_EQ(corvina_test::ReadFile(run.Path("server/my dir/a.htm")),
            "<html>a, second edition</html>");
  EXPECT_FALSE(fs::exists(run.Path("server/a.htm"))) << "a page in the login folder";
  EXPECT_EQ(corvina_test::ReadFile(run.Path("site_uploaded/a.htm")),
            "<html>a, second edition</html>");
}

// The client takes any beginning of a command: the "ftp command" setting may hold only what an
// upload needs, so no abbreviation starts the user's pager, from Skeldon or from a batch made by
// hand. Abbreviations of what an upload needs still work, in any letter case.
TEST_F(UploadServerTest, TheFtpCommandSettingHoldsOnlyWhatAnUploadNeeds) {
  run.WriteFile("pager.sh", "#!/bin/sh\n: > \"" + run.Path("pager-ran") + "\"\n");
  fs::permissions(run.Path("pager.sh"), fs::perms::owner_all);
  const std::optional<std::string> oldPager =
      std::getenv("PAGER") ? std::optional<std::string>(std::getenv("PAGER")) : std::nullopt;
  ::setenv("PAGER", run.Path("pager.sh").c_str(), 1);
  run.WriteFile("site/a.htm", "<html>a</html>");
  for (const char* command : {"lpa", "pag", "les", "mor", "quote"}) {
    const std::string setting = std::string("binary;") + command + " a.htm";
    WriteProject(kPassword, "site", "/www/docs/", setting);
    run.Renew();
    RunCompiler({"skeldon", "p.skj", "/prepareupload"}, *run);
    EXPECT_TRUE(run.ConsoleHas("The setting \"ftp command\" holds \"" + std::string(command) +
                               "\", which no upload needs"))
        << run.Text();
    EXPECT_FALSE(fs::exists(run.Path("site_ftpUpload.cmd"))) << setting;

    run.WriteFile("hand.cmd", "echo open 127.0.0.1 " + server_->Port() +
                                  ">s.tmp\r\necho uploader>>s.tmp\r\necho " +
                                  platform::escape_batch_text(kPassword) +
                                  ">>s.tmp\r\necho lcd site>>s.tmp\r\necho " + command +
                                  " a.htm>>s.tmp\r\necho quit>>s.tmp\r\nftp -s:s.tmp\r\n");
    const platform::BatchResult r = RunBatch(run.Path("hand.cmd"));
    EXPECT_FALSE(r.ok()) << setting;
    EXPECT_FALSE(fs::exists(run.Path("pager-ran"))) << setting << ": the pager ran";
    fs::remove(run.Path("pager-ran"));
  }
  fs::remove_all(run.Path("server/www"));
  WriteProject(kPassword, "site", "/www/docs/", "BIN;tr;pass");
  const platform::BatchResult r = PrepareAndUpload();
  EXPECT_TRUE(r.ok()) << r.error << "\n" << said;
  ExpectServerAndMirrorHold({"a.htm"});
  if (oldPager)
    ::setenv("PAGER", oldPager->c_str(), 1);
  else
    ::unsetenv("PAGER");
}

// The script holds the password in plain text: it is gone however the batch ends, and a batch
// that did not finish records no upload in the mirror.
TEST_F(UploadServerTest, TheScriptIsGoneWhenTheUploadFailsOrIsBrokenOff) {
  const struct {
    const char* name;
    const char* password;
    int pauseAnswered;  // the pause whose answer is Ctrl-C (1: before the transfer, 2: after)
    bool reachesServer;
  } cases[] = {
      {"failed login", "wrong", 0, false},
      {"Ctrl-C before the transfer", kPassword, 1, false},
      {"Ctrl-C after the transfer", kPassword, 2, true},
  };
  for (const auto& c : cases) {
    fs::remove_all(run.Path("server/www"));
    WriteProject(c.password);
    run.WriteFile("site/a.htm", "<html>a</html>");
    int pauses = 0;
    said.clear();
    const platform::BatchResult r =
        PrepareAndUpload("site", [&] { return ++pauses != c.pauseAnswered; });
    EXPECT_FALSE(r.ok()) << c.name;
    EXPECT_FALSE(fs::exists(run.Path("site_ftp.tmp"))) << c.name << "\n" << r.error << said;
    EXPECT_FALSE(fs::exists(run.Path("site_uploaded"))) << c.name;
    EXPECT_EQ(fs::exists(run.Path("server/www/docs/a.htm")), c.reachesServer) << c.name;
  }
}

// The names "p00.htm" .. of pages from to to.
std::vector<std::string> PageNames(const std::string& stem, int from, int to) {
  std::vector<std::string> names;
  for (int i = from; i < to; ++i)
    names.push_back(stem + (i < 10 ? "0" : "") + std::to_string(i) + ".htm");
  return names;
}

// Those pages in the site, each holding `text`.
void WritePages(TestRun& run, const std::string& stem, int from, int to, const std::string& text) {
  for (const std::string& name : PageNames(stem, from, to))
    run.WriteFile("site/" + name, "<html>" + name + " " + text + "</html>");
}

// The client counts the bytes it sent ("453 bytes sent in 00:00 (...)"): a page of any size goes
// up, and only the server's replies decide, whatever number the count starts with. Every size
// from 0 to 4,096 bytes and those around each power of ten, in one upload.
TEST_F(UploadServerTest, APageOfAnySizeGoesUpByteForByte) {
  std::vector<std::size_t> sizes;
  for (std::size_t size = 0; size <= 4096; ++size) sizes.push_back(size);
  for (std::size_t power = 10000; power <= 1000000; power *= 10)
    for (const std::size_t size : {power - 1, power, power + 1}) sizes.push_back(size);
  std::vector<std::string> pages;
  for (const std::size_t size : sizes) {
    std::string bytes(size, '\0');
    // Every byte value, line ends among them: the transfer is binary.
    for (std::size_t i = 0; i < size; ++i)
      bytes[i] = static_cast<char>((size * 131 + i * 7 + (i >> 8)) & 0xFF);
    const std::string digits = std::to_string(size);
    pages.push_back("s" + std::string(7 - digits.size(), '0') + digits + ".htm");
    run.WriteFile("site/" + pages.back(), bytes);
  }
  std::sort(pages.begin(), pages.end());
  WriteProject(kPassword);
  const platform::BatchResult r = PrepareAndUpload();
  ASSERT_TRUE(r.ok()) << r.error;
  ExpectServerAndMirrorHold(pages);
}

// The example sites, compiled as they ship, go up, and the next upload goes up too.
TEST_F(UploadServerTest, TheExampleSitesUploadTwiceInARow) {
  for (const char* example : {"handbuch", "manual"}) {
    fs::copy(SourceDir() + "/examples/" + example, run.Path(example), fs::copy_options::recursive);
    fs::current_path(run.Path(example));
    const std::string project = std::string(example) + ".skj";
    run.WriteFile(std::string(example) + "/" + project,
                  corvina_test::ReadFile(run.Path(std::string(example) + "/" + project)) +
                      "ftp server name = 127.0.0.1 " + server_->Port() +
                      "\r\nftp user name = " + kUser + "\r\nftp password = " + kPassword +
                      "\r\nftp server dir = /" + example + "/\r\n");
    run.Renew();
    EXPECT_EQ(RunCompiler({"skeldon", project}, *run), 0) << example << "\n" << run.Text();
    for (const int upload : {1, 2}) {
      run.Renew();
      EXPECT_EQ(RunCompiler({"skeldon", project, "/prepareupload"}, *run), 0) << example << "\n"
                                                                              << run.Text();
      said.clear();
      const platform::BatchResult r =
          RunBatch(run.Path(std::string(example) + "/" + example + "_ftpUpload.cmd"));
      EXPECT_TRUE(r.ok()) << example << ", upload " << upload << ": " << r.error << "\n" << said;
    }
    fs::current_path(run.Folder());
    std::size_t pages = 0;
    for (const auto& e : fs::directory_iterator(run.Path(std::string(example) + "/" + example))) {
      if (e.path().filename().string()[0] == '.') continue;
      ++pages;
      const std::string name = e.path().filename().string();
      EXPECT_EQ(corvina_test::ReadFile(run.Path("server/" + std::string(example) + "/" + name)),
                corvina_test::ReadFile(e.path().string()))
          << example << ": " << name;
    }
    EXPECT_GT(pages, 10u) << example;
  }
}

// A delete of a page the server no longer has is done, whether the server answers MDTM, refuses
// it or knows it not; a page the server still has and will not delete fails the upload there,
// and the mirror keeps it, so that the next upload tries again.
TEST_F(UploadServerTest, APageAlreadyGoneCountsAsDeletedOnEveryServer) {
  const struct {
    const char* name;
    const char* fault;
    bool gone;  // the page is no longer on the server
  } cases[] = {
      {"a server with MDTM", "", true},
      {"a server that answers MDTM with 502", "refuse-MDTM", true},
      {"a server without MDTM", "no-MDTM", true},
      {"a server that keeps the page", "refuse-DELE", false},
      {"a server without MDTM that keeps the page", "no-MDTM,refuse-DELE", false},
  };
  for (const auto& c : cases) {
    for (const char* folder : {"server/www", "site", "site_uploaded"})
      fs::remove_all(run.Path(folder));
    RestartServer();
    WritePages(run, "p", 0, 3, "first");
    platform::BatchResult r = PrepareAndUpload();
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error << "\n" << said;

    fs::remove(run.Path("site/p01.htm"));
    if (c.gone) fs::remove(run.Path("server/www/docs/p01.htm"));
    RestartServer(c.fault);
    said.clear();
    r = PrepareAndUpload();
    if (c.gone) {
      EXPECT_TRUE(r.ok()) << c.name << ": " << r.error << "\n" << said;
      ExpectServerAndMirrorHold({"p00.htm", "p02.htm"});
    } else {
      EXPECT_FALSE(r.ok()) << c.name << "\n" << said;
      EXPECT_NE(r.error.find("the ftp transfer failed at \"delete p01.htm\": 550"),
                std::string::npos)
          << c.name << ": " << r.error;
      EXPECT_TRUE(fs::exists(run.Path("server/www/docs/p01.htm"))) << c.name;
      EXPECT_TRUE(fs::exists(run.Path("site_uploaded/p01.htm"))) << c.name << ": mirror as it was";
    }
  }
}

// An upload while compiles rewrite the site, again and again: each compile gives every page
// other bytes. Whatever page an upload sends, the mirror records the same bytes, so that server
// and mirror never part and the next compare lists what the server lacks.
TEST_F(UploadServerTest, AnUploadRacingACompileLoopLeavesServerAndMirrorAlike) {
  constexpr int kChapters = 300;
  const fs::path site = run.Path("manual");
  fs::copy(SourceDir() + "/examples/manual", site, fs::copy_options::recursive);
  const std::string text = corvina_test::ReadFile((site / "manual.txt").string());
  for (const char* edition : {"A", "B"}) {
    std::string edited = text;
    for (int i = 0; i < kChapters; ++i)
      edited += "\r\n.1\r\nChapter " + std::to_string(i) + "\r\n\r\nEdition " + edition + "\r\n";
    corvina_test::WriteFile((site / ("edition" + std::string(edition) + ".txt")).string(), edited);
  }
  corvina_test::WriteFile((site / "manual.skj").string(),
                          corvina_test::ReadFile((site / "manual.skj").string()) +
                              "ftp server name = 127.0.0.1 " + server_->Port() +
                              "\r\nftp user name = " + kUser + "\r\nftp password = " + kPassword +
                              "\r\nftp server dir = /www/docs/\r\n");
  fs::create_directories(run.Path("config"));
  fs::create_directories(run.Path("tmp"));
  // The compile loop: each edition in turn, put in place whole, compiled, until told to stop.
  const std::string loop =
      "while [ ! -e stop ]; do for e in A B; do cp edition$e.txt next.txt && mv next.txt "
      "manual.txt; \"" SKELDON_PROGRAM "\" manual.skj; sleep 0.05; done; done";
  // The first compile, alone, leaves a whole site.
  fs::copy_file(site / "editionA.txt", site / "manual.txt", fs::copy_options::overwrite_existing);
  ASSERT_EQ(RunProgram(site.string(), {SKELDON_PROGRAM, "manual.skj"}, run.Path("loop.log")), 0)
      << Tail(run.Path("loop.log"));
  const pid_t compiles =
      corvina_test::StartProgramIn(site.string(), {"/bin/sh", "-c", loop}, run.Path("loop.log"));
  ASSERT_GT(compiles, 0);
  struct StopLoop {
    fs::path stop;
    pid_t pid;
    ~StopLoop() {
      corvina_test::WriteFile(stop.string(), "");
      EXPECT_TRUE(WaitForExit(pid)) << "the compile loop did not stop";
    }
  } stopLoop{site / "stop", compiles};
  for (int round = 1; round <= 3; ++round) {
    // A compile at work refuses the preparation, which is then tried again, between two
    // compiles of the loop.
    int prepared = -1;
    WaitUntil("a preparation between two compiles", [&] {
      fs::current_path(site);
      run.Renew();
      prepared = RunCompiler({"skeldon", "manual.skj", "/prepareupload"}, *run);
      fs::current_path(run.Folder());
      return prepared == 0;
    });
    ASSERT_EQ(prepared, 0) << run.Text();
    const int code =
        RunProgram(site.string(),
                   {"env", "XDG_CONFIG_HOME=" + run.Path("config"), "TMPDIR=" + run.Path("tmp"),
                    RUNBATCH_PROGRAM, "manual_ftpUpload.cmd"},
                   run.Path("runbatch.log"));
    ASSERT_EQ(code, 0) << Tail(run.Path("runbatch.log"));
    std::vector<std::string> onServer, inMirror;
    for (const auto& e : fs::directory_iterator(run.Path("server/www/docs")))
      onServer.push_back(e.path().filename().string());
    for (const auto& e : fs::directory_iterator(site / "manual_uploaded"))
      inMirror.push_back(e.path().filename().string());
    std::sort(onServer.begin(), onServer.end());
    std::sort(inMirror.begin(), inMirror.end());
    ASSERT_EQ(onServer, inMirror) << "round " << round;
    EXPECT_GT(inMirror.size(), static_cast<std::size_t>(kChapters)) << "round " << round;
    int apart = 0;
    for (const std::string& page : inMirror)
      if (corvina_test::ReadFile(run.Path("server/www/docs/" + page)) !=
              corvina_test::ReadFile((site / "manual_uploaded" / page).string()) &&
          ++apart <= 5)
        ADD_FAILURE() << "round " << round << ": " << page << " differs between server and mirror";
    EXPECT_EQ(apart, 0) << "round " << round;
  }
}

// The names of pages with control characters are left out of the batch, and the console shows
// them escaped: the terminal neither returns to the line's start nor takes an escape sequence.
TEST_F(UploadServerTest, NamesWithControlCharactersAreShownEscaped) {
  WriteProject(kPassword);
  run.WriteFile("site/a.htm", "<html>a</html>");
  run.WriteFile("site/cr\rhere.htm", "<html>cr</html>");
  run.WriteFile("site/esc\x1b[2Jred.htm", "<html>esc</html>");
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{"skeldon", "p.skj", "/prepareupload"},
        std::vector<std::string>{"skeldon", "p.skj", "/compare", "site"}}) {
    const std::string& mode = argv[2];
    run.Renew();
    RunCompiler(argv, *run);
    const std::string& text = run.Text();
    EXPECT_NE(text.find("cr\\rhere.htm"), std::string::npos) << mode << "\n" << text;
    EXPECT_NE(text.find("esc\\x1b[2Jred.htm"), std::string::npos) << mode << "\n" << text;
    EXPECT_EQ(text.find_first_of("\r\x1b"), std::string::npos) << mode << "\n" << text;
  }
}

// An upload that fails at the server after its deletions, and one whose connection is dropped:
// the next upload against a healthy server ends well and leaves server, site and mirror alike.
TEST_F(UploadServerTest, AFailedUploadLeavesNoLockOnTheSite) {
  const struct {
    const char* name;
    const char* fault;
    const char* failure;  // in the runner's error
  } cases[] = {
      {"STOR refused after the deletions", "refuse-STOR", "552"},
      {"connection dropped at a STOR", "drop-STOR", "put"},
  };
  for (const auto& c : cases) {
    for (const char* folder : {"server/www", "site", "site_uploaded"})
      fs::remove_all(run.Path(folder));
    RestartServer();
    WritePages(run, "p", 0, 4, "first");
    platform::BatchResult r = PrepareAndUpload();
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error << "\n" << said;

    fs::remove(run.Path("site/p01.htm"));
    fs::remove(run.Path("site/p02.htm"));
    WritePages(run, "p", 0, 1, "second");
    WritePages(run, "n", 0, 1, "new");
    RestartServer(c.fault);
    said.clear();
    r = PrepareAndUpload();
    EXPECT_FALSE(r.ok()) << c.name << "\n" << said;
    EXPECT_NE(r.error.find(c.failure), std::string::npos) << c.name << ": " << r.error;
    const std::string received = ReceivedText();
    EXPECT_TRUE(ServerReceived("DELE ./p01.htm")) << c.name << "\n" << received;
    EXPECT_TRUE(ServerReceived("DELE ./p02.htm")) << c.name << "\n" << received;
    EXPECT_LT(received.find("DELE ./p02.htm"), received.find("STOR")) << c.name << "\n" << received;
    EXPECT_FALSE(fs::exists(run.Path("server/www/docs/p01.htm"))) << c.name;
    EXPECT_TRUE(fs::exists(run.Path("site_uploaded/p01.htm"))) << c.name << ": mirror as it was";

    RestartServer();
    said.clear();
    r = PrepareAndUpload();
    EXPECT_TRUE(r.ok()) << c.name << ": " << r.error << "\n" << said;
    ExpectServerAndMirrorHold({"n00.htm", "p00.htm", "p03.htm"});
  }
}

// runbatch killed (SIGKILL: nothing of it runs on) at points of an upload: among the deletions,
// among the puts (while a page is on its way), while the mirror is brought up to date. The next
// upload against the same healthy server ends well and leaves server, site and mirror alike.
TEST_F(UploadServerTest, AnUploadKilledAnywhereIsMendedByTheNext) {
  const struct {
    const char* name;
    const char* command;  // the kill follows the count'th command of this kind the batch sent
    int count;
    const char* mirrorGone;  // or the kill follows the mirror's losing this page
  } points[] = {
      {"after the first delete", "DELE", 1, nullptr},
      {"after five deletes", "DELE", 5, nullptr},
      {"after the last delete", "DELE", 10, nullptr},
      {"after the first put", "STOR", 1, nullptr},
      {"after ten puts", "STOR", 10, nullptr},
      {"among the mirror's deletions", nullptr, 0, "p03.htm"},
      {"among the mirror's copies", nullptr, 0, "p09.htm"},
  };
  fs::create_directories(run.Path("config"));
  fs::create_directories(run.Path("tmp"));
  for (const auto& point : points) {
    for (const char* folder : {"server/www", "site", "site_uploaded"})
      fs::remove_all(run.Path(folder));
    RestartServer();
    WritePages(run, "p", 0, 30, "first");
    platform::BatchResult r = PrepareAndUpload();
    ASSERT_TRUE(r.ok()) << point.name << ": " << r.error << "\n" << said;

    for (int i = 0; i < 10; ++i) fs::remove(run.Path("site/p0" + std::to_string(i) + ".htm"));
    WritePages(run, "p", 10, 20, "second");
    WritePages(run, "n", 0, 10, "new");
    Prepare();
    // The first upload's commands are in the log too: those of the killed batch come after them.
    const std::size_t before = Received().size();
    const pid_t batch = StartRunbatch();
    ASSERT_GT(batch, 0);
    // Whatever the point, the kill comes at once when it is reached (or when the batch ends
    // first: then the next upload has nothing left to mend).
    const auto reached = [&] {
      if (point.mirrorGone)
        return !fs::exists(run.Path(std::string("site_uploaded/") + point.mirrorGone));
      const std::vector<std::string> received = Received();
      const std::string kind = std::string(point.command) + " ";
      return std::count_if(
                 received.begin() + static_cast<std::ptrdiff_t>(std::min(before, received.size())),
                 received.end(),
                 [&](const std::string& c) { return c.rfind(kind, 0) == 0; }) >= point.count;
    };
    int status = 0;
    bool ended = false;
    const bool came = WaitUntil(
        std::string(point.name) + " (or the batch's end)",
        [&] {
          if (reached()) return true;
          ended = ::waitpid(batch, &status, WNOHANG) == batch;
          return ended;
        },
        std::chrono::microseconds(200));
    if (!ended) {
      ::kill(batch, SIGKILL);
      ::waitpid(batch, &status, 0);
    }
    ASSERT_TRUE(came);
    // The client ends with the batch, and the server closes its session (a server that never
    // does would keep the next upload waiting): the next upload starts after that.
    ASSERT_TRUE(WaitUntil(std::string(point.name) + ": the end of every session", [&] {
      return SessionsEnded();
    })) << ReceivedText();
    // The transfer has commands enough after each of its points; the mirror's lines may all be
    // done before the kill comes, and then the next upload simply finds nothing to mend.
    if (point.command) {
      EXPECT_FALSE(ended) << point.name << ": the batch ran to its end before the kill\n"
                          << Tail(run.Path("runbatch.log"));
    }

    said.clear();
    r = PrepareAndUpload();
    EXPECT_TRUE(r.ok()) << point.name << ": " << r.error << "\n" << said << "\n" << run.Text();
    std::vector<std::string> pages = PageNames("n", 0, 10);
    for (const std::string& page : PageNames("p", 10, 30)) pages.push_back(page);
    ExpectServerAndMirrorHold(pages);
  }
}

// Every name a page can have on the server can go again: "*" and "?" name that one page in the
// delete and in the mirror's del, quotes, "|" and "!" are sent as the page's name and nothing
// runs.
TEST_F(UploadServerTest, PagesWithWildcardsQuotesAndPipesGoUpAndAreRemoved) {
  const std::vector<std::string> odd = {"!x.htm",  "*.htm",       "?.htm",         "a b*.htm",
                                        "a|b.htm", "q\"uote.htm", "|touch ran.htm"};
  WriteProject(kPassword);
  run.WriteFile("site/a.htm", "<html>a</html>");
  run.WriteFile("site/b.htm", "<html>b</html>");
  for (const std::string& name : odd) run.WriteFile("site/" + name, "<html>" + name + "</html>");
  platform::BatchResult r = PrepareAndUpload();
  ASSERT_TRUE(r.ok()) << r.error << "\n" << said;
  std::vector<std::string> all = odd;
  all.insert(all.end(), {"a.htm", "b.htm"});
  std::sort(all.begin(), all.end());
  ExpectServerAndMirrorHold(all);

  for (const std::string& name : odd) fs::remove(run.Path("site/" + name));
  said.clear();
  r = PrepareAndUpload();
  ASSERT_TRUE(r.ok()) << r.error << "\n" << said;
  ExpectServerAndMirrorHold({"a.htm", "b.htm"});
  EXPECT_TRUE(ServerReceived("DELE ./*.htm")) << ReceivedText();
  for (const char* ran : {"ran.htm", "site/ran.htm", "server/www/docs/ran.htm"})
    EXPECT_FALSE(fs::exists(run.Path(ran))) << ran;
}

// A copy into the mirror killed halfway leaves its temporary file: it is no page, the compare
// clears it and never lists it, and the upload goes on.
TEST_F(UploadServerTest, AStaleMirrorTemporaryIsClearedAndNeverListed) {
  WriteProject(kPassword);
  run.WriteFile("site/a.htm", "<html>a</html>");
  run.WriteFile("site/b.htm", "<html>b</html>");
  platform::BatchResult r = PrepareAndUpload();
  ASSERT_TRUE(r.ok()) << r.error << "\n" << said;
  // The number of a process that has ended.
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::string temporary = ".b.htm.tmp" + std::to_string(gone) + "_23";
  run.WriteFile("site_uploaded/" + temporary, "<html>half");
  run.WriteFile("site/b.htm", "<html>b, second</html>");
  said.clear();
  r = PrepareAndUpload();
  ASSERT_TRUE(r.ok()) << r.error << "\n" << said;
  EXPECT_FALSE(run.ConsoleHas(temporary)) << run.Text();
  EXPECT_FALSE(ServerReceived("DELE ./" + temporary)) << ReceivedText();
  ExpectServerAndMirrorHold({"a.htm", "b.htm"});
}

// A batch line with a NUL or another control character: runbatch runs no line of it, and the
// script with the login never reaches the disk (nor the server).
TEST_F(UploadServerTest, RunbatchRefusesABatchWithAControlCharacter) {
  const std::string open = "echo open 127.0.0.1 " + server_->Port() + ">site_ftp.tmp\r\n";
  const struct {
    const char* name;
    std::string line;
  } cases[] = {
      {"NUL after the script's name", std::string("echo uploader>>site_ftp.tmp\0", 28)},
      {"NUL inside the script's name", std::string("echo uploader>>site_\0ftp.tmp", 28)},
      {"escape", "echo uploader>>site_ftp.tmp\x1b"},
      {"form feed", "echo uploader>>site_ftp.tmp\f"},
      {"vertical tab", "echo \v uploader>>site_ftp.tmp"},
  };
  fs::create_directories(run.Path("config"));
  fs::create_directories(run.Path("tmp"));
  for (const auto& c : cases) {
    run.WriteFile("bad.cmd", "echo ran>before.txt\r\n" + open + c.line + "\r\necho " +
                                 platform::escape_batch_text(kPassword) +
                                 ">>site_ftp.tmp\r\nftp -s:site_ftp.tmp\r\n");
    const pid_t batch = ::fork();
    if (batch == 0) {
      ::setenv("XDG_CONFIG_HOME", run.Path("config").c_str(), 1);
      ::setenv("TMPDIR", run.Path("tmp").c_str(), 1);
      const int log = ::open(run.Path("runbatch.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int null = ::open("/dev/null", O_RDONLY);
      if (null < 0 || log < 0 || ::chdir(run.Folder().c_str()) != 0) ::_exit(127);
      ::dup2(null, 0);
      ::dup2(log, 1);
      ::dup2(log, 2);
      ::execl(RUNBATCH_PROGRAM, RUNBATCH_PROGRAM, "bad.cmd", nullptr);
      ::_exit(127);
    }
    const std::optional<int> ended = WaitForExit(batch);
    ASSERT_TRUE(ended) << c.name << ": runbatch goes on\n" << LogEnds();
    const int status = *ended;
    const std::string said = ReadAtMost(run.Path("runbatch.log"), kLogLimit);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.name << "\n" << said;
    EXPECT_NE(said.find("line 3 holds the control character"), std::string::npos) << c.name << "\n"
                                                                                  << said;
    EXPECT_FALSE(fs::exists(run.Path("before.txt"))) << c.name << ": a line ran";
    for (const auto& e : fs::recursive_directory_iterator(run.Folder())) {
      EXPECT_EQ(e.path().filename().string().find("site_"), std::string::npos)
          << c.name << ": " << e.path();
      if (e.is_regular_file() && e.path().filename() != "bad.cmd") {
        EXPECT_EQ(corvina_test::ReadFile(e.path().string()).find("uploader"), std::string::npos)
            << c.name << ": the login is in " << e.path();
      }
    }
    EXPECT_FALSE(ServerReceived("USER uploader")) << c.name;
  }
}

// runbatch in a terminal of its own, as a user starts it: the test types its keys, and Ctrl-C
// reaches it as the terminal sends it, as a signal.
class TerminalProgram {
 public:
  // outputPipe: standard output goes to that pipe's write end instead of the terminal.
  TerminalProgram(const fs::path& folder, const std::vector<std::string>& argv,
                  int outputPipe = -1) {
    pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      if (outputPipe >= 0) ::dup2(outputPipe, 1);
      // No tools.conf of the user's: the client is found on PATH, or the test's tools.conf
      // names it. Temporary files go to a folder of the test's.
      ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
      ::setenv("TMPDIR", (folder / "tmp").c_str(), 1);
      if (::chdir(folder.c_str()) != 0) ::_exit(127);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
  }
  ~TerminalProgram() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }
  bool Started() const { return pid_ > 0; }
  const std::string& Output() const { return output_; }

  // Waits until the program has written `text` `count` times and waits for a key in raw mode.
  // A generous guard, not a measure: false when that never comes (within kPatience) or the
  // program has ended.
  bool WaitForKeyWait(const std::string& text, int count) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      if (!Read(50)) return false;
      termios mode{};
      if (Count(text) >= count && ::tcgetattr(master_, &mode) == 0 && (mode.c_lflag & ICANON) == 0)
        return true;
    }
    return false;
  }
  void Signal(int signal) { EXPECT_EQ(::kill(pid_, signal), 0); }
  void Type(std::string_view keys) {
    EXPECT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // The exit status once the program has ended. A key typed now and then ends a wait that the
  // signal reached just before the program began to read; a program that stops there ends,
  // one that goes on past the pause shows it in the files. Nothing when it still runs after
  // kPatience.
  std::optional<int> WaitForEnd() {
    const auto start = std::chrono::steady_clock::now();
    auto typed = start;
    while (std::chrono::steady_clock::now() < start + kPatience) {
      // A terminal nobody holds any more belongs to a program that is ending: wait for it.
      if (!Read(100)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        Read(0);
        return status;
      }
      if (std::chrono::steady_clock::now() - typed >= std::chrono::seconds(2)) {
        typed = std::chrono::steady_clock::now();
        Type("y");
      }
    }
    return std::nullopt;
  }

 private:
  // Takes what the program wrote, a megabyte at most each time (a program that writes without
  // end still lets the wait end), and keeps at most kLogLimit of it; false once the program's
  // side of the terminal is closed.
  bool Read(int timeoutMs) {
    pollfd p{master_, POLLIN, 0};
    for (std::size_t taken = 0; taken < (std::size_t{1} << 20) && ::poll(&p, 1, timeoutMs) > 0;) {
      if ((p.revents & POLLIN) == 0) return false;
      char buffer[4096];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) return false;
      taken += static_cast<std::size_t>(n);
      if (output_.size() < kLogLimit) output_.append(buffer, static_cast<std::size_t>(n));
      timeoutMs = 0;
    }
    return true;
  }
  int Count(const std::string& text) const {
    int n = 0;
    for (std::size_t at = output_.find(text); at != std::string::npos;
         at = output_.find(text, at + 1))
      ++n;
    return n;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  bool ended_ = false;
  std::string output_;
};

// Ctrl-C typed in the terminal, the terminal closed, or a kill: each at the pause after the
// transfer, where the script is still there.
TEST_F(UploadServerTest, BreakingOffInTheTerminalAfterTheTransferLeavesNoScript) {
  const struct {
    const char* name;
    std::function<void(TerminalProgram&)> breakOff;
  } cases[] = {
      {"Ctrl-C", [](TerminalProgram& p) { p.Type("\x03"); }},
      {"terminal closed", [](TerminalProgram& p) { p.Signal(SIGHUP); }},
      {"kill", [](TerminalProgram& p) { p.Signal(SIGTERM); }},
  };
  for (const auto& c : cases) {
    fs::remove_all(run.Path("server/www"));
    WriteProject(kPassword);
    run.WriteFile("site/a.htm", "<html>a</html>");
    Prepare();
    TerminalProgram program(run.Folder(), {RUNBATCH_PROGRAM, "site_ftpUpload.cmd"});
    ASSERT_TRUE(program.Started()) << c.name;
    // The pause before the transfer goes on with a key.
    ASSERT_TRUE(program.WaitForKeyWait("Press any key", 1)) << c.name << "\n" << program.Output();
    program.Type("x");
    ASSERT_TRUE(program.WaitForKeyWait("Press any key", 2)) << c.name << "\n" << program.Output();
    EXPECT_FALSE(fs::exists(run.Path("site_ftp.tmp"))) << "the script never reaches the disk";
    c.breakOff(program);
    const std::optional<int> status = program.WaitForEnd();
    ASSERT_TRUE(status) << c.name << "\n" << program.Output();
    EXPECT_TRUE(WIFEXITED(*status)) << c.name << ": ended by the signal itself\n"
                                    << program.Output();
    EXPECT_NE(WIFEXITED(*status) ? WEXITSTATUS(*status) : 0, 0) << c.name;
    EXPECT_NE(program.Output().find("runbatch: broken off by Ctrl-C or a signal"),
              std::string::npos)
        << c.name << "\n"
        << program.Output();
    EXPECT_FALSE(fs::exists(run.Path("site_ftp.tmp"))) << c.name;
    EXPECT_EQ(corvina_test::ReadFile(run.Path("server/www/docs/a.htm")), "<html>a</html>")
        << c.name;
    EXPECT_FALSE(fs::exists(run.Path("site_uploaded"))) << c.name << ": no mirror";
  }
}

// Whether a process runs (a zombie has ended).
bool Running(int pid) {
  const std::string stat = corvina_test::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t end = stat.rfind(')');
  return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
}

// Every way a batch is broken off while the ftp client runs ends the client with it, and no
// copy of the script is on the disk at any time. The stand-in client reads the first line of
// its script, then writes a line every second until it is ended or its output fails.
TEST_F(UploadServerTest, BreakingOffWhileTheClientRunsEndsTheClient) {
  const struct {
    const char* name;
    std::function<void(TerminalProgram&, int& outputRead)> breakOff;
    bool caught;
  } cases[] = {
      {"Ctrl-C", [](TerminalProgram& p, int&) { p.Type("\x03"); }, true},
      {"Ctrl-\\", [](TerminalProgram& p, int&) { p.Type("\x1c"); }, true},
      {"terminal closed", [](TerminalProgram& p, int&) { p.Signal(SIGHUP); }, true},
      {"kill", [](TerminalProgram& p, int&) { p.Signal(SIGTERM); }, true},
      {"output closed (| head)",
       [](TerminalProgram&, int& outputRead) {
         ::close(outputRead);
         outputRead = -1;
       },
       true},
      {"kill -9", [](TerminalProgram& p, int&) { p.Signal(SIGKILL); }, false},
  };
  fs::create_directories(run.Path("config/corvina"));
  fs::create_directories(run.Path("tmp"));
  run.WriteFile("client.sh",
                "#!/bin/sh\necho $$ > client.pid\nread -r line\n: > client.waiting\n"
                "while echo waiting; do sleep 1; done\n");
  fs::permissions(run.Path("client.sh"), fs::perms::owner_all);
  run.WriteFile("config/corvina/tools.conf", "FTP = " + run.Path("client.sh") + "\n");
  for (const auto& c : cases) {
    for (const char* mark : {"client.pid", "client.waiting"}) fs::remove(run.Path(mark));
    WriteProject(kPassword);
    run.WriteFile("site/a.htm", "<html>a</html>");
    Prepare();
    int output[2];
    ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
    TerminalProgram program(run.Folder(), {RUNBATCH_PROGRAM, "site_ftpUpload.cmd"}, output[1]);
    ::close(output[1]);
    ASSERT_TRUE(program.Started()) << c.name;
    // What runbatch writes before the break is far less than the pipe holds: nobody reads it.
    int outputRead = output[0];
    ASSERT_TRUE(program.WaitForKeyWait("", 0)) << c.name << "\n" << program.Output();
    program.Type("x");
    ASSERT_TRUE(WaitUntil(std::string(c.name) + ": the client's first line", [&] {
      return fs::exists(run.Path("client.waiting"));
    })) << program.Output();
    const int client = std::stoi(corvina_test::ReadFile(run.Path("client.pid")));
    for (const auto& e : fs::recursive_directory_iterator(run.Folder())) {
      // The project and the batch hold it by design.
      if (!e.is_regular_file() || e.path().extension() == ".cmd" || e.path().extension() == ".skj")
        continue;
      EXPECT_EQ(corvina_test::ReadFile(e.path().string()).find(kPassword), std::string::npos)
          << c.name << ": the password is in " << e.path();
    }
    c.breakOff(program, outputRead);
    const std::optional<int> status = program.WaitForEnd();
    if (outputRead >= 0) ::close(outputRead);
    ASSERT_TRUE(status) << c.name << ": runbatch goes on\n" << program.Output();
    // The stand-in never ends by itself: a long wait lets no client that runs on pass.
    EXPECT_TRUE(
        Eventually([&] { return !Running(client); }, kPatience, std::chrono::milliseconds(20)))
        << c.name << ": the client runs on alone";
    if (Running(client)) ::kill(client, SIGKILL);
    if (c.caught) {
      EXPECT_TRUE(WIFEXITED(*status)) << c.name << ": ended by the signal itself\n"
                                      << program.Output();
      EXPECT_NE(program.Output().find("runbatch: broken off by Ctrl-C or a signal"),
                std::string::npos)
          << c.name << "\n"
          << program.Output();
    }
    EXPECT_FALSE(fs::exists(run.Path("site_ftp.tmp"))) << c.name;
    EXPECT_TRUE(fs::is_empty(run.Path("tmp"))) << c.name << ": a temporary file stays";
    EXPECT_FALSE(fs::exists(run.Path("site_uploaded"))) << c.name << ": no mirror";
  }
}

// The processes whose parent is `parent`, from /proc.
std::vector<int> ChildrenOf(int parent) {
  std::vector<int> children;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = corvina_test::ReadFile(e.path().string() + "/stat");
    const std::size_t end = stat.rfind(')');
    if (end == std::string::npos) continue;
    std::istringstream fields(stat.substr(end + 2));
    std::string state;
    int ppid = 0;
    fields >> state >> ppid;
    if (ppid == parent) children.push_back(std::stoi(name));
  }
  return children;
}

// runbatch killed outright (SIGKILL: no handler of its own runs) while the real client sends a
// page to a slow server: the client ends with it, instead of going on alone with the upload.
TEST_F(UploadServerTest, AKilledBatchTakesItsRunningClientWithIt) {
  RestartServer("slow-STOR");
  fs::create_directories(run.Path("config"));
  fs::create_directories(run.Path("tmp"));
  // At 1 KB a second the page takes minutes to go up.
  run.WriteFile("site/a.htm", "<html>" + std::string(200000, 'a') + "</html>");
  Prepare();
  const pid_t batch = StartRunbatch();
  ASSERT_GT(batch, 0);
  // Readiness, not timing: the server has the STOR, so the client is sending the page.
  WaitUntil("the STOR", [&] { return ServerReceived("STOR a.htm"); });
  std::vector<int> clients = ChildrenOf(batch);
  ::kill(batch, SIGKILL);
  int status = 0;
  ::waitpid(batch, &status, 0);
  ASSERT_EQ(clients.size(), 1u) << ReceivedText() << "\n" << Tail(run.Path("runbatch.log"));
  const int client = clients[0];
  // Gone at once; the bound, far below the minutes the page takes, only keeps a failing test
  // from waiting for the whole page.
  EXPECT_TRUE(Eventually([&] { return !Running(client); }, std::chrono::seconds(60),
                         std::chrono::milliseconds(10)))
      << "the client runs on alone";
  if (Running(client)) ::kill(client, SIGKILL);
  EXPECT_FALSE(fs::exists(run.Path("site_uploaded/a.htm"))) << "no page recorded as sent";
  // The server sees the client go in the middle of the page, and ends its session.
  EXPECT_TRUE(WaitUntil("the end of the killed client's session", [&] { return SessionsEnded(); }));
}

}  // namespace

namespace {

// "--help" is answered with the usage; a switch runbatch does not know with the usage too and a
// non-zero code; a batch file whose name starts with "-" is still run as the batch it is.
TEST(RunbatchCommandLine, HelpAndUnknownSwitchesGetTheUsage) {
  corvina_test::TempDir dir("runbatch-usage");
  const std::string log = (dir.Path() / "log").string();
  corvina_test::WriteFile(dir.Path() / "-lead.cmd", "@echo off\r\necho batch ran\r\n");
  const struct {
    const char* Word;
    int Code;
    const char* Said;
  } cases[] = {
      {"--help", 0, "usage: runbatch FILE.cmd"},
      {"-h", 0, "usage: runbatch FILE.cmd"},
      {"--frobnicate", 2, "runbatch: unknown switch --frobnicate\nusage: runbatch FILE.cmd"},
      {"-lead.cmd", 0, "batch ran"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(corvina_test::RunProgramIn(dir.Path().string(), {RUNBATCH_PROGRAM, c.Word}, log),
              c.Code)
        << c.Word;
    const std::string said = corvina_test::ReadFile(log);
    EXPECT_NE(said.find(c.Said), std::string::npos) << c.Word << ": " << said;
  }
}

}  // namespace
