// Tavrel, the formatter. "DOC /F" formats the document and ends, "DOC /P" prints it and ends;
// without a screen they run here, on the console, and the exit code tells how the job went. A
// run that shows a window goes on in the windowed program.
#include <exception>
#include <string>
#include <vector>

#include "formatter/console/command_line.h"
#include "formatter/console/console_road.h"
#include "formatter/console/program_start.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  platform::Console console(platform::CodePage::cp1252);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(tavrel::ArgumentText(argv[i]));
  // The usage is a console answer, with or without a screen.
  const bool usage = tavrel::AsksForUsage(tavrel::ParseStartCommandLine(args, {}));
  if (!usage && tavrel::NeedsWindowProgram()) {
    const std::string why = tavrel::StartWindowProgram(argv);
    console.write_line("Tavrel: " + why, platform::ConsoleStream::err);
    return tavrel::kExitNotStarted;
  }
  tavrel::TavrelEnvironment env = tavrel::ProgramEnvironment();
  env.Console = &console;
  try {
    tavrel::ConsoleRoad road(args, env);
    road.Run();
    const int code = road.ExitCode();
    console.flush();
    return code;
  } catch (const std::exception& e) {
    console.write_line(std::string("Tavrel: ") + e.what(), platform::ConsoleStream::err);
    return tavrel::kExitNotStarted;
  }
}
