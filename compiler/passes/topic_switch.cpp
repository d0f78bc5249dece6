#include "compiler/passes/topic_switch.h"

#include <string>

#include "compiler/document/index_store.h"
#include "compiler/foundation/decimal_text.h"
#include "compiler/foundation/file_names.h"
#include "compiler/passes/compiler_run.h"
#include "compiler/passes/heading_lines.h"
#include "compiler/passes/link_pass.h"
#include "compiler/passes/link_writer.h"
#include "compiler/passes/lists_and_blocks.h"
#include "compiler/passes/output_filter.h"
#include "compiler/passes/output_pass.h"
#include "compiler/passes/reservations.h"
#include "compiler/passes/source_char_output.h"
#include "compiler/passes/table_scanner.h"
#include "compiler/writers/inline_graphics.h"
#include "compiler/writers/markup.h"
#include "compiler/writers/output_files.h"
#include "compiler/writers/source_text_output.h"
#include "compiler/writers/target_writer.h"

namespace skeldon {

namespace {

// The separator between two sub-chapter links of the .SC mode.
void WriteSeparator(CompilerRun& run, const std::string& mode) {
  if (mode == "RETURN" || mode == "BREAK")
    WriteLineBreak(run);
  else if (mode == "RETURN RETURN" || mode == "PARAGRAPH")
    WriteParagraphBreak(run);
  else
    for (char ch : mode) {
      const std::uint8_t c = static_cast<std::uint8_t>(ch);
      if (run.Passes.GraphicCharIndex[c] != 0)
        WriteGraphicChar(run, c);
      else
        Target(run).WriteTextChar(run, c);
    }
}

void WriteTextInFont(CompilerRun& run, const std::string& text, char font, bool breakFirst,
                     bool lineBreakFirst) {
  const TTargetWriter& target = Target(run);
  const char remembered = run.Markup.RunningFontLetter;
  if (font != '@') target.WriteTextFont(run, font);
  if (breakFirst) {
    if (lineBreakFirst) {
      target.WriteGap(run, TTargetWriter::TGapKind::BeforeChapterLinks);
    } else {
      WriteParagraphBreak(run);
    }
  }
  EmitLabelText(run, text);
  if (font != '@') target.WriteTextFont(run, remembered);
  target.WriteBreakingLineEnd(run);
}

void WriteSubchapterLinks(CompilerRun& run, std::uint8_t level, std::uint8_t previous) {
  TCompileContext& cx = run.Compile;
  const TTargetWriter& target = Target(run);
  auto& cursor = run.Navigation.HeadingCursor;
  const THeadingNode* parent = cursor[previous];
  const bool chapterLinks = Traits(run).WritesChapterLinks;
  if (run.Ini.SubchapterLinkText == "NO" || !chapterLinks) {
    target.WriteGap(run, cx.OutputCharCount < 3 ? TTargetWriter::TGapKind::SubtopicAfterHeading
                                                : TTargetWriter::TGapKind::SubtopicAfterText);
  } else {
    WriteTextInFont(run, run.Ini.SubchapterLinkText, static_cast<char>(run.Ini.SubchapterLinkFont),
                    true, cx.OutputCharCount < 3);
    if (!Traits(run).HasSubchapterLists && cx.SubheadingListMode.find("LIST") != std::string::npos)
      cx.SubheadingListMode = "RETURN";
    const bool list = cx.SubheadingListMode.find("LIST") != std::string::npos;
    if (list) target.WriteSubchapterListStart(run);
    const std::uint16_t frame = parent && parent->GroupFlag
                                    ? static_cast<std::uint16_t>(run.LinkPass.FrameGroupBase + 2)
                                    : 0;
    for (const THeadingNode* node = cursor[level]; node; node = node->NextSibling) {
      if (list) target.WriteSubchapterListItem(run);
      target.WriteContentsLink(run, *node, true, frame);
      if (!node->NextSibling || list)
        WriteLineBreak(run);
      else
        WriteSeparator(run, cx.SubheadingListMode);
    }
    if (list) target.WriteSubchapterListEnd(run);
    target.WriteLineEnd(run);
  }
  if (chapterLinks && run.Ini.NextChapterLinkText != "NO") {
    for (int l = previous; l >= 1; --l) {
      const THeadingNode* node = cursor[l];
      if (!node || !node->NextSibling) continue;
      WriteTextInFont(run, run.Ini.NextChapterLinkText,
                      static_cast<char>(run.Ini.NextChapterLinkFont), true, true);
      target.WriteContentsLink(run, *node->NextSibling, false, 0);
      WriteLineBreak(run);
      break;
    }
  }
  target.WriteLineEnd(run);
}

// A new file for the topic that starts, after the group page where a frame group begins.
void StartTopicFile(CompilerRun& run, THeadingNode* node) {
  TCompileContext& cx = run.Compile;
  TNavigationState& nav = run.Navigation;
  const TTargetWriter& target = Target(run);
  const bool pending = run.Document.FramePending;
  nav.NextHeadingNode = node ? (node->FirstChild ? node->FirstChild : node->NextSibling) : nullptr;
  target.WriteTopicFileEnd(run);
  NumberNextFile(run);
  if (pending) {
    cx.GroupPageStarted = true;
    target.WriteGroupFrameset(run, node, run.LinkPass.FrameGroupBase);
  }
  CheckUserBreak(run);
  target.OpenTopicFile(run, node, pending, {cx.FootnoteFramePercent, cx.FootnoteFont});
  if (run.Document.FrameGroupActive && !pending) {
    cx.InGroupPage = true;
    run.Document.SubchapterListBarMark = true;
    WriteMainChapterLink(run);
  } else {
    cx.InGroupPage = false;
    run.Document.SubchapterListBarMark = false;
    target.WriteTopicFileTitle(run, pending);
  }
  target.WriteTopicFileRule(run);
}

void WriteHeadingStart(CompilerRun& run, std::uint8_t level, THeadingNode* node,
                       std::uint8_t previous) {
  TCompileContext& cx = run.Compile;
  const TTargetWriter& target = Target(run);
  target.WriteTopicBodyEnd(run, previous > 0);
  // What the family held back for the topic that ends (WinHelp's footnote topics) follows it.
  target.WriteTopicEnd(run, cx.FootnoteFont);
  TTargetWriter::THeadingStart heading;
  heading.Level = level;
  heading.Node = node;
  heading.Number = node ? node->HeadingNumber : run.Numbering.HeadingCounter;
  heading.First = node && node == run.Passes.HeadingTreeRoot;
  heading.Font = HeadingFont(run, level);
  heading.TagDigits = cx.HeadingTagDigits;
  heading.PanelIdWanted = run.LinkPass.PanelIdFileWanted;
  heading.FrameGroupBase = run.LinkPass.FrameGroupBase;
  target.WriteHeadingStart(run, heading);
}

}  // namespace

void SwitchTopic(CompilerRun& run, std::uint8_t level) {
  TCompileContext& cx = run.Compile;
  TNavigationState& nav = run.Navigation;
  const TTargetWriter& target = Target(run);
  auto& cursor = nav.HeadingCursor;
  if (level < 1 || level > 6) return;
  // Lists of the topic that ends are closed.
  if (Traits(run).ListsHaveEndTags) {
    if (run.Markup.ListLevel > 0) {
      target.WriteLayoutLineEnd(run);
      while (run.Markup.ListLevel > 0) CloseLists(run);
    }
  } else {
    CloseListFormatting(run);
  }
  // Open toggles, line drawing and tables end with the topic.
  nav.SwitchLevel = level;
  const std::uint8_t previous = static_cast<std::uint8_t>(cx.PreviousLevelChar - '0');
  run.Document.ClosingHeadingLevel = previous;
  CloseOpenToggles(run);
  if (run.LineDrawing.LineDrawingActive) {
    run.Reporter.ReportSourceError(MessageId::LineDrawingEndMissing);
    run.LineDrawing.LineDrawingActive = false;
    run.Markup.FormatMode = run.LineDrawing.SavedFormattedText;
    run.CharConversion.Context.InLineDrawingBlock = false;
  }
  if (run.Tables.TableOpen) {
    run.Reporter.ReportSourceError(MessageId::TableEndMissing);
    SetTableOpen(run, false);
    run.Tables.Cells.clear();
  }
  // A heading whose text is still open had no running text at all.
  const std::int32_t textCount = cx.HeadingTextPending ? 0 : cx.OutputCharCount;
  if (previous > 0 && cursor[previous] && textCount < 3)
    run.Document.ShortTopics.insert(cursor[previous]);
  // A footnote left open would swallow the next topic.
  if (run.Passes.InFootnote) {
    ReportMissingFootnoteEnd(run);
    EmitRunningChar(run, cx.FootnoteEndChar);
    run.Passes.InFootnote = false;
    target.EndFootnoteAtTopicEnd(run);
  }
  // A heading whose text never ended.
  if (cx.HeadingTextPending) {
    if (level != cx.LastHeadingLevel + 1) {
      if (cx.HeadingTextLength > 70)
        run.Reporter.ReportSourceError(MessageId::RunningTextMissingOrJoined);
      else
        run.Reporter.ReportSourceError(MessageId::RunningTextMissing);
    }
    target.WriteHeadingTextEnd(run);
    cx.HeadingTextPending = false;
    WriteHeadingLine(run, false);
    if (Traits(run).IndentsInGroups) OpenIndentGroup(run);
  }
  // The new heading's number; links and toggles of the old topic end.
  AdvanceHeadingNumber(run, level);
  FlushCharOutput(run);
  CloseOpenLink(run);
  ClearLinkedInTopic(run);
  run.Toggles.ToggleState.fill(false);
  // Unformatted text, and lists and indentation made of nested elements, end. A centred block
  // holds no heading: it ends here too and opens again when the heading's text has ended.
  if (run.Markup.CenteredBlockOpen) cx.CenterPending = true;
  target.WriteTopicLineBlockEnd(run);
  if (Traits(run).NestsIndentation) {
    while (run.Markup.ListLevel > 0) CloseLists(run);
    if (target.EndNestedIndentation(run)) cx.LastMargin = 1;
  }
  // The blank line after the topic.
  target.WriteGap(run, TTargetWriter::TGapKind::TopicTextEnd);
  cx.LastHeadingLevel = level;
  run.Document.CurrentLevel = level;
  run.Reporter.ShowProgress();
  // Heading tree and automatic links. The nodes are met in the order the heading pass
  // made them, so a level jump never leaves the walk on a missing node.
  THeadingNode* node = cx.NextHeadingOrder < cx.HeadingOrder.size()
                           ? cx.HeadingOrder[cx.NextHeadingOrder++]
                           : nullptr;
  if (previous > 0 && level > previous) {
    nav.LastLeftHeading = cursor[previous];
    cursor[level] = node;
    if (node) WriteSubchapterLinks(run, level, previous);
  } else {
    nav.LastLeftHeading = previous > 0 ? cursor[level] : nullptr;
    cursor[level] = node;
  }
  for (int l = level + 1; l <= 6; ++l) cursor[l] = nullptr;
  // The gap before the new heading.
  if (previous > 0) target.WriteGap(run, TTargetWriter::TGapKind::BetweenTopics);
  // A new file where the level or a frame group asks for one; else a rule at most.
  if (target.StartsFileAtHeading(run, level)) {
    StartTopicFile(run, node);
  } else {
    // What was written so far stays readable after a break.
    if (UserBreakRequested(run)) target.CloseOutputAtBreak(run);
    CheckUserBreak(run);
    if (target.WriteHeadingRule(run, level)) cx.InGroupPage = false;
  }
  // The heading's opening markup.
  cx.HeadingLevelChar = static_cast<char>('0' + level);
  WriteHeadingStart(run, level, node, previous);
  // The heading text follows: it is collected as the heading line.
  run.Passes.CurrentTopicNode = node;
  run.Source.LineEndCount = kHeadingLineEndMark;
  cx.OutputCharCount = 0;
  cx.HeadingTextPending = true;
  run.Markup.CollectingHeading = true;
  cx.AfterHeadingLine = true;
  ResetListState(run);
  cx.PreviousLevelChar = static_cast<char>('0' + level);
  cx.PreviousGroupStart = run.Document.FramePending;
  run.Document.FramePending = false;
}

}  // namespace skeldon
