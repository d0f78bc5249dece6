/*
 * Builds a tabbed settings dialog of eight pages and moves values between a TSettingsRecord and
 * its controls through one table of rows, each row able either to show a field in its control or
 * to read it back. On the first show after each arming, the lists are filled and every row shows
 * its field, and a 300 ms timer starts. Closing, through either close or done, stops the timer and
 * reads every control back into the record. While open, the timer updates measure tooltips on the
 * Layout page and, every fourth tick while a preview is open, reads the controls and asks the main
 * window to redraw when the settings differ from the preview's start settings. The flag
 * beingFilled_ keeps handlers quiet while controls are being filled, and reading_ stops a read
 * from starting inside another.
 */
#include "formatter/windows/settings_notebook.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFont>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPalette>
#include <QShowEvent>
#include <QStyle>
#include <QTabBar>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "formatter/common/file_services.h"
#include "formatter/common/font_numbers.h"
#include "formatter/common/messages.h"
#include "formatter/windows/directory_chooser.h"
#include "formatter/windows/form_captions.h"
#include "platform/printers.h"
#include "platform/process.h"

namespace tavrel {

// Each entry pairs a list caption with a pattern file name. FillLists loads them in this order
// into ComboBox2 and texFiles_, and the stored TexDownloadLanguage is an index into this order, so
// reordering the entries changes what stored records mean.
const SettingsNotebook::TexLanguage SettingsNotebook::kTexLanguages[11] = {
    {"US-english", "ushyph.tex"}, {"UK-english", "ukhyph.tex"}, {"catalan", "cahyph.tex"},
    {"spanish", "eshyph.tex"},    {"portuguese", "pthyph.tex"}, {"french", "fhyph.tex"},
    {"italian", "ithyph.tex"},    {"danish", "dkhyph.tex"},     {"dutch", "nehyph1.tex"},
    {"polish", "pohyph.tex"},     {"latin", "lahyph.tex"},
};

namespace {

// Base of the address ComboBox2Select opens: the file name is percent-encoded and appended after
// "/search?q=".
constexpr const char* kSearchServer = "https://duckduckgo.com";
// Longest template name kept when typed into ComboBox3: both the record and the list item get only
// the first 25 characters.
constexpr int kTemplateNameLength = 25;
// The least width of a text field or list, in average characters of the window's font.
constexpr int kFieldCharacters = 28;

// Returns the same pointer, so creating, naming and assigning a control fit in one expression. The
// names are what findChildren and the object names of the dialog expose.
template <typename T>
T* Named(T* object, const char* name) {
  object->setObjectName(name);
  return object;
}

QLabel* AddLabel(QWidget* page, const char* name, const char* caption) {
  return Named(new QLabel(caption, page), name);
}

QCheckBox* AddCheck(QWidget* page, const char* name, const char* caption) {
  return Named(new QCheckBox(caption, page), name);
}

// The range set here also clamps what MoveNumber shows: a stored value outside it is shown
// clamped, and the clamped value is what a later read stores.
QSpinBox* AddSpin(QWidget* page, const char* name, int low, int high) {
  auto* spin = Named(new QSpinBox(page), name);
  spin->setRange(low, high);
  return spin;
}

// QLineEdit truncates text longer than maxLength on setText, so a longer stored text is shown cut
// and stored back cut on the next read.
QLineEdit* AddEdit(QWidget* page, const char* name, int maxLength) {
  auto* edit = Named(new QLineEdit(page), name);
  edit->setMaxLength(maxLength);
  return edit;
}

// A group of radio buttons that acts as one control with an item index.
QGroupBox* AddRadioGroup(QWidget* page, const char* name, const char* caption,
                         std::initializer_list<QString> items) {
  auto* group = Named(new QGroupBox(caption, page), name);
  group->setProperty("controlClass", "TRadioGroup");
  auto* layout = new QVBoxLayout(group);
  for (const QString& item : items) layout->addWidget(new QRadioButton(item, group));
  return group;
}

// Only direct children count, in creation order, and that order is the item index RadioIndex and
// SetRadioIndex use.
QList<QRadioButton*> ItemsOf(QGroupBox* group) {
  return group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
}

// Returns the first checked item, or -1 when none is checked, as in an empty group or one that
// showed a value it has no item for.
int RadioIndex(QGroupBox* group) {
  const QList<QRadioButton*> items = ItemsOf(group);
  for (int i = 0; i < items.size(); ++i)
    if (items[i]->isChecked()) return i;
  return -1;
}

// Auto-exclusive buttons cannot be unchecked one by one; -1 (or an index beyond the items)
// leaves none checked.
void CheckOnly(const QList<QRadioButton*>& items, int index) {
  // Switching auto-exclusivity off around each setChecked lets a button really become unchecked.
  // Example: index 2 in a two-item group checks neither item.
  for (int i = 0; i < items.size(); ++i) {
    items[i]->setAutoExclusive(false);
    items[i]->setChecked(i == index);
    items[i]->setAutoExclusive(true);
  }
}

void SetRadioIndex(QGroupBox* group, int index) { CheckOnly(ItemsOf(group), index); }

// Any nonzero byte shows as checked, but a read writes only 0 or 1, so a stored 2 comes back as 1
// after the dialog has been open.
void MoveByte(BookDirection d, QCheckBox* box, std::uint8_t& field) {
  if (d == BookDirection::kSet)
    box->setChecked(field != 0);
  else
    field = box->isChecked() ? 1 : 0;
}

// Control: a spin edit or a slider.
template <typename Control, typename Field>
void MoveNumber(BookDirection d, Control* control, Field& field) {
  // The read casts the control's int to the field's type; the control's range limits which values
  // can arrive there.
  if (d == BookDirection::kSet)
    control->setValue(static_cast<int>(field));
  else
    field = static_cast<Field>(control->value());
}

template <std::size_t N>
void MoveText(BookDirection d, QLineEdit* edit, ShortString<N>& field) {
  if (d == BookDirection::kSet)
    edit->setText(CaptionText(field.Str()));
  else
    field.Assign(CaptionBytes(edit->text()));
}

template <typename Field>
void MoveRadio(BookDirection d, QGroupBox* group, Field& field) {
  if (d == BookDirection::kSet)
    SetRadioIndex(group, static_cast<int>(field));
  else if (const int i = RadioIndex(group); i >= 0)
    field = static_cast<Field>(i);
}

}  // namespace

// Codes 0 to 26 are shown as a caret and a letter (1 gives "^A", 13 gives "^M", 0 gives "^@"); any
// other code is shown as its own single character.
std::string ControlCharToText(std::uint8_t code) {
  if (code <= 26) return std::string{'^', static_cast<char>(code + 64)};
  return std::string(1, static_cast<char>(code));
}

// Empty text keeps the current code. A caret form keeps the low five bits of its second character:
// "^M" is 77 & 31 = 13, and "^m" is also 13. Otherwise the first byte is used and the rest
// ignored, so "AB" gives 65 and a lone "^" gives 94.
std::uint8_t TextToControlChar(const std::string& text, std::uint8_t current) {
  if (text.empty()) return current;
  if (text.size() >= 2 && text[0] == '^') return static_cast<std::uint8_t>(text[1]) & 31;
  return static_cast<std::uint8_t>(text[0]);
}

// The stored link text uses byte 0xB0 for a blank: each one is shown as a space, so a real 0xB0 in
// the record also shows as a space.
std::string DecodeFootnoteLinkBlanks(std::string text) {
  std::replace(text.begin(), text.end(), '\xB0', ' ');
  return text;
}

// The reverse of DecodeFootnoteLinkBlanks: every space typed is stored as 0xB0.
std::string EncodeFootnoteLinkBlanks(std::string text) {
  std::replace(text.begin(), text.end(), ' ', '\xB0');
  return text;
}

// Pages are built in a fixed order, and that order gives each tab its index. kPageFormat,
// kPageLayout and the helpButtons_ slots all depend on those indexes.
SettingsNotebook::SettingsNotebook(TSettingsRecord* settings, MainNotifier* mainWindow,
                                   QWidget* parent)
    : SecondaryForm("Form2", mainWindow, parent), settings_(settings) {
  setWindowTitle("Settings and default values");
  TabbedNotebook1 = Named(new QTabWidget(this), "TabbedNotebook1");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(TabbedNotebook1);
  BuildProgramPage();
  BuildFormatPage();
  BuildPrintPage();
  BuildHyphenationPage();
  BuildLayoutPage();
  BuildNotesPage();
  BuildIndexPage();
  BuildPdfPage();
  // Every tab in sight (no arrows hiding the last ones), and fields wide enough to read a
  // file name: a long German label then goes above its field instead of squeezing it.
  TabbedNotebook1->tabBar()->setUsesScrollButtons(false);
  // Example: an average character 7 pixels wide gives a minimum of 7 × 28 = 196 pixels.
  const int fieldWidth = fontMetrics().averageCharWidth() * kFieldCharacters;
  // Line edits inside spin boxes and combo boxes are those widgets' own editors and are skipped
  // here; the combo boxes themselves get the width in the next loop.
  for (QLineEdit* edit : findChildren<QLineEdit*>())
    if (!qobject_cast<QAbstractSpinBox*>(edit->parent()) &&
        !qobject_cast<QComboBox*>(edit->parent()))
      edit->setMinimumWidth(fieldWidth);
  for (QComboBox* box : findChildren<QComboBox*>()) box->setMinimumWidth(fieldWidth);

  // The timer is started in showEvent and stopped in Form2OnClose, so it runs only while the book
  // is open.
  Timer1 = Named(new QTimer(this), "Timer1");
  Timer1->setInterval(300);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1OnTimer(); });
  // Entering the Format page asks the main window to prepare its fonts first, then redraws both
  // font sample buttons from their fields.
  connect(TabbedNotebook1, &QTabWidget::currentChanged, this, [this](int page) {
    if (page != kPageFormat) return;
    if (MainWindow()) MainWindow()->Send(MN_PREPARE_FONTS, 0);
    ShowFontSample(Button1, Edit4);
    ShowFontSample(Button3, Edit6);
  });
}

