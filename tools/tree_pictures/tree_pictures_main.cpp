// tree_pictures FOLDER: draws the small pictures of the contents tree that Skeldon's frames page
// names (treeno.gif, treeopen.gif, treeclos.gif, treempty.gif) into FOLDER, the program folder,
// where the shipped settings for Tavrel documents find them for every site without its own.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/picture_encoders.h"

namespace {

// One line of the tree high, as a line of the contents frame's default font is.
constexpr int kSide = 16;
constexpr std::uint32_t kPaper = platform::argb(255, 255, 255, 255);  // the pages' bgcolor=white
constexpr std::uint32_t kInk = platform::argb(255, 64, 64, 64);
constexpr std::uint32_t kFrame = platform::argb(255, 128, 128, 128);
constexpr std::uint32_t kLeaf = platform::argb(255, 0, 0, 160);

struct Canvas {
  platform::Bitmap bitmap;
  Canvas() {
    bitmap.width = kSide;
    bitmap.height = kSide;
    bitmap.pixels.assign(static_cast<std::size_t>(kSide) * kSide, kPaper);
  }
  void Dot(int x, int y, std::uint32_t colour) {
    bitmap.pixels[static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x)] = colour;
  }
  void Row(int x0, int x1, int y, std::uint32_t colour) {
    for (int x = x0; x <= x1; ++x) Dot(x, y, colour);
  }
  void Column(int x, int y0, int y1, std::uint32_t colour) {
    for (int y = y0; y <= y1; ++y) Dot(x, y, colour);
  }
  // The box of a branch, with its minus; the plus adds the upright stroke.
  void Box(bool closed) {
    Row(3, 11, 3, kFrame);
    Row(3, 11, 11, kFrame);
    Column(3, 3, 11, kFrame);
    Column(11, 3, 11, kFrame);
    Row(5, 9, 7, kInk);
    if (closed) Column(7, 5, 9, kInk);
  }
};

// An entry without sub-entries: a small page.
Canvas Leaf() {
  Canvas c;
  for (int y = 5; y <= 9; ++y) c.Row(5, 9, y, kLeaf);
  return c;
}

Canvas Branch(bool closed) {
  Canvas c;
  c.Box(closed);
  return c;
}

bool Write(const std::string& folder, const char* name, const Canvas& canvas) {
  const platform::EncodeResult gif = platform::encode_gif(canvas.bitmap);
  const std::string path = platform::join_path(folder, name);
  if (!gif.ok()) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), gif.error.c_str());
    return false;
  }
  const platform::FileError written =
      platform::replace_file_atomic(path, gif.bytes, platform::no_drives(), {.flush = false});
  if (written != platform::FileError::none) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), platform::file_error_text(written));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tree_pictures FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  bool ok = Write(folder, "treeno.gif", Leaf());
  ok = Write(folder, "treeopen.gif", Branch(false)) && ok;
  ok = Write(folder, "treeclos.gif", Branch(true)) && ok;
  // One step of indentation: nothing drawn, only the room.
  ok = Write(folder, "treempty.gif", Canvas()) && ok;
  return ok ? 0 : 1;
}
