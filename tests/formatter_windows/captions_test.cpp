// Window captions: the code-page conversion of captions, the German captions of each window
// against the table of German captions (tests/golden/formatter_windows/german_captions.tsv,
// UTF-8, checked by hand against the design), the move onto the screen and the translator
// template.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "formatter/common/notifications.h"
#include "formatter/windows/directory_chooser.h"
#include "formatter/windows/dot_command_dialog.h"
#include "formatter/windows/font_progress_window.h"
#include "formatter/windows/font_sample_window.h"
#include "formatter/windows/form_captions.h"
#include "formatter/windows/graphics_file_dialog.h"
#include "formatter/windows/index_progress_window.h"
#include "formatter/windows/message_list_window.h"
#include "formatter/windows/print_range_dialog.h"
#include "tests/support/german_caption_rows.h"
#include "tests/support/test_support.h"

namespace tavrel {
namespace {

// One conversion case: the bytes of a caption, whether umlauts already in the Windows code page
// are kept (as on a label) or converted like every other byte (as in a menu), and the bytes
// expected back.
struct ConvertCase {
  const char* title;
  std::string bytes;
  bool keepUmlauts;
  std::string expected;
};

// The same byte 0xE4 comes back unchanged when umlauts are kept but as 0xF5 when they are not, so
// the flag alone decides whether the display table touches it.
TEST(CaptionConversion, BytesAboveAsciiGoThroughTheDisplayTable) {
  const ConvertCase cases[] = {
      {"plain ASCII untouched", "Print page", false, "Print page"},
      {"code page 850 a umlaut", "\x84", true, "\xE4"},
      {"code page 850 sharp s in a menu", "Fu\xE1noten", false, "Fu\xDFnoten"},
      {"Windows a umlaut kept on a label", "\xE4", true, "\xE4"},
      {"Windows u umlaut kept on a label", "\xFC", true, "\xFC"},
      {"the same byte in a menu is converted", "\xE4", false, "\xF5"},
      {"capital U umlaut",
       "\x9A"
       "ber",
       false,
       "\xDC"
       "ber"},
  };
  // The title goes into the failure message, so a failing case is named instead of shown as raw
  // bytes.
  for (const ConvertCase& c : cases)
    EXPECT_EQ(ConvertCaptionBytes(c.bytes, c.keepUmlauts), c.expected) << c.title;
}

// TranslateFormCaptions converts the title and the captions of labels, buttons and check boxes in
// place, while TranslateMenuCaptions handles the menu bar separately; toStdString yields UTF-8, so
// an expected "\xC3\xA4" is one converted umlaut.
TEST(CaptionConversion, FormCaptionsAndMenusAreConvertedByControlClass) {
  QMainWindow form;
  form.setObjectName("Form1");
  form.setWindowTitle(
      CaptionText("Schlie\xE1"
                  "en"));
  // Both 0xE4 and 0x84 on a label end as the same UTF-8 umlaut: the first is kept, the second goes
  // through the table.
  auto* label = new QLabel(CaptionText("M\xE4rz \x84"), &form);
  auto* button = new QPushButton(CaptionText("F\x81r"), &form);
  auto* check = new QCheckBox(CaptionText("gro\xE1"), &form);
  auto* edit = new QLineEdit(CaptionText("\x84"), &form);  // not a captioned control
  QAction* item = form.menuBar()->addMenu(CaptionText("\xE4"))->menuAction();
  TranslateFormCaptions(&form);
  TranslateMenuCaptions(form.menuBar());
  EXPECT_EQ(form.windowTitle().toStdString(),
            "Schlie\xC3\x9F"
            "en");
  EXPECT_EQ(label->text().toStdString(), "M\xC3\xA4rz \xC3\xA4");
  EXPECT_EQ(button->text().toStdString(), "F\xC3\xBCr");
  EXPECT_EQ(check->text().toStdString(), "gro\xC3\x9F");
  // The line edit is compared with its own untranslated text, showing that TranslateFormCaptions
  // leaves that class of control alone.
  EXPECT_EQ(edit->text(), CaptionText("\x84"));
  EXPECT_EQ(item->text().toStdString(), "\xC3\xB5");  // menus know no exception
}

// Exact, linear search; the lists here are short caption dumps and key lists.
bool Has(const std::vector<std::string>& dump, const std::string& row) {
  for (const std::string& d : dump)
    if (d == row) return true;
  return false;
}

// Each row ends with a newline, so whole lists compare as one string and print readably in a
// failure message.
std::string Joined(const std::vector<std::string>& rows) {
  std::string out;
  for (const std::string& r : rows) out += r + "\n";
  return out;
}

// Answers the translation request as the main window does.
class Translator : public MainNotifier {
 public:
  explicit Translator(std::uint8_t language) : language_(language) {}
  // Only a translation request with a form set does anything: the value sent must be that form's
  // number, and the captions are applied in the language given at construction, which for 0 must
  // change nothing.
  void Send(std::int32_t code, std::int32_t value) override {
    if (code == MN_TRANSLATE_FORM && form) {
      EXPECT_EQ(value, FormNumber(form));
      ApplyGermanCaptions(form, language_, nullptr);
    }
  }
  void Post(std::int32_t, std::int32_t) override {}
  // Set after the form is built, because the form needs the translator in its constructor, and
  // before show, or the request would be ignored.
  QWidget* form = nullptr;