// The page's vertical layout holds the head row as item 0 and the form as item 1; FormOf depends
// on that order. The help button calls ShowHelpTopic with the page's topic, and only when that
// hook is set.
QWidget* SettingsNotebook::AddPage(const char* caption, const char* titleName, const char* title,
                                   const char* helpButton, int helpTopic) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* head = new QHBoxLayout;
  head->addWidget(AddLabel(page, titleName, title), 1);
  auto* help = Named(new QPushButton("?", page), helpButton);
  head->addWidget(help);
  layout->addLayout(head);
  // German captions are long: a label that does not fit goes above its field.
  auto* form = new QFormLayout;
  form->setRowWrapPolicy(QFormLayout::WrapLongRows);
  layout->addLayout(form);
  layout->addStretch(1);
  connect(help, &QPushButton::clicked, this, [this, helpTopic] {
    if (ShowHelpTopic) ShowHelpTopic(helpTopic);
  });
  // count() before addTab is the index the new tab will get, so each help button is stored under
  // its own page.
  helpButtons_[TabbedNotebook1->count()] = help;
  TabbedNotebook1->addTab(page, caption);
  return page;
}

namespace {
// Assumes the page was made by AddPage: the static casts take item 1 of the page's vertical layout
// to be the form. A page built another way, or a changed order in AddPage, breaks every AddRow.
QFormLayout* FormOf(QWidget* page) {
  return static_cast<QFormLayout*>(static_cast<QVBoxLayout*>(page->layout())->itemAt(1)->layout());
}
void AddRow(QWidget* page, QWidget* label, QWidget* field) { FormOf(page)->addRow(label, field); }
void AddRow(QWidget* page, QWidget* field) { FormOf(page)->addRow(field); }
// The field stretches and the button keeps its size; zero margins keep the combined row lined up
// with plain rows.
QWidget* WithButton(QWidget* page, QWidget* field, QWidget* button) {
  auto* box = new QWidget(page);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(field, 1);
  row->addWidget(button);
  return box;
}
}  // namespace

void SettingsNotebook::BuildProgramPage() {
  QWidget* p = AddPage("Program", "Title_Program", "file names, languages, technical settings",
                       "Button2", 12);
  Edit2 = AddEdit(p, "Edit2", 200);
  SpeedButton2 = Named(new QToolButton(p), "SpeedButton2");
  SpeedButton2->setText("...");
  AddRow(p, AddLabel(p, "Label4", "full filename of the editor"),
         WithButton(p, Edit2, SpeedButton2));
  Edit5 = AddEdit(p, "Edit5", 199);
  SpeedButton1 = Named(new QToolButton(p), "SpeedButton1");
  SpeedButton1->setText("...");
  AddRow(p, AddLabel(p, "Label63", "full filename of the Skeldon command line program"),
         WithButton(p, Edit5, SpeedButton1));
  Edit3 = AddEdit(p, "Edit3", 255);
  SpeedButton3 = Named(new QToolButton(p), "SpeedButton3");
  SpeedButton3->setText("+");
  AddRow(p, AddLabel(p, "Label32", "search directories for files (e.g. pictures)"),
         WithButton(p, Edit3, SpeedButton3));
  // The item index is the Language field, and elsewhere in this file 1 is treated as German.
  RadioGroup1 = AddRadioGroup(p, "RadioGroup1", "program language", {"English", "German"});
  AddRow(p, RadioGroup1);
  CheckBox13 = AddCheck(p, "CheckBox13", "auto correct file extension");
  CheckBox12 = AddCheck(p, "CheckBox12", "open text editor after make");
  CheckBox17 = AddCheck(p, "CheckBox17", "auto save editor");
  CheckBox11 = AddCheck(p, "CheckBox11", "DOS Program");
  CheckBox21 =
      AddCheck(p, "CheckBox21", "doubleclick into editor switches between WS and FMT file");
  for (QWidget* w : {CheckBox13, CheckBox12, CheckBox17, CheckBox11, CheckBox21}) AddRow(p, w);
  auto* programmers = Named(new QGroupBox("programmers only", p), "GroupBox10");
  Button4 = Named(new QPushButton("show component names", programmers), "Button4");
  (new QVBoxLayout(programmers))->addWidget(Button4);
  AddRow(p, programmers);

  // Each edit recolours the field at once, by whether the named program or file is found.
  connect(Edit2, &QLineEdit::textChanged, this, [this] { CheckeDateiname(Edit2); });
  connect(Edit5, &QLineEdit::textChanged, this, [this] { CheckeDateiname(Edit5); });
  connect(SpeedButton2, &QToolButton::clicked, this, [this] { SucheDateiname(Edit2, "*.EXE"); });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { SucheDateiname(Edit5, "*.EXE"); });
  connect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3OnClick(); });
  // clicked fires only for user clicks, not for the programmatic checks made while filling.
  for (QRadioButton* item : ItemsOf(RadioGroup1))
    connect(item, &QRadioButton::clicked, this, [this] { RadioGroup1OnClick(); });
  // Unlike most settings, these two check boxes write the record as soon as they are clicked
  // instead of waiting for the read on close; the first also asks the main window to update its
  // caption.
  connect(CheckBox13, &QCheckBox::clicked, this, [this](bool on) {
    settings_->AutoCorrectExtension = on ? 1 : 0;
    if (MainWindow()) MainWindow()->Post(MN_UPDATE_CAPTION, 0);
  });
  connect(CheckBox12, &QCheckBox::clicked, this,
          [this](bool on) { settings_->OpenEditorAfterMake = on ? 1 : 0; });
  connect(Button4, &QPushButton::clicked, this, [this] {
    if (MainWindow()) MainWindow()->Post(MN_WRITE_LANGUAGE_TEMPLATE, 0);
  });
}

