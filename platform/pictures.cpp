/*
 * Decodes BMP, GIF and JPEG bytes into a Bitmap of argb colours, checking each claimed size
 * against PictureLimits before anything is allocated for it. decode_picture and load_picture
 * choose a decoder by the bytes' signature, falling back to a file's extension, and each failure
 * comes back as a PictureResult carrying an error text. BMP is parsed by hand (headers, palette,
 * then plain rows or run-length codes). GIF goes through giflib reading from memory and keeps only
 * the first image. JPEG goes through libjpeg with callbacks that jump back on errors and stop
 * endless progressive scans; shared little-endian readers and a bitmap digest complete the file.
 */
#include "platform/pictures.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

#include "platform/files.h"

#include <gif_lib.h>
// jpeglib.h needs size_t and FILE declared before it.
#include <jerror.h>
#include <jpeglib.h>

namespace platform {

// Little-endian read with no bounds check: the caller keeps at + 1 (at + 3 for read_u32) below the
// view's size.
std::uint16_t read_u16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    (static_cast<unsigned char>(b[at + 1]) << 8));
}
std::uint32_t read_u32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24);
}

namespace {

// A result with a default bitmap and the given error text.
PictureResult fail(std::string text) {
  PictureResult r;
  r.error = std::move(text);
  return r;
}

// Checks the claimed size before anything is allocated for it.
std::string check_size(const char* kind, std::int64_t width, std::int64_t height,
                       const PictureLimits& limits) {
  // Non-positive sizes are refused first; int64 parameters hold BMP's signed 32-bit sizes and
  // libjpeg's unsigned ones without loss.
  if (width <= 0 || height <= 0)
    return std::string(kind) + " picture has no pixels (" + std::to_string(width) + " x " +
           std::to_string(height) + ")";
  // Short-circuiting means the product is formed only after both sides passed max_side.
  if (width > limits.max_side || height > limits.max_side || width * height > limits.max_pixels)
    return std::string(kind) + " picture too large (" + std::to_string(width) + " x " +
           std::to_string(height) + ")";
  return {};
}

// Sizes are expected to be checked already; the count is multiplied in size_t, not int.
void allocate(Bitmap& bm, int width, int height, std::uint32_t fill) {
  bm.width = width;
  bm.height = height;
  bm.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
}

// ---- BMP --------------------------------------------------------------------------------

// Extracts one channel under a bit mask and scales it to 8 bits.
struct MaskChannel {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;

  // shift finds the lowest set bit and bits counts the run of set bits above it: 0x03E0 gives
  // shift 5, bits 5. A zero mask leaves bits 0, so get returns 0.
  explicit MaskChannel(std::uint32_t m = 0) : mask(m) {
    if (m == 0) return;
    while (((m >> shift) & 1u) == 0) ++shift;
    while (shift + bits < 32 && ((m >> (shift + bits)) & 1u)) ++bits;
  }
  std::uint8_t get(std::uint32_t v) const {
    if (bits == 0) return 0;
    std::uint32_t x = (v & mask) >> shift;
    std::uint32_t max = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u);
    // Scales to 0..255 with rounding: for 5 bits, 31 gives (31 * 255 + 15) / 31 = 255 and 16 gives
    // 4095 / 31 = 132.
    return static_cast<std::uint8_t>((static_cast<std::uint64_t>(x) * 255u + max / 2) / max);
  }
};

// What the file and info headers say about the pixels.
struct BmpHeader {
  // Offset of the pixel data from the start of the file, read from byte 10.
  std::uint32_t pixel_offset = 0;
  std::uint32_t header_size = 0;
  // Signed so a negative stored height can be read; afterwards height holds the magnitude and
  // top_down the sign.
  std::int64_t width = 0, height = 0;
  bool top_down = false;
  unsigned bpp = 0;
  std::uint32_t compression = 0;
  std::uint32_t colours_used = 0;
  // Byte offset of the colour table in the file and the size of one entry: 3 for the 12-byte
  // header, 4 otherwise.
  std::size_t palette_at = 0;
  std::size_t palette_entry = 4;
  // Red, green, blue and alpha masks in that order, used only with bit fields.
  std::uint32_t masks[4] = {0, 0, 0, 0};
  bool has_alpha_mask = false;

  // Compression 1 and 2 are 8- and 4-bit run-length codes; 3 and 6 are bit fields, 6 with an alpha
  // mask.
  bool run_length() const { return compression == 1 || compression == 2; }
  bool bit_fields() const { return compression == 3 || compression == 6; }
};

