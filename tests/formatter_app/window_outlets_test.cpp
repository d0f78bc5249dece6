// The notification channel from a job thread to the main window: page counts go over without
// the job waiting for the window, and the window still sees the last count before the job's end.
#include "formatter/app/window_outlets.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "formatter/common/notifications.h"
#include "platform/gui/window_messages.h"

namespace tavrel {
namespace {

class WindowNotifierTest : public ::testing::Test {
 protected:
  QObject window_;
  std::mutex mutex_;
  std::vector<std::pair<std::int32_t, std::int32_t>> got_;  // code, value
  platform::gui::MessagePort port_{&window_,
                                   [this](std::uint32_t, std::int32_t code, std::int32_t value) {
                                     std::lock_guard<std::mutex> lock(mutex_);
                                     got_.emplace_back(code, value);
                                     return std::intptr_t{1};
                                   }};
  WindowNotifier notifier_{port_};

  std::vector<std::pair<std::int32_t, std::int32_t>> Got() {
    std::lock_guard<std::mutex> lock(mutex_);
    return got_;
  }
};

TEST_F(WindowNotifierTest, PageCountsDoNotWaitAndTheLastComesBeforeTheJobsEnd) {
  constexpr int kPages = 5000;
  struct Case {
    const char* title;
    std::int32_t pageCode;
  };
  for (const Case& c :
       {Case{"format pages", MN_FORMAT_PAGE}, Case{"index scan pages", MN_INDEX_SCAN_PAGE}}) {
    SCOPED_TRACE(c.title);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      got_.clear();
    }
    // Nobody serves the window while the job runs: a count that waited for it would stop it.
    std::atomic<bool> finished{false};
    std::thread job([&] {
      for (int page = 1; page <= kPages; ++page) notifier_.Send(c.pageCode, page);
      notifier_.Post(MN_FORMAT_JOB_DONE, 0);
      finished = true;
    });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!finished && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(finished.load()) << "the job waited for the window";
    // Served now: a job that does wait is let go, and what it handed over arrives.
    platform::gui::wait_serving_messages([&] { return finished.load(); }, std::chrono::seconds(60));
    job.join();
    QCoreApplication::processEvents();
    const auto got = Got();
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got.back(), std::make_pair(std::int32_t{MN_FORMAT_JOB_DONE}, 0));
    EXPECT_EQ(got[got.size() - 2], std::make_pair(c.pageCode, kPages));
    // The first page is shown at once; the counts shown only ever go up.
    EXPECT_EQ(got.front(), std::make_pair(c.pageCode, 1));
    for (std::size_t i = 1; i + 1 < got.size(); ++i) {
      EXPECT_EQ(got[i].first, c.pageCode);
      EXPECT_GT(got[i].second, got[i - 1].second);
    }
    // The next run's first page is not held back behind the last one's counts.
    std::this_thread::sleep_for(WindowNotifier::kPageCountInterval);
  }
}

TEST_F(WindowNotifierTest, OtherCodesFromAJobStillWaitForTheWindow) {
  std::atomic<bool> returned{false};
  std::thread job([&] {
    notifier_.Send(MN_FORMAT_PAGE, 1);
    notifier_.Send(MN_FORMAT_PAGE, 2);  // held back: it follows the first within the interval
    notifier_.Send(MN_JOB_LED_ON, 1);
    returned = true;
  });
  // The count held back goes ahead of the sent code, which returns only once it is handled.
  ASSERT_TRUE(platform::gui::wait_serving_messages([&] { return returned.load(); },
                                                   std::chrono::seconds(20)));
  job.join();
  const auto got = Got();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), std::make_pair(std::int32_t{MN_JOB_LED_ON}, 1));
  EXPECT_EQ(got[got.size() - 2], std::make_pair(std::int32_t{MN_FORMAT_PAGE}, 2));
}

TEST_F(WindowNotifierTest, OnTheWindowsThreadACountIsHandledAtOnce) {
  notifier_.Send(MN_FORMAT_PAGE, 7);
  notifier_.Send(MN_FORMAT_PAGE, 8);
  EXPECT_EQ(Got(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{MN_FORMAT_PAGE, 7},
                                                                       {MN_FORMAT_PAGE, 8}}));
}

}  // namespace
}  // namespace tavrel
