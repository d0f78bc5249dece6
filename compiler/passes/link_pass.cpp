/*
 * Reads the whole source again from a rewound reader and gathers what later writing needs.
 * CollectIndexAndLinks skips plain lines, hands each dot line's two command letters to
 * LinkPassDotCommand, and parses the expression after each index character. The command handlers
 * set the state in run.LinkPass and run.Document that the writers read: open .URL and .EX blocks
 * with their kept targets, button addresses, the title, heading styles, and picture and included
 * file names. ParseIndexExpression splits an expression into words. Through StoreIndexWord it
 * inserts the first word as an index entry and appends the rest as word links, then
 * PromoteLongerIndexEntry reorders that entry in its bucket. HeadingStep moves LevelCursors
 * through the heading tree in step with the heading numbers and frame groups kept by
 * AdvanceHeadingNumber.
 */
#include "compiler/passes/link_pass.h"

#include <algorithm>
#include <cstddef>

#include "compiler/document/index_store.h"
#include "compiler/document/pass_services.h"
#include "compiler/foundation/command_line.h"
#include "compiler/foundation/console_reporter.h"
#include "compiler/foundation/file_names.h"
#include "compiler/foundation/source_buffer.h"
#include "compiler/foundation/toggles.h"
#include "compiler/passes/compiler_run.h"
#include "compiler/passes/dot_dispatcher.h"
#include "compiler/passes/index_entries.h"
#include "compiler/passes/link_writer.h"
#include "compiler/passes/output_pass.h"
#include "compiler/passes/reservations.h"
#include "compiler/passes/source_reader.h"
#include "compiler/writers/target_writer.h"
#include "platform/files.h"
#include "platform/text.h"