// Reads the headers, old (12 bytes) or new (40 and more); the error, or empty.
std::string read_bmp_header(std::string_view b, BmpHeader& h) {
  // The 14-byte file header plus the smallest info header.
  if (b.size() < 14 + 12) return "BMP file too short for its headers";
  if (b[0] != 'B' || b[1] != 'M') return "not a BMP file (no \"BM\" signature)";
  h.pixel_offset = read_u32(b, 10);
  h.header_size = read_u32(b, 14);
  // The 12-byte header stores width and height as 16-bit words and has no compression, so the
  // table follows it with 3-byte entries.
  if (h.header_size == 12) {
    h.width = read_u16(b, 18);
    h.height = static_cast<std::int16_t>(read_u16(b, 20));
    h.bpp = read_u16(b, 24);
    h.palette_at = 14 + 12;
    h.palette_entry = 3;
  } else if (h.header_size >= 40 && h.header_size <= 1024) {
    if (b.size() < 14 + static_cast<std::size_t>(h.header_size))
      return "BMP file too short for its headers";
    h.width = static_cast<std::int32_t>(read_u32(b, 18));
    h.height = static_cast<std::int32_t>(read_u32(b, 22));
    h.bpp = read_u16(b, 28);
    h.compression = read_u32(b, 30);
    h.colours_used = read_u32(b, 46);
    h.palette_at = 14 + h.header_size;
    if (h.bit_fields()) {
      if (h.header_size >= 52) {
        h.masks[0] = read_u32(b, 54);
        h.masks[1] = read_u32(b, 58);
        h.masks[2] = read_u32(b, 62);
        if (h.header_size >= 56) {
          h.masks[3] = read_u32(b, 66);
          h.has_alpha_mask = h.masks[3] != 0;
        }
      } else {
        // The plain 40-byte header keeps the masks right after it.
        const std::size_t n = h.compression == 6 ? 4 : 3;
        if (b.size() < h.palette_at + 4 * n) return "BMP file too short for its colour masks";
        for (std::size_t i = 0; i < n; ++i) h.masks[i] = read_u32(b, h.palette_at + 4 * i);
        h.has_alpha_mask = n == 4 && h.masks[3] != 0;
        // The colour table, if any, starts after the masks.
        h.palette_at += 4 * n;
      }
    }
  } else {
    return "BMP header of unknown size " + std::to_string(h.header_size);
  }
  // Height -10 becomes 10 with top_down set; in int64 even -2147483648 can be negated.
  h.top_down = h.height < 0;
  if (h.top_down) h.height = -h.height;
  return {};
}

// Whether the size, depth and compression are ones this decoder draws; the error, or empty.
std::string check_bmp_format(const BmpHeader& h, const PictureLimits& limits) {
  if (std::string e = check_size("BMP", h.width, h.height, limits); !e.empty()) return e;
  // Run-length rows are drawn bottom-up only, so a negative height with them is refused.
  if (h.top_down && h.run_length()) return "BMP with run-length compression cannot be top-down";
  const unsigned bpp = h.bpp;
  const bool known_depth = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
  if (!known_depth) return "BMP bit depth " + std::to_string(bpp) + " not supported";
  if (h.compression == 1 && bpp != 8) return "BMP RLE8 needs 8 bits per pixel";
  if (h.compression == 2 && bpp != 4) return "BMP RLE4 needs 4 bits per pixel";
  if (h.bit_fields() && bpp != 16 && bpp != 32)
    return "BMP bit fields need 16 or 32 bits per pixel";
  if (h.compression > 3 && h.compression != 6)
    return "BMP compression " + std::to_string(h.compression) + " not supported";
  return {};
}

using BmpPalette = std::array<std::uint32_t, 256>;

// Every index beyond the stored entries is black, as Windows draws it; the error, or empty.
std::string read_bmp_palette(std::string_view b, const BmpHeader& h, BmpPalette& palette) {
  palette.fill(argb(255, 0, 0, 0));
  // Deeper pixels carry their colour directly and ignore any table.
  if (h.bpp > 8) return {};
  // Stored entries: colours_used when it is 1..2^bpp, else the full 2^bpp; at 4 bits with
  // colours_used 0 that is 16.
  std::size_t count =
      h.colours_used == 0 || h.colours_used > (1u << h.bpp) ? (1u << h.bpp) : h.colours_used;
  if (h.palette_at > b.size()) return "BMP file too short for its colour table";
  // Entries that would lie past the file's end stay black rather than failing the picture.
  count = std::min(count, (b.size() - h.palette_at) / h.palette_entry);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t p = h.palette_at + i * h.palette_entry;
    // Entries are stored blue, green, red, followed by a spare byte in 4-byte entries.
    palette[i] = argb(255, static_cast<std::uint8_t>(b[p + 2]), static_cast<std::uint8_t>(b[p + 1]),
                      static_cast<std::uint8_t>(b[p]));
  }
  return {};
}

