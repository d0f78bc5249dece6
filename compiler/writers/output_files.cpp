#include "compiler/writers/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "compiler/document/pass_services.h"
#include "compiler/foundation/console_reporter.h"
#include "compiler/writers/output_writer.h"
#include "compiler/writers/writer_run.h"
#include "platform/files.h"
#include "platform/shown_names.h"
#include "platform/staged_files.h"

namespace skeldon {

namespace {

// A probe that touches nothing: an existing file must be writable, a new one needs a folder
// that takes new entries. Creating and removing a trial file would also do, but it changes the
// folder on every page, and the folder's cached listing would then be read again each time.
// The probe's answer: 0 when the file can be made, else the errno that says why.
int CreateProbeError(const std::string& path) {
  // The file of exactly that name, as the page is written: one in another case is not it.
  const std::string resolved = platform::output_path(path);
  struct stat st;
  if (::stat(resolved.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    return ::faccessat(AT_FDCWD, resolved.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
  }
  // A name the system cannot hold (over 255 bytes, a path over 4,096): its own reason.
  if (errno != ENOENT) return errno;
  std::string folder = platform::disk_folder_of(resolved);
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return 0;
  const int missing = errno;
  if (missing != ENOENT) return missing;
  // A folder that could not be made: why its nearest existing folder takes nothing (a read-only
  // disk) tells more than that it is missing.
  while (folder != "/" && folder != ".") {
    folder = platform::disk_folder_of(folder);
    if (::faccessat(AT_FDCWD, folder.c_str(), F_OK, AT_EACCESS) != 0) continue;
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? missing : errno;
  }
  return missing;
}

bool DefaultCanCreate(WriterRun&, const std::string& path) { return CreateProbeError(path) == 0; }

bool CanCreate(WriterRun& run, const std::string& path) {
  TOutputFileState& st = run.OutputFiles;
  return st.CanCreate ? st.CanCreate(run, path) : DefaultCanCreate(run, path);
}

void MakeDirectory(WriterRun& run, const std::string& dir) {
  TOutputFileState& st = run.OutputFiles;
  // Not the answer to go by: a folder that is there already gives false too. The probe after it
  // tells whether files can be made there, and stops the run when they cannot.
  if (st.MakeDirectory)
    st.MakeDirectory(run, dir);
  else
    (void)platform::create_directory(dir);
}

bool ExactFolderExists(const std::string& folder) {
  return platform::directory_exists(platform::exact_disk_name(platform::output_path(folder)));
}

// Whether `directory` (a folder with its separator, as CreateFile takes it) is the output folder.
bool InOutputDirectory(const WriterRun& run, std::string_view directory) {
  const std::string& out = run.Switches.OutputDirectory;
  return !out.empty() && directory.size() == out.size() + 1 &&
         directory.substr(0, out.size()) == out && platform::is_path_separator(directory.back());
}

// `path` is the file as the run would make it: where the system tells why it cannot be made (no
// permission, a read-only disk), that cause is said instead of the guess of a full disk.
[[noreturn]] void StopCreating(WriterRun& run, const std::string& name, bool diskFull,
                               const std::string& path) {
  const int cause = CreateProbeError(path);
  if (cause != 0 && cause != ENOSPC && cause != EDQUOT) {
    WriteMessage(run,
                 {MessageId::TargetFileNotCreatedBecause, platform::shown_disk_name(name),
                  std::strerror(cause)},
                 true);
  } else {
    const MessageId notCreated =
        diskFull ? MessageId::TargetFileNotCreatedDiskFull : MessageId::TargetFileNotCreated;
    WriteMessage(run, {notCreated, name}, true);
  }
  run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::OutputFileFailed));
}

// An output named like its source (a source "X.HPJ" under WinHelp, "X.TXT" under a target that
// writes plain text) would replace the text it is made from: the run stops, writing nothing there.
void StopIfSource(WriterRun& run, const std::string& path) {
  // Only a file of the source's own name can be the source: most pages need no look at the disk.
  const auto baseName = [](std::string_view name) {
    const std::size_t separator = name.rfind('/');
    return separator == std::string_view::npos ? name : name.substr(separator + 1);
  };
  if (!platform::same_file_name(baseName(path), baseName(run.Switches.SourceFileName))) return;
  // The output is exactly its name, the source is found as it was read.
  if (!platform::same_file_on_disk(platform::exact_disk_name(platform::output_path(path)),
                                   run.Switches.SourceFileName))
    return;
  WriteMessage(run, {MessageId::OutputIsSource, platform::shown_disk_name(path)}, true);
  run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::OutputFileFailed));
}

