// The user's mimeapps.list under the suite's default for a type: set, then taken off again, the
// type opens with what it opened with before and the user's other lines stay as they were.
#include "platform/shell.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace {

using corvina_test::ReadFile;
using corvina_test::TempDir;
using corvina_test::WriteFile;

constexpr const char* kType = "application/x-wordstar-formatted";
constexpr const char* kOwn = "corvina-tavrel.desktop";

TEST(MimeappsList, TakingTheSuitesDefaultOffGivesBackWhatOpenedTheTypeBefore) {
  const struct {
    const char* name;
    const char* file;    // the user's mimeapps.list
    const char* before;  // what opens the type before the suite's default is set
  } cases[] = {
      {"a default of the user's",
       "[Default Applications]\napplication/x-wordstar-formatted=my.desktop\n", "my.desktop"},
      {"a list of programs",
       "[Default Applications]\napplication/x-wordstar-formatted=a.desktop;b.desktop;\n",
       "a.desktop"},
      // A line that names no program chooses none; the next line of the type does.
      {"an empty line before a default",
       "[Default Applications]\napplication/x-wordstar-formatted=\n"
       "application/x-wordstar-formatted=my.desktop;\n",
       "my.desktop"},
      {"a lone separator before a default",
       "[Default Applications]\napplication/x-wordstar-formatted=;\n"
       "application/x-wordstar-formatted=my.desktop\n",
       "my.desktop"},
      {"the default in a second section",
       "[Default Applications]\ntext/plain=ed.desktop\n[Added Associations]\nx=y\n"
       "[Default Applications]\napplication/x-wordstar-formatted=my.desktop\n",
       "my.desktop"},
      {"no default", "[Added Associations]\napplication/x-wordstar-formatted=my.desktop\n", ""},
  };
  for (const auto& c : cases) {
    TempDir dir{"mimeapps"};
    platform::ShellFolders folders;
    folders.config_home = dir.Path().string();
    const std::string file = dir / "mimeapps.list";
    WriteFile(file, c.file);
    EXPECT_EQ(platform::default_application(folders, kType), c.before) << c.name;
    ASSERT_EQ(platform::set_default_application(folders, kType, kOwn), platform::FileError::none);
    EXPECT_EQ(platform::default_application(folders, kType), kOwn) << c.name;
    ASSERT_TRUE(platform::restore_default_application(folders, kType, kOwn, "")) << c.name;
    EXPECT_EQ(platform::default_application(folders, kType), c.before) << c.name;
    EXPECT_EQ(ReadFile(file).find(kOwn), std::string::npos) << c.name << ": " << ReadFile(file);
  }
}

}  // namespace
