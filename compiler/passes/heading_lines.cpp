/*
 * Ends a heading line in the output pass: WriteHeadingLine writes the target's heading end with
 * its tag digit, level and number, then, for targets that copy heading text, WriteHeadingText
 * writes a copy of that text. The copy may be index-marked, turned at its comma and, in a frame
 * group, preceded by a link to the parent chapter. WriteHeadingLine clears the collected heading
 * text only after the copy has read it.
 */
#include "compiler/passes/heading_lines.h"

#include "compiler/passes/compiler_run.h"
#include "compiler/passes/index_entries.h"
#include "compiler/passes/link_writer.h"
#include "compiler/passes/output_filter.h"
#include "compiler/writers/index_markers.h"
#include "compiler/writers/markup.h"
#include "compiler/writers/target_writer.h"

namespace skeldon {

namespace {

// Picks the level's digit from HeadingTagDigits (level 3 of "123456" gives '3'); a level outside
// the string gives '1'.
char TagDigit(const CompilerRun& run, int level) {
  const std::string& digits = run.Compile.HeadingTagDigits;
  return level >= 1 && level <= static_cast<int>(digits.size()) ? digits[level - 1] : '1';
}

}  // namespace

// Moves the text before the first comma to the end: "Smith, John" becomes "John Smith", dropping
// one blank after the comma; text without a comma stays as it is.
void SwapAtComma(std::string& text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) return;
  std::size_t rest = comma + 1;
  if (rest < text.size() && text[rest] == ' ') ++rest;
  text = text.substr(rest) + " " + text.substr(0, comma);
}

void WriteMainChapterLink(CompilerRun& run) {
  const TTargetWriter& target = Target(run);
  const std::string& text = run.Ini.MainChapterLinkText;
  // The ini value "NO" turns the link off.
  if (text == "NO") return;
  const char font = static_cast<char>(run.Ini.MainChapterLinkFont);
  const char remembered = run.Markup.RunningFontLetter;
  // Font '@' keeps the running font unless the target always sets one; the remembered font is
  // restored after the link.
  const bool change = font != '@' || Traits(run).MainChapterLinkSetsFont;
  if (change) target.WriteTextFont(run, font);
  EmitLabelText(run, text);
  EmitSourceChar(run, ' ');
  // The link goes to the heading one level above the switch level, and only when that level's
  // cursor holds a node.
  const int parentLevel = run.Navigation.SwitchLevel - 1;
  if (parentLevel >= 1 && parentLevel <= 6 && run.Navigation.HeadingCursor[parentLevel])
    target.WriteContentsLink(run, *run.Navigation.HeadingCursor[parentLevel], false, 0);
  FlushCharOutput(run);
  target.WriteMainChapterLinkEnd(run);
  if (change) target.WriteTextFont(run, remembered);
}

void WriteHeadingText(CompilerRun& run, bool cutLast) {
  TCompileContext& cx = run.Compile;
  const TTargetWriter& target = Target(run);
  const int level = cx.LastHeadingLevel >= 1 && cx.LastHeadingLevel <= 6 ? cx.LastHeadingLevel : 1;
  const THeadingLevelStyle& style = run.LinkPass.HeadingLevelStyles[level];
  std::string text = cx.HeadingText;
  // cutLast drops the final character first, then trailing blanks go, so "Title x " with cutLast
  // becomes "Title".
  if (cutLast && !text.empty()) text.pop_back();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // The index marker takes the text before SwapAtComma turns it.
  if (style.SecondIndexMark) {
    run.LinkWriter.MarkedExpression = text;
    run.LinkWriter.MarkedExpressionWords = true;
    WriteIndexMarker(run, false, false);
  }
  if (style.Comma) SwapAtComma(text);
  const char letter = style.LetterGiven ? style.Letter : 0;
  if (!target.WritesHeadingCopy(run, letter)) return;
  target.WriteHeadingCopyStart(run);
  // In an active frame group the link is written unless PreviousGroupStart is set; the flag is
  // then cleared for the headings that follow.
  if (Traits(run).LinksGroupToMainChapter && run.Document.FrameGroupActive &&
      !cx.PreviousGroupStart) {
    WriteMainChapterLink(run);
    target.WriteLineEnd(run);
  }
  cx.PreviousGroupStart = false;
  target.WriteHeadingCopyText(run, text, level, letter);
  target.WriteLineEnd(run);
  target.WriteTextFont(run, run.Markup.RunningFontLetter);
  target.WriteHeadingCopyEnd(run);
}

void WriteHeadingLine(CompilerRun& run, bool cutLast) {
  TCompileContext& cx = run.Compile;
  const TTargetWriter& target = Target(run);
  // HeadingLevelChar holds a digit character, so '3' gives level 3.
  const int level = cx.HeadingLevelChar - '0';
  run.Markup.CollectingHeading = false;
  TTargetWriter::THeadingEnd heading;
  heading.TagDigit = TagDigit(run, level);
  heading.Level = cx.LastHeadingLevel >= 1 && cx.LastHeadingLevel <= 6 ? cx.LastHeadingLevel : 1;
  // The topic's node, as the topic switch gave it to WriteHeadingStart.
  const THeadingNode* node = run.Passes.CurrentTopicNode;
  heading.Number = node ? node->HeadingNumber : run.Numbering.HeadingCounter;
  heading.Node = node;
  target.WriteHeadingEnd(run, heading);
  if (Traits(run).CopiesHeadingText) WriteHeadingText(run, cutLast);
  // Cleared only here, after WriteHeadingText has read HeadingText.
  cx.HeadingTextLength = 0;
  cx.HeadingText.clear();
  target.WriteAfterHeading(run);
  cx.OutputCharCount = 0;
}

}  // namespace skeldon