// Another run holds the file's folder: this one writes nothing there, and says why.
[[noreturn]] void StopBusy(WriterRun& run, const std::string& path) {
  const std::size_t separator = path.rfind('/');
  const std::string folder = separator == std::string::npos ? "." : path.substr(0, separator);
  WriteMessage(run, {MessageId::OutputFolderBusy, platform::shown_disk_name(folder)}, true);
  run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::OutputFileFailed));
}

// Returns the path under which the file was created.
std::string CreateFile(WriterRun& run, std::string_view directory, std::string_view name,
                       bool record) {
  TOutputFileState& st = run.OutputFiles;
  run.Passes.CurrentOutputFileName = std::string(name);
  std::string created(name);
  std::string path = std::string(directory) + created;
  // Refused before the page is made, before the pictures it shows are copied, and before the
  // first page makes the output folder.
  run.Reporter.RefuseLogOver(path, TLogClash::Written);
  if (st.FirstOutputFilePending) {
    // A folder whose name differs only in case ("Man" for the source "man.txt") is another
    // source's: the pages go into the folder of exactly their source's name.
    if (InOutputDirectory(run, directory) && !ExactFolderExists(run.Switches.OutputDirectory))
      MakeDirectory(run, run.Switches.OutputDirectory);
    if (!CanCreate(run, path)) {
      MakeDirectory(run, run.Switches.OutputDirectory);
      if (!CanCreate(run, path)) {
        std::string& ext = run.FileNames.PageExtension;
        if (ext.size() > 4) ext.resize(4);
        if (!created.empty()) created.pop_back();
        path = std::string(directory) + created;
        if (!CanCreate(run, path)) StopCreating(run, created, false, path);
        WriteMessage(run, MessageId::DosFileNamesOnly, true);
      }
    }
  } else if ((!run.Passes.Writer || run.OutputFiles.CanCreate) && !CanCreate(run, path)) {
    // With the background writer, creating the file is the probe: it reports a failure as
    // this probe would (StopOnWriterFailure).
    StopCreating(run, created, true, path);
  }
  if (record) {
    const std::size_t slash = created.find('/');
    AppendCreatedFileName(run, slash == std::string::npos ? created : created.substr(slash + 1));
  }
  st.FirstOutputFilePending = false;
  return path;
}

}  // namespace

void AppendCreatedFileName(WriterRun& run, std::string_view name) {
  run.OutputFiles.CreatedFiles.emplace_back(name);
}

void CreateOutputFile(WriterRun& run, std::string_view directory, std::string_view name,
                      bool record) {
  // An output file still open would lose its text silently: it is stored first.
  CloseOutputFile(run);
  TOutputFileState& st = run.OutputFiles;
  st.OutputFilePath = CreateFile(run, directory, name, record);
  st.OutputFileOpen = true;
  run.Passes.OutputFile.clear();
}

void CreateTextFile(WriterRun& run, TTextFile& file, std::string_view directory,
                    std::string_view name, bool record) {
  CloseTextFile(run, file);
  const std::string keep = run.Passes.CurrentOutputFileName;
  file.Path = CreateFile(run, directory, name, record);
  // Only the output file's name is the "current" page of the link writers.
  run.Passes.CurrentOutputFileName = keep;
  file.Text.clear();
  file.Open = true;
}

void RewriteOutputFile(WriterRun& run, std::string_view path) {
  CloseOutputFile(run);
  const std::string p(path);
  StopIfSource(run, p);
  if (!CanCreate(run, p)) StopCreating(run, p, true, p);
  run.OutputFiles.OutputFilePath = p;
  run.OutputFiles.OutputFileOpen = true;
  run.Passes.OutputFile.clear();
}

void CloseOutputFile(WriterRun& run) {
  TOutputFileState& st = run.OutputFiles;
  if (!st.OutputFileOpen) return;
  st.OutputFileOpen = false;
  std::string text;
  text.swap(run.Passes.OutputFile);
  // Neighbouring pages are of a like length: room for this one and a quarter more spares the
  // next page most copies of growing. Not the longest page so far: each page handed to the
  // writer keeps its room, and the room of one long index page for every page after it would
  // spread the run over memory it never fills. The next page is made in the text of a page
  // written earlier where the writer has one.
  constexpr std::size_t kMaxPageReserve = std::size_t{256} << 10;
  if (run.Passes.Writer) run.Passes.OutputFile = run.Passes.Writer->TakeWrittenText();
  run.Passes.OutputFile.reserve(std::min(text.size() + text.size() / 4, kMaxPageReserve));
  StoreOutputFile(run, st.OutputFilePath, std::move(text));
}

