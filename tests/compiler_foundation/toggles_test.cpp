#include <gtest/gtest.h>

#include <random>
#include <string>

#include "compiler/foundation/foundation_run.h"
#include "compiler/foundation/toggles.h"
#include "tests/support/compiler_test_run.h"

using namespace skeldon;

namespace {

// Twelve user toggle characters as an ini file might give them; "*" is toggle 1.
const std::string kUserToggles = "*_~^#@%&$+=\xFD";

TEST(ToggleChoiceTest, PlainSourceGetsHighestFreeCharacters) {
  ToggleTables tables;
  std::string buffer = "plain text";
  ToggleChoiceInput input;
  input.ToggleChars = kUserToggles;  // 0xFD is a toggle: skipped
  input.ListChars = "\xFE";          // a list character: skipped
  input.PrintedListChars = "\xF9";
  input.IndexChar = 0xF5;
  ASSERT_TRUE(ChooseInternalToggleChars(tables, buffer, input));
  EXPECT_EQ(tables.InternalToggleChars, "\xFF\xFC\xFB\xFA\xF8\xF7\xF6\xF4\xF3\xF2\xF1\xF0");
  EXPECT_EQ(tables.ToggleCharMap['*'], 0xFF);
  EXPECT_EQ(tables.ToggleCharMap[0xFD], 0xF0);
  EXPECT_EQ(tables.ToggleCharMap['a'], 'a');
  EXPECT_EQ(buffer, "plain text");
}

TEST(ToggleChoiceTest, BytesUsedBySourceAreNotChosen) {
  ToggleTables tables;
  std::string buffer = "\xFF\xFE text";
  ToggleChoiceInput input;
  input.ToggleChars = "*";
  ASSERT_TRUE(ChooseInternalToggleChars(tables, buffer, input));
  EXPECT_EQ(static_cast<unsigned char>(tables.InternalToggleChars[0]), 0xFD);
  EXPECT_EQ(static_cast<unsigned char>(tables.InternalToggleChars[11]), 0xF2);
}

TEST(ToggleChoiceTest, RewritesRunningTextButNotDotLines) {
  struct Case {
    std::string source;
    std::string rewritten;
  };
  const std::string on = "\xFF";  // internal character of toggle 1 ("*")
  const Case cases[] = {
      // A doubled toggle character stands for the character once.
      {"a**b", std::string("a*\0b", 4)},
      {"a*b*", "a" + on + "b" + on},  // the very last byte is mapped too
      {"*a*", on + "a" + on},         // the buffer start is a line start
      {".xx *y*\r\nz*", ".xx *y*\r\n" + std::string("z") + on},
      {"p*\r\n.dot *\r\nq*", "p" + on + "\r\n.dot *\r\nq" + on},
      // A bare LF ends a dot-command line like CR LF.
      {".dot *\nq*", ".dot *\nq" + on},
      {"", ""},
      {"*", on},
  };
  for (const Case& c : cases) {
    ToggleTables tables;
    std::string buffer = c.source;
    ToggleChoiceInput input;
    input.ToggleChars = kUserToggles;
    ASSERT_TRUE(ChooseInternalToggleChars(tables, buffer, input));
    EXPECT_EQ(buffer, c.rewritten) << c.source;
  }
}

// The rewrite as a walk over every byte: the line state changes at each line end (the LF of a
// CR LF pair decides, a CR alone ends a dot line), a toggle outside dot lines is mapped, and a
// doubled one becomes the character and a 0 byte.
std::string RewrittenByteByByte(const ToggleTables& tables, std::string text) {
  const std::size_t n = text.size();
  const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  bool dotLine = n > 0 && text[0] == '.';
  for (std::size_t i = 0; i < n; ++i) {
    if (at(i) == '\r' && i + 1 < n && at(i + 1) == '\n') ++i;
    const std::uint8_t b = at(i);
    if (b == '\n' || b == '\r') {
      dotLine = b == '\n' && i + 1 < n && text[i + 1] == '.';
    } else if (!dotLine && tables.ToggleCharMap[b] != b) {
      if (i + 1 < n && at(i + 1) == b)
        text[++i] = '\0';
      else
        text[i] = static_cast<char>(tables.ToggleCharMap[b]);
    }
  }
  return text;
}

// Whatever the toggle characters (line ends, a dot or a 0 byte among them) and wherever they
// stand, among high bytes too, the scan for them rewrites the text as the walk over every byte
// does.
TEST(ToggleChoiceTest, RewriteEqualsTheWalkOverEveryByte) {
  std::mt19937 random(17);
  const std::string pieces[] = {"\r\n", "\r\n.", "\r",  "\n",   "\n.",  ".",
                                "ab",   " ",     "xyz", "\x84", "\xE1 "};
  const std::string candidates = std::string("*_~^.\r\n\xF0\x01", 9) + std::string(1, '\0');
  for (int round = 0; round < 500; ++round) {
    std::string toggles;
    for (int k = 0; k < 12; ++k) toggles += candidates[random() % candidates.size()];
    std::string text;
    const std::size_t size = random() % 300;
    while (text.size() < size) {
      if (random() % 2 == 0)
        text += pieces[random() % std::size(pieces)];
      else
        text.append(1 + random() % 2, toggles[random() % toggles.size()]);
      if (random() % 30 == 0) text.append(70, 'q');
    }
    ToggleTables tables;
    std::string buffer = text;
    ToggleChoiceInput input;
    input.ToggleChars = toggles;
    ASSERT_TRUE(ChooseInternalToggleChars(tables, buffer, input));
    ASSERT_EQ(buffer, RewrittenByteByByte(tables, text))
        << "round " << round << ": " << ::testing::PrintToString(text);
  }
}

TEST(ToggleChoiceTest, TooFewFreeCharactersIsRefusedWithoutChange) {
  std::string buffer;
  for (int c = 128; c < 128 + 117; ++c) buffer += static_cast<char>(c);  // 11 stay free
  buffer += "a*b";
  const std::string before = buffer;
  ToggleTables tables;
  ToggleChoiceInput input;
  input.ToggleChars = "*";
  EXPECT_FALSE(ChooseInternalToggleChars(tables, buffer, input));
  EXPECT_EQ(buffer, before);
  EXPECT_EQ(tables.ToggleCharMap['*'], '*');
  buffer = before.substr(1);  // byte 128 is free again: twelve free
  EXPECT_TRUE(ChooseInternalToggleChars(tables, buffer, input));
}

class ToggleRunTest : public ::testing::Test {
 protected:
  FoundationTestRun run{ConstructedRun(RunFolder::kPrivate)};
};

TEST_F(ToggleRunTest, RunStopsWhenNoTwelveCharactersAreFree) {
  for (int c = 128; c < 256; ++c) run->Source.Data += static_cast<char>(c);
  run->Ini.ToggleChars = kUserToggles;
  EXPECT_EQ(ExitCodeOf([&] { ChooseInternalToggleChars(*run); }), 2);
  EXPECT_TRUE(
      run.ConsoleHas("It's not allowed to use all chars between #128 and #255 in running "
                     "text because 12 free chars are used internally\n"));
}

TEST_F(ToggleRunTest, RunMapsSourceAndButtonTexts) {
  run->Source.Data = "x*y*";
  run->Ini.ToggleChars = kUserToggles;
  run->IniValues.ButtonTable[1][14].Text = "*Next*";
  ChooseInternalToggleChars(*run);
  BuildToggleCharTable(run->Toggles);
  EXPECT_EQ(run->Source.Data, "x\xFFy\xFF");
  EXPECT_EQ(run->IniValues.ButtonTable[1][14].Text, "\xFFNext\xFF");
  EXPECT_TRUE(run->Toggles.IsInternalToggleChar[0xFF]);
  EXPECT_FALSE(run->Toggles.IsInternalToggleChar['*']);
}

// The letters of the settings' texts that the pages carry (a German ini's "Zurück", "Nächstes
// Kapitel", "Anmerkungen" in Windows characters or in code page 850) are written as letters:
// none of them is taken for an internal toggle, whichever setting holds it.
TEST_F(ToggleRunTest, TheSettingsTextsKeepTheirLetters) {
  const struct {
    const char* setting;
    std::string TIniSettings::*text;
  } texts[] = {
      {"text for first line", &TIniSettings::TextsFirstLine},
      {"text for last line", &TIniSettings::TextsLastLine},
      {"text for link to subchapters", &TIniSettings::SubchapterLinkText},
      {"text for link to next chapter", &TIniSettings::NextChapterLinkText},
      {"text for link to main chapter", &TIniSettings::MainChapterLinkText},
      {"notes text", &TIniSettings::NotesText},
      {"contents general text", &TIniSettings::ContentsGeneralText},
      {"contents tree", &TIniSettings::ContentsTreeOpenText},
  };
  for (const auto& t : texts) {
    for (const char* letters : {"Zur\xFC"
                                "ck N\xE4"
                                "chstes",
                                "Zur\x81"
                                "ck N\x84"
                                "chstes"}) {
      SCOPED_TRACE(t.setting);
      FoundationTestRun r{ConstructedRun(RunFolder::kPrivate)};
      r->Source.Data = "plain text";
      r->Ini.ToggleChars = kUserToggles;
      r->Ini.*t.text = letters;
      ChooseInternalToggleChars(*r);
      BuildToggleCharTable(r->Toggles);
      for (const char* c = letters; *c != 0; ++c)
        EXPECT_FALSE(r->Toggles.IsInternalToggleChar[static_cast<unsigned char>(*c)])
            << static_cast<int>(static_cast<unsigned char>(*c));
    }
  }
  // A button's text too, which the run maps itself.
  run->Source.Data = "plain text";
  run->Ini.ToggleChars = kUserToggles;
  run->IniValues.ButtonTable[0][0].Text =
      "Zur\xFC"
      "ck";
  ChooseInternalToggleChars(*run);
  BuildToggleCharTable(run->Toggles);
  EXPECT_FALSE(run->Toggles.IsInternalToggleChar[0xFC]);
  EXPECT_EQ(run->IniValues.ButtonTable[0][0].Text,
            "Zur\xFC"
            "ck");
}

TEST(ToggleHelpersTest, MapAndBuckets) {
  ToggleTables tables;
  tables.ToggleCharMap['*'] = 0xF0;
  EXPECT_EQ(MapToggleChars(tables, "a*b"),
            "a\xF0"
            "b");
  EXPECT_EQ(IndexBucketOf("ab"), 170);
  EXPECT_EQ(IndexBucketOf(""), 170);
  // 'a' = 97 -> 1, 'c' = 99 -> 3
  EXPECT_EQ(IndexBucketOf("abc"), 1 * 16 + 3);
  EXPECT_EQ(IndexBucketOf("\xFF"
                          "x\xFF"),
            15 * 16 + 15);
  EXPECT_EQ(kToggleDefs[1].HtmlTag, std::string("I"));
  EXPECT_EQ(kToggleDefs[11].RtfKeyword, std::string("super"));
  EXPECT_EQ(MessageText(1, kToggleDefs[8].Name), std::string("gro\xe1 (big)"));
}

}  // namespace
