/*
 * Holds a table with the German and English text of each ShellText and turns an id into the text
 * that is shown. ShellMessage finds the row by the id's number, picks the language, and has Fill
 * put each argument in place of its "%n" mark. DocumentErrorText chooses which of the
 * document-opening texts fits a name that cannot be opened, from what the platform says of that
 * name.
 */
#include "formatter/console/shell_texts.h"

#include <array>
#include <stdexcept>

#include "formatter/common/bilingual_texts.h"
#include "platform/files.h"
#include "platform/shown_names.h"

namespace tavrel {

namespace {

// Id repeats the row's enum value, so that ShellMessage can check that the row at that position
// really belongs to it; a row out of order is caught there, not at compile time.
struct ShellTextRow {
  ShellText Id;
  const char* German;  // code page 850
  const char* English;
};

using T = ShellText;
// Rows sit in the order of ShellText, row i for value i. Where an escape is followed by a letter
// that is also a hex digit, the literal is split in two, so that the escape ends where it should
// and the letter stays a letter.
constexpr ShellTextRow kRows[] = {
    {T::kFormatting, "formatieren...", "formatting..."},
    {T::kPreviewing, "Druckvorschau...", "preview..."},
    {T::kPrinting, "drucken...", "printing..."},
    {T::kFormatButton, "format", "format"},
    {T::kStopFormatButton, "stop f", "stop f"},
    {T::kStopButton, "stop", "stop"},
    {T::kPrintButton, "Drucken", "print"},
    {T::kStopPrintButton, "stop dr.", "stop p"},
    {T::kFormatted, "formatiert", "formatted"},
    {T::kFormattedTaf, "formatted (TAF file)", "formatted (TAF file)"},
    {T::kPreviewPage, "Druckvorschau Seite ", "preview page "},
    {T::kPageToFile, "Seite ", "Page "},
    {T::kPrintPage, "drucke Seite ", "print page "},
    {T::kFromCopy, " von Kopie ", " from copy "},
    {T::kAppendingPdfMarks, "Anh\x84ngen der PDFmarks", "Appending PDFmarks"},
    {T::kScanningIndexPage, "lese Index Seite ", "scanning index page "},
    {T::kFormatPage, "formatiere Seite ", "format page "},
    {T::kSearchingHeadings,
     "Suche \x9A"
     "berschriften Seite ",
     "searching for headings page "},
    {T::kFootnotePage,
     "Fu\xE1noten"
     "zuordnung Seite ",
     "footnote arrangement page "},
    {T::kReading, "einlesen ", "reading "},
    {T::kMergingIndex, " und Index sortieren", " and merging index"},
    {T::kMessagesCaption, "Info- und Fehlermeldungen", "Info and Error Messages"},
    {T::kIndexCaption, "Stichwortverzeichnis erstellen", "Creating Index"},
    {T::kTerminateJobsFirst, "Es m\x81ssen erst alle laufenden Jobs beendet sein",
     "first, terminate all jobs"},
    {T::kWrongParameter, "Falscher Programmparameter: Die Datei %1 existiert nicht.",
     "Wrong program parameter: The file %1 does not exist."},
    {T::kCloseQuestion,
     "Warten Sie bitte bis der Druck/Formatierjob beendet ist. Oder wollen Sie trotzdem beenden?",
     "Wait until printing/formatting job is finished. Do you really want to interrupt the thread "
     "and leave Tavrel?"},
    {T::kWaitUntilPrintingIdle, "warten Sie bitte bis das Drucken beendet ist",
     "wait until printing is idle"},
    {T::kCompilerNotFound,
     "Skeldon Kommandozeilenprogramm nicht gefunden. Geben Sie zuerst den Dateinamen auf der "
     "\"program\" Seite des Einstellungen-Buches ein!",
     "Skeldon commandline program not found. Make your entry on the \"program\" page in the "
     "settings notebook first!"},
    {T::kNoPdfPrinter,
     "Kein PDF-Drucker definiert. F\x81llen Sie bitte die Seite PDF des Einstellungen-Buches "
     "zuerst aus!",
     "No PDF printer selected. Please edit the page PDF of the settings notebook first!"},
    {T::kGraphicsDialogNeedsDisplay,
     "Der Grafikdatei-Dialog braucht einen Bildschirm, hier ist keiner: %1",
     "The graphics file dialog needs a display, and there is none here: %1"},
    {T::kNotFound, "%1 nicht gefunden", "%1 not found"},
    {T::kPageListPrefix, "S.", "P."},
    {T::kRefusedWhilePrinting,
     "Es wird gerade gedruckt. Warten Sie bitte bis das Drucken beendet ist.",
     "Printing is in progress. Please wait until printing is idle."},
    {T::kCloseTimedOut,
     "Die laufenden Jobs haben nicht rechtzeitig angehalten; Tavrel wird trotzdem beendet.",
     "The running jobs did not stop in time; Tavrel ends anyway."},
    {T::kEditorNotAvailable, "Der Editor kann nicht gestartet werden: %1",
     "The editor cannot be started: %1"},
    {T::kSelectFile, "W\x84hlen Sie eine WS-, TXT- oder RTF-Datei", "Select a WS, TXT or RTF file"},
    {T::kEditorNotFound,
     "Editor %1 nicht gefunden. Geben Sie zuerst den Dateinamen Ihres Editors auf der "
     "\"program\" Seite des Einstellungen-Buches ein!",
     "Editor %1 not found. Make your entry on the \"program\" page in the settings notebook "
     "first!"},
    {T::kNoEditor,
     "Kein Texteditor gefunden. Geben Sie Ihren Editor auf der \"program\" Seite des "
     "Einstellungen-Buches ein oder nennen Sie ihn in VISUAL oder EDITOR.",
     "No text editor found. Enter your editor on the \"program\" page of the settings notebook, "
     "or name it in VISUAL or EDITOR."},
    {T::kHelpPageNotOpened,
     "Die Hilfeseite konnte nicht ge\x94"
     "ffnet werden: %1",
     "The help page could not be opened: %1"},
    {T::kCompilerEnded, "Skeldon ist fertig:\n\n%1", "Skeldon has finished:\n\n%1"},
    {T::kCompilerFailed, "Skeldon endete mit Code %1:\n\n%2", "Skeldon ended with code %1:\n\n%2"},
    {T::kFilterUnformatted, "unformatierte Wordstar-Datei", "Wordstar unformatted file"},
    {T::kFilterDotCommands, "ASCII-Datei mit Punktbefehlen", "ASCII file with dot commands"},
    {T::kFilterFormatted, "formatierte Wordstar-Datei", "Wordstar formatted file"},
    {T::kCreateFileQuestion, "Die Datei %1 gibt es noch nicht. Wollen Sie sie neu anlegen?",
     "The file %1 does not exist. Do you want to create it?"},
    {T::kDocumentUnreadable, "Falscher Programmparameter: Die Datei %1 kann nicht gelesen werden.",
     "Wrong program parameter: The file %1 cannot be read."},
    {T::kDocumentNotAFile, "Falscher Programmparameter: %1 ist keine Datei.",
     "Wrong program parameter: %1 is not a file."},
    {T::kDocumentNameTooLong, "Falscher Programmparameter: %1: Dateiname zu lang",
     "Wrong program parameter: %1: File name too long"},
    {T::kPrintSetupCaption, "Drucker einrichten", "Print setup"},
    {T::kPrintStopped, "Drucken vom Benutzer abgebrochen", "Printing stopped by user"},
    {T::kNotFormatted, "%1 wurde nicht formatiert.", "%1 was not formatted."},
};
// Only the count is checked here: a ShellText added without a row, or a row without a value, stops
// the build, but a row in the wrong place shows up only when ShellMessage looks it up.
static_assert(std::size(kRows) == static_cast<std::size_t>(T::kCount));

// Arguments are numbered from 1 in the order given, and every occurrence of a mark is filled. For
// "%1 not found" with the argument a.ws, the mark at 0 is replaced, giving "a.ws not found". A
// mark with no argument is left standing, and an argument with no mark is dropped.
std::string Fill(std::string text, MessageArgs args) {
  int n = 1;
  for (std::string_view given : args) {
    // The control characters of a name (or of a report that names files) are escaped, as in
    // every message; a report keeps its lines.
    const std::string arg = platform::shown_code_page_text(given);
    const std::string mark = "%" + std::to_string(n++);
    // The next search starts behind the inserted argument, so a mark that the argument itself
    // contains is not replaced again and the loop cannot run forever.
    for (std::size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + arg.size()))
      text.replace(at, mark.size(), arg);
  }
  return text;
}

}  // namespace

