// Runs a piece of a test in a forked child and hands back the text it returns, for pieces that
// change what a process cannot change back (its user, its mounts).
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace corvina_test {

// What `body` returns in the child, or a text starting "child:" when the child could not run
// it or ended otherwise.
inline std::string AnswerOfChild(const std::function<std::string()>& body) {
  int pipe[2];
  // Close-on-exec: a program the child starts must not keep the answer open after its end.
  if (::pipe2(pipe, O_CLOEXEC) != 0) return "child: no pipe";
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return "child: no fork";
  if (child == 0) {
    ::close(pipe[0]);
    const std::string answer = body();
    const bool written =
        ::write(pipe[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
    ::_exit(written ? 0 : 4);
  }
  ::close(pipe[1]);
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, n);
  ::close(pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "child: ended with status " + std::to_string(status);
  return answer;
}

}  // namespace corvina_test
