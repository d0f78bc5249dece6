#include "platform/metafiles.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/files.h"
#include "platform/metafile_loader.h"
#include "platform/metafile_writer.h"

namespace platform {

namespace {

constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kEmfHeaderSize = 88;
constexpr std::size_t kPlaceableSize = 22;
constexpr std::size_t kWmfHeaderSize = 18;
constexpr double kHundredthsMmPerInch = 2540.0;

int to_pixels(double units, double unitsPerInch) {
  if (unitsPerInch <= 0 || units <= 0) return 0;
  const double px = std::round(units * kMetafileScreenDpi / unitsPerInch);
  return px > 1e6 ? 0 : static_cast<int>(px);
}

MetafileResult metafile_error(std::string text) { return {{}, std::move(text)}; }

// Whether the piece of `length` bytes at `offset` lies inside the first `room` bytes.
bool lies_within(std::uint64_t offset, std::uint64_t length, std::uint64_t room) {
  return offset <= room && length <= room - offset;
}

// The drawing library takes the offsets and lengths of an enhanced metafile as they stand: the
// header's description and pixel format, the palette of the end record, the text of a text
// record and each record's size are read wherever they point. Every one is held to its record and
// every record to the file, so that a damaged or hostile file is refused before the library reads
// past it.
std::string emf_damage(std::string_view bytes, std::uint32_t headerSize) {
  const std::uint32_t descriptionChars = read_u32(bytes, 60);
  const std::uint32_t descriptionAt = read_u32(bytes, 64);
  if (!lies_within(descriptionAt, 2ull * descriptionChars, headerSize))
    return "damaged enhanced metafile header (description)";
  constexpr std::size_t kPixelFormatFields = 100;  // the header's extension that names one
  if (headerSize >= kPixelFormatFields) {
    const std::uint32_t formatSize = read_u32(bytes, 88), formatAt = read_u32(bytes, 92);
    if (!lies_within(formatAt, formatSize, headerSize))
      return "damaged enhanced metafile header (pixel format)";
  }
  constexpr std::uint32_t kEndRecord = 14, kExtTextOutA = 83, kExtTextOutW = 84;
  constexpr std::uint32_t kTextOutFields = 56, kNoRectangle = 0x100;
  for (std::size_t at = headerSize; at < bytes.size();) {
    if (bytes.size() - at < 8) return "damaged enhanced metafile record";
    const std::uint32_t type = read_u32(bytes, at), size = read_u32(bytes, at + 4);
    if (size < 8 || size % 4 != 0 || size > bytes.size() - at)
      return "damaged enhanced metafile record";
    if (type == kExtTextOutA || type == kExtTextOutW) {
      // The text and its spacing, which the library converts and steps through by count.
      if (size < kTextOutFields) return "damaged enhanced metafile record (text)";
      const std::uint32_t chars = read_u32(bytes, at + 44), textAt = read_u32(bytes, at + 48);
      const std::uint32_t options = read_u32(bytes, at + 52);
      if (!lies_within(textAt, std::uint64_t{chars} * (type == kExtTextOutW ? 2 : 1), size))
        return "damaged enhanced metafile record (text)";
      // Without its rectangle (an option) the spacing's offset follows the options at once.
      const std::size_t spacingField = options & kNoRectangle ? 56 : 72;
      const std::uint32_t spacingAt =
          spacingField + 4 <= size ? read_u32(bytes, at + spacingField) : 0;
      if (spacingAt != 0 && !lies_within(spacingAt, 4ull * chars, size))
        return "damaged enhanced metafile record (text)";
    }
    if (type == kEndRecord) {
      // The palette: entries of 4 bytes, before the record's last field (its size again).
      const std::uint32_t entries = size >= 16 ? read_u32(bytes, at + 8) : 0;
      const std::uint32_t entriesAt = size >= 16 ? read_u32(bytes, at + 12) : 0;
      if (size < 16 || (entries != 0 && !lies_within(entriesAt, 4ull * entries, size - 4)))
        return "damaged enhanced metafile record (palette)";
      break;
    }
    at += size;
  }
  return {};
}

MetafileResult read_emf(std::string bytes) {
  if (bytes.size() < kEmfHeaderSize || read_u32(bytes, 0) != 1 ||
      read_u32(bytes, 40) != kEmfSignature)
    return metafile_error("not an enhanced metafile");
  const std::uint32_t headerSize = read_u32(bytes, 4), total = read_u32(bytes, 48);
  if (headerSize < kEmfHeaderSize || headerSize > bytes.size() || total > bytes.size())
    return metafile_error("enhanced metafile is cut short");
  if (std::string damage = emf_damage(bytes, headerSize); !damage.empty())
    return metafile_error(std::move(damage));
  // The frame (hundredths of a millimetre) is the size the drawing was made for.
  const auto left = static_cast<std::int32_t>(read_u32(bytes, 24));
  const auto top = static_cast<std::int32_t>(read_u32(bytes, 28));
  const auto right = static_cast<std::int32_t>(read_u32(bytes, 32));
  const auto bottom = static_cast<std::int32_t>(read_u32(bytes, 36));
  Metafile m;
  m.format = PictureFormat::emf;
  m.width = to_pixels(static_cast<double>(right) - left, kHundredthsMmPerInch);
  m.height = to_pixels(static_cast<double>(bottom) - top, kHundredthsMmPerInch);
  m.bytes = std::move(bytes);
  return {std::move(m), {}};
}

// Where the bitmap starts in the parameters of the records that carry one (after the record's
// size and function), or 0 for other records.
std::size_t dib_offset(std::uint16_t function) {
  switch (function) {
    case 0x0f43:
      return 22;  // StretchDIB
    case 0x0b41:
      return 20;  // DIBStretchBlt
    case 0x0940:
      return 16;  // DIBBitBlt
    case 0x0d33:
      return 18;  // SetDIBitsToDevice
    case 0x0142:
      return 4;  // DIBCreatePatternBrush
    default:
      return 0;
  }
}

// A bitmap in a record: a header the drawing library knows, no more colours and pixels than the
// record holds (or, compressed, pixels than any picture we draw). The library loops over every
// pixel a header names, however few bytes follow it.
bool dib_fits(std::string_view dib) {
  if (dib.size() < 12) return true;  // a record of the kind without a bitmap
  const std::uint32_t headerSize = read_u32(dib, 0);
  std::int64_t width = 0, height = 0;
  std::uint32_t bitCount = 0, compression = 0, colours = 0;
  if (headerSize == 12) {
    width = read_u16(dib, 4);
    height = read_u16(dib, 6);
    bitCount = read_u16(dib, 10);
  } else if ((headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 ||
              headerSize == 124) &&
             dib.size() >= 20) {
    width = static_cast<std::int32_t>(read_u32(dib, 4));
    height = std::abs(static_cast<std::int64_t>(static_cast<std::int32_t>(read_u32(dib, 8))));
    bitCount = read_u16(dib, 14);
    compression = read_u32(dib, 16);
    if (dib.size() >= 36) colours = read_u32(dib, 32);
  } else {
    return false;
  }
  if (width <= 0 || height <= 0 || bitCount == 0 || bitCount > 32) return false;
  if (std::uint64_t{colours} * 4 > dib.size()) return false;  // a colour table larger than all
  const PictureLimits limits;
  if (width * height > limits.max_pixels) return false;
  if (compression != 0 && compression != 3) return true;  // run-length: the count above bounds it
  const std::int64_t rowBytes = (width * bitCount + 31) / 32 * 4;
  return rowBytes * height <= static_cast<std::int64_t>(dib.size());
}

MetafileResult read_wmf(std::string bytes) {
  if (bytes.size() < kPlaceableSize + kWmfHeaderSize || read_u32(bytes, 0) != kPlaceableKey)
    return metafile_error("not a Windows metafile with a placeable header");
  const std::uint16_t type = read_u16(bytes, kPlaceableSize);
  if ((type != 1 && type != 2) || read_u16(bytes, kPlaceableSize + 2) != 9)
    return metafile_error("damaged Windows metafile header");
  // The drawing library allocates room for the largest record the header names: a record
  // larger than the whole file can only be a damaged header.
  const std::uint64_t largestRecord = 2ull * read_u32(bytes, kPlaceableSize + 12);
  if (largestRecord > bytes.size() - kPlaceableSize)
    return metafile_error("damaged Windows metafile header");
  // Every record to the file's end: the drawing library plays on past a record of function 0
  // (the end record's function), so a bitmap behind one is drawn as surely as one before it.
  // Only zero bytes may follow a whole end record, as padding.
  constexpr std::uint64_t kEndRecordSize = 6;
  for (std::size_t at = kPlaceableSize + kWmfHeaderSize; at + 6 <= bytes.size();) {
    const std::uint64_t size = 2ull * read_u32(bytes, at);
    if (size == kEndRecordSize && read_u16(bytes, at + 4) == 0 &&
        bytes.find_first_not_of('\0', at + size) == std::string::npos)
      break;
    // A record shorter than its own size and function, or running past the file, is read by the
    // library as far as it claims.
    if (size < 6 || size > bytes.size() - at)
      return metafile_error("damaged record in a Windows metafile");
    const std::size_t dib = dib_offset(read_u16(bytes, at + 4));
    if (dib && 6 + dib < size &&
        !dib_fits(std::string_view(bytes).substr(at + 6 + dib, size - 6 - dib)))
      return metafile_error("damaged bitmap in a Windows metafile");
    at += size;
  }
  const auto left = static_cast<std::int16_t>(read_u16(bytes, 6));
  const auto top = static_cast<std::int16_t>(read_u16(bytes, 8));
  const auto right = static_cast<std::int16_t>(read_u16(bytes, 10));
  const auto bottom = static_cast<std::int16_t>(read_u16(bytes, 12));
  const std::uint16_t inch = read_u16(bytes, 14);
  Metafile m;
  m.format = PictureFormat::wmf;
  m.width = to_pixels(static_cast<double>(right) - left, inch);
  m.height = to_pixels(static_cast<double>(bottom) - top, inch);
  m.bytes = std::move(bytes);
  return {std::move(m), {}};
}

// Draws through the metafile module; without it the picture cannot be drawn, as a damaged one.
PictureResult draw_with_module(const Metafile& m, int width, int height) {
  const MetafileModule& module = metafile_module();
  if (!module.ok()) return {{}, module.error};
  const auto draw =
      m.format == PictureFormat::emf ? module.calls->draw_emf : module.calls->draw_wmf;
  Bitmap bm;
  bm.width = width;
  bm.height = height;
  bm.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  char error[512] = "";
  if (!draw(m.bytes.data(), m.bytes.size(), width, height, bm.pixels.data(), error, sizeof error))
    return {{}, error[0] ? error : "metafile cannot be drawn"};
  return {std::move(bm), {}};
}

}  // namespace

MetafileResult read_metafile(std::string bytes) {
  switch (sniff_picture_format(bytes)) {
    case PictureFormat::emf:
      return read_emf(std::move(bytes));
    case PictureFormat::wmf:
      return read_wmf(std::move(bytes));
    default:
      return metafile_error("not a metafile");
  }
}

MetafileResult load_metafile(const std::string& path) {
  ReadResult read = read_file(path);
  if (!read.ok()) return metafile_error(path + ": cannot be read");
  MetafileResult result = read_metafile(std::string(read.bytes.begin(), read.bytes.end()));
  if (!result.ok()) result.error = path + ": " + result.error;
  return result;
}

PictureResult render_metafile(const Metafile& metafile, int width, int height,
                              const PictureLimits& limits) {
  if (width <= 0 || height <= 0) return {{}, "metafile: no size to draw at"};
  if (width > limits.max_side || height > limits.max_side ||
      static_cast<std::int64_t>(width) * height > limits.max_pixels)
    return {{}, "metafile: size to draw at is too large"};
  switch (metafile.format) {
    case PictureFormat::emf:
    case PictureFormat::wmf:
      return draw_with_module(metafile, width, height);
    default:
      return {{}, "not a metafile"};
  }
}

EncodeResult write_metafile(const Metafile& metafile, PictureFormat format) {
  if (format != PictureFormat::emf && format != PictureFormat::wmf)
    return {{}, "no metafile format to write"};
  if (metafile.format == format) return {metafile.bytes, {}};
  PictureResult drawn = render_metafile(metafile, metafile.width, metafile.height);
  if (!drawn.ok()) return {{}, drawn.error};
  return metafile_from_bitmap(drawn.bitmap, format);
}

}  // namespace platform
