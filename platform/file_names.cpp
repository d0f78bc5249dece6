// Names: drive prefixes turned into a path on disk, the case-insensitive walk of its components,
// the name helpers in the style of the Windows run-time, and names from Windows-side text.
#include "platform/files.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "platform/files_internal.h"
#include "platform/text.h"

namespace platform {

namespace {

bool entry_exists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

// Whether the folder holds a document of exactly these bytes before the part's extension
// ("\xe4rger.ws" for the part "\xe4rger.fmt", or for the folder of pages "\xe4rger"): the part is
// then an output named after that document, and takes its bytes.
bool document_named_so(const std::string& folder, std::string_view part) {
  const std::string_view stem = part.substr(0, part.rfind('.'));
  if (stem.empty()) return false;
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return false;
  bool found = false;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view entry = e->d_name;
    if (entry.size() > stem.size() && entry.substr(0, stem.size()) == stem &&
        entry[stem.size()] == '.') {
      found = true;
      break;
    }
  }
  ::closedir(d);
  return found;
}

// Each part that is not UTF-8 read as the suite's own Windows-1252 bytes,
// unless the disk holds that part in exactly these bytes, or a document of these bytes that the
// part (not there yet) is an output of: a name the system gave (a folder listing, the current
// folder, a command line) reaches the same entry and names its outputs alike, never a namesake
// in UTF-8.
std::string to_disk_encoding(std::string_view name) {
  std::string s(name);
  if (is_valid_utf8(s)) return s;
  std::string out;
  for (std::size_t pos = 0;;) {
    const std::size_t end = s.find('/', pos);
    const std::string_view part = std::string_view(s).substr(pos, end - pos);
    if (is_valid_utf8(part) || entry_exists(out + std::string(part)) ||
        document_named_so(out, part))
      out += part;
    else
      out += code_page_to_utf8(part, CodePage::cp1252);
    if (end == std::string::npos) return out;
    out += '/';
    pos = end + 1;
  }
}

bool has_drive_letter(std::string_view s) {
  return s.size() >= 2 && s[1] == ':' &&
         ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}

// Last separator; npos when there is none. The name helpers know no drives: a colon is part of
// the name.
std::size_t last_separator(std::string_view path) { return path.rfind('/'); }

}  // namespace

std::string join_disk(const std::string& base, std::string_view c) {
  if (base.empty()) return std::string(c);
  if (base.back() == '/') return base + std::string(c);
  return base + "/" + std::string(c);
}

std::string output_path(std::string_view name, const DriveTable& drives) {
  std::string p = native_path(name, drives);
  if (name.substr(0, disk_name_prefix.size()) == disk_name_prefix) return p;
  // A folder named with a trailing "/" is the last part too.
  const std::size_t end = p.find_last_not_of('/');
  std::size_t slash = end == std::string::npos ? std::string::npos : p.find_last_of('/', end);
  if (slash == std::string::npos) return p;
  std::string dir = slash == 0 ? "/" : resolve_path(p.substr(0, slash));
  return join_disk(dir, std::string_view(p).substr(slash + 1));
}

std::string exact_disk_name(std::string_view disk_path) {
  return std::string(disk_name_prefix) + std::string(disk_path);
}

std::string native_path(std::string_view name, const DriveTable& drives) {
  if (name.substr(0, disk_name_prefix.size()) == disk_name_prefix)
    return std::string(name.substr(disk_name_prefix.size()));
  std::string s(name);
  // "x:" starts a drive only where the table maps that letter: on this disk "x:g.txt" is a file's
  // own name, whether it exists yet or not.
  if (const std::string* root = has_drive_letter(s) ? drives.root(s[0]) : nullptr) {
    const std::string rest = s.substr(2);
    if (rest.empty())
      s = *root;
    else if (is_path_separator(rest[0]) && !root->empty() && is_path_separator(root->back()))
      s = *root + rest.substr(1);
    else if (is_path_separator(rest[0]) || (!root->empty() && is_path_separator(root->back())))
      s = *root + rest;
    else
      s = *root + "/" + rest;
  }
  return to_disk_encoding(s);
}

