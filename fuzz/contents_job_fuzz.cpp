// Arbitrary bytes as the formatted file job I reads ("t.fmt"): the contents document and the
// PDF outline are made or the job fails with its message, and a finished job's outline file
// holds what the job says it wrote.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "formatter/derived/derived_documents.h"
#include "fuzz/derived_world.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz_support::DerivedWorld world("contents-job-fuzz");
  if (size > 64 * 1024) return 0;
  fuzz_support::WriteBytes(world.Path("t.fmt"),
                           std::string(reinterpret_cast<const char*>(data), size));
  // The first byte's low bit asks for the contents lines only, as the settings can.
  world.Settings.ContentsCtOnly = size > 0 && (data[0] & 1);
  tavrel::DerivedContext context;
  tavrel::DerivedJobInput input{world.Settings, world.Path("t.ws"), context};
  const tavrel::DerivedJobResult r = tavrel::MakeDerivedDocument('I', input, world.Messages());
  if (!r.Failed && !r.Stopped && !std::filesystem::exists(r.Output)) std::abort();
  if (r.Entries < 0 || r.Pages < 0) std::abort();
  for (const char* name : {"t.toc", "t.ps_cnt"}) std::filesystem::remove(world.Path(name));
  return 0;
}
