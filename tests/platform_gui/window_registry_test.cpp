// The cross-process window layer against a real second process (the stand-in editor).
#include "platform/window_registry.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/stand_in_editor_process.h"
#include "tests/support/test_support.h"

using platform::ForeignMessage;
using platform::WindowHandle;
using platform::WindowRegistry;

namespace {

// Each test gets a fresh temporary folder and a registry on its "windows" subfolder; the members
// are built in declaration order, so `work` exists before `dir` is computed and the registry is
// opened on it.
class RegistryTest : public ::testing::Test {
 protected:
  corvina_test::TempDir work{"wreg"};
  std::string dir = (work.Path() / "windows").string();
  WindowRegistry registry{dir};

  // Messages arrive asynchronously: read until n have come or a generous limit passed.
  static std::vector<ForeignMessage> receive_n(platform::RegisteredWindow& window, std::size_t n) {
    // Drains every message that is ready on each round, so the result can hold more than n; after
    // 2000 rounds of 5 ms (about 10 s) it returns what it has, and the caller's size check reports
    // the shortfall.
    std::vector<ForeignMessage> got;
    for (int i = 0; i < 2000 && got.size() < n; ++i) {
      while (auto m = window.receive()) got.push_back(*m);
      if (got.size() < n) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return got;
  }
};

TEST_F(RegistryTest, DirectoryIsPrivate) {
  ASSERT_TRUE(registry.ok()) << registry.error();
  struct stat info {};
  // lstat, not stat, so a symbolic link in place of the folder would be seen as a link and fail
  // the mode check.
  ASSERT_EQ(::lstat(dir.c_str(), &info), 0);
  // Only the owner's bits may be set, and all three of them: 0755 or 0600 both fail here.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(RegistryTest, UnsafeDirectoriesAreRefused) {
  const std::string open = (work.Path() / "open").string();
  ::mkdir(open.c_str(), 0755);
  ::chmod(open.c_str(), 0755);
  const std::string file = (work.Path() / "file").string();
  std::ofstream(file) << "x";
  const std::string link = (work.Path() / "link").string();
  // The link points at the fixture's own private folder, so it is refused for being a link and not
  // because of its target.
  std::filesystem::create_directory_symlink(dir, link);
  for (const auto& path : {open, file, link}) {
    WindowRegistry unsafe(path);
    EXPECT_FALSE(unsafe.ok()) << path;
    // A refused registry hands out no window at all.
    EXPECT_EQ(unsafe.register_window("x"), nullptr) << path;
  }
}

TEST_F(RegistryTest, ZOrderFollowsActivationAcrossProcesses) {
  // `own` registers first, so the editor's top window, registered later, starts above it.
  auto own = registry.register_window("Tavrel");
  ASSERT_NE(own, nullptr);
  corvina_test::StandInEditor editor(dir, work.Path().string(),
                                     {"--title", "REPORT.WS - DUNMOOR", "--child", "1"});
  ASSERT_GT(editor.top(), 0);
  ASSERT_GT(editor.child(), 0);
  // The newest window is on top; the child is no top-level window.
  EXPECT_EQ(registry.z_order(), (std::vector<WindowHandle>{editor.top(), own->handle()}));
  own->activate();
  EXPECT_EQ(registry.z_order(), (std::vector<WindowHandle>{own->handle(), editor.top()}));
  EXPECT_TRUE(registry.bring_to_front(editor.top()));
  EXPECT_EQ(registry.z_order().front(), editor.top());
  EXPECT_EQ(registry.window_title(editor.top()), "REPORT.WS - DUNMOOR");
  EXPECT_EQ(registry.first_child(editor.top()), editor.child());
  // A window with no child gives 0.
  EXPECT_EQ(registry.first_child(own->handle()), 0);
}

// While it lives, no file of this process may grow: every write to a file fails as on a full disk.
class NoFileGrowth {
 public:
  NoFileGrowth() {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the test
    // process.
    old_signal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit none = old_;
    // Only the soft limit drops to 0; the hard limit stays as it was, so the destructor can raise
    // the soft limit back.
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &none);
  }
  ~NoFileGrowth() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_signal_);
  }
  NoFileGrowth(const NoFileGrowth&) = delete;
  NoFileGrowth& operator=(const NoFileGrowth&) = delete;

 private:
  rlimit old_{};
  void (*old_signal_)(int) = SIG_DFL;
};

