// Well-known folders: the temporary folder, the program's folder and the current one.
#include "platform/files.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace platform {

// The first of TMPDIR, TEMP, TMP that is set and not empty wins, with trailing slashes cut but a
// lone "/" kept; otherwise /tmp.
std::string temp_directory() {
  for (const char* var : {"TMPDIR", "TEMP", "TMP"}) {
    const char* v = std::getenv(var);
    if (v && *v) {
      std::string s = v;
      while (s.size() > 1 && s.back() == '/') s.pop_back();
      return s;
    }
  }
  return "/tmp";
}

std::string program_directory() {
  char buf[PATH_MAX];
  // One byte is held back from the buffer. A failed or empty read gives ".", and an executable at
  // the root gives "/".
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string exe(buf, static_cast<std::size_t>(n));
  std::size_t slash = exe.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : exe.substr(0, slash);
}

std::string current_directory() {
  std::vector<char> buf(PATH_MAX);
  for (;;) {
    if (::getcwd(buf.data(), buf.size())) return buf.data();
    // Only ERANGE means the buffer was short, so it doubles until the path fits; any other failure
    // gives ".".
    if (errno != ERANGE) return ".";
    buf.resize(buf.size() * 2);
  }
}

}  // namespace platform
