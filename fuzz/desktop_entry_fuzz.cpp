// Arbitrary bytes as a desktop entry that stands where the suite makes one (before the first
// NUL), and as the name of the link (after it): an entry without the suite's mark is another
// program's and stays byte for byte; one with it is replaced by an entry whose every line is a
// key and a value, and removed again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/files.h"
#include "platform/shell.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string folder = fuzz_support::MakeTempFolder("desktop-entry-fuzz");
  if (size > 16 * 1024) return 0;
  const fuzz_support::TwoParts parts = fuzz_support::SplitAtFirstNul(data, size);
  const std::string entry = folder + "/corvina-tavrel.desktop";
  const std::string old(parts.first);
  fuzz_support::WriteBytes(entry, old);
  platform::ShellLink link;
  link.target = folder;  // a folder: a Type=Link entry
  link.name = parts.split ? std::string(parts.second) : "Tavrel";
  link.description = "Corvina";
  const bool ours = old.find(platform::kSuiteMark) != std::string::npos;
  if (platform::is_suite_entry(entry) != ours) std::abort();
  const platform::LinkResult made = platform::create_link(entry, link);
  const std::string now = platform::read_text_file(entry).text;
  if (!ours) {
    if (made != platform::LinkResult::foreign_file || now != old || platform::remove_link(entry))
      std::abort();
    return 0;
  }
  if (made != platform::LinkResult::created || !platform::is_suite_entry(entry)) std::abort();
  const auto lines = fuzz_support::Lines(now);
  if (lines.empty() || lines.front() != "[Desktop Entry]" || !lines.back().empty()) std::abort();
  for (std::size_t i = 1; i + 1 < lines.size(); ++i)
    if (lines[i].find('=') == std::string_view::npos) std::abort();
  if (!platform::remove_link(entry) || platform::is_suite_entry(entry)) std::abort();
  return 0;
}
