// Toggle characters into markup, raw HTML under .HC, and the index filter.
#include <gtest/gtest.h>

#include "compiler/foundation/char_conversion.h"
#include "compiler/writers/html_chars.h"
#include "compiler/writers/source_text_output.h"
#include "tests/support/compiler_test_support.h"

using namespace skeldon;

namespace skeldon {
namespace {

std::string Write(CompilerRun& run, std::string_view text) {
  run.Passes.OutputFile.clear();
  WriteSourceText(run, text, run.Passes.OutputFile);
  return run.Passes.OutputFile;
}

std::string T(int toggle) { return std::string(1, static_cast<char>(ToggleChar(toggle))); }

TEST(SourceTextOutput, TogglesPerTarget) {
  struct Case {
    const char* target;
    std::string input;
    std::string bytes;
  } cases[] = {
      {"html", T(3) + "x" + T(3), "<B>x</B>"},
      {"htmlhelp", T(2) + T(4) + "y" + T(4) + T(2), "<I><U>y</U></I>"},
      {"html", T(8) + T(9) + T(10) + T(11) + T(12), "<STRIKE><BIG><SMALL><SUB><SUP>"},
      {"html", T(5) + "r" + T(5) + T(6) + T(7), "r"},
      {"winhelp4", T(3) + "x" + T(3), "\\b x\\b0 "},
      {"rtftext", T(12) + "2" + T(12), "\\super 2\\super0 "},
      {"winhelp3", T(11) + T(4) + T(8) + T(5), "\\sub \\ul "},
      {"ipf", T(3) + "x" + T(3), "x"},
      {"html", "a<b", "a&lt;b"},
  };
  for (const Case& c : cases) {
    TestRun t(c.target);
    EXPECT_EQ(Printable(Write(*t, c.input)), Printable(c.bytes)) << c.target;
  }
}

TEST(SourceTextOutput, ToggleStateAndChangedFlag) {
  TestRun t("ipf");
  Write(*t, T(6));
  EXPECT_TRUE(t->Toggles.ToggleState[5]);
  EXPECT_TRUE(t->SourceText.ToggleChanged);
  TestRun h("html");
  Write(*h, T(5));  // red flips although nothing is written
  EXPECT_TRUE(h->Toggles.ToggleState[4]);
}

TEST(SourceTextOutput, AlternateToggleSwitchesFonts) {
  TestRun t("winhelp4");
  CompilerRun& run = *t;
  run.IniValues.FontDefs[FontLetterIndex('A')].SizeInPoints = 14;
  run.Markup.AlternateFontLetter = 'A';
  run.Markup.RtfFontNumbers[FontLetterIndex('A')] = 2;
  EXPECT_EQ(Printable(Write(run, T(1) + "z" + T(1))),
            Printable("\r\n\\f2\\fs28\\cf0 z\r\n\\f0\\fs20\\cf0 "));
}

TEST(SourceTextOutput, RawHtmlUnderHc) {
  TestRun t("html");
  CompilerRun& run = *t;
  run.SourceText.RawMarkupOn = true;
  EXPECT_EQ(Write(run, "<a " + T(3) + "href=x>&" + T(3)), "<a " + T(3) + "href=x>&amp;<B>");
  EXPECT_TRUE(run.Toggles.ToggleState[2]);  // only the toggle after the tag flipped...
  EXPECT_FALSE(run.SourceText.InRawMarkup);
  // ...and a tag may run over several calls.
  Write(run, "<i");
  EXPECT_TRUE(run.SourceText.InRawMarkup);
  EXPECT_EQ(Write(run, "\r>x"), "\r>x");
}

TEST(SourceTextOutput, ScriptStringsEscapeQuotesAndBackslashes) {
  TestRun t("html");
  SetHtmlScriptString(*t, true);
  EXPECT_EQ(Write(*t, "a\"b\\c"), "a\\\"b\\\\c");
  SetHtmlScriptString(*t, false);
  EXPECT_EQ(Write(*t, "a\"b\\c"), "a\"b\\c");
  TestRun p("htmlhelp");
  SetHtmlTextPopup(*p, true);
  EXPECT_EQ(Write(*p, "x \\"), "x&#32;\\\\");
}

TEST(SourceTextOutput, RemoveIndexFilterChars) {
  TestRun t;
  EXPECT_EQ(RemoveIndexFilterChars(*t, "a,b.c;"), "a,b.c;");
  t->Ini.IndexFilter = ",.;";
  EXPECT_EQ(RemoveIndexFilterChars(*t, "a,b.c;d"), "abcd");
}

TEST(SourceTextOutput, TargetTextHasNoToggles) {
  TestRun t("html");
  t->Passes.OutputFile.clear();
  WriteTargetText(*t, T(3) + "<", t->Passes.OutputFile);
  EXPECT_FALSE(t->Toggles.ToggleState[2]);
  // 0xF2 (the double low line) has no entity name: its character reference.
  EXPECT_EQ(t->Passes.OutputFile, "&#8215;&lt;");
}

// Every road of running text escapes as the run's character table says, not as the target's
// family would: the words copied at once and the characters written one by one alike.
TEST(SourceTextOutput, RunningTextIsEscapedByTheRunsCharacterTable) {
  struct Case {
    const char* Target;
    const TCharTable* Chars;  // nullptr: the target's own
    std::string Input;
    std::string Bytes;
  } cases[] = {
      // Without a target the base's table writes the bytes as they stand.
      {"", nullptr, "a\x9A<b>&c \"d\" {e}.", "a\x9A<b>&c \"d\" {e}."},
      {"html", nullptr, "a\x9A<b>&c {e}.", "a&Uuml;&lt;b&gt;&amp;c {e}."},
      {"html", &kRtfChars, "a{b}c\\", "a\\'7bb\\'7dc\\'5c"},
      {"html", &kIpfChars, "a.b:c", "a&per.b&colon.c"},
      {"rtftext", &kPlainTextChars, "a{b}\x9A", "a{b}\x9A"},
      {"ipf", &kHtmlChars, "a.b\"c&", "a.b\"c&amp;"},
  };
  for (const Case& c : cases) {
    TestRun t(c.Target);
    if (c.Chars != nullptr) t->CharConversion.Chars = c.Chars;
    EXPECT_EQ(Printable(Write(*t, c.Input)), Printable(c.Bytes)) << c.Target;
  }
}

// The roads that append whole words at once ask WrittenAsItStands: a character it takes must
// be one the target's conversion writes as that one byte (no toggle, no backslash a script
// string doubles), and WriteSourceChar must leave what WriteUnchangedText leaves, for every
// target, in script strings, text popups and raw HTML alike.
TEST(SourceTextOutput, WhatIsWrittenAsItStandsIsThatByteAlone) {
  for (const char* target : {"", "html", "htmlhelp", "ipf", "winhelp3", "winhelp4", "rtftext"})
    for (int context = 0; context < 4; ++context)
      for (int c = 0; c < 256; ++c) {
        const auto ch = static_cast<std::uint8_t>(c);
        const std::string alone(1, static_cast<char>(ch));
        TestRun byChar(target), asIs(target), converted(target);
        for (TestRun* t : {&byChar, &asIs, &converted}) {
          SetHtmlScriptString(**t, context == 1);
          SetHtmlTextPopup(**t, context == 2);
          (*t)->SourceText.RawMarkupOn = (*t)->SourceText.InRawMarkup = context == 3;
          (*t)->CharConversion.Context.AfterFontChange = true;
        }
        if (!WrittenAsItStands(*byChar, ch)) continue;
        SCOPED_TRACE(std::string(target) + ", context " + std::to_string(context) + ", character " +
                     std::to_string(c));
        EXPECT_FALSE(byChar->Toggles.IsInternalToggleChar[ch]);
        EXPECT_FALSE(ch == '\\' && (context == 1 || context == 2));
        std::string conversion;
        WriteTargetChar(*converted, conversion, ch);
        EXPECT_EQ(conversion, alone);
        std::string written, appended;
        WriteSourceChar(*byChar, ch, written);
        WriteUnchangedText(*asIs, alone, appended);
        EXPECT_EQ(written, alone);
        EXPECT_EQ(appended, alone);
        EXPECT_EQ(byChar->CharConversion.Context.AfterFontChange,
                  asIs->CharConversion.Context.AfterFontChange);
        EXPECT_EQ(byChar->SourceText.InRawMarkup, asIs->SourceText.InRawMarkup);
        EXPECT_EQ(byChar->Toggles.ToggleState, asIs->Toggles.ToggleState);
        EXPECT_EQ(byChar.Text(), asIs.Text());
      }
}

}  // namespace
}  // namespace skeldon
