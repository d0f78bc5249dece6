#include "platform/metafile_module/metafile_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <cairo.h>
#include <emf2svg.h>
#include <librsvg/rsvg.h>
#include <libwmf/api.h>
#include <libwmf/gd.h>
#include <libwmf/ipa.h>

#include "platform/metafile_module/wmf_mirroring.h"

namespace platform::metafile_module {

int fail(char* error, std::size_t errorSize, const std::string& text) {
  if (errorSize > 0) {
    const std::size_t n = std::min(text.size(), errorSize - 1);
    std::memcpy(error, text.data(), n);
    error[n] = '\0';
  }
  return 0;
}

namespace {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// The surface's pixels into the caller's rows; the surface was painted opaque, so no alpha to
// undo.
int copy_pixels(cairo_surface_t* surface, int width, int height, std::uint32_t* pixels, char* error,
                std::size_t errorSize) {
  cairo_surface_flush(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  if (!data || cairo_image_surface_get_width(surface) != width ||
      cairo_image_surface_get_height(surface) != height)
    return fail(error, errorSize, "metafile drew nothing");
  for (int y = 0; y < height; ++y) {
    std::uint32_t* row = pixels + static_cast<std::size_t>(y) * width;
    std::memcpy(row, data + static_cast<std::size_t>(y) * stride,
                static_cast<std::size_t>(width) * 4);
    for (int x = 0; x < width; ++x) row[x] |= 0xFF000000u;
  }
  return 1;
}

Surface white_surface(int width, int height) {
  Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  cairo_t* cr = cairo_create(s.get());
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_destroy(cr);
  return s;
}

// The length of the PNG that libwmf left in memory, which it does not tell: the chunks up to
// IEND. Bounded by what a PNG of that many pixels can take, so a fault cannot run away.
std::size_t png_length(const unsigned char* png, std::size_t bound) {
  std::size_t at = 8;
  while (at + 12 <= bound) {
    const std::size_t length = (std::size_t{png[at]} << 24) | (std::size_t{png[at + 1]} << 16) |
                               (std::size_t{png[at + 2]} << 8) | png[at + 3];
    if (length > bound - at - 12) return 0;
    const bool end = std::memcmp(png + at + 4, "IEND", 4) == 0;
    at += 12 + length;
    if (end) return at;
  }
  return 0;
}

struct PngReader {
  std::string_view bytes;
  std::size_t at = 0;
};
cairo_status_t read_png(void* closure, unsigned char* data, unsigned int length) {
  auto* r = static_cast<PngReader*>(closure);
  if (r->bytes.size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, r->bytes.data() + r->at, length);
  r->at += length;
  return CAIRO_STATUS_SUCCESS;
}

// What the calls that stand in for the library's own in a Windows metafile's drawing need to
// know: the library's bitmap and polygon calls, and the picture's size in pixels and pixels per
// device unit.
struct WmfDrawing {
  void (*draw)(wmfAPI*, wmfBMP_Draw_t*) = nullptr;
  void (*polygon)(wmfAPI*, wmfPolyLine_t*) = nullptr;
  double width = 0;
  double height = 0;
  double pixelsPerUnitX = 0;
  double pixelsPerUnitY = 0;
};

// Stands in for the library's bitmap call, which walks every pixel of the destination however
// large it is. The picture's frame holds all it draws, so a destination many times the picture
// comes only from a damaged record, or a mirrored one that could not be turned upright (the
// library reads it as 65536 minus its size): it is left out rather than walked.
void draw_wmf_bitmap(wmfAPI* api, wmfBMP_Draw_t* draw) {
  const auto* bitmaps = static_cast<const WmfDrawing*>(api->user_data);
  constexpr double kSlack = 4;
  const double across = std::abs(draw->crop.w * draw->pixel_width) * bitmaps->pixelsPerUnitX;
  const double down = std::abs(draw->crop.h * draw->pixel_height) * bitmaps->pixelsPerUnitY;
  if (across <= kSlack * (bitmaps->width + 2) && down <= kSlack * (bitmaps->height + 2))
    bitmaps->draw(api, draw);
}

// The converter writes each text of the picture as it stands into a CDATA section, which a "]]>"
// in the text ends early and a control byte makes no XML at all: the drawing would be refused.
// Inside each section (up to the end that closes its text element) a "]]>" is split over two
// sections and the control bytes, which draw nothing, are left out.
std::string text_kept_in_cdata(std::string_view svg) {
  constexpr std::string_view kOpen = "<![CDATA[", kClose = "]]></text>";
  std::string out;
  out.reserve(svg.size());
  std::size_t at = 0;
  for (std::size_t open; (open = svg.find(kOpen, at)) != std::string_view::npos;) {
    const std::size_t textAt = open + kOpen.size();
    const std::size_t close = svg.find(kClose, textAt);
    if (close == std::string_view::npos) break;
    out.append(svg.substr(at, textAt - at));
    for (std::size_t i = textAt; i < close; ++i) {
      const auto c = static_cast<unsigned char>(svg[i]);
      if (svg.substr(i, 3) == "]]>") {
        out.append("]]]]><![CDATA[>");
        i += 2;
      } else if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') {
        out.push_back(static_cast<char>(c));
      }
    }
    at = close;
  }
  out.append(svg.substr(at));
  return out;
}

// The library's drawing device outlines ellipses and chords but never fills them, while it fills
// polygons with the brush and outlines them with the pen as those shapes ask. So an ellipse or a
// chord is drawn as the polygon of its outline: enough corners that none shows at any size a
// page gives a picture.
constexpr int kCornersOfAnEllipse = 360;

void draw_as_polygon(wmfAPI* api, const wmfDrawArc_t& arc, bool whole) {
  const auto* drawing = static_cast<const WmfDrawing*>(api->user_data);
  const double cx = (double{arc.TL.x} + arc.BR.x) / 2, cy = (double{arc.TL.y} + arc.BR.y) / 2;
  const double rx = (double{arc.BR.x} - arc.TL.x) / 2, ry = (double{arc.BR.y} - arc.TL.y) / 2;
  constexpr double kTurn = 2 * 3.14159265358979323846;
  // The arc runs from its start to its end, both given from the centre, the way the angle grows
  // in the device's coordinates (whose y runs down the page: counter-clockwise as the metafile's
  // own coordinates see it).
  const auto angle = [&](const wmfD_Coord& p) {
    return std::atan2(double{p.y} / (ry == 0 ? 1 : ry), double{p.x} / (rx == 0 ? 1 : rx));
  };
  double from = 0, sweep = kTurn;
  if (!whole) {
    from = angle(arc.start);
    sweep = angle(arc.end) - from;
    while (sweep <= 0) sweep += kTurn;
  }
  const int corners = std::max(2, static_cast<int>(kCornersOfAnEllipse * sweep / kTurn));
  std::vector<wmfD_Coord> points;
  points.reserve(static_cast<std::size_t>(corners) + 1);
  for (int i = 0; i <= corners; ++i) {
    const double a = from + sweep * i / corners;
    points.push_back(
        {static_cast<float>(cx + rx * std::cos(a)), static_cast<float>(cy + ry * std::sin(a))});
  }
  if (whole) points.pop_back();  // the last corner is the first
  wmfPolyLine_t polygon{arc.dc, points.data(), static_cast<U16>(points.size())};
  drawing->polygon(api, &polygon);
}

void draw_wmf_ellipse(wmfAPI* api, wmfDrawArc_t* arc) { draw_as_polygon(api, *arc, true); }
void draw_wmf_chord(wmfAPI* api, wmfDrawArc_t* arc) { draw_as_polygon(api, *arc, false); }

}  // namespace

int draw_emf(const char* bytes, std::size_t size, int width, int height, std::uint32_t* pixels,
             char* error, std::size_t errorSize) {
  generatorOptions options{};
  // Without a namespace prefix: the converter does not free the prefix it builds.
  options.nameSpace = nullptr;
  options.svgDelimiter = true;
  options.emfplus = true;
  options.imgWidth = width;
  options.imgHeight = height;
  char* svg = nullptr;
  std::size_t svgLength = 0;
  std::string contents(bytes, size);  // the converter takes a writable buffer
  const int converted = emf2svg(contents.data(), contents.size(), &svg, &svgLength, &options);
  std::unique_ptr<char, decltype(&std::free)> svgOwner(svg, &std::free);
  if (!converted || !svg) return fail(error, errorSize, "enhanced metafile cannot be drawn");

  const std::string drawing = text_kept_in_cdata(std::string_view(svg, svgLength));
  GError* gerror = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(drawing.data()),
                                                 drawing.size(), &gerror);
  const auto drawFailed = [&] {
    const std::string text = std::string("enhanced metafile cannot be drawn: ") +
                             (gerror ? gerror->message : "no drawing");
    if (gerror) g_error_free(gerror);
    return fail(error, errorSize, text);
  };
  if (!handle) return drawFailed();
  Surface surface = white_surface(width, height);
  cairo_t* cr = cairo_create(surface.get());
  const RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
  const gboolean drawn = rsvg_handle_render_document(handle, cr, &viewport, &gerror);
  cairo_destroy(cr);
  g_object_unref(handle);
  if (!drawn) return drawFailed();
  return copy_pixels(surface.get(), width, height, pixels, error, errorSize);
}

