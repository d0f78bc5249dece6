/*
 * Implements the dot-command dialog and the sender that forwards its output to an editor window
 * through the editor link. The outline is rebuilt from DotCommandOutline at the first show after
 * each close, and every change of the current item runs BuildDotCommand. BuildDotCommand looks up
 * the help text, records the bracket command and shows only the parameter controls the item's tag
 * calls for. The buttons and lists fill the parameter: scale conversion, file search with an
 * optional addition to the search-directory list, fonts, unused characters and shapes.
 * InsertSelectedDotCommand checks the selection, signals the editor, composes the line and sends
 * it either as a leading string or as inserted text. Opening from the editor sets
 * showEditorCommand_, which keeps the editor's parameter until the mouse moves.
 */
#include "formatter/windows/dot_command_dialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <thread>

#include "formatter/common/bilingual_texts.h"
#include "formatter/common/file_services.h"
#include "formatter/common/font_numbers.h"
#include "formatter/common/messages.h"
#include "formatter/common/text_services.h"
#include "formatter/windows/dot_command_outline.h"
#include "formatter/windows/form_captions.h"
#include "platform/decimal.h"
#include "platform/files.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------
// Sending through the editor link

EditorLinkDotCommandSender::EditorLinkDotCommandSender(EditorLink link,
                                                       std::function<FileContext()> files)
    : link_(link), files_(std::move(files)) {}

// files_ is called on every send, so each command carries the document that is current at that
// moment, not at construction.
bool EditorLinkDotCommandSender::SendCommand(std::int32_t code, std::int32_t value) {
  return SendEditorCommandPaced(link_, code, value, files_(), false);
}

bool EditorLinkDotCommandSender::InsertText(const std::string& text, const std::string& parameter,
                                            std::int32_t requestFlag) {
  // A default EditorInsertion sets no NoEditor callback, so the result is just what
  // InsertTextIntoEditor returns.
  return InsertTextIntoEditor(link_, text, parameter, requestFlag, files_(), EditorInsertion{});
}

bool EditorLinkDotCommandSender::SendHeaderText(const std::string& command,
                                                const std::string& parameter) {
  // found starts true and only the NoEditor callback clears it, so false means
  // SendHeaderTextToEditor reported that no editor window shows the document.
  bool found = true;
  EditorInsertion where;
  where.NoEditor = [&found] { found = false; };
  SendHeaderTextToEditor(link_, command, parameter, files_(), where);
  return found;
}

bool EditorLinkDotCommandSender::SendMarkedText(const std::string& text) {
  // Same pattern as SendHeaderText: false only when the NoEditor callback runs.
  bool found = true;
  EditorInsertion where;
  where.NoEditor = [&found] { found = false; };
  SendMarkedTextToEditor(link_, text, files_(), where);
  return found;
}

void EditorLinkDotCommandSender::PostToMainWindow(std::int32_t code, std::int32_t value) {
  // Without a registry, or with a main-window handle of 0, nothing is posted and the caller is not
  // told.
  if (link_.Registry && link_.OwnMainWindow != 0)
    link_.Registry->post(link_.OwnMainWindow, WM_EDITOR_LINK, code, value);
}

// Font numbers run from 1 to kFontCount and index Fonts at number - 1. Entries with an empty face
// name are skipped, so an item's position need not match its font number. An item is the spec of
// the number, " = ", the face name, a blank and the size as general_text formats it.
std::vector<std::string> DotCommandFontItems(const TPrinterDataRecord& fonts) {
  std::vector<std::string> items;
  for (int number = 1; number <= kFontCount; ++number) {
    const TFontEntry& font = fonts.Fonts[number - 1];
    if (font.FaceName.Empty()) continue;
    items.push_back(FontNumberToSpec(static_cast<std::uint8_t>(number)) + " = " +
                    font.FaceName.Str() + " " + platform::general_text(font.Size));
  }
  return items;
}

// ---------------------------------------------------------------------------------------
// The dialog

