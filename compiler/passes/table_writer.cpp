#include "compiler/passes/table_writer.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/foundation/source_buffer.h"
#include "compiler/passes/compiler_run.h"
#include "compiler/passes/link_writer.h"
#include "compiler/passes/output_filter.h"
#include "compiler/passes/source_reader.h"
#include "compiler/passes/table_scanner.h"
#include "compiler/writers/markup.h"
#include "compiler/writers/target_writer.h"

namespace skeldon {

namespace {

constexpr char kCr = '\r';

using TTableWriting = TTargetWriter::TTableWriting;

struct TTableWork {
  std::array<std::uint8_t, kTableLineMax + 1> ColumnMap{};  // position -> table column
  int ColumnCount = 1;
  std::array<int, kTableColumnMax + 2> ColumnStart{};  // first position of each column
  bool RowSpans = true;  // the target's cells span rows (else a ditto mark is a cell)
};

std::uint8_t Byte(const CompilerRun& run, std::int64_t pos) {
  return pos < 0 ? 0 : ByteAtPointer(run, static_cast<std::size_t>(pos));
}

int ColumnOf(const TTableWork& w, std::int32_t position) {
  position = std::clamp(position, 1, kTableLineMax);
  return w.ColumnMap[static_cast<std::size_t>(position)];
}

int OwnSpan(const TTableWork& w, const TTableCell& c) {
  return ColumnOf(w, c.LastColumn) - ColumnOf(w, c.FirstColumn) + 1;
}

void FindColumns(CompilerRun& run, TTableWork& w) {
  const auto& occ = run.Tables.ColumnOccupancy;
  int column = 1;
  bool falling = false, reported = false;
  w.ColumnMap[1] = 1;
  w.ColumnStart[1] = 1;
  // Past the occupied width every count is 0: no column starts there.
  const int end = std::min(run.Tables.OccupiedWidth + 1, kTableLineMax);
  for (int p = 2; p <= end; ++p) {
    if (occ[p] < occ[p - 1]) {
      falling = true;
    } else if (occ[p] > occ[p - 1] && falling) {
      falling = false;
      if (column < kTableColumnMax) {
        ++column;
        w.ColumnStart[column] = p;
      } else if (!reported) {
        // Further columns join the last one, so no cell is lost.
        reported = true;
        run.Reporter.ReportSourceError(MessageId::TooManyTableColumns);
      }
    }
    w.ColumnMap[p] = static_cast<std::uint8_t>(column);
  }
  std::fill(w.ColumnMap.begin() + std::max(end + 1, 2), w.ColumnMap.end(),
            static_cast<std::uint8_t>(column));
  w.ColumnCount = column;
}

void LinkContinuations(CompilerRun& run, const TTableWork& w) {
  TTableState& st = run.Tables;
  std::array<int, kTableColumnMax + 1> pending;
  pending.fill(-1);
  for (int i = 0; i < static_cast<int>(st.Cells.size()); ++i) {
    TTableCell& c = st.Cells[i];
    const int k = ColumnOf(w, c.FirstColumn);
    if (pending[k] >= 0) {
      st.Cells[pending[k]].Continuation = i;
      c.Valid = false;
      pending[k] = -1;
    }
    if (Byte(run, c.TextEnd) == st.TableContinuationChar) {
      --c.TextEnd;
      pending[k] = i;
    }
    if (Byte(run, c.TextEnd) == '-' && Byte(run, c.TextEnd - 1) != '-' && c.TextStart != c.TextEnd)
      pending[k] = i;
    if (c.TextStart == c.TextEnd && Byte(run, c.TextStart) == '"') {
      c.Valid = false;
      c.Ditto = true;
    }
  }
}

void WriteTableHead(CompilerRun& run, const TTargetWriter& target, const TTableWork& w,
                    TTableWriting& tw) {
  TTableState& st = run.Tables;
  // The widest cell of the last column.
  const int n = w.ColumnCount;
  int widest = 0;
  bool lastHasCells = false;
  for (const TTableCell& c : st.Cells) {
    if (ColumnOf(w, c.FirstColumn) != n) continue;
    lastHasCells = true;
    widest = std::max(widest, c.LastColumn - c.FirstColumn);
  }
  const std::vector<int> starts(w.ColumnStart.begin(), w.ColumnStart.begin() + n + 1);
  if (target.WriteTableStart(run, tw, st.TableAttributes, st.TableTitle, starts, widest,
                             lastHasCells)) {
    FilterOutputText(run, st.TableTitle);
    FlushCharOutput(run);
    target.WriteTableCaptionEnd(run);
  }
}

bool WrittenAsCell(const CompilerRun& run, const TTableWork& w, const TTableCell& c) {
  return c.Valid || (!w.RowSpans && Byte(run, c.TextStart) == '"');
}

// A cell that spans columns where the target has no column span is merged with the cells it
// covers, so that its text keeps the width of all of them. Returns the merge mark of each
// column of the row that starts at cell `first`.
std::vector<TMergeMark> CellMerges(const CompilerRun& run, const TTableWork& w,
                                   const TTableWriting& tw, std::size_t first) {
  const std::vector<TTableCell>& cells = run.Tables.Cells;
  std::vector<TMergeMark> marks(tw.ColumnEdges.size() + 1, TMergeMark::None);
  for (std::size_t j = first; j < cells.size() && cells[j].Row == cells[first].Row; ++j) {
    const TTableCell& c = cells[j];
    if (!WrittenAsCell(run, w, c) || c.ColSpan < 2) continue;
    const int k = ColumnOf(w, c.FirstColumn);
    const int last = std::min<int>(k + c.ColSpan - 1, static_cast<int>(tw.ColumnEdges.size()));
    if (last <= k) continue;
    marks[k] = TMergeMark::First;
    for (int m = k + 1; m <= last; ++m) marks[m] = TMergeMark::Merged;
  }
  return marks;
}

// Spans in one backward walk: for each cell, what the cells below it in its column add up to
// until the next cell of its own, so long columns of ditto or continued cells stay linear.
void ComputeSpans(CompilerRun& run, const TTableWork& w) {
  std::vector<TTableCell>& cells = run.Tables.Cells;
  const int count = static_cast<int>(cells.size());
  std::vector<int> dittosBelow(count, 0), widestBelow(count, 0), chain(count, 1);
  std::array<int, kTableColumnMax + 1> below;  // next cell in the column, -1 none
  below.fill(-1);
  for (int i = count - 1; i >= 0; --i) {
    TTableCell& c = cells[i];
    const int k = ColumnOf(w, c.FirstColumn);
    const int n = below[k];
    if (n >= 0 && !cells[n].Valid) {
      dittosBelow[i] = (cells[n].Ditto ? 1 : 0) + dittosBelow[n];
      widestBelow[i] = std::max(OwnSpan(w, cells[n]), widestBelow[n]);
    }
    below[k] = i;
    if (c.Continuation > i && c.Continuation < count) chain[i] = 1 + chain[c.Continuation];
  }
  for (int i = 0; i < count; ++i) {
    TTableCell& c = cells[i];
    if (!WrittenAsCell(run, w, c)) continue;
    c.ColSpan = std::max(OwnSpan(w, c), widestBelow[i]);
    c.RowSpan = 1 + dittosBelow[i];
    if (!run.Tables.TableNoContinuationSpan) c.RowSpan += chain[i] - 1;
  }
}

void LevelRowSpans(CompilerRun& run, const TTableWork& w) {
  std::vector<TTableCell>& cells = run.Tables.Cells;
  std::array<int, kTableColumnMax + 1> stored;
  stored.fill(-1);
  int largest = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (cells[i].Valid) {
      const int k = ColumnOf(w, cells[i].FirstColumn);
      stored[k] = static_cast<int>(i);
      largest = std::max(largest, k);
    }
    const bool rowEnd = i + 1 == cells.size() || (cells[i + 1].Valid && cells[i].Row > 0 &&
                                                  cells[i + 1].Row != cells[i].Row);
    if (!rowEnd) continue;
    int smallest = 199;
    for (int k = 1; k <= largest; ++k)
      if (stored[k] >= 0) smallest = std::min(smallest, cells[stored[k]].RowSpan);
    if (smallest < 199)
      for (int k = 1; k <= largest; ++k)
        if (stored[k] >= 0) cells[stored[k]].RowSpan -= smallest - 1;
  }
}

bool IsNumericChar(std::uint8_t c) { return c == ',' || c == '.' || (c >= '0' && c <= '9'); }

// Whether the source reader takes the bytes from the read position on unchanged, up to the
// next line end, so that moving its window over them at once does what reading them one by one
// would: plain input without the echo, and no line end just read.
bool ReadsUnchanged(const CompilerRun& run) {
  return run.Compile.PlainTextShortcut && !run.Switches.WordStarInput && !run.Switches.DebugEcho &&
         run.Source.NextChar != kCr;
}

bool IsLineEnd(char c) { return c == kCr || c == '\n'; }

// Reads one piece with the source reader; calls back for every character. Where the reader
// takes bytes unchanged, onRun is offered the rest of the piece first and returns how many bytes
// at its start, none of them a line end, it has taken as the character road would; the window
// then moves over those at once.
template <typename R, typename F>
void ReadPiece(CompilerRun& run, const TTableCell& piece, R&& onRun, F&& onChar) {
  TSourceBuffer& sb = run.Source;
  SetSourcePos(run, static_cast<std::size_t>(std::max<std::int64_t>(piece.TextStart, 0)));
  const std::size_t last = static_cast<std::size_t>(std::max<std::int64_t>(piece.TextEnd, 0));
  do {
    if (SourceEof(run)) break;
    if (ReadsUnchanged(run)) {
      const std::size_t start = sb.Position;
      const std::size_t end = std::min(sb.Data.size(), std::max(last + 1, start + 1));
      if (const std::size_t taken = onRun(std::string_view(sb.Data).substr(start, end - start))) {
        AdvanceReaderWindow(sb, start + taken);
        continue;
      }
    }
    ReadSourceChar(run);
    if (!onChar(sb.NextChar)) break;
  } while (static_cast<std::int64_t>(sb.Position) <= piece.TextEnd);
}

// Trims the pieces of a chain and counts numeric and other characters.
void TrimAndCount(CompilerRun& run, int first, int& numeric, int& other) {
  std::vector<TTableCell>& cells = run.Tables.Cells;
  numeric = other = 0;
  int guard = 0;
  for (int p = first; p >= 0 && guard++ <= static_cast<int>(cells.size());
       p = cells[p].Continuation) {
    TTableCell& c = cells[p];
    if (Byte(run, c.TextStart + 1) == '-')
      while (Byte(run, c.TextStart) == '-' && c.TextStart < c.TextEnd) ++c.TextStart;
    if (Byte(run, c.TextEnd - 1) == '-' || c.Continuation < 0)
      while (Byte(run, c.TextEnd) == '-' && c.TextStart < c.TextEnd) --c.TextEnd;
    const auto count = [&](std::uint8_t ch) {
      if (IsNumericChar(ch))
        ++numeric;
      else
        ++other;
      return true;
    };
    ReadPiece(
        run, c,
        [&](std::string_view bytes) {
          std::size_t n = 0;
          for (; n < bytes.size() && !IsLineEnd(bytes[n]); ++n)
            count(static_cast<std::uint8_t>(bytes[n]));
          return n;
        },
        count);
  }
}

void WriteCellText(CompilerRun& run, const TTargetWriter& target, const TTableWork& w, int first) {
  std::vector<TTableCell>& cells = run.Tables.Cells;
  run.Source.LineEndCount = 0;
  int guard = 0;
  for (int p = first; p >= 0 && guard++ <= static_cast<int>(cells.size());
       p = cells[p].Continuation) {
    const TTableCell& c = cells[p];
    bool firstChar = true;
    const auto quoteFirst = [&](std::uint8_t ch) { return firstChar && !w.RowSpans && ch == '"'; };
    ReadPiece(
        run, c,
        [&](std::string_view bytes) {
          // Word characters (never a line end) only collect, with no open link to end among
          // them (see PlainWordLength); a leading quote, which ends the piece, goes the
          // character road.
          if (bytes.empty() || quoteFirst(static_cast<std::uint8_t>(bytes[0])))
            return std::size_t{0};
          const std::string_view word = bytes.substr(0, PlainWordLength(run, bytes));
          FilterPlainWord(run, word);
          if (!word.empty()) firstChar = false;
          return word.size();
        },
        [&](std::uint8_t ch) {
          if (run.LinkWriter.OpenLinkEnd != 0 && run.Source.Position == run.LinkWriter.OpenLinkEnd)
            CloseOpenLink(run);
          if (quoteFirst(ch)) return false;
          firstChar = false;
          FilterOutputChar(run, ch);
          return true;
        });
    FlushCharOutput(run);
    CloseOpenLink(run);
    if (c.Continuation >= 0) target.WriteTableLineJoin(run, run.Tables.TableJoinWithBlank);
  }
}

void WriteRows(CompilerRun& run, const TTargetWriter& target, const TTableWork& w,
               TTableWriting& tw) {
  TTableState& st = run.Tables;
  std::int32_t p = 0;
  int filled = 0;  // the last column of the row that a piece of it filled
  for (int i = 0; i < static_cast<int>(st.Cells.size()); ++i) {
    const TTableCell c = st.Cells[i];
    if (c.Row > p) {
      // Merges only where the target defines the edges of its columns.
      const std::vector<TMergeMark> marks =
          tw.ColumnEdges.empty() ? std::vector<TMergeMark>()
                                 : CellMerges(run, w, tw, static_cast<std::size_t>(i));
      target.WriteTableRowStart(run, tw, marks);
      filled = 0;
    }
    if (WrittenAsCell(run, w, c)) {
      int numeric = 0, other = 0;
      // A continuation piece written as a cell of its own is an empty cell: its text belongs
      // to the cell it continues.
      const bool ownText = c.Valid || c.Ditto;
      if (ownText) TrimAndCount(run, i, numeric, other);
      const TTableCell& cell = st.Cells[i];
      TTargetWriter::TTableCellFacts facts;
      facts.Column = ColumnOf(w, c.FirstColumn);
      facts.Skipped = std::max(0, facts.Column - filled - 1);
      facts.ColSpan = cell.ColSpan;
      facts.RowSpan = cell.RowSpan;
      facts.SameRow = cell.Row == p;
      facts.Numeric = numeric >= other;
      facts.Alignment = st.TableAlignment;
      target.WriteTableCellStart(run, tw, facts);
      if (ownText) WriteCellText(run, target, w, i);
      target.WriteTableCellEnd(run, tw, cell.ColSpan);
    }
    p = c.Row;
    filled = ColumnOf(w, c.LastColumn);
  }
  target.WriteTableEnd(run, tw);
}

}  // namespace

void WriteTable(CompilerRun& run) {
  TSourceState saved;
  SaveSourceState(run, saved);
  const TTargetWriter& target = Target(run);
  TTableWork w;
  w.RowSpans = Traits(run).HasRowSpans;
  TTableWriting tw;
  FindColumns(run, w);
  LinkContinuations(run, w);
  WriteTableHead(run, target, w, tw);
  ComputeSpans(run, w);
  LevelRowSpans(run, w);
  WriteRows(run, target, w, tw);
  RestoreSourceState(run, saved);
}

}  // namespace skeldon
