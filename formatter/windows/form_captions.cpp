/*
 * Puts German captions on the program's forms and re-encodes captions for display. A table keyed
 * by form name, control name, part and index holds the German texts as bytes. ApplyGermanCaptions
 * writes them into a form's own controls, notebook pages and radio items, then
 * TranslateFormCaptions, and for the main window TranslateMenuCaptions, map bytes above 127
 * through DisplayTable. Text moves between QString and bytes through CaptionText and CaptionBytes,
 * both in code page 1252. OwnControl limits each form to its own controls. Further helpers keep a
 * form on screen, dump captions and write a menu template file.
 */
#include "formatter/windows/form_captions.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "formatter/common/bilingual_texts.h"
#include "platform/files.h"
#include "platform/text.h"

namespace tavrel {

namespace {

// The German caption of each control, as the designer wrote it (code page 850); in the menu's
// captions "&" marks the entry's letter, one letter an entry within its menu.
constexpr GermanCaptionRow kGermanCaptions[] = {
    {"Form1", "GroupBox1", CaptionPart::kCaption, 0, "Ablagefeld"},
    {"Form1", "Label1", CaptionPart::kCaption, 0, "formatieren..."},
    {"Form1", "Label2", CaptionPart::kCaption, 0, "Druckvorschau..."},
    {"Form1", "Label3", CaptionPart::kCaption, 0, "drucken..."},
    {"Form1", "GroupBox3", CaptionPart::kCaption, 0, "formatiert"},
    {"Form1", "Button4", CaptionPart::kCaption, 0, "Vorschau"},
    {"Form1", "Button5", CaptionPart::kCaption, 0, "Drucken"},
    {"Form1", "MenuItem1", CaptionPart::kCaption, 0, "&Datei"},
    {"Form1", "MenuItem3", CaptionPart::kCaption, 0, "&Anmelden"},
    {"Form1", "MenuItem4", CaptionPart::kCaption, 0, "&Editieren"},
    {"Form1", "MenuItem14", CaptionPart::kCaption, 0, "&unformatiert"},
    {"Form1", "MenuItem15", CaptionPart::kCaption, 0, "&formatiert"},
    {"Form1", "MenuItem16", CaptionPart::kCaption, 0, "Fu\xE1/E&ndnoten"},
    {"Form1", "MenuItem17", CaptionPart::kCaption, 0, "&Text und Fu\xE1noten"},
    {"Form1", "MenuItem18", CaptionPart::kCaption, 0, "&Inhaltsverzeichnis"},
    {"Form1", "MenuItem5", CaptionPart::kCaption, 0,
     "Editoren &schlie\xE1"
     "en"},
    {"Form1", "MenuItem6", CaptionPart::kCaption, 0, "Druck&vorschau"},
    {"Form1", "MenuItem7", CaptionPart::kCaption, 0, "Einzelseiten dr&ucken"},
    {"Form1", "MenuItem8", CaptionPart::kCaption, 0, "&Drucker einrichten"},
    {"Form1", "MenuItem9", CaptionPart::kCaption, 0, "&Beenden"},
    {"Form1", "MenuItem2", CaptionPart::kCaption, 0, "&Erzeugen"},
    {"Form1", "MenuItem10", CaptionPart::kCaption, 0, "&Formatierte Datei"},
    {"Form1", "MenuItem11", CaptionPart::kCaption, 0, "&Text und Fu\xE1noten"},
    {"Form1", "MenuItem12", CaptionPart::kCaption, 0, "&Inhaltsverzeichnis"},
    {"Form1", "MenuItem13", CaptionPart::kCaption, 0, "&Stichwortverzeichnis"},
    {"Form1", "Menuitem34", CaptionPart::kCaption, 0, "&RTF-Datei (Skeldon)"},
    {"Form1", "Menuitem35", CaptionPart::kCaption, 0, "&HTML-Datei (Skeldon)"},
    {"Form1", "Menuitem36", CaptionPart::kCaption, 0, "&PDF-Datei"},
    {"Form1", "MenuItem19", CaptionPart::kCaption, 0, "Ein&stell."},
    {"Form1", "MenuItem20", CaptionPart::kCaption, 0, "&Einstellungen-Buch"},
    {"Form1", "MenuItem21", CaptionPart::kCaption, 0, "Schriften-&Definition"},
    {"Form1", "Menuitem22", CaptionPart::kCaption, 0, "Schriftende&mo-Datei"},
    {"Form1", "Menuitem25", CaptionPart::kCaption, 0, "&Gliederungsformat"},
    {"Form1", "MenuItem23", CaptionPart::kCaption, 0, "&Befehl"},
    {"Form1", "Menuitem24", CaptionPart::kCaption, 0, "&Hilfe"},
    {"Form1", "MenuItem26", CaptionPart::kCaption, 0, "&Einf\x81hrung"},
    {"Form1", "MenuItem27", CaptionPart::kCaption, 0, "&Hauptfenster"},
    {"Form1", "MenuItem28", CaptionPart::kCaption, 0, "&Tutorial starten"},
    {"Form1", "MenuItem30", CaptionPart::kCaption, 0, "&Inhalt"},
    {"Form1", "MenuItem31", CaptionPart::kCaption, 0, "Inde&x"},
    {"Form1", "MenuItem32", CaptionPart::kCaption, 0, "Hilfe &f\x81r Hilfe"},
    {"Form1", "Menuitem33", CaptionPart::kCaption, 0, "&Programminfo"},
    {"Form1", "Menuitem37", CaptionPart::kCaption, 0, "&Grafikdatei"},
    {"Form2", "", CaptionPart::kCaption, 0, "Einstellungen und Standardwerte"},
    {"Form2", "TabbedNotebook1", CaptionPart::kPage, 0, "Programm"},
    {"Form2", "Title_Program", CaptionPart::kCaption, 0,
     "Dateinamen, Sprachen, technische Einstellungen"},
    {"Form2", "Title_Format", CaptionPart::kCaption, 0, "Einstellungen betreff Formatieren"},
    {"Form2", "TabbedNotebook1", CaptionPart::kPage, 2, "Druck"},
    {"Form2", "Title_Print", CaptionPart::kCaption, 0, "Druckvorschau und Drucken"},
    {"Form2", "TabbedNotebook1", CaptionPart::kPage, 3, "Silbentrennung"},
    {"Form2", "Title_Hyphenation", CaptionPart::kCaption, 0,
     "w\x84hlen Sie den Silbentrennungsalgorithmus"},
    {"Form2", "Title_Layout", CaptionPart::kCaption, 0, "Seitenlayout (Punktbefehl-Standardwerte)"},
    {"Form2", "TabbedNotebook1", CaptionPart::kPage, 5, "Noten"},
    {"Form2", "Title_Notes", CaptionPart::kCaption, 0, "Endnoten, Fu\xE1noten, Randnoten"},
    {"Form2", "Title_Index", CaptionPart::kCaption, 0,
     "Inhaltsverzeichnis- und Stichwortverzeichnis-Erstellung"},
    {"Form2", "Title_PDF", CaptionPart::kCaption, 0, "PDF Erzeugung"},
    {"Form2", "Label4", CaptionPart::kCaption, 0, "Vollst. Dateiname des Editors"},
    {"Form2", "Label32", CaptionPart::kCaption, 0,
     "Suchverzeichnisse f\x81r Dateien (z. B. Grafiken)"},
    {"Form2", "RadioGroup1", CaptionPart::kCaption, 0, "Benutzer-Sprache"},
    {"Form2", "GroupBox5", CaptionPart::kCaption, 0, "betreff Druckvorgang"},
    {"Form2", "Label33", CaptionPart::kCaption, 0, "hoch"},
    {"Form2", "Label34", CaptionPart::kCaption, 0, "niedrig"},
    {"Form2", "Label35", CaptionPart::kCaption, 0, "Priorit\x84t des Druckvorgangs"},
    {"Form2", "GroupBox6", CaptionPart::kCaption, 0, "betreff Druckvorschau"},
    {"Form2", "CheckBox5", CaptionPart::kCaption, 0, "jeden Buchst. eigens setzen"},
    {"Form2", "GroupBox13", CaptionPart::kCaption, 0, "betreff Grafiken"},
    {"Form2", "Label70", CaptionPart::kCaption, 0, "Aufl\x94sung f\x81r Metafile ->"},
    {"Form2", "RadioGroup5", CaptionPart::kCaption, 0, "Bitmap Konvertierung"},
    {"Form2", "Label53", CaptionPart::kCaption, 0,
     "Drucker, auf den sich die Formatierung bezieht"},
    {"Form2", "CheckBox13", CaptionPart::kCaption, 0, "Dateierw. autom. korrigieren"},
    {"Form2", "CheckBox15", CaptionPart::kCaption, 0, "Drucken von unform. Dateien zulassen"},
    {"Form2", "CheckBox11", CaptionPart::kCaption, 0, "DOS Programm"},
    {"Form2", "CheckBox12", CaptionPart::kCaption, 0,
     "nach Erzeugen Editor gleich \x94"
     "ffnen"},
    {"Form2", "CheckBox17", CaptionPart::kCaption, 0, "autom. speichern"},
    {"Form2", "CheckBox21", CaptionPart::kCaption, 0,
     "Doppelklick im Editor springt zwischen WS und FMT-Datei"},
    {"Form2", "Label63", CaptionPart::kCaption, 0,
     "Vollst. Dateiname des Skeldon Kommandozeilenprogramms"},
    {"Form2", "CheckBox6", CaptionPart::kCaption, 0,
     "Am Zeilenanfang harte durch weiche Leerzeichen ersetzen"},
    {"Form2", "Label36", CaptionPart::kCaption, 0,
     "Reduzierung von Wortzwischenr\x84umen bei Blocksatz"},
    {"Form2", "GroupBox7", CaptionPart::kCaption, 0, "Standard-Schriften"},
    {"Form2", "Label43", CaptionPart::kCaption, 0, "alternativ"},
    {"Form2", "Label44", CaptionPart::kCaption, 0, "Stretch-Faktor bei Tabulator-Spr\x81ngen"},
    {"Form2", "Label64", CaptionPart::kCaption, 0,
     "Standard-Zeilenabstand (.LH8=Schreibmasch.\"einzeilig\")"},
    {"Form2", "CheckBox16", CaptionPart::kCaption, 0,
     "alle .LH Zeilenabst\x84nde beziehen sich auf die Standard-Schrift"},
    {"Form2", "RadioButton1", CaptionPart::kCaption, 0, "Keine Silbentrennung"},
    {"Form2", "RadioButton2", CaptionPart::kCaption, 0,
     "Jede Silbentrennung r\x81"
     "ckfragen"},
    {"Form2", "GroupBox1", CaptionPart::kCaption, 0, "interne deutschsprachige Silbentrennung"},
    {"Form2", "GroupBox2", CaptionPart::kCaption, 0, "externe Tex-Datei benutzen"},
    {"Form2", "Label1", CaptionPart::kCaption, 0, "minimale Punktzahl"},
    {"Form2", "Label2", CaptionPart::kCaption, 0, "Tex Trenndateiname"},
    {"Form2", "Label41", CaptionPart::kCaption, 0, "Sprachregeln aus dem WWW herunterladen"},
    {"Form2", "Label3", CaptionPart::kCaption, 0, "Minimale L\x84nge ungetrennter Wortteile"},
    {"Form2", "CheckBox4", CaptionPart::kCaption, 0,
     "nicht Bereiche von W\x94rtern mit Gro\xE1"
     "buchstaben trennen"},
    {"Form2", "GroupBox3", CaptionPart::kCaption, 0, "bedruckbarer Bereich"},
    {"Form2", "Label8", CaptionPart::kCaption, 0, "oberer | Rand"},
    {"Form2", "Label9", CaptionPart::kCaption, 0, "unterer | Rand"},
    {"Form2", "Label11", CaptionPart::kCaption, 0, "linker Rand"},
    {"Form2", "GroupBox4", CaptionPart::kCaption, 0, "Textbereich"},
    {"Form2", "Label6", CaptionPart::kCaption, 0, "rechter Rand"},
    {"Form2", "Label25", CaptionPart::kCaption, 0, "Seiten- l\x84nge"},
    {"Form2", "GroupBox11", CaptionPart::kCaption, 0, "Kopftext"},
    {"Form2", "Label56", CaptionPart::kCaption, 0, "Kopf Abst."},
    {"Form2", "GroupBox12", CaptionPart::kCaption, 0, "Fu\xE1text"},
    {"Form2", "Label58", CaptionPart::kCaption, 0, "Fu\xE1 Abst."},
    {"Form2", "Label5", CaptionPart::kCaption, 0, "Oberer Papiereinzug-Rand"},
    {"Form2", "Label27", CaptionPart::kCaption, 0, "schmale Linien Dicke in Pixel"},
    {"Form2", "Label28", CaptionPart::kCaption, 0, "breite Linien Dicke in Pixel"},
    {"Form2", "Label31", CaptionPart::kCaption, 0, "Linienziehen"},
    {"Form2", "RadioGroup2", CaptionPart::kCaption, 0, "Zeichensatz"},
    {"Form2", "RadioGroup2", CaptionPart::kItem, 0, "437 (schmale/dicke .LI)"},
    {"Form2", "RadioGroup2", CaptionPart::kItem, 1, "850 (vielsprachig + \x80)"},
    {"Form2", "CheckBox14", CaptionPart::kCaption, 0, "Standard-Punktbefehle"},
    {"Form2", "Label47", CaptionPart::kCaption, 0, "in die FMT-Datei schreiben"},
    {"Form2", "RadioGroup3", CaptionPart::kCaption, 0,
     "Ma\xE1"
     "einheit Sprechblasenhilfe"},
    {"Form2", "Label61", CaptionPart::kCaption, 0, "Schablone"},
    {"Form2", "Label46", CaptionPart::kCaption, 0,
     "maximale Anzahl von Buchstaben bei .MN Randnoten"},
    {"Form2", "Label48", CaptionPart::kCaption, 0,
     "Anzahl Leerzeilen zwischen Text- und Fu\xE1notenbereich"},
    {"Form2", "Label49", CaptionPart::kCaption, 0, "Sonderzeichen f\x81r Fu\xE1notenzuordnung"},
    {"Form2", "Label50", CaptionPart::kCaption, 0, "Fu\xE1notenverweis im Textbereich"},
    {"Form2", "Label51", CaptionPart::kCaption, 0, "Fu\xE1noten-Numerierung im Fu\xE1notenbereich"},
    {"Form2", "Label52", CaptionPart::kCaption, 0,
     "Zeichen im Fu\xE1noten-Text, das f\x81r ein Return steht"},
    {"Form2", "Label40", CaptionPart::kCaption, 0,
     "Anzahl von Zeilen im Absatz, die niemals getrennt werden"},
    {"Form2", "Label59", CaptionPart::kCaption, 0, "Betreff Formatieren"},
    {"Form2", "Label60", CaptionPart::kCaption, 0, "Betreff Erzeugen von Text und Fu\xE1noten"},
    {"Form2", "GroupBox8", CaptionPart::kCaption, 0, "Betreff Inhaltsverzeichnis-Erstellung"},
    {"Form2", "CheckBox22", CaptionPart::kCaption, 0, "nur markierte Abs\x84tze (.CT) schreiben"},
    {"Form2", "CheckBox7", CaptionPart::kCaption, 0, "Seitennummern schreiben"},
    {"Form2", "CheckBox8", CaptionPart::kCaption, 0,
     "Haupt\x81"
     "berschriften hervorheben (mit Fettdruck)"},
    {"Form2", "GroupBox9", CaptionPart::kCaption, 0, "Betreff Stichwortverzeichnis-Erstellung"},
    {"Form2", "CheckBox9", CaptionPart::kCaption, 0, "gewichtete Seitennummern hervorheben"},
    {"Form2", "CheckBox10", CaptionPart::kCaption, 0, "sortiere \x84 wie ae statt \x84 wie a"},
    {"Form2", "Label66", CaptionPart::kCaption, 0, "Druckertreiber zum Erzeugen von PDF"},
    {"Form2", "CheckBox18", CaptionPart::kCaption, 0, "Automatisch Dateiname *.PS w\x84hlen"},
    {"Form2", "CheckBox19", CaptionPart::kCaption, 0,
     "Bei \"Inhaltsverz. erzeugen\" auch PS_CNT-Datei erstellen"},
    {"Form2", "CheckBox20", CaptionPart::kCaption, 0,
     "nach der Erstellung der PS-Datei PDF-Erzeuger automatisch starten"},
    {"Form2", "Label67", CaptionPart::kCaption, 0, "Voller Dateiname des PDF Erzeugeprogramms"},
    {"Form2", "Label68", CaptionPart::kCaption, 0,
     "Programmparameter (* = Name PS-Datei, # = Name PDF-Datei)"},
    {"Form2", "RadioGroup4", CaptionPart::kCaption, 0, "Ort der erzeugten PS-Dateien"},
    {"Form2", "RadioGroup4", CaptionPart::kItem, 0, "Dokument-Verzeichnis"},
    {"Form3", "", CaptionPart::kCaption, 0, "Druckvorschau"},
    {"Form4", "", CaptionPart::kCaption, 0, "Einzelseiten drucken"},
    {"Form4", "Button1", CaptionPart::kCaption, 0, "Abbrechen"},
    {"Form4", "Button2", CaptionPart::kCaption, 0, "Drucken"},
    {"Form4", "Label1", CaptionPart::kCaption, 0, "Eingabebeispiel:   7,9,12-16,21"},
    {"Form4", "CheckBox1", CaptionPart::kCaption, 0,
     "angegebene Seiten ausschlie\xE1"
     "en"},
    {"Form4", "Label2", CaptionPart::kCaption, 0, "Anzahl Kopien"},
    {"Form4", "RadioGroup1", CaptionPart::kCaption, 0, "doppelseitiger Druck"},
    {"Form6", "", CaptionPart::kCaption, 0, "Druckerschriften berechnen - bitte warten"},
    {"Form6", "Label1", CaptionPart::kCaption, 0, "suche Schriften..."},
    {"Form7", "", CaptionPart::kCaption, 0, "Erzeuge Stichwortverzeichnis"},
    {"Form8", "", CaptionPart::kCaption, 0, "Info- und Fehlermeldungen"},
    {"Form9", "Button1", CaptionPart::kCaption, 0, ""},
    {"Form10", "", CaptionPart::kCaption, 0, "Punktbefehle einf\x81gen"},
    {"Form10", "RadioGroup1", CaptionPart::kCaption, 0, "Ma\xE1stab"},
    {"Form10", "Button1", CaptionPart::kCaption, 0, "einf\x81gen"},
    {"Form10", "Button2", CaptionPart::kCaption, 0, "Hilfe"},
    {"Form10", "Button3", CaptionPart::kCaption, 0,
     "Schlie\xE1"
     "en"},
    {"Form10", "Label3", CaptionPart::kCaption, 0, "W\x84hlen Sie eine Schrift:"},
    {"Form10", "Button4", CaptionPart::kCaption, 0, "Datei w\x84hlen"},
    {"Form10", "Label5", CaptionPart::kCaption, 0, "gehe zum Befehl"},
    {"Form10", "Button6", CaptionPart::kCaption, 0, "aufklappen"},
    {"Form10", "Button7", CaptionPart::kCaption, 0, "zuklappen"},
    {"Form11", "", CaptionPart::kCaption, 0, "Grafik-Datei"},
    {"Form11", "RadioGroup1", CaptionPart::kCaption, 0, "Dateiformat"},
    {"Form11", "Label1", CaptionPart::kCaption, 0, "Dateiname"},
    {"Form11", "Button1", CaptionPart::kCaption, 0, "Abbrechen"},
    {"Form11", "Button2", CaptionPart::kCaption, 0, "Speichern"},
    {"Form11", "Label3", CaptionPart::kCaption, 0, "Laden von..."},
    {"Form11", "Button4", CaptionPart::kCaption, 0, "Zwisch.abl."},
    {"Form11", "Button5", CaptionPart::kCaption, 0, "Datei"},
    {"Form11", "Label2", CaptionPart::kCaption, 0,
     "Gr\x94\xE1"
     "e"},
};

// The controls whose captions the conversion touches; a radio group is a group box with the
// property "controlClass" set to "TRadioGroup".
bool IsConvertedControl(const QObject* o) {
  // Covers labels, every kind of button (push, check and radio) and group boxes, radio groups
  // included; menu actions and window titles are converted by separate paths.
  return qobject_cast<const QLabel*>(o) || qobject_cast<const QAbstractButton*>(o) ||
         qobject_cast<const QGroupBox*>(o);
}

// Checked in the same order as SetCaption. A plain widget answers only when it is a window, and
// anything else gives an empty string, which converts to nothing.
QString GetCaption(QObject* o) {
  if (auto* l = qobject_cast<QLabel*>(o)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->text();
  if (auto* g = qobject_cast<QGroupBox*>(o)) return g->title();
  if (auto* a = qobject_cast<QAction*>(o)) return a->text();
  if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow()) return w->windowTitle();
  return {};
}

// Unlike GetCaption, the last branch sets the window title of any widget that matched none of the
// earlier classes.
void SetCaption(QObject* o, const QString& text) {
  if (auto* l = qobject_cast<QLabel*>(o)) return l->setText(text);
  if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->setText(text);
  if (auto* g = qobject_cast<QGroupBox*>(o)) return g->setTitle(text);
  if (auto* a = qobject_cast<QAction*>(o)) return a->setText(text);
  if (auto* w = qobject_cast<QWidget*>(o)) w->setWindowTitle(text);
}

// Converts one caption; sets it again only when a byte changed.
void ConvertCaption(QObject* o, const QString& text, bool keepWindowsUmlauts,
                    void (*set)(QObject*, const QString&)) {
  // The text goes to bytes, through the byte table and back. Comparing bytes keeps unchanged
  // captions from being set again. set is SetCaption for controls and menu actions and
  // SetWindowTitle for the form itself, so the form's title changes whatever class the form has.
  const std::string bytes = CaptionBytes(text);
  const std::string converted = ConvertCaptionBytes(bytes, keepWindowsUmlauts);
  if (converted != bytes) set(o, CaptionText(converted));
}

// Only reached with the form passed to TranslateFormCaptions, which is a QWidget.
void SetWindowTitle(QObject* o, const QString& t) { static_cast<QWidget*>(o)->setWindowTitle(t); }

// Direct children only, so radio buttons inside a nested box are not this group's items, and
// indices follow child order.
QList<QRadioButton*> RadioItems(QObject* group) {
  return group->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
}

// A group box without this property is an ordinary group box, and its children are converted as
// controls.
bool IsRadioGroup(const QObject* o) {
  auto* g = qobject_cast<const QGroupBox*>(o);
  return g && g->property("controlClass") == "TRadioGroup";
}

// A control belongs to the form when no other form lies between them: the main window is the
// parent of the dialogs, whose controls may carry the same names.
bool OwnControl(const QObject* form, const QObject* control) {
  // The walk starts at the control's parent and stops at the form. A Label1 in Form2 below Form1
  // meets Form2 on the way up, so it belongs to Form2 but not to Form1.
  for (const QObject* o = control->parent(); o && o != form; o = o->parent())
    if (FormNumber(o) != 0) return false;
  return true;
}

// Searches all descendants by name and takes the first one not inside a nested form; no match
// gives null, and the caller skips the row.
QObject* FindOwnControl(QObject* form, const char* name) {
  for (QObject* o : form->findChildren<QObject*>(name))
    if (OwnControl(form, o)) return o;
  return nullptr;
}

// Recurses into submenus; menu captions are converted without keeping bytes 228 and 252.
void ConvertMenu(QMenu* menu) {
  for (QAction* a : menu->actions()) {
    ConvertCaption(a, a->text(), false, &SetCaption);
    if (a->menu()) ConvertMenu(a->menu());
  }
}

// Depth-first, with each entry before its submenu and separators left out. Each line is the
// action's object name, a tab and its text.
void DumpMenu(QMenu* menu, std::vector<std::string>& out) {
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    out.push_back(a->objectName().toStdString() + "\t" + a->text().toStdString());
    if (a->menu()) DumpMenu(a->menu(), out);
  }
}

// Each line assigns an empty caption to the action and shows its current caption in code page 1252
// bytes in braces. Indentation is four blanks plus two per level, so level 2 gives eight.
void WriteMenuLines(std::FILE* f, QMenu* menu, int level) {
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    std::fprintf(f, "    %s%s.Caption := ''; {%s}\n", std::string(2 * level, ' ').c_str(),
                 a->objectName().toStdString().c_str(), CaptionBytes(a->text()).c_str());
    if (a->menu()) WriteMenuLines(f, a->menu(), level + 1);
  }
}