namespace {

// kTagRole holds the outline entry's tag on tree items, and kCharacterRole holds the byte of an
// unused character on ComboBox1 items. A ComboBox1 item without kCharacterRole data is the
// placeholder.
constexpr int kTagRole = Qt::UserRole;
constexpr int kCharacterRole = Qt::UserRole + 1;
// The index of a caption is the index of its radio button, which RadioGroup1OnClick passes to
// ConvertDotScale as the scale.
constexpr const char* kScaleItems[3] = {"Columns/Rows", "Inches", "cm"};

// Holds the German and English text of one caption; Pick chooses between them when it is
// displayed.
struct BilingualText {
  const char* German;  // code page 850
  const char* English;
};

// Shape captions for code 59. The position in this array plus one is the shape number put into the
// command by InsertSelectedDotCommand.
constexpr BilingualText kShapes[6] = {
    {"1: ausgef\x81llter Kreis (\"Kn\x94"
     "del\")",
     "1: filled circle"},
    {"2: nicht ausgef\x81llter Kreis", "2: non-filled circle"},
    {"3: ausgef\x81lltes Quadrat", "3: filled square box"},
    {"4: nicht ausgef\x81lltes Quadrat", "4: non-filled square box"},
    {"5: ausgef\x81lltes Rechteck mit abgerundeten Kanten", "5: filled rounded square box"},
    {"6: nicht ausgef\x81lltes Rechteck mit abgerundeten Kanten",
     "6: non-filled rounded square box"},
};

// One open dialog per file command.
struct FileDialogRow {
  int Code;
  BilingualText Title;
  std::vector<BilingualText> Descriptions;  // with kMasks, one per filter
  // Parallel to Descriptions. An empty list makes Button4OnClick offer one filter per graphics
  // extension instead.
  std::vector<const char*> Masks;
  const char* DefaultExtension;
};

// Searches a static table of four rows. Any code without a row yields nullptr, and the search-file
// button then does nothing.
const FileDialogRow* FileDialogFor(int code) {
  static const FileDialogRow kRows[] = {
      {41,
       {"Datei einbinden", "Embed file"},
       {{"Wordstar-Datei unformatiert", "Wordstar file unformatted"},
        {"Corvina TXT-Datei", "Corvina TXT file"},
        {"Wordstar-Datei formatiert", "Wordstar formatted file"}},
       {"*.WS", "*.TXT", "*.FMT"},
       "WS"},
      {50, {"Grafik-Datei w\x84hlen", "Select a graphics file"}, {}, {}, "BMP"},
      {55, {"Grafik-Datei w\x84hlen", "Select a graphics file"}, {}, {}, "BMP"},
      {71,
       {"Gliederungsformat-Datei w\x84hlen", "Select a heading file"},
       {{"\x9A"
         "berschrifts-Datei",
         "Heading file"}},
       {"*.WS"},
       "WS"},
  };
  for (const FileDialogRow& row : kRows)
    if (row.Code == code) return &row;
  return nullptr;
}

// Strips every trailing slash but keeps a lone "/", so the root does not become empty. For
// example, "/data//" becomes "/data".
std::string WithoutTrailingSeparator(std::string directory) {
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  return directory;
}

// Whether the directory is one of the entries of the list (case ignored, as the list is
// typed by hand); a directory that only begins like an entry is another directory.
bool ListedDirectory(const std::string& list, const std::string& directory) {
  const std::string wanted = MakeUpperCase(WithoutTrailingSeparator(directory));
  std::size_t start = 0;
  // The condition uses <= so the last entry is still visited. For example, "A;B" yields "A" (end
  // 1, next start 2), then "B" (end 3, next start 4), and the loop stops.
  while (start <= list.size()) {
    const std::size_t end = std::min(list.find(';', start), list.size());
    const std::string entry = platform::windows_path(list.substr(start, end - start));
    if (MakeUpperCase(WithoutTrailingSeparator(entry)) == wanted) return true;
    start = end + 1;
  }
  return false;
}

// A Qt filter list from "description|mask|description|mask".
QString QtFilter(const std::string& filter) {
  // Parts are taken two at a time, and a trailing description without a mask is dropped. Each mask
  // is given lower-cased and as written, e.g. "Heading file|*.WS" becomes "Heading file (*.ws
  // *.WS)". Filters are joined with ";;" as Qt expects.
  QStringList parts = CaptionText(filter).split('|');
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2)
    filters << parts[i] + " (" + parts[i + 1].toLower() + " " + parts[i + 1] + ")";
  return filters.join(";;");
}

}  // namespace

