#include "formatter/console/terminal_run.h"

#include <signal.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/files.h"
#include "platform/text_editor.h"

namespace tavrel {

namespace {

namespace fs = std::filesystem;

// Run by /bin/sh in the terminal with the folder, then the command: the terminal shows what the
// command says, and a copy goes to the folder; the status is put in place once the copy is
// whole. The command's messages are in UTF-8, as the terminal and the box show them.
constexpr const char* kWrapper =
    "folder=$1; shift; echo $$ > \"$folder/pid\"\n"
    "{ CORVINA_CONSOLE=utf8 \"$@\"; echo $? > \"$folder/status.part\"; } 2>&1"
    " | tee \"$folder/messages\"\n"
    "mv \"$folder/status.part\" \"$folder/status\"\n";

std::string FileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The number a file of the folder holds; -1 when it is not there (yet) or holds none.
int NumberIn(const fs::path& file) {
  const std::string text = FileText(file);
  if (text.empty()) return -1;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  return end != text.c_str() && value >= 0 ? static_cast<int>(value) : -1;
}

// Whether the process is there, ours or not (one that took its id since counts as there).
bool ProcessExists(int pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

std::vector<std::string> TerminalRunCommand(const std::vector<std::string>& command,
                                            TerminalRun& run) {
  std::string folder = platform::temp_directory() + "/tavrel-terminal-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) return {};
  std::vector<std::string> wrapped{"/bin/sh", "-c", kWrapper, "tavrel-terminal", folder};
  wrapped.insert(wrapped.end(), command.begin(), command.end());
  std::vector<std::string> inTerminal = platform::in_terminal_emulator(std::move(wrapped));
  if (inTerminal.empty()) {
    std::error_code ec;
    fs::remove_all(folder, ec);
    return {};
  }
  run = TerminalRun{};
  run.Folder = folder;
  return inTerminal;
}

TerminalRunState PollTerminalRun(TerminalRun& run, bool emulatorEnded, int* status,
                                 std::string* messages) {
  const fs::path folder(run.Folder);
  const int ended = NumberIn(folder / "status");
  TerminalRunState state = TerminalRunState::kRunning;
  if (ended >= 0) {
    *status = ended;
    *messages = FileText(folder / "messages");
    state = TerminalRunState::kEnded;
  } else if (emulatorEnded) {
    // An emulator that hands the command to a terminal server has ended before it; the command
    // lives on while its shell does.
    const int shell = NumberIn(folder / "pid");
    if (!run.EmulatorEndSeen) {
      run.EmulatorEndSeen = true;
      run.EmulatorEnded = std::chrono::steady_clock::now();
    }
    if (shell > 0 ? !ProcessExists(shell)
                  : std::chrono::steady_clock::now() - run.EmulatorEnded > kTerminalStartLimit)
      state = TerminalRunState::kLost;
    // Its status may have come between the two looks.
    if (state == TerminalRunState::kLost && NumberIn(folder / "status") >= 0)
      return PollTerminalRun(run, emulatorEnded, status, messages);
  }
  if (state != TerminalRunState::kRunning) RemoveTerminalRun(run);
  return state;
}

void RemoveTerminalRun(TerminalRun& run) {
  if (run.Folder.empty()) return;
  std::error_code ec;
  fs::remove_all(run.Folder, ec);
  run.Folder.clear();
}

}  // namespace tavrel
