/*
 * A loop served on the thread that constructed it. Each serve_once takes its poll timeout from the
 * earliest due repeating step, polls the CallHandOff's descriptor and at most one watched
 * descriptor, runs the steps that came due, then drains handed-off calls and calls the watch
 * callback. run repeats serve_once without a limit until the quit flag is set, and serve_until
 * repeats it with the time that is left. Other threads reach the loop through post, call, wake and
 * close, which all go through CallHandOff.
 */
#include "platform/event_loop.h"

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/call_hand_off.h"

namespace platform {

struct EventLoop::Impl {
  CallHandOff calls;
  // The constructing thread; call runs fn inline when called here, since waiting for the loop from
  // its own thread would wait on a loop that cannot serve meanwhile.
  std::thread::id owner = std::this_thread::get_id();
  bool quit = false;
  // -1 means nothing is watched, and poll is then given only the first entry.
  int watched = -1;
  std::function<void()> ready;
  struct Repeat {
    std::chrono::steady_clock::time_point Next;
    std::chrono::milliseconds Period;
    std::function<bool()> Step;
  };
  std::vector<Repeat> repeats;
};

EventLoop::EventLoop() : impl_(std::make_unique<Impl>()) {}

EventLoop::~EventLoop() = default;

bool EventLoop::on_loop_thread() const { return std::this_thread::get_id() == impl_->owner; }

bool EventLoop::post(std::function<void()> fn) { return impl_->calls.post(std::move(fn)); }

bool EventLoop::call(std::function<void()> fn) {
  if (on_loop_thread()) {
    fn();
    return true;
  }
  return impl_->calls.call(std::move(fn));
}

void EventLoop::close() { impl_->calls.close(); }

void EventLoop::watch(int fd, std::function<void()> ready) {
  impl_->watched = fd;
  impl_->ready = std::move(ready);
}

void EventLoop::every(std::chrono::milliseconds period, std::function<bool()> step) {
  impl_->repeats.push_back({std::chrono::steady_clock::now() + period, period, std::move(step)});
}

void EventLoop::wake() { impl_->calls.wake(); }

void EventLoop::quit() {
  impl_->quit = true;
  impl_->calls.wake();
}

void EventLoop::serve_once(int timeoutMs) {
  using std::chrono::steady_clock;
  auto& repeats = impl_->repeats;
  if (!repeats.empty()) {
    auto next = repeats.front().Next;
    for (const Impl::Repeat& r : repeats) next = std::min(next, r.Next);
    // Rounded up, so a step due in 0.3 ms waits 1 ms instead of polling with 0 and spinning; an
    // overdue step clamps to 0.
    const auto due = std::chrono::ceil<std::chrono::milliseconds>(next - steady_clock::now());
    const int dueMs = static_cast<int>(std::max<std::int64_t>(0, due.count()));
    // With timeoutMs -1 and a step due in 250 ms the wait is 250; with timeoutMs 100 it is 100.
    timeoutMs = timeoutMs < 0 ? dueMs : std::min(timeoutMs, dueMs);
  }
  pollfd fds[2] = {{impl_->calls.fd(), POLLIN, 0}, {impl_->watched, POLLIN, 0}};
  const nfds_t count = impl_->watched >= 0 ? 2 : 1;
  const int polled = ::poll(fds, count, timeoutMs);
  // A step may add a repeat: the due ones are taken out first.
  const auto now = steady_clock::now();
  std::vector<Impl::Repeat> due;
  for (auto it = repeats.begin(); it != repeats.end();) {
    if (it->Next <= now) {
      due.push_back(std::move(*it));
      it = repeats.erase(it);
    } else {
      ++it;
    }
  }
  for (Impl::Repeat& r : due) {
    if (!r.Step()) continue;
    // Counted from now rather than the old Next, so a step that ran late does not run several
    // times in a row to catch up.
    r.Next = now + r.Period;
    repeats.push_back(std::move(r));
  }
  // On a timeout (0) or a poll error (-1) no descriptor is looked at.
  if (polled <= 0) return;
  if (fds[0].revents != 0) impl_->calls.drain();
  // POLLHUP and POLLERR are reported even though only POLLIN was asked, so ready also runs for a
  // closed or failed descriptor.
  if (count == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && impl_->ready)
    impl_->ready();
}

void EventLoop::run() {
  // Cleared first, so a loop that was quit before can run again.
  impl_->quit = false;
  while (!impl_->quit) serve_once(-1);
}

bool EventLoop::serve_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done()) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    // At the limit done is asked once more, so a condition met by the last serve still counts as
    // done.
    if (left.count() <= 0) return done();
    // Rounded up, so a wait shorter than a millisecond does not spin.
    serve_once(static_cast<int>(left.count()) + 1);
  }
}

}  // namespace platform
