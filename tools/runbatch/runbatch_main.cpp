// runbatch FILE.cmd: runs a batch file that Skeldon wrote (an ftp upload batch, the help
// compiler's batch) with the suite's batch runner, without a shell.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/batch_runner.h"
#include "platform/console.h"

namespace {

// Set by Ctrl-C, Ctrl-\, a closed terminal or output, or a kill: the batch ends at the next line
// or pause, and a running ftp client is ended with it, instead of the process dying with the
// client running on alone. A lock-free atomic store and a write to the stop pipe are all a
// signal handler may safely do here.
std::atomic<bool> gStopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// Its read end wakes the wait for a running program.
int gStopPipe[2] = {-1, -1};

extern "C" void RequestStop(int) {
  gStopRequested.store(true);
  const int saved = errno;
  [[maybe_unused]] const ssize_t n = ::write(gStopPipe[1], "x", 1);
  errno = saved;
}

void InstallStopHandler() {
  if (::pipe2(gStopPipe, O_CLOEXEC | O_NONBLOCK) != 0) gStopPipe[0] = gStopPipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = RequestStop;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: the wait at a pause must return when the person breaks off. A program the
  // batch starts gets the signals' default actions back.
  action.sa_flags = 0;
  for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE})
    sigaction(signal, &action, nullptr);
}

void WriteUsage(std::FILE* to) {
  std::fputs(
      "usage: runbatch FILE.cmd\n"
      "Runs a batch file written by Skeldon (for example site_ftpUpload.cmd). Programs named\n"
      "in it are found through $XDG_CONFIG_HOME/corvina/tools.conf (\"FTP = tnftp\"), then\n"
      "PATH.\n",
      to);
}

// A word after "-" is a switch unless a file of that name is there: runbatch knows only
// "--help" (and "-h"), which asks for the usage.
bool IsSwitch(const std::string& word) {
  return word.size() > 1 && word[0] == '-' && ::access(word.c_str(), F_OK) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && IsSwitch(argv[1]) &&
      (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    WriteUsage(stdout);
    return 0;
  }
  if (argc != 2 || IsSwitch(argv[1])) {
    if (argc == 2) std::fprintf(stderr, "runbatch: unknown switch %s\n", argv[1]);
    WriteUsage(stderr);
    return 2;
  }
  std::vector<std::string> toolErrors;
  const platform::ToolMap tools = platform::ToolMap::from_config(&toolErrors);
  for (const std::string& e : toolErrors) std::fprintf(stderr, "runbatch: skipped %s\n", e.c_str());
  platform::BatchConsole console;
  console.write = [](std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  };
  // Ctrl-C at a pause stops the batch; without a terminal the pause goes on at once.
  InstallStopHandler();
  console.pause = [] {
    return !gStopRequested && platform::wait_for_key(0) != 3 && !gStopRequested;
  };
  console.interrupted = [] { return gStopRequested.load(); };
  console.stop_fd = gStopPipe[0];
  const platform::BatchResult result = platform::run_batch(argv[1], tools, console);
  if (!result.error.empty()) std::fprintf(stderr, "runbatch: %s\n", result.error.c_str());
  if (result.stopped)
    std::fputs(gStopRequested ? "runbatch: broken off by Ctrl-C or a signal\n"
                              : "runbatch: stopped at a pause\n",
               stderr);
  return result.exit_code;
}
