// The settings notebook as a real widget: the record goes into the controls and back without
// touching a byte it does not own, and each control writes only its own field.
#include "formatter/windows/settings_notebook.h"

#include <gtest/gtest.h>

#include <QTabBar>

#include <QApplication>
#include <QTest>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "formatter/common/font_numbers.h"
#include "formatter/common/notifications.h"
#include "formatter/common/settings_record.h"
#include "formatter/windows/form_captions.h"
#include "platform/process.h"
#include "tests/support/test_support.h"

namespace tavrel {
namespace {

// A record as a German user's Tavrel.dta holds it, with every byte the notebook does not show
// (window places, the reserved gaps, the tail) set to a pattern, so that a stray write shows.
SettingsBytes FixtureBytes() {
  // The record starts zeroed, so any field DefaultSettings leaves alone is 0; Language is set to 1
  // before the defaults are applied, which makes this the record of a German user.
  TSettingsRecord r{};
  r.Language = 1;
  DefaultSettings(r);
  SettingsBytes bytes = SettingsToBytes(r);
  // The lambda writes i * 7 + 3, cut to a byte, so each byte's value depends on its own offset and
  // a byte moved or rewritten by mistake differs from the fixture. A byte at offset 457 gets 3202
  // mod 256 = 130. The caller must keep from + count within kSettingsRecordSize.
  auto fill = [&bytes](std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i)
      bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  };
  // Counts are in bytes from the named field's offset, so one fill can run past the field into its
  // neighbours (24 bytes from MainWindowLeft, 8 from MainWindowWidth).
  fill(offsetof(TSettingsRecord, Reserved457), 3);
  fill(offsetof(TSettingsRecord, Reserved569), 1);
  fill(offsetof(TSettingsRecord, Reserved574), 1);
  fill(offsetof(TSettingsRecord, Reserved1185), 3);
  fill(offsetof(TSettingsRecord, MainWindowLeft), 24);
  fill(offsetof(TSettingsRecord, FirstPreviewDone), 1);
  fill(offsetof(TSettingsRecord, MainWindowWidth), 8);
  fill(offsetof(TSettingsRecord, LastOpenDirectory), 201 + 2);
  // The count is measured from 2141, so the fill ends at the last byte of the record when
  // Reserved2141 starts there.
  fill(offsetof(TSettingsRecord, Reserved2141), kSettingsRecordSize - 2141);
  // The patterned bytes are decoded back into a record so the named settings below can be set on
  // top. The pattern reaches the returned bytes only as far as SettingsFromBytes and
  // SettingsToBytes carry it through.
  TSettingsRecord s = SettingsFromBytes(bytes);
  s.VersionStamp = kSettingsVersion;
  // From here on, settings the notebook shows get values other than the defaults, so that a
  // control which fails to show or read back its field changes a byte.
  s.EditorFileName.Assign("/usr/bin/joe");
  // One entry is quoted because it holds a blank; the edit must carry the quotes back unchanged.
  s.SearchDirectories.Assign("/home/u/Bilder;\"/home/u/mit Blank\"");
  // This printer name is one of the two that Notebook's PrinterNames hook lists, so the combo can
  // select it.
  s.FormattingPrinterName.Assign("PostScript File");
  s.PdfPrinterName.Assign("PostScript File");
  s.TexPatternFile.Assign("ushyph.tex");
  s.TexDownloadLanguage = 5;
  // Template 1 becomes the current one and gets its own name and PL, so the Layout page shows that
  // template and not template 0.
  s.PageTemplateIndex = 1;
  s.PageTemplates[1].Name.Assign("A4 Brief");
  s.PageTemplates[1].PL = 70;
  s.HyphenationMode = 4;
  s.MetafileDpi = 600;
  // The string holds a byte above 127, so the edit has to return non-ASCII text as the same bytes.
  s.NoteLinkInText.Assign("^T\xFC^T");
  return SettingsToBytes(s);
}

// Holds everything a test needs around one notebook. The widget keeps pointers to settings,
// notifier and boxes; book is declared last, so it is destroyed before the objects it points to.
struct Notebook {
  // The notebook gets the record's address and writes into it directly; no copy is taken back
  // later.
  explicit Notebook(const SettingsBytes& bytes) : settings(SettingsFromBytes(bytes)) {
    book = std::make_unique<SettingsNotebook>(&settings, &notifier);
    book->Boxes = &boxes;
    // The hooks stand in for the system's printer list and web browser: two fixed printer names,
    // and every address the book opens is recorded in browsed.
    book->PrinterNames = [] { return std::vector<std::string>{"PostScript File", "PNG Files"}; };
    book->OpenWebBrowser = [this](const std::string& url) { browsed.push_back(url); };
    // show() fills the controls from the record and starts Timer1, as the timer test checks.
    book->show();
  }
  // Closing the widget writes the controls back into settings (the timer test sees DefaultMN
  // change only after Close), and the record is then serialised for byte comparison.
  SettingsBytes Close() {
    book->close();
    return SettingsToBytes(settings);
  }
  TSettingsRecord settings;
  RecordingNotifier notifier;
  RecordingMessageBoxes boxes;
  std::vector<std::string> browsed;
  std::unique_ptr<SettingsNotebook> book;
};

// Only buttons directly under the group count, in the order findChildren returns them; i must be
// below their number, since QList::at is not checked here.
QRadioButton* Item(QGroupBox* group, int i) {
  return group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly).at(i);
}

// With no control touched, a show followed by a close must leave every byte as it was, the
// patterned ones included, and must show no message box.
TEST(SettingsNotebook, ShowingAndClosingChangesNoByte) {
  const SettingsBytes fixture = FixtureBytes();
  Notebook nb(fixture);
  const SettingsBytes after = nb.Close();
  // ASSERT_EQ stops at the first differing byte and names its offset, instead of reporting every
  // later byte too.
  for (std::size_t i = 0; i < kSettingsRecordSize; ++i)
    ASSERT_EQ(after[i], fixture[i]) << "byte " << i;
  EXPECT_TRUE(nb.boxes.Boxes().empty());
}

TEST(SettingsNotebook, TimerRunsWhileOpenAndReopeningShowsTheRecordAgain) {
  Notebook nb(FixtureBytes());
  // Timer1 fires every 300 ms while the notebook is open; Close must stop it as well as write
  // back.
  EXPECT_TRUE(nb.book->NotebookOpen());
  EXPECT_TRUE(nb.book->Timer1->isActive());
  EXPECT_EQ(nb.book->Timer1->interval(), 300);
  nb.book->SpinEdit13->setValue(40);
  nb.Close();
  EXPECT_FALSE(nb.book->NotebookOpen());
  EXPECT_FALSE(nb.book->Timer1->isActive());
  // The spin edit's 40 reached the record only through Close.
  EXPECT_EQ(nb.settings.DefaultMN, 40);

  // Changed elsewhere while closed (a dot command, another job): the next show has it.
  nb.settings.DefaultMN = 7;
  // Mode 2 checks RadioButton2, as the table in HyphenationModesMapToTheRadioButtons also shows.
  nb.settings.HyphenationMode = 2;
  // The second show reads the record again, so values changed while the book was closed replace
  // what the controls held before.
  nb.book->show();
  EXPECT_EQ(nb.book->SpinEdit13->value(), 7);
  EXPECT_TRUE(nb.book->RadioButton2->isChecked());
  // The dpi items are made anew at each show, not added to the old ones.
  QStringList items;
  // findChildren also finds buttons below RadioGroup5's direct children. Had the second show added
  // to the old items, the list would hold ten texts instead of five.
  for (QRadioButton* r : nb.book->RadioGroup5->findChildren<QRadioButton*>()) items << r->text();
  EXPECT_EQ(items, QStringList({"150 dpi", "300 dpi", "600 dpi", "720 dpi", "1500 dpi"}));
  nb.Close();
}

