#include "compiler/passes/heading_pass.h"

#include <string>

#include "compiler/document/pass_services.h"
#include "compiler/foundation/file_names.h"
#include "compiler/foundation/source_buffer.h"
#include "compiler/passes/compiler_run.h"
#include "compiler/passes/dot_dispatcher.h"
#include "compiler/passes/heading_titles.h"
#include "compiler/passes/link_pass.h"
#include "compiler/passes/output_pass.h"
#include "compiler/passes/reservations.h"
#include "compiler/passes/source_reader.h"
#include "compiler/writers/target_writer.h"

namespace skeldon {

namespace {

constexpr std::uint8_t kCr = 0x0D;

std::uint8_t Upper(std::uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 32) : c;
}

std::string FirstWord(const std::string& text) { return text.substr(0, text.find(' ')); }

}  // namespace

void HeadingPassId(CompilerRun& run, THeadingPassLocal& local, std::string_view) {
  if (Traits(run).IdWordNamesPage) {
    ReadDotCommandLine(run);
    const std::string word = FirstWord(run.Reader.DotLine);
    auto& marks = run.FileNames.IdMarkList;
    const std::int16_t file = static_cast<std::int16_t>(run.Numbering.FileCounter);
    // A page name must stay inside the output directory and be a name the file system takes.
    const bool usable = word.empty() || IsSafePageWord(word);
    if (!usable)
      run.Reporter.ReportSourceError({MessageId::IdWordNamesNoFile, DocumentText(run, word)});
    if (usable && !run.Switches.NoIdOption && !local.UrBlock && !local.ExBlockOpen &&
        !word.empty() && (marks.empty() || marks.back().FileNumber != file))
      marks.push_back(TIdMark{file, CutText(word, kIdMarkNameMax)});
    if (!local.Current) return;
    const std::string lower = LowerCaseText(run.FileNames.LowerCaseTable, word);
    auto& targets = run.Navigation.ButtonTargets;
    for (const auto& group : run.IniValues.ButtonTable)
      for (const TButtonEntry& e : group)
        if (e.Key != 0 && e.Name == lower && e.Key < targets.size()) targets[e.Key] = local.Current;
  } else if (Traits(run).IdWordNamesTopic && local.Current) {
    ReadDotCommandLine(run);
    const std::string word = FirstWord(run.Reader.DotLine);
    // A word that names no file would also break the topic's context string and the panel ID
    // file; the topic keeps its numbered id (the output pass reports the word).
    if (!local.UrBlock && !local.ExBlockOpen && !word.empty() && IsSafePageWord(word))
      local.Current->OwnString = KeepOwnString(run, word);
  }
}

void HeadingPassFootnoteChars(CompilerRun& run, THeadingPassLocal&, std::string_view) {
  TSourceBuffer& sb = run.Source;
  TCompileContext& cx = run.Compile;
  ReadSourceChar(run);
  ReadSourceChar(run);
  if (sb.CurChar == kCr || SourceEof(run)) {
    cx.FootnoteMarkersSet = false;
    return;
  }
  if (sb.CurChar == ' ') ReadSourceChar(run);
  cx.FootnoteMarkersSet = true;
  cx.FootnoteBeginChar = sb.CurChar;
  cx.FootnoteEndChar = sb.NextChar;
  run.Document.TextHasFootnotes = true;
}

void HeadingPassExternal(CompilerRun& run, THeadingPassLocal& local, std::string_view) {
  ReadDotCommandLine(run);
  local.ExBlockOpen = !run.Reader.DotLine.empty();
  local.UrBlock = false;
}

namespace {

// Links a new node of level L into the tree. A level whose cursor is empty (".1 .3 .2") hangs
// the node below the nearest shallower heading, so the tree stays well formed.
void LinkNode(CompilerRun& run, THeadingPassLocal& local, THeadingNode* node, std::uint8_t level) {
  auto& cursor = run.Navigation.HeadingCursor;
  const std::uint8_t p = local.PreviousLevel;
  if (!run.Passes.HeadingTreeRoot) {
    run.Passes.HeadingTreeRoot = node;
    cursor[level] = node;
    if (level != 1) {
      run.Reporter.ReportSourceError(MessageId::FirstHeadingNotLevelOne);
      run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::SourceStructureWrong));
    }
    return;
  }
  if (level > p) {
    if (level > p + 1)
      run.Reporter.ReportSourceError(
          {MessageId::HeadingLevelJumped, std::to_string(p), std::to_string(level)});
    THeadingNode* parent = cursor[p];
    THeadingNode** slot = &parent->FirstChild;
    while (*slot) slot = &(*slot)->NextSibling;
    *slot = node;
  } else if (cursor[level]) {
    cursor[level]->NextSibling = node;
  } else {
    int up = level - 1;
    while (up >= 1 && !cursor[up]) --up;
    THeadingNode** slot = up >= 1 ? &cursor[up]->FirstChild : &run.Passes.HeadingTreeRoot;
    while (*slot) slot = &(*slot)->NextSibling;
    *slot = node;
  }
  cursor[level] = node;
  // Deeper cursors belong to the old branch; the later passes walk from this node.
  for (int l = level + 1; l <= 6; ++l) cursor[l] = nullptr;
}

}  // namespace

