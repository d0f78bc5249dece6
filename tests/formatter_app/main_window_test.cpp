// Tavrel's main window as a real widget on the offscreen platform: the notification codes
// fed to it one by one, jobs started from its buttons and menus and from the command line,
// printing a page range, the close during a job, bad input, the German captions, snapshots.
#include "formatter/app/main_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QImage>
#include <QKeySequence>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "formatter/app/preview_control.h"
#include "formatter/console/command_line.h"
#include "formatter/console/shell_texts.h"
#include "formatter/windows/dot_command_dialog.h"
#include "formatter/windows/font_progress_window.h"
#include "formatter/windows/form_captions.h"
#include "formatter/windows/graphics_file_dialog.h"
#include "formatter/windows/index_progress_window.h"
#include "formatter/windows/message_list_window.h"
#include "formatter/windows/preview_window.h"
#include "formatter/windows/print_range_dialog.h"
#include "formatter/windows/settings_notebook.h"
#include "platform/gui/message_boxes.h"
#include "platform/gui/window_messages.h"
#include "platform/printers.h"
#include "platform/process.h"
#include "tests/formatter_app/text_words.h"
#include "tests/formatter_app/window_fixture.h"
#include "tests/support/fresh_test_run.h"
#include "tests/support/full_disk.h"
#include "tests/support/german_caption_rows.h"
#include "tests/support/test_support.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;
namespace gui = platform::gui;
using corvina_test::MissingWords;
using corvina_test::ReadFile;
using corvina_test::TextWords;
using corvina_test::WriteFile;

using window_test::Pages;
using window_test::WaitFor;

// What a box showed, and the answers the test gives.
struct BoxLog {
  std::vector<gui::BoxRequest> Shown;
  std::deque<gui::BoxAnswer> Answers;
  bool Contains(const std::string& part) const {
    for (const gui::BoxRequest& r : Shown)
      if (r.text.find(part) != std::string::npos) return true;
    return false;
  }
  std::string All() const {
    std::string out;
    for (const gui::BoxRequest& r : Shown) out += r.text + "\n";
    return out;
  }
};

// The window fixture with the boxes kept whole and the window's close recorded.
class MainWindowTest : public window_test::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    gui::set_box_responder([this](const gui::BoxRequest& r) {
      boxes_.Shown.push_back(r);
      if (!boxes_.Answers.empty()) {
        const gui::BoxAnswer a = boxes_.Answers.front();
        boxes_.Answers.pop_front();
        return a;
      }
      return r.choice == gui::BoxChoice::ok ? gui::BoxAnswer::ok : gui::BoxAnswer::no;
    });
  }

  // The window on its first show; German answers the first start's language question.
  MainWindow& Open(const std::vector<std::string>& args, bool german = false) {
    if (german) boxes_.Answers.push_back(gui::BoxAnswer::yes);
    return WindowFixture::Open(args);
  }
  void BeforeShow(MainWindow& w) override {
    closed_ = false;
    w.OnClosed = [this] { closed_ = true; };
  }

  bool JobIdle(MainWindow& w) { return Idle(w); }

  // A preview of the formatted document that has drawn its first screen and is held inside
  // its wait for work: a request the gate hands over stays unread until the stop at the
  // window's end.
  PreviewSession& StartHeldPreview(MainWindow& w) {
    PreviewSession& s = *w.Jobs().Preview();
    struct Hold {
      std::atomic<bool> wanted{false}, inside{false};
    };
    auto hold = std::make_shared<Hold>();
    s.Control.Idle = [&s, hold, idle = s.Control.Idle] {
      idle();
      if (!hold->wanted.load()) return;
      hold->inside = true;
      while (s.Control.Stop.load() == 0) s.Control.WaitForSignal(s.Control.SignalCount());
    };
    Format(w);
    EXPECT_TRUE(w.Jobs().StartPreview());
    // What the first screen posted is served, so no request of its own is left to come.
    EXPECT_TRUE(WaitFor([&] { return s.WaitsForWork(); }));
    Serve();
    EXPECT_TRUE(WaitFor([&] { return s.WaitsForWork(); }));
    hold->wanted = true;
    s.Control.Signal();  // the engine's wait ends and it comes round to the hold
    EXPECT_TRUE(WaitFor([&] { return hold->inside.load() && s.WaitsForWork(); }));
    return s;
  }

  BoxLog boxes_;
  bool closed_ = false;
};

// The preview's one request slot, read under its lock.
struct Slot {
  bool Used;
  std::int32_t Code, Value;
};

Slot SlotOf(PreviewSession& s) {
  std::lock_guard<std::mutex> lock(s.Control.PendingMutex);
  return {s.Control.PendingUsed, s.Control.PendingCode, s.Control.PendingValue};
}

// Everything a code could change that the user sees or the jobs read.
struct WindowState {
  std::vector<std::uint32_t> Lamps;
  std::vector<std::string> Labels, Buttons;
  std::vector<bool> LabelsOn, ButtonsOn;
  std::string Title, Edit;
  int Flags[4];
  bool Gate[4];
  std::int32_t GateCode, GateValue;
  std::size_t Boxes;
  bool MessagesShown;
  bool operator==(const WindowState&) const = default;
};

WindowState StateOf(MainWindow& w, const BoxLog& boxes) {
  WindowState s;
  for (Led* l : w.Leds) s.Lamps.push_back(l->Colour());
  for (QLabel* l : w.Labels) {
    s.Labels.push_back(l->text().toStdString());
    s.LabelsOn.push_back(l->isEnabled());
  }
  for (QPushButton* b : w.Buttons) {
    s.Buttons.push_back(b->text().toStdString());
    s.ButtonsOn.push_back(b->isEnabled());
  }
  s.Title = w.windowTitle().toStdString();
  s.Edit = w.Edit1->text().toStdString();
  JobControl& j = w.Jobs();
  s.Flags[0] = j.FormatJobBusy.load();
  s.Flags[1] = j.RunStopFlag.load();
  s.Flags[2] = j.PrintBusy.load();
  s.Flags[3] = j.PreviewOpen.load();
  PreviewSession& preview = *j.Preview();
  const Slot slot = SlotOf(preview);
  s.Gate[0] = slot.Used;
  s.Gate[1] = preview.StopTaken();
  s.Gate[2] = preview.Control.RenderRequest.load() != 0;
  s.Gate[3] = w.CloseAfterFormat;
  s.GateCode = slot.Code;
  s.GateValue = slot.Value;
  s.Boxes = boxes.Shown.size();
  s.MessagesShown = w.Form8->isVisible();
  return s;
}

TEST_F(MainWindowTest, CodesThatDoNothingChangeNothing) {
  WriteFile(docs_ / "held.ws", ReadFile(fs::path(CORVINA_SOURCE_DIR) / "examples/held.ws"));
  MainWindow& w = Open({"held.ws"});
  std::vector<std::int32_t> codes = {6, 12, 14, 16, 17, 18, 21, 22, 24, 25, 26, 27, 0, -1, 7777};
  for (int c = 30; c <= 38; ++c) codes.push_back(c);
  for (int c = 233; c <= 238; ++c) codes.push_back(c);
  for (int c = 242; c <= 248; ++c) codes.push_back(c);
  const WindowState before = StateOf(w, boxes_);
  for (std::int32_t code : codes) {
    w.BearbeiteUserMessage(code, 1);
    Serve();
    EXPECT_TRUE(StateOf(w, boxes_) == before) << "code " << code;
  }
  // Values out of range of the codes that choose by value.
  const std::pair<std::int32_t, std::int32_t> outOfRange[] = {
      {MN_JOB_LED_ON, 7},      {MN_JOB_LED_ON, -1},     {MN_JOB_LED_OFF, 0},
      {MN_JOB_STATUS_TEXT, 4}, {MN_TRANSLATE_FORM, 99}, {MN_TRANSLATE_FORM, -3},
      {MN_TRANSLATE_FORM, 2},  {MN_TRANSLATE_FORM, 0}};
  for (const auto& [code, value] : outOfRange) {
    w.BearbeiteUserMessage(code, value);
    Serve();
    EXPECT_TRUE(StateOf(w, boxes_) == before) << "code " << code << " value " << value;
  }
  EXPECT_FALSE(closed_);
}

struct CodeCase {
  const char* title;
  std::vector<std::pair<std::int32_t, std::int32_t>> codes;  // fed in order
  std::function<void(MainWindow&)> before;                   // sets the state the codes meet
  std::function<void(MainWindow&, const BoxLog&)> check;
};

TEST_F(MainWindowTest, TheNotificationCodesDriveLampsLabelsButtonsAndThePreviewGate) {
  WriteFile(docs_ / "held.ws", ReadFile(fs::path(CORVINA_SOURCE_DIR) / "examples/held.ws"));
  auto lamp = [](MainWindow& w, int i) { return w.Leds[static_cast<std::size_t>(i)]->Colour(); };
  auto label = [](MainWindow& w, int i) {
    return w.Labels[static_cast<std::size_t>(i)]->text().toStdString();
  };
  const CodeCase cases[] = {
      {"format lamp on",
       {{97, 1}},
       nullptr,
       [&](MainWindow& w, const BoxLog&) {
         EXPECT_EQ(lamp(w, 0), 0x0000FFu);
         EXPECT_TRUE(w.Labels[0]->isEnabled());
       }},
      {"preview lamp on",
       {{97, 2}},
       nullptr,
       [&](MainWindow& w, const BoxLog&) { EXPECT_EQ(lamp(w, 1), 0x00FFFFu); }},
      {"print lamp on by value mod 10",
       {{97, 13}},
       nullptr,
       [&](MainWindow& w, const BoxLog&) { EXPECT_EQ(lamp(w, 2), 0x00FF00u); }},
      {"print lamp off restores the button",
       {{97, 3}, {98, 3}},
       [](MainWindow& w) { w.Buttons[4]->setText("stop p"); },
       [&](MainWindow& w, const BoxLog&) {
         EXPECT_EQ(lamp(w, 2), 0x007000u);
         EXPECT_EQ(w.Buttons[4]->text().toStdString(), "print");
         EXPECT_FALSE(w.Labels[2]->isEnabled());
       }},
      {"status text on the preview label",
       {{99, 12}},
       [](MainWindow& w) { w.Jobs().StatusText = "a.rtf --> a.ws"; },
       [&](MainWindow& w, const BoxLog&) { EXPECT_EQ(label(w, 1), "a.rtf --> a.ws"); }},
      {"printed page, one copy",
       {{19, 5}},
       nullptr,
       [&](MainWindow& w, const BoxLog&) { EXPECT_EQ(label(w, 2), "print page 5"); }},
      {"printed page of the second copy",
       {{19, 5}},
       [](MainWindow& w) {
         w.Jobs().PrintCopies = 2;
         w.Jobs().PrintCurrentCopy = 2;
       },
       [&](MainWindow& w, const BoxLog&) { EXPECT_EQ(label(w, 2), "print page 5 from copy 2"); }},
      {"preview page without a preview thread",
       {{9, 4}},
       nullptr,
       [&](MainWindow& w, const BoxLog&) {
         EXPECT_EQ(label(w, 1), "preview...");
         EXPECT_EQ(w.Jobs().Preview()->LastPage(), 0);
       }},
      {"preview page with a preview thread",
       {{9, 4}},
       [this](MainWindow& w) { StartHeldPreview(w); },
       [&](MainWindow& w, const BoxLog&) {
         EXPECT_EQ(label(w, 1), "preview page 4 (held.fmt)");
         EXPECT_EQ(w.Jobs().Preview()->LastPage(), 4);
       }},
      {"format job done",
       {{23, 0}},
       [](MainWindow& w) {
         w.Jobs().FormatJobBusy = 1;
         w.BearbeiteUserMessage(97, 1);
         w.Buttons[1]->setText("stop f");
       },
       [&](MainWindow& w, const BoxLog&) {
         EXPECT_EQ(w.Jobs().FormatJobBusy.load(), 0);
         EXPECT_EQ(w.Jobs().RunStopFlag.load(), 1);
         EXPECT_EQ(lamp(w, 0), 0x000080u);
         EXPECT_EQ(w.Buttons[1]->text().toStdString(), "format");
       }},
      {"RTF job done turns the format lamp off",
       {{97, 1}, {23, 11}},
       nullptr,
       [&](MainWindow& w, const BoxLog&) { EXPECT_EQ(lamp(w, 0), 0x000080u); }},
      {"fatal print error shows its box",
       {{97, 3}, {13, 2}},
       [](MainWindow& w) { w.Jobs().PrintBusy = 1; },
       [&](MainWindow& w, const BoxLog& b) {
         ASSERT_EQ(b.Shown.size(), 1u);
         EXPECT_EQ(b.Shown[0].icon, gui::BoxIcon::error);
         EXPECT_EQ(w.Jobs().PrintBusy.load(), 0);
         EXPECT_EQ(lamp(w, 2), 0x007000u);
       }},
      {"a next-page request waits in the one slot, a second one is dropped",
       {{1, 0}, {5, 9}},
       nullptr,
       [](MainWindow& w, const BoxLog&) {
         PreviewSession& s = *w.Jobs().Preview();
         const Slot slot = SlotOf(s);
         EXPECT_TRUE(slot.Used);
         EXPECT_EQ(slot.Code, 1);
         EXPECT_FALSE(s.Control.RenderRequest.load());
       }},
      {"a waiting preview thread takes a request at once",
       {{5, 9}},
       [this](MainWindow& w) { StartHeldPreview(w); },
       [](MainWindow& w, const BoxLog&) {
         PreviewSession& s = *w.Jobs().Preview();
         EXPECT_FALSE(SlotOf(s).Used);
         EXPECT_EQ(s.Control.GotoPage.load(), 9);
         EXPECT_TRUE(s.Control.RenderRequest.load());
       }},
      {"the preview's end passes a full slot",
       {{97, 2}, {2, 0}, {3, 2}},
       [](MainWindow& w) { w.Jobs().PreviewOpen = 1; },
       [&](MainWindow& w, const BoxLog& b) {
         EXPECT_EQ(w.Jobs().PreviewOpen.load(), 0);
         EXPECT_TRUE(w.Jobs().Preview()->StopTaken());
         EXPECT_EQ(lamp(w, 1), 0x009090u);
         EXPECT_EQ(b.Shown.size(), 1u);  // the fatal error is seen
       }},
      {"messages shown keep the program open",
       {{87, 0}},
       [](MainWindow& w) { w.CloseAfterFormat = true; },
       [](MainWindow& w, const BoxLog&) {
         EXPECT_TRUE(w.Form8->isVisible());
         EXPECT_FALSE(w.CloseAfterFormat);
       }},
  };
  for (const CodeCase& c : cases) {
    boxes_.Shown.clear();
    MainWindow& w = Open({"held.ws"});
    boxes_.Shown.clear();
    if (c.before) c.before(w);
    for (const auto& [code, value] : c.codes) {
      w.BearbeiteUserMessage(code, value);
      Serve();
    }
    SCOPED_TRACE(c.title);
    c.check(w, boxes_);
    EXPECT_FALSE(closed_);
  }
}

TEST_F(MainWindowTest, TheButtonsFollowTheFilesOfTheDocument) {
  struct Case {
    const char* title;
    bool fmt, taf, unformattedAllowed;
    bool edit, preview;
    const char* group;
  };
  const Case cases[] = {
      {"source only", false, false, false, false, false, "formatted"},
      {"source only, printing unformatted allowed", false, false, true, false, true, "formatted"},
      {"formatted file", true, false, false, true, true, "formatted"},
      {"text part", false, true, false, true, true, "formatted (TAF file)"},
  };
  for (const Case& c : cases) {
    WriteFile(docs_ / "doc.ws", "text\r\n");
    fs::remove(docs_ / "doc.fmt");
    fs::remove(docs_ / "doc.taf");
    if (c.fmt) WriteFile(docs_ / "doc.fmt", "x");
    if (c.taf) WriteFile(docs_ / "doc.taf", "x");
    MainWindow& w = Open({"doc.ws"});
    w.Jobs().Settings().PrintUnformattedFiles = c.unformattedAllowed;
    w.BearbeiteUserMessage(MN_REFRESH_BUTTONS, 0);
    EXPECT_TRUE(w.Buttons[0]->isEnabled()) << c.title;
    EXPECT_TRUE(w.Buttons[1]->isEnabled()) << c.title;
    EXPECT_EQ(w.Buttons[2]->isEnabled(), c.edit) << c.title;
    EXPECT_EQ(w.Buttons[3]->isEnabled(), c.preview) << c.title;
    EXPECT_EQ(w.Buttons[4]->isEnabled(), c.preview) << c.title;
    EXPECT_EQ(w.GroupBox3->title().toStdString(), c.group) << c.title;
  }
}