void SettingsNotebook::BuildFormatPage() {
  QWidget* p = AddPage("Format", "Title_Format", "settings concerning formatting", "Button5", 13);
  CheckBox6 =
      AddCheck(p, "CheckBox6", "change hard spaces to soft spaces at the beginning of a line");
  AddRow(p, CheckBox6);
  SpinEdit11 = AddSpin(p, "SpinEdit11", -2, 4);
  AddRow(p, AddLabel(p, "Label36", "reduction of word spaces in justified text"), SpinEdit11);
  AddRow(p, AddLabel(p, "Label37", ".GU"));
  SpinEdit12 = AddSpin(p, "SpinEdit12", 20, 120);
  AddRow(p, AddLabel(p, "Label44", "stretch factor of tabulator jumps"), SpinEdit12);
  AddRow(p, AddLabel(p, "Label38", ".TS"));
  auto* fonts = Named(new QGroupBox("default fonts", p), "GroupBox7");
  auto* fontForm = new QFormLayout(fonts);
  // Two characters hold a font's letters, which the Font row turns into a font number.
  Edit4 = AddEdit(fonts, "Edit4", 2);
  Button1 = Named(new QPushButton(fonts), "Button1");
  fontForm->addRow(AddLabel(fonts, "Label42", ".SF"), WithButton(fonts, Edit4, Button1));
  Edit6 = AddEdit(fonts, "Edit6", 2);
  Button3 = Named(new QPushButton(fonts), "Button3");
  fontForm->addRow(AddLabel(fonts, "Label43", "alternate"), WithButton(fonts, Edit6, Button3));
  AddRow(p, fonts);
  CheckBox16 = AddCheck(p, "CheckBox16", "all .LH line height values refer to default normal font");
  AddRow(p, CheckBox16);
  SpinEdit18 = AddSpin(p, "SpinEdit18", 5, 24);
  AddRow(p, AddLabel(p, "Label64", "default line height (.LH8 = typewriter \"single\")"),
         SpinEdit18);
  AddRow(p, AddLabel(p, "Label65", ".LH"));
  // The sample buttons follow each change of the font letters.
  connect(Edit4, &QLineEdit::textChanged, this, [this] { ShowFontSample(Button1, Edit4); });
  connect(Edit6, &QLineEdit::textChanged, this, [this] { ShowFontSample(Button3, Edit6); });
}

void SettingsNotebook::BuildPrintPage() {
  QWidget* p = AddPage("Print", "Title_Print", "preview and print", "Button11", 14);
  auto* job = Named(new QGroupBox("concerning printing", p), "GroupBox5");
  auto* jobLayout = new QGridLayout(job);
  // Range 0 to 6 is the PrintThreadPriority value the Number row moves.
  TrackBar1 = Named(new QSlider(Qt::Horizontal, job), "TrackBar1");
  TrackBar1->setRange(0, 6);
  // 6 is the highest priority and stands under "high" on the left.
  TrackBar1->setInvertedAppearance(true);
  jobLayout->addWidget(AddLabel(job, "Label35", "print job priority"), 0, 0, 1, 3);
  jobLayout->addWidget(AddLabel(job, "Label33", "high"), 1, 0);
  jobLayout->addWidget(TrackBar1, 1, 1);
  jobLayout->addWidget(AddLabel(job, "Label34", "low"), 1, 2);
  AddRow(p, job);
  auto* preview = Named(new QGroupBox("concerning preview", p), "GroupBox6");
  CheckBox5 = AddCheck(preview, "CheckBox5", "separate positioning of each character");
  (new QVBoxLayout(preview))->addWidget(CheckBox5);
  AddRow(p, preview);
  ComboBox1 = Named(new QComboBox(p), "ComboBox1");
  ComboBox1->setEditable(true);
  // activated fires only for a choice from the list, and passes its index to SelectPrinter when
  // that hook is set.
  connect(ComboBox1, &QComboBox::activated, this, [this](int i) {
    if (SelectPrinter) SelectPrinter(i);
  });
  AddRow(p, AddLabel(p, "Label53", "Printer to which formatting refers to"), ComboBox1);
  CheckBox15 = AddCheck(p, "CheckBox15", "allow printing unformatted WS files");
  AddRow(p, CheckBox15);
  auto* graphics = Named(new QGroupBox("concerning graphics", p), "GroupBox13");
  auto* graphicsLayout = new QHBoxLayout(graphics);
  graphicsLayout->addWidget(AddLabel(graphics, "Label70", "resolution for metafile ->"));
  // Created with no items; showEvent adds one button per kMetafileDpis entry on each first show.
  RadioGroup5 = AddRadioGroup(graphics, "RadioGroup5", "Bitmap conversion", {});
  graphicsLayout->addWidget(RadioGroup5);
  AddRow(p, graphics);
}

void SettingsNotebook::BuildHyphenationPage() {
  QWidget* p =
      AddPage("Hyphenation", "Title_Hyphenation", "choose the hyphenation method", "Button6", 15);
  // The four hyphenation buttons share the page as parent, so they are exclusive among themselves;
  // the HyphenationButtons row maps them to mode values.
  RadioButton1 = Named(new QRadioButton("no hyphenation", p), "RadioButton1");
  RadioButton2 = Named(new QRadioButton("manual hyphenation", p), "RadioButton2");
  AddRow(p, RadioButton1);
  AddRow(p, RadioButton2);
  RadioButton3 = Named(new QRadioButton("internal german hyphenation", p), "RadioButton3");
  AddRow(p, RadioButton3);
  GroupBox1 = Named(new QGroupBox("internal german", p), "GroupBox1");
  auto* german = new QFormLayout(GroupBox1);
  CheckBox1 = AddCheck(GroupBox1, "CheckBox1", "ask when in doubt");
  CheckBox2 = AddCheck(GroupBox1, "CheckBox2", "learn the answers");
  CheckBox3 = AddCheck(GroupBox1, "CheckBox3", "ancient Greek");
  german->addRow(CheckBox1);
  german->addRow(CheckBox2);
  german->addRow(CheckBox3);
  SpinEdit1 = AddSpin(GroupBox1, "SpinEdit1", 1, 7);
  german->addRow(AddLabel(GroupBox1, "Label1", "minimal rating"), SpinEdit1);
  AddRow(p, GroupBox1);
  RadioButton4 = Named(new QRadioButton("external TeX file", p), "RadioButton4");
  AddRow(p, RadioButton4);
  GroupBox2 = Named(new QGroupBox("external tex file", p), "GroupBox2");
  auto* tex = new QFormLayout(GroupBox2);
  Edit1 = AddEdit(GroupBox2, "Edit1", 200);
  tex->addRow(AddLabel(GroupBox2, "Label2", "Tex hyphenation filename"), Edit1);
  ComboBox2 = Named(new QComboBox(GroupBox2), "ComboBox2");
  tex->addRow(AddLabel(GroupBox2, "Label41", "Select language for loading from Internet"),
              ComboBox2);
  AddRow(p, GroupBox2);
  SpinEdit2 = AddSpin(p, "SpinEdit2", 2, 9);
  AddRow(p, AddLabel(p, "Label3", "minimum of not hyphenated chars"), SpinEdit2);
  CheckBox4 = AddCheck(p, "CheckBox4", "do not separate areas with capital letters");
  AddRow(p, CheckBox4);

  // toggled also fires for programmatic changes, so the two groups follow the buttons while the
  // record is being shown as well.
  for (QRadioButton* r : {RadioButton1, RadioButton2, RadioButton3, RadioButton4})
    connect(r, &QRadioButton::toggled, this, [this] { EnableHyphenationGroups(); });
  // Only a choice made by the user from the list starts the download hint; ComboBox2Select also
  // ignores it while filling.
  connect(ComboBox2, &QComboBox::activated, this, [this](int i) { ComboBox2Select(i); });
}