// One control change, the byte range it may write, and a check of the value it left in the record.
struct ControlCase {
  const char* name;
  std::function<void(SettingsNotebook&)> change;
  // size 0 allows no byte at all: the change must leave the whole record untouched.
  std::size_t offset;  // the bytes the change may touch
  std::size_t size;
  std::function<void(const TSettingsRecord&)> expect;
};

// FIELD expands to two initialisers, the field's offset and its size, filling offset and size of a
// ControlCase.
#define FIELD(f) offsetof(TSettingsRecord, f), sizeof(TSettingsRecord::f)

// The list is built once and kept for the run; each entry is run in its own fresh notebook by
// EachControlChangesOnlyItsOwnBytes.
const std::vector<ControlCase>& ControlCases() {
  // The expected values trace the conversions: Edit4 emptied stores font 1 (font A), and "1" names
  // no font, so no byte changes and NormalFont keeps the fixture's C. "^c" in Edit7 stores 3, the
  // letter's place in the alphabet. Emptying Edit7 or Edit10 keeps 17 and 174. ComboBox3 is driven
  // through activated, and only PageTemplateIndex may change, so switching templates writes
  // nothing into either template. The two spin cases of the Layout page may write one byte each,
  // inside PageTemplates[1], the current template.
  static const std::vector<ControlCase> cases = {
      {"Edit2 editor", [](SettingsNotebook& b) { b.Edit2->setText("/usr/bin/vi"); },
       FIELD(EditorFileName),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.EditorFileName.Str(), "/usr/bin/vi"); }},
      {"Edit5 compiler", [](SettingsNotebook& b) { b.Edit5->setText("/x/skeldon"); },
       FIELD(CompilerFileName),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.CompilerFileName.Str(), "/x/skeldon"); }},
      {"Edit3 search directories", [](SettingsNotebook& b) { b.Edit3->setText("/a;/b"); },
       FIELD(SearchDirectories),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.SearchDirectories.Str(), "/a;/b"); }},
      {"RadioGroup1 language", [](SettingsNotebook& b) { Item(b.RadioGroup1, 0)->click(); },
       FIELD(Language), [](const TSettingsRecord& s) { EXPECT_EQ(s.Language, 0); }},
      {"CheckBox13", [](SettingsNotebook& b) { b.CheckBox13->click(); },
       FIELD(AutoCorrectExtension),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.AutoCorrectExtension, 0); }},
      {"CheckBox12", [](SettingsNotebook& b) { b.CheckBox12->click(); }, FIELD(OpenEditorAfterMake),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.OpenEditorAfterMake, 0); }},
      {"CheckBox17", [](SettingsNotebook& b) { b.CheckBox17->click(); }, FIELD(AutoSaveEditor),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.AutoSaveEditor, 0); }},
      {"CheckBox11", [](SettingsNotebook& b) { b.CheckBox11->click(); }, FIELD(DosProgram),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.DosProgram, 1); }},
      {"CheckBox21", [](SettingsNotebook& b) { b.CheckBox21->click(); },
       FIELD(DoubleClickSwitchesFiles),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.DoubleClickSwitchesFiles, 0); }},
      {"TrackBar1", [](SettingsNotebook& b) { b.TrackBar1->setValue(5); },
       FIELD(PrintThreadPriority),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.PrintThreadPriority, 5); }},
      {"CheckBox5", [](SettingsNotebook& b) { b.CheckBox5->click(); }, FIELD(PreviewPlacesEachChar),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.PreviewPlacesEachChar, 0); }},
      {"ComboBox1 printer", [](SettingsNotebook& b) { b.ComboBox1->setCurrentIndex(1); },
       FIELD(FormattingPrinterName),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.FormattingPrinterName.Str(), "PNG Files"); }},
      {"CheckBox15", [](SettingsNotebook& b) { b.CheckBox15->click(); },
       FIELD(PrintUnformattedFiles),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.PrintUnformattedFiles, 1); }},
      {"RadioGroup5 dpi", [](SettingsNotebook& b) { Item(b.RadioGroup5, 3)->click(); },
       FIELD(MetafileDpi), [](const TSettingsRecord& s) { EXPECT_EQ(s.MetafileDpi, 720); }},
      {"CheckBox6", [](SettingsNotebook& b) { b.CheckBox6->click(); }, FIELD(HardToSoftSpaces),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.HardToSoftSpaces, 1); }},
      {"SpinEdit11 .GU", [](SettingsNotebook& b) { b.SpinEdit11->setValue(-2); }, FIELD(DefaultGU),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.DefaultGU, -2); }},
      {"SpinEdit12 .TS", [](SettingsNotebook& b) { b.SpinEdit12->setValue(120); }, FIELD(DefaultTS),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.DefaultTS, 120); }},
      {"Edit4 normal font", [](SettingsNotebook& b) { b.Edit4->setText("B"); }, FIELD(NormalFont),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.NormalFont, 2); }},
      {"Edit4 emptied is font A", [](SettingsNotebook& b) { b.Edit4->clear(); }, FIELD(NormalFont),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.NormalFont, 1); }},
      {"Edit4 naming no font keeps the font", [](SettingsNotebook& b) { b.Edit4->setText("1"); }, 0,
       0, [](const TSettingsRecord& s) { EXPECT_EQ(s.NormalFont, FontCharToNumber('C', ' ')); }},
      {"Edit6 alternate font", [](SettingsNotebook& b) { b.Edit6->setText("a'"); },
       FIELD(AlternateFont), [](const TSettingsRecord& s) { EXPECT_EQ(s.AlternateFont, 27 + 52); }},
      {"CheckBox16", [](SettingsNotebook& b) { b.CheckBox16->click(); },
       FIELD(LineHeightRefersToNormalFont),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.LineHeightRefersToNormalFont, 0); }},
      {"SpinEdit18 .LH", [](SettingsNotebook& b) { b.SpinEdit18->setValue(12); }, FIELD(DefaultLH),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.DefaultLH, 12); }},
      {"RadioButton1 no hyphenation", [](SettingsNotebook& b) { b.RadioButton1->click(); },
       FIELD(HyphenationMode), [](const TSettingsRecord& s) { EXPECT_EQ(s.HyphenationMode, 3); }},
      {"CheckBox1", [](SettingsNotebook& b) { b.CheckBox1->setChecked(true); },
       FIELD(AskIfDoubtful), [](const TSettingsRecord& s) { EXPECT_EQ(s.AskIfDoubtful, 1); }},
      {"CheckBox2 learn", [](SettingsNotebook& b) { b.CheckBox2->setChecked(false); },
       FIELD(LearnHyphenations),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.LearnHyphenations, 1); }},
      {"CheckBox3", [](SettingsNotebook& b) { b.CheckBox3->setChecked(true); }, FIELD(AncientGreek),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.AncientGreek, 1); }},
      {"SpinEdit1 rating", [](SettingsNotebook& b) { b.SpinEdit1->setValue(7); },
       FIELD(MinimalRating), [](const TSettingsRecord& s) { EXPECT_EQ(s.MinimalRating, 7); }},
      {"Edit1 TeX file", [](SettingsNotebook& b) { b.Edit1->setText("dehyph.tex"); },
       FIELD(TexPatternFile),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.TexPatternFile.Str(), "dehyph.tex"); }},
      {"SpinEdit2 .HN", [](SettingsNotebook& b) { b.SpinEdit2->setValue(9); }, FIELD(DefaultHN),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.DefaultHN, 9); }},
      {"CheckBox4", [](SettingsNotebook& b) { b.CheckBox4->click(); }, FIELD(CapitalAreasUnsplit),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.CapitalAreasUnsplit, 0); }},
      {"ComboBox2 language", [](SettingsNotebook& b) { b.ComboBox2->setCurrentIndex(10); },
       FIELD(TexDownloadLanguage),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.TexDownloadLanguage, 10); }},
      {"SpinEdit3 paper feed", [](SettingsNotebook& b) { b.SpinEdit3->setValue(9); },
       FIELD(PaperFeedTop), [](const TSettingsRecord& s) { EXPECT_EQ(s.PaperFeedTop, 9); }},
      {"SpinEdit8 .PL of the current template",
       [](SettingsNotebook& b) { b.SpinEdit8->setValue(72); },
       offsetof(TSettingsRecord, PageTemplates) + 33 + offsetof(TPageTemplate, PL), 1,
       [](const TSettingsRecord& s) { EXPECT_EQ(s.PageTemplates[1].PL, 72); }},
      {"SpinEdit16 .FM of the current template",
       [](SettingsNotebook& b) { b.SpinEdit16->setValue(7); },
       offsetof(TSettingsRecord, PageTemplates) + 33 + offsetof(TPageTemplate, FM), 1,
       [](const TSettingsRecord& s) { EXPECT_EQ(s.PageTemplates[1].FM, 7); }},
      {"ComboBox3 another template", [](SettingsNotebook& b) { Q_EMIT b.ComboBox3->activated(3); },
       FIELD(PageTemplateIndex),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.PageTemplateIndex, 3); }},
      {"SpinEdit9 .LS", [](SettingsNotebook& b) { b.SpinEdit9->setValue(1); }, FIELD(DefaultLS),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.DefaultLS, 1); }},
      {"SpinEdit10 .LW", [](SettingsNotebook& b) { b.SpinEdit10->setValue(11); }, FIELD(DefaultLW),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.DefaultLW, 11); }},
      {"CheckBox14", [](SettingsNotebook& b) { b.CheckBox14->click(); }, FIELD(SettingsIntoHeader),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.SettingsIntoHeader, 1); }},
      {"RadioGroup2 code page", [](SettingsNotebook& b) { Item(b.RadioGroup2, 0)->click(); },
       FIELD(CodePage), [](const TSettingsRecord& s) { EXPECT_EQ(s.CodePage, 0); }},
      {"RadioGroup3 hint unit", [](SettingsNotebook& b) { Item(b.RadioGroup3, 0)->click(); },
       FIELD(HintUnit), [](const TSettingsRecord& s) { EXPECT_EQ(s.HintUnit, 0); }},
      {"SpinEdit13 .MN", [](SettingsNotebook& b) { b.SpinEdit13->setValue(50); }, FIELD(DefaultMN),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.DefaultMN, 50); }},
      {"SpinEdit14 blank lines", [](SettingsNotebook& b) { b.SpinEdit14->setValue(0); },
       FIELD(BlankLinesBeforeNotes),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.BlankLinesBeforeNotes, 0); }},
      {"Edit7 as ^C", [](SettingsNotebook& b) { b.Edit7->setText("^c"); }, FIELD(NoteAssignChar),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.NoteAssignChar, 3); }},
      {"Edit7 emptied keeps the character", [](SettingsNotebook& b) { b.Edit7->clear(); }, 0, 0,
       [](const TSettingsRecord& s) { EXPECT_EQ(s.NoteAssignChar, 17); }},
      {"Edit8", [](SettingsNotebook& b) { b.Edit8->setText("[1]"); }, FIELD(NoteLinkInText),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.NoteLinkInText.Str(), "[1]"); }},
      {"Edit9 blanks stored as 176", [](SettingsNotebook& b) { b.Edit9->setText(" 1) "); },
       FIELD(NoteLinkInNoteArea),
       [](const TSettingsRecord& s) {
         // Typed blanks come back as byte 0xB0 (176). The literal is split because a hex escape
         // takes every hex digit that follows: "\xB01" would be one escape, not 0xB0 followed by
         // '1'.
         EXPECT_EQ(s.NoteLinkInNoteArea.Str(),
                   "\xB0"
                   "1)\xB0");
       }},
      {"Edit10 return character", [](SettingsNotebook& b) { b.Edit10->setText("~"); },
       FIELD(NoteReturnChar), [](const TSettingsRecord& s) { EXPECT_EQ(s.NoteReturnChar, '~'); }},
      {"Edit10 emptied keeps the character", [](SettingsNotebook& b) { b.Edit10->clear(); }, 0, 0,
       [](const TSettingsRecord& s) { EXPECT_EQ(s.NoteReturnChar, 174); }},
      {"SpinEdit17", [](SettingsNotebook& b) { b.SpinEdit17->setValue(4); },
       FIELD(LinesKeptTogether),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.LinesKeptTogether, 4); }},
      {"CheckBox7 page numbers off stores 1", [](SettingsNotebook& b) { b.CheckBox7->click(); },
       FIELD(ContentsPageNumbers),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.ContentsPageNumbers, 1); }},
      {"CheckBox8", [](SettingsNotebook& b) { b.CheckBox8->click(); }, FIELD(ContentsBoldHeadings),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.ContentsBoldHeadings, 1); }},
      {"CheckBox22", [](SettingsNotebook& b) { b.CheckBox22->click(); }, FIELD(ContentsCtOnly),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.ContentsCtOnly, 0); }},
      {"CheckBox9", [](SettingsNotebook& b) { b.CheckBox9->click(); }, FIELD(WeightedPages),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.WeightedPages, 1); }},
      {"CheckBox10", [](SettingsNotebook& b) { b.CheckBox10->click(); }, FIELD(IndexSortUmlautAsAe),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.IndexSortUmlautAsAe, 0); }},
      {"CheckBox18", [](SettingsNotebook& b) { b.CheckBox18->click(); }, FIELD(AutoPsName),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.AutoPsName, 0); }},
      {"CheckBox19", [](SettingsNotebook& b) { b.CheckBox19->click(); }, FIELD(PsWithContents),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.PsWithContents, 0); }},
      {"CheckBox20", [](SettingsNotebook& b) { b.CheckBox20->click(); }, FIELD(RunPdfProgram),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.RunPdfProgram, 0); }},
      {"RadioGroup4", [](SettingsNotebook& b) { Item(b.RadioGroup4, 1)->click(); },
       FIELD(PsFileLocation), [](const TSettingsRecord& s) { EXPECT_EQ(s.PsFileLocation, 1); }},
      {"Edit11", [](SettingsNotebook& b) { b.Edit11->setText("/usr/bin/ps2pdf"); },
       FIELD(PdfProgram),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.PdfProgram.Str(), "/usr/bin/ps2pdf"); }},
      {"Edit12", [](SettingsNotebook& b) { b.Edit12->setText("-dSAFER * #"); },
       FIELD(PdfParameters),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.PdfParameters.Str(), "-dSAFER * #"); }},
      {"ComboBox4", [](SettingsNotebook& b) { b.ComboBox4->setCurrentText("Mein Drucker"); },
       FIELD(PdfPrinterName),
       [](const TSettingsRecord& s) { EXPECT_EQ(s.PdfPrinterName.Str(), "Mein Drucker"); }},
  };
  // Returns a reference to the function-local static, which lives until the program ends.
  return cases;
}

