#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/files.h"

extern char** environ;

namespace platform {

namespace {

void close_open(std::initializer_list<int> fds) {
  for (const int fd : fds)
    if (fd >= 0) ::close(fd);
}

}  // namespace

std::vector<std::string> split_command_line(std::string_view parameters) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false, quoted = false;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const char c = parameters[i];
    if (c == '"') {
      if (quoted && i + 1 < parameters.size() && parameters[i + 1] == '"') {
        word += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
      in_word = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

SpawnResult start_program(const std::string& program, const std::vector<std::string>& arguments,
                          bool keep_handle) {
  return start_program(program, arguments, SpawnOptions{}, keep_handle);
}

std::string find_on_path(std::string_view name) {
  const auto executable = [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
  };
  if (name.empty()) return {};
  if (name.find('/') != std::string_view::npos) {
    const std::string path(name);
    return executable(path) ? path : std::string();
  }
  const char* variable = std::getenv("PATH");
  const std::string_view folders = variable ? variable : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string_view::npos) end = folders.size();
    // An empty entry means the current directory, as the shells take it.
    const std::string folder(end > start ? folders.substr(start, end - start) : ".");
    const std::string path = folder + "/" + std::string(name);
    if (executable(path)) return path;
    start = end + 1;
  }
  return {};
}

namespace {

// What the new process does with its standard streams and folder before the program starts,
// in order: posix_spawn's file actions, or the steps a forked child takes.
struct ChildStep {
  enum Kind { kDup, kOpen, kChdir } kind;
  int fd = -1;         // kDup: the descriptor given as `target`
  int target = -1;     // the stream set
  const char* path{};  // kOpen, kChdir
  int flags = 0;       // kOpen
  mode_t mode = 0;     // kOpen
};

void add_spawn_steps(posix_spawn_file_actions_t& actions, const std::vector<ChildStep>& steps) {
  for (const ChildStep& step : steps) {
    if (step.kind == ChildStep::kDup)
      posix_spawn_file_actions_adddup2(&actions, step.fd, step.target);
    else if (step.kind == ChildStep::kOpen)
      posix_spawn_file_actions_addopen(&actions, step.target, step.path, step.flags, step.mode);
    else
      posix_spawn_file_actions_addchdir_np(&actions, step.path);
  }
}

// Tells the caller (through `report`) the errno of the step that failed, and ends the child.
[[noreturn]] void report_and_end(int report) {
  const int error = errno;
  [[maybe_unused]] const ssize_t n = ::write(report, &error, sizeof error);
  ::_exit(127);
}

// The forked child's way to the program, with calls a child of a threaded process may make:
// the errno of the step that failed, the child then ends.
[[noreturn]] void run_child(const std::vector<ChildStep>& steps, bool own_group, pid_t parent,
                            const char* path, char* const* argv, char* const* env,
                            const sigset_t& caller_mask, int report) {
  const auto fail = [report] { report_and_end(report); };
  // The caller's handlers would run in this copy of it: the program gets the defaults.
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction action {};
    if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler != SIG_IGN &&
        action.sa_handler != SIG_DFL) {
      action.sa_handler = SIG_DFL;
      action.sa_flags = 0;
      ::sigaction(signal, &action, nullptr);
    }
  }
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail();
  // The caller may have ended before the death signal was asked for: it would never come.
  if (::getppid() != parent) ::_exit(127);
  if (own_group && ::setpgid(0, 0) != 0) fail();
  for (const ChildStep& step : steps) {
    if (step.kind == ChildStep::kChdir) {
      if (::chdir(step.path) != 0) fail();
      continue;
    }
    int fd = step.fd;
    if (step.kind == ChildStep::kOpen) {
      fd = ::open(step.path, step.flags, step.mode);
      if (fd < 0) fail();
    }
    // A descriptor that already is the stream keeps it past exec as posix_spawn keeps it.
    if (fd == step.target ? ::fcntl(fd, F_SETFD, 0) != 0 : ::dup2(fd, step.target) < 0) fail();
    if (step.kind == ChildStep::kOpen && fd != step.target) ::close(fd);
  }
  ::pthread_sigmask(SIG_SETMASK, &caller_mask, nullptr);
  ::execve(path, argv, env);
  report_and_end(report);
}

