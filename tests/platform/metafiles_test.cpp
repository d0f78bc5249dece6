#include "platform/metafiles.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <regex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/metafile_loader.h"
#include "platform/picture_encoders.h"
#include "tests/support/made_locales.h"
#include "tests/support/test_support.h"

namespace {

using platform::argb;
using platform::Bitmap;
using platform::PictureFormat;

// Left half red, right half blue, black top rows: a reader that flips or swaps shows it.
Bitmap Halves(int width, int height) {
  Bitmap b;
  b.width = width;
  b.height = height;
  b.pixels.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      b.pixels[static_cast<std::size_t>(y) * width + x] = y < 3           ? argb(255, 0, 0, 0)
                                                          : x < width / 2 ? argb(255, 255, 0, 0)
                                                                          : argb(255, 0, 0, 255);
  return b;
}

Bitmap Random(int width, int height, int colours, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint32_t> palette;
  for (int i = 0; i < colours; ++i) palette.push_back(random() | 0xFF000000u);
  Bitmap b;
  b.width = width;
  b.height = height;
  for (int i = 0; i < width * height; ++i) b.pixels.push_back(palette[random() % palette.size()]);
  return b;
}

bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int x = static_cast<int>((a >> shift) & 0xFF), y = static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(x - y) > tolerance) return false;
  }
  return true;
}

// Lossless formats give back every pixel, whatever the size (odd widths need row padding)
// and, for GIF, up to 256 colours.
TEST(PictureEncoders, BmpAndGifGiveBackEveryPixel) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    const Bitmap b = Random(1 + static_cast<int>(seed * 7 % 23), 1 + static_cast<int>(seed % 5),
                            seed % 2 ? 256 : 3, seed);
    for (auto format : {PictureFormat::bmp, PictureFormat::gif}) {
      const platform::EncodeResult encoded = platform::encode_picture(b, format);
      ASSERT_TRUE(encoded.ok()) << encoded.error;
      const platform::PictureResult back = platform::decode_picture(encoded.bytes);
      ASSERT_TRUE(back.ok()) << back.error;
      EXPECT_EQ(back.bitmap.width, b.width);
      EXPECT_EQ(back.bitmap.height, b.height);
      EXPECT_EQ(back.bitmap.pixels, b.pixels) << "seed " << seed;
    }
  }
}

TEST(PictureEncoders, ManyColoursAndJpegStayClose) {
  const Bitmap many = Random(40, 30, 5000, 99);
  const platform::EncodeResult gif = platform::encode_gif(many);
  ASSERT_TRUE(gif.ok()) << gif.error;
  const platform::PictureResult gifBack = platform::decode_gif(gif.bytes);
  ASSERT_TRUE(gifBack.ok()) << gifBack.error;
  EXPECT_EQ(gifBack.bitmap.width, 40);
  EXPECT_EQ(gifBack.bitmap.height, 30);

  const Bitmap halves = Halves(64, 32);
  const platform::EncodeResult jpeg = platform::encode_jpeg(halves);
  ASSERT_TRUE(jpeg.ok()) << jpeg.error;
  const platform::PictureResult back = platform::decode_jpeg(jpeg.bytes);
  ASSERT_TRUE(back.ok()) << back.error;
  ASSERT_EQ(back.bitmap.width, 64);
  ASSERT_EQ(back.bitmap.height, 32);
  EXPECT_TRUE(Near(back.bitmap.pixel(8, 16), argb(255, 255, 0, 0), 40));
  EXPECT_TRUE(Near(back.bitmap.pixel(56, 16), argb(255, 0, 0, 255), 40));
}

TEST(PictureEncoders, RefuseEmptyOrInconsistentBitmaps) {
  Bitmap lying;
  lying.width = 10;
  lying.height = 10;
  lying.pixels.resize(5);
  for (auto format : {PictureFormat::bmp, PictureFormat::gif, PictureFormat::jpeg}) {
    EXPECT_FALSE(platform::encode_picture(Bitmap{}, format).ok());
    EXPECT_FALSE(platform::encode_picture(lying, format).ok());
  }
  EXPECT_FALSE(platform::encode_picture(Halves(4, 4), PictureFormat::emf).ok());
}

class Metafiles : public ::testing::TestWithParam<PictureFormat> {};