TEST_F(MainWindowTest, FormatFromTheButtonAndTheMenuWithTheConditionWords) {
  WriteFile(docs_ / "doc.ws", ".IF PRINT\r\nPrinted version.\r\n.EL\r\nScreen version.\r\n.EI\r\n");
  MainWindow& w = Open({"doc.ws"});
  EXPECT_EQ(w.windowTitle().toStdString(), "Tavrel - doc.ws");
  ASSERT_TRUE(w.Buttons[1]->isEnabled());
  QTest::keyClicks(w.Edit1, "PRINT");
  QTest::mouseClick(w.Buttons[1], Qt::LeftButton);
  EXPECT_EQ(w.Jobs().FormatJobBusy.load(), 1);
  EXPECT_EQ(w.Leds[0]->Colour(), 0x0000FFu);
  EXPECT_EQ(w.Buttons[1]->text().toStdString(), "stop f");
  ASSERT_TRUE(JobIdle(w));
  Serve();
  EXPECT_EQ(w.Leds[0]->Colour(), 0x000080u);
  EXPECT_EQ(w.Buttons[1]->text().toStdString(), "format");
  EXPECT_NE(ReadFile(docs_ / "doc.fmt").find("Printed version."), std::string::npos);
  EXPECT_TRUE(w.Buttons[3]->isEnabled());

  // The menu item, without the word: the other branch.
  w.Edit1->clear();
  QAction* make = w.findChild<QAction*>("MenuItem10");
  ASSERT_NE(make, nullptr);
  boxes_.Answers.push_back(gui::BoxAnswer::yes);  // in case the formatted file looks newer
  make->trigger();
  ASSERT_TRUE(JobIdle(w));
  Serve();
  EXPECT_NE(ReadFile(docs_ / "doc.fmt").find("Screen version."), std::string::npos);
}

TEST_F(MainWindowTest, StopFormattingAndASecondRequestDuringAJob) {
  std::string text;
  for (int i = 0; i < 40000; ++i)
    text += "A long document line number " + std::to_string(i) + " with words.\r\n";
  WriteFile(docs_ / "long.ws", text);
  MainWindow& w = Open({"long.ws"});
  QTest::mouseClick(w.Buttons[1], Qt::LeftButton);
  ASSERT_EQ(w.Jobs().FormatJobBusy.load(), 1);
  // A second request by menu while busy is ignored.
  EXPECT_FALSE(w.Jobs().StartFormatJob('F', ""));
  w.findChild<QAction*>("MenuItem10")->trigger();
  EXPECT_EQ(w.Buttons[1]->text().toStdString(), "stop f");
  // Pressing "stop f" stops the run.
  QTest::mouseClick(w.Buttons[1], Qt::LeftButton);
  ASSERT_TRUE(JobIdle(w));
  Serve();
  bool stopped = false;
  for (const std::string& line : w.Form8->Lines())
    if (line.find("stopped by user") != std::string::npos) stopped = true;
  EXPECT_TRUE(stopped) << ::testing::PrintToString(w.Form8->Lines());
  EXPECT_EQ(w.Buttons[1]->text().toStdString(), "format");
  EXPECT_EQ(w.Jobs().FormatExitCode.load(), kExitJobFailed);
  // Far fewer pages than the whole document's 40000 lines would fill.
  EXPECT_LT(w.Jobs().Result().FormattedPages, 500);
}

TEST_F(MainWindowTest, SlashFClosesAfterTheJobUnlessMessagesWereShown) {
  WriteFile(docs_ / "good.ws", Pages(2));
  MainWindow& w = Open({"good.ws", "#A", "#B", "/F"});
  EXPECT_EQ(w.Edit1->text().toStdString(), "A B");
  ASSERT_TRUE(WaitFor([&] { return closed_; }));
  EXPECT_EQ(w.ExitCode(), kExitOk);
  EXPECT_TRUE(fs::exists(docs_ / "good.fmt"));

  // An unclosed bold mark gives an error line: the message list opens and the window stays.
  WriteFile(docs_ / "bad.ws", "Text \x02 bold never ends.\r\n");
  MainWindow& v = Open({"bad.ws", "/f"});
  // The job's end (code 23) has been handled once the busy flag is down: the close after it
  // is only scheduled while the close request still stands.
  ASSERT_TRUE(WaitFor([&] { return v.Jobs().FormatJobBusy.load() == 0 && v.Form8->isVisible(); }));
  EXPECT_FALSE(v.CloseAfterFormat);
  EXPECT_FALSE(closed_);
  EXPECT_TRUE(v.isVisible());
}

TEST_F(MainWindowTest, SlashPClosesAfterPrinting) {
  WriteFile(docs_ / "doc.ws", Pages(2));
  Open({"doc.ws", "/F"});
  ASSERT_TRUE(WaitFor([&] { return closed_; }));
  MainWindow& w = Open({"doc.ws", "/P"});
  ASSERT_TRUE(WaitFor([&] { return closed_; }));
  EXPECT_EQ(w.ExitCode(), kExitOk);
  EXPECT_TRUE(fs::exists(docs_ / "doc.ps"));
}

std::vector<std::string> Images(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::is_directory(folder)) return names;
  for (const auto& e : fs::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(MainWindowTest, PrintRangeCopiesAndSidesOnThePngPrinter) {
  WriteFile(docs_ / "four.ws", Pages(4));
  MainWindow& w = Open({"four.ws"});
  w.Jobs().StartFormatJob('F', "");
  ASSERT_TRUE(JobIdle(w));
  SelectPrinter(platform::kPngPrinterName);
  struct Case {
    const char* title;
    const char* list;
    int side;
    bool exclude;
    int copies;
    std::vector<std::string> first, second;  // images of copy 1 and copy 2
  };
  const Case cases[] = {
      {"2-3, two copies",
       "2-3",
       0,
       false,
       2,
       {"page0001.png", "page0002.png"},
       {"page0001.png", "page0002.png"}},
      {"even pages only", "", 2, false, 1, {"page0001.png", "page0002.png"}, {}},
      {"odd pages of 1-3", "1-3", 1, false, 1, {"page0001.png", "page0002.png"}, {}},
      {"all but 2-3", "2-3", 0, true, 1, {"page0001.png", "page0002.png"}, {}},
      {"page 3 only", "3", 0, false, 1, {"page0001.png"}, {}},
  };
  for (const Case& c : cases) {
    fs::remove_all(docs_ / "four_pages");
    fs::remove_all(docs_ / "four_pages_2");
    w.ShowPrintRange();
    PrintRangeDialog& d = *w.Form4;
    d.Edit1->setText(c.list);
    d.RadioItems[c.side]->setChecked(true);
    d.CheckBox1->setChecked(c.exclude);
    d.SpinEdit1->setValue(c.copies);
    QTest::mouseClick(d.Button2, Qt::LeftButton);
    Serve();
    ASSERT_TRUE(JobIdle(w)) << c.title;
    Serve();
    EXPECT_EQ(Images(docs_ / "four_pages"), c.first) << c.title;
    EXPECT_EQ(Images(docs_ / "four_pages_2"), c.second) << c.title;
    EXPECT_EQ(w.Jobs().Result().PrintedPages, static_cast<int>(c.first.size() + c.second.size()))
        << c.title;
  }
}

TEST_F(MainWindowTest, PrintPageWhilePrintingIsRefusedWithoutWaitingForThePrint) {
  WriteFile(docs_ / "many.ws", Pages(200, 40));
  MainWindow& w = Open({"many.ws"});
  w.Jobs().StartFormatJob('F', "");
  ASSERT_TRUE(JobIdle(w));
  SelectPrinter(platform::kPngPrinterName);
  ASSERT_TRUE(w.Jobs().StartPrintJob(false));
  boxes_.Shown.clear();
  w.BearbeiteUserMessage(MN_PRINT_PAGES, 0);  // as the print range dialog posts it
  EXPECT_EQ(w.Jobs().PrintBusy.load(), 1);
  EXPECT_TRUE(boxes_.Contains("Printing is in progress")) << boxes_.All();
  QTest::mouseClick(w.Buttons[4], Qt::LeftButton);  // "stop p"
  ASSERT_TRUE(JobIdle(w));
  Serve();
  EXPECT_EQ(w.Buttons[4]->text().toStdString(), "print");
  EXPECT_LT(w.Jobs().Result().PrintedPages, 200);
}

// "stop p" during a print: the print lamp's label says the print was stopped, in the user's
// language, where it would otherwise keep the last page as if the print had gone through.
TEST_F(MainWindowTest, AStoppedPrintIsSaidOnThePrintLamp) {
  WriteFile(docs_ / "many.ws", Pages(200, 40));
  for (bool german : {false, true}) {
    SCOPED_TRACE(german);
    fs::remove(program_ / "Tavrel.dta");
    MainWindow& w = Open({"many.ws"}, german);
    Format(w);
    SelectPrinter(platform::kPngPrinterName);
    ASSERT_TRUE(w.Jobs().StartPrintJob(false));
    QTest::mouseClick(w.Buttons[4], Qt::LeftButton);  // "stop p"
    ASSERT_TRUE(JobIdle(w));
    Serve();
    EXPECT_LT(w.Jobs().Result().PrintedPages, 200);
    EXPECT_EQ(w.Labels[2]->text().toStdString(),
              german ? "Drucken vom Benutzer abgebrochen" : "Printing stopped by user");
  }
}

// The status texts of the lamps in the German window are German.
TEST_F(MainWindowTest, TheGermanWindowsLampsSpeakGerman) {
  WriteFile(docs_ / "held.ws", ReadFile(fs::path(CORVINA_SOURCE_DIR) / "examples/held.ws"));
  MainWindow& w = Open({"held.ws"}, true);
  StartHeldPreview(w);
  w.BearbeiteUserMessage(MN_PREVIEW_PAGE_DONE, 4);
  EXPECT_EQ(w.Labels[1]->text().toStdString(), "Druckvorschau Seite 4 (held.fmt)");
  w.BearbeiteUserMessage(MN_PRINT_PAGE_DONE, 5);
  EXPECT_EQ(w.Labels[2]->text().toStdString(), "drucke Seite 5");
}

TEST_F(MainWindowTest, ClosingDuringAJobAsksAndYesStopsTheThreadsWithoutADeadlock) {
  std::string text;
  for (int i = 0; i < 40000; ++i) text += "Line " + std::to_string(i) + " of a long document.\r\n";
  WriteFile(docs_ / "long.ws", text);
  for (gui::BoxAnswer answer : {gui::BoxAnswer::no, gui::BoxAnswer::yes}) {
    MainWindow& w = Open({"long.ws"});
    ASSERT_TRUE(w.Jobs().StartFormatJob('F', ""));
    boxes_.Shown.clear();
    boxes_.Answers.push_back(answer);
    w.close();
    ASSERT_TRUE(boxes_.Contains("Do you really want to interrupt the thread")) << boxes_.All();
    if (answer == gui::BoxAnswer::no) {
      EXPECT_TRUE(w.isVisible());
      EXPECT_FALSE(closed_);
      w.Jobs().StopFormatting();
      ASSERT_TRUE(JobIdle(w));
    } else {
      Serve();
      EXPECT_TRUE(closed_);
      EXPECT_FALSE(w.isVisible());
    }
  }
}

struct BadInputCase {
  const char* title;
  std::function<void(MainWindowTest&, const fs::path& docs)> prepare;
  std::vector<std::string> args;
  std::function<void(MainWindow&)> act;
  const char* box;  // a part of the box expected; empty: none
};

TEST_F(MainWindowTest, BadInputGetsABoxAndNeverACrash) {
  std::vector<std::string> hashWords;
  for (int i = 0; i < 200; ++i) hashWords.push_back("#W" + std::to_string(i));
  hashWords.push_back("doc.ws");
  const BadInputCase cases[] = {
      {"a first file that does not exist",
       nullptr,
       {"missing.ws", "/F"},
       nullptr,
       "Wrong program parameter: The file missing.ws does not exist."},
      {"200 condition words", nullptr, hashWords, nullptr, "were cut: W0 W1 W2"},
      {"a dropped file that is not a document",
       nullptr,
       {"doc.ws"},
       [](MainWindow& w) { w.Groupbox1Drop({"/tmp/notes.doc"}); },
       ""},
      {"a dropped document that does not exist",
       nullptr,
       {},
       [](MainWindow& w) { w.Groupbox1Drop({"/nowhere/gone.ws"}); },
       "File /nowhere/gone.ws not found."},
      {"a dropped picture",
       nullptr,
       {},
       [](MainWindow& w) { w.Groupbox1Drop({"/tmp/picture.gif"}); },
       "Graphics file picture.gif not found."},
      {"the compiler is not installed",
       nullptr,
       {"doc.ws"},
       [](MainWindow& w) { w.findChild<QAction*>("Menuitem34")->trigger(); },
       "Skeldon commandline program not found"},
  };
  for (const BadInputCase& c : cases) {
    WriteFile(docs_ / "doc.ws", Pages(1));
    boxes_.Shown.clear();
    MainWindow& w = Open(c.args);
    if (c.act) c.act(w);
    Serve();
    SCOPED_TRACE(c.title);
    if (*c.box)
      EXPECT_TRUE(boxes_.Contains(c.box)) << boxes_.All();
    else
      EXPECT_TRUE(boxes_.Shown.empty()) << boxes_.All();
  }
  // The missing first file with "/F": the program closes instead of waiting for a job.
  Open({"missing.ws", "/F"});
  EXPECT_TRUE(WaitFor([&] { return closed_; }));
  EXPECT_EQ(window_->ExitCode(), kExitNotStarted);
}

TEST_F(MainWindowTest, ADocumentDeletedWhileItsJobRunsLeavesAWorkingWindow) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "Line " + std::to_string(i) + " of a document.\r\n";
  WriteFile(docs_ / "gone.ws", text);
  MainWindow& w = Open({"gone.ws"});
  ASSERT_TRUE(w.Jobs().StartFormatJob('F', ""));
  fs::remove(docs_ / "gone.ws");
  ASSERT_TRUE(JobIdle(w));
  Serve();
  EXPECT_EQ(w.Leds[0]->Colour(), 0x000080u);
  // The window goes on: a refresh with the source gone disables its buttons.
  w.BearbeiteUserMessage(MN_REFRESH_BUTTONS, 0);
  EXPECT_FALSE(w.Buttons[1]->isEnabled());
}

TEST_F(MainWindowTest, TheMainWindowsGermanCaptionsAreTheTables) {
  WriteFile(docs_ / "doc.ws", Pages(1));
  MainWindow& w = Open({}, true);
  ASSERT_EQ(w.Jobs().Language(), 1);
  const std::vector<std::string> dump = CaptionDump(&w);
  const std::vector<std::string> rows = GermanCaptionRows("Form1");
  for (const std::string& row : rows)
    EXPECT_NE(std::find(dump.begin(), dump.end(), row), dump.end()) << row;
  EXPECT_FALSE(rows.empty());
  // Controls without a row keep their designed captions.
  EXPECT_NE(std::find(dump.begin(), dump.end(), "Button2\tformat"), dump.end());
  EXPECT_NE(std::find(dump.begin(), dump.end(), "GroupBox2\tunform"), dump.end());

  // With a document, formatted or not, the buttons are refreshed as the files are found: every
  // caption of the tables stays (the group of the formatted file's buttons is "formatiert").
  for (bool formatted : {false, true}) {
    SCOPED_TRACE(formatted ? "formatted" : "source only");
    if (formatted) WriteFile(docs_ / "doc.fmt", "x");
    MainWindow& shown = Open({"doc.ws"}, true);
    shown.BearbeiteUserMessage(MN_REFRESH_BUTTONS, 0);
    Serve();
    const std::vector<std::string> refreshed = CaptionDump(&shown);
    for (const std::string& row : rows)
      EXPECT_NE(std::find(refreshed.begin(), refreshed.end(), row), refreshed.end()) << row;
    EXPECT_EQ(shown.GroupBox3->title().toStdString(), "formatiert");
  }
}

// The letter a caption marks with "&" (upper case), or none.
QChar MnemonicOf(const QAction* a) {
  const QString keys = QKeySequence::mnemonic(a->text()).toString();
  return keys.isEmpty() ? QChar() : keys.back().toUpper();
}

Qt::Key KeyOf(QChar letter) { return Qt::Key(Qt::Key_A + (letter.unicode() - u'A')); }