// Each case gets a new book on the same fixture, so one case's change cannot reach the next.
TEST(SettingsNotebook, EachControlChangesOnlyItsOwnBytes) {
  const SettingsBytes fixture = FixtureBytes();
  for (const ControlCase& c : ControlCases()) {
    // SCOPED_TRACE adds the case's name to every failure reported inside this iteration.
    SCOPED_TRACE(c.name);
    Notebook nb(fixture);
    c.change(*nb.book);
    const SettingsBytes after = nb.Close();
    for (std::size_t i = 0; i < kSettingsRecordSize; ++i) {
      // Bytes inside [offset, offset + size) are not compared; when size is 0 the condition always
      // holds and every byte is checked.
      if (i < c.offset || i >= c.offset + c.size) {
        ASSERT_EQ(after[i], fixture[i]) << "byte " << i;
      }
    }
    // The byte check alone would pass for a control that writes nothing, so the field's new value
    // is checked as well.
    c.expect(nb.settings);
  }
}

// The fixture with every setting the book shows changed to another value its control can show.
TSettingsRecord ChangedSettings() {
  // Starting from the fixture keeps the patterned bytes, so only the settings changed below differ
  // between the two records.
  TSettingsRecord s = SettingsFromBytes(FixtureBytes());
  s.EditorFileName.Assign("/opt/ed/bin/edit");
  s.CompilerFileName.Assign("/opt/skeldon/skeldon");
  // The directory holds a blank and a byte above 127, both of which the edit must carry back.
  s.SearchDirectories.Assign("/srv/Bilder f\xFCr Briefe");
  s.Language = 0;
  s.AutoCorrectExtension = 0;
  s.OpenEditorAfterMake = 0;
  s.AutoSaveEditor = 0;
  s.DosProgram = 1;
  s.DoubleClickSwitchesFiles = 0;
  s.PrintThreadPriority = 5;
  s.FormattingPrinterName.Assign("PNG Files");
  // 1500 is one of the five dpi items a show creates; a value outside them would leave the radio
  // group with nothing checked.
  s.MetafileDpi = 1500;
  s.PreviewPlacesEachChar = 0;
  s.PrintUnformattedFiles = 1;
  s.HardToSoftSpaces = 1;
  s.DefaultGU = -2;
  s.DefaultTS = 90;
  s.LineHeightRefersToNormalFont = 0;
  // Fonts are set through FontCharToNumber, so each value is one the font edits can name again.
  s.NormalFont = FontCharToNumber('B', ' ');
  s.AlternateFont = FontCharToNumber('a', '\'');
  s.DefaultLH = 14;
  s.HyphenationMode = 3;
  s.LearnHyphenations = 1;
  s.TexDownloadLanguage = 8;
  s.AskIfDoubtful = 1;
  s.AncientGreek = 1;
  s.MinimalRating = 6;
  s.TexPatternFile.Assign("dehyph.tex");
  s.DefaultHN = 7;
  s.CapitalAreasUnsplit = 0;
  s.PaperFeedTop = 9;
  // t refers to the template the fixture makes current (index 1), the one whose values the Layout
  // page shows.
  TPageTemplate& t = s.PageTemplates[s.PageTemplateIndex];
  t.PL = 72;
  t.MT = 4;
  t.MB = 6;
  t.PO = 10;
  t.RM = 65;
  t.HM = 3;
  t.FM = 4;
  s.DefaultLS = 1;
  s.DefaultLW = 11;
  s.SettingsIntoHeader = 1;
  s.CodePage = 0;
  s.HintUnit = 0;
  s.DefaultMN = 40;
  s.BlankLinesBeforeNotes = 2;
  s.NoteLinkInText.Assign("[1]");
  s.LinesKeptTogether = 4;
  s.NoteAssignChar = 3;
  // The 0xB0 bytes stand where Edit9 takes blanks, so this value must go through the edit and come
  // back as the same bytes.
  s.NoteLinkInNoteArea.Assign("\xB0[1]\xB0");
  s.NoteReturnChar = '~';
  s.ContentsPageNumbers = 1;
  s.ContentsBoldHeadings = 1;
  s.ContentsCtOnly = 0;
  s.WeightedPages = 1;
  s.IndexSortUmlautAsAe = 0;
  s.AutoPsName = 0;
  s.PsWithContents = 0;
  s.RunPdfProgram = 0;
  s.PsFileLocation = 1;
  s.PdfProgram.Assign("/opt/pdf/ps2pdf");
  s.PdfParameters.Assign("-dSAFER * #");
  s.PdfPrinterName.Assign("PNG Files");
  return s;
}