namespace skeldon {

namespace {

// The line end as the reader hands it over; it ends index lines and marks the start of dot lines.
constexpr std::uint8_t kCr = 0x0D;

// Only ASCII 'a'..'z' are shifted, so 'q' (0x71) becomes 'Q' (0x51) and every other byte,
// including non-ASCII letters, is returned unchanged.
std::uint8_t UpperAscii(std::uint8_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// Searches the name lowered through the run's table for each part anywhere in it, not only at its
// end: "Setup.EXE.txt" contains ".exe" and counts.
bool ContainsLowered(const CompilerRun& run, std::string_view name,
                     std::initializer_list<std::string_view> parts) {
  const std::string lower = LowerCaseText(run.FileNames.LowerCaseTable, name);
  for (std::string_view p : parts)
    if (lower.find(p) != std::string::npos) return true;
  return false;
}

const std::string* KeepExternalTarget(CompilerRun& run, std::string text) {
  // Each target lives in its own heap string owned by the vector, so the pointer returned stays
  // valid when the vector grows and can be shared by every entry of the block.
  run.LinkPass.ExternalTargets.push_back(std::make_unique<std::string>(std::move(text)));
  return run.LinkPass.ExternalTargets.back().get();
}

// In the colon form the flag is set when the expression ends with ';'.
bool IsIndexExpressionEnd(CompilerRun& run, bool lineMode, bool& inverted) {
  // Three ways to end. Line mode ends at the line end. The colon form ends at ':' or ';' and only
  // there writes the inverted flag. Otherwise the expression ends at the first non-word character
  // that is no part of a doubled toggle, but only once a word has been collected.
  const TLinkPassState& lp = run.LinkPass;
  const std::uint8_t next = run.Source.NextChar;
  if (lineMode) return next == kCr;
  if (lp.ColonForm) {
    inverted = next == ';';
    return next == ':' || next == ';';
  }
  return !run.IniValues.IsWordChar[next] && !IsDoubledToggleChar(run, next) &&
         !IsDoubledToggleRest(run, next) && !lp.WordBuffer.empty();
}

// An index line keeps a doubled toggle character as it was typed: the pair stands for one.
bool IsDoubledToggleInDotLine(const CompilerRun& run, std::uint8_t c) {
  // The character must be a toggle character, with DotLineMark set, and the buffer character after
  // it must be the same character again.
  return run.Reader.DotLineMark && run.Toggles.ToggleCharMap[c] != c && !SourceEof(run) &&
         CurrentBufferChar(run) == c;
}

void StoreIndexWord(CompilerRun& run, bool inverted, bool unlisted, bool last) {
  TLinkPassState& lp = run.LinkPass;
  // The first word of an expression inserts a new entry and remembers it for the promotion step;
  // each later word becomes a word link on the last inserted entry.
  if (lp.FirstWord) {
    InsertIndexEntry(run, lp.WordBuffer, false, inverted, unlisted);
    lp.FirstWord = false;
    lp.ExpressionEntry = run.IndexStore.LastInserted;
  } else {
    // The flag is rewritten at every later word, so the last call decides it.
    if (run.IndexStore.LastInserted) run.IndexStore.LastInserted->Inverted = inverted ? 1 : 0;
    AppendIndexWordLink(run, lp.WordBuffer);
    // The last word of an inverted expression is also inserted as an entry of its own.
    if (inverted && last) InsertIndexEntry(run, lp.WordBuffer, true, true, true);
  }
  lp.WordBuffer.clear();
}

// Puts the expression's entry in front of the first earlier entry of its bucket that matches
// it either way and has fewer continuation words.
void PromoteLongerIndexEntry(CompilerRun& run) {
  TIndexStore& st = run.IndexStore;
  TIndexEntry* n = run.LinkPass.ExpressionEntry;
  // Single-word entries are never moved; only an expression with continuation words is placed
  // ahead of shorter ones.
  if (!n || n->LinkCount == 0) return;
  TIndexEntry* best = nullptr;
  auto consider = [&](std::string_view candidateKey) {
    TIndexEntry* first = FirstShorterEntry(run, n->Bucket, candidateKey, n->LinkCount);
    // Only entries inserted before this one qualify, and among the candidates the earliest one
    // wins.
    if (first && first->Order < n->Order && (!best || first->Order < best->Order)) best = first;
  };
  const std::string& nk = n->Key;
  consider(nk);
  // Each word ending tries the key without it and with it. With endings {"s"}, the key "link"
  // tries "link" and "links", and "links" tries "links", "link" and "linkss".
  for (const std::string& ending : st.WordEndings) {
    if (nk.size() >= ending.size() && nk.ends_with(ending))
      consider(std::string_view(nk).substr(0, nk.size() - ending.size()));
    consider(nk + ending);
  }
  if (best) MoveIndexEntryBefore(run, *n, *best);
}

void ParseIndexExpression(CompilerRun& run, bool lineMode, bool inverted, bool commaSplit,
                          bool unlisted) {
  TLinkPassState& lp = run.LinkPass;
  TSourceBuffer& sb = run.Source;
  lp.WordBuffer.clear();
  lp.FirstWord = true;
  lp.ExpressionEntry = nullptr;
  bool commaSeen = false, firstPartPending = true;
  std::string firstPart;
  int count = 0;
  while (!SourceEof(run) && !IsIndexExpressionEnd(run, lineMode, inverted)) {
    ++count;
    // An expression longer than kIndexExpressionMax (150) characters, or a colon form that reaches
    // the index character again or a new dot line before its closing ':' or ';', stops the
    // compile.
    if (count > kIndexExpressionMax ||
        (lp.ColonForm &&
         (sb.NextChar == lp.IndexChar || (sb.CurChar == kCr && run.Reader.DotLineMark)))) {
      run.Reporter.ReportSourceError(MessageId::IndexEndMarkerMissing);
      run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::SourceStructureWrong));
    }
    const std::uint8_t c = sb.NextChar;
    // A NUL that follows a doubled toggle character adds nothing, while the toggle character
    // itself is kept in the word.
    if (IsDoubledToggleRest(run, c)) {
      // no character of its own
    } else if (IsDoubledToggleChar(run, c)) {
      lp.WordBuffer.push_back(static_cast<char>(c));
    } else if (lineMode && IsDoubledToggleInDotLine(run, c)) {
      lp.WordBuffer.push_back(static_cast<char>(c));
      ReadSourceChar(run);
    } else if (run.IniValues.IsWordChar[c] || (lineMode && c != ' ')) {
      if (c == ',' && commaSplit)
        commaSeen = true;
      else
        lp.WordBuffer.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      // The word before the comma is held back until the end. With commaSplit, "Smith, John"
      // stores "John" as the entry and then "Smith" as its word link.
      if (commaSeen && firstPartPending) {
        firstPart = lp.WordBuffer;
        firstPartPending = false;
        lp.WordBuffer.clear();
      } else {
        StoreIndexWord(run, inverted, unlisted, false);
      }
    }
    ReadSourceChar(run);
  }
  if (lineMode && sb.NextChar == kCr) run.Lines.ErrorLineOffset = 1;  // its line end is counted
  // A space just before the line end of an inverted line, or of an index line inside an external
  // block, is reported but parsing goes on.
  if (lineMode && inverted && sb.CurChar == ' ')
    run.Reporter.ReportSourceError(MessageId::SpaceAfterIv);
  else if (lineMode && lp.ExternalBlock && sb.CurChar == ' ')
    run.Reporter.ReportSourceError(MessageId::SpaceAfterIn);
  // The entries of an inverted expression are stored as unlisted.
  StoreIndexWord(run, inverted, inverted || unlisted, true);
  if (commaSeen && !firstPartPending) {
    lp.WordBuffer = firstPart;
    StoreIndexWord(run, inverted, unlisted, true);
  }
  PromoteLongerIndexEntry(run);
}

}  // namespace

