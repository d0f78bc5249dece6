// Arbitrary bytes as index volume files (".IX1", ".IX2"; split at the first NUL into two
// volumes of a book) merged by job S into its index documents: the job ends, aborted or not,
// and every document it names is written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "formatter/derived/index_builder.h"
#include "fuzz/derived_world.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz_support::DerivedWorld world("index-volume-fuzz");
  if (size > 64 * 1024) return 0;
  const fuzz_support::TwoParts parts = fuzz_support::SplitAtFirstNul(data, size);
  fuzz_support::WriteBytes(world.Path("book01.IX1"), std::string(parts.first));
  if (parts.split) fuzz_support::WriteBytes(world.Path("book02.IX2"), std::string(parts.second));
  tavrel::IndexJobInput input{world.Settings, world.Folder, [](const std::string&) {}};
  const tavrel::IndexJobResult r = tavrel::BuildIndex(input, world.Messages());
  for (const std::string& document : r.Documents)
    if (!r.Aborted && !std::filesystem::exists(document)) std::abort();
  for (const auto& entry : std::filesystem::directory_iterator(world.Folder))
    if (entry.path().filename() != "Headings.ws") std::filesystem::remove(entry.path());
  return 0;
}
