// The loop of a program without windows: calls handed to its thread (platform CallHandOff) and
// served there beside the one file descriptor it watches.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

class EventLoop {
 public:
  // Make it on the thread that serves it.
  EventLoop();
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // False when the loop is closed.
  bool post(std::function<void()> fn);
  // Waits until the loop's thread ran fn (at once when called there); false when the loop
  // closed first.
  bool call(std::function<void()> fn);
  // Queued calls are dropped and waiting callers released; later ones are refused.
  void close();
  bool on_loop_thread() const;

  // ready is called on the loop's thread while fd is readable; one descriptor at a time.
  void watch(int fd, std::function<void()> ready);
  // step is called on the loop's thread every period while the loop serves, until it returns
  // false (call it on the loop's thread).
  void every(std::chrono::milliseconds period, std::function<bool()> step);

  // Serves until quit() is called (on the loop's thread).
  void run();
  void quit();
  // Serves until done() holds or the limit has passed; true when done() held. done() is asked
  // after each call served and after wake().
  bool serve_until(const std::function<bool()>& done, std::chrono::milliseconds limit);
  // Wakes serve_until (from any thread).
  void wake();

 private:
  struct Impl;
  // Serves what is there, waiting at most timeoutMs (-1: until something arrives).
  void serve_once(int timeoutMs);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
