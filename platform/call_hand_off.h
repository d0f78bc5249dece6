// Calls handed to one thread from any other: a caller queues under a mutex and wakes the thread
// through an eventfd; a caller that waits sleeps on a condition variable until its call has run.
// The serving thread watches fd() (a socket notifier, poll) and runs what waits with drain().
// Every hand-off goes through these primitives, so the thread sanitizer sees each one.
#pragma once

#include <functional>
#include <memory>

namespace platform {

class CallHandOff {
 public:
  CallHandOff();
  ~CallHandOff();
  CallHandOff(const CallHandOff&) = delete;
  CallHandOff& operator=(const CallHandOff&) = delete;

  // False when closed.
  bool post(std::function<void()> fn);
  // Waits until the serving thread ran fn; false when the hand-off closed first. Never call it
  // on the serving thread.
  bool call(std::function<void()> fn);
  // Queued calls are dropped and waiting callers released; later ones are refused.
  void close();
  bool is_open();
  // Readable while calls wait.
  int fd() const;
  // Wakes the serving thread without a call.
  void wake();
  // Runs the calls that wait, one at a time in the order handed over: a call may serve the
  // thread's events itself (a modal box, a wait for a thread), and what arrives meanwhile is
  // served there, in order.
  void drain();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
