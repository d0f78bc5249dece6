// Starting other programs, in place of the shell's "open" verb and CreateProcess: always
// posix_spawn (or fork and exec, where the program must end with the caller) with an argument
// vector, never through a shell, so that no blank, quote or semicolon in a name or parameter
// is ever interpreted.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct SpawnResult {
  int pid = 0;        // the started process (0 when not started)
  int exchange = -1;  // the caller's end of the program's standard streams (see SpawnOptions)
  int output = -1;    // the reading ends of its standard output and error (SpawnOptions::capture)
  int errors = -1;
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};

// Splits a parameter text as a Windows command line would: blanks separate, double quotes
// group (and are dropped); "" inside quotes is one double quote.
std::vector<std::string> split_command_line(std::string_view parameters);

// Starts program with the given arguments (argv[0] is the program name) and does not wait.
// A name without a separator is searched on PATH; a name with "\" or a drive prefix is
// mapped through the file API first. The child is reaped in the background unless
// keep_handle is set; then the caller waits with wait_program.
SpawnResult start_program(const std::string& program, const std::vector<std::string>& arguments,
                          bool keep_handle = false);

// Where a started program runs and what its standard streams are; empty fields keep the
// caller's.
struct SpawnOptions {
  std::string working_directory;
  std::string output_file;  // standard output and error, created with mode 0600
  // Standard input, output and error are one local stream socket whose other end the caller
  // gets (SpawnResult::exchange): what the program reads never touches the disk, and the
  // program sees its input end and its output fail when the caller goes.
  bool exchange = false;
  // Instead: standard input reads nothing, standard output and error are two pipes whose
  // reading ends the caller gets (SpawnResult::output, SpawnResult::errors).
  bool capture = false;
  // The program leads a process group of its own, so that it can be stopped with its children.
  bool own_process_group = false;
  // The program is killed when the caller ends, however it ends (a SIGKILL included), so that
  // it never runs on alone: the kernel's parent-death signal. It reaches the program when the
  // thread that started it ends, so that thread must wait for the program.
  bool end_with_caller = false;
  // "NAME=value" entries the program gets over the caller's environment.
  std::vector<std::string> environment;
};
SpawnResult start_program(const std::string& program, const std::vector<std::string>& arguments,
                          const SpawnOptions& options, bool keep_handle);

// The full path of an executable file named `name` in a folder of PATH (or name itself when it
// holds a "/" and is executable); empty when there is none.
std::string find_on_path(std::string_view name);

// Waits for a process started with keep_handle; its exit status, or -1 when it did not exit
// normally or cannot be waited for.
int wait_program(int pid);

// Ends a process started with keep_handle (SIGTERM) and waits for it.
void end_program(int pid);

// Whether a process started with keep_handle has ended, without waiting; when it has, *status
// is its exit status (-1 when it did not exit normally) and the process is gone.
bool program_ended(int pid, int* status);

// Hands a process started with keep_handle to the background reaper: nothing waits for it.
void release_program(int pid);

// What a program may print on each of its outputs before it is stopped: its output is kept
// in memory, and a program that writes without end must not fill it.
inline constexpr std::size_t kProgramOutputLimit = std::size_t{64} << 20;

// Appends to `into` what a reading end of a started program's output (SpawnResult::output or
// errors) holds now, without waiting; beyond `limit` bytes in all the rest is read and dropped.
// False once the program has closed it: the end is then closed and `fd` set to -1.
bool read_available_output(int& fd, std::string& into, std::size_t limit = kProgramOutputLimit);

// Closes such a reading end (nothing when it is -1) and sets it to -1.
void close_program_output(int& fd);

// Runs a program (looked up on PATH) with the arguments, never through a shell; returns its
// exit status, or -1 when it could not be started or was stopped for writing more than
// output_limit bytes on an output (*error then says so). Its standard output is collected into
// *output when given.
int run_program(const std::vector<std::string>& argv, std::string* output = nullptr,
                std::string* error = nullptr, std::size_t output_limit = kProgramOutputLimit);

struct ProgramResult {
  int status = -1;  // the exit status; -1 when it could not be started, was killed or stopped
  bool timed_out = false;
  std::string output;   // standard output
  std::string errors;   // standard error
  std::string stopped;  // why the program was stopped before its end (empty: it was not)
};

// run_program with both outputs kept; a program still running after timeout_ms (0: no
// bound), also one that has closed its outputs, is killed with its children, as is one that
// writes more than output_limit bytes on an output.
ProgramResult run_program_bounded(const std::vector<std::string>& argv, int timeout_ms,
                                  std::size_t output_limit = kProgramOutputLimit);

}  // namespace platform