// Rows are counted from the bottom, as stored, unless the picture is top-down.
void put_bmp_pixel(Bitmap& bm, bool top_down, int x, int row, std::uint32_t c) {
  // For height 10, stored row 0 lands on y 9 unless the picture is top-down.
  const int y = top_down ? row : bm.height - 1 - row;
  bm.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(bm.width) +
            static_cast<std::size_t>(x)] = c;
}

// RLE8 and RLE4; the error, or empty.
std::string draw_bmp_runs(std::string_view data, const BmpHeader& h, const BmpPalette& palette,
                          Bitmap& bm) {
  const int w = bm.width, height = bm.height;
  // Rows run bottom-up (never top-down, checked before); row 0 here is the bottom row.
  std::size_t p = 0;
  int x = 0, row = 0;
  const bool rle4 = h.compression == 2;
  bool ended = false;
  while (!ended) {
    if (p + 2 > data.size()) {
      if (row >= height - 1) break;  // a missing end marker after the last row is harmless
      return "BMP run-length data truncated";
    }
    const unsigned count = static_cast<unsigned char>(data[p]);
    const unsigned value = static_cast<unsigned char>(data[p + 1]);
    p += 2;
    // A count above zero is an encoded run of count pixels taken from value.
    if (count > 0) {
      for (unsigned i = 0; i < count; ++i, ++x) {
        // Pixels past the right edge or above the top row are dropped, but x still advances so the
        // cursor stays in step with the codes.
        if (x < w && row < height) {
          // RLE4 alternates high and low nibble, high first: count 3 with value 0x12 gives 1, 2,
          // 1.
          unsigned idx = rle4 ? ((i & 1) ? (value & 0x0F) : (value >> 4)) : value;
          put_bmp_pixel(bm, h.top_down, x, row, palette[idx]);
        }
      }
    } else if (value == 0) {
      x = 0;
      ++row;
    } else if (value == 1) {
      ended = true;
    } else if (value == 2) {
      if (p + 2 > data.size()) return "BMP run-length data truncated";
      // The move goes right and up, toward the top since rows count from the bottom; skipped
      // pixels keep the fill colour.
      x += static_cast<unsigned char>(data[p]);
      row += static_cast<unsigned char>(data[p + 1]);
      p += 2;
    } else {
      // Any other value starts an absolute run of value pixels stored literally, padded to an even
      // byte count.
      const unsigned n = value;
      // At 4 bits 5 pixels take 3 bytes, padded to 4; at 8 bits 3 pixels take 3 bytes, padded to
      // 4.
      const std::size_t bytes = rle4 ? (n + 1) / 2 : n;
      const std::size_t padded = (bytes + 1) & ~static_cast<std::size_t>(1);
      // Only the bytes holding pixels must be present; the padding may be cut off, which is why p
      // is clamped below.
      if (p + bytes > data.size()) return "BMP run-length data truncated";
      for (unsigned i = 0; i < n; ++i, ++x) {
        if (x < w && row < height) {
          unsigned char byte = static_cast<unsigned char>(data[p + (rle4 ? i / 2 : i)]);
          unsigned idx = rle4 ? ((i & 1) ? (byte & 0x0F) : (byte >> 4)) : byte;
          put_bmp_pixel(bm, h.top_down, x, row, palette[idx]);
        }
      }
      p = std::min(data.size(), p + padded);
    }
    // Ends once the cursor moves past the top row, by line ends or a move.
    if (row >= height) ended = true;
  }
  return {};
}

// The channels of 16- and 32-bit pixels: the file's masks, or 5-5-5 for plain 16 bits.
struct BmpChannels {
  MaskChannel red, green, blue, alpha;
  bool has_alpha = false;

