// After a compile run: the help compiler of the target (and its viewer) started through a
// batch file, SKTEMP.BAT, that the suite's batch runner runs; the compiler waits for it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "compiler/foundation/targets.h"

namespace skeldon {

struct CompilerRun;

// The batch text for a run started in currentDirectory; nothing when no help compiler is to
// be started (the run failed, "compile" is off, a picture is missing, or the target has no
// compiler line).
std::optional<std::string> SecondCompilerBatch(CompilerRun& run, std::string_view currentDirectory);

// Writes and runs the batch, reports a batch that failed, deletes it and ends the run: returns
// the process exit code (a stop for a failure before the launch ends the run as every stop does).
int StartSecondCompiler(CompilerRun& run);

}  // namespace skeldon