DotCommandDialog::DotCommandDialog(MainNotifier* mainWindow, QWidget* parent)
    : SecondaryForm("Form10", mainWindow, parent) {
  setWindowTitle("Insert Dot Commands");
  const auto named = [](QWidget* w, const char* name) {
    w->setObjectName(name);
    return w;
  };
  Outline1 = new QTreeWidget(this);
  named(Outline1, "Outline1");
  Outline1->setHeaderHidden(true);
  Outline1->setMinimumWidth(320);
  Label1 = new QLabel(this);
  named(Label1, "Label1");
  Label1->setWordWrap(true);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label1->setMinimumHeight(90);
  Label2 = new QLabel("Value", this);
  named(Label2, "Label2");
  Edit1 = new QLineEdit(this);
  named(Edit1, "Edit1");
  RadioGroup1 = new QGroupBox("Scale", this);
  named(RadioGroup1, "RadioGroup1");
  RadioGroup1->setProperty("controlClass", "TRadioGroup");
  auto* scales = new QVBoxLayout(RadioGroup1);
  for (int i = 0; i < 3; ++i) {
    RadioItems[i] = new QRadioButton(kScaleItems[i], RadioGroup1);
    scales->addWidget(RadioItems[i]);
    // Each radio button passes its own index, which RadioGroup1OnClick treats as the new scale.
    connect(RadioItems[i], &QRadioButton::clicked, this, [this, i] { RadioGroup1OnClick(i); });
  }
  RadioItems[0]->setChecked(true);
  Label3 = new QLabel("Select a Font:", this);
  named(Label3, "Label3");
  ComboBox1 = new QComboBox(this);
  named(ComboBox1, "ComboBox1");
  Label6 = new QLabel("Select a shape:", this);
  named(Label6, "Label6");
  ComboBox2 = new QComboBox(this);
  named(ComboBox2, "ComboBox2");
  const auto button = [this, &named](const char* caption, const char* name) {
    // named returns a QWidget*, hence the cast back to QPushButton.
    return static_cast<QPushButton*>(named(new QPushButton(caption, this), name));
  };
  Button1 = button("insert", "Button1");
  Button2 = button("Help", "Button2");
  Button3 = button("Close", "Button3");
  Button4 = button("Search File", "Button4");
  Button5 = button("?", "Button5");
  Button6 = button("Expand", "Button6");
  Button7 = button("Collapse", "Button7");
  GroupBox1 = new QGroupBox(this);
  named(GroupBox1, "GroupBox1");
  Label5 = new QLabel("go to command", GroupBox1);
  named(Label5, "Label5");
  Label4 = new QLabel(".", GroupBox1);
  named(Label4, "Label4");
  Edit2 = new QLineEdit(GroupBox1);
  named(Edit2, "Edit2");
  auto* search = new QHBoxLayout(GroupBox1);
  search->addWidget(Label5);
  search->addWidget(Label4);
  search->addWidget(Edit2, 1);

  // Layouts keep every control's distance to the edges when the window is resized.
  auto* parameter = new QGridLayout;
  parameter->addWidget(Label1, 0, 0, 1, 2);
  parameter->addWidget(Label2, 1, 0, 1, 2);
  parameter->addWidget(Edit1, 2, 0);
  parameter->addWidget(Button4, 2, 1);
  parameter->addWidget(RadioGroup1, 3, 0, 1, 2);
  parameter->addWidget(Label3, 4, 0, 1, 2);
  parameter->addWidget(ComboBox1, 5, 0, 1, 2);
  parameter->addWidget(Label6, 6, 0, 1, 2);
  parameter->addWidget(ComboBox2, 7, 0, 1, 2);
  // Row 8 takes all extra height, so the parameter controls stay packed at the top.
  parameter->setRowStretch(8, 1);
  auto* outlineButtons = new QHBoxLayout;
  outlineButtons->addWidget(Button6);
  outlineButtons->addWidget(Button7);
  auto* left = new QVBoxLayout;
  left->addWidget(Outline1, 1);
  left->addLayout(outlineButtons);
  left->addWidget(GroupBox1);
  auto* top = new QHBoxLayout;
  // The outline side and the parameter side share the width 3:2.
  top->addLayout(left, 3);
  top->addLayout(parameter, 2);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {Button1, Button2, Button5, Button3}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(buttons);
  resize(760, 520);

  // While Form10OnSetupShow fills the outline, building_ makes selection changes do nothing; it
  // calls BuildDotCommand once at the end.
  connect(Outline1, &QTreeWidget::currentItemChanged, this, [this] {
    if (!building_) BuildDotCommand();
  });
  // A double click rebuilds even without a change of item, which resets Edit1 to the preset unless
  // an editor command is shown.
  connect(Outline1, &QTreeWidget::itemDoubleClicked, this, [this] { BuildDotCommand(); });
  connect(Button1, &QPushButton::clicked, this, [this] { InsertSelectedDotCommand(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2OnClick(); });
  connect(Button3, &QPushButton::clicked, this, [this] { close(); });
  connect(Button4, &QPushButton::clicked, this, [this] { Button4OnClick(); });
  connect(Button5, &QPushButton::clicked, this, [this] {
    // Nothing happens when ShowHelpTopic is unset.
    if (ShowHelpTopic) ShowHelpTopic(20);
  });
  connect(Button6, &QPushButton::clicked, Outline1, &QTreeWidget::expandAll);
  connect(Button7, &QPushButton::clicked, Outline1, &QTreeWidget::collapseAll);
  connect(Edit2, &QLineEdit::textChanged, this, [this] { Edit2OnChange(); });
  connect(ComboBox1, &QComboBox::activated, this, [this](int i) { ComboBox1OnItemSelect(i); });

  // Child widgets take the mouse moves over them, so the outline viewport and Edit2 are tracked
  // and filtered; eventFilter then clears showEditorCommand_ for them too.
  setMouseTracking(true);
  Outline1->viewport()->setMouseTracking(true);
  Outline1->viewport()->installEventFilter(this);
  Edit2->setMouseTracking(true);
  Edit2->installEventFilter(this);
  // Hides the parameter controls and sets buildOnNextShow_, so the first show builds the outline.
  Form10OnClose();
}

// Sender points into ownSender_, so a later TakeSender replaces the sender in use as well. A
// sender assigned directly to Sender is not owned.
void DotCommandDialog::TakeSender(std::unique_ptr<DotCommandSender> sender) {
  ownSender_ = std::move(sender);
  Sender = ownSender_.get();
}

// Without Settings, German() is false and Pick passes language 0 to ShowMessage.
bool DotCommandDialog::German() const { return Settings && Settings->Language == kLanguageGerman; }

std::string DotCommandDialog::Pick(const char* german, const char* english) const {
  return ShowMessage(German() ? kLanguageGerman : 0, MessageTexts{german, english});
}

void DotCommandDialog::Inform(const char* german, const char* english, int kind) {
  // Messages are dropped when no MessageBoxes is attached.
  if (Boxes) Boxes->ShowMessageBox(Pick(german, english), kind);
}

void DotCommandDialog::ReportNoEditorWindow() {
  Inform(
      "Um diese Funktion nutzen zu k\x94nnen, mu\xE1 ein Dunmoor Fenster mit einer "
      "unformatierten Datei ge\x94"
      "ffnet und in Tavrel angemeldet sein. Und setzen Sie den "
      "Textcursor zuerst an die gew\x81nschte Stelle.",
      "To use this function, a Dunmoor window with an unformatted Wordstar file has to be "
      "selected. And place the cursor to the location where you want to insert the command.",
      kBoxError);
}

// Clears the editor state, so text begins with request flag 0 and parameters get presets again.
// raise brings a dialog that is already open to the front.
void DotCommandDialog::OpenFromMenu() {
  openedByEditor_ = 0;
  showEditorCommand_ = false;
  windowSelector_ = 0;
  show();
  raise();
}

// openedByEditor_ becomes 1; InsertText passes this as the EL_TEXT_BEGIN flag, and it makes a
// plain insertion close the dialog. show() comes before ShowCommandFromEditor because a first show
// rebuilds the outline in showEvent. Edit2OnChange would return early while buildOnNextShow_ is
// still set.
void DotCommandDialog::OpenFromEditor(std::uint8_t selector, const std::string& command) {
  openedByEditor_ = 1;
  windowSelector_ = selector;
  show();
  ShowCommandFromEditor(command);
  // The editor keeps the focus for a moment after its message; come to the front after it.
  QTimer::singleShot(FrontPause, this, [this] {
    // The timer may fire after the user has closed the dialog, and a hidden dialog is not brought
    // back.
    if (!isVisible()) return;
    raise();
    activateWindow();
  });
}

void DotCommandDialog::showEvent(QShowEvent* event) {
  SecondaryForm::showEvent(event);
  // The outline is rebuilt only once after each close, not on every show.
  if (buildOnNextShow_) Form10OnSetupShow();
}

void DotCommandDialog::closeEvent(QCloseEvent* event) {
  SecondaryForm::closeEvent(event);
  // Both ways of closing, the window's close and accept or reject through done, reset the form.
  // The next show then rebuilds the outline in the language current at that time.
  Form10OnClose();
}

void DotCommandDialog::done(int result) {
  SecondaryForm::done(result);
  Form10OnClose();
}

void DotCommandDialog::Form10OnClose() {
  buildOnNextShow_ = true;
  // Only the parameter controls are hidden; BuildDotCommand shows again the ones the next
  // selection needs.
  for (QWidget* w : std::initializer_list<QWidget*>{Label2, Edit1, RadioGroup1, Button4, Label3,
                                                    ComboBox1, Label6, ComboBox2})
    w->hide();
}

void DotCommandDialog::Form10OnSetupShow() {
  // Order matters here. building_ blocks the currentItemChanged handler while items are added and
  // expanded. lastOfLevel_ gets five slots, for levels 1 to 4 with slot 0 empty. The scale returns
  // to columns before BuildDotCommand computes presets.
  buildOnNextShow_ = false;
  // The help files follow the language at each setup, so a language change takes effect at the
  // next opening.
  if (Settings && Help) FollowLanguage(*Help, Settings->Language);
  building_ = true;
  lastOfLevel_.assign(5, nullptr);
  mouseMoves_ = 0;
  lastScale_ = kScaleColumns;
  RadioItems[kScaleColumns]->setChecked(true);
  Outline1->clear();
  for (const DotCommandEntry& entry : DotCommandOutline())
    AddDotCommandItem(entry.Level, DotCommandTag(entry), entry.German, entry.English);
  Label1->clear();
  // Expansion flags are applied by position. OutlineItems walks the tree in the order the entries
  // were added, so item i belongs to entry i while every entry has a level from 1 to 4.
  const auto entries = DotCommandOutline();
  const auto items = OutlineItems();
  for (std::size_t i = 0; i < items.size() && i < entries.size(); ++i)
    items[i]->setExpanded(entries[i].Expanded);
  building_ = false;
  BuildDotCommand();
}

void DotCommandDialog::AddDotCommandItem(std::uint8_t level, int tag, const char* german,
                                         const char* english) {
  // Levels outside 1 to 4 are ignored. A child goes under the last item added one level up, or to
  // the top when there is none. For example, levels 1, 2, 2, 3 give A with children B and C, and D
  // under C.
  if (level < 1 || level >= lastOfLevel_.size()) return;
  auto* item = level <= 1 || !lastOfLevel_[level - 1]
                   ? new QTreeWidgetItem(Outline1)
                   : new QTreeWidgetItem(lastOfLevel_[level - 1]);
  item->setText(0, CaptionText(Pick(german, english)));
  item->setData(0, kTagRole, tag);
  lastOfLevel_[level] = item;
}

std::vector<QTreeWidgetItem*> DotCommandDialog::OutlineItems() const {
  std::vector<QTreeWidgetItem*> items;
  for (QTreeWidgetItemIterator it(Outline1); *it; ++it) items.push_back(*it);
  return items;
}

int DotCommandDialog::SelectedCode() const {
  const QTreeWidgetItem* item = Outline1->currentItem();
  // Gives 0 without a current item. Category items give their code as well, which is
  // kFirstCategoryCode or above.
  return item ? TagCode(item->data(0, kTagRole).toInt()) : 0;
}

int DotCommandDialog::UnitsPerInch() const { return GetMeasureUnitsPerInch(selectedCommand_); }

void DotCommandDialog::BuildDotCommand() {
  const QTreeWidgetItem* item = Outline1->currentItem();
  if (!item) return;
  const int tag = item->data(0, kTagRole).toInt();
  const int code = TagCode(tag);
  selectedCommand_.clear();
  // Only codes below kFirstCategoryCode are commands. A category clears the help and, through the
  // flags below, hides the parameter controls.
  if (code >= kFirstCategoryCode) {
    Label1->clear();
  } else {
    std::string help;
    // The command is the bracketed text of the item's caption. A caption without one leaves
    // selectedCommand_ empty and shows the missing-help text.
    if (const auto command = BracketCommand(CaptionBytes(item->text(0)))) {
      selectedCommand_ = *command;
      std::int16_t number = 0;
      if (Help) LookUpDotCommandHelp(*Help, selectedCommand_, number, help);
    }
    if (help.empty())
      help = Pick("keine Hilfe-Information gefunden. Datei DotHelpG.txt wird ben\x94tigt",
                  "no help info found. Need file DotHelpE.txt");
    Label1->setText(CaptionText(help));
  }
  const bool command = code < kFirstCategoryCode;
  // Both flags come from the tag's class bits and are false for categories.
  // InsertSelectedDotCommand relies on them for its check and for the way it sends.
  needsParameter_ = command && (TagClass(tag) & kDotNeedsParameter) != 0;
  leadingString_ = command && (TagClass(tag) & kDotLeadingString) != 0;
  // A command without a unit of length has nothing to show in inches or centimetres.
  const bool measure = needsParameter_ && IsMeasureCommand(code) && UnitsPerInch() > 0;
  Edit1->setVisible(needsParameter_);
  Label2->setVisible(needsParameter_);
  RadioGroup1->setVisible(measure);
  Button4->setVisible(needsParameter_ && IsFileCommand(code));

  if (command && IsFontCommand(code)) {
    ShowFontChoice(code);
  } else if (command && IsCharacterCommand(code)) {
    ShowCharacterChoice();
  } else {
    ComboBox1->hide();
    Label3->hide();
  }
  // Code 59 is the only command with a shape list. Its parameter caption gives the size range
  // instead of "Value".
  if (command && code == 59) {
    ShowShapeChoice();
  } else {
    ComboBox2->hide();
    Label6->hide();
  }

  if (IsFileCommand(code))
    Label2->setText(CaptionText(Pick("Dateiname:", "Filename:")));
  else if (code == 59)
    Label2->setText(
        CaptionText(Pick("Gr\x94\xE1"
                         "e von 10 bis 100",
                         "Size from 10 to 100")));
  else if (IsFreeParameterCommand(code))
    Label2->setText("Parameter");
  else
    Label2->setText(CaptionText(Pick("Wert", "Value")));

  // A command from the editor keeps the editor's parameter.
  if (needsParameter_ && !showEditorCommand_ && Settings)
    Edit1->setText(CaptionText(DotCommandPreset(code, lastScale_, *Settings, UnitsPerInch())));
}

// MN_PREPARE_FONTS goes to the main window before ListFonts reads the font entries. No item is
// preselected unless an editor command is shown. In that case the item whose text before " = "
// equals the font name in the parameter is chosen, and the last match wins.
void DotCommandDialog::ShowFontChoice(int code) {
  if (MainWindow()) MainWindow()->Send(MN_PREPARE_FONTS, 0);
  ComboBox1->clear();
  if (ListFonts)
    for (const std::string& font : ListFonts()) ComboBox1->addItem(CaptionText(font));
  Label3->setText(CaptionText(Pick("W\x84hlen Sie eine Schrift aus:", "Select a Font:")));
  ComboBox1->setCurrentIndex(-1);
  if (showEditorCommand_) {
    const std::string name = FontNameOfParameter(code, CaptionBytes(Edit1->text()));
    for (int i = 0; i < ComboBox1->count() && !name.empty(); ++i) {
      const std::string font = CaptionBytes(ComboBox1->itemText(i));
      if (font.substr(0, font.find(" = ")) == name) ComboBox1->setCurrentIndex(i);
    }
  }
  Label3->show();
  ComboBox1->show();
}

// The list starts with a placeholder that has no kCharacterRole data. EL_REQUEST_UNUSED_CHARS asks
// the editor for characters, which arrive through AddUnusedCharacter; without answers the
// placeholder stays.
void DotCommandDialog::ShowCharacterChoice() {
  ComboBox1->clear();
  ComboBox1->addItem(CaptionText(Pick("starten Sie zuerst Dunmoor!", "run Dunmoor first!")));
  ComboBox1->setCurrentIndex(0);
  Label3->setText(CaptionText(Pick("W\x84hlen Sie ein bislang nicht benutztes Zeichen aus:",
                                   "Select an unused character:")));
  Label3->show();
  ComboBox1->show();
  if (Sender) Sender->SendCommand(EL_REQUEST_UNUSED_CHARS, 0);
}

void DotCommandDialog::ShowShapeChoice() {
  ComboBox2->clear();
  for (const BilingualText& shape : kShapes)
    ComboBox2->addItem(CaptionText(Pick(shape.German, shape.English)));
  // -1 leaves no shape chosen, so InsertSelectedDotCommand adds none unless the user picks one.
  ComboBox2->setCurrentIndex(-1);
  Label6->setText(CaptionText(Pick("W\x84hlen Sie eine Form aus:", "Select a shape:")));
  Label6->show();
  ComboBox2->show();
}

void DotCommandDialog::AddUnusedCharacter(std::uint8_t character) {
  // Answers that arrive after the selection has left a character command are dropped.
  if (!IsCharacterCommand(SelectedCode())) return;
  // The first answer replaces the placeholder.
  if (ComboBox1->count() > 0 && !ComboBox1->itemData(0, kCharacterRole).isValid())
    ComboBox1->clear();
  const std::string shown = ToDisplayText(std::string(1, static_cast<char>(character)));
  // Shown as "#" + the byte's number + ": " + its display text; for example, byte 200 gives "#200:
  // " followed by ToDisplayText of that byte. The byte itself is kept under kCharacterRole.
  ComboBox1->addItem(CaptionText("#" + std::to_string(character) + ": " + shown));
  ComboBox1->setItemData(ComboBox1->count() - 1, static_cast<int>(character), kCharacterRole);
  // The first real character becomes current when nothing is.
  if (ComboBox1->currentIndex() < 0) ComboBox1->setCurrentIndex(0);
}

void DotCommandDialog::ComboBox1OnItemSelect(int index) {
  // Packs four bytes, lowest first: 'S', 'F', the item's first character and the prefix. For
  // example, an item starting with a letter and then '&' sends 'S' | 'F' << 8 | letter << 16 | '&'
  // << 24. mouseMoves_ then restarts, so the next few moves do not close the sample.
  if (!IsFontCommand(SelectedCode()) || index < 0) return;
  const std::string font = CaptionBytes(ComboBox1->itemText(index));
  const char letter = font.empty() ? 0 : font[0];
  const char second = font.size() > 1 ? font[1] : 0;
  // The fourth byte is the font name's prefix; a blank after a one-letter name is none.
  const char prefix = second == '"' || second == '&' || second == '\'' ? second : 0;
  const auto byte = [](char c, int shift) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << shift;
  };
  const auto packed =
      static_cast<std::int32_t>(byte('S', 0) | byte('F', 8) | byte(letter, 16) | byte(prefix, 24));
  if (Sender) Sender->PostToMainWindow(EL_FONT_SAMPLE, packed);
  mouseMoves_ = 0;
}

