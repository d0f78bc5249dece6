// Runs one test of this very test binary in a fresh process and hands back what it answered:
// for a piece that needs a process of its own (a mount namespace) in a binary that runs a Qt
// application, whose threads a forked child does not have, so the child must do no Qt work.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/process.h"

namespace corvina_test {

// The variable that names the file a fresh run writes its answer to.
inline constexpr char kFreshAnswerVariable[] = "CORVINA_FRESH_ANSWER";

// In the fresh run: the value of a variable its caller set ("" when unset).
inline std::string FreshVariable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// In the fresh run: writes the answer its caller reads; false when this process is no fresh run.
inline bool WriteFreshAnswer(const std::string& answer) {
  const std::string path = FreshVariable(kFreshAnswerVariable);
  if (path.empty()) return false;
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written =
      ::write(fd, answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
  return ::close(fd) == 0 && written;
}

// Runs the test `test` ("Suite.Name", also a DISABLED_ one) of this binary alone in a new
// process with `variables` set, and returns what it wrote with WriteFreshAnswer. A run that
// fails, or still runs after `seconds` (it is then killed), gives a text starting "fresh run:"
// with its output. Only process calls: safe in a child forked from a Qt application.
inline std::string AnswerOfFreshRun(
    const std::string& test, const std::vector<std::pair<std::string, std::string>>& variables,
    int seconds = 120) {
  std::error_code ec;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (ec) return "fresh run: this binary is not found";
  std::string answer_file = (std::filesystem::temp_directory_path() / "fresh-XXXXXX").string();
  const int fd = ::mkstemp(answer_file.data());
  if (fd < 0) return "fresh run: no answer file";
  ::close(fd);
  for (const auto& [name, value] : variables) ::setenv(name.c_str(), value.c_str(), 1);
  ::setenv(kFreshAnswerVariable, answer_file.c_str(), 1);
  const platform::ProgramResult run = platform::run_program_bounded(
      {self, "--gtest_filter=" + test, "--gtest_also_run_disabled_tests"}, seconds * 1000);
  std::string answer;
  if (run.status != 0) {
    answer = "fresh run: status " + std::to_string(run.status) +
             (run.timed_out ? " (killed after " + std::to_string(seconds) + " s)" : "") + "\n" +
             run.output + run.errors;
  } else {
    char buffer[4096];
    const int in = ::open(answer_file.c_str(), O_RDONLY | O_CLOEXEC);
    for (ssize_t n; in >= 0 && (n = ::read(in, buffer, sizeof buffer)) > 0;)
      answer.append(buffer, n);
    if (in >= 0) ::close(in);
  }
  ::unlink(answer_file.c_str());
  return answer;
}

}  // namespace corvina_test
