// The reporter: every line Skeldon shows (progress, messages, source errors, usage text, fatal
// stops) passes through one TConsoleReporter, which also copies messages and errors to the
// optional "/MESSAGES:" and "/ERRORS:" files and ends the run with its exit code.
#pragma once

#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/foundation/messages.h"
#include "compiler/foundation/targets.h"
#include "platform/console.h"
#include "platform/files.h"

namespace skeldon {

struct FoundationRun;

// The codes the process returns. A stop for a cause names that cause's code only once the run
// has completed (RunCompleted); before that every stop returns RunFailed (CompletedOrFailed).
enum class ExitCode : int {
  Success = 0,
  IniFileFaulty = 1,          // ini settings missing, wrong or clashing
  RunFailed = 2,              // the run did not complete, or a failure without a code of its own
  InputFailed = 11,           // a source, ini or SKJ file or a command-line word is unusable
  OutputFileFailed = 12,      // a target file could not be created
  LogFileFailed = 13,         // the "/MESSAGES:" or "/ERRORS:" file could not be created
  HelpFileNameWrong = 21,     // the panel ID or help table file name of the ini file
  UploadServerMissing = 22,   // the SKJ file lacks the upload server
  SourceStructureWrong = 31,  // headings, tables, dot commands or index expressions
  IndexFault = 33,            // a fault of the program in the index
  UserBreak = 98,             // Ctrl+C
  SourceNotCompilable = 99,   // no free internal characters, or a source name without extension
};

constexpr int ProcessExitCode(ExitCode code) { return static_cast<int>(code); }

// The code a run that stops for a cause returns: the cause's code once the run has completed,
// RunFailed before.
ExitCode CompletedOrFailed(const FoundationRun& run, ExitCode causeCode);

// What a file a log is refused over is to the run: a file it reads, one it writes, or a picture
// the project names (read or copied by one target or another).
enum class TLogClash { Read, Written, Picture };

// Every orderly stop of a run throws this; only main() turns it into the process exit code.
class TerminateRun : public std::exception {
 public:
  explicit TerminateRun(skeldon::ExitCode code) : ExitCode(ProcessExitCode(code)) {}
  const char* what() const noexcept override { return "Skeldon run terminated"; }
  int ExitCode;  // what the process returns
};

// Where the reporter's console text goes and where it waits for a key. Text is passed as the
// bytes the system holds (German texts in code page 850); the terminal console converts them.
class TReporterConsole {
 public:
  virtual ~TReporterConsole() = default;
  virtual void Write(std::string_view bytes) = 0;
  virtual void WaitForKey() = 0;
  // The errno of a console write that failed (its output on a full disk), 0 when none did,
  // and the name of the file the output goes to.
  virtual int OutputError() { return 0; }
  virtual std::string OutputName() { return "stdout"; }
  // Text for the error stream, where it is seen when the ordinary output could not be written.
  virtual void WriteError(std::string_view bytes) { Write(bytes); }
};

// The process console: code page 850 to UTF-8 on a UTF-8 terminal, no key wait without a terminal.
std::unique_ptr<TReporterConsole> MakeTerminalConsole();
// The same over a given platform console (tests give one with a sink and a chosen conversion).
std::unique_ptr<TReporterConsole> MakePlatformConsole(platform::Console console);

// A console that keeps everything written and counts key waits; used by tests and tools.
class TCapturingConsole : public TReporterConsole {
 public:
  void Write(std::string_view bytes) override { Text.append(bytes); }
  void WaitForKey() override { ++KeyWaits; }
  std::string Text;
  int KeyWaits = 0;
};

// One open log file. Closing is explicit (CloseLogFiles) but the destructor makes sure no
// handle outlives the run. A log in a file is written beside it and put in place when it is
// closed: a file the run reads later (an included file, a contents file, a picture) is never
// emptied under the run, and one that turns out to be an input is left as it was (Abandon).
struct LogFileHandle {
  LogFileHandle() = default;
  LogFileHandle(const LogFileHandle&) = delete;
  LogFileHandle& operator=(const LogFileHandle&) = delete;
  ~LogFileHandle() { Close(); }
  // False when the file's last text could not be written.
  bool Close();
  // Drops the text written; the file under the log's name stays as it was.
  void Abandon();
  bool IsOpen() const { return File != nullptr; }
  std::FILE* File = nullptr;
  // The log's text under a temporary name beside its file; not open for a device or a pipe,
  // which File writes to directly.
  platform::ReplacingFile Aside;
};

// Module state of the reporter (zero at start).
struct ReporterState {
  // Progress display. The counter is 32-bit: a 16-bit one wraps on long sources.
  int32_t ProgressCounter = 0;
  int32_t ProgressStep = 0;
  int32_t ProgressTotal = 0;
  bool ProgressShowPercent = false;
  // Log files; an empty name means no file.
  std::string MessageFileName;
  std::string ErrorFileName;
  LogFileHandle MessageFile;
  LogFileHandle ErrorFile;
  // True when both names lead to the same file: it is opened once and every line written once.
  bool LogFilesShared = false;
  // A log file could not be written (a full disk): said once on the console, and the run does
  // not count as completed (LogExitCode).
  bool LogWriteFailed = false;
  // The log names are known but the files wait until the run knows what it reads (its source,
  // ini and project file): a log that is one of them must not be emptied. Text written till
  // then waits here, line ends included.
  bool LogFilesPending = false;
  std::string PendingMessageText;
  std::string PendingErrorText;
};

// The exit code of a run that would end with code, once its log files are closed: a run whose
// log could not be written whole did not complete.
int LogExitCode(const ReporterState& state, int code);

// Line bookkeeping of the source reader, read by ReportSourceError.
struct SourceLineState {
  int32_t CurrentSourceLine = 0;
  int32_t LastMessageLine = 0;
  uint8_t ErrorLineOffset = 0;  // 1 while a dot-command line is handled
};

// When an error of the source is shown: Always; Spaced, only where the last message stands six
// lines or more above (an error that repeats line after line); Quietable, not with the quiet
// switch or WordStar input, where an error not shown leaves the run a success.
enum class TSourceErrorKind : std::uint8_t { Always, Spaced, Quietable };

// Common base with the inherited operations; the console reporter overrides the rest.
class TReporterBase {
 public:
  virtual ~TReporterBase() = default;
  virtual void ShowProgress() = 0;
  virtual void Tick() { ShowProgress(); }
  virtual void EndProgressLine() = 0;
  virtual void WriteText(std::string_view text, bool alsoToErrorFile) = 0;
  virtual void WriteLine(std::string_view text, bool alsoToErrorFile) = 0;
  // The text is in the run's language (see the catalogue overload of TConsoleReporter).
  virtual void ReportSourceError(std::string_view text,
                                 TSourceErrorKind kind = TSourceErrorKind::Always) = 0;
  virtual void OpenLogFiles() = 0;
  virtual void NotifyRunStart() {}
  virtual void CloseLogFiles() = 0;
  // The usage text, then the end of the run with the code given (0: it was asked for).
  [[noreturn]] virtual void ShowUsage(ExitCode processExitCode = ExitCode::Success) = 0;
  // Ends the run; the process returns the code given.
  [[noreturn]] virtual void Terminate(ExitCode processExitCode) = 0;
  virtual void FinishRun(bool waitForKey) = 0;
  virtual void NotifyOutputReady() {}
};

class TConsoleReporter : public TReporterBase {
 public:
  // The run whose state the reporter reads and writes; the console defaults to the terminal.
  explicit TConsoleReporter(FoundationRun& run);
  TConsoleReporter(const TConsoleReporter&) = delete;
  TConsoleReporter& operator=(const TConsoleReporter&) = delete;

