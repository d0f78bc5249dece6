#include "compiler/foundation/console_reporter.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "compiler/foundation/decimal_text.h"
#include "compiler/foundation/file_names.h"
#include "compiler/foundation/foundation_run.h"
#include "compiler/foundation/targets.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/shown_names.h"
#include "platform/text.h"

namespace skeldon {

namespace {

// The process console through the platform layer: code page 850 bytes, converted to UTF-8 on a
// UTF-8 terminal; the key wait returns at once when stdin is not a terminal.
class TerminalConsole : public TReporterConsole {
 public:
  TerminalConsole() = default;
  explicit TerminalConsole(platform::Console console) : console_(std::move(console)) {}
  void Write(std::string_view bytes) override {
    if (!console_.converts()) {
      console_.write(bytes);
    } else {
      // File names from the command line and the disk are UTF-8 already and pass as they
      // are; the rest is code page 850. No German text of the system holds a well-formed
      // multi-byte sequence (its only lead byte is "ß" 0xE1, never followed by two letters
      // from 0x80..0xBF).
      std::size_t start = 0;
      for (std::size_t i = 0; i < bytes.size();) {
        // An ASCII byte starts no multi-byte character: most of every text.
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
          ++i;
          continue;
        }
        const platform::Utf8Char ch = platform::decode_utf8(bytes, i);
        const std::size_t n = ch.valid && ch.length >= 2 ? ch.length : 0;
        if (n == 0) {
          ++i;
          continue;
        }
        console_.write(bytes.substr(start, i - start));
        console_.write_utf8(bytes.substr(i, n));
        i += n;
        start = i;
      }
      console_.write(bytes.substr(start));
    }
    // A terminal shows every redrawn progress line at once; a file or pipe gets whole lines,
    // so that a run does not pay a write for each step of the progress counter.
    const bool terminal = console_.to_terminal();
    // One look at each byte, where find_first_of searches the set anew for each.
    if (std::any_of(bytes.begin(), bytes.end(),
                    [terminal](char c) { return c == '\n' || (terminal && c == '\r'); }))
      console_.flush();
  }
  void WaitForKey() override {
    console_.flush();
    console_.wait_key();
  }
  int OutputError() override { return console_.output_error(); }
  std::string OutputName() override { return platform::Console::output_name(); }
  void WriteError(std::string_view bytes) override {
    console_.write(bytes, platform::ConsoleStream::err);
  }

 private:
  platform::Console console_{platform::CodePage::cp850};
};

// Log files are Windows text files: CR LF line ends.
constexpr std::string_view kLogLineEnd = "\r\n";

enum class TLogOpening { Opened, Failed, NoReader };

// Where a log lands: the name as the user wrote it. A log is a file of the user's name, never one
// found on the disk under another letter case.
std::string LogDiskPath(std::string_view name) { return platform::native_path(name); }

// The place a path names, for files that need not be there yet: absolute, its links and "."
// and ".." resolved as far as the disk has them. Empty when the system cannot tell.
std::filesystem::path PlaceOf(const std::string& path) {
  std::error_code e;
  const std::filesystem::path absolute = std::filesystem::absolute(path, e);
  if (e) return {};
  std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, e);
  return e ? std::filesystem::path() : canonical;
}

// Whether the log at logPath (on the disk, as LogDiskPath gives it) is the file the run reads or
// writes under name (looked up as the run looks it up): the same file where both are there
// (another spelling, a link), else the same place.
bool LogIsFile(const std::string& logPath, std::string_view name) {
  const std::string file = platform::resolve_path(name);
  struct stat log {};
  struct stat other {};
  if (::stat(logPath.c_str(), &log) == 0 && ::stat(file.c_str(), &other) == 0)
    return log.st_dev == other.st_dev && log.st_ino == other.st_ino;
  const std::filesystem::path place = PlaceOf(logPath);
  return !place.empty() && place == PlaceOf(file);
}

// Opens the log: beside its file, or straight into a device or pipe (a terminal, /dev/full),
// which has no folder to take a file beside it and is never an input of the run. A pipe is
// opened without waiting for a reader: a pipe nobody reads would hold the run for good.
TLogOpening OpenLog(LogFileHandle& handle, const std::string& name) {
  const std::string path = LogDiskPath(name);
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENXIO ? TLogOpening::NoReader : TLogOpening::Failed;
    // Once a reader is there the log is written as any file is: whole, waiting for room.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    handle.File = ::fdopen(fd, "w");
    if (handle.File == nullptr) ::close(fd);
    return handle.File != nullptr ? TLogOpening::Opened : TLogOpening::Failed;
  }
  // A log is made again by the next run: it is not flushed to disk.
  if (handle.Aside.open(platform::exact_disk_name(path), platform::no_drives(), {.flush = false}) !=
      platform::FileError::none)
    return TLogOpening::Failed;
  handle.File = handle.Aside.stream();
  return TLogOpening::Opened;
}