 private:
  std::uint8_t language_;
};

// The dump before show is the untranslated state; show must come after main.form is set, because
// the first show sends the translation request synchronously through Send.
template <typename Form>
std::vector<std::string> DumpAfterFirstShow(std::uint8_t language,
                                            std::vector<std::string>* before) {
  Translator main(language);
  Form form(&main);
  main.form = &form;
  if (before) *before = CaptionDump(&form);
  form.show();  // the first show asks for the captions
  std::vector<std::string> dump = CaptionDump(&form);
  form.hide();
  return dump;
}

TEST(GermanCaptions, EveryWindowShowsTheTablesCaptions) {
  struct WindowCase {
    const char* form;
    std::vector<std::string> (*dump)(std::uint8_t, std::vector<std::string>*);
  };
  const WindowCase windows[] = {
      {"Form4", &DumpAfterFirstShow<PrintRangeDialog>},
      {"Form5", &DumpAfterFirstShow<DirectoryChooser>},
      {"Form6", &DumpAfterFirstShow<FontProgressWindow>},
      {"Form7", &DumpAfterFirstShow<IndexProgressWindow>},
      {"Form8", &DumpAfterFirstShow<MessageListWindow>},
      {"Form9", &DumpAfterFirstShow<FontSampleWindow>},
      {"Form10", &DumpAfterFirstShow<DotCommandDialog>},
      {"Form11", &DumpAfterFirstShow<GraphicsFileDialog>},
  };
  for (const WindowCase& w : windows) {
    std::vector<std::string> english;
    // Language 1 gives the German dump and, through the second argument, the English captions the
    // window had before it was shown.
    const std::vector<std::string> german = w.dump(1, &english);
    // Each row of the table file for this form must appear somewhere in the German dump; extra
    // rows in the dump are allowed.
    for (const std::string& row : GermanCaptionRows(w.form))
      EXPECT_TRUE(Has(german, row)) << w.form << " lacks \"" << row << "\" in\n" << Joined(german);
    // English: no caption changes at all.
    const std::vector<std::string> shownEnglish = w.dump(0, nullptr);
    EXPECT_EQ(shownEnglish, english) << w.form;
  }
  // The window without rows keeps its captions in German too.
  std::vector<std::string> before;
  // Form5 is compared whole against its own captions before show, so a German show must change
  // none of them.
  EXPECT_EQ(DumpAfterFirstShow<DirectoryChooser>(1, &before), before);
}

TEST(GermanCaptions, TheTableHoldsEveryWindowsRowsOnce) {
  std::vector<std::string> keys;
  // A key joins form, control, part and index; a repeated key fails, so no control part can
  // receive two German texts.
  for (const GermanCaptionRow& row : GermanCaptionTable()) {
    const std::string key = std::string(row.Form) + "/" + row.Control + "/" +
                            std::to_string(static_cast<int>(row.Part)) + "/" +
                            std::to_string(row.Index);
    EXPECT_FALSE(Has(keys, key)) << key;
    keys.push_back(key);
  }
  // The stored texts, shown, are those of the table file.
  std::vector<std::string> expected;
  // The table file's rows for Form1 to Form11, the range the stored table is checked against.
  for (int form = 1; form <= 11; ++form)
    for (const std::string& r : GermanCaptionRows("Form" + std::to_string(form)))
      expected.push_back(r);
  std::vector<std::string> stored;
  for (const GermanCaptionRow& row : GermanCaptionTable()) {
    std::string key = row.Control;
    if (row.Part == CaptionPart::kPage) key += " page " + std::to_string(row.Index);
    if (row.Part == CaptionPart::kItem) key += " item " + std::to_string(row.Index);
    // Stored texts are converted as menu captions (umlauts not kept) and then to UTF-8, to match
    // the UTF-8 rows of the file.
    stored.push_back(key + "\t" +
                     CaptionText(ConvertCaptionBytes(row.German, false)).toStdString());
  }
  // Both lists are sorted, so only their contents matter, not the order of the table.
  std::sort(expected.begin(), expected.end());
  std::sort(stored.begin(), stored.end());
  EXPECT_EQ(Joined(stored), Joined(expected));
}

TEST(FormServices, AFormBelowTheScreenEdgeIsMovedUpAndOneInsideStays) {
  QWidget form;
  form.resize(200, 100);
  const QRect screen(0, 0, 800, 600);
  form.move(10, 100);
  KeepFormOnScreen(&form, screen);
  EXPECT_EQ(form.y(), 100);
  // A form 100 high at top 550 or 900 reaches past 600, and must end with its frame's top plus
  // height exactly 600, the screen's lower edge.
  for (int top : {550, 900}) {
    form.move(10, top);
    KeepFormOnScreen(&form, screen);
    EXPECT_EQ(form.frameGeometry().top() + form.frameGeometry().height(), 600) << top;
  }
}

// Wherever a form stands, past any edge of the screen or larger than it, it ends whole on the
// screen; one that fits is not made smaller, and one that was whole on it stays where it was.
TEST(FormServices, AFormEndsWholeOnTheScreenFromAnyPlace) {
  const QRect screen(0, 0, 1280, 1024);
  // The sizes cover one that fits, one equal to the screen, ones wider or taller than it, and one
  // larger in both directions.
  const QSize sizes[] = {{400, 300}, {1280, 1024}, {1500, 700}, {300, 1400}, {2000, 2000}};
  for (const QSize size : sizes)
    for (int x : {-5000, -399, -1, 0, 100, 880, 901, 1279, 1280, 9000})
      for (int y : {-5000, -1, 0, 100, 724, 900, 1023, 9000}) {
        QWidget form;
        // The minimum size stays below every tested size, so any shrinking comes from
        // KeepFormOnScreen fitting the form to the screen; for example 1500 x 700 must end at 1280
        // x 700.
        form.setMinimumSize(50, 40);
        form.resize(size);
        form.move(x, y);
        // Whether the frame was whole on the screen is taken before the call, since only such a
        // form must keep its exact top left corner.
        const bool whole = screen.contains(form.frameGeometry());
        KeepFormOnScreen(&form, screen);
        const QRect frame = form.frameGeometry();
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()) + " at " +
                     std::to_string(x) + "," + std::to_string(y));
        EXPECT_TRUE(screen.contains(frame));
        EXPECT_EQ(form.width(), std::min(size.width(), 1280));
        EXPECT_EQ(form.height(), std::min(size.height(), 1024));
        if (whole) {
          EXPECT_EQ(frame.topLeft(), QPoint(x, y));
        }
      }
}