// Every entry of a menu has a letter of its own, and so has every entry of its submenus.
void ExpectOwnLetters(const QList<QAction*>& actions, const std::string& menu) {
  std::map<char16_t, std::string> taken;
  for (const QAction* a : actions) {
    if (a->isSeparator()) continue;
    const std::string caption = a->text().toStdString();
    const QChar letter = MnemonicOf(a);
    EXPECT_TRUE(letter.isLetter()) << menu << ": " << caption;
    if (!letter.isLetter()) continue;
    const auto [at, fresh] = taken.emplace(letter.unicode(), caption);
    EXPECT_TRUE(fresh) << menu << ": " << caption << " and " << at->second;
    if (a->menu()) ExpectOwnLetters(a->menu()->actions(), caption);
  }
}

// Alt and a menu's letter opens it from the document field, where it types nothing; in an
// open menu a letter opens a submenu or does what its entry does.
TEST_F(MainWindowTest, EveryMenuEntryIsReachedByItsLetterInBothLanguages) {
  for (bool german : {false, true}) {
    SCOPED_TRACE(german ? "German" : "English");
    fs::remove(program_ / "Tavrel.dta");
    MainWindow& w = Open({}, german);
    ASSERT_EQ(w.Jobs().Language(), german ? 1 : 0);
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ExpectOwnLetters(w.menuBar()->actions(), "menu bar");

    for (QAction* top : w.menuBar()->actions()) {
      SCOPED_TRACE(top->text().toStdString());
      const QChar letter = MnemonicOf(top);
      if (!letter.isLetter()) continue;  // said above
      w.Edit1->setFocus();
      w.Edit1->clear();
      QMenu* menu = top->menu();
      if (!menu) {
        QSignalSpy triggered(top, &QAction::triggered);
        QTest::keyClick(w.Edit1, KeyOf(letter), Qt::AltModifier);
        EXPECT_EQ(triggered.count(), 1);
        if (w.Form10) w.Form10->close();
      } else {
        QTest::keyClick(w.Edit1, KeyOf(letter), Qt::AltModifier);
        ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }, 2000));
        for (QAction* entry : menu->actions()) {
          if (!entry->menu() || !MnemonicOf(entry).isLetter()) continue;
          QTest::keyClick(menu, KeyOf(MnemonicOf(entry)));
          EXPECT_TRUE(WaitFor([&] { return entry->menu()->isVisible(); }, 2000))
              << entry->text().toStdString();
          QTest::keyClick(entry->menu(), Qt::Key_Escape);
        }
        QTest::keyClick(menu, Qt::Key_Escape);
        EXPECT_TRUE(WaitFor([&] { return !menu->isVisible(); }, 2000));
        QTest::keyClick(w.menuBar(), Qt::Key_Escape);
      }
      EXPECT_EQ(w.Edit1->text().toStdString(), "");
    }

    // Help, then the letter of About: the box with the version.
    QAction* help = w.findChild<QAction*>("Menuitem24");
    QAction* about = w.findChild<QAction*>("Menuitem33");
    ASSERT_TRUE(help && about && help->menu());
    ASSERT_TRUE(MnemonicOf(help).isLetter() && MnemonicOf(about).isLetter());
    const std::size_t before = boxes_.Shown.size();
    w.Edit1->setFocus();
    QTest::keyClick(w.Edit1, KeyOf(MnemonicOf(help)), Qt::AltModifier);
    ASSERT_TRUE(WaitFor([&] { return help->menu()->isVisible(); }, 2000));
    QTest::keyClick(help->menu(), KeyOf(MnemonicOf(about)));
    ASSERT_TRUE(WaitFor([&] { return boxes_.Shown.size() > before; }, 2000));
    EXPECT_EQ(boxes_.Shown.back().text.rfind("Tavrel ", 0), 0u) << boxes_.Shown.back().text;
  }
}

TEST_F(MainWindowTest, SnapshotsOfTheMainWindowInEnglishAndGerman) {
  fs::create_directories("snapshots");
  WriteFile(docs_ / "held.ws", ReadFile(fs::path(CORVINA_SOURCE_DIR) / "examples/held.ws"));
  for (bool german : {false, true}) {
    fs::remove(program_ / "Tavrel.dta");
    MainWindow& w = Open({"held.ws", "#PRINT"}, german);
    w.Jobs().StartFormatJob('F', "PRINT");
    ASSERT_TRUE(JobIdle(w));
    Serve();
    const std::string path =
        std::string("snapshots/tavrel-main-") + (german ? "de" : "en") + ".png";
    ASSERT_TRUE(w.grab().save(QString::fromStdString(path)));
    EXPECT_EQ(w.Buttons[4]->text().toStdString(), german ? "Drucken" : "print");
    // The last row of buttons ends one layout margin above the window's bottom, as it opens
    // and made taller: no empty strip below it.
    for (int taller : {0, 120}) {
      w.resize(w.width(), w.height() + taller);
      Serve();
      int rowBottom = 0;
      for (QWidget* part : {static_cast<QWidget*>(w.GroupBox2), static_cast<QWidget*>(w.Buttons[1]),
                            static_cast<QWidget*>(w.GroupBox3)})
        rowBottom = std::max(rowBottom, part->mapTo(&w, QPoint(0, part->height())).y());
      const int margin = w.centralWidget()->layout()->contentsMargins().bottom();
      EXPECT_LE(w.height() - rowBottom, margin) << "taller by " << taller;
    }
  }
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

TEST_F(MainWindowTest, TheCommandMenuAndTheEditorOpenTheDotCommandDialog) {
  MainWindow& w = Open({}, true);
  QAction* command = w.findChild<QAction*>("MenuItem23");
  ASSERT_NE(command, nullptr);
  command->trigger();
  ASSERT_NE(w.Form10, nullptr);
  EXPECT_TRUE(w.Form10->isVisible());
  EXPECT_FALSE(w.Form10->OpenedByEditor());
  EXPECT_EQ(w.Form10->windowTitle().toStdString(), "Punktbefehle einfügen");
  w.Form10->close();
  // The editor's code 62 on a font command: the fonts come from the program's definitions.
  w.OpenDotCommandDialog(2, "SFA");
  EXPECT_TRUE(w.Form10->isVisible());
  EXPECT_TRUE(w.Form10->OpenedByEditor());
  EXPECT_EQ(w.Form10->WindowSelector(), 2);
  EXPECT_EQ(w.Form10->SelectedCode(), 42);
  ASSERT_GT(w.Form10->ComboBox1->count(), 0);
  EXPECT_EQ(w.Form10->ComboBox1->currentText().toStdString().substr(0, 4), "A = ");
  // No editor shows a document: inserting tells the user and sends nothing.
  w.Form10->InsertPause = std::chrono::milliseconds(0);
  const std::size_t before = boxes_.Shown.size();
  QTest::mouseClick(w.Form10->Button1, Qt::LeftButton);
  ASSERT_EQ(boxes_.Shown.size(), before + 1);
  EXPECT_NE(boxes_.Shown.back().text.find("Dunmoor"), std::string::npos);
}

// The dialog and the settings notebook read one dot-command help list, in the language the
// settings choose when they look: switched, both read the other language's file.
TEST_F(MainWindowTest, TheDotCommandHelpFollowsTheLanguageSetting) {
  WriteFile(program_ / "dothelpe.txt", ".LM=left margin\r\n");
  WriteFile(program_ / "dothelpg.txt", ".LM=linker Rand\r\n");
  MainWindow& w = Open({});
  for (const std::uint8_t language : {0, 1, 0}) {
    SCOPED_TRACE(static_cast<int>(language));
    w.Jobs().Settings().Language = language;
    const std::string help =
        language == kLanguageGerman ? ".LM = linker Rand" : ".LM = left margin";
    w.OpenDotCommandDialog(1, "LM");
    EXPECT_EQ(w.Form10->Label1->text().toStdString(), help);
    EXPECT_EQ(w.Jobs().DotCommandHelp(".LM"), help);
    w.Form10->close();
  }
}

TEST_F(MainWindowTest, AQuickReleaseByTheEditorIsNotLost) {
  WriteFile(docs_ / "doc.ws", Pages(1));
  MainWindow& w = Open({"doc.ws"});
  std::vector<std::string> asked;
  // An editor that answers at once, before the close request has even returned.
  w.Jobs().CloseEditorWindow = [&](const std::string& file) {
    asked.push_back(file);
    w.Jobs().EditorFileReleased = 1;
    return true;
  };
  ASSERT_TRUE(w.Jobs().StartFormatJob('F', ""));
  ASSERT_TRUE(JobIdle(w));
  EXPECT_EQ(asked, std::vector<std::string>{"doc.fmt"});
  EXPECT_EQ(w.Jobs().LastReleaseWait.load(), JobControl::ReleaseWait::kReleased);
}

// The question which printer formatting refers to is followed by the printer set-up dialog of
// File > Print setup, answered on the dialog itself: a cancel says that formatting cannot go on
// and formats nothing; the printer chosen is the one formatting refers to, also in the open
// settings notebook, and the question does not come again (not at the next format, not on the
// notebook's format page, not after a new start).
TEST_F(MainWindowTest, ThePrinterQuestionIsFollowedByTheSetUpDialogAndAskedOnce) {
  printers_.add(std::make_unique<platform::Printer>("Office", platform::PrinterKind::cups));
  printers_.add(std::make_unique<platform::Printer>("Studio", platform::PrinterKind::cups));
  WriteFile(docs_ / "doc.ws", Pages(1));
  const auto questions = [&] {
    return std::count_if(boxes_.Shown.begin(), boxes_.Shown.end(), [](const gui::BoxRequest& r) {
      return r.text.find("Please select the printer to which formatting refers to") !=
             std::string::npos;
    });
  };
  {
    MainWindow& w = Open({"doc.ws"});
    w.findChild<QAction*>("MenuItem20")->trigger();
    SettingsNotebook& book = *w.Form2;
    book.TabbedNotebook1->setCurrentIndex(kPageLayout);
    // The format page prepares the fonts: the question, and a cancel.
    printerSetup_.Answers = {std::nullopt};
    book.TabbedNotebook1->setCurrentIndex(kPageFormat);
    Serve();
    EXPECT_EQ(questions(), 1) << boxes_.All();
    ASSERT_EQ(printerSetup_.Shown(), 1);
    EXPECT_EQ(printerSetup_.Offered[0], printers_.names());
    EXPECT_TRUE(boxes_.Contains("Cannot format without this selection")) << boxes_.All();
    EXPECT_EQ(w.Jobs().Settings().FormattingPrinterName.Str(), "");
    // Asked again at the format, as the name still names no printer; cancelled, nothing is
    // formatted.
    printerSetup_.Answers = {std::nullopt};
    EXPECT_FALSE(w.Jobs().StartFormatJob('F', ""));
    EXPECT_EQ(printerSetup_.Shown(), 2);
    EXPECT_FALSE(fs::exists(docs_ / "doc.fmt"));
    // Chosen: the format goes on for that printer, which the notebook shows too.
    printerSetup_.Answers = {std::string("Studio")};
    Format(w);
    EXPECT_EQ(printerSetup_.Shown(), 3);
    EXPECT_TRUE(fs::exists(docs_ / "doc.fmt"));
    EXPECT_EQ(w.Jobs().Settings().FormattingPrinterName.Str(), "Studio");
    EXPECT_EQ(book.ComboBox1->currentText().toStdString(), "Studio");
    // Not again: the next format reads the open notebook, the format page prepares the fonts.
    Format(w);
    book.TabbedNotebook1->setCurrentIndex(kPageLayout);
    book.TabbedNotebook1->setCurrentIndex(kPageFormat);
    Serve();
    EXPECT_EQ(w.Jobs().Settings().FormattingPrinterName.Str(), "Studio");
    book.close();
    w.close();
  }
  MainWindow& w = Open({"doc.ws"});
  Format(w);
  EXPECT_EQ(w.Jobs().Settings().FormattingPrinterName.Str(), "Studio");
  EXPECT_EQ(printerSetup_.Shown(), 3);
  EXPECT_EQ(questions(), 3) << boxes_.All();
}

// The printer chosen after the question is kept on disk as it is chosen: a second Tavrel started
// while the first is still open reads it and asks no more.
TEST_F(MainWindowTest, ThePrinterChosenAfterTheQuestionIsKeptBeforeTheWindowCloses) {
  printers_.add(std::make_unique<platform::Printer>("Office", platform::PrinterKind::cups));
  printers_.add(std::make_unique<platform::Printer>("Studio", platform::PrinterKind::cups));
  WriteFile(docs_ / "doc.ws", Pages(1));
  MainWindow& w = Open({"doc.ws"});
  printerSetup_.Answers = {std::string("Studio")};
  Format(w);
  ASSERT_EQ(printerSetup_.Shown(), 1);
  ASSERT_EQ(w.Jobs().Settings().FormattingPrinterName.Str(), "Studio");
  // What a second start reads, the first window still open.
  SettingsStore second;
  SettingsEnvironment env;
  env.ProgramDirectory = program_.string();
  env.SettingsDirectory = program_.string();
  env.CurrentDirectory = docs_.string();
  std::uint8_t firstStart = 0;
  LoadSettings(second, env, firstStart);
  EXPECT_EQ(second.Settings.FormattingPrinterName.Str(), "Studio");
  EXPECT_TRUE(w.isVisible());
}

TEST_F(MainWindowTest, TheCompilerGetsEachParameterWholeAlsoWithBlanksInThePaths) {
  const fs::path tools = dir_.Path() / "my tools";
  fs::create_directories(tools);
  const fs::path log = dir_.Path() / "arguments.txt";
  const fs::path compiler = tools / "skeldon";
  // The list appears whole: written aside, then renamed.
  WriteFile(compiler, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                          log.string() + ".part' && mv '" + log.string() + ".part' '" +
                          log.string() + "'\n");
  ::chmod(compiler.c_str(), 0755);
  const fs::path folder = docs_ / "two words";
  fs::create_directories(folder);
  // The settings read the document in the characters Tavrel reads it in: WordStar's, Windows
  // characters (.txt, or a first line .WI) or code page 850 (a first line .IB).
  const struct {
    const char* document;
    std::string text;
    const char* settings;
  } cases[] = {
      {"my doc.ws", Pages(1), "tavrel.ini"},
      {"my doc.txt", Pages(1), "tavrel-windows.ini"},
      {"my wi.ws", ".WI\r\n" + Pages(1), "tavrel-windows.ini"},
      {"my ib.ws", ".ib\r\n" + Pages(1), "tavrel-cp850.ini"},
      {"my ib.txt", ".IB\r\n" + Pages(1), "tavrel-cp850.ini"},
      // Later in the document it does not choose: Skeldon reads a document in one way.
      {"my late.ws", Pages(1) + ".IB\r\n", "tavrel.ini"},
  };
  for (const auto& c : cases) {
    WriteFile(folder / c.document, c.text);
    for (bool html : {false, true}) {
      SCOPED_TRACE(std::string(c.document) + (html ? " /html" : " RTF"));
      fs::remove(log);
      MainWindow& w = Open({(folder / c.document).string()});
      w.Jobs().Settings().CompilerFileName.Assign(compiler.string());
      w.findChild<QAction*>(html ? "Menuitem35" : "Menuitem34")->trigger();
      ASSERT_TRUE(WaitFor([&] { return fs::exists(log) && !ReadFile(log).empty(); }, 20000));
      std::string expected = (tools / c.settings).string() + "\n";
      if (html) expected += "/html\n";
      expected += "/q\n/hold\n" + (folder / c.document).string() + "\n";
      EXPECT_EQ(ReadFile(log), expected);
    }
  }
}

// Skeldon as the build folder holds it, beside tavrel, with its settings for Tavrel documents.
fs::path BuiltSkeldon() { return fs::path(TAVREL_PROGRAM).parent_path() / "skeldon"; }

// The text of every HTML page in a folder, tags and line ends made blanks.
std::string HtmlText(const fs::path& folder) {
  std::string text;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
    if (e.path().extension() != ".html") continue;
    bool inTag = false;
    for (const char c : ReadFile(e.path())) {
      if (c == '<') inTag = true;
      if (!inTag) text += c == '\r' || c == '\n' ? ' ' : c;
      if (c == '>') inTag = false, text += ' ';
    }
  }
  return text;
}

