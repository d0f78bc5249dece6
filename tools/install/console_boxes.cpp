#include "tools/install/console_boxes.h"

#include "platform/shown_names.h"

namespace install_tool {

namespace {

// What a box says, escaped as every name shown on a terminal is: a control byte in a name it
// holds (an escape sequence, a C1 control) reaches the terminal as text.
std::string Heading(const std::string& caption) {
  return caption.empty() ? "" : platform::shown_name(caption) + ": ";
}

}  // namespace

bool ConsoleInstallerBoxes::Ask(const std::string& caption, const std::string& text) {
  std::fprintf(out_, "%s%s [y/n]", Heading(caption).c_str(), platform::shown_text(text).c_str());
  if (!terminal_) {
    std::fprintf(out_, " -> n (no terminal to answer)\n");
    std::fflush(out_);
    return false;
  }
  for (int tries = 0; tries < 3; ++tries) {
    std::fflush(out_);
    char line[256];
    if (!std::fgets(line, sizeof line, answers_)) break;
    char c = line[0];
    if (c == 'y' || c == 'Y' || c == 'j' || c == 'J') return true;
    if (c == 'n' || c == 'N') return false;
    std::fprintf(out_, " [y/n]");
  }
  std::fprintf(out_, "\n");
  return false;
}

void ConsoleInstallerBoxes::Tell(const std::string& caption, const std::string& text) {
  std::fprintf(out_, "%s%s\n", Heading(caption).c_str(), platform::shown_text(text).c_str());
  std::fflush(out_);
}

}  // namespace install_tool
