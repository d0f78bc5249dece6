// The one writer every character of an RTF conversion passes: one character held back so that a
// later call can still cancel it, topic text buffered until its title is seen, line ends and tab
// marks expanded, literal toggle characters doubled.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/rtf_reader/rtf_conversion_state.h"

namespace skeldon {

namespace {

constexpr char kTabMark = 1;
constexpr char kCr = 13;
constexpr char kCellMark = 1;

// The rows of one table, each cell padded to its column's width and three blanks, so that the
// compiler finds the same columns again.
void AlignRows(std::vector<std::string>& lines, std::size_t first, std::size_t end) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::size_t> widths;
  for (std::size_t k = first; k < end; ++k) {
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (std::size_t mark; (mark = lines[k].find(kCellMark, start)) != std::string::npos;
         start = mark + 1)
      cells.push_back(lines[k].substr(start, mark - start));
    cells.push_back(lines[k].substr(start));
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (widths.size() <= c) widths.push_back(0);
      widths[c] = std::max(widths[c], cells[c].size());
    }
    rows.push_back(std::move(cells));
  }
  for (std::size_t k = first; k < end; ++k) {
    const std::vector<std::string>& cells = rows[k - first];
    std::string line;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      line += cells[c];
      if (c + 1 < cells.size()) line.append(widths[c] - cells[c].size() + 3, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines[k] = std::move(line);
  }
}

// The list character of the source for the item marker the compiler printed; 0 when the
// character marks no list item.
char SourceListChar(const TRtfConversionSettings& settings, char marker) {
  std::size_t level = settings.PrintedListChars.find(marker);
  // Levels beyond the printed characters are printed "o": the first of them is the likely one.
  if (level == std::string::npos && marker == 'o') level = settings.PrintedListChars.size();
  if (level == std::string::npos) level = settings.ListChars.find(marker);
  return level < settings.ListChars.size() ? settings.ListChars[level] : 0;
}

// The source's list character when the line written so far holds only a list item's marker, else
// 0. The compiler writes an item as the marker, a tab and the text, the source has the list
// character, a blank and the text: split onto two lines, the marker would be read as a word and
// the items would join.
char ListItemMarkerLine(const TRtfConversionState& s, const std::string& out) {
  const std::size_t n = out.size();
  if (n == 0 || (n > 1 && out[n - 2] != '\n')) return 0;
  return SourceListChar(s.Settings, out[n - 1]);
}

void WriteToCurrentOutput(TRtfConversionState& s, char ch) {
  std::string& out = s.OutputFiles[s.CurrentOutput];
  std::int32_t& count = s.OutputCharCounts[s.CurrentOutput];
  s.SomethingWritten = true;
  if (ch == kCr) {
    out += "\r\n";
    count += 2;
    s.AtLineStart = true;
  } else if (ch == kTabMark && s.InTable && s.CurrentOutput == 0) {
    // A cell boundary of the source: AlignTableColumns makes the cells stand in columns.
    out += kCellMark;
    count += 3;
  } else if (const char listChar =
                 ch == kTabMark && !s.InTable && !s.AtLineStart ? ListItemMarkerLine(s, out) : 0) {
    out.back() = listChar;
    out += ' ';
    ++count;
    s.ListItemWritten = true;
  } else if (ch == kTabMark) {
    const char* blanks = s.InTable ? "   " : (s.AtLineStart ? "    " : "\r\n    ");
    const std::string_view text(blanks);
    out += text;
    count += static_cast<std::int32_t>(text.size());
  } else {
    s.AtLineStart = false;
    out += ch;
    ++count;
    if (s.IsInternalToggleChar[static_cast<std::uint8_t>(ch)] && !s.NoToggleDoubling) {
      out += ch;
      ++count;
    }
  }
}

}  // namespace

void WriteOutputChar(TRtfConversionState& s, char ch) {
  // A tab or cell at the end of a line leaves nothing.
  if (ch == kCr && s.PendingChar == kTabMark) s.PendingChar = 0;
  if (s.PendingChar != 0) {
    if (s.BufferMode) {
      ++s.TextBufferCount;
      if (static_cast<std::size_t>(s.TextBufferCount) > kTextBufferSize) {
        ReportMessage(s, "Fehler: Das ist kein korrektes RTF-Hilfe-Format",
                      "Error: This is not a correct RTF help format", true);
        ReportMessage(s, "Versuchen Sie es bitte auch einmal mit dem Parameter /istext",
                      "Try the /istext parameter please", true);
        StopConversion(s, 31);
      }
      s.TextBuffer[static_cast<std::size_t>(s.TextBufferCount)] = s.PendingChar;
    } else {
      WriteToCurrentOutput(s, s.PendingChar);
    }
  }
  s.PendingChar = ch;
  s.NoToggleDoubling = s.RecomputingState;
}

