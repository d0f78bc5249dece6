// The character tables of the target families over all 256 codes for each source code page,
// checked against expected tables written from the conversion rules (see expected_char_table.h),
// and the conversion routine's contexts and refusals with them.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <utility>

#include "compiler/foundation/char_conversion.h"
#include "compiler/foundation/foundation_run.h"
#include "compiler/writers/html_chars.h"
#include "compiler/writers/target_writer.h"
#include "tests/support/compiler_test_run.h"
#include "tests/support/expected_char_table.h"

using namespace skeldon;
using namespace corvina_test;

namespace {

struct TableCase {
  const char* File;
  const TCharTable* Target;
  bool Iso;
};

// Test output names the table instead of dumping the case's bytes.
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.File; }

class ConversionTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(ConversionTable, EveryCodeMatchesTheExpectedTable) {
  const TableCase& c = GetParam();
  const std::vector<Expected> expected = LoadTable(c.File);
  const TCodePageTables tables = Tables();
  const TTextContext plain;
  for (int code = 0; code < 256; ++code) {
    std::string out;
    const int refused =
        AppendTargetChar(out, static_cast<std::uint8_t>(code), *c.Target, c.Iso, plain, tables);
    const Expected& e = expected[static_cast<std::size_t>(code)];
    if (e.Error) {
      EXPECT_EQ(refused, code) << c.File << " code " << code;
      EXPECT_EQ(out, "") << c.File << " code " << code;
    } else {
      EXPECT_EQ(refused, -1) << c.File << " code " << code;
      EXPECT_EQ(out, e.Bytes) << c.File << " code " << code;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, ConversionTable,
                         ::testing::Values(TableCase{"html_cp850.txt", &kHtmlChars, false},
                                           TableCase{"html_iso.txt", &kHtmlChars, true},
                                           TableCase{"rtf_cp850.txt", &kRtfChars, false},
                                           TableCase{"rtf_iso.txt", &kRtfChars, true},
                                           TableCase{"ipf_cp850.txt", &kIpfChars, false},
                                           TableCase{"ipf_iso.txt", &kIpfChars, true}),
                         [](const ::testing::TestParamInfo<TableCase>& info) {
                           std::string name = info.param.File;
                           return name.substr(0, name.find('.'));
                         });

// A letter the HTML page writes by its entity name comes back to the same code page 850 byte
// through the Windows code page.
TEST(CodePageTables, EntityLettersSurviveTheRoundTrip) {
  const TCodePageTables tables = Tables();
  const TTextContext plain;
  for (int code = 0x80; code < 256; ++code) {
    std::string entity;
    AppendTargetChar(entity, static_cast<std::uint8_t>(code), kHtmlChars, false, plain, tables);
    if (entity.size() < 2 || entity[0] != '&' || !std::isalpha(entity[1])) continue;
    EXPECT_EQ(tables.AnsiToOem[tables.OemToAnsi[code]], code) << entity;
  }
}

// A byte a table takes as it stands is copied without its routine: the routine must write that
// byte alone, in either code page and in every context (HTML's script strings and text popups
// have tables of their own); letters and digits are among them in every table, as the passes
// copy runs of them unlooked.
TEST(CharTables, WhatATableTakesAsItStandsItsRoutineWritesAsThatByte) {
  const TCodePageTables tables = Tables();
  const std::pair<const char*, const TCharTable*> named[] = {
      {"plain", &kPlainTextChars},
      {"html", &kHtmlChars},
      {"html script string", &kHtmlScriptStringChars},
      {"html text popup", &kHtmlTextPopupChars},
      {"rtf", &kRtfChars},
      {"ipf", &kIpfChars}};
  for (const auto& [name, table] : named)
    for (bool iso : {false, true})
      for (int context = 0; context < 3; ++context)
        for (int code = 0; code < 256; ++code) {
          const auto ch = static_cast<std::uint8_t>(code);
          const bool alnum = std::isalnum(code) && code < 0x80;
          if (alnum) {
            EXPECT_TRUE(table->AsItStands[ch]) << name << " " << code;
          }
          TTextContext c;
          c.AfterFontChange = context == 1;
          c.InLineDrawingBlock = context == 2;
          if (!CharAsItStands(*table, ch)) continue;
          std::string out;
          EXPECT_EQ(table->Append(out, ch, iso, c, tables), -1) << name << " " << code;
          EXPECT_EQ(out, std::string(1, static_cast<char>(ch)))
              << name << " " << code << " context " << context;
        }
}

// Plain text, the base's table, writes the source's bytes as they are: no entity, no escape.
TEST(CharTables, PlainTextWritesEveryByteButTheEndOfFileMarkAsItIs) {
  const TCodePageTables tables = Tables();
  TTextContext afterFont;
  afterFont.AfterFontChange = true;
  for (bool iso : {false, true})
    for (const TTextContext& context : {TTextContext{}, afterFont})
      for (int code = 0; code < 256; ++code) {
        std::string out;
        const auto ch = static_cast<std::uint8_t>(code);
        EXPECT_EQ(AppendTargetChar(out, ch, kPlainTextChars, iso, context, tables), -1);
        EXPECT_EQ(out, code == 0x1A ? std::string() : std::string(1, static_cast<char>(ch)))
            << code;
      }
}

TEST(TargetChar, IpfBlankAfterFontChangeIsDropped) {
  const TCodePageTables tables = Tables();
  TTextContext context;
  context.AfterFontChange = true;
  std::string out;
  AppendTargetChar(out, ' ', kIpfChars, false, context, tables);
  EXPECT_EQ(out, "");
  context.InLineDrawingBlock = true;
  AppendTargetChar(out, ' ', kIpfChars, false, context, tables);
  EXPECT_EQ(out, " ");
  // Other targets keep the blank.
  out.clear();
  context.InLineDrawingBlock = false;
  AppendTargetChar(out, ' ', kRtfChars, false, context, tables);
  AppendTargetChar(out, ' ', kHtmlChars, false, context, tables);
  EXPECT_EQ(out, "  ");
}

TEST(TargetChar, HtmlPopupAndScriptString) {
  const TCodePageTables tables = Tables();
  const TTextContext context;
  for (bool iso : {false, true}) {
    std::string out;
    for (const TCharTable* table : {&kHtmlTextPopupChars, &kHtmlScriptStringChars, &kHtmlChars})
      for (const char c : {' ', '"', '\\', '&'}) {
        AppendTargetChar(out, static_cast<std::uint8_t>(c), *table, iso, context, tables);
        out += '|';
      }
    EXPECT_EQ(out, "&#32;|\\\"|\\\\|&amp;| |\\\"|\\\\|&amp;| |\"|\\|&amp;|");
  }
}

TEST(TargetChar, WriteTargetCharClearsAfterFontChangeForTheNextCharacterOnly) {
  FoundationTestRun r(ProgramStartRun());
  r->CharConversion.Chars = &kIpfChars;
  std::string out;
  r->CharConversion.Context.AfterFontChange = true;
  WriteTargetChar(*r, out, ' ');
  WriteTargetChar(*r, out, ' ');
  EXPECT_EQ(out, " ");
  r->CharConversion.Context.AfterFontChange = true;
  WriteTargetChar(*r, out, 'x');
  EXPECT_FALSE(r->CharConversion.Context.AfterFontChange);
  WriteTargetChar(*r, out, '.');
  EXPECT_EQ(out, " x&per.");
}

TEST(TargetChar, RtfControlCharacterIsASourceError) {
  FoundationTestRun r(ProgramStartRun());
  r->CharConversion.Chars = &kRtfChars;
  r->RunSuccess = true;
  r->Lines.CurrentSourceLine = 12;
  std::string out;
  WriteTargetChar(*r, out, 0x07);
  EXPECT_EQ(out, "");
  EXPECT_EQ(r.Text(), "Par 12: Character ASCII decimal 7 not allowed with Winhelp\n");
  EXPECT_FALSE(r->RunSuccess);
  WriteTargetChar(*r, out, 0x84);
  WriteTargetChar(*r, out, '{');
  EXPECT_EQ(out, "\\'e4\\'7b");
  FoundationTestRun german(ProgramStartRun());
  german->Language = 1;
  german->CharConversion.Chars = &kRtfChars;
  german->Ini.SourceIsIso = true;
  german->Lines.CurrentSourceLine = 3;
  WriteTargetChar(*german, out, 0x15);
  EXPECT_EQ(german.Text(), "Abs 3: Sonderzeichen ASCII dezimal 21 bei Winhelp nicht erlaubt\n");
}

}  // namespace
