/*
 * Loads libcairo at run time on first use and fills a table with one function pointer per row of
 * the call list. If the library or any of its functions cannot be found, the process ends with
 * status 127 and the loader's message.
 */
#include "platform/cairo_library.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

// Prints in the dynamic loader's own format; when dlerror gives no text, the library name is
// printed as the reason.
[[noreturn]] void cannot_load(const char* why) {
  std::fprintf(stderr, "%s: error while loading shared libraries: %s\n",
               program_invocation_short_name, why ? why : "libcairo.so.2");
  std::_Exit(127);
}

CairoLibrary load_cairo() {
  // Never closed: fonts and surfaces made from it live until the process ends.
  void* handle = ::dlopen("libcairo.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!handle) cannot_load(::dlerror());
  CairoLibrary calls;
#define CORVINA_CAIRO_LOOKUP(name)                                          \
  calls.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name)); \
  if (!calls.name) cannot_load(::dlerror());
  CORVINA_CAIRO_CALLS(CORVINA_CAIRO_LOOKUP)
#undef CORVINA_CAIRO_LOOKUP
  return calls;
}

}  // namespace

const CairoLibrary& cairo_library() {
  // A function-local static, so the load runs once, on the first call, under the language's
  // thread-safe initialisation; every later call shares the same table.
  static const CairoLibrary calls = load_cairo();
  return calls;
}

}  // namespace platform