void AlignTableColumns(std::string& output) {
  if (output.find(kCellMark) == std::string::npos) return;
  // Only the tables' rows are taken apart; the text around them stays as it stands: the source
  // of a large help file is megabytes long.
  struct TTable {
    std::size_t From, To;  // the rows' bytes in the text
    std::string Rows;      // aligned, each row ended as in the text
  };
  std::vector<TTable> tables;
  std::vector<std::string> rows;
  bool inTable = false;
  std::size_t tableStart = 0;
  const auto endTable = [&](std::size_t to, bool lastRowEnded) {
    AlignRows(rows, 0, rows.size());
    TTable table{tableStart, to, {}};
    for (std::size_t k = 0; k < rows.size(); ++k) {
      table.Rows += rows[k];
      if (k + 1 < rows.size() || lastRowEnded) table.Rows += "\r\n";
    }
    tables.push_back(std::move(table));
    rows.clear();
    inTable = false;
  };
  for (std::size_t start = 0;;) {
    const std::size_t found = output.find("\r\n", start);
    const std::size_t end = found == std::string::npos ? output.size() : found;
    const std::string_view line(output.data() + start, end - start);
    if (!inTable && line == ".TA Table") {
      inTable = true;
      tableStart = found == std::string::npos ? end : end + 2;
    } else if (inTable && line == ".TA") {
      endTable(start, true);
    } else if (inTable) {
      rows.emplace_back(line);
    }
    if (found == std::string::npos) break;
    start = end + 2;
  }
  if (inTable) endTable(output.size(), false);
  // The text between the tables moves as a whole within the text's own room (made for it at
  // the start): a second text of the full length would be new memory to fill, at a cost that
  // grows faster than the text on a large help file. A piece moving towards the front never
  // lands on one not yet moved towards the back, nor the other way round, so those towards the
  // front move first to last and the others last to first; the rows go in after both.
  struct TPiece {
    std::size_t From, To, At;  // the bytes in the text and where they go
  };
  std::vector<TPiece> pieces;
  std::size_t from = 0, at = 0;
  for (const TTable& t : tables) {
    pieces.push_back({from, t.From, at});
    at += t.From - from + t.Rows.size();
    from = t.To;
  }
  pieces.push_back({from, output.size(), at});
  const std::size_t length = at + output.size() - from;
  // A cell mark outside a table (none is written there) would still not stay in the text.
  for (const TPiece& p : pieces)
    std::replace(output.begin() + static_cast<std::ptrdiff_t>(p.From),
                 output.begin() + static_cast<std::ptrdiff_t>(p.To), kCellMark, ' ');
  if (length > output.size()) output.resize(length);
  char* const text = output.data();
  const auto move = [text](const TPiece& p) {
    std::memmove(text + p.At, text + p.From, p.To - p.From);
  };
  for (const TPiece& p : pieces)
    if (p.At < p.From) move(p);
  for (auto p = pieces.rbegin(); p != pieces.rend(); ++p)
    if (p->At > p->From) move(*p);
  for (std::size_t k = 0; k < tables.size(); ++k)
    tables[k].Rows.copy(text + pieces[k].At + (pieces[k].To - pieces[k].From),
                        tables[k].Rows.size());
  output.resize(length);
}

void WriteOutputString(TRtfConversionState& s, std::string_view text) {
  for (char c : text) WriteOutputChar(s, c);
}

void WriteOutputText(TRtfConversionState& s, std::string_view text, int output) {
  s.OutputFiles[static_cast<std::size_t>(output)] += text;
}

void DropPendingChar(TRtfConversionState& s) { s.PendingChar = 0; }

void WriteToggleChar(TRtfConversionState& s, char ch) {
  // Switched on and off again at once: neither is written.
  if (s.PendingChar == ch)
    s.PendingChar = 0;
  else
    WriteOutputChar(s, ch);
}

void FlushTextBuffer(TRtfConversionState& s) {
  if (s.Pass == 1 && s.TextBufferCount > 0) {
    // The title is a paragraph of its own: what stood before it (the ".ID" line of its context
    // string, say) starts after an empty line, or the compiler reads it as part of the heading.
    WriteOutputChar(s, kCr);
    if (s.TextBuffer[1] != kCr) WriteOutputChar(s, kCr);
  }
  if (s.Pass == 1)
    for (std::int32_t k = 1; k <= s.TextBufferCount; ++k)
      WriteOutputChar(s, s.TextBuffer[static_cast<std::size_t>(k)]);
  s.TextBufferCount = 0;
}

std::uint8_t HexDigitValue(char ch) {
  const auto code = static_cast<std::uint8_t>(ch);
  return code >= 'A' ? static_cast<std::uint8_t>(code - 55) : static_cast<std::uint8_t>(code - 48);
}

char DecodeHexEscape(TRtfConversionState& s, bool raw) {
  const unsigned d1 = s.Keyword.size() > 1 ? HexDigitValue(s.Keyword[1]) : 0;
  const unsigned d2 = s.Keyword.size() > 2 ? HexDigitValue(s.Keyword[2]) : 0;
  const unsigned v = 16 * d1 + d2;
  char result = '?';
  if (v <= 255)
    result = static_cast<char>(s.Settings.IsoSourceCodePage || raw ? v : s.AnsiToOem[v]);
  s.InKeyword = false;
  s.Keyword.clear();
  return result;
}

std::string ConvertAnsiToOemText(const TRtfConversionState& s, std::string_view text, bool force) {
  std::string out(text);
  if (!s.Settings.IsoSourceCodePage || force)
    for (char& c : out) c = static_cast<char>(s.AnsiToOem[static_cast<std::uint8_t>(c)]);
  return out;
}

std::string StripDirectory(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return std::string(name);
  return std::string(name.substr(slash + 1, 199));
}

void StopConversion(TRtfConversionState&, int code) { throw RtfConversionStop{code}; }

}  // namespace skeldon
