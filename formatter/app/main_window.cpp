#include "formatter/app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QColor>
#include <QCursor>
#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QPalette>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <thread>

#include "formatter/app/notebook_link.h"
#include "formatter/app/preview_control.h"
#include "formatter/common/bilingual_texts.h"
#include "formatter/common/file_services.h"
#include "formatter/common/messages.h"
#include "formatter/pages/page_selection.h"
#include "formatter/windows/dot_command_dialog.h"
#include "formatter/windows/font_progress_window.h"
#include "formatter/windows/font_sample_window.h"
#include "formatter/windows/form_captions.h"
#include "formatter/windows/graphics_file_dialog.h"
#include "formatter/windows/index_progress_window.h"
#include "formatter/windows/message_list_window.h"
#include "formatter/windows/print_range_dialog.h"
#include "formatter/windows/settings_notebook.h"
#include "platform/files.h"
#include "platform/text.h"

namespace tavrel {

namespace {

constexpr const char* kVersion = "0.99a";
// Lamp colours, 0x00BBGGRR: lit and dark per lamp.
constexpr std::uint32_t kLampLit[3] = {0x0000FF, 0x00FFFF, 0x00FF00};
constexpr std::uint32_t kLampDark[3] = {0x000080, 0x009090, 0x007000};
// The help topic of the print range dialog.
constexpr int kPrintRangeHelpTopic = 22;
// How long the close waits for the threads to stop before it gives up.
constexpr std::chrono::milliseconds kCloseWait{10000};

}  // namespace

// The font measuring shows its progress in Form6.
class WindowMeasureProgress final : public FontMeasureProgress {
 public:
  explicit WindowMeasureProgress(FontProgressWindow& form) : form_(form) {}
  void Start(int total) override {
    form_.Start(total);
    form_.show();
    QApplication::processEvents();
  }
  void Step(const std::string& label) override {
    form_.Step(label);
    QApplication::processEvents();
  }
  void Finish() override { form_.hide(); }