// Order matters here: the frame flag is copied before AdvanceHeadingNumber reads it, and
// FramePending is cleared only after everything else.
void HeadingStep(CompilerRun& run, std::uint8_t level) {
  CheckUserBreak(run);
  TLinkPassState& lp = run.LinkPass;
  // Kept because FramePending itself is cleared at the end of the step.
  lp.HeadingOpensFrameGroup = run.Document.FramePending;
  const std::uint8_t old = run.Document.CurrentLevel;
  run.Document.CurrentLevel = level;
  AdvanceHeadingNumber(run, level);
  auto& cur = lp.LevelCursors;
  // Nil cursors (a tree that does not match the text) leave the entries without a node
  // rather than follow a missing link.
  if (!cur[1])
    cur[1] = run.Passes.HeadingTreeRoot;
  else if (level > old)
    cur[level] = cur[old] ? cur[old]->FirstChild : nullptr;
  else
    cur[level] = cur[level] ? cur[level]->NextSibling : nullptr;
  // With heading counter 4 the group base is 12, so the frame file number becomes 13.
  if (run.Document.FramePending) lp.FrameFileNumber = lp.FrameGroupBase + 1;
  if (HeadingStartsFile(run, level)) NumberNextFile(run);
  run.Reporter.ShowProgress();
  ReadToLineEnd(run);
  ReadSourceChar(run);
  const THeadingLevelStyle& style = lp.HeadingLevelStyles[level];
  // A style with one index mark stores the heading's entries as unlisted, and the second mark
  // makes them listed; Comma enables the turned-around form.
  if (style.IndexMark) ParseIndexExpression(run, true, false, style.Comma, !style.SecondIndexMark);
  run.Document.FramePending = false;
}

