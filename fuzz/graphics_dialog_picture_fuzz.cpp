// Arbitrary bytes as the file the graphics-file dialog loads (the first byte picks the file's
// extension): the picture is a bitmap of the size it reports, or a metafile of the kind its
// header names, or refused with a reason, never two of these; and the size the editor's request
// gives for it is a picture or nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formatter/windows/graphics_file_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 64 * 1024) return 0;
  static const char* const kExtensions[] = {"bmp", "gif", "jpg", "JPEG", "emf",
                                            "wmf", "png", "txt", ""};
  const std::string extension = kExtensions[data[0] % (sizeof kExtensions / sizeof kExtensions[0])];
  // Small limits keep every input fast; the size checks run before any allocation.
  platform::PictureLimits limits;
  limits.max_pixels = 1 << 20;
  limits.max_side = 4096;
  const tavrel::DialogPicture picture = tavrel::ReadDialogPicture(
      std::string(reinterpret_cast<const char*>(data) + 1, size - 1), extension, limits);
  const bool bitmap = !picture.Bitmap.empty(), metafile = !picture.Metafile.empty();
  if (picture.Error.empty() != (bitmap != metafile)) std::abort();
  if (bitmap && picture.Bitmap.pixels.size() != static_cast<std::size_t>(picture.Bitmap.width) *
                                                    static_cast<std::size_t>(picture.Bitmap.height))
    std::abort();
  if (metafile && picture.Metafile.format != platform::PictureFormat::emf &&
      picture.Metafile.format != platform::PictureFormat::wmf)
    std::abort();
  const int width = metafile ? picture.Metafile.width : picture.Bitmap.width;
  const int height = metafile ? picture.Metafile.height : picture.Bitmap.height;
  // The editor's usual request: the picture as wide as a 6.5-inch line.
  std::int32_t dpi = 0;
  const auto required =
      tavrel::BerechneGroesse(tavrel::PictureRatio(width, height).value_or(0), dpi, 65, 100);
  if (required && (required->Width < 1 || required->Height < 1 ||
                   required->Width > tavrel::kLargestRequiredSide ||
                   required->Height > tavrel::kLargestRequiredSide))
    std::abort();
  return 0;
}
