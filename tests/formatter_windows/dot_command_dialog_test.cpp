// The dot-command dialog as a real widget: what it sends to the stand-in editor (a second
// process) for commands with presets, scales, fonts, characters and shapes; the go-to search,
// the "add directory?" question, the command the editor opens it on, its German captions and a
// snapshot.
#include "formatter/windows/dot_command_dialog.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formatter/common/help_lookup.h"
#include "formatter/common/messages.h"
#include "formatter/windows/dot_command_outline.h"
#include "formatter/windows/form_captions.h"
#include "platform/gui/foreign_window_port.h"
#include "platform/gui/window_messages.h"
#include "tests/support/stand_in_editor_process.h"
#include "tests/support/test_support.h"

namespace tavrel {
namespace {

using platform::WindowRegistry;
using Stream = std::vector<std::string>;

// The log lines the stand-in editor writes for a stream of characters with one code.
void AddChars(Stream& stream, std::int32_t code, const std::string& text) {
  // Each byte of the text becomes its own log line; the cast to unsigned char makes bytes above
  // 127 log as 128 to 255 rather than as negative numbers. For example, "PA" with code c gives
  // "top 7777 c 80" and then "top 7777 c 65".
  for (const char c : text)
    stream.push_back("top 7777 " + std::to_string(code) + " " +
                     std::to_string(static_cast<unsigned char>(c)));
}
// One log line per code and value pair, with the same prefix as AddChars, so built streams compare
// line for line with what the editor logged.
void AddCode(Stream& stream, std::int32_t code, std::int32_t value) {
  stream.push_back("top 7777 " + std::to_string(code) + " " + std::to_string(value));
}

// What one insertion sends: the dialog-done code, then the command either plainly (with the
// opened-by-editor flag) or as the leading string, the heading code and the marked prompt.
struct Expected {
  std::string Text;       // the command line as inserted (parameter included)
  bool Leading = false;   // the command as leading string, the parameter after it
  std::string Parameter;  // for Leading: sent after a blank
  // When set, the heading code follows the command and comes before any prompt.
  bool Heading = false;
  // Sent as text3 characters and closed by TEXT3_END; an empty prompt sends nothing at all.
  std::string Prompt;
  // The value carried by TEXT_BEGIN for a plain command: 0 from the menu, 1 when the editor opened
  // the dialog (see the case near the end of OpenedByTheEditorFillsItsCommand).
  std::int32_t Flag = 0;
};
// A plain expectation ignores Parameter, because the parameter is already part of Text.
Expected Plain(std::string text, std::int32_t flag = 0) {
  Expected e;
  e.Text = std::move(text);
  e.Flag = flag;
  return e;
}
// An empty parameter means no parameter characters follow TEXT2_END.
Expected Leading(std::string text, std::string parameter = "") {
  Expected e;
  e.Text = std::move(text);
  e.Leading = true;
  e.Parameter = std::move(parameter);
  return e;
}
// Takes the expectation by value so it can wrap the result of Plain or Leading directly.
Expected Prompted(Expected e, std::string prompt, bool heading = false) {
  e.Prompt = std::move(prompt);
  e.Heading = heading;
  return e;
}

// The dialog-done line always comes first. For example, Leading(".PL", "11.00\"") gives done,
// three TEXT2 lines, TEXT2_END and then seven TEXT lines for " 11.00\"".
Stream StreamOf(const Expected& e) {
  Stream s;
  AddCode(s, EL_DIALOG_DONE, 0);
  if (e.Leading) {
    AddChars(s, EL_TEXT2_CHAR, e.Text);
    AddCode(s, EL_TEXT2_END, 0);
    // The blank is prepended here, so Parameter itself never carries it.
    if (!e.Parameter.empty()) AddChars(s, EL_TEXT_CHAR, " " + e.Parameter);
  } else {
    // TEXT_BEGIN goes before the characters, so the flag is known before the text arrives.
    AddCode(s, EL_TEXT_BEGIN, e.Flag);
    AddChars(s, EL_TEXT_CHAR, e.Text);
  }
  if (e.Heading) AddCode(s, EL_INSERT_COMMAND_5, 0);
  if (!e.Prompt.empty()) {
    AddChars(s, EL_TEXT3_CHAR, e.Prompt);
    AddCode(s, EL_TEXT3_END, 0);
  }
  return s;
}

// Acts as the main window for the dialog: translates it when asked.
class TranslatingNotifier : public RecordingNotifier {
 public:
  // Records the code first, then translates on MN_TRANSLATE_FORM; the null check covers sends made
  // before the fixture has set form.
  void Send(std::int32_t code, std::int32_t value) override {
    RecordingNotifier::Send(code, value);
    if (code == MN_TRANSLATE_FORM && form) ApplyGermanCaptions(form, language, nullptr);
  }
  QWidget* form = nullptr;
  std::uint8_t language = 0;
};

class DotCommandDialogTest : public ::testing::Test {
 public:
  // The document file must exist on disk. DefaultTS 5 becomes the .TS preset, and page length 66
  // becomes the .PL preset. A zero pause makes insertions run without waiting.
  DotCommandDialogTest() {
    document = (work.Path() / "report.ws").string();
    corvina_test::WriteFile(work.Path() / "report.ws", "text");
    settings.DefaultTS = 5;
    settings.PageTemplates[0].PL = 66;
    settings.PageTemplates[0].MT = 3;
    notifier.form = &dialog;
    dialog.Sender = &sender;
    dialog.Boxes = &boxes;
    dialog.Settings = &settings;
    dialog.InsertPause = std::chrono::milliseconds(0);
    // Reads the member at call time, so a test that changes document changes what the dialog sees.
    dialog.CurrentDocument = [this] { return document; };
    // Three fonts: index 1 is the one-letter font C, and index 2 is the two-letter font C'. The
    // insertion cases rely on these positions.
    dialog.ListFonts = [] {
      return std::vector<std::string>{"A = Times New Roman 8", "C = Times New Roman 12",
                                      "C' = Arial 10"};
    };
    // Help topics are recorded in click order instead of being shown.
    dialog.ShowHelpTopic = [this](int topic) { topics.push_back(topic); };
  }