void UrlBlockCommand(CompilerRun& run) {
  TLinkPassState& lp = run.LinkPass;
  // Local links end here even when the target allows no URL blocks and the command is otherwise
  // ignored.
  run.Document.LocalLinks = false;
  if (!UrlBlocksAllowed(run)) return;
  ReadDotCommandLine(run);
  std::string line = run.Reader.DotLine;
  // One leading 'L' or 'l' is dropped, then one space. An empty address is reported, but the block
  // still opens with the empty target.
  if (!line.empty() && UpperAscii(static_cast<std::uint8_t>(line[0])) == 'L') line.erase(0, 1);
  if (line.empty()) run.Reporter.ReportSourceError(MessageId::UrlMissing);
  if (!line.empty() && line[0] == ' ') line.erase(0, 1);
  lp.ExternalBlock = true;
  lp.UrlBlock = true;
  for (char& c : line)
    if (c == '\\') c = '/';
  // A scheme is read without case ("FILE:" is "file:"); a path is not: "/Docs/Notes:2.txt" names
  // its file by its case.
  const std::size_t colon = line.find(':');
  const auto schemeChar = [](char c) {
    return platform::is_ascii_letter(c) || platform::is_ascii_digit(c) || c == '+' || c == '-' ||
           c == '.';
  };
  if (colon != std::string::npos && colon > 0 && platform::is_ascii_letter(line[0]) &&
      std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon), schemeChar))
    for (std::size_t i = 0; i < colon; ++i)
      line[i] = static_cast<char>(run.FileNames.LowerCaseTable[static_cast<std::uint8_t>(line[i])]);
  lp.ExternalTarget = KeepExternalTarget(run, std::move(line));
}

void ExternalBlockCommand(CompilerRun& run) {
  TLinkPassState& lp = run.LinkPass;
  const TTargetWriter& target = Target(run);
  ReadDotCommandLine(run);
  const std::string name = run.Reader.DotLine;
  lp.ExternalContextId.clear();
  lp.UrlBlock = false;
  // An .EX line with no name closes the block and returns to local links.
  if (name.empty()) {
    lp.ExternalBlock = false;
    run.Document.LocalLinks = true;
    return;
  }
  const bool program = IsProgramFileName(run, name);
  const bool help = IsHelpFileName(run, name);
  // A block opens only when the target links into help files and the name looks like a help file
  // or a program; otherwise links stay external but no block is open.
  if (Traits(run).LinksIntoHelpFiles && (help || program)) {
    lp.ExternalBlock = true;
    run.Document.LocalLinks = false;
    lp.ExternalTarget = KeepExternalTarget(run, target.ExternalFileName(run, name));
    if (!program) {
      const std::string& panelName = run.Ini.PanelIdFileName;
      // A help file needs a panel id setting of the form "*.ext", because its extension names the
      // header file read next; without it the compile stops.
      if (panelName.rfind("*.", 0) != 0) {
        run.Reporter.ReportSourceError(MessageId::PanelIdFileNameWithoutWildcard);
        run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::HelpFileNameWrong));
      }
      // The header is the help file's name with its extension replaced by the setting's part after
      // "*.", cut to 199 characters.
      if (Traits(run).NumbersExternalTopics)
        ReadPanelIdHeader(
            run, SetFileExtension(platform::windows_path(name), CutText(panelName.substr(2), 199)));
    }
  } else {
    run.Document.LocalLinks = false;
    lp.ExternalBlock = false;
  }
  // Also reported for such a name when the target cannot link into help files at all.
  if (!help && !program) run.Reporter.ReportSourceError(MessageId::WrongExUsage);
}

void IdCommand(CompilerRun& run) {
  TLinkPassState& lp = run.LinkPass;
  if (lp.UrlBlock) {
    if (!UrlBlocksAllowed(run)) return;
    ReadDotCommandLine(run);
    // The name is lowered so that it matches the button table's names. Each group binds at most
    // its first matching row, but the search goes on through every group.
    const std::string name = LowerCaseText(run.FileNames.LowerCaseTable, run.Reader.DotLine);
    for (const auto& group : run.IniValues.ButtonTable) {
      for (const TButtonEntry& row : group) {
        // Only rows that name a button bind it; an empty row or a code outside the table
        // would point nowhere.
        if (row.Name.empty() || row.Name != name) continue;
        // Keys outside 1 .. size-1 are skipped, so slot 0 is never set.
        if (row.Key >= 1 && row.Key < run.Document.ButtonUrls.size())
          run.Document.ButtonUrls[row.Key] = lp.ExternalTarget;
        break;
      }
    }
    return;
  }
  if (!Traits(run).LinksIntoHelpFiles) return;
  if (lp.ExternalBlock) {
    ReadDotCommandLine(run);
    std::string name = run.Reader.DotLine;
    // One trailing space is dropped before the lookup.
    if (!name.empty() && name.back() == ' ') name.pop_back();
    if (Traits(run).NumbersExternalTopics) {
      const TPanelIdDefine* d = FindPanelIdDefine(run, name);
      if (!d)
        run.Reporter.ReportSourceError({MessageId::PanelIdNotFound, name});
      else
        lp.ExternalPanelNumber = d->Number;
    } else {
      lp.ExternalContextId = CutText(name, kExternalContextIdMax);
    }
  } else if (run.Ini.PanelIdFileName.rfind("*.", 0) == 0) {
    lp.PanelIdFileWanted = true;
  }
}

