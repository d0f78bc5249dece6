// The loop of a program without windows: what other threads hand it runs on its own thread, in
// the order handed over; a caller that waits is released when the loop closes; a wait for a
// thread ends when the thread says so or when its time is up; a watched descriptor is served
// beside the calls, and a repeated step between them.
#include "platform/event_loop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(EventLoopTest, CallsFromAThreadRunOnTheLoopsThreadInTheOrderHandedOver) {
  platform::EventLoop loop;
  const std::thread::id loopThread = std::this_thread::get_id();
  std::string order;
  bool allOnLoop = true;
  bool waited = false;
  std::thread worker([&] {
    for (const char c : std::string("abc"))
      loop.post([&, c] {
        order += c;
        allOnLoop = allOnLoop && std::this_thread::get_id() == loopThread;
      });
    // A call returns once its work is done, after what was posted before it.
    waited = loop.call([&] { order += 'd'; });
    loop.post([&] { loop.quit(); });
  });
  loop.run();
  worker.join();
  EXPECT_EQ(order, "abcd");
  EXPECT_TRUE(allOnLoop);
  EXPECT_TRUE(waited);
  // On the loop's own thread a call runs at once.
  bool ran = false;
  EXPECT_TRUE(loop.call([&] { ran = true; }));
  EXPECT_TRUE(ran);
}

TEST(EventLoopTest, ClosingReleasesAWaitingCallerAndRefusesLaterCalls) {
  platform::EventLoop loop;
  std::atomic<int> called{-1};
  bool ran = false;
  std::thread worker([&] { called = loop.call([&] { ran = true; }) ? 1 : 0; });
  // The call is queued and not served: the worker waits until the loop closes.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(called.load(), -1);
  loop.close();
  worker.join();
  EXPECT_EQ(called.load(), 0);
  EXPECT_FALSE(ran);
  EXPECT_FALSE(loop.post([] {}));
}

TEST(EventLoopTest, AWaitEndsWhenTheThreadIsDoneOrItsTimeIsUp) {
  platform::EventLoop loop;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    std::this_thread::sleep_for(30ms);
    done = true;
    loop.wake();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(loop.serve_until([&] { return done.load(); }, 20s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  worker.join();
  // Calls that arrive during the wait are served in it.
  bool served = false;
  std::thread caller([&] { loop.call([&] { served = true; }); });
  EXPECT_TRUE(loop.serve_until([&] { return served; }, 20s));
  caller.join();
  EXPECT_FALSE(loop.serve_until([] { return false; }, 30ms));
}

TEST(EventLoopTest, AWatchedDescriptorIsServedOnTheLoopsThread) {
  platform::EventLoop loop;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string read;
  loop.watch(fds[0], [&] {
    char buffer[16];
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n > 0) read.append(buffer, static_cast<std::size_t>(n));
    if (read == "ping") loop.quit();
  });
  std::thread writer([&] { EXPECT_EQ(::write(fds[1], "ping", 4), 4); });
  loop.run();
  writer.join();
  EXPECT_EQ(read, "ping");
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace

namespace {

TEST(EventLoopTest, ARepeatedStepRunsWhileTheLoopServesUntilItSaysStop) {
  platform::EventLoop loop;
  int steps = 0;
  const auto start = std::chrono::steady_clock::now();
  loop.every(20ms, [&] { return ++steps < 3; });
  // Nothing else arrives: the wait itself must wake for the step, and stop asking after the third.
  EXPECT_TRUE(loop.serve_until([&] { return steps == 3; }, 5s));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 60ms);
  EXPECT_FALSE(loop.serve_until([&] { return steps > 3; }, 100ms));
  EXPECT_EQ(steps, 3);
}

}  // namespace
