#include "formatter/console/console_road.h"

#include <chrono>
#include <cstdlib>

#include "formatter/common/file_services.h"
#include "formatter/common/messages.h"
#include "formatter/console/command_line.h"
#include "formatter/console/shell_texts.h"
#include "platform/files.h"

namespace tavrel {

namespace {

// How long the close waits for the threads to stop before it gives up, as the window's.
constexpr std::chrono::milliseconds kCloseWait{10000};

}  // namespace

struct ConsoleRoad::CodeRow {
  std::int32_t Code;
  void (ConsoleRoad::*Handler)(std::int32_t value);
};

// The codes that do something without a window; lamps, labels, buttons and the preview's
// codes have nothing to show here.
const ConsoleRoad::CodeRow ConsoleRoad::kCodes[] = {
    {MN_START_FORMAT, &ConsoleRoad::OnStartFormat},
    {MN_START_PRINT, &ConsoleRoad::OnStartPrint},
    {MN_CLOSE_PROGRAM, &ConsoleRoad::OnCloseProgram},
    {MN_PRINT_DONE, &ConsoleRoad::OnPrintDone},
    {MN_PRINT_PAGE_DONE, &ConsoleRoad::OnPrintPageDone},
    {MN_FORMAT_JOB_DONE, &ConsoleRoad::OnFormatJobDone},
    {MN_FORMAT_PAGE, &ConsoleRoad::OnFormatPage},
    {MN_UPDATE_CAPTION, &ConsoleRoad::OnUpdateCaption},
    {MN_WRITE_FONT_DEFINITION, &ConsoleRoad::OnWriteFontDefinition},
    {MN_PREPARE_FONTS, &ConsoleRoad::OnPrepareFonts},
    {MN_OPEN_INDEX_IN_EDITOR, &ConsoleRoad::OnOpenIndexInEditor},
    {MN_OPEN_CONVERTED, &ConsoleRoad::OnOpenConverted},
    {MN_STOP_FORMATTING, &ConsoleRoad::OnStopFormatting},
};

void ConsoleRoad::LoopBoxes::ShowMessageBox(const std::string& text, int kind) {
  loop_.call([&] { boxes_.ShowMessageBox(text, kind); });
}

BoxAnswer ConsoleRoad::LoopBoxes::AskMessageBox(const std::string& text, int kind,
                                                BoxButtons buttons) {
  BoxAnswer answer = BoxAnswer::kNo;
  loop_.call([&] { answer = boxes_.AskMessageBox(text, kind, buttons); });
  return answer;
}

void ConsoleRoad::LoopList::AddLine(const std::string& line, std::int32_t paragraph) {
  loop_.call([&] { list_.AddLine(line, paragraph); });
}

ConsoleRoad::ConsoleRoad(std::vector<std::string> args, const TavrelEnvironment& env)
    : args_(std::move(args)),
      env_(env),
      consoleBoxes_(*env_.Console, env_.Answer ? env_.Answer : TerminalAnswerer(*env_.Console)),
      consoleList_(*env_.Console),
      consoleNotifier_(*env_.Console, consoleView_, env_.ShowProgress),
      boxes_(loop_, consoleBoxes_),
      list_(loop_, consoleList_) {
  consoleBoxes_.BeforeWrite = [this] { consoleNotifier_.EndProgressLine(); };
  consoleList_.BeforeWrite = [this] { consoleNotifier_.EndProgressLine(); };
  JobOutlets outlets;
  outlets.Main = this;
  outlets.Notifier = this;
  outlets.Boxes = &boxes_;
  outlets.List = &list_;
  outlets.Window = this;
  outlets.Console = env_.Console;
  outlets.ConsoleProgress = &consoleNotifier_;
  outlets.ConsoleView = &consoleView_;
  jobs_ = std::make_unique<JobControl>(env_, outlets);
  jobs_->LoadSettingsAndPrinters(firstStart_);
  consoleMeasure_ = std::make_unique<ConsoleMeasureProgress>(*env_.Console, jobs_->Language());
  jobs_->SetMeasureProgress(consoleMeasure_.get());
  consoleView_.Language = jobs_->Language();
  ConnectEditor();
}

ConsoleRoad::~ConsoleRoad() {
  // Nothing that a thread still sends or posts is served once the road goes.
  loop_.close();
  jobs_.reset();
}

// The editor asks and answers through the road's entry in the registry, as it does through the
// main window's: a job waits for its save or release as it would with the window.
void ConsoleRoad::ConnectEditor() {
  EditorWindowHooks hooks;
  hooks.Boxes = &boxes_;
  hooks.Activate = [this] {
    if (editorWindow_) editorWindow_->activate();
  };
  receiver_.Actions = MakeEditorLinkActions(*jobs_, hooks);
  registry_ =
      std::make_unique<platform::WindowRegistry>(platform::WindowRegistry::default_directory());
  receiver_.Link.Registry = registry_.get();
  receiver_.Link.State = &jobs_->EditorState;
  if (registry_->ok()) editorWindow_ = registry_->register_window("");
  if (editorWindow_) {
    receiver_.Link.OwnMainWindow = editorWindow_->handle();
    loop_.watch(editorWindow_->fd(), [this] { ReceiveEditorMessages(); });
  }
  jobs_->AttachEditor(receiver_.Link);
}

void ConsoleRoad::ReceiveEditorMessages() {
  while (editorWindow_) {
    const auto message = editorWindow_->receive();
    if (!message) return;
    // Another process may post anything: only the link's own message means something here.
    if (message->message == WM_EDITOR_LINK)
      ReceiveEditorMessage(receiver_, *jobs_, message->wParam, message->lParam);
  }
}

void ConsoleRoad::SetMainCaption(const std::string& text) {
  if (editorWindow_) editorWindow_->set_title(text);
}

// A code that does nothing here (a lamp, a label) is not handed over at all, and neither is a
// page count without a progress line to draw it: a job thread that woke the loop for each page
// would pay for it on every page.
bool ConsoleRoad::Served(std::int32_t code) const {
  if (code == MN_FORMAT_PAGE || code == MN_PRINT_PAGE_DONE) return env_.ShowProgress;
  for (const CodeRow& row : kCodes)
    if (row.Code == code) return true;
  return false;
}

void ConsoleRoad::Send(std::int32_t code, std::int32_t value) {
  if (Served(code)) loop_.call([this, code, value] { Handle(code, value); });
}

void ConsoleRoad::Post(std::int32_t code, std::int32_t value) {
  if (Served(code)) loop_.post([this, code, value] { Handle(code, value); });
}

void ConsoleRoad::Handle(std::int32_t code, std::int32_t value) {
  for (const CodeRow& row : kCodes)
    if (row.Code == code) return (this->*row.Handler)(value);
}

void ConsoleRoad::Run() {
  jobs_->PreviewStartPage = 0;
  if (!jobs_->Printers().any())
    boxes_.ShowMessageBox(jobs_->Text(MessageId::kPrinterRequired), kBoxError);
  ReadCommandLine();
  if (noJob_)
    Post(MN_CLOSE_PROGRAM, 0);
  else if (closeAfterFormat_)
    Post(MN_START_FORMAT, 0);
  else if (closeAfterPrint_)
    Post(MN_START_PRINT, 0);
  loop_.run();
}

void ConsoleRoad::ReadCommandLine() {
  const TavrelCommandLine line = ParseStartCommandLine(args_, env_.CurrentDirectory);
  // "--help" is answered with the usage alone; a switch Tavrel does not know with the usage too,
  // as a command line that could not start.
  if (AsksForUsage(line)) {
    if (!line.UnknownSwitch.empty())
      env_.Console->write_line("Tavrel: " +
                               jobs_->Text(MessageId::kUnknownSwitch, {line.UnknownSwitch}));
    env_.Console->write(TavrelUsageText(jobs_->Language()));
    noJob_ = true;
    usageAsked_ = line.UnknownSwitch.empty();
    return;
  }
  closeAfterFormat_ = line.CloseAfterFormat;
  closeAfterPrint_ = line.CloseAfterPrint && !line.CloseAfterFormat;
  formatRequested_ = closeAfterFormat_;
  printRequested_ = closeAfterPrint_;
  if (line.ConditionsCut)
    boxes_.ShowMessageBox(jobs_->Text(MessageId::kConditionWordsCut, {line.Conditions}), kBoxError);
  for (const std::string& ignored : line.Ignored)
    env_.Console->write_line("Tavrel: " + jobs_->Text(MessageId::kParameterIgnored, {ignored}));
  if (!line.Document.empty()) {
    const std::string full = jobs_->AbsoluteName(line.Document);
    if (!FileExistsByOpen(full))
      boxes_.ShowMessageBox(
          ShellMessage(jobs_->Language(), DocumentErrorText(full), {line.Document}), kBoxError);
    else if (IsGraphicsFileName(line.Document))
      // The graphics dialog needs a screen.
      boxes_.ShowMessageBox(
          ShellMessage(jobs_->Language(), ShellText::kGraphicsDialogNeedsDisplay, {full}),
          kBoxError);
    else
      jobs_->OpenDocument(full);
  }
  conditionText_ = line.Conditions;
  // Without a job there is nothing to do on a console: the usage is shown and the road ends.
  if (!closeAfterFormat_ && !closeAfterPrint_) {
    env_.Console->write(TavrelUsageText(jobs_->Language()));
    noJob_ = true;
  }
}

// A job that "/F" or "/P" asked for but that did not start would leave the road waiting for
// its end forever: it closes instead.
void ConsoleRoad::FinishCommandLineStart(bool started, bool closeRequested) {
  if (!started && closeRequested) Post(MN_CLOSE_PROGRAM, 0);
}

void ConsoleRoad::OnStartFormat(std::int32_t) {
  // An RTF file on the command line started its conversion instead; that job's end closes.
  if (jobs_->FormatJobBusy.load() && jobs_->TFormatJob == 'R') return;
  FinishCommandLineStart(jobs_->StartFormatJob('F', conditionText_), closeAfterFormat_);
}

void ConsoleRoad::OnStartPrint(std::int32_t) {
  FinishCommandLineStart(jobs_->StartPrintJob(false), closeAfterPrint_);
}

void ConsoleRoad::OnPrintDone(std::int32_t value) {
  consoleNotifier_.Send(MN_PRINT_DONE, value);
  jobs_->PrintThreadEnded();
  if (closeAfterPrint_) Post(MN_CLOSE_PROGRAM, 0);
}

void ConsoleRoad::OnPrintPageDone(std::int32_t value) {
  consoleView_.PrintFileName = jobs_->PrintFileName();
  consoleView_.PrintToPostScriptFile = jobs_->PrintToPostScriptFile();
  consoleNotifier_.Send(MN_PRINT_PAGE_DONE, value);
}

void ConsoleRoad::OnFormatJobDone(std::int32_t) {
  jobs_->FormatJobEnded();
  if (openConverted_) {
    openConverted_ = false;
    jobs_->OpenConvertedDocument();
  }
  if (closeAfterFormat_) Post(MN_CLOSE_PROGRAM, 0);
}

void ConsoleRoad::OnFormatPage(std::int32_t value) { consoleNotifier_.Send(MN_FORMAT_PAGE, value); }

void ConsoleRoad::OnUpdateCaption(std::int32_t) {
  if (!jobs_->CurrentDocument().empty())
    SetMainCaption("Tavrel - " + ExtractFileNamePart(jobs_->CurrentDocument()));
}

void ConsoleRoad::OnWriteFontDefinition(std::int32_t) { jobs_->WriteFontDefinition(); }

void ConsoleRoad::OnPrepareFonts(std::int32_t) { jobs_->PrepareFormatFonts(); }

void ConsoleRoad::OnOpenIndexInEditor(std::int32_t value) {
  jobs_->OpenInEditor(jobs_->IndexDocumentName(value));
}

void ConsoleRoad::OnStopFormatting(std::int32_t) { jobs_->StopFormatting(); }

void ConsoleRoad::Close() {
  if (closed_ || closing_) return;
  closing_ = true;
  if (jobs_->FormatJobBusy.load() || jobs_->PrintBusy.load()) {
    const BoxAnswer answer =
        boxes_.AskMessageBox(ShellMessage(jobs_->Language(), ShellText::kCloseQuestion),
                             kBoxConfirmation, BoxButtons::YesNo);
    if (answer != BoxAnswer::kYes) {
      closing_ = false;
      return;
    }
    // The threads are told to stop and are waited for while their codes are served; a thread
    // that does not stop in time is left and the program ends at once.
    if (!jobs_->StopAndJoinThreads(kCloseWait)) {
      boxes_.ShowMessageBox(ShellMessage(jobs_->Language(), ShellText::kCloseTimedOut), kBoxError);
      abandoned_ = true;
    }
  } else {
    // A thread that has reported its end may still be finishing: it is waited for, so the
    // exit code and the results are its final ones.
    jobs_->StopAndJoinThreads(kCloseWait);
  }
  const bool saved = jobs_->SaveSettings();
  if (!saved && formatRequested_) jobs_->FormatExitCode = kExitJobFailed;
  if (!saved && printRequested_) jobs_->PrintExitCode = kExitJobFailed;
  closed_ = true;
  if (abandoned_) {
    env_.Console->flush();
    std::_Exit(kExitJobFailed);
  }
  loop_.quit();
}

int ConsoleRoad::ExitCode() const {
  if (usageAsked_) return kExitOk;
  if (noJob_ || abandoned_) return kExitNotStarted;
  if (formatRequested_) return jobs_->FormatExitCode.load();
  if (printRequested_) return jobs_->PrintExitCode.load();
  return kExitOk;
}

}  // namespace tavrel