void HeadingPassHeading(CompilerRun& run, THeadingPassLocal& local, std::string_view letters) {
  const auto level = static_cast<std::uint8_t>(letters[0] - '0');
  CheckUserBreak(run);  // every pass offers the break at each heading
  TSourceBuffer& sb = run.Source;
  TCompileContext& cx = run.Compile;
  const bool group = run.Document.FramePending;
  AdvanceHeadingNumber(run, level);
  if (level > run.Document.DeepestHeadingLevel) run.Document.DeepestHeadingLevel = level;
  THeadingNode* node = NewHeadingNode(run);
  cx.HeadingOrder.push_back(node);
  LinkNode(run, local, node, level);
  if (HeadingStartsFile(run, level)) NumberNextFile(run);
  run.Navigation.LastFileNumber = run.Numbering.FileCounter;
  ReadToLineEnd(run);
  run.Reporter.ShowProgress();
  ++cx.HeadingPassTicks;
  node->HeadingNumber = run.Numbering.HeadingCounter;
  node->FileNumber = static_cast<std::int16_t>(run.Numbering.FileCounter);
  node->GroupFlag = group ? 1 : 0;
  // The group's window is needed whether or not an index entry points into the group.
  if (group) run.IndexStore.FrameGroupsUsed = true;
  node->SourcePosition = static_cast<std::int32_t>(sb.Position);
  ReadHeadingTitle(run, *node);
  local.Current = node;
  local.PreviousLevel = level;
  run.Document.FramePending = false;
}

void IndexHeadings(CompilerRun& run) {
  TSourceBuffer& sb = run.Source;
  TCompileContext& cx = run.Compile;
  THeadingPassLocal local;
  run.Passes.HeadingTreeRoot = nullptr;
  cx.HeadingOrder.clear();
  run.Navigation.HeadingCursor.fill(nullptr);
  run.Reader.ConditionOn = true;
  run.Reader.IfOpen = false;
  run.Document.TextHasFootnotes = false;
  run.Document.DeepestHeadingLevel = 0;
  cx.HeadingPassTicks = 0;
  ResetFrameGroupState(run);
  run.Numbering.FileCounter = -1;
  PrimeReaderWindow(run);
  RewindSource(run);
  while (!SourceEof(run)) {
    // Only dot lines and footnote marks matter here.
    SkipPlainLines(run, cx.FootnoteMarkersSet ? static_cast<int>(cx.FootnoteBeginChar) : -1);
    if (SourceEof(run)) break;
    const std::uint8_t remembered = sb.PrevChar;
    ReadSourceChar(run);
    // A dot at a line start: the two characters behind it are the command letters.
    if (remembered == kCr && sb.PrevChar == '.' &&
        !(sb.CurChar >= '1' && sb.CurChar <= '6' && run.Reader.ConditionOn)) {
      const char letters[] = {static_cast<char>(Upper(sb.CurChar)),
                              static_cast<char>(Upper(sb.NextChar))};
      HeadingPassDotCommand(run, local, {letters, 2});
      run.Lines.ErrorLineOffset = 0;
    }
    if (cx.FootnoteMarkersSet && run.Reader.ConditionOn && local.Current &&
        sb.NextChar == cx.FootnoteBeginChar) {
      const std::int32_t file = run.Numbering.FileCounter;
      if (file >= 0 && file < kFootnoteFileFlags) run.Passes.FileHasFootnotes[file] = true;
    }
    // A heading line is taken as soon as its digit is read: the heading reads its line itself.
    if (sb.PrevChar == kCr && sb.CurChar == '.' && sb.NextChar >= '1' && sb.NextChar <= '6' &&
        run.Reader.ConditionOn) {
      const char digit = static_cast<char>(sb.NextChar);
      HeadingPassDotCommand(run, local, {&digit, 1});
    }
  }
  if (run.Numbering.HeadingCounter < 1) {
    WriteMessage(run, MessageId::NoHeading, true);
    run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::SourceStructureWrong));
  }
  cx.LastHeadingIndex = static_cast<std::uint16_t>(run.Numbering.HeadingCounter - 1);
}

}  // namespace skeldon
