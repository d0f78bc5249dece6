// Creation and closing of the files a compile run writes page by page: the output file that
// every writer appends to, the extra text files of a run (the notes page), the short-extension
// fallback of the first file and the list of created pages that the HTML Help project names.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/staged_files.h"

namespace skeldon {

struct WriterRun;

// The hidden file in each output folder that tells how far a run got with its files (written
// aside, or being moved into place), while it writes there and, after a kill, until the next
// run settles what it left.
inline constexpr const char* kPageJournalName = platform::page_folder_journal;

// A text file of the run other than the output file: its text is kept until it is closed.
struct TTextFile {
  std::string Path;  // directory + name as created, empty while closed
  std::string Text;
  bool Open = false;
};

struct TOutputFileState {
  std::string OutputFilePath;  // directory + name of the open output file
  bool OutputFileOpen = false;
  bool FirstOutputFilePending = true;
  std::vector<std::string> CreatedFiles;  // names in creation order, for the HTML Help project
  // The run's files, written aside while the background writer runs and moved into place when
  // the run's files are all written; shared with the writer.
  std::shared_ptr<platform::StagedFiles> Staged;
  // Whether a file of that path can be created; tests replace it to refuse a drive.
  std::function<bool(WriterRun&, const std::string&)> CanCreate;
  // Creates a directory (result ignored); tests replace it.
  std::function<void(WriterRun&, const std::string&)> MakeDirectory;
};

// Starts a new output file directory + name (the earlier text must have been closed). The
// first file of a run is retried after creating OutputDirectory, then with the short page
// extension; a file that cannot be created stops the run with code 12.
void CreateOutputFile(WriterRun& run, std::string_view directory, std::string_view name,
                      bool record);
// The same for another text file of the run.
void CreateTextFile(WriterRun& run, TTextFile& file, std::string_view directory,
                    std::string_view name, bool record);
// The single output file of an IPF or RTF run, created under the given path.
void RewriteOutputFile(WriterRun& run, std::string_view path);
void AppendCreatedFileName(WriterRun& run, std::string_view name);

// Writes the text to disk (replacing an older file atomically) and empties it; a write or close
// failure stops the run with exit code 2. Nothing happens when no file is open.
void CloseOutputFile(WriterRun& run);
void CloseTextFile(WriterRun& run, TTextFile& file);

// The background writer of output files (output_writer.h): files stored between the start and
// the finish are written by it, aside. The finish waits for every file and moves them all into
// place; a file that could not be written stops the run there, or at the next file stored, with
// the message of the failure, and the previous files stay as they were.
void StartOutputWriter(WriterRun& run);
void FinishOutputWriter(WriterRun& run);
// Ends the writer and removes the files it wrote aside, the previous files staying as they
// were: every end of a run but its completion.
void AbandonOutputFiles(WriterRun& run);
// Hands a file to the writer, its text moved out; false (the text kept) when no writer runs.
bool HandOverOutputFile(WriterRun& run, const std::string& name, std::string& text);

// Writes a finished output file: through StoreFile when installed, else to the writer, or
// outside its time to disk at once (aside, then moved into place). A file that cannot be
// written stops the run (exit code 2).
void StoreOutputFile(WriterRun& run, const std::string& name, const std::string& text);
// The same for a text the caller gives up: handed to the writer without a copy.
void StoreOutputFile(WriterRun& run, const std::string& name, std::string&& text);

}  // namespace skeldon