 private:
  FontProgressWindow& form_;
};

// ---------------------------------------------------------------------------------------
// Tables

struct MainWindow::MenuRow {
  const char* Name;    // object name
  const char* Parent;  // object name of the menu it is in; empty: the menu bar
  const char* Caption;
  bool Submenu;
  void (MainWindow::*Action)();
};

// The letter after "&" opens or does an entry from the keyboard (Alt with it on the menu bar),
// one letter an entry within its menu, in both languages.
const MainWindow::MenuRow MainWindow::kMenu[] = {
    {"MenuItem1", "", "&File", true, nullptr},
    {"MenuItem3", "MenuItem1", "&Select", false, &MainWindow::MenuSelect},
    {"MenuItem4", "MenuItem1", "&Edit", true, nullptr},
    {"MenuItem14", "MenuItem4", "&unformatted", false, &MainWindow::MenuEditSource},
    {"MenuItem15", "MenuItem4", "&formatted", false, &MainWindow::MenuEditFormatted},
    {"MenuItem16", "MenuItem4", "&notes", false, &MainWindow::MenuEditNotes},
    {"MenuItem17", "MenuItem4", "&text and footnotes", false, &MainWindow::MenuEditText},
    {"MenuItem18", "MenuItem4", "&contents", false, &MainWindow::MenuEditContents},
    {"MenuItem5", "MenuItem1", "&Close editors", false, &MainWindow::MenuCloseEditors},
    {"MenuItem6", "MenuItem1", "Pre&view", false, &MainWindow::MenuPreview},
    {"MenuItem7", "MenuItem1", "&Print page", false, &MainWindow::ShowPrintRange},
    {"MenuItem8", "MenuItem1", "Print se&tup", false, &MainWindow::MenuPrintSetup},
    {"MenuItem9", "MenuItem1", "E&xit", false, &MainWindow::MenuExit},
    {"MenuItem2", "", "&Make", true, nullptr},
    {"MenuItem10", "MenuItem2", "&Formatted file", false, &MainWindow::MakeFormattedFile},
    {"MenuItem11", "MenuItem2", "&Text and Footnote", false, &MainWindow::MenuTextAndFootnotes},
    {"MenuItem12", "MenuItem2", "&Content", false, &MainWindow::MenuContents},
    {"MenuItem13", "MenuItem2", "&Index", false, &MainWindow::MenuIndex},
    {"Menuitem34", "MenuItem2", "&RTF file (Skeldon)", false, &MainWindow::MenuCompilerRtf},
    {"Menuitem35", "MenuItem2", "&HTML files (Skeldon)", false, &MainWindow::MenuCompilerHtml},
    {"Menuitem36", "MenuItem2", "&PDF file", false, &MainWindow::MenuPdf},
    {"Menuitem37", "MenuItem2", "&Graphic file", false, &MainWindow::MenuGraphicFile},
    {"MenuItem19", "", "&Settings", true, nullptr},
    {"MenuItem20", "MenuItem19", "Settings &Notebook", false, &MainWindow::MenuSettingsNotebook},
    {"MenuItem21", "MenuItem19", "Font &Definition", false, &MainWindow::MenuFontDefinition},
    {"Menuitem22", "MenuItem19", "Font De&mo File", false, &MainWindow::MenuFontDemo},
    {"Menuitem25", "MenuItem19", "&Headings template", false, &MainWindow::MenuHeadingsTemplate},
    {"MenuItem23", "", "&Command", false, &MainWindow::MenuCommand},
    {"Menuitem24", "", "&Help", true, nullptr},
    {"MenuItem26", "Menuitem24", "&Introduction", false, &MainWindow::MenuHelpIntroduction},
    {"MenuItem27", "Menuitem24", "&Main window", false, &MainWindow::MenuHelpMainWindow},
    {"MenuItem28", "Menuitem24", "Start &Tutorial", false, &MainWindow::MenuStartTutorial},
    {"MenuItem30", "Menuitem24", "&Contents", false, &MainWindow::MenuHelpContents},
    {"MenuItem31", "Menuitem24", "I&ndex", false, &MainWindow::MenuHelpContents},
    {"MenuItem32", "Menuitem24", "&Help on Help", false, &MainWindow::MenuHelpOnHelp},
    {"Menuitem33", "Menuitem24", "&About", false, &MainWindow::MenuAbout},
};

// ---------------------------------------------------------------------------------------
// Creation

MainWindow::MainWindow(std::vector<std::string> args, const TavrelEnvironment& env)
    : args_(std::move(args)),
      env_(env),
      port_(this,
            [this](std::uint32_t message, std::int32_t code, std::int32_t value) -> std::intptr_t {
              if (message == WM_MAIN_NOTIFY) BearbeiteUserMessage(code, value);
              return 0;
            }),
      notifier_(port_) {
  setObjectName("Form1");
  if (env_.Console) {
    // A console reports beside the window: boxes are answered there.
    consoleBoxes_ = std::make_unique<ConsoleMessageBoxes>(
        *env_.Console, env_.Answer ? env_.Answer : TerminalAnswerer(*env_.Console));
    consoleList_ = std::make_unique<ConsoleMessageList>(*env_.Console);
    consoleNotifier_ =
        std::make_unique<ConsoleNotifier>(*env_.Console, consoleView_, env_.ShowProgress);
    consoleBoxes_->BeforeWrite = [this] { consoleNotifier_->EndProgressLine(); };
    consoleList_->BeforeWrite = [this] { consoleNotifier_->EndProgressLine(); };
  }
  boxes_ = WindowMessageBoxes(consoleBoxes_.get());
  boxes_.Parent = this;

  // Every run reports into the message list and may measure fonts; the other dialogs are
  // made when they are first opened, which a command-line run never does.
  Form8 = new MessageListWindow(&notifier_, this);
  Form6 = new FontProgressWindow(&notifier_, this);
  for (QWidget* form : std::initializer_list<QWidget*>{Form6, Form8})
    form->setWindowFlag(Qt::Window);
  forms_[1] = this;
  forms_[6] = Form6;
  forms_[8] = Form8;

  list_ = std::make_unique<TeeMessageList>(*Form8, consoleList_.get());
  progress_ = std::make_unique<WindowMeasureProgress>(*Form6);
  JobOutlets outlets;
  outlets.Main = &guiThread_;
  outlets.Notifier = &notifier_;
  outlets.Boxes = &boxes_;
  outlets.List = list_.get();
  outlets.Window = this;
  outlets.Console = env_.Console;
  outlets.ConsoleProgress = consoleNotifier_.get();
  outlets.ConsoleView = &consoleView_;
  outlets.Progress = progress_.get();
  // Job S, the only one that reports here, is started once the window is made (MenuIndex).
  outlets.IndexProgress = [this](const std::string& line) {
    if (Form7) Form7->AddLine(line);
  };
  jobs_ = std::make_unique<JobControl>(env_, outlets);
  auto preview = std::make_unique<PreviewSession>(notifier_, jobs_->Settings());
  preview->ShowHelp = [this](int topic) { jobs_->ShowHelpTopic(topic); };
  jobs_->AttachPreview(std::move(preview));
  // Without a screen nobody would see the dialog: the console's user gets the printer the list
  // has selected, and is told which.
  if (!env_.Console)
    jobs_->PrinterSetupDialog = [this](platform::PrinterList&) { return PrinterSetupDialog(); };

  BuildControls();
  BuildMenus();

  // Creation: the settings, the help file, the first printer.
  jobs_->LoadSettingsAndPrinters(firstStart_);
  if (env_.Console) {
    consoleMeasure_ = std::make_unique<ConsoleMeasureProgress>(*env_.Console, jobs_->Language());
    jobs_->SetMeasureProgress(consoleMeasure_.get());
    consoleView_.Language = jobs_->Language();
  }

  Form8->GotoMessagePlace = [this](std::int32_t paragraph) {
    jobs_->EditorJumpParagraph = paragraph;
    notifier_.Send(MN_GOTO_MESSAGE_PLACE, 0);
    jobs_->EditorJumpParagraph = 0;
  };
  Form8->ShowHelp = [this] { jobs_->ShowHelpTopic(24); };
  ConnectEditor();
}

template <typename Form>
bool MainWindow::MadeNow(Form*& form, int number) {
  if (form) return false;
  form = new Form(&notifier_, this);
  form->setWindowFlag(Qt::Window);
  forms_[static_cast<std::size_t>(number)] = form;
  return true;
}

PrintRangeDialog& MainWindow::PrintRangeForm() {
  if (MadeNow(Form4, 4)) {
    Form4->Boxes = &boxes_;
    Form4->ShowHelp = [this] { jobs_->ShowHelpTopic(kPrintRangeHelpTopic); };
    Form4->ParsePageList = [](const std::string& list) {
      PageSelection selection;
      tavrel::ParsePageList(list, selection);
      return selection.ListValid;
    };
    Form4->StoreChoice = [this](const PrintRangeChoice& choice) { jobs_->PrintOptions = choice; };
  }
  Form4->Language = jobs_->Language();
  return *Form4;
}

FontSampleWindow& MainWindow::FontSampleForm() {
  MadeNow(Form9, 9);
  return *Form9;
}

GraphicsFileDialog& MainWindow::GraphicsForm() {
  if (MadeNow(Form11, 11)) {
    Form11->Boxes = &boxes_;
    Form11->Settings = &jobs_->Settings();
    Form11->ShowHelp = [this](int topic) { jobs_->ShowHelpTopic(topic); };
    Form11->ConnectEditorLink(editor_->Link());
  }
  Form11->Files.CurrentDocument = jobs_->CurrentDocument();
  Form11->Files.Settings = &jobs_->Settings();
  return *Form11;
}

MainWindow::~MainWindow() {
  // Nothing that a thread still sends or posts reaches a window that is going.
  port_.close();
  jobs_.reset();
}

void MainWindow::ConnectEditor() {
  EditorWindowHooks hooks;
  hooks.Boxes = &boxes_;
  hooks.Beep = [] { QApplication::beep(); };
  hooks.Activate = [this] {
    showNormal();
    raise();
    activateWindow();
    editor_->Activate();
  };
  hooks.CloseFontSample = [this] {
    if (Form9) Form9->close();
  };
  hooks.ShowFontSample = [this](const FontSampleRequest& request) { ShowFontSample(request); };
  // The dialogs of codes 62, 13 and 22 are joined here.
  hooks.ShowDotCommands = [this](std::uint8_t selector, const std::string& command) {
    OpenDotCommandDialog(selector, command);
  };
  // The editor answers the dialog's request for unused characters one code 5 at a time.
  hooks.AddUnusedCharacter = [this](std::uint8_t character) {
    if (Form10) Form10->AddUnusedCharacter(character);
  };
  hooks.ShowGraphics = [this](bool named, std::uint8_t selector, const std::string& name) {
    OpenGraphicsDialog(named, selector, name);
  };
  hooks.DocumentOpened = [this] { RefreshButtons(); };
  editor_ = std::make_unique<EditorConnection>(platform::WindowRegistry::default_directory(),
                                               windowTitle().toStdString(), *jobs_, hooks);
  connect(this, &QWidget::windowTitleChanged, this,
          [this](const QString& title) { editor_->SetTitle(title.toStdString()); });
}

// The sample follows the mouse: below it near the top of the screen, above it elsewhere.
void MainWindow::ShowFontSample(const FontSampleRequest& request) {
  std::string face;
  double points = 0;
  std::int32_t colour = 0;
  if (!jobs_->FontSampleEntry(request.FontNumber, request.Alternate, face, points, colour)) return;
  FontSampleWindow& sample = FontSampleForm();
  sample.setWindowTitle(QString::fromStdString(request.Caption));
  const int size = static_cast<int>(points + 0.5);
  sample.Label1->setText(QString::fromStdString(face + " " + std::to_string(size)));
  QFont font(QString::fromStdString(face));
  font.setPointSize(std::max(size, 1));
  sample.Button1->setFont(font);
  QPalette palette = sample.Button1->palette();
  palette.setColor(QPalette::ButtonText,
                   QColor((colour >> 16) & 0xff, (colour >> 8) & 0xff, colour & 0xff));
  sample.Button1->setPalette(palette);
  const QPoint mouse = QCursor::pos();
  const int left = std::max(mouse.x() - sample.width() / 2, 1);
  const int top = mouse.y() < sample.height() ? mouse.y() + 35 : mouse.y() - 35 - sample.height();
  sample.move(left, top);
  sample.show();
}

void MainWindow::BuildControls() {
  auto* central = new QWidget(this);
  central->setObjectName("Form1Client");
  setCentralWidget(central);

  Label4 = new QLabel("if", central);
  Label4->setObjectName("Label4");
  Edit1 = new QLineEdit(central);
  Edit1->setObjectName("Edit1");
  ComboBox1 = new QComboBox(central);
  ComboBox1->setObjectName("ComboBox1");

  GroupBox1 = new QGroupBox("drop field", central);
  GroupBox1->setObjectName("GroupBox1");
  auto* lamps = new QGridLayout(GroupBox1);
  const char* labelTexts[3] = {"formatting...", "preview...", "printing..."};
  for (int i = 0; i < 3; ++i) {
    Leds[i] = new Led(GroupBox1, kLampDark[i]);
    Leds[i]->setObjectName(QString("LED%1").arg(i + 1));
    Labels[i] = new QLabel(labelTexts[i], GroupBox1);
    Labels[i]->setObjectName(QString("Label%1").arg(i + 1));
    lamps->addWidget(Leds[i], i, 0);
    lamps->addWidget(Labels[i], i, 1);
  }
  lamps->setColumnStretch(1, 1);
  FileDrop1 = new FileDrop(this);
  FileDrop1->setObjectName("FileDrop1");
  FileDrop1->SetDropControl(GroupBox1);
  FileDrop1->OnDrop = [this](FileDrop& drop) { Groupbox1Drop(drop.Files()); };

  const char* buttonTexts[5] = {"edit", "format", "edit", "preview", "print"};
  GroupBox2 = new QGroupBox("unform", central);
  GroupBox2->setObjectName("GroupBox2");
  GroupBox3 = new QGroupBox("formatted", central);
  GroupBox3->setObjectName("GroupBox3");
  QWidget* buttonParents[5] = {GroupBox2, central, GroupBox3, GroupBox3, GroupBox3};
  for (int i = 0; i < 5; ++i) {
    Buttons[i] = new QPushButton(buttonTexts[i], buttonParents[i]);
    Buttons[i]->setObjectName(QString("Button%1").arg(i + 1));
  }
  auto* unform = new QHBoxLayout(GroupBox2);
  unform->addWidget(Buttons[0]);
  auto* formatted = new QHBoxLayout(GroupBox3);
  formatted->addWidget(Buttons[2]);
  formatted->addWidget(Buttons[3]);
  formatted->addWidget(Buttons[4]);

  auto* top = new QHBoxLayout;
  top->addWidget(Label4);
  top->addWidget(Edit1, 1);
  auto* row = new QHBoxLayout;
  row->addWidget(GroupBox2);
  row->addWidget(Buttons[1]);
  row->addWidget(GroupBox3, 1);
  auto* layout = new QVBoxLayout(central);
  layout->addLayout(top);
  layout->addWidget(ComboBox1);
  layout->addWidget(GroupBox1);
  layout->addLayout(row);

  connect(Buttons[0], &QPushButton::clicked, this, [this] { OpenSourceInEditor("ws"); });
  connect(Buttons[1], &QPushButton::clicked, this, [this] { FormatButton(); });
  connect(Buttons[2], &QPushButton::clicked, this, [this] {
    if (jobs_->CurrentDocument().empty()) return;
    const PreviewSession* preview = jobs_->Preview();
    jobs_->EditorJumpPage = preview && preview->ThreadExists() ? preview->LastPage() : 0;
    OpenSourceInEditor("taf,fmt");
    // The page belongs to this opening of the formatted file, not to later ones of others.
    jobs_->EditorJumpPage = 0;
  });
  connect(Buttons[3], &QPushButton::clicked, this, [this] { jobs_->StartPreview(); });
  connect(Buttons[4], &QPushButton::clicked, this, [this] { PrintButton(); });
  connect(ComboBox1, &QComboBox::activated, this,
          [this](int index) { jobs_->ChoosePrinter(index); });
  resize(430, 260);
}

void MainWindow::BuildMenus() {
  std::map<std::string, QMenu*> menus;
  for (const MenuRow& row : kMenu) {
    QMenu* parent = *row.Parent ? menus.at(row.Parent) : nullptr;
    QAction* action = nullptr;
    if (row.Submenu) {
      QMenu* menu = parent ? parent->addMenu(row.Caption) : menuBar()->addMenu(row.Caption);
      menu->setObjectName(QString(row.Name) + "Menu");
      menus[row.Name] = menu;
      action = menu->menuAction();
    } else {
      action = parent ? parent->addAction(row.Caption) : menuBar()->addAction(row.Caption);
      auto handler = row.Action;
      connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    }
    action->setObjectName(row.Name);
  }
}

// ---------------------------------------------------------------------------------------
// First show and the command line

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (firstShowPending_) FirstShow();
}

