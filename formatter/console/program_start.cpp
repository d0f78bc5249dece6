/*
 * Reads a run's settings from the process environment and its standard output, decides whether a
 * run needs the windowed program, and replaces this process with it, giving back the reason when
 * execv fails.
 */
#include "formatter/console/program_start.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/display.h"
#include "platform/files.h"
#include "platform/shown_names.h"

namespace tavrel {

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

}  // namespace

TavrelEnvironment ProgramEnvironment() {
  TavrelEnvironment env;
  env.ProgramDirectory = Environment(kProgramDirectoryVariable);
  // An unset or empty program-folder variable falls back to the platform's own program folder.
  if (env.ProgramDirectory.empty()) env.ProgramDirectory = platform::program_directory();
  env.DefaultPrinter = Environment("PRINTER");
  // PRINTER comes first; LPDEST is read only when PRINTER is unset or empty.
  if (env.DefaultPrinter.empty()) env.DefaultPrinter = Environment("LPDEST");
  env.ShowProgress = ::isatty(1) != 0;
  return env;
}

bool NeedsWindowProgram() {
  const bool headless = platform::prepare_display();
  return !headless || !Environment(kSnapshotVariable).empty();
}

std::string StartWindowProgram(char** argv) {
  const std::string path = platform::program_directory() + "/" + kWindowProgramName;
  argv[0] = const_cast<char*>(path.c_str());
  ::execv(path.c_str(), argv);
  // errno is saved at once, before building the message can change it.
  const int error = errno;
  return platform::shown_code_page_name(path) + ": " + std::strerror(error);
}

}  // namespace tavrel
