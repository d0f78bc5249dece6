// Names as the console shows them: no byte of them moves the cursor or starts an escape
// sequence, and every other byte is shown as it is.
#include "platform/shown_names.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/text.h"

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

// What a UTF-8 terminal is given: whole UTF-8 characters, none of them a control character.
void ExpectShowable(const std::string& shown, const std::string& name) {
  ASSERT_TRUE(platform::is_valid_utf8(shown)) << name;
  for (std::size_t i = 0; i < shown.size();) {
    const platform::Utf8Char ch = platform::decode_utf8(shown, i);
    EXPECT_FALSE(ch.code_point < 0x20 || (ch.code_point >= 0x7F && ch.code_point < 0xA0))
        << name << ": U+" << std::hex << static_cast<unsigned>(ch.code_point);
    i += ch.length;
  }
}

TEST(ShownDiskNamesTest, UtfEightStaysAndEveryOtherHighOrControlByteIsEscaped) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      {"caf\xC3\xA9.html", "caf\xC3\xA9.html"},  // UTF-8 on the disk
      {"caf\xE9.html", "caf\\xe9.html"},         // Latin-1 on the disk
      {"x\x9B[2J.html", "x\\x9b[2J.html"},       // a C1 byte alone
      {"y\xC2\x9B.html", "y\\xc2\\x9b.html"},    // U+009B in UTF-8: a control character
      {"\xE6\x97\xA5\xE6\x9C\xAC.htm", "\xE6\x97\xA5\xE6\x9C\xAC.htm"},  // no Windows-1252 letter
      {"\xC2\xA0nbsp\x1b.htm", "\xC2\xA0nbsp\\x1b.htm"},
      {"cut\xC3", "cut\\xc3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::shown_disk_name(c.name), c.shown);
    ExpectShowable(platform::shown_disk_name(c.name), c.name);
  }
  for (int b = 0; b < 256; ++b) {
    const std::string name = std::string("a") + static_cast<char>(b) + "b";
    const std::string shown = platform::shown_disk_name(name);
    ExpectShowable(shown, name);
    if (b >= 0x80)
      EXPECT_EQ(shown, "a\\x" + std::string(1, "0123456789abcdef"[b >> 4]) +
                           "0123456789abcdef"[b & 15] + "b");
    else
      EXPECT_EQ(shown, platform::shown_name(name)) << b;
  }
}

// A name in a code page that the console converts: its controls escaped, its letters of 0x80 to
// 0x9F kept (the euro sign of Windows-1252), so that the conversion gives whole characters.
TEST(ShownCodePageNamesTest, ControlsAreEscapedAndTheCodePagesLettersKept) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      {"\x80uro \x9Bx.ws", "\x80uro \x9Bx.ws"},  // Windows-1252 letters
      {"gr\xFC\xDF"
       "e.ws",
       "gr\xFC\xDF"
       "e.ws"},                                           // and their accented letters
      {"caf\xC3\xA9.ws", "caf\xC3\xA9.ws"},               // UTF-8 from the disk
      {"red\x1B[31m\x07.ws", "red\\x1b[31m\\x07.ws"},     // C0 controls
      {"y\xC2\x9B[2J\x7F.ws", "y\\xc2\\x9b[2J\\x7f.ws"},  // U+009B in UTF-8, DEL
      {"two\r\nlines", "two\\r\\nlines"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::shown_code_page_name(c.name), c.shown);
  // A report that names files keeps its lines, in either form; a CR alone is no line end.
  EXPECT_EQ(platform::shown_code_page_text("a\x1B[2J\n\tb\r\nc\rd"), "a\\x1b[2J\n\tb\r\nc\\rd");
  for (int b = 0; b < 256; ++b) {
    const std::string name = std::string("a") + static_cast<char>(b) + "b";
    EXPECT_EQ(platform::shown_code_page_name(name),
              b < 0x20 || b == 0x7F ? platform::shown_name(name) : name)
        << b;
  }
}

// Over random bytes and random characters: what is shown is always showable, and each
// character of U+00A0 or above that the name holds is shown as it is, in its order.
TEST(ShownDiskNamesTest, AnyNameIsShownShowablyKeepingItsLetters) {
  std::mt19937 random(86);
  for (int round = 0; round < 3000; ++round) {
    std::string name;
    std::string letters;  // the characters that must come through
    const int length = static_cast<int>(random() % 12);
    for (int i = 0; i < length; ++i) {
      if (random() % 2 == 0) {
        // A lone byte never takes a byte of the character after it: every character starts
        // with a byte no sequence continues with.
        name += static_cast<char>(random() % 256);
      } else {
        const char32_t cp = 0xA0 + random() % 0x2000;
        std::string ch;
        platform::append_utf8(ch, cp);
        name += ch;
        letters += ch;
      }
    }
    const std::string shown = platform::shown_disk_name(name);
    ExpectShowable(shown, name);
    std::size_t at = 0;
    for (std::size_t i = 0; i < letters.size();) {
      const platform::Utf8Char ch = platform::decode_utf8(letters, i);
      at = shown.find(letters.substr(i, ch.length), at);
      ASSERT_NE(at, std::string::npos) << name;
      i += ch.length;
    }
  }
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
