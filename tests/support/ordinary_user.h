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

#include "tests/support/child_answer.h"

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
  return AnswerOfChild([&]() -> std::string {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
      ::_exit(3);
    return body();
  });
}

}  // namespace corvina_test
