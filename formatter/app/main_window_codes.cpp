#include "formatter/app/main_window.h"

#include <QTimer>
#include <string>

#include "formatter/app/preview_control.h"
#include "formatter/common/file_services.h"
#include "formatter/common/messages.h"
#include "formatter/windows/form_captions.h"
#include "formatter/windows/message_list_window.h"
#include "platform/files.h"

namespace tavrel {

struct MainWindow::CodeRow {
  std::int32_t Code;
  void (MainWindow::*Handler)(std::int32_t value);
};

// The codes the window handles itself; every other goes to the progress handler.
const MainWindow::CodeRow MainWindow::kOwnCodes[] = {
    {MN_START_FORMAT, &MainWindow::OnStartFormat},
    {MN_START_PRINT, &MainWindow::OnStartPrint},
    {MN_STARTED, &MainWindow::OnNothing},
    {MN_OPEN_TUTORIAL, &MainWindow::OnOpenTutorial},
    {MN_CLOSE_PROGRAM, &MainWindow::OnCloseProgram},
    {MN_TRANSLATE_FORM, &MainWindow::OnTranslateForm},
    {MN_WRITE_LANGUAGE_TEMPLATE, &MainWindow::OnWriteLanguageTemplate},
};

// Codes without a row (6 and the unused numbers) do nothing.
const MainWindow::CodeRow MainWindow::kProgressCodes[] = {
    {MN_PREVIEW_NEXT, &MainWindow::OnPreviewNext},
    {MN_PREVIEW_REDRAW, &MainWindow::OnPreviewRedraw},
    {MN_PREVIEW_MATRIX, &MainWindow::OnPreviewMatrix},
    {MN_PREVIEW_STOP, &MainWindow::OnPreviewStop},
    {MN_PREVIEW_THREAD_DONE, &MainWindow::OnPreviewThreadDone},
    {MN_PREVIEW_GOTO_PAGE, &MainWindow::OnPreviewGotoPage},
    {MN_PREVIEW_MATRIX_GOTO, &MainWindow::OnPreviewGotoPage},
    {MN_PREVIEW_TIMER, &MainWindow::OnPreviewTimer},
    {MN_PREVIEW_REFRESH, &MainWindow::OnPreviewRefresh},
    {MN_PREVIEW_PAGE_DONE, &MainWindow::OnPreviewPageDone},
    {MN_PREVIEW_CLOSED, &MainWindow::OnPreviewClosed},
    {MN_PREVIEW_CAPTION, &MainWindow::OnPreviewCaption},
    {MN_PRINT_PAGES, &MainWindow::OnPrintPages},
    {MN_PRINT_DONE, &MainWindow::OnPrintDone},
    {MN_PRINT_PAGE_DONE, &MainWindow::OnPrintPageDone},
    {MN_APPENDING_PDFMARKS, &MainWindow::OnAppendingPdfMarks},
    {MN_FORMAT_JOB_DONE, &MainWindow::OnFormatJobDone},
    {MN_INDEX_SCAN_PAGE, &MainWindow::OnIndexScanPage},
    {MN_FORMAT_PAGE, &MainWindow::OnFormatPage},
    {MN_HEADINGS_SCAN_PAGE, &MainWindow::OnHeadingsScanPage},
    {MN_FOOTNOTE_PAGE, &MainWindow::OnFootnotePage},
    {MN_INDEX_MERGE, &MainWindow::OnIndexMerge},
    {MN_UPDATE_CAPTION, &MainWindow::OnUpdateCaption},
    {MN_WRITE_FONT_DEFINITION, &MainWindow::OnWriteFontDefinition},
    {MN_REFRESH_BUTTONS, &MainWindow::OnRefreshButtons},
    {MN_PREPARE_FONTS, &MainWindow::OnPrepareFonts},
    {MN_OPEN_INDEX_IN_EDITOR, &MainWindow::OnOpenIndexInEditor},
    {MN_SHOW_MESSAGES, &MainWindow::OnShowMessages},
    {MN_GOTO_MESSAGE_PLACE, &MainWindow::OnGotoMessagePlace},
    {MN_OPEN_CONVERTED, &MainWindow::OnOpenConverted},
    {MN_JOB_LED_ON, &MainWindow::OnJobLedOn},
    {MN_JOB_LED_OFF, &MainWindow::OnJobLedOff},
    {MN_JOB_STATUS_TEXT, &MainWindow::OnJobStatusText},
    {MN_STOP_FORMATTING, &MainWindow::OnStopFormatting},
};

// ---------------------------------------------------------------------------------------
// The message handler

void MainWindow::BearbeiteUserMessage(std::int32_t code, std::int32_t value) {
  for (const CodeRow& row : kOwnCodes)
    if (row.Code == code) return (this->*row.Handler)(value);
  HandleProgressMessage(code, value);
}

void MainWindow::HandleProgressMessage(std::int32_t code, std::int32_t value) {
  for (const CodeRow& row : kProgressCodes)
    if (row.Code == code) return (this->*row.Handler)(value);
}

// A job that "/F" or "/P" asked for but that did not start would leave a window that
// waits for its end forever: the program closes instead.
void MainWindow::FinishCommandLineStart(bool started, bool closeRequested) {
  if (!started && closeRequested) port_.post(WM_MAIN_NOTIFY, MN_CLOSE_PROGRAM, 0);
}

void MainWindow::OnStartFormat(std::int32_t) {
  // An RTF file on the command line started its conversion instead; that job's end closes.
  if (jobs_->FormatJobBusy.load() && jobs_->TFormatJob == 'R') return;
  FinishCommandLineStart(jobs_->StartFormatJob('F', ConditionText), CloseAfterFormat);
}

void MainWindow::OnStartPrint(std::int32_t) {
  FinishCommandLineStart(jobs_->StartPrintJob(false), CloseAfterPrint);
}

void MainWindow::OnOpenTutorial(std::int32_t) {
  const std::string name =
      jobs_->Language() == kLanguageGerman ? "1_FormatierenDrucken.ws" : "1_FormattingPrinting.ws";
  const std::string path = JoinPath(GetTutorialDirectory(jobs_->Store()), name);
  if (!FileExistsByOpen(path)) return;
  if (jobs_->OpenDocument(path)) OpenSourceInEditor("ws");
}

void MainWindow::OnCloseProgram(std::int32_t) { close(); }

void MainWindow::OnTranslateForm(std::int32_t value) {
  if (value < 1 || value >= static_cast<std::int32_t>(forms_.size())) return;
  if (QWidget* form = forms_[static_cast<std::size_t>(value)])
    ApplyGermanCaptions(form, jobs_->Language(), this);
}

void MainWindow::ShowCannotBeWritten(const std::string& path, platform::FileError written) {
  boxes_.ShowMessageBox(FullDiskText(jobs_->Language(), written, path)
                            .value_or(jobs_->Text(MessageId::kFileCannotBeWritten, {path})),
                        kBoxError);
}

void MainWindow::OnWriteLanguageTemplate(std::int32_t) {
  const std::string folder =
      env_.CurrentDirectory.empty() ? platform::current_directory() : env_.CurrentDirectory;
  const std::string path = JoinPath(folder, "language_template.pas");
  if (const platform::FileError written = WriteLanguageTemplate(this, folder);
      written != platform::FileError::none)
    ShowCannotBeWritten(path, written);
}

// Without a preview thread the session's slot keeps the request until the next start
// clears it: nothing is drawn.
bool MainWindow::CanHandlePreviewRequest(std::int32_t code, std::int32_t value) {
  PreviewSession* s = jobs_->Preview();
  return s && s->CanHandleRequest(code, value);
}

void MainWindow::RestartPreviewRendering(std::int32_t gotoPage, bool back, bool same) {
  if (PreviewSession* s = jobs_->Preview(); s && s->ThreadExists())
    s->Request(gotoPage, back, same);
}

void MainWindow::OnPreviewNext(std::int32_t value) {
  const PreviewSession* s = jobs_->Preview();
  const bool next = s && s->ThreadExists() && s->NextPageAvailable();
  if (!CanHandlePreviewRequest(MN_PREVIEW_NEXT, value) || !next) return;
  RestartPreviewRendering(0, false, false);
}

void MainWindow::OnPreviewRedraw(std::int32_t value) {
  if (!CanHandlePreviewRequest(MN_PREVIEW_REDRAW, value)) return;
  RestartPreviewRendering(0, value == 1, value == 0);
}

void MainWindow::OnPreviewMatrix(std::int32_t value) {
  if (!CanHandlePreviewRequest(MN_PREVIEW_MATRIX, value)) return;
  RestartPreviewRendering(0, false, true);
}

// The end of the preview is never held back by the gate: stored in the slot it could stay
// there for good, its error unseen and the preview marked open.
void MainWindow::OnPreviewStop(std::int32_t value) {
  PreviewSession* s = jobs_->Preview();
  // The window closed after a stop already taken (a fatal error closes it) is no new stop.
  if (s && value == 1 && s->StopTaken()) return;
  if (s) s->Stop();
  if (value == 2) {
    if (s) s->CloseWindow();
    boxes_.ShowMessageBox(s ? s->ErrorText() : jobs_->PageEngineErrorText(), kBoxError);
  }
  port_.post(WM_MAIN_NOTIFY, MN_JOB_LED_OFF, 2);
  jobs_->PreviewOpen = 0;
}

void MainWindow::OnPreviewThreadDone(std::int32_t) {
  if (PreviewSession* s = jobs_->Preview()) s->ThreadEnded();
}

void MainWindow::OnPreviewGotoPage(std::int32_t value) {
  if (!CanHandlePreviewRequest(MN_PREVIEW_GOTO_PAGE, value)) return;
  RestartPreviewRendering(value, false, false);
}

void MainWindow::OnPreviewTimer(std::int32_t) {
  // The stop byte that a changed file sets wakes the waiting engine itself.
  if (PreviewSession* s = jobs_->Preview(); s && jobs_->PreviewOpen.load()) s->CheckFileChanged();
}

void MainWindow::OnPreviewCaption(std::int32_t) {
  if (PreviewSession* s = jobs_->Preview()) s->ShowCaption();
}

void MainWindow::OnPreviewRefresh(std::int32_t) {
  if (jobs_->PreviewOpen.load()) port_.post(WM_MAIN_NOTIFY, MN_PREVIEW_REDRAW, 0);
}

void MainWindow::OnPreviewPageDone(std::int32_t posted) {
  const std::int32_t value = notifier_.TakePreviewPage(posted);
  PreviewSession* s = jobs_->Preview();
  if (!s || !s->ThreadExists()) return;
  FileContext files;
  files.Settings = &jobs_->Settings();
  const std::string file = ChooseFileExtension(jobs_->CurrentDocument(), "taf,fmt", files);
  SetLabel(1, Say(ShellText::kPreviewPage) + std::to_string(value) + " (" + NameOf(file) + ")");
  s->SetLastPage(value);
}

void MainWindow::OnPreviewClosed(std::int32_t) {
  if (PreviewSession* s = jobs_->Preview()) s->SetLastPage(0);
}

void MainWindow::OnPrintPages(std::int32_t) {
  jobs_->StartPrintThread(jobs_->PrintOptions.PageList, false);
}

void MainWindow::OnPrintDone(std::int32_t value) {
  if (consoleNotifier_) consoleNotifier_->Send(MN_PRINT_DONE, value);
  if (value == 2 && !env_.Console) boxes_.ShowMessageBox(jobs_->PageEngineErrorText(), kBoxError);
  // The lamp's label keeps the last page otherwise, as if the print had gone through.
  if (value != 2 && jobs_->PrintStopped()) SetLabel(2, Say(ShellText::kPrintStopped));
  port_.post(WM_MAIN_NOTIFY, MN_JOB_LED_OFF, 3);
  jobs_->PrintThreadEnded();
  if (CloseAfterPrint) port_.post(WM_MAIN_NOTIFY, MN_CLOSE_PROGRAM, 0);
}

void MainWindow::OnPrintPageDone(std::int32_t value) {
  if (consoleNotifier_) {
    consoleView_.PrintFileName = jobs_->PrintFileName();
    consoleView_.PrintToPostScriptFile = jobs_->PrintToPostScriptFile();
    consoleNotifier_->Send(MN_PRINT_PAGE_DONE, value);
  }
  if (!updatesEnabled()) return;  // as SetLabel: no relayout per page for a window nobody sees
  const std::string file = NameOf(jobs_->PrintFileName());
  const std::string page = std::to_string(value);
  std::string text;
  if (jobs_->PrintToPostScriptFile()) {
    text =
        Say(ShellText::kPageToFile) + page + " " + file + " --> " + ChangeFileExtension(file, "ps");
  } else {
    text = Say(ShellText::kPrintPage) + page;
    if (jobs_->PrintCopies.load() != 1)
      text += Say(ShellText::kFromCopy) + std::to_string(jobs_->PrintCurrentCopy.load());
    if (jobs_->PrintBusy.load()) text += " (" + file + ")";
  }
  // Pages come from the print thread while this loop runs: the label repaints when it next
  // waits, once for a burst of pages rather than once per page.
  Labels[2]->setText(CaptionText(text));
}

void MainWindow::OnAppendingPdfMarks(std::int32_t) {
  SetLabel(2, Say(ShellText::kAppendingPdfMarks) + " (" + NameOf(jobs_->PrintFileName()) + ")");
}

void MainWindow::OnFormatJobDone(std::int32_t value) {
  port_.post(WM_MAIN_NOTIFY, MN_JOB_LED_OFF, value == 11 ? 11 : 1);
  jobs_->FormatJobEnded();
  if (openConverted_) {
    openConverted_ = false;
    jobs_->OpenConvertedDocument();
  }
  // The pause lets a user at the screen see the finished run; on a console nobody looks at the
  // window, and closing waits for the job thread anyway.
  if (CloseAfterFormat)
    QTimer::singleShot(env_.Console ? 0 : 300, this,
                       [this] { port_.post(WM_MAIN_NOTIFY, MN_CLOSE_PROGRAM, 0); });
}

void MainWindow::OnIndexScanPage(std::int32_t value) {
  const auto [in, out] = jobs_->RunFileNames();
  SetLabel(0, Say(ShellText::kScanningIndexPage) + std::to_string(value) + " (" + NameOf(in) +
                  " --> " + NameOf(out) + ")");
}

void MainWindow::OnFormatPage(std::int32_t value) {
  const auto [in, out] = jobs_->RunFileNames();
  if (consoleNotifier_) consoleNotifier_->Send(MN_FORMAT_PAGE, value);
  SetLabel(0, Say(ShellText::kFormatPage) + std::to_string(value) + " (" + NameOf(in) + " --> " +
                  NameOf(out) + ")");
}

void MainWindow::OnHeadingsScanPage(std::int32_t value) {
  SetLabel(0, Say(ShellText::kSearchingHeadings) + std::to_string(value));
}

void MainWindow::OnFootnotePage(std::int32_t value) {
  SetLabel(0, Say(ShellText::kFootnotePage) + std::to_string(value));
}

void MainWindow::OnIndexMerge(std::int32_t) {
  const auto [in, out] = jobs_->RunFileNames();
  SetLabel(0, Say(ShellText::kReading) + NameOf(in) + Say(ShellText::kMergingIndex));
}

void MainWindow::OnUpdateCaption(std::int32_t) {
  if (!jobs_->CurrentDocument().empty())
    SetMainCaption("Tavrel - " + NameOf(jobs_->CurrentDocument()));
}

void MainWindow::OnWriteFontDefinition(std::int32_t) { jobs_->WriteFontDefinition(); }

void MainWindow::OnRefreshButtons(std::int32_t) { RefreshButtons(); }

void MainWindow::OnPrepareFonts(std::int32_t) { jobs_->PrepareFormatFonts(); }

// Without an editor a Make job opens none and says nothing: only the writer's own "edit" does.
void MainWindow::OnOpenIndexInEditor(std::int32_t value) {
  if (!jobs_->EditorCommand().empty()) jobs_->OpenInEditor(jobs_->IndexDocumentName(value));
}

void MainWindow::OnShowMessages(std::int32_t) {
  Form8->setWindowTitle(CaptionText(Say(ShellText::kMessagesCaption)));
  Form8->show();
  Form8->raise();
  // On a console the lines are there already: the run still ends by itself.
  if (!env_.Console) CloseAfterFormat = false;
}

void MainWindow::OnGotoMessagePlace(std::int32_t) {
  if (jobs_->CurrentDocument().empty()) return;
  FileContext files;
  files.Settings = &jobs_->Settings();
  jobs_->OpenInEditor(ChooseFileExtension(jobs_->CurrentDocument(), "ws", files));
}

// Code 89 comes before the job's end (23), while the job still counts as running and a
// document cannot be opened: the converted one is opened once the job has ended.
void MainWindow::OnOpenConverted(std::int32_t) { openConverted_ = true; }

void MainWindow::OnJobLedOn(std::int32_t value) { LampOn(value); }
void MainWindow::OnJobLedOff(std::int32_t value) { LampOff(value); }

void MainWindow::OnJobStatusText(std::int32_t value) {
  const int label = value % 10;
  if (label >= 1 && label <= 3) SetLabel(label - 1, jobs_->StatusText);
}

void MainWindow::OnStopFormatting(std::int32_t) { jobs_->StopFormatting(); }

}  // namespace tavrel