// A box the window shows for real (no responder): its text read back, a snapshot saved, then
// closed with its button.
std::string ShownBoxText(const std::function<void()>& start, const std::string& snapshot) {
  gui::set_box_responder({});
  std::string text;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QMessageBox* box = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* shown = qobject_cast<QMessageBox*>(top); shown && shown->isVisible()) box = shown;
    if (!box || !text.empty()) return;
    text = box->text().toStdString();
    box->grab().save(QString::fromStdString(snapshot));
    box->accept();
  });
  poll.start(50);
  start();
  WaitFor([&] { return !text.empty(); }, 60000);
  poll.stop();
  // Later boxes (the next window's first-start question) are answered again.
  gui::set_box_responder([](const gui::BoxRequest& r) {
    return r.choice == gui::BoxChoice::ok ? gui::BoxAnswer::ok : gui::BoxAnswer::no;
  });
  return text;
}

// Make > HTML files (Skeldon) on a Tavrel document: headings, a note and index marks become
// pages, a note and index entries, and every word of the text is on the pages; the run's end is
// shown. Without the settings beside Skeldon its own message reaches the user.
TEST_F(MainWindowTest, TheHtmlJobWritesEveryWordAndShowsWhatSkeldonSaid) {
  const std::string document =
      ".FU[]\r\n.IC#\r\n.1\r\nOrchards of the valley\r\n"
      "The #orchard keeps seven apple trees[Planted by grandmother Ilse.] and one quince.\r\n"
      "\r\nA second paragraph names the #:cider press; beside the barn.\r\n"
      ".2\r\nHarvest weeks\r\nPickers arrive when the frost has passed.\r\n";
  WriteFile(docs_ / "orchard.ws", document);
  fs::create_directories("snapshots");
  {
    MainWindow& w = Open({(docs_ / "orchard.ws").string()});
    w.Jobs().Settings().CompilerFileName.Assign(BuiltSkeldon().string());
    const std::string box = ShownBoxText([&] { w.findChild<QAction*>("Menuitem35")->trigger(); },
                                         "snapshots/tavrel-skeldon-html.png");
    EXPECT_NE(box.find("Skeldon has finished"), std::string::npos) << box;
    const std::string pages = HtmlText(docs_);
    EXPECT_EQ(MissingWords(TextWords(document), pages), "") << pages;
    EXPECT_NE(pages.find("Planted by grandmother Ilse"), std::string::npos) << "the note";
  }
  // The same Skeldon without its settings: "ini file not found" reaches the user.
  const fs::path bare = dir_.Path() / "bare";
  fs::create_directories(bare);
  fs::copy_file(BuiltSkeldon(), bare / "skeldon");
  MainWindow& w = Open({(docs_ / "orchard.ws").string()});
  w.Jobs().Settings().CompilerFileName.Assign((bare / "skeldon").string());
  const std::string box = ShownBoxText([&] { w.findChild<QAction*>("Menuitem34")->trigger(); },
                                       "snapshots/tavrel-skeldon-no-ini.png");
  EXPECT_NE(box.find("ini file not found"), std::string::npos) << box;
  EXPECT_NE(box.find("Skeldon ended with code 2"), std::string::npos) << box;
}

// Make > HTML files writes the site in Tavrel's program language: German navigation texts and
// notes' title while Tavrel speaks German, English ones while it speaks English.
TEST_F(MainWindowTest, TheHtmlJobWritesTheSiteInTheProgramLanguage) {
  const struct {
    std::uint8_t language;
    const char* folder;
    std::vector<std::string> words;
    std::vector<std::string> otherWords;
  } cases[] = {
      {0, "en", {"Back", "Forward", "Contents", "Notes"}, {"Zur&uuml;ck", "Weiter", "Anmerkungen"}},
      {kLanguageGerman,
       "de",
       {"Zur&uuml;ck", "Weiter", "Inhalt", "Anmerkungen"},
       {"Forward", "Contents", "Notes"}},
  };
  MainWindow& w = Open({});
  w.Jobs().Settings().CompilerFileName.Assign(BuiltSkeldon().string());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const fs::path folder = docs_ / c.folder;
    fs::create_directories(folder);
    WriteFile(folder / "orchard.ws",
              ".FU[]\r\n.1\r\nOrchard\r\nSeven apple trees[Planted by Ilse.] stand here.\r\n"
              ".2\r\nHarvest\r\nPickers arrive in autumn.\r\n.1\r\nCider\r\nThe press.\r\n");
    w.Jobs().Settings().Language = c.language;
    ASSERT_TRUE(w.Jobs().OpenDocument((folder / "orchard.ws").string()));
    const std::string box =
        ShownBoxText([&] { w.findChild<QAction*>("Menuitem35")->trigger(); },
                     std::string("snapshots/tavrel-skeldon-html-") + c.folder + ".png");
    const std::string pages = HtmlText(folder);
    for (const std::string& word : c.words)
      EXPECT_NE(pages.find(word), std::string::npos) << word << "\n" << box << pages;
    for (const std::string& word : c.otherWords)
      EXPECT_EQ(pages.find(word), std::string::npos) << word << "\n" << pages;
  }
}

// The box shows Skeldon's run as a terminal would, in the user's letters: a document whose name
// has an umlaut is named with it (Skeldon was given the name in Windows characters, and its
// UTF-8 was read as Windows text), and the progress counts the run overwrites are gone.
TEST_F(MainWindowTest, TheSkeldonBoxShowsTheRunInTheUsersLetters) {
  for (const char* locale : {"C", "C.UTF-8"}) {
    SCOPED_TRACE(locale);
    const char* before = std::getenv("LC_ALL");
    const std::optional<std::string> saved =
        before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("LC_ALL", locale, 1);  // what the started Skeldon sees
    const fs::path document = docs_ /
                              "\xC3\x9C"
                              "bersicht.ws";
    WriteFile(document, ".1\r\nOverview\r\nThe first page.\r\n");
    // As the program's command line hands it over: in Windows characters.
    MainWindow& w = Open({ArgumentText(document.string())});
    w.Jobs().Settings().CompilerFileName.Assign(BuiltSkeldon().string());
    const std::string box = ShownBoxText([&] { w.findChild<QAction*>("Menuitem35")->trigger(); },
                                         "snapshots/tavrel-skeldon-letters.png");
    saved ? ::setenv("LC_ALL", saved->c_str(), 1) : ::unsetenv("LC_ALL");
    EXPECT_NE(box.find("/\xC3\x9C"
                       "bersicht.ws --> "),
              std::string::npos)
        << box;
    EXPECT_NE(box.find("Skeldon has finished"), std::string::npos) << box;
    EXPECT_EQ(box.find("|   0"), std::string::npos) << box;
  }
}

// A run that says more than a box holds: the box keeps its beginning and its end, so that it
// still tells how the run ended.
TEST_F(MainWindowTest, TheSkeldonBoxOfALongRunShowsHowItEnded) {
  const fs::path compiler = dir_.Path() / "tools" / "skeldon";
  fs::create_directories(compiler.parent_path());
  WriteFile(compiler,
            "#!/bin/sh\necho 'The run begins.'\n"
            "i=0; while [ $i -lt 3000 ]; do echo \"Par $i: a message\"; i=$((i+1)); done\n"
            "echo 'The run has ended.'\n");
  ::chmod(compiler.c_str(), 0755);
  WriteFile(docs_ / "long.ws", Pages(1));
  MainWindow& w = Open({(docs_ / "long.ws").string()});
  w.Jobs().Settings().CompilerFileName.Assign(compiler.string());
  const std::string box = ShownBoxText([&] { w.findChild<QAction*>("Menuitem35")->trigger(); },
                                       "snapshots/tavrel-skeldon-long.png");
  EXPECT_NE(box.find("The run begins."), std::string::npos) << box;
  EXPECT_NE(box.find("Par 2999: a message\nThe run has ended."), std::string::npos) << box;
}

// Skeldon in the desktop's terminal, which shows its messages on its own screen and ends with a
// code of its own: at once (a terminal server takes the command) or when the command ends. A
// run that fails (no settings beside Skeldon, no heading) is still a box with its code and
// what it said, as without a terminal; the run leaves nothing in the temp folder.
TEST_F(MainWindowTest, AFailedSkeldonRunInATerminalIsABox) {
  const fs::path screen = dir_.Path() / "screen";
  const fs::path bare = dir_.Path() / "bare";
  fs::create_directories(bare);
  fs::copy_file(BuiltSkeldon(), bare / "skeldon");
  WriteFile(docs_ / "plain.ws", Pages(1));
  WriteFile(docs_ / "headed.ws", ".1\r\nOverview\r\n" + Pages(1));
  corvina_test::ScopedVariable shown("SCREEN", screen.string());
  const struct {
    const char* terminal;  // the stand-in emulator: "-e" and the command follow
    const char* document;
    fs::path compiler;
    const char* said;
  } cases[] = {
      {"shift; \"$@\" > \"$SCREEN\" 2>&1 < /dev/null; exit 0", "headed.ws", bare / "skeldon",
       "ini file not found"},
      {"shift; (\"$@\" > \"$SCREEN\" 2>&1 < /dev/null &); exit 0", "headed.ws", bare / "skeldon",
       "ini file not found"},
      {"shift; \"$@\" > \"$SCREEN\" 2>&1 < /dev/null; exit 0", "plain.ws", BuiltSkeldon(), ""},
  };
  const auto leftInTemp = [] {
    int n = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(platform::temp_directory()))
      n += e.path().filename().string().starts_with("tavrel-terminal-");
    return n;
  };
  const int before = leftInTemp();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.terminal) + " " + c.document);
    corvina_test::StandInPrograms programs(dir_.Path() / "bin");
    programs.Add("x-terminal-emulator", c.terminal);
    fs::remove(screen);
    boxes_.Shown.clear();
    MainWindow& w = Open({(docs_ / c.document).string()});
    w.Jobs().Settings().CompilerFileName.Assign(c.compiler.string());
    w.findChild<QAction*>("Menuitem35")->trigger();
    ASSERT_TRUE(WaitFor([&] { return boxes_.Contains("Skeldon ended with code 2"); }))
        << boxes_.All() << (fs::exists(screen) ? ReadFile(screen) : "");
    // What the terminal showed, the box shows too: the message, and the run's last line.
    const std::string onScreen = ReadFile(screen);
    if (*c.said) {
      EXPECT_NE(onScreen.find(c.said), std::string::npos) << onScreen;
    }
    const std::size_t end = onScreen.find_last_not_of("\r\n ");
    ASSERT_NE(end, std::string::npos) << "the terminal showed nothing";
    const std::size_t start = onScreen.find_last_of("\r\n", end);
    const std::string lastLine =
        onScreen.substr(start == std::string::npos ? 0 : start + 1, end + 1 - (start + 1));
    EXPECT_NE(boxes_.All().find(lastLine), std::string::npos) << lastLine << "\n" << boxes_.All();
    if (*c.said) {
      EXPECT_NE(boxes_.All().find(c.said), std::string::npos) << boxes_.All();
    }
    EXPECT_EQ(leftInTemp(), before);
  }
}

// ---------------------------------------------------------------------------------------
// Jobs I, Z, S and R

fs::path DerivedData(const std::string& name) {
  return fs::path(CORVINA_SOURCE_DIR) / "tests" / "data" / "formatter_derived" / name;
}

fs::path DerivedGolden(const std::string& name) {
  return fs::path(CORVINA_SOURCE_DIR) / "tests" / "golden" / "formatter_derived" / name;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& line : lines)
    if (line.find(part) != std::string::npos) return true;
  return false;
}

class MainWindowJobsTest : public MainWindowTest {
 protected:
  // Starts the job of a "Make" item and waits for its end.
  void RunFromMenu(MainWindow& w, const char* item) {
    w.findChild<QAction*>(item)->trigger();
    ASSERT_EQ(w.Jobs().FormatJobBusy.load(), 1) << item << " started no job";
    ASSERT_TRUE(JobIdle(w));
    Serve();
  }
  std::string ListText(MainWindow& w) { return ::testing::PrintToString(w.Form8->Lines()); }
};

// The message list shows each line whole, the longest German one too: none is cut at the
// window's edge.
TEST_F(MainWindowJobsTest, TheMessageListShowsEveryLineWhole) {
  fs::create_directories("snapshots");
  WriteFile(docs_ / "doc.ws", ".BM fehlendes-bild.gif\r\nText.\r\n");
  MainWindow& w = Open({"doc.ws"}, true);
  RunFromMenu(w, "MenuItem10");
  ASSERT_TRUE(WaitFor([&] { return w.Form8->isVisible() && w.Form8->ListBox1->count() > 0; }));
  Serve();
  ASSERT_TRUE(w.Form8->grab().save("snapshots/tavrel-messages-de.png"));
  QListWidget* list = w.Form8->ListBox1;
  const QString full = QString::fromUtf8("Benötigte Leerzeilen wurden nicht eingefügt.");
  bool found = false;
  for (int i = 0; i < list->count(); ++i) {
    QListWidgetItem* item = list->item(i);
    SCOPED_TRACE(item->text().toStdString());
    found = found || item->text().contains(full);
    // What the item shows: its text laid out in its rectangle as the view draws it.
    const QRect shown = list->visualItemRect(item);
    const QRect needed = list->fontMetrics().boundingRect(QRect(0, 0, shown.width() - 6, 100000),
                                                          Qt::TextWordWrap, item->text());
    EXPECT_LE(needed.width(), shown.width() - 6);
    EXPECT_LE(needed.height(), shown.height());
    EXPECT_LE(shown.right(), list->viewport()->width()) << "past the window's edge";
  }
  EXPECT_TRUE(found) << ListText(w);
}

