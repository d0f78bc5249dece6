/*
 * Checks RunMessages, which turns format errors and notes into list lines headed by their kind and
 * paragraph in the settings' language, counts the errors, posts a show-messages request once per
 * cleared list and interrupts the run after the fiftieth error. It works on the settings, list,
 * boxes and notifier it is built with, so each test reads their recordings after a call. The page
 * functions are tested alongside it. ComputePageLimit and ResetPageState prepare a PageState, and
 * StartNewPage and AdvanceLine then move each stream through its pages, with AdvanceLine reporting
 * page numbers through the notifier and seeing the user's stop. LoadLayoutFromSettings fills
 * layout values from the current page template.
 */
#include <gtest/gtest.h>

#include <string>

#include "formatter/common/message_boxes.h"
#include "formatter/common/notifications.h"
#include "formatter/common/run_messages.h"
#include "formatter/common/settings_record.h"

namespace tavrel {
namespace {

// The settings, list, boxes and notifier are declared before messages because members are built in
// declaration order, and messages is given them when it is built.
struct RunMessagesFixture : ::testing::Test {
  TSettingsRecord settings{};
  RecordingMessageList list;
  RecordingMessageBoxes boxes;
  RecordingNotifier notifier;
  RunMessages messages{settings, list, boxes, notifier};

  // Keeps only each recorded line's text, dropping its paragraph, for comparisons of the whole
  // list.
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& l : list.Lines()) out.push_back(l.Text);
    return out;
  }
};

TEST_F(RunMessagesFixture, LinesCarryKindAndParagraphInTheLanguage) {
  struct Case {
    int language;
    int paragraph;
    bool error;
    std::string line;
  };
  // The kind word comes first. The paragraph follows, as "Par" in English or "Abs" in German, only
  // when it is not 0, then ": " and the text.
  const Case cases[] = {
      {0, 0, true, "ERROR: text"},
      {1, 12, true, "ERROR Abs 12: text"},
      {0, 12, true, "ERROR Par 12: text"},
      {0, 3, false, "INFO Par 3: text"},
  };
  for (const Case& c : cases) {
    settings.Language = static_cast<std::uint8_t>(c.language);
    messages.ParagraphNumber = c.paragraph;
    messages.ClearMessageList();
    if (c.error)
      messages.ReportFormatError("text");
    else
      messages.ReportFormatInfo("text");
    ASSERT_EQ(list.Lines().size(), 1u);
    EXPECT_EQ(list.Lines()[0].Text, c.line);
    EXPECT_EQ(list.Lines()[0].Paragraph, c.paragraph);
  }
  // ClearMessageList empties the list between cases but leaves ErrorCount, so the three error
  // cases add up to 3.
  EXPECT_EQ(messages.ErrorCount, 3);
}

TEST_F(RunMessagesFixture, MessageListIsShownOnceAndPrefixIsUsedOnce) {
  messages.ClearMessageList();
  // The prefix goes before the next reported text only, so "two" comes without it.
  messages.AddMessagePrefix("In file x: ");
  messages.ReportFormatError("one");
  messages.ReportFormatInfo("two");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"ERROR: In file x: one", "INFO: two"}));
  // The show request is posted, not sent, and only for the first line after a clear; clearing
  // again lets "three" post a second one.
  const auto shows = notifier.WithCode(MN_SHOW_MESSAGES);
  ASSERT_EQ(shows.size(), 1u);
  EXPECT_FALSE(shows[0].Sent);  // posted
  messages.ClearMessageList();
  messages.ReportFormatInfo("three");
  EXPECT_EQ(notifier.WithCode(MN_SHOW_MESSAGES).size(), 2u);
}

