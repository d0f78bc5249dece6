#include "formatter/app/window_outlets.h"

#include <QCoreApplication>
#include <QTimer>

#include "platform/gui/message_boxes.h"
#include "platform/text.h"

namespace tavrel {

namespace {

namespace gui = platform::gui;

gui::BoxIcon IconOf(int kind) {
  switch (kind) {
    case kBoxWarning:
      return gui::BoxIcon::warning;
    case kBoxError:
      return gui::BoxIcon::error;
    case kBoxConfirmation:
      return gui::BoxIcon::question;
    default:
      return gui::BoxIcon::information;
  }
}

gui::BoxChoice ChoiceOf(BoxButtons buttons) {
  switch (buttons) {
    case BoxButtons::OkCancel:
      return gui::BoxChoice::ok_cancel;
    case BoxButtons::YesNo:
      return gui::BoxChoice::yes_no;
    case BoxButtons::YesNoCancel:
      return gui::BoxChoice::yes_no_cancel;
    case BoxButtons::Ok:
      break;
  }
  return gui::BoxChoice::ok;
}

gui::BoxRequest RequestOf(const std::string& text, int kind, BoxButtons buttons) {
  gui::BoxRequest r;
  r.title = "Tavrel";
  r.text = platform::code_page_to_utf8(text, platform::CodePage::cp1252);
  r.icon = IconOf(kind);
  r.choice = ChoiceOf(buttons);
  return r;
}

BoxAnswer AnswerOf(gui::BoxAnswer answer) {
  switch (answer) {
    case gui::BoxAnswer::ok:
      return BoxAnswer::kOk;
    case gui::BoxAnswer::cancel:
      return BoxAnswer::kCancel;
    case gui::BoxAnswer::yes:
      return BoxAnswer::kYes;
    case gui::BoxAnswer::no:
      break;
  }
  return BoxAnswer::kNo;
}

}  // namespace

// A run sends the window its page count as it starts each page, and the window only shows the
// count. A round trip to the window for every page cost a job more than formatting the page, so
// a job thread sends a count at most every kPageCountInterval and keeps the newest one back in
// between; the job sends that one with Flush at the end of its run. Counts are still sent, not
// posted: the window reads the run's file names while the job waits.
void WindowNotifier::Send(std::int32_t code, std::int32_t value) {
  const bool pageCount = code == MN_FORMAT_PAGE || code == MN_INDEX_SCAN_PAGE;
  if (!port_.on_window_thread()) ReleasePrintPage();
  if (pageCount && !port_.on_window_thread()) {
    const auto now = clock_();
    std::lock_guard<std::mutex> lock(mutex_);
    if (now - lastPageCount_ < kPageCountInterval) {
      heldCode_ = code;
      heldValue_ = value;
      return;
    }
    lastPageCount_ = now;
    heldCode_ = 0;
  }
  port_.send(WM_MAIN_NOTIFY, code, value);
}

// The preview counts its pages first and posts each one; a long file posted 100,000 codes that
// the window then served one by one long after the user had closed the preview. One code at a
// time waits in the queue, and the window takes the newest page when it serves it.
void WindowNotifier::Post(std::int32_t code, std::int32_t value) {
  if (!port_.on_window_thread()) {
    if (code == MN_PRINT_PAGE_DONE) {
      PostPrintPage(value);
      return;
    }
    ReleasePrintPage();
  }
  if (code == MN_PREVIEW_PAGE_DONE && !port_.on_window_thread()) {
    std::lock_guard<std::mutex> lock(mutex_);
    previewPage_ = value;
    if (previewPagePosted_) return;
    previewPagePosted_ = true;
  }
  if (port_.post(WM_MAIN_NOTIFY, code, value) || code != MN_PREVIEW_PAGE_DONE) return;
  std::lock_guard<std::mutex> lock(mutex_);
  previewPagePosted_ = false;  // a closed window: nothing waits in its queue
}

// A print posted every page it made, and the window woke for each one: at two pages a
// millisecond that cost the print a fifth of its time. The pages are posted as page counts are
// sent, at most one per interval; the newest in between goes out before anything else the job
// says, its end included. Printed pages are posted under the lock, so that a page one thread
// releases cannot reach the window after a newer page or the print's end that another posts.
void WindowNotifier::PostPrintPage(std::int32_t page) {
  const auto now = clock_();
  std::lock_guard<std::mutex> lock(mutex_);
  printPage_ = page;
  printPageHeld_ = now - lastPrintPage_ < kPageCountInterval;
  if (printPageHeld_) return;
  lastPrintPage_ = now;
  port_.post(WM_MAIN_NOTIFY, MN_PRINT_PAGE_DONE, page);
}

void WindowNotifier::ReleasePrintPage() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!printPageHeld_) return;
  printPageHeld_ = false;
  port_.post(WM_MAIN_NOTIFY, MN_PRINT_PAGE_DONE, printPage_);
}

std::int32_t WindowNotifier::TakePreviewPage(std::int32_t posted) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!previewPagePosted_) return posted;
  previewPagePosted_ = false;
  return previewPage_;
}

void WindowNotifier::Flush() {
  ReleasePrintPage();
  std::int32_t code = 0, value = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::swap(code, heldCode_);
    value = heldValue_;
  }
  if (code != 0) port_.send(WM_MAIN_NOTIFY, code, value);
}

void GuiMainThread::Run(const std::function<void()>& fn) { gui::run_on_gui_thread(fn); }

void GuiMainThread::Wake() { gui::wake_gui_thread(); }

bool GuiMainThread::WaitServing(const std::function<bool()>& done,
                                std::chrono::milliseconds limit) {
  return gui::wait_serving_messages(done, limit);
}

void GuiMainThread::Every(std::chrono::milliseconds period, std::function<bool()> step) {
  // The application owns it, so one still running when the program ends goes with it.
  auto* timer = new QTimer(QCoreApplication::instance());
  QObject::connect(timer, &QTimer::timeout, [timer, step = std::move(step)] {
    if (step()) return;
    timer->stop();
    timer->deleteLater();
  });
  timer->start(period);
}

void WindowMessageBoxes::ShowMessageBox(const std::string& text, int kind) {
  if (console_) {
    gui::run_on_gui_thread([&] { console_->ShowMessageBox(text, kind); });
    return;
  }
  gui::show_box(RequestOf(text, kind, BoxButtons::Ok), Parent);
}

BoxAnswer WindowMessageBoxes::AskMessageBox(const std::string& text, int kind, BoxButtons buttons) {
  if (console_) {
    BoxAnswer answer = BoxAnswer::kNo;
    gui::run_on_gui_thread([&] { answer = console_->AskMessageBox(text, kind, buttons); });
    return answer;
  }
  return AnswerOf(gui::show_box(RequestOf(text, kind, buttons), Parent));
}

void TeeMessageList::AddLine(const std::string& line, std::int32_t paragraph) {
  window_.AddLine(line, paragraph);
  if (console_) gui::run_on_gui_thread([&] { console_->AddLine(line, paragraph); });
}

}  // namespace tavrel
