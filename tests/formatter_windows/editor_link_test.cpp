// The editor link: title tests, the actions on a found window and the waits, against the
// stand-in editor running as a second process; the codes from the editor through a receiver.
#include "formatter/console/editor_link.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "formatter/common/settings_record.h"
#include "platform/gui/foreign_window_port.h"
#include "platform/gui/window_messages.h"
#include "tests/formatter_windows/editor_link_fixture.h"
#include "tests/support/stand_in_editor_process.h"
#include "tests/support/test_support.h"

namespace tavrel {
namespace {

using platform::WindowRegistry;

// One title check: the window title, the document path, the request mode, and whether the title
// should be taken as that document's editor.
struct TitleCase {
  const char* title;
  const char* file;
  std::uint8_t mode;
  bool matches;
};

TEST(EditorTitle, MatchesByNameAndEditorMark) {
  // As these cases expect, the file name is compared without its folder, with either separator and
  // without regard to case. The title must also carry the editor mark after " - ", or a bracket
  // with Par or Abs and a number; blanks after the bracket are allowed, but Par is accepted only
  // in that case. A bare name or an empty path never matches, and a save request needs an asterisk
  // before or after the name.
  const TitleCase cases[] = {
      {"REPORT.WS - DUNMOOR", "C:\\Docs\\report.ws", kEditorClose, true},
      {"report.ws - dunmoor", "/home/u/REPORT.WS", kEditorShowAndJump, true},
      {"report.ws (Par 12)", "C:\\Docs\\report.ws", kEditorShowAndJump, true},
      {"report.ws (Abs 3)", "report.ws", kEditorClose, true},
      // The paragraph mark is tested in its own case only.
      {"report.ws (par 12)", "C:\\Docs\\report.ws", kEditorShowAndJump, false},
      {"report.ws Par 12", "report.ws", kEditorClose, false},
      {"report.ws (Parts 12)", "report.ws", kEditorClose, false},
      {"report.ws ( Abs 1)", "report.ws", kEditorClose, true},
      {"REPORT.WS", "report.ws", kEditorClose, false},
      {"other.ws - DUNMOOR", "report.ws", kEditorClose, false},
      {"REPORT.WS - DUNMOOR", "", kEditorClose, false},
      // A save request only goes to a window that shows unsaved changes.
      {"REPORT.WS - DUNMOOR", "report.ws", kEditorSave, false},
      {"*REPORT.WS - DUNMOOR", "report.ws", kEditorSave, true},
      {"report.ws* (Par 2)", "report.ws", kEditorSave, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EditorTitleMatches(c.title, c.file, c.mode), c.matches)
        << c.title << " / " << c.file << " mode " << int(c.mode);
}

struct FontCase {
  std::int32_t lParam;
  std::optional<std::string> caption;
  std::uint8_t font;
  bool alternate;
};

// Packs the four characters into the bytes of lParam from low to high. Each goes through uint8_t
// first, so a character above 127 such as '\xff' cannot sign-extend into the higher bytes. The top
// byte is shifted as uint32_t, so 0xff << 24 cannot overflow int.
constexpr std::int32_t Pack(char a, char b, char letter, char prefix) {
  return static_cast<std::int32_t>(
      static_cast<std::uint8_t>(a) | (static_cast<std::uint8_t>(b) << 8) |
      (static_cast<std::uint8_t>(letter) << 16) |
      (static_cast<std::uint32_t>(static_cast<std::uint8_t>(prefix)) << 24));
}

TEST(EditorFontSample, DecodesKindAndFontAndRefusesUnknownFonts) {
  // The second byte is the kind letter, the third the font letter and the fourth its mark. A zero
  // font letter gives the default font 0, while a font letter such as '1' or '\xff' gives no
  // result at all.
  const FontCase cases[] = {
      {Pack('.', 'b', 'C', 0), "Select Bold Font C", 3, false},
      {Pack('.', 'N', 'a', '\''), "Select Normal Font a'", 79, false},
      {Pack('a', 'B', 0, 0), "Select default Alternate Font", 0, true},
      {Pack('.', 'y', 0, 0), "Select default Italic Font", 0, false},
      {Pack('.', 'F', 'Z', '&'), "Select  Font Z&", 182, false},
      // An unknown kind letter keeps the previous caption.
      {Pack('.', 'Q', 'B', 0), "Select previous Font B", 2, false},
      // Letters that name no font: nothing is shown, no font table is touched.
      {Pack('.', 'B', '1', 0), std::nullopt, 0, false},
      {Pack('.', 'B', '\xff', '&'), std::nullopt, 0, false},
      {0, std::nullopt, 0, false},
  };
  for (const auto& c : cases) {
    // "previous" is the kind that stays in the caption when the kind letter is unknown, as the Q
    // case shows.
    const auto got = DecodeFontSample(c.lParam, "previous");
    // ASSERT ends the test when presence differs, before any field of an empty optional is read.
    ASSERT_EQ(got.has_value(), c.caption.has_value()) << std::hex << c.lParam;
    if (!got) continue;
    EXPECT_EQ(got->Caption, *c.caption);
    EXPECT_EQ(got->FontNumber, c.font) << *c.caption;
    EXPECT_EQ(got->Alternate, c.alternate) << *c.caption;
  }
}

// Tavrel's side (EditorLinkSide) with the actions the codes start recorded.
class EditorLinkProcess : public EditorLinkSide, public ::testing::Test {
 protected:
  // All three switches are on, and every action is recorded as text. OpenInEditor adds " @" and
  // the paragraph, and Beep goes into the same list as the opens so their order is kept. Warnings
  // and error boxes share one list.
  EditorLinkProcess() {
    settings.AutoSaveEditor = 1;
    settings.AutoCorrectExtension = 1;
    settings.DoubleClickSwitchesFiles = 1;
    receiver.Actions.OpenDocument = [this](const std::string& name) { opened.push_back(name); };
    receiver.Actions.OpenInEditor = [this](const std::string& name, std::int32_t paragraph) {
      opened.push_back(name + " @" + std::to_string(paragraph));
    };
    receiver.Actions.Beep = [this] { opened.push_back("beep"); };
    receiver.Actions.Warn = [this](const std::string& text) { warnings.push_back(text); };
    receiver.Actions.ErrorBox = [this](const std::string& text) { warnings.push_back(text); };
  }

  std::vector<std::string> opened;
  std::vector<std::string> warnings;
  // The job thread waits for the save while this thread handles the editor's answer.
  bool sync_in_job_thread() {
    // SyncEditorFile blocks on the job thread until the editor answers. The answer comes as a
    // message to our window, which is handled only while this thread serves it; without
    // serve_until, the job would wait until its limit.
    auto job = std::async(std::launch::async,
                          [&] { return SyncEditorFile(link(), "ws", receiver.Files); });
    serve_until(
        [&] { return job.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; });
    return job.get();
  }
};

TEST_F(EditorLinkProcess, ModifiedDocumentIsSavedBeforeItIsRead) {
  // The title is modified and the editor has a child window that saves after 150 ms. The request
  // goes to the child, the editor then logs its save, and the sync reports true.
  auto editor = start({"--title", "*REPORT.WS - DUNMOOR", "--child", "1", "--save-after", "150"});
  ASSERT_GT(editor->child(), 0);
  EXPECT_TRUE(sync_in_job_thread());
  EXPECT_EQ(finish(*editor), (std::vector<std::string>{"child 7777 2 0", "saved"}));
}

TEST_F(EditorLinkProcess, UnmodifiedDocumentGetsNoSaveRequest) {
  // Without the asterisk no save is asked for, nothing reaches the editor, and the sync reports
  // false.
  auto saved = start({"--title", "REPORT.WS - DUNMOOR", "--child", "1", "--save-after", "0"});
  ASSERT_GT(saved->child(), 0);
  EXPECT_FALSE(SyncEditorFile(link(), "ws", receiver.Files));
  EXPECT_TRUE(finish(*saved).empty());
  // Without automatic saving even a modified document is read as it is on disk.
  settings.AutoSaveEditor = 0;
  // There is no child window here, so the title is found on the top window.
  auto modified = start({"--title", "*REPORT.WS - DUNMOOR", "--save-after", "0"});
  ASSERT_GT(modified->top(), 0);
  EXPECT_FALSE(SyncEditorFile(link(), "ws", receiver.Files));
  EXPECT_TRUE(finish(*modified).empty());
}

TEST_F(EditorLinkProcess, SilentEditorDelaysTheJobOnlyUpToTheLimit) {
  // --save-after -1 never answers, so the job returns false after about 300 ms. The editor has
  // received one request on its top window, since the title matches the save mode by its asterisk.
  state.AnswerLimit = std::chrono::milliseconds(300);  // the rule, not the product's wait
  auto editor = start({"--title", "*report.ws (Par 4)", "--save-after", "-1"});
  ASSERT_GT(editor->top(), 0);
  EXPECT_FALSE(sync_in_job_thread());
  EXPECT_EQ(finish(*editor), (std::vector<std::string>{"top 7777 2 0"}));
}

// The times the calling thread has given up the processor of its own accord (slept or waited).
long VoluntarySwitches() {
  // Reads the per-thread status file, so the count belongs to the calling thread; the result is -1
  // when the file or line is absent. The label "voluntary_ctxt_switches:" is 24 characters long,
  // and stol skips the blanks after it.
  std::ifstream status("/proc/thread-self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  return -1;
}

// A job thread waiting for the editor's answer (the save, or the release of the formatted
// file) sleeps until the answer wakes it: while the editor takes two seconds it is not woken
// over and over to look.
TEST_F(EditorLinkProcess, AJobWaitingForTheEditorSleepsUntilTheAnswer) {
  // The second case names the formatted file, so it is written before either case runs.
  corvina_test::WriteFile(work.Path() / "report.fmt", "old");
  struct Case {
    std::vector<std::string> editor;
    std::function<bool()> wait;  // on the job thread
  };
  // Each editor answers only after 2000 ms. The second wait clears the release flag, asks the
  // window to close, and then sleeps on the flag with kEditorAnswerLimit.
  const Case cases[] = {
      {{"--title", "*REPORT.WS - DUNMOOR", "--child", "1", "--save-after", "2000"},
       [this] { return SyncEditorFile(link(), "ws", receiver.Files); }},
      {{"--title", "REPORT.FMT - DUNMOOR", "--child", "1", "--close-after", "2000"}, [this] {
         state.EditorFileReleased = 0;
         return FindEditorWindow(link(), ChooseFileExtension(document, "taf,fmt", receiver.Files),
                                 kEditorClose) &&
                state.AwaitAnswer(state.EditorFileReleased, kEditorAnswerLimit);
       }}};
  for (const Case& c : cases) {
    auto editor = start(c.editor);
    ASSERT_GT(editor->child(), 0) << c.editor[1];
    // Counted on the job thread, around the wait alone. A thread woken every millisecond to look
    // would switch about 2000 times in two seconds; the bound of 10 allows only a few wakes.
    std::atomic<long> switches{-1};
    auto job = std::async(std::launch::async, [&] {
      const long before = VoluntarySwitches();
      const bool answered = c.wait();
      switches = VoluntarySwitches() - before;
      return answered;
    });
    // This thread serves our window, so the editor's answer can be handled and wake the job.
    serve_until(
        [&] { return job.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; });
    EXPECT_TRUE(job.get()) << c.editor[1];
    EXPECT_GE(switches.load(), 0) << c.editor[1];
    EXPECT_LE(switches.load(), 10) << c.editor[1];
    // Ends the editor before the next case starts; its log is not checked here.
    finish(*editor);
  }
}

TEST_F(EditorLinkProcess, FormattedFileIsReleasedBeforeItIsOverwritten) {
  corvina_test::WriteFile(work.Path() / "report.fmt", "old");
  auto editor = start({"--title", "REPORT.FMT - DUNMOOR", "--child", "1", "--close-after", "100"});
  ASSERT_GT(editor->child(), 0);
  // Cleared before the request, so only this editor's release can set it.
  state.EditorFileReleased = 0;
  ASSERT_TRUE(FindEditorWindow(link(), ChooseFileExtension(document, "taf,fmt", receiver.Files),
                               kEditorClose));
  // The release arrives as a message to our window, so the flag is set only while serve_until
  // serves it.
  ASSERT_TRUE(serve_until([&] { return state.EditorFileReleased.load() != 0; }));
  editor->wait();
  // The editor's log must show the close request to the child, then its own closed record.
  EXPECT_EQ(editor->received(), (std::vector<std::string>{"child 16 0 0", "closed"}));
}

struct JumpCase {
  std::int32_t paragraph, page, pendingCode, pendingValue;
  std::vector<std::string> received;
};

TEST_F(EditorLinkProcess, ShowAndJumpPostsWhatTheCallerAsked) {
  auto editor = start({"--title", "report.ws (Par 12)", "--child", "1"});
  ASSERT_GT(editor->child(), 0);
  // A paragraph and a page each give their own request. With neither set, nothing is sent, though
  // the window is still found.
  const JumpCase cases[] = {
      {12, 0, 0, 0, {"child 7777 1 12"}},
      {0, 3, 0, 0, {"child 7777 6 3"}},
      {0, 0, 0, 0, {}},
      // A pending command replaces the mode's own message.
      {12, 3, 30, 5, {"child 7777 30 5"}},
  };
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    // Our window is put in front before each case, so the z-order check shows whether the call
    // raised the editor. It does without a pending command, and stays behind ours with one.
    port.activate();
    state.JumpParagraph = c.paragraph;
    state.JumpPage = c.page;
    state.PendingEditorCode = c.pendingCode;
    state.PendingEditorValue = c.pendingValue;
    EXPECT_TRUE(FindEditorWindow(link(), document, kEditorShowAndJump));
    if (c.pendingCode == 0) {
      EXPECT_EQ(registry.z_order().front(), editor->top()) << c.paragraph << "/" << c.page;
    } else {
      EXPECT_EQ(registry.z_order().front(), port.handle());
    }
    // The log lines of all cases are gathered in order, since the editor's log is read only once
    // at the end.
    expected.insert(expected.end(), c.received.begin(), c.received.end());
  }
  state.PendingEditorCode = 0;
  EXPECT_EQ(finish(*editor), expected);
}

TEST_F(EditorLinkProcess, OwnWindowAndOtherFilesAreNotEditors) {
  // Our own window carries the document's title, yet it is not taken for the document's editor.
  // The other window names another file, so nothing is found and nothing is sent.
  port.set_title("report.ws - DUNMOOR");
  auto editor = start({"--title", "other.ws - DUNMOOR"});
  ASSERT_GT(editor->top(), 0);
  port.activate();
  EXPECT_FALSE(FindEditorWindow(link(), document, kEditorClose));
  EXPECT_TRUE(finish(*editor).empty());
}

TEST_F(EditorLinkProcess, StreamsArriveCutAt255AndInOrder) {
  auto editor = start({"--title", "report.ws - DUNMOOR"});
  ASSERT_GT(editor->top(), 0);
  std::string text;
  // 300 letters, a to z repeating. Only the first 255 are sent, one message each, followed by the
  // end code once, and no pending code is left behind.
  for (int i = 0; i < 300; ++i) text += static_cast<char>('a' + i % 26);
  EXPECT_TRUE(SendEditorString(link(), text, EL_TEXT3_CHAR, EL_TEXT3_END, receiver.Files, false));
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < 255; ++i)
    expected.push_back("top 7777 104 " + std::to_string(static_cast<int>(text[i])));
  expected.push_back("top 7777 105 0");
  EXPECT_EQ(finish(*editor), expected);
  EXPECT_EQ(state.PendingEditorCode.load(), 0);
}

// The expected log lines of a string sent one character per message.
std::vector<std::string> CharLines(const std::string& target, int code, const std::string& text) {
  // Each byte is cast to unsigned char, so values above 127 appear as 128 to 255 rather than as
  // negative numbers.
  std::vector<std::string> lines;
  for (const char c : text)
    lines.push_back(target + " 7777 " + std::to_string(code) + " " +
                    std::to_string(static_cast<unsigned char>(c)));
  return lines;
}

// The dialogs send on the GUI thread while a job thread asks another editor window to close:
// neither may take the other's message.
TEST_F(EditorLinkProcess, AStreamAndAnotherThreadsRequestsKeepTheirOwnMessages) {
  auto source = start({"--title", "REPORT.WS - DUNMOOR"});
  auto formatted = start({"--title", "REPORT.FMT - DUNMOOR", "--close-after", "-1"});
  ASSERT_GT(formatted->top(), 0);
  std::atomic<bool> streaming{true};
  // The job thread asks the formatted window, which never closes, to close every 2 ms; each
  // successful call adds 1 to closes.
  auto job = std::async(std::launch::async, [&] {
    int closes = 0;
    while (streaming.load()) {
      closes += FindEditorWindow(link(), "report.fmt", kEditorClose);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return closes;
  });
  std::string text;
  for (int i = 0; i < 200; ++i) text.push_back(static_cast<char>('A' + i % 26));
  // While the job runs, this thread sends 200 characters to the source window. Each editor's log
  // must hold exactly its own messages: all 200 characters in order, and one close request per
  // successful call.
  EXPECT_TRUE(SendEditorString(link(), text, EL_TEXT_CHAR, -1, receiver.Files, false));
  streaming = false;
  const int closes = job.get();
  ASSERT_GT(closes, 0);
  std::vector<std::string> stream;
  for (const unsigned char c : text) stream.push_back("top 7777 100 " + std::to_string(c));
  EXPECT_EQ(finish(*source), stream);
  EXPECT_EQ(finish(*formatted), std::vector<std::string>(closes, "top 16 0 0"));
}

TEST_F(EditorLinkProcess, InsertionStreamsGoToTheChosenWindow) {
  corvina_test::WriteFile(work.Path() / "report.fmt", "formatted");
  auto source = start({"--title", "report.ws - DUNMOOR"});
  auto formatted = start({"--title", "report.fmt - DUNMOOR", "--child", "1"});
  ASSERT_GT(source->top(), 0);
  ASSERT_GT(formatted->child(), 0);
  int reports = 0;
  // The first field picks the target: false means the source window's top, and true the formatted
  // window's child. The callback counts reports of a missing editor.
  const EditorInsertion toSource{false, [&] { ++reports; }};
  const EditorInsertion toFormatted{true, [&] { ++reports; }};
  EXPECT_TRUE(InsertTextIntoEditor(link(), ".PL", "66", 1, receiver.Files, toSource));
  SendHeaderTextToEditor(link(), ".1", "Title", receiver.Files, toFormatted);
  SendMarkedTextToEditor(link(), "text", receiver.Files, toFormatted);
  EXPECT_TRUE(InsertTextIntoEditor(link(), ".PA", "", 0, receiver.Files, toFormatted));

  // Traced from the calls. An insertion sends a start code whose value is its fourth argument,
  // then the command, a blank and the parameter, one character each, with no blank when the
  // parameter is empty. A header sends its command, a separate code, then a blank and the title.
  // Marked text ends with the end code.
  std::vector<std::string> expectedSource = {"top 7777 101 1"};
  for (const auto& line : CharLines("top", 100, ".PL 66")) expectedSource.push_back(line);
  std::vector<std::string> expectedFormatted = CharLines("child", 102, ".1");
  expectedFormatted.push_back("child 7777 103 0");
  for (const auto& line : CharLines("child", 100, " Title")) expectedFormatted.push_back(line);
  for (const auto& line : CharLines("child", 104, "text")) expectedFormatted.push_back(line);
  expectedFormatted.push_back("child 7777 105 0");
  expectedFormatted.push_back("child 7777 101 0");
  for (const auto& line : CharLines("child", 100, ".PA")) expectedFormatted.push_back(line);
  EXPECT_EQ(finish(*source), expectedSource);
  EXPECT_EQ(finish(*formatted), expectedFormatted);
  // Both windows were found, so no report was made.
  EXPECT_EQ(reports, 0);
}

TEST_F(EditorLinkProcess, InsertionWithoutEditorIsReportedAndDropped) {
  int reports = 0;
  const EditorInsertion where{false, [&] { ++reports; }};
  // With no editor running, each call reports once; the header call reports too, though it returns
  // nothing.
  EXPECT_FALSE(InsertTextIntoEditor(link(), ".PL", "66", 0, receiver.Files, where));
  EXPECT_EQ(reports, 1);
  SendHeaderTextToEditor(link(), ".2", "x", receiver.Files, where);
  EXPECT_EQ(reports, 2);
  // An editor started now sees nothing of what was dropped before.
  auto late = start({"--title", "report.ws - DUNMOOR"});
  ASSERT_GT(late->top(), 0);
  // Nothing was queued, so an editor started later receives nothing.
  EXPECT_TRUE(finish(*late).empty());
}

// The editor posts these code:value pairs to our window; 114, 46, 119 and 115 are the characters
// of r.ws.
TEST_F(EditorLinkProcess, EditorCommandsReachTheMainWindow) {
  // "r.ws" by code 3, opened by code 4; hello answered to the window in lParam; jumps.
  auto editor = start(
      {"--title", "x - DUNMOOR", "--send", "3:114,3:46,3:119,3:115,4:0,9:7,11:50,12:65,1:0,0:0"});
  ASSERT_GT(editor->top(), 0);
  // Served until the release flag is set. The checks below then expect every other pair to have
  // been handled as well.
  ASSERT_TRUE(serve_until([&] { return state.EditorFileReleased.load() != 0; }));
  EXPECT_EQ(opened, (std::vector<std::string>{"r.ws"}));
  EXPECT_EQ(state.PreviewStartPage.load(), 7);
  EXPECT_EQ(state.PicturePercent.load(), 50);
  EXPECT_EQ(state.PictureTextWidth.load(), 65);
  EXPECT_EQ(state.EditorSaved.load(), 1);
  // Handled directly, with the editor's top window as lParam, the greeting is answered to that
  // window.
  HandleEditorLinkMessage(receiver, EL_HELLO, editor->top());
  EXPECT_EQ(finish(*editor), (std::vector<std::string>{"top 7777 10 0"}));
}

TEST_F(EditorLinkProcess, JumpsOnlyIntoTheCurrentDocument) {
  corvina_test::WriteFile(work.Path() / "report.fmt", "formatted");
  const auto send_name = [&](const std::string& name) {
    // Each character is added to the document-name buffer. Each jump uses the name gathered so far
    // and clears it, which the empty buffer at the end confirms.
    for (const char c : name) HandleEditorLinkMessage(receiver, EL_DOC_NAME_CHAR, c);
  };
  send_name("C:\\X\\REPORT.WS");
  HandleEditorLinkMessage(receiver, EL_JUMP_TO_SOURCE, 12);
  send_name("report.fmt");
  HandleEditorLinkMessage(receiver, EL_JUMP_TO_FORMATTED, 3);
  send_name("reporter.ws");
  HandleEditorLinkMessage(receiver, EL_JUMP_TO_SOURCE, 1);
  settings.DoubleClickSwitchesFiles = 0;
  send_name("report.ws");
  HandleEditorLinkMessage(receiver, EL_JUMP_TO_SOURCE, 1);
  // A name in another folder and in upper case still matches the document, which opens at
  // paragraph 12. report.fmt opens the formatted file at 3, and another name beeps. With
  // DoubleClickSwitchesFiles off, even the document's own name beeps.
  EXPECT_EQ(opened,
            (std::vector<std::string>{
                document + " @12", (work.Path() / "report.fmt").string() + " @3", "beep", "beep"}));
  EXPECT_TRUE(receiver.Buffers.DocumentNameBuffer.empty());
}

TEST_F(EditorLinkProcess, OverlongNamesAreCutWithOneWarning) {
  // 100000 characters leave 255 in the buffer and give exactly one warning.
  for (int i = 0; i < 100000; ++i) HandleEditorLinkMessage(receiver, EL_COMMAND_CHAR, 'x');
  std::string shown;
  receiver.Actions.ShowDotCommands = [&](std::uint8_t, const std::string& c) { shown = c; };
  HandleEditorLinkMessage(receiver, EL_SHOW_DOT_COMMANDS, 1);
  EXPECT_EQ(shown, std::string(255, 'x'));
  EXPECT_EQ(warnings,
            (std::vector<std::string>{
                "Text from the editor is longer than 255 characters: the rest is dropped."}));
  // After a clear, the next command starts empty and shows only the dot.
  HandleEditorLinkMessage(receiver, EL_COMMAND_CLEAR, 0);
  HandleEditorLinkMessage(receiver, EL_COMMAND_CHAR, '.');
  HandleEditorLinkMessage(receiver, EL_SHOW_DOT_COMMANDS, 1);
  EXPECT_EQ(shown, ".");
}

TEST_F(EditorLinkProcess, NamedFilesDropOneBlankAndReportMissingOnes) {
  std::vector<std::string> located;
  // Returns true only for pic.bmp, so gone.txt is reported missing.
  receiver.Actions.LocateFile = [&](std::string& name) {
    located.push_back(name);
    return name == "pic.bmp";
  };
  std::vector<std::string> graphics;
  receiver.Actions.ShowGraphics = [&](bool named, std::uint8_t selector, const std::string& n) {
    graphics.push_back(std::to_string(named) + std::to_string(selector) + ":" + n);
  };
  const auto fill = [&](std::int32_t clear, std::int32_t add, const std::string& text) {
    HandleEditorLinkMessage(receiver, clear, 0);
    for (const char c : text) HandleEditorLinkMessage(receiver, add, c);
  };
  // Each name arrives with leading blanks, and only one is dropped. So "  gone.txt" is looked up
  // as " gone.txt", and its warning shows two blanks. An empty name is not looked up at all.
  fill(EL_FILE_NAME_CLEAR, EL_FILE_NAME_CHAR, " pic.bmp");
  HandleEditorLinkMessage(receiver, EL_OPEN_FILE_IN_EDITOR, 0);
  fill(EL_FILE_NAME_CLEAR, EL_FILE_NAME_CHAR, "  gone.txt");
  HandleEditorLinkMessage(receiver, EL_OPEN_FILE_IN_EDITOR, 0);
  fill(EL_FILE_NAME_CLEAR, EL_FILE_NAME_CHAR, "");
  HandleEditorLinkMessage(receiver, EL_OPEN_FILE_IN_EDITOR, 0);
  fill(EL_GRAPHIC_NAME_CLEAR, EL_GRAPHIC_NAME_CHAR, " a.gif");
  // The graphic name also loses one blank, so a name of one blank arrives empty.
  HandleEditorLinkMessage(receiver, EL_LOAD_GRAPHIC_FILE, 0x102);
  fill(EL_GRAPHIC_NAME_CLEAR, EL_GRAPHIC_NAME_CHAR, " ");
  HandleEditorLinkMessage(receiver, EL_LOAD_GRAPHIC_FILE, 1);
  receiver.Actions.TemplateRightMargin = [] { return 65; };
  // The clipboard graphic takes its text width from the template's right margin, 65 here.
  HandleEditorLinkMessage(receiver, EL_LOAD_CLIPBOARD_GRAPHIC, 0);
  // Codes without a meaning change nothing.
  for (const std::int32_t code : {6, 14, 33, 63, 198, 200, -1})
    HandleEditorLinkMessage(receiver, code, 1);
  EXPECT_EQ(located, (std::vector<std::string>{"pic.bmp", " gone.txt"}));
  EXPECT_EQ(opened, (std::vector<std::string>{"pic.bmp @0"}));
  EXPECT_EQ(warnings, (std::vector<std::string>{"File  gone.txt not found."}));
  EXPECT_EQ(graphics, (std::vector<std::string>{"12:a.gif", "00:"}));
  EXPECT_EQ(state.PictureTextWidth.load(), 65);
}

}  // namespace
}  // namespace tavrel
