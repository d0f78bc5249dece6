/*
 * Builds the install dialog and the Qt message boxes. The dialog places its widgets from a fixed
 * template, puts the run's defaults into both the fields and the InstallRun, and ties each
 * checkbox straight to a run flag. The explore buttons go through the injected chooser callbacks,
 * and the install button checks the directory fields, runs the install steps and closes.
 * QtInstallerBoxes switch Qt's translation to the run's language before each box, so the standard
 * buttons match the texts.
 */
#include "tools/install/install_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "platform/gui/qt_translation.h"
#include "platform/shown_names.h"
#include "tools/install/install_steps.h"

namespace install_tool {

namespace {

// The template is laid out in dialog units; two pixels each is what its font gives on screen.
constexpr int kUnit = 2;

// QString::fromStdString reads the bytes as UTF-8, which is why ShowPath keeps the raw bytes
// beside the field.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// A field that shows a folder or program: a field's text is Unicode, which a name of other bytes
// (a Latin-1 folder) does not survive, so the name is kept beside the field and taken back
// while the field still shows it.
void ShowPath(QLineEdit* field, const std::string& path) {
  field->setText(Q(path));
  field->setProperty("path", QByteArray::fromStdString(path));
}

// While the field's text still equals the kept bytes as decoded, those exact bytes come back, even
// where decoding lost some. Once the user edits the field, the field's own UTF-8 is returned.
std::string FieldPath(const QLineEdit* field) {
  const std::string kept = field->property("path").toByteArray().toStdString();
  return field->text() == Q(kept) ? kept : field->text().toStdString();
}

// The object name is the template id, so tests can find a widget by it. For example, x=96, y=52,
// w=136, h=12 becomes a 192×104 offset and a 272×24 size. The dialog parents, and so owns, the
// widget.
template <typename Widget>
Widget* Place(QDialog* dialog, Widget* widget, int id, int x, int y, int w, int h) {
  widget->setObjectName(QString::number(id));
  widget->setGeometry(x * kUnit, y * kUnit, w * kUnit, h * kUnit);
  widget->setParent(dialog);
  return widget;
}

// The language is chosen once, here, so a label keeps the text of the language the run had when
// the dialog was built.
QLabel* Text(QDialog* dialog, const InstallRun& run, int id, const char* english,
             const char* german, int x, int y, int w, int h) {
  auto* label = Place(dialog, new QLabel(Q(run.Text(english, german))), id, x, y, w, h);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

}  // namespace

InstallDialog::InstallDialog(InstallRun& run, FolderChooser chooseFolder,
                             ProgramChooser chooseProgram)
    : run_(run), chooseFolder_(std::move(chooseFolder)), chooseProgram_(std::move(chooseProgram)) {
  setObjectName("INSTALL_WINDOW");
  setWindowTitle("Corvina Installation");
  // The buttons' row ends as far above the bottom as the first line begins below the top.
  resize(294 * kUnit, 174 * kUnit);

  // The marker goes into the current directory before any widget exists; a failed write is ignored
  // inside.
  WriteLanguageMarker(run_);
  Text(this, run_, 801,
       "This dialog creates entries in the desktop's application menu and file associations "
       "for Tavrel.",
       "Dieses Programm erzeugt Einträge im Anwendungsmenü des Desktops und "
       "Datei-Verknüpfungen für Tavrel.",
       12, 4, 260, 20);
  Text(this, run_, 812,
       "To try Tavrel, you can also start the program tavrel directly. This program also "
       "removes the entries.",
       "Um Tavrel auszuprobieren, können Sie das Programm tavrel auch direkt starten. Dieses "
       "Programm entfernt auch die Einträge.",
       20, 28, 248, 20);
  // The editor is no part of the suite: its row shows only when one lies in the suite folder.
  auto* editorLabel =
      Text(this, run_, 813, "Dunmoor directory", "Dunmoor Verzeichnis", 16, 54, 76, 12);
  editorField_ = Place(this, new QLineEdit, 803, 96, 52, 136, 12);
  auto* explore1 =
      Place(this, new QPushButton(Q(run_.Text("explore", "durchsuchen"))), 814, 236, 52, 52, 12);
  Text(this, run_, 808, "Tavrel directory", "Tavrel Verzeichnis", 16, 70, 76, 12);
  formatterField_ = Place(this, new QLineEdit, 811, 96, 68, 136, 12);
  auto* explore2 =
      Place(this, new QPushButton(Q(run_.Text("explore", "durchsuchen"))), 810, 236, 68, 52, 12);
  Text(this, run_, 821, "optionally Wordstar DOS executable file",
       "optional Wordstar DOS Programmdatei", 16, 86, 76, 20);
  dosEditorField_ = Place(this, new QLineEdit, 819, 96, 88, 136, 12);
  auto* explore3 =
      Place(this, new QPushButton(Q(run_.Text("explore", "durchsuchen"))), 818, 236, 88, 52, 12);
  startMenuBox_ =
      Place(this,
            new QCheckBox(Q(run_.Text("make a 'Tavrel' entry at the top of the application menu",
                                      "'Tavrel'-Eintrag direkt im Anwendungsmenü erzeugen"))),
            804, 16, 108, 256, 12);
  Text(this, run_, 805,
       "In any case, a submenu \"Corvina\" is made in the desktop's application menu.",
       "In jedem Fall wird ein Untermenü \"Corvina\" im Anwendungsmenü des Desktops erzeugt.", 16,
       120, 256, 8);
  desktopBox_ =
      Place(this,
            new QCheckBox(Q(run_.Text("make a desktop icon for Tavrel",
                                      "Programmsymbol für Tavrel auf dem Desktop erzeugen"))),
            802, 16, 128, 256, 18);
  auto* install =
      Place(this, new QPushButton(Q(run_.Text("do instal", "Installieren"))), 1, 80, 156, 50, 14);
  auto* cancel =
      Place(this, new QPushButton(Q(run_.Text("Cancel", "Abbrechen"))), 2, 156, 156, 50, 14);
  install->setDefault(true);

  // The run is given the same defaults the widgets show, because the toggled handlers only fire on
  // a change. A user who never touches a box still installs what it shows.
  run_.DesktopLinks = true;
  run_.StartMenuLink = false;
  desktopBox_->setChecked(true);
  startMenuBox_->setChecked(false);
  // InstallDir must be set before DefaultEditorDir, which builds on it. EditorDir must be set
  // before EditorPresent, which reads it.
  run_.InstallDir = run_.CurrentDirectory;
  run_.DosEditorProgram.clear();
  ShowPath(editorField_, DefaultEditorDir(run_));
  run_.EditorDir = DefaultEditorDir(run_);
  for (QWidget* part : {static_cast<QWidget*>(editorLabel), static_cast<QWidget*>(editorField_),
                        static_cast<QWidget*>(explore1)})
    part->setVisible(EditorPresent(run_));
  ShowPath(formatterField_, DefaultFormatterDir(run_));
  // FormatterDir is not set until ReadDirectoryFields runs at install. LinkBaseDir here is the
  // working folder for program links that no group link has overwritten.
  run_.LinkBaseDir = DefaultFormatterDir(run_);

  connect(desktopBox_, &QCheckBox::toggled, this, [this](bool on) { run_.DesktopLinks = on; });
  connect(startMenuBox_, &QCheckBox::toggled, this, [this](bool on) { run_.StartMenuLink = on; });
  connect(explore1, &QPushButton::clicked, this, [this] {
    Explore(editorField_, "Location for the new Dunmoor directory",
            "Ort für das neue Dunmoor Verzeichnis", true);
  });
  connect(explore2, &QPushButton::clicked, this, [this] {
    Explore(formatterField_, "Location for the new Tavrel directory",
            "Ort für das neue Tavrel Verzeichnis", false);
  });
  connect(explore3, &QPushButton::clicked, this, [this] {
    // Only run.DosEditorProgram carries the choice; ReadDirectoryFields never reads this field. A
    // cancelled chooser keeps the earlier choice.
    std::optional<std::string> program = chooseProgram_(run_.Text(
        "Select 2nd editor executable file, usually your DOS Wordstar",
        "Wählen Sie die Programmdatei für den zweiten Editor, in der Regel Ihr DOS Wordstar"));
    if (!program) return;
    run_.DosEditorProgram = *program;
    ShowPath(dosEditorField_, *program);
  });
  connect(install, &QPushButton::clicked, this, &InstallDialog::Install);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void InstallDialog::Explore(QLineEdit* field, const std::string& english, const std::string& german,
                            bool editor) {
  // Both fields are read first so that the chooser starts in the parent of what the field shows
  // now. A name that is too long shows its box and opens no chooser.
  if (!ReadDirectoryFields(run_, FieldPath(editorField_), FieldPath(formatterField_))) return;
  std::optional<std::string> folder =
      chooseFolder_(run_.Text(english, german), editor ? run_.EditorParent : run_.FormatterParent);
  if (!folder) return;
  std::string path = *folder;
  // For example, "/home/u" is shown as "/home/u/"; ReadDirectoryFields strips the slash again when
  // it reads the field.
  if (path.empty() || path.back() != '/') path += '/';
  ShowPath(field, path);
}

void InstallDialog::Install() {
  // On a rejected field the dialog stays open for a correction. accept() follows the steps, which
  // report success or failure through run.Boxes themselves.
  if (!ReadDirectoryFields(run_, FieldPath(editorField_), FieldPath(formatterField_))) return;
  RunInstallSteps(run_);
  accept();
}

bool QtInstallerBoxes::Ask(const std::string& caption, const std::string& text) {
  platform::gui::use_qt_translation(run_.GermanLanguage ? "de" : "en");
  // Any answer other than Yes, closing the box included, counts as No.
  return QMessageBox::question(nullptr, Q(platform::shown_name(caption)),
                               Q(platform::shown_text(text)),
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void QtInstallerBoxes::Tell(const std::string& caption, const std::string& text) {
  platform::gui::use_qt_translation(run_.GermanLanguage ? "de" : "en");
  QMessageBox::information(nullptr, Q(platform::shown_name(caption)),
                           Q(platform::shown_text(text)));
}

void QtInstallerBoxes::TellError(const std::string& caption, const std::string& text) {
  platform::gui::use_qt_translation(run_.GermanLanguage ? "de" : "en");
  QMessageBox::critical(nullptr, Q(platform::shown_name(caption)), Q(platform::shown_text(text)));
}

}  // namespace install_tool
