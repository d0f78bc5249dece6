#include "compiler/passes/heading_titles.h"

#include <algorithm>

#include "compiler/foundation/char_conversion.h"
#include "compiler/foundation/source_buffer.h"
#include "compiler/foundation/toggles.h"
#include "compiler/passes/compiler_run.h"
#include "compiler/passes/source_reader.h"
#include "compiler/writers/external_links.h"
#include "compiler/writers/markup.h"
#include "compiler/writers/source_text_output.h"

namespace skeldon {

namespace {

constexpr int kTitleLimit = 50;

bool IsQuote(std::uint8_t c) { return c == '"' || c == '\''; }

}  // namespace

void RepeatExpansionEffects(CompilerRun& run, const TExpansionRecord& record) {
  const TSourceTextState& st = run.SourceText;
  if (record.Wrote && !(st.HtmlCodeOn && st.InHtmlCode))
    run.CharConversion.Context.AfterFontChange = false;
  // As each title copy leaves the mark (CopyPlainHeadingTitle).
  if (record.TitleCopied && (record.EmptyLineRead || run.Source.NextChar == 0x0D))
    run.Reader.DotLineMark = false;
}

namespace {

// The common title, copied for every link with a status-bar text: one line of characters
// that go out as they stand (letters, digits, blanks and most punctuation in HTML), closed by a
// line end. Those bytes are appended at once, with the effects the reading road below would
// have had. False (nothing done) for any other title, and for a title that starts with a dot
// (its first read may mark a dot line) or holds a quote that is to be left out.
bool CopyPlainHeadingTitle(CompilerRun& run, std::string& f, std::size_t position, bool titleLimit,
                           bool dropQuotes, TExpansionRecord* record) {
  const TSwitches& sw = run.Switches;
  if (sw.WordStarInput || sw.DebugEcho || sw.CountLines) return false;
  // The title's line from the copies kept for the run: titles are copied for every link.
  const std::string_view line = SourceLineFrom(run, position);
  const auto& plain = run.Toggles.IsPlainOutputChar;
  const bool blankPlain = WrittenAsItStands(run, ' ');
  std::size_t end = 0;
  while (end < line.size()) {
    const auto b = static_cast<std::uint8_t>(line[end]);
    if (!plain[b] &&
        !(b == ' ' ? blankPlain
                   : b != '\r' && WrittenAsItStands(run, b) && !(dropQuotes && IsQuote(b))))
      break;
    ++end;
  }
  const std::size_t length = end;
  if (end >= line.size() || line[end] != '\r' || length == 0 || line[0] == '.') return false;
  if (titleLimit && length > static_cast<std::size_t>(kTitleLimit)) return false;
  // With soft line ends a line that ends in no sentence end goes on: the line end becomes a
  // blank, and only an empty line after it ends the title. A sentence end ends it at once.
  const bool soft = sw.SoftLineEnds && !SourceLineEndsKept(run) &&
                    !IsSentenceEndChar(static_cast<std::uint8_t>(line[length - 1]));
  if (soft) {
    std::size_t next = end + 1;
    if (next < line.size() && line[next] == '\n') ++next;
    if (!blankPlain || next >= line.size() || line[next] != '\r') return false;
  }
  // The line end's blank stands between the title's words only: the empty line after it ends
  // the title, which never ends in a blank.
  WriteUnchangedText(run, line.substr(0, length), f);
  // A read that starts a line sets the dot-line mark, here never a dot: the title's first
  // read when a line end stood next in the window, and the read of the empty line (unless the
  // limit ended the copy at the blank).
  const bool emptyLineRead =
      soft && !(titleLimit && length + 1 > static_cast<std::size_t>(kTitleLimit));
  if (emptyLineRead || run.Source.NextChar == 0x0D) run.Reader.DotLineMark = false;
  if (record) {
    record->Wrote = record->TitleCopied = true;
    record->EmptyLineRead = record->EmptyLineRead || emptyLineRead;
  }
  return true;
}

}  // namespace

void CopySourceHeadingTitle(WriterRun& writerRun, std::string& f, std::int32_t position,
                            TTitleCopy how, TExpansionRecord* record) {
  const bool titleLimit = how.Limited;
  const bool raw = how.Raw;
  const bool dropQuotes = how.DropQuotes;
  // Installed by CompilerRun only, so the run is one.
  CompilerRun& run = static_cast<CompilerRun&>(writerRun);
  if (!raw && CopyPlainHeadingTitle(run, f, position < 0 ? 0 : static_cast<std::size_t>(position),
                                    titleLimit, dropQuotes, record))
    return;
  // The reading road below depends on more than the title's bytes.
  if (record) record->AsItStands = false;
  // A title starts with every toggle off, as its heading does after the topic switch, and a
  // toggle it leaves open must not carry into the text the copy stands in (the next title).
  const auto togglesAround = run.Toggles.ToggleState;
  if (!raw) run.Toggles.ToggleState.fill(false);
  TSourceState saved;
  SaveSourceState(run, saved);
  SetSourcePos(run, position < 0 ? 0 : static_cast<std::size_t>(position));
  run.Source.LineEndCount = 0;
  int count = 0;
  // A soft line end's blank, written only when more of the title follows it: no title ends in
  // a blank.
  bool blankPending = false;
  const auto writePendingBlank = [&] {
    if (!blankPending) return;
    blankPending = false;
    if (raw)
      f.push_back(' ');
    else
      WriteSourceChar(run, ' ', f);
  };
  // A character other than a line end; false once the title limit is passed.
  const auto take = [&](std::uint8_t ch) {
    if (ch != 0) writePendingBlank();
    // The second of a doubled toggle character, left as a zero byte: the first stands for both.
    if (ch == 0) return true;
    if (dropQuotes && IsQuote(ch)) {
      // left out
    } else if (raw) {
      // A raw copy is a contents file's entry, which has no highlighting: a toggle character
      // switches nothing there. Quotes are left out where the title stands in an HTML attribute,
      // which also reads character references.
      if (!run.Toggles.IsInternalToggleChar[ch])
        AppendWindowsChar(f, ch, run.Ini.SourceIsIso, run.CharConversion.Tables, dropQuotes);
    } else {
      WriteSourceChar(run, ch, f);
    }
    ++count;
    return !(titleLimit && count > kTitleLimit);
  };
  while (!SourceEof(run) && run.Source.LineEndCount == 0) {
    // Titles are copied for every link and contents entry: the bytes up to the line end are
    // taken in one go where the reader allows it.
    const std::size_t from = run.Source.Position;
    const std::size_t k = SkipWithinLine(run, -1);
    if (k > 0) {
      std::string_view bytes = std::string_view(run.Source.Data).substr(from, k);
      bool more = true;
      while (more && !bytes.empty()) {
        // Up to the next quote (when quotes are left out) or zero byte and within the limit,
        // the bytes go to the writer together; the quote or zero takes the character road.
        const std::size_t zero = std::min(bytes.find('\0'), bytes.size());
        std::size_t n = 0;
        if (dropQuotes)
          while (n < zero && !IsQuote(static_cast<std::uint8_t>(bytes[n]))) ++n;
        else
          n = zero;
        if (titleLimit) n = std::min(n, static_cast<std::size_t>(kTitleLimit + 1 - count));
        if (n > 0 && !raw) {
          writePendingBlank();
          WriteSourceText(run, bytes.substr(0, n), f);
          count += static_cast<int>(n);
          more = !(titleLimit && count > kTitleLimit);
        } else {
          n = n > 0 ? n : 1;
          for (std::size_t i = 0; more && i < n; ++i)
            more = take(static_cast<std::uint8_t>(bytes[i]));
        }
        bytes.remove_prefix(n);
      }
      if (!more) break;
      continue;
    }
    ReadSourceChar(run);
    const std::uint8_t ch = run.Source.NextChar;
    if (ch == 0x0D) {
      if (run.Switches.SoftLineEnds && run.Source.LineEndCount == 0) blankPending = true;
      ++count;
      if (titleLimit && count > kTitleLimit) break;
      // A dot line right after the heading is a command, not more of its title, though the
      // soft line end before it goes on: the heading itself on the page leaves it out too.
      if (!SourceEof(run) && PeekBufferChar(run) == '.') break;
    } else if (!take(ch)) {
      break;
    }
  }
  RestoreSourceState(run, saved);
  run.Toggles.ToggleState = togglesAround;
}

}  // namespace skeldon