// Only a main window has a menu bar here; any other form gives null, which every caller checks.
QMenuBar* MenuOf(QWidget* form) {
  auto* main = qobject_cast<QMainWindow*>(form);
  return main ? main->menuBar() : nullptr;
}

}  // namespace

// Reads the bytes as code page 1252 and returns them as text.
QString CaptionText(std::string_view bytes) {
  return QString::fromStdString(platform::code_page_to_utf8(bytes, platform::CodePage::cp1252));
}

// Characters outside code page 1252 become a best-fit byte or '?'.
std::string CaptionBytes(const QString& text) {
  return platform::utf8_to_code_page(text.toStdString(), platform::CodePage::cp1252, '?',
                                     platform::Unmappable::best_fit_or_default);
}

std::span<const GermanCaptionRow> GermanCaptionTable() { return kGermanCaptions; }

// Only object names "Form1" to "Form11" count. "Form", "Form12", "FormX" and a null object give 0,
// which callers read as not a form.
int FormNumber(const QObject* form) {
  if (!form) return 0;
  const QString name = form->objectName();
  if (!name.startsWith("Form")) return 0;
  bool ok = false;
  const int n = name.mid(4).toInt(&ok);
  return ok && n >= 1 && n <= 11 ? n : 0;
}

// ASCII bytes stay as they are. With keepWindowsUmlauts, bytes 228 and 252 stay as well. Every
// other byte above 127 is replaced by its table entry. Each byte maps on its own, so the length is
// kept.
std::string ConvertCaptionBytes(std::string_view bytes, bool keepWindowsUmlauts) {
  const ByteTable& table = DisplayTable();
  std::string out(bytes);
  for (char& c : out) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b <= 127) continue;
    if (keepWindowsUmlauts && (b == 228 || b == 252)) continue;
    c = static_cast<char>(table[b]);
  }
  return out;
}

