// "/P" to a printer named in PRINTER, with stand-in lpstat and lp programs on PATH that answer
// as CUPS does when it has the queue, lacks it, is stopped, hangs or refuses the document:
// what the user reads, the exit code, and that nothing is printed elsewhere in its place; and
// the runs and windows that need no queue, which never start lpstat.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <thread>

#include "formatter/common/settings_record.h"
#include "formatter/console/command_line_jobs.h"
#include "platform/printers.h"
#include "platform/process.h"
#include "tests/formatter_app/tavrel_run_fixture.h"
#include "tests/formatter_app/window_fixture.h"
#include "tests/support/test_support.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using corvina_test::ReadFile;
using corvina_test::StandInPrograms;
using corvina_test::WriteFile;

struct CupsCase {
  const char* title;
  const char* printer;  // PRINTER
  const char* lpstat;   // the stand-in's script
  const char* lp;
  int exitCode;
  const char* message;                     // what the console says
  int answerMs = platform::kCupsAnswerMs;  // short where CUPS never answers
};

// lp's stand-in keeps what it is given where the test finds it ($SPOOL).
const char kAcceptingLp[] =
    "for a; do last=$a; done; cp \"$last\" \"$SPOOL/job.ps\"; echo \"$*\" > \"$SPOOL/args\"";
const char kListsOffice[] =
    "case $1 in -e) printf 'PDF\\nOffice\\n';; -r) echo 'scheduler is running';; esac";

const CupsCase kCases[] = {
    {"no such queue", "Laser", kListsOffice, kAcceptingLp, kExitNotStarted,
     "printer not found: Laser"},
    {"stopped scheduler", "Office", "case $1 in -r) echo 'scheduler is not running';; esac",
     kAcceptingLp, kExitNotStarted,
     "printer Office cannot be reached: no CUPS queue (scheduler is not running)"},
    {"lpstat fails with its reason", "Office",
     "echo 'lpstat: Unable to connect to server' >&2; exit 1", kAcceptingLp, kExitNotStarted,
     "printer Office cannot be reached: lpstat: Unable to connect to server"},
    {"scheduler does not answer", "Office", "exec sleep 600", kAcceptingLp, kExitNotStarted,
     "printer Office cannot be reached: CUPS did not answer within 1 seconds", 300},
    {"lp refuses", "Office", kListsOffice,
     "echo 'lp: Destination \"Office\" is not accepting jobs.' >&2; exit 1", kExitJobFailed,
     "lp refused the document for Office: lp: Destination \"Office\" is not accepting jobs."},
    {"queue takes the document", "Office", kListsOffice, kAcceptingLp, kExitOk, ""},
};

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class CupsPrintingTest : public TavrelRunFixture {
 protected:
  void TearDown() override {
    ::unsetenv("SPOOL");
    TavrelRunFixture::TearDown();
  }
  // The example formatted with the virtual printers; the runs after this use the machine's
  // printers, and the stand-in programs leave what they are given in $SPOOL.
  void FormatThenUseTheMachinesPrinters() {
    CopyExample("held.ws");
    ASSERT_EQ(Run({"held.ws", "/F"}).ExitCode, kExitOk) << output_;
    machinePrinters_ = true;
    fs::create_directories(Spool());
    ::setenv("SPOOL", Spool().c_str(), 1);
  }
  fs::path Spool() const { return dir_ / "spool"; }
};

