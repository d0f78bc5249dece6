#include "compiler/writers/html_target.h"

#include "compiler/foundation/command_line.h"
#include "compiler/foundation/console_reporter.h"
#include "compiler/foundation/file_names.h"
#include "compiler/passes/compiler_run.h"
#include "compiler/passes/pass_services.h"
#include "compiler/writers/frame_layout.h"
#include "compiler/writers/help_project.h"
#include "compiler/writers/html_page.h"
#include "compiler/writers/html_start.h"
#include "compiler/writers/output_files.h"
#include "compiler/writers/summary_page.h"
#include "platform/files.h"

namespace skeldon {

// ---- Run, files and pages ----

namespace {

std::string SummaryPageName(CompilerRun& run) {
  return NormalizeFileName(run, run.Switches.OutputDirectory + run.FileNames.PageExtension);
}

// A picture named by "background" in the page tags is copied like the pictures of the text.
void RefreshBackgroundGraphic(CompilerRun& run, std::string_view tags) {
  std::string lower = LowerCaseText(run.FileNames.LowerCaseTable, tags.substr(0, 255));
  const std::size_t at = lower.find("background");
  if (at == std::string::npos) return;
  std::string piece = at + 12 <= lower.size() ? lower.substr(at + 12, 199) : std::string();
  const std::size_t quote = piece.find('"');
  if (quote != std::string::npos) piece.erase(quote);
  if (piece.empty()) return;
  RefreshGraphicsFile(run, piece);
}

}  // namespace

void THtmlTarget::ApplyTargetSwitches(CompilerRun&) const {}

std::vector<const char*> THtmlTarget::ConditionNames(const CompilerRun& run) const {
  if (run.Ini.TargetFlags.HtmlHelp) return {"html", "htmlhelp"};
  return {"html"};
}

std::string THtmlTarget::OutputFilesText(const CompilerRun& run) const {
  const TSwitches& sw = run.Switches;
  return sw.OutputDirectory + "\\" + sw.PageNamePrefix + "*" + run.FileNames.PageExtension;
}

const char* THtmlTarget::FootnoteAnchorText(const CompilerRun&) const { return "**"; }

void THtmlTarget::NameRunFiles(CompilerRun& run) const {
  if (run.Ini.TargetFlags.HtmlHelp) SetChmFileName(run);
}

void THtmlTarget::WriteRunStart(CompilerRun& run) const {
  StartHtmlOutput(run);
  RefreshBackgroundGraphic(run, run.Ini.BodyTags);
  RefreshBackgroundGraphic(run, run.Ini.ContentsTags);
}

bool THtmlTarget::ClosesListsWithEndMarkup(const CompilerRun&) const { return true; }

bool THtmlTarget::EndsTextWithTopicEnd(const CompilerRun&) const { return false; }

// Pages open no indent groups.
void THtmlTarget::WriteIndentGroupEnd(CompilerRun&) const {}

void THtmlTarget::WriteRunEnd(CompilerRun& run) const {
  WritePageEnd(run, true);
  if (run.HtmlPage.NotesFile.Open) CloseNotesPage(run);
  CreateOutputFile(run, "", SummaryPageName(run), false);
  WriteProjectSummary(run);
  CloseOutputFile(run);
}

// The pages closed their files as they ended; HTML Help adds its project file.
void THtmlTarget::WriteProjectFiles(CompilerRun& run) const {
  if (run.Ini.TargetFlags.HtmlHelp) WriteHhpFile(run);
}

void THtmlTarget::ReportCreatedFiles(CompilerRun& run, std::int64_t pageCount) const {
  if (run.Ini.TargetFlags.HtmlHelp) WriteMessage(run, MessageId::HhpFileCreated, false);
  WriteMessage(run, {MessageId::HtmlFilesCreated, std::to_string(pageCount)}, false);
  // The name as the file system has it: the page name's casing may differ from the folder
  // the file really went into.
  const std::string summary = SummaryPageName(run);
  WriteMessage(run,
               {MessageId::InfoFileCreated,
                run.Passes.StoreFile ? summary : platform::resolve_path(summary)},
               false);
}

// HTML Help pages are read once the help compiler has made its file of them.
void THtmlTarget::AnnounceOutputReady(CompilerRun& run) const {
  if (!run.Ini.TargetFlags.HtmlHelp) run.Reporter.NotifyOutputReady();
}

std::string THtmlTarget::PictureCopyName(const CompilerRun& run, const std::string& name) const {
  return run.Switches.OutputDirectory + "\\" + name;
}

void THtmlTarget::MakePictureDirectory(const CompilerRun& run) const {
  if (!platform::directory_exists(run.Switches.OutputDirectory))
    platform::create_directory(run.Switches.OutputDirectory);
}

bool THtmlTarget::LinksIntoHelpFiles(const CompilerRun&) const { return false; }

bool THtmlTarget::NumbersExternalTopics(const CompilerRun&) const { return false; }

std::string THtmlTarget::ExternalFileName(const CompilerRun&, std::string name) const {
  return name;
}

bool THtmlTarget::TakesFrameCommand(const CompilerRun& run, std::string_view argument) const {
  return !run.Switches.NoFrames && FrameWordsAccepted(run, SplitWords(argument));
}

bool THtmlTarget::AllowsUrlBlocks(const CompilerRun&) const { return true; }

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