void SettingsNotebook::BuildLayoutPage() {
  QWidget* p =
      AddPage("Layout", "Title_Layout", "page layout (dot command defaults)", "Button7", 16);
  ComboBox3 = Named(new QComboBox(p), "ComboBox3");
  ComboBox3->setEditable(true);
  // With NoInsert, typed text does not add a new item; the handler below renames the current
  // template instead.
  ComboBox3->setInsertPolicy(QComboBox::NoInsert);
  AddRow(p, AddLabel(p, "Label61", "Page Template"), ComboBox3);
  SpinEdit8 = AddSpin(p, "SpinEdit8", 0, 200);
  AddRow(p, AddLabel(p, "Label25", "page length .PL"), SpinEdit8);
  auto* printable = Named(new QGroupBox("printable area", p), "GroupBox3");
  auto* printableForm = new QFormLayout(printable);
  SpinEdit4 = AddSpin(printable, "SpinEdit4", 0, 255);
  printableForm->addRow(AddLabel(printable, "Label8", "top | margin .MT"), SpinEdit4);
  SpinEdit5 = AddSpin(printable, "SpinEdit5", 0, 255);
  printableForm->addRow(AddLabel(printable, "Label9", "bottom | margin .MB"), SpinEdit5);
  SpinEdit6 = AddSpin(printable, "SpinEdit6", 0, 255);
  printableForm->addRow(AddLabel(printable, "Label11", "left margin .PO"), SpinEdit6);
  AddRow(p, printable);
  auto* text = Named(new QGroupBox("text area", p), "GroupBox4");
  SpinEdit7 = AddSpin(text, "SpinEdit7", 0, 255);
  (new QFormLayout(text))->addRow(AddLabel(text, "Label6", "right margin .RM"), SpinEdit7);
  AddRow(p, text);
  auto* header = Named(new QGroupBox("header", p), "GroupBox11");
  SpinEdit15 = AddSpin(header, "SpinEdit15", 1, 10);
  (new QFormLayout(header))->addRow(AddLabel(header, "Label56", "head dist. .HM"), SpinEdit15);
  AddRow(p, header);
  auto* footer = Named(new QGroupBox("footer", p), "GroupBox12");
  SpinEdit16 = AddSpin(footer, "SpinEdit16", 1, 10);
  (new QFormLayout(footer))->addRow(AddLabel(footer, "Label58", "foot dist. .FM"), SpinEdit16);
  AddRow(p, footer);
  SpinEdit3 = AddSpin(p, "SpinEdit3", 0, 255);
  AddRow(p, AddLabel(p, "Label5", "paper feed top margin"), SpinEdit3);
  AddRow(p, AddLabel(p, "Label31", "line drawing"));
  SpinEdit9 = AddSpin(p, "SpinEdit9", 0, 255);
  AddRow(p, AddLabel(p, "Label27", "thin lines thickness in pixels .LS"), SpinEdit9);
  SpinEdit10 = AddSpin(p, "SpinEdit10", 0, 255);
  AddRow(p, AddLabel(p, "Label28", "wide lines thickness in pixels .LW"), SpinEdit10);
  CheckBox14 = AddCheck(p, "CheckBox14", "write default dot commands");
  AddRow(p, CheckBox14, AddLabel(p, "Label47", "into the FMT file"));
  RadioGroup2 = AddRadioGroup(p, "RadioGroup2", "Codepage",
                              {"437: small and wide .LI", "850: multi-lingual + \u20AC"});
  AddRow(p, RadioGroup2);
  RadioGroup3 = AddRadioGroup(p, "RadioGroup3", "bubble help scale", {"cm", "inches"});
  AddRow(p, RadioGroup3);

  connect(ComboBox3, &QComboBox::activated, this, [this](int i) { SelectPageTemplate(i); });
  // FillLists' clear and addItem calls emit this signal, so it is ignored while filling. Example:
  // typing a 30-character name stores its first 25 characters into template i and retitles the
  // item.
  connect(ComboBox3, &QComboBox::editTextChanged, this, [this](const QString& typed) {
    if (beingFilled_) return;
    const int i = ComboBox3->currentIndex();
    if (i < 0 || i >= 10) return;
    const QString name = typed.left(kTemplateNameLength);
    settings_->PageTemplates[i].Name.Assign(CaptionBytes(name));
    ComboBox3->setItemText(i, name);
  });
}

void SettingsNotebook::BuildNotesPage() {
  QWidget* p = AddPage("Notes", "Title_Notes", "Endnotes, Footnotes, Margin Notes", "Button8", 17);
  AddRow(p, AddLabel(p, "Label59", "concerning formatting"));
  SpinEdit13 = AddSpin(p, "SpinEdit13", 1, 50);
  AddRow(p, AddLabel(p, "Label46", "maximum number of characters of .MN margin notes"), SpinEdit13);
  AddRow(p, AddLabel(p, "Label60", "concerning text and footnotes"));
  SpinEdit14 = AddSpin(p, "SpinEdit14", 0, 10);
  AddRow(p, AddLabel(p, "Label48", "empty lines between text and footnotes"), SpinEdit14);
  // Two characters fit the "^X" form that ControlCharToText uses for the footnote assignment
  // character; Edit10 has the same limit.
  Edit7 = AddEdit(p, "Edit7", 2);
  AddRow(p, AddLabel(p, "Label49", "internal character for assigning footnotes"), Edit7);
  Edit8 = AddEdit(p, "Edit8", 25);
  AddRow(p, AddLabel(p, "Label50", "footnote link text in text area"), Edit8);
  Edit9 = AddEdit(p, "Edit9", 25);
  AddRow(p, AddLabel(p, "Label51", "footnote link text in footnote area"), Edit9);
  Edit10 = AddEdit(p, "Edit10", 2);
  AddRow(p, AddLabel(p, "Label52", "character representing RETURN  in footnote text"), Edit10);
  SpinEdit17 = AddSpin(p, "SpinEdit17", 0, 255);
  AddRow(p, AddLabel(p, "Label40", "hold number of lines together in a paragraph"), SpinEdit17);
}

void SettingsNotebook::BuildIndexPage() {
  QWidget* p = AddPage("Index", "Title_Index", "creating contents and index", "Button9", 18);
  auto* contents = Named(new QGroupBox("concerning contents", p), "GroupBox8");
  auto* contentsLayout = new QVBoxLayout(contents);
  CheckBox7 = AddCheck(contents, "CheckBox7", "write page numbers");
  CheckBox8 = AddCheck(contents, "CheckBox8", "highlight main headings (use bold font)");
  CheckBox22 = AddCheck(contents, "CheckBox22", "write marked paragraphs (.CT) only");
  for (QWidget* w : {CheckBox7, CheckBox8, CheckBox22}) contentsLayout->addWidget(w);
  AddRow(p, contents);
  auto* index = Named(new QGroupBox("concerning index", p), "GroupBox9");
  auto* indexLayout = new QVBoxLayout(index);
  CheckBox9 = AddCheck(index, "CheckBox9", "highlight weighted page numbers");
  CheckBox10 = AddCheck(index, "CheckBox10", "sort \u00E4 as ae instead of \u00E4 as a");
  indexLayout->addWidget(CheckBox9);
  indexLayout->addWidget(CheckBox10);
  AddRow(p, index);
}