void DotCommandDialog::RadioGroup1OnClick(int index) {
  // Converts the current parameter from lastScale_ to the clicked scale before remembering it, so
  // each conversion starts from the value on screen. An empty parameter keeps its empty text, but
  // the scale still changes.
  if (index == lastScale_) return;
  const std::string parameter = CaptionBytes(Edit1->text());
  if (!parameter.empty())
    Edit1->setText(CaptionText(ConvertDotScale(parameter, lastScale_, index, UnitsPerInch())));
  lastScale_ = index;
}

void DotCommandDialog::SelectItem(QTreeWidgetItem* item) {
  // Every ancestor is expanded first, so the found item is visible when it becomes current.
  for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
  Outline1->setCurrentItem(item);
  Outline1->scrollToItem(item);
}

void DotCommandDialog::Edit2OnChange() {
  // FindDotCommandItem searches every caption in display order, collapsed branches included, and
  // no match leaves the current item alone. Selecting an item fires currentItemChanged and so runs
  // BuildDotCommand.
  if (buildOnNextShow_) return;  // the outline is built at the show
  const auto items = OutlineItems();
  std::vector<std::string> texts;
  texts.reserve(items.size());
  for (const QTreeWidgetItem* item : items) texts.push_back(CaptionBytes(item->text(0)));
  if (const auto found = FindDotCommandItem(texts, CaptionBytes(Edit2->text())))
    SelectItem(items[*found]);
}