// Spin boxes and combo boxes carry an inner QLineEdit child; skipping it keeps its text from being
// read or typed as a control of its own.
bool InsideSpinOrList(QWidget* w) {
  return qobject_cast<QAbstractSpinBox*>(w->parent()) || qobject_cast<QComboBox*>(w->parent());
}

// What each control of the book shows, by its name; the radio buttons of one parent count as
// one control, whose value is the button checked.
std::map<std::string, std::string> ShownValues(SettingsNotebook& book) {
  std::map<std::string, std::string> shown;
  // findChildren searches the whole tree, so controls on pages not currently shown are included.
  for (QWidget* w : book.findChildren<QWidget*>()) {
    const std::string name = w->objectName().toStdString();
    if (auto* r = qobject_cast<QRadioButton*>(w)) {
      // The parent's name gives every button of one group the same entry, so the group appears
      // once.
      std::string& value =
          shown["buttons of '" + w->parentWidget()->objectName().toStdString() + "'"];
      // The first button of a group sets "none", so a group with nothing checked still shows as a
      // value.
      if (value.empty()) value = "none";
      // A checked button is named by its object name, or by its text when it has none, as the dpi
      // items made at show have.
      if (r->isChecked())
        value = (r->objectName().isEmpty() ? r->text() : r->objectName()).toStdString();
    } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
      shown[name] = c->isChecked() ? "on" : "off";
    } else if (auto* n = qobject_cast<QSpinBox*>(w)) {
      shown[name] = std::to_string(n->value());
    } else if (auto* n = qobject_cast<QSlider*>(w)) {
      shown[name] = std::to_string(n->value());
    } else if (auto* l = qobject_cast<QComboBox*>(w)) {
      shown[name] = l->currentText().toStdString();
    } else if (auto* e = qobject_cast<QLineEdit*>(w); e && !InsideSpinOrList(e)) {
      shown[name] = e->text().toStdString();
    }
  }
  return shown;
}