// The title is converted without keeping bytes 228 and 252, and the controls with them kept. All
// descendants are visited, but a nested form's controls are left to that form.
void TranslateFormCaptions(QWidget* form) {
  if (!form) return;
  ConvertCaption(form, form->windowTitle(), false, &SetWindowTitle);
  // The items of a radio group are the group's strings, not controls of their own: they are
  // set as display text and not converted again.
  for (QWidget* w : form->findChildren<QWidget*>())
    if (IsConvertedControl(w) && OwnControl(form, w) && !IsRadioGroup(w->parent()))
      ConvertCaption(w, GetCaption(w), true, &SetCaption);
}

// The same walk as ConvertMenu, starting from the bar's top-level entries.
void TranslateMenuCaptions(QMenuBar* menu) {
  if (!menu) return;
  for (QAction* a : menu->actions()) {
    ConvertCaption(a, a->text(), false, &SetCaption);
    if (a->menu()) ConvertMenu(a->menu());
  }
}

// German texts are written only when language is 1, while the conversion afterwards runs for every
// language, and the menu bar is converted only when form is mainWindow. Rows are matched by exact
// form name.
void ApplyGermanCaptions(QWidget* form, std::uint8_t language, QWidget* mainWindow) {
  if (!form) return;
  if (language == 1) {
    const QString name = form->objectName();
    for (const GermanCaptionRow& row : kGermanCaptions) {
      if (name != row.Form) continue;
      // Stored bytes go on as they are; the conversion below makes them display text.
      const QString stored = CaptionText(row.German);
      if (!*row.Control) {
        // Set as stored bytes; the title step of TranslateFormCaptions then makes it display text.
        form->setWindowTitle(stored);
        continue;
      }
      QObject* control = FindOwnControl(form, row.Control);
      if (!control) continue;
      // Notebook pages and radio-group items are not among the converted controls: they get
      // their display text at once.
      const QString shown = CaptionText(ToDisplayText(row.German));
      // An index beyond the notebook's pages or the group's radio buttons is ignored, so the row
      // {"Form2", "TabbedNotebook1", kPage, 5} needs at least six pages.
      if (row.Part == CaptionPart::kPage) {
        if (auto* tabs = qobject_cast<QTabWidget*>(control); tabs && row.Index < tabs->count())
          tabs->setTabText(row.Index, shown);
      } else if (row.Part == CaptionPart::kItem) {
        const QList<QRadioButton*> items = RadioItems(control);
        if (row.Index < items.size()) items[row.Index]->setText(shown);
      } else {
        // Labels, buttons, group boxes and menu actions get the stored bytes here;
        // TranslateFormCaptions, or TranslateMenuCaptions for menu actions, turns them into
        // display text below.
        SetCaption(control, stored);
      }
    }
  }
  TranslateFormCaptions(form);
  if (form == mainWindow) TranslateMenuCaptions(MenuOf(form));
}