void DotCommandDialog::ShowCommandFromEditor(const std::string& received) {
  // Order matters: showEditorCommand_ and Edit1 are set before the search. BuildDotCommand,
  // reached through currentItemChanged, then keeps the editor's parameter instead of the preset,
  // and ShowFontChoice can preselect the font. When Edit2 already holds the command, setText would
  // emit no textChanged, hence the direct call.
  const EditorDotCommand split = SplitEditorCommand(received);
  showEditorCommand_ = true;
  Edit1->setText(CaptionText(split.Parameter));
  const QTreeWidgetItem* before = Outline1->currentItem();
  if (Edit2->text() == CaptionText(split.Command))
    Edit2OnChange();
  else
    Edit2->setText(CaptionText(split.Command));
  // The same command again: its choices still have to follow the new parameter.
  if (Outline1->currentItem() == before) BuildDotCommand();
}

void DotCommandDialog::Button2OnClick() {
  QTreeWidgetItem* item = Outline1->currentItem();
  if (!item) return;
  // A category has its own topic; a command its help number; else the nearest item above
  // that has one.
  const auto topicOf = [this](QTreeWidgetItem* it) -> int {
    const int code = TagCode(it->data(0, kTagRole).toInt());
    if (code >= kFirstCategoryCode) return DotCommandHelpTopic(code);
    const auto command = BracketCommand(CaptionBytes(it->text(0)));
    std::int16_t number = 0;
    std::string text;
    if (command && Help) LookUpDotCommandHelp(*Help, *command, number, text);
    return number;
  };
  int topic = topicOf(item);
  for (QTreeWidgetItem* above = Outline1->itemAbove(item); (topic == 0 || topic == 9999) && above;
       above = Outline1->itemAbove(above))
    topic = topicOf(above);
  if (topic != 0 && topic != 9999 && ShowHelpTopic) ShowHelpTopic(topic);
}

