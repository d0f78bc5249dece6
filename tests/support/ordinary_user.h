// Runs a piece of a test as a user without the superuser's rights. Under root (as the suite
// runs in CI) it is a forked child that drops to "nobody", so a permission the test sets is
// really checked; as any other user it runs in place. The folders the piece works in are
// handed to that user first, and a program of the build it starts is one that user can reach.
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/child_answer.h"
#include "tests/support/own_world.h"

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

// The program for "nobody" to start: `program` itself as any other user or where others reach it
// and the files beside it that it reads (`besides`, names in its folder, left out when the build
// has none); else, under root, a copy of them in a folder of this test's own world. A build in a
// folder closed to others (a clone made in `mktemp -d`) is out of that user's reach. Throws,
// which fails the test at once, when no copy can be made either.
inline std::string ProgramForOrdinaryUser(const std::string& program,
                                          const std::vector<std::string>& besides = {}) {
  namespace fs = std::filesystem;
  if (::geteuid() != 0) return program;
  const fs::path from = fs::path(program).parent_path();
  std::vector<std::string> names = {fs::path(program).filename().string()};
  for (const std::string& name : besides)
    if (fs::exists(from / name)) names.push_back(name);
  const fs::path closed = FolderClosedToOthers(from);
  bool open = closed.empty();
  for (const std::string& name : names) {
    struct stat info {};
    const mode_t wanted = name == names.front() ? S_IROTH | S_IXOTH : S_IROTH;
    open = open && ::stat((from / name).c_str(), &info) == 0 && (info.st_mode & wanted) == wanted;
  }
  if (open) return program;

  std::string why;
  const fs::path world = OwnWorldFolder();
  if (world.empty()) why = "this process has no world of its own";
  // One folder for each folder of programs, so that the files beside a program stay beside it.
  const fs::path to =
      world / "programs-for-others" / std::to_string(std::hash<std::string>{}(from.string()));
  std::error_code ec;
  if (why.empty()) fs::create_directories(to, ec);
  for (const std::string& name : names)
    if (why.empty() && !ec)
      fs::copy_file(from / name, to / name, fs::copy_options::skip_existing, ec);
  if (ec) why = ec.message();
  if (why.empty()) {
    ::chmod(to.parent_path().c_str(), 0755);
    ::chmod(to.c_str(), 0755);
    for (const std::string& name : names) ::chmod((to / name).c_str(), 0755);
    const fs::path closedToo = FolderClosedToOthers(to);
    if (closedToo.empty()) return (to / names.front()).string();
    why = "the copy in " + to.string() + " is closed to others as well, at " + closedToo.string();
  }
  throw std::runtime_error("the user \"nobody\" cannot run " + program +
                           (closed.empty()
                                ? " (its file or one beside it is closed to other users)"
                                : ", as other users may not pass the folder " + closed.string() +
                                      " (chmod o+x " + closed.string() + " opens it)") +
                           ", and no copy of it could be made for that user: " + why);
}

}  // namespace corvina_test