// A form with no number, or a missing main window, sends nothing; the message carries the form's
// number, from 1 to 11.
void RequestFormTranslation(MainNotifier* mainWindow, QWidget* form) {
  const int number = FormNumber(form);
  if (mainWindow && number) mainWindow->Send(MN_TRANSLATE_FORM, number);
}

// An invalid screen rectangle means the available area of the form's own screen, or else of the
// primary screen; with neither, nothing is fitted.
void KeepFormOnScreen(QWidget* form, QRect screen) {
  if (!form) return;
  if (!screen.isValid()) {
    QScreen* own = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (!own) return;
    screen = own->availableGeometry();
  }
  // The frame's margins around the form's own area, which size and move count in.
  QRect frame = form->frameGeometry();
  const int marginsWide = frame.width() - form->width();
  const int marginsHigh = frame.height() - form->height();
  // Shrinks only when the frame is too big in either direction. Both sides are then cut to the
  // screen minus the frame margins, but never below the form's minimum size, so the frame may
  // still exceed the screen.
  if (frame.width() > screen.width() || frame.height() > screen.height()) {
    const int wide =
        std::max(form->minimumWidth(), std::min(form->width(), screen.width() - marginsWide));
    const int high =
        std::max(form->minimumHeight(), std::min(form->height(), screen.height() - marginsHigh));
    form->resize(wide, high);
    frame = form->frameGeometry();
  }
  // Shifts left or up until the right and bottom edges are inside: on a screen 1920 wide starting
  // at 0, a frame 600 wide at left 1500 moves to 1320.
  int left = frame.left();
  int top = frame.top();
  if (left + frame.width() > screen.left() + screen.width())
    left = screen.left() + screen.width() - frame.width();
  if (top + frame.height() > screen.top() + screen.height())
    top = screen.top() + screen.height() - frame.height();
  // Whatever does not fit goes past the right and bottom edges: the title bar stays reachable.
  left = std::max(left, screen.left());
  top = std::max(top, screen.top());
  // Moves only when a coordinate changed, so a form that already fits is left alone.
  if (left != frame.left() || top != frame.top()) form->move(left, top);
}

