#include "compiler/writers/rtf_target.h"

#include <cstdint>
#include <string>

#include "compiler/foundation/decimal_text.h"
#include "compiler/passes/compiler_run.h"
#include "compiler/passes/pass_services.h"
#include "compiler/writers/index_markers.h"
#include "compiler/writers/markup.h"
#include "compiler/writers/winhelp_topic.h"

namespace skeldon {

// ---- Run, files and pages ----

// ---- end of run, files and pages ----

// ---- Topics and headings ----

// topic switch and the output pass

namespace {

// Ends the "\li" group that a break opened.
void CloseIndentGroup(CompilerRun& run) {
  run.Passes.OutputFile += "}";
  run.Markup.RtfIndentGroupOpen = false;
}

}  // namespace

bool TRtfTarget::ListsHaveEndTags(const CompilerRun&) const { return false; }

bool TRtfTarget::NestsIndentation(const CompilerRun&) const { return false; }

// No indentation of nested elements to end here (see NestsIndentation).
bool TRtfTarget::EndNestedIndentation(CompilerRun&) const { return false; }

bool TRtfTarget::IndentsInGroups(const CompilerRun&) const { return true; }

bool TRtfTarget::LineEndIsWordSpace(const CompilerRun&) const { return false; }

bool TRtfTarget::WritesGapBreaks(const CompilerRun&) const { return true; }

bool TRtfTarget::WritesChapterLinks(const CompilerRun& run) const {
  return !run.Ini.TargetFlags.RtfText;
}

bool TRtfTarget::HasSubchapterLists(const CompilerRun&) const { return false; }

// The sub-chapter links never stand in a list here (see HasSubchapterLists).
void TRtfTarget::WriteSubchapterListStart(CompilerRun&) const {}

void TRtfTarget::WriteSubchapterListItem(CompilerRun&) const {}

void TRtfTarget::WriteSubchapterListEnd(CompilerRun&) const {}

bool TRtfTarget::StartsFileAtHeading(const CompilerRun&, std::uint8_t) const { return false; }

// Every topic stands in the one topic file: no heading starts a file, a group page or a rule.
void TRtfTarget::WriteGroupFrameset(CompilerRun&, THeadingNode*, std::int32_t) const {}

void TRtfTarget::OpenTopicFile(CompilerRun&, THeadingNode*, bool, const TFootnoteFrame&) const {}

void TRtfTarget::WriteTopicFileTitle(CompilerRun&, bool) const {}

void TRtfTarget::WriteTopicFileRule(CompilerRun&) const {}

bool TRtfTarget::WriteHeadingRule(CompilerRun&, std::uint8_t) const { return false; }

void TRtfTarget::WriteTopicLineBlockEnd(CompilerRun&) const {}

void TRtfTarget::WriteTopicBodyEnd(CompilerRun& run, bool topicOpen) const {
  if (topicOpen && run.Markup.RtfIndentGroupOpen) CloseIndentGroup(run);
}

void TRtfTarget::WriteHeadingStart(CompilerRun& run, const THeadingStart& heading) const {
  const std::uint8_t level = heading.Level;
  if (run.Ini.TargetFlags.RtfText) {
    auto& counters = *heading.Counters;
    ++counters[level];
    for (int l = level + 1; l <= 6; ++l) counters[l] = 0;
    if (!heading.First) run.Passes.OutputFile += "\\plain\\par\\par\\pard\r\n\r\n";
    WriteFontChange(run, run.Passes.OutputFile, heading.Font, false);
    if (run.Ini.AutomaticHeadingEnumeration) {
      std::string& text = run.Passes.OutputFile;
      text += "\\s1";
      AppendDecimal(text, level - 1);
      text += "\\ilvl";
      AppendDecimal(text, level - 1);
      text += "\\ls0";
    } else {
      for (int l = 1; l <= level; ++l) {
        if (l > 1) run.Passes.OutputFile += '.';
        AppendDecimal(run.Passes.OutputFile, counters[l]);
      }
    }
    run.Passes.OutputFile += "  ";
  } else {
    if (!heading.First) run.Passes.OutputFile += "\\plain\\pard\\page\r\n\r\n";
    WriteWinHelpTopicStart(run, "h", heading.Number,
                           heading.Node ? heading.Node->OwnString : nullptr);
    WriteTopicKeywords(run, heading.Number);
    run.Passes.OutputFile += "${\\footnote ";
  }
}

void TRtfTarget::WriteHeadingTextEnd(CompilerRun&) const {}

void TRtfTarget::WriteHeadingEndBeforeDotLine(CompilerRun&) const {}

bool TRtfTarget::WriteTextStartAfterHeading(CompilerRun& run, bool) const {
  run.Markup.PendingLineEnds = 0;
  return false;
}

void TRtfTarget::WriteFootnoteTopicStart(CompilerRun& run, std::uint16_t number, char font) const {
  run.Passes.OutputFile += "\\plain\\pard\\page\r\n";
  WriteWinHelpTopicStart(run, "fn", number, nullptr);
  WriteFontChange(run, run.Passes.OutputFile, font, false);
}

void TRtfTarget::WriteFootnoteTopicEnd(CompilerRun& run) const {
  // A break inside the footnote opened an indent group; it ends with the footnote's topic.
  if (run.Markup.RtfIndentGroupOpen) CloseIndentGroup(run);
}

// Raw HTML blocks are left out of every other target.
void TRtfTarget::WriteRawHtmlChar(CompilerRun&, std::uint8_t) const {}

// ---- end of topics and headings ----

// ---- Running text: characters, line starts, pictures ----

// ---- end of running text ----

// ---- Dot commands ----

// ---- end of dot commands ----

// ---- Links, lists, tables, line blocks, index and contents ----

// ---- end of links, lists, tables, line blocks, index and contents ----

}  // namespace skeldon
