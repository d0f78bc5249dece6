#include "platform/event_loop.h"

#include <poll.h>

#include <thread>

#include "platform/call_hand_off.h"

namespace platform {

struct EventLoop::Impl {
  CallHandOff calls;
  std::thread::id owner = std::this_thread::get_id();
  bool quit = false;
  int watched = -1;
  std::function<void()> ready;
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

void EventLoop::wake() { impl_->calls.wake(); }

void EventLoop::quit() {
  impl_->quit = true;
  impl_->calls.wake();
}

void EventLoop::serve_once(int timeoutMs) {
  pollfd fds[2] = {{impl_->calls.fd(), POLLIN, 0}, {impl_->watched, POLLIN, 0}};
  const nfds_t count = impl_->watched >= 0 ? 2 : 1;
  if (::poll(fds, count, timeoutMs) <= 0) return;
  if (fds[0].revents != 0) impl_->calls.drain();
  if (count == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && impl_->ready)
    impl_->ready();
}

void EventLoop::run() {
  impl_->quit = false;
  while (!impl_->quit) serve_once(-1);
}

bool EventLoop::serve_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done()) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return done();
    // Rounded up, so a wait shorter than a millisecond does not spin.
    serve_once(static_cast<int>(left.count()) + 1);
  }
}

}  // namespace platform
