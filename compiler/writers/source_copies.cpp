#include "compiler/writers/source_copies.h"

#include <string>
#include <string_view>
#include <utility>

#include "compiler/document/pass_services.h"
#include "compiler/foundation/char_conversion.h"
#include "compiler/foundation/toggles.h"
#include "compiler/writers/markup.h"
#include "compiler/writers/source_text_output.h"
#include "compiler/writers/target_writer.h"
#include "compiler/writers/writer_run.h"

namespace skeldon {

namespace {

// Page titles and status-bar texts stop after this many characters (a line end read as a blank
// counts as one).
constexpr int kTitleLimit = 50;

bool IsQuote(std::uint8_t c) { return c == '"' || c == '\''; }

// With soft line ends a copy in running text joins the title's lines as the heading's text
// does; one in a block that keeps the source's line ends takes the first line.
bool JoinsLines(const WriterRun& run) {
  return run.Switches.SoftLineEnds && !SourceLineEndsKept(run);
}

// The part of the title a copy writes: all of it, or up to the character that passes the limit.
std::string_view TitleToWrite(std::string_view title, bool limited) {
  if (!limited || title.size() <= static_cast<std::size_t>(kTitleLimit)) return title;
  return title.substr(0, kTitleLimit + 1);
}

// A title whose characters all go out as they stand (no toggle, no character the target
// changes, no quote to leave out) is appended in one piece; the record may keep it.
bool WriteTitleAsItStands(WriterRun& run, std::string& f, std::string_view title, bool dropQuotes,
                          TExpansionRecord* record) {
  const bool blankAsItStands = WrittenAsItStands(run, ' ');
  for (const char c : title) {
    const auto b = static_cast<std::uint8_t>(c);
    if (c == kJoinedLineEnd ? !blankAsItStands
                            : !WrittenAsItStands(run, b) || (dropQuotes && IsQuote(b)))
      return false;
  }
  if (title.empty()) return true;
  if (title.find(kJoinedLineEnd) == std::string_view::npos) {
    WriteUnchangedText(run, title, f);
  } else {
    std::string text(title);
    for (char& c : text)
      if (c == kJoinedLineEnd) c = ' ';
    WriteUnchangedText(run, text, f);
  }
  if (record) record->Wrote = true;
  return true;
}

}  // namespace

void WriteHeadingTitle(WriterRun& run, std::string& f, const THeadingNode& node, TTitleCopy how,
                       TExpansionRecord* record) {
  const std::string& whole = JoinsLines(run) ? node.Title.LinesJoined : node.Title.LinesKept;
  std::string_view title = TitleToWrite(whole, how.Limited);
  // No title ends in the blank of a line end: the limit may have cut it before what followed.
  if (!title.empty() && title.back() == kJoinedLineEnd) title.remove_suffix(1);
  if (!how.Raw && WriteTitleAsItStands(run, f, title, how.DropQuotes, record)) return;
  // Another road depends on more than the title's bytes.
  if (record) record->AsItStands = false;
  const auto togglesAround = run.Toggles.ToggleState;
  if (!how.Raw) run.Toggles.ToggleState.fill(false);
  for (const char c : title) {
    const auto b = static_cast<std::uint8_t>(c);
    // A contents file's entry stands between double quotes, which an apostrophe does not end;
    // other copies may stand between either.
    if (how.DropQuotes && (how.Raw ? b == '"' : IsQuote(b))) continue;
    if (how.Raw) {
      // A contents file's entry has no highlighting: a toggle character switches nothing there.
      // Quotes are left out where the title stands in an HTML attribute, which also reads
      // character references.
      if (c == kJoinedLineEnd)
        f.push_back(' ');
      else if (!run.Toggles.IsInternalToggleChar[b])
        AppendWindowsChar(f, b, run.Ini.SourceIsIso, run.CharConversion.Tables, how.DropQuotes);
    } else {
      WriteSourceChar(run, c == kJoinedLineEnd ? ' ' : b, f);
    }
  }
  run.Toggles.ToggleState = togglesAround;
}

void WriteNoteText(WriterRun& run, const TNoteText& note) {
  const TNoteText::TForm& form = JoinsLines(run) ? note.LinesJoined : note.LinesKept;
  const TTargetWriter& target = Target(run);
  // Messages about the note's characters name their lines, not the line the topic ends on.
  const std::int32_t lineAround = run.Lines.CurrentSourceLine;
  const auto offsetAround = std::exchange(run.Lines.ErrorLineOffset, 0);
  std::size_t nextBreak = 0, nextLine = 0;
  for (std::size_t i = 0; i <= form.Text.size(); ++i) {
    while (nextBreak < form.BreaksAt.size() && form.BreaksAt[nextBreak] == i) {
      WriteLineBreak(run);
      ++nextBreak;
    }
    if (i == form.Text.size()) break;
    if (nextLine < form.LinesAt.size() && form.LinesAt[nextLine].first == i)
      run.Lines.CurrentSourceLine = form.LinesAt[nextLine++].second;
    target.WriteTextChar(run, static_cast<std::uint8_t>(form.Text[i]));
  }
  run.Lines.CurrentSourceLine = lineAround;
  run.Lines.ErrorLineOffset = offsetAround;
}

}  // namespace skeldon