  // Every editor gets the title argument first, naming the document; callers' extra arguments
  // follow it.
  std::unique_ptr<corvina_test::StandInEditor> start(std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.begin(), {"--title", "REPORT.WS - DUNMOOR"});
    return std::make_unique<corvina_test::StandInEditor>(dir, work.Path().string(), arguments);
  }
  // Ends the editor and returns what it received.
  Stream finish(corvina_test::StandInEditor& editor) {
    // The posted 0x12 message ends the editor. Its own log line, "top 18 0 0", is dropped below,
    // so only what the dialog sent is compared.
    registry.post(editor.top(), 0x12, 0, 0);
    editor.wait();
    Stream lines;
    for (const auto& line : editor.received())
      if (line != "top 18 0 0") lines.push_back(line);
    return lines;
  }
  // The command typed at once: letter by letter would select every command on the way.
  void choose(const std::string& command) {
    // Clearing first means every call starts from an empty field, whatever was chosen before.
    dialog.Edit2->clear();
    dialog.Edit2->setText(QString::fromStdString(command));
  }
  // Clicks the real radio button, so the scale handler runs the way it does for a user; some tests
  // instead call RadioGroup1OnClick directly.
  void scale(int index) { dialog.RadioItems[index]->click(); }
  std::string parameter() const { return dialog.Edit1->text().toStdString(); }

