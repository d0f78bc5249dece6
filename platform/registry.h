// The registry of Windows, as far as the suite uses it: keys below a root such as
// "HKEY_CLASSES_ROOT", each with a class and a default text value. It lives in one text file
// per user ($XDG_CONFIG_HOME/corvina/registry), read whole, changed in memory and replaced
// atomically; names are compared without regard to case, as Windows does.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class RegistryError {
  none,
  damaged,     // the file is not a registry store: nothing is read or written
  in_use,      // another process holds the store
  unwritable,  // the store cannot be saved
};
const char* registry_error_text(RegistryError error);

class RegistryStore {
 public:
  struct Key {
    std::string name;  // full path, "\"-separated, with the case it was created in
    std::string class_name;
    std::optional<std::string> default_value;
  };

  // $XDG_CONFIG_HOME/corvina/registry (~/.config when XDG_CONFIG_HOME is unset).
  static std::string default_path();
  const std::string& path() const { return path_; }

  explicit RegistryStore(std::string path);
  ~RegistryStore();
  RegistryStore(const RegistryStore&) = delete;
  RegistryStore& operator=(const RegistryStore&) = delete;

  // Takes the store for this process (other processes get in_use until it is destroyed) and
  // reads it; a missing file is an empty store.
  RegistryError open();
  // Writes the store back (temporary file and rename).
  RegistryError save();
  // After open() found the file damaged: renames it to a name not yet taken beside it
  // ("registry.damaged", "registry.damaged-2", ...) and goes on as an empty store. The new
  // name, empty when the file could not be moved (then nothing may be saved over it).
  std::string set_aside();
  // After open() found the file damaged: removes it and goes on as an empty store (a removal
  // of the suite keeps nothing of it). False when it could not be removed.
  bool discard_damaged();
  // Removes the copies set_aside() made in earlier runs.
  void remove_damaged_copies();
  // A store with no keys leaves nothing behind: its file, its lock file and the folders that
  // open() made go. False when the store holds keys.
  bool discard_if_empty();
  // The folders that open() made because they were missing, outermost first.
  const std::vector<std::string>& made_folders() const { return made_folders_; }

  bool exists(std::string_view key) const;
  // RegCreateKeyEx: opens or creates the key and its parents; a new key gets the class.
  void create(std::string_view key, std::string_view class_name = "");
  // RegDeleteKey: only a key without subkeys; false when it is missing or has some.
  bool remove(std::string_view key);
  std::optional<std::string> default_value(std::string_view key) const;
  // Creates the key when needed.
  void set_default_value(std::string_view key, std::string_view value);
  // Every key in name order, for export and tests.
  std::vector<Key> keys() const;

 private:
  static std::string fold(std::string_view key);
  std::string path_;
  int lock_fd_ = -1;
  bool damaged_ = false;
  std::vector<std::string> made_folders_;  // by open(), outermost first
  std::map<std::string, Key> keys_;        // by folded name
};

}  // namespace platform