  void ShowProgress() override;
  void EndProgressLine() override;
  void WriteText(std::string_view text, bool alsoToErrorFile) override;
  void WriteLine(std::string_view text, bool alsoToErrorFile) override;
  void ReportSourceError(std::string_view text,
                         TSourceErrorKind kind = TSourceErrorKind::Always) override;
  // The source error of a catalogue message, in the run's language.
  void ReportSourceError(const Message& message, TSourceErrorKind kind = TSourceErrorKind::Always);
  void OpenLogFiles() override;
  // Opens the logs named by switches once the run's input files are known, refusing one that
  // is an input; the text written so far goes in first. Nothing to do when none waits.
  void OpenPendingLogFiles();
  void CloseLogFiles() override;
  // A file the run reads or writes or that the project names, which is one of its logs, stops
  // the run before the log replaces it (the log's text is dropped, the file stays as it is);
  // path is the file as the run names it, and the message says what the file is to the run. A
  // file need not be there yet: an output page is refused before it is written.
  void RefuseLogOver(std::string_view path, TLogClash clash = TLogClash::Read);
  [[noreturn]] void ShowUsage(ExitCode processExitCode = ExitCode::Success) override;
  // Output that did not reach the console's file (a full disk behind a redirection) is said on
  // the error stream, where it can still be read; true when some was lost.
  bool SayLostOutput();
  [[noreturn]] void Terminate(ExitCode processExitCode) override;
  void FinishRun(bool waitForKey) override;

  // "press any key", then one key press on the console.
  void WaitForKey();

  // Writes to the console only (not to the log files), as the usage text and a few
  // console-only lines need.
  void WriteConsole(std::string_view text);

  // Replaces the console (tests capture the output this way); returns the console in use.
  void SetConsole(std::unique_ptr<TReporterConsole> console);
  TReporterConsole& Console();

 private:
  void WriteToLogs(std::string_view text, bool alsoToErrorFile, bool lineEnd);
  void WriteLog(LogFileHandle& handle, std::string_view text, bool lineEnd);
  void CloseLog(LogFileHandle& handle);
  void ReportLogFailure(const LogFileHandle& handle);
  [[noreturn]] void StopForLogInput(std::string log, TLogClash clash = TLogClash::Read);
  // Drops both logs' text and names, every file under their names left as it was.
  void DropLogs();
  FoundationRun& run_;
  std::unique_ptr<TReporterConsole> console_;
};

// Text of the document for a message: in the reporter's characters (code page 850), from the
// source's code page as the ini file gives it, so that a Windows document's letters read right.
std::string DocumentText(const FoundationRun& run, std::string_view text);

// Writes the message as one line in the run's language (German when Language is 1, English
// when 0, nothing otherwise).
void WriteMessage(FoundationRun& run, const Message& message, bool alsoToErrorFile);

// The lines of the usage text, in order, without line ends; the target switches from the rows
// of the targets, in the order of their usage ranks.
std::vector<std::string> UsageLines(TTargetTable targets);

}  // namespace skeldon
