/*
 * Maps a file extension to the dialog's format index, works out the pixel size the editor asks
 * for, and reads a picture file's bytes as either a metafile or a decoded bitmap. PictureRatio
 * gives the height/width ratio that BerechneGroesse takes.
 */
#include "formatter/windows/graphics_file_formats.h"

#include <cmath>

#include "formatter/common/bilingual_texts.h"

namespace tavrel {

int GrafikdateiTypnr(const std::string& extension) {
  // Compared upper-cased, so "bmp" and "Bmp" both give 0; the index is the position in
  // kGraphicsFormats.
  const std::string upper = MakeUpperCase(extension);
  // A ".jpeg" file loads as a JPEG: it must save as one too, never without a format.
  if (upper == "JPEG") return 4;
  for (int i = 0; i < 5; ++i)
    if (upper == kGraphicsFormats[i]) return i;
  return -1;
}

bool IsMetafileFormat(int index) { return index == 1 || index == 2; }

std::optional<RequiredSize> BerechneGroesse(double ratio, std::int32_t& metafileDpi,
                                            std::int32_t pictureTextWidth,
                                            std::int32_t picturePercent) {
  // The 0 is written back before any check, so the caller's setting becomes 300 even when no size
  // is returned.
  if (metafileDpi == 0) metafileDpi = 300;
  if (!std::isfinite(ratio) || ratio <= 0) return std::nullopt;
  // Example: text width 65 (6.5 inches), 300 dpi, 50 percent: 65 × 0.1 × 300 / 100 × 50 = 975;
  // with ratio 1.5 the height is round(1462.5) = 1463.
  const double width = std::round(static_cast<double>(pictureTextWidth) * 0.1 * metafileDpi /
                                  100.0 * picturePercent);
  const double height = std::round(width * ratio);
  if (width < 1 || height < 1 || width > kLargestRequiredSide || height > kLargestRequiredSide)
    return std::nullopt;
  return RequiredSize{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
}

std::optional<double> PictureRatio(std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0) return std::nullopt;
  return static_cast<double>(height) / width;
}

DialogPicture ReadDialogPicture(std::string bytes, const std::string& extension,
                                const platform::PictureLimits& limits) {
  DialogPicture picture;
  const platform::PictureFormat kind = platform::sniff_picture_format(bytes);
  // The kind comes from the bytes, not the extension, so an EMF file named ".bmp" still loads as a
  // metafile.
  if (kind == platform::PictureFormat::emf || kind == platform::PictureFormat::wmf) {
    platform::MetafileResult m = platform::read_metafile(std::move(bytes));
    if (m.ok())
      picture.Metafile = std::move(m.metafile);
    else
      picture.Error = std::move(m.error);
    return picture;
  }
  platform::PictureResult p =
      platform::decode_picture(bytes, platform::picture_format_from_extension(extension), limits);
  if (p.ok())
    picture.Bitmap = std::move(p.bitmap);
  else
    picture.Error = std::move(p.error);
  return picture;
}

}  // namespace tavrel