void IndexCharCommand(CompilerRun& run) {
  TLinkPassState& lp = run.LinkPass;
  // Reads the character after the command and skips one space before it.
  ReadSourceChar(run);
  std::uint8_t c = run.Source.NextChar;
  if (c == ' ' && !SourceEof(run)) {
    ReadSourceChar(run);
    c = run.Source.NextChar;
  }
  // A line end is no index character: it would turn every line end into an expression.
  if (c != kCr) lp.IndexChar = c;
}

void IndexLineCommand(CompilerRun& run, bool inverted) {
  TLinkPassState& lp = run.LinkPass;
  // Ignored while links are neither local nor inside an external block.
  if (!run.Document.LocalLinks && !lp.ExternalBlock) return;
  // Only non-inverted local lines need a heading before them; inverted lines are taken at any
  // point.
  if (!inverted && run.Document.LocalLinks && run.Numbering.HeadingCounter == 0) {
    run.Reporter.ReportSourceError(MessageId::IndexEntryBeforeFirstHeading);
    return;
  }
  ReadSourceChar(run);
  if (run.Source.NextChar == ' ') ReadSourceChar(run);
  ParseIndexExpression(run, true, inverted, false, false);
}

void TitleCommand(CompilerRun& run) {
  ReadDotCommandLine(run);
  // A title on the command's own line wins. Otherwise the next line is taken, with its first
  // character read apart and put back in front, and the result is cut to 255 characters.
  if (!run.Reader.DotLine.empty()) {
    run.Document.DocumentTitle = run.Reader.DotLine;
    return;
  }
  if (SourceEof(run)) return;
  ReadSourceChar(run);
  const std::uint8_t first = run.Source.NextChar;
  if (first == kCr) {  // an empty following line gives an empty title
    run.Document.DocumentTitle.clear();
    return;
  }
  ReadDotCommandLine(run);
  run.Document.DocumentTitle =
      CutText(std::string(1, static_cast<char>(first)) + run.Reader.DotLine, 255);
}

void ResetFrameGroupState(CompilerRun& run) {
  run.Document.FramePending = false;
  run.Document.FrameGroupActive = false;
  run.Numbering.HeadingCounter = 0;
  run.Reader.PendingHeadingNumber = 0;
  run.Reader.PendingFileNumber = 0;
}

bool FrameCommandTaken(const CompilerRun& run, std::string_view argument) {
  // As the dot dispatcher decides.
  return Target(run).TakesFrameCommand(run, argument);
}

void NoteFrameCommand(CompilerRun& run) {
  // A group the output pass does not open would number pages that are never written.
  std::string line = "WA" + PeekLineRest(run);
  while (line.back() == ' ') line.pop_back();
  if (FrameCommandTaken(run, DotArgumentText(line))) run.Document.FramePending = true;
}

void AdvanceHeadingNumber(CompilerRun& run, std::uint8_t level) {
  TLinkPassState& lp = run.LinkPass;
  NumberNextHeading(run);
  if (run.Document.FramePending) {
    run.Document.FrameGroupActive = true;
    run.Document.FrameGroupLevel = level;
    // Three numbers per heading: with heading counter 5 the base is 15, and HeadingStep uses 16
    // for the frame file.
    lp.FrameGroupBase = static_cast<std::int32_t>(run.Numbering.HeadingCounter) * 3;
  } else if (run.Document.FrameGroupActive && level <= run.Document.FrameGroupLevel) {
    run.Document.FrameGroupActive = false;
  }
}

