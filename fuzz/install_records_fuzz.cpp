// Arbitrary bytes as the installer's records file (beside the registry): read into a store, each
// record lands in one of the known lists; written back and read into a fresh store, the lists are
// exactly the same, and a file with no records left is removed.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/registry.h"
#include "tools/install/install_steps.h"

namespace {

constexpr const char* kLists[] = {install_tool::kMadeLinksKey, install_tool::kMadeFoldersKey,
                                  install_tool::kKeptDefaultsKey, install_tool::kMimeappsKey};

// The records the file gives a store that holds none yet, list by list.
std::vector<std::vector<std::string>> ReadRecords(const std::string& folder) {
  ::unlink((folder + "/registry").c_str());
  platform::RegistryStore store(folder + "/registry");
  if (store.open() != platform::RegistryError::none) std::abort();
  install_tool::InstallRun run;
  run.Registry = &store;
  install_tool::MergeRecordsFile(run);
  std::vector<std::vector<std::string>> lists;
  std::size_t count = 0;
  for (const char* list : kLists) {
    lists.push_back(install_tool::Recorded(run, list));
    count += lists.back().size();
  }
  // Nothing but the four lists is taken from the file.
  std::size_t keys = 0;
  for (const auto& key : store.keys()) keys += key.default_value.has_value();
  if (keys != count) std::abort();
  install_tool::SaveRecordsFile(run);
  if (!run.Failed.empty()) std::abort();
  if ((::access((folder + "/records").c_str(), F_OK) == 0) != (count > 0)) std::abort();
  return lists;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string folder = fuzz_support::MakeTempFolder("install-records-fuzz");
  if (size > 16 * 1024) return 0;
  fuzz_support::WriteBytes(folder + "/records",
                           std::string(reinterpret_cast<const char*>(data), size));
  const std::vector<std::vector<std::string>> first = ReadRecords(folder);
  if (ReadRecords(folder) != first) std::abort();
  return 0;
}