// Types or clicks into each control of `to` what the same control of `from` shows.
void TakeOverControls(SettingsNotebook& from, SettingsNotebook& to) {
  const QList<QWidget*> source = from.findChildren<QWidget*>();
  const QList<QWidget*> target = to.findChildren<QWidget*>();
  // ASSERT only returns from this function, so the caller wraps the call in
  // ASSERT_NO_FATAL_FAILURE to end the test as well.
  ASSERT_EQ(source.size(), target.size());
  for (qsizetype i = 0; i < source.size(); ++i) {
    QWidget* a = source[i];
    QWidget* b = target[i];
    ASSERT_EQ(a->objectName(), b->objectName());
    ASSERT_STREQ(a->metaObject()->className(), b->metaObject()->className());
    if (auto* r = qobject_cast<QRadioButton*>(a)) {
      // Only the checked button is copied; checking one auto-exclusive button unchecks its
      // siblings, so the others need no call.
      if (r->isChecked()) static_cast<QRadioButton*>(b)->setChecked(true);
    } else if (auto* c = qobject_cast<QCheckBox*>(a)) {
      static_cast<QCheckBox*>(b)->setChecked(c->isChecked());
    } else if (auto* n = qobject_cast<QSpinBox*>(a)) {
      static_cast<QSpinBox*>(b)->setValue(n->value());
    } else if (auto* n = qobject_cast<QSlider*>(a)) {
      static_cast<QSlider*>(b)->setValue(n->value());
    } else if (auto* l = qobject_cast<QComboBox*>(a); l && a->objectName() != "ComboBox3") {
      auto* m = static_cast<QComboBox*>(b);
      // An editable combo takes the text, which reaches names that are not in its list; the others
      // take the index.
      if (m->isEditable())
        m->setCurrentText(l->currentText());
      else
        m->setCurrentIndex(l->currentIndex());
    } else if (auto* e = qobject_cast<QLineEdit*>(a); e && !InsideSpinOrList(e)) {
      static_cast<QLineEdit*>(b)->setText(e->text());
    }
  }
}

// Every setting goes into its control and back: a book showing the changed record hands what
// its controls show to a book opened on the fixture, which must then store the changed record
// byte for byte. A setting the book does not put into its control, or does not read back,
// leaves the fixture's value behind.
TEST(SettingsNotebook, EverySettingGoesIntoItsControlAndBack) {
  // Both books run at once: `from` shows the changed record and `to` the fixture.
  const SettingsBytes changed = SettingsToBytes(ChangedSettings());
  Notebook from(changed);
  Notebook to(FixtureBytes());
  const std::map<std::string, std::string> shown = ShownValues(*from.book);
  const std::map<std::string, std::string> before = ShownValues(*to.book);
  for (const auto& [control, value] : shown) {
    // The template list chooses which template the Layout page shows; both show the same.
    if (control == "ComboBox3") continue;
    // Every other control has to show something different in the two books; a control showing the
    // same in both would let a lost round trip go unseen.
    EXPECT_NE(value, before.at(control))
        << control << " shows the same in both books: change its setting in ChangedSettings";
  }

  // From here on the controls of `to` are changed only the way a user would change them.
  ASSERT_NO_FATAL_FAILURE(TakeOverControls(*from.book, *to.book));
  // The copy must leave `to` showing exactly what `from` shows before anything is stored.
  EXPECT_EQ(ShownValues(*to.book), shown);
  // Storing must now give the changed record byte for byte, so a setting not read back keeps its
  // fixture byte and fails here.
  const SettingsBytes stored = to.Close();
  for (std::size_t i = 0; i < kSettingsRecordSize; ++i)
    ASSERT_EQ(stored[i], changed[i]) << "byte " << i;
  // The book opened on the changed record stores it unchanged too.
  const SettingsBytes kept = from.Close();
  for (std::size_t i = 0; i < kSettingsRecordSize; ++i)
    ASSERT_EQ(kept[i], changed[i]) << "byte " << i;
}

TEST(SettingsNotebook, HyphenationModesMapToTheRadioButtons) {
  struct Case {
    std::uint8_t stored;
    int checked;  // 1..4, 0: none
    std::uint8_t read;
  };
  // Stored 0 and 1 both check button 3 and read back as 0; 3 checks button 1; 5 checks no button
  // and is kept as 5.
  const Case cases[] = {{0, 3, 0}, {1, 3, 0}, {2, 2, 2}, {3, 1, 3}, {4, 4, 4}, {5, 0, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.stored));
    TSettingsRecord r = SettingsFromBytes(FixtureBytes());
    r.HyphenationMode = c.stored;
    Notebook nb(SettingsToBytes(r));
    QRadioButton* buttons[] = {nb.book->RadioButton1, nb.book->RadioButton2, nb.book->RadioButton3,
                               nb.book->RadioButton4};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(buttons[i]->isChecked(), c.checked == i + 1) << i;
    // GroupBox1 is enabled only while button 3 is checked, and GroupBox2 only while button 4 is.
    EXPECT_EQ(nb.book->GroupBox1->isEnabled(), c.checked == 3);
    EXPECT_EQ(nb.book->GroupBox2->isEnabled(), c.checked == 4);
    nb.Close();
    // With no control touched, the value read back depends only on which button the stored mode
    // checked.
    EXPECT_EQ(nb.settings.HyphenationMode, c.read);
  }
}

TEST(SettingsNotebook, ControlCharactersSurviveTheEditForEveryCode) {
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    // Every code must survive text and back; the fallback 99 only shows if a text is read as
    // nothing.
    EXPECT_EQ(TextToControlChar(ControlCharToText(c), 99), c) << code;
  }
  // 17 is shown as a caret and a letter, while 174 is shown as its own byte.
  EXPECT_EQ(ControlCharToText(17), "^Q");
  EXPECT_EQ(ControlCharToText(174), "\xAE");
  // Empty text keeps the fallback, so emptying the edit keeps the stored character.
  EXPECT_EQ(TextToControlChar("", 17), 17);
  // A lone caret is read as the caret itself, not as a control character.
  EXPECT_EQ(TextToControlChar("^", 17), '^');
  // Only the first two characters count, case-insensitively: "^q" gives 17 and the trailing x is
  // ignored.
  EXPECT_EQ(TextToControlChar("^qx", 0), 17);
}

// A box shown by a read runs its own event loop, in which the timer keeps firing.
class ReenteringBoxes : public RecordingMessageBoxes {
 public:
  // Must be set before the first box is shown, since ShowMessageBox calls the book's timer through
  // it.
  SettingsNotebook* book = nullptr;
  // Each box is recorded first and then fires the timer eight times, as the box's own event loop
  // would, so the book's read is entered again while a box is still up.
  void ShowMessageBox(const std::string& text, int kind) override {
    RecordingMessageBoxes::ShowMessageBox(text, kind);
    // Past three boxes the firing stops, which keeps the nesting finite.
    if (Boxes().size() > 3) return;  // without the guard: stop the stacking here
    for (int i = 0; i < 8; ++i) book->Timer1OnTimer();
  }
};

