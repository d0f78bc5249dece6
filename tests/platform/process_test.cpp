// Program start without a shell: arguments reach the program exactly as given; a bounded run
// stops a program at its time or its output limit, with its children.
#include "platform/process.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using namespace platform;

using corvina_test::ReadFile;
using corvina_test::TempDir;

TEST(ProcessTest, StartsAProgramAndReportsItsExitStatus) {
  platform::SpawnResult r = platform::start_program("/bin/true", {}, true);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_GT(r.pid, 0);
  EXPECT_EQ(platform::wait_program(r.pid), 0);

  r = platform::start_program("false", {}, true);  // searched on PATH
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(platform::wait_program(r.pid), 1);
}

// A kept program is asked whether it has ended without waiting: a quick one gives its status,
// one that goes on running is still running, and released it needs no one to wait for it.
TEST(ProcessTest, AKeptProgramIsAskedWithoutWaiting) {
  const platform::SpawnResult failing = platform::start_program("sh", {"-c", "exit 3"}, true);
  ASSERT_TRUE(failing.ok()) << failing.error;
  int status = -2;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!platform::program_ended(failing.pid, &status) && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(status, 3);
  const platform::SpawnResult running = platform::start_program("sleep", {"30"}, true);
  ASSERT_TRUE(running.ok()) << running.error;
  EXPECT_FALSE(platform::program_ended(running.pid, &status));
  ::kill(running.pid, SIGTERM);
  platform::release_program(running.pid);
}

TEST(ProcessTest, MissingProgramIsAnErrorThatNamesIt) {
  for (const char* name :
       {"/bin/no-such-program-here", "no-such-program-on-path", "C:\\no\\such.exe"}) {
    const platform::SpawnResult r = platform::start_program(name, {"x"}, true);
    EXPECT_FALSE(r.ok()) << name;
    EXPECT_EQ(r.pid, 0) << name;
    EXPECT_NE(r.error.find(name), std::string::npos) << r.error;
  }
  EXPECT_FALSE(platform::start_program("", {}).ok());
  EXPECT_EQ(platform::wait_program(0), -1);
}

// test(1) compares its words: it exits 0 only when each argument arrived as one word, blanks,
// quotes, semicolons and "$" untouched, which a shell would have split or expanded.
TEST(ProcessTest, ArgumentsAreNeverInterpretedByAShell) {
  const std::vector<std::vector<std::string>> cases = {
      {"a b", "=", "a b"},     {"x;false", "=", "x;false"},
      {"$HOME", "=", "$HOME"}, {"\"q\"", "=", "\"q\""},
      {"*", "=", "*"},
  };
  for (const auto& args : cases) {
    const platform::SpawnResult r = platform::start_program("test", args, true);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(platform::wait_program(r.pid), 0) << args[0];
  }
  const platform::SpawnResult differ = platform::start_program("test", {"a b", "=", "a"}, true);
  ASSERT_TRUE(differ.ok());
  EXPECT_EQ(platform::wait_program(differ.pid), 1);
}

// The entries given replace the caller's of the same name; the caller's others pass on.
TEST(ProcessTest, AProgramGetsTheEnvironmentEntriesGivenOverTheCallers) {
  TempDir dir("process-environment");
  ::setenv("CORVINA_TEST_KEPT", "kept", 1);
  ::setenv("CORVINA_TEST_GIVEN", "caller", 1);
  platform::SpawnOptions options;
  options.output_file = (dir.Path() / "out.txt").string();
  options.environment = {"CORVINA_TEST_GIVEN=given", "CORVINA_TEST_NEW=new"};
  const platform::SpawnResult r = platform::start_program(
      "sh",
      {"-c",
       "printf '%s %s %s' \"$CORVINA_TEST_KEPT\" \"$CORVINA_TEST_GIVEN\" \"$CORVINA_TEST_NEW\""},
      options, true);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(platform::wait_program(r.pid), 0);
  EXPECT_EQ(ReadFile(dir.Path() / "out.txt"), "kept given new");
  ::unsetenv("CORVINA_TEST_KEPT");
  ::unsetenv("CORVINA_TEST_GIVEN");
}

TEST(ProcessTest, SplitsParametersAsACommandLine) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"  a  b ", {"a", "b"}},
      {"\"C:\\Program Files\\x.exe\" /F", {"C:\\Program Files\\x.exe", "/F"}},
      {"a\"b c\"d", {"ab cd"}},
      {"\"\"", {""}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\"unclosed quote", {"unclosed quote"}},
      {"tab\tsep", {"tab", "sep"}},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::split_command_line(c.text), c.words) << c.text;
}

TEST(RunProgram, ArgumentsReachTheProgramWithoutAShell) {
  std::string out;
  EXPECT_EQ(run_program({"echo", "$(false);", "a b", "*"}, &out), 0);
  EXPECT_EQ(out, "$(false); a b *\n");
  EXPECT_EQ(run_program({"false"}), 1);
  EXPECT_EQ(run_program({"no-such-program-anywhere-xyz"}), -1);
  EXPECT_EQ(run_program({}), -1);
}

// A program that closes its outputs and goes on running is still stopped at its time, with
// the processes it started; the stand-in sleeps far longer than the test waits.
TEST(RunProgram, AProgramThatClosesItsOutputsIsStillBoundByTheTime) {
  TempDir dir("run-program");
  const std::string pid_file = (dir.Path() / "pid").string();
  auto run = std::async(std::launch::async, [&] {
    return run_program_bounded(
        {"sh", "-c", "echo $$ > '" + pid_file + "'; exec >&- 2>&-; exec sleep 120"}, 300);
  });
  // A bound against a hang, not a timed assertion.
  ASSERT_EQ(run.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  const ProgramResult result = run.get();
  EXPECT_TRUE(result.timed_out);
  EXPECT_EQ(result.status, -1);
  EXPECT_EQ(result.stopped, "sh did not end within 300 ms");
  const pid_t pid = static_cast<pid_t>(std::stol(ReadFile(pid_file)));
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  // One that ends in time keeps its status.
  EXPECT_EQ(run_program_bounded({"sh", "-c", "exec >&-; exit 3"}, 60000).status, 3);
}

// What a program writes is kept in memory: past the limit it is stopped with a clear reason,
// on either output; up to the limit its output is whole.
TEST(RunProgram, AProgramWritingPastTheLimitIsStoppedWithTheReason) {
  const std::string limit = std::to_string(kProgramOutputLimit);
  const std::string over = std::to_string(kProgramOutputLimit + 1);
  struct Case {
    std::vector<std::string> argv;
    int status;
    std::string stopped;
  };
  const Case cases[] = {
      {{"head", "-c", limit, "/dev/zero"}, 0, ""},
      {{"head", "-c", over, "/dev/zero"},
       -1,
       "head wrote more than " + limit + " bytes on its output"},
      {{"sh", "-c", "head -c " + over + " /dev/zero >&2"},
       -1,
       "sh wrote more than " + limit + " bytes on its error output"},
  };
  for (const Case& c : cases) {
    std::string out, error;
    EXPECT_EQ(run_program(c.argv, &out, &error), c.status) << c.argv.back();
    EXPECT_EQ(error, c.stopped) << c.argv.back();
    EXPECT_LE(out.size(), kProgramOutputLimit) << c.argv.back();
    if (c.status == 0) {
      EXPECT_EQ(out, std::string(kProgramOutputLimit, '\0'));
    }
  }
}

}  // namespace