  // Bit-field pictures take the file's masks and plain 16-bit pixels use 5 bits per colour; plain
  // 32-bit pixels leave every channel empty because bmp_pixel reads their bytes directly.
  explicit BmpChannels(const BmpHeader& h) : has_alpha(h.has_alpha_mask) {
    if (h.bit_fields()) {
      red = MaskChannel(h.masks[0]);
      green = MaskChannel(h.masks[1]);
      blue = MaskChannel(h.masks[2]);
      if (h.has_alpha_mask) alpha = MaskChannel(h.masks[3]);
    } else if (h.bpp == 16) {
      red = MaskChannel(0x7C00);
      green = MaskChannel(0x03E0);
      blue = MaskChannel(0x001F);
    }
  }
  std::uint32_t colour(std::uint32_t v) const {
    // Opaque unless the file gave a non-zero alpha mask.
    return argb(has_alpha ? alpha.get(v) : 255, red.get(v), green.get(v), blue.get(v));
  }
};

// The colour of pixel x of the uncompressed row that starts at base.
std::uint32_t bmp_pixel(std::string_view data, std::size_t base, int x, const BmpHeader& h,
                        const BmpPalette& palette, const BmpChannels& channels) {
  const unsigned bpp = h.bpp;
  switch (bpp) {
    case 1:
    case 4:
    case 8: {
      // Sub-byte pixels pack from the high bits: at 1 bit, x 10 is bit 10 in byte 1, shifted by 8
      // - 1 - 2 = 5; at 8 bits the shift is 0.
      const std::size_t bit = static_cast<std::size_t>(x) * bpp;
      const unsigned byte = static_cast<unsigned char>(data[base + bit / 8]);
      const unsigned shift = 8 - bpp - static_cast<unsigned>(bit % 8);
      return palette[(byte >> shift) & ((1u << bpp) - 1u)];
    }
    case 16:
      return channels.colour(read_u16(data, base + static_cast<std::size_t>(x) * 2));
    case 24: {
      const std::size_t q = base + static_cast<std::size_t>(x) * 3;
      return argb(255, static_cast<std::uint8_t>(data[q + 2]),
                  static_cast<std::uint8_t>(data[q + 1]), static_cast<std::uint8_t>(data[q]));
    }
    case 32: {
      const std::size_t q = base + static_cast<std::size_t>(x) * 4;
      if (h.bit_fields()) return channels.colour(read_u32(data, q));
      // The fourth byte of plain 32-bit pixels is unused by Windows.
      return argb(255, static_cast<std::uint8_t>(data[q + 2]),
                  static_cast<std::uint8_t>(data[q + 1]), static_cast<std::uint8_t>(data[q]));
    }
  }
  // Not reached for the depths check_bmp_format accepts.
  return 0;
}

// Uncompressed rows, each padded to four bytes; the error, or empty.
std::string draw_bmp_rows(std::string_view data, const BmpHeader& h, const BmpPalette& palette,
                          Bitmap& bm) {
  const int w = bm.width, height = bm.height;
  // Rows are padded to 4 bytes: w 3 at 24 bits gives (72 + 31) / 32 * 4 = 12 bytes.
  const std::uint64_t stride = ((static_cast<std::uint64_t>(w) * h.bpp + 31) / 32) * 4;
  // The whole pixel area, the last row's padding included, is checked once here so bmp_pixel can
  // read without bounds checks.
  if (stride * static_cast<std::uint64_t>(height) > data.size())
    return "BMP pixel data truncated (" + std::to_string(data.size()) + " of " +
           std::to_string(stride * static_cast<std::uint64_t>(height)) + " bytes)";
  const BmpChannels channels(h);
  for (int row = 0; row < height; ++row) {
    const std::size_t base = static_cast<std::size_t>(row) * static_cast<std::size_t>(stride);
    for (int x = 0; x < w; ++x)
      put_bmp_pixel(bm, h.top_down, x, row, bmp_pixel(data, base, x, h, palette, channels));
  }
  return {};
}