void DotCommandDialog::Button4OnClick() {
  // The filter list is the row's own description and mask pairs, or one pair per
  // kGraphicsExtensions entry for a row without masks, and always ends with all files.
  // Descriptions is indexed by mask position, so a row needs one description per mask. ChooseFile,
  // when set, replaces the desktop dialog, which starts in the current document's folder.
  const FileDialogRow* row = FileDialogFor(SelectedCode());
  if (!row) return;
  DotFileRequest request;
  request.Title = Pick(row->Title.German, row->Title.English);
  std::vector<std::string> filters;
  for (std::size_t i = 0; i < row->Masks.size(); ++i)
    filters.push_back(Pick(row->Descriptions[i].German, row->Descriptions[i].English) + "|" +
                      row->Masks[i]);
  if (row->Masks.empty())
    for (const char* ext : kGraphicsExtensions)
      filters.push_back(Pick("Grafik ", "graphics ") + ext + "|*." + ext);
  filters.push_back(Pick("alle Dateien", "all files") + "|*.*");
  for (const std::string& f : filters) request.Filter += (request.Filter.empty() ? "" : "|") + f;
  request.DefaultExtension = row->DefaultExtension;
  std::string chosen;
  if (ChooseFile) {
    chosen = ChooseFile(request);
  } else {
    const QString start =
        CurrentDocument ? CaptionText(ExtractDirectoryPart(CurrentDocument())) : QString();
    chosen = NameFromSystem(QFileDialog::getOpenFileName(this, CaptionText(request.Title), start,
                                                         QtFilter(request.Filter))
                                .toStdString());
  }
  // An empty result, as from a cancelled dialog, leaves Edit1 unchanged.
  if (!chosen.empty()) AcceptChosenFile(chosen);
}

