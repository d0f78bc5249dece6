/*
 * Queues functions for one serving thread. post and call push items under the mutex and add one to
 * the eventfd counter; drain empties the queue in order and runs each function outside the lock. A
 * call keeps a Pending record on its own stack and waits on the condition variable until drain or
 * close sets done; ran tells which of the two it was. Once close clears open, new items are
 * refused and queued ones are dropped.
 */
#include "platform/call_hand_off.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace platform {

struct CallHandOff::Impl {
  struct Pending {
    bool done = false;
    bool ran = false;
  };
  struct Item {
    std::function<void()> fn;
    Pending* pending = nullptr;
  };
  int fd = -1;
  std::mutex mutex;
  std::condition_variable done;
  std::deque<Item> queue;
  bool open = true;
};

CallHandOff::CallHandOff() : impl_(std::make_unique<Impl>()) {
  impl_->fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

CallHandOff::~CallHandOff() {
  close();
  ::close(impl_->fd);
}

int CallHandOff::fd() const { return impl_->fd; }

void CallHandOff::wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(impl_->fd, &one, sizeof one);
}

bool CallHandOff::post(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (!impl_->open) return false;
    impl_->queue.push_back({std::move(fn), nullptr});
  }
  wake();
  return true;
}

bool CallHandOff::call(std::function<void()> fn) {
  // The queue holds a pointer to this stack record, which stays valid because this frame waits
  // until done is set, and nothing touches the record after that.
  Impl::Pending pending;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (!impl_->open) return false;
    impl_->queue.push_back({std::move(fn), &pending});
  }
  wake();
  std::unique_lock<std::mutex> lock(impl_->mutex);
  impl_->done.wait(lock, [&] { return pending.done; });
  return pending.ran;
}

void CallHandOff::close() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->open = false;
  for (Impl::Item& item : impl_->queue)
    if (item.pending) item.pending->done = true;
  impl_->queue.clear();
  impl_->done.notify_all();
}

bool CallHandOff::is_open() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->open;
}

void CallHandOff::drain() {
  std::uint64_t count = 0;
  // Resets the eventfd counter before the queue is read, so an item posted after this point writes
  // to it again and leaves it readable instead of being missed.
  [[maybe_unused]] const ssize_t n = ::read(impl_->fd, &count, sizeof count);
  for (;;) {
    Impl::Item item;
    {
      std::lock_guard<std::mutex> lock(impl_->mutex);
      if (impl_->queue.empty()) return;
      item = std::move(impl_->queue.front());
      impl_->queue.pop_front();
    }
    item.fn();
    if (item.pending) {
      std::lock_guard<std::mutex> lock(impl_->mutex);
      item.pending->ran = true;
      item.pending->done = true;
      impl_->done.notify_all();
    }
  }
}

}  // namespace platform