PictureResult decode_bmp_impl(std::string_view b, const PictureLimits& limits) {
  BmpHeader h;
  if (std::string e = read_bmp_header(b, h); !e.empty()) return fail(e);
  if (std::string e = check_bmp_format(h, limits); !e.empty()) return fail(e);
  BmpPalette palette;
  if (std::string e = read_bmp_palette(b, h, palette); !e.empty()) return fail(e);
  // Pixel data must start inside the file and no earlier than the end of the headers: byte 26 for
  // the 12-byte header, 54 for the others.
  if (h.pixel_offset >= b.size() ||
      h.pixel_offset < 14 + std::min<std::uint32_t>(h.header_size, 40))
    return fail("BMP pixel data offset " + std::to_string(h.pixel_offset) +
                " lies outside the file");
  const std::string_view data = b.substr(h.pixel_offset);

  Bitmap bm;
  // Filled with palette[0] so pixels that run-length codes skip or never reach take the first
  // table colour; for deeper pictures that is opaque black.
  allocate(bm, static_cast<int>(h.width), static_cast<int>(h.height), palette[0]);
  // Both paths read from the pixel offset to the file's end.
  const std::string e =
      h.run_length() ? draw_bmp_runs(data, h, palette, bm) : draw_bmp_rows(data, h, palette, bm);
  if (!e.empty()) return fail(e);
  PictureResult r;
  r.bitmap = std::move(bm);
  return r;
}

// ---- GIF --------------------------------------------------------------------------------

struct MemorySource {
  std::string_view bytes;
  // How far giflib has read; it never passes bytes.size().
  std::size_t pos = 0;
};

// giflib's read callback: copies up to length bytes and returns fewer, down to 0, at the end of
// the data.
int gif_read(GifFileType* gif, GifByteType* buffer, int length) {
  auto* src = static_cast<MemorySource*>(gif->UserData);
  if (length <= 0) return 0;
  const std::size_t n = std::min(static_cast<std::size_t>(length), src->bytes.size() - src->pos);
  std::memcpy(buffer, src->bytes.data() + src->pos, n);
  src->pos += n;
  return static_cast<int>(n);
}

// Closes the giflib handle on every return from decode_gif_impl, error paths included.
struct GifCloser {
  GifFileType* gif;
  ~GifCloser() {
    if (gif) {
      int err = 0;
      DGifCloseFile(gif, &err);
    }
  }
};

// A null text from GifErrorString is replaced by a fixed one.
std::string gif_error(const char* what, int code) {
  const char* text = GifErrorString(code);
  return std::string("GIF ") + what + ": " + (text ? text : "unknown error");
}

PictureResult decode_gif_impl(std::string_view b, const PictureLimits& limits) {
  // 13 bytes cover the signature, version and logical screen descriptor, whose width and height
  // sit at 6 and 8.
  if (b.size() < 13 || b.substr(0, 3) != "GIF")
    return fail("not a GIF file (no \"GIF\" signature)");
  // Check the logical screen before giflib allocates anything for it.
  if (std::string e = check_size("GIF", read_u16(b, 6), read_u16(b, 8), limits); !e.empty())
    return fail(e);

  MemorySource src{b, 0};
  int err = 0;
  GifFileType* gif = DGifOpen(&src, gif_read, &err);
  if (!gif) return fail(gif_error("header unreadable", err));
  GifCloser closer{gif};

  Bitmap bm;
  // The bitmap takes the logical screen's size; the frame is placed inside it.
  allocate(bm, gif->SWidth, gif->SHeight, 0);  // outside the first frame: transparent
  // -1 means no transparent index; pixel indices are 0..255, so it never matches.
  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR)
      return fail(gif_error("data damaged", gif->Error));
    if (type == TERMINATE_RECORD_TYPE) return fail("GIF file holds no image");
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR)
        return fail(gif_error("extension damaged", gif->Error));
      // A graphic control extension: ext[0] is the block length, bit 0 of ext[1] flags
      // transparency and ext[4] is the transparent index.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4 && (ext[1] & 1))
        transparent = ext[4];
      // The remaining sub-blocks must be read through before the next record type can be read.
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR)
          return fail(gif_error("extension damaged", gif->Error));
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR)
      return fail(gif_error("image header damaged", gif->Error));
    // Decoding stops at the first image descriptor; later frames are ignored.
    break;
  }

  const GifImageDesc& d = gif->Image;
  // The frame is checked on its own, since its size can differ from the logical screen checked
  // before opening.
  if (d.Width <= 0 || d.Height <= 0) return fail("GIF image has no pixels");
  if (static_cast<std::int64_t>(d.Width) > limits.max_side ||
      static_cast<std::int64_t>(d.Height) > limits.max_side ||
      static_cast<std::int64_t>(d.Width) * d.Height > limits.max_pixels)
    return fail("GIF image too large");
  // The frame's local colour table wins over the global one.
  const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
  if (!map || !map->Colors || map->ColorCount <= 0) return fail("GIF image has no colour table");

  std::vector<GifPixelType> line(static_cast<std::size_t>(d.Width));
  auto store_row = [&](int row) {
    const int y = d.Top + row;
    // Parts of the frame outside the logical screen are clipped, row by row and pixel by pixel.
    if (y < 0 || y >= bm.height) return;
    for (int i = 0; i < d.Width; ++i) {
      const int x = d.Left + i;
      if (x < 0 || x >= bm.width) continue;
      const int idx = line[static_cast<std::size_t>(i)];
      std::uint32_t c;
      // Transparency is tested before the table, so a transparent index beyond the table still
      // gives 0; any other index beyond it is opaque black.
      if (idx == transparent)
        c = 0;
      else if (idx < map->ColorCount) {
        const GifColorType& g = map->Colors[idx];
        c = argb(255, g.Red, g.Green, g.Blue);
      } else
        c = argb(255, 0, 0, 0);
      bm.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(bm.width) +
                static_cast<std::size_t>(x)] = c;
    }
  };
  if (d.Interlace) {
    // Interlaced rows arrive in four passes: 0, 8, 16..., then 4, 12..., then 2, 6, 10..., then
    // the odd rows. For 5 rows the order is 0, 4, 2, 1, 3.
    static constexpr int start[4] = {0, 4, 2, 1};
    static constexpr int step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int row = start[pass]; row < d.Height; row += step[pass]) {
        if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR)
          return fail(gif_error("image data damaged or truncated", gif->Error));
        store_row(row);
      }
  } else {
    for (int row = 0; row < d.Height; ++row) {
      if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR)
        return fail(gif_error("image data damaged or truncated", gif->Error));
      store_row(row);
    }
  }
  PictureResult r;
  r.bitmap = std::move(bm);
  return r;
}

