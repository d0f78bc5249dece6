/*
 * Rewrites, in place, StretchDIB and DIBStretchBlt records of a placeable Windows metafile whose
 * destination width or height is negative, so that they draw the same picture with positive sizes.
 * turn_mirrored_bitmaps_upright walks the records from just past the two headers, matches each
 * function against kLayouts and hands the record's parameters to turn_upright. That function
 * locates an uncompressed bitmap with plain_rows and works out the new corner, size and source
 * start for each mirrored side with upright_side. Only when every affected value fits 16 bits does
 * it reverse the pixel columns or rows and write the fields back; other records stay as they were.
 */
#include "platform/metafile_module/wmf_mirroring.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace platform::metafile_module {

namespace {

// Records start right after the 22-byte placeable header and an 18-byte metafile header, at byte
// 40; the header's own size field is not consulted.
constexpr std::size_t kRecordsStart = 22 + 18;  // placeable header, then the metafile header

// Little-endian read with no bounds check: callers keep at + 3 inside the buffer.
std::uint32_t get32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}
std::uint16_t get16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    (static_cast<unsigned char>(b[at + 1]) << 8));
}
// Stores the low 16 bits of v little-endian, so -50 is written as 0xFFCE.
void set16(std::string& b, std::size_t at, int v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// Where a bitmap record's fields sit, counted from its first parameter (after the function).
struct Layout {
  // All offsets below are byte offsets from the record's first parameter and name 16-bit words,
  // except dib, where the bitmap header begins.
  std::uint16_t function;
  int usage;  // the colour table's kind, -1 when the record has none (plain colours)
  std::size_t sourceHeight, sourceWidth, sourceY, sourceX;
  std::size_t height, width, y, x;
  std::size_t dib;
};
// Offsets follow each record's stored parameter order: DIBStretchBlt has no usage word, so its
// fields sit two bytes earlier than StretchDIB's.
constexpr Layout kLayouts[] = {
    {0x0f43, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22},  // StretchDIB
    {0x0b41, -1, 4, 6, 8, 10, 12, 14, 16, 18, 20},  // DIBStretchBlt
};

// An uncompressed bitmap's rows inside the record: where they start, how they lie.
struct Rows {
  std::size_t at = 0;
  std::uint64_t width = 0, height = 0, bitCount = 0, stride = 0;
};

// Finds the pixel rows of the bitmap at dib, which must end by end: the header size picks the
// 12-byte layout or a newer one, then any masks and the colour table are skipped. Returns nothing
// for compression, unknown depths, non-positive sizes or rows running past end.
std::optional<Rows> plain_rows(const std::string& b, std::size_t dib, std::size_t end,
                               bool paletteIndices) {
  if (dib + 12 > end) return std::nullopt;
  const std::uint32_t headerSize = get32(b, dib);
  std::int64_t width = 0, height = 0;
  std::uint64_t bitCount = 0, colours = 0, entry = 0, masks = 0;
  if (headerSize == 12) {
    width = get16(b, dib + 4);
    height = get16(b, dib + 6);
    bitCount = get16(b, dib + 10);
    // Table entries are 2-byte palette indices when the record's usage asks for them, else 3-byte
    // triples here and 4-byte quads for the newer headers.
    entry = paletteIndices ? 2 : 3;
  } else if ((headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 ||
              headerSize == 124) &&
             dib + 40 <= end) {
    width = static_cast<std::int32_t>(get32(b, dib + 4));
    // A negative height only marks top-down rows; rows are reversed either way, so its magnitude
    // is enough.
    height = std::abs(static_cast<std::int64_t>(static_cast<std::int32_t>(get32(b, dib + 8))));
    bitCount = get16(b, dib + 14);
    const std::uint32_t compression = get32(b, dib + 16);
    if (compression != 0 && compression != 3) return std::nullopt;  // run-length or embedded
    // Masks stored after a plain 40-byte header take 12 bytes; larger headers hold them inside.
    if (compression == 3 && headerSize == 40) masks = 12;
    colours = get32(b, dib + 32);
    entry = paletteIndices ? 2 : 4;
  } else {
    return std::nullopt;
  }
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
      bitCount != 32)
    return std::nullopt;
  // 8 bits with no count gives 256 entries; deeper pixels have no table unless one is counted.
  if (colours == 0 && bitCount <= 8) colours = std::uint64_t{1} << bitCount;
  if (width <= 0 || height <= 0) return std::nullopt;
  Rows rows;
  rows.width = static_cast<std::uint64_t>(width);
  rows.height = static_cast<std::uint64_t>(height);
  rows.bitCount = bitCount;
  // Rows are padded to 4 bytes: width 10 at 4 bits gives (40 + 31) / 32 * 4 = 8 bytes.
  rows.stride = (rows.width * bitCount + 31) / 32 * 4;
  const std::uint64_t at = dib + std::uint64_t{headerSize} + masks + colours * entry;
  // Compared against end - at rather than adding to at, so the sum cannot wrap.
  if (at > end || rows.stride * rows.height > end - at) return std::nullopt;
  rows.at = static_cast<std::size_t>(at);
  return rows;
}