// A bitmap made into a metafile keeps its size, and drawing it at twice the size shows the
// same halves in the same places.
TEST_P(Metafiles, HoldABitmapAndDrawItAtAnySize) {
  const platform::EncodeResult written = platform::metafile_from_bitmap(Halves(60, 30), GetParam());
  ASSERT_TRUE(written.ok()) << written.error;
  const platform::MetafileResult read = platform::read_metafile(written.bytes);
  ASSERT_TRUE(read.ok()) << read.error;
  EXPECT_EQ(read.metafile.format, GetParam());
  EXPECT_EQ(read.metafile.width, 60);
  EXPECT_EQ(read.metafile.height, 30);
  const platform::PictureResult drawn = platform::render_metafile(read.metafile, 120, 60);
  ASSERT_TRUE(drawn.ok()) << drawn.error;
  ASSERT_EQ(drawn.bitmap.width, 120);
  ASSERT_EQ(drawn.bitmap.height, 60);
  EXPECT_TRUE(Near(drawn.bitmap.pixel(20, 40), argb(255, 255, 0, 0), 40));
  EXPECT_TRUE(Near(drawn.bitmap.pixel(100, 40), argb(255, 0, 0, 255), 40));
  EXPECT_TRUE(Near(drawn.bitmap.pixel(20, 3), argb(255, 0, 0, 0), 40));
}

// The windowed programs run in the user's locale: the drawing libraries write and read their
// numbers with the C library (the enhanced metafile through SVG of "%.4f" numbers), and draw
// the same pixels there as in C.
TEST_P(Metafiles, DrawTheSamePixelsInEveryLocale) {
  const platform::EncodeResult written = platform::metafile_from_bitmap(Halves(60, 30), GetParam());
  ASSERT_TRUE(written.ok()) << written.error;
  const platform::MetafileResult read = platform::read_metafile(written.bytes);
  ASSERT_TRUE(read.ok()) << read.error;
  const platform::PictureResult inC = platform::render_metafile(read.metafile, 125, 55);
  ASSERT_TRUE(inC.ok()) << inC.error;
  corvina_test::InEveryLocale([&] {
    const platform::PictureResult drawn = platform::render_metafile(read.metafile, 125, 55);
    ASSERT_TRUE(drawn.ok()) << drawn.error;
    EXPECT_TRUE(drawn.bitmap.pixels == inC.bitmap.pixels);
  });
}

// The other kind holds the same drawing; its own kind is written byte for byte.
TEST_P(Metafiles, WriteInEitherKind) {
  const PictureFormat other =
      GetParam() == PictureFormat::emf ? PictureFormat::wmf : PictureFormat::emf;
  const platform::EncodeResult written = platform::metafile_from_bitmap(Halves(50, 20), GetParam());
  ASSERT_TRUE(written.ok());
  const platform::Metafile source = platform::read_metafile(written.bytes).metafile;
  EXPECT_EQ(platform::write_metafile(source, GetParam()).bytes, written.bytes);
  const platform::EncodeResult converted = platform::write_metafile(source, other);
  ASSERT_TRUE(converted.ok()) << converted.error;
  const platform::MetafileResult back = platform::read_metafile(converted.bytes);
  ASSERT_TRUE(back.ok()) << back.error;
  EXPECT_EQ(back.metafile.format, other);
  EXPECT_EQ(back.metafile.width, 50);
  EXPECT_EQ(back.metafile.height, 20);
  const platform::PictureResult drawn = platform::render_metafile(back.metafile, 50, 20);
  ASSERT_TRUE(drawn.ok()) << drawn.error;
  EXPECT_TRUE(Near(drawn.bitmap.pixel(45, 10), argb(255, 0, 0, 255), 40));
  EXPECT_FALSE(platform::write_metafile(source, PictureFormat::bmp).ok());
}

INSTANTIATE_TEST_SUITE_P(Kinds, Metafiles,
                         ::testing::Values(PictureFormat::emf, PictureFormat::wmf));

// Another program reads what is written: file(1) names the kind, wmf2svg draws the WMF at
// its size.
TEST(MetafilesOnDisk, OtherProgramsReadThem) {
  corvina_test::TempDir dir("metafiles");
  const std::string emf = dir / "p.emf", wmf = dir / "p.wmf";
  corvina_test::WriteFile(emf,
                          platform::metafile_from_bitmap(Halves(90, 45), PictureFormat::emf).bytes);
  corvina_test::WriteFile(wmf,
                          platform::metafile_from_bitmap(Halves(90, 45), PictureFormat::wmf).bytes);
  EXPECT_NE(corvina_test::CommandOutput("file -b '" + emf + "'").find("Enhanced Metafile"),
            std::string::npos);
  EXPECT_NE(corvina_test::CommandOutput("file -b '" + wmf + "'").find("metafile"),
            std::string::npos);
  const std::string svg = corvina_test::CommandOutput("wmf2svg '" + wmf + "' 2>/dev/null");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(svg, m, std::regex("width=\"([0-9.]+)\"\\s+height=\"([0-9.]+)\"")))
      << svg.substr(0, 400);
  EXPECT_NEAR(std::stod(m[2]) / std::stod(m[1]), 0.5, 0.02);
}

