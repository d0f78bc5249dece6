// The lines of the small batch files the runner reads, as the Windows command interpreter splits
// them: a text into its lines, a command line into its words, an echo line into its text and its
// redirection. Whatever the interpreter would run or redirect besides is refused as a LineError.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::batch {

// A command word as the interpreter compares it: without letter case.
std::string Upper(std::string_view text);

// A program name without its folder ("/" or "\\").
std::string BareProgramName(std::string_view name);

// The text without the blanks and tabs around it.
std::string Trim(std::string_view text);

// The lines of a batch or script, without their line ends (CR LF or LF).
std::vector<std::string> Lines(const std::string& text);

// A failure of a line: the runner stops there.
struct LineError {
  std::string reason;
};

// The words of a command line as the interpreter splits them: blanks separate, double quotes
// group, "^" outside quotes takes the next character as it is, "%%" is one "%". Characters
// that would make the interpreter run or redirect something else are refused.
std::vector<std::string> Words(std::string_view text);

struct EchoLine {
  std::string text;
  std::string file;  // empty: to the console
  bool append = false;
};

// An echo line: the text as the interpreter prints it (quotes stay), and its redirection.
EchoLine ParseEcho(std::string_view rest);

}  // namespace platform::batch