TEST_F(RunMessagesFixture, TheFiftyFirstErrorStopsTheRunOnce) {
  messages.ClearMessageList();
  // Exactly 50 errors pass without a box or an abort request; the limit is crossed by the 51st.
  for (int i = 0; i < 50; ++i) messages.ReportFormatError("e");
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(messages.AbortRequested, 0);
  messages.ReportFormatError("e51");
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].Text, "More than 50 error messages! Formatting interrupted.");
  EXPECT_EQ(messages.AbortRequested, 1);
  const auto texts = Texts();
  // The list holds the 51 errors plus the interruption line the abort adds after "e51".
  ASSERT_EQ(texts.size(), 52u);
  EXPECT_EQ(texts[50], "ERROR: e51");
  EXPECT_EQ(texts[51], "INFO: Format job interrupted!");
  // Errors while the run winds down are listed without a further box.
  messages.ReportFormatError("e52");
  EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST_F(RunMessagesFixture, InterruptionAnnouncesTheBackupAndRunsTheEndStep) {
  int endSteps = 0;
  // OnInterrupted is the end step, run once per interruption. BackupKept 1 makes the interruption
  // announce the .$$$ backup in an information box.
  messages.OnInterrupted = [&] { ++endSteps; };
  messages.BackupKept = 1;
  messages.InterruptFormatJob();
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].Text, "The old file is still there with the extension .$$$");
  EXPECT_EQ(boxes.Boxes()[0].Kind, kBoxInformation);
  EXPECT_EQ(endSteps, 1);
  EXPECT_EQ(messages.AbortRequested, 1);
  // In the program's language.
  settings.Language = kLanguageGerman;
  messages.InterruptFormatJob();
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_EQ(boxes.Boxes()[1].Text,
            "Die alte Datei ist noch vorhanden und hat die Erweiterung .$$$");
}

TEST_F(RunMessagesFixture, FailedOpenIsReportedWithItsCode) {
  // With the third argument false the call returns true and lists nothing. With it true and code
  // 3, the call returns false and lists the open error, with the code in parentheses, then the
  // interruption line, in German because Language is 1.
  EXPECT_TRUE(messages.CheckOutputOpened(2, "/x/a.fun", false, 0));
  EXPECT_TRUE(list.Lines().empty());
  settings.Language = 1;
  EXPECT_FALSE(messages.CheckOutputOpened(2, "/x/a.fun", true, 3));
  const auto texts = Texts();
  ASSERT_EQ(texts.size(), 2u);
  // Split after "\xD6" because a following "f" would join the hex escape.
  EXPECT_EQ(texts[0],
            "ERROR: Fehler beim \xD6"
            "ffnen der Datei (3) /x/a.fun .");
  EXPECT_EQ(texts[1], "INFO: Formatierung wurde abgebrochen!");
}

TEST_F(RunMessagesFixture, StopRequestIsSent) {
  messages.RequestStopFormatting();
  const auto e = notifier.Entries();
  ASSERT_EQ(e.size(), 1u);
  // The stop request is sent rather than posted, with a value of 0.
  EXPECT_EQ(e[0], (RecordingNotifier::Entry{true, MN_STOP_FORMATTING, 0}));
}

// A new page reports its number as its first line is placed, on the text stream only: a page
// started after the last line is never reported.
TEST_F(RunMessagesFixture, NewPagesReportTheirNumberOnTheTextStreamOnly) {
  LayoutValues layout;
  layout.PageLength = 66;
  layout.TopMargin = 3;
  layout.BottomMargin = 8;
  // The limit is (PageLength - TopMargin - BottomMargin) times 8: (66 - 3 - 8) * 8 = 440.
  ComputePageLimit(layout);
  EXPECT_EQ(layout.PageLimit, 440);
  PageState pages;
  // StartNewPage alone reports nothing; the first AdvanceLine on the new page sends its number,
  // here 2 as MN_FORMAT_PAGE.
  ResetPageState(pages, layout);
  StartNewPage(pages, OutputStream::kText);
  EXPECT_TRUE(notifier.Entries().empty());
  AdvanceLine(pages, OutputStream::kText, 0, messages);
  // The notes stream counts its own pages, 2 by the end, but never notifies.
  StartNewPage(pages, OutputStream::kNotes);
  AdvanceLine(pages, OutputStream::kNotes, 0, messages);
  // With IndexScanRun set, the text stream's page 3 is reported as MN_INDEX_SCAN_PAGE instead.
  messages.IndexScanRun = 1;
  StartNewPage(pages, OutputStream::kText);
  AdvanceLine(pages, OutputStream::kText, 0, messages);
  StartNewPage(pages, OutputStream::kText);  // no line follows
  // The page started last holds no line, so FormattedPageCount stays at 3 and only two
  // notifications exist.
  EXPECT_EQ(FormattedPageCount(pages), 3);
  const auto e = notifier.Entries();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0], (RecordingNotifier::Entry{true, MN_FORMAT_PAGE, 2}));
  EXPECT_EQ(e[1], (RecordingNotifier::Entry{true, MN_INDEX_SCAN_PAGE, 3}));
  EXPECT_EQ(pages.Streams[OutputStream::kNotes].PageCount, 2);
}

