// Names as the console shows them: no byte of them moves the cursor or starts an escape
// sequence, and every other byte is shown as it is.
#include "platform/shown_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// C0, DEL and (standing alone, as in a name that is not UTF-8) the C1 controls.
bool Control(unsigned char c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F); }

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

// A C1 control starts an escape sequence as ESC does: 0x9B alone on an 8-bit terminal, U+009B
// (C2 9B) on a UTF-8 one. The same bytes inside another UTF-8 character are that character.
TEST(ShownNamesTest, C1ControlsAreEscapedAndUtf8CharactersKept) {
  const struct {
    const char* Name;
    const char* Shown;
  } cases[] = {
      {"a\x9b"
       "31mb",
       "a\\x9b31mb"},
      {"a\xc2\x9b"
       "31mb",
       "a\\xc2\\x9b31mb"},
      {"\xc2\x80\xc2\x9f\xc2\xa0", "\\xc2\\x80\\xc2\\x9f\xc2\xa0"},
      {"\xc4\x9b", "\xc4\x9b"},                  // "ě"
      {"\xe2\x80\x9b", "\xe2\x80\x9b"},          // U+201B
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},  // an emoji
      {"\xe4\x9b.txt", "\xe4\\x9b.txt"},         // Latin-1 "ä", then a lone 0x9B
      {"\xe0\x82\x9b", "\xe0\\x82\\x9b"},        // CSI in an overlong form
      {"\xc2", "\xc2"},                          // a character cut short
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::shown_name(c.Name), c.Shown) << c.Name;
    EXPECT_EQ(platform::shown_text(c.Name), c.Shown) << c.Name;
  }
}

}  // namespace