// Appends the value right-aligned in `width` characters; a wider one takes its own width.
void AppendRightAligned(std::string& line, long long value, std::size_t width) {
  const std::size_t start = line.size();
  AppendDecimal(line, value);
  const std::size_t digits = line.size() - start;
  if (digits < width) line.insert(start, width - digits, ' ');
}

}  // namespace

namespace {

// The usage text; the target switches stand in for the empty entry (nullptr).
constexpr const char* kUsageText[] = {
    "SKELDON parameters:",
    "",
    "PROJECTFILE.SKJ    project file with information about source file, ini file",
    "SOURCEFILENAME     also several source files can be entered",
    "INIFILENAME.INI    if no ini file is entered, SOURCEFILENAME.INI is used",
    nullptr,
    "/NOFRAMES          generates HTML files without frames",
    "#CONDITION         sets conditions to use with .IF .ELSE .END commands",
    "IPFFILENAME.IPF",
    "RTFFILENAME.RTF    activates IPF/RTF to Skeldon conversion (reverse) mode",
    "                   and creates a file SKSOURCE.TXT from IPF/RTF source",
    "/DEBUG             writes the whole source text to the screen instead of dots",
    "/COUNT             writes line numbers to the screen instead of dots",
    "/DOTS              writes dots to the screen instead of the counter",
    "/ERRORS:filename   writes all errors to filename in addition to the screen",
    "/MESSAGES:filename writes all messages to filename in addition to the screen",
    "/COMPARE NEW [OLD] lists what HTML directory NEW changed against OLD (NEW_uploaded)",
    "/PREPAREUPLOAD     creates a ftp upload batch file",
    "",
    "The order of the parameters makes no difference.",
    "press any key",
};
// The explanations stand in this column; the target switches go two to a line, the last line
// explained.
constexpr std::size_t kUsageExplanationColumn = 19;
constexpr std::size_t kTargetSwitchesPerLine = 2;
constexpr std::string_view kTargetSwitchesExplained =
    "generates other target formats than ini setting";

void AppendTargetSwitchLines(TTargetTable targets, std::vector<std::string>& lines) {
  std::vector<const TTargetRow*> byRank(targets.begin(), targets.end());
  std::stable_sort(byRank.begin(), byRank.end(), [](const TTargetRow* a, const TTargetRow* b) {
    return a->UsageRank < b->UsageRank;
  });
  std::string line;
  for (std::size_t i = 0; i < byRank.size(); ++i) {
    if (!line.empty()) line += ' ';
    line += '/';
    line += platform::to_upper(platform::CodePage::cp850, byRank[i]->Word);
    if ((i + 1) % kTargetSwitchesPerLine == 0 && i + 1 < byRank.size()) {
      lines.push_back(std::move(line));
      line.clear();
    }
  }
  line.resize(std::max(line.size() + 1, kUsageExplanationColumn), ' ');
  line += kTargetSwitchesExplained;
  lines.push_back(std::move(line));
}

}  // namespace

std::vector<std::string> UsageLines(TTargetTable targets) {
  std::vector<std::string> lines;
  for (const char* text : kUsageText) {
    if (text != nullptr)
      lines.emplace_back(text);
    else
      AppendTargetSwitchLines(targets, lines);
  }
  return lines;
}

std::unique_ptr<TReporterConsole> MakeTerminalConsole() {
  return std::make_unique<TerminalConsole>();
}

std::unique_ptr<TReporterConsole> MakePlatformConsole(platform::Console console) {
  return std::make_unique<TerminalConsole>(std::move(console));
}

bool LogFileHandle::Close() {
  if (!File) return true;
  std::FILE* file = std::exchange(File, nullptr);
  if (Aside.is_open()) return Aside.commit() == platform::FileError::none;
  const bool written = !std::ferror(file);
  const bool closed = std::fclose(file) == 0;
  return written && closed;
}

void LogFileHandle::Abandon() {
  if (Aside.is_open())
    Aside.abandon();
  else if (File)
    std::fclose(File);
  File = nullptr;
}