TEST_F(RunMessagesFixture, LineAdvanceFillsThePageAndSeesTheStop) {
  LayoutValues layout;
  layout.PageLength = 4;  // page limit 32: four lines of 8
  ComputePageLimit(layout);
  PageState pages;
  ResetPageState(pages, layout);
  // Line height index 1 is set to 12; index 0 keeps a height of 8.
  pages.Streams[OutputStream::kText].LineHeights[1] = 12;
  // After the reset the first line sits at 8, so the advances reach 16, 28 and 36. The line that
  // ends past the limit of 32 still stays on the page.
  EXPECT_FALSE(AdvanceLine(pages, OutputStream::kText, 0, messages));  // 16
  EXPECT_FALSE(AdvanceLine(pages, OutputStream::kText, 1, messages));  // 28
  EXPECT_FALSE(AdvanceLine(pages, OutputStream::kText, 0, messages));  // 36
  EXPECT_EQ(pages.Streams[OutputStream::kText].LinesOnPage, 4);
  // The next advance finds the page full, starts page 2 and places its line at 8 as the page's
  // first.
  EXPECT_FALSE(AdvanceLine(pages, OutputStream::kText, 0, messages));  // full: new page
  EXPECT_EQ(pages.Streams[OutputStream::kText].PageCount, 2);
  EXPECT_EQ(pages.Streams[OutputStream::kText].PagePosition, 8);
  EXPECT_EQ(pages.Streams[OutputStream::kText].LinesOnPage, 1);
  // The next advance sees UserStop, returns true and sets RunStop.
  messages.UserStop = 1;
  EXPECT_TRUE(AdvanceLine(pages, OutputStream::kText, 0, messages));
  EXPECT_EQ(messages.RunStop, 1);
}

TEST(LayoutTest, FileLayoutFromTheCurrentTemplate) {
  TSettingsRecord s{};
  DefaultSettings(s);
  s.DefaultGU = 2;
  s.DefaultTS = 6;
  // The layout follows the page template chosen by PageTemplateIndex, so changing template 1's RM
  // changes the loaded widths.
  s.PageTemplateIndex = 1;
  s.PageTemplates[1].RM = 20;
  LayoutValues layout;
  LoadLayoutFromSettings(s, 12, 12, layout);
  EXPECT_EQ(layout.LineWidth, 22 * 12);
  EXPECT_EQ(layout.HyphenationZone, 15 * 12);
  EXPECT_EQ(layout.TabStep, 60);
  EXPECT_EQ(layout.PageLimit, 440);
  EXPECT_EQ(layout.HyphenationMode, 3);
  // With RM raised to 60 and 10 passed instead of 12 as the third argument, the hyphenation zone
  // becomes 300.
  s.PageTemplates[1].RM = 60;
  LoadLayoutFromSettings(s, 12, 10, layout);
  EXPECT_EQ(layout.HyphenationZone, 300);
  // The default settings give a width of 5. The five-character "^T1^T" gives 1, so its "^T" pairs
  // add no width.
  EXPECT_EQ(NoteMarkWidth(s), 5);
  s.NoteLinkInNoteArea.Assign("^T1^T");
  EXPECT_EQ(NoteMarkWidth(s), 1);
}

}  // namespace
}  // namespace tavrel
