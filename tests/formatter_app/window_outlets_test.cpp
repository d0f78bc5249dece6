// The notification channel from a job thread to the main window: page counts are sent at most
// every interval, the newest one in between is held back, and the job's flush sends it.
#include "formatter/app/window_outlets.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "formatter/common/notifications.h"
#include "platform/gui/window_messages.h"

namespace tavrel {
namespace {

using Got = std::vector<std::pair<std::int32_t, std::int32_t>>;  // code, value

class WindowNotifierTest : public ::testing::Test {
 protected:
  QObject window_;
  std::mutex mutex_;
  Got got_;
  platform::gui::MessagePort port_{&window_,
                                   [this](std::uint32_t, std::int32_t code, std::int32_t value) {
                                     std::lock_guard<std::mutex> lock(mutex_);
                                     got_.emplace_back(code, value);
                                     return std::intptr_t{1};
                                   }};
  // The time as the test sets it: what is sent at once and what is held back does not depend
  // on how fast the machine runs.
  std::atomic<std::int64_t> now_ms_{1000};
  WindowNotifier notifier_{
      port_, [this] {
        return std::chrono::steady_clock::time_point(std::chrono::milliseconds(now_ms_.load()));
      }};

  Got Received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return got_;
  }
  // Runs the job's calls on a thread of their own while this (the window's) thread serves them.
  void OnJobThread(const std::function<void()>& job) {
    std::atomic<bool> done{false};
    std::thread thread([&] {
      job();
      done = true;
    });
    const bool served = QTest::qWaitFor([&] { return done.load(); }, 60000);
    thread.join();
    QCoreApplication::processEvents();
    ASSERT_TRUE(served);
  }
};

TEST_F(WindowNotifierTest, PageCountsWithinTheIntervalAreHeldBackUntilTheFlush) {
  const std::int64_t interval = WindowNotifier::kPageCountInterval.count();
  struct Case {
    const char* title;
    std::int32_t code;
  };
  for (const Case& c :
       {Case{"format pages", MN_FORMAT_PAGE}, Case{"index scan pages", MN_INDEX_SCAN_PAGE}}) {
    SCOPED_TRACE(c.title);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      got_.clear();
    }
    now_ms_ += 10 * interval;
    OnJobThread([&] {
      notifier_.Send(c.code, 1);  // the first of a while: sent
      for (std::int32_t page = 2; page <= 500; ++page) notifier_.Send(c.code, page);  // held
      now_ms_ += interval;
      notifier_.Send(c.code, 501);  // a whole interval later: sent
      notifier_.Send(c.code, 502);
      notifier_.Send(c.code, 503);       // the newest held back
      notifier_.Send(MN_JOB_LED_ON, 1);  // other codes pass, and pass nothing held with them
      notifier_.Flush();
      notifier_.Flush();  // nothing is left to send
    });
    EXPECT_EQ(Received(), (Got{{c.code, 1}, {c.code, 501}, {MN_JOB_LED_ON, 1}, {c.code, 503}}));
  }
}

// A print made two pages a millisecond and the window woke for every one of them.
TEST_F(WindowNotifierTest, PrintedPagesWithinTheIntervalAreHeldAndTheNewestGoesOutFirst) {
  const std::int64_t interval = WindowNotifier::kPageCountInterval.count();
  struct Case {
    const char* title;
    std::function<void(WindowNotifier&)> next;   // what the job says after its pages
    std::pair<std::int32_t, std::int32_t> said;  // the window receives it after the newest page
  };
  const Case cases[] = {
      {"the print's end, sent",
       [](WindowNotifier& n) { n.Send(MN_PRINT_DONE, 0); },
       {MN_PRINT_DONE, 0}},
      {"another code, posted",
       [](WindowNotifier& n) { n.Post(MN_APPENDING_PDFMARKS, 0); },
       {MN_APPENDING_PDFMARKS, 0}},
      {"the job's flush", [](WindowNotifier& n) { n.Flush(); }, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      got_.clear();
    }
    now_ms_ += 10 * interval;
    OnJobThread([&] {
      notifier_.Post(MN_PRINT_PAGE_DONE, 1);  // the first of a while: posted
      for (std::int32_t page = 2; page <= 500; ++page) notifier_.Post(MN_PRINT_PAGE_DONE, page);
      now_ms_ += interval;
      notifier_.Post(MN_PRINT_PAGE_DONE, 501);  // a whole interval later: posted
      notifier_.Post(MN_PRINT_PAGE_DONE, 502);
      notifier_.Post(MN_PRINT_PAGE_DONE, 503);  // the newest held back
      c.next(notifier_);
      notifier_.Flush();  // nothing is left to post
    });
    Got want{{MN_PRINT_PAGE_DONE, 1}, {MN_PRINT_PAGE_DONE, 501}, {MN_PRINT_PAGE_DONE, 503}};
    if (c.said.first != 0) want.push_back(c.said);
    EXPECT_EQ(Received(), want);
  }
}

TEST_F(WindowNotifierTest, OnTheWindowsThreadEveryCountIsHandledAtOnce) {
  notifier_.Send(MN_FORMAT_PAGE, 7);
  notifier_.Send(MN_FORMAT_PAGE, 8);
  notifier_.Flush();
  EXPECT_EQ(Received(), (Got{{MN_FORMAT_PAGE, 7}, {MN_FORMAT_PAGE, 8}}));
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

// A long preview counts 100,000 pages before its first screen: the window's queue holds one of
// its page codes at a time, and the window shows the newest page when it serves it.
TEST(PreviewPageCodes, OneWaitsInTheQueueAndTheWindowTakesTheNewest) {
  QObject window;
  Got got;
  WindowNotifier* notifier = nullptr;
  platform::gui::MessagePort port(&window,
                                  [&](std::uint32_t, std::int32_t code, std::int32_t value) {
                                    if (code == MN_PREVIEW_PAGE_DONE)
                                      value = notifier->TakePreviewPage(value);
                                    got.emplace_back(code, value);
                                    return std::intptr_t{0};
                                  });
  WindowNotifier shared(port);
  notifier = &shared;
  std::thread engine([&] {
    for (std::int32_t page = 1; page <= 1000; ++page) shared.Post(MN_PREVIEW_PAGE_DONE, page);
    shared.Post(MN_PREVIEW_CAPTION, 0);
  });
  engine.join();
  QCoreApplication::processEvents();
  EXPECT_EQ(got, (Got{{MN_PREVIEW_PAGE_DONE, 1000}, {MN_PREVIEW_CAPTION, 0}}));
  // The next page goes out again.
  std::thread(&WindowNotifier::Post, &shared, MN_PREVIEW_PAGE_DONE, 1001).join();
  QCoreApplication::processEvents();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got.back(), (std::pair<std::int32_t, std::int32_t>{MN_PREVIEW_PAGE_DONE, 1001}));
}

}  // namespace
}  // namespace tavrel
