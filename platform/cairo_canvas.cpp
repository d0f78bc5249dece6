/*
 * Draws canvas operations onto a cairo context through the function table that cairo_library()
 * returns, and turns GDI-style integer rectangles into cairo paths that cover the same dots.
 * CairoCanvas holds one cairo_t, made by attach on a surface and ended by detach. text_out
 * collects glyphs in PendingText rather than drawing them. flush_text then draws the whole run
 * with one cairo call; every shape, clip, export and detach call flushes first, so output keeps
 * the order of the calls. Metrics and faces are cached: font_in_use recomputes only when the font
 * or dpi changes, and font_face keeps one cairo face per file, index and synthesis. ImageCanvas
 * owns an opaque RGB24 image surface that clear paints white, and exports it as a PNG file, PNG
 * bytes, raw pixels or a Bitmap.
 */
#include "platform/cairo_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <fontconfig/fontconfig.h>
#include "platform/cairo_library.h"

namespace platform {

namespace {

// A box path for outlines: corners at pixel centres, so a one-dot pen covers exactly the
// columns left..right-1 and rows top..bottom-1.
struct Box {
  double x, y, w, h;
};

// For a rect with left 10 and width 4, the path runs from 10.5 to 13.5. A one-dot pen centred on
// it covers columns 10 to 13.
Box stroke_box(const Rect& r) {
  return Box{r.left + 0.5, r.top + 0.5, static_cast<double>(r.width() - 1),
             static_cast<double>(r.height() - 1)};
}

// With a clear pen GDI fills one dot less to the right and at the bottom.
Box null_pen_box(const Rect& r) {
  // For the same rect the fill covers columns 10 to 12, one dot less than the stroked outline.
  return Box{static_cast<double>(r.left), static_cast<double>(r.top),
             static_cast<double>(r.width() - 1), static_cast<double>(r.height() - 1)};
}

// A box with no width or no height becomes a rectangle with the negative extent clamped to zero. A
// one-dot-wide ellipse is still stroked as a line.
void path_ellipse(cairo_t* cr, const Box& b) {
  const CairoLibrary& cairo = cairo_library();
  if (b.w <= 0 || b.h <= 0) {
    cairo.cairo_rectangle(cr, b.x, b.y, std::max(b.w, 0.0), std::max(b.h, 0.0));
    return;
  }
  // The unit circle is built in scaled coordinates. The restore puts the matrix back before the
  // caller strokes, so the pen width is not scaled into an ellipse.
  cairo.cairo_save(cr);
  cairo.cairo_translate(cr, b.x + b.w / 2, b.y + b.h / 2);
  cairo.cairo_scale(cr, b.w / 2, b.h / 2);
  cairo.cairo_new_sub_path(cr);
  cairo.cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo.cairo_close_path(cr);
  cairo.cairo_restore(cr);
}

// The radii are clamped to half the box, and a zero radius gives a plain rectangle. Each corner is
// a quarter of a scaled unit circle. cairo_arc joins each arc to the previous one with a straight
// edge, and close_path adds the last edge.
void path_round_rect(cairo_t* cr, const Box& b, double rx, double ry) {
  const CairoLibrary& cairo = cairo_library();
  rx = std::clamp(rx, 0.0, b.w / 2);
  ry = std::clamp(ry, 0.0, b.h / 2);
  if (rx <= 0 || ry <= 0) {
    cairo.cairo_rectangle(cr, b.x, b.y, b.w, b.h);
    return;
  }
  auto corner = [&](double cx, double cy, double a0, double a1) {
    cairo.cairo_save(cr);
    cairo.cairo_translate(cr, cx, cy);
    cairo.cairo_scale(cr, rx, ry);
    cairo.cairo_arc(cr, 0, 0, 1, a0, a1);
    cairo.cairo_restore(cr);
  };
  cairo.cairo_new_sub_path(cr);
  corner(b.x + b.w - rx, b.y + ry, -M_PI / 2, 0);
  corner(b.x + b.w - rx, b.y + b.h - ry, 0, M_PI / 2);
  corner(b.x + rx, b.y + b.h - ry, M_PI / 2, M_PI);
  corner(b.x + rx, b.y + ry, M_PI, 3 * M_PI / 2);
  cairo.cairo_close_path(cr);
}

}  // namespace

// One run of glyphs waiting to be drawn. face, pixel_size and colour identify the run. Each
// cluster maps the UTF-8 bytes of one source byte to its single glyph.
struct CairoCanvas::PendingText {
  cairo_font_face_t* face = nullptr;
  int pixel_size = 0;
  Rgb colour;
  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_text_cluster_t> clusters;
  std::string utf8;
};

CairoCanvas::CairoCanvas(int dpi, int width, int height)
    : CanvasBase(dpi, width, height), pending_(std::make_unique<PendingText>()) {}

// detach comes first so pending text is drawn while the context still exists. The faces are
// destroyed afterwards because faces_ holds the references font_face created.
CairoCanvas::~CairoCanvas() {
  const CairoLibrary& cairo = cairo_library();
  detach();
  for (auto& [key, face] : faces_) cairo.cairo_font_face_destroy(face);
}

// detach draws any pending text onto the old surface before the new context replaces it. Butt caps
// end lines exactly at the coordinates line_to computes. With hinting off, cairo does not shift
// outlines or round metrics, so glyphs stand where the measured advances put them. apply_clip
// carries the recorded clip over to the new context.
void CairoCanvas::attach(cairo_surface_t* surface) {
  const CairoLibrary& cairo = cairo_library();
  detach();
  cr_ = cairo.cairo_create(surface);
  cairo.cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
  cairo_font_options_t* fo = cairo.cairo_font_options_create();
  cairo.cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
  cairo.cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
  cairo.cairo_set_font_options(cr_, fo);
  cairo.cairo_font_options_destroy(fo);
  apply_clip();
}

void CairoCanvas::detach() {
  const CairoLibrary& cairo = cairo_library();
  flush_text();
  if (cr_) cairo.cairo_destroy(cr_);
  cr_ = nullptr;
}

// The method is const but empties the run through the pending_ pointer. Without a context the
// collected glyphs are dropped, not kept for later.
void CairoCanvas::flush_text() const {
  const CairoLibrary& cairo = cairo_library();
  PendingText& p = *pending_;
  if (p.glyphs.empty()) return;
  if (cr_) {
    cairo.cairo_set_font_face(cr_, p.face);
    cairo.cairo_set_font_size(cr_, p.pixel_size);
    cairo.cairo_set_source_rgb(cr_, p.colour.r / 255.0, p.colour.g / 255.0, p.colour.b / 255.0);
    // The text clusters carry the characters into PostScript and PDF, so text can be
    // extracted again.
    cairo.cairo_show_text_glyphs(cr_, p.utf8.data(), static_cast<int>(p.utf8.size()),
                                 p.glyphs.data(), static_cast<int>(p.glyphs.size()),
                                 p.clusters.data(), static_cast<int>(p.clusters.size()),
                                 cairo_text_cluster_flags_t(0));
  }
  p.glyphs.clear();
  p.clusters.clear();
  p.utf8.clear();
}

const FontMetrics& CairoCanvas::font_metrics() { return *font_in_use().metrics; }

const CairoCanvas::FontInUse& CairoCanvas::font_in_use() {
  const FontSpec& wanted = font_;
  // The cached entry is reused only while both the font and the dpi are unchanged.
  if (in_use_.metrics && in_use_.dpi == dpi_ && in_use_.font == wanted) return in_use_;
  // The measurer keeps its metrics for its lifetime, so the pointer stays valid.
  const FontMetrics& fm = measurer_.measure(wanted, dpi_);
  in_use_.font = wanted;
  in_use_.dpi = dpi_;
  in_use_.metrics = &fm;
  in_use_.face = nullptr;
  // Maps all 256 bytes through the font's code page once, so text_out only appends strings.
  for (int c = 0; c < 256; ++c) {
    in_use_.utf8[c].clear();
    append_utf8(in_use_.utf8[c], to_unicode(wanted.code_page, static_cast<std::uint8_t>(c)));
  }
  // With no font file the face stays null. text_out then still advances the position and paints
  // the background and underline, but adds no glyphs.
  if (!fm.font.file.empty()) {
    const SyntheticStyle synthetic = synthetic_style(wanted, fm.font);
    in_use_.face = font_face(fm, synthetic.bold, synthetic.italic);
  }
  return in_use_;
}

// The synthesis flags are part of the key because one file can be needed both plain and with
// synthetic bold or oblique. Entries are kept until the destructor.
cairo_font_face_t* CairoCanvas::font_face(const FontMetrics& fm, bool synth_bold,
                                          bool synth_italic) {
  auto key = std::make_tuple(fm.font.file, fm.font.index, synth_bold, synth_italic);
  auto it = faces_.find(key);
  if (it != faces_.end()) return it->second;
  const CairoLibrary& cairo = cairo_library();
  FcPattern* p = FcPatternCreate();
  FcPatternAddString(p, FC_FILE, reinterpret_cast<const FcChar8*>(fm.font.file.c_str()));
  FcPatternAddInteger(p, FC_INDEX, fm.font.index);
  cairo_font_face_t* face = cairo.cairo_ft_font_face_create_for_pattern(p);
  FcPatternDestroy(p);
  unsigned flags = 0;
  if (synth_bold) flags |= CAIRO_FT_SYNTHESIZE_BOLD;
  if (synth_italic) flags |= CAIRO_FT_SYNTHESIZE_OBLIQUE;
  if (flags) cairo.cairo_ft_font_face_set_synthesize(face, flags);
  faces_.emplace(key, face);
  return face;
}

void CairoCanvas::set_source(const Rgb& c) {
  const CairoLibrary& cairo = cairo_library();
  cairo.cairo_set_source_rgb(cr_, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

// The width is the sum of the whole-dot advances: at x 10, advances 7 and 5 move the position to
// 22. The position moves even when nothing is drawn.
void CairoCanvas::text_out(int x, int y, std::string_view bytes) {
  const CairoLibrary& cairo = cairo_library();
  const FontInUse& use = font_in_use();
  const FontMetrics& fm = *use.metrics;
  int w = 0;
  for (unsigned char c : bytes) w += fm.advance[c];
  position_ = {x + w, y};
  if (!cr_ || bytes.empty()) return;

  // The background box is w wide and fm.height high. The pending run is flushed first so earlier
  // text is not painted over.
  if (brush_.style == BrushStyle::solid) {
    flush_text();
    set_source(brush_.colour);
    cairo.cairo_rectangle(cr_, x, y, w, fm.height);
    cairo.cairo_fill(cr_);
  }
  if (cairo_font_face_t* face = use.face) {
    PendingText& p = *pending_;
    // A different face, size or colour starts a new run.
    if (!p.glyphs.empty() &&
        (p.face != face || p.pixel_size != fm.pixel_size || p.colour != font_.colour))
      flush_text();
    p.face = face;
    p.pixel_size = fm.pixel_size;
    p.colour = font_.colour;
    int pen = x;
    for (unsigned char c : bytes) {
      // Bytes with no drawn glyph still use up their advance but add neither a glyph nor a
      // cluster.
      if (fm.drawn[c]) {
        p.glyphs.push_back(cairo_glyph_t{fm.glyph[c], static_cast<double>(pen),
                                         static_cast<double>(y + fm.ascent)});
        p.utf8 += use.utf8[c];
        p.clusters.push_back(cairo_text_cluster_t{static_cast<int>(use.utf8[c].size()), 1});
      }
      pen += fm.advance[c];
    }
  }
  if (font_.underline) {
    flush_text();
    set_source(font_.colour);
    // The underline is centred on ascent plus underline_position below the top. With ascent 12,
    // position 2 and thickness 2, its top is y + 13.
    const int top = y + fm.ascent + fm.underline_position - fm.underline_thickness / 2;
    cairo.cairo_rectangle(cr_, x, top, w, fm.underline_thickness);
    cairo.cairo_fill(cr_);
  }
}

// The position moves to the end point even when nothing is drawn; a clear pen or a zero length
// draws nothing.
void CairoCanvas::line_to(int x, int y) {
  const CairoLibrary& cairo = cairo_library();
  flush_text();
  const Point from = position_;
  position_ = {x, y};
  if (!cr_ || pen_.style == PenStyle::clear || from == position_) return;
  set_source(pen_.colour);
  cairo.cairo_set_line_width(cr_, std::max(1, pen_.width));
  if (from.y == y) {
    // Horizontal: the dots from the start up to, not including, the end.
    const double a = x > from.x ? from.x : x + 1, b = x > from.x ? x : from.x + 1;
    cairo.cairo_move_to(cr_, a, y + 0.5);
    cairo.cairo_line_to(cr_, b, y + 0.5);
  } else if (from.x == x) {
    const double a = y > from.y ? from.y : y + 1, b = y > from.y ? y : from.y + 1;
    cairo.cairo_move_to(cr_, x + 0.5, a);
    cairo.cairo_line_to(cr_, x + 0.5, b);
  } else {
    // Diagonal lines run from dot centre to dot centre, so they do not follow the rule of leaving
    // out the end dot.
    cairo.cairo_move_to(cr_, from.x + 0.5, from.y + 0.5);
    cairo.cairo_line_to(cr_, x + 0.5, y + 0.5);
  }
  cairo.cairo_stroke(cr_);
}

// A clear pen fills only the brush, one dot short on the right and bottom.
void CairoCanvas::rectangle(const Rect& rect) {
  const CairoLibrary& cairo = cairo_library();
  flush_text();
  const Rect r = rect.normalized();
  if (!cr_ || r.empty()) return;
  if (pen_.style == PenStyle::clear) {
    if (brush_.style == BrushStyle::solid) {
      const Box b = null_pen_box(r);
      set_source(brush_.colour);
      cairo.cairo_rectangle(cr_, b.x, b.y, b.w, b.h);
      cairo.cairo_fill(cr_);
    }
    return;
  }
  // A rect less than two dots wide or high has no inside for a stroke. It is filled with the pen
  // colour instead.
  if (r.width() < 2 || r.height() < 2) {
    set_source(pen_.colour);
    cairo.cairo_rectangle(cr_, r.left, r.top, r.width(), r.height());
    cairo.cairo_fill(cr_);
    return;
  }
  const Box b = stroke_box(r);
  // The brush fills the stroke box, then the pen strokes it with mitred, square corners.
  if (brush_.style == BrushStyle::solid) {
    set_source(brush_.colour);
    cairo.cairo_rectangle(cr_, b.x, b.y, b.w, b.h);
    cairo.cairo_fill(cr_);
  }
  set_source(pen_.colour);
  cairo.cairo_set_line_width(cr_, std::max(1, pen_.width));
  cairo.cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
  cairo.cairo_rectangle(cr_, b.x, b.y, b.w, b.h);
  cairo.cairo_stroke(cr_);
}

void CairoCanvas::round_rect(const Rect& rect, int ellipse_width, int ellipse_height) {
  const CairoLibrary& cairo = cairo_library();
  flush_text();
  const Rect r = rect.normalized();
  if (!cr_ || r.empty()) return;
  const Box b = pen_.style == PenStyle::clear ? null_pen_box(r) : stroke_box(r);
  // The ellipse sizes are full diameters, halved into radii; their signs are ignored.
  const double rx = std::abs(ellipse_width) / 2.0, ry = std::abs(ellipse_height) / 2.0;
  if (brush_.style == BrushStyle::solid) {
    set_source(brush_.colour);
    path_round_rect(cr_, b, rx, ry);
    cairo.cairo_fill(cr_);
  }
  // Only a solid pen strokes; other pen styles leave the fill alone.
  if (pen_.style == PenStyle::solid) {
    set_source(pen_.colour);
    cairo.cairo_set_line_width(cr_, std::max(1, pen_.width));
    path_round_rect(cr_, b, rx, ry);
    cairo.cairo_stroke(cr_);
  }
}

void CairoCanvas::ellipse(const Rect& rect) {
  const CairoLibrary& cairo = cairo_library();
  flush_text();
  const Rect r = rect.normalized();
  if (!cr_ || r.empty()) return;
  const Box b = pen_.style == PenStyle::clear ? null_pen_box(r) : stroke_box(r);
  if (brush_.style == BrushStyle::solid) {
    set_source(brush_.colour);
    path_ellipse(cr_, b);
    cairo.cairo_fill(cr_);
  }
  if (pen_.style == PenStyle::solid) {
    set_source(pen_.colour);
    cairo.cairo_set_line_width(cr_, std::max(1, pen_.width));
    path_ellipse(cr_, b);
    cairo.cairo_stroke(cr_);
  }
}

// The rect is used as given, not normalized, and no pen is drawn.
void CairoCanvas::fill_rect(const Rect& rect) {
  const CairoLibrary& cairo = cairo_library();
  flush_text();
  if (!cr_ || rect.empty() || brush_.style == BrushStyle::clear) return;
  set_source(brush_.colour);
  cairo.cairo_rectangle(cr_, rect.left, rect.top, rect.width(), rect.height());
  cairo.cairo_fill(cr_);
}

void CairoCanvas::stretch_draw(const Rect& rect, const Bitmap& picture) {
  const CairoLibrary& cairo = cairo_library();
  flush_text();
  const Rect r = rect.normalized();
  // Nothing is drawn when the pixel buffer holds fewer than width times height pixels.
  if (!cr_ || r.empty() || picture.empty() ||
      picture.pixels.size() <
          static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
    return;
  cairo_surface_t* img =
      cairo.cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
  if (cairo.cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
    cairo.cairo_surface_destroy(img);
    return;
  }
  // The flush comes before the pixels are written directly, and mark_dirty comes after, so cairo
  // sees the new data.
  cairo.cairo_surface_flush(img);
  unsigned char* data = cairo.cairo_image_surface_get_data(img);
  const int stride = cairo.cairo_image_surface_get_stride(img);
  for (int y = 0; y < picture.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < picture.width; ++x) {
      const std::uint32_t p = picture.pixel(x, y);
      const std::uint32_t a = p >> 24;
      // cairo wants premultiplied alpha.
      const std::uint32_t r8 = ((p >> 16) & 0xFF) * a / 255, g8 = ((p >> 8) & 0xFF) * a / 255,
                          b8 = (p & 0xFF) * a / 255;
      row[x] = (a << 24) | (r8 << 16) | (g8 << 8) | b8;
    }
  }
  cairo.cairo_surface_mark_dirty(img);
  // The clip keeps the scaled picture inside the rect. PAD extend stops the filtered edges from
  // fading into transparency outside the image.
  cairo.cairo_save(cr_);
  cairo.cairo_rectangle(cr_, r.left, r.top, r.width(), r.height());
  cairo.cairo_clip(cr_);
  cairo.cairo_translate(cr_, r.left, r.top);
  cairo.cairo_scale(cr_, static_cast<double>(r.width()) / picture.width,
                    static_cast<double>(r.height()) / picture.height);
  cairo.cairo_set_source_surface(cr_, img, 0, 0);
  cairo_pattern_t* pat = cairo.cairo_get_source(cr_);
  cairo.cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
  cairo.cairo_pattern_set_filter(pat, CAIRO_FILTER_GOOD);
  cairo.cairo_paint(cr_);
  cairo.cairo_restore(cr_);
  cairo.cairo_surface_destroy(img);
}

// Pending text is flushed first so it is drawn under the old clip. The clip is then rebuilt from
// the base class's recorded state.
void CairoCanvas::apply_clip() {
  const CairoLibrary& cairo = cairo_library();
  flush_text();
  if (!cr_) return;
  cairo.cairo_reset_clip(cr_);
  if (clipped_) {
    cairo.cairo_rectangle(cr_, clip_.left, clip_.top, clip_.width(), clip_.height());
    cairo.cairo_clip(cr_);
  }
}

// The base records the clip; apply_clip gives it to cairo.
void CairoCanvas::set_clip(const Rect& r) {
  CanvasBase::set_clip(r);
  apply_clip();
}

void CairoCanvas::reset_clip() {
  CanvasBase::reset_clip();
  apply_clip();
}

// ---- Image ------------------------------------------------------------------------------

ImageCanvas::ImageCanvas(int dpi, int width, int height) : CairoCanvas(dpi, width, height) {
  clear(width, height);
}

ImageCanvas::~ImageCanvas() {
  const CairoLibrary& cairo = cairo_library();
  detach();
  if (image_) cairo.cairo_surface_destroy(image_);
}

// detach draws pending text onto the old surface before that surface is destroyed. The surface is
// at least 1 by 1 even for a zero size.
void ImageCanvas::clear(int width, int height) {
  const CairoLibrary& cairo = cairo_library();
  detach();
  if (image_) cairo.cairo_surface_destroy(image_);
  set_page_size(width, height);
  image_ = cairo.cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(1, width_),
                                            std::max(1, height_));
  attach(image_);
  // The white paint runs without a clip, so the whole page is white, and the restore brings the
  // recorded clip back.
  cairo.cairo_save(cr());
  cairo.cairo_reset_clip(cr());
  cairo.cairo_set_source_rgb(cr(), 1, 1, 1);
  cairo.cairo_paint(cr());
  cairo.cairo_restore(cr());
}

bool ImageCanvas::write_png(const std::string& path, std::string* error) const {
  const CairoLibrary& cairo = cairo_library();
  flush_text();
  cairo.cairo_surface_flush(image_);
  // The PNG is written under path + ".tmp" and renamed to path, so path only receives a complete
  // file. On failure the temporary file is removed.
  const std::string temp = path + ".tmp";
  cairo_status_t st = cairo.cairo_surface_write_to_png(image_, temp.c_str());
  if (st == CAIRO_STATUS_SUCCESS && std::rename(temp.c_str(), path.c_str()) == 0) return true;
  std::remove(temp.c_str());
  // The cairo reason is added only when the write failed; a failed rename has no reason here.
  if (error)
    *error = "PNG file " + path + " cannot be written" +
             (st != CAIRO_STATUS_SUCCESS ? std::string(": ") + cairo.cairo_status_to_string(st)
                                         : std::string());
  return false;
}

bool ImageCanvas::png_bytes(std::string& bytes, std::string* error) const {
  const CairoLibrary& cairo = cairo_library();
  flush_text();
  cairo.cairo_surface_flush(image_);
  bytes.clear();
  const cairo_status_t st = cairo.cairo_surface_write_to_png_stream(
      image_,
      [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &bytes);
  if (st == CAIRO_STATUS_SUCCESS) return true;
  if (error) *error = std::string("PNG page cannot be made: ") + cairo.cairo_status_to_string(st);
  return false;
}

// The pointer is into the surface's own memory. The flush puts pending text and drawing into it
// first.
ImageCanvas::Pixels ImageCanvas::pixels() const {
  const CairoLibrary& cairo = cairo_library();
  flush_text();
  cairo.cairo_surface_flush(image_);
  return {cairo.cairo_image_surface_get_data(image_), cairo.cairo_image_surface_get_width(image_),
          cairo.cairo_image_surface_get_height(image_),
          cairo.cairo_image_surface_get_stride(image_)};
}

Bitmap ImageCanvas::snapshot() const {
  const CairoLibrary& cairo = cairo_library();
  flush_text();
  cairo.cairo_surface_flush(image_);
  Bitmap bm;
  bm.width = cairo.cairo_image_surface_get_width(image_);
  bm.height = cairo.cairo_image_surface_get_height(image_);
  bm.pixels.resize(static_cast<std::size_t>(bm.width) * static_cast<std::size_t>(bm.height));
  const unsigned char* data = cairo.cairo_image_surface_get_data(image_);
  const int stride = cairo.cairo_image_surface_get_stride(image_);
  for (int y = 0; y < bm.height; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < bm.width; ++x)
      bm.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(bm.width) +
                static_cast<std::size_t>(x)] = 0xFF000000u | (row[x] & 0x00FFFFFFu);
  }
  return bm;
}

}  // namespace platform
