#include "platform/gui/window_messages.h"

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <atomic>

#include "platform/call_hand_off.h"

namespace platform::gui {

struct CallQueue::Impl {
  CallHandOff calls;
  QSocketNotifier* notifier = nullptr;
};

CallQueue::CallQueue(QObject* owner) : impl_(std::make_unique<Impl>()) {
  impl_->notifier = new QSocketNotifier(impl_->calls.fd(), QSocketNotifier::Read, owner);
  QObject::connect(impl_->notifier, &QSocketNotifier::activated, impl_->notifier,
                   [this] { drain(); });
}

CallQueue::~CallQueue() {
  close();
  // The notifier goes before the descriptor it watches.
  delete impl_->notifier;
}

bool CallQueue::post(std::function<void()> fn) { return impl_->calls.post(std::move(fn)); }

bool CallQueue::call(std::function<void()> fn) { return impl_->calls.call(std::move(fn)); }

void CallQueue::close() { impl_->calls.close(); }

bool CallQueue::is_open() { return impl_->calls.is_open(); }

// A handler may run a nested event loop (a modal box): later items are served there.
void CallQueue::drain() { impl_->calls.drain(); }

namespace {

// The queue of the application's own thread, made when the application object is.
std::atomic<CallQueue*> gui_queue{nullptr};

void make_gui_queue() {
  static QObject owner;
  static CallQueue queue(&owner);
  gui_queue.store(&queue);
}
Q_COREAPP_STARTUP_FUNCTION(make_gui_queue)

}  // namespace

struct MessagePort::State {
  explicit State(QObject* window) : queue(window) {}
  MessageHandler handler;
  CallQueue queue;
};

MessagePort::MessagePort(QObject* window, MessageHandler handler)
    : window_(window), state_(std::make_shared<State>(window)) {
  state_->handler = std::move(handler);
}

MessagePort::~MessagePort() { close(); }

void MessagePort::close() { state_->queue.close(); }

bool MessagePort::is_open() const { return state_->queue.is_open(); }

bool MessagePort::on_window_thread() const {
  return window_ && QThread::currentThread() == window_->thread();
}

std::intptr_t MessagePort::send(std::uint32_t message, std::int32_t wParam, std::int32_t lParam) {
  if (!window_ || !is_open()) return 0;
  if (on_window_thread()) return state_->handler(message, wParam, lParam);
  std::intptr_t result = 0;
  State* state = state_.get();
  if (!state->queue.call([state, &result, message, wParam, lParam] {
        result = state->handler(message, wParam, lParam);
      }))
    return 0;
  return result;
}

bool MessagePort::post(std::uint32_t message, std::int32_t wParam, std::int32_t lParam) {
  if (!window_) return false;
  State* state = state_.get();
  return state->queue.post(
      [state, message, wParam, lParam] { state->handler(message, wParam, lParam); });
}

bool on_gui_thread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

bool wait_serving_messages(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  if (done()) return true;
  // The thread sleeps in the event loop until something arrives: a message, the wake of a
  // worker that changed what done() reads, or the timer at the limit.
  bool timedOut = false;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, [&timedOut] { timedOut = true; });
  timer.start(limit);
  while (!done()) {
    if (timedOut) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

void wake_gui_thread() {
  if (CallQueue* queue = gui_queue.load()) queue->post([] {});
}

void run_on_gui_thread(const std::function<void()>& fn) {
  CallQueue* queue = gui_queue.load();
  if (!queue || on_gui_thread()) {
    fn();
    return;
  }
  queue->call(fn);
}

}  // namespace platform::gui
