// Arbitrary bytes as the HTML file a ".HF" line includes and as the head include files
// (split at the first NUL) of a whole HTML compile: the run ends, and a page holds the included
// file's bytes whole, without its end-of-file marks. The head includes are looked for beside
// the main source, relative to the process's folder: the run stands in the target's own.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "tests/support/compiler_test_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string folder = fuzz_support::MakeTempFolder("html-include-fuzz");
  if (size > 32 * 1024) return 0;
  const fuzz_support::TwoParts parts = fuzz_support::SplitAtFirstNul(data, size);
  const std::string include(parts.first);
  const std::string head(parts.split ? parts.second : parts.first);
  fuzz_support::WriteBytes(folder + "/INC.HTM", include);
  for (const char* name : {"DOC.HEAD", "DOC.HEA", "EVERY.HEAD", "EVERY.HEA"})
    fuzz_support::WriteBytes(folder + "/" + name, head);
  const fuzz_support::InFolder in(folder);
  TestRun m(WholeRun("html"));
  const TRunResult r = CompileText(
      m, ".1\r\nT\r\n\r\n.HF " + folder + "/INC.HTM\r\nText\r\n.1\r\nU\r\n\r\nMore\r\n");
  std::string kept = include;
  std::erase(kept, '\x1A');
  if (r.ExitCode == -1 && !AnyFileHas(r, "<br>\r\n" + kept)) std::abort();
  return 0;
}