bool UrlBlocksAllowed(const CompilerRun& run) { return Traits(run).AllowsUrlBlocks; }

bool IsProgramFileName(const CompilerRun& run, std::string_view name) {
  return ContainsLowered(run, name, {".exe", ".com", ".cmd", ".bat"});
}

bool IsHelpFileName(const CompilerRun& run, std::string_view name) {
  return ContainsLowered(run, name, {".hlp", ".inf"});
}

void AppendIndexWordLink(CompilerRun& run, std::string_view word) {
  TIndexStore& st = run.IndexStore;
  TIndexEntry* entry = st.LastInserted;
  // Without an inserted entry the word is dropped.
  if (!entry) return;
  TIndexWordLink* link = &st.WordLinkStore.Add();
  // Cut to kIndexWordMax (255) bytes, and lowered as a whole only in a case-free index.
  link->Word.assign(word.substr(0, std::min<std::size_t>(word.size(), kIndexWordMax)));
  if (run.Document.CaseFreeIndex)
    link->Word = LowerCaseText(run.FileNames.LowerCaseTable, link->Word);
  // The first character is always lowered but kept as typed: in a case-sensitive index "Linker" is
  // stored as "linker" with 'L' remembered.
  link->OriginalFirstChar = link->Word.empty() ? 0 : static_cast<std::uint8_t>(link->Word[0]);
  if (!link->Word.empty())
    link->Word[0] =
        static_cast<char>(run.FileNames.LowerCaseTable[static_cast<std::uint8_t>(link->Word[0])]);
  NoteWordLinkAdded(run, *entry, link);
}

void HandleDpCommand(CompilerRun& run) {
  TLinkPassState& lp = run.LinkPass;
  const std::string& line = run.Reader.DotLine;
  THeadingLevelStyle work;
  bool levels[7] = {};
  bool anyLevel = false, clear = false;
  // Parsing starts at the third character. The digits 1..6 choose levels, ',' sets Comma, '-'
  // clears the style, and bytes 0x41..0x7A, including "[\]^_`", set the letter. Since letters are
  // tested first, an index character that is a letter sets the letter instead of a mark.
  for (std::size_t i = 2; i < line.size(); ++i) {
    const std::uint8_t c = static_cast<std::uint8_t>(line[i]);
    if (c == ' ') continue;
    if (c >= '1' && c <= '6') {
      levels[c - '0'] = true;
      anyLevel = true;
    } else if (c == ',') {
      work.Comma = true;
    } else if (c == '-') {
      clear = true;
    } else if (c >= 0x41 && c <= 0x7A) {
      work.Letter = static_cast<char>(c);
      work.LetterGiven = true;
    } else if (c == '#' || c == lp.IndexChar || c == run.Ini.IndexChar) {
      if (!work.IndexMark)
        work.IndexMark = true;
      else
        work.SecondIndexMark = true;
    } else {
      run.Reporter.ReportSourceError(MessageId::WrongDpChar);
    }
  }
  if (clear) work = THeadingLevelStyle{};
  // With no level digit, every level 1..6 takes the style. "2 3 #" sets the index mark on levels 2
  // and 3 and leaves the others unchanged.
  for (int level = 1; level <= 6; ++level)
    if (!anyLevel || levels[level]) lp.HeadingLevelStyles[level] = work;
}

void NotePictureDirectory(CompilerRun& run) {
  ReadDotCommandLine(run);
  run.LinkPass.PictureDirectory = platform::windows_path(run.Reader.DotLine);
}

