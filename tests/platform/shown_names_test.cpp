// Names as the console shows them: no byte of them moves the cursor or starts an escape
// sequence, and every other byte is shown as it is.
#include "platform/shown_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool Control(unsigned char c) { return c < 0x20 || c == 0x7F; }

TEST(ShownNamesTest, EveryControlByteAndNoOtherIsEscaped) {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const std::string name = std::string("a") + c + "b.htm";
    const std::string shown = platform::shown_name(name);
    for (const char s : shown) EXPECT_FALSE(Control(static_cast<unsigned char>(s))) << b;
    if (Control(static_cast<unsigned char>(b))) {
      EXPECT_EQ(shown.substr(0, 2), "a\\") << b;
      EXPECT_EQ(shown.substr(shown.size() - 5), "b.htm") << b;
    } else {
      EXPECT_EQ(shown, name) << b;
    }
    // Lines of text keep their ends and tabs.
    const std::string text = platform::shown_text(name + "\n");
    if (c == '\n' || c == '\t')
      EXPECT_EQ(text, name + "\n") << b;
    else
      EXPECT_EQ(text, shown + "\n") << b;
  }
  EXPECT_EQ(platform::shown_name("cr\rhere\x1b[2J\x7f\t\n"), "cr\\rhere\\x1b[2J\\x7f\\t\\n");
}

}  // namespace