TEST(MetafilesOnDisk, DamagedOrSizelessHeaders) {
  std::string emf = platform::metafile_from_bitmap(Halves(10, 10), PictureFormat::emf).bytes;
  EXPECT_FALSE(platform::read_metafile(emf.substr(0, 60)).ok());
  std::string longer = emf;
  longer[48] = '\xFF';  // claims more bytes than there are
  EXPECT_FALSE(platform::read_metafile(longer).ok());
  // A frame of width 0 is read, but there is no size to draw it at.
  std::string flat = emf;
  for (int i = 24; i < 40; ++i) flat[i] = 0;
  const platform::MetafileResult read = platform::read_metafile(flat);
  ASSERT_TRUE(read.ok()) << read.error;
  EXPECT_EQ(read.metafile.width, 0);
  EXPECT_FALSE(platform::render_metafile(read.metafile, 0, 10).ok());
  EXPECT_FALSE(platform::render_metafile(read.metafile, 40000, 40000).ok());

  std::string wmf = platform::metafile_from_bitmap(Halves(10, 10), PictureFormat::wmf).bytes;
  EXPECT_FALSE(platform::read_metafile(wmf.substr(0, 30)).ok());
  // Bitmaps in records that name more pixels or colours than the record holds, or no header the
  // drawing library knows: it would allocate or loop over all it is told.
  const std::size_t dib = wmf.find(std::string("\x28\0\0\0", 4), 40);
  ASSERT_NE(dib, std::string::npos);
  const std::pair<std::size_t, char> damages[] = {
      {dib + 10, '\x03'},  // 50 million rows
      {dib, '\0'},         // a header of no known size
      {dib + 35, '\x40'},  // a billion colours
  };
  for (const auto& [at, byte] : damages) {
    std::string damaged = wmf;
    damaged[at] = byte;
    EXPECT_FALSE(platform::read_metafile(damaged).ok()) << at - dib;
  }
  std::string huge = wmf;
  huge[37] = '\x57';  // a largest record of over a billion words, which libwmf would allocate
  EXPECT_FALSE(platform::read_metafile(huge).ok());
  wmf[14] = wmf[15] = 0;  // no units per inch
  EXPECT_EQ(platform::read_metafile(wmf).metafile.width, 0);
  EXPECT_FALSE(platform::read_metafile("BM not a metafile").ok());
  EXPECT_FALSE(platform::load_metafile("/nonexistent/p.emf").ok());
}

void Set32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
std::uint32_t Get32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

// Where the record of `type` starts in an enhanced metafile, npos when there is none.
std::size_t EmfRecord(const std::string& emf, std::uint32_t type) {
  for (std::size_t at = Get32(emf, 4); at + 8 <= emf.size(); at += Get32(emf, at + 4)) {
    if (Get32(emf, at) == type) return at;
    if (Get32(emf, at + 4) == 0) break;
  }
  return std::string::npos;
}

// The metafile with a text record (ExtTextOutW) of `chars` characters whose text stands at
// `textAt` in a record of `size` bytes, put in before its end record.
std::string WithTextRecord(std::string emf, std::uint32_t chars, std::uint32_t textAt,
                           std::uint32_t size) {
  std::string record(size, '\0');
  Set32(record, 0, 84);
  Set32(record, 4, size);
  Set32(record, 24, 1);  // the graphics mode
  Set32(record, 44, chars);
  Set32(record, 48, textAt);
  for (std::size_t at = 76; at + 2 <= size; at += 2) record[at] = 'A';
  const std::size_t end = EmfRecord(emf, 14);
  emf.insert(end, record);
  Set32(emf, 48, static_cast<std::uint32_t>(emf.size()));
  Set32(emf, 52, Get32(emf, 52) + 1);
  return emf;
}