TEST_F(CupsPrintingTest, ANamedPrinterThatCannotBeReachedIsAnErrorWithItsReason) {
  ASSERT_NO_FATAL_FAILURE(FormatThenUseTheMachinesPrinters());
  for (const CupsCase& c : kCases) {
    StandInPrograms programs(dir_ / "bin");
    programs.Add("lpstat", c.lpstat);
    programs.Add("lp", c.lp);
    fs::remove(Spool() / "job.ps");
    cupsAnswerMs_ = c.answerMs;
    const TavrelRunResult r = Run({"held.ws", "/P"}, c.printer);
    EXPECT_EQ(r.ExitCode, c.exitCode) << c.title << "\n" << output_;
    EXPECT_NE(output_.find(c.message), std::string::npos) << c.title << "\n" << output_;
    // Said once: the notice at the start is the refusal's reason.
    if (*c.message) {
      EXPECT_EQ(Occurrences(output_, c.message), 1u) << c.title << "\n" << output_;
    }
    // Never printed elsewhere in the named printer's place.
    EXPECT_FALSE(fs::exists(docs_ / "held.ps")) << c.title;
    if (c.exitCode == kExitOk) {
      EXPECT_EQ(ReadFile(Spool() / "job.ps").rfind("%!PS", 0), 0u) << c.title;
      EXPECT_NE(ReadFile(Spool() / "job.ps").find("klmnopqrstuv"), std::string::npos) << c.title;
      EXPECT_EQ(ReadFile(Spool() / "args").rfind("-d Office", 0), 0u) << ReadFile(Spool() / "args");
    } else {
      EXPECT_FALSE(fs::exists(Spool() / "job.ps")) << c.title;
    }
  }
}

// lpstat's stand-in notes each call in $SPOOL/lpstat and hangs as a scheduler that does not
// answer: a run that starts it waits the listing's time out and says so.
const char kNotedHangingLpstat[] = "echo \"$*\" >> \"$SPOOL/lpstat\"; exec sleep 600";

// A run that needs no CUPS queue never starts lpstat: with no PRINTER, with PRINTER naming a
// virtual printer, formatting and printing alike.
TEST_F(CupsPrintingTest, ARunThatNeedsNoQueueDoesNotAskCupsForThem) {
  ASSERT_NO_FATAL_FAILURE(FormatThenUseTheMachinesPrinters());
  StandInPrograms programs(dir_ / "bin");
  programs.Add("lpstat", kNotedHangingLpstat);
  struct {
    const char* job;
    const char* printer;
  } const kRuns[] = {{"/F", ""}, {"/P", ""}, {"/P", platform::kPostScriptPrinterName}};
  for (const auto& run : kRuns) {
    fs::remove(docs_ / "held.ps");
    EXPECT_EQ(Run({"held.ws", run.job}, run.printer).ExitCode, kExitOk) << run.job << output_;
    EXPECT_FALSE(fs::exists(Spool() / "lpstat")) << run.job << " " << run.printer;
    EXPECT_EQ(output_.find("printer list"), std::string::npos) << output_;
    // A print goes to the PostScript file.
    EXPECT_EQ(fs::exists(docs_ / "held.ps"), std::string(run.job) == "/P") << run.job;
  }
}