void MainWindow::FirstShow() {
  firstShowPending_ = false;
  jobs_->PreviewStartPage = 0;
  for (int i = 0; i < 3; ++i) Leds[i]->SetColour(kLampDark[i]);
  const TSettingsRecord& s = jobs_->Settings();
  // The position is the window's own area, as saved at the close: a frame position would be
  // taken for the area's before the window manager has framed the window, and creep.
  if (s.MainWindowLeft > 0 && s.MainWindowTop > 0)
    setGeometry(QRect(QPoint(s.MainWindowLeft, s.MainWindowTop), size()));
  if (s.MainWindowWidth > 100) resize(s.MainWindowWidth, height());
  // After the saved place and width: a window closed near an edge, or on a larger screen,
  // reopens whole on this one, its lamps and buttons in sight.
  KeepFormOnScreen(this);

  // Without a screen nobody opens the list: it need not wait for CUPS to name its queues.
  ComboBox1->clear();
  const platform::PrinterList& printers = jobs_->Printers();
  for (const std::string& name : env_.Console ? printers.known_names() : printers.names())
    ComboBox1->addItem(CaptionText(name));
  if (!printers.any())
    boxes_.ShowMessageBox(jobs_->Text(MessageId::kPrinterRequired), kBoxError);
  else
    ComboBox1->setCurrentIndex(jobs_->Printers().selected_index());

  for (QPushButton* b : Buttons) b->setEnabled(false);
  for (QLabel* l : Labels) l->setEnabled(false);
  // The tutorial's documents are no part of this suite: without their folder there is no entry.
  if (QAction* tutorial = findChild<QAction*>("MenuItem28"))
    tutorial->setVisible(platform::directory_exists(GetTutorialDirectory(jobs_->Store())));
  RequestFormTranslation(&notifier_, this);
  CaptionRegister();

  port_.post(WM_MAIN_NOTIFY, MN_STARTED, 0);
  if (jobs_->Store().FirstStartLanguageChosen && !env_.Console)
    port_.post(WM_MAIN_NOTIFY, MN_OPEN_TUTORIAL, 0);
  if (noJob_)
    port_.post(WM_MAIN_NOTIFY, MN_CLOSE_PROGRAM, 0);
  else if (CloseAfterFormat)
    port_.post(WM_MAIN_NOTIFY, MN_START_FORMAT, 0);
  else if (CloseAfterPrint)
    port_.post(WM_MAIN_NOTIFY, MN_START_PRINT, 0);
}