// Every offset and length the drawing library follows is held to its record, and every record to
// the file: a header whose description runs past it (the input kept in the fuzz corpus, which
// the library read past its buffer), a pixel format or palette outside its record, records of
// no size or running past the file, the text of a text record outside it. Each is refused as
// damaged before it is drawn; the same file with the values in range is read.
TEST(MetafilesOnDisk, OffsetsAndLengthsOutsideTheirRecordAreRefused) {
  const std::string kept = corvina_test::ReadFile(
      std::string(CORVINA_SOURCE_DIR) + "/fuzz/corpus/metafile_fuzz/description-past-header.emf");
  ASSERT_EQ(kept.size(), 122u);
  const platform::MetafileResult hostile = platform::read_metafile(kept);
  EXPECT_FALSE(hostile.ok());
  EXPECT_NE(hostile.error.find("damaged enhanced metafile header"), std::string::npos)
      << hostile.error;

  const std::string emf = platform::metafile_from_bitmap(Halves(10, 10), PictureFormat::emf).bytes;
  ASSERT_TRUE(platform::read_metafile(emf).ok());
  const std::uint32_t header = Get32(emf, 4);
  const std::size_t end = EmfRecord(emf, 14);
  ASSERT_NE(end, std::string::npos);
  struct Field {
    std::size_t at;
    std::uint32_t value;
  };
  struct Case {
    const char* what;
    std::vector<Field> fields;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"description inside the header", {{60, 4}, {64, 80}}, false},
      {"no description", {{60, 0}, {64, 0}}, false},
      {"no description, at an offset past the file", {{60, 0}, {64, 0xFFFFFFF0u}}, true},
      {"description past the header", {{60, 4}, {64, header - 4}}, true},
      {"description past the file", {{60, 0x40000000u}, {64, 88}}, true},
      {"description offset wrapping round", {{60, 8}, {64, 0xFFFFFFF8u}}, true},
      {"pixel format past the header", {{88, 16}, {92, header - 8}}, header >= 100},
      {"first record of no size", {{header + 4, 0}}, true},
      {"first record of a size not in words", {{header + 4, 10}}, true},
      {"first record past the file", {{header + 4, 0x7FFFFFF0u}}, true},
      {"palette inside the end record", {{end + 8, 0}, {end + 12, 16}}, false},
      {"palette past the end record", {{end + 8, 64}, {end + 12, 16}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string damaged = emf;
    for (const Field& f : c.fields) Set32(damaged, f.at, f.value);
    const platform::MetafileResult read = platform::read_metafile(damaged);
    EXPECT_EQ(read.ok(), !c.refused) << read.error;
    if (read.ok()) {
      EXPECT_TRUE(platform::render_metafile(read.metafile, 20, 20).ok());
    } else {
      EXPECT_NE(read.error.find("damaged enhanced metafile"), std::string::npos) << read.error;
    }
  }
  const platform::MetafileResult text = platform::read_metafile(WithTextRecord(emf, 2, 76, 80));
  ASSERT_TRUE(text.ok()) << text.error;
  EXPECT_TRUE(platform::render_metafile(text.metafile, 20, 20).ok());
  EXPECT_FALSE(platform::read_metafile(WithTextRecord(emf, 50, 76, 80)).ok());
  EXPECT_FALSE(platform::read_metafile(WithTextRecord(emf, 2, 0xFFFFFFFEu, 80)).ok());

  // A Windows metafile's records are held to the file the same way.
  const std::string wmf = platform::metafile_from_bitmap(Halves(10, 10), PictureFormat::wmf).bytes;
  ASSERT_TRUE(platform::read_metafile(wmf).ok());
  const std::size_t first = 22 + 18;
  for (const std::uint32_t words : {0u, 2u, 0x10000000u}) {
    std::string damaged = wmf;
    Set32(damaged, first, words);
    EXPECT_FALSE(platform::read_metafile(damaged).ok()) << words << " words";
  }
}

// Four quadrants of four colours: red, blue above; green, black below.
Bitmap Quadrants(int width, int height) {
  Bitmap b;
  b.width = width;
  b.height = height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      b.pixels.push_back(y < height / 2
                             ? (x < width / 2 ? argb(255, 255, 0, 0) : argb(255, 0, 0, 255))
                             : (x < width / 2 ? argb(255, 0, 255, 0) : argb(255, 0, 0, 0)));
  return b;
}

// The bitmap as a Windows metafile whose StretchDIB draws it mirrored in the same place: a
// negative width from the right edge (moved by shiftX), a negative height from the bottom edge.
std::string MirroredWmf(const Bitmap& b, bool acrossX, bool acrossY, int shiftX = 0) {
  std::string wmf = platform::metafile_from_bitmap(b, PictureFormat::wmf).bytes;
  const std::size_t function = wmf.find(std::string("\x43\x0f", 2), 40);
  if (function == std::string::npos) return {};
  const auto set16 = [&](std::size_t at, int value) {
    wmf[at] = static_cast<char>(value & 0xFF);
    wmf[at + 1] = static_cast<char>((value >> 8) & 0xFF);
  };
  // After the function: ROP, usage, source height, width, y, x, then the destination's.
  const std::size_t destination = function + 2 + 4 + 2 + 8;
  if (acrossY) set16(destination, -b.height), set16(destination + 4, b.height);
  if (acrossX) set16(destination + 2, -b.width), set16(destination + 6, b.width + shiftX);
  return wmf;
}

void Put16(std::string& b, int v) {
  b += static_cast<char>(v & 0xFF);
  b += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& b, std::uint32_t v) {
  Put16(b, static_cast<int>(v & 0xFFFF));
  Put16(b, static_cast<int>(v >> 16));
}

// An uncompressed bottom-up bitmap of bitCount bits per pixel (a palette below 24), width x
// height, the colour of each pixel depending on both its row and its column.
std::string PackedDib(int width, int height, int bitCount) {
  std::string dib;
  Put32(dib, 40);
  Put32(dib, static_cast<std::uint32_t>(width));
  Put32(dib, static_cast<std::uint32_t>(height));
  Put16(dib, 1);
  Put16(dib, bitCount);
  const int colours = bitCount < 24 ? 1 << bitCount : 0;
  for (const int v : {0, 0, 0, 0, colours, 0}) Put32(dib, v);  // no compression, the colours
  for (int i = 0; i < colours; ++i) Put32(dib, 0x00FFFFFFu & (0x9E3779B9u * (i + 1)));
  const int stride = (width * bitCount + 31) / 32 * 4;
  for (int y = 0; y < height; ++y) {
    std::string row(static_cast<std::size_t>(stride), '\0');
    for (int x = 0; x < width; ++x) {
      const unsigned value =
          static_cast<unsigned>(x * 5 + y * 3 + x * x / 3 + (x < 3)) % (colours ? colours : 251);
      if (bitCount == 24) {
        for (int k = 0; k < 3; ++k) row[x * 3 + k] = static_cast<char>(value * (k + 1) * 37);
      } else {
        const int bit = x * bitCount;
        row[bit / 8] = static_cast<char>(static_cast<unsigned char>(row[bit / 8]) |
                                         value << (8 - bitCount - bit % 8));
      }
    }
    dib += row;
  }
  return dib;
}

// A record of a Windows metafile: its size in words, its function, its parameters.
std::string WmfRecord(int function, std::initializer_list<int> parameters,
                      const std::string& rest = {}) {
  std::string record;
  Put32(record, static_cast<std::uint32_t>(3 + parameters.size() + rest.size() / 2));
  Put16(record, function);
  for (const int v : parameters) Put16(record, v);
  return record + rest;
}

// A placeable Windows metafile of width x height units at 96 a inch, its window set to the same
// size: the records given, then the end record; room for as many objects as they make.
std::string PlaceableWmf(const std::string& records, int width, int height, int objects = 0) {
  const std::string body =
      WmfRecord(0x020b, {0, 0}) + WmfRecord(0x020c, {height, width}) + records + WmfRecord(0, {});
  std::uint32_t largest = 0;
  for (std::size_t at = 0; at + 4 <= body.size(); at += 2 * Get32(body, at))
    largest = std::max(largest, Get32(body, at));
  std::string wmf;
  Put32(wmf, 0x9AC6CDD7);
  for (const int v : {0, 0, 0, width, height, 96}) Put16(wmf, v);
  Put32(wmf, 0);
  std::uint16_t sum = 0;
  for (std::size_t i = 0; i < wmf.size(); i += 2)
    sum ^= static_cast<std::uint16_t>(static_cast<unsigned char>(wmf[i]) |
                                      static_cast<unsigned char>(wmf[i + 1]) << 8);
  Put16(wmf, sum);
  for (const int v : {1, 9, 0x0300}) Put16(wmf, v);
  Put32(wmf, static_cast<std::uint32_t>((18 + body.size()) / 2));
  Put16(wmf, objects);
  Put32(wmf, largest);
  Put16(wmf, 0);
  return wmf + body;
}

// A StretchDIB record that draws the bitmap (width x height) with its destination corner and
// size as given.
std::string StretchDibRecord(const std::string& dib, int width, int height, int x, int y,
                             int destWidth, int destHeight) {
  std::string parameters;
  Put32(parameters, 0x00CC0020);  // copy the source
  for (const int v : {0, height, width, 0, 0, destHeight, destWidth, y, x}) Put16(parameters, v);
  return WmfRecord(0x0f43, {}, parameters + dib);
}

// A placeable Windows metafile of one StretchDIB record that draws the bitmap (width x height)
// over the window from (0, 0) to (width, height), its destination corner and size as given.
std::string StretchDibWmf(const std::string& dib, int width, int height, int x, int y,
                          int destWidth, int destHeight) {
  return PlaceableWmf(StretchDibRecord(dib, width, height, x, y, destWidth, destHeight), width,
                      height);
}

// The bitmap's rows read back from the DIB as written by PackedDib, turned around.
std::string MirroredDib(const std::string& dib, int width, int height, int bitCount, bool acrossX,
                        bool acrossY) {
  const int colours = bitCount < 24 ? 1 << bitCount : 0;
  const std::size_t rows = 40 + static_cast<std::size_t>(colours) * 4;
  const int stride = (width * bitCount + 31) / 32 * 4;
  const auto get = [&](int x, int y) -> unsigned {
    const char* row = dib.data() + rows + static_cast<std::size_t>(y) * stride;
    if (bitCount == 24)
      return static_cast<unsigned char>(row[x * 3]) |
             static_cast<unsigned char>(row[x * 3 + 1]) << 8 |
             static_cast<unsigned>(static_cast<unsigned char>(row[x * 3 + 2])) << 16;
    const int bit = x * bitCount;
    return (static_cast<unsigned char>(row[bit / 8]) >> (8 - bitCount - bit % 8)) &
           ((1u << bitCount) - 1);
  };
  std::string out = dib.substr(0, rows) + std::string(dib.size() - rows, '\0');
  for (int y = 0; y < height; ++y) {
    char* row = out.data() + rows + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      const unsigned v = get(acrossX ? width - 1 - x : x, acrossY ? height - 1 - y : y);
      if (bitCount == 24) {
        for (int k = 0; k < 3; ++k) row[x * 3 + k] = static_cast<char>(v >> (8 * k));
      } else {
        const int bit = x * bitCount;
        row[bit / 8] = static_cast<char>(static_cast<unsigned char>(row[bit / 8]) |
                                         v << (8 - bitCount - bit % 8));
      }
    }
  }
  return out;
}