void NotePicture(CompilerRun& run, bool afterCharacter) {
  ReadDotCommandLine(run);
  std::string_view name = run.Reader.DotLine;
  if (afterCharacter) {
    // After a character, that character and one following space are dropped from the name.
    if (name.size() < 2) return;
    name.remove_prefix(name[1] == ' ' ? 2 : 1);
  }
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (name.empty()) return;
  // The words of the alignment name no picture.
  if (!afterCharacter) {
    const std::string word = LowerCaseText(run.FileNames.LowerCaseTable, name);
    for (const char* alignment : {"mitte", "center", "left", "links", "right", "rechts"})
      if (word == alignment) return;
  }
  // Names inside the document, where "\" separates, noted as the disk takes them.
  const std::string picture = platform::windows_path(name);
  // Each picture is noted twice, joined to the directory in force and bare, so both spellings are
  // covered.
  run.LinkPass.PictureNames.push_back(run.LinkPass.PictureDirectory + picture);
  run.LinkPass.PictureNames.push_back(picture);
}

void NoteIncludedFile(CompilerRun& run) {
  ReadDotCommandLine(run);
  std::string_view name = run.Reader.DotLine;
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (!name.empty()) run.LinkPass.IncludedFiles.push_back(platform::windows_path(name));
}

void CollectIndexAndLinks(CompilerRun& run) {
  TLinkPassState& lp = run.LinkPass;
  // Every collection list and state flag is reset first, so a second run of the pass starts from
  // the same point as the first.
  lp.IncludedFiles.clear();
  lp.PictureNames.clear();
  lp.PictureDirectory.clear();
  for (auto& style : lp.HeadingLevelStyles) style = THeadingLevelStyle{};
  ClearIndexStore(run);
  lp.ExternalPanelNumber = 0;
  ResetFrameGroupState(run);
  lp.LevelCursors.fill(nullptr);
  run.Reader.ConditionOn = true;
  run.Reader.IfOpen = false;
  // The URL icon's graphics file is to be refreshed once more at its first use in output.
  run.LinkWriter.UrlIconPending = true;
  run.Document.CaseFreeIndex = false;
  lp.ExternalBlock = false;
  run.Document.LocalLinks = true;
  lp.UrlBlock = false;
  run.Numbering.FileCounter = -1;
  lp.FrameFileNumber = 0;
  lp.ColonForm = false;
  lp.HeadingOpensFrameGroup = false;
  run.Document.FrameGroupActive = false;
  PrimeReaderWindow(run);
  run.Document.CurrentLevel = 1;
  RewindSource(run);

  TSourceBuffer& sb = run.Source;
  while (!SourceEof(run)) {
    // Only dot lines and the index character matter here.
    SkipPlainLines(run, lp.IndexChar);
    if (SourceEof(run)) break;
    ReadSourceChar(run);
    // A line end with DotLineMark set starts a dot line. Two reads bring its two command letters
    // into CurChar and NextChar, and these are uppercased before dispatch.
    if (sb.CurChar == kCr && run.Reader.DotLineMark) {
      ReadSourceChar(run);
      ReadSourceChar(run);
      std::string cmd;
      cmd.push_back(static_cast<char>(UpperAscii(sb.CurChar)));
      cmd.push_back(static_cast<char>(UpperAscii(sb.NextChar)));
      if (!SourceEof(run)) LinkPassDotCommand(run, cmd);
      // Whatever the handler left of the line is skipped, and the error line offset set by an
      // index line is undone.
      ReadToLineEnd(run);
      run.Lines.ErrorLineOffset = 0;
    } else if (sb.NextChar == lp.IndexChar && run.Reader.ConditionOn) {
      ReadSourceChar(run);
      if (run.Document.LocalLinks && run.Numbering.HeadingCounter == 0) {
        // Refused as an index line there is: no page holds it yet, and its links would lead
        // to a page that is never written.
        run.Reporter.ReportSourceError(MessageId::IndexEntryBeforeFirstHeading);
        continue;
      }
      // An index character followed by ':' starts the colon form, which ends at ':' or ';' and may
      // span several words.
      lp.ColonForm = sb.NextChar == ':';
      if (lp.ColonForm) ReadSourceChar(run);
      ParseIndexExpression(run, false, false, false, false);
    }
  }
  // A block still open at the end of the source is reported and closed.
  if (lp.ExternalBlock) {
    run.Reporter.ReportSourceError(MessageId::ExWithoutParameters);
    lp.ExternalBlock = false;
  }
}

}  // namespace skeldon
