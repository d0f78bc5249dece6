/*
 * Keeps a per-user store of keys, each with a class and an optional default text, in one
 * tab-separated text file guarded by an exclusive flock on a companion ".lock" file. open()
 * creates missing folders, takes the lock and parses the whole file into keys_, a map keyed by
 * folded name. All queries and changes then act on that map alone, and save() writes the whole map
 * back through replace_file_atomic. A file that fails to parse leaves damaged_ set, which blocks
 * save() until set_aside() or discard_damaged() moves the file out of the way. discard_if_empty()
 * undoes what open() created once no keys remain.
 */
#include "platform/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "platform/files.h"

namespace platform {

namespace {

// The file: a first line naming the format, then one line per key: name, class and default
// value separated by tabs, the value prefixed with "=" when it is set; "\", tab and line
// ends inside a field are escaped.
constexpr std::string_view kHeader = "corvina registry 1";

// This is the inverse of unescape. Only backslash, tab, line feed and carriage return are escaped,
// which keeps each key on one line with its three fields split by exactly two tabs.
std::string escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A trailing lone backslash and any escape other than \\, \t, \n and \r fail, so a hand-edited or
// cut-off field reads as damaged rather than as other text.
bool unescape(std::string_view s, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    if (++i == s.size()) return false;
    switch (s[i]) {
      case '\\':
        out += '\\';
        break;
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      default:
        return false;
    }
  }
  return true;
}

// Returns the text before the last backslash, so "a\b\c" gives "a\b". A name without a backslash
// gives the empty string, meaning a key at the top.
std::string parent_of(const std::string& key) {
  std::size_t cut = key.rfind('\\');
  return cut == std::string::npos ? std::string() : key.substr(0, cut);
}

}  // namespace

const char* registry_error_text(RegistryError error) {
  switch (error) {
    case RegistryError::none:
      return "no error";
    case RegistryError::damaged:
      return "the registry file is damaged";
    case RegistryError::in_use:
      return "the registry file is in use by another program";
    case RegistryError::unwritable:
      return "the registry file cannot be written";
  }
  return "unknown error";
}

// An empty XDG_CONFIG_HOME counts as unset. When HOME is also unset, the path starts at
// "/.config".
std::string RegistryStore::default_path() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base = config && *config
                         ? config
                         : std::string(std::getenv("HOME") ? std::getenv("HOME") : "") + "/.config";
  return base + "/corvina/registry";
}

RegistryStore::RegistryStore(std::string path) : path_(std::move(path)) {}

