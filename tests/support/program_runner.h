// Runs another program from a test: in a folder, with no input, its output to a file; with a
// file size limit for a full disk, or killed at a chosen write.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace corvina_test {

// Starts the program in a child as RunProgramIn describes; the child's number, -1 when fork
// failed. A file size limit (bytes, 0 none) stands in for a full disk: writes past it fail.
inline pid_t StartProgramIn(const std::string& folder, const std::vector<std::string>& argv,
                            const std::string& log = "", const std::string& home = "",
                            std::uint64_t fileSizeLimit = 0) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (fileSizeLimit > 0) {
    ::signal(SIGXFSZ, SIG_IGN);  // stays ignored in the program: its writes fail instead
    const rlimit limit{fileSizeLimit, fileSizeLimit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  const int in = ::open("/dev/null", O_RDONLY);
  const int out = log.empty() ? ::open("/dev/null", O_WRONLY)
                              : ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || (!folder.empty() && ::chdir(folder.c_str()) != 0)) ::_exit(127);
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(out, 2);
  if (!home.empty()) ::setenv("HOME", home.c_str(), 1);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  ::_exit(127);
}

// The exit code, or -1 when the program could not be started or did not end by itself (-2 - the
// signal when a signal ended it). An empty folder keeps the current one, an empty log throws
// the output away, an empty home keeps HOME.
inline int RunProgramIn(const std::string& folder, const std::vector<std::string>& argv,
                        const std::string& log = "", const std::string& home = "",
                        std::uint64_t fileSizeLimit = 0) {
  const pid_t pid = StartProgramIn(folder, argv, log, home, fileSizeLimit);
  if (pid < 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  if (WIFSIGNALED(status)) return -2 - WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the program and kills it (SIGKILL, or the signal given) when the file system reports the
// first event of the kind given (IN_MODIFY: a write; IN_CLOSE_WRITE: closed after writing;
// IN_MOVED_TO: renamed into place) in the folder `watched` for a name that holds `part`; a program
// that ends earlier is not killed. (Events of one kind are counted no further: the kernel merges a
// write with the one before while neither has been read.)
enum class KillOutcome { killed, ended, no_watch };
inline KillOutcome RunProgramKilledAt(const std::string& folder,
                                      const std::vector<std::string>& argv,
                                      const std::string& watched, const std::string& part,
                                      std::uint32_t event, const std::string& log = "",
                                      int signal = SIGKILL) {
  const int events = ::inotify_init1(IN_CLOEXEC);
  if (events < 0 || ::inotify_add_watch(events, watched.c_str(), event) < 0) {
    if (events >= 0) ::close(events);
    return KillOutcome::no_watch;
  }
  const pid_t pid = StartProgramIn(folder, argv, log);
  const int ended = pid > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)) : -1;
  bool killed = false;
  alignas(inotify_event) char buffer[4096];
  while (ended >= 0 && !killed) {
    pollfd waits[2] = {{events, POLLIN, 0}, {ended, POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0) break;
    // Events are taken first: a program that ended meanwhile may have left one unread.
    if (!waits[0].revents) break;  // the program ended by itself
    const ssize_t n = ::read(events, buffer, sizeof buffer);
    for (ssize_t at = 0; at < n && !killed;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      if (e->len > 0 && std::string(e->name).find(part) != std::string::npos) {
        pollfd exited{ended, POLLIN, 0};
        if (::poll(&exited, 1, 0) == 1) break;  // too late: it has ended already
        killed = ::kill(pid, signal) == 0;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
    if (!killed && n > 0) {
      pollfd exited{ended, POLLIN, 0};
      if (::poll(&exited, 1, 0) == 1) break;
    }
  }
  if (pid > 0) ::waitpid(pid, nullptr, 0);
  if (ended >= 0) ::close(ended);
  ::close(events);
  return killed ? KillOutcome::killed : KillOutcome::ended;
}

}  // namespace corvina_test