// An activation whose stamp cannot be written leaves the counter whole: the window brought to
// the front afterwards is in front of every other.
TEST_F(RegistryTest, AFailedStampWriteKeepsTheCounter) {
  auto first = registry.register_window("first");
  auto second = registry.register_window("second");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The counter's bytes before the failing activation; they must be unchanged after it.
  const std::string counter = corvina_test::ReadFile(dir + "/sequence");
  {
    NoFileGrowth full_disk;
    EXPECT_FALSE(registry.bring_to_front(first->handle()));
  }
  EXPECT_EQ(corvina_test::ReadFile(dir + "/sequence"), counter);
  // Once writes work again, `first` must end up above `second`, although `second` registered later
  // and started on top.
  EXPECT_TRUE(registry.bring_to_front(first->handle()));
  EXPECT_EQ(registry.z_order(), (std::vector<WindowHandle>{first->handle(), second->handle()}));
}

TEST_F(RegistryTest, TitleIsReadInto199Characters) {
  // 150 + 9 + 150 = 309 characters; the first 199 are the 150 'a's, "REPORT.WS" and 40 'b's.
  const std::string longTitle = std::string(150, 'a') + "REPORT.WS" + std::string(150, 'b');
  auto own = registry.register_window(longTitle);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(registry.window_title(own->handle()), longTitle.substr(0, 199));
  // A later title replaces the stored one in full; nothing of the long title stays behind.
  own->set_title("short");
  EXPECT_EQ(registry.window_title(own->handle()), "short");
}

TEST_F(RegistryTest, StreamArrivesCompleteAndInOrder) {
  corvina_test::StandInEditor editor(dir, work.Path().string(),
                                     {"--title", "report.ws (Par 1)", "--child", "1"});
  ASSERT_GT(editor.child(), 0);
  // More than the socket queue holds at once: the sender waits for room, nothing is lost.
  const int count = 3000;
  for (int i = 0; i < count; ++i)
    ASSERT_TRUE(registry.post(editor.child(), 7777, 100, i % 256)) << i;
  ASSERT_TRUE(registry.post(editor.child(), 0x12, 0, 0));
  editor.wait();
  const auto lines = editor.received();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(count + 1));
  for (int i = 0; i < count; ++i)
    ASSERT_EQ(lines[i], "child 7777 100 " + std::to_string(i % 256)) << i;
  // The editor logs the message number in decimal: 0x12 is 18.
  EXPECT_EQ(lines.back(), "child 18 0 0");
}

TEST_F(RegistryTest, EditorCommandsReachOurWindow) {
  auto own = registry.register_window("Tavrel");
  ASSERT_NE(own, nullptr);
  corvina_test::StandInEditor editor(
      dir, work.Path().string(),
      {"--title", "x - DUNMOOR", "--reply-to", std::to_string(own->handle()), "--send",
       "3:65,3:-1,7:12,10:99"});
  const auto got = receive_n(*own, 4);
  ASSERT_EQ(got.size(), 4u);
  const int expected[4][3] = {{7777, 3, 65}, {7777, 3, -1}, {7777, 7, 12}, {7777, 10, 99}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(got[i].message, static_cast<std::uint32_t>(expected[i][0]));
    EXPECT_EQ(got[i].wParam, expected[i][1]);
    EXPECT_EQ(got[i].lParam, expected[i][2]);
  }
}