TEST_F(MainWindowJobsTest, ContentsAndTextAndFootnotesFromTheMakeMenuWriteTheirDocuments) {
  const struct {
    const char* job;
    const char* document;
    const char* item;
    const char* output;
    bool headingsToo;                // contents from the headings, not only ".CT" lines
    std::vector<std::string> texts;  // what the output must carry
  } cases[] = {
      {"Z", "notes.ws", "MenuItem11", "notes.taf", false, {"The first note.", "A second line."}},
      {"I, .CT lines only", "chapters.ws", "MenuItem12", "chapters.toc", false, {"Closing words"}},
      {"I, headings",
       "chapters.ws",
       "MenuItem12",
       "chapters.toc",
       true,
       {"Introduction", "Why (and how)", "Deep level", "Results", "Closing words"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.job);
    fs::copy_file(DerivedData(c.document), docs_ / c.document,
                  fs::copy_options::overwrite_existing);
    MainWindow& w = Open({c.document});
    w.Jobs().Settings().ContentsCtOnly = c.headingsToo ? 0 : 1;
    // The derived documents are made from the formatted file.
    RunFromMenu(w, "MenuItem10");
    ASSERT_EQ(w.Jobs().FormatExitCode.load(), kExitOk) << ListText(w);
    RunFromMenu(w, c.item);
    EXPECT_EQ(w.Jobs().FormatExitCode.load(), kExitOk) << ListText(w);
    EXPECT_FALSE(HasLine(w.Form8->Lines(), "ERROR")) << ListText(w);
    ASSERT_TRUE(fs::exists(docs_ / c.output));
    const std::string made = ReadFile(docs_ / c.output);
    for (const std::string& text : c.texts)
      EXPECT_NE(made.find(text), std::string::npos) << text << " missing in " << c.output;
    // The contents are formatted in place after they were made: the run adds its line height.
    if (c.job[0] == 'I') {
      EXPECT_EQ(made.rfind(".SFC\r\n.LH10\r\n", 0), 0u) << made;
    }
    EXPECT_EQ(w.Jobs().OpenAfterMake(), (docs_ / c.output).string());
    EXPECT_EQ(w.Buttons[1]->text().toStdString(), "format");
  }
}

// A code page 850 document's own text in a run's message: the list in the window shows its
// letters, in either language (the English line used to show the bytes read as Windows text).
TEST_F(MainWindowJobsTest, DocumentTextInTheMessageListKeepsItsLetters) {
  const struct {
    std::uint8_t language;
    const char* line;  // UTF-8
  } cases[] = {
      {0,
       "INFO: \".1 \xC3\x9C"
       "bersicht f\xC3\xBC"
       "r \xC2\xBB"
       "alle\xC2\xAB\": the text of a heading"},
      {kLanguageGerman,
       "INFO: \".1 \xC3\x9C"
       "bersicht f\xC3\xBC"
       "r \xC2\xBB"
       "alle\xC2\xAB\": der Text einer "
       "\xC3\x9C"
       "berschrift"},
  };
  WriteFile(docs_ / "uebersicht.ws",
            ".IB\r\n.1 \x9A"
            "bersicht f\x81r \xAF"
            "alle\xAE\r\nDer Absatz.\r\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    MainWindow& w = Open({"uebersicht.ws"});
    w.Jobs().Settings().Language = c.language;
    RunFromMenu(w, "MenuItem10");
    ASSERT_EQ(w.Jobs().FormatExitCode.load(), kExitOk) << ListText(w);
    std::vector<std::string> shown;
    for (int i = 0; i < w.Form8->ListBox1->count(); ++i)
      shown.push_back(w.Form8->ListBox1->item(i)->text().toStdString());
    EXPECT_TRUE(HasLine(shown, c.line)) << ::testing::PrintToString(shown);
  }
}

// Two volumes, each formatted and indexed from the menu: the second index job merges both
// volume files into the documents reviewed for the index builder.
TEST_F(MainWindowJobsTest, IndexFromTheMakeMenuMergesTheVolumesAndShowsItsLines) {
  for (const char* book : {"book01.ws", "book02.ws"})
    fs::copy_file(DerivedData(book), docs_ / book);
  MainWindow& w = Open({});
  w.Jobs().Settings().IndexSortUmlautAsAe = 1;
  w.Jobs().Settings().WeightedPages = 0;
  for (const char* book : {"book01.ws", "book02.ws"}) {
    SCOPED_TRACE(book);
    ASSERT_TRUE(w.Jobs().OpenDocument(book));
    RunFromMenu(w, "MenuItem10");
    RunFromMenu(w, "MenuItem13");
    EXPECT_EQ(w.Jobs().FormatExitCode.load(), kExitOk) << ListText(w);
  }
  EXPECT_EQ(ReadFile(docs_ / "INDEX_1.WS"), ReadFile(DerivedGolden("two_volumes_INDEX_1.WS")));
  EXPECT_EQ(ReadFile(docs_ / "INDEX_2.WS"), ReadFile(DerivedGolden("two_volumes_INDEX_2.WS")));
  EXPECT_TRUE(w.Form7->isVisible());
  const std::string shown = w.Form7->Memo1->toPlainText().toStdString();
  // The list was emptied when the second job started: it holds that job's lines only.
  EXPECT_EQ(shown.rfind("Compiling ___.IX1 files...", 0), 0u) << shown;
  EXPECT_NE(shown.find("book02.IX1"), std::string::npos) << shown;
  EXPECT_NE(shown.find("The index file name is " + (docs_ / "INDEX_2.WS").string()),
            std::string::npos)
      << shown;
}

TEST_F(MainWindowJobsTest, ADroppedRtfFileBecomesTheWordStarDocument) {
  const fs::path rtf = docs_ / "Letter.rtf";
  WriteFile(rtf, "{\\rtf1\\ansi \\pard\\outlinelevel0 Kapitel\\par\\pard Text {\\b fett}.\\par}");
  MainWindow& w = Open({});
  w.Groupbox1Drop({rtf.string()});
  ASSERT_EQ(w.Jobs().FormatJobBusy.load(), 1);
  EXPECT_EQ(w.Buttons[1]->text().toStdString(), "stop");
  EXPECT_EQ(w.Labels[0]->text().toStdString(), "Letter.rtf --> Letter.ws");
  ASSERT_TRUE(JobIdle(w));
  Serve();
  EXPECT_EQ(w.Jobs().FormatExitCode.load(), kExitOk) << ListText(w);
  EXPECT_NE(ReadFile(docs_ / "Letter.ws").find(".1\r\nKapitel\r\n"), std::string::npos);
  EXPECT_EQ(w.Form8->Lines().back(), "INFO: RTF to WS conversion finished successfully.");
  // The converted document is the current one now.
  EXPECT_EQ(w.Jobs().CurrentDocument(), (docs_ / "Letter.ws").string());

  // A second drop asks before replacing it; No keeps the document and fails the job.
  WriteFile(docs_ / "Letter.ws", "kept");
  boxes_.Shown.clear();
  boxes_.Answers = {gui::BoxAnswer::no};
  w.Groupbox1Drop({rtf.string()});
  ASSERT_TRUE(JobIdle(w));
  Serve();
  EXPECT_TRUE(boxes_.Contains("Overwrite file")) << boxes_.All();
  EXPECT_EQ(ReadFile(docs_ / "Letter.ws"), "kept");
  EXPECT_EQ(w.Jobs().FormatExitCode.load(), kExitJobFailed);
  EXPECT_TRUE(HasLine(w.Form8->Lines(), "RTF to WS conversion has not succeeded")) << ListText(w);
}

// Page counts reach the window at most every few milliseconds: the label still ends on the
// run's last page, with the run's files.
TEST_F(MainWindowJobsTest, ThePageLabelEndsOnTheLastPageOfTheRun) {
  WriteFile(docs_ / "long.ws", Pages(40));
  MainWindow& w = Open({"long.ws"});
  RunFromMenu(w, "MenuItem10");
  ASSERT_EQ(w.Jobs().FormatExitCode.load(), kExitOk) << ListText(w);
  EXPECT_EQ(w.Labels[0]->text().toStdString(), "format page 40 (long.ws --> long.fmt)");
}

// Holds the job thread at one of its points until the test lets it go, so that what the test
// does meanwhile happens while the job runs. Let go at the latest when it goes out of scope.
class HeldJob {
 public:
  HeldJob(JobControl& jobs, JobControl::JobPoint point) : hold_(std::make_shared<Hold>()) {
    // The hook keeps the hold alive as long as the job control may call it.
    jobs.AtJobPoint = [hold = hold_, point](JobControl::JobPoint at) {
      if (at != point) return;
      std::unique_lock<std::mutex> lock(hold->Mutex);
      if (hold->Reached) return;  // held the first time only
      hold->Reached = true;
      hold->Changed.wait(lock, [&] { return hold->Released; });
    };
  }
  ~HeldJob() { Release(); }
  HeldJob(const HeldJob&) = delete;
  HeldJob& operator=(const HeldJob&) = delete;

  bool Reached() {
    std::lock_guard<std::mutex> lock(hold_->Mutex);
    return hold_->Reached;
  }
  void Release() {
    {
      std::lock_guard<std::mutex> lock(hold_->Mutex);
      hold_->Released = true;
    }
    hold_->Changed.notify_all();
  }

 private:
  struct Hold {
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Reached = false;
    bool Released = false;
  };
  std::shared_ptr<Hold> hold_;
};

// "stop f" pressed right after the start reaches each job, also before the job's own run
// exists; the job ends failed and says so. The job is held where the stop is to reach it, so
// it cannot end before the click.
TEST_F(MainWindowJobsTest, AStoppedJobReportsStopped) {
  std::string text = ".PL 20\r\n.MT 2\r\n.MB 2\r\n.FU[]\r\n";
  for (int p = 1; p <= 300; ++p) {
    const std::string n = std::to_string(p);
    text += ".1\r\nChapter " + n + "\r\n.IN Entry" + n + "\r\nA line with a note[Note " + n +
            ".] in it.\r\n.PA\r\n";
  }
  WriteFile(docs_ / "long.ws", text);
  MainWindow& w = Open({"long.ws"});
  RunFromMenu(w, "MenuItem10");
  ASSERT_EQ(w.Jobs().FormatExitCode.load(), kExitOk) << ListText(w);
  using Point = JobControl::JobPoint;
  for (const char* item : {"MenuItem11", "MenuItem12", "MenuItem13"}) {
    for (const Point point : {Point::kBegins, Point::kRunBound}) {
      SCOPED_TRACE(std::string(item) +
                   (point == Point::kBegins ? " before its run" : " in its run"));
      HeldJob held(w.Jobs(), point);
      w.findChild<QAction*>(item)->trigger();
      ASSERT_EQ(w.Jobs().FormatJobBusy.load(), 1);
      ASSERT_TRUE(WaitFor([&] { return held.Reached(); }));
      QTest::mouseClick(w.Buttons[1], Qt::LeftButton);
      held.Release();
      ASSERT_TRUE(JobIdle(w));
      Serve();
      EXPECT_EQ(w.Jobs().FormatExitCode.load(), kExitJobFailed);
      EXPECT_TRUE(HasLine(w.Form8->Lines(), "Formatting stopped by user")) << ListText(w);
      EXPECT_EQ(w.Buttons[1]->text().toStdString(), "format");
    }
  }
}

TEST_F(MainWindowJobsTest, ADerivedJobWithoutItsFormattedFileFails) {
  WriteFile(docs_ / "doc.ws", Pages(2));
  MainWindow& w = Open({"doc.ws"});
  for (const char* item : {"MenuItem11", "MenuItem12", "MenuItem13"}) {
    SCOPED_TRACE(item);
    RunFromMenu(w, item);
    EXPECT_EQ(w.Jobs().FormatExitCode.load(), kExitJobFailed) << ListText(w);
  }
  EXPECT_EQ(ReadFile(docs_ / "doc.ws"), Pages(2));
}

// The text of each page of a PDF file, as pdftotext reads it (its pages end with a form feed).
std::vector<std::string> PdfPageTexts(const fs::path& pdf) {
  std::string text;
  EXPECT_EQ(platform::run_program({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"}, &text), 0);
  std::vector<std::string> pages;
  for (std::size_t start = 0, end; (end = text.find('\f', start)) != std::string::npos;
       start = end + 1)
    pages.push_back(text.substr(start, end - start));
  return pages;
}

// The same of a PostScript file the printer wrote.
std::vector<std::string> PrintedPageTexts(const fs::path& ps, const fs::path& scratch) {
  const fs::path pdf = scratch / (ps.stem().string() + "-read.pdf");
  EXPECT_EQ(platform::run_program({"ps2pdf", ps.string(), pdf.string()}), 0);
  return PdfPageTexts(pdf);
}

// The page (from 1) whose text holds the word; 0 when none does.
std::size_t PageOf(const std::vector<std::string>& pages, const std::string& word) {
  for (std::size_t p = 0; p < pages.size(); ++p)
    if (MissingWords({word}, pages[p]).empty()) return p + 1;
  return 0;
}

class PrintedNotesTest : public MainWindowJobsTest {
 protected:
  // Prints the current document from the window's print button onto the PostScript file.
  std::vector<std::string> PrintFromTheButton(MainWindow& w) {
    fs::remove(docs_ / "doc.ps");
    QTest::mouseClick(w.Buttons[4], Qt::LeftButton);
    EXPECT_TRUE(JobIdle(w));
    Serve();
    EXPECT_EQ(w.Jobs().PrintExitCode.load(), kExitOk) << ListText(w) << boxes_.All();
    return PrintedPageTexts(docs_ / "doc.ps", dir_.Path());
  }
  std::size_t ListLines(MainWindow& w, const std::string& part) {
    const auto lines = w.Form8->Lines();
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& l) {
      return l.find(part) != std::string::npos;
    }));
  }
};

// After Make > Text and Footnote, an edit and a new format, the print shows the document as it
// now stands: the older ".taf" is made anew from the new format before it prints, and the
// message list says so; a ".taf" that cannot be made anew leaves the print to the new format,
// said too; a current ".taf" prints as it is, without a word.
TEST_F(PrintedNotesTest, AnOutdatedTextAndFootnoteFileIsMadeAnewBeforeItPrints) {
  const auto version = [](const std::string& word) {
    return ".FU[]\r\nThe " + word + "Version of the text[The note of " + word +
           "Note.] goes on here.\r\n";
  };
  WriteFile(docs_ / "doc.ws", version("first"));
  MainWindow& w = Open({"doc.ws"});
  SelectPrinter(platform::kPostScriptPrinterName);
  RunFromMenu(w, "MenuItem10");
  RunFromMenu(w, "MenuItem11");
  ASSERT_EQ(w.Jobs().FormatExitCode.load(), kExitOk) << ListText(w);
  // Made a while before the writer edits and formats again.
  const fs::path taf = docs_ / "doc.taf";
  fs::last_write_time(taf, fs::last_write_time(taf) - std::chrono::seconds(10));
  WriteFile(docs_ / "doc.ws", version("second"));
  RunFromMenu(w, "MenuItem10");
  ASSERT_EQ(w.Jobs().FormatExitCode.load(), kExitOk) << ListText(w);

  std::vector<std::string> pages = PrintFromTheButton(w);
  std::string all;
  for (const std::string& page : pages) all += page;
  EXPECT_EQ(MissingWords({"secondVersion", "secondNote"}, all), "") << all;
  EXPECT_NE(MissingWords({"firstVersion"}, all), "") << all;
  const std::string madeAnew =
      "INFO: " + taf.string() +
      " was older than the document, a file it includes or its formatted file: made anew";
  EXPECT_EQ(ListLines(w, madeAnew), 1u) << ListText(w);
  EXPECT_EQ(w.Jobs().Result().PrintedFile, taf.string());

  // Now current: printed as it is, and nothing more is said.
  pages = PrintFromTheButton(w);
  ASSERT_FALSE(pages.empty());
  EXPECT_EQ(MissingWords({"secondVersion", "secondNote"}, pages[0]), "") << pages[0];
  EXPECT_EQ(ListLines(w, madeAnew), 1u) << ListText(w);

  // Older again, and its notes file gone: the new format is printed, and the list says so.
  fs::last_write_time(taf, fs::last_write_time(docs_ / "doc.fmt") - std::chrono::seconds(10));
  fs::remove(docs_ / "doc.fun");
  pages = PrintFromTheButton(w);
  ASSERT_FALSE(pages.empty());
  EXPECT_EQ(MissingWords({"secondVersion"}, pages[0]), "") << pages[0];
  EXPECT_EQ(
      ListLines(
          w,
          "INFO: " + taf.string() +
              " is older than the document, a file it includes or its formatted file: printed is " +
              (docs_ / "doc.fmt").string()),
      1u)
      << ListText(w);
  EXPECT_EQ(w.Jobs().Result().PrintedFile, (docs_ / "doc.fmt").string());
}

// A file the document takes in with ".FI" (and one that file takes in) counts as the document
// does: changed after Make > Text and Footnote, the ".taf" is made anew before it prints.
TEST_F(PrintedNotesTest, AFileTheDocumentIncludesChangedAfterTheTextAndFootnoteFileCounts) {
  fs::create_directories(docs_ / "parts");
  WriteFile(docs_ / "doc.ws", ".FU[]\r\nThe main text[A note.] goes on.\r\n.FI parts/part.ws\r\n");
  WriteFile(docs_ / "parts" / "part.ws", "The part says one thing.\r\n.FI inner.ws\r\n");
  WriteFile(docs_ / "inner.ws", "The inner file says another.\r\n");
  MainWindow& w = Open({"doc.ws"});
  SelectPrinter(platform::kPostScriptPrinterName);
  RunFromMenu(w, "MenuItem10");
  RunFromMenu(w, "MenuItem11");
  ASSERT_EQ(w.Jobs().FormatExitCode.load(), kExitOk) << ListText(w);
  const std::string madeAnew = "INFO: " + (docs_ / "doc.taf").string() +
                               " was older than the document, a file it includes or its "
                               "formatted file: made anew";
  // Everything the print is made of older than one included file, touched one after the other.
  const auto now = fs::last_write_time(docs_ / "doc.taf");
  const fs::path includes[] = {docs_ / "parts" / "part.ws", docs_ / "inner.ws"};
  for (const fs::path& included : includes) {
    SCOPED_TRACE(included.string());
    for (const fs::path& other : includes)
      fs::last_write_time(other, now - std::chrono::seconds(100));
    fs::last_write_time(included, now);
    for (const char* made : {"doc.ws", "doc.fmt", "doc.fun", "doc.taf"})
      fs::last_write_time(docs_ / made, now - std::chrono::seconds(10));
    const std::size_t before = ListLines(w, madeAnew);
    PrintFromTheButton(w);
    EXPECT_EQ(ListLines(w, madeAnew), before + 1) << ListText(w);
  }
  for (const fs::path& included : includes)
    fs::last_write_time(included, now - std::chrono::seconds(100));
  // All older than the ".taf": it prints as it is.
  const std::size_t before = ListLines(w, madeAnew);
  PrintFromTheButton(w);
  EXPECT_EQ(ListLines(w, madeAnew), before) << ListText(w);
}

// Text and Footnote counts every line at the height the page engine prints it (the settings'
// line height, 10/48 inch): every note stands at the foot of the page of its mark, and the pages
// of the format, of the ".taf" printed and of the PDF are as many.
TEST_F(PrintedNotesTest, NotesStandOnThePageOfTheirMarkAndEveryRoadCountsTheSamePages) {
  const auto note = [](int n, int words) {
    std::string text = "[Note" + std::to_string(n) + "Start";
    for (int i = 0; i < words; ++i) text += " words of a long note";
    return text + ".]";
  };
  // Three pages, each of 25 lines and two notes of several lines, which fit it.
  std::string three;
  for (int p = 1; p <= 3; ++p) {
    for (int l = 0; l < 25; ++l) {
      three += "Line " + std::to_string(l) + " of page " + std::to_string(p);
      if (l == 5 || l == 20) {
        const int n = (p - 1) * 2 + (l == 5 ? 1 : 2);
        three += note(n, 8) + " Mark" + std::to_string(n);
      }
      three += ".\r\n";
    }
    if (p < 3) three += ".PA\r\n";
  }
  const struct {
    const char* title;
    std::string document;
    int notes;
  } cases[] = {
      {"one page, one note", ".FU[]\r\nA short letter" + note(1, 1) + " Mark1 on one page.\r\n", 1},
      {"three pages, long notes", ".FU[]\r\n" + three, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    WriteFile(docs_ / "doc.ws", c.document);
    MainWindow& w = Open({"doc.ws"});
    ASSERT_EQ(w.Jobs().Settings().DefaultLH, 10);
    TSettingsRecord& s = w.Jobs().Settings();
    s.PdfPrinterName.Assign(platform::kPostScriptPrinterName);
    s.PdfProgram.Assign("ps2pdf");
    s.PdfParameters.Assign("* #");
    s.RunPdfProgram = 1;
    SelectPrinter(platform::kPostScriptPrinterName);
    RunFromMenu(w, "MenuItem10");
    ASSERT_EQ(w.Jobs().FormatExitCode.load(), kExitOk) << ListText(w);
    const int formatted = w.Jobs().Result().FormattedPages;
    RunFromMenu(w, "MenuItem11");
    ASSERT_EQ(w.Jobs().FormatExitCode.load(), kExitOk) << ListText(w);
    const std::vector<std::string> printed = PrintFromTheButton(w);
    EXPECT_EQ(static_cast<int>(printed.size()), formatted);
    for (int n = 1; n <= c.notes; ++n) {
      const std::string mark = "Mark" + std::to_string(n);
      const std::string start = "Note" + std::to_string(n) + "Start";
      EXPECT_NE(PageOf(printed, mark), 0u) << mark;
      EXPECT_EQ(PageOf(printed, start), PageOf(printed, mark)) << start;
    }
    fs::remove(docs_ / "doc.pdf");
    w.findChild<QAction*>("Menuitem36")->trigger();
    ASSERT_TRUE(JobIdle(w));
    Serve();
    ASSERT_TRUE(fs::exists(docs_ / "doc.pdf"));
    EXPECT_EQ(static_cast<int>(PdfPageTexts(docs_ / "doc.pdf").size()), formatted);
    w.close();
  }
}

// On a disk with no room left, Make > Text and Footnote and Make > Content say in the window
// that the disk is full and name the file, and the ".taf", ".toc" and ".ps_cnt" they made before
// stay as they were. The window runs in a fresh process of this binary inside the small disk's
// mount namespace (the test below), never in a fork of this Qt application.
TEST_F(MainWindowJobsTest, DerivedJobsOnAFullDiskSayTheDiskIsFull) {
  const struct {
    const char* item;
    const char* document;
    const char* output;
  } cases[] = {
      {"MenuItem11", "notes.ws", "notes.taf"},
      {"MenuItem12", "chapters.ws", "chapters.toc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    const std::string answer = corvina_test::OnSmallDisk(
        docs_, 1024 * 1024,
        [&] {
          fs::copy_file(DerivedData(c.document), docs_ / c.document,
                        fs::copy_options::overwrite_existing);
          return corvina_test::AnswerOfFreshRun("MainWindowJobsTest.DISABLED_MakesAgainOnAFullDisk",
                                                {{"TAVREL_TEST_FOLDER", docs_.string()},
                                                 {"TAVREL_TEST_FILE", c.document},
                                                 {"TAVREL_TEST_MAKE", c.item}});
        },
        ",nr_inodes=64");
    if (answer == "no mount") GTEST_SKIP() << "this system mounts no file system for this user";
    EXPECT_NE(
        answer.find("The disk is full: " + (docs_ / c.output).string() + " cannot be written."),
        std::string::npos)
        << answer;
    const std::size_t bar = answer.rfind('|');
    ASSERT_NE(bar, std::string::npos) << answer;
    EXPECT_EQ(answer.substr(bar), "|failed, older files whole") << answer;
  }
}

// Run only by the test above, alone in a fresh process: the window on the document
// TAVREL_TEST_FILE in the folder TAVREL_TEST_FOLDER formats it and makes the Make menu's item
// TAVREL_TEST_MAKE, fills the disk and makes it again. It answers with the boxes' texts and the
// message list, and after a "|" how the job ended and whether the files it made are as before.
TEST_F(MainWindowJobsTest, DISABLED_MakesAgainOnAFullDisk) {
  const std::string make = corvina_test::FreshVariable("TAVREL_TEST_MAKE");
  if (make.empty()) GTEST_SKIP() << "run only by the full disk test of the derived jobs";
  docs_ = corvina_test::FreshVariable("TAVREL_TEST_FOLDER");
  MainWindow& w = Open({(docs_ / corvina_test::FreshVariable("TAVREL_TEST_FILE")).string()});
  w.Jobs().Settings().PsWithContents = 1;
  w.Jobs().Settings().ContentsCtOnly = 0;
  RunFromMenu(w, "MenuItem10");
  RunFromMenu(w, make.c_str());
  const auto made = [&] {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(docs_))
      for (const char* extension : {".taf", ".toc", ".ps_cnt"})
        if (entry.path().extension() == extension)
          files[entry.path().filename().string()] = ReadFile(entry.path());
    return files;
  };
  const auto before = made();
  corvina_test::FillDisk(docs_ / "filler");
  for (int i = 0; corvina_test::TouchFile(docs_ / ("filler" + std::to_string(i))); ++i) {}
  boxes_.Shown.clear();
  RunFromMenu(w, make.c_str());
  const bool failed = w.Jobs().FormatExitCode.load() == kExitJobFailed;
  const bool whole = !before.empty() && made() == before;
  ASSERT_TRUE(corvina_test::WriteFreshAnswer(
      boxes_.All() + ListText(w) + (failed ? "|failed" : "|not failed") +
      (whole ? ", older files whole" : ", older files changed")));
}

// The menu opens the graphics dialog on its own; the editor's request opens it with the
// clipboard picture, named next to the current document.
TEST_F(MainWindowTest, TheGraphicFileMenuAndTheEditorOpenTheGraphicsDialog) {
  WriteFile(docs_ / "doc.ws", Pages(1));
  MainWindow& w = Open({"doc.ws"});
  boxes_.Shown.clear();
  w.findChild<QAction*>("Menuitem37")->trigger();
  EXPECT_TRUE(w.Form11->isVisible());
  EXPECT_FALSE(w.Form11->CalledFromEditor);
  w.Form11->close();
  QApplication::clipboard()->setImage(QImage(40, 20, QImage::Format_RGB32));
  w.OpenGraphicsDialog(false, 0, "");
  EXPECT_TRUE(w.Form11->isVisible());
  EXPECT_TRUE(w.Form11->CalledFromEditor);
  EXPECT_EQ(w.Form11->Edit1->text().toStdString(), (docs_ / "doc_gra01.bmp").string());
  EXPECT_TRUE(boxes_.Shown.empty()) << boxes_.All();
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

// A stand-in for the desktop's opener: each address it is asked to open becomes a line of
// `record`. The program folder gets the help pages the topics lead to.
class WindowsOnTheDesktopTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    const fs::path opener = dir_.Path() / "bin" / "xdg-open";
    fs::create_directories(opener.parent_path());
    WriteFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + record_.string() + "\"\n");
    fs::permissions(opener, fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    const char* display = std::getenv("DISPLAY");
    savedDisplay_ = display ? std::optional<std::string>(display) : std::nullopt;
    ::setenv("PATH", (opener.parent_path().string() + ":" + savedPath_).c_str(), 1);
    ::setenv("DISPLAY", ":99", 1);
    for (const char* folder : {"tavhelp-e", "tavhelp-g"})
      for (int topic : {21, 22}) {
        fs::create_directories(program_ / "help" / folder);
        WriteFile(program_ / "help" / folder / ("topic" + std::to_string(topic) + ".html"), "x");
      }
  }
  void TearDown() override {
    ::setenv("PATH", savedPath_.c_str(), 1);
    if (savedDisplay_)
      ::setenv("DISPLAY", savedDisplay_->c_str(), 1);
    else
      ::unsetenv("DISPLAY");
    MainWindowTest::TearDown();
  }
  std::string Opened() const { return fs::exists(record_) ? ReadFile(record_) : std::string(); }

  fs::path record_ = dir_.Path() / "opened";
  std::string savedPath_;
  std::optional<std::string> savedDisplay_;
};

