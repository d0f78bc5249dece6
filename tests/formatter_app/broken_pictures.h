// Pictures that were whole when a document was formatted and are broken by the time its pages
// are drawn: a FIFO, a link to /dev/zero, a BMP whose header claims 60000 x 60000 pixels, a
// damaged GIF and a file that is gone.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "platform/picture_encoders.h"
#include "tests/support/test_support.h"

namespace tavrel::broken_pictures {

struct BrokenPicture {
  const char* name;
  const char* why;  // what the message says is wrong
};

inline constexpr BrokenPicture kBrokenPictures[] = {{"fifo.bmp", "fifo.bmp: not a file"},
                                                    {"zero.bmp", "zero.bmp: not a file"},
                                                    {"huge.bmp", "too large (60000 x 60000)"},
                                                    {"cut.gif", "GIF data damaged"},
                                                    {"gone.bmp", "gone.bmp: file not found"}};

inline std::string WholePicture(const std::filesystem::path& name) {
  platform::Bitmap dot;
  dot.width = dot.height = 2;
  dot.pixels.assign(4, 0xFF000000u);
  return name.extension() == ".gif" ? platform::encode_gif(dot).bytes
                                    : platform::encode_bmp(dot).bytes;
}

// Each picture whole in `folder`, as the formatting run finds them.
inline void WriteWholePictures(const std::filesystem::path& folder) {
  for (const BrokenPicture& b : kBrokenPictures) {
    const std::string bytes = WholePicture(b.name);
    ASSERT_FALSE(bytes.empty()) << b.name;
    corvina_test::WriteFile(folder / b.name, bytes);
  }
}

// Each picture in `folder` broken in its own way.
inline void BreakPictures(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  fs::remove(folder / "fifo.bmp");
  ASSERT_EQ(::mkfifo((folder / "fifo.bmp").c_str(), 0644), 0);
  fs::remove(folder / "zero.bmp");
  fs::create_symlink("/dev/zero", folder / "zero.bmp");
  std::string huge = WholePicture("huge.bmp");  // the header claims 60000 x 60000 pixels
  for (int at : {18, 22})
    for (int i = 0; i < 4; ++i) huge[at + i] = static_cast<char>((60000 >> (8 * i)) & 0xFF);
  corvina_test::WriteFile(folder / "huge.bmp", huge);
  corvina_test::WriteFile(folder / "cut.gif",
                          WholePicture("cut.gif").substr(0, 13) + std::string(40, '\x7F'));
  fs::remove(folder / "gone.bmp");
}

// Checks that `lines` name the picture exactly once, with what is wrong with it.
inline void ExpectNamedOnce(const std::string& lines, const BrokenPicture& b) {
  const std::string named = std::string("Graphics file ") + b.name + " not found or unreadable (";
  const std::size_t line = lines.find(named);
  ASSERT_NE(line, std::string::npos) << b.name << "\n" << lines;
  EXPECT_NE(lines.substr(line, lines.find('\n', line) - line).find(b.why), std::string::npos)
      << b.name << "\n"
      << lines;
  EXPECT_EQ(lines.find(named, line + 1), std::string::npos) << b.name << " named twice\n" << lines;
}

}  // namespace tavrel::broken_pictures