TEST_F(RegistryTest, DeadProcessEntryIsRemovedByTheWalk) {
  corvina_test::StandInEditor editor(dir, work.Path().string(),
                                     {"--title", "dead - DUNMOOR", "--child", "1"});
  const WindowHandle top = editor.top();
  ASSERT_GT(top, 0);
  // Killed at once, so neither its entry nor its socket is removed by the editor.
  editor.kill_now();
  // Killed: it could not clean up, its entry is still there.
  ASSERT_TRUE(std::filesystem::exists(dir + "/" + std::to_string(top) + ".entry"));
  // Walking the z-order notices that the entry's process is gone and deletes its entry and socket
  // files.
  EXPECT_TRUE(registry.z_order().empty());
  EXPECT_FALSE(std::filesystem::exists(dir + "/" + std::to_string(top) + ".entry"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/" + std::to_string(top) + ".sock"));
  // With the entry gone, the handle is unknown and a post to it fails.
  EXPECT_FALSE(registry.post(top, 7777, 1, 0));
}

TEST_F(RegistryTest, ForeignSocketsAreNotPostedTo) {
  auto own = registry.register_window("Tavrel");
  ASSERT_NE(own, nullptr);
  const std::string sock = dir + "/" + std::to_string(own->handle()) + ".sock";
  const std::string moved = dir + "/moved.sock";
  // A symbolic link in place of the socket, and a plain file, are not our sockets.
  ASSERT_EQ(::rename(sock.c_str(), moved.c_str()), 0);
  std::filesystem::create_symlink(moved, sock);
  EXPECT_FALSE(registry.post(own->handle(), 7777, 1, 0));
  std::filesystem::remove(sock);
  std::ofstream(sock) << "not a socket";
  EXPECT_FALSE(registry.post(own->handle(), 7777, 1, 0));
  // Neither refused post delivered anything to the window through the moved socket.
  EXPECT_FALSE(own->receive().has_value());
}

TEST_F(RegistryTest, DatagramsOfAnotherShapeAreDropped) {
  auto own = registry.register_window("Tavrel");
  ASSERT_NE(own, nullptr);
  // Sent from outside the registry, straight at the window's socket path, so the registry's own
  // sending is bypassed.
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = dir + "/" + std::to_string(own->handle()) + ".sock";
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  // Three datagrams that each differ from a registry message: 3 bytes, 16 zero bytes with one byte
  // set, and 40 bytes.
  const unsigned char shortOne[3] = {1, 2, 3};
  unsigned char wrongMagic[16] = {};
  wrongMagic[4] = 0x61;
  unsigned char longOne[40] = {};
  for (const auto& [data, size] :
       {std::pair<const void*, std::size_t>{shortOne, 3}, {wrongMagic, 16}, {longOne, 40}})
    ASSERT_EQ(::sendto(fd, data, size, 0, reinterpret_cast<sockaddr*>(&address), sizeof address),
              static_cast<ssize_t>(size));
  ::close(fd);
  ASSERT_TRUE(registry.post(own->handle(), 7777, 62, 1));
  const auto m = own->receive();
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->wParam, 62);
  EXPECT_EQ(m->lParam, 1);
  // Only the genuine post comes through; the three odd datagrams left nothing queued.
  EXPECT_FALSE(own->receive().has_value());
}

}  // namespace

#include <QCoreApplication>
#include <QTest>

#include "platform/gui/foreign_window_port.h"

namespace {

TEST_F(RegistryTest, PortHandsForeignMessagesToTheGuiThread) {
  std::vector<std::array<std::int32_t, 3>> got;
  // The port registers its own window under the title and hands each message it receives to the
  // handler.
  platform::gui::ForeignWindowPort port(registry, "Tavrel",
                                        [&](std::uint32_t m, std::int32_t w, std::int32_t l) {
                                          EXPECT_TRUE(platform::gui::on_gui_thread());
                                          got.push_back({static_cast<std::int32_t>(m), w, l});
                                          return std::intptr_t{0};
                                        });
  ASSERT_TRUE(port.ok());
  corvina_test::StandInEditor editor(dir, work.Path().string(),
                                     {"--title", "x - DUNMOOR", "--reply-to",
                                      std::to_string(port.handle()), "--send", "1:0,9:4,199:0"});
  // Waits up to 10 s while serving Qt events, so the port can hand the messages over to this
  // thread.
  QTRY_COMPARE_WITH_TIMEOUT(got.size(), std::size_t{3}, 10000);
  const std::vector<std::array<std::int32_t, 3>> expected = {
      {7777, 1, 0}, {7777, 9, 4}, {7777, 199, 0}};
  EXPECT_EQ(got, expected);
}

TEST_F(RegistryTest, PortWithoutUsableRegistryIsInert) {
  // "missing" does not exist, so the nested folder cannot be used and the registry is not ok.
  WindowRegistry broken((work.Path() / "missing" / "deeper").string());
  ASSERT_FALSE(broken.ok());
  // No handler is given: the port must not need one when it has no window.
  platform::gui::ForeignWindowPort port(broken, "Tavrel", nullptr);
  EXPECT_FALSE(port.ok());
  EXPECT_EQ(port.handle(), 0);
  port.set_title("still fine");
  // Both calls must return without effect on a port with no window.
  port.activate();
}

}  // namespace

namespace {

// A pipe under an entry's name is no entry: the walk and the lookups pass it by instead of
// waiting for a writer.
TEST_F(RegistryTest, APipeInPlaceOfAnEntryIsPassedBy) {
  ASSERT_TRUE(registry.ok());
  const std::string pipe = dir + "/4242.entry";
  // Opening a FIFO for reading blocks until a writer appears, so a walk that opened it as a file
  // would hang.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(30);  // a hang ends the child, and the test fails
    // The child's own registry on the same folder, so that nothing is shared with the parent's
    // registry object.
    WindowRegistry own{dir};
    const bool passed = own.z_order().empty() && own.window_title(4242).empty();
    ::_exit(passed ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the walk hung on a pipe";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
