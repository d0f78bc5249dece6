/*
 * Checks the fixed-size printer data record: the byte layout that BuildFixedWidthPrinterData
 * produces and WritePrinterDataFile stores, the zeroing of new records, how ReadPrinterDataFile
 * treats missing, short and long files, the file name made from a printer name, and the column and
 * width helpers. The offsets below follow one layout: font entries at 264 plus 80 per font, width
 * tables at 16904 plus 256 per font, and a reserved tail from 70152 to the record's end at 71152.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "formatter/fonts/printer_data.h"
#include "platform/files.h"
#include "tests/support/formatter_unit_support.h"

namespace tavrel {
namespace {

using unit_test::At;
using unit_test::ReadAll;
using unit_test::TempDir;
using unit_test::WriteAll;

TEST(PrinterDataTest, FixedWidthRecordIsWrittenInTheFileLayout) {
  TempDir tmp;
  FixedWidthFont fonts[2] = {{3, "Courier New", 10, 12, {}}, {112, "Arial Bold", 9.5, 20, {}}};
  fonts[1].Overrides['i'] = 7;
  auto record = BuildFixedWidthPrinterData(725, "Virtual PS", fonts, 2);
  const std::string path = MakePrinterDataFileName(tmp.Path().string(), "Virtual PS on FILE:");
  ASSERT_EQ(WritePrinterDataFile(path, *record), platform::FileError::none);
  const std::string b = ReadAll(path);
  ASSERT_EQ(b.size(), 71152u);
  EXPECT_EQ(static_cast<unsigned char>(b[0]), 72);  // 72.5 rounds to the even neighbour
  EXPECT_EQ(At<std::int32_t>(b, 4), 725);
  EXPECT_EQ(b.substr(8, 11), std::string("\x0A"
                                         "Virtual PS"));
  // Font n's entry starts at 264 + 80 × (n − 1), so font 112 starts at 9144.
  const std::size_t entry112 = 264 + 80 * 111;
  EXPECT_EQ(At<double>(b, entry112), 9.5);
  EXPECT_EQ(b.substr(entry112 + 8, 11), std::string("\x0A"
                                                    "Arial Bold"));
  EXPECT_EQ(b[entry112 + 54], 0);  // width correction
  EXPECT_EQ(At<std::int32_t>(b, entry112 + 56), 0);
  // Width tables are indexed by font number minus one: 'W' takes the font's width of 20 and 'i'
  // takes the override of 7.
  EXPECT_EQ(static_cast<unsigned char>(b[16904 + 256 * 111 + 'W']), 20);
  EXPECT_EQ(static_cast<unsigned char>(b[16904 + 256 * 111 + 'i']), 7);
  EXPECT_EQ(static_cast<unsigned char>(b[16904 + 256 * 2 + 'x']), 12);
  EXPECT_EQ(b[16904 + 256 * 3 + 'x'], 0);  // font 4 not defined
  EXPECT_EQ(b.find_first_not_of('\0', 70152), std::string::npos);

  auto back = MakeEmptyPrinterData();
  EXPECT_EQ(ReadPrinterDataFile(path, *back), PrinterDataRead::Ok);
  // Reading the written file back gives the record byte for byte.
  EXPECT_EQ(std::memcmp(back.get(), record.get(), kPrinterDataSize), 0);
}

// A new record reads as a value-initialised one, byte for byte, also where it takes the place
// of one that was written throughout and given back.
TEST(PrinterDataTest, ANewRecordIsAllZeroAsADefaultOne) {
  const auto defaults = std::make_unique<TPrinterDataRecord>();
  for (int round = 0; round < 3; ++round) {
    auto record = MakeEmptyPrinterData();
    ASSERT_EQ(std::memcmp(record.get(), defaults.get(), kPrinterDataSize), 0) << round;
    EXPECT_TRUE(record->PrinterName.Empty());
    EXPECT_EQ(record->Fonts[kFontCount - 1].Size, 0.0);
    // Dirtying the whole record lets the next round show that a new record comes back zeroed, not
    // dirty.
    std::memset(static_cast<void*>(record.get()), 0xA5, kPrinterDataSize);
    EXPECT_EQ(record->Reserved70152[999], 0xA5);
  }
}

TEST(PrinterDataTest, ShortFilesAreLeftAloneLongerFilesGiveTheirFirstRecord) {
  TempDir tmp;
  auto record = MakeEmptyPrinterData();
  record->PrinterDpi = 99;
  EXPECT_EQ(ReadPrinterDataFile(tmp / "none.dta", *record), PrinterDataRead::Missing);
  // One byte below the record size.
  WriteAll(tmp / "short.dta", std::string(71151, '\x05'));
  EXPECT_EQ(ReadPrinterDataFile(tmp / "short.dta", *record), PrinterDataRead::TooShort);
  EXPECT_EQ(record->PrinterDpi, 99);  // untouched

  auto full = BuildFixedWidthPrinterData(300, "x", nullptr, 0);
  std::string bytes(reinterpret_cast<const char*>(full.get()), kPrinterDataSize);
  WriteAll(tmp / "long.dta", bytes + "extra");
  // Only the first record's bytes are read, and the trailing "extra" is ignored.
  EXPECT_EQ(ReadPrinterDataFile(tmp / "long.dta", *record), PrinterDataRead::Ok);
  EXPECT_EQ(record->PrinterDpi, 300);
  EXPECT_EQ(record->DotsPerColumn, 30);
}

TEST(PrinterDataTest, FileNameDropsPortAndPunctuation) {
  struct Case {
    const char* printer;
    const char* file;
  };
  const Case cases[] = {
      {"HP LaserJet 4 on LPT1:", "/p/HP LaserJet 4.dta"},
      {"HP LaserJet 4", "/p/HP LaserJet 4.dta"},
      {"Acme 3.1/x:y\\z", "/p/Acme 31xyz.dta"},
      {"A on B on C", "/p/A.dta"},
  };
  for (const Case& c : cases) EXPECT_EQ(MakePrinterDataFileName("/p", c.printer), c.file);
  // Font numbers 0 and 209 lie outside the 208 width tables that the layout holds.
  EXPECT_EQ(FontWidths(*MakeEmptyPrinterData(), 0), nullptr);
  EXPECT_EQ(FontWidths(*MakeEmptyPrinterData(), 209), nullptr);
}

TEST(FontWidthTest, ColumnWidthAndUnmeasuredFonts) {
  CharWidths w{};
  w.fill(10);
  w['W'] = 25;
  std::int32_t column = 0;
  SetColumnWidth(column, 50, w);  // 12.5 rounds to 12
  EXPECT_EQ(column, 12);
  // Entries 176 to 223 take the column width, while 224 keeps its own 10.
  EXPECT_EQ(w[176], 12);
  EXPECT_EQ(w[223], 12);
  EXPECT_EQ(w[224], 10);
  w.fill(14);
  w['X'] = 12;
  SetColumnWidth(column, 60, w);  // fixed pitch: the width of X
  EXPECT_EQ(column, 12);

  FixedWidthFont normal{3, "Courier New", 10, 12, {}};
  auto printer = BuildFixedWidthPrinterData(120, "p", &normal, 1);
  CharWidths got{};
  // An undefined font number returns false but still fills the widths, here from font 3, the last
  // argument, so 'a' is 12.
  EXPECT_FALSE(LoadFontWidths(column, 60, 5, got, *printer, 3));
  EXPECT_EQ(got['a'], 12);
  EXPECT_TRUE(LoadFontWidths(column, 60, 3, got, *printer, 3));
  EXPECT_FALSE(LoadFontWidths(column, 60, 250, got, *printer, 3));
}

}  // namespace
}  // namespace tavrel
