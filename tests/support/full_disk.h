// Runs a piece of a test on a file system that is really full: a small tmpfs mounted in a mount
// namespace of a forked child, so nothing outside the child sees it. Root mounts it in a new
// mount namespace; any other user in a user namespace of its own, where the system allows those.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/child_answer.h"

namespace corvina_test {

namespace full_disk_detail {

inline bool WriteText(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return ::close(fd) == 0 && ok;
}

// In the child: a mount namespace of its own (and a user namespace for a user other than
// root) with a tmpfs of `bytes` at `folder`. False when the system refuses it.
inline bool MountSmallDisk(const std::string& folder, std::size_t bytes,
                           const std::string& more_options) {
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (uid == 0) {
    if (::unshare(CLONE_NEWNS) != 0) return false;
  } else {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    // The same user inside as outside, so that files keep their owner.
    if (!WriteText("/proc/self/setgroups", "deny") ||
        !WriteText("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
        !WriteText("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
      return false;
  }
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0777" + more_options;
  return ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

}  // namespace full_disk_detail

// The text `body` returns, run in a child in which `folder` (made if missing) is a tmpfs of
// `bytes` (and the tmpfs options `more_options`, each after a comma); "no mount" when the system
// allows no such file system to this user (the test then skips), or a text starting "child:" when
// the child failed otherwise.
inline std::string OnSmallDisk(const std::filesystem::path& folder, std::size_t bytes,
                               const std::function<std::string()>& body,
                               const std::string& more_options = "") {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return AnswerOfChild([&]() -> std::string {
    return full_disk_detail::MountSmallDisk(folder.string(), bytes, more_options) ? body()
                                                                                  : "no mount";
  });
}

// Takes whatever room the disk has left with a file of that name.
inline void FillDisk(const std::filesystem::path& filler) {
  const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  const std::string block(4096, 'f');
  while (::write(fd, block.data(), block.size()) > 0) {}
  while (::write(fd, block.data(), 1) > 0) {}
  ::close(fd);
}

// Makes an empty file of that name; false when the disk has no room for one more file.
inline bool TouchFile(const std::filesystem::path& name) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  return fd >= 0 && ::close(fd) == 0;
}

}  // namespace corvina_test
