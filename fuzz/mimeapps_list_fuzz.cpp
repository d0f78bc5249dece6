// Arbitrary bytes as the user's mimeapps.list: the suite's default for a type is set, read back
// as the type's default, and taken off again, after which the type has the default it had
// before; no line of the user's other types changes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/files.h"
#include "platform/shell.h"

namespace {

constexpr const char* kType = "application/x-wordstar-formatted";
constexpr const char* kOwn = "corvina-tavrel.desktop";

// Every line that does not start with the type's key, in order.
std::string OtherLines(const std::string& text) {
  std::string out;
  for (std::string_view line : fuzz_support::Lines(text))
    if (line.rfind(std::string(kType) + "=", 0) != 0) out += std::string(line) + "\n";
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string folder = fuzz_support::MakeTempFolder("mimeapps-list-fuzz");
  if (size > 16 * 1024) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // A file that names the suite's entry already is one the suite wrote: not the user's own.
  if (bytes.find(kOwn) != std::string::npos) return 0;
  platform::ShellFolders folders;
  folders.config_home = folder;
  const std::string file = folder + "/mimeapps.list";
  fuzz_support::WriteBytes(file, bytes);
  platform::has_default_applications_section(folders);
  const std::string before = platform::default_application(folders, kType);
  if (platform::set_default_application(folders, kType, kOwn) != platform::FileError::none)
    std::abort();
  if (platform::default_application(folders, kType) != kOwn) std::abort();
  const std::string set = platform::read_text_file(file).text;
  if (!platform::restore_default_application(folders, kType, kOwn, "")) std::abort();
  if (platform::default_application(folders, kType) != before) std::abort();
  const std::string restored = platform::read_text_file(file).text;
  if (restored.find(kOwn) != std::string::npos) std::abort();
  // Only the type's own lines and a section header the suite added may differ.
  const std::string others = OtherLines(restored);
  if (others != OtherLines(set)) std::abort();
  platform::drop_empty_default_applications(folders, true);
  return 0;
}