  corvina_test::TempDir work{"dotdlg"};
  // The registry folder lies inside the temp folder, so the editor windows of one test never reach
  // another test.
  std::string dir = (work.Path() / "windows").string();
  WindowRegistry registry{dir};
  EditorLinkState state;
  TSettingsRecord settings{};
  std::string document;
  RecordingMessageBoxes boxes;
  TranslatingNotifier notifier;
  std::vector<int> topics;
  // The link starts with window handle 0. The FileContext is rebuilt on each call, so a changed
  // document or settings are seen.
  EditorLinkDotCommandSender sender{EditorLink{&registry, 0, &state}, [this] {
                                      return FileContext{document, work.Path().string(), &settings};
                                    }};
  // Declared last, so notifier, sender and the other members already exist when the dialog is
  // built; the constructor body then points the dialog at them.
  DotCommandDialog dialog{&notifier};
};

struct InsertCase {
  const char* name;
  // Copied into settings.Language before the dialog opens; 1 gives the German outline and presets.
  std::uint8_t language;
  std::function<void(DotCommandDialogTest&)> act;
  Expected expected;
  bool asksCharacters = false;  // a character command asks the editor for unused characters
};

// Each case opens the dialog, starts a fresh editor and inserts once. Any message box counts as a
// failure, because every case must go through.
TEST_F(DotCommandDialogTest, InsertionStreamsReachTheEditor) {
  const InsertCase cases[] = {
      {"plain command", 0, [](auto& t) { t.choose("PA"); }, Plain(".PA")},
      {"typed measure", 0,
       [](auto& t) {
         // The typed 12 replaces the preset, and no scale applies.
         t.choose("LM");
         t.dialog.Edit1->setText("12");
       },
       Plain(".LM 12")},
      {"preset in columns", 0, [](auto& t) { t.choose("LH"); }, Plain(".LH 8")},
      {"preset in inches", 0,
       [](auto& t) {
         // The .LH preset is 8 in columns. Using the 1/48 inch unit named by the German help, 8/48
         // = 0.1667 gives 0.17".
         t.choose("LH");
         t.scale(kScaleInches);
       },
       Plain(".LH 0.17\"")},
      {"preset in cm", 0,
       [](auto& t) {
         // The scale is chosen before the command, so the preset is converted on selection: 0.1667
         // × 2.54 = 0.42, shown as 0.4.
         t.scale(kScaleCentimetres);
         t.choose("LH");
       },
       Plain(".LH 0.4")},
      {"leading string with preset in inches", 0,
       [](auto& t) {
         // Page length 66 in inches is 11.00" (six per inch). A leading string sends it after the
         // command with a blank.
         t.scale(kScaleInches);
         t.choose("PL");
       },
       Leading(".PL", "11.00\"")},
      {"header with one-letter font", 0,
       [](auto& t) {
         // Index 1 picks the font whose letter is C. .HE goes as the leading string ".HE SFC ",
         // ending in a blank so the user's text follows, with the heading prompt after it.
         t.choose("HE");
         t.dialog.ComboBox1->setCurrentIndex(1);
       },
       Prompted(Leading(".HE SFC "),
                "Enter the text here which shall occur at the top of every page")},
      {"left footer with two-letter font", 0,
       [](auto& t) {
         // The two-letter font C' is kept whole in the leading string.
         t.choose("FOL");
         t.dialog.ComboBox1->setCurrentIndex(2);
       },
       Prompted(Leading(".FOL SFC' "),
                "Enter the text here which shall occur on the bottom of every page")},
      {"font command", 0,
       [](auto& t) {
         // For SF the font letters join the command with no blank, and the command is inserted
         // plainly.
         t.choose("SF");
         t.dialog.ComboBox1->setCurrentIndex(2);
       },
       Plain(".SFC'")},
      {"shape, character and size", 0,
       [](auto& t) {
         // The shape number is the ComboBox2 index plus one (index 2 gives 3); 35 is the size left
         // at its preset. Index 1 of ComboBox1 is the second unused character, '~'.
         t.choose("DT");
         t.dialog.AddUnusedCharacter('*');
         t.dialog.AddUnusedCharacter('~');
         t.dialog.ComboBox1->setCurrentIndex(1);
         t.dialog.ComboBox2->setCurrentIndex(2);
       },
       Plain(".DT~3 35"), true},
      {"character placeholder is no character", 0, [](auto& t) { t.choose("IC"); }, Leading(".IC"),
       true},
      {"heading", 0, [](auto& t) { t.choose("2"); },
       Prompted(Plain(".2"), "Enter here the heading text", true)},
      {"box drawing prompt", 0, [](auto& t) { t.choose("LIXY"); },
       Prompted(Plain(".LIXY"), "X marks the corners of the box, Y a partition of the box")},
      {"condition preset", 0, [](auto& t) { t.choose("IF"); }, Plain(".IF FINAL")},
      {"English block", 0, [](auto& t) { t.choose("BL"); }, Plain(".BL ON")},
      {"German block", 1, [](auto& t) { t.choose("BL"); }, Plain(".BL")},
      {"German centring", 1, [](auto& t) { t.choose("OC"); }, Plain(".OC EIN")},
      {"German heading prompt", 1, [](auto& t) { t.choose("1"); },
       Prompted(Plain(".1"),
                "Geben Sie hier den Text der Kapitel\xFC"
                "berschrift ein",
                true)},
  };
  // The same dialog is reused; closing it at the end of each case makes the next OpenFromMenu
  // start again.
  for (const InsertCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh recorder per case, so boxes of one case are never blamed on the next.
    RecordingMessageBoxes caseBoxes;
    dialog.Boxes = &caseBoxes;
    settings.Language = c.language;
    dialog.OpenFromMenu();
    auto editor = start();
    // The editor window must be registered before a character command asks it for unused
    // characters and before the insertion.
    ASSERT_GT(editor->top(), 0);
    c.act(*this);
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    Stream expected = StreamOf(c.expected);
    // The question for unused characters goes out when the character command is chosen, so it
    // precedes the dialog-done line.
    if (c.asksCharacters) expected.insert(expected.begin(), "top 7777 4 0");
    EXPECT_EQ(finish(*editor), expected);
    for (const auto& b : caseBoxes.Boxes()) ADD_FAILURE() << b.Text;
    dialog.close();
  }
}

// The commands here take counts, not lengths. Choosing them hides the scale group, and scale calls
// leave the value unchanged.
TEST_F(DotCommandDialogTest, CommandsWithoutUnitsOfLengthAreNotScaled) {
  dialog.OpenFromMenu();
  choose("LM");
  scale(kScaleInches);
  // LM measures a length, so its scale group is shown.
  EXPECT_FALSE(dialog.RadioGroup1->isHidden());
  // .TS counts in its own steps: the value stays a whole number, and there is no scale.
  choose("TS");
  EXPECT_EQ(dialog.SelectedCode(), 2);
  EXPECT_EQ(parameter(), "5");
  EXPECT_TRUE(dialog.RadioGroup1->isHidden());
  // Calling the handler directly, with the group hidden, must not convert the value either.
  dialog.RadioGroup1OnClick(kScaleCentimetres);
  EXPECT_EQ(parameter(), "5");
  for (const char* command : {"PN", "CI", "LS", "LW", "FH"}) {
    choose(command);
    dialog.Edit1->setText("7");
    dialog.RadioGroup1OnClick(kScaleColumns);
    dialog.RadioGroup1OnClick(kScaleInches);
    EXPECT_EQ(parameter(), "7") << command;
    EXPECT_TRUE(dialog.RadioGroup1->isHidden()) << command;
  }
  // The editor starts only now. The inches chosen earlier must not reach the .TS value that is
  // sent.
  auto editor = start();
  choose("TS");
  QTest::mouseClick(dialog.Button1, Qt::LeftButton);
  EXPECT_EQ(finish(*editor), StreamOf(Plain(".TS 5")));
}

// Conversions go from the preset: 66 becomes 11.00" (66/6), which becomes 27.9 (11 × 2.54 =
// 27.94); going back to columns gives 66 again.
TEST_F(DotCommandDialogTest, ScaleChangeConvertsTheParameterAndBack) {
  dialog.OpenFromMenu();
  choose("PL");
  EXPECT_EQ(parameter(), "66");
  scale(kScaleInches);
  EXPECT_EQ(parameter(), "11.00\"");
  scale(kScaleCentimetres);
  EXPECT_EQ(parameter(), "27.9");
  scale(kScaleColumns);
  EXPECT_EQ(parameter(), "66");
  // An empty field stays empty; nothing is converted.
  dialog.Edit1->clear();
  scale(kScaleInches);
  EXPECT_EQ(parameter(), "");
}

// Each typed text selects the command whose code is given. The cases show that a leading dot and
// lower case are both accepted.
TEST_F(DotCommandDialogTest, GoToSearchSelectsAndOpensTheCommand) {
  dialog.OpenFromMenu();
  struct Case {
    const char* typed;
    int code;
  };
  // "Header Line Left" lies in the collapsed "left and right pages".
  const Case cases[] = {{"HEL", 31}, {".hex", 27}, {"BMX", 50}, {"GS", 56}, {"1", 64}};
  for (const Case& c : cases) {
    // Collapsing first proves that the search itself expanded every ancestor checked below.
    dialog.Outline1->collapseAll();
    choose(c.typed);
    EXPECT_EQ(dialog.SelectedCode(), c.code) << c.typed;
    for (auto* p = dialog.Outline1->currentItem()->parent(); p; p = p->parent())
      EXPECT_TRUE(p->isExpanded()) << c.typed;
  }
  // Without a match the selection stays.
  choose("ZZ");
  // 64 is still the code selected by "1" in the last case.
  EXPECT_EQ(dialog.SelectedCode(), 64);
}

// Two category rows and an empty parameter are refused with boxes and send nothing. After the
// editor is gone, an insertion shows an error.
TEST_F(DotCommandDialogTest, InsertWithoutCommandOrParameterOrEditorSaysWhy) {
  dialog.OpenFromMenu();
  // Selects by English caption; if several rows matched, the last one would stay selected.
  const auto select = [this](const char* english) {
    for (auto* item : dialog.OutlineItems())
      if (item->text(0) == english) dialog.Outline1->setCurrentItem(item);
  };
  auto editor = start();
  select("Page Formatting");
  QTest::mouseClick(dialog.Button1, Qt::LeftButton);
  select("Auto Indention");
  QTest::mouseClick(dialog.Button1, Qt::LeftButton);
  choose("LM");
  dialog.Edit1->clear();
  QTest::mouseClick(dialog.Button1, Qt::LeftButton);
  // Finishing here ends the editor, so the .PA insertion below finds no window.
  EXPECT_TRUE(finish(*editor).empty());
  // No editor shows the document: nothing goes out, the user is told.
  choose("PA");
  QTest::mouseClick(dialog.Button1, Qt::LeftButton);
  const auto shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].Text, "Choose a function first");
  EXPECT_EQ(shown[1].Text, "Choose a function first");
  EXPECT_EQ(shown[2].Text, "This dot command requires a parameter.");
  EXPECT_EQ(shown[3].Kind, kBoxError);
  // Compared by prefix only: rfind with position 0 returns 0 exactly when the text starts with it.
  EXPECT_EQ(shown[3].Text.rfind("To use this function, a Dunmoor window", 0), 0u);
}