void MainWindow::CaptionRegister() {
  CloseAfterFormat = false;
  CloseAfterPrint = false;
  const TavrelCommandLine line = ParseStartCommandLine(args_, env_.CurrentDirectory);
  CloseAfterFormat = line.CloseAfterFormat;
  CloseAfterPrint = line.CloseAfterPrint && !line.CloseAfterFormat;
  formatRequested_ = CloseAfterFormat;
  printRequested_ = CloseAfterPrint;
  if (line.ConditionsCut)
    boxes_.ShowMessageBox(jobs_->Text(MessageId::kConditionWordsCut, {line.Conditions}), kBoxError);
  if (env_.Console)
    for (const std::string& ignored : line.Ignored)
      env_.Console->write_line("Tavrel: " + jobs_->Text(MessageId::kParameterIgnored, {ignored}));
  if (line.Empty) {
    setWindowTitle(QString("Tavrel ") + kVersion);
  } else if (!line.Document.empty()) {
    const std::string full = jobs_->AbsoluteName(line.Document);
    if (!FileExistsByOpen(full))
      boxes_.ShowMessageBox(Say(DocumentErrorText(full), {line.Document}), kBoxError);
    else if (IsGraphicsFileName(line.Document))
      GrafikLaden(full);
    else
      jobs_->OpenDocument(full);
  }
  ConditionText = line.Conditions;
  if (line.AnyCondition) Edit1->setText(CaptionText(ConditionText));
  // Without a screen and without a job nobody could use the window: the usage is shown and
  // the program ends.
  if (env_.Console && !CloseAfterFormat && !CloseAfterPrint) {
    env_.Console->write(TavrelUsageText(jobs_->Language()));
    noJob_ = true;
  }
}