TEST(FormServices, TheTranslatorTemplateListsTheMainWindowsMenuItemsByLevel) {
  corvina_test::TempDir dir("tavrel-template");
  QMainWindow form;
  form.setObjectName("Form1");
  QMenu* file = form.menuBar()->addMenu("File");
  file->menuAction()->setObjectName("MenuItem1");
  QMenu* edit = file->addMenu("Edit");
  edit->menuAction()->setObjectName("MenuItem4");
  edit->addAction("unformatted")->setObjectName("MenuItem14");
  // Each menu level indents its line by two more spaces, and each item gives its object name, an
  // empty caption and its current text in braces.
  ASSERT_EQ(WriteLanguageTemplate(&form, dir.Path().string()), platform::FileError::none);
  EXPECT_EQ(corvina_test::ReadFile(dir.Path() / "language_template.pas"),
            "\n{Tavrel language file. Name of Language:    }\n\n"
            "    if Form.Name = 'Form1' then with Form1 do begin\n"
            "      MenuItem1.Caption := ''; {File}\n"
            "        MenuItem4.Caption := ''; {Edit}\n"
            "          MenuItem14.Caption := ''; {unformatted}\n"
            "    end;\n\n");
  // A folder that does not exist is reported as missing rather than creating the path.
  EXPECT_EQ(WriteLanguageTemplate(&form, (dir.Path() / "missing" / "folder").string()),
            platform::FileError::missing);
}

}  // namespace
}  // namespace tavrel