// A negative width or height in a bitmap record mirrors the bitmap, which is legal: it is drawn
// mirrored in its place, in bounded work (the drawing library alone loops for hours on such a
// record). A child draws, so that a hang ends it and fails the test.
TEST(MetafilesOnDisk, MirroredBitmapsAreDrawnMirrored) {
  const Bitmap quadrants = Quadrants(40, 20);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(60);
    int wrong = 0;
    for (const bool acrossX : {false, true}) {
      for (const bool acrossY : {false, true}) {
        const platform::MetafileResult read =
            platform::read_metafile(MirroredWmf(quadrants, acrossX, acrossY));
        const platform::PictureResult drawn = platform::render_metafile(read.metafile, 40, 20);
        if (!drawn.ok()) {
          std::fprintf(stderr, "mirrored %d %d: %s %s\n", acrossX, acrossY, read.error.c_str(),
                       drawn.error.c_str());
          ++wrong;
          continue;
        }
        for (const auto& [x, y] : {std::pair{10, 5}, {30, 5}, {10, 15}, {30, 15}}) {
          const std::uint32_t want = quadrants.pixel(acrossX ? 39 - x : x, acrossY ? 19 - y : y);
          if (!Near(drawn.bitmap.pixel(x, y), want, 40)) {
            std::fprintf(stderr, "mirrored %d %d at %d,%d: %08x, not %08x\n", acrossX, acrossY, x,
                         y, drawn.bitmap.pixel(x, y), want);
            ++wrong;
          }
        }
      }
    }
    // Every depth of pixel, widths that end inside a byte: a mirrored record draws exactly as
    // the upright record of the bitmap turned around by hand.
    for (const int bitCount : {1, 4, 8, 24}) {
      for (const auto& [acrossX, acrossY] : {std::pair{true, false}, {false, true}, {true, true}}) {
        constexpr int kWidth = 13, kHeight = 6;
        const std::string dib = PackedDib(kWidth, kHeight, bitCount);
        const std::string mirrored =
            StretchDibWmf(dib, kWidth, kHeight, acrossX ? kWidth : 0, acrossY ? kHeight : 0,
                          acrossX ? -kWidth : kWidth, acrossY ? -kHeight : kHeight);
        const std::string upright =
            StretchDibWmf(MirroredDib(dib, kWidth, kHeight, bitCount, acrossX, acrossY), kWidth,
                          kHeight, 0, 0, kWidth, kHeight);
        const platform::PictureResult a =
            platform::render_metafile(platform::read_metafile(mirrored).metafile, 26, 12);
        const platform::PictureResult b =
            platform::render_metafile(platform::read_metafile(upright).metafile, 26, 12);
        if (!a.ok() || !b.ok() || a.bitmap.pixels != b.bitmap.pixels) {
          std::fprintf(stderr, "%d bits, mirrored %d %d: drawn %s, %s, %s\n", bitCount, acrossX,
                       acrossY, a.ok() ? "" : a.error.c_str(), b.ok() ? "" : b.error.c_str(),
                       a.ok() && b.ok() ? "not as turned by hand" : "");
          ++wrong;
        }
      }
    }
    // A mirrored bitmap whose other side lies beyond the 16-bit range cannot be turned upright:
    // it is left out, not walked.
    const platform::MetafileResult far =
        platform::read_metafile(MirroredWmf(quadrants, true, true, -32760 - 40));
    platform::render_metafile(far.metafile, 40, 20);
    ::_exit(wrong);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "drawing a mirrored bitmap did not end";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "mirrored bitmaps drawn wrong or not at all";
}

