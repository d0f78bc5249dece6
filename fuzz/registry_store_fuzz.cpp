// Arbitrary bytes as the registry store file: it is read or refused as damaged; a store that
// was read keeps a key made and removed again out of it, and is saved and read back to exactly
// the same keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/registry.h"

namespace {

bool SameKeys(const std::vector<platform::RegistryStore::Key>& a,
              const std::vector<platform::RegistryStore::Key>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name || a[i].class_name != b[i].class_name ||
        a[i].default_value != b[i].default_value)
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string folder = fuzz_support::MakeTempFolder("registry-store-fuzz");
  if (size > 64 * 1024) return 0;
  const std::string path = folder + "/registry";
  fuzz_support::WriteBytes(path, std::string(reinterpret_cast<const char*>(data), size));
  std::vector<platform::RegistryStore::Key> keys;
  {
    platform::RegistryStore store(path);
    const platform::RegistryError read = store.open();
    if (read == platform::RegistryError::damaged) return 0;
    if (read != platform::RegistryError::none) std::abort();
    keys = store.keys();
    for (const auto& key : keys) {
      if (!store.exists(key.name) || store.default_value(key.name) != key.default_value)
        std::abort();
    }
    // A key named by the input's last line, made, given a value and removed again.
    const std::string name = "HKEY_CLASSES_ROOT\\" + (keys.empty() ? "x" : keys.back().name);
    store.set_default_value(name + "\\fuzz", "value\t\\\r\n");
    if (store.default_value(name + "\\fuzz") != "value\t\\\r\n") std::abort();
    if (!store.remove(name + "\\fuzz")) std::abort();
    keys = store.keys();
    if (store.save() != platform::RegistryError::none) std::abort();
  }
  platform::RegistryStore again(path);
  if (again.open() != platform::RegistryError::none) std::abort();
  if (!SameKeys(again.keys(), keys)) std::abort();
  return 0;
}
