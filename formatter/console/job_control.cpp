#include "formatter/console/job_control.h"

#include <chrono>
#include <string>
#include <thread>

#include "formatter/common/file_services.h"
#include "formatter/console/font_definition_writer.h"
#include "formatter/console/format_jobs.h"
#include "formatter/console/pdf_output.h"
#include "formatter/console/print_jobs.h"
#include "formatter/console/rtf_conversion_job.h"
#include "formatter/console/shell_texts.h"
#include "formatter/formatting/format_run.h"
#include "formatter/pages/page_state.h"
#include "platform/files.h"
#include "platform/fonts.h"
#include "platform/process.h"

namespace tavrel {

namespace {

// Copies of one print job at most.
constexpr int kMaxCopies = 20;

}  // namespace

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

}  // namespace tavrel
