/*
 * Writes the running text's characters for the output pass and turns words into links and index
 * markers on the way. EmitLinkedChar gathers word characters in MarkedExpression. At each word end
 * it either writes an address link for a recognised scheme or looks up an index entry through
 * WriteWordLink, which writes the opening, the word and the close. When an entry needs the words
 * that follow, WriteWordLink matches them ahead with MatchFollowingWords and keeps the close text
 * and end position, so CloseOpenLink writes the close later. Text after the index character is
 * written as it comes and ended by WriteIndexMarker. Doubled toggle characters arrive as the
 * character followed by a NUL, and both helpers below detect that pair.
 */
#include "compiler/passes/link_writer.h"

#include <string>

#include "compiler/document/index_store.h"
#include "compiler/document/pass_services.h"
#include "compiler/foundation/file_names.h"
#include "compiler/foundation/source_buffer.h"
#include "compiler/foundation/toggles.h"
#include "compiler/passes/compiler_run.h"
#include "compiler/passes/index_entries.h"
#include "compiler/passes/link_pass.h"
#include "compiler/passes/reservations.h"
#include "compiler/passes/source_reader.h"
#include "compiler/writers/external_links.h"
#include "compiler/writers/index_markers.h"
#include "compiler/writers/inline_graphics.h"
#include "compiler/writers/target_writer.h"

