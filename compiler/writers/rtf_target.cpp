#include "compiler/writers/rtf_target.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "compiler/passes/compiler_run.h"
#include "compiler/writers/help_tables.h"
#include "compiler/writers/markup.h"
#include "compiler/writers/source_text_output.h"

namespace skeldon {

// ---- Run, files and pages ----

// ---- end of run, files and pages ----

// ---- Topics and headings ----
// heading lines and the heading pass

namespace {

char HeadingFont(const CompilerRun& run, int level) {
  const std::string& fonts = run.Ini.HeadingFonts;
  return level >= 1 && level <= static_cast<int>(fonts.size()) ? fonts[level - 1] : '@';
}

}  // namespace

void TRtfTarget::WriteHeadingEnd(CompilerRun& run, char, int) const {
  std::string& out = run.Passes.OutputFile;
  if (run.Ini.TargetFlags.RtfText) {
    out += "\\par";
    if (run.Ini.AutomaticHeadingEnumeration) out += "\\pard";
    WriteFontChange(run, out, run.Markup.RunningFontLetter, false);
    run.Passes.OutputFile += "\\par\\pard";
  } else {
    out += "}";
  }
}

bool TRtfTarget::CopiesHeadingText(const CompilerRun& run) const {
  return !run.Ini.TargetFlags.RtfText;
}

// Only WinHelp copies the heading (CopiesHeadingText), in the level's heading font whatever
// letter the level has: the copy methods below are WinHelp's.
bool TRtfTarget::WritesHeadingCopy(const CompilerRun&, char) const { return true; }

void TRtfTarget::WriteHeadingCopyStart(CompilerRun& run) const {
  run.Passes.OutputFile += run.Ini.KeepHeading ? "\r\n\\keepn " : "\r\n\\par ";
}

// WinHelp 4 has no frames of its own, but the topics of a group link to their main chapter.
bool TRtfTarget::LinksGroupToMainChapter(const CompilerRun& run) const {
  return run.Ini.TargetFlags.WinHelp4;
}

void TRtfTarget::WriteHeadingCopyText(CompilerRun& run, std::string_view text, int level,
                                      char) const {
  WriteFontChange(run, run.Passes.OutputFile, HeadingFont(run, level), false);
  WriteSourceText(run, text, run.Passes.OutputFile);
  if (run.Ini.KeepHeading) run.Passes.OutputFile += "\\par\\pard";
}

void TRtfTarget::WriteHeadingCopyEnd(CompilerRun& run) const {
  if (run.Ini.KeepHeading)
    WriteLineBreak(run);
  else
    WriteParagraphBreak(run);
}

void TRtfTarget::WriteAfterHeading(CompilerRun& run) const {
  if (!run.Ini.TargetFlags.RtfText)
    WriteFontChange(run, run.Passes.OutputFile, run.Markup.RunningFontLetter, false);
}

bool TRtfTarget::MainChapterLinkSetsFont() const { return true; }

void TRtfTarget::WriteMainChapterLinkEnd(CompilerRun& run) const {
  run.Passes.OutputFile += "\\par\r\n";
}

bool TRtfTarget::IdWordNamesPage() const { return false; }

bool TRtfTarget::IdWordNamesTopic() const { return true; }

// ---- end of topics and headings ----

// ---- Running text: characters, line starts, pictures ----

// ---- end of running text ----

// ---- Dot commands ----

bool TRtfTarget::CentringBreaksLine() const { return true; }

void TRtfTarget::WriteCentreStart(CompilerRun& run) const { run.Passes.OutputFile += "\\qc "; }

void TRtfTarget::WriteCentreEnd(CompilerRun& run) const { run.Passes.OutputFile += "\\ql "; }

void TRtfTarget::SetLeftMargin(CompilerRun& run, int level) const {
  run.Markup.MarginLevel = static_cast<std::uint8_t>(level);
}

bool TRtfTarget::HasHorizontalRule() const { return false; }

// Not reached: .HR is no command here.
void TRtfTarget::WriteHorizontalRule(CompilerRun&) const {}

// The title goes into the help project.
void TRtfTarget::WriteTitle(CompilerRun&) const {}

// The help project asks for the browse buttons (the heading pass saw the command).
void TRtfTarget::WriteBrowseButtons(CompilerRun&) const {}

bool TRtfTarget::FontCommandEndsList() const { return true; }

void TRtfTarget::TakeTopicId(CompilerRun& run, std::string_view text) const {
  HandleIdCommand(run, text);
}

bool TRtfTarget::IncludesMarkupFiles() const { return false; }

void TRtfTarget::WriteColonLine(CompilerRun&, std::string_view) const {}

void TRtfTarget::WriteAngleLine(CompilerRun&, std::string_view) const {}

// WinHelp 4 has no frames of its own, but the topics of the group still link to their main
// chapter.
bool TRtfTarget::StartFrameGroup(CompilerRun& run) const {
  if (run.Switches.NoFrames) return false;
  if (run.Ini.TargetFlags.WinHelp4) run.LinkPass.FramePending = true;
  return false;
}

bool TRtfTarget::KeepsExternalBlocks() const { return true; }

bool TRtfTarget::UrlBlockEntriesExternal(const CompilerRun& run) const {
  return !run.Ini.TargetFlags.WinHelp4;
}

void TRtfTarget::WriteRawBlockStart(CompilerRun&) const {}

bool TRtfTarget::HeadingEndStartsLineCount(const CompilerRun&) const { return true; }

bool TRtfTarget::ReopensIndentAfterHeading() const { return true; }

void TRtfTarget::WriteHeadingEndBeforeCommand(CompilerRun&) const {}

bool TRtfTarget::ReservesNumbers() const { return false; }

// ---- end of dot commands ----

// ---- Links, lists, tables, line blocks, index and contents ----

// ---- end of links, lists, tables, line blocks, index and contents ----

}  // namespace skeldon
