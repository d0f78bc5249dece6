// The cairo calls of the drawing canvases, taken from libcairo when the first canvas that draws
// pixels is made. cairo and the libraries it stands on are six that a run which only formats
// or writes PostScript would otherwise map and relocate at every start.
#pragma once

#include <cairo-ft.h>
#include <cairo.h>

namespace platform {

// One row per cairo function the canvases call.
#define CORVINA_CAIRO_CALLS(ROW)             \
  ROW(cairo_arc)                             \
  ROW(cairo_clip)                            \
  ROW(cairo_close_path)                      \
  ROW(cairo_create)                          \
  ROW(cairo_destroy)                         \
  ROW(cairo_fill)                            \
  ROW(cairo_font_face_destroy)               \
  ROW(cairo_font_options_create)             \
  ROW(cairo_font_options_destroy)            \
  ROW(cairo_font_options_set_hint_metrics)   \
  ROW(cairo_font_options_set_hint_style)     \
  ROW(cairo_ft_font_face_create_for_pattern) \
  ROW(cairo_ft_font_face_set_synthesize)     \
  ROW(cairo_get_source)                      \
  ROW(cairo_image_surface_create)            \
  ROW(cairo_image_surface_get_data)          \
  ROW(cairo_image_surface_get_height)        \
  ROW(cairo_image_surface_get_stride)        \
  ROW(cairo_image_surface_get_width)         \
  ROW(cairo_line_to)                         \
  ROW(cairo_move_to)                         \
  ROW(cairo_new_sub_path)                    \
  ROW(cairo_paint)                           \
  ROW(cairo_pattern_set_extend)              \
  ROW(cairo_pattern_set_filter)              \
  ROW(cairo_rectangle)                       \
  ROW(cairo_reset_clip)                      \
  ROW(cairo_restore)                         \
  ROW(cairo_save)                            \
  ROW(cairo_scale)                           \
  ROW(cairo_set_font_face)                   \
  ROW(cairo_set_font_options)                \
  ROW(cairo_set_font_size)                   \
  ROW(cairo_set_line_cap)                    \
  ROW(cairo_set_line_join)                   \
  ROW(cairo_set_line_width)                  \
  ROW(cairo_set_source_rgb)                  \
  ROW(cairo_set_source_surface)              \
  ROW(cairo_show_text_glyphs)                \
  ROW(cairo_status_to_string)                \
  ROW(cairo_stroke)                          \
  ROW(cairo_surface_destroy)                 \
  ROW(cairo_surface_flush)                   \
  ROW(cairo_surface_mark_dirty)              \
  ROW(cairo_surface_status)                  \
  ROW(cairo_surface_write_to_png)            \
  ROW(cairo_surface_write_to_png_stream)     \
  ROW(cairo_translate)

struct CairoLibrary {
#define CORVINA_CAIRO_POINTER(name) decltype(&::name) name = nullptr;
  CORVINA_CAIRO_CALLS(CORVINA_CAIRO_POINTER)
#undef CORVINA_CAIRO_POINTER
};

// The calls, loaded once for the process. A system without libcairo ends the program with the
// loader's reason, as starting it linked to cairo did.
const CairoLibrary& cairo_library();

}  // namespace platform