std::string ShellMessage(std::uint8_t language, ShellText id, MessageArgs args) {
  const auto index = static_cast<std::size_t>(id);
  // The id's number is the row's position. An id past the table, such as kCount, or one whose row
  // holds another id, throws std::out_of_range instead of showing a wrong text.
  if (index >= std::size(kRows) || kRows[index].Id != id)
    throw std::out_of_range("no shell text with this number");
  const ShellTextRow& row = kRows[index];
  // Any language value other than kLanguageGerman gives the English text. The German text is
  // passed through ToDisplayText because the table holds it in code page 850; English is taken as
  // it stands.
  const std::string text =
      language == kLanguageGerman ? ToDisplayText(row.German) : std::string(row.English);
  return Fill(text, args);
}

ShellText DocumentErrorText(const std::string& name) {
  // Past the system's limits a name is not said to be missing.
  if (platform::name_too_long(name)) return ShellText::kDocumentNameTooLong;
  // The platform's reason sorts the name. A file that is there but cannot be read, or an I/O
  // error, gets the unreadable text; a directory or another non-file gets the not-a-file text.
  // Every other result gets kWrongParameter, whose text says the file does not exist.
  switch (platform::input_file_error(name)) {
    case platform::FileError::unreadable:
    case platform::FileError::io_error:
      return ShellText::kDocumentUnreadable;
    case platform::FileError::not_a_file:
    case platform::FileError::is_directory:
      return ShellText::kDocumentNotAFile;
    default:
      return ShellText::kWrongParameter;
  }
}

}  // namespace tavrel