// The drawing library plays on past a record of the end record's function: a bitmap behind one
// is checked as any other, and one that names more rows than it holds (which the library walks
// for minutes) is refused. A whole end record may be followed by zero bytes, as padding.
TEST(MetafilesOnDisk, EveryRecordIsCheckedToTheFilesEnd) {
  const std::string good = StretchDibRecord(PackedDib(8, 4, 24), 8, 4, 0, 0, 8, 4);
  std::string hostileDib = PackedDib(8, 4, 24);
  Set32(hostileDib, 8, 50'000'000);  // rows the record does not hold
  const std::string hostile = StretchDibRecord(hostileDib, 8, 4, 0, 0, 8, 4);
  const std::string endFunction = WmfRecord(0, {1, 2});  // function 0, yet five words long
  for (const std::string& records : {endFunction + hostile, WmfRecord(0, {}) + hostile}) {
    const platform::MetafileResult read = platform::read_metafile(PlaceableWmf(records, 8, 4));
    EXPECT_FALSE(read.ok());
    EXPECT_NE(read.error.find("damaged"), std::string::npos) << read.error;
  }
  const platform::MetafileResult behind =
      platform::read_metafile(PlaceableWmf(endFunction + good, 8, 4));
  ASSERT_TRUE(behind.ok()) << behind.error;
  EXPECT_TRUE(platform::render_metafile(behind.metafile, 16, 8).ok());
  const platform::MetafileResult padded =
      platform::read_metafile(PlaceableWmf(good, 8, 4) + std::string(10, '\0'));
  EXPECT_TRUE(padded.ok()) << padded.error;
}