void SettingsNotebook::BuildPdfPage() {
  QWidget* p = AddPage("PDF", "Title_PDF", "PDF creation", "Button10", 19);
  CheckBox18 = AddCheck(p, "CheckBox18", "Auto select file name *.PS");
  CheckBox19 = AddCheck(p, "CheckBox19", "create PS_CNT file when \"creating contents\"");
  CheckBox20 = AddCheck(p, "CheckBox20", "execute PDF creation program after creating PS file");
  for (QWidget* w : {CheckBox18, CheckBox19, CheckBox20}) AddRow(p, w);
  RadioGroup4 = AddRadioGroup(p, "RadioGroup4", "Location of created PS file",
                              {"document directory", "TEMP directory"});
  AddRow(p, RadioGroup4);
  Edit11 = AddEdit(p, "Edit11", 199);
  SpeedButton4 = Named(new QToolButton(p), "SpeedButton4");
  SpeedButton4->setText("...");
  AddRow(p, AddLabel(p, "Label67", "full filename of PDF creation program"),
         WithButton(p, Edit11, SpeedButton4));
  Edit12 = AddEdit(p, "Edit12", 199);
  AddRow(p, AddLabel(p, "Label68", "program parameters (* = PS file, # = PDF file)"), Edit12);
  ComboBox4 = Named(new QComboBox(p), "ComboBox4");
  ComboBox4->setEditable(true);
  AddRow(p, AddLabel(p, "Label66", "Printer driver for creating PDF files"), ComboBox4);
  connect(Edit11, &QLineEdit::textChanged, this, [this] { CheckeDateiname(Edit11); });
  connect(SpeedButton4, &QToolButton::clicked, this, [this] { SucheDateiname(Edit11, "*.EXE"); });
}

// ---- record <-> controls

// A row per setting the book shows: its control, its field and the kind of control (text,
// check box, number, choice ...). The row moves the value in both directions, so setting and
// reading cannot disagree, and a setting added is one row.
struct NotebookSettingRows {
  using N = SettingsNotebook;
  using S = TSettingsRecord;
  using P = TPageTemplate;
  // The lambdas in the factories below capture nothing, so they convert to this plain function
  // pointer.
  struct Row {
    void (*move)(N& book, S& settings, BookDirection d);
    bool ofPageTemplate = false;  // a field of the template chosen on the Layout page
  };

  // Control is a pointer to a SettingsNotebook member holding a widget pointer, and Field is a
  // pointer to a record member; b.*Control yields the widget and s.*Field the field.
  template <auto Control, auto Field>
  static constexpr Row Text() {
    return {[](N& b, S& s, BookDirection d) { MoveText(d, b.*Control, s.*Field); }};
  }
  template <auto Control, auto Field>
  static constexpr Row Check() {
    return {[](N& b, S& s, BookDirection d) { MoveByte(d, b.*Control, s.*Field); }};
  }
  // A check box whose field stores other values than 1 and 0.
  template <auto Control, auto Field, std::uint8_t On, std::uint8_t Off>
  static constexpr Row CheckAs() {
    return {[](N& b, S& s, BookDirection d) {
      if (d == BookDirection::kSet)
        (b.*Control)->setChecked(s.*Field == On);
      else
        s.*Field = (b.*Control)->isChecked() ? On : Off;
    }};
  }
  template <auto Control, auto Field>
  static constexpr Row Number() {
    return {[](N& b, S& s, BookDirection d) { MoveNumber(d, b.*Control, s.*Field); }};
  }
  template <auto Control, auto Field>
  static constexpr Row TemplateNumber() {
    // Works on the template PageTemplateIndex names in the record, not on ComboBox3's current
    // item; the trailing true marks the row for SelectPageTemplate.
    return {[](N& b, S& s, BookDirection d) {
              // A damaged index beyond 9 works on template 0, as CurrentPageTemplate does.
              P& t = s.PageTemplates[s.PageTemplateIndex < 10 ? s.PageTemplateIndex : 0];
              MoveNumber(d, b.*Control, t.*Field);
            },
            true};
  }
  // A radio group whose item index is the field.
  template <auto Control, auto Field>
  static constexpr Row Choice() {
    return {[](N& b, S& s, BookDirection d) { MoveRadio(d, b.*Control, s.*Field); }};
  }
  // A radio group whose items stand for the values of a list; a value not in the list checks
  // no item, and no item checked keeps the field.
  template <auto Control, auto Field, const auto& Values>
  static constexpr Row ChoiceOf() {
    // A value missing from the list makes find return the end, an index equal to the list's size,
    // which CheckOnly treats as checking no item.
    return {[](N& b, S& s, BookDirection d) {
      if (d == BookDirection::kSet) {
        const auto* at = std::find(std::begin(Values), std::end(Values), s.*Field);
        SetRadioIndex(b.*Control, static_cast<int>(at - std::begin(Values)));
      } else if (const int i = RadioIndex(b.*Control);
                 i >= 0 && i < static_cast<int>(std::size(Values))) {
        s.*Field = Values[i];
      }
    }};
  }
  // A list of the installed printers whose text, typed or chosen, is the field.
  template <auto Control, auto Field>
  static constexpr Row Printer() {
    // Showing refills the list from the installed printers and then sets the stored name as the
    // box's text; reading stores whatever text is in the box, typed or chosen.
    return {[](N& b, S& s, BookDirection d) {
      if (d == BookDirection::kSet)
        b.FillPrinters(b.*Control, (s.*Field).Str());
      else
        (s.*Field).Assign(CaptionBytes((b.*Control)->currentText()));
    }};
  }
  // A list whose item index is the field; an index the list does not hold (a damaged record)
  // selects nothing and stays as stored.
  template <auto Control, auto Field>
  static constexpr Row ListIndex() {
    // FillLists runs before the rows are shown, so ComboBox2 already holds its items when the
    // count is checked.
    return {[](N& b, S& s, BookDirection d) {
      QComboBox* box = b.*Control;
      if (d == BookDirection::kSet)
        box->setCurrentIndex(s.*Field >= 0 && s.*Field < box->count() ? s.*Field : -1);
      else if (box->currentIndex() >= 0)
        s.*Field = box->currentIndex();
    }};
  }
  // A font number shown as its letters; text that names no font keeps the stored one rather
  // than storing another, and the user is told so (the field shows the stored one again).
  template <auto Control, auto Field>
  static constexpr Row Font() {
    // Example of the check on a read: letters are accepted only when they map to a nonzero number
    // whose own spelling is exactly the typed text, so a spelling that maps to a number but reads
    // back differently is refused too. A refused entry puts the stored letters back and shows an
    // error box when Boxes is set.
    return {[](N& b, S& s, BookDirection d) {
      const std::string stored = FontNumberToSpec(s.*Field);
      if (d == BookDirection::kSet) {
        (b.*Control)->setText(QString::fromStdString(stored));
        return;
      }
      // Letters that are not the spelling of a font ("ZZ": no prefix) name none; an empty
      // field is font A.
      const std::string typed = CaptionBytes((b.*Control)->text());
      if (const std::uint8_t n = FontSpecToNumber(typed);
          n != 0 && (typed.empty() || FontNumberToSpec(n) == typed)) {
        s.*Field = n;
        return;
      }
      (b.*Control)->setText(QString::fromStdString(stored));
      if (b.Boxes)
        b.Boxes->ShowMessageBox(MessageText(s.Language, MessageId::kFontNotDefined, {typed}) + " " +
                                    MessageText(s.Language, MessageId::kFontStandsIn, {stored}),
                                kBoxError);
    }};
  }
  template <auto Control, auto Field>
  static constexpr Row ControlChar() {
    // Moves a single code through ControlCharToText and TextToControlChar, so an emptied field
    // keeps the stored code.
    return {[](N& b, S& s, BookDirection d) {
      if (d == BookDirection::kSet)
        (b.*Control)->setText(CaptionText(ControlCharToText(s.*Field)));
      else
        s.*Field = TextToControlChar(CaptionBytes((b.*Control)->text()), s.*Field);
    }};
  }
  template <auto Control, auto Field>
  static constexpr Row FootnoteLink() {
    // Only the link text in the note area goes through the blank encoding; the link in the text
    // area (Edit8) is a plain Text row.
    return {[](N& b, S& s, BookDirection d) {
      if (d == BookDirection::kSet)
        (b.*Control)->setText(CaptionText(DecodeFootnoteLinkBlanks((s.*Field).Str())));
      else
        (s.*Field).Assign(EncodeFootnoteLinkBlanks(CaptionBytes((b.*Control)->text())));
    }};
  }
  // The default line height, which Dunmoor keeps too: a change reminds the user of it.
  template <auto Control, auto Field>
  static constexpr Row LineHeight() {
    // Showing never informs; a read informs only when the value differs from the stored one, and
    // stores it after the box.
    return {[](N& b, S& s, BookDirection d) {
      if (d == BookDirection::kSet) {
        (b.*Control)->setValue(s.*Field);
        return;
      }
      const auto lh = static_cast<std::uint8_t>((b.*Control)->value());
      if (lh != s.*Field)
        b.Inform(
            "Wenn Sie den Standardwert f\x81r .LH hier \x84ndern, m\x81ssen Sie dieselbe "
            "\x8Enderung auch in Dunmoor vornehmen (Einstellungen-Buch Ctrl-OO, Seite \"WS\")",
            "If you change the default value for .LH here, you have to make the same "
            "modification in the Dunmoor settings notebook (Ctrl-OO), Page \"WS\")");
      s.*Field = lh;
    }};
  }
  // The hyphenation mode of each of the four buttons. Mode 1 (the German rules as well) shows
  // as the German button; mode 5 has no button and stays as stored.
  static constexpr std::uint8_t kButtonModes[4] = {3, 2, 0, 4};
  // Showing: mode 1 is mapped to 0 and so checks the third button; a mode not found in
  // kButtonModes, such as 5, gives index 4 and checks none. Reading: with no button checked, the
  // mode stays as stored.
  static constexpr Row HyphenationButtons() {
    return {[](N& b, S& s, BookDirection d) {
      QRadioButton* const buttons[4] = {b.RadioButton1, b.RadioButton2, b.RadioButton3,
                                        b.RadioButton4};
      if (d == BookDirection::kSet) {
        const std::uint8_t shown = s.HyphenationMode == 1 ? 0 : s.HyphenationMode;
        const auto* at = std::find(std::begin(kButtonModes), std::end(kButtonModes), shown);
        CheckOnly(QList<QRadioButton*>(std::begin(buttons), std::end(buttons)),
                  static_cast<int>(at - std::begin(kButtonModes)));
        return;
      }
      for (int i = 0; i < 4; ++i)
        if (buttons[i]->isChecked()) s.HyphenationMode = kButtonModes[i];
    }};
  }

