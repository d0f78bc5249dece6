// do: one file chore per call (see the README's usage text).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/drives.h"
#include "platform/shown_names.h"
#include "platform/system.h"
#include "tools/do/command_line.h"

// Fills the run's context from the real machine and hands every argument word to RunDoCommand,
// whose result becomes the exit status.
int main(int argc, char** argv) {
  platform::RealSystem system;
  do_tool::DoContext context;
  std::vector<char> cwd(4096);
  // While getcwd fails with ERANGE the buffer doubles from 4096 bytes, until it passes 1u << 20
  // bytes.
  while (!::getcwd(cwd.data(), cwd.size())) {
    // A folder deleted under the process has no name any more: the run says so.
    if (errno != ERANGE || cwd.size() > (1u << 20)) {
      // Any other failure, or a buffer past that bound, keeps the reason and leaves
      // CurrentDirectory empty.
      context.CurrentDirectoryError = std::strerror(errno);
      cwd.assign(1, '\0');
      break;
    }
    cwd.resize(cwd.size() * 2);
  }
  context.CurrentDirectory = cwd.data();
  // With PATH unset, PathVariable stays without a value.
  if (const char* path = std::getenv("PATH")) context.PathVariable = path;
  std::vector<std::string> badDrives;
  context.Drives = platform::system_drives(&badDrives);
  // Each mapping entry that system_drives rejected becomes a note naming it.
  for (const std::string& entry : badDrives)
    context.DriveNotes.push_back("CORVINA_DRIVES: \"" + platform::shown_name(entry) +
                                 "\" is not LETTER=/folder; left out");
  context.DiskSpace = [](const platform::Drive& d) { return platform::disk_space(d.root); };
  context.DriveReady = [](const platform::Drive& d) { return platform::drive_ready(d); };
  context.System = &system;
  std::vector<std::string> words(argv, argv + argc);
  int code = do_tool::RunDoCommand(words, context);
  std::fflush(stdout);
  return code;
}
