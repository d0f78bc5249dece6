// File-name handling meets names from documents, project files and command lines: wildcard
// matching and the name helpers must cope with any bytes, and matching must stay fast.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  // Pattern and name are separated by the first NUL.
  std::size_t cut = in.find('\0');
  std::string_view pattern = in.substr(0, cut);
  std::string_view name = cut == std::string_view::npos ? std::string_view() : in.substr(cut + 1);
  bool m = platform::match_dos_wildcard(pattern, name);
  if (pattern == "*" && !m) __builtin_trap();
  (void)platform::native_path(in);
  // The name part is the path's end, and the folder part its start.
  const std::string file = platform::extract_file_name(in);
  const std::string dir = platform::extract_file_dir(in);
  if (!in.ends_with(file) || !in.starts_with(dir) || dir.size() + file.size() > in.size())
    __builtin_trap();
  (void)platform::extract_file_ext(in);
  (void)platform::same_file_name(pattern, name);
  return 0;
}
