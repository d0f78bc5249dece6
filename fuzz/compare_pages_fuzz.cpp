// Arbitrary bytes as an old and a new HTML page (split at the first NUL) for "/compare": a page
// never differs from itself, pages of unequal length always differ, and the directory compare
// over the two pages on disk ends with the page listed exactly when they differ.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "compiler/publish/html_compare.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string folder = fuzz_support::MakeTempFolder("compare-pages-fuzz");
  if (size > 64 * 1024) return 0;
  const fuzz_support::TwoParts parts = fuzz_support::SplitAtFirstNul(data, size);
  const std::string_view oldPage = parts.first;
  const std::string_view newPage = parts.second;
  if (PagesDiffer(oldPage, oldPage) || PagesDiffer(newPage, newPage)) std::abort();
  const bool differ = PagesDiffer(oldPage, newPage);
  if (oldPage.size() != newPage.size() && !differ) std::abort();

  std::filesystem::create_directories(folder + "/old");
  std::filesystem::create_directories(folder + "/new");
  fuzz_support::WriteBytes(folder + "/old/page.html", std::string(oldPage));
  fuzz_support::WriteBytes(folder + "/new/page.html", std::string(newPage));
  fuzz_support::QuietCompilerRun quiet;
  try {
    CompareHtmlDirectories(*quiet.Run, folder + "/old", folder + "/new", false);
  } catch (const TerminateRun&) {
    std::abort();  // two readable folders never stop the compare
  }
  const std::string& console = static_cast<TCapturingConsole&>(quiet.Run->Reporter.Console()).Text;
  const bool listed = console.find("page.html") != std::string::npos;
  if (listed != differ) std::abort();
  return 0;
}
