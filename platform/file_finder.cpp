// Find first / next: the entries of one folder that match a DOS wildcard, sorted by name.
#include "platform/files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files_internal.h"
#include "platform/text.h"

namespace platform {

namespace {

// "*" and "?" over code points; the star backtracks only to its latest position, so the
// time is at most pattern length x name length.
bool match_plain(const std::u32string& p, std::size_t pn, const std::u32string& n) {
  // i and j are the pattern and name positions; star is the latest '*' in the pattern and mark the
  // name position up to which it has absorbed characters.
  std::size_t i = 0, j = 0, star = std::string::npos, mark = 0;
  while (j < n.size()) {
    if (i < pn && p[i] == '*') {
      // Checked first: a '*' in the pattern is always a wildcard, even against a '*'.
      star = i++;
      mark = j;
    } else if (i < pn && (p[i] == '?' || p[i] == n[j])) {
      ++i;
      ++j;
    } else if (star != std::string::npos) {
      // On a mismatch after a star, the star takes one more name character and matching resumes
      // after it: "*b" against "ab" first fails 'b' against 'a', then retries from the 'b'.
      i = star + 1;
      j = ++mark;
    } else {
      return false;
    }
  }
  while (i < pn && p[i] == '*') ++i;
  return i == pn;
}

DirEntry make_entry(const std::string& dir, std::string_view disk_name, const struct stat& st) {
  DirEntry e;
  e.disk_name = std::string(disk_name);
  // A UTF-8 disk name is shown in Windows-1252 with '?' for what it cannot hold; bytes that are
  // not UTF-8 are kept as they are.
  e.name = is_valid_utf8(disk_name) ? utf8_to_code_page(disk_name, CodePage::cp1252, '?')
                                    : std::string(disk_name);
  e.path = join_disk(dir, disk_name);
  bool is_dir = S_ISDIR(st.st_mode);
  e.attributes = is_dir ? attr_directory : attr_archive;
  if (!(st.st_mode & S_IWUSR)) e.attributes |= attr_read_only;
  // Dot files are hidden, but "." (size 1) and ".." are not.
  if (disk_name.size() > 1 && disk_name[0] == '.' && disk_name != "..") e.attributes |= attr_hidden;
  e.size = is_dir ? 0 : static_cast<std::uint64_t>(st.st_size);
  e.time = local_from_time_t(st.st_mtim.tv_sec, static_cast<int>(st.st_mtim.tv_nsec / 1000000));
  e.dos_time = pack_dos_date_time(e.time);
  return e;
}

}  // namespace

bool match_dos_wildcard(std::string_view pattern, std::string_view name) {
  const std::u32string p = utf8_case_key(pattern);
  const std::u32string n = utf8_case_key(name);
  bool name_has_dot = std::find(n.begin(), n.end(), char32_t('.')) != n.end();
  std::size_t pn = p.size();
  if (pn >= 2 && p[pn - 2] == '.' && p[pn - 1] == '*') {
    // "x.*" also takes a name without an extension.
    if (match_plain(p, pn, n)) return true;
    // "readme.*" takes "readme" here by matching the pattern without ".*"; "readme.txt" was
    // already taken above.
    return !name_has_dot && match_plain(p, pn - 2, n);
  }
  // The patterns "." and ".." are left out, so they still match those entries literally.
  if (pn >= 1 && p[pn - 1] == '.' && !(pn == 1 || (pn == 2 && p[0] == '.'))) {
    // "x." means: no extension.
    return !name_has_dot && match_plain(p, pn - 1, n);
  }
  return match_plain(p, pn, n);
}

std::vector<DirEntry> find_files(std::string_view pattern, std::uint32_t attribute_mask,
                                 const DriveTable& drives) {
  std::vector<DirEntry> out;
  std::string p = native_path(pattern, drives);
  std::size_t slash = p.find_last_of('/');
  std::string mask = slash == std::string::npos ? p : p.substr(slash + 1);
  // A pattern ending in "/" names no entries.
  if (mask.empty()) return out;
  std::string dir;
  // The folder part is resolved ignoring case; a slash at 0 means the root.
  if (slash != std::string::npos) dir = slash == 0 ? "/" : resolve_path(p.substr(0, slash));
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return out;
  const std::uint32_t filtered = attr_hidden | attr_system | attr_directory;
  while (dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (!match_dos_wildcard(mask, n)) continue;
    std::string full = join_disk(dir, n);
    struct stat st;
    // stat follows links; the lstat fallback keeps a link to nothing listed as the link itself.
    if (::stat(full.c_str(), &st) != 0 && ::lstat(full.c_str(), &st) != 0) continue;
    DirEntry entry = make_entry(dir, n, st);
    // Hidden, system and directory entries are dropped unless the mask asks for them; other
    // attributes never filter.
    if (entry.attributes & filtered & ~attribute_mask) continue;
    out.push_back(std::move(entry));
  }
  ::closedir(d);
  // readdir gives no set order; sorting by the disk bytes makes find first / next repeatable.
  std::sort(out.begin(), out.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.disk_name < b.disk_name; });
  return out;
}

bool FileFinder::first(std::string_view pattern, std::uint32_t attribute_mask,
                       const DriveTable& drives) {
  entries_ = find_files(pattern, attribute_mask, drives);
  index_ = 0;
  return !entries_.empty();
}

bool FileFinder::next() {
  // Stops advancing at the end, so further calls to next keep returning false.
  if (index_ < entries_.size()) ++index_;
  return index_ < entries_.size();
}

}  // namespace platform