// ---- JPEG -------------------------------------------------------------------------------

// Everything the decoder touches lives behind one pointer, so nothing is held in a
// register across the longjmp that libjpeg's error exit makes.
struct JpegContext {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  // Filled by the library's format_message before a jump back, then reported by decode_jpeg_impl.
  char message[JMSG_LENGTH_MAX] = {0};
  // Set when data ran out early, by the library's end-of-data warning or by a short scanline read.
  bool truncated = false;
  bool too_many_scans = false;
  std::string_view bytes;
  const PictureLimits* limits = nullptr;
  // These point into decode_jpeg_impl's frame, outside the function that calls setjmp.
  Bitmap* out = nullptr;
  std::vector<unsigned char>* row = nullptr;
  // Set for a refused size, which returns without a jump; it is reported in place of message.
  std::string failure;
};

constexpr int kMaxScans = 1000;  // a progressive file with endless scans would decode forever

// Installed as the library's error exit; after formatting the message it jumps back to
// jpeg_decode_core's setjmp and never returns.
void jpeg_error_exit(j_common_ptr cinfo) {
  auto* ctx = static_cast<JpegContext*>(cinfo->client_data);
  (*cinfo->err->format_message)(cinfo, ctx->message);
  std::longjmp(ctx->jump, 1);
}

void jpeg_emit_message(j_common_ptr cinfo, int level) {
  // Warnings are not printed; a premature end of data makes the picture an error, the
  // other warnings (extraneous bytes and the like) are common and harmless.
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
    auto* ctx = static_cast<JpegContext*>(cinfo->client_data);
    ctx->truncated = true;
  }
}

// Called by the library as decoding proceeds; input_scan_number counts scans read, so a file past
// kMaxScans is stopped through the same jump as an error.
void jpeg_progress(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxScans) {
    auto* ctx = static_cast<JpegContext*>(cinfo->client_data);
    ctx->too_many_scans = true;
    std::snprintf(ctx->message, sizeof ctx->message, "more than %d scans", kMaxScans);
    std::longjmp(ctx->jump, 1);
  }
}