struct DirectoryCase {
  const char* name;
  // The full path returned by the stubbed file chooser.
  std::string chosen;  // relative to the work folder
  std::string list;
  // The scripted answer; when it is set, the question box must appear.
  std::optional<BoxAnswer> answer;  // none: no question expected
  // The folder named in the question, without a trailing separator.
  std::string askedFor;
  // The expected parameter: the bare file name when its folder is known or added, otherwise the
  // full path.
  std::string edit;
  // The list after the case, unchanged whenever nothing is added.
  std::string listAfter;
  // When set, a second box must report that the list is too long.
  bool error;
};

TEST_F(DotCommandDialogTest, AddDirectoryQuestion) {
  const std::string w = work.Path().string();
  // Adding ";" plus the art folder to 250 characters passes 255, so the addition is refused and
  // the list stays as it was.
  const std::string longList(250, 'x');
  // The "listed folder" case shows that a listed folder matches regardless of case and a trailing
  // slash. The art2 case shows that a mere prefix such as art is no match.
  const DirectoryCase cases[] = {
      {"document's folder", w + "/pic.bmp", "", std::nullopt, "", "pic.bmp", "", false},
      {"listed folder", w + "/art/pic.bmp", "/x;" + w + "/ART/", std::nullopt, "", "pic.bmp",
       "/x;" + w + "/ART/", false},
      {"folder that only begins like a listed one", w + "/art2/pic.bmp", w + "/art", BoxAnswer::kNo,
       w + "/art2", w + "/art2/pic.bmp", w + "/art", false},
      {"added", w + "/art/pic.bmp", "/x", BoxAnswer::kYes, w + "/art", "pic.bmp",
       "/x;" + w + "/art", false},
      {"added to an empty list", w + "/art/pic.bmp", "", BoxAnswer::kYes, w + "/art", "pic.bmp",
       w + "/art", false},
      {"list ends with a separator", w + "/art/pic.bmp", "/x;", BoxAnswer::kYes, w + "/art",
       "pic.bmp", "/x;" + w + "/art", false},
      {"refused", w + "/art/pic.bmp", "/x", BoxAnswer::kNo, w + "/art", w + "/art/pic.bmp", "/x",
       false},
      {"list too long", w + "/art/pic.bmp", longList, BoxAnswer::kYes, w + "/art",
       w + "/art/pic.bmp", longList, true},
  };
  dialog.OpenFromMenu();
  for (const DirectoryCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingMessageBoxes asked;
    dialog.Boxes = &asked;
    if (c.answer) asked.ScriptAnswer(*c.answer);
    // Each case starts from its own list, because a Yes in an earlier case would change settings.
    settings.SearchDirectories.Assign(c.list);
    choose("BM");
    std::vector<DotFileRequest> requests;
    // Replaced per case so the lambda returns this case's path.
    dialog.ChooseFile = [&](const DotFileRequest& r) {
      requests.push_back(r);
      return c.chosen;
    };
    QTest::mouseClick(dialog.Button4, Qt::LeftButton);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Title, "Select a graphics file");
    EXPECT_EQ(requests[0].DefaultExtension, "BMP");
    EXPECT_EQ(requests[0].Filter,
              "graphics BMP|*.BMP|graphics EMF|*.EMF|graphics WMF|*.WMF|graphics GIF|*.GIF|"
              "graphics JPG|*.JPG|all files|*.*");
    EXPECT_EQ(parameter(), c.edit);
    EXPECT_EQ(settings.SearchDirectories.Str(), c.listAfter);
    const auto shown = asked.Boxes();
    // One box for a question and one for the length error; the error case expects both.
    const std::size_t expectedBoxes = (c.answer ? 1 : 0) + (c.error ? 1 : 0);
    ASSERT_EQ(shown.size(), expectedBoxes);
    if (c.answer) {
      EXPECT_TRUE(shown[0].Question);
      EXPECT_EQ(shown[0].Text, "Do you want to add the directory " + c.askedFor +
                                   " to the list of directories where files are located in?");
    }
    if (c.error) {
      EXPECT_EQ(shown[1].Text,
                "String where direcories are stored exceeds maximum length of 255 chars.");
    }
  }
}