int MainWindow::ExitCode() const {
  if (noJob_ || abandoned_) return kExitNotStarted;
  if (formatRequested_) return jobs_->FormatExitCode.load();
  if (printRequested_) return jobs_->PrintExitCode.load();
  return kExitOk;
}

void MainWindow::LampOn(std::int32_t value) {
  const int lamp = value % 10;
  if (lamp < 1 || lamp > 3) return;
  if (lamp == 1) Form8->Clear();
  Leds[lamp - 1]->SetColour(kLampLit[lamp - 1]);
  Labels[lamp - 1]->setEnabled(true);
  // A print starts with the lamp's own text: the last text of the job before (its last page, the
  // PDF marks) would stand there until this print's first page is made.
  if (lamp == 3) SetLabel(2, Say(ShellText::kPrinting));
}

void MainWindow::LampOff(std::int32_t value) {
  const int lamp = value % 10;
  if (lamp < 1 || lamp > 3) return;
  Leds[lamp - 1]->SetColour(kLampDark[lamp - 1]);
  Labels[lamp - 1]->setEnabled(false);
  if (lamp == 1) SetFormatButtonCaption(Say(ShellText::kFormatButton));
  if (lamp == 3) SetPrintButtonCaption(Say(ShellText::kPrintButton));
  // A run on the console has no editor to show the result in.
  if (!env_.Console && jobs_->Settings().OpenEditorAfterMake && value == 1 &&
      !jobs_->PreviewOpen.load()) {
    const std::string file = jobs_->OpenAfterMake();
    if (!file.empty() && !jobs_->EditorCommand().empty()) jobs_->OpenInEditor(file);
  }
}

