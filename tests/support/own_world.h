// The test process's own world (own_world.cpp), and whether users other than its owner can reach
// a path: a clone in a private folder (made in `mktemp -d`) keeps its build from them.
#pragma once

#include <sys/stat.h>

#include <filesystem>

namespace corvina_test {

// The folder of this process's world (its home, PATH and XDG folders), open to every user;
// empty in a death test's child, which has none of its own.
std::filesystem::path OwnWorldFolder();

// The first folder on the way to `path` (`path` itself when it is a folder) that a user who is
// neither owner nor in the group may not pass; empty when there is none, or when `path` is not
// there.
inline std::filesystem::path FolderClosedToOthers(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::canonical(path, ec);
  if (ec) return {};
  std::filesystem::path way;
  for (const auto& part : real) {
    way /= part;
    struct stat info {};
    if (::stat(way.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
    if ((info.st_mode & S_IXOTH) == 0) return way;
  }
  return {};
}

}  // namespace corvina_test