namespace skeldon {

namespace {

constexpr std::uint8_t kCr = 0x0D;
// Added to the output column for each written link, except inside line drawing and tables.
constexpr int kLinkColumnWidth = 25;

void Write(CompilerRun& run, std::uint8_t ch) {
  // A NUL, which is what a doubled toggle leaves behind, is never written.
  if (ch != 0) Target(run).WriteTextChar(run, ch);
}

void WriteCollected(CompilerRun& run, const std::string& text) {
  // Most collected words are letters and digits only, which every target writes unchanged:
  // one look at each byte, then one append (as WriteSourceText would do with them).
  const auto& plain = run.Toggles.IsPlainOutputChar;
  // The closing NUL is no letter or digit: it ends the scan at the end of the word.
  const char* const bytes = text.c_str();
  std::size_t n = 0;
  while (plain[static_cast<std::uint8_t>(bytes[n])]) ++n;
  if (n == text.size()) {
    if (n != 0) Target(run).WriteTextAsItStands(run, text);
    return;
  }
  // A word holding a NUL goes byte by byte, so Write drops each NUL; any other word goes to
  // WriteText in one piece.
  if (text.find('\0', n) == std::string::npos) {
    Target(run).WriteText(run, text);
    return;
  }
  for (char c : text) Write(run, static_cast<std::uint8_t>(c));
}

void UrlIcon(CompilerRun& run, const TIndexEntry& e) {
  const std::string& setting = run.Ini.UrlGraphicsFile;
  const char* const extension = Traits(run).UrlIconExtension;
  // The icon is written only for an address entry whose target is a network URL, and only when the
  // setting is neither empty nor "NO" and the target has an icon extension.
  if (!e.IsUrl || setting.empty() || setting == "NO" || !extension) return;
  if (!e.LinkTarget || !IsNetworkUrl(*e.LinkTarget)) return;
  std::string name = setting;
  // A setting without a dot, such as "globe", gets the target's extension appended.
  if (name.find('.') == std::string::npos) name += extension;
  WriteUrlIcon(run, name);
}

// The heading whose title the status-bar text on leaving a link shows.
const THeadingNode* LeavingNode(const CompilerRun& run) {
  const TLinkPassState& lp = run.LinkPass;
  // A current level outside 1..6 falls back to level 1's cursor.
  return lp.LevelCursors[run.Document.CurrentLevel >= 1 && run.Document.CurrentLevel <= 6
                             ? run.Document.CurrentLevel
                             : 1];
}

// The opening of a link to the entry, with the icon of an address before it.
void WriteOpening(CompilerRun& run, const TTargetWriter& target, const TIndexEntry& e) {
  UrlIcon(run, e);
  TTargetWriter::TLinkFacts link;
  link.Entry = &e;
  link.File = e.FileNumber;
  link.OtherPage = e.FileNumber != run.Numbering.FileCounter;
  // Entries that open a frame group, and entries on another page that is a footnote frameset, are
  // linked without an anchor.
  link.Anchor = !e.OpensFrameGroup && !(link.OtherPage && IsFootnoteFrameset(run, e.FileNumber));
  link.Group = run.Document.FrameGroupActive &&
               e.GroupFileNumber == run.Passes.CurrentFrameGroupNumber && !e.OpensFrameGroup;
  link.Node = e.HeadingNode;
  link.LeavingNode = LeavingNode(run);
  link.ProgramFile = e.LinkTarget && !e.IsUrl && IsProgramFileName(run, *e.LinkTarget);
  link.MayRepeat = run.Compile.PlainTextShortcut;
  target.WriteLink(run, link);
}

void WriteUrlLink(CompilerRun& run) {
  TLinkWriterState& lw = run.LinkWriter;
  const std::string url = lw.MarkedExpression;
  WriteExternalLink(run, url);
  WriteCollected(run, url);
  Target(run).WriteUrlLinkEnd(run, url);
  RecordExternalReference(run, url);
}

void WriteWordLink(CompilerRun& run) {
  TLinkWriterState& lw = run.LinkWriter;
  // Read in place, not copied, for every word of the text: nothing below collects words, and
  // the caller empties the collected word after this.
  const std::string& word = lw.MarkedExpression;
  TIndexEntry* entry = nullptr;
  bool several = false;
  // The predicate tests each candidate's following words from a saved reader state and then
  // restores that state. A match records where the last word ends and marks the close as deferred.
  entry = FindLinkEntry(run, word, [&](const TIndexEntry& candidate) {
    TSourceState saved;
    SaveSourceState(run, saved);
    const bool matched = MatchFollowingWords(run, candidate);
    const std::size_t end = run.Source.Position;
    RestoreSourceState(run, saved);
    if (matched) {
      lw.OpenLinkEnd = end;
      several = true;
    }
    return matched;
  });
  const std::uint16_t heading = run.Numbering.HeadingCounter;
  // A link is refused when there is no entry, or when an internal entry lies on its own heading.
  // It is also refused for a group-opening entry at the heading right after its own, while links
  // are omitted or raw markup is read, and for an entry already linked in this topic.
  const bool refused = !entry || (!entry->LinkTarget && entry->HeadingNumber == heading) ||
                       (entry->OpensFrameGroup && heading == entry->HeadingNumber + 1) ||
                       run.Markup.OmitLinksActive || run.SourceText.InRawMarkup ||
                       WasLinkedInTopic(run, *entry);
  const TTargetWriter& target = Target(run);
  if (refused || (!entry->LinkTarget && !Traits(run).HasInternalLinks) ||
      (entry->LinkTarget && entry->LinkTarget->rfind("mailto", 0) == 0 &&
       !Traits(run).HasMailLinks)) {
    // A candidate that matched may already have set the end, so the mark is cleared before the
    // word is written as plain text.
    lw.OpenLinkEnd = 0;
    WriteCollected(run, word);
    return;
  }
  if (entry->LinkTarget)
    ++run.Document.ExternalLinkCount;
  else
    ++run.Document.InternalLinkCount;
  WriteOpening(run, target, *entry);
  AddLinkedInTopic(run, *entry);
  WriteCollected(run, word);
  if (!run.CharConversion.Context.InLineDrawingBlock && !run.Passes.TableMode)
    run.Passes.OutputColumn += kLinkColumnWidth;
  lw.LinkCloseText = target.LinkCloseText(run, *entry);
  // A multi-word link keeps its close text for CloseOpenLink; a one-word link closes at once.
  if (!several) target.WriteLinkClose(run, lw.LinkCloseText);
}

}  // namespace

void WriteUrlIcon(CompilerRun& run, const std::string& name) {
  // The graphics file is refreshed only at the first icon of the pass; every icon is still written
  // inline.
  if (run.LinkWriter.UrlIconPending) {
    RefreshGraphicsFile(run, name);
    run.LinkWriter.UrlIconPending = false;
  }
  WriteInlineGraphic(run, name);
}

bool IsDoubledToggleChar(const CompilerRun& run, std::uint8_t ch) {
  // A toggle character whose next buffer byte is a NUL, which is how a doubled one is held.
  return ch != 0 && run.Toggles.ToggleCharMap[ch] != ch && !SourceEof(run) &&
         CurrentBufferChar(run) == 0;
}

bool IsDoubledToggleRest(const CompilerRun& run, std::uint8_t ch) {
  const std::uint8_t before = run.Source.CurChar;
  // The NUL that follows a doubled toggle character, recognised by the toggle character just read.
  return ch == 0 && run.Source.NextChar == 0 && before != 0 &&
         run.Toggles.ToggleCharMap[before] != before;
}

bool MatchFollowingWords(CompilerRun& run, const TIndexEntry& entry) {
  const TIndexWordLink* link = entry.WordLinks;
  std::string collected;
  const auto& isWord = run.IniValues.IsWordChar;
  // Reads ahead only up to the line end, so an entry whose words continue on the next line never
  // matches.
  while (link && !SourceEof(run) && run.Source.LineEndCount == 0) {
    ReadSourceChar(run);
    const std::uint8_t c = run.Source.NextChar;
    if (IsDoubledToggleRest(run, c)) continue;
    if (isWord[c] || IsDoubledToggleChar(run, c)) {
      collected.push_back(static_cast<char>(c));
      // In a case-free index the whole collected word is lowered again after every added
      // character.
      if (run.Document.CaseFreeIndex)
        collected = LowerCaseText(run.FileNames.LowerCaseTable, collected);
    } else if (!collected.empty()) {
      // Words are compared one at a time as each ends. The first mismatch fails, and a match of
      // the last link succeeds before the rest of the line is read.
      if (!IndexWordsMatch(run, link->Word, collected)) return false;
      if (!link->Next) return true;
      link = link->Next;
      collected.clear();
    }
  }
  return false;
}

void CloseOpenLink(CompilerRun& run) {
  TLinkWriterState& lw = run.LinkWriter;
  // Nothing is written when no link is open or the reader stands beyond the recorded end;
  // otherwise the kept close text is written once and the mark is cleared.
  if (lw.OpenLinkEnd == 0 || run.Source.Position > lw.OpenLinkEnd) return;
  Target(run).WriteLinkClose(run, lw.LinkCloseText);
  lw.OpenLinkEnd = 0;
}

void EmitLinkedChar(CompilerRun& run, std::uint8_t ch) {
  TLinkWriterState& lw = run.LinkWriter;
  const auto& isWord = run.IniValues.IsWordChar;
  const std::uint8_t indexChar = run.LinkPass.IndexChar;
  const std::uint8_t last = lw.LastEmittedChar;
  lw.LastEmittedChar = ch;

  // The index character starts an expression and is not written itself.
  if (ch != 0 && ch == indexChar) {
    // A word standing right before the index character becomes part of the marker's
    // expression; it is written here, since the marker writes nothing of it.
    if (!lw.InIndexExpression) WriteCollected(run, lw.MarkedExpression);
    lw.CollectingUrl = false;
    lw.InIndexExpression = true;
    lw.MarkedExpressionWords = false;
    return;
  }
  // ':' right after the index character switches to the colon form, where spaces belong to the
  // expression.
  if (indexChar != 0 && last == indexChar && ch == ':') {
    lw.MarkedExpressionWords = true;
    return;
  }
  // The NUL of a doubled toggle character is no character: the word goes on after it.
  if (IsDoubledToggleRest(run, ch) && !lw.MarkedExpression.empty()) return;
  // Expression characters are written as they come as well as collected. The marker follows at the
  // end: in the colon form at ':' or ';', which is not written and where ';' makes it inverted,
  // and otherwise at the first non-word character.
  if (lw.InIndexExpression) {
    const bool appended =
        isWord[ch] || IsDoubledToggleChar(run, ch) || (lw.MarkedExpressionWords && ch == ' ');
    bool endsColonForm = false;
    if (appended) {
      lw.MarkedExpression.push_back(static_cast<char>(ch));
    } else if (lw.MarkedExpressionWords) {
      if (ch == ':' || ch == ';') {
        endsColonForm = true;
        WriteIndexMarker(run, ch == ';', false);
      }
    } else if (!lw.MarkedExpression.empty()) {
      WriteIndexMarker(run, false, false);
    }
    if (!endsColonForm) Write(run, ch);
    return;
  }
  // Inside a deferred multi-word link or a footnote, characters are written without any linking.
  if (lw.OpenLinkEnd != 0 || run.Passes.InFootnote) {
    Write(run, ch);
    return;
  }
  if (ch == ':' && UrlBlocksAllowed(run) && !run.SourceText.InRawMarkup &&
      !run.Markup.OmitLinksActive) {
    const std::string& word = lw.MarkedExpression;
    const std::string candidate = word + ":";
    // The word before ':' is taken as a scheme. "javascript" and "mailto" need a following
    // character that is neither a line end nor a space, and any other scheme needs '/': "http"
    // then ':' before '/' starts an address.
    if ((IsNetworkUrl(candidate) || IsSpecialUrl(candidate)) &&
        !(word == "mailto" && !Traits(run).HasMailLinks)) {
      const std::uint8_t next = SourceEof(run) ? 0 : PeekBufferChar(run);
      if (word == "javascript" || word == "mailto")
        lw.CollectingUrl = next != kCr && next != ' ';
      else
        lw.CollectingUrl = next == '/';
    }
  }
  // While a heading is collected nothing is gathered, so no link is made inside it.
  if (!run.Markup.CollectingHeading) {
    // An address runs up to a space, ')', ',', ';', the line end, a NUL or an internal toggle
    // character.
    const bool urlChar = lw.CollectingUrl && ch != ' ' && ch != ')' && ch != ',' && ch != ';' &&
                         ch != kCr && ch != 0 && !run.Toggles.IsInternalToggleChar[ch];
    if (isWord[ch] || urlChar || (!lw.MarkedExpression.empty() && IsDoubledToggleChar(run, ch))) {
      lw.MarkedExpression.push_back(static_cast<char>(ch));
      return;
    }
  }
  // A non-word character ends the gathered word, which is written as an address link or looked up
  // as a word link before the character itself is written.
  if (!lw.MarkedExpression.empty()) {
    if (lw.CollectingUrl)
      WriteUrlLink(run);
    else
      WriteWordLink(run);
  }
  lw.MarkedExpression.clear();
  Write(run, ch);
  lw.CollectingUrl = false;
}

}  // namespace skeldon