int LogExitCode(const ReporterState& state, int code) {
  return state.LogWriteFailed && code == ProcessExitCode(ExitCode::Success)
             ? ProcessExitCode(ExitCode::RunFailed)
             : code;
}

TConsoleReporter::TConsoleReporter(FoundationRun& run) : run_(run) {}

void TConsoleReporter::SetConsole(std::unique_ptr<TReporterConsole> console) {
  console_ = std::move(console);
}

TReporterConsole& TConsoleReporter::Console() {
  // Created on first use, so a run that never writes never touches the terminal.
  if (!console_) console_ = MakeTerminalConsole();
  return *console_;
}

void TConsoleReporter::WriteConsole(std::string_view text) { Console().Write(text); }

void TConsoleReporter::ShowProgress() {
  ReporterState& st = run_.ReporterState;
  const TSwitches& sw = run_.Switches;
  if (sw.DebugEcho || sw.CountLines) {
    // Those modes print the source text or line numbers elsewhere.
  } else if (sw.ShowDots) {
    WriteConsole(".");
  } else {
    // A step of 0 (never set) counts as 1 instead of dividing by zero.
    const int32_t step = st.ProgressStep > 0 ? st.ProgressStep : 1;
    if (st.ProgressCounter % step == 0) {
      static const char kSpinner[4] = {'|', '/', static_cast<char>(196), '\\'};
      // Short enough to be built without a heap block.
      std::string line(1, kSpinner[(st.ProgressCounter / step) % 4]);
      AppendRightAligned(line, st.ProgressCounter, 4);
      if (st.ProgressShowPercent) {
        const long long percent =
            st.ProgressTotal > 0
                ? static_cast<long long>(st.ProgressCounter) * 100 / st.ProgressTotal
                : 0;
        line += " (";
        AppendRightAligned(line, percent, 2);
        line += "%)";
      }
      line += '\r';
      WriteConsole(line);
    }
  }
  ++st.ProgressCounter;
}

void TConsoleReporter::EndProgressLine() {
  if (run_.Switches.ShowDots) WriteConsole("\n");
}

void TConsoleReporter::WriteToLogs(std::string_view text, bool alsoToErrorFile, bool lineEnd) {
  ReporterState& st = run_.ReporterState;
  if (st.LogFilesPending) {
    const auto keep = [&](std::string& pending) {
      pending += text;
      if (lineEnd) pending += kLogLineEnd;
    };
    keep(st.PendingMessageText);
    if (alsoToErrorFile) keep(st.PendingErrorText);
    return;
  }
  if (!st.MessageFileName.empty()) WriteLog(st.MessageFile, text, lineEnd);
  // A shared file already got the text as the message file.
  const bool sharedAndWritten = st.LogFilesShared && !st.MessageFileName.empty();
  if (alsoToErrorFile && !st.ErrorFileName.empty() && !sharedAndWritten)
    WriteLog(st.ErrorFile, text, lineEnd);
}

void TConsoleReporter::WriteLog(LogFileHandle& handle, std::string_view text, bool lineEnd) {
  if (!handle.IsOpen()) return;
  bool written = std::fwrite(text.data(), 1, text.size(), handle.File) == text.size();
  if (lineEnd)
    written =
        std::fwrite(kLogLineEnd.data(), 1, kLogLineEnd.size(), handle.File) == kLogLineEnd.size() &&
        written;
  if (!written) {
    // Nothing more goes into a log that has lost text.
    handle.Close();
    ReportLogFailure(handle);
  }
}

void TConsoleReporter::CloseLog(LogFileHandle& handle) {
  if (!handle.Close()) ReportLogFailure(handle);
}

void TConsoleReporter::ReportLogFailure(const LogFileHandle& handle) {
  ReporterState& st = run_.ReporterState;
  const bool first = !st.LogWriteFailed;
  st.LogWriteFailed = true;
  if (!first || !LanguageHasMessages(run_.Language)) return;
  const bool messages = &handle == &st.MessageFile;
  const std::string text = MessageText(
      run_.Language, {messages ? MessageId::MessageFileNotCreated : MessageId::ErrorFileNotCreated,
                      messages ? st.MessageFileName : st.ErrorFileName});
  EndProgressLine();
  WriteConsole("\n" + text + "\n");
}

void TConsoleReporter::WriteText(std::string_view text, bool alsoToErrorFile) {
  WriteConsole(text);
  WriteToLogs(text, alsoToErrorFile, false);
}

