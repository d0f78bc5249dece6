#include "formatter/console/job_control.h"

#include <chrono>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "formatter/common/bilingual_texts.h"
#include "formatter/common/file_services.h"
#include "formatter/common/run_messages.h"
#include "formatter/console/font_definition_writer.h"
#include "formatter/console/pdf_output.h"
#include "formatter/console/rtf_conversion_job.h"
#include "formatter/console/shell_texts.h"
#include "formatter/derived/index_builder.h"
#include "formatter/formatting/format_run.h"
#include "formatter/formatting/formatting_run.h"
#include "formatter/hyphenation/hyphenation.h"
#include "formatter/pages/page_engine.h"
#include "formatter/pages/page_selection.h"
#include "formatter/pages/page_state.h"
#include "formatter/pages/print_surface.h"
#include "platform/files.h"
#include "platform/fonts.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/text_editor.h"

namespace tavrel {

namespace {

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// Copies of one print job at most.
constexpr int kMaxCopies = 20;

// What a terminal would have shown of a run's UTF-8 output, in the boxes' code page: a carriage
// return (after a progress count) goes back to the start of the line, a backspace one column.
std::string TerminalText(std::string_view utf8) {
  const std::string bytes = platform::utf8_to_code_page(utf8, platform::CodePage::cp1252, '?',
                                                        platform::Unmappable::best_fit_or_default);
  std::string out, line;
  std::size_t column = 0;
  for (const char c : bytes) {
    if (c == '\n') {
      out += line + '\n';
      line.clear();
      column = 0;
    } else if (c == '\r') {
      column = 0;
    } else if (c == '\b') {
      if (column > 0) --column;
    } else {
      if (column < line.size())
        line[column] = c;
      else
        line += c;
      ++column;
    }
  }
  return out + line;
}

// What a long run said beyond a box's room: its beginning and its end, the middle left out at
// line ends, so that the box still tells how the run ended.
void KeepBeginningAndEnd(std::string& said, std::size_t& kept, std::size_t room) {
  if (said.size() <= room) return;
  if (kept == 0) {
    const std::size_t lineEnd = said.rfind('\n', room / 2);
    kept = lineEnd == std::string::npos ? room / 2 : lineEnd + 1;
    said.insert(kept, "...\n");
    kept += 4;
  }
  const std::size_t endFrom = said.size() - room / 2;
  const std::size_t lineEnd = said.find('\n', endFrom);
  const std::size_t start = lineEnd == std::string::npos ? endFrom : lineEnd + 1;
  if (start > kept) said.erase(kept, start - kept);
}

}  // namespace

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

// What one job works on: a snapshot taken on the GUI thread when it starts.
struct JobControl::JobInput {
  char Letter = 0;
  std::string Document;
  TSettingsRecord Snapshot{};
  std::string Conditions;
};

const JobControl::JobRow* JobControl::FindJob(char letter) {
  for (const JobRow& row : kJobs)
    if (row.Letter == letter) return &row;
  return nullptr;
}

struct JobControl::PrintJob {
  std::string File;
  bool PostScript = false;
  PrintRangeChoice Options;
  TSettingsRecord Snapshot{};
  FileContext Files;
  platform::Printer* Printer = nullptr;
  std::string Title;
  bool RemakeTextAndFootnotes = false;  // File is a ".taf" older than what it was made of
};

JobControl::JobControl(const TavrelEnvironment& env, const JobOutlets& outlets)
    : env_(env), outlets_(outlets), printControl_(std::make_unique<PrintControl>()) {
  editor_.State = &EditorState;
}

JobControl::~JobControl() {
  if (watch_) *watch_ = nullptr;
  for (const HelpOpener& opener : helpOpeners_) platform::release_program(opener.Pid);
  for (CompilerRun& run : compilerRuns_) {
    platform::close_program_output(run.Output);
    platform::close_program_output(run.Errors);
    if (run.Pid != 0) platform::release_program(run.Pid);
    RemoveTerminalRun(run.Terminal);
  }
  preview_.reset();
  StopFormatting();
  AbortPrinting();
  JoinFormatThread();
  JoinPrintThread();
}

std::string JobControl::Text(MessageId id, MessageArgs args) const {
  return MessageText(store_.Settings.Language, id, args);
}

void JobControl::Say(const std::string& text) {
  if (outlets_.Console)
    outlets_.Main->Run([&] { outlets_.Console->write_line("Tavrel: " + text); });
}

std::string JobControl::AbsoluteName(const std::string& name) const {
  if (!name.empty() && platform::is_path_separator(name[0])) return name;
  const std::string base =
      env_.CurrentDirectory.empty() ? platform::current_directory() : env_.CurrentDirectory;
  return JoinPath(base, name);
}

void JobControl::LoadSettingsAndPrinters(std::uint8_t& firstStart) {
  settingsEnv_.ProgramDirectory = env_.ProgramDirectory;
  bool switched = false;
  settingsEnv_.SettingsDirectory = env_.SettingsDirectory.empty()
                                       ? ChooseSettingsDirectory(env_.ProgramDirectory, &switched)
                                       : env_.SettingsDirectory;
  settingsEnv_.CurrentDirectory =
      env_.CurrentDirectory.empty() ? platform::current_directory() : env_.CurrentDirectory;
  settingsEnv_.Boxes = outlets_.Boxes;
  LoadSettings(store_, settingsEnv_, firstStart);
  // Said in the language of the settings just started from the program folder's.
  if (switched && outlets_.Boxes)
    outlets_.Boxes->ShowMessageBox(Text(MessageId::kSettingsFolderSwitched,
                                        {env_.ProgramDirectory, settingsEnv_.SettingsDirectory}),
                                   kBoxInformation);
  if (outlets_.ConsoleView) outlets_.ConsoleView->Language = Language();
  if (env_.Printers) {
    printers_ = env_.Printers;
  } else {
    ownPrinters_.emplace(platform::PrinterList::from_machine(env_.CupsAnswerMs));
    printers_ = &*ownPrinters_;
  }
  SelectDefaultPrinter();
  if (store_.Settings.VersionStamp < 99)
    ResetPrinterDataAfterUpdate(*printers_, settingsEnv_.SettingsDirectory, Language(),
                                outlets_.Boxes);
  help_.ProgramDirectory = env_.ProgramDirectory;
  help_.Language = Language();
  help_.Boxes = outlets_.Boxes;
  PrepareContexts();
}

void JobControl::SetMeasureProgress(FontMeasureProgress* progress) {
  outlets_.Progress = progress;
  prepare_.Measure.Progress = progress;
}

bool JobControl::SaveSettings() { return tavrel::SaveSettings(store_, settingsEnv_); }

// The system's default printer has no twin here: the PRINTER variable names it, else the
// virtual PostScript printer stands in. A named printer that is not there is said at once and
// refused at the print, so that its pages never go elsewhere unasked.
void JobControl::SelectDefaultPrinter() {
  const std::string& named = env_.DefaultPrinter;
  int index = named.empty() ? -1 : printers_->index_of(named);
  // The problem is asked only where it is said: asking may cost a call of lpstat.
  if (index < 0 && !named.empty()) {
    const std::string& problem = printers_->cups_problem();
    namedPrinterMissing_ = problem.empty() ? Text(MessageId::kPrinterNotFound, {named})
                                           : Text(MessageId::kPrinterNotReached, {named, problem});
    Say(namedPrinterMissing_);
  } else {
    // The queues are listed when something first needs them, maybe never.
    printers_->when_listed([this] {
      if (printers_->cups_timed_out())
        Say(Text(MessageId::kPrinterListIncomplete, {printers_->cups_problem()}));
    });
  }
  if (index < 0) index = printers_->index_of(platform::kPostScriptPrinterName);
  if (index >= 0) printers_->select(index);
  if (!namedPrinterMissing_.empty() && printers_->any()) standInPrinter_ = &printers_->selected();
}

void JobControl::ChoosePrinter(int index) {
  printers_->select(index);
  namedPrinterMissing_.clear();
}

void JobControl::WriteFontDefinition() {
  const std::string printer = printers_->any() ? printers_->selected().name() : std::string();
  const std::vector<std::string> fonts =
      env_.FontFamilies.empty() ? platform::list_font_families() : env_.FontFamilies;
  auto info = [this](const std::string& text) { outlets_.List->AddLine("INFO: " + text, 0); };
  const std::string path = FontDefinitionFilePath(settingsEnv_.SettingsDirectory);
  const platform::FileError written =
      WriteFontDefinitionFile(settingsEnv_.SettingsDirectory, printer, fonts, Language(), info);
  fontDefinitionUnwritten_ = written != platform::FileError::none;
  if (fontDefinitionUnwritten_) FailToWrite(path, written);
}

void JobControl::PrepareContexts() {
  FontDefinitionContext& fonts = prepare_.FontFile;
  fonts.ProgramDirectory = settingsEnv_.SettingsDirectory;
  fonts.Language = Language();
  fonts.VersionStamp = store_.Settings.VersionStamp;
  fonts.Boxes = outlets_.Boxes;
  fonts.EnsureFontDefinitionFile = [this](bool) { WriteFontDefinition(); };
  fonts.ReportFatalOutputError = [this](int, const std::string& german,
                                        const std::string& english) {
    fontsMissing_ = true;
    if (!fontDefinitionUnwritten_) Fail(ShowMessage(Language(), MessageTexts{german, english}));
  };
  PrinterMeasureContext& measure = prepare_.Measure;
  measure.ProgramDirectory = settingsEnv_.SettingsDirectory;
  measure.Language = Language();
  measure.Boxes = outlets_.Boxes;
  measure.Printers = printers_;
  // The printer chosen in the window's list is the one measured.
  measure.ChoosePrinter = [this] {
    if (!printers_->any()) return false;
    Say(Text(MessageId::kPrinterTaken, {printers_->selected().name()}));
    return true;
  };
  measure.Progress = outlets_.Progress;
  prepare_.MainWindow = outlets_.Notifier;
  prepare_.Dialog = [this](platform::PrinterList& printers) {
    if (!printers.any()) return false;
    if (PrinterSetupDialog) {
      // The dialog's own event loop may serve a request that prepares the fonts again: that
      // one does not ask a second time while the first question is open.
      if (choosingPrinter_) return false;
      choosingPrinter_ = true;
      const bool chosen = PrinterSetupDialog(printers);
      choosingPrinter_ = false;
      return chosen;
    }
    Say(Text(MessageId::kFormattingRefersToPrinter, {printers.selected().name()}));
    return true;
  };
  prepare_.EndProgram = [] {};
}

void JobControl::WriteFontDefinitionIfMissing() {
  if (!FileExistsByOpen(FontDefinitionPath())) WriteFontDefinition();
}

std::string JobControl::FontDefinitionPath() const {
  return FontDefinitionFilePath(settingsEnv_.SettingsDirectory);
}

bool JobControl::OpenFontDemoFile() {
  // The format fonts are prepared anew: not under a running job.
  if (FormatJobBusy.load() || PrintBusy.load() || PreviewOpen.load()) {
    Inform(ShellMessage(Language(), ShellText::kTerminateJobsFirst));
    return false;
  }
  WriteFontDefinitionIfMissing();
  if (!Prepare(false, formatSetup_) || !formatSetup_.Fonts.PrinterFonts) return false;
  const std::string& folder = settingsEnv_.SettingsDirectory;
  const platform::FileError written =
      WriteFontDemoFile(folder, *formatSetup_.Fonts.PrinterFonts, Language());
  if (written != platform::FileError::none) {
    FailToWrite(JoinPath(folder, "Fontdemo.fmt"), written);
    return false;
  }
  return OpenDocument(JoinPath(folder, "Fontdemo.fmt"));
}

void JobControl::PrepareFormatFonts() {
  if (!FormatJobBusy.load()) Prepare(false, formatSetup_);
}

bool JobControl::Prepare(bool useCurrentPrinter, PrinterSetup& setup) {
  fontsMissing_ = false;
  const std::string formattingPrinter = store_.Settings.FormattingPrinterName.Str();
  const bool prepared = PrepareFontsAndPrinter(useCurrentPrinter, setup, store_.Settings, prepare_);
  if (store_.Settings.FormattingPrinterName.Str() != formattingPrinter) {
    // Kept at once: a second Tavrel started while this one is open asks no more.
    (void)SaveSettings();
    if (ShowFormattingPrinter) ShowFormattingPrinter();
  }
  // Formatting with empty font tables would measure every character as 0 dots wide.
  return prepared && !fontsMissing_;
}

bool JobControl::PrepareJob(bool useCurrentPrinter, PrinterSetup& setup) {
  if (!Prepare(useCurrentPrinter, setup)) return false;
  // A Fonts.ini without any font would draw every word of a line at its start.
  if (DefinesAnyFont(setup.Fonts)) return true;
  Fail(Text(MessageId::kFontDefinitionFileHasNoFont, {FontDefinitionPath()}));
  return false;
}

PrinterSetup& JobControl::MadeSetup(std::unique_ptr<PrinterSetup>& setup) {
  if (!setup) setup = std::make_unique<PrinterSetup>();
  return *setup;
}

bool JobControl::OpenDocument(const std::string& given) {
  if (FormatJobBusy.load() || PrintBusy.load() || PreviewOpen.load()) {
    Inform(ShellMessage(Language(), ShellText::kTerminateJobsFirst));
    return false;
  }
  // Found in any case, the document is named as the disk names it: every output takes its name
  // from that, so that it is this document's and no other's.
  const std::string name = NameAsOnDisk(AbsoluteName(given));
  if (!FileExistsByOpen(name)) {
    Fail(Text(MessageId::kFileNotFound, {given}));
    return false;
  }
  if (HasExtension(name, "rtf")) return StartRtfConversion(name);
  if (!HasAnyExtension(name, {"ws", "txt", "skt", "fmt", "taf"})) {
    Fail(Text(MessageId::kNotADocumentFile, {name}));
    return false;
  }
  FileContext files;
  files.Settings = &store_.Settings;
  currentDocument_ = NameAsOnDisk(ChooseFileExtension(name, "ws", files));
  result_.Document = currentDocument_;
  outlets_.Window->SetMainCaption("Tavrel - " + ExtractFileNamePart(currentDocument_));
  outlets_.Notifier->Send(MN_REFRESH_BUTTONS, 0);
  outlets_.Window->ResetStatusLabels();
  const std::string directory = ExtractDirectoryPart(currentDocument_) + "/";
  // The last dialog directory is a convenience: a longer folder name is not stored cut.
  if (directory.size() <= 199 && directory != GetTutorialDirectory(store_))
    store_.Settings.LastOpenDirectory.Assign(directory);
  return true;
}

bool JobControl::StartFormatJob(char letter, const std::string& conditions) {
  if (currentDocument_.empty() || FormatJobBusy.load()) return false;
  // Job R starts from an RTF file, not from the current document.
  if (!FindJob(letter) || letter == 'R') return false;
  const std::string& source = currentDocument_;
  const std::string fmt = ChangeFileExtension(source, "fmt");
  if (letter == 'F' && FileExistsByOpen(fmt)) {
    const auto fmtDate = GetFileDate(fmt);
    const auto sourceDate = GetFileDate(source);
    if (fmtDate && sourceDate && *fmtDate > *sourceDate &&
        outlets_.Boxes->AskMessageBox(Text(MessageId::kFormattedFileChangedByHand),
                                      kBoxConfirmation, BoxButtons::YesNo) != BoxAnswer::kYes) {
      FormatExitCode = kExitNotStarted;
      return false;
    }
  }
  if (ReadOpenNotebook) ReadOpenNotebook();
  // The last job has posted its end; its thread is past every use of the format setup.
  JoinFormatThread();
  if (!PrepareJob(false, formatSetup_)) {
    // What failed (the font definition, the settings) says nothing of the document itself.
    if (letter == 'F')
      Fail(ShellMessage(Language(), ShellText::kNotFormatted, {ExtractFileNamePart(source)}));
    FormatExitCode = kExitNotStarted;
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(runMutex_);
    indexDirectory_ = ExtractDirectoryPart(source);
  }
  RunStopFlag = 0;
  FormatJobBusy = 1;
  outlets_.Notifier->Send(MN_JOB_LED_ON, 1);
  return StartJobThread(letter, source, conditions,
                        ShellMessage(Language(), ShellText::kStopFormatButton));
}

bool JobControl::StartJobThread(char letter, const std::string& document,
                                const std::string& conditions, const std::string& stopCaption) {
  outlets_.Window->SetFormatButtonCaption(stopCaption);
  UserStopFlag = 0;
  TFormatJob = letter;
  outlets_.List->Clear();
  // The job works on a snapshot of the settings and the document name taken now.
  auto job = std::make_shared<JobInput>();
  job->Letter = letter;
  job->Document = document;
  job->Snapshot = store_.Settings;
  job->Conditions = conditions;
  formatThreadDone_ = false;
  formatThread_ = std::thread([this, job] { RunJob(*job); });
  return true;
}

bool JobControl::StartRtfConversion(const std::string& name) {
  if (FormatJobBusy.load()) return false;
  if (ReadOpenNotebook) ReadOpenNotebook();
  JoinFormatThread();
  RtfTargetName = RtfConversionTargetName(name);
  RunStopFlag = 0;
  FormatJobBusy = 1;
  outlets_.Notifier->Send(MN_JOB_LED_ON, 1);
  StatusText = ExtractFileNamePart(name) + " --> " + ExtractFileNamePart(RtfTargetName);
  outlets_.Notifier->Send(MN_JOB_STATUS_TEXT, 1);
  return StartJobThread('R', name, "", ShellMessage(Language(), ShellText::kStopButton));
}

void JobControl::OpenConvertedDocument() {
  if (FormatExitCode.load() == kExitOk && FileExistsByOpen(RtfTargetName))
    OpenDocument(RtfTargetName);
}

bool JobControl::StartPreview() {
  if (currentDocument_.empty() || !preview_) return false;
  if (PreviewOpen.load()) {
    preview_->Raise();
    return true;
  }
  store_.Settings.FirstPreviewDone = 1;
  if (ReadOpenNotebook) ReadOpenNotebook();
  // A closed preview whose thread has not yet ended still draws with the preview fonts.
  if (!preview_->StopAndJoin(std::chrono::milliseconds(5000))) return false;
  if (!Prepare(true, MadeSetup(previewSetup_))) return false;
  PreviewStart start;
  start.Files.CurrentDocument = currentDocument_;
  start.Files.ProgramDirectory = env_.ProgramDirectory;
  start.Files.Settings = &store_.Settings;
  start.File = platform::output_path(ChooseFileExtension(currentDocument_, "taf,fmt", start.Files));
  start.StartPage = PreviewStartPage;
  start.List = outlets_.List;
  start.Boxes = outlets_.Boxes;
  // The preview thread asks an editor holding the formatted file to save it; it reads a copy
  // of the settings, since this thread may change them meanwhile.
  auto snapshot = std::make_shared<const TSettingsRecord>(store_.Settings);
  start.SyncEditor = [this, files = start.Files, snapshot](const std::string& kinds) mutable {
    files.Settings = snapshot.get();
    SyncEditorFile(kinds, files);
  };
  PreviewOpen = 1;
  outlets_.Notifier->Send(MN_JOB_LED_ON, 2);
  preview_->Start(std::move(start), *previewSetup_);
  return true;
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

void JobControl::StopFormatting() {
  std::lock_guard<std::mutex> lock(runMutex_);
  if (FormatJobBusy.load()) UserStopFlag = 1;
  if (currentMessages_) currentMessages_->UserStop = 1;
}

// The user's stop ends the print after the page being printed, so no half page is delivered;
// the run's own flag also holds when the engine clears its flag as the next copy starts.
void JobControl::StopPrinting() {
  printStopRequested_ = true;
  printControl_->StopPrinting = 1;
}

void JobControl::AbortPrinting() {
  printStopRequested_ = true;
  printControl_->Abandoned = 1;
  printControl_->Abort = 1;
}

void JobControl::FormatJobEnded() {
  FormatJobBusy = 0;
  RunStopFlag = 1;
}

void JobControl::PrintThreadEnded() {
  PrintBusy = 0;
  printControl_->Abort = 1;
}

std::string JobControl::IndexDocumentName(int indexNumber) const {
  std::lock_guard<std::mutex> lock(runMutex_);
  return JoinPath(indexDirectory_, "INDEX_" + std::to_string(indexNumber) + ".WS");
}

std::string JobControl::OpenAfterMake() const {
  std::lock_guard<std::mutex> lock(runMutex_);
  return openAfterMake_;
}

std::pair<std::string, std::string> JobControl::RunFileNames() const {
  std::lock_guard<std::mutex> lock(runMutex_);
  // The index merge follows the scan's run: it names the files that run read and wrote.
  if (!currentRun_) return lastRunFiles_;
  return {currentRun_->Run.InputName, currentRun_->Run.OutputName};
}

std::string JobControl::PrintFileName() const {
  std::lock_guard<std::mutex> lock(runMutex_);
  return printFile_;
}

bool JobControl::PrintToPostScriptFile() const {
  std::lock_guard<std::mutex> lock(runMutex_);
  return printPostScript_;
}

std::string JobControl::PageEngineErrorText() const {
  std::lock_guard<std::mutex> lock(runMutex_);
  return currentPrint_ ? currentPrint_->ThreadErrorText : std::string();
}

FileContext JobControl::DocumentFiles() const {
  FileContext files;
  files.CurrentDocument = currentDocument_;
  files.ProgramDirectory = env_.ProgramDirectory;
  files.Settings = &store_.Settings;
  return files;
}

FileContext JobControl::JobFiles(const JobInput& job) const {
  FileContext files;
  files.CurrentDocument = job.Document;
  files.ProgramDirectory = env_.ProgramDirectory;
  files.Settings = &job.Snapshot;
  return files;
}

bool JobControl::StartPrintJob(bool postScript) {
  PrintOptions = PrintRangeChoice{};
  return StartPrintThread("", postScript);
}

bool JobControl::StartPrintThread(const std::string& pageList, bool postScript) {
  if (currentDocument_.empty()) return false;
  // A second print while one runs would wait for the running thread on this thread and take
  // over its options: it is refused.
  if (PrintBusy.load()) {
    Inform(ShellMessage(Language(), ShellText::kRefusedWhilePrinting));
    return false;
  }
  if (!postScript && !namedPrinterMissing_.empty() && &printers_->selected() == standInPrinter_) {
    // Where the start said it on the console, which is also where the boxes write, the reason
    // is not said again.
    if (!outlets_.Console) Fail(namedPrinterMissing_);
    PrintExitCode = kExitNotStarted;
    return false;
  }
  if (ReadOpenNotebook) ReadOpenNotebook();
  JoinPrintThread();
  if (!PrepareJob(true, MadeSetup(printSetup_))) {
    PrintExitCode = kExitNotStarted;
    return false;
  }
  auto job = std::make_shared<PrintJob>();
  job->Snapshot = store_.Settings;
  job->Files.CurrentDocument = currentDocument_;
  job->Files.ProgramDirectory = env_.ProgramDirectory;
  job->Files.Settings = &job->Snapshot;
  job->File = ChooseFileExtension(currentDocument_, "taf,fmt", job->Files);
  job->RemakeTextAndFootnotes =
      job->File == ChangeFileExtension(currentDocument_, "taf") &&
      TextAndFootnotesState(currentDocument_, job->Files) == TextAndFootnotes::kOutdated;
  job->PostScript = postScript;
  job->Options = PrintOptions;
  job->Options.PageList = pageList;
  // PDF output goes to the PDF printer; without one the chosen printer stays.
  job->Printer = postScript ? &PdfJobPrinter(*printers_, store_.Settings.PdfPrinterName.Str())
                            : &printers_->selected();
  job->Title = ExtractFileNamePart(job->File);
  if (!pageList.empty())
    job->Title += " (" + ShellMessage(Language(), ShellText::kPageListPrefix) + pageList + ")";
  PrintCopies = postScript ? 1 : std::clamp(job->Options.PrintCopies, 1, kMaxCopies);
  PrintCurrentCopy = 1;
  {
    std::lock_guard<std::mutex> lock(runMutex_);
    printFile_ = job->File;
    printPostScript_ = job->Printer->kind() == platform::PrinterKind::postscript_file;
  }
  printControl_->Abort = 0;
  printControl_->StopPrinting = 0;
  printControl_->Abandoned = 0;
  printStopRequested_ = false;
  result_.PrintedFile = job->File;
  PrintBusy = 1;
  outlets_.Notifier->Send(MN_JOB_LED_ON, 3);
  outlets_.Window->SetPrintButtonCaption(ShellMessage(Language(), ShellText::kStopPrintButton));
  printThreadDone_ = false;
  printThread_ = std::thread([this, job] { RunPrintJob(*job); });
  return true;
}

namespace {

// Removes the page images a previous print left in the folder, so that it holds this
// document's pages only.
// Where one copy goes: the first copy keeps the plain name, later copies get "_N" so that no
// copy overwrites another (the PostScript file holds every copy and takes the plain name).
std::string CopyOutput(platform::PrinterKind kind, const std::string& file, int copy,
                       const FileContext& files) {
  const std::string ps = ChangeFileExtension(file, "ps");
  const std::string suffix = copy > 1 ? "_" + std::to_string(copy) : std::string();
  switch (kind) {
    case platform::PrinterKind::postscript_file:
      return MakePostScriptFileName(ps.substr(0, ps.size() - 3) + suffix + ".ps", files);
    case platform::PrinterKind::png_folder:
      return MakePostScriptFileName(ps.substr(0, ps.size() - 3) + "_pages" + suffix, files);
    case platform::PrinterKind::cups:
      break;
  }
  return std::string();
}

}  // namespace

void JobControl::SetUpPrintContext(PageEngineContext& ctx, const PrintJob& job,
                                   FormattedFileCache& cache, RunMessages& messages) {
  ctx.Settings = &job.Snapshot;
  ctx.Fonts = {printSetup_->Fonts.PrinterFonts.get(), printSetup_->Fonts.PreviewFonts.get(),
               printSetup_->PrinterData.get(), &printSetup_->Fonts.AutoVariant};
  ctx.Cache = &cache;
  ctx.Notifier = outlets_.Notifier;
  ctx.Files = job.Files;
  ctx.Print = printControl_.get();
  ctx.Messages = &messages;
}

void JobControl::BindPrintContext(PageEngineContext* ctx) {
  std::lock_guard<std::mutex> lock(runMutex_);
  currentPrint_ = ctx;
  if (outlets_.ConsoleView) outlets_.ConsoleView->Page = ctx;
}

void JobControl::RunPdfPrintJob(PrintJob& job) {
  PrintCurrentCopy = 1;
  FormattedFileCache cache;
  PageEngineContext ctx;
  RunMessages messages(job.Snapshot, *outlets_.List, *outlets_.Boxes, *outlets_.Notifier);
  SetUpPrintContext(ctx, job, cache, messages);
  BindPrintContext(&ctx);
  PdfJob pdf;
  pdf.Engine = &ctx;
  pdf.Printer = job.Printer;
  pdf.FileName = platform::output_path(job.File);
  const PdfJobResult made = RunPdfJob(pdf);
  const bool fatal = !ctx.ThreadErrorText.empty();
  BindPrintContext(nullptr);
  result_.PrintOutput = made.PsFile;
  result_.PrintedPages = made.Pages;
  result_.PrintedFiles.clear();
  if (made.ConverterStarted && made.Conversion.ok())
    result_.PrintedFiles.push_back(made.Conversion.PdfFile);
  // A fatal engine error is shown by the main window on code 13 with value 2, sent by the
  // engine itself.
  if (!fatal && !made.ok()) Fail(made.Error);
  const bool abandoned = printControl_->Abandoned.load() != 0;
  PrintExitCode = fatal || !made.ok() || abandoned ? kExitJobFailed : kExitOk;
  if (!fatal) outlets_.Notifier->Send(MN_PRINT_DONE, 0);
  printThreadDone_ = true;
  outlets_.Main->Wake();
}

// An outdated ".taf" would print what the document no longer says: it is made anew from the
// current ".fmt" and ".fun", or, where that fails, the ".fmt" is printed; the list says which.
void JobControl::RemakeTextAndFootnotes(PrintJob& job) {
  RunMessages messages(job.Snapshot, *outlets_.List, *outlets_.Boxes, *outlets_.Notifier);
  // The job thread keeps the context its jobs share: this thread makes its own.
  DerivedContext context;
  const DerivedJobResult made = MakeDerivedDocument(
      'Z', DerivedJobInput{job.Snapshot, job.Files.CurrentDocument, context}, messages);
  if (!made.Failed && !made.Stopped && messages.ErrorCount == 0) {
    messages.ReportFormatInfo(Text(MessageId::kTextAndFootnotesMadeAnew, {job.File}));
    return;
  }
  const std::string fmt = ChangeFileExtension(job.File, "fmt");
  messages.ReportFormatInfo(Text(MessageId::kTextAndFootnotesOutdated, {job.File, fmt}));
  job.File = fmt;
  result_.PrintedFile = fmt;
  std::lock_guard<std::mutex> lock(runMutex_);
  printFile_ = fmt;
}

void JobControl::RunPrintJob(PrintJob& job) {
  SyncEditorFile("taf,fmt", job.Files);
  if (job.RemakeTextAndFootnotes) RemakeTextAndFootnotes(job);
  if (job.PostScript) return RunPdfPrintJob(job);
  platform::Printer& printer = *job.Printer;
  PageSelection selection;
  if (!job.Options.PageList.empty()) ParsePageList(job.Options.PageList, selection);
  selection.Inverted = job.Options.ExcludePages;
  selection.OddPages = job.Options.PrintOddPages;
  selection.EvenPages = job.Options.PrintEvenPages;
  const int copies = PrintCopies.load();
  const auto abandoned = [this] { return printControl_->Abandoned.load() != 0; };
  // The file printer has one file to write: every copy goes into the one document.
  const bool oneDocument = printer.kind() == platform::PrinterKind::postscript_file;
  bool fatal = false;
  int pages = 0;
  std::vector<std::string> written;
  std::string error;
  std::string shownOutput;
  RunMessages messages(job.Snapshot, *outlets_.List, *outlets_.Boxes, *outlets_.Notifier);
  // Ends the document and reports what it delivered.
  auto deliver = [&](int documentPages) {
    std::string printerError;
    if (!printer.end_document(&printerError)) {
      if (const auto full = FullDiskMessage(printer.write_error()))
        error = Text(*full, {printer.write_error_file()});
      else
        error = Text(MessageId::kPrinterError, {printer.name(), printerError});
      return;
    }
    for (const std::string& f : printer.written_files()) written.push_back(f);
    const std::string count = std::to_string(documentPages);
    switch (printer.kind()) {
      case platform::PrinterKind::postscript_file:
        Say(Text(MessageId::kPostScriptFilePages, {shownOutput, count}));
        break;
      case platform::PrinterKind::png_folder:
        Say(Text(MessageId::kPngPages, {count, shownOutput}));
        break;
      case platform::PrinterKind::cups:
        Say(Text(MessageId::kPagesSentToPrinter, {count, printer.name()}));
        break;
    }
  };
  // A stop pressed before the first copy began still lets its current page (the first) print.
  for (int copy = 1; copy <= copies && !printControl_->Abort.load() &&
                     (copy == 1 || !printStopRequested_.load()) && error.empty();
       ++copy) {
    PrintCurrentCopy = copy;
    if (copy == 1 || !oneDocument) {
      std::string output = CopyOutput(printer.kind(), job.File, copy, job.Files);
      // The printer opens files by their names on disk (UTF-8); messages show the suite's name.
      // The document's own output, never a file whose name differs from it only in case.
      shownOutput = output;
      if (!output.empty()) output = platform::output_path(output);
      if (copy == 1) result_.PrintOutput = output;
      printer.set_output(output);
      printer.set_title(job.Title);
    }

    PrinterPrintSurface surface(printer);
    FormattedFileCache cache;
    PageEngineContext ctx;
    SetUpPrintContext(ctx, job, cache, messages);
    ctx.Printer = &surface;
    ctx.Selection = selection;
    BindPrintContext(&ctx);
    // The engine sends MN_PRINT_DONE with value 2 itself when it stops on a fatal error.
    RenderFormattedPages(ctx, platform::output_path(job.File), false, job.PostScript);
    // The last printed page may have been held back: the window shows it while the document
    // goes to the printer, which may take a while.
    outlets_.Notifier->Flush();
    fatal = !ctx.ThreadErrorText.empty();
    BindPrintContext(nullptr);
    if (fatal || surface.Pages() == 0 || abandoned()) {
      printer.abort_document();
      if (abandoned()) break;
      if (!fatal) error = Text(MessageId::kNoPagePrinted, {job.File});
      break;
    }
    pages += surface.Pages();
    if (!oneDocument) deliver(surface.Pages());
  }
  if (oneDocument && printer.printing()) {
    if (error.empty() && !fatal && !abandoned())
      deliver(pages);
    else
      printer.abort_document();
  }
  result_.PrintedPages = pages;
  result_.PrintedFiles = written;
  if (!error.empty()) Fail(error);
  PrintExitCode = fatal || !error.empty() || pages == 0 || abandoned() ? kExitJobFailed : kExitOk;
  if (!fatal) outlets_.Notifier->Send(MN_PRINT_DONE, 0);
  printThreadDone_ = true;
  outlets_.Main->Wake();
}

void JobControl::JoinFormatThread() {
  if (formatThread_.joinable()) formatThread_.join();
}

void JobControl::JoinPrintThread() {
  if (printThread_.joinable()) printThread_.join();
}

bool JobControl::StopAndJoinThreads(std::chrono::milliseconds limit) {
  if (preview_) {
    // Closed here, the window keeps its bounds in the settings saved next.
    preview_->CloseWindow();
    if (!preview_->StopAndJoin(limit)) return false;
  }
  StopFormatting();
  AbortPrinting();
  // The threads may be sending to this thread: their codes are served while waiting.
  const bool ended = outlets_.Main->WaitServing(
      [this] { return formatThreadDone_.load() && printThreadDone_.load(); }, limit);
  if (!ended) return false;
  JoinFormatThread();
  JoinPrintThread();
  return true;
}

void JobControl::OpenInEditor(const std::string& name) {
  if (!FileExistsByOpen(name)) {
    Fail(Text(MessageId::kFileNotFound, {name}));
    return;
  }
  // An editor that already shows the file is raised and told where to go; no second one.
  EditorState.JumpParagraph = EditorJumpParagraph;
  EditorState.JumpPage = EditorJumpPage;
  if (FindEditorWindow(editor_, name, kEditorShowAndJump)) return;
  std::vector<std::string> command = EditorCommand();
  if (command.empty()) {
    Fail(ShellMessage(Language(), ShellText::kNoEditor));
    return;
  }
  if (!CommandProgramExists(command)) {
    Fail(ShellMessage(Language(), ShellText::kEditorNotFound, {command.front()}));
    return;
  }
  const std::string editor = command.front();
  std::vector<std::string> args(command.begin() + 1, command.end());
  // The name as the disk has it: ours is in Windows characters, which no editor finds.
  args.push_back(platform::resolve_path(name));
  const std::string upper = MakeUpperCase(editor);
  if (EditorJumpParagraph > 0 && Contains(upper, "DUNMOOR"))
    args.push_back("/PAR:" + std::to_string(EditorJumpParagraph));
  else if (EditorJumpPage > 0 && Contains(upper, "DUNMOOR"))
    args.push_back("/PAGE:" + std::to_string(EditorJumpPage));
  // An argument list, no shell: blanks in the name stay inside the one argument.
  const platform::SpawnResult started = platform::start_program(editor, args);
  if (!started.ok())
    Fail(ShellMessage(Language(), ShellText::kEditorNotAvailable, {started.error}));
}

const std::vector<std::string>& JobControl::UserEditor() {
  if (!userEditor_) userEditor_ = platform::user_text_editor();
  return *userEditor_;
}

std::vector<std::string> JobControl::EditorCommand() {
  const std::string setting = store_.Settings.EditorFileName.Str();
  return setting.empty() ? UserEditor() : EditorCommandWords(setting);
}

void JobControl::AttachEditor(const EditorLink& link) {
  editor_ = link;
  editor_.State = &EditorState;
  CloseEditorWindow = [this](const std::string& file) {
    return FindEditorWindow(editor_, file, kEditorClose);
  };
}

bool JobControl::SyncEditorFile(const std::string& kind, const FileContext& files) const {
  return tavrel::SyncEditorFile(editor_, kind, files);
}

void JobControl::CloseDocumentEditors() {
  if (currentDocument_.empty()) return;
  for (const char* extension : {"ws", "fmt", "fun", "taf", "toc"})
    FindEditorWindow(editor_, ExtractFileNamePart(ChangeFileExtension(currentDocument_, extension)),
                     kEditorClose);
}

bool JobControl::FontSampleEntry(std::uint8_t number, bool alternate, std::string& face,
                                 double& points, std::int32_t& colour) {
  if (!Prepare(true, MadeSetup(sampleSetup_))) return false;
  if (number == 0) number = alternate ? store_.Settings.AlternateFont : store_.Settings.NormalFont;
  if (number < 1 || number > kFontCount) return false;
  const TFontEntry& entry = sampleSetup_->PrinterData->Fonts[number - 1];
  face = entry.FaceName.Str();
  points = entry.Size;
  colour = entry.Colour;
  return !face.empty();
}

std::string CompilerSettingsName(const std::string& document, std::uint8_t language) {
  // By the reading Tavrel starts the document with: WordStar's, whose eighth bit Skeldon
  // clears too, or plain text in code page 850 or Windows characters; Skeldon has no switch
  // for its language, which its settings file names, so each language has its own.
  struct Names {
    InputReading Mode;
    const char* English;
    const char* German;
  };
  static constexpr Names kSettingsByInputMode[] = {
      {InputReading::kWordStar, "tavrel.ini", "tavrel-g.ini"},
      {InputReading::kIbm, "tavrel-cp850.ini", "tavrel-cp850-g.ini"},
      {InputReading::kWindows, "tavrel-windows.ini", "tavrel-windows-g.ini"}};
  const platform::ReadResult read = platform::read_file(document);
  const std::string_view start(reinterpret_cast<const char*>(read.bytes.data()),
                               read.ok() ? read.bytes.size() : 0);
  const InputReading mode = DocumentInputMode(document, start);
  const Names* names = &kSettingsByInputMode[0];
  for (const Names& row : kSettingsByInputMode)
    if (row.Mode == mode) names = &row;
  return language == kLanguageGerman ? names->German : names->English;
}

void JobControl::StartCompiler(bool html) {
  if (currentDocument_.empty()) return;
  const std::string compiler = store_.Settings.CompilerFileName.Str();
  if (compiler.empty() || !FileExistsByOpen(compiler)) {
    Fail(ShellMessage(Language(), ShellText::kCompilerNotFound));
    return;
  }
  // Each parameter is its own argument, so blanks in the folders do not split them; the names
  // as the disk has them (ours are in Windows characters), which Skeldon also names back.
  std::vector<std::string> args{platform::resolve_path(JoinPath(
      ExtractDirectoryPart(compiler), CompilerSettingsName(currentDocument_, Language())))};
  if (html) args.push_back("/html");
  args.insert(args.end(), {"/q", "/hold", platform::resolve_path(currentDocument_)});
  // In the desktop's terminal the user watches the run and ends it with a key (/hold); without
  // one, its messages are shown when it ends. Either way a failure is said.
  std::vector<std::string> command{platform::resolve_path(compiler)};
  command.insert(command.end(), args.begin(), args.end());
  // Its end and messages come back from the terminal too, for the box of a failed run.
  CompilerRun run;
  const std::vector<std::string> inTerminal = TerminalRunCommand(command, run.Terminal);
  run.ShowMessages = inTerminal.empty();
  if (!inTerminal.empty()) command = inTerminal;
  platform::SpawnOptions options;
  options.capture = true;  // nothing to read: /hold does not wait for a key
  options.working_directory = ExtractDirectoryPart(currentDocument_);  // the output beside it
  // Its messages for the box in UTF-8 whatever the locale, names from the disk as they are.
  if (inTerminal.empty()) options.environment = {"CORVINA_CONSOLE=utf8"};
  const platform::SpawnResult started =
      platform::start_program(command.front(), {command.begin() + 1, command.end()}, options, true);
  if (!started.ok()) {
    RemoveTerminalRun(run.Terminal);
    Fail(started.error);
    return;
  }
  run.Pid = started.pid;
  run.Output = started.output;
  run.Errors = started.errors;
  compilerRuns_.push_back(std::move(run));
  StartWatch();
}

std::string JobControl::DotCommandHelp(const std::string& command) {
  std::int16_t panel = 0;
  std::string text;
  FollowLanguage(help_, Language());
  LookUpDotCommandHelp(help_, command, panel, text);
  return text;
}

bool JobControl::FormatFont(std::uint8_t number, std::string& family, double& points) const {
  // The job thread reads the format fonts too, but only this thread writes them.
  if (number < 1 || number > kFontCount || !formatSetup_.Fonts.PrinterFonts) return false;
  const TFontEntry& font = formatSetup_.Fonts.PrinterFonts->Fonts[number - 1];
  if (font.FaceName.Str().empty()) return false;
  family = font.FaceName.Str();
  points = font.Size;
  return true;
}

void JobControl::ShowHelpTopic(int number) {
  FollowLanguage(help_, Language());  // the settings may have changed it since the start
  std::ostringstream printed;         // the console outlet writes the line itself
  HelpOpening opening;
  const std::string line = tavrel::ShowHelpTopic(help_, number, printed, &opening);
  if (opening.Failed) {
    Fail(ShellMessage(Language(), ShellText::kHelpPageNotOpened, {opening.Page}));
    return;
  }
  if (!line.empty()) Say(line);
  if (opening.Opener == 0) return;
  // The opener ends with an error when nothing on this desktop shows HTML; one that goes on
  // running has handed the page to a browser that keeps it waiting.
  helpOpeners_.push_back(
      {opening.Opener, opening.Page, std::chrono::steady_clock::now() + kHelpOpenerWatch});
  StartWatch();
}

void JobControl::StartWatch() {
  if (watch_) return;  // the running watch takes the new program too
  watch_ = std::make_shared<JobControl*>(this);
  outlets_.Main->Every(std::chrono::milliseconds(100), [watch = watch_] {
    if (*watch == nullptr) return false;
    const bool helpWatched = (*watch)->WatchHelpOpeners();
    const bool compilerWatched = (*watch)->WatchCompilerRuns();
    if (!helpWatched && !compilerWatched) (*watch)->watch_.reset();
    return helpWatched || compilerWatched;
  });
}

bool JobControl::WatchCompilerRuns() {
  std::vector<std::pair<std::string, bool>> boxes;  // text, failed
  std::erase_if(compilerRuns_, [&](CompilerRun& run) {
    // Read as it goes, so that a full pipe never stops it.
    for (int* fd : {&run.Output, &run.Errors}) {
      platform::read_available_output(*fd, run.Messages);
      KeepBeginningAndEnd(run.Messages, run.Kept, kCompilerMessagesShown);
    }
    int status = 0;
    if (run.Pid != 0 && platform::program_ended(run.Pid, &status)) {
      run.Pid = 0;
      // What it wrote before its end is all there now; a child it left may keep the ends open.
      for (int* fd : {&run.Output, &run.Errors}) {
        platform::read_available_output(*fd, run.Messages);
        KeepBeginningAndEnd(run.Messages, run.Kept, kCompilerMessagesShown);
        platform::close_program_output(*fd);
      }
    }
    if (!run.Terminal.Folder.empty()) {
      // The emulator's end, code and output are its own; the run's come from the terminal.
      std::string said;
      const TerminalRunState state = PollTerminalRun(run.Terminal, run.Pid == 0, &status, &said);
      if (state == TerminalRunState::kRunning) return false;
      // An emulator that keeps its screen open after the run is no longer watched.
      if (run.Pid != 0) {
        for (int* fd : {&run.Output, &run.Errors}) platform::close_program_output(*fd);
        platform::release_program(run.Pid);
        run.Pid = 0;
      }
      if (state == TerminalRunState::kLost) return true;
      run.Messages = std::move(said);
      run.Kept = 0;
      KeepBeginningAndEnd(run.Messages, run.Kept, kCompilerMessagesShown);
    } else if (run.Pid != 0) {
      return false;
    }
    const std::string said = TerminalText(run.Messages);
    if (status != 0)
      boxes.emplace_back(
          ShellMessage(Language(), ShellText::kCompilerFailed, {std::to_string(status), said}),
          true);
    else if (run.ShowMessages)
      boxes.emplace_back(ShellMessage(Language(), ShellText::kCompilerEnded, {said}), false);
    return true;
  });
  // Shown once the list is settled: a box's own event loop may run the watch again.
  for (const auto& [text, failed] : boxes) failed ? Fail(text) : Inform(text);
  return !compilerRuns_.empty();
}

bool JobControl::WatchHelpOpeners() {
  std::vector<std::string> unopened;
  const auto now = std::chrono::steady_clock::now();
  std::erase_if(helpOpeners_, [&](const HelpOpener& opener) {
    int status = 0;
    if (platform::program_ended(opener.Pid, &status)) {
      if (status != 0) unopened.push_back(opener.Page);
      return true;
    }
    if (now < opener.WatchedUntil) return false;
    platform::release_program(opener.Pid);
    return true;
  });
  const bool watching = !helpOpeners_.empty();
  for (const std::string& page : unopened)
    Fail(ShellMessage(Language(), ShellText::kHelpPageNotOpened, {page}));
  return watching;
}

}  // namespace tavrel