TEST_F(DotCommandDialogTest, FileDialogsByCommand) {
  dialog.OpenFromMenu();
  std::vector<DotFileRequest> requests;
  // An empty string acts as a cancelled choice.
  dialog.ChooseFile = [&](const DotFileRequest& r) {
    requests.push_back(r);
    return std::string();
  };
  choose("FI");
  QTest::mouseClick(dialog.Button4, Qt::LeftButton);
  choose("HF");
  QTest::mouseClick(dialog.Button4, Qt::LeftButton);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Title, "Embed file");
  EXPECT_EQ(requests[0].Filter,
            "Wordstar file unformatted|*.WS|Corvina TXT file|*.TXT|Wordstar formatted file|*.FMT|"
            "all files|*.*");
  EXPECT_EQ(requests[0].DefaultExtension, "WS");
  EXPECT_EQ(requests[1].Title, "Select a heading file");
  EXPECT_EQ(requests[1].Filter, "Heading file|*.WS|all files|*.*");
  // A cancelled choice leaves the parameter alone.
  EXPECT_EQ(parameter(), "");
  // The file button shows for commands that take a file, such as HF, and hides for LM.
  EXPECT_FALSE(dialog.Button4->isHidden());
  choose("LM");
  EXPECT_TRUE(dialog.Button4->isHidden());
}