void DotCommandDialog::AcceptChosenFile(const std::string& path) {
  // A path without a directory, a file in the document's folder and a file in a listed search
  // directory all go into Edit1 by name alone. Otherwise the user may add the directory to the
  // list. If they decline, or the longer list would exceed the field's capacity, the full path
  // goes in.
  const std::string directory = ExtractDirectoryPart(path);
  const std::string name = ExtractFileNamePart(path);
  const std::string document = CurrentDocument ? CurrentDocument() : std::string();
  const std::string list = Settings ? Settings->SearchDirectories.Str() : std::string();
  const bool inDocumentFolder =
      !document.empty() &&
      MakeUpperCase(WithoutTrailingSeparator(ExtractDirectoryPart(document))) ==
          MakeUpperCase(WithoutTrailingSeparator(directory));
  if (directory.empty() || inDocumentFolder || ListedDirectory(list, directory)) {
    Edit1->setText(CaptionText(name));
    return;
  }
  const std::string question =
      Pick("Wollen Sie das Verzeichnis ", "Do you want to add the directory ") + directory +
      Pick(" in die Liste der Verzeichnisse aufnehmen, wo Dateien gesucht werden?",
           " to the list of directories where files are located in?");
  if (!Boxes ||
      Boxes->AskMessageBox(question, kBoxConfirmation, BoxButtons::YesNo) != BoxAnswer::kYes) {
    Edit1->setText(CaptionText(path));
    return;
  }
  std::string extended = list;
  // A separator is added only when missing. For example, "X" becomes "X;" before the new
  // directory, while "X;" stays as it is.
  if (!extended.empty() && extended.back() != ';') extended += ';';
  // The list is read as a Windows-side text: a folder the disk named with a "\\" goes there as
  // its disk name.
  extended += platform::windows_side_name(directory);
  if (!Settings || extended.size() > Settings->SearchDirectories.Capacity) {
    Inform(
        "Verzeichnis-Namen d\x81rfen nicht 255 Zeichen \x81"
        "berschreiten.",
        "String where direcories are stored exceeds maximum length of 255 chars.", kBoxError);
    Edit1->setText(CaptionText(path));
    return;
  }
  // On success the list holds the new directory, and Edit1 holds only the name, since the file is
  // now found through the list.
  Settings->SearchDirectories.Assign(extended);
  Edit1->setText(CaptionText(name));
}

