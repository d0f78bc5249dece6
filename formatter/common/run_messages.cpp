/*
 * Collects a formatting run's messages and stop state, and tracks the page positions of both
 * output streams. RunMessages builds each line from the pending prefix, the paragraph number and
 * the text, and sends it to the message list. It posts MN_SHOW_MESSAGES once per cleared list,
 * counts errors, and interrupts the run one error past kMaxErrorsBeforeStop. The output checks
 * turn a failed open or write into an error followed by an interruption. The page functions load
 * LayoutValues from the settings, derive the page limit, and advance a stream line by line,
 * polling the stop flags after every line.
 */
#include "formatter/common/run_messages.h"

#include "formatter/common/message_boxes.h"
#include "formatter/common/notifications.h"
#include "formatter/common/settings_record.h"

namespace tavrel {

RunMessages::RunMessages(const TSettingsRecord* settings, MessageList* list, MessageBoxes* boxes,
                         MainNotifier* notifier) {
  Bind(settings, list, boxes, notifier);
}

void RunMessages::Bind(const TSettingsRecord* settings, MessageList* list, MessageBoxes* boxes,
                       MainNotifier* notifier) {
  settings_ = settings;
  list_ = list;
  boxes_ = boxes;
  notifier_ = notifier;
}

// Without settings the language is 0, so every text shows in English.
std::uint8_t RunMessages::Language() const { return settings_ ? settings_->Language : 0; }

std::string RunMessages::Text(MessageId id, MessageArgs args) const {
  return MessageText(Language(), id, args);
}

std::string RunMessages::Show(const MessageTexts& texts) const {
  return ShowMessage(Language(), texts);
}

// Resetting MessageListEmpty to 1 makes the next AddLine post MN_SHOW_MESSAGES again.
void RunMessages::ClearMessageList() {
  if (list_) list_->Clear();
  MessagePrefix.clear();
  MessageListEmpty = 1;
}

void RunMessages::AddMessagePrefix(std::string_view text) { MessagePrefix += text; }

void RunMessages::ShowMessageListOnce() {
  if (!MessageListEmpty) return;
  MessageListEmpty = 0;
  if (notifier_) notifier_->Post(MN_SHOW_MESSAGES, 0);
}

// The prefix belongs to this one line and is cleared afterwards. With ParagraphNumber 12 the line
// reads "ERROR " plus the abbreviation, "12: ", the prefix and the text; with 0 there is no
// location.
void RunMessages::AddLine(std::string_view kind, std::string_view text) {
  ShowMessageListOnce();
  const std::string full = MessagePrefix + std::string(text);
  std::string location;
  if (ParagraphNumber != 0)
    location = " " + Text(MessageId::kParagraphAbbreviation) + std::to_string(ParagraphNumber);
  if (list_) list_->AddLine(std::string(kind) + location + ": " + full, ParagraphNumber);
  MessagePrefix.clear();
}

void RunMessages::ReportFormatError(std::string_view text) {
  AddLine("ERROR", text);
  ++ErrorCount;
  // Only the 51st error stops the run; errors reported while it winds down are listed, but the
  // box is not shown again.
  if (ErrorCount == kMaxErrorsBeforeStop + 1) {
    if (boxes_) boxes_->ShowMessageBox(Text(MessageId::kTooManyErrors), kBoxError);
    InterruptFormatJob();
  }
}

void RunMessages::ReportFormatInfo(std::string_view text) { AddLine("INFO", text); }

void RunMessages::RequestStopFormatting() {
  if (notifier_) notifier_->Send(MN_STOP_FORMATTING, 0);
}

// The backup box appears only when BackupKept is set. AbortRequested makes the next PollStop
// return true, and OnInterrupted runs last.
void RunMessages::InterruptFormatJob() {
  if (BackupKept && boxes_)
    boxes_->ShowMessageBox(MessageSource(Language(), MessageId::kOldFileKeptAsBackup),
                           kBoxInformation);
  ReportFormatInfo(Text(MessageId::kFormatJobInterrupted));
  AbortRequested = 1;
  if (OnInterrupted) OnInterrupted();
}

bool RunMessages::CheckOutputOpened(int code, const std::string& name, bool failed, int errorCode,
                                    std::string_view why) {
  (void)code;  // which kind of file it was; the message names the file itself
  if (!failed) return true;
  const std::string named = why.empty() ? name : name + ": " + std::string(why);
  ReportFormatError(Text(MessageId::kErrorOpeningOutputFile, {std::to_string(errorCode), named}));
  InterruptFormatJob();
  return false;
}

// A full disk or quota gets its own message naming the file instead of the opening error. Any
// other cause except none is treated as a failed open.
bool RunMessages::CheckOutputMade(int code, const std::string& name, platform::FileError cause,
                                  int errorCode, std::string_view why) {
  if (const auto full = FullDiskText(Language(), cause, name)) {
    ReportFormatError(*full);
    InterruptFormatJob();
    return false;
  }
  return CheckOutputOpened(code, name, cause != platform::FileError::none, errorCode, why);
}

bool RunMessages::CheckOutputWritten(int code, const std::string& name,
                                     platform::FileError written) {
  // The FileError's own value serves as the error code shown in the message.
  return CheckOutputMade(code, name, written, static_cast<int>(written));
}

// RunStop latches once a stop is seen; nothing here clears it.
bool RunMessages::PollStop() {
  const bool stop = UserStop != 0 || AbortRequested != 0;
  if (stop) RunStop = 1;
  return stop;
}

void LoadLayoutFromSettings(const TSettingsRecord& settings, std::int32_t columnUnit,
                            std::int32_t zoneUnit, LayoutValues& layout) {
  const TPageTemplate& t = CurrentPageTemplate(settings);
  layout.Gutter = settings.DefaultGU;
  layout.MinUnhyphenated = settings.DefaultHN;
  // Right margin plus gutter in column units: RM 65, gutter 5 and unit 12 give 840.
  layout.LineWidth = (t.RM + layout.Gutter) * columnUnit;
  layout.PageLength = t.PL;
  layout.TopMargin = t.MT;
  layout.BottomMargin = t.MB;
  // RM 30 gives a zone of 25 units; any RM of 36 or more gives 30.
  layout.HyphenationZone = (t.RM < 36 ? t.RM - 5 : 30) * zoneUnit;
  // A tab step below 10 is scaled by ten, so 5 becomes 50.
  layout.TabStep = settings.DefaultTS < 10 ? settings.DefaultTS * 10 : settings.DefaultTS;
  layout.HyphenationMode = settings.HyphenationMode;
  layout.DefaultHyphenationMode = settings.HyphenationMode;
  ComputePageLimit(layout);
}

void ComputePageLimit(LayoutValues& layout) {
  // Length 66 with margins 3 and 8 gives (66-3-8)*8 = 440.
  layout.PageLimit = (layout.PageLength - layout.TopMargin - layout.BottomMargin) * 8;
}

void ResetPageState(PageState& pages, const LayoutValues& layout) {
  for (StreamPages& s : pages.Streams) s = StreamPages{};
  pages.PageLimit = layout.PageLimit;
  pages.NextPageLimit.reset();
}

bool IsPageFull(const PageState& pages, OutputStream stream, std::int32_t position) {
  (void)stream;
  return position >= pages.PageLimit;
}

void StartNewPage(PageState& pages, OutputStream stream) {
  StreamPages& s = pages.Streams[stream];
  // A pending limit takes effect only when the text stream starts a page; a notes page keeps the
  // current limit.
  if (stream != OutputStream::kNotes && pages.NextPageLimit) {
    pages.PageLimit = *pages.NextPageLimit;
    pages.NextPageLimit.reset();
  }
  // The page opens with its first line's height already counted and one line on it.
  s.PagePosition = s.LineHeights[0];
  ++s.PageCount;
  ++s.PagesStarted;
  s.LinesOnPage = 1;
  s.HasLine = false;  // told to the lamp with its first line
}

bool AdvanceLine(PageState& pages, OutputStream stream, int heightIndex, RunMessages& messages) {
  StreamPages& s = pages.Streams[stream];
  // The line before the advance stands on the current page.
  if (!s.HasLine) {
    s.HasLine = true;
    if (stream != OutputStream::kNotes && messages.Notifier())
      messages.Notifier()->Send(messages.IndexScanRun ? MN_INDEX_SCAN_PAGE : MN_FORMAT_PAGE,
                                s.PageCount);
  }
  // On a full page the line is not added to the old page; it becomes the new page's first line. A
  // height index outside 0..2 falls back to 0.
  if (IsPageFull(pages, stream, s.PagePosition)) {
    StartNewPage(pages, stream);
  } else {
    s.PagePosition += s.LineHeights[heightIndex >= 0 && heightIndex < 3 ? heightIndex : 0];
    ++s.LinesOnPage;
  }
  return messages.PollStop();
}

std::int32_t FormattedPageCount(const PageState& pages) {
  const StreamPages& s = pages.Streams[OutputStream::kText];
  // A last page holding only its opening line, with no line left open, is not counted: 5 pages
  // started gives 4.
  const bool lastPageEmpty = s.LinesOnPage <= 1 && !s.LastLineOpen;
  return lastPageEmpty ? s.PagesStarted - 1 : s.PagesStarted;
}

std::int32_t LastPageNumber(const PageState& pages) {
  const StreamPages& s = pages.Streams[OutputStream::kText];
  // The same empty last page is subtracted from PageCount.
  return s.PageCount - (s.PagesStarted - FormattedPageCount(pages));
}

std::int32_t NoteMarkWidth(const TSettingsRecord& settings) {
  const std::string mark = settings.NoteLinkInNoteArea.Str();
  std::int32_t width = static_cast<std::int32_t>(mark.size());
  // Each '^' subtracts 2 from the length, so "x^1" has width 1.
  for (char c : mark)
    if (c == '^') width -= 2;
  return width;
}

}  // namespace tavrel