TEST(SettingsNotebook, TimerReadShowsTheLineHeightReminderOnceAndRedrawsThePreview) {
  const SettingsBytes fixture = FixtureBytes();
  // nb is declared before boxes, so boxes is destroyed first when the test ends.
  Notebook nb(fixture);
  ReenteringBoxes boxes;
  boxes.book = nb.book.get();
  nb.book->Boxes = &boxes;
  // PreviewStartSettings points at this copy, the settings as they were when the preview started.
  const TSettingsRecord started = nb.settings;
  nb.book->PreviewOpen = [] { return true; };
  nb.book->PreviewStartSettings = &started;
  bool busyCleared = false;
  nb.book->ClearPreviewBusy = [&] { busyCleared = true; };

  // Four ticks with no control changed must not ask for a redraw.
  for (int i = 0; i < 4; ++i) nb.book->Timer1OnTimer();
  EXPECT_TRUE(nb.notifier.WithCode(MN_PREVIEW_REDRAW).empty()) << "nothing changed yet";

  // Changing .LH from the fixture's value must lead to one reminder naming .LH, even though each
  // box fires eight more ticks inside itself.
  nb.book->SpinEdit18->setValue(14);
  for (int i = 0; i < 4; ++i) nb.book->Timer1OnTimer();
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_NE(boxes.Boxes()[0].Text.find(".LH"), std::string::npos);
  EXPECT_EQ(nb.settings.DefaultLH, 14);
  EXPECT_TRUE(busyCleared);
  // One redraw request with value 0 follows the stored change, and the preview's busy flag is
  // cleared.
  ASSERT_EQ(nb.notifier.WithCode(MN_PREVIEW_REDRAW).size(), 1u);
  EXPECT_EQ(nb.notifier.WithCode(MN_PREVIEW_REDRAW)[0].Value, 0);

  // Read again with the value stored: no second reminder.
  for (int i = 0; i < 4; ++i) nb.book->Timer1OnTimer();
  EXPECT_EQ(boxes.Boxes().size(), 1u);
  // The book is left without a pointer to boxes, which goes out of scope before the book.
  nb.book->Boxes = nullptr;
}

TEST(SettingsNotebook, ChosenDirectoryIsAppendedAndQuotedWhenItHoldsABlank) {
  struct Case {
    const char* before;
    const char* chosen;
    const char* after;
  };
  // A separator ";" is added only when the edit already holds text, a choice with a blank is
  // quoted, and an empty answer means cancelled and leaves the edit as it was.
  const Case cases[] = {
      {"", "/home/u/pics", "/home/u/pics"},
      {"", "/home/u/my pics", "\"/home/u/my pics\""},
      {"/a", "/home/u/my pics", "/a;\"/home/u/my pics\""},
      {"/a", "", "/a"},  // cancelled
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    Notebook nb(FixtureBytes());
    // The hook takes c by reference; it is called only while c is alive, during the click.
    nb.book->ChooseDirectory = [&] { return std::string(c.chosen); };
    nb.book->Edit3->setText(c.before);
    nb.book->SpeedButton3->click();
    EXPECT_EQ(nb.book->Edit3->text().toStdString(), c.after);
  }
}

TEST(SettingsNotebook, FileChooserFillsTheEditOnlyWhenAFileIsChosen) {
  Notebook nb(FixtureBytes());
  QString title, filter;
  std::string answer = "/opt/bin/editor";
  // The hook records the title and filter it was given and returns whatever answer holds at the
  // time of the click.
  nb.book->ChooseFile = [&](const QString& t, const QString& f) {
    title = t;
    filter = f;
    return answer;
  };
  nb.book->SpeedButton2->click();
  EXPECT_EQ(nb.book->Edit2->text().toStdString(), "/opt/bin/editor");
  // The fixture's Language is 1, so the dialog's title and filter come in German.
  EXPECT_EQ(title, QString::fromUtf8("Datei auswählen"));
  EXPECT_EQ(filter, "Datei (*.EXE)");
  // An empty answer means cancelled: Edit11 keeps the text shown for the stored PdfProgram.
  answer.clear();
  nb.book->SpeedButton4->click();
  EXPECT_EQ(nb.book->Edit11->text(), CaptionText(nb.settings.PdfProgram.Str()));
}

TEST(SettingsNotebook, FileNameEditsAreColouredByWhetherTheFileExists) {
  // An empty name gets an invalid colour, so the edit is left uncoloured; an existing file gives
  // light green and a missing one light red.
  EXPECT_FALSE(SettingsNotebook::FileNameColour("").isValid());
  EXPECT_EQ(SettingsNotebook::FileNameColour(CORVINA_SOURCE_DIR "/CMakeLists.txt"),
            QColor(0xA0, 0xFF, 0xA0));
  EXPECT_EQ(SettingsNotebook::FileNameColour(CORVINA_SOURCE_DIR "/no such file"),
            QColor(0xFF, 0xA0, 0xA0));
  Notebook nb(FixtureBytes());
  // Setting the text recolours the edit's base colour at once, with no read or timer tick needed.
  nb.book->Edit11->setText(CORVINA_SOURCE_DIR "/CMakeLists.txt");
  EXPECT_EQ(nb.book->Edit11->palette().color(QPalette::Base), QColor(0xA0, 0xFF, 0xA0));
}

// The editor's edit holds a command: its program is looked for on the PATH, and a path with
// blanks that names a file is one program.
TEST(SettingsNotebook, TheEditorsCommandIsColouredByItsProgram) {
  corvina_test::TempDir dir{"notebook-editor"};
  // The path holds a blank, so only a reading that takes the whole string as one file name can
  // find it.
  const std::string blanks = dir / "my editor";
  corvina_test::WriteFile(blanks, "#!/bin/sh\n");
  // "true" is found on the PATH by its first word; a quoted path or a bare path with blanks counts
  // as one program; a missing absolute path and an unknown name are not found.
  const struct {
    std::string command;
    bool found;
  } cases[] = {{"true --wait", true},
               {"\"" + blanks + "\" -n", true},
               {blanks, true},
               {"/no/such/editor --wait", false},
               {"no-such-editor-here", false}};
  for (const auto& c : cases)
    EXPECT_EQ(SettingsNotebook::CommandColour(c.command),
              c.found ? QColor(0xA0, 0xFF, 0xA0) : QColor(0xFF, 0xA0, 0xA0))
        << c.command;
  // An empty command, like an empty file name, gets an invalid colour.
  EXPECT_FALSE(SettingsNotebook::CommandColour("").isValid());
}

// While the settings name no editor the user's own is used: the Program page shows which (or
// that none was found) and leaves the field empty, so it follows VISUAL and EDITOR.
TEST(SettingsNotebook, TheProgramPageShowsTheUsersOwnEditor) {
  for (const std::string found : {"/usr/bin/x-terminal-emulator -e /usr/bin/vim", ""}) {
    TSettingsRecord r{};
    DefaultSettings(r);
    r.FormattingPrinterName.Assign("PostScript File");
    Notebook nb(SettingsToBytes(r));
    // The book is closed and shown again so that the UserEditor hook set in between is used when
    // the controls are filled.
    nb.book->close();
    nb.book->UserEditor = [found] { return found; };
    nb.book->show();
    // The user's editor appears only as placeholder text; the field stays empty, and Close must
    // leave the record byte for byte as it was.
    EXPECT_EQ(nb.book->Edit2->text().toStdString(), "");
    EXPECT_EQ(nb.book->Edit2->placeholderText().toStdString(),
              found.empty() ? "(no editor found: set VISUAL or EDITOR)" : found);
    EXPECT_EQ(nb.Close(), SettingsToBytes(r));
  }
}

