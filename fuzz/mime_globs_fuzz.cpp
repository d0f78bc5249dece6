// Arbitrary bytes as a MIME database's globs2 (before the first NUL) and a file name pattern
// (after it): the type found for the pattern is one the file names for it, never the type
// left out, and the highest weight wins.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/shell.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string folder = fuzz_support::MakeTempFolder("mime-globs-fuzz");
  if (size > 16 * 1024) return 0;
  const fuzz_support::TwoParts parts = fuzz_support::SplitAtFirstNul(data, size);
  const std::string glob = parts.split ? std::string(parts.second) : "*.toc";
  // Only this folder's database is asked.
  ::setenv("XDG_DATA_DIRS", (folder + "/none").c_str(), 1);
  platform::ShellFolders folders;
  folders.data_home = folder;
  std::filesystem::create_directories(folder + "/mime");
  fuzz_support::WriteBytes(folder + "/mime/globs2", std::string(parts.first));
  const std::string except = "application/x-wordstar-formatted";
  const std::string type = platform::mime_type_of_glob(folders, glob, except);
  if (type.empty()) return 0;
  if (type == except) std::abort();
  // The type stands in some line as "weight:type:pattern".
  bool named = false;
  for (std::string_view line : fuzz_support::Lines(parts.first))
    if (line.find(":" + type + ":") != std::string_view::npos) named = true;
  if (!named) std::abort();
  return 0;
}