// Text that would end the drawing converter's markup early ("]]>"), or bytes that are no
// characters at all, is still text of the picture: the picture is drawn, not refused.
TEST(MetafilesOnDisk, AnyTextAPictureHoldsIsDrawn) {
  const std::string emf = platform::metafile_from_bitmap(Halves(40, 20), PictureFormat::emf).bytes;
  for (const std::u16string text : {u"a]]>b", u"]]>", u"x]]]]>>y", u"tab\tbell\a end"}) {
    std::string withText =
        WithTextRecord(emf, static_cast<std::uint32_t>(text.size()), 76,
                       static_cast<std::uint32_t>(76 + 2 * text.size() + 2) / 4 * 4 + 4);
    const std::size_t record = EmfRecord(withText, 84);
    ASSERT_NE(record, std::string::npos);
    for (std::size_t i = 0; i < text.size(); ++i) {
      withText[record + 76 + 2 * i] = static_cast<char>(text[i] & 0xFF);
      withText[record + 77 + 2 * i] = static_cast<char>(text[i] >> 8);
    }
    const platform::MetafileResult read = platform::read_metafile(withText);
    ASSERT_TRUE(read.ok()) << read.error;
    const platform::PictureResult drawn = platform::render_metafile(read.metafile, 40, 20);
    EXPECT_TRUE(drawn.ok()) << drawn.error;
    if (drawn.ok()) {
      EXPECT_TRUE(Near(drawn.bitmap.pixel(35, 10), argb(255, 0, 0, 255), 40));
    }
  }
}

// The colour at (x, y) of the picture as ImageMagick draws the file at width x height.
std::string ImageMagickPixel(const std::string& path, int width, int height, int x, int y) {
  return corvina_test::CommandOutput("/usr/bin/convert '" + path + "' -resize " +
                                     std::to_string(width) + "x" + std::to_string(height) +
                                     "! -format '%[pixel:p{" + std::to_string(x) + "," +
                                     std::to_string(y) + "}]' info: 2>&1");
}