// mainWindow must not be null. The file goes to folder, or to the current directory when folder is
// empty. It holds one block for the main window with a line per menu entry: top-level entries are
// indented six blanks, and deeper ones go through WriteMenuLines starting at eight.
platform::FileError WriteLanguageTemplate(QWidget* mainWindow, const std::string& folder) {
  const std::string path =
      folder.empty() ? "language_template.pas" : folder + "/language_template.pas";
  const auto write = [&](std::FILE* f) {
    std::fprintf(f, "\n{Tavrel language file. Name of Language:    }\n\n");
    const std::string name = mainWindow->objectName().toStdString();
    std::fprintf(f, "    if Form.Name = '%s' then with %s do begin\n", name.c_str(), name.c_str());
    if (QMenuBar* bar = MenuOf(mainWindow))
      for (QAction* a : bar->actions()) {
        std::fprintf(f, "      %s.Caption := ''; {%s}\n", a->objectName().toStdString().c_str(),
                     CaptionBytes(a->text()).c_str());
        if (a->menu()) WriteMenuLines(f, a->menu(), 2);
      }
    std::fprintf(f, "    end;\n\n");
    // The write counts as failed when the stream reported any error, and replace_file_atomic
    // receives that result.
    return std::ferror(f) == 0;
  };
  return platform::replace_file_atomic(path, write);
}