// Reverses the pixels of every row (bitCount bits each, the first in a byte's high bits).
void reverse_columns(std::string& b, const Rows& rows) {
  const std::uint64_t bits = rows.bitCount;
  // Holds one row of sub-byte pixels so they can be written back reversed without overwriting ones
  // still to be read.
  std::vector<unsigned> pixels(rows.width);
  for (std::uint64_t r = 0; r < rows.height; ++r) {
    char* row = b.data() + rows.at + r * rows.stride;
    if (bits >= 8) {
      const std::uint64_t bytes = bits / 8;
      // Whole-byte pixels swap as groups of bits / 8 bytes from both ends inward; a one-pixel row
      // has i == j and is left alone.
      for (std::uint64_t i = 0, j = rows.width - 1; i < j; ++i, --j)
        for (std::uint64_t k = 0; k < bytes; ++k) std::swap(row[i * bytes + k], row[j * bytes + k]);
      continue;
    }
    const unsigned mask = (1u << bits) - 1;
    for (std::uint64_t i = 0; i < rows.width; ++i) {
      // Pixel i sits at bit i * bits, the first in the high bits: at 4 bits pixel 0 shifts by 4
      // and pixel 1 by 0. Padding bits after the last pixel are not touched.
      const unsigned shift = static_cast<unsigned>(8 - bits - i * bits % 8);
      pixels[i] = (static_cast<unsigned char>(row[i * bits / 8]) >> shift) & mask;
    }
    for (std::uint64_t i = 0; i < rows.width; ++i) {
      const unsigned shift = static_cast<unsigned>(8 - bits - i * bits % 8);
      auto& byte = reinterpret_cast<unsigned char&>(row[i * bits / 8]);
      byte = static_cast<unsigned char>((byte & ~(mask << shift)) |
                                        (pixels[rows.width - 1 - i] << shift));
    }
  }
}

// Swaps whole rows, padding included; the middle row of an odd height stays put.
void reverse_rows(std::string& b, const Rows& rows) {
  for (std::uint64_t top = 0, bottom = rows.height - 1; top < bottom; ++top, --bottom)
    for (std::uint64_t k = 0; k < rows.stride; ++k)
      std::swap(b[rows.at + top * rows.stride + k], b[rows.at + bottom * rows.stride + k]);
}

bool fits16(std::int64_t v) { return v >= -32768 && v <= 32767; }

// One side of a mirrored record: the destination's corner and size, the source's start, given
// the destination size (negative), the bitmap's size along that side and the source's size.
struct Side {
  // Checked before anything is written, because set16 keeps only the low 16 bits.
  std::int64_t corner, size, sourceStart;
  bool ok() const { return fits16(corner) && fits16(size) && fits16(sourceStart); }
};
// The destination spans the same pixels with a positive size, and the source window moves to where
// its columns land after the reversal. Corner 100, size -50, source 10 wide 30 of a 64-pixel
// bitmap gives corner 50, size 50, source start 64 - 10 - 30 = 24.
Side upright_side(std::int16_t corner, std::int16_t size, std::int16_t sourceStart,
                  std::int16_t sourceSize, std::uint64_t bitmapSize) {
  return {std::int64_t{corner} + size, -std::int64_t{size},
          static_cast<std::int64_t>(bitmapSize) - sourceStart - sourceSize};
}

// Fields are signed 16-bit words; a side whose size is not negative is left as it is.
void turn_upright(std::string& b, std::size_t params, std::size_t end, const Layout& l) {
  const auto field = [&](std::size_t at) {
    return static_cast<std::int16_t>(get16(b, params + at));
  };
  const bool acrossX = field(l.width) < 0, acrossY = field(l.height) < 0;
  if (!acrossX && !acrossY) return;
  // Usage 1 means palette-index colours, which changes the size of a colour-table entry.
  const bool paletteIndices = l.usage >= 0 && get16(b, params + l.usage) == 1;
  const std::optional<Rows> rows = plain_rows(b, params + l.dib, end, paletteIndices);
  if (!rows) return;
  const Side x =
      upright_side(field(l.x), field(l.width), field(l.sourceX), field(l.sourceWidth), rows->width);
  const Side y = upright_side(field(l.y), field(l.height), field(l.sourceY), field(l.sourceHeight),
                              rows->height);
  // Every side to be changed must fit before anything is written, so a record is either fully
  // rewritten or left as it was.
  if ((acrossX && !x.ok()) || (acrossY && !y.ok())) return;
  // Pixels and fields change together: reversing the bitmap without moving the source window would
  // draw the wrong part of it.
  if (acrossX) {
    reverse_columns(b, *rows);
    set16(b, params + l.x, static_cast<int>(x.corner));
    set16(b, params + l.width, static_cast<int>(x.size));
    set16(b, params + l.sourceX, static_cast<int>(x.sourceStart));
  }
  if (acrossY) {
    reverse_rows(b, *rows);
    set16(b, params + l.y, static_cast<int>(y.corner));
    set16(b, params + l.height, static_cast<int>(y.size));
    set16(b, params + l.sourceY, static_cast<int>(y.sourceStart));
  }
}

}  // namespace

void turn_mirrored_bitmaps_upright(std::string& wmf) {
  for (std::size_t at = kRecordsStart; at + 6 <= wmf.size();) {
    // Sizes count 16-bit words; doubling in 64 bits keeps a huge count from wrapping.
    const std::uint64_t size = 2ull * get32(wmf, at);
    if (size < 6 || size > wmf.size() - at) return;  // the end record, or a cut one
    const std::uint16_t function = get16(wmf, at + 4);
    // A record is passed on only if at least one byte lies past its bitmap offset; its parameters
    // start 6 bytes in, after size and function.
    for (const Layout& layout : kLayouts)
      if (layout.function == function && 6 + layout.dib < size)
        turn_upright(wmf, at + 6, at + static_cast<std::size_t>(size), layout);
    // Every record, matched or not, is stepped over by its own size.
    at += static_cast<std::size_t>(size);
  }
}

}  // namespace platform::metafile_module