void CloseTextFile(WriterRun& run, TTextFile& file) {
  if (!file.Open) return;
  file.Open = false;
  std::string text;
  text.swap(file.Text);
  StoreOutputFile(run, file.Path, std::move(text));
}

namespace {

// The message of a file that could not be written, with the cause where the system named it. The
// file is named as the disk has it ("big/735.html"), not as the run joined its name.
MessageId NotWrittenMessage(TOutputFailure failure) {
  if (failure == TOutputFailure::DiskFull) return MessageId::TargetDiskFull;
  if (failure == TOutputFailure::QuotaFull) return MessageId::TargetQuotaFull;
  return MessageId::TargetFileNotWritten;
}

void StopOnWriterFailure(WriterRun& run) {
  std::string name;
  const TOutputFailure failure = run.Passes.Writer->Failure(name);
  if (failure == TOutputFailure::None) return;
  AbandonOutputFiles(run);
  if (failure == TOutputFailure::Busy) StopBusy(run, name);
  if (failure == TOutputFailure::Create) {
    // Named as the probe at creation names it: from the separator before the file name on.
    const std::size_t separator = name.rfind('/');
    StopCreating(run, separator == std::string::npos ? name : name.substr(separator), true, name);
  }
  WriteMessage(run, {NotWrittenMessage(failure), platform::native_path(name)}, true);
  run.Reporter.Terminate(ExitCode::RunFailed);
}

}  // namespace

void StartOutputWriter(WriterRun& run) {
  if (!run.Passes.StoreFile && !run.Passes.Writer) {
    run.OutputFiles.Staged = std::make_shared<platform::StagedFiles>(kPageJournalName);
    run.Passes.Writer = std::make_shared<TOutputWriter>(run.OutputFiles.Staged);
  }
}

void FinishOutputWriter(WriterRun& run) {
  if (!run.Passes.Writer) return;
  run.Passes.Writer->Drain();
  StopOnWriterFailure(run);
  run.Passes.Writer.reset();
  // Every file is written: all of them go into place together.
  const std::shared_ptr<platform::StagedFiles> staged = std::move(run.OutputFiles.Staged);
  std::string failed;
  if (staged && staged->commit(&failed) != platform::FileError::none) {
    WriteMessage(
        run,
        {MessageId::TargetFileNotWritten, platform::shown_disk_name(platform::native_path(failed))},
        true);
    run.Reporter.Terminate(ExitCode::RunFailed);
  }
}

void AbandonOutputFiles(WriterRun& run) {
  // The run's state outlives the run: the files go now.
  run.Passes.Writer.reset();
  if (run.OutputFiles.Staged) run.OutputFiles.Staged->abandon();
  run.OutputFiles.Staged.reset();
}

bool HandOverOutputFile(WriterRun& run, const std::string& name, std::string& text) {
  if (!run.Passes.Writer) return false;
  StopOnWriterFailure(run);
  run.Passes.Writer->Put(name, std::move(text));
  return true;
}

void StoreOutputFile(WriterRun& run, const std::string& name, const std::string& text) {
  StoreOutputFile(run, name, std::string(text));
}

void StoreOutputFile(WriterRun& run, const std::string& name, std::string&& text) {
  // A log under the file's name would replace it when the run ends: the run stops before.
  run.Reporter.RefuseLogOver(name, TLogClash::Written);
  if (run.Passes.StoreFile) {
    run.Passes.StoreFile(run, name, text);
    return;
  }
  StopIfSource(run, name);
  if (HandOverOutputFile(run, name, text)) return;
  const TOutputFailure failure = WriteOutputFileNow(name, text);
  if (failure == TOutputFailure::Busy) StopBusy(run, name);
  if (failure != TOutputFailure::None) {
    WriteMessage(run, {NotWrittenMessage(failure), platform::native_path(name)}, true);
    run.Reporter.Terminate(ExitCode::RunFailed);
  }
}

}  // namespace skeldon