// ---------------------------------------------------------------------------------------
// Window state

void MainWindow::RefreshButtons() {
  const std::string& doc = jobs_->CurrentDocument();
  if (doc.empty()) return;
  const bool source = FileExistsByOpen(ChangeFileExtension(doc, "ws")) ||
                      FileExistsByOpen(ChangeFileExtension(doc, "txt")) ||
                      FileExistsByOpen(ChangeFileExtension(doc, "skt"));
  const bool formatted = FileExistsByOpen(ChangeFileExtension(doc, "fmt"));
  const bool text = FileExistsByOpen(ChangeFileExtension(doc, "taf"));
  Buttons[0]->setEnabled(source);
  Buttons[1]->setEnabled(source);
  Buttons[2]->setEnabled(formatted || text);
  const bool printable =
      formatted || text || (source && jobs_->Settings().PrintUnformattedFiles != 0);
  Buttons[3]->setEnabled(printable);
  Buttons[4]->setEnabled(printable);
  GroupBox3->setTitle(CaptionText(Say(text ? ShellText::kFormattedTaf : ShellText::kFormatted)));
}

void MainWindow::SetLabel(int index, const std::string& text) {
  // A window that is not painted (nobody sees it, see tavrel_main) skips the label: a new text
  // lays the window out again, which once per formatted page cost a fifth of a run's CPU.
  if (!updatesEnabled()) return;
  Labels[static_cast<std::size_t>(index)]->setText(CaptionText(text));
  Labels[static_cast<std::size_t>(index)]->repaint();
}