std::string resolve_path(std::string_view name, const DriveTable& drives) {
  struct stat st;
  bool exists = false;
  return resolve_path_lstat(name, &st, &exists, drives);
}

std::string resolve_path_lstat(std::string_view name, struct stat* st, bool* exists,
                               const DriveTable& drives) {
  std::string p = native_path(name, drives);
  *exists = !p.empty() && ::lstat(p.c_str(), st) == 0;
  if (p.empty() || *exists || name.substr(0, disk_name_prefix.size()) == disk_name_prefix) return p;

  std::string base = p[0] == '/' ? "/" : "";
  // While every component so far was found as written, the last one as written is p, which
  // is known to be missing; and the folder's own lstat serves the lookup in it.
  bool asWritten = true;
  struct stat folder;
  bool folderKnown = false;
  std::size_t pos = 0;
  while (pos < p.size()) {
    std::size_t end = p.find('/', pos);
    if (end == std::string::npos) end = p.size();
    std::string_view c = std::string_view(p).substr(pos, end - pos);
    pos = end + 1;
    if (c.empty()) continue;
    std::string exact = join_disk(base, c);
    const bool missing = asWritten && end == p.size();
    if (c == "." || c == "..") {
      base = std::move(exact);
      folderKnown = false;
      continue;
    }
    struct stat entry;
    if (!missing && ::lstat(exact.c_str(), &entry) == 0) {
      base = std::move(exact);
      folder = entry;
      folderKnown = S_ISDIR(entry.st_mode);
      continue;
    }
    std::string match = find_ignore_case(base, c, folderKnown ? &folder : nullptr);
    if (match.empty()) {
      // The rest does not exist in any case: keep it as written.
      base = std::move(exact);
      if (pos < p.size()) base += p.substr(pos - 1);
      return base;
    }
    base = join_disk(base, match);
    asWritten = folderKnown = false;
  }
  if (p.back() == '/' && (base.empty() || base.back() != '/')) base += '/';
  *exists = ::lstat(base.c_str(), st) == 0;
  return base;
}

bool name_too_long(std::string_view name, const DriveTable& drives) {
  const std::string p = native_path(name, drives);
  if (p.size() >= PATH_MAX) return true;
  for (std::size_t pos = 0; pos <= p.size();) {
    std::size_t end = p.find('/', pos);
    if (end == std::string::npos) end = p.size();
    if (end - pos > NAME_MAX) return true;
    pos = end + 1;
  }
  return false;
}

std::string name_too_long_text() { return std::strerror(ENAMETOOLONG); }

std::string extract_file_name(std::string_view path) {
  std::size_t pos = last_separator(path);
  return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string extract_file_dir(std::string_view path) {
  const std::size_t pos = last_separator(path);
  if (pos == std::string_view::npos) return {};
  // The root keeps its separator.
  return std::string(path.substr(0, pos == 0 ? 1 : pos));
}

std::string extract_file_ext(std::string_view path) {
  std::size_t sep = last_separator(path);
  std::size_t dot = path.find_last_of('.');
  if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) return {};
  return std::string(path.substr(dot));
}

std::string join_path(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  while (!b.empty() && is_path_separator(b[0])) b.remove_prefix(1);
  if (is_path_separator(a.back())) return std::string(a) + std::string(b);
  return std::string(a) + "/" + std::string(b);
}

std::string windows_path(std::string_view text) {
  if (text.substr(0, disk_name_prefix.size()) == disk_name_prefix) return std::string(text);
  std::string name(text);
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

std::string windows_side_name(std::string_view name) {
  if (name.find('\\') == std::string_view::npos ||
      name.substr(0, disk_name_prefix.size()) == disk_name_prefix)
    return std::string(name);
  return exact_disk_name(name);
}

bool same_file_name(std::string_view a, std::string_view b) {
  const std::string x = to_disk_encoding(a), y = to_disk_encoding(b);
  return utf8_equal_ignore_case(x, y);
}

bool same_file_on_disk(std::string_view a, std::string_view b) {
  struct stat first {};
  struct stat second {};
  return ::stat(resolve_path(a).c_str(), &first) == 0 &&
         ::stat(resolve_path(b).c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace platform
