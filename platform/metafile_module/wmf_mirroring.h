// Bitmaps that a Windows metafile draws mirrored, turned into bitmaps drawn upright. A negative
// destination width or height mirrors a bitmap; the drawing library reads both as unsigned, so
// it frames the picture in the wrong place and walks 65536 minus the size in pixels, for hours.
#pragma once

#include <string>

namespace platform::metafile_module {

// Every StretchDIB and DIBStretchBlt record of the metafile (placeable header first) whose
// destination width or height is negative, made positive: the destination's corner moved to the
// other side, the bitmap's columns or rows reversed in place and its source rectangle with them.
// A compressed or cut bitmap, or a side that would leave the 16-bit range, stays as it was.
void turn_mirrored_bitmaps_upright(std::string& wmf);

}  // namespace platform::metafile_module