// A listing that a run needs (here for the stored formatting printer, a queue) and that hangs
// is cut short with a message; formatting then refers to the PostScript printer.
TEST_F(CupsPrintingTest, AQueueListingThatHangsIsCutShortWithAMessage) {
  ASSERT_NO_FATAL_FAILURE(FormatThenUseTheMachinesPrinters());
  const fs::path stored = program_ / "Tavrel.dta";
  std::string bytes = ReadFile(stored);
  ASSERT_GE(bytes.size(), kSettingsRecordSize);
  TSettingsRecord settings = SettingsFromBytes(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  settings.FormattingPrinterName.Assign("Office");
  const SettingsBytes record = SettingsToBytes(settings);
  bytes.replace(0, record.size(), reinterpret_cast<const char*>(record.data()), record.size());
  WriteFile(stored, bytes);
  StandInPrograms programs(dir_ / "bin");
  programs.Add("lpstat", kNotedHangingLpstat);
  cupsAnswerMs_ = 300;
  EXPECT_EQ(Run({"held.ws", "/F"}).ExitCode, kExitOk) << output_;
  EXPECT_EQ(ReadFile(Spool() / "lpstat"), "-e\n");
  EXPECT_NE(output_.find("printer list incomplete: CUPS did not answer within 1 seconds"),
            std::string::npos)
      << output_;
  EXPECT_NE(output_.find("formatting refers to the printer PostScript File"), std::string::npos)
      << output_;
}

// The window's printer list, from a stand-in lpstat that notes its calls in $SPOOL/lpstat:
// on a screen the list is there to be opened, and its first show asks CUPS for the queues;
// without a screen nobody opens it, and the virtual printers fill it without asking.
class MachinePrintersWindowTest : public window_test::WindowFixture {};

TEST_F(MachinePrintersWindowTest, AWindowOnAScreenListsTheQueuesOneWithoutDoesNot) {
  const fs::path spool = dir_.Path() / "spool";
  fs::create_directories(spool);
  ::setenv("SPOOL", spool.c_str(), 1);
  StandInPrograms programs(dir_.Path() / "bin");
  programs.Add("lpstat", std::string("echo \"$*\" >> \"$SPOOL/lpstat\"; ") + kListsOffice);
  const struct {
    bool screen;
    std::vector<std::string> offered;  // ComboBox1's items
    const char* calls;                 // lpstat's arguments, a line per call
  } kCases[] = {
      {true,
       {platform::kPostScriptPrinterName, platform::kPngPrinterName, "PDF", "Office"},
       "-e\n"},
      {false, {platform::kPostScriptPrinterName, platform::kPngPrinterName}, ""},
  };
  for (const auto& c : kCases) {
    fs::remove(spool / "lpstat");
    std::string said;
    platform::Console console(
        platform::CodePage::cp1252, true,
        [&said](platform::ConsoleStream, std::string_view text) { said += text; });
    TavrelEnvironment env = window_test::WindowEnvironment(program_, docs_, printers_);
    env.Printers = nullptr;
    if (!c.screen) {
      env.Console = &console;
      env.Answer = [](const std::string&, BoxButtons) { return BoxAnswer::kNo; };
    }
    MainWindow window({}, env);
    window.show();
    QApplication::processEvents();
    std::vector<std::string> offered;
    for (int i = 0; i < window.ComboBox1->count(); ++i)
      offered.push_back(window.ComboBox1->itemText(i).toStdString());
    EXPECT_EQ(offered, c.offered) << "screen: " << c.screen;
    EXPECT_EQ(window.ComboBox1->currentText().toStdString(), platform::kPostScriptPrinterName);
    EXPECT_EQ(ReadFile(spool / "lpstat"), c.calls) << "screen: " << c.screen;
  }
  ::unsetenv("SPOOL");
}

// A port of 127.0.0.1 that was free a moment ago (0 when none could be had).
int FreePort() {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(probe);
  return port;
}

// Whether process pid holds the listening socket of 127.0.0.1:port (from /proc/net/tcp and
// the process's descriptors).
bool ListensOn(int pid, int port) {
  char local[32];
  std::snprintf(local, sizeof local, "0100007F:%04X", port);
  std::ifstream tcp("/proc/net/tcp");
  std::string line, inode;
  std::getline(tcp, line);  // the heading
  while (inode.empty() && std::getline(tcp, line)) {
    std::istringstream fields(line);
    std::string slot, address, remote, state, skip;
    fields >> slot >> address >> remote >> state;
    if (address != local || state != "0A") continue;  // 0A: listening
    for (int i = 0; i < 5; ++i) fields >> skip;
    fields >> inode;
  }
  if (inode.empty()) return false;
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
    if (fs::read_symlink(fd.path(), ec) == "socket:[" + inode + "]") return true;
  return false;
}

// A CUPS scheduler of its own for one test: its folders and configuration under the test's
// folder, listening on a free port of 127.0.0.1 only, reached through CUPS_SERVER. Another
// process may take the port between its choice and the scheduler's start: then the scheduler
// does not listen on it, and it is started again on another port (firstPort, when given, is
// tried first).
class CupsScheduler {
 public:
  explicit CupsScheduler(const fs::path& root, int firstPort = 0) : root_(root) {
    for (const char* folder : {"spool", "cache", "state", "log", "conf"})
      fs::create_directories(root_ / folder);
    // The scheduler drops root for an unprivileged user, which writes into these folders.
    for (const auto& entry : fs::recursive_directory_iterator(root_))
      fs::permissions(entry.path(), fs::perms::all);
    fs::permissions(root_, fs::perms::all);
    for (int attempt = 0; attempt < 5 && !Answers(); ++attempt)
      Start(attempt == 0 && firstPort != 0 ? firstPort : FreePort());
  }
  ~CupsScheduler() {
    Stop();
    ::unsetenv("CUPS_SERVER");
  }
  CupsScheduler(const CupsScheduler&) = delete;
  CupsScheduler& operator=(const CupsScheduler&) = delete;

  // The scheduler runs and listens on its port itself.
  bool Answers() const { return pid_ > 0 && port_ != 0 && ListensOn(pid_, port_); }
  int Port() const { return port_; }
  // The scheduler ends; CUPS_SERVER still names its address, as after a stop of the service.
  void Stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      platform::wait_program(pid_);
      pid_ = 0;
    }
  }
  // Runs a CUPS administration program; its exit code.
  static int Admin(const std::vector<std::string>& argv) { return platform::run_program(argv); }
  // Adds a queue that prints into nothing; empty when it was added, else why not. A user
  // other than root may not administer the scheduler ("Unauthorized"): *refused says so.
  static std::string AddQueue(const std::string& name, bool* refused) {
    const platform::ProgramResult added = platform::run_program_bounded(
        {"lpadmin", "-p", name, "-E", "-v", "file:///dev/null"}, 20000);
    const std::string words = added.output + added.errors;
    *refused = added.status != 0 && (words.find("Unauthorized") != std::string::npos ||
                                     words.find("Forbidden") != std::string::npos);
    return added.status == 0 ? std::string() : "lpadmin: " + words;
  }

 private:
  // Starts the scheduler on port and waits until it listens there or has given up on it.
  void Start(int port) {
    Stop();
    port_ = port;
    if (port_ == 0) return;
    WriteFile(root_ / "conf/cupsd.conf", "Listen 127.0.0.1:" + std::to_string(port_) +
                                             "\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                                             "DefaultAuthType None\n<Location />\n"
                                             "  Order allow,deny\n  Allow all\n</Location>\n");
    const std::string r = root_.string();
    WriteFile(root_ / "conf/cups-files.conf",
              "ServerRoot " + r + "/conf\nRequestRoot " + r + "/spool\nCacheDir " + r +
                  "/cache\nStateDir " + r + "/state\nTempDir " + r + "/spool\nErrorLog " + r +
                  "/log/error_log\nAccessLog " + r + "/log/access_log\nPageLog " + r +
                  "/log/page_log\nFileDevice Yes\n" +
                  (::getuid() == 0 ? "User nobody\nGroup nogroup\n" : ""));
    fs::remove(root_ / "log/error_log");
    platform::SpawnOptions options;
    options.output_file = r + "/log/cupsd.out";
    const platform::SpawnResult started = platform::start_program(
        "/usr/sbin/cupsd", {"-f", "-c", r + "/conf/cupsd.conf", "-s", r + "/conf/cups-files.conf"},
        options, true);
    if (!started.ok()) return;
    pid_ = started.pid;
    server_ = "127.0.0.1:" + std::to_string(port_);
    ::setenv("CUPS_SERVER", server_.c_str(), 1);
    // Readiness, not timing: the scheduler listens once it has read its files; a port taken
    // meanwhile is said in its log ("Unable to open listen socket").
    for (int i = 0; i < 200 && !Answers(); ++i) {
      if (ReadLog().find("Unable to open listen socket") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  std::string ReadLog() const {
    std::error_code ec;
    return fs::exists(root_ / "log/error_log", ec) ? ReadFile(root_ / "log/error_log") : "";
  }

  fs::path root_;
  int port_ = 0;
  int pid_ = 0;
  std::string server_;
};

// The port chosen for the scheduler is taken by another process before the scheduler starts
// (here a listener of the test's own that never answers): the scheduler is started on another
// port, and the programs that use CUPS_SERVER reach it there.
TEST(CupsSchedulerTest, APortTakenBeforeTheStartIsLeftForAnother) {
  if (!fs::exists("/usr/sbin/cupsd") || platform::run_program({"lpstat", "-h"}) == -1)
    GTEST_SKIP() << "the CUPS scheduler and its client programs are not installed";
  corvina_test::TempDir dir("cups-port");
  // Not handed down to the scheduler: the port's holder is another process.
  const int taken = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(taken, 4), 0);
  ASSERT_EQ(::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const int takenPort = ntohs(address.sin_port);
  {
    CupsScheduler cups(dir.Path() / "cups", takenPort);
    ASSERT_TRUE(cups.Answers());
    EXPECT_NE(cups.Port(), takenPort);
    // The programs talk to the scheduler named by CUPS_SERVER (bounds against a hang).
    bool refused = false;
    const std::string added = CupsScheduler::AddQueue("Probe", &refused);
    if (refused) {
      ::close(taken);
      GTEST_SKIP() << "this user may not administer the scheduler: " << added;
    }
    EXPECT_EQ(added, "");
    const platform::ProgramResult listed = platform::run_program_bounded({"lpstat", "-e"}, 20000);
    EXPECT_EQ(listed.output, "Probe\n") << listed.errors;
  }
  ::close(taken);
}

// The same road against a real scheduler: a queue that is there takes the job, one that is not
// is named, a queue that rejects jobs gives lp's own words, a stopped scheduler is the reason.
TEST_F(CupsPrintingTest, ARealSchedulerTakesRefusesAndIsMissed) {
  if (!fs::exists("/usr/sbin/cupsd") || platform::run_program({"lpadmin", "-h"}) == -1)
    GTEST_SKIP() << "the CUPS scheduler and its client programs are not installed";
  CopyExample("held.ws");
  ASSERT_EQ(Run({"held.ws", "/F"}).ExitCode, kExitOk) << output_;
  machinePrinters_ = true;
  // lp's words in the language the assertions read.
  ::setenv("LC_ALL", "C", 1);
  CupsScheduler cups(dir_ / "cups");
  ASSERT_TRUE(cups.Answers()) << ReadFile(dir_ / "cups/log/error_log");
  bool refused = false;
  const std::string added = CupsScheduler::AddQueue("Office", &refused);
  if (refused) GTEST_SKIP() << "this user may not administer the scheduler: " << added;
  ASSERT_EQ(added, "");

  // Prints to the printer; the exit code and a part of what the console says.
  const auto print = [this](const char* printer, int exitCode, const std::string& says) {
    const TavrelRunResult r = Run({"held.ws", "/P"}, printer);
    EXPECT_EQ(r.ExitCode, exitCode) << printer << "\n" << output_;
    EXPECT_NE(output_.find(says), std::string::npos) << output_;
  };
  print("Laser", kExitNotStarted, "printer not found: Laser");
  print("Office", kExitOk, "");
  std::string jobs;
  platform::run_program({"lpstat", "-W", "all", "-o", "Office"}, &jobs);
  EXPECT_NE(jobs.find("Office-1"), std::string::npos) << jobs;

  ASSERT_EQ(CupsScheduler::Admin({"cupsreject", "Office"}), 0);
  print("Office", kExitJobFailed,
        "lp refused the document for Office: lp: Destination \"Office\" is not accepting jobs.");
  cups.Stop();
  print("Office", kExitNotStarted,
        "printer Office cannot be reached: no CUPS queue (scheduler is not running)");
  EXPECT_FALSE(fs::exists(docs_ / "held.ps"));
  ::unsetenv("LC_ALL");
}

}  // namespace
}  // namespace tavrel
