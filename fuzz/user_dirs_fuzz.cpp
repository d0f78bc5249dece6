// Arbitrary bytes as the user's user-dirs.dirs: the shell folders read from it are absolute,
// the desktop folder among them, and the others stand where the XDG variables put them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/shell.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string home = fuzz_support::MakeTempFolder("user-dirs-fuzz");
  if (size > 16 * 1024) return 0;
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  ::unsetenv("XDG_DATA_HOME");
  std::filesystem::create_directories(home + "/config");
  fuzz_support::WriteBytes(home + "/config/user-dirs.dirs",
                           std::string(reinterpret_cast<const char*>(data), size));
  const platform::ShellFolders f = platform::shell_folders();
  if (f.desktop.empty() || f.desktop[0] != '/') std::abort();
  if (f.config_home != home + "/config" || f.data_home != home + "/.local/share") std::abort();
  if (f.programs != f.data_home + "/applications" || f.start_menu != f.programs) std::abort();
  return 0;
}
