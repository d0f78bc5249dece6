// Runs a piece of a test as a user without the superuser's rights. Under root (as the suite
// runs in CI) it is a forked child that drops to "nobody", so a permission the test sets is
// really checked; as any other user it runs in place. The folders the piece works in are
// handed to that user first.
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace corvina_test {

constexpr uid_t kNobody = 65534;

// What `body` returns (a text for the test to check), or a text starting "child:" when the
// child could not run it.
inline std::string AsOrdinaryUser(const std::vector<std::filesystem::path>& folders,
                                  const std::function<std::string()>& body) {
  if (::geteuid() != 0) return body();
  for (const auto& folder : folders) {
    std::error_code ec;
    if (::lchown(folder.c_str(), kNobody, kNobody) != 0) return "child: cannot hand over";
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ec))
      if (::lchown(e.path().c_str(), kNobody, kNobody) != 0) return "child: cannot hand over";
  }
  int pipe[2];
  if (::pipe(pipe) != 0) return "child: no pipe";
  const pid_t child = ::fork();
  if (child < 0) return "child: no fork";
  if (child == 0) {
    ::close(pipe[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
      ::_exit(3);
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