// Text from the editor comes without a dot. The parameter is shown in upper case ("Chapter"
// becomes "CHAPTER"), and an SF part selects the matching font entry.
TEST_F(DotCommandDialogTest, OpenedByTheEditorFillsItsCommand) {
  struct Case {
    const char* received;
    int code;
    const char* parameter;
    const char* font;  // the chosen font entry
  };
  const Case cases[] = {
      {"LM 12", 3, "12", ""},
      {"HER SFC' Chapter", 29, "SFC' CHAPTER", "C' = Arial 10"},
      {"HE SFC Title", 27, "SFC TITLE", "C = Times New Roman 12"},
      {"SFA", 42, "A", "A = Times New Roman 8"},
      {"PL", 19, "", ""},
  };
  for (const Case& c : cases) {
    // Selector 1 is stored and read back through WindowSelector.
    dialog.OpenFromEditor(1, c.received);
    EXPECT_TRUE(dialog.OpenedByEditor());
    EXPECT_EQ(dialog.WindowSelector(), 1);
    EXPECT_EQ(dialog.SelectedCode(), c.code) << c.received;
    EXPECT_EQ(parameter(), c.parameter) << c.received;
    if (*c.font) {
      EXPECT_EQ(dialog.ComboBox1->currentText().toStdString(), c.font) << c.received;
    }
    // Closing before the next case, so each opening starts fresh.
    dialog.close();
  }
  // The plain insertion tells the editor it asked, and the dialog closes after it.
  auto editor = start();
  dialog.OpenFromEditor(1, "LM 12");
  QTest::mouseClick(dialog.Button1, Qt::LeftButton);
  // The flag 1 in TEXT_BEGIN tells the editor that the insertion answers its own request.
  EXPECT_EQ(finish(*editor), StreamOf(Plain(".LM 12", 1)));
  EXPECT_FALSE(dialog.isVisible());
  // From the menu again, the preset is back.
  dialog.OpenFromMenu();
  EXPECT_FALSE(dialog.OpenedByEditor());
  choose("LH");
  // The LH preset 8 returns once the dialog is opened from the menu instead of by the editor.
  EXPECT_EQ(parameter(), "8");
}

// Goes through the real message path: the editor's codes reach HandleEditorLinkMessage, and its
// ShowDotCommands action opens the dialog.
TEST_F(DotCommandDialogTest, TheEditorsCode62OpensTheDialogOnItsCommand) {
  // Our main window's receiver of the editor's codes, as the program wires it.
  EditorLinkReceiver receiver;
  receiver.Files = {document, work.Path().string(), &settings};
  receiver.Link = {&registry, 0, &state};
  receiver.Actions.ShowDotCommands = [this](std::uint8_t selector, const std::string& command) {
    dialog.OpenFromEditor(selector, command);
  };
  // A window registered as the main window; it passes only editor-link messages on and returns 0
  // for every message.
  platform::gui::ForeignWindowPort port(registry, "Tavrel",
                                        [&](std::uint32_t m, std::int32_t w, std::int32_t l) {
                                          if (m == WM_EDITOR_LINK)
                                            HandleEditorLinkMessage(receiver, w, l);
                                          return std::intptr_t{0};
                                        });
  ASSERT_TRUE(port.ok());
  // Code 60 starts, each 61 carries one character code in decimal, and 62 finishes with selector
  // 3.
  std::string script = "60:0";
  for (const char c : std::string("her sfc")) script += ",61:" + std::to_string(c);
  script += ",62:3";
  auto editor = start({"--reply-to", std::to_string(port.handle()), "--send", script});
  // The dialog opens asynchronously, when the editor's messages arrive; the wait is up to ten
  // seconds.
  ASSERT_TRUE(QTest::qWaitFor([this] { return dialog.isVisible(); }, 10000));
  EXPECT_TRUE(dialog.OpenedByEditor());
  EXPECT_EQ(dialog.WindowSelector(), 3);
  EXPECT_EQ(dialog.SelectedCode(), 29);
  // "sfc" in the received text selects the font with letter C.
  EXPECT_EQ(dialog.ComboBox1->currentText().toStdString(), "C = Times New Roman 12");
  QTest::mouseClick(dialog.Button1, Qt::LeftButton);
  EXPECT_EQ(finish(*editor),
            StreamOf(Prompted(Leading(".HER SFC "),
                              "Enter the text here which shall occur at the top of every page")));
  // A leading string leaves the dialog open for the next command.
  EXPECT_TRUE(dialog.isVisible());
}

// The editor answers the unused-character request with the two given bytes. Each answer becomes
// one ComboBox1 entry, named by its decimal code.
TEST_F(DotCommandDialogTest, UnusedCharactersArriveFromTheEditor) {
  // Our main window in the registry receives the editor's code-5 answers.
  std::unique_ptr<platform::gui::ForeignWindowPort> port;
  port = std::make_unique<platform::gui::ForeignWindowPort>(
      registry, "Tavrel", [this](std::uint32_t m, std::int32_t w, std::int32_t l) {
        if (m == WM_EDITOR_LINK && w == EL_UNUSED_CHAR)
          dialog.AddUnusedCharacter(static_cast<std::uint8_t>(l));
        return std::intptr_t{0};
      });
  ASSERT_TRUE(port->ok());
  auto editor = start({"--reply-to", std::to_string(port->handle()), "--unused", "~\x84"});
  dialog.OpenFromMenu();
  choose("DT");
  // Until the answers arrive, only the placeholder is listed.
  EXPECT_EQ(dialog.ComboBox1->currentText().toStdString(), "run Dunmoor first!");
  // Both answers must arrive before the shape is set and the command inserted.
  ASSERT_TRUE(QTest::qWaitFor([this] { return dialog.ComboBox1->count() == 2; }, 10000));
  EXPECT_EQ(dialog.ComboBox1->itemText(0).toStdString(), "#126: ~");
  // Code page 850's a umlaut is shown as the display code page's.
  EXPECT_EQ(dialog.ComboBox1->itemText(1).toStdString(), "#132: \xC3\xA4");
  dialog.ComboBox2->setCurrentIndex(0);
  QTest::mouseClick(dialog.Button1, Qt::LeftButton);
  // The request for characters precedes the insertion; index 0 of ComboBox2 gives shape 1.
  Stream expected{"top 7777 4 0"};
  for (const auto& line : StreamOf(Plain(".DT~1 35"))) expected.push_back(line);
  EXPECT_EQ(finish(*editor), expected);
}

