// The engine's outlets when Tavrel runs with its main window: the notification channel to
// the main window (posted and sent across threads), message boxes from any thread, and the
// message list window. With a console attached (no screen, or a caller that reads the
// console), boxes and lines go to the console instead of a dialog, written on the GUI thread
// so that the job thread and the window never write at once.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "formatter/common/message_boxes.h"
#include "formatter/common/notifications.h"
#include "formatter/console/console_outlets.h"
#include "formatter/console/job_control.h"
#include "platform/gui/window_messages.h"

class QWidget;

namespace tavrel {

class WindowNotifier final : public MainNotifier {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit WindowNotifier(
      platform::gui::MessagePort& port,
      Clock clock = [] { return std::chrono::steady_clock::now(); })
      : port_(port), clock_(std::move(clock)) {}
  void Send(std::int32_t code, std::int32_t value) override;
  void Post(std::int32_t code, std::int32_t value) override;
  void Flush() override;
  // The window's side of a preview page (code 9): the newest page posted since, and the next
  // one goes out again.
  std::int32_t TakePreviewPage(std::int32_t posted);

  // How often at most a job thread sends the window a new page count, or posts it a printed
  // page.
  static constexpr std::chrono::milliseconds kPageCountInterval{20};

 private:
  platform::gui::MessagePort& port_;
  Clock clock_;
  std::mutex mutex_;
  std::chrono::steady_clock::time_point lastPageCount_{};
  std::int32_t heldCode_ = 0;  // 0: no page count held back
  std::int32_t heldValue_ = 0;
  bool previewPagePosted_ = false;  // a code 9 waits in the window's queue
  std::int32_t previewPage_ = 0;    // the newest page for it
  std::chrono::steady_clock::time_point lastPrintPage_{};
  bool printPageHeld_ = false;  // a printed page (code 19) not yet posted
  std::int32_t printPage_ = 0;

  // Posts a printed page now, or keeps it as the newest held back within the interval.
  void PostPrintPage(std::int32_t page);
  // Posts the printed page held back, so that it reaches the window before what follows it.
  void ReleasePrintPage();
};

// The GUI thread as the job control reaches it.
class GuiMainThread final : public MainThread {
 public:
  void Run(const std::function<void()>& fn) override;
  void Wake() override;
  bool WaitServing(const std::function<bool()>& done, std::chrono::milliseconds limit) override;
  void Every(std::chrono::milliseconds period, std::function<bool()> step) override;
};

class WindowMessageBoxes final : public MessageBoxes {
 public:
  // console: when set, the boxes are written there and answered by its answerer.
  explicit WindowMessageBoxes(ConsoleMessageBoxes* console = nullptr) : console_(console) {}
  void ShowMessageBox(const std::string& text, int kind) override;
  BoxAnswer AskMessageBox(const std::string& text, int kind, BoxButtons buttons) override;
  QWidget* Parent = nullptr;

 private:
  ConsoleMessageBoxes* console_;
};

// The message list window, and a console that gets the same lines.
class TeeMessageList final : public MessageList {
 public:
  TeeMessageList(MessageList& window, ConsoleMessageList* console)
      : window_(window), console_(console) {}
  void Clear() override { window_.Clear(); }
  void AddLine(const std::string& line, std::int32_t paragraph) override;

 private:
  MessageList& window_;
  ConsoleMessageList* console_;
};

}  // namespace tavrel
