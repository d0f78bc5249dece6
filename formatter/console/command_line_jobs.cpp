/*
 * Runs the console road once for a command line and returns its jobs' results together with the
 * road's exit code.
 */
#include "formatter/console/command_line_jobs.h"

#include <memory>

#include "formatter/common/messages.h"
#include "formatter/console/console_road.h"

namespace tavrel {

std::string TavrelUsageText(std::uint8_t language) {
  return std::string("Tavrel 0.99a\n") + MessageText(language, MessageId::kUsage);
}

TavrelRunResult RunTavrelCommandLine(const std::vector<std::string>& args,
                                     const TavrelEnvironment& env) {
  // The road of the program without a screen.
  std::unique_ptr<platform::Console> ownConsole;
  TavrelEnvironment roadEnv = env;
  // Without a console from the caller, one writing Windows-1252 is made here and lives until the
  // return.
  if (!roadEnv.Console) {
    ownConsole = std::make_unique<platform::Console>(platform::CodePage::cp1252);
    roadEnv.Console = ownConsole.get();
  }
  TavrelRunResult result;
  {
    ConsoleRoad road(args, roadEnv);
    road.Run();
    result = road.Jobs().Result();
    result.ExitCode = road.ExitCode();
  }
  roadEnv.Console->flush();
  return result;
}

}  // namespace tavrel
