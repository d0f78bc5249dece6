/*
 * Carries out what the main window's buttons, menu entries, file drops and file dialogs ask for,
 * mostly by handing the work to the job control (jobs_) and reading its settings, printers and
 * current document. The format, print and PDF actions toggle: while the matching job runs they
 * stop it instead of starting another. Dialogs such as the index window, the settings notebook and
 * the dot command dialog are built at their first use, entered in forms_ under their form number
 * and then kept, so later calls only show and raise them. Errors reach the user as boxes through
 * boxes_.
 */
#include "formatter/app/main_window.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QListWidget>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "formatter/app/notebook_link.h"
#include "formatter/common/bilingual_texts.h"
#include "formatter/common/file_services.h"
#include "formatter/common/messages.h"
#include "formatter/windows/dot_command_dialog.h"
#include "formatter/windows/font_sample_window.h"
#include "formatter/windows/form_captions.h"
#include "formatter/windows/graphics_file_dialog.h"
#include "formatter/windows/index_progress_window.h"
#include "formatter/windows/print_range_dialog.h"
#include "formatter/windows/settings_notebook.h"
#include "platform/files.h"
#include "platform/text.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------
// Actions

bool MainWindow::IsOpenableFileName(const std::string& name) {
  // Takes the document extensions ws, txt, skj, fmt and rtf plus any name the graphics check
  // accepts; a drop of anything else is ignored.
  return HasAnyExtension(name, {"ws", "txt", "skj", "fmt", "rtf"}) || IsGraphicsFileName(name);
}

void MainWindow::Groupbox1Drop(const std::vector<std::string>& files) {
  // Only the first of several dropped files is used; an empty drop or a name that cannot be opened
  // does nothing and shows no message.
  if (files.empty()) return;
  // Names on disk are UTF-8; inside the suite they are in the Windows character set.
  const std::string name = ArgumentText(files.front());
  if (!IsOpenableFileName(name)) return;
  // Graphics go to the graphics dialog; every other accepted name becomes the current document.
  if (IsGraphicsFileName(name))
    GrafikLaden(name);
  else
    jobs_->OpenDocument(name);
}

void MainWindow::GrafikLaden(const std::string& file) {
  // A run on the console has no screen to show the dialog on.
  if (env_.Console) {
    // On a console the graphics dialog is never built: an error box naming the file is shown
    // instead.
    boxes_.ShowMessageBox(Say(ShellText::kGraphicsDialogNeedsDisplay, {file}), kBoxError);
    return;
  }
  GraphicsForm().OpenWithFile(file);
}

void MainWindow::OpenGraphicsDialog(bool named, std::uint8_t selector, const std::string& name) {
  GraphicsForm().OpenFromEditor(named, selector, name);
}

void MainWindow::MakeFormattedFile() {
  // The condition words are read from Edit1 at each start and kept in ConditionText, which the
  // other Make jobs (Z, I, S) reuse without reading the field again.
  ConditionText = CaptionBytes(Edit1->text());
  jobs_->StartFormatJob('F', ConditionText);
}

void MainWindow::FormatButton() {
  // The button toggles: a running format job is stopped, an idle one is started.
  if (jobs_->FormatJobBusy.load()) {
    jobs_->StopFormatting();
    return;
  }
  MakeFormattedFile();
}

void MainWindow::PrintButton() {
  if (jobs_->PrintBusy.load())
    jobs_->StopPrinting();
  else
    jobs_->StartPrintJob(false);
}

void MainWindow::ShowPrintRange() {
  // PrintRangeForm builds the dialog at the first call; show and raise bring an open one to the
  // front instead of opening a second.
  PrintRangeDialog& form = PrintRangeForm();
  form.show();
  form.raise();
}

void MainWindow::OpenSourceInEditor(const char* kind) {
  // With no current document there is nothing to open, and nothing is said.
  if (jobs_->CurrentDocument().empty()) return;
  FileContext files;
  files.Settings = &jobs_->Settings();
  // Only "ws" and the combined "taf,fmt" are chosen with the settings' help; every other kind,
  // such as "toc", just swaps the document's extension.
  const std::string name = std::string(kind) == "ws" || std::string(kind) == "taf,fmt"
                               ? ChooseFileExtension(jobs_->CurrentDocument(), kind, files)
                               : ChangeFileExtension(jobs_->CurrentDocument(), kind);
  jobs_->OpenInEditor(name);
}