  static const Row kRows[];
};

// Rows run in table order in both directions. A row whose read opens a message box (Font,
// LineHeight) does so while reading_ is set, which makes Timer1OnTimer skip its ticks.
const NotebookSettingRows::Row NotebookSettingRows::kRows[] = {
    // Program
    Text<&N::Edit2, &S::EditorFileName>(),
    Text<&N::Edit5, &S::CompilerFileName>(),
    Text<&N::Edit3, &S::SearchDirectories>(),
    Choice<&N::RadioGroup1, &S::Language>(),
    Check<&N::CheckBox13, &S::AutoCorrectExtension>(),
    Check<&N::CheckBox12, &S::OpenEditorAfterMake>(),
    Check<&N::CheckBox17, &S::AutoSaveEditor>(),
    Check<&N::CheckBox11, &S::DosProgram>(),
    Check<&N::CheckBox21, &S::DoubleClickSwitchesFiles>(),
    // Print
    Number<&N::TrackBar1, &S::PrintThreadPriority>(),
    Printer<&N::ComboBox1, &S::FormattingPrinterName>(),
    ChoiceOf<&N::RadioGroup5, &S::MetafileDpi, N::kMetafileDpis>(),
    Check<&N::CheckBox5, &S::PreviewPlacesEachChar>(),
    Check<&N::CheckBox15, &S::PrintUnformattedFiles>(),
    // Format
    Check<&N::CheckBox6, &S::HardToSoftSpaces>(),
    Number<&N::SpinEdit11, &S::DefaultGU>(),
    Number<&N::SpinEdit12, &S::DefaultTS>(),
    Check<&N::CheckBox16, &S::LineHeightRefersToNormalFont>(),
    Font<&N::Edit4, &S::NormalFont>(),
    Font<&N::Edit6, &S::AlternateFont>(),
    LineHeight<&N::SpinEdit18, &S::DefaultLH>(),
    // Hyphenation
    HyphenationButtons(),
    CheckAs<&N::CheckBox2, &S::LearnHyphenations, 2, 1>(),
    ListIndex<&N::ComboBox2, &S::TexDownloadLanguage>(),
    Check<&N::CheckBox1, &S::AskIfDoubtful>(),
    Check<&N::CheckBox3, &S::AncientGreek>(),
    Number<&N::SpinEdit1, &S::MinimalRating>(),
    Text<&N::Edit1, &S::TexPatternFile>(),
    Number<&N::SpinEdit2, &S::DefaultHN>(),
    Check<&N::CheckBox4, &S::CapitalAreasUnsplit>(),
    // Layout
    Number<&N::SpinEdit3, &S::PaperFeedTop>(),
    TemplateNumber<&N::SpinEdit8, &P::PL>(),
    TemplateNumber<&N::SpinEdit4, &P::MT>(),
    TemplateNumber<&N::SpinEdit5, &P::MB>(),
    TemplateNumber<&N::SpinEdit6, &P::PO>(),
    TemplateNumber<&N::SpinEdit7, &P::RM>(),
    TemplateNumber<&N::SpinEdit15, &P::HM>(),
    TemplateNumber<&N::SpinEdit16, &P::FM>(),
    Number<&N::SpinEdit9, &S::DefaultLS>(),
    Number<&N::SpinEdit10, &S::DefaultLW>(),
    Check<&N::CheckBox14, &S::SettingsIntoHeader>(),
    Choice<&N::RadioGroup2, &S::CodePage>(),
    Choice<&N::RadioGroup3, &S::HintUnit>(),
    // Notes
    Number<&N::SpinEdit13, &S::DefaultMN>(),
    Number<&N::SpinEdit14, &S::BlankLinesBeforeNotes>(),
    Text<&N::Edit8, &S::NoteLinkInText>(),
    Number<&N::SpinEdit17, &S::LinesKeptTogether>(),
    ControlChar<&N::Edit7, &S::NoteAssignChar>(),
    FootnoteLink<&N::Edit9, &S::NoteLinkInNoteArea>(),
    ControlChar<&N::Edit10, &S::NoteReturnChar>(),
    // Index; stored inverted: 0 means page numbers are written.
    CheckAs<&N::CheckBox7, &S::ContentsPageNumbers, 0, 1>(),
    Check<&N::CheckBox8, &S::ContentsBoldHeadings>(),
    Check<&N::CheckBox22, &S::ContentsCtOnly>(),
    Check<&N::CheckBox9, &S::WeightedPages>(),
    Check<&N::CheckBox10, &S::IndexSortUmlautAsAe>(),
    // PDF
    Check<&N::CheckBox18, &S::AutoPsName>(),
    Check<&N::CheckBox19, &S::PsWithContents>(),
    Check<&N::CheckBox20, &S::RunPdfProgram>(),
    Choice<&N::RadioGroup4, &S::PsFileLocation>(),
    Text<&N::Edit11, &S::PdfProgram>(),
    Text<&N::Edit12, &S::PdfParameters>(),
    Printer<&N::ComboBox4, &S::PdfPrinterName>(),
};