TEST_F(WindowsOnTheDesktopTest, ThePreviewsHelpAndThePrintRangesQuestionMarkOpenTheirTopics) {
  WriteFile(docs_ / "doc.ws", Pages(2));
  MainWindow& w = Open({"doc.ws"});
  Format(w);
  ASSERT_TRUE(w.Jobs().StartPreview());
  w.Jobs().Preview()->Form().MenuAction(PreviewMenuItem::Help)->trigger();
  ASSERT_TRUE(WaitFor([&] { return Opened().find("topic21.html") != std::string::npos; }, 20000))
      << Opened();
  w.ShowPrintRange();
  QTest::mouseClick(w.Form4->Button3, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return Opened().find("topic22.html") != std::string::npos; }, 20000))
      << Opened();
  EXPECT_NE(Opened().find((program_ / "help/tavhelp-e/topic22.html").string()), std::string::npos);
}

// Nothing on this desktop shows HTML: the opener says so and ends with an error (as xdg-open
// does without a browser), or the topic's page is not there. Either way the box names the file.
TEST_F(WindowsOnTheDesktopTest, AHelpPageThatCannotBeOpenedIsSaidWithItsFile) {
  WriteFile(dir_.Path() / "bin" / "xdg-open",
            "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
  WriteFile(program_ / "help/tavhelp-e/topic11.html", "x");
  MainWindow& w = Open({});
  const struct {
    const char* what;
    std::function<void()> ask;
    std::string page;  // the file named, or its start
  } cases[] = {
      {"Help > Contents, no program for the page",
       [&] { w.findChild<QAction*>("MenuItem30")->trigger(); },
       (program_ / "help/tavhelp-e/topic11.html").string()},
      {"the dot-command dialog's Help on its first category, no page",
       [&] {
         w.findChild<QAction*>("MenuItem23")->trigger();
         w.Form10->Outline1->setCurrentItem(w.Form10->Outline1->topLevelItem(0));
         QTest::mouseClick(w.Form10->Button2, Qt::LeftButton);
       },
       (program_ / "help/tavhelp-e/topic").string()},
  };
  for (const auto& c : cases) {
    boxes_.Shown.clear();
    c.ask();
    const std::string said = "The help page could not be opened: " + c.page;
    EXPECT_TRUE(WaitFor([&] { return boxes_.Contains(said); }, 20000)) << c.what << "\n"
                                                                       << boxes_.All();
  }
}

// Every program the window starts on a document whose name has an umlaut (the user's editor
// after Make, Skeldon with and without a terminal, the PDF converter, the printer's lp, the
// help browser on a program folder with an umlaut) is given the name as the disk has it, in
// UTF-8: each stand-in notes its arguments, and which of them name a file that is there.
TEST_F(MainWindowJobsTest, EveryProgramStartedOnADocumentGetsTheNameTheDiskHas) {
  const std::string u = "\xC3\x9C";  // the umlaut as the disk names it
  const fs::path program = dir_.Path() / ("Pr" + u + "fung");
  fs::rename(program_, program);
  program_ = program;
  const fs::path bin = dir_.Path() / ("Werkzeug" + u);
  const fs::path record = dir_.Path() / "started";
  corvina_test::StandInPrograms programs(bin);
  const std::string notes =
      "{ echo \"== ${0##*/}\"; for a; do if [ -e \"$a\" ]; then echo \"$a (there)\"; "
      "else echo \"$a\"; fi; done; } >> \"$RECORD\"";
  for (const char* name : {"my-editor", "skeldon", "ps2pdf", "xdg-open", "lp"})
    programs.Add(name, notes);
  programs.Add("lpstat", "case $1 in -e) echo Office;; -r) echo 'scheduler is running';; esac");
  WriteFile(bin / "tavrel.ini", "");
  corvina_test::ScopedVariable visual("VISUAL", (bin / "my-editor").string()),
      noted("RECORD", record.string()), display("DISPLAY", ":99");
  WriteFile(program_ / "help/tavhelp-e/topic11.html", "x");
  const fs::path document = docs_ / (u + "bersicht.ws");
  WriteFile(document, ".1\r\nOverview\r\n" + Pages(1));
  printers_.add(std::make_unique<platform::Printer>("Office", platform::PrinterKind::cups));
  // As the program's command line and the settings notebook hand the names over: in Windows
  // characters.
  MainWindow& w = Open({ArgumentText(document.string())});
  w.Jobs().Settings().CompilerFileName.Assign(ArgumentText((bin / "skeldon").string()));
  w.Jobs().Settings().PdfProgram.Assign(ArgumentText((bin / "ps2pdf").string()));
  w.Jobs().Settings().PdfPrinterName.Assign(platform::kPostScriptPrinterName);
  w.Jobs().Settings().RunPdfProgram = 1;
  const auto started = [&](const std::string& line) {
    return WaitFor([&] {
      return fs::exists(record) && ReadFile(record).find("\n" + line) != std::string::npos;
    });
  };
  const std::string base = (docs_ / (u + "bersicht")).string();
  const struct {
    const char* what;
    std::function<void()> start;
    std::string line;  // a line of the record that says the program got the name
  } cases[] = {
      {"the editor after Make", [&] { RunFromMenu(w, "MenuItem10"); }, base + ".fmt (there)"},
      {"the PDF converter", [&] { w.findChild<QAction*>("Menuitem36")->trigger(); },
       base + ".ps (there)"},
      {"lp",
       [&] {
         SelectPrinter("Office");
         w.ComboBox1->setCurrentIndex(printers_.index_of("Office"));
         QTest::mouseClick(w.Buttons[4], Qt::LeftButton);
       },
       "-t\n" + u + "bersicht.fmt"},
      {"Skeldon", [&] { w.findChild<QAction*>("Menuitem35")->trigger(); },
       document.string() + " (there)"},
      {"Skeldon's settings", [&] { w.findChild<QAction*>("Menuitem35")->trigger(); },
       (bin / "tavrel.ini").string() + " (there)"},
      {"the help browser", [&] { w.findChild<QAction*>("MenuItem30")->trigger(); },
       (program_ / "help/tavhelp-e/topic11.html").string() + " (there)"},
  };
  for (const auto& c : cases) {
    fs::remove(record);
    c.start();
    EXPECT_TRUE(started(c.line)) << c.what << "\n"
                                 << (fs::exists(record) ? ReadFile(record) : "") << boxes_.All();
    ASSERT_TRUE(Idle(w));
  }
  // Skeldon in the desktop's terminal: the emulator gets the program as the disk has it too.
  programs.Add("x-terminal-emulator", "shift; exec \"$@\"");
  fs::remove(record);
  w.findChild<QAction*>("Menuitem35")->trigger();
  EXPECT_TRUE(started(document.string() + " (there)"))
      << (fs::exists(record) ? ReadFile(record) : "") << boxes_.All();
}

// Settings > Font Demo File writes the demonstration file beside "Fonts.ini", makes it the
// current document, and every defined font prints its sample line.
TEST_F(MainWindowTest, TheFontDemoFileIsWrittenOpenedAndPrintsEveryFont) {
  MainWindow& w = Open({});
  fs::remove(program_ / "Fonts.ini");
  boxes_.Shown.clear();
  w.findChild<QAction*>("Menuitem22")->trigger();
  Serve();
  EXPECT_FALSE(boxes_.Contains("not available")) << boxes_.All();
  EXPECT_FALSE(boxes_.Contains("Error")) << boxes_.All();
  ASSERT_TRUE(fs::exists(program_ / "Fonts.ini"));
  ASSERT_TRUE(fs::exists(program_ / "Fontdemo.fmt"));
  EXPECT_EQ(fs::path(w.Jobs().CurrentDocument()).filename().string().substr(0, 9), "Fontdemo.");
  EXPECT_EQ(w.windowTitle().toStdString().rfind("Tavrel - Fontdemo.", 0), 0u)
      << w.windowTitle().toStdString();
  EXPECT_TRUE(w.Buttons[3]->isEnabled());
  SelectPrinter(platform::kPostScriptPrinterName);
  ASSERT_TRUE(w.Jobs().StartPrintJob(false));
  ASSERT_TRUE(JobIdle(w));
  Serve();
  const std::string ps = w.Jobs().Result().PrintOutput;
  ASSERT_TRUE(fs::exists(ps)) << ps;
  const std::string pdf = (dir_.Path() / "Fontdemo.pdf").string();
  ASSERT_EQ(platform::run_program({"ps2pdf", ps, pdf}), 0);
  std::string text;
  ASSERT_EQ(platform::run_program({"pdftotext", "-enc", "UTF-8", "-layout", pdf, "-"}, &text), 0);
  std::size_t at = 0;
  for (const char* line : {"Font A: Times New Roman bold italic bold+italic",
                           "Font E: Helvetica bold italic bold+italic",
                           "Font K: Courier New bold italic bold+italic"}) {
    const std::size_t found = text.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << "\n" << text;
    if (found != std::string::npos) at = found;
  }
}

// The lamp labels are the main window's own: the dialogs it is the parent of have labels of
// the same names, which keep their own captions, whether made before the main window took its
// captions (the font progress window) or when first opened (the print range dialog).
TEST_F(MainWindowTest, GermanCaptionsReachTheWindowTheyName) {
  MainWindow& w = Open({}, true);
  ASSERT_EQ(w.Jobs().Language(), 1);
  EXPECT_EQ(w.Labels[0]->text().toStdString(), "formatieren...");
  EXPECT_EQ(w.Labels[1]->text().toStdString(), "Druckvorschau...");
  EXPECT_EQ(w.Labels[2]->text().toStdString(), "drucken...");
  EXPECT_NE(w.Form6->Label1->text().toStdString(), "formatieren...");
  w.ShowPrintRange();
  Serve();
  EXPECT_EQ(w.Form4->Label1->text().toStdString(), "Eingabebeispiel:   7,9,12-16,21");
  EXPECT_EQ(w.Form4->Label2->text().toStdString(), "Anzahl Kopien");
  EXPECT_EQ(w.Labels[0]->text().toStdString(), "formatieren...");
}

// The print set-up window's title is in the user's language.
TEST_F(MainWindowTest, ThePrintSetupWindowIsCaptionedInTheUsersLanguage) {
  for (const bool german : {false, true}) {
    SCOPED_TRACE(german);
    fs::remove(program_ / "Tavrel.dta");
    MainWindow& w = Open({}, german);
    std::string title;
    QTimer::singleShot(0, &w, [&] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        title = modal->windowTitle().toStdString();
        modal->close();
      }
    });
    w.findChild<QAction*>("MenuItem8")->trigger();
    Serve();
    EXPECT_EQ(title, german ? "Drucker einrichten" : "Print setup");
  }
}

