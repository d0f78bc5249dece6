#pragma once
// Messages of a formatting run (error and information lines with the paragraph, the stop after
// 50 errors, the interruption), the layout each file starts from, and the page accounting of the
// two output streams (0 notes, 1 text).

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "formatter/common/messages.h"
#include "formatter/common/output_streams.h"
#include "platform/files.h"

namespace tavrel {

struct TSettingsRecord;
class MessageList;
class MessageBoxes;
class MainNotifier;

inline constexpr int kMaxErrorsBeforeStop = 50;

// Default-constructed inside the run's state and bound to the run's settings and outlets before
// use; an unbound outlet drops what goes to it.
class RunMessages {
 public:
  RunMessages() = default;
  RunMessages(const TSettingsRecord* settings, MessageList* list, MessageBoxes* boxes,
              MainNotifier* notifier);
  RunMessages(const TSettingsRecord& settings, MessageList& list, MessageBoxes& boxes,
              MainNotifier& notifier)
      : RunMessages(&settings, &list, &boxes, &notifier) {}
  void Bind(const TSettingsRecord* settings, MessageList* list, MessageBoxes* boxes,
            MainNotifier* notifier);

  // The catalogue's text in the run's language (English while unbound).
  std::string Text(MessageId id, MessageArgs args = {}) const;
  std::string Show(const MessageTexts& texts) const;

  void ClearMessageList();
  void AddMessagePrefix(std::string_view text);
  void ShowMessageListOnce();
  // "ERROR[ Par n]: " + prefix + text; counted; the 51st interrupts the run.
  void ReportFormatError(std::string_view text);
  // The same line with "INFO"; not counted.
  void ReportFormatInfo(std::string_view text);
  // Sends code 100 (the main window stops the run) and waits for it.
  void RequestStopFormatting();
  void InterruptFormatJob();
  // When failed: the error line with errorCode and name (and the system's words for why, when
  // given), then the interruption. Returns !failed.
  bool CheckOutputOpened(int code, const std::string& name, bool failed, int errorCode,
                         std::string_view why = {});
  // The same for a file that could not be made or written for `cause` (errorCode the number
  // shown otherwise): a full disk is said as such. Returns cause == none.
  bool CheckOutputMade(int code, const std::string& name, platform::FileError cause, int errorCode,
                       std::string_view why = {});
  // The same for a file written whole: a full disk is said as such. Returns written == none.
  bool CheckOutputWritten(int code, const std::string& name, platform::FileError written);
  // Stop := user stop or abort; sets RunStop when so.
  bool PollStop();

  std::uint8_t Language() const;
  MessageBoxes* Boxes() { return boxes_; }
  MainNotifier* Notifier() { return notifier_; }

  std::string MessagePrefix;
  std::uint8_t MessageListEmpty = 1;
  std::int32_t ParagraphNumber = 0;
  std::int32_t ErrorCount = 0;
  std::uint8_t BackupKept = 0;
  std::uint8_t IndexScanRun = 0;
  std::atomic<std::uint8_t> AbortRequested{0};
  std::atomic<std::uint8_t> RunStop{0};
  std::atomic<std::uint8_t> UserStop{0};  // written by the main thread's stop button
  // The end-of-run step of learned hyphenations, run by the interruption.
  std::function<void()> OnInterrupted;

 private:
  void AddLine(std::string_view kind, std::string_view text);

  const TSettingsRecord* settings_ = nullptr;
  MessageList* list_ = nullptr;
  MessageBoxes* boxes_ = nullptr;
  MainNotifier* notifier_ = nullptr;
};

// Layout values each file of a run starts from.
struct LayoutValues {
  std::int32_t PageLength = 0;  // lines
  std::int32_t TopMargin = 0;
  std::int32_t BottomMargin = 0;
  std::int32_t Gutter = 0;     // columns
  std::int32_t LineWidth = 0;  // (RM + gutter) x column unit
  std::int32_t HyphenationZone = 0;
  std::int32_t TabStep = 0;  // percent
  std::uint8_t HyphenationMode = 0;
  std::uint8_t DefaultHyphenationMode = 0;
  std::uint8_t MinUnhyphenated = 0;  // .HN
  std::int32_t PageLimit = 0;        // 1/48 inch
};

// The current page template; index beyond 9 falls back to template 0.
void LoadLayoutFromSettings(const TSettingsRecord& settings, std::int32_t columnUnit,
                            std::int32_t zoneUnit, LayoutValues& layout);
void ComputePageLimit(LayoutValues& layout);

struct StreamPages {
  std::int32_t PageCount = 1;     // the page number: .PN sets it
  std::int32_t PagesStarted = 1;  // pages of the stream, whatever their numbers
  std::int32_t PagePosition = 8;
  std::int32_t LinesOnPage = 1;
  std::uint8_t LineHeights[3] = {8, 8, 8};  // slots of .HH, .EH, .SH
  // The text ends in a line with no line end: it stands on the page in progress.
  bool LastLineOpen = false;
  // A line stands on the current page. A page is started as the one before fills, before
  // anything is known to come: the lamp is told of it with its first line.
  bool HasLine = true;
};

struct PageState {
  PerStream<StreamPages> Streams;
  std::int32_t PageLimit = 0;
  // A top margin given inside a page: the limit of the text pages after it. The page in
  // progress keeps the top it began with, so its lines stay where they were placed.
  std::optional<std::int32_t> NextPageLimit;
};

// Both streams back to their first page; the limit from the layout.
void ResetPageState(PageState& pages, const LayoutValues& layout);
bool IsPageFull(const PageState& pages, OutputStream stream, std::int32_t position);
// The text stream sends code 28 (index scan) or 29 with the new page count; the notes nothing.
void StartNewPage(PageState& pages, OutputStream stream);
// New page when full, else advance by the slot's height; returns true when the run must stop.
bool AdvanceLine(PageState& pages, OutputStream stream, int heightIndex, RunMessages& messages);

// The pages of the formatted text, whatever their numbers, as the printer prints them: a page
// that no line reaches is none (a file without a line has none).
std::int32_t FormattedPageCount(const PageState& pages);
// The number of the text's last page that holds a line (.PN may have set the numbers).
std::int32_t LastPageNumber(const PageState& pages);

// The width of the note mark in the note area: its length less 2 for each "^".
std::int32_t NoteMarkWidth(const TSettingsRecord& settings);

}  // namespace tavrel