void TConsoleReporter::WriteLine(std::string_view text, bool alsoToErrorFile) {
  std::string line(text);
  line += '\n';
  WriteConsole(line);
  WriteToLogs(text, alsoToErrorFile, true);
}

void TConsoleReporter::ReportSourceError(const Message& message, TSourceErrorKind kind) {
  ReportSourceError(MessageText(run_.Language, message), kind);
}

void TConsoleReporter::ReportSourceError(std::string_view text, TSourceErrorKind kind) {
  SourceLineState& lines = run_.Lines;
  const TSwitches& sw = run_.Switches;
  bool show = true;
  if (kind == TSourceErrorKind::Spaced) show = lines.CurrentSourceLine >= lines.LastMessageLine + 6;
  if (kind == TSourceErrorKind::Quietable) show = !sw.QuietSourceErrors && !sw.WordStarInput;
  if (show) {
    EndProgressLine();
    std::string prefix = MessageText(run_.Language, MessageId::SourceLinePrefix);
    prefix +=
        std::to_string(static_cast<long long>(lines.CurrentSourceLine) - lines.ErrorLineOffset);
    prefix += ": ";
    WriteText(prefix, true);
    WriteLine(text, true);
    if (sw.DebugEcho) {
      WriteMessage(run_, MessageId::PressAnyKey, false);
      Console().WaitForKey();
    }
  }
  if (!(kind == TSourceErrorKind::Quietable && !show)) run_.RunSuccess = false;
  lines.LastMessageLine = lines.CurrentSourceLine;
}

void TConsoleReporter::OpenLogFiles() {
  ReporterState& st = run_.ReporterState;
  // Every call creates each named file anew; an earlier handle is closed first so a file
  // named twice never has two handles writing over each other.
  st.MessageFile.Close();
  st.ErrorFile.Close();
  st.LogFilesShared = false;
  struct Target {
    const std::string& name;
    LogFileHandle& handle;
    MessageId notCreated;
  };
  const Target targets[] = {
      {st.MessageFileName, st.MessageFile, MessageId::MessageFileNotCreated},
      {st.ErrorFileName, st.ErrorFile, MessageId::ErrorFileNotCreated},
  };
  for (const Target& t : targets) {
    if (t.name.empty()) continue;
    // Asked once the message file exists: other spellings of one file are compared on disk.
    if (&t.handle == &st.ErrorFile)
      st.LogFilesShared =
          !st.MessageFileName.empty() && LogIsFile(LogDiskPath(st.MessageFileName),
                                                   platform::exact_disk_name(LogDiskPath(t.name)));
    if (&t.handle == &st.ErrorFile && st.LogFilesShared) continue;
    const TLogOpening opening = OpenLog(t.handle, t.name);
    if (opening == TLogOpening::Opened) continue;
    // Said on the console alone: a log opened before this one holds no text that could say it.
    const std::string name = t.name;
    if (opening == TLogOpening::NoReader) DropLogs();
    WriteMessage(
        run_,
        {opening == TLogOpening::NoReader ? MessageId::LogPipeWithoutReader : t.notCreated, name},
        false);
    Terminate(CompletedOrFailed(run_, ExitCode::LogFileFailed));
  }
}

namespace {

// The files a run reads before it writes: its sources, its ini file (named, or the ones looked
// for in its place) and its project file.
std::vector<std::string> RunInputFiles(const FoundationRun& run) {
  const TSwitches& sw = run.Switches;
  std::vector<std::string> inputs = sw.SourceFiles;
  for (const std::string* name :
       {&sw.SourceFileName, &sw.IniFileName, &sw.ProjectFileName, &sw.IpfFileName, &sw.RtfFileName})
    if (!name->empty()) inputs.push_back(*name);
  if (sw.IniFileName.empty() && !sw.SourceFileName.empty())
    inputs.push_back(SetFileExtension(sw.SourceFileName, "INI"));
  // RTF back to source reads the heading levels from the contents file beside its input.
  if (!sw.RtfFileName.empty()) inputs.push_back(SetFileExtension(sw.RtfFileName, "CNT"));
  inputs.emplace_back("skeldon.ini");
  return inputs;
}

}  // namespace