// File > Select takes the name of a file that is not there yet and asks to create it; the
// dialog's filters are in the user's language.
TEST_F(MainWindowTest, SelectCreatesANewDocumentAfterAskingInTheUsersLanguage) {
  struct Case {
    bool german;
    const char* name;
    gui::BoxAnswer answer;
    const char* question;
    const char* filter;
  } cases[] = {
      {false, "new.ws", gui::BoxAnswer::yes,
       "The file new.ws does not exist. Do you want to create it?",
       "Wordstar unformatted file (*.WS *.ws)"},
      {true, "neu.ws", gui::BoxAnswer::yes,
       "Die Datei neu.ws gibt es noch nicht. Wollen Sie sie neu anlegen?",
       "unformatierte Wordstar-Datei (*.WS *.ws)"},
      {false, "refused.ws", gui::BoxAnswer::no, "The file refused.ws does not exist.",
       "ASCII file with dot commands (*.TXT *.txt)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(program_ / "Tavrel.dta");
    MainWindow& w = Open({}, c.german);
    w.Jobs().Settings().LastOpenDirectory.Assign(docs_.string() + "/");
    boxes_.Shown.clear();
    boxes_.Answers.push_back(c.answer);
    QStringList filters;
    QTimer::singleShot(0, &w, [&] {
      auto* dialog = w.findChild<QFileDialog*>("SelectDocumentFile");
      if (!dialog) {
        // Some other dialog: it is closed, so that the check fails instead of waiting.
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        FAIL() << "no document dialog";
      }
      filters = dialog->nameFilters();
      dialog->selectFile(QString::fromStdString((docs_ / c.name).string()));
      static_cast<QDialog*>(dialog)->accept();
    });
    w.findChild<QAction*>("MenuItem3")->trigger();
    Serve();
    EXPECT_TRUE(filters.contains(QString::fromUtf8(c.filter))) << filters.join("|").toStdString();
    EXPECT_TRUE(filters.contains("Rich Text Format (*.RTF *.rtf)"));
    EXPECT_TRUE(boxes_.Contains(c.question)) << boxes_.All();
    const bool made = c.answer == gui::BoxAnswer::yes;
    EXPECT_EQ(fs::exists(docs_ / c.name), made);
    EXPECT_EQ(w.Jobs().CurrentDocument() == (docs_ / c.name).string(), made)
        << w.Jobs().CurrentDocument();
    if (made) {
      EXPECT_TRUE(w.Buttons[1]->isEnabled());
    }
  }
}

// Files the window makes in the current folder, on a disk with no room for one more file: the
// box says in the user's language that the disk is full and names the file; a new document that
// could not be made is not opened. The window runs in a fresh process of this binary inside the
// small disk's mount namespace (the test below), never in a fork of this Qt application.
TEST_F(MainWindowTest, FilesTheWindowMakesOnAFullDiskAreSaidToBeOnAFullDisk) {
  struct Case {
    const char* file;
    const char* make;
    bool german;
    const char* said;  // before the file's name
    const char* after;
  };
  const Case cases[] = {
      {"new.ws", "select", false, "The disk is full: ", " cannot be written."},
      {"neu.ws", "select", true,
       "Der Datentr\xC3\xA4ger ist voll: ", " kann nicht geschrieben werden."},
      {"language_template.pas", "template", false, "The disk is full: ", " cannot be written."},
      {"language_template.pas", "template", true,
       "Der Datentr\xC3\xA4ger ist voll: ", " kann nicht geschrieben werden."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.german ? " (German)" : ""));
    const std::string name = (docs_ / c.file).string();
    const std::string answer = corvina_test::OnSmallDisk(
        docs_, 64 * 1024,
        [&] {
          for (int i = 0; corvina_test::TouchFile(docs_ / ("filler" + std::to_string(i))); ++i) {}
          return corvina_test::AnswerOfFreshRun(
              "MainWindowTest.DISABLED_MakesAFileInTheFolderItIsGiven",
              {{"TAVREL_TEST_FOLDER", docs_.string()},
               {"TAVREL_TEST_FILE", c.file},
               {"TAVREL_TEST_MAKE", c.make},
               {"TAVREL_TEST_GERMAN", c.german ? "1" : ""}});
        },
        ",nr_inodes=16");
    if (answer == "no mount") GTEST_SKIP() << "this system mounts no file system for this user";
    const std::size_t bar = answer.rfind('|');
    ASSERT_NE(bar, std::string::npos) << answer;
    EXPECT_NE(answer.find(c.said + name + c.after), std::string::npos) << answer;
    EXPECT_EQ(answer.substr(bar + 1), "") << answer;
  }
}

// The font demonstration file, with the program's folder on a disk with no room for it: the box
// says in the user's language that the disk is full and names the file; the older file stays
// whole, and no document is opened. The window runs in a fresh process, as in the test above.
TEST_F(MainWindowTest, AFontDemoFileOnAFullDiskIsSaidToBeOnAFullDisk) {
  const fs::path demo = program_ / "Fontdemo.fmt";
  const fs::path kept = dir_.Path() / "kept";
  for (const bool german : {false, true}) {
    SCOPED_TRACE(german ? "German" : "English");
    // The program's folder as the first start in that language and one demonstration file left it.
    fs::remove(program_ / "Tavrel.dta");
    fs::remove(demo);
    Open({}, german);
    ASSERT_TRUE(window_->Jobs().OpenFontDemoFile()) << boxes_.All();
    window_->close();  // which saves the settings
    window_.reset();
    ASSERT_TRUE(fs::exists(program_ / "Tavrel.dta"));
    fs::remove_all(kept);
    fs::create_directories(kept);
    for (const auto& entry : fs::directory_iterator(program_))
      if (entry.is_regular_file()) fs::copy_file(entry.path(), kept / entry.path().filename());
    const std::string older = ReadFile(demo);
    const auto files = std::distance(fs::directory_iterator(kept), fs::directory_iterator());
    const std::string answer = corvina_test::OnSmallDisk(
        program_, 1024 * 1024,
        [&] {
          for (const auto& entry : fs::directory_iterator(kept))
            fs::copy_file(entry.path(), program_ / entry.path().filename());
          corvina_test::FillDisk(program_ / "filler");
          for (int i = 0; corvina_test::TouchFile(program_ / ("filler" + std::to_string(i))); ++i) {
          }
          return corvina_test::AnswerOfFreshRun(
                     "MainWindowTest.DISABLED_MakesAFileInTheFolderItIsGiven",
                     {{"TAVREL_TEST_PROGRAM", program_.string()},
                      {"TAVREL_TEST_MAKE", "fontdemo"}}) +
                 (ReadFile(demo) == older ? "|older file whole" : "|older file changed");
        },
        ",nr_inodes=" + std::to_string(files + 8));
    if (answer == "no mount") GTEST_SKIP() << "this system mounts no file system for this user";
    const std::string said = german
                                 ? "Der Datentr\xC3\xA4ger ist voll: " + demo.string() +
                                       " kann nicht geschrieben werden.\n"
                                 : "The disk is full: " + demo.string() + " cannot be written.\n";
    const std::size_t bar = answer.find('|');
    ASSERT_NE(bar, std::string::npos) << answer;
    EXPECT_NE(answer.find(said), std::string::npos) << answer;
    EXPECT_EQ(answer.substr(bar), "||older file whole") << answer;
  }
}

// Run only by the tests above, alone in a fresh process: the window opened on the program folder
// TAVREL_TEST_PROGRAM and the document folder TAVREL_TEST_FOLDER (where named) makes a file: the
// new document TAVREL_TEST_FILE of File > Select ("select"), the translator template
// ("template") or the font demonstration file ("fontdemo"). It answers with the boxes' texts and
// the current document after a "|".
TEST_F(MainWindowTest, DISABLED_MakesAFileInTheFolderItIsGiven) {
  const std::string make = corvina_test::FreshVariable("TAVREL_TEST_MAKE");
  if (make.empty()) GTEST_SKIP() << "run only by the full disk tests of the window";
  if (const std::string folder = corvina_test::FreshVariable("TAVREL_TEST_FOLDER"); !folder.empty())
    docs_ = folder;
  if (const std::string program = corvina_test::FreshVariable("TAVREL_TEST_PROGRAM");
      !program.empty())
    program_ = program;
  const std::string name = (docs_ / corvina_test::FreshVariable("TAVREL_TEST_FILE")).string();
  MainWindow& w = Open({}, !corvina_test::FreshVariable("TAVREL_TEST_GERMAN").empty());
  w.Jobs().Settings().LastOpenDirectory.Assign(docs_.string() + "/");
  boxes_.Shown.clear();
  if (make == "select") {
    boxes_.Answers.push_back(gui::BoxAnswer::yes);
    QTimer::singleShot(0, &w, [&w, name] {
      auto* dialog = w.findChild<QFileDialog*>("SelectDocumentFile");
      if (!dialog) {
        // Some other dialog: it is closed, so that the check fails instead of waiting.
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        return;
      }
      dialog->selectFile(QString::fromStdString(name));
      static_cast<QDialog*>(dialog)->accept();
    });
    w.findChild<QAction*>("MenuItem3")->trigger();
  } else if (make == "template") {
    w.BearbeiteUserMessage(MN_WRITE_LANGUAGE_TEMPLATE, 0);
  } else {
    ASSERT_EQ(make, "fontdemo");
    w.findChild<QAction*>("Menuitem22")->trigger();
  }
  Serve();
  ASSERT_TRUE(corvina_test::WriteFreshAnswer(boxes_.All() + "|" + w.Jobs().CurrentDocument()));
}

// No editor named in the settings and none of the user's own found (no VISUAL, no EDITOR, no
// desktop program for plain text): a Make job opens none and says nothing; the writer's own
// "edit" says where to name one, and an editor named but not there is named in the box.
TEST_F(MainWindowJobsTest, WithoutAnEditorMakeSaysNothingAndEditSaysWhereToNameOne) {
  const fs::path xdg = dir_.Path() / "xdg";
  corvina_test::ScopedVariable visual("VISUAL", std::nullopt), editor("EDITOR", std::nullopt),
      data("XDG_DATA_HOME", (xdg / "data").string()),
      system("XDG_DATA_DIRS", (xdg / "system").string()),
      config("XDG_CONFIG_HOME", (xdg / "config").string());
  fs::copy_file(DerivedData("chapters.ws"), docs_ / "chapters.ws");
  for (bool german : {false, true}) {
    SCOPED_TRACE(german);
    fs::remove(program_ / "Tavrel.dta");
    MainWindow& w = Open({"chapters.ws"}, german);
    EXPECT_EQ(w.Jobs().Settings().EditorFileName.Str(), "");
    EXPECT_EQ(w.Jobs().Settings().OpenEditorAfterMake, 1);
    RunFromMenu(w, "MenuItem10");
    boxes_.Shown.clear();
    for (const char* item : {"MenuItem12", "MenuItem11", "MenuItem10"}) RunFromMenu(w, item);
    EXPECT_EQ(boxes_.All(), "");
    QTest::mouseClick(w.Buttons[0], Qt::LeftButton);
    EXPECT_EQ(boxes_.All(),
              german ? "Kein Texteditor gefunden. Geben Sie Ihren Editor auf der \"program\" Seite "
                       "des Einstellungen-Buches ein oder nennen Sie ihn in VISUAL oder EDITOR.\n"
                     : "No text editor found. Enter your editor on the \"program\" page of the "
                       "settings notebook, or name it in VISUAL or EDITOR.\n");
    boxes_.Shown.clear();
    w.Jobs().Settings().EditorFileName.Assign("/no/such/editor");
    QTest::mouseClick(w.Buttons[0], Qt::LeftButton);
    EXPECT_EQ(boxes_.All(),
              german ? "Editor /no/such/editor nicht gefunden. Geben Sie zuerst den Dateinamen "
                       "Ihres Editors auf der \"program\" Seite des Einstellungen-Buches ein!\n"
                     : "Editor /no/such/editor not found. Make your entry on the \"program\" page "
                       "in the settings notebook first!\n");
  }
}

// The user's own editor, as VISUAL names it with an option of its own, is started on what a
// Make job made, each file once; the Index run on its index document.
TEST_F(MainWindowJobsTest, TheUsersEditorIsStartedOnWhatMakeMade) {
  const fs::path record = dir_.Path() / "edited";
  const fs::path stand_in = dir_.Path() / "bin" / "my-editor";
  WriteFile(stand_in, "#!/bin/sh\necho \"$*\" >> \"" + record.string() + "\"\n");
  fs::permissions(stand_in, fs::perms::owner_all);
  corvina_test::ScopedVariable visual("VISUAL", stand_in.string() + " --wait");
  fs::copy_file(DerivedData("book01.ws"), docs_ / "book01.ws");
  MainWindow& w = Open({"book01.ws"});
  RunFromMenu(w, "MenuItem10");
  const auto edited = [&](const std::string& made) {
    return WaitFor([&] {
      return fs::exists(record) &&
             ReadFile(record).find("--wait " + (docs_ / made).string()) != std::string::npos;
    });
  };
  EXPECT_TRUE(edited("book01.fmt")) << (fs::exists(record) ? ReadFile(record) : "");
  RunFromMenu(w, "MenuItem12");
  EXPECT_TRUE(edited("book01.toc")) << ReadFile(record);
  RunFromMenu(w, "MenuItem13");
  EXPECT_TRUE(edited("INDEX_1.WS")) << ReadFile(record);
  EXPECT_EQ(boxes_.All().find("ditor"), std::string::npos) << boxes_.All();
}

// The tutorial's documents are no part of this suite: Help > Start Tutorial is offered only
// when the suite folder holds the tutorial's folder of the language.
TEST_F(MainWindowTest, StartTutorialIsOfferedOnlyWithTheTutorialsFolder) {
  for (bool there : {false, true}) {
    if (there) fs::create_directories(program_.parent_path() / "Tutorial_English");
    MainWindow& w = Open({});
    EXPECT_EQ(w.findChild<QAction*>("MenuItem28")->isVisible(), there);
  }
}

