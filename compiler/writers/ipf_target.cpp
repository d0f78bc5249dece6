#include "compiler/writers/ipf_target.h"

#include <cstdint>
#include <string>

#include "compiler/foundation/decimal_text.h"
#include "compiler/passes/compiler_run.h"
#include "compiler/passes/pass_services.h"
#include "compiler/writers/contents_html.h"
#include "compiler/writers/markup.h"

namespace skeldon {

// ---- Run, files and pages ----

// ---- end of run, files and pages ----

// ---- Topics and headings ----

// topic switch and the output pass

bool TIpfTarget::ListsHaveEndTags(const CompilerRun&) const { return true; }

bool TIpfTarget::NestsIndentation(const CompilerRun&) const { return false; }

// No indentation of nested elements to end here (see NestsIndentation).
bool TIpfTarget::EndNestedIndentation(CompilerRun&) const { return false; }

bool TIpfTarget::IndentsInGroups(const CompilerRun&) const { return false; }

bool TIpfTarget::LineEndIsWordSpace(const CompilerRun&) const { return true; }

// The new IPF compiler spaces links and headings itself.
bool TIpfTarget::WritesGapBreaks(const CompilerRun& run) const {
  return !run.Switches.NewIpfCompiler;
}

bool TIpfTarget::WritesChapterLinks(const CompilerRun&) const { return true; }

bool TIpfTarget::HasSubchapterLists(const CompilerRun&) const { return true; }

void TIpfTarget::WriteSubchapterListStart(CompilerRun& run) const {
  run.Passes.OutputFile += ":ul compact.";
}

void TIpfTarget::WriteSubchapterListItem(CompilerRun& run) const {
  run.Passes.OutputFile += ":li.";
}

void TIpfTarget::WriteSubchapterListEnd(CompilerRun& run) const {
  run.Passes.OutputFile += ":eul compact.";
}

bool TIpfTarget::StartsFileAtHeading(const CompilerRun&, std::uint8_t) const { return false; }

// Every panel stands in the one source file: no heading starts a file, a group page or a rule.
void TIpfTarget::WriteGroupFrameset(CompilerRun&, THeadingNode*, std::int32_t) const {}

void TIpfTarget::OpenTopicFile(CompilerRun&, THeadingNode*, bool, const TFootnoteFrame&) const {}

void TIpfTarget::WriteTopicFileTitle(CompilerRun&, bool) const {}

void TIpfTarget::WriteTopicFileRule(CompilerRun&) const {}

bool TIpfTarget::WriteHeadingRule(CompilerRun&, std::uint8_t) const { return false; }

void TIpfTarget::WriteTopicLineBlockEnd(CompilerRun& run) const {
  if (!run.Markup.FormatMode) run.Passes.OutputFile += ":elines.\r\n";
}

void TIpfTarget::WriteTopicBodyEnd(CompilerRun&, bool) const {}

void TIpfTarget::WriteHeadingStart(CompilerRun& run, const THeadingStart& heading) const {
  std::string& out = run.Passes.OutputFile;
  const std::uint8_t level = heading.Level;
  out += ":h";
  AppendDecimal(out, level);
  out += " res=";
  AppendDecimal(out, heading.Number);
  if (heading.PanelIdWanted) {
    out += " global id=h";
    AppendDecimal(out, heading.Number);
  }
  if (run.LinkPass.FrameGroupActive) {
    const std::uint8_t g = GetGroupLevel(run, level);
    out += " group=";
    AppendDecimal(out, g + heading.FrameGroupBase);
    if (heading.Node && g < run.Passes.GroupWindowCount)
      out += WriteIpfWindowPosition(run, true, g, *heading.Node);
  }
  out += ".";
}

void TIpfTarget::WriteHeadingTextEnd(CompilerRun& run) const { run.Passes.OutputFile += "\r\n"; }

void TIpfTarget::WriteHeadingEndBeforeDotLine(CompilerRun& run) const {
  if (!run.Markup.FormatMode) run.Passes.OutputFile += "\r\n";
  if (run.Switches.NewIpfCompiler) run.Passes.OutputFile += "\r\n";
}

bool TIpfTarget::WriteTextStartAfterHeading(CompilerRun& run, bool centered) const {
  run.Markup.PendingLineEnds = !run.Switches.NewIpfCompiler ? 1 : 0;
  if (centered) {
    run.Passes.OutputFile += ":lines align=center.";
    run.Markup.CenteredBlockOpen = true;
    return true;
  }
  if (!run.Markup.FormatMode) run.Passes.OutputFile += ":lines.\r\n";
  return false;
}

// Footnotes of IPF panels are written where they stand; no panel keeps them back.
void TIpfTarget::WriteFootnoteTopicStart(CompilerRun&, std::uint16_t, char) const {}

void TIpfTarget::WriteFootnoteTopicEnd(CompilerRun&) const {}

// Raw HTML blocks are left out of every other target.
void TIpfTarget::WriteRawHtmlChar(CompilerRun&, std::uint8_t) const {}

// ---- end of topics and headings ----

// ---- Running text: characters, line starts, pictures ----

// ---- end of running text ----

// ---- Dot commands ----

// ---- end of dot commands ----

// ---- Links, lists, tables, line blocks, index and contents ----

// ---- end of links, lists, tables, line blocks, index and contents ----

}  // namespace skeldon