std::vector<std::string> CaptionDump(QWidget* form) {
  std::vector<std::string> out;
  // The first line is the window title with an empty name before the tab.
  out.push_back("\t" + form->windowTitle().toStdString());
  for (QObject* o : form->findChildren<QObject*>()) {
    const std::string name = o->objectName().toStdString();
    // Skips unnamed objects, Qt's internal "qt_" children and controls of nested forms.
    if (name.empty() || name.rfind("qt_", 0) == 0 || !OwnControl(form, o)) continue;
    // A notebook gives one line per page and nothing else.
    if (auto* tabs = qobject_cast<QTabWidget*>(o)) {
      for (int i = 0; i < tabs->count(); ++i)
        out.push_back(name + " page " + std::to_string(i) + "\t" + tabs->tabText(i).toStdString());
      continue;
    }
    if (IsConvertedControl(o)) out.push_back(name + "\t" + GetCaption(o).toStdString());
    // A radio group is listed by its caption and then by each direct radio button as an item, so a
    // named radio button in it also appears under its own name.
    if (IsRadioGroup(o)) {
      const QList<QRadioButton*> items = RadioItems(o);
      for (int i = 0; i < items.size(); ++i)
        out.push_back(name + " item " + std::to_string(i) + "\t" + items[i]->text().toStdString());
    }
  }
  // Menu entries follow the controls, in the same line form that DumpMenu writes.
  if (QMenuBar* bar = MenuOf(form))
    for (QAction* a : bar->actions()) {
      out.push_back(a->objectName().toStdString() + "\t" + a->text().toStdString());
      if (a->menu()) DumpMenu(a->menu(), out);
    }
  return out;
}

}  // namespace tavrel