// Closing the descriptor releases the flock, which lets another process open the store.
RegistryStore::~RegistryStore() {
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

// Only ASCII capitals are lowered and "/" becomes "\", then trailing separators are dropped. So
// "Foo/Bar\" and "foo\bar" fold to the same key.
std::string RegistryStore::fold(std::string_view key) {
  std::string out(key);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c == '/') c = '\\';
  }
  while (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

RegistryError RegistryStore::open() {
  std::string folder = extract_file_dir(path_);
  // The folder may be missing on a fresh account.
  for (std::size_t at = 1; at <= folder.size(); ++at) {
    if ((at == folder.size() || folder[at] == '/') &&
        ::mkdir(folder.substr(0, at).c_str(), 0700) == 0)
      made_folders_.push_back(folder.substr(0, at));
  }
  // The lock is taken once per object, so a second open() rereads the file under the lock it
  // already holds. LOCK_NB makes a lock held elsewhere fail at once with in_use instead of
  // waiting.
  if (lock_fd_ < 0) {
    lock_fd_ = ::open((path_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock_fd_ < 0) return RegistryError::unwritable;
    if (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
      ::close(lock_fd_);
      lock_fd_ = -1;
      return RegistryError::in_use;
    }
  }
  keys_.clear();
  ReadTextResult file = read_text_file(path_);
  // Damaged until the whole file has been read.
  damaged_ = file.error != FileError::missing;
  if (!damaged_) return RegistryError::none;
  if (file.error != FileError::none) return RegistryError::damaged;
  // Every line of a saved store ends with a line end: a file without one at its end was cut
  // short, and its last value may read as another.
  if (file.text.empty() || file.text.back() != '\n') return RegistryError::damaged;
  std::istringstream lines(file.text);
  std::string line;
  if (!std::getline(lines, line) || line != kHeader) return RegistryError::damaged;
  // Lines are parsed into a separate map, so a failure partway through leaves keys_ empty rather
  // than half filled.
  std::map<std::string, Key> read;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    std::size_t tab1 = line.find('\t');
    std::size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    // Each line must hold exactly two tabs; fewer or more mark the file damaged.
    if (tab2 == std::string::npos || line.find('\t', tab2 + 1) != std::string::npos)
      return RegistryError::damaged;
    Key key;
    std::string value;
    std::string_view valueField = std::string_view(line).substr(tab2 + 1);
    // The value field is empty for an unset default, or "=" followed by the escaped text. A bare
    // "=" is a default that is set but empty.
    if (!unescape(std::string_view(line).substr(0, tab1), key.name) || key.name.empty() ||
        !unescape(std::string_view(line).substr(tab1 + 1, tab2 - tab1 - 1), key.class_name) ||
        !unescape(valueField.empty() ? valueField : valueField.substr(1), value) ||
        (!valueField.empty() && valueField[0] != '='))
      return RegistryError::damaged;
    if (!valueField.empty()) key.default_value = value;
    // A later line with the same folded name replaces the earlier one.
    read[fold(key.name)] = std::move(key);
  }
  keys_ = std::move(read);
  damaged_ = false;
  return RegistryError::none;
}

std::string RegistryStore::set_aside() {
  if (!damaged_) return "";
  // Names are tried as registry.damaged, then -2 up to -999. EEXIST means the name is taken and
  // the next is tried; any other link failure gives up. Only after the damaged file has been
  // unlinked does the store count as empty and savable.
  for (int n = 1; n < 1000; ++n) {
    std::string aside = path_ + ".damaged" + (n == 1 ? "" : "-" + std::to_string(n));
    // A hard link never replaces a file that is there: no earlier copy is lost.
    if (::link(path_.c_str(), aside.c_str()) == 0) {
      if (::unlink(path_.c_str()) != 0) return "";
      damaged_ = false;
      keys_.clear();
      return aside;
    }
    if (errno != EEXIST) return "";
  }
  return "";
}

bool RegistryStore::discard_damaged() {
  if (!damaged_ || ::unlink(path_.c_str()) != 0) return false;
  damaged_ = false;
  keys_.clear();
  return true;
}

// Every name set_aside could have used is unlinked, and names that are not there are ignored.
void RegistryStore::remove_damaged_copies() {
  for (int n = 1; n < 1000; ++n)
    ::unlink((path_ + ".damaged" + (n == 1 ? "" : "-" + std::to_string(n))).c_str());
}

// The lock file's name is removed before its descriptor is closed, so the lock is still held while
// the name goes. Folders are removed innermost first, and rmdir leaves any folder that is not
// empty.
bool RegistryStore::discard_if_empty() {
  if (!keys_.empty() || damaged_) return false;
  ::unlink(path_.c_str());
  if (lock_fd_ >= 0) {
    ::unlink((path_ + ".lock").c_str());
    ::close(lock_fd_);
    lock_fd_ = -1;
  }
  // Only the folders this store made, and only while empty.
  for (auto it = made_folders_.rbegin(); it != made_folders_.rend(); ++it) ::rmdir(it->c_str());
  made_folders_.clear();
  return true;
}

// keys_ is walked in folded-name order, so the file is always written sorted by key, whatever
// order the changes came in.
RegistryError RegistryStore::save() {
  if (damaged_) return RegistryError::damaged;
  std::string text(kHeader);
  text += '\n';
  for (const auto& [folded, key] : keys_) {
    text += escape(key.name) + '\t' + escape(key.class_name) + '\t';
    if (key.default_value) text += '=' + escape(*key.default_value);
    text += '\n';
  }
  return replace_file_atomic(path_, text) == FileError::none ? RegistryError::none
                                                             : RegistryError::unwritable;
}

bool RegistryStore::exists(std::string_view key) const { return keys_.count(fold(key)) > 0; }

// Missing parents are created first by recursion, with an empty class, and an existing key keeps
// its class. The stored name keeps the caller's case without trailing backslashes. On an empty
// store, creating "A\B\C" makes "A", "A\B" and "A\B\C".
void RegistryStore::create(std::string_view key, std::string_view class_name) {
  std::string name(key);
  while (!name.empty() && name.back() == '\\') name.pop_back();
  if (name.empty() || exists(name)) return;
  std::string parent = parent_of(name);
  if (!parent.empty()) create(parent);
  keys_[fold(name)] = Key{name, std::string(class_name), std::nullopt};
}

// Subkeys are found by looking up the first folded name at or after "key\" in map order. If that
// name starts with the prefix, the key has children and stays.
bool RegistryStore::remove(std::string_view key) {
  std::string folded = fold(key);
  auto it = keys_.find(folded);
  if (it == keys_.end()) return false;
  std::string below = folded + "\\";
  auto child = keys_.lower_bound(below);
  if (child != keys_.end() && child->first.compare(0, below.size(), below) == 0) return false;
  keys_.erase(it);
  return true;
}

std::optional<std::string> RegistryStore::default_value(std::string_view key) const {
  auto it = keys_.find(fold(key));
  if (it == keys_.end()) return std::nullopt;
  return it->second.default_value;
}

// The key and its parents are created first, so the map lookup that follows always finds an entry.
void RegistryStore::set_default_value(std::string_view key, std::string_view value) {
  create(key);
  keys_[fold(key)].default_value = std::string(value);
}

std::vector<RegistryStore::Key> RegistryStore::keys() const {
  std::vector<Key> out;
  for (const auto& [folded, key] : keys_) out.push_back(key);
  return out;
}

}  // namespace platform
