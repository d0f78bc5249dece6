/*
 * Tests the picture decoders against fixture files read from the source tree. Each BMP variant and
 * the plain GIF must decode to one fixed 5 x 3 colour pattern, GIF transparency and interlacing
 * must put pixels in place, and JPEG colours must come within a tolerance. Damaged inputs are made
 * by cutting fixtures short or by patching header fields in place with put_u32, and each must give
 * a failed PictureResult whose error text holds an expected word. load_picture starts from a path,
 * decode_picture works from bytes alone, and decode_bmp or decode_jpeg is called directly where
 * one decoder is under test.
 */
#include "platform/pictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using platform::argb;
using platform::Bitmap;
using platform::PictureResult;

// CORVINA_SOURCE_DIR must be defined by the build; kDir ends in a slash so fixture names are
// simply appended.
const std::string kDir = std::string(CORVINA_SOURCE_DIR) + "/tests/data/platform/pictures/";

// Reads the whole file as binary; if it cannot be opened, a non-fatal failure naming the file is
// recorded and the stream yields no bytes.
std::string read_fixture(const std::string& name) {
  std::ifstream in(kDir + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  // The extra parentheses around the first iterator keep this from parsing as a function
  // declaration.
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The pattern every BMP and GIF fixture shows (see make_fixtures.py).
const std::uint32_t kColours[] = {argb(255, 0, 0, 0),   argb(255, 255, 255, 255),
                                  argb(255, 255, 0, 0), argb(255, 0, 128, 0),
                                  argb(255, 0, 0, 255), argb(255, 255, 255, 0)};
// Row y, column x holds an index into kColours; for example (0,0) is index 2, red, and (4,0) is
// index 1, white.
const int kPattern[3][5] = {{2, 3, 4, 5, 1}, {1, 0, 2, 3, 4}, {5, 4, 3, 2, 0}};

// Compares all four bytes, alpha included, one channel at a time; with tolerance 2, 0x80 against
// 0x82 passes and 0x80 against 0x83 fails.
bool near(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int x = static_cast<int>((a >> shift) & 0xFF), y = static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(x - y) > tolerance) return false;
  }
  return true;
}

// Eight upper-case hex digits, zero-padded, so a pixel prints as ARGB, for example FF008000.
std::string hex(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", v);
  return buf;
}

struct PatternCase {
  const char* file;
  bool monochrome;  // 1-bit: white where the pattern has white, black elsewhere
  int tolerance;
};

// Test output names the file instead of dumping the case's bytes.
void PrintTo(const PatternCase& c, std::ostream* os) { *os << c.file; }

class PatternPictures : public testing::TestWithParam<PatternCase> {};

