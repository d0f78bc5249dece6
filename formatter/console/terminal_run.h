// A program run in the desktop's terminal emulator, so that the user watches it and answers its
// key waits, whose end, exit code and messages still come back: the emulator's own end tells
// none of them (it ends with a code of its own, shows the output on its screen, and one that
// hands the command to a terminal server ends at once).
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace tavrel {

struct TerminalRun {
  // A private folder the command in the terminal writes into: "pid" when it starts, "messages"
  // as it goes (a copy of what the terminal shows), then "status", its exit code.
  std::string Folder;
  // When the emulator was seen to end while the command had not said that it started.
  std::chrono::steady_clock::time_point EmulatorEnded{};
  bool EmulatorEndSeen = false;
};

// How long a command may take to start in the terminal after the emulator's own end.
inline constexpr std::chrono::seconds kTerminalStartLimit{30};

// The command to start in place of `command` (its program first): the desktop's terminal
// emulator running it; *run gets its folder. Empty when this desktop has no terminal emulator
// or no folder can be made.
std::vector<std::string> TerminalRunCommand(const std::vector<std::string>& command,
                                            TerminalRun& run);

enum class TerminalRunState { kRunning, kEnded, kLost };

// Where the run is, the emulator's end given: kEnded with *status and *messages (UTF-8) once
// the command has ended; kLost when it ended without saying so (the terminal was closed) or
// never started. The folder is removed when the run is over.
TerminalRunState PollTerminalRun(TerminalRun& run, bool emulatorEnded, int* status,
                                 std::string* messages);

// Removes the run's folder (a run still going writes no more where anyone reads).
void RemoveTerminalRun(TerminalRun& run);

}  // namespace tavrel