// Starts the program in a forked child that ends with the caller (SpawnOptions::end_with_caller);
// posix_spawn has no way to ask for the parent-death signal. 0 or the errno of the failure.
int fork_program(pid_t& pid, const std::string& path, const std::vector<ChildStep>& steps,
                 bool own_group, char* const* argv, char* const* env) {
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return errno;
  // No signal reaches the child before its handlers are the defaults.
  sigset_t all, caller_mask;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &caller_mask);
  const pid_t parent = ::getpid();
  pid = ::fork();
  if (pid == 0)
    run_child(steps, own_group, parent, path.c_str(), argv, env, caller_mask, report[1]);
  const int fork_error = errno;
  ::pthread_sigmask(SIG_SETMASK, &caller_mask, nullptr);
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    return fork_error;
  }
  // The exec closes the reporting end: nothing read is a program started.
  int error = 0;
  ssize_t n;
  do {
    n = ::read(report[0], &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  if (n == static_cast<ssize_t>(sizeof error)) {
    ::waitpid(pid, nullptr, 0);
    return error != 0 ? error : ECHILD;
  }
  return 0;
}

}  // namespace

SpawnResult start_program(const std::string& program, const std::vector<std::string>& arguments,
                          const SpawnOptions& options, bool keep_handle) {
  SpawnResult result;
  if (program.empty()) {
    result.error = "no program named";
    return result;
  }
  const bool has_path = program.find_first_of("/\\") != std::string::npos ||
                        (program.size() >= 2 && program[1] == ':');
  const std::string path = has_path ? resolve_path(program) : program;

  std::vector<std::string> args;
  args.reserve(arguments.size() + 1);
  args.push_back(program);
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<ChildStep> steps;
  int pair[2] = {-1, -1};
  if (options.exchange) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
      result.error = program + ": " + std::strerror(errno);
      return result;
    }
    for (const int stream : {0, 1, 2}) steps.push_back({ChildStep::kDup, pair[1], stream});
  }
  // Close-on-exec, so that a program another thread starts meanwhile never holds a writing end
  // open and keeps the reader waiting.
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  if (options.capture) {
    if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
      result.error = program + ": " + std::strerror(errno);
      close_open({pair[0], pair[1], out_pipe[0], out_pipe[1]});
      return result;
    }
    steps.push_back({ChildStep::kOpen, -1, 0, "/dev/null", O_RDONLY, 0});
    steps.push_back({ChildStep::kDup, out_pipe[1], 1});
    steps.push_back({ChildStep::kDup, err_pipe[1], 2});
  }
  const std::string out =
      options.output_file.empty() ? std::string() : output_path(options.output_file);
  const std::string dir =
      options.working_directory.empty() ? std::string() : resolve_path(options.working_directory);
  if (!dir.empty()) steps.push_back({ChildStep::kChdir, -1, -1, dir.c_str()});
  if (!out.empty()) {
    steps.push_back({ChildStep::kOpen, -1, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600});
    steps.push_back({ChildStep::kDup, 1, 2});
  }
  // A relative program with a working directory is found from the caller's directory.
  const std::string spawned = has_path && !dir.empty() && !path.empty() && path[0] != '/'
                                  ? current_directory() + "/" + path
                                  : path;
  std::vector<std::string> environment = options.environment;
  std::vector<char*> envp;
  if (!environment.empty()) {
    const auto given = [&](std::string_view entry) {
      const std::size_t equals = entry.find('=');
      if (equals == std::string_view::npos) return false;
      const std::string_view name = entry.substr(0, equals + 1);
      return std::any_of(environment.begin(), environment.end(),
                         [&](const std::string& e) { return e.starts_with(name); });
    };
    for (char** e = environ; *e != nullptr; ++e)
      if (!given(*e)) envp.push_back(*e);
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
  char* const* env = envp.empty() ? environ : envp.data();
  pid_t pid = 0;
  int rc = 0;
  if (options.end_with_caller) {
    // The child must not search PATH: it is found here.
    const std::string found = has_path ? spawned : find_on_path(path);
    rc = found.empty()
             ? ENOENT
             : fork_program(pid, found, steps, options.own_process_group, argv.data(), env);
  } else {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    add_spawn_steps(actions, steps);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (options.own_process_group) {
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
      posix_spawnattr_setpgroup(&attributes, 0);
    }
    // glibc reports a failed exec (missing or not executable program) as the return value.
    rc = has_path ? posix_spawn(&pid, spawned.c_str(), &actions, &attributes, argv.data(), env)
                  : posix_spawnp(&pid, path.c_str(), &actions, &attributes, argv.data(), env);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  close_open({pair[1], out_pipe[1], err_pipe[1]});
  if (rc != 0) {
    close_open({pair[0], out_pipe[0], err_pipe[0]});
    result.error = program + ": " + std::strerror(rc);
    return result;
  }
  result.pid = pid;
  result.exchange = pair[0];
  result.output = out_pipe[0];
  result.errors = err_pipe[0];
  // Nothing waits for a program started this way; a reaper keeps it from staying a zombie.
  if (!keep_handle) release_program(pid);
  return result;
}

void release_program(int pid) {
  if (pid <= 0) return;
  try {
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the program still runs; only its exit status stays unread.
  }
}

bool program_ended(int pid, int* status) {
  if (pid <= 0) {
    if (status) *status = -1;
    return true;
  }
  int raw = 0;
  pid_t r;
  do {
    r = waitpid(pid, &raw, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return false;
  if (status) *status = r == pid && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return true;
}

int wait_program(int pid) {
  if (pid <= 0) return -1;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  if (r != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void end_program(int pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  wait_program(pid);
}

ProgramResult run_program_bounded(const std::vector<std::string>& argv, int timeout_ms,
                                  std::size_t output_limit) {
  ProgramResult result;
  if (argv.empty()) return result;
  SpawnOptions options;
  options.capture = true;
  // So that a program that does not end is stopped with its children.
  options.own_process_group = true;
  const SpawnResult started =
      start_program(argv[0], std::vector<std::string>(argv.begin() + 1, argv.end()), options, true);
  if (!started.ok()) return result;
  const pid_t pid = started.pid;
  // The program's end is watched beside its outputs: one that closes them and goes on
  // running is still bound by the time.
  const int ended_fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  pollfd fds[3] = {{started.output, POLLIN, 0}, {started.errors, POLLIN, 0}, {ended_fd, POLLIN, 0}};
  std::string* sinks[2] = {&result.output, &result.errors};
  bool stop = false;
  // Without the watch (an old kernel) the wait for the end is the blocking one below.
  while (!stop && (fds[0].fd >= 0 || fds[1].fd >= 0 || (timeout_ms > 0 && fds[2].fd >= 0))) {
    int wait_ms = -1;
    if (timeout_ms > 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        result.timed_out = true;
        result.stopped = argv[0] + " did not end within " + std::to_string(timeout_ms) + " ms";
        break;
      }
      wait_ms = static_cast<int>(left.count());
    }
    const int ready = poll(fds, 3, wait_ms);
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; i < 2 && ready > 0; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[65536];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        if (sinks[i]->size() + static_cast<std::size_t>(n) > output_limit) {
          result.stopped = argv[0] + " wrote more than " + std::to_string(output_limit) +
                           " bytes on its " + (i == 0 ? "output" : "error output");
          stop = true;
          break;
        }
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;
      }
    }
    // Ended: its outputs are read to their end (a child it left may keep them open, bound
    // by the time).
    if (ready > 0 && fds[2].fd >= 0 && fds[2].revents != 0) fds[2].fd = -1;
  }
  if (!result.stopped.empty()) ::kill(-pid, SIGKILL);
  close_open({started.output, started.errors, ended_fd});
  const int status = wait_program(pid);
  if (result.stopped.empty()) result.status = status;
  return result;
}

bool read_available_output(int& fd, std::string& into, std::size_t limit) {
  while (fd >= 0) {
    pollfd ready{fd, POLLIN, 0};
    const int r = poll(&ready, 1, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) return true;  // nothing more for now
    char buf[65536];
    const ssize_t n = r > 0 ? read(fd, buf, sizeof buf) : -1;
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      fd = -1;
      return false;
    }
    const std::size_t taken =
        std::min(static_cast<std::size_t>(n), limit - std::min(limit, into.size()));
    into.append(buf, taken);
  }
  return false;
}

void close_program_output(int& fd) {
  close_open({fd});
  fd = -1;
}

int run_program(const std::vector<std::string>& argv, std::string* output, std::string* error,
                std::size_t output_limit) {
  ProgramResult result = run_program_bounded(argv, 0, output_limit);
  if (output) output->append(result.output);
  if (error) *error = result.stopped;
  return result.status;
}

}  // namespace platform
