#include "compiler/writers/rtf_target.h"

#include "compiler/foundation/console_reporter.h"
#include "compiler/foundation/file_names.h"
#include "compiler/passes/compiler_run.h"
#include "compiler/writers/help_contents.h"
#include "compiler/writers/help_project.h"
#include "compiler/writers/output_files.h"
#include "compiler/writers/rtf_header.h"
#include "compiler/writers/winhelp_topic.h"

namespace skeldon {

// ---- Run, files and pages ----

namespace {

constexpr const char* kRtfTextAddress = "https://corvina.invalid/skeldon";

}  // namespace

void TRtfTarget::ApplyTargetSwitches(CompilerRun& run) const {
  if (run.Ini.TargetFlags.WinHelp3) run.Switches.NoFrames = true;
}

std::vector<const char*> TRtfTarget::ConditionNames(const CompilerRun& run) const {
  return {"winhelp", run.Ini.TargetFlags.WinHelp3 ? "winhelp3" : "winhelp4"};
}

std::string TRtfTarget::OutputFilesText(const CompilerRun& run) const {
  return SetFileExtension(run.Switches.SourceFileName, "RTF");
}

const char* TRtfTarget::FootnoteAnchorText(const CompilerRun&) const { return "**"; }

void TRtfTarget::NameRunFiles(CompilerRun&) const {}

void TRtfTarget::WriteRunStart(CompilerRun& run) const {
  const TTargetFlags& t = run.Ini.TargetFlags;
  WriteMessage(run, MessageId::WritingRtfFile, false);
  RewriteOutputFile(run, SetFileExtension(run.Switches.SourceFileName, "RTF"));
  std::string& out = run.Passes.OutputFile;
  out += "{\\rtf1 \\ri50{\\ansi {\\info";
  if (t.RtfText)
    out += std::string("{\\comment created by Skeldon 4.22 ") + kRtfTextAddress + "}";
  else
    out += "{\\generator Skeldon 4.22}";
  out += "}\r\n";
  WriteRtfColorTable(run);
  WriteRtfFontTable(run);
  if (run.Ini.AutomaticHeadingEnumeration) WriteRtfStyleSheet(run);
  run.Compile.TopicCounter = 0;
  const bool contents = run.Ini.CreateContents && run.Switches.ContentsDepth > 0;
  if (t.RtfText) {
    if (contents) WriteRtfContents(run);
  } else if (run.Ini.ContentsInternal && contents) {
    run.Passes.OutputFile += "\\line\r\n";
    WriteWinHelpTopicStart(run, "INDEX", 0, nullptr);
    WriteRtfContents(run);
  }
}

bool TRtfTarget::ClosesListsWithEndMarkup(const CompilerRun&) const { return false; }

bool TRtfTarget::EndsTextWithTopicEnd(const CompilerRun&) const { return true; }

void TRtfTarget::WriteIndentGroupEnd(CompilerRun& run) const {
  if (run.Markup.RtfIndentGroupOpen) {
    run.Passes.OutputFile += "}";
    run.Markup.RtfIndentGroupOpen = false;
  }
}

void TRtfTarget::WriteRunEnd(CompilerRun& run) const { run.Passes.OutputFile += "}}"; }

void TRtfTarget::WriteProjectFiles(CompilerRun& run) const {
  // The help compiler's files go with WinHelp; RTF text is a document of its own.
  if (!run.Ini.TargetFlags.RtfText) {
    WriteHpjFile(run);
    if (run.Ini.ContentsCntFile) WriteCntFile(run);
  }
  CloseOutputFile(run);
}

void TRtfTarget::ReportCreatedFiles(CompilerRun& run, std::int64_t) const {
  if (run.Ini.TargetFlags.RtfText)
    WriteMessage(run, MessageId::RtfFileCreated, false);
  else
    WriteMessage(run, MessageId::RtfAndHpjFileCreated, false);
}

// The topic file is read once the help compiler has made its help file of it.
void TRtfTarget::AnnounceOutputReady(CompilerRun&) const {}

std::string TRtfTarget::PictureCopyName(const CompilerRun&, const std::string& name) const {
  return name;
}

// The pictures stay where the help compiler finds them.
void TRtfTarget::MakePictureDirectory(const CompilerRun&) const {}

bool TRtfTarget::LinksIntoHelpFiles(const CompilerRun&) const { return true; }

bool TRtfTarget::NumbersExternalTopics(const CompilerRun&) const { return false; }

std::string TRtfTarget::ExternalFileName(const CompilerRun&, std::string name) const {
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

// WinHelp 4 takes every frame command as a window of its own; WinHelp 3 has none (its switches
// say no frames) and RTF text has no windows.
bool TRtfTarget::TakesFrameCommand(const CompilerRun& run, std::string_view) const {
  return !run.Switches.NoFrames && run.Ini.TargetFlags.WinHelp4;
}

bool TRtfTarget::AllowsUrlBlocks(const CompilerRun& run) const {
  return !run.Ini.TargetFlags.WinHelp3;
}

// ---- end of run, files and pages ----

// ---- Topics and headings ----

// ---- end of topics and headings ----

// ---- Running text: characters, line starts, pictures ----

// ---- end of running text ----

// ---- Dot commands ----

// ---- end of dot commands ----

// ---- Links, lists, tables, line blocks, index and contents ----

// ---- end of links, lists, tables, line blocks, index and contents ----

}  // namespace skeldon
