#include "compiler/foundation/source_buffer.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compiler/foundation/byte_scan.h"
#include "compiler/foundation/foundation_run.h"
#include "platform/files.h"
#include "platform/shown_names.h"

namespace skeldon {

namespace {

// A bare LF counts as CR LF, so the reader's line count (at each CR) and the dot-line rules
// hold for LF-only files too. A file of CR LF lines is returned as it is. In WordStar text an
// LF after 0x8D is the second byte of a soft line end, which the reader lets vanish: made a CR
// LF, it would end the line there, split the word across it and read a "." after it as a dot
// line.
// A 0x1D block of WordStar text holds binary data (an extended character's block starts
// with 0x0A) and ends where its first two bytes stand again before a 0x1D, as the reader
// reads it: a CR put into it would hide that end and the reader would skip the rest of the
// text. The blocks' spans, [start, end); one never closed runs to the end.
std::vector<std::pair<std::size_t, std::size_t>> EmbeddedBlocks(const std::string& bytes) {
  std::vector<std::pair<std::size_t, std::size_t>> blocks;
  for (std::size_t at = bytes.find('\x1D'); at != std::string::npos;
       at = bytes.find('\x1D', blocks.back().second)) {
    std::size_t end = bytes.size();
    for (std::size_t i = at + 3; i < bytes.size(); ++i) {
      if (bytes[i] == '\x1D' && bytes[i - 2] == bytes[at + 1] && bytes[i - 1] == bytes[at + 2]) {
        end = i + 1;
        break;
      }
    }
    blocks.emplace_back(at, end);
    if (end == bytes.size()) break;
  }
  return blocks;
}

std::string NormalizeLineEnds(std::string bytes, bool wordStar) {
  const std::size_t size = bytes.size();
  const auto blocks =
      wordStar ? EmbeddedBlocks(bytes) : std::vector<std::pair<std::size_t, std::size_t>>{};
  const auto inBlock = [&](std::size_t i) {
    const auto after = std::upper_bound(blocks.begin(), blocks.end(), std::make_pair(i, size));
    return after != blocks.begin() && i < std::prev(after)->second;
  };
  const auto next = [&](std::size_t from) {
    std::size_t i = FindBareLineFeed(bytes, from);
    while (wordStar && i < size &&
           ((i > 0 && static_cast<unsigned char>(bytes[i - 1]) == 0x8D) || inBlock(i)))
      i = FindBareLineFeed(bytes, i + 1);
    return i;
  };
  std::size_t bare = 0;
  for (std::size_t i = next(0); i < size; i = next(i + 1)) ++bare;
  if (bare == 0) return bytes;
  std::string text;
  text.reserve(size + bare);
  std::size_t from = 0;
  for (std::size_t i = next(0); i < size; i = next(i + 1)) {
    text.append(bytes, from, i - from);
    text += '\r';
    from = i;
  }
  text.append(bytes, from, std::string::npos);
  return text;
}

// A file name that begins with "/" and holds no further separator was meant as a switch.
bool LooksLikeSwitch(std::string_view name) {
  return !name.empty() && name.front() == '/' &&
         name.find_first_of("/\\", 1) == std::string_view::npos;
}

void ReportUnreadableSource(FoundationRun& run, const std::string& name,
                            platform::FileError error) {
  if (error == platform::FileError::not_a_file)
    WriteMessage(run, {MessageId::SourceFileNotAFile, platform::shown_disk_name(name)}, true);
  else if (LooksLikeSwitch(name))
    WriteMessage(run, {MessageId::UnknownParameter, name}, true);
  else
    WriteMessage(run, {MessageId::SourceFileNotFound, platform::shown_disk_name(name)}, true);
  run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::InputFailed));
}

}  // namespace

namespace {

bool EndsWithLineEnd(const std::string& text) {
  return !text.empty() && (text.back() == '\n' || text.back() == '\r');
}

}  // namespace

std::string JoinSourceTexts(const std::string* const* texts, std::size_t count) {
  std::size_t total = 0;
  for (std::size_t i = 0; i < count; ++i) {
    total += texts[i]->size();
    if (i + 1 < count) total += EndsWithLineEnd(*texts[i]) ? 3 : 4;
  }
  std::string block;
  block.reserve(total);
  for (std::size_t i = 0; i < count; ++i) {
    block += *texts[i];
    if (i + 1 == count) break;
    // The file's closing line end becomes the CR of the separator (the whole of a CR LF, so
    // no CR is doubled). A file without one keeps its last character (and an empty file
    // touches nothing before it): the separator is written whole after it.
    if (texts[i]->ends_with("\r\n"))
      block.pop_back();
    else if (EndsWithLineEnd(*texts[i]))
      block.back() = '\r';
    else
      block += '\r';
    block += "\n\r\n";
  }
  return block;
}

