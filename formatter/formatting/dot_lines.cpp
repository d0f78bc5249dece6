// A dot line as the reader collected it: its room, the heading levels, macros and commands it
// holds, the copy the page engine reads, and the line that follows it.
#include "formatter/formatting/dot_commands.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "formatter/common/formatted_file.h"
#include "formatter/common/messages.h"
#include "formatter/formatting/dot_commands_internal.h"
#include "formatter/formatting/format_messages.h"
#include "formatter/formatting/format_run.h"
#include "formatter/formatting/line_ends.h"
#include "formatter/formatting/wordstar_reader.h"

namespace tavrel {

namespace {

// A heading's text is the line after its dot line: text typed behind the level is not part of
// it, and a user who wrote the heading on one line is told where it belongs.
void ReportTextBehindHeadingLevel(FormatRun& run, const std::string& line) {
  const size_t level_end = line.size() > 1 && (line[1] == '+' || line[1] == '-') ? 3 : 2;
  const size_t text = line.find_first_not_of(' ', level_end);
  if (text == std::string::npos) return;
  ReportInfo(run, MessageId::kHeadingTextOnNextLine,
             {line.substr(0, line.find_last_not_of(' ') + 1)});
}

// The LF of the dot line's CR LF pair; a file with CR-only line ends keeps its next character,
// and a line end a note fed has none.
void TakeLineFeed(FormatRun& run) {
  ReaderState& r = run.Reader;
  if (r.LineEndFed) return;
  const uint8_t next = NextSourceChar(run);
  if (next != kLineFeed && !r.EofRead) PushBack(run, next);
}

}  // namespace

void AppendDotChar(FormatRun& run, uint8_t c) {
  ReaderState& r = run.Reader;
  if (r.DotLine.size() < static_cast<size_t>(kDotLineRoom)) {
    r.DotLine.push_back(static_cast<char>(c));
  } else if (r.DotLine.size() == static_cast<size_t>(kDotLineRoom)) {
    r.DotLine.push_back('\0');  // marks the line as reported; removed before handling
    ReportError(run, MessageId::kDotLineTooLong);
  }
}

void HandleDotLine(FormatRun& run) {
  ReaderState& r = run.Reader;
  DotState& d = run.Dot;
  r.CollectingDot = false;
  r.LineStartFlag = true;  // a macro body fed from here starts at a line start
  std::string line = r.DotLine;
  r.DotLine.clear();
  if (line.size() > static_cast<size_t>(kDotLineRoom)) line.resize(kDotLineRoom);

  d.NewPageRequest = false;
  const bool cond_at_start = d.ConditionalOutput;
  StreamPages& page = run.Pages.Streams[run.CurrentStream];
  const int back = page.LineHeights[0];
  if (cond_at_start) page.PagePosition -= back;  // a dot line takes no room
  d.PendingHeights = {0, 0, 0};
  d.PendingRightMargin = 0;

  auto at = [&line](size_t i) -> char { return i <= line.size() && i >= 1 ? line[i - 1] : '\r'; };
  char sign = at(4);
  if (sign == ' ') sign = at(5);
  d.SignMode = sign == '+'   ? ArgumentSign::kAdd
               : sign == '-' ? ArgumentSign::kSubtract
                             : ArgumentSign::kAbsolute;
  d.FirstUpper = static_cast<uint8_t>(at(2)) <= 'Z';

  const bool heading = IsDigitChar(at(2)) || ((at(2) == '+' || at(2) == '-') && IsDigitChar(at(3)));
  if (heading) {
    if (cond_at_start) {
      page.PagePosition += back;
      ReportTextBehindHeadingLevel(run, line);
      FormatHeading(run, line, false);
      if (!d.MacroExpanding && !d.TemplateOutput) {
        TakeLineFeed(run);
        StartLine(run);
      }
    }
    return;
  }

  // While output is off only ".IF", ".EL" and ".EN" count: no macro is defined or called.
  if (d.ConditionalOutput && ExpandDotMacro(run, line)) {
    d.CopyLine = false;
  } else {
    InterpretDotCommand(run, line);
  }

  if (!run.Run.IndexScan) {
    if (d.CopyLine) {
      for (char ch : line) EmitChar(run, static_cast<uint8_t>(ch));
      EmitChar(run, kCarriageReturn);
      EmitChar(run, kLineFeed);
    }
    const auto& ph = d.PendingHeights;
    auto write_line = [&run](const std::string& text) {
      for (char ch : text) EmitChar(run, static_cast<uint8_t>(ch));
      EmitChar(run, kCarriageReturn);
      EmitChar(run, kLineFeed);
    };
    if (ph[0] > 0 && ph[0] == ph[1] && ph[1] == ph[2]) {
      write_line(".LH" + std::to_string(ph[0]));
    } else {
      if (ph[0] > 0) write_line(".HH" + std::to_string(ph[0]));
      if (ph[1] > 0) write_line(".EH" + std::to_string(ph[1]));
      if (ph[2] > 0) write_line(".SH" + std::to_string(ph[2]));
    }
    if (d.PendingRightMargin > 0) {
      const std::string word = UpperAscii(line.substr(1, std::min<size_t>(2, line.size() - 1)));
      write_line(std::string(d.FirstUpper || word == "BV" ? ".RM" : ".RF") +
                 std::to_string(d.PendingRightMargin));
    }
  }

  StreamPages& page_now = run.Pages.Streams[run.CurrentStream];
  if (cond_at_start) {
    if (d.NewPageRequest)
      StartNewPage(run.Pages, run.CurrentStream);
    else  // the line to come has the height the dot line may have set
      page_now.PagePosition += page_now.LineHeights[0];
  }

  if (d.ConditionalOutput && !d.MacroExpanding && !d.TemplateOutput && !run.Run.Stop) {
    TakeLineFeed(run);
    LineStream& s = run.Cur();
    ResetLineCounters(run);
    s.Line.Position = 0;
    if (run.CurrentStream == OutputStream::kText) {
      StartLine(run);
      if (!d.TemplateOutput) WriteLineIndent(run, 0);
    }
  }
  r.LineStartFlag = true;
}

}  // namespace tavrel