// Font samples are requested from the main window; here, the test's own port stands in for it.
TEST_F(DotCommandDialogTest, FontChoiceShowsTheSample) {
  // The sample request goes to our own main window as the editor's code 2 would.
  std::vector<std::int32_t> samples;
  platform::gui::ForeignWindowPort port(registry, "Tavrel",
                                        [&](std::uint32_t m, std::int32_t w, std::int32_t l) {
                                          if (m == WM_EDITOR_LINK && w == EL_FONT_SAMPLE)
                                            samples.push_back(l);
                                          return std::intptr_t{0};
                                        });
  // A second sender whose link points at the port, so the sample requests land in samples. The
  // folder in its FileContext is empty.
  EditorLinkDotCommandSender own{EditorLink{&registry, port.handle(), &state}, [this] {
                                   return FileContext{document, "", &settings};
                                 }};
  dialog.Sender = &own;
  dialog.OpenFromMenu();
  choose("SB");
  // Choosing SB asks the main window once to prepare the fonts.
  EXPECT_EQ(notifier.WithCode(MN_PREPARE_FONTS).size(), 1u);
  EXPECT_EQ(dialog.Label3->text().toStdString(), "Select a Font:");
  // Index 2 (C') and then index 1 (C) give two sample requests, decoded in that order to font
  // numbers 55 and 3.
  dialog.ComboBox1OnItemSelect(2);
  dialog.ComboBox1OnItemSelect(1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return samples.size() == 2; }, 10000));
  const auto decoded = DecodeFontSample(samples[0], "");
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->Caption, "Select  Font C'");
  EXPECT_EQ(decoded->FontNumber, 55);
  EXPECT_EQ(DecodeFontSample(samples[1], "")->FontNumber, 3);
}

// Button2 gives the topic of the current row: 49 for the category and 43 for BE, taken from its
// category because no help list exists. Button5 records 20.
TEST_F(DotCommandDialogTest, HelpTopics) {
  dialog.OpenFromMenu();
  const auto select = [this](const char* english) {
    for (auto* item : dialog.OutlineItems())
      if (item->text(0) == english) dialog.Outline1->setCurrentItem(item);
  };
  select("Page Formatting");
  QTest::mouseClick(dialog.Button2, Qt::LeftButton);
  // Without a help list a command's topic is its nearest category's.
  choose("BE");
  QTest::mouseClick(dialog.Button2, Qt::LeftButton);
  QTest::mouseClick(dialog.Button5, Qt::LeftButton);
  EXPECT_EQ(topics, (std::vector<int>{49, 43, 20}));
  // The label names the help file the dialog looked for.
  EXPECT_EQ(dialog.Label1->text().toStdString(), "no help info found. Need file DotHelpE.txt");
}

TEST_F(DotCommandDialogTest, HelpTextComesFromTheHelpList) {
  // The panel file maps Margins to topic 301, and the help list gives .LM text under Margins; the
  // dialog must show the same text that LookUpDotCommandHelp returns.
  corvina_test::WriteFile(work.Path() / "tavdoc-e.pan", "  Margins = 301;\r\n");
  corvina_test::WriteFile(work.Path() / "dothelpe.txt",
                          "***Margins\r\n.LM= left margin in columns\r\n");
  HelpFiles help;
  help.ProgramDirectory = work.Path().string();
  dialog.Help = &help;
  dialog.OpenFromMenu();
  choose("LM");
  std::string text;
  std::int16_t number = 0;
  LookUpDotCommandHelp(help, ".LM", number, text);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(dialog.Label1->text().toStdString(), text);
  QTest::mouseClick(dialog.Button2, Qt::LeftButton);
  EXPECT_EQ(number, 301);
  EXPECT_EQ(topics, std::vector<int>{301});
}