// The dialog takes names of files that do not exist yet: the user is asked whether to create
// the new document.
void MainWindow::SelectDocumentFile(bool tutorial) {
  // The non-native dialog in AnyFile mode accepts a typed name that does not exist yet; a name
  // typed without suffix gets ws.
  QFileDialog dialog(this, CaptionText(Say(ShellText::kSelectFile)));
  dialog.setObjectName("SelectDocumentFile");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix("ws");
  const std::string last = jobs_->Settings().LastOpenDirectory.Str();
  // The tutorial starts in the tutorial folder; otherwise in the last open directory from the
  // settings, or, when that is empty, wherever the dialog starts by itself.
  const std::string start = tutorial ? GetTutorialDirectory(jobs_->Store()) : last;
  if (!start.empty()) dialog.setDirectory(CaptionText(start));
  auto filter = [this](ShellText description, const char* mask) {
    return CaptionText(Say(description)) + " (" + mask + ")";
  };
  dialog.setNameFilters({filter(ShellText::kFilterUnformatted, "*.WS *.ws"),
                         filter(ShellText::kFilterDotCommands, "*.TXT *.txt"),
                         filter(ShellText::kFilterFormatted, "*.FMT *.fmt"),
                         "Rich Text Format (*.RTF *.rtf)"});
  // Cancel or an empty selection leaves the current document as it was.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const std::string chosen = ArgumentText(dialog.selectedFiles().front().toStdString());
  // The file chosen, exactly: one whose name differs only in case is another document.
  if (!OutputExists(chosen)) {
    const BoxAnswer answer = boxes_.AskMessageBox(
        Say(ShellText::kCreateFileQuestion, {NameOf(chosen)}), kBoxConfirmation, BoxButtons::YesNo);
    if (answer != BoxAnswer::kYes) return;
    // An empty file is written so the document can be opened; if writing fails, the box names the
    // path and nothing opens.
    if (const platform::FileError made = platform::replace_file_atomic(chosen, "");
        made != platform::FileError::none) {
      ShowCannotBeWritten(chosen, made);
      return;
    }
  }
  // For the tutorial the source also goes to the editor, but only when the document did open.
  if (jobs_->OpenDocument(chosen) && tutorial) OpenSourceInEditor("ws");
}

void MainWindow::MenuSelect() { SelectDocumentFile(false); }

void MainWindow::MenuPreview() { jobs_->StartPreview(); }

void MainWindow::MenuPrintSetup() {
  // The printer cannot be changed while a print runs.
  if (jobs_->PrintBusy.load()) {
    boxes_.ShowMessageBox(Say(ShellText::kWaitUntilPrintingIdle), kBoxError);
    return;
  }
  PrinterSetupDialog();
}

// There is no system set-up dialog to call: a list of the printers to choose from.
bool MainWindow::PrinterSetupDialog() {
  QDialog dialog(this);
  dialog.setObjectName("PrinterSetup");
  dialog.setWindowTitle(CaptionText(Say(ShellText::kPrintSetupCaption)));
  auto* list = new QListWidget(&dialog);
  for (const std::string& name : jobs_->Printers().names()) list->addItem(CaptionText(name));
  // The current printer is preselected, so OK without a new click keeps it.
  list->setCurrentRow(jobs_->Printers().selected_index());
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(list);
  layout->addWidget(buttons);
  // OK with no row selected counts as a cancel and leaves the printer unchanged.
  if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0) return false;
  jobs_->ChoosePrinter(list->currentRow());
  // The combo box reads the selected index back from jobs_, so it shows the choice jobs_ actually
  // made.
  ComboBox1->setCurrentIndex(jobs_->Printers().selected_index());
  return true;
}

void MainWindow::MenuTextAndFootnotes() { jobs_->StartFormatJob('Z', ConditionText); }
void MainWindow::MenuContents() { jobs_->StartFormatJob('I', ConditionText); }

void MainWindow::MenuIndex() {
  // Built once and entered as form 7, so a translate code can find it later.
  if (!Form7) {
    Form7 = new IndexProgressWindow(&notifier_, this);
    Form7->setWindowFlag(Qt::Window);
    forms_[7] = Form7;
  }
  // Only German sets the caption here; otherwise the built caption stays.
  if (jobs_->Language() == kLanguageGerman)
    Form7->setWindowTitle(CaptionText(Say(ShellText::kIndexCaption)));
  Form7->show();
  Form7->raise();
  // Cleared before the job starts, so the window shows only this run's lines.
  Form7->ClearLines();
  jobs_->StartFormatJob('S', ConditionText);
}

void MainWindow::MenuCompilerRtf() { jobs_->StartCompiler(false); }
void MainWindow::MenuCompilerHtml() { jobs_->StartCompiler(true); }