// Every shape a Windows metafile fills is filled with the brush selected: ellipses and chords as
// rectangles and polygons are (the drawing library alone outlines the first two only). The
// middle of each shape is red here as in the picture ImageMagick draws of the same file.
TEST(MetafilesOnDisk, FilledShapesAreFilledWithTheirBrush) {
  std::string redBrush;
  for (const int v : {0, 0x00FF, 0x0000, 0}) Put16(redBrush, v);  // solid, red, no hatch
  const std::string select = WmfRecord(0x02FC, {}, redBrush) + WmfRecord(0x012D, {0});
  struct Shape {
    const char* name;
    std::string record;
    int x, y;        // a point well inside the shape, on a picture of 100 x 100
    bool cornerOut;  // whether the picture's top left corner lies outside the shape
  };
  // The picture is drawn at the size of what it draws: a shape fills it from edge to edge.
  const Shape shapes[] = {
      {"ellipse", WmfRecord(0x0418, {90, 90, 10, 10}), 50, 50, true},
      {"chord", WmfRecord(0x0830, {10, 50, 90, 50, 90, 90, 10, 10}), 50, 50, false},
      {"pie", WmfRecord(0x081A, {10, 50, 90, 50, 90, 90, 10, 10}), 50, 50, false},
      {"rectangle", WmfRecord(0x041B, {90, 90, 10, 10}), 50, 50, false},
      {"round rectangle", WmfRecord(0x061C, {40, 40, 90, 90, 10, 10}), 50, 50, false},
      {"polygon", WmfRecord(0x0324, {3, 10, 90, 90, 90, 50, 10}), 50, 60, true},
      {"poly-polygon", WmfRecord(0x0538, {1, 4, 10, 10, 90, 10, 90, 90, 10, 90}), 50, 50, false},
  };
  corvina_test::TempDir dir("metafile-shapes");
  for (const Shape& shape : shapes) {
    const std::string wmf = PlaceableWmf(select + shape.record, 100, 100, 1);
    const platform::MetafileResult read = platform::read_metafile(wmf);
    ASSERT_TRUE(read.ok()) << shape.name << ": " << read.error;
    const platform::PictureResult drawn = platform::render_metafile(read.metafile, 100, 100);
    ASSERT_TRUE(drawn.ok()) << shape.name << ": " << drawn.error;
    EXPECT_TRUE(Near(drawn.bitmap.pixel(shape.x, shape.y), argb(255, 255, 0, 0), 40))
        << shape.name << std::hex << ": " << drawn.bitmap.pixel(shape.x, shape.y);
    if (shape.cornerOut) {
      EXPECT_TRUE(Near(drawn.bitmap.pixel(2, 2), argb(255, 255, 255, 255), 40)) << shape.name;
    }
    const std::string path = dir / "shape.wmf";
    corvina_test::WriteFile(path, wmf);
    EXPECT_NE(ImageMagickPixel(path, 100, 100, shape.x, shape.y).find("(255,0,0"),
              std::string::npos)
        << shape.name << ": ImageMagick draws "
        << ImageMagickPixel(path, 100, 100, shape.x, shape.y);
  }
}

// The metafile libraries come in a module of their own, loaded on first use: a program that
// draws no metafile does not map them. The module is found from the tests' folder too.
TEST(MetafileModule, LoadedOnUseNotLinked) {
  const std::string needed = corvina_test::CommandOutput("readelf -d /proc/self/exe");
  ASSERT_NE(needed.find("NEEDED"), std::string::npos) << needed;
  for (const char* library : {"librsvg", "libwmf", "libemf2svg", "libuemf"})
    EXPECT_EQ(needed.find(library), std::string::npos) << library;
  const platform::MetafileModule& module = platform::metafile_module();
  ASSERT_TRUE(module.ok()) << module.error;
  EXPECT_EQ(module.calls->version, CORVINA_METAFILE_CALLS_VERSION);
}

// A missing or broken module is an error that says what is wrong, never a crash.
TEST(MetafileModule, MissingOrBrokenModuleIsReported) {
  corvina_test::TempDir empty("metafile-module"), broken("metafile-module");
  const platform::MetafileModule missing = platform::open_metafile_module({empty.Path().string()});
  EXPECT_FALSE(missing.ok());
  EXPECT_NE(missing.error.find("not found"), std::string::npos) << missing.error;
  EXPECT_NE(missing.error.find(empty.Path().string()), std::string::npos) << missing.error;

  corvina_test::WriteFile(broken / platform::kMetafileModuleName, "not a shared object");
  const platform::MetafileModule bad =
      platform::open_metafile_module({empty.Path().string(), broken.Path().string()});
  EXPECT_FALSE(bad.ok());
  EXPECT_NE(bad.error.find("cannot be loaded"), std::string::npos) << bad.error;

  // The first folder that holds the module wins over the broken one after it.
  const std::vector<std::string> folders = platform::metafile_module_folders();
  std::vector<std::string> places{empty.Path().string()};
  places.insert(places.end(), folders.begin(), folders.end());
  places.push_back(broken.Path().string());
  EXPECT_TRUE(platform::open_metafile_module(places).ok());
}

}  // namespace
