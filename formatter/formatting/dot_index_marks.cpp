// Index marks in running text: the words between the marks of a volume, and the page each
// entry takes once the word it names is written.
#include "formatter/formatting/dot_commands.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "formatter/common/formatted_file.h"
#include "formatter/formatting/dot_commands_internal.h"
#include "formatter/formatting/format_run.h"

namespace tavrel {

// Where in the input a mark was met (the byte read last), for the printed page of its word.
void NoteSourceOffset(const FormatRun& run, PendingIndexMark& m) {
  const ReaderState& r = run.Reader;
  m.InDocument = r.IncludeDepth == 0;
  m.SourceOffset = r.InputPos > 0 ? r.InputPos - 1 : 0;
}

namespace {

// The page the printer puts a mark's word on: that of the line holding it, for an entry of a
// dot line that of the next text line, as the entry names what follows it.
int32_t PrintedPageOf(const std::vector<PrintedLinePage>& lines, const PendingIndexMark& m) {
  auto at = std::upper_bound(
      lines.begin(), lines.end(), m.SourceOffset,
      [](size_t offset, const PrintedLinePage& line) { return offset < line.Offset; });
  if (m.FromDotLine && at != lines.end()) return at->Page;
  if (at != lines.begin()) --at;
  return at != lines.end() ? at->Page : m.Page;
}

}  // namespace

// The index entries whose pages are known go to their volumes, in the order of the text.
void WriteResolvedIndexMarks(FormatRun& run) {
  auto& queue = run.Dot.PendingIndexMarks;
  IndexVolumes& iv = run.IndexVolumes;
  const std::vector<PrintedLinePage>* printed = run.Run.PrintedPages;
  while (!queue.empty() && queue.front().Resolved) {
    const PendingIndexMark& m = queue.front();
    const int32_t pageNumber =
        printed && m.InDocument && !printed->empty() ? PrintedPageOf(*printed, m) : m.Page;
    const std::string page = std::to_string(pageNumber) + "\r\n";
    for (int v = 0; v < iv.Count && v < kMaxIndexVolumes; ++v) {
      if (m.Lines[v].empty() || !iv.Files[v].IsOpen()) continue;
      iv.Files[v].Write(m.Lines[v]);
      iv.Files[v].Write(page);
    }
    queue.pop_front();
  }
}

namespace {

void EndIndexMark(FormatRun& run, bool turned) {
  DotState& d = run.Dot;
  IndexVolumes& iv = run.IndexVolumes;
  const WriterStream& ws = run.Writer.Streams[run.CurrentStream];
  PendingIndexMark mark;
  bool ended = false;
  for (int v = 0; v < iv.Count && v < kMaxIndexVolumes; ++v) {
    if (!d.IndexRecording[v]) continue;
    const bool capital = d.IndexCapital[v] || ws.Bold || ws.Underline;
    std::string& line = mark.Lines[v];
    line = std::move(d.IndexText[v]);
    d.IndexText[v].clear();
    line += '*';
    line += turned ? (capital ? 'T' : 't') : (capital ? 'N' : 'n');
    d.IndexCapital[v] = false;
    ++d.IndexEntries[v];
    d.IndexRecording[v] = false;
    ended = true;
  }
  d.IndexPhrase = false;
  if (!ended) return;
  // A word still held may go to the next line, and so to the next page: its entry waits
  // until the word is written.
  LineStream& s = run.Cur();
  mark.Number = ++d.LastIndexMark;
  mark.Stream = run.CurrentStream;
  NoteSourceOffset(run, mark);
  if (s.HeldLen > 0) {
    s.index_mark_end[s.HeldLen] = mark.Number;
  } else {
    mark.Resolved = true;
    mark.Page = run.Pages.Streams[OutputStream::kText].PageCount;
  }
  d.PendingIndexMarks.push_back(std::move(mark));
  WriteResolvedIndexMarks(run);
}

}  // namespace

void EndOpenIndexMarks(FormatRun& run) {
  const auto& rec = run.Dot.IndexRecording;
  // A mark never runs past a line end: it ends there, with the text it has.
  if (std::any_of(rec.begin(), rec.end(), [](bool b) { return b; })) EndIndexMark(run, false);
  run.Dot.IndexPhrase = false;
}

void ResolveIndexMarks(FormatRun& run, uint32_t number) {
  const int32_t page = run.Pages.Streams[OutputStream::kText].PageCount;
  for (PendingIndexMark& m : run.Dot.PendingIndexMarks) {
    if (m.Number > number) break;  // numbered in the order of the queue
    if (m.Stream == run.CurrentStream && !m.Resolved) {
      m.Resolved = true;
      m.Page = page;
    }
  }
  WriteResolvedIndexMarks(run);
}

void FlushIndexMarks(FormatRun& run) {
  const int32_t page = run.Pages.Streams[OutputStream::kText].PageCount;
  for (PendingIndexMark& m : run.Dot.PendingIndexMarks) {
    if (m.Resolved) continue;
    m.Resolved = true;
    m.Page = page;
  }
  WriteResolvedIndexMarks(run);
}

IndexMarkResult ApplyOpenIndexMarks(FormatRun& run) {
  IndexVolumes& iv = run.IndexVolumes;
  // The marks stay in the text without width, in an index scan too: there they still take
  // places in the held text and so break its lines, and pages, as the formatted file has them.
  const IndexMarkResult marker = IndexMarkResult::kNoWidth;
  DotState& d = run.Dot;
  const uint8_t c = run.Reader.Current;
  const bool recording =
      std::any_of(d.IndexRecording.begin(), d.IndexRecording.end(), [](bool b) { return b; });
  const int chars_now = run.Cur().Line.Characters;
  if (recording && (c == ';' || c == ':')) {
    if (c == ':' && chars_now == d.IndexMarkStart && !d.IndexPhrase) {
      d.IndexPhrase = true;
      return marker;
    }
    if (d.IndexPhrase) {
      EndIndexMark(run, c == ';');
      return marker;
    }
  }
  const size_t pos = c ? iv.Chars.find(static_cast<char>(c)) : std::string::npos;
  if (pos != std::string::npos && pos < static_cast<size_t>(iv.Count) && pos < 4) {
    if (d.IndexRecording[pos]) {
      d.IndexCapital[pos] = true;
    } else {
      d.IndexRecording[pos] = true;
    }
    d.IndexMarkStart = chars_now;
    return marker;
  }
  const bool afterLineEnd = d.IndexAfterLineEnd;
  d.IndexAfterLineEnd = false;
  if (recording) {
    if (c == kSoftLineEnd && !d.IndexPhrase) {
      EndIndexMark(run, false);
    } else if (c == kSoftLineEnd || (c == ' ' && afterLineEnd)) {
      // The line end of a phrase is no character of it: it stands for the one blank between
      // the words on its two sides, however the document kept that blank.
      for (int v = 0; v < iv.Count && v < kMaxIndexVolumes; ++v) {
        std::string& text = d.IndexText[v];
        if (d.IndexRecording[v] && !text.empty() && text.back() != ' ') text += ' ';
      }
      d.IndexAfterLineEnd = true;
    } else if (!d.IndexPhrase && run.Writer.Classes.BreakTable[c]) {
      EndIndexMark(run, false);
    } else if (c > 31 || c == kNoBreakBlank) {
      for (int v = 0; v < iv.Count && v < kMaxIndexVolumes; ++v) {
        if (!d.IndexRecording[v] || !iv.Files[v].IsOpen()) continue;
        const char o = static_cast<char>(run.Writer.Classes.OutputTable[c]);
        std::string& text = d.IndexText[v];
        if (c >= 128) {
          text += static_cast<char>(kEscape);
          text += o;
          text += static_cast<char>(kEscapeEnd);
        } else {
          text += o;
        }
      }
    }
  }
  return IndexMarkResult::kNormal;
}

}  // namespace tavrel
