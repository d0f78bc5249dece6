#include "formatter/console/format_jobs.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "formatter/common/file_services.h"
#include "formatter/common/run_messages.h"
#include "formatter/console/rtf_conversion_job.h"
#include "formatter/derived/derived_documents.h"
#include "formatter/derived/index_builder.h"
#include "formatter/formatting/format_run.h"
#include "formatter/formatting/formatting_run.h"
#include "formatter/hyphenation/hyphenation.h"
#include "formatter/pages/page_engine.h"
#include "formatter/pages/page_state.h"
#include "platform/files.h"

namespace tavrel {

// A row per job letter: what the job thread runs, and what it posts when done.
struct JobControl::JobRow {
  char Letter;
  void (JobControl::*Run)(const JobInput&);
  std::int32_t DoneValue;  // the value of MN_FORMAT_JOB_DONE
};

const JobControl::JobRow JobControl::kJobs[] = {
    {'F', &JobControl::RunJobF, 0},  //
    {'I', &JobControl::RunJobI, 0},  //
    {'Z', &JobControl::RunJobZ, 0},  //
    {'S', &JobControl::RunJobS, 1},  //
    {'R', &JobControl::RunJobR, 11},
};

const JobControl::JobRow* JobControl::FindJob(char letter) {
  for (const JobRow& row : kJobs)
    if (row.Letter == letter) return &row;
  return nullptr;
}

void JobControl::RunJob(const JobInput& job) {
  const JobRow& row = *FindJob(job.Letter);
  if (AtJobPoint) AtJobPoint(JobPoint::kBegins);
  (this->*row.Run)(job);
  outlets_.Notifier->Post(job.Letter == 'R' ? MN_OPEN_CONVERTED : MN_REFRESH_BUTTONS, 0);
  if (job.Letter == 'F') outlets_.Notifier->Post(MN_PREVIEW_REFRESH, 0);
  outlets_.Notifier->Post(MN_FORMAT_JOB_DONE, row.DoneValue);
  formatThreadDone_ = true;
  outlets_.Main->Wake();  // the close may be waiting for this thread
}

void JobControl::SetOpenAfterMake(const std::string& file) {
  std::lock_guard<std::mutex> lock(runMutex_);
  openAfterMake_ = file;
}

void JobControl::BindJobMessages(RunMessages* messages) {
  {
    std::lock_guard<std::mutex> lock(runMutex_);
    currentMessages_ = messages;
    // A stop pressed before the job's messages existed still stops it.
    if (messages) messages->UserStop = UserStopFlag.load();
  }
  // Outside the lock: a stop pressed while the job is held here must get through.
  if (messages && AtJobPoint) AtJobPoint(JobPoint::kRunBound);
}

void JobControl::RunJobF(const JobInput& job) {
  FileContext files;
  files.CurrentDocument = job.Document;
  files.Settings = &job.Snapshot;
  // The editor holding the formatted file is asked to close it; the flag is cleared before
  // the request, so a quick answer is not lost.
  ReleaseWait wait = ReleaseWait::kNotAsked;
  if (CloseEditorWindow) {
    EditorFileReleased = 0;
    if (CloseEditorWindow(ExtractFileNamePart(ChooseFileExtension(job.Document, "taf,fmt", files))))
      wait = EditorState.AwaitAnswer(EditorFileReleased, EditorState.AnswerLimit)
                 ? ReleaseWait::kReleased
                 : ReleaseWait::kNoAnswer;
  }
  LastReleaseWait = wait;
  SyncEditorFile("ws", files);
  SetOpenAfterMake(ChangeFileExtension(job.Document, "fmt"));
  const bool ok = RunFormatting(job, job.Document, false, false);
  FormatExitCode = ok ? kExitOk : kExitJobFailed;
}

bool JobControl::RunFormatting(const JobInput& job, const std::string& file, bool contentsMode,
                               bool indexScan, const std::vector<PrintedLinePage>* printedPages) {
  FormatRun run(job.Snapshot, *formatSetup_.PrinterData,
                RunOutlets{*outlets_.List, *outlets_.Boxes, *outlets_.Notifier});
  run.Files.CurrentDocument = job.Document;
  run.Files.ProgramDirectory = env_.ProgramDirectory;
  run.Files.Settings = &run.Settings;
  run.Hyphenator = std::make_unique<RuleHyphenator>();
  run.AutoVariants = &formatSetup_.Fonts.AutoVariant;
  run.Run.ConditionText = job.Conditions;
  run.Run.ContentsMode = contentsMode;
  run.Run.IndexScan = indexScan;
  run.Run.PrintedPages = printedPages;
  {
    std::lock_guard<std::mutex> lock(runMutex_);
    currentRun_ = &run;
    // Read on the GUI thread only while this thread waits on a sent code.
    if (outlets_.ConsoleView) outlets_.ConsoleView->Run = &run;
  }
  BindJobMessages(&run.Messages);
  FormatFile(run, file);
  // The last page count may have been held back: the window shows it while the run is there.
  outlets_.Notifier->Flush();
  // The run stops quietly at the user's request; the list says why it ended early.
  if (run.Messages.UserStop.load() != 0)
    run.Messages.ReportFormatInfo(Text(MessageId::kStoppedByUser));
  BindJobMessages(nullptr);
  {
    std::lock_guard<std::mutex> lock(runMutex_);
    currentRun_ = nullptr;
    lastRunFiles_ = {run.Run.InputName, run.Run.OutputName};
    if (outlets_.ConsoleView) outlets_.ConsoleView->Run = nullptr;
  }
  const bool failed = run.Messages.ErrorCount > 0 || run.Messages.AbortRequested.load() != 0 ||
                      run.Messages.UserStop.load() != 0 || run.Run.Stop;
  // An index scan writes no formatted file: only a real formatting reports one.
  if (indexScan) return !failed;
  result_.FormattedFile = run.Run.OutputName;
  // The page number may have been set by .PN: the summary counts the pages themselves.
  result_.FormattedPages = FormattedPageCount(run.Pages);
  if (!failed)
    Say(Text(MessageId::kFormattedFilePages,
             {result_.FormattedFile, std::to_string(result_.FormattedPages)}));
  else
    Say(Text(MessageId::kFormattingEndedWithErrors, {result_.FormattedFile}));
  return !failed;
}

bool JobControl::RunDerivedJob(char mode, const JobInput& job, DerivedJobResult& made) {
  RunMessages messages(job.Snapshot, *outlets_.List, *outlets_.Boxes, *outlets_.Notifier);
  BindJobMessages(&messages);
  made = MakeDerivedDocument(mode, DerivedJobInput{job.Snapshot, job.Document, derived_}, messages);
  const bool stopped = made.Stopped || messages.UserStop.load() != 0;
  BindJobMessages(nullptr);
  if (stopped) messages.ReportFormatInfo(Text(MessageId::kStoppedByUser));
  return !made.Failed && !stopped && messages.ErrorCount == 0;
}

// Contents: the ".toc" is made from the formatted file, then formatted in contents mode.
void JobControl::RunJobI(const JobInput& job) {
  SyncEditorFile("taf,fmt", JobFiles(job));
  SetOpenAfterMake(ChangeFileExtension(job.Document, "toc"));
  DerivedJobResult made;
  bool ok = RunDerivedJob('I', job, made);
  if (ok) ok = RunFormatting(job, made.Output, true, false);
  FormatExitCode = ok ? kExitOk : kExitJobFailed;
}

void JobControl::RunJobZ(const JobInput& job) {
  SyncEditorFile("fmt", JobFiles(job));
  SyncEditorFile("fun", JobFiles(job));
  SetOpenAfterMake(ChangeFileExtension(job.Document, "taf"));
  DerivedJobResult made;
  FormatExitCode = RunDerivedJob('Z', job, made) ? kExitOk : kExitJobFailed;
}

// Index: the formatted file is scanned for its marks (page numbers as printed), then the
// volume files beside the document are merged into the index documents.
void JobControl::RunJobS(const JobInput& job) {
  FileContext files;
  files.CurrentDocument = job.Document;
  files.Settings = &job.Snapshot;
  SyncEditorFile("taf,fmt", files);
  const std::string printed = ChooseFileExtension(job.Document, "taf,fmt", files);
  // A document never formatted is scanned itself: its marks take the pages formatting gives.
  if (!FileExistsByOpen(printed)) {
    bool ok = RunFormatting(job, job.Document, false, true);
    if (ok) ok = RunIndexBuilder(job);
    FormatExitCode = ok ? kExitOk : kExitJobFailed;
    return;
  }
  // The marks take the pages the printer makes of the file, not those of formatting it again:
  // the two count pages apart wherever their rules differ (line heights, kept lines).
  PageEngineContext setup;
  setup.Settings = &job.Snapshot;
  setup.Fonts = {formatSetup_.Fonts.PrinterFonts.get(), formatSetup_.Fonts.PreviewFonts.get(),
                 formatSetup_.PrinterData.get(), &formatSetup_.Fonts.AutoVariant};
  setup.Files = files;
  const std::vector<PrintedLinePage> pages =
      PrintedLinePages(setup, platform::output_path(printed));
  bool ok = RunFormatting(job, printed, false, true, &pages);
  if (ok) ok = RunIndexBuilder(job);
  FormatExitCode = ok ? kExitOk : kExitJobFailed;
}

bool JobControl::RunIndexBuilder(const JobInput& job) {
  RunMessages messages(job.Snapshot, *outlets_.List, *outlets_.Boxes, *outlets_.Notifier);
  BindJobMessages(&messages);
  IndexJobInput input{job.Snapshot, ExtractDirectoryPart(job.Document), outlets_.IndexProgress};
  const IndexJobResult built = BuildIndex(input, messages);
  const bool stopped = messages.UserStop.load() != 0;
  BindJobMessages(nullptr);
  if (stopped) messages.ReportFormatInfo(Text(MessageId::kStoppedByUser));
  return !built.Aborted && !stopped && !built.Documents.empty();
}

void JobControl::RunJobR(const JobInput& job) {
  RunMessages messages(job.Snapshot, *outlets_.List, *outlets_.Boxes, *outlets_.Notifier);
  BindJobMessages(&messages);
  const bool ok = RunRtfConversionJob(job.Document, messages, *outlets_.Boxes);
  BindJobMessages(nullptr);
  FormatExitCode = ok ? kExitOk : kExitJobFailed;
}

FileContext JobControl::JobFiles(const JobInput& job) const {
  FileContext files;
  files.CurrentDocument = job.Document;
  files.ProgramDirectory = env_.ProgramDirectory;
  files.Settings = &job.Snapshot;
  return files;
}

}  // namespace tavrel
