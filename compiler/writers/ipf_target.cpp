#include "compiler/writers/ipf_target.h"

#include "compiler/foundation/command_line.h"
#include "compiler/foundation/console_reporter.h"
#include "compiler/foundation/file_names.h"
#include "compiler/passes/compiler_run.h"
#include "compiler/writers/frame_layout.h"
#include "compiler/writers/index_markers.h"
#include "compiler/writers/output_files.h"

namespace skeldon {

// ---- Run, files and pages ----

void TIpfTarget::ApplyTargetSwitches(CompilerRun&) const {}

std::vector<const char*> TIpfTarget::ConditionNames(const CompilerRun&) const { return {"ipf"}; }

std::string TIpfTarget::OutputFilesText(const CompilerRun& run) const {
  return SetFileExtension(run.Switches.SourceFileName, "IPF");
}

const char* TIpfTarget::FootnoteAnchorText(const CompilerRun&) const { return "*"; }

void TIpfTarget::NameRunFiles(CompilerRun&) const {}

void TIpfTarget::WriteRunStart(CompilerRun& run) const {
  WriteMessage(run, MessageId::WritingIpfFile, false);
  // The whole name: a cut path would write the file somewhere else.
  run.Switches.IpfFileName = SetFileExtension(run.Switches.SourceFileName, "IPF");
  RewriteOutputFile(run, run.Switches.IpfFileName);
  run.Passes.OutputFile += ":userdoc.\r\n:docprof toc=123456.\r\n";
}

bool TIpfTarget::ClosesListsWithEndMarkup(const CompilerRun&) const { return true; }

bool TIpfTarget::EndsTextWithTopicEnd(const CompilerRun&) const { return false; }

// IPF opens no indent groups.
void TIpfTarget::WriteIndentGroupEnd(CompilerRun&) const {}

void TIpfTarget::WriteRunEnd(CompilerRun& run) const {
  PlaceHeldIpfIndexTags(run, true);
  if (!run.Markup.FormatMode) run.Passes.OutputFile += ":elines.\r\n";
  run.Passes.OutputFile += ".br\r\n:euserdoc.\r\n";
}

// The help compiler needs no project file: the IPF file is all of it.
void TIpfTarget::WriteProjectFiles(CompilerRun& run) const { CloseOutputFile(run); }

void TIpfTarget::ReportCreatedFiles(CompilerRun& run, std::int64_t) const {
  WriteMessage(run, MessageId::IpfFileCreated, false);
}

// The IPF file is read once the help compiler has made its help file of it.
void TIpfTarget::AnnounceOutputReady(CompilerRun&) const {}

std::string TIpfTarget::PictureCopyName(const CompilerRun&, const std::string& name) const {
  return name;
}

// The pictures stay where the help compiler finds them.
void TIpfTarget::MakePictureDirectory(const CompilerRun&) const {}

bool TIpfTarget::LinksIntoHelpFiles(const CompilerRun&) const { return true; }

bool TIpfTarget::NumbersExternalTopics(const CompilerRun&) const { return true; }

std::string TIpfTarget::ExternalFileName(const CompilerRun&, std::string name) const {
  return name;
}

bool TIpfTarget::TakesFrameCommand(const CompilerRun& run, std::string_view argument) const {
  return !run.Switches.NoFrames && FrameWordsAccepted(run, SplitWords(argument));
}

bool TIpfTarget::AllowsUrlBlocks(const CompilerRun&) const { return true; }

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