// libwmf draws into a PNG in memory; cairo reads that back.
int draw_wmf(const char* bytes, std::size_t size, int width, int height, std::uint32_t* pixels,
             char* error, std::size_t errorSize) {
  wmfAPI* api = nullptr;
  wmfAPI_Options options{};
  options.function = wmf_gd_function;
  const unsigned long flags =
      WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
    if (api) wmf_api_destroy(api);
    return fail(error, errorSize, "Windows metafile cannot be drawn (no drawing library)");
  }
  std::string contents(bytes, size);
  turn_mirrored_bitmaps_upright(contents);
  std::string png;
  wmfD_Rect bbox{};
  bool drawn = wmf_mem_open(api, reinterpret_cast<unsigned char*>(contents.data()),
                            static_cast<long>(contents.size())) == wmf_E_None &&
               wmf_scan(api, 0, &bbox) == wmf_E_None;
  if (drawn) {
    wmf_gd_t* gd = WMF_GD_GetData(api);
    gd->type = wmf_gd_png;
    gd->width = static_cast<unsigned>(width);
    gd->height = static_cast<unsigned>(height);
    gd->bbox = bbox;
    gd->flags |= WMF_GD_OUTPUT_MEMORY;
    auto* calls = static_cast<wmfFunctionReference*>(api->function_reference);
    WmfDrawing drawing{calls->bmp_draw,
                       calls->draw_polygon,
                       static_cast<double>(width),
                       static_cast<double>(height),
                       width / std::max(1e-6, double{bbox.BR.x} - bbox.TL.x),
                       height / std::max(1e-6, double{bbox.BR.y} - bbox.TL.y)};
    api->user_data = &drawing;
    calls->bmp_draw = draw_wmf_bitmap;
    calls->draw_ellipse = draw_wmf_ellipse;
    calls->draw_chord = draw_wmf_chord;
    drawn = wmf_play(api, 0, &bbox) == wmf_E_None;
    const auto* memory = reinterpret_cast<const unsigned char*>(gd->memory);
    if (drawn && memory && std::memcmp(memory, "\x89PNG", 4) == 0) {
      const std::size_t bound = static_cast<std::size_t>(width) * height * 5 + (1u << 20);
      png.assign(reinterpret_cast<const char*>(memory), png_length(memory, bound));
    }
  }
  wmf_api_destroy(api);
  if (!drawn || png.empty()) return fail(error, errorSize, "Windows metafile cannot be drawn");

  PngReader reader{png};
  Surface drawing(cairo_image_surface_create_from_png_stream(read_png, &reader));
  if (cairo_surface_status(drawing.get()) != CAIRO_STATUS_SUCCESS)
    return fail(error, errorSize, "Windows metafile cannot be drawn");
  Surface surface = white_surface(width, height);
  cairo_t* cr = cairo_create(surface.get());
  const int w = cairo_image_surface_get_width(drawing.get());
  const int h = cairo_image_surface_get_height(drawing.get());
  if (w > 0 && h > 0)
    cairo_scale(cr, static_cast<double>(width) / w, static_cast<double>(height) / h);
  cairo_set_source_surface(cr, drawing.get(), 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  return copy_pixels(surface.get(), width, height, pixels, error, errorSize);
}

}  // namespace platform::metafile_module
