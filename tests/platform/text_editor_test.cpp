// The user's text editor as the environment and the desktop name it: VISUAL, then EDITOR, then
// the desktop's program for plain text (asked of the real xdg-mime), each put into a terminal
// when its desktop entry says it needs one.
#include "platform/text_editor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/support/test_support.h"

namespace {

using corvina_test::ScopedVariable;
using corvina_test::TempDir;
using corvina_test::WriteFile;
using Words = std::vector<std::string>;

TEST(DesktopExec, FieldCodesGoAndQuotesGroup) {
  const struct {
    const char* exec;
    Words words;
  } cases[] = {
      {"vim %F", {"vim"}},
      {"\"/opt/my editor/ed\" --new-window %U", {"/opt/my editor/ed", "--new-window"}},
      {"sh -c \"echo 100%%\"", {"sh", "-c", "echo 100%"}},
      {"my\\sed  -x", {"my ed", "-x"}},
      {"gedit %f %i %c", {"gedit"}},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::desktop_exec_words(c.exec), c.words) << c.exec;
}

TEST(DesktopExec, AJoinedCommandSplitsIntoTheSameWords) {
  for (const Words& words : {Words{"/x/my ed", "-e", "say \"hi\""}, Words{"vim"},
                             Words{"/usr/bin/x-terminal-emulator", "-e", "/usr/bin/nano"}})
    EXPECT_EQ(platform::split_command_line(platform::join_command_line(words)), words);
}

// A home and a system of its own: XDG folders in a temporary folder, no VISUAL or EDITOR, the
// stand-in programs first on the PATH, then the test process's own (the machine's without its
// desktop programs: xdg-mime and its tools, but no terminal emulator).
class UserTextEditor : public ::testing::Test {
 protected:
  void Program(const std::string& name) {
    WriteFile(bin_ / name, "#!/bin/sh\n");
    ::chmod((bin_ / name).c_str(), 0755);
  }
  // A desktop entry in the user's applications folder.
  void Entry(const std::string& id, const std::string& exec, bool terminal) {
    WriteFile(dir_ / ("data/applications/" + id),
              "[Desktop Entry]\nType=Application\nName=" + id + "\nExec=" + exec +
                  "\nTerminal=" + (terminal ? "true" : "false") + "\nMimeType=text/plain;\n");
  }
  std::string Bin(const std::string& name) const { return (bin_ / name).string(); }

  TempDir dir_{"user-editor"};
  std::filesystem::path bin_ = dir_.Path() / "bin";
  ScopedVariable visual_{"VISUAL", std::nullopt}, editor_{"EDITOR", std::nullopt},
      home_{"HOME", dir_.Path().string()}, data_{"XDG_DATA_HOME", (dir_ / "data")},
      system_{"XDG_DATA_DIRS", (dir_ / "system")}, config_{"XDG_CONFIG_HOME", (dir_ / "config")},
      configDirs_{"XDG_CONFIG_DIRS", (dir_ / "system-config")},
      desktop_{"XDG_CURRENT_DESKTOP", std::nullopt},
      path_{"PATH", (dir_ / "bin") + ":" + std::getenv("PATH")};
};

TEST_F(UserTextEditor, VisualThenEditorEachWithItsOwnArguments) {
  Program("my-editor");
  Program("line-editor");
  {
    ScopedVariable visual("VISUAL", "my-editor --wait");
    ScopedVariable editor("EDITOR", "line-editor");
    EXPECT_EQ(platform::user_text_editor(), (Words{Bin("my-editor"), "--wait"}));
  }
  {
    // A VISUAL that names nothing here gives way to EDITOR.
    ScopedVariable visual("VISUAL", "no-such-editor");
    ScopedVariable editor("EDITOR", "line-editor");
    EXPECT_EQ(platform::user_text_editor(), Words{Bin("line-editor")});
  }
}

TEST_F(UserTextEditor, AnEditorWhoseEntrySaysTerminalRunsInTheTerminalEmulator) {
  Program("tty-editor");
  Entry("tty-editor.desktop", "tty-editor %F", true);
  ScopedVariable visual("VISUAL", "tty-editor");
  // No terminal emulator: the editor cannot be shown, so there is none.
  EXPECT_EQ(platform::user_text_editor(), Words{});
  Program("x-terminal-emulator");
  EXPECT_EQ(platform::user_text_editor(),
            (Words{Bin("x-terminal-emulator"), "-e", Bin("tty-editor")}));
}

TEST_F(UserTextEditor, WithoutVisualOrEditorTheDesktopsProgramForPlainText) {
  EXPECT_EQ(platform::user_text_editor(), Words{});
  Program("desk-editor");
  Entry("desk-editor.desktop", "desk-editor --new-window %U", false);
  WriteFile(dir_ / "config/mimeapps.list",
            "[Default Applications]\ntext/plain=desk-editor.desktop\n");
  EXPECT_EQ(platform::user_text_editor(), (Words{Bin("desk-editor"), "--new-window"}));
}

}  // namespace