// Two copies to the file printer: the one file holds both.
TEST_F(MainWindowTest, EveryCopyToThePostScriptFileIsInTheFile) {
  WriteFile(docs_ / "doc.ws", Pages(2));
  MainWindow& w = Open({"doc.ws"});
  Format(w);
  SelectPrinter(platform::kPostScriptPrinterName);
  boxes_.Shown.clear();
  w.Jobs().PrintOptions = PrintRangeChoice{};
  w.Jobs().PrintOptions.PrintCopies = 2;
  ASSERT_TRUE(w.Jobs().StartPrintThread("", false));
  ASSERT_TRUE(JobIdle(w));
  Serve();
  EXPECT_EQ(boxes_.All(), "");
  const std::string ps = ReadFile(docs_ / "doc.ps");
  std::size_t pages = 0;
  for (std::size_t at = ps.find("%%Page: "); at != std::string::npos;
       at = ps.find("%%Page: ", at + 1))
    ++pages;
  EXPECT_EQ(pages, 4u);
  EXPECT_EQ(w.Jobs().Result().PrintedPages, 4);
  std::string text;
  const std::string pdf = (dir_.Path() / "copies.pdf").string();
  ASSERT_EQ(platform::run_program({"ps2pdf", (docs_ / "doc.ps").string(), pdf}), 0);
  ASSERT_EQ(platform::run_program({"pdftotext", "-enc", "UTF-8", pdf, "-"}, &text), 0);
  std::size_t firstPages = 0;
  for (std::size_t at = text.find("Page 1 line 0"); at != std::string::npos;
       at = text.find("Page 1 line 0", at + 1))
    ++firstPages;
  EXPECT_EQ(firstPages, 2u) << text;
  EXPECT_FALSE(fs::exists(docs_ / "doc_2.ps"));
}

TEST_F(MainWindowJobsTest, TheIndexStatusLineNamesTheFileItReads) {
  fs::copy_file(DerivedData("book01.ws"), docs_ / "book01.ws");
  for (bool german : {false, true}) {
    fs::remove(program_ / "Tavrel.dta");
    MainWindow& w = Open({"book01.ws"}, german);
    RunFromMenu(w, "MenuItem10");
    RunFromMenu(w, "MenuItem13");
    // Code 59 as the index builder sends it, after the scan's run has ended.
    w.BearbeiteUserMessage(MN_INDEX_MERGE, 0);
    EXPECT_EQ(w.Labels[0]->text().toStdString(), german ? "einlesen book01.fmt und Index sortieren"
                                                        : "reading book01.fmt and merging index");
  }
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

// Every caption with a character beyond ASCII, as the user reads it in each language (English
// given only where the English caption has one too), on the windows the main window opens;
// and the reminder the notebook shows for .LH.
TEST_F(MainWindowTest, CaptionsWithCodePageCharactersReadRightInBothLanguages) {
  struct Row {
    const char* form;
    const char* control;  // as the caption dump names it
    const char* english;  // UTF-8; empty: the English caption is plain ASCII
    const char* german;
  };
  const Row rows[] = {
      {"Form1", "MenuItem16", "", "Fuß/E&ndnoten"},
      {"Form1", "MenuItem17", "", "&Text und Fußnoten"},
      {"Form1", "MenuItem5", "", "Editoren &schließen"},
      {"Form1", "MenuItem11", "", "&Text und Fußnoten"},
      {"Form1", "MenuItem26", "", "&Einführung"},
      {"Form1", "MenuItem32", "", "Hilfe &für Hilfe"},
      {"Form2", "Title_Hyphenation", "", "wählen Sie den Silbentrennungsalgorithmus"},
      {"Form2", "Title_Notes", "", "Endnoten, Fußnoten, Randnoten"},
      {"Form2", "Label32", "", "Suchverzeichnisse für Dateien (z. B. Grafiken)"},
      {"Form2", "Label35", "", "Priorität des Druckvorgangs"},
      {"Form2", "Label70", "", "Auflösung für Metafile ->"},
      {"Form2", "CheckBox12", "", "nach Erzeugen Editor gleich öffnen"},
      {"Form2", "Label36", "", "Reduzierung von Wortzwischenräumen bei Blocksatz"},
      {"Form2", "Label44", "", "Stretch-Faktor bei Tabulator-Sprüngen"},
      {"Form2", "CheckBox16", "", "alle .LH Zeilenabstände beziehen sich auf die Standard-Schrift"},
      {"Form2", "RadioButton2", "", "Jede Silbentrennung rückfragen"},
      {"Form2", "Label3", "", "Minimale Länge ungetrennter Wortteile"},
      {"Form2", "CheckBox4", "", "nicht Bereiche von Wörtern mit Großbuchstaben trennen"},
      {"Form2", "Label25", "", "Seiten- länge"},
      {"Form2", "GroupBox12", "", "Fußtext"},
      {"Form2", "Label58", "", "Fuß Abst."},
      {"Form2", "RadioGroup2 item 1", "850: multi-lingual + €", "850 (vielsprachig + Ç)"},
      {"Form2", "RadioGroup3", "", "Maßeinheit Sprechblasenhilfe"},
      {"Form2", "Label48", "", "Anzahl Leerzeilen zwischen Text- und Fußnotenbereich"},
      {"Form2", "Label49", "", "Sonderzeichen für Fußnotenzuordnung"},
      {"Form2", "Label50", "", "Fußnotenverweis im Textbereich"},
      {"Form2", "Label51", "", "Fußnoten-Numerierung im Fußnotenbereich"},
      {"Form2", "Label52", "", "Zeichen im Fußnoten-Text, das für ein Return steht"},
      {"Form2", "Label60", "", "Betreff Erzeugen von Text und Fußnoten"},
      {"Form2", "CheckBox22", "", "nur markierte Absätze (.CT) schreiben"},
      {"Form2", "CheckBox8", "", "Hauptüberschriften hervorheben (mit Fettdruck)"},
      {"Form2", "CheckBox10", "sort ä as ae instead of ä as a", "sortiere ä wie ae statt ä wie a"},
      {"Form2", "CheckBox18", "", "Automatisch Dateiname *.PS wählen"},
      {"Form4", "CheckBox1", "", "angegebene Seiten ausschließen"},
      {"Form10", "", "", "Punktbefehle einfügen"},
      {"Form10", "RadioGroup1", "", "Maßstab"},
      {"Form10", "Button1", "", "einfügen"},
      {"Form10", "Button3", "", "Schließen"},
      {"Form10", "Label3", "", "Wählen Sie eine Schrift:"},
      {"Form10", "Button4", "", "Datei wählen"},
  };
  for (bool german : {false, true}) {
    SCOPED_TRACE(german ? "German" : "English");
    fs::remove(program_ / "Tavrel.dta");
    MainWindow& w = Open({}, german);
    w.findChild<QAction*>("MenuItem20")->trigger();
    w.ShowPrintRange();
    w.findChild<QAction*>("MenuItem23")->trigger();
    Serve();
    std::map<std::string, std::vector<std::string>> dumps;
    for (QWidget* form : std::initializer_list<QWidget*>{&w, w.Form2, w.Form4, w.Form10})
      dumps[form->objectName().toStdString()] = CaptionDump(form);
    for (const Row& row : rows) {
      const char* expected = german ? row.german : row.english;
      if (!*expected) continue;
      const std::vector<std::string>& dump = dumps.at(row.form);
      const std::string line = std::string(row.control) + "\t" + expected;
      EXPECT_NE(std::find(dump.begin(), dump.end(), line), dump.end())
          << row.form << " lacks " << line;
    }
    boxes_.Shown.clear();
    w.Form2->SpinEdit18->setValue(w.Form2->SpinEdit18->value() == 14 ? 12 : 14);
    w.Form2->close();  // the notebook is read as it closes
    EXPECT_TRUE(boxes_.Contains(german ? "müssen Sie dieselbe Änderung auch in Dunmoor"
                                       : "you have to make the same modification"))
        << boxes_.All();
  }
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

// The preview of a second document names that document from its first moment, not the first
// one with its page count.
TEST_F(MainWindowTest, ASecondDocumentsPreviewNeverShowsTheFirstOne) {
  WriteFile(docs_ / "first.ws", Pages(3));
  WriteFile(docs_ / "second.ws", Pages(2));
  MainWindow& w = Open({"first.ws"});
  Format(w);
  ASSERT_TRUE(w.Jobs().StartPreview());
  PreviewSession& s = *w.Jobs().Preview();
  ASSERT_TRUE(WaitFor([&] { return s.Form().windowTitle().contains("of 3"); }));
  ASSERT_TRUE(WaitFor([&] { return window_test::InkedPixels(s.Form().ShownImage()) > 0; }));
  s.CloseWindow();
  ASSERT_TRUE(WaitFor([&] { return w.Jobs().PreviewOpen.load() == 0; }));
  ASSERT_TRUE(w.Jobs().OpenDocument("second.ws"));
  Format(w);
  // Read before any event is served: what the window shows until the engine's first screen.
  ASSERT_TRUE(w.Jobs().StartPreview());
  const std::string title = s.Form().windowTitle().toStdString();
  EXPECT_EQ(title.find("first"), std::string::npos) << title;
  EXPECT_EQ(title.find("of 3"), std::string::npos) << title;
  EXPECT_NE(title.find("second."), std::string::npos) << title;
  ASSERT_TRUE(WaitFor([&] { return s.Form().windowTitle().contains("of 2"); }));
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

TEST_F(MainWindowTest, SnapshotsOfThePreviewAndTheNotebooksPdfPageInEnglishAndGerman) {
  fs::create_directories("snapshots");
  WriteFile(docs_ / "held.ws", ReadFile(fs::path(CORVINA_SOURCE_DIR) / "examples/held.ws"));
  for (bool german : {false, true}) {
    const std::string language = german ? "de" : "en";
    fs::remove(program_ / "Tavrel.dta");
    MainWindow& w = Open({"held.ws"}, german);
    Format(w);
    ASSERT_TRUE(w.Jobs().StartPreview());
    PreviewForm& preview = w.Jobs().Preview()->Form();
    preview.resize(520, 560);
    ASSERT_TRUE(WaitFor([&] { return preview.windowTitle().contains("held."); }));
    ASSERT_TRUE(WaitFor([&] { return window_test::InkedPixels(preview.ShownImage()) > 500; }));
    Serve();
    EXPECT_TRUE(preview.VertScrollBar->isEnabled());
    ASSERT_TRUE(preview.grab().save(
        QString::fromStdString("snapshots/tavrel-preview-" + language + ".png")));
    preview.close();
    ASSERT_TRUE(WaitFor([&] { return w.Jobs().PreviewOpen.load() == 0; }));

    w.findChild<QAction*>("MenuItem20")->trigger();
    w.Form2->TabbedNotebook1->setCurrentIndex(w.Form2->TabbedNotebook1->count() - 1);
    Serve();
    ASSERT_TRUE(w.Form2->grab().save(
        QString::fromStdString("snapshots/tavrel-notebook-pdf-" + language + ".png")));
    w.Form2->close();
  }
}

}  // namespace
}  // namespace tavrel

namespace tavrel::window_test {
namespace {

// The main window opens where it was closed, start after start: what is saved is the position
// that the next start restores (the window's own area, whatever frame a window manager adds).
TEST_F(MainWindowTest, TheMainWindowReopensWhereItWasClosed) {
  WriteFile(docs_ / "doc.ws", Pages(1));
  const QPoint placed(130, 150);
  for (int start = 0; start < 4; ++start) {
    MainWindow& w = Open({"doc.ws"});
    Serve();
    if (start == 0) {
      w.setGeometry(QRect(placed, w.size()));
      Serve();
    }
    EXPECT_EQ(w.geometry().x(), placed.x()) << "start " << start;
    EXPECT_EQ(w.geometry().y(), placed.y()) << "start " << start;
    w.close();
    Serve();
    const TSettingsRecord& s = w.Jobs().Settings();
    EXPECT_EQ(s.MainWindowLeft, placed.x()) << "start " << start;
    EXPECT_EQ(s.MainWindowTop, placed.y()) << "start " << start;
  }
}

// A main window closed where it reached past the screen's edge (below it, past its right edge,
// at its corner, on a larger screen) reopens whole on the screen, with every lamp and button in
// sight; one closed inside stays where it was.
TEST_F(MainWindowTest, TheMainWindowReopensWholeOnTheScreen) {
  WriteFile(docs_ / "doc.ws", Pages(1));
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QRect area = screen->availableGeometry();
  const auto inSight = [&](QWidget* control) {
    return area.contains(QRect(control->mapToGlobal(QPoint(0, 0)), control->size()));
  };
  const QPoint places[] = {
      {100, area.bottom() - 124},  // as y 900 of a 1024-pixel screen
      {area.right() - 123, 100},   // as x 901
      {area.right() - 30, area.bottom() - 20},
      {area.right() + 700, area.bottom() + 500},
      {120, 130},
  };
  for (const QPoint place : places) {
    SCOPED_TRACE(std::to_string(place.x()) + "," + std::to_string(place.y()));
    MainWindow& before = Open({"doc.ws"});
    Serve();
    before.setGeometry(QRect(place, before.size()));
    Serve();
    const QSize size = before.size();
    const bool whole = area.contains(before.frameGeometry());
    before.close();
    Serve();
    MainWindow& w = Open({"doc.ws"});
    Serve();
    EXPECT_TRUE(area.contains(w.frameGeometry()))
        << w.frameGeometry().x() << "," << w.frameGeometry().y() << " " << w.width() << "x"
        << w.height();
    EXPECT_EQ(w.size(), size);
    if (whole) {
      EXPECT_EQ(w.geometry().topLeft(), place);
    }
    for (QPushButton* button : w.Buttons)
      EXPECT_TRUE(inSight(button)) << button->objectName().toStdString();
    for (auto* lamp : w.Leds) EXPECT_TRUE(inSight(lamp)) << lamp->objectName().toStdString();
    for (QLabel* label : w.Labels) EXPECT_TRUE(inSight(label)) << label->objectName().toStdString();
    if (place == places[0]) {
      std::filesystem::create_directories("snapshots");
      ASSERT_TRUE(screen->grabWindow(0).save("snapshots/tavrel-main-reopened-at-the-edge.png"));
    }
    w.close();
    Serve();
  }
}

// The settings notebook opens with its title bar in sight, wherever the main window stands, at
// its first opening and at the next; whole on the screen where it fits (its pages need more
// than some screens have: then what is missing is at its foot).
TEST_F(MainWindowTest, TheSettingsNotebookOpensWholeOnTheScreen) {
  WriteFile(docs_ / "doc.ws", Pages(1));
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QRect area = screen->availableGeometry();
  // x -1: the main window's right edge at the screen's, in either language (the German
  // captions are wider).
  for (QPoint place : {QPoint(100, 100), QPoint(area.right() - 400, area.bottom() - 300),
                       QPoint(0, 0), QPoint(-1, 100), QPoint(-1, -1)}) {
    const bool german = place.y() < 0;
    if (german) {
      fs::remove(program_ / "Tavrel.dta");
      place.setY(100);
    }
    MainWindow& w = Open({"doc.ws"}, german);
    Serve();
    if (place.x() < 0) place.setX(area.right() + 1 - w.frameGeometry().width());
    SCOPED_TRACE(std::to_string(place.x()) + "," + std::to_string(place.y()) +
                 (german ? " German" : ""));
    w.setGeometry(QRect(place, w.size()));
    Serve();
    for (int opening = 0; opening < 2; ++opening) {
      w.findChild<QAction*>("MenuItem20")->trigger();
      Serve();
      ASSERT_NE(w.Form2, nullptr);
      ASSERT_TRUE(w.Form2->isVisible());
      const QRect frame = w.Form2->frameGeometry();
      const std::string where = "opening " + std::to_string(opening) + ": " +
                                std::to_string(frame.x()) + "," + std::to_string(frame.y()) + " " +
                                std::to_string(frame.width()) + "x" +
                                std::to_string(frame.height()) + " on " +
                                std::to_string(area.width()) + "x" + std::to_string(area.height());
      EXPECT_TRUE(area.contains(frame.topLeft()) && area.contains(frame.topRight())) << where;
      if (frame.height() <= area.height()) {
        EXPECT_TRUE(area.contains(frame)) << where;
      } else {
        EXPECT_EQ(w.Form2->height(), w.Form2->minimumHeight()) << where;
      }
      if (place == QPoint(100, 100) && opening == 0) {
        std::filesystem::create_directories("snapshots");
        ASSERT_TRUE(screen->grabWindow(0).save("snapshots/tavrel-notebook-first-opening.png"));
      }
      w.Form2->close();
      Serve();
    }
  }
}

}  // namespace
}  // namespace tavrel::window_test
