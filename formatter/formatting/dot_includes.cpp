// ".FI" and ".PE": another file read in place of the command, found by the names the document
// may use, with the reader of the including file kept and restored.
#include "formatter/formatting/dot_commands.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "formatter/common/file_services.h"
#include "formatter/common/formatted_file.h"
#include "formatter/common/messages.h"
#include "formatter/formatting/dot_commands_internal.h"
#include "formatter/formatting/format_messages.h"
#include "formatter/formatting/format_run.h"
#include "formatter/formatting/formatting_run.h"
#include "formatter/formatting/line_ends.h"
#include "formatter/formatting/wordstar_reader.h"
#include "platform/files.h"
#include "platform/text.h"

namespace tavrel {

namespace {

// Where a name of the document is found: as the reader gave it, then in the Windows character
// set of file names (the document's own is code page 850 or 437), then as its bytes were
// written (Windows or UTF-8, which the file layer reads itself, or code page 850).
bool LocateIncludeFile(FormatRun& run, const std::string& name, const std::string& as_written,
                       std::string& located) {
  const platform::CodePage document =
      run.Settings.CodePage == 1 ? platform::CodePage::cp850 : platform::CodePage::cp437;
  std::vector<std::string> candidates = {
      name, platform::convert_text(name, document, platform::CodePage::cp1252)};
  if (!as_written.empty()) {
    candidates.push_back(as_written);
    if (!platform::is_valid_utf8(as_written))
      candidates.push_back(
          platform::convert_text(as_written, document, platform::CodePage::cp1252));
  }
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (std::find(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(i),
                  candidates[i]) != candidates.begin() + static_cast<std::ptrdiff_t>(i))
      continue;
    located = candidates[i];
    if (!FileExistsByOpen(located) && !LocateFile(located, run.Files)) continue;
    if (FileExistsByOpen(located)) return true;
  }
  return false;
}

}  // namespace

void IncludeFile(FormatRun& run, const std::string& typed, const std::string& as_written,
                 bool report_missing) {
  if (run.Run.IndexScan) return;
  // The document names the file as Windows does: "\" separates there.
  std::string name = platform::windows_path(typed);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.size() > 2 && name[0] == '*' && name[1] == '.')
    name = ChangeFileExtension(run.Run.InputName, name.substr(2));
  if (name.empty()) return;
  const bool notes = HasExtension(name, "fun");
  // The notes file is there to be found only once it is finished and put in place.
  if (notes) FinishNotesStream(run);
  std::string located;
  if (!LocateIncludeFile(run, name, platform::windows_path(as_written), located)) {
    // A pipe or device is there but no file: said as such, and not read (it could hold the run
    // or never end).
    // A file that is simply not there is left out and the output is complete: the line says
    // which one, as information.
    const platform::FileError why = platform::input_file_error(name);
    if (why == platform::FileError::not_a_file)
      ReportError(run, MessageId::kInputNotAFile, {name});
    else if (why == platform::FileError::unreadable)
      ReportError(run, MessageId::kFileCannotBeRead, {name});
    else if (report_missing)
      ReportInfo(run, MessageId::kFileNotFound, {name});
    return;
  }
  if (run.Reader.IncludeDepth >= kMaxIncludeDepth) {
    ReportError(run, MessageId::kTooManyNestedIncludeFiles, {name});
    return;
  }
  InputSource source;
  platform::FileError open_error = platform::FileError::none;
  if (!source.OpenFile(located, open_error)) {
    ReportError(run, MessageId::kErrorOpeningIncludeFile, {located});
    return;
  }

  // Keep the reader of the including file and restore it afterwards.
  ReaderState saved = std::move(run.Reader);
  const bool saved_heading_pending = run.Dot.HeadingPending;
  run.Reader = ReaderState{};
  run.Reader.SoftSpacesAreColumns = notes;
  run.Reader.InputTable = saved.InputTable;
  run.Reader.ColumnChar = saved.ColumnChar;
  run.Reader.ControlPrefix = saved.ControlPrefix;
  run.Reader.MarginNotesOn = saved.MarginNotesOn;
  run.Reader.MarginOpen = saved.MarginOpen;
  run.Reader.MarginClose = saved.MarginClose;
  run.Reader.MarginWidth = saved.MarginWidth;
  run.Reader.IncludeDepth = saved.IncludeDepth + 1;
  run.Reader.Input = std::move(source);
  StartInput(run);

  if (HasAnyExtension(name, {"ws", "txt", "skt"})) {
    run.Reader.InputMode = InputModeOfName(name);
    FormatLineLoop(run, false);
  } else {
    run.Reader.InputMode = InputReading::kWordStar;
    ReaderState& r = run.Reader;
    while (!run.Run.Stop) {
      // Only a Ctrl-Z at the very end closes a file of another kind: one inside it is
      // dropped and what follows it is kept.
      while (AtInputEnd(run) && r.InputPos < r.Input.size()) ++r.InputPos;
      if (AtInputEnd(run)) break;
      const uint8_t c = ReadInputChar(run);
      if (run.Reader.EofRead) break;
      if (c != kEndOfFileMark) EmitChar(run, c);
    }
  }

  // A read that failed part-way lost the rest of the file: say so rather than go on quietly.
  if (run.Reader.Input.Failed()) ReportError(run, MessageId::kErrorOpeningIncludeFile, {located});
  const int depth_margin_width = run.Reader.MarginWidth;
  const bool margin_on = run.Reader.MarginNotesOn;
  run.Reader = std::move(saved);
  run.Reader.MarginWidth = depth_margin_width;
  run.Reader.MarginNotesOn = margin_on;
  run.Dot.HeadingPending = saved_heading_pending;
}

}  // namespace tavrel