bool jpeg_decode_core(JpegContext* ctx) {
  j_decompress_ptr cinfo = &ctx->cinfo;
  // setjmp returns non-zero when jpeg_error_exit or jpeg_progress jumps back; the decompressor is
  // then destroyed to free the library's memory.
  if (setjmp(ctx->jump)) {
    jpeg_destroy_decompress(cinfo);
    return false;
  }
  jpeg_create_decompress(cinfo);
  // Installed before any data is read.
  cinfo->progress = &ctx->progress;
  jpeg_mem_src(cinfo, reinterpret_cast<const unsigned char*>(ctx->bytes.data()),
               static_cast<unsigned long>(ctx->bytes.size()));
  // TRUE demands an image; a file with only tables or a damaged header ends in jpeg_error_exit.
  jpeg_read_header(cinfo, TRUE);
  // Checked once the header gives the size and before jpeg_start_decompress allocates for it.
  std::string e = check_size("JPEG", cinfo->image_width, cinfo->image_height, *ctx->limits);
  if (!e.empty()) {
    ctx->failure = e;
    jpeg_destroy_decompress(cinfo);
    return false;
  }
  const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
  // CMYK and YCCK files come out as 4-component CMYK; other colour spaces are asked for as RGB.
  cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  // Caps the library's working memory at 16 bytes per allowed pixel, never above 1 GiB: 10,000,000
  // pixels give 160,000,000 bytes.
  cinfo->mem->max_memory_to_use =
      static_cast<long>(std::min<std::int64_t>(ctx->limits->max_pixels * 16, 1LL << 30));
  jpeg_start_decompress(cinfo);
  const int w = static_cast<int>(cinfo->output_width), h = static_cast<int>(cinfo->output_height);
  const int comps = cinfo->output_components;
  // Rows never written, as after a short read, stay opaque black.
  allocate(*ctx->out, w, h, argb(255, 0, 0, 0));
  ctx->row->assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(comps), 0);
  while (cinfo->output_scanline < cinfo->output_height) {
    const int y = static_cast<int>(cinfo->output_scanline);
    JSAMPROW p = ctx->row->data();
    // Anything but one line means the data stopped; decoding ends and the picture is reported as
    // truncated.
    if (jpeg_read_scanlines(cinfo, &p, 1) != 1) {
      ctx->truncated = true;
      break;
    }
    std::uint32_t* dst =
        ctx->out->pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
    const unsigned char* s = ctx->row->data();
    for (int x = 0; x < w; ++x, s += comps) {
      if (cmyk) {
        // Adobe writes CMYK inverted: the stored values are 255 - ink.
        const unsigned k = s[3];
        // Each channel is scaled by the stored black: cyan stored 255 with black stored 128 gives
        // red 255 * 128 / 255 = 128.
        dst[x] = argb(255, static_cast<std::uint8_t>(s[0] * k / 255),
                      static_cast<std::uint8_t>(s[1] * k / 255),
                      static_cast<std::uint8_t>(s[2] * k / 255));
      } else if (comps >= 3) {
        dst[x] = argb(255, s[0], s[1], s[2]);
      } else {
        // One component is grey, copied into all three channels.
        dst[x] = argb(255, s[0], s[0], s[0]);
      }
    }
  }
  // After truncation the finishing step is skipped; destroying alone releases the decompressor.
  if (!ctx->truncated) jpeg_finish_decompress(cinfo);
  jpeg_destroy_decompress(cinfo);
  return true;
}

PictureResult decode_jpeg_impl(std::string_view b, const PictureLimits& limits) {
  if (b.size() < 4 || static_cast<unsigned char>(b[0]) != 0xFF ||
      static_cast<unsigned char>(b[1]) != 0xD8)
    return fail("not a JPEG file (no start-of-image marker)");
  // The context lives on the heap and is reached only through ctx, as JpegContext's comment
  // requires.
  auto ctx = std::make_unique<JpegContext>();
  Bitmap bm;
  std::vector<unsigned char> row;
  ctx->bytes = b;
  ctx->limits = &limits;
  ctx->out = &bm;
  ctx->row = &row;
  // client_data lets each callback find its context from the library's pointer.
  ctx->cinfo.client_data = ctx.get();
  ctx->cinfo.err = jpeg_std_error(&ctx->err);
  ctx->err.error_exit = jpeg_error_exit;
  ctx->err.emit_message = jpeg_emit_message;
  ctx->progress.progress_monitor = jpeg_progress;
  if (!jpeg_decode_core(ctx.get())) {
    // A size refusal carries its own text; otherwise the formatted library message is used.
    if (!ctx->failure.empty()) return fail(ctx->failure);
    return fail(std::string("JPEG data damaged: ") + ctx->message);
  }
  // A truncated picture is an error even though some rows were decoded.
  if (ctx->truncated) return fail("JPEG data truncated (premature end of data)");
  PictureResult r;
  r.bitmap = std::move(bm);
  return r;
}

// Lowercases only A to Z; other bytes are kept as they are.
std::string lower_ascii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

}  // namespace

