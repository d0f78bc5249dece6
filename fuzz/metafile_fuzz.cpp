// Arbitrary bytes as an EMF or WMF picture through the metafile module: a metafile is taken or
// refused by its header; one that is taken is drawn into a bitmap of exactly the size asked
// for (or refused), and written in the other kind as a metafile that reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/metafiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return 0;
  const platform::MetafileResult read =
      platform::read_metafile(std::string(reinterpret_cast<const char*>(data), size));
  if (!read.ok()) return 0;
  const platform::Metafile& metafile = read.metafile;
  if (metafile.format != platform::PictureFormat::emf &&
      metafile.format != platform::PictureFormat::wmf)
    std::abort();
  platform::PictureLimits limits;
  limits.max_pixels = 1 << 16;
  limits.max_side = 512;
  const platform::PictureResult drawn = platform::render_metafile(metafile, 48, 32, limits);
  if (drawn.ok() && (drawn.bitmap.width != 48 || drawn.bitmap.height != 32 ||
                     drawn.bitmap.pixels.size() != 48u * 32u))
    std::abort();
  // Writing in the other kind draws the picture at its own size: only small ones are tried.
  if (metafile.width <= 0 || metafile.height <= 0 || metafile.width > 256 || metafile.height > 256)
    return 0;
  const platform::PictureFormat other = metafile.format == platform::PictureFormat::emf
                                            ? platform::PictureFormat::wmf
                                            : platform::PictureFormat::emf;
  const platform::EncodeResult written = platform::write_metafile(metafile, other);
  if (written.ok() && !platform::read_metafile(written.bytes).ok()) std::abort();
  return 0;
}
