#include "compiler/writers/ipf_target.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "compiler/passes/compiler_run.h"
#include "compiler/writers/contents_html.h"
#include "compiler/writers/help_tables.h"
#include "compiler/writers/markup.h"
#include "compiler/writers/source_text_output.h"

namespace skeldon {

// ---- Run, files and pages ----

// ---- end of run, files and pages ----

// ---- Topics and headings ----
// heading lines and the heading pass

void TIpfTarget::WriteHeadingEnd(CompilerRun& run, char, int lastLevel) const {
  // A frame group's main chapter opens its first subtopic in the group's window.
  const THeadingNode* node = run.Navigation.HeadingCursor[lastLevel];
  const std::uint8_t groupLevel = GetGroupLevel(run, static_cast<std::uint8_t>(lastLevel + 1));
  if (run.LinkPass.FrameGroupActive && node && node->FirstChild &&
      groupLevel <= run.Passes.GroupWindowCount) {
    run.Passes.OutputFile +=
        ":link reftype=hd res=" + std::to_string(node->FirstChild->HeadingNumber) +
        WriteIpfWindowPosition(run, false, groupLevel, *node->FirstChild) + " auto dependent.\r\n";
  }
}

bool TIpfTarget::CopiesHeadingText(const CompilerRun&) const { return true; }

bool TIpfTarget::WritesHeadingCopy(const CompilerRun&, char letter) const { return letter != 0; }

void TIpfTarget::WriteHeadingCopyStart(CompilerRun&) const {}

bool TIpfTarget::LinksGroupToMainChapter(const CompilerRun&) const { return false; }

void TIpfTarget::WriteHeadingCopyText(CompilerRun& run, std::string_view text, int,
                                      char letter) const {
  WriteLineBreak(run);
  WriteFontChange(run, run.Passes.OutputFile, letter, false);
  WriteSourceText(run, RemoveIndexFilterChars(run, text), run.Passes.OutputFile);
}

void TIpfTarget::WriteHeadingCopyEnd(CompilerRun& run) const { WriteLineBreak(run); }

// The running font follows the heading copy already.
void TIpfTarget::WriteAfterHeading(CompilerRun&) const {}

bool TIpfTarget::MainChapterLinkSetsFont() const { return false; }

void TIpfTarget::WriteMainChapterLinkEnd(CompilerRun& run) const { WriteLineBreak(run); }

bool TIpfTarget::IdWordNamesPage() const { return false; }

bool TIpfTarget::IdWordNamesTopic() const { return false; }

// ---- end of topics and headings ----

// ---- Running text: characters, line starts, pictures ----

// ---- end of running text ----

// ---- Dot commands ----

bool TIpfTarget::CentringBreaksLine() const { return false; }

void TIpfTarget::WriteCentreStart(CompilerRun& run) const {
  std::string& out = run.Passes.OutputFile;
  if (!run.Markup.FormatMode) out += "\r\n:elines.";
  out += "\r\n:lines align=center.";
  run.Markup.CenteredBlockOpen = true;
}

void TIpfTarget::WriteCentreEnd(CompilerRun& run) const {
  std::string& out = run.Passes.OutputFile;
  out += ":elines.";
  run.Markup.CenteredBlockOpen = false;
  if (!run.Markup.FormatMode) out += ":lines.";
}

void TIpfTarget::SetLeftMargin(CompilerRun& run, int level) const {
  if (level == 0) level = 1;
  run.Markup.MarginLevel = static_cast<std::uint8_t>(level);
  run.Passes.OutputFile += "\r\n:lm margin=" + std::to_string(level) + ".";
}

bool TIpfTarget::HasHorizontalRule() const { return false; }

// Not reached: .HR is no command here.
void TIpfTarget::WriteHorizontalRule(CompilerRun&) const {}

void TIpfTarget::WriteTitle(CompilerRun& run) const {
  std::string& out = run.Passes.OutputFile;
  out += ":title.";
  WriteSourceText(run, run.LinkPass.DocumentTitle, out);
  out += "\r\n";
}

void TIpfTarget::WriteBrowseButtons(CompilerRun& run) const {
  run.Passes.OutputFile +=
      ":ctrldef.\r\n:ctrl ctrlid=new1 controls='ESC SEARCH PRINT INDEX CONTENTS BACK FORWARD' "
      "coverpage.\r\n:ectrldef.\r\n";
}

bool TIpfTarget::FontCommandEndsList() const { return false; }

void TIpfTarget::TakeTopicId(CompilerRun& run, std::string_view text) const {
  HandleIdCommand(run, text);
}

bool TIpfTarget::IncludesMarkupFiles() const { return false; }

void TIpfTarget::WriteColonLine(CompilerRun& run, std::string_view line) const {
  std::string& out = run.Passes.OutputFile;
  WriteReflowLineEnd(run, out);
  if (line.size() > 1 && line[1] == '.' && line.back() != '.')
    out += line.substr(1);
  else
    out += line;
  WriteReflowLineEnd(run, out);
}

void TIpfTarget::WriteAngleLine(CompilerRun&, std::string_view) const {}

bool TIpfTarget::StartFrameGroup(CompilerRun& run) const { return !run.Switches.NoFrames; }

bool TIpfTarget::KeepsExternalBlocks() const { return true; }

bool TIpfTarget::UrlBlockEntriesExternal(const CompilerRun&) const { return true; }

void TIpfTarget::WriteRawBlockStart(CompilerRun&) const {}

bool TIpfTarget::HeadingEndStartsLineCount(const CompilerRun& run) const {
  return run.Switches.NewIpfCompiler;
}

bool TIpfTarget::ReopensIndentAfterHeading() const { return false; }

// An IPF heading runs to its line end: markup of the command must not join its text.
void TIpfTarget::WriteHeadingEndBeforeCommand(CompilerRun& run) const {
  std::string& out = run.Passes.OutputFile;
  if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) out += "\r\n";
}

bool TIpfTarget::ReservesNumbers() const { return false; }

// ---- end of dot commands ----

// ---- Links, lists, tables, line blocks, index and contents ----

// ---- end of links, lists, tables, line blocks, index and contents ----

}  // namespace skeldon