// The first matching signature wins, and each check first makes sure enough bytes exist. The WMF
// bytes are the placeable key stored little-endian; EMF needs record type 1 and the signature at
// byte 40.
PictureFormat sniff_picture_format(std::string_view b) {
  auto u = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
  if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') return PictureFormat::bmp;
  if (b.size() >= 6 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a"))
    return PictureFormat::gif;
  if (b.size() >= 3 && u(0) == 0xFF && u(1) == 0xD8 && u(2) == 0xFF) return PictureFormat::jpeg;
  if (b.size() >= 4 && u(0) == 0xD7 && u(1) == 0xCD && u(2) == 0xC6 && u(3) == 0x9A)
    return PictureFormat::wmf;
  if (b.size() >= 44 && read_u32(b, 0) == 1 && read_u32(b, 40) == 0x464D4520)
    return PictureFormat::emf;
  return PictureFormat::unknown;
}

PictureFormat picture_format_from_extension(std::string_view extension) {
  // A leading dot is optional and case does not matter, so ".JPG" and "jpg" both give JPEG; "gra"
  // is read as BMP.
  if (!extension.empty() && extension[0] == '.') extension.remove_prefix(1);
  const std::string e = lower_ascii(extension);
  if (e == "bmp" || e == "gra") return PictureFormat::bmp;
  if (e == "gif") return PictureFormat::gif;
  if (e == "jpg" || e == "jpeg") return PictureFormat::jpeg;
  if (e == "wmf") return PictureFormat::wmf;
  if (e == "emf") return PictureFormat::emf;
  return PictureFormat::unknown;
}

PictureResult decode_bmp(std::string_view bytes, const PictureLimits& limits) {
  return decode_bmp_impl(bytes, limits);
}
PictureResult decode_gif(std::string_view bytes, const PictureLimits& limits) {
  return decode_gif_impl(bytes, limits);
}
PictureResult decode_jpeg(std::string_view bytes, const PictureLimits& limits) {
  return decode_jpeg_impl(bytes, limits);
}

PictureResult decode_picture(std::string_view bytes, PictureFormat format,
                             const PictureLimits& limits) {
  // Only an unknown format is sniffed; a given one is used as it stands, and its decoder checks
  // its own signature.
  if (format == PictureFormat::unknown) format = sniff_picture_format(bytes);
  switch (format) {
    case PictureFormat::bmp:
      return decode_bmp(bytes, limits);
    case PictureFormat::gif:
      return decode_gif(bytes, limits);
    case PictureFormat::jpeg:
      return decode_jpeg(bytes, limits);
    case PictureFormat::wmf:
    case PictureFormat::emf:
      // Metafiles are refused here; read_metafile handles them.
      return fail("metafile pictures (WMF, EMF) are not supported");
    case PictureFormat::unknown:
      break;
  }
  return fail("unknown picture format");
}

PictureResult load_picture(const std::string& path, const PictureLimits& limits) {
  // Through the file layer, so a name written in another case or with "\" is found.
  const ReadResult read = read_file(path);
  // A read error and any other failure to open get different texts.
  if (read.error == FileError::io_error) return fail("picture file " + path + " cannot be read");
  if (!read.ok()) return fail("picture file " + path + " cannot be opened");
  const std::string bytes(read.bytes.begin(), read.bytes.end());
  // Content decides first; the extension is consulted only when no signature matches.
  PictureFormat format = sniff_picture_format(bytes);
  if (format == PictureFormat::unknown) {
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of("/\\");
    // The dot must follow the last slash or backslash, so "dir.v2/picture" has no extension.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
      format = picture_format_from_extension(std::string_view(path).substr(dot + 1));
  }
  PictureResult r = decode_picture(bytes, format, limits);
  if (!r.ok()) r.error = path + ": " + r.error;
  return r;
}

// Hashes width, height and each pixel one byte at a time, low byte first, by xor followed by
// multiplication with a fixed constant; equal bitmaps always give equal digests.
std::uint64_t bitmap_digest(const Bitmap& bitmap) {
  std::uint64_t h = 1469598103934665603ULL;
  auto mix = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      h ^= (v >> (8 * i)) & 0xFFu;
      h *= 1099511628211ULL;
    }
  };
  mix(static_cast<std::uint32_t>(bitmap.width));
  mix(static_cast<std::uint32_t>(bitmap.height));
  for (std::uint32_t p : bitmap.pixels) mix(p);
  return h;
}

}  // namespace platform