// The help texts installed with the program: every command of the outline shows its own entry
// in both languages, and each entry names a help page. The switches of the English outline
// (".OC ON", ".OC OFF") share the entry of their command.
TEST_F(DotCommandDialogTest, EveryCommandShowsItsInstalledHelpInBothLanguages) {
  // An array, because the dialog keeps a pointer to the last one used and German is checked after
  // the loop.
  HelpFiles helpOf[2];  // the dialog keeps the last one
  for (const std::uint8_t language : {0, 1}) {
    settings.Language = language;
    notifier.language = language;
    HelpFiles& help = helpOf[language];
    // Uses the help files installed in the build folder instead of written ones.
    help.ProgramDirectory = TAVREL_BUILD_DIR;
    help.Language = language;
    dialog.Help = &help;
    dialog.OpenFromMenu();
    int commands = 0;
    for (QTreeWidgetItem* item : dialog.OutlineItems()) {
      // Rows whose bracketed part does not start with a dot are categories and are skipped.
      const auto command = BracketCommand(CaptionBytes(item->text(0)));
      if (!command || command->rfind('.', 0) != 0) continue;  // a category
      ++commands;
      dialog.Outline1->setCurrentItem(item);
      const std::string shown = CaptionBytes(dialog.Label1->text());
      // The entry's head is the text before " = ", such as ".LH" in ".LH = ...".
      const std::string head = shown.substr(0, shown.find(" = "));
      const std::string word = command->substr(0, command->find(' '));
      // Only English switches like ".OC ON" may show the entry of their bare command.
      const bool sharedSwitch = language == 0 && (head == word) &&
                                (*command == word + " ON" || *command == word + " OFF");
      EXPECT_TRUE(head == *command || sharedSwitch)
          << int(language) << " " << *command << ": " << shown;
      // At least 20 characters beyond the head, so an entry has real text and not just its
      // command.
      EXPECT_GT(shown.size(), head.size() + 20) << *command;
      std::int16_t panel = 0;
      std::string text;
      LookUpDotCommandHelp(help, *command, panel, text);
      EXPECT_GT(panel, 0) << int(language) << " " << *command;
    }
    // Every command of the outline was met.
    int outlined = 0;
    // Commands are the outline entries with codes below kFirstCategoryCode; each must have been
    // visited once.
    for (const DotCommandEntry& entry : DotCommandOutline())
      outlined += entry.Code < kFirstCategoryCode ? 1 : 0;
    EXPECT_EQ(commands, outlined) << int(language);
    // The German dialog stays open for the .LH check after the loop.
    if (language == 0) dialog.close();  // opened again, it is built in the other language
  }
  // The German texts are read in code page 850 and shown with their umlauts.
  choose("LH");
  EXPECT_EQ(dialog.Label1->text().toStdString().rfind(".LH = Zeilenhöhe in 1/48 Zoll", 0), 0u)
      << dialog.Label1->text().toStdString();
}

TEST_F(DotCommandDialogTest, GermanCaptionsAndSnapshots) {
  // Snapshots go to a folder relative to the working directory.
  std::filesystem::create_directories("snapshots");
  for (const std::uint8_t language : {0, 1}) {
    settings.Language = language;
    notifier.language = language;
    dialog.OpenFromMenu();
    choose("HE");
    dialog.ComboBox1->setCurrentIndex(1);
    choose("PL");
    const std::string path =
        std::string("snapshots/tavrel-dot-commands-") + (language ? "de" : "en") + ".png";
    // Processing events lets the layout settle before grab, so the image shows the final captions.
    QApplication::processEvents();  // the layout follows the translated captions
    ASSERT_TRUE(dialog.grab().save(QString::fromStdString(path)));
    // Reads the caption of a button, label or group box; any other widget gives an empty string.
    const auto text = [](const QWidget* w) {
      if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text().toStdString();
      if (auto* l = qobject_cast<const QLabel*>(w)) return l->text().toStdString();
      if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title().toStdString();
      return std::string();
    };
    if (language) {
      EXPECT_EQ(dialog.windowTitle().toStdString(), "Punktbefehle einfügen");
      EXPECT_EQ(text(dialog.Button1), "einfügen");
      EXPECT_EQ(text(dialog.Button3), "Schließen");
      EXPECT_EQ(text(dialog.RadioGroup1), "Maßstab");
      EXPECT_EQ(text(dialog.Button4), "Datei wählen");
      EXPECT_EQ(text(dialog.Label5), "gehe zum Befehl");
      EXPECT_EQ(text(dialog.Button6), "aufklappen");
      EXPECT_EQ(text(dialog.Label2), "Wert");
      EXPECT_EQ(dialog.Outline1->topLevelItem(0)->text(0).toStdString(), "Textformatierung");
      // The current row is .PL, because it was chosen after HE.
      EXPECT_EQ(dialog.Outline1->currentItem()->text(0).toStdString(), "Seitenlänge (.PL)");
    } else {
      EXPECT_EQ(dialog.windowTitle().toStdString(), "Insert Dot Commands");
      EXPECT_EQ(text(dialog.Button1), "insert");
      EXPECT_EQ(text(dialog.Label2), "Value");
      EXPECT_EQ(dialog.Outline1->currentItem()->text(0).toStdString(), "page length (.PL)");
      // The character, shape and size controls of .DT.
      choose("DT");
      dialog.AddUnusedCharacter('~');
      // Index 4 of the shapes shows the size range on Label2 and hides the scale group.
      dialog.ComboBox2->setCurrentIndex(4);
      EXPECT_EQ(text(dialog.Label2), "Size from 10 to 100");
      EXPECT_EQ(text(dialog.Label3), "Select an unused character:");
      EXPECT_EQ(text(dialog.Label6), "Select a shape:");
      EXPECT_TRUE(dialog.RadioGroup1->isHidden());
      QApplication::processEvents();
      ASSERT_TRUE(dialog.grab().save("snapshots/tavrel-dot-commands-shapes-en.png"));
    }
    dialog.close();
  }
}

}  // namespace
}  // namespace tavrel