TEST_P(PatternPictures, DecodeToThePatternOfFivebyThree) {
  const PatternCase& c = GetParam();
  PictureResult r = platform::load_picture(kDir + c.file);
  ASSERT_TRUE(r.ok()) << r.error;
  ASSERT_EQ(r.bitmap.width, 5);
  ASSERT_EQ(r.bitmap.height, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      int idx = kPattern[y][x];
      // A 1-bit fixture keeps only white (index 1) and expects black (index 0) everywhere else, so
      // index 2 at (0,0) is expected as black.
      if (c.monochrome && idx != 1) idx = 0;
      EXPECT_TRUE(near(r.bitmap.pixel(x, y), kColours[idx], c.tolerance))
          << c.file << " at " << x << "," << y << ": " << hex(r.bitmap.pixel(x, y)) << " expected "
          << hex(kColours[idx]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, PatternPictures,
    testing::Values(
        PatternCase{"bmp_1bit.bmp", true, 0}, PatternCase{"bmp_4bit.bmp", false, 0},
        PatternCase{"bmp_8bit.bmp", false, 0}, PatternCase{"bmp_rle8.bmp", false, 0},
        PatternCase{"bmp_24bit.bmp", false, 0}, PatternCase{"bmp_24bit_topdown.bmp", false, 0},
        PatternCase{"bmp_core_24bit.bmp", false, 0}, PatternCase{"bmp_32bit.bmp", false, 0},
        // 5-6-5 bits cannot hold 128 exactly; the scale-back is within 2.
        PatternCase{"bmp_16bit_565.bmp", false, 2}, PatternCase{"gif_global.gif", false, 0}),
    [](const testing::TestParamInfo<PatternCase>& info) {
      // The test name is the file name up to its first dot, so "bmp_16bit_565.bmp" runs as
      // bmp_16bit_565; these names must stay distinct.
      const std::string n = info.param.file;
      return n.substr(0, n.find('.'));
    });

// The screen is 5 x 4 and the frame covers only part of it; the frame's local table supplies the
// colours.
TEST(Gif, FrameOnLargerScreenWithTransparentIndexAndLocalTable) {
  PictureResult r = platform::load_picture(kDir + "gif_local_transparent.gif");
  ASSERT_TRUE(r.ok()) << r.error;
  ASSERT_EQ(r.bitmap.width, 5);
  ASSERT_EQ(r.bitmap.height, 4);
  // Outside the frame and at the transparent index: alpha 0.
  EXPECT_EQ(r.bitmap.pixel(0, 0) >> 24, 0u);
  EXPECT_EQ(r.bitmap.pixel(4, 3) >> 24, 0u);
  EXPECT_EQ(r.bitmap.pixel(1, 1) >> 24, 0u);
  EXPECT_EQ(r.bitmap.pixel(2, 2) >> 24, 0u);
  EXPECT_EQ(r.bitmap.pixel(2, 1), kColours[2]);
  EXPECT_EQ(r.bitmap.pixel(3, 1), kColours[3]);
  EXPECT_EQ(r.bitmap.pixel(1, 2), kColours[4]);
  EXPECT_EQ(r.bitmap.pixel(3, 2), kColours[5]);
}

TEST(Gif, InterlacedRowsLandInTheirPlaces) {
  PictureResult r = platform::load_picture(kDir + "gif_interlaced.gif");
  ASSERT_TRUE(r.ok()) << r.error;
  ASSERT_EQ(r.bitmap.width, 2);
  ASSERT_EQ(r.bitmap.height, 9);
  // Column 1 of row y must be kColours[y % 6], so row 7 is white; with 9 rows every interlace pass
  // has at least one row to place.
  for (int y = 0; y < 9; ++y) EXPECT_EQ(r.bitmap.pixel(1, y), kColours[y % 6]) << "row " << y;
}

TEST(Jpeg, ColourAndGreyQuadrants) {
  struct Sample {
    int x, y;
    std::uint32_t rgb, grey;
  };
  // Grey quadrants: 0.2, 0.5, 0.8 and 1.0 of white.
  const Sample samples[] = {{4, 4, argb(255, 255, 0, 0), argb(255, 51, 51, 51)},
                            {12, 4, argb(255, 0, 255, 0), argb(255, 128, 128, 128)},
                            {4, 12, argb(255, 0, 0, 255), argb(255, 204, 204, 204)},
                            {12, 12, argb(255, 255, 255, 255), argb(255, 255, 255, 255)}};
  PictureResult rgb = platform::load_picture(kDir + "jpeg_rgb.jpg");
  PictureResult grey = platform::load_picture(kDir + "jpeg_gray.jpg");
  ASSERT_TRUE(rgb.ok()) << rgb.error;
  ASSERT_TRUE(grey.ok()) << grey.error;
  ASSERT_EQ(rgb.bitmap.width, 16);
  ASSERT_EQ(rgb.bitmap.height, 16);
  ASSERT_EQ(grey.bitmap.width, 16);
  for (const Sample& s : samples) {
    // A tolerance of 12 per channel allows for JPEG's lossy compression.
    EXPECT_TRUE(near(rgb.bitmap.pixel(s.x, s.y), s.rgb, 12)) << hex(rgb.bitmap.pixel(s.x, s.y));
    EXPECT_TRUE(near(grey.bitmap.pixel(s.x, s.y), s.grey, 12)) << hex(grey.bitmap.pixel(s.x, s.y));
  }
}

TEST(Pictures, FormatComesFromTheBytesNotTheName) {
  const std::string bytes = read_fixture("gif_global.gif");
  // The format is found from the bytes, while the extension lookup takes upper case and a leading
  // dot or none.
  EXPECT_EQ(platform::sniff_picture_format(bytes), platform::PictureFormat::gif);
  EXPECT_EQ(platform::picture_format_from_extension(".GRA"), platform::PictureFormat::bmp);
  EXPECT_EQ(platform::picture_format_from_extension("jpeg"), platform::PictureFormat::jpeg);
  // decode_picture has no name to go by, so this succeeding shows it picks the GIF decoder from
  // the content.
  PictureResult r = platform::decode_picture(bytes);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.bitmap.width, 5);
}

// Every cut of a file whose pixel data the cut reaches must be an error, never a crash.
TEST(DamagedPictures, EveryTruncationIsAnError) {
  for (const char* name :
       {"bmp_1bit.bmp", "bmp_8bit.bmp", "bmp_24bit.bmp", "bmp_32bit.bmp", "bmp_16bit_565.bmp",
        "bmp_core_24bit.bmp", "gif_global.gif", "gif_interlaced.gif"}) {
    const std::string bytes = read_fixture(name);
    // A GIF without its trailer byte is still a whole picture.
    const std::size_t whole = bytes.substr(0, 3) == "GIF" ? bytes.size() - 1 : bytes.size();
    for (std::size_t n = 0; n < whole; ++n) {
      PictureResult r = platform::decode_picture(bytes.substr(0, n));
      EXPECT_FALSE(r.ok()) << name << " cut at " << n;
    }
  }
  const std::string jpeg = read_fixture("jpeg_rgb.jpg");
  // JPEG is cut at only four points: inside the start marker, inside the headers, mid-data and
  // just short of the end.
  for (std::size_t n : {std::size_t{2}, std::size_t{20}, jpeg.size() / 2, jpeg.size() - 10}) {
    PictureResult r = platform::decode_jpeg(jpeg.substr(0, n));
    EXPECT_FALSE(r.ok()) << "jpeg cut at " << n;
  }
}

// Writes v little-endian over four existing bytes; at + 4 must not exceed b.size(), for example
// 100000 becomes A0 86 01 00.
void put_u32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

TEST(DamagedPictures, SizesThatLieAreErrors) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* expect;  // a word of the error text
  };
  std::vector<Case> cases;

  std::string big = read_fixture("bmp_24bit.bmp");
  // Offsets 18 and 22 are the info header's width and height, after the 14-byte file header and
  // the 4-byte header size.
  put_u32(big, 18, 100000);
  put_u32(big, 22, 100000);
  cases.push_back({"BMP of 100000 x 100000", big, "too large"});

  std::string claims_more = read_fixture("bmp_24bit.bmp");
  put_u32(claims_more, 18, 400);
  put_u32(claims_more, 22, 300);
  // 400 x 300 passes the size limit, so the error must come from the pixel data being too short.
  cases.push_back({"BMP of 400 x 300 with 15 pixels", claims_more, "truncated"});

  std::string offset = read_fixture("bmp_8bit.bmp");
  // Offset 10 holds where pixel data starts; here it points far past the end of the file.
  put_u32(offset, 10, 0x7FFFFFF0);
  cases.push_back({"BMP pixel offset beyond the file", offset, "outside"});

  std::string depth = read_fixture("bmp_8bit.bmp");
  // Offset 28 is the low byte of the bits-per-pixel field.
  depth[28] = 7;
  cases.push_back({"BMP of 7 bits per pixel", depth, "bit depth"});

  std::string zero = read_fixture("bmp_8bit.bmp");
  put_u32(zero, 18, 0);
  cases.push_back({"BMP of width 0", zero, "no pixels"});

  std::string gif = read_fixture("gif_global.gif");
  // Bytes 6 to 9 are the GIF screen width and height, each 16-bit little-endian, here both 65535.
  gif[6] = gif[7] = gif[8] = gif[9] = static_cast<char>(0xFF);
  cases.push_back({"GIF screen of 65535 x 65535", gif, "too large"});

  std::string frame = read_fixture("gif_global.gif");
  // The image descriptor follows the 13-byte header and the 768-byte table; width at +5.
  frame[13 + 768 + 5] = static_cast<char>(0xFF);
  frame[13 + 768 + 6] = static_cast<char>(0x7F);
  cases.push_back({"GIF frame wider than its data", frame, "GIF"});

  std::string jpeg = read_fixture("jpeg_rgb.jpg");
  // The search starts after the 2-byte start marker; sof + 5 to sof + 8 are the big-endian height
  // and width, each 0xFDFD = 65021.
  const auto sof = jpeg.find("\xFF\xC0", 2);
  ASSERT_NE(sof, std::string::npos);
  jpeg[sof + 5] = jpeg[sof + 6] = jpeg[sof + 7] = jpeg[sof + 8] = static_cast<char>(0xFD);
  cases.push_back({"JPEG of 65021 x 65021", jpeg, "too large"});

  cases.push_back({"nothing", "", "unknown"});
  cases.push_back(
      {"a WMF", std::string("\xD7\xCD\xC6\x9A", 4) + std::string(40, '\0'), "not supported"});
  cases.push_back({"text", "hello, world", "unknown"});

  for (const Case& c : cases) {
    PictureResult r = platform::decode_picture(c.bytes);
    EXPECT_FALSE(r.ok()) << c.what;
    EXPECT_NE(r.error.find(c.expect), std::string::npos) << c.what << ": " << r.error;
  }
}