// With pageTemplateOnly set, only the rows of the template chosen on the Layout page move.
void SettingsNotebook::MoveSettings(BookDirection d, bool pageTemplateOnly) {
  for (const NotebookSettingRows::Row& row : NotebookSettingRows::kRows)
    if (!pageTemplateOnly || row.ofPageTemplate) row.move(*this, *settings_, d);
}

// beingFilled_ stays set for the whole fill, so handlers that react to programmatic changes
// (template renaming, the language hint, the download choice) stay quiet. FillLists must run
// before MoveSettings, because the ListIndex row and the template rows need the lists filled.
void SettingsNotebook::EinstellungsbuchSetzen() {
  beingFilled_ = true;
  FillLists();
  MoveSettings(BookDirection::kSet);
  // What follows from the values just shown: the file names' colours, which hyphenation
  // group is open.
  CheckeDateiname(Edit2);
  CheckeDateiname(Edit5);
  CheckeDateiname(Edit11);
  EnableHyphenationGroups();
  beingFilled_ = false;
}

// A message box raised by a row runs its own event loop, in which a timer tick or a close could
// ask for another read; the flag makes such a call return at once.
void SettingsNotebook::EinstellungsbuchLesen() {
  if (reading_) return;
  reading_ = true;
  MoveSettings(BookDirection::kRead);
  reading_ = false;
}

void SettingsNotebook::FillLists() {
  const TSettingsRecord& s = *settings_;
  // An empty editor is the user's own: the book shows which one that is.
  if (UserEditor) {
    // The placeholder is changed only when the UserEditor hook is set; an empty result gets a hint
    // in the user's language instead of a program name.
    const std::string found = UserEditor();
    Edit2->setPlaceholderText(
        found.empty()
            ? CaptionText(s.Language == 1 ? "(kein Editor gefunden: VISUAL oder EDITOR setzen)"
                                          : "(no editor found: set VISUAL or EDITOR)")
            : CaptionText(found));
  }
  ComboBox2->clear();
  // texFiles_ is kept parallel to ComboBox2's items, so ComboBox2Select can find the file by the
  // item's index.
  texFiles_.clear();
  for (const TexLanguage& l : kTexLanguages) {
    ComboBox2->addItem(l.Item);
    texFiles_.push_back(l.File);
  }
  // The template list chooses which template the Layout page shows; a choice moves the
  // template's fields at once (SelectPageTemplate), so the list has no row of its own.
  ComboBox3->clear();
  for (const TPageTemplate& t : s.PageTemplates) ComboBox3->addItem(CaptionText(t.Name.Str()));
  // A damaged index of 10 or more selects no template in the list; the template rows then work on
  // template 0.
  ComboBox3->setCurrentIndex(s.PageTemplateIndex < 10 ? s.PageTemplateIndex : -1);
}

void SettingsNotebook::FillPrinters(QComboBox* box, const std::string& field) {
  // The PrinterNames hook, when set, replaces the list from the machine. An empty list keeps the
  // existing items, and the stored name is still set as the editable text.
  std::vector<std::string> names =
      PrinterNames ? PrinterNames() : platform::PrinterList::from_machine().names();
  if (!names.empty()) {
    box->clear();
    for (const std::string& n : names) box->addItem(QString::fromStdString(n));
  }
  box->setCurrentText(CaptionText(field));
}

// Refreshes ComboBox1 alone from the record, the same way the Printer row does when the record is
// shown.
void SettingsNotebook::ShowFormattingPrinter() {
  FillPrinters(ComboBox1, settings_->FormattingPrinterName.Str());
}

void SettingsNotebook::EnableHyphenationGroups() {
  GroupBox1->setEnabled(RadioButton3->isChecked());
  GroupBox2->setEnabled(RadioButton4->isChecked());
}

// The old template's fields are read before the index changes, so edits to the template on screen
// are kept. Example: change .PL while template 2 is shown, then choose template 5: template 2
// keeps the new .PL and template 5 is shown. This works because the template rows follow the
// record's index, not the list's.
void SettingsNotebook::SelectPageTemplate(int index) {
  if (index < 0 || index >= 10) return;
  MoveSettings(BookDirection::kRead, true);
  settings_->PageTemplateIndex = static_cast<std::uint8_t>(index);
  MoveSettings(BookDirection::kSet, true);
}

// ---- handlers

void SettingsNotebook::showEvent(QShowEvent* event) {
  SecondaryForm::showEvent(event);
  // Runs only on the first show after arming, so showing an already open book again does not
  // refill it over unsaved edits.
  if (!firstShow_) return;
  firstShow_ = false;
  notebookOpen_ = true;
  beingFilled_ = true;
  // RadioGroup5 is rebuilt here on each arming, so its items match kMetafileDpis in order, which
  // its ChoiceOf row depends on.
  SetRadioIndex(RadioGroup5, -1);
  for (QRadioButton* r : ItemsOf(RadioGroup5)) delete r;
  for (int dpi : kMetafileDpis)
    RadioGroup5->layout()->addWidget(new QRadioButton(QString::number(dpi) + " dpi", RadioGroup5));
  EinstellungsbuchSetzen();
  // With the counter reset, the first preview check comes on the fourth tick, about 1.2 s after
  // showing.
  tickCounter_ = 0;
  Timer1->start();
  DotcommandHints();
  // The values just filled in may widen the pages.
  KeepWholeOnScreen();
}

// Both closeEvent and done call this; notebookOpen_ makes a second call return at once, so a
// closing that passes through both handlers reads the controls only once. Setting firstShow_
// re-arms the fill for the next show.
void SettingsNotebook::Form2OnClose() {
  if (!notebookOpen_) return;
  Timer1->stop();
  EinstellungsbuchLesen();
  notebookOpen_ = false;
  firstShow_ = true;
}

void SettingsNotebook::closeEvent(QCloseEvent* event) {
  Form2OnClose();
  SecondaryForm::closeEvent(event);
}

void SettingsNotebook::done(int result) {
  Form2OnClose();
  SecondaryForm::done(result);
}

// Vertical values count 6 per inch and horizontal ones 10 per inch. Example: vertical 66 is 11.00"
// or 27.9 cm, and horizontal 65 is 6.50" or 16.5 cm. Inches are used only when the second scale
// item is checked; otherwise centimetres.
QString SettingsNotebook::MeasureHint(bool vertical, int value) const {
  const double inches = value / (vertical ? 6.0 : 10.0);
  if (RadioIndex(RadioGroup3) == 1) return QString::number(inches, 'f', 2) + "\"";
  return QString::number(inches * 2.54, 'f', 1) + " cm";
}