void MainWindow::MenuPdf() {
  // Same toggle as the print button: any running print, PDF or not, is stopped.
  if (jobs_->PrintBusy.load()) {
    jobs_->StopPrinting();
    return;
  }
  const std::string pdf = jobs_->Settings().PdfPrinterName.Str();
  // The PDF printer is named in the settings; an empty name, or one missing from the printer list,
  // gives an error box and changes nothing.
  if (pdf.empty()) {
    boxes_.ShowMessageBox(Say(ShellText::kNoPdfPrinter), kBoxError);
    return;
  }
  const int index = jobs_->Printers().index_of(pdf);
  if (index < 0) {
    boxes_.ShowMessageBox(jobs_->Text(MessageId::kPrinterNotFound, {pdf}), kBoxError);
    return;
  }
  // The PDF printer stays selected after the job, in jobs_ and in the combo box alike, since
  // nothing here restores the previous one.
  jobs_->Printers().select(index);
  ComboBox1->setCurrentIndex(index);
  jobs_->StartPrintJob(true);
}

// An empty name opens the graphics dialog without a file.
void MainWindow::MenuGraphicFile() { GrafikLaden(""); }
// The notebook is made at its first use and kept: a job reads it while it is open.
void MainWindow::MenuSettingsNotebook() {
  if (!Form2) {
    // The notebook edits the job control's settings directly, not a copy kept by the window.
    Form2 = new SettingsNotebook(&jobs_->Settings(), &notifier_, this);
    Form2->setWindowFlag(Qt::Window);
    Form2->ProgramDirectory = env_.ProgramDirectory;
    forms_[2] = Form2;
    // A printer chosen in the notebook goes through jobs_, and the combo box follows the index it
    // reads back.
    ConnectNotebook(*Form2, *jobs_, boxes_, [this](int index) {
      jobs_->ChoosePrinter(index);
      ComboBox1->setCurrentIndex(jobs_->Printers().selected_index());
    });
  }
  Form2->show();
  Form2->raise();
}

void MainWindow::MenuFontDefinition() {
  // The definition file is written first when missing, so the editor is handed an existing file.
  jobs_->WriteFontDefinitionIfMissing();
  jobs_->OpenInEditor(jobs_->FontDefinitionPath());
}

void MainWindow::MenuFontDemo() { jobs_->OpenFontDemoFile(); }

void MainWindow::MenuHeadingsTemplate() {
  std::string name = jobs_->Language() == kLanguageGerman ? "Gliform.ws" : "Headings.ws";
  FileContext files;
  files.CurrentDocument = jobs_->CurrentDocument();
  files.ProgramDirectory = env_.ProgramDirectory;
  files.Settings = &jobs_->Settings();
  // When the template is found nowhere, an error box names it and no editor opens.
  if (!LocateFile(name, files)) {
    boxes_.ShowMessageBox(Say(ShellText::kNotFound, {name}), kBoxError);
    return;
  }
  jobs_->OpenInEditor(name);
}

void MainWindow::MenuCommand() { OpenDotCommandDialog(0, ""); }

void MainWindow::OpenDotCommandDialog(std::uint8_t selector, const std::string& command) {
  // Built and wired once; later calls only decide how it opens.
  if (!Form10) {
    Form10 = new DotCommandDialog(&notifier_, this);
    Form10->setWindowFlag(Qt::Window);
    forms_[10] = Form10;
    // The file context is built by a lambda at each send, so it holds the document current then,
    // not at the dialog's building.
    Form10->TakeSender(std::make_unique<EditorLinkDotCommandSender>(editor_->Link(), [this] {
      return FileContext{jobs_->CurrentDocument(), env_.ProgramDirectory, &jobs_->Settings()};
    }));
    Form10->Boxes = &boxes_;
    Form10->Settings = &jobs_->Settings();
    Form10->Help = &jobs_->Help();
    Form10->CurrentDocument = [this] { return jobs_->CurrentDocument(); };
    Form10->ShowHelpTopic = [this](int topic) { jobs_->ShowHelpTopic(topic); };
    // The dialog sends code 85 first: the list is of the tables just prepared.
    Form10->ListFonts = [this] {
      const TPrinterDataRecord* fonts = jobs_->FormatFonts();
      // Before the font tables are prepared, FormatFonts gives null and the list is empty.
      return fonts ? DotCommandFontItems(*fonts) : std::vector<std::string>{};
    };
    Form10->FontSampleVisible = [this] { return Form9 && Form9->isVisible(); };
    Form10->CloseFontSample = [this] {
      if (Form9) Form9->hide();
    };
  }
  // Selector 0 with no command is the menu's call; anything else comes from the editor.
  if (selector == 0 && command.empty())
    Form10->OpenFromMenu();
  else
    Form10->OpenFromEditor(selector, command);
}

void MainWindow::MenuHelpIntroduction() { jobs_->ShowHelpTopic(3); }
void MainWindow::MenuHelpMainWindow() { jobs_->ShowHelpTopic(10); }
void MainWindow::MenuHelpContents() { jobs_->ShowHelpTopic(11); }

void MainWindow::MenuStartTutorial() { SelectDocumentFile(true); }

}  // namespace tavrel