void DotCommandDialog::InsertSelectedDotCommand() {
  // All checks come before any sending. A command must be selected, and when needsParameter_ is
  // set Edit1 must hold text; a hidden Edit1 counts as no parameter.
  const int code = SelectedCode();
  if (code == 0 || code >= kFirstCategoryCode) {
    Inform("W\x84hlen Sie zuerst eine Funktion aus", "Choose a function first", kBoxInformation);
    return;
  }
  const std::string parameter = Edit1->isHidden() ? "" : CaptionBytes(Edit1->text());
  if (needsParameter_ && parameter.empty()) {
    Inform("Dieser Punktbefehl verlangt einen Parameter.", "This dot command requires a parameter.",
           kBoxInformation);
    return;
  }
  std::this_thread::sleep_for(InsertPause);
  // Without an editor window nothing of the command goes out.
  if (!Sender || !Sender->SendCommand(EL_DIALOG_DONE, 0)) {
    ReportNoEditorWindow();
    return;
  }
  DotCommandChoice choice;
  // The combo counts only when it is visible and an item is chosen. A character command takes the
  // stored byte, which the placeholder lacks; a font command takes the item text.
  if (!ComboBox1->isHidden() && ComboBox1->currentIndex() >= 0) {
    const QVariant character = ComboBox1->currentData(kCharacterRole);
    if (IsCharacterCommand(code) && character.isValid())
      choice.Character = static_cast<char>(character.toInt());
    if (IsFontCommand(code)) choice.FontItem = CaptionBytes(ComboBox1->currentText());
  }
  // The shape number is the list position plus one; for example, the third shape gives 3.
  if (code == 59 && ComboBox2->currentIndex() >= 0) choice.Shape = ComboBox2->currentIndex() + 1;
  const std::string text = ComposeDotCommand(code, selectedCommand_, choice);
  // Leading-string commands go to the editor as its header. All others are inserted with
  // openedByEditor_ as the request flag.
  const bool sent = leadingString_ ? Sender->SendHeaderText(text, parameter)
                                   : Sender->InsertText(text, parameter, openedByEditor_);
  if (!sent) {
    ReportNoEditorWindow();
    return;
  }
  // These follow-ups run only after a successful send. Heading commands add EL_INSERT_COMMAND_5,
  // and a command with a non-empty prompt sends that prompt to be shown marked;
  // DotCommandPrompt(code, true) serves as the German text.
  if (IsHeadingCommand(code)) Sender->SendCommand(EL_INSERT_COMMAND_5, 0);
  if (*DotCommandPrompt(code, false))
    Sender->SendMarkedText(Pick(DotCommandPrompt(code, true), DotCommandPrompt(code, false)));
  // Only an insertion requested by the editor closes the dialog; leading-string commands keep it
  // open.
  if (!leadingString_ && openedByEditor_) close();
}

void DotCommandDialog::mouseMoveEvent(QMouseEvent* event) {
  // Any mouse move ends the editor-command mode, so later selections load presets again. While the
  // font sample is visible, the eleventh counted move closes it and the count restarts.
  showEditorCommand_ = false;
  if (FontSampleVisible && FontSampleVisible() && ++mouseMoves_ > 10) {
    mouseMoves_ = 0;
    if (CloseFontSample) CloseFontSample();
  }
  SecondaryForm::mouseMoveEvent(event);
}

bool DotCommandDialog::eventFilter(QObject* watched, QEvent* event) {
  // Moves over the outline viewport and Edit2 reach this filter rather than mouseMoveEvent. They
  // clear the editor mode but do not count toward closing the font sample, and the event is passed
  // on unchanged.
  if (event->type() == QEvent::MouseMove) showEditorCommand_ = false;
  return SecondaryForm::eventFilter(watched, event);
}

}  // namespace tavrel