// A first start's PDF page: ps2pdf from the PATH, onto the PostScript file printer.
TEST(SettingsNotebook, TheDefaultPdfPageNamesTheProgramsThatMakeAPdf) {
  // A plain default record, with no printer name set, as on a first start.
  TSettingsRecord r{};
  DefaultSettings(r);
  Notebook nb(SettingsToBytes(r));
  // The page at index 7 is made current before its fields are read.
  nb.book->TabbedNotebook1->setCurrentIndex(7);
  // Edit11 holds whatever find_on_path gives for ps2pdf, and on the test machine that file exists,
  // so the edit is green.
  EXPECT_EQ(nb.book->Edit11->text().toStdString(), platform::find_on_path("ps2pdf"));
  EXPECT_EQ(nb.book->Edit11->palette().color(QPalette::Base), QColor(0xA0, 0xFF, 0xA0));
  EXPECT_EQ(nb.book->Edit12->text().toStdString(), "* #");
  EXPECT_EQ(nb.book->ComboBox4->currentText().toStdString(), "PostScript File");
}

TEST(SettingsNotebook, MeasureHintsInCentimetresAndInches) {
  Notebook nb(FixtureBytes());
  struct Case {
    int unit;
    bool vertical;
    int value;
    const char* hint;
  };
  // The expected hints imply 6 lines and 10 characters per inch: 66 lines make 11.00" (27.94 cm,
  // shown 27.9 cm), 65 characters 6.50", and 8 characters 0.8" = 2.032 cm, shown 2.0 cm.
  const Case cases[] = {{0, true, 66, "27.9 cm"},
                        {0, false, 8, "2.0 cm"},
                        {1, true, 66, "11.00\""},
                        {1, false, 65, "6.50\""}};
  for (const Case& c : cases) {
    // Clicking a RadioGroup3 item sets the hint unit that the next MeasureHint uses.
    Item(nb.book->RadioGroup3, c.unit)->click();
    EXPECT_EQ(nb.book->MeasureHint(c.vertical, c.value).toStdString(), c.hint);
  }
  // On the Layout page a timer tick refreshes SpinEdit8's tooltip: 60 lines at 6 per inch give
  // 10.00", the unit still being inches from the last case.
  nb.book->TabbedNotebook1->setCurrentIndex(kPageLayout);
  nb.book->SpinEdit8->setValue(60);
  nb.book->Timer1OnTimer();
  EXPECT_EQ(nb.book->SpinEdit8->toolTip().toStdString(), "10.00\"");
}

TEST(SettingsNotebook, TexLanguageChoiceFillsTheFileAndSearchesForIt) {
  Notebook nb(FixtureBytes());
  nb.book->ProgramDirectory = "/opt/corvina/tavrel";
  // Emitting activated, as a user's choice does, fills Edit1, opens one search for that file name
  // and shows one box telling where to put the file.
  Q_EMIT nb.book->ComboBox2->activated(8);
  EXPECT_EQ(nb.book->Edit1->text().toStdString(), "nehyph1.tex");
  ASSERT_EQ(nb.browsed.size(), 1u);
  EXPECT_NE(nb.browsed[0].find("/search?q=nehyph1.tex"), std::string::npos);
  ASSERT_EQ(nb.boxes.Boxes().size(), 1u);
  EXPECT_NE(nb.boxes.Boxes()[0].Text.find("nehyph1.tex in das Verzeichnis /opt/corvina/tavrel"),
            std::string::npos);
}

// Without a browser hook the desktop's opener is started with the address as its only argument.
TEST(SettingsNotebook, TheSearchGoesToTheOpenerAsItsOnlyArgument) {
  corvina_test::TempDir bin;
  const std::filesystem::path record = bin.Path() / "arguments";
  const std::filesystem::path opener = bin.Path() / "xdg-open";
  {
    std::ofstream out(opener);
    out << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << record.string() << ".part\"\nmv \""
        << record.string() << ".part\" \"" << record.string() << "\"\n";
  }
  // owner_all makes the script executable for its owner.
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  const char* old_path = std::getenv("PATH");
  const std::string saved = old_path ? old_path : "";
  ::setenv("PATH", (bin.Path().string() + ":" + saved).c_str(), 1);

  Notebook nb(FixtureBytes());
  // With no browser hook the book falls back to starting the opener.
  nb.book->OpenWebBrowser = nullptr;
  nb.book->ProgramDirectory = bin.Path().string();
  Q_EMIT nb.book->ComboBox2->activated(8);
  // The opener runs as its own process, so the test polls for the file, up to 500 × 20 ms = 10 s.
  for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ::setenv("PATH", saved.c_str(), 1);

  ASSERT_TRUE(std::filesystem::exists(record));
  std::ifstream in(record);
  std::string first, second;
  std::getline(in, first);
  EXPECT_NE(first.find("/search?q=nehyph1.tex"), std::string::npos) << first;
  // A second line would mean the address was split into more than one argument.
  EXPECT_FALSE(std::getline(in, second)) << "a second argument: " << second;
}

TEST(SettingsNotebook, GermanCaptions) {
  Notebook nb(FixtureBytes());
  ApplyGermanCaptions(nb.book.get(), 1, nullptr);
  QTabWidget* tabs = nb.book->TabbedNotebook1;
  EXPECT_EQ(tabs->tabText(kPageProgram), "Programm");
  EXPECT_EQ(tabs->tabText(kPagePrint), "Druck");
  EXPECT_EQ(tabs->tabText(kPageHyphenation), "Silbentrennung");
  struct Case {
    const char* control;
    // The texts are compared through QString::fromUtf8, so the umlauts must be written as UTF-8
    // bytes.
    const char* text;  // UTF-8
  };
  const Case cases[] = {
      {"Label4", "Vollst. Dateiname des Editors"},
      {"CheckBox10", "sortiere ä wie ae statt ä wie a"},
      {"Label49", "Sonderzeichen für Fußnotenzuordnung"},
      {"RadioGroup1", "Benutzer-Sprache"},
      {"CheckBox4", "nicht Bereiche von Wörtern mit Großbuchstaben trennen"},
      {"Title_PDF", "PDF Erzeugung"},
  };
  for (const Case& c : cases) {
    // findChild searches the whole tree by object name, so controls on every page are reached.
    QObject* o = nb.book->findChild<QObject*>(c.control);
    ASSERT_NE(o, nullptr) << c.control;
    QString shown;
    // Labels and buttons show text while group boxes show a title, so the one whose type matches
    // decides what is compared.
    if (auto* l = qobject_cast<QLabel*>(o)) shown = l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(o)) shown = b->text();
    if (auto* g = qobject_cast<QGroupBox*>(o)) shown = g->title();
    EXPECT_EQ(shown, QString::fromUtf8(c.text)) << c.control;
  }
  EXPECT_EQ(nb.book->windowTitle(), "Einstellungen und Standardwerte");
  EXPECT_EQ(Item(nb.book->RadioGroup4, 0)->text(), "Dokument-Verzeichnis");
}