void LoadSourceFiles(FoundationRun& run) {
  if (run.Source.Loaded) FreeSourceBuffer(run);
  const std::vector<std::string>& names = run.Switches.SourceFiles;
  std::vector<std::string> texts;
  texts.reserve(names.size());
  for (const std::string& name : names) {
    platform::ReadTextResult file = platform::read_text_file(name);
    if (!file.ok()) ReportUnreadableSource(run, name, file.error);
    run.Reporter.RefuseLogOver(name);
    texts.push_back(NormalizeLineEnds(std::move(file.text), run.Switches.WordStarInput));
  }
  std::vector<const std::string*> pointers;
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    pointers.push_back(&texts[i]);
    total += texts[i].size() + (i + 1 < texts.size() ? 4 : 0);
  }
  if (total == 0) {
    run.Reporter.ReportSourceError(MessageId::SourceFileEmpty);
    run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::InputFailed));
  }
  // Positions and the size are 32-bit in the rest of the compiler.
  if (total > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    WriteMessage(run, MessageId::SourceTooLarge, true);
    run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::InputFailed));
  }
  // A single file needs no separators: its text becomes the buffer without a copy.
  run.Source.Data = texts.size() == 1 ? std::move(texts.front())
                                      : JoinSourceTexts(pointers.data(), pointers.size());
  run.Source.Position = 0;
  run.Source.Loaded = true;
}

void FreeSourceBuffer(FoundationRun& run) {
  run.Source.Data.clear();
  run.Source.Data.shrink_to_fit();
  run.Source.Position = 0;
  run.Source.Loaded = false;
}

void SetSourcePos(FoundationRun& run, std::size_t position) { run.Source.Position = position; }

void RewindSource(FoundationRun& run) {
  run.Source.Position = 0;
  run.Lines.CurrentSourceLine = 1;
  run.Lines.LastMessageLine = -100;
}

std::uint8_t ByteAtPointer(const FoundationRun& run, std::size_t position) {
  const std::string& data = run.Source.Data;
  return position < data.size() ? static_cast<std::uint8_t>(data[position]) : 0;
}

std::uint8_t CurrentBufferChar(const FoundationRun& run) {
  return ByteAtPointer(run, run.Source.Position);
}

std::uint8_t PeekBufferChar(const FoundationRun& run) {
  return ByteAtPointer(run, run.Source.Position);
}

void SaveSourceState(const FoundationRun& run, TSourceState& state) {
  const TSourceBuffer& src = run.Source;
  state.NextChar = src.NextChar;
  state.CurChar = src.CurChar;
  state.PrevChar = src.PrevChar;
  state.LineEndCount = src.LineEndCount;
  state.LineNumber = run.Lines.CurrentSourceLine;
  state.Position = src.Position;
}

void RestoreSourceState(FoundationRun& run, const TSourceState& state) {
  TSourceBuffer& src = run.Source;
  src.NextChar = state.NextChar;
  src.CurChar = state.CurChar;
  src.PrevChar = state.PrevChar;
  src.LineEndCount = state.LineEndCount;
  run.Lines.CurrentSourceLine = state.LineNumber;
  SetSourcePos(run, state.Position);
}

void SetFileOpenReadOnly(FoundationRun& run, bool flag) { run.Source.FileOpenReadOnly = flag; }

bool FileExistsWithSize(FoundationRun& run, std::string_view name) {
  // A command line with switches can be tested by its program name.
  const std::size_t cut = name.find(" /");
  if (cut != std::string_view::npos) name = name.substr(0, cut);
  run.Source.FileOpenReadOnly = true;
  bool exists = false;
  if (platform::file_exists(name)) {
    if (const auto size = platform::file_size(name)) {
      run.Source.LastFileSize = *size > std::numeric_limits<std::uint32_t>::max()
                                    ? std::numeric_limits<std::uint32_t>::max()
                                    : static_cast<std::uint32_t>(*size);
      exists = true;
    }
  }
  run.Source.FileOpenReadOnly = false;
  return exists;
}

}  // namespace skeldon