void SettingsNotebook::Timer1OnTimer() {
  // A box of a read still open: this tick belongs to its event loop.
  if (reading_) return;
  // Tooltips follow the spin values every tick, but only while the Layout page is the current tab.
  if (TabbedNotebook1->currentIndex() == kPageLayout) {
    for (QSpinBox* v : {SpinEdit4, SpinEdit5, SpinEdit8, SpinEdit15, SpinEdit16, SpinEdit3})
      v->setToolTip(MeasureHint(true, v->value()));
    for (QSpinBox* h : {SpinEdit6, SpinEdit7}) h->setToolTip(MeasureHint(false, h->value()));
  }
  if (!PreviewOpen || !PreviewOpen()) return;
  // Every fourth tick of 300 ms, about every 1.2 s, the controls are read while a preview is open.
  if (++tickCounter_ % 4 != 0) return;
  EinstellungsbuchLesen();
  // The redraw is posted only when the read settings differ from those the preview started with,
  // and the busy state is cleared before the post.
  if (PreviewStartSettings && !SettingsUnchanged(*settings_, *PreviewStartSettings)) {
    if (ClearPreviewBusy) ClearPreviewBusy();
    if (MainWindow()) MainWindow()->Post(MN_PREVIEW_REDRAW, 0);
  }
}

QColor SettingsNotebook::FileNameColour(const std::string& name) {
  // An empty name returns an invalid colour, which CheckeDateiname takes as a request for the
  // plain palette. Otherwise the colour is green when the file can be opened and red when it
  // cannot.
  if (name.empty()) return QColor();
  return FileExistsByOpen(name) ? QColor(0xA0, 0xFF, 0xA0) : QColor(0xFF, 0xA0, 0xA0);
}

QColor SettingsNotebook::CommandColour(const std::string& command) {
  if (command.empty()) return QColor();
  // The editor field holds a command line, so its words are split first and the program they name
  // is looked up.
  return CommandProgramExists(EditorCommandWords(command)) ? QColor(0xA0, 0xFF, 0xA0)
                                                           : QColor(0xFF, 0xA0, 0xA0);
}

void SettingsNotebook::CheckeDateiname(QLineEdit* edit) {
  const std::string text = CaptionBytes(edit->text());
  // The editor field (Edit2) is checked as a command and every other field as a file name.
  const QColor colour = edit == Edit2 ? CommandColour(text) : FileNameColour(text);
  // The palette starts from the style's standard each time, so a field that is emptied loses its
  // old colour.
  QPalette palette = edit->style()->standardPalette();
  if (colour.isValid()) palette.setColor(QPalette::Base, colour);
  edit->setPalette(palette);
}

bool SettingsNotebook::SucheDateiname(QLineEdit* edit, const QString& mask) {
  const bool german = settings_->Language == 1;
  const QString title = german ? QString::fromUtf8("Datei auswählen") : "Choose file";
  const QString filter = (german ? "Datei (" : "file (") + mask + ")";
  std::string chosen;
  // The ChooseFile hook, when set, replaces the file dialog. An empty result, such as a cancelled
  // dialog, leaves the field alone and returns false.
  if (ChooseFile) {
    chosen = ChooseFile(title, filter);
  } else {
    QFileDialog dialog(this, title, QString(), filter);
    dialog.setDefaultSuffix("EXE");
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      chosen = CaptionBytes(dialog.selectedFiles().first());
  }
  if (chosen.empty()) return false;
  // Setting the text emits textChanged, which recolours the field.
  edit->setText(CaptionText(chosen));
  return true;
}

void SettingsNotebook::SpeedButton3OnClick() {
  std::string dir;
  if (ChooseDirectory) {
    dir = ChooseDirectory();
  } else {
    // Without the ChooseDirectory hook, a directory chooser dialog is run; a rejected dialog
    // leaves dir empty.
    DirectoryChooser chooser(MainWindow(), this);
    if (chooser.exec() == QDialog::Accepted)
      dir = CaptionBytes(QString::fromStdString(chooser.SelectedDirectory()));
  }
  if (dir.empty()) return;
  // Example: the field holds "a" and the choice is "/x y"; the field becomes a;"/x y". Edit3's
  // limit of 255 characters cuts a longer result.
  if (dir.find(' ') != std::string::npos) dir = "\"" + dir + "\"";
  const std::string current = CaptionBytes(Edit3->text());
  Edit3->setText(CaptionText(current.empty() ? dir : current + ";" + dir));
}

void SettingsNotebook::RadioGroup1OnClick() {
  if (beingFilled_) return;
  const int chosen = RadioIndex(RadioGroup1);
  // Only informs: the Language field itself changes when the controls are read on close.
  if (chosen >= 0 && chosen != settings_->Language)
    Inform("Bitte starten Sie Tavrel neu, um alle Dialoge in der gew\x84hlten Sprache zu erhalten",
           "Please restart Tavrel to get all dialogs in the selected language");
}

void SettingsNotebook::ComboBox2Select(int index) {
  // The index chosen is stored later by the ListIndex row on read; here it only chooses the file
  // to name and look up.
  if (beingFilled_ || index < 0 || index >= static_cast<int>(texFiles_.size())) return;
  const std::string& file = texFiles_[static_cast<std::size_t>(index)];
  Inform(
      "Es wird nun der Internet-Browser gestartet. W\x84hlen Sie sich ggfs. vorher ein. "
      "Laden Sie " +
          file + " in das Verzeichnis " + ProgramDirectory,
      "Now your internet browser will be started. If necessary, dial now. Download " + file +
          " to directory " + ProgramDirectory);
  // The pattern file field is set to the chosen file's name straight away.
  Edit1->setText(CaptionText(file));
  std::string url = kSearchServer;
  url += "/search?q=";
  url += QUrl::toPercentEncoding(QString::fromStdString(file)).toStdString();
  // The OpenWebBrowser hook, when set, replaces starting xdg-open from the program directory.
  if (OpenWebBrowser) {
    OpenWebBrowser(url);
  } else {
    platform::SpawnOptions options;
    options.working_directory = ProgramDirectory;
    platform::start_program("xdg-open", {url}, options, false);
  }
}

void SettingsNotebook::DotcommandHints() {
  if (!DotCommandHelp) return;
  for (QLabel* label : findChildren<QLabel*>()) {
    const std::string caption = CaptionBytes(label->text());
    // Only labels whose whole text is three bytes starting with a dot, such as ".GU", ".TS", ".SF"
    // or ".LH", get help; captions like "top | margin .MT" are skipped.
    if (caption.size() == 3 && caption[0] == '.')
      label->setToolTip(CaptionText(DotCommandHelp(caption)));
  }
}

void SettingsNotebook::ShowFontSample(QPushButton* button, QLineEdit* field) {
  FontSampleInfo info;
  const std::uint8_t number = FontSpecToNumber(CaptionBytes(field->text()));
  // Without the FontSample hook, with unknown letters or with a failed lookup, the button shows
  // the field's text in the default font.
  if (!FontSample || number == 0 || !FontSample(number, info)) {
    button->setText(field->text());
    button->setFont(QFont());
    return;
  }
  button->setText(QString::fromStdString(info.Family) + " " + QString::number(info.Points));
  QFont font(QString::fromStdString(info.Family));
  // A size of zero or less keeps the font's default size.
  if (info.Points > 0) font.setPointSizeF(info.Points);
  button->setFont(font);
}

void SettingsNotebook::Inform(const std::string& german850, const std::string& english) {
  // Without Boxes set, nothing is shown; otherwise ShowMessage picks the text that matches the
  // record's language.
  if (!Boxes) return;
  Boxes->ShowMessageBox(ShowMessage(settings_->Language, {german850, english}), kBoxInformation);
}

}  // namespace tavrel