TEST(SettingsNotebook, DotCommandLabelsGetTheirHelpAsHint) {
  TSettingsRecord r = SettingsFromBytes(FixtureBytes());
  // A book built on a local record with a null notifier, opened without the Notebook wrapper.
  SettingsNotebook book(&r, nullptr);
  // An empty printer list means no printers installed.
  book.PrinterNames = [] { return std::vector<std::string>{}; };
  book.DotCommandHelp = [](const std::string& cmd) { return "help for " + cmd; };
  book.show();
  // Labels of dot commands get the help text for their command as a tooltip; Label4, the editor's
  // label, gets none.
  EXPECT_EQ(book.findChild<QLabel*>("Label37")->toolTip(), "help for .GU");
  EXPECT_EQ(book.findChild<QLabel*>("Label65")->toolTip(), "help for .LH");
  EXPECT_TRUE(book.findChild<QLabel*>("Label4")->toolTip().isEmpty());
  // No printers installed: the combo keeps the stored name as its text.
  EXPECT_EQ(book.ComboBox1->currentText(), "PostScript File");
  book.close();
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

TEST(SettingsNotebook, FontButtonsShowTheNamedFontAndPrinterChoiceIsPassedOn) {
  Notebook nb(FixtureBytes());
  // Only font number 2 ("B") gives sample information, so every other name falls back to plain
  // text on its button.
  nb.book->FontSample = [](std::uint8_t number, SettingsNotebook::FontSampleInfo& info) {
    if (number != 2) return false;  // only "B" exists
    info.Family = "DejaVu Serif";
    info.Points = 12;
    return true;
  };
  nb.book->Edit4->setText("B");
  // The button shows the family and point size and also takes the font's size.
  EXPECT_EQ(nb.book->Button1->text(), "DejaVu Serif 12");
  EXPECT_EQ(nb.book->Button1->font().pointSizeF(), 12);
  nb.book->Edit6->setText("Z");
  // "Z" has no sample, so Button3 shows the name as typed.
  EXPECT_EQ(nb.book->Button3->text(), "Z");

  int selected = -1;
  nb.book->SelectPrinter = [&](int i) { selected = i; };
  // The chosen index is passed to SelectPrinter unchanged.
  Q_EMIT nb.book->ComboBox1->activated(1);
  EXPECT_EQ(selected, 1);
}

// A default font field that names no font keeps the stored font and says so, in the user's
// language, once; the field shows the stored font again. A font it names is stored.
TEST(SettingsNotebook, AFontFieldThatNamesNoFontIsSaidAndKeepsTheStoredFont) {
  const struct {
    // Member pointers let one table drive both font edits and both record fields.
    QLineEdit* SettingsNotebook::*field;
    std::uint8_t TSettingsRecord::*setting;
    const char* typed;
    std::uint8_t language;
    const char* said;  // empty: stored, no box
  } cases[] = {
      {&SettingsNotebook::Edit4, &TSettingsRecord::NormalFont, "ZZ", 0,
       "Font ZZ not defined or not registered. Font "},
      {&SettingsNotebook::Edit6, &TSettingsRecord::AlternateFont, "B?", 0,
       "Font B? not defined or not registered. Font "},
      {&SettingsNotebook::Edit4, &TSettingsRecord::NormalFont, "ZZ", 1,
       "Schrift ZZ ist nicht definiert"},
      {&SettingsNotebook::Edit4, &TSettingsRecord::NormalFont, "B", 0, ""},
      {&SettingsNotebook::Edit6, &TSettingsRecord::AlternateFont, "H\"", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " " + std::to_string(c.language));
    TSettingsRecord s = SettingsFromBytes(FixtureBytes());
    s.Language = c.language;
    Notebook nb(SettingsToBytes(s));
    // The stored value and the text shown are taken before typing, so the test can check that both
    // come back.
    const std::uint8_t before = nb.settings.*c.setting;
    const std::string shown = (nb.book.get()->*c.field)->text().toStdString();
    (nb.book.get()->*c.field)->setText(c.typed);
    // Reading twice checks that the same wrong name is reported only once.
    nb.book->EinstellungsbuchLesen();  // the book read back, as before a job
    nb.book->EinstellungsbuchLesen();
    // An empty said marks a name that is a font: it is stored as FontSpecToNumber gives it and no
    // box is shown.
    if (*c.said == 0) {
      EXPECT_TRUE(nb.boxes.Boxes().empty());
      EXPECT_EQ(nb.settings.*c.setting, FontSpecToNumber(c.typed));
      continue;
    }
    ASSERT_EQ(nb.boxes.Boxes().size(), 1u);
    // The box must carry the language's text and the stored font's name as the field showed it.
    EXPECT_NE(nb.boxes.Boxes()[0].Text.find(c.said), std::string::npos) << nb.boxes.Boxes()[0].Text;
    EXPECT_NE(nb.boxes.Boxes()[0].Text.find(shown), std::string::npos) << nb.boxes.Boxes()[0].Text;
    EXPECT_EQ(nb.settings.*c.setting, before);
    // The field shows the stored font again, not what was typed.
    EXPECT_EQ((nb.book.get()->*c.field)->text().toStdString(), shown);
  }
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

// At its first show the notebook shows every tab, and on every page each caption whole and
// each text field or list wide enough for a file name, in both languages.
TEST(SettingsNotebook, EveryTabAndFieldIsReadableInBothLanguages) {
  for (std::uint8_t language : {0, 1}) {
    SCOPED_TRACE(language == 1 ? "German" : "English");
    Notebook nb(FixtureBytes());
    // German captions are longer in places, so the layout is checked with both.
    if (language == 1) ApplyGermanCaptions(nb.book.get(), 1, nullptr);
    // adjustSize gives the book its size hint, the size it has when first shown.
    nb.book->adjustSize();
    QTabWidget* tabs = nb.book->TabbedNotebook1;
    QTabBar* bar = tabs->tabBar();
    // A field counts as wide enough for a file name at 20 average characters of the book's font.
    const int minimumField = nb.book->fontMetrics().averageCharWidth() * 20;
    for (int page = 0; page < tabs->count(); ++page) {
      SCOPED_TRACE(tabs->tabText(page).toStdString());
      tabs->setCurrentIndex(page);
      // Processing events lays out the newly shown page before any width is measured.
      QApplication::processEvents();
      // Each tab has to end inside the bar and be at least as wide as its text, so no tab is
      // hidden or cut.
      EXPECT_LE(bar->tabRect(page).right(), bar->width());
      EXPECT_GE(bar->tabRect(page).width(),
                bar->fontMetrics().horizontalAdvance(tabs->tabText(page)));
      QWidget* shown = tabs->widget(page);
      for (QLineEdit* edit : shown->findChildren<QLineEdit*>()) {
        // The inner edits of spin and combo boxes are skipped, as are fields hidden on this page.
        if (qobject_cast<QAbstractSpinBox*>(edit->parent()) ||
            qobject_cast<QComboBox*>(edit->parent()) || !edit->isVisible())
          continue;
        EXPECT_GE(edit->width(), minimumField) << edit->objectName().toStdString();
      }
      for (QComboBox* box : shown->findChildren<QComboBox*>()) {
        if (!box->isVisible()) continue;
        EXPECT_GE(box->width(), minimumField) << box->objectName().toStdString();
      }
      for (QLabel* label : shown->findChildren<QLabel*>()) {
        // A label that wraps may be narrower than its one-line size hint, so only labels that do
        // not wrap must reach it.
        if (!label->isVisible() || label->wordWrap()) continue;
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->objectName().toStdString();
      }
      for (QCheckBox* box : shown->findChildren<QCheckBox*>()) {
        if (!box->isVisible()) continue;
        EXPECT_GE(box->width(), box->sizeHint().width()) << box->objectName().toStdString();
      }
    }
  }
}

}  // namespace
}  // namespace tavrel