void TConsoleReporter::OpenPendingLogFiles() {
  ReporterState& st = run_.ReporterState;
  if (!st.LogFilesPending) return;
  st.LogFilesPending = false;
  std::string messages = std::move(st.PendingMessageText);
  std::string errors = std::move(st.PendingErrorText);
  const std::vector<std::string> inputs = RunInputFiles(run_);
  for (const std::string* log : {&st.MessageFileName, &st.ErrorFileName}) {
    if (log->empty()) continue;
    const std::string path = LogDiskPath(*log);
    for (const std::string& input : inputs)
      if (LogIsFile(path, input)) StopForLogInput(*log);
  }
  OpenLogFiles();
  WriteToLogs(messages, false, false);
  if (!st.ErrorFileName.empty() && !(st.LogFilesShared && !st.MessageFileName.empty()))
    WriteLog(st.ErrorFile, errors, false);
}

void TConsoleReporter::DropLogs() {
  ReporterState& st = run_.ReporterState;
  // Neither log is put in place: the run stops and every file stays as it was.
  st.MessageFile.Abandon();
  st.ErrorFile.Abandon();
  st.MessageFileName.clear();
  st.ErrorFileName.clear();
  st.LogFilesPending = false;
}

void TConsoleReporter::StopForLogInput(std::string log, TLogClash clash) {
  DropLogs();
  const MessageId said = clash == TLogClash::Written   ? MessageId::LogFileIsOutput
                         : clash == TLogClash::Picture ? MessageId::LogFileIsPicture
                                                       : MessageId::LogFileIsInput;
  WriteMessage(run_, {said, log}, false);
  TConsoleReporter::Terminate(CompletedOrFailed(run_, ExitCode::LogFileFailed));
}

void TConsoleReporter::RefuseLogOver(std::string_view path, TLogClash clash) {
  const ReporterState& st = run_.ReporterState;
  for (const std::string* log : {&st.MessageFileName, &st.ErrorFileName})
    if (!log->empty() && LogIsFile(LogDiskPath(*log), path)) StopForLogInput(*log, clash);
}

void TConsoleReporter::CloseLogFiles() {
  ReporterState& st = run_.ReporterState;
  OpenPendingLogFiles();
  if (!st.MessageFileName.empty()) CloseLog(st.MessageFile);
  if (!st.ErrorFileName.empty()) CloseLog(st.ErrorFile);
}

void TConsoleReporter::ShowUsage(ExitCode processExitCode) {
  for (std::string& line : UsageLines(run_.Targets)) {
    line += '\n';
    WriteConsole(line);
  }
  if (!run_.Switches.TestIfHere) Console().WaitForKey();
  // The usage text is all such a run gives: one that was not written is a failed run.
  throw TerminateRun(SayLostOutput() ? ExitCode::RunFailed : processExitCode);
}

bool TConsoleReporter::SayLostOutput() {
  TReporterConsole& console = Console();
  const int error = console.OutputError();
  if (error == 0) return false;
  const platform::FileError kind = platform::write_error_from_errno(error);
  const std::string name = platform::shown_disk_name(console.OutputName());
  const std::string text = MessageText(
      run_.Language,
      kind == platform::FileError::io_error
          ? Message{MessageId::FileNotWrittenBecause, name, platform::write_errno_text(error)}
          : FileNotWrittenMessage(name, kind));
  console.WriteError(text + "\n");
  return true;
}

void TConsoleReporter::Terminate(ExitCode processExitCode) {
  FinishRun(true);
  throw TerminateRun(processExitCode);
}

void TConsoleReporter::FinishRun(bool waitForKey) {
  CloseLogFiles();
  const TSwitches& sw = run_.Switches;
  if (!run_.RunCompleted) {
    WriteConsole("\n");
    PlayEndSound(run_, false);
    if (waitForKey) WaitForKey();
  } else {
    PlayEndSound(run_, true);
    if (waitForKey && ((sw.ProjectFileRead && !sw.QuitAtEnd) || sw.HoldAtEnd)) WaitForKey();
  }
}

void TConsoleReporter::WaitForKey() {
  WriteMessage(run_, MessageId::PressAnyKey, false);
  Console().WaitForKey();
}

ExitCode CompletedOrFailed(const FoundationRun& run, ExitCode causeCode) {
  return run.RunCompleted ? causeCode : ExitCode::RunFailed;
}

std::string DocumentText(const FoundationRun& run, std::string_view text) {
  if (!run.Ini.SourceIsIso) return std::string(text);
  return platform::convert_text(text, platform::CodePage::cp1252, platform::CodePage::cp850);
}

void WriteMessage(FoundationRun& run, const Message& message, bool alsoToErrorFile) {
  if (!LanguageHasMessages(run.Language)) return;
  run.Reporter.WriteLine(MessageText(run.Language, message), alsoToErrorFile);
}

}  // namespace skeldon
