// How the tavrel command starts: the environment a run takes from the process, and the choice
// between the console road and the windowed program. A run that shows no window (no screen, no
// snapshot of the window asked for) stays in this program, which links no window library; any
// other is handed to the windowed program beside it.
#pragma once

#include <string>

#include "formatter/console/command_line_jobs.h"

namespace tavrel {

// The windowed program, in the folder of the tavrel program.
inline constexpr const char* kWindowProgramName = "tavrel-window";
// A picture of the window as the job left it is saved there (the demo, bug reports).
inline constexpr const char* kSnapshotVariable = "TAVREL_SNAPSHOT";

// The program folder, the printer and the progress line as the process's variables and
// standard output give them.
TavrelEnvironment ProgramEnvironment();

// Whether the run needs the windowed program: a screen to show the window on, or a snapshot of
// it. Without a screen the windows' platform is set to the offscreen one, for the windowed
// program and for what the run starts.
bool NeedsWindowProgram();

// Replaces this process with the windowed program, given the same arguments; returns only when
// it cannot be started, with the reason.
std::string StartWindowProgram(char** argv);

}  // namespace tavrel
