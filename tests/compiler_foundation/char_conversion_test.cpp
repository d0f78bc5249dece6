// The code page tables between code page 850 and Windows-1252 over all 256 codes, checked
// against expected tables written from the conversion rules (see expected_char_table.h).
#include <gtest/gtest.h>

#include "compiler/foundation/char_conversion.h"
#include "tests/support/expected_char_table.h"

using namespace skeldon;
using namespace corvina_test;

namespace {

TEST(CodePageTables, MatchTheExpectedTables) {
  const TCodePageTables tables = Tables();
  const std::vector<Expected> oemToAnsi = LoadTable("oem_to_ansi.txt");
  const std::vector<Expected> ansiToOem = LoadTable("ansi_to_oem.txt");
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(std::string(1, static_cast<char>(tables.OemToAnsi[code])), oemToAnsi[code].Bytes)
        << code;
    EXPECT_EQ(std::string(1, static_cast<char>(tables.AnsiToOem[code])), ansiToOem[code].Bytes)
        << code;
  }
  EXPECT_EQ(tables.AnsiToOem[0xA2], 0);
  EXPECT_EQ(tables.AnsiToOem[0xA7], 0x15);
  EXPECT_EQ(tables.AnsiToOem[0xB0], 0xF8);
  EXPECT_EQ(tables.AnsiToOem[0xAC], 0xAA);
}

}  // namespace
