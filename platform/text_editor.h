// The user's text editor as this desktop names it: VISUAL, then EDITOR, then the desktop's
// default application for plain text. An editor whose desktop entry says it runs in a terminal
// is started in the terminal emulator.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The editor's command, the file to edit to be added at its end: the program (a full path)
// first, then its own arguments. Empty when none of the three names a program that can run
// here (also a terminal editor when there is no terminal emulator).
std::vector<std::string> user_text_editor();

// The command (its program first) run in the desktop's terminal emulator, so that the user
// sees its output and answers it; empty when this desktop has none.
std::vector<std::string> in_terminal_emulator(std::vector<std::string> command);

// The program and arguments of a desktop entry's Exec line, its field codes (%f, %U, ...) left
// out and "%%" made "%".
std::vector<std::string> desktop_exec_words(std::string_view exec);

// A command as one line that split_command_line (process.h) reads back into the same words:
// a word with a blank or a double quote is quoted.
std::string join_command_line(const std::vector<std::string>& words);

}  // namespace platform