// Headers this reader cannot draw are refused by name, each before any pixel is read.
TEST(DamagedPictures, BmpFormatsItCannotDrawAreRefused) {
  struct Case {
    const char* what;
    const char* fixture;
    std::size_t at;  // a 32-bit field of the headers, set to value
    std::uint32_t value;
    std::size_t cut;  // the file cut to this many bytes; 0: whole
    const char* expect;
  };
  // Offset 14 is the header size and 30 the compression field; a cut at 14 + 40 + 8 leaves fewer
  // than the 12 bytes of three masks, and height -3 marks a top-down file.
  const Case cases[] = {
      {"header of 20 bytes", "bmp_8bit.bmp", 14, 20, 0, "header of unknown size 20"},
      {"bit-field masks cut off", "bmp_24bit.bmp", 30, 3, 14 + 40 + 8, "colour masks"},
      {"run lengths top-down", "bmp_rle8.bmp", 22, static_cast<std::uint32_t>(-3), 0,
       "cannot be top-down"},
      {"RLE8 of 24 bits", "bmp_24bit.bmp", 30, 1, 0, "RLE8 needs 8 bits"},
      {"RLE4 of 8 bits", "bmp_8bit.bmp", 30, 2, 0, "RLE4 needs 4 bits"},
      {"bit fields of 8 bits", "bmp_8bit.bmp", 30, 3, 0, "bit fields need 16 or 32"},
      {"compression 4", "bmp_24bit.bmp", 30, 4, 0, "compression 4 not supported"},
  };
  for (const Case& c : cases) {
    std::string b = read_fixture(c.fixture);
    put_u32(b, c.at, c.value);
    if (c.cut != 0) b.resize(c.cut);
    PictureResult r = platform::decode_bmp(b);
    EXPECT_FALSE(r.ok()) << c.what;
    EXPECT_NE(r.error.find(c.expect), std::string::npos) << c.what << ": " << r.error;
  }
}