std::string MainWindow::Say(ShellText id, MessageArgs args) const {
  return ShellMessage(jobs_->Language(), id, args);
}

std::string MainWindow::NameOf(const std::string& path) const { return ExtractFileNamePart(path); }

void MainWindow::SetFormatButtonCaption(const std::string& text) {
  Buttons[1]->setText(CaptionText(text));
}

void MainWindow::SetPrintButtonCaption(const std::string& text) {
  Buttons[4]->setText(CaptionText(text));
}

void MainWindow::SetMainCaption(const std::string& text) { setWindowTitle(CaptionText(text)); }

void MainWindow::ResetStatusLabels() {
  SetLabel(0, Say(ShellText::kFormatting));
  SetLabel(1, Say(ShellText::kPreviewing));
  SetLabel(2, Say(ShellText::kPrinting));
}

void MainWindow::resizeEvent(QResizeEvent* event) { QMainWindow::resizeEvent(event); }

void MainWindow::MenuAbout() {
  boxes_.ShowMessageBox(std::string("Tavrel ") + kVersion, kBoxInformation);
}

// ---------------------------------------------------------------------------------------
// Closing

void MainWindow::closeEvent(QCloseEvent* event) {
  if (closed_) return event->accept();
  if (closing_) return event->ignore();
  closing_ = true;
  const bool busy = jobs_->FormatJobBusy.load() || jobs_->PrintBusy.load();
  if (busy) {
    const BoxAnswer answer =
        boxes_.AskMessageBox(Say(ShellText::kCloseQuestion), kBoxConfirmation, BoxButtons::YesNo);
    if (answer != BoxAnswer::kYes) {
      closing_ = false;
      return event->ignore();
    }
    // The threads are told to stop and are waited for while their messages are served; a
    // thread that does not stop in time is left and the program ends at once.
    if (!jobs_->StopAndJoinThreads(kCloseWait)) {
      boxes_.ShowMessageBox(Say(ShellText::kCloseTimedOut), kBoxError);
      abandoned_ = true;
    }
  } else {
    // A thread that has reported its end may still be finishing: it is waited for, so the
    // exit code and the results are its final ones.
    jobs_->StopAndJoinThreads(kCloseWait);
  }
  if (!abandoned_) {
    if (geometry().x() > 0 && geometry().y() > 0) {
      jobs_->Settings().MainWindowLeft = geometry().x();
      jobs_->Settings().MainWindowTop = geometry().y();
    }
    if (width() > 100) jobs_->Settings().MainWindowWidth = width();
  }
  const bool saved = jobs_->SaveSettings();
  if (!saved && formatRequested_) jobs_->FormatExitCode = kExitJobFailed;
  if (!saved && printRequested_) jobs_->PrintExitCode = kExitJobFailed;
  for (QWidget* form : forms_)
    if (form && form != this) form->hide();
  closed_ = true;
  event->accept();
  if (abandoned_) std::_Exit(kExitJobFailed);
  if (OnClosed) QTimer::singleShot(0, this, [this] { OnClosed(); });
}

}  // namespace tavrel
