// Arbitrary bytes as the formatted text and notes job Z arranges ("t.fmt" and "t.fun", split at
// the first NUL): the arranged file is made or the job fails with its message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "formatter/derived/derived_documents.h"
#include "fuzz/derived_world.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz_support::DerivedWorld world("notes-arrangement-fuzz");
  if (size > 64 * 1024) return 0;
  const fuzz_support::TwoParts parts = fuzz_support::SplitAtFirstNul(data, size);
  fuzz_support::WriteBytes(world.Path("t.fmt"), std::string(parts.first));
  std::filesystem::remove(world.Path("t.fun"));
  if (parts.split) fuzz_support::WriteBytes(world.Path("t.fun"), std::string(parts.second));
  tavrel::DerivedContext context;
  tavrel::DerivedJobInput input{world.Settings, world.Path("t.ws"), context};
  const tavrel::DerivedJobResult r = tavrel::MakeDerivedDocument('Z', input, world.Messages());
  if (!r.Failed && !r.Stopped && !std::filesystem::exists(r.Output)) std::abort();
  if (r.Entries < 0 || r.Pages < 0) std::abort();
  std::filesystem::remove(world.Path("t.taf"));
  return 0;
}
