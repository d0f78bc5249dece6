#include "formatter/fonts/printer_data.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <type_traits>

#include "platform/files.h"
#include "platform/memory.h"
#include "platform/text.h"

namespace tavrel {

void* TPrinterDataRecord::operator new(std::size_t size) { return platform::zero_pages(size); }

// size is sizeof(TPrinterDataRecord) for every record, so the same page count is released as was
// taken.
void TPrinterDataRecord::operator delete(void* record, std::size_t size) noexcept {
  platform::release_zero_pages(record, size);
}

// Zeroing a record would touch its 18 pages; the font tables write only the fonts, a quarter
// of it. Fresh pages are zero already, and a record, an aggregate of plain fields whose
// defaults are all zero, begins its life in them as they are.
static_assert(std::is_aggregate_v<TPrinterDataRecord> &&
              std::is_trivially_destructible_v<TPrinterDataRecord>);
std::unique_ptr<TPrinterDataRecord> MakeEmptyPrinterData() {
  // No new-expression runs here, so no member initializer touches the pages. The static_assert
  // above is what lets the zeroed bytes serve as the defaulted record. The unique_ptr's delete
  // goes back through the class's operator delete.
  void* pages = TPrinterDataRecord::operator new(sizeof(TPrinterDataRecord));
  return std::unique_ptr<TPrinterDataRecord>(std::launder(static_cast<TPrinterDataRecord*>(pages)));
}

const std::uint8_t* FontWidths(const TPrinterDataRecord& record, int fontNumber) {
  if (fontNumber < 1 || fontNumber > kFontCount) return nullptr;
  return record.CharWidths[fontNumber - 1];
}

// The checks run from the most specific error to the least. Only after all of them pass is
// anything copied, so every failure leaves record as it was. Bytes past the first record are
// ignored.
PrinterDataRead ReadPrinterDataFile(const std::string& path, TPrinterDataRecord& record) {
  const platform::ReadResult file = platform::read_file(path);
  if (file.error == platform::FileError::missing || file.error == platform::FileError::is_directory)
    return PrinterDataRead::Missing;
  if (file.error == platform::FileError::unreadable) return PrinterDataRead::Unreadable;
  if (!file.ok() || file.bytes.size() < kPrinterDataSize) return PrinterDataRead::TooShort;
  std::memcpy(&record, file.bytes.data(), kPrinterDataSize);
  return PrinterDataRead::Ok;
}

platform::FileError WritePrinterDataFile(const std::string& path,
                                         const TPrinterDataRecord& record) {
  // The record's bytes as they lie in memory, the same layout ReadPrinterDataFile copies back.
  const std::string_view bytes(reinterpret_cast<const char*>(&record), kPrinterDataSize);
  return platform::replace_file_atomic(path, bytes);
}

std::string MakePrinterDataFileName(const std::string& programDirectory,
                                    const std::string& printerName) {
  // Example: "HP LaserJet 4 on LPT1:" is cut to "HP LaserJet 4" and becomes "HP LaserJet 4.dta".
  // ".dta" is added after cleaning, so its dot stays.
  std::string name = printerName;
  const std::size_t on = name.find(" on ");
  if (on != std::string::npos) name.resize(on);
  std::string cleaned;
  for (char c : name)
    if (c != ':' && c != '.' && c != '\\' && c != '/') cleaned.push_back(c);
  return platform::join_path(programDirectory, cleaned + ".dta");
}

std::unique_ptr<TPrinterDataRecord> BuildFixedWidthPrinterData(int printerDpi,
                                                               const std::string& printerName,
                                                               const FixedWidthFont* fonts,
                                                               std::size_t count) {
  auto record = MakeEmptyPrinterData();
  record->PrinterDpi = printerDpi;
  // For example, 600 dpi gives 60 dots per column.
  record->DotsPerColumn = static_cast<std::uint8_t>(std::nearbyint(printerDpi / 10.0));
  record->PrinterName.Assign(printerName);
  for (std::size_t i = 0; i < count; ++i) {
    const FixedWidthFont& f = fonts[i];
    if (f.FontNumber < 1 || f.FontNumber > kFontCount) continue;
    TFontEntry& entry = record->Fonts[f.FontNumber - 1];
    entry.FaceName.Assign(f.FaceName);
    entry.Size = f.Size;
    std::uint8_t* widths = record->CharWidths[f.FontNumber - 1];
    // A zero override means "use Width", so an override cannot make a character 0 dots wide.
    for (int c = 0; c < 256; ++c) widths[c] = f.Overrides[c] != 0 ? f.Overrides[c] : f.Width;
  }
  return record;
}

// A fixed-width font gives "W" and "i" the same width.
bool IsProportionalFont(const CharWidths& widths) { return widths['W'] != widths['i']; }

void SetColumnWidth(std::int32_t& columnWidth, std::int32_t tabStep, CharWidths& widths) {
  // Example: "W" 50 dots at tabStep 120 gives a column of 60 dots.
  if (IsProportionalFont(widths))
    columnWidth = static_cast<std::int32_t>(
        std::nearbyint(static_cast<double>(widths['W']) * tabStep / 100.0));
  else
    columnWidth = widths['X'];
  // Box drawings keep their columns; a width table holds bytes.
  const auto boxWidth = static_cast<std::uint8_t>(std::clamp(columnWidth, 0, 255));
  for (int c = 176; c <= 223; ++c) widths[c] = boxWidth;
}

// False for a font number outside 1..kFontCount or a row of all zeros.
static bool Measured(const TPrinterDataRecord& printer, int font) {
  const std::uint8_t* w = FontWidths(printer, font);
  return w && std::any_of(w, w + 256, [](std::uint8_t x) { return x != 0; });
}

std::uint8_t StandInFont(const TPrinterDataRecord& printer, std::uint8_t normalFont) {
  if (Measured(printer, normalFont)) return normalFont;
  // Without widths every word of a line would stand on one spot.
  for (int font = 1; font <= kFontCount; ++font)
    if (Measured(printer, font)) return static_cast<std::uint8_t>(font);
  // FontWidths(printer, 0) is nullptr, so LoadFontWidths then keeps an all-zero table.
  return 0;
}

std::uint8_t OtherCodePageWidthByte(std::uint8_t byte, bool textIn437) {
  using platform::CodePage;
  // Each byte goes to Unicode in the source page, then to the exact byte of the target page, else
  // its best fit, else itself. Each table is built once, on the first call.
  static const auto table = [](CodePage from, CodePage to) {
    std::array<std::uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
      const char32_t u = platform::to_unicode(from, static_cast<std::uint8_t>(b));
      std::optional<std::uint8_t> own = platform::from_unicode(to, u);
      if (!own) own = platform::best_fit(to, u);
      t[static_cast<std::size_t>(b)] = own.value_or(static_cast<std::uint8_t>(b));
    }
    return t;
  };
  static const std::array<std::uint8_t, 256> from437 = table(CodePage::cp437, CodePage::cp850);
  static const std::array<std::uint8_t, 256> from850 = table(CodePage::cp850, CodePage::cp437);
  // textIn437 means the widths are 437's, so the text byte is an 850 byte looked up through
  // from850.
  return (textIn437 ? from850 : from437)[byte];
}

bool LoadFontWidths(std::int32_t& columnWidth, std::int32_t tabStep, std::uint8_t fontNumber,
                    CharWidths& widths, const TPrinterDataRecord& printer,
                    std::uint8_t normalFont) {
  bool measured = false;
  // Counts as measured only when some width is non-zero.
  if (const std::uint8_t* w = FontWidths(printer, fontNumber)) {
    std::copy_n(w, 256, widths.begin());
    measured = std::any_of(widths.begin(), widths.end(), [](std::uint8_t x) { return x != 0; });
  }
  if (!measured) {
    widths.fill(0);
    if (const std::uint8_t* w = FontWidths(printer, StandInFont(printer, normalFont)))
      std::copy_n(w, 256, widths.begin());
  }
  // Runs in both cases. It overwrites bytes 176..223, so those widths can differ from the
  // record's.
  SetColumnWidth(columnWidth, tabStep, widths);
  return measured;
}

}  // namespace tavrel