TEST(DamagedPictures, MissingFileNamesThePath) {
  PictureResult r = platform::load_picture(kDir + "no_such_picture.bmp");
  EXPECT_FALSE(r.ok());
  EXPECT_NE(r.error.find("no_such_picture.bmp"), std::string::npos) << r.error;
}

TEST(DamagedPictures, PaletteIndexBeyondTheTableIsBlack) {
  // An 8-bit BMP whose pixels point past its 6 palette entries.
  std::string b = read_fixture("bmp_8bit.bmp");
  // Only the low byte of the pixel offset is read, so this holds only while the fixture's pixel
  // data starts below 256.
  const std::uint32_t offset = static_cast<unsigned char>(b[10]);
  b[offset] = static_cast<char>(200);
  PictureResult r = platform::decode_bmp(b);
  ASSERT_TRUE(r.ok()) << r.error;
  // The first stored row of this bottom-up file is the bottom row, so its first pixel is (0,2).
  EXPECT_EQ(r.bitmap.pixel(0, 2), argb(255, 0, 0, 0));
}

TEST(Pictures, DigestTellsPicturesApart) {
  PictureResult a = platform::load_picture(kDir + "bmp_24bit.bmp");
  PictureResult b = platform::load_picture(kDir + "bmp_24bit_topdown.bmp");
  ASSERT_TRUE(a.ok() && b.ok());
  // Equal digests for the bottom-up and top-down files show the digest follows decoded pixels, not
  // file layout.
  EXPECT_EQ(platform::bitmap_digest(a.bitmap), platform::bitmap_digest(b.bitmap));
  Bitmap changed = a.bitmap;
  // Flipping one bit of one pixel must be enough to change the digest.
  changed.pixels[7] ^= 1;
  EXPECT_NE(platform::bitmap_digest(a.bitmap), platform::bitmap_digest(changed));
}

}  // namespace
