#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/decimal.h"
#include "platform/memory.h"
#include "platform/staged_files.h"
#include "platform/text.h"

namespace platform {

namespace {

// Names that are not UTF-8 are the suite's own Windows-1252 bytes.
std::string to_disk_encoding(std::string_view name) {
  if (is_valid_utf8(name)) return std::string(name);
  return code_page_to_utf8(name, CodePage::cp1252);
}

bool has_drive_prefix(std::string_view s) {
  return s.size() >= 2 && s[1] == ':' &&
         ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}

// Last separator, or the colon of a leading drive prefix; npos when neither.
std::size_t last_separator(std::string_view path) {
  std::size_t pos = path.find_last_of("/\\");
  if (pos != std::string_view::npos) return pos;
  if (has_drive_prefix(path)) return 1;
  return std::string_view::npos;
}

std::string join_disk(const std::string& base, std::string_view c) {
  if (base.empty()) return std::string(c);
  if (base.back() == '/') return base + std::string(c);
  return base + "/" + std::string(c);
}

// The number of this process. getpid is a system call each time, and the number only changes
// in a child of fork, which clears it.
std::atomic<pid_t> g_process_id{0};

void forget_process_id() { g_process_id.store(0, std::memory_order_relaxed); }

pid_t process_id() {
  static const bool cleared_in_child = ::pthread_atfork(nullptr, nullptr, forget_process_id) == 0;
  pid_t id = g_process_id.load(std::memory_order_relaxed);
  if (id == 0 || !cleared_in_child) {
    id = ::getpid();
    g_process_id.store(id, std::memory_order_relaxed);
  }
  return id;
}

bool lstat_ok(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// ---- The folder cache ------------------------------------------------------------------
//
// A name missing in its exact case is looked up in a listing of its folder. Listings are kept,
// so that a run creating hundreds of files in one folder lists it once, under one rule:
//
//   A listing is used only while the kernel reports to this process every change of the
//   folder's entries (an inotify watch set before the folder was read) and the folder's path
//   still leads to the folder that was listed (the same device and inode). Each change, made
//   by this process or by another program, arrives as an event naming the entry, and every
//   event that has arrived is applied before a listing is used; an event that cannot be
//   applied (the folder itself removed, the queue of events overflowed) drops the listing.
//
// Modification times play no part: they advance in coarse ticks, so two changes within one
// tick look like one. Where no watch can be set (no inotify, a network file system whose other
// clients the kernel does not hear) nothing is kept and each lookup reads the folder. At most
// max_cached_folders listings are kept, the least recently used going first, and none of more
// than kMaxListedNames names.
constexpr std::size_t kMaxListedNames = 100000;
constexpr std::uint32_t kWatchedChanges =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR;

// File systems whose folders other machines change unseen by the kernel here.
bool changes_unheard(std::uint32_t type) {
  switch (type) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x65735546:  // FUSE (and virtiofs)
    case 0x01021997:  // 9P
    case 0x73757245:  // Coda
    case 0x5346414F:  // AFS
    case 0x00C36400:  // Ceph
      return true;
    default:
      return false;
  }
}

struct FolderListing {
  dev_t device = 0;
  ino_t inode = 0;
  int watch = -1;
  std::uint64_t last_used = 0;
  std::size_t count = 0;  // names listed
  // Case key -> the spellings on disk in byte order; the first is the one a lookup gives.
  std::unordered_map<std::u32string, std::vector<std::string>> names;
};

void add_listed_name(FolderListing& f, std::string_view name) {
  std::vector<std::string>& spellings = f.names[utf8_case_key(name)];
  auto at = std::lower_bound(spellings.begin(), spellings.end(), name);
  if (at != spellings.end() && *at == name) return;
  spellings.insert(at, std::string(name));
  ++f.count;
}

void remove_listed_name(FolderListing& f, std::string_view name) {
  auto it = f.names.find(utf8_case_key(name));
  if (it == f.names.end()) return;
  std::vector<std::string>& spellings = it->second;
  auto at = std::lower_bound(spellings.begin(), spellings.end(), name);
  if (at == spellings.end() || *at != name) return;
  spellings.erase(at);
  --f.count;
  if (spellings.empty()) f.names.erase(it);
}

// The entry of an open folder whose name equals key case-insensitively, read without keeping
// a listing; the first in byte order when several do.
std::string search_folder(DIR* d, const std::u32string& key) {
  std::string found;
  while (dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if ((found.empty() || name < found) && utf8_case_key(name) == key) found = name;
  }
  return found;
}

class FolderCache {
 public:
  // The entry of the folder at path (whose stat is st) whose name equals c case-insensitively;
  // the first in byte order when several do. Empty when none.
  std::string find(const std::string& path, const struct stat& st, std::string_view c) {
    const std::u32string key = utf8_case_key(c);
    std::lock_guard<std::mutex> guard(lock_);
    take_events();
    FolderListing* f = listing_of(st);
    if (!f) {
      DIR* d = ::opendir(path.c_str());
      if (!d) return {};
      f = list(path, st, d);
      std::string found;
      if (!f) found = search_folder(d, key);
      ::closedir(d);
      if (!f) return found;
    }
    f->last_used = ++clock_;
    auto it = f->names.find(key);
    return it == f->names.end() ? std::string() : it->second.front();
  }

  // The entries of the folder at path (whose stat is st) whose names begin with prefix, from
  // its listing (made now when there is none); nullopt where no listing can be kept.
  std::optional<std::vector<std::string>> names_beginning(const std::string& path,
                                                          const struct stat& st,
                                                          std::string_view prefix) {
    std::lock_guard<std::mutex> guard(lock_);
    take_events();
    FolderListing* f = listing_of(st);
    if (!f) {
      DIR* d = ::opendir(path.c_str());
      if (!d) return std::nullopt;
      f = list(path, st, d);
      ::closedir(d);
      if (!f) return std::nullopt;
    }
    f->last_used = ++clock_;
    std::vector<std::string> found;
    for (const auto& entry : f->names)
      for (const std::string& name : entry.second)
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0)
          found.push_back(name);
    return found;
  }

  std::size_t size() {
    std::lock_guard<std::mutex> guard(lock_);
    take_events();
    return listings_.size();
  }

 private:
  // The watch instance of this process, opened on first use; -1 when there is none.
  int events() {
    if (owner_ != process_id()) {
      // A child of fork shares the parent's instance: reading it would take the parent's
      // events, removing watches would end them. The child starts one of its own.
      if (events_ >= 0) ::close(events_);
      listings_.clear();
      owner_ = process_id();
      events_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    }
    return events_;
  }

  FolderListing* listing_of(const struct stat& st) {
    for (FolderListing& f : listings_)
      if (f.device == st.st_dev && f.inode == st.st_ino) return &f;
    return nullptr;
  }

  void drop(FolderListing& f) {
    ::inotify_rm_watch(events_, f.watch);
    if (&f != &listings_.back()) f = std::move(listings_.back());
    listings_.pop_back();
  }

  void drop_all() {
    while (!listings_.empty()) drop(listings_.back());
  }

  // Applies the events that have arrived.
  void take_events() {
    const int fd = events();
    if (fd < 0) return;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN) drop_all();  // events may be lost: trust none
      if (n <= 0) return;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        apply(*e);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
      // A read leaves out only what does not fit: with room for the largest event left, the
      // queue was empty, and a second read would only say so.
      if (static_cast<std::size_t>(n) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer)
        return;
    }
  }

  void apply(const inotify_event& e) {
    if (e.mask & IN_Q_OVERFLOW) {
      drop_all();
      return;
    }
    auto f = std::find_if(listings_.begin(), listings_.end(),
                          [&](const FolderListing& l) { return l.watch == e.wd; });
    if (f == listings_.end()) return;  // a folder dropped before the event was read
    if (e.mask & (IN_DELETE_SELF | IN_IGNORED | IN_UNMOUNT)) {
      drop(*f);
    } else if (e.len == 0) {
      return;
    } else if (e.mask & (IN_CREATE | IN_MOVED_TO)) {
      add_listed_name(*f, e.name);
      if (f->count > kMaxListedNames) drop(*f);
    } else if (e.mask & (IN_DELETE | IN_MOVED_FROM)) {
      remove_listed_name(*f, e.name);
    }
  }

  // Watches and reads the open folder d (path with stat st) into a new listing; nullptr, with
  // d left to be read once more, when it is not to be kept.
  FolderListing* list(const std::string& path, const struct stat& st, DIR* d) {
    const int fd = events();
    if (fd < 0) return nullptr;
    struct statfs where;
    struct stat opened;
    if (::fstatfs(::dirfd(d), &where) != 0) return nullptr;
    if (changes_unheard(static_cast<std::uint32_t>(where.f_type))) return nullptr;
    const int watch = ::inotify_add_watch(fd, path.c_str(), kWatchedChanges);
    if (watch < 0) return nullptr;
    // The watch must be on the folder that is read, and in place before the reading.
    if (::fstat(::dirfd(d), &opened) != 0 || opened.st_dev != st.st_dev ||
        opened.st_ino != st.st_ino) {
      ::inotify_rm_watch(fd, watch);
      return nullptr;
    }
    FolderListing f;
    f.device = st.st_dev;
    f.inode = st.st_ino;
    f.watch = watch;
    while (dirent* e = ::readdir(d)) {
      add_listed_name(f, e->d_name);
      if (f.count > kMaxListedNames) {
        ::inotify_rm_watch(fd, watch);
        ::rewinddir(d);
        return nullptr;
      }
    }
    if (listings_.size() >= max_cached_folders) {
      drop(*std::min_element(listings_.begin(), listings_.end(),
                             [](const FolderListing& a, const FolderListing& b) {
                               return a.last_used < b.last_used;
                             }));
    }
    listings_.push_back(std::move(f));
    return &listings_.back();
  }

  std::mutex lock_;
  pid_t owner_ = 0;
  int events_ = -1;
  std::uint64_t clock_ = 0;
  std::vector<FolderListing> listings_;
};

FolderCache& folder_cache() {
  static FolderCache cache;
  return cache;
}

// `known` is the folder's stat where the caller has it already (a folder, not a link to one).
std::string find_ignore_case(const std::string& dir, std::string_view c,
                             const struct stat* known = nullptr) {
  const std::string path = dir.empty() ? "." : dir;
  struct stat st;
  if (known) {
    st = *known;
  } else if (::stat(path.c_str(), &st) != 0) {
    return {};
  }
  return folder_cache().find(path, st, c);
}

// The directory part resolved, the last component kept as written: for names that are
// about to be created or renamed to.
std::string resolve_parent(std::string_view name, const DriveTable& drives) {
  std::string p = native_path(name, drives);
  if (name.substr(0, disk_name_prefix.size()) == disk_name_prefix) return p;
  std::size_t slash = p.find_last_of('/');
  if (slash == std::string::npos) return p;
  std::string dir = slash == 0 ? "/" : resolve_path(p.substr(0, slash));
  return join_disk(dir, std::string_view(p).substr(slash + 1));
}

// A file time as the system keeps it; none for a local time that never was.
std::optional<struct timespec> file_time_from_local(const LocalDateTime& t) {
  const std::optional<std::time_t> seconds = time_t_from_local(t);
  if (!seconds) return std::nullopt;
  return timespec{*seconds, static_cast<long>(t.millisecond) * 1000000L};
}

}  // namespace

FileError error_from_errno(int e, bool writing) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
      return FileError::missing;
    case ENOSPC:
      return FileError::disk_full;
    case EDQUOT:
      return FileError::quota_full;
    case EISDIR:
      return FileError::is_directory;
    case EACCES:
    case EPERM:
    case EROFS:
      return writing ? FileError::unwritable : FileError::unreadable;
    default:
      return writing ? FileError::unwritable : FileError::io_error;
  }
}

namespace {

// "*" and "?" over code points; the star backtracks only to its latest position, so the
// time is at most pattern length x name length.
bool match_plain(const std::u32string& p, std::size_t pn, const std::u32string& n) {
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
  e.name = is_valid_utf8(disk_name) ? utf8_to_code_page(disk_name, CodePage::cp1252, '?')
                                    : std::string(disk_name);
  e.path = join_disk(dir, disk_name);
  bool is_dir = S_ISDIR(st.st_mode);
  e.attributes = is_dir ? attr_directory : attr_archive;
  if (!(st.st_mode & S_IWUSR)) e.attributes |= attr_read_only;
  if (disk_name.size() > 1 && disk_name[0] == '.' && disk_name != "..") e.attributes |= attr_hidden;
  e.size = is_dir ? 0 : static_cast<std::uint64_t>(st.st_size);
  e.time = local_from_time_t(st.st_mtim.tv_sec, static_cast<int>(st.st_mtim.tv_nsec / 1000000));
  e.dos_time = pack_dos_date_time(e.time);
  return e;
}

}  // namespace

// ---- Drives ---------------------------------------------------------------------------

bool DriveTable::map(char letter, std::string root) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
  if (letter < 'A' || letter > 'Z') return false;
  roots_[letter - 'A'] = std::move(root);
  return true;
}

const std::string* DriveTable::root(char letter) const {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
  if (letter < 'A' || letter > 'Z') return nullptr;
  const std::string& r = roots_[letter - 'A'];
  return r.empty() ? nullptr : &r;
}

const DriveTable& no_drives() {
  static const DriveTable empty;
  return empty;
}

DriveTable parse_drive_table(std::string_view drives_text) {
  DriveTable table;
  auto trim = [](std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    return v;
  };
  while (!drives_text.empty()) {
    std::size_t semi = drives_text.find(';');
    std::string_view item = trim(drives_text.substr(0, semi));
    drives_text =
        semi == std::string_view::npos ? std::string_view() : drives_text.substr(semi + 1);
    std::size_t eq = item.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view letter = trim(item.substr(0, eq));
    std::string_view root = trim(item.substr(eq + 1));
    if (letter.size() == 1 && !root.empty()) table.map(letter[0], std::string(root));
  }
  return table;
}

// ---- Names ----------------------------------------------------------------------------

std::string exact_disk_name(std::string_view disk_path) {
  return std::string(disk_name_prefix) + std::string(disk_path);
}

std::string native_path(std::string_view name, const DriveTable& drives) {
  if (name.substr(0, disk_name_prefix.size()) == disk_name_prefix)
    return std::string(name.substr(disk_name_prefix.size()));
  std::string s = to_disk_encoding(name);
  if (has_drive_prefix(s)) {
    std::string rest = s.substr(2);
    if (const std::string* root = drives.root(s[0])) {
      if (rest.empty())
        s = *root;
      else if (is_path_separator(rest[0]) && !root->empty() && is_path_separator(root->back()))
        s = *root + rest.substr(1);
      else if (is_path_separator(rest[0]) || (!root->empty() && is_path_separator(root->back())))
        s = *root + rest;
      else
        s = *root + "/" + rest;
    } else {
      s = rest.empty() ? "." : rest;
    }
  }
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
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

std::size_t cached_folder_count() { return folder_cache().size(); }

std::string extract_file_name(std::string_view path) {
  std::size_t pos = last_separator(path);
  return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string extract_file_path(std::string_view path) {
  std::size_t pos = last_separator(path);
  return pos == std::string_view::npos ? std::string() : std::string(path.substr(0, pos + 1));
}

std::string extract_file_dir(std::string_view path) {
  std::string dir = extract_file_path(path);
  if (dir.empty() || !is_path_separator(dir.back())) return dir;
  std::string_view without(dir.data(), dir.size() - 1);
  // A root keeps its separator: "/" and "C:\".
  if (without.empty() || (without.size() == 2 && has_drive_prefix(without))) return dir;
  return std::string(without);
}

std::string extract_file_ext(std::string_view path) {
  std::size_t sep = last_separator(path);
  std::size_t dot = path.find_last_of('.');
  if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) return {};
  return std::string(path.substr(dot));
}

std::string change_file_ext(std::string_view path, std::string_view ext) {
  std::string old = extract_file_ext(path);
  std::string out(path.substr(0, path.size() - old.size()));
  if (!ext.empty()) {
    if (ext[0] != '.') out += '.';
    out += ext;
  }
  return out;
}

std::string join_path(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  while (!b.empty() && is_path_separator(b[0])) b.remove_prefix(1);
  if (is_path_separator(a.back())) return std::string(a) + std::string(b);
  bool backslash = a.find('\\') != std::string_view::npos && a.find('/') == std::string_view::npos;
  return std::string(a) + (backslash ? '\\' : '/') + std::string(b);
}

bool same_file_name(std::string_view a, std::string_view b) {
  std::string x = to_disk_encoding(a), y = to_disk_encoding(b);
  std::replace(x.begin(), x.end(), '\\', '/');
  std::replace(y.begin(), y.end(), '\\', '/');
  return utf8_equal_ignore_case(x, y);
}

bool same_file_on_disk(std::string_view a, std::string_view b) {
  struct stat first {};
  struct stat second {};
  return ::stat(resolve_path(a).c_str(), &first) == 0 &&
         ::stat(resolve_path(b).c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

const char* file_error_text(FileError error) {
  switch (error) {
    case FileError::none:
      return "no error";
    case FileError::missing:
      return "file not found";
    case FileError::is_directory:
      return "is a directory";
    case FileError::unreadable:
      return "file cannot be read";
    case FileError::unwritable:
      return "file cannot be written";
    case FileError::io_error:
      return "read or write error";
    case FileError::not_a_file:
      return "not a file";
    case FileError::busy:
      return "being written by another process";
    case FileError::disk_full:
      return "the disk is full";
    case FileError::quota_full:
      return "the quota is full";
  }
  return "unknown error";
}

FileError write_error_from_errno(int e) {
  if (e == ENOSPC) return FileError::disk_full;
  if (e == EDQUOT) return FileError::quota_full;
  return FileError::io_error;
}

std::string write_errno_text(int e) {
  const FileError error = write_error_from_errno(e);
  return is_full_disk(error) ? file_error_text(error) : std::strerror(e);
}

// ---- Files ----------------------------------------------------------------------------

namespace {

// A name resolved with its lstat, so that reading it asks the disk nothing twice.
struct Named {
  std::string path;
  struct stat st {};
  bool exists = false;
  // What the lstat found, for open_regular_input; nullptr where it found nothing.
  const struct stat* found() const { return exists ? &st : nullptr; }
};

Named resolve_named(std::string_view name, const DriveTable& drives) {
  Named n;
  n.path = resolve_path_lstat(name, &n.st, &n.exists, drives);
  return n;
}

// open_input_descriptor's rule, with the opened file's status in *opened. A descriptor only read
// whole with read(2), or only closed again, may stay non-blocking (blocking false): a regular
// file's reads never wait either way. `found`, when given, is what the name's lstat found.
int open_regular_input(const std::string& disk_path, FileError& error, struct stat& opened,
                       bool blocking, const struct stat* found = nullptr) {
  error = FileError::none;
  struct stat named;
  // Opening a device at all may act on it (a tape, a terminal): its kind is asked first, unless
  // the name's lstat told it already (anything but a link is what the name opens).
  if (found && !S_ISLNK(found->st_mode)) {
    if (!S_ISREG(found->st_mode)) {
      error = S_ISDIR(found->st_mode) ? FileError::is_directory : FileError::not_a_file;
      return -1;
    }
  } else if (::stat(disk_path.c_str(), &named) == 0) {
    if (!S_ISREG(named.st_mode)) {
      error = S_ISDIR(named.st_mode) ? FileError::is_directory : FileError::not_a_file;
      return -1;
    }
  } else if (errno == ENOENT || errno == ENOTDIR) {
    error = FileError::missing;  // nothing there to open (errno says so as the open would)
    return -1;
  }
  const int fd = ::open(disk_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    struct stat st;  // a folder that cannot be opened is still told as a folder
    error = ::stat(disk_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? FileError::is_directory
                                                                       : error_from_errno(e, false);
    errno = e;  // the open's own reason, for callers that print the system's words
    return -1;
  }
  const bool known = ::fstat(fd, &opened) == 0;
  if (!known || !S_ISREG(opened.st_mode)) {
    error = !known                    ? FileError::io_error
            : S_ISDIR(opened.st_mode) ? FileError::is_directory
                                      : FileError::not_a_file;
    ::close(fd);
    return -1;
  }
  // Blocking again keeps stdio's reads plain.
  if (blocking) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

bool file_exists(std::string_view name, const DriveTable& drives) {
  return input_file_error(name, drives) == FileError::none;
}

FileError input_file_error(std::string_view name, const DriveTable& drives) {
  FileError error = FileError::none;
  struct stat opened;
  const Named named = resolve_named(name, drives);
  const int fd = open_regular_input(named.path, error, opened, false, named.found());
  if (fd >= 0) ::close(fd);
  return error;
}

bool directory_exists(std::string_view name, const DriveTable& drives) {
  std::string p = resolve_path(name, drives);
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::uint64_t> file_size(std::string_view name, const DriveTable& drives) {
  std::string p = resolve_path(name, drives);
  struct stat st;
  if (::stat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

namespace {

// Reads the file at `path` to its end into storage that room(capacity, kept) gives: at least
// `capacity` bytes, of which it keeps the first `kept` (lowering `kept` to what it did keep), or
// nullptr to refuse, which ends the reading with `refused`. Bytes not kept are read again.
template <typename Room>
ReadIntoResult read_whole_into(const std::string& path, Room&& room, struct stat* opened = nullptr,
                               const struct stat* found = nullptr) {
  ReadIntoResult r;
  // Closed however the reading ends, as room() may throw when it cannot give the memory.
  struct Descriptor {
    int fd;
    ~Descriptor() {
      if (fd >= 0) ::close(fd);
    }
  };
  struct stat st;
  const Descriptor file{open_regular_input(path, r.error, st, false, found)};
  if (file.fd < 0) return r;
  if (opened) *opened = st;
  // Read to the end rather than trusting the size: one more byte than the size, so that a file
  // that grew meanwhile shows it.
  std::size_t capacity = static_cast<std::size_t>(st.st_size) + 1;
  std::size_t used = 0;
  std::uint8_t* out = room(capacity, used);
  while (out != nullptr) {
    if (used == capacity) {
      capacity *= 2;
      const std::size_t had = used;
      out = room(capacity, used);
      if (used != had && ::lseek(file.fd, static_cast<off_t>(used), SEEK_SET) < 0) {
        r.error = FileError::io_error;
        break;
      }
      continue;
    }
    const ssize_t n = ::read(file.fd, out + used, capacity - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      r.error = errno == EISDIR ? FileError::is_directory : FileError::io_error;
      break;
    }
    if (n == 0) {
      r.size = used;
      break;
    }
    used += static_cast<std::size_t>(n);
  }
  r.refused = out == nullptr;
  return r;
}

// Reads a whole file into `out` (a byte vector or a string), straight into its storage; empty
// when the reading failed.
template <typename Buffer>
FileError read_whole_file(const std::string& path, Buffer& out, struct stat* opened = nullptr,
                          const struct stat* found = nullptr) {
  out.clear();
  const ReadIntoResult r = read_whole_into(
      path,
      [&](std::size_t capacity, std::size_t&) {
        if (out.empty()) {  // the first room: a large one is filled at once
          out.reserve(capacity);
          advise_huge_pages(out.data(), capacity);
        }
        out.resize(capacity);  // keeps what was read
        return reinterpret_cast<std::uint8_t*>(out.data());
      },
      opened, found);
  out.resize(r.error == FileError::none ? r.size : 0);
  return r.error;
}

}  // namespace

ReadResult read_file(std::string_view name, const DriveTable& drives) {
  ReadResult r;
  const Named named = resolve_named(name, drives);
  r.path = named.path;
  r.error = read_whole_file(r.path, r.bytes, nullptr, named.found());
  return r;
}

ReadIntoResult read_file_into(std::string_view name,
                              const std::function<std::uint8_t*(std::size_t)>& room,
                              const DriveTable& drives) {
  // The caller's room keeps nothing: a file that outgrows it is read again from its start.
  const Named named = resolve_named(name, drives);
  return read_whole_into(
      named.path,
      [&](std::size_t capacity, std::size_t& kept) {
        kept = 0;
        return room(capacity);
      },
      nullptr, named.found());
}

ReadTextResult read_text_file(std::string_view name, const DriveTable& drives) {
  ReadTextResult r;
  const Named named = resolve_named(name, drives);
  r.path = named.path;
  r.error = read_whole_file(r.path, r.text, nullptr, named.found());
  return r;
}

int open_input_descriptor(const std::string& disk_path, FileError& error) {
  struct stat opened;
  return open_regular_input(disk_path, error, opened, true);
}

FilePtr open_file(std::string_view name, const char* mode, FileError* error,
                  const DriveTable& drives) {
  bool writing = std::strpbrk(mode, "wa+") != nullptr;
  std::string p = resolve_path(name, drives);
  if (!writing) {
    FileError e = FileError::none;
    const int fd = open_input_descriptor(p, e);
    FilePtr f(fd < 0 ? nullptr : ::fdopen(fd, "rb"));
    if (fd >= 0 && !f) {
      ::close(fd);
      e = FileError::unreadable;
    }
    if (error) *error = e;
    return f;
  }
  FilePtr f(std::fopen(p.c_str(), mode));
  FileError e = FileError::none;
  if (!f) {
    e = error_from_errno(errno, writing);
  } else {
    struct stat st;
    // fopen of a folder for reading succeeds on Linux; Windows refuses it.
    if (::fstat(fileno(f.get()), &st) == 0 && S_ISDIR(st.st_mode)) {
      f.reset();
      e = FileError::is_directory;
    }
  }
  if (error) *error = e;
  return f;
}

FileError write_file(std::string_view name, std::string_view bytes, const DriveTable& drives) {
  FileError e;
  FilePtr f = open_file(name, "wb", &e, drives);
  if (!f) return e;
  // Unbuffered, so that errno still names the cause when a write fails.
  const int fd = ::dup(fileno(f.get()));
  f.reset();
  if (fd < 0) return write_error_from_errno(errno);
  return write_all_and_close(fd, bytes);
}

namespace {

// Creates a file beside the one at dir/base under a name no other writer uses: this process's
// number and a count, tried again while another file holds it. Returns the descriptor and sets
// tmp, or -1 with errno set.
int create_temporary(const std::string& dir, const std::string& base, mode_t mode,
                     std::string& tmp) {
  static std::atomic<unsigned> count{0};
  const std::string stem = join_disk(dir, "." + base + ".tmp" + std::to_string(process_id()) + "_");
  for (int attempt = 0; attempt < 100; ++attempt) {
    tmp = stem + std::to_string(count.fetch_add(1, std::memory_order_relaxed));
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The writer of a temporary file ".BASE.tmpPID_N" (of any base when base is empty); 0 when
// the name is none.
long TemporaryWriter(std::string_view name, std::string_view base) {
  if (name.size() < 2 || name[0] != '.') return 0;
  std::size_t at = name.rfind(".tmp");
  if (at == std::string_view::npos || at < 2) return 0;
  if (!base.empty() && name.substr(1, at - 1) != base) return 0;
  const std::string_view rest = name.substr(at + 4);
  const DecimalNumber pid = read_digits(rest);
  if (pid.length == 0 || pid.length >= rest.size() || rest[pid.length] != '_') return 0;
  const std::string_view number = rest.substr(pid.length + 1);
  if (number.empty() || read_digits(number).length != number.size()) return 0;
  return pid.value > 0 ? static_cast<long>(pid.value) : 0;
}

// Whether name is a temporary of base left by a writer that is gone.
bool stale_temporary(std::string_view name, std::string_view base) {
  const long pid = TemporaryWriter(name, base);
  return pid > 0 && writer_process_gone(pid);
}

// The temporary files ".BASE.tmpPID_N" in dir that writers of base who are gone left behind.
// The folder's kept listing serves where there is one: a run replacing many files in one
// folder reads it once.
void remove_stale_temporaries(const std::string& dir, const std::string& base) {
  const std::string prefix = "." + base + ".tmp";
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0) {
    if (auto names = folder_cache().names_beginning(dir, st, prefix)) {
      for (const std::string& name : *names)
        if (stale_temporary(name, base)) ::unlink(join_disk(dir, name).c_str());
      return;
    }
  }
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  while (const dirent* e = ::readdir(d))
    if (stale_temporary(e->d_name, base)) ::unlinkat(::dirfd(d), e->d_name, 0);
  ::closedir(d);
}

// The program file of a process, without the mark of one replaced since it started.
std::string program_file_of(const std::string& proc_entry) {
  char path[PATH_MAX];
  const ssize_t n = ::readlink(proc_entry.c_str(), path, sizeof path);
  if (n <= 0) return {};
  std::string p(path, static_cast<std::size_t>(n));
  constexpr std::string_view deleted = " (deleted)";
  if (p.size() > deleted.size() &&
      p.compare(p.size() - deleted.size(), deleted.size(), deleted) == 0)
    p.resize(p.size() - deleted.size());
  return p;
}

}  // namespace

bool is_replace_temporary(std::string_view name) { return TemporaryWriter(name, {}) > 0; }

void remove_ended_temporaries(std::string_view dir) {
  const std::string disk = resolve_path(dir);
  DIR* d = ::opendir(disk.c_str());
  if (!d) return;
  while (const dirent* e = ::readdir(d)) {
    const long pid = TemporaryWriter(e->d_name, {});
    // Another program may be writing it still (a copy into a mirror): only a number that is
    // no process's now marks it as left behind.
    if (pid > 0 && pid != process_id() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
      ::unlinkat(::dirfd(d), e->d_name, 0);
  }
  ::closedir(d);
}

bool writer_process_gone(long pid) {
  if (pid <= 0 || pid == process_id()) return false;
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return true;
  // Alive under that number: only a process of this same program can be the writer.
  const std::string theirs = program_file_of("/proc/" + std::to_string(pid) + "/exe");
  if (theirs.empty()) return errno == ENOENT;  // a process of another user is not judged
  const std::string mine = program_file_of("/proc/self/exe");
  return !mine.empty() && mine != theirs;
}

FileError replace_file_atomic(std::string_view name, std::string_view bytes,
                              const DriveTable& drives, ReplaceOptions options) {
  return replace_file_atomic(
      name,
      [bytes](std::FILE* f) {
        return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
      },
      drives, options);
}

FileError replace_file_atomic(std::string_view name, const std::function<bool(std::FILE*)>& writer,
                              const DriveTable& drives, ReplaceOptions options) {
  ReplacingFile file;
  if (const FileError e = file.open(name, drives, options); e != FileError::none) return e;
  if (!writer(file.stream())) {  // the temporary file goes with `file`
    const FileError e = file.write_error();
    return e == FileError::none ? FileError::io_error : e;
  }
  return file.commit();
}

// The stream of a ReplacingFile writes through here, so that the first failed write's errno is
// kept: stdio itself keeps only that some write failed, and the call that noticed may be long
// past when commit() asks.
struct ReplacingFile::Sink {
  int fd = -1;
  int error = 0;

  void note(int e) {
    if (error == 0) error = e != 0 ? e : EIO;
  }
  static ssize_t write(void* cookie, const char* data, std::size_t size) {
    auto* sink = static_cast<Sink*>(cookie);
    if (write_all_bytes(sink->fd, std::string_view(data, size))) return static_cast<ssize_t>(size);
    sink->note(errno);
    return 0;  // stdio's sign of a failed write
  }
  static int seek(void* cookie, off64_t* offset, int whence) {
    const off64_t at = ::lseek64(static_cast<Sink*>(cookie)->fd, *offset, whence);
    if (at < 0) return -1;
    *offset = at;
    return 0;
  }
  static int close(void* cookie) {
    auto* sink = static_cast<Sink*>(cookie);
    const int fd = std::exchange(sink->fd, -1);
    if (fd < 0 || ::close(fd) == 0) return 0;
    sink->note(errno);
    return -1;
  }
};

ReplacingFile::ReplacingFile() = default;
ReplacingFile::~ReplacingFile() { abandon(); }

FileError ReplacingFile::write_error() const {
  return sink_ && sink_->error != 0 ? write_error_from_errno(sink_->error) : FileError::none;
}

FileError ReplacingFile::open(std::string_view name, const DriveTable& drives,
                              ReplaceOptions options) {
  abandon();
  std::string p = resolve_path(name, drives);
  struct stat st;
  bool exists = ::lstat(p.c_str(), &st) == 0;
  if (exists && S_ISLNK(st.st_mode) && options.replace_link) {
    exists = false;  // the new file takes the link's place with a new file's mode
  } else if (exists && S_ISLNK(st.st_mode)) {
    // Replace the file the link points to, not the link.
    char real[PATH_MAX];
    if (::realpath(p.c_str(), real)) p = real;
    exists = ::stat(p.c_str(), &st) == 0;
  }
  if (exists && S_ISDIR(st.st_mode)) return FileError::is_directory;
  // A pipe or device under the name (or a link to one) is not replaced by a file.
  if (exists && !S_ISREG(st.st_mode)) return FileError::not_a_file;
  // A file the user may not write stays as it is, though the folder would take its successor.
  if (exists && ::faccessat(AT_FDCWD, p.c_str(), W_OK, AT_EACCESS) != 0)
    return FileError::unwritable;

  std::size_t slash = p.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
  std::string base = slash == std::string::npos ? p : p.substr(slash + 1);
  std::string tmp;
  // A new file is made with 0644 for the system to take the umask off; a replaced one gets
  // its old bits, which the umask must not touch.
  int fd = create_temporary(dir, base, exists || options.private_file ? 0600 : 0644, tmp);
  if (fd < 0) return error_from_errno(errno, true);
  if (exists && !options.private_file) ::fchmod(fd, st.st_mode & 07777);

  auto sink = std::make_unique<Sink>();
  sink->fd = fd;
  std::FILE* f =
      ::fopencookie(sink.get(), "wb", {nullptr, &Sink::write, &Sink::seek, &Sink::close});
  if (!f) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return FileError::unwritable;
  }
  sink_ = std::move(sink);
  remove_stale_temporaries(dir, base);
  file_ = f;
  target_ = std::move(p);
  folder_ = std::move(dir);
  temporary_ = std::move(tmp);
  options_ = options;
  return FileError::none;
}

void ReplacingFile::set_time_on_commit(const LocalDateTime& t) {
  // A local time that never was: the file keeps the time of its writing.
  if (const auto at = file_time_from_local(t)) set_times_on_commit(*at, *at);
}

void ReplacingFile::abandon() {
  times_.reset();
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
  ::unlink(temporary_.c_str());
}

FileError ReplacingFile::commit() {
  if (!file_) return FileError::io_error;
  std::FILE* f = file_;
  file_ = nullptr;
  bool ok = std::fflush(f) == 0 && !std::ferror(f);
  if (ok && options_.flush && ::fsync(sink_->fd) != 0) {
    sink_->note(errno);  // a file system may find out only now that the room ran out
    ok = false;
  }
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) {
    ::unlink(temporary_.c_str());
    const FileError e = write_error();
    return e == FileError::none ? FileError::io_error : e;
  }
  // The times go on before the name: a kill after the rename leaves no copy dated today.
  if (const auto times = std::exchange(times_, std::nullopt);
      times && ::utimensat(AT_FDCWD, temporary_.c_str(), times->data(), 0) != 0) {
    const int e = errno;
    ::unlink(temporary_.c_str());
    return error_from_errno(e, true);
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    // The temporary file was made, so the folder takes files: the replacement failed
    // part-way, unless the name has become a folder meanwhile.
    const FileError e = errno == EISDIR ? FileError::is_directory : FileError::io_error;
    ::unlink(temporary_.c_str());
    return e;
  }
  if (!options_.flush) return FileError::none;
  // Make the rename itself durable.
  int dfd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return FileError::none;
}

std::string disk_folder_of(const std::string& p) {
  const std::size_t slash = p.find_last_of('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
}

bool write_all_bytes(int fd, std::string_view bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

FileError write_all_and_close(int fd, std::string_view bytes) {
  int e = write_all_bytes(fd, bytes) ? 0 : errno;
  if (::close(fd) != 0 && e == 0) e = errno;
  return e == 0 ? FileError::none : write_error_from_errno(e);
}

namespace {

// Where nothing stands under `path`, makes the file there whole at once: written unnamed in its
// folder, given its times, then named. No reader and no kill ever finds it part-written, and no
// temporary name is made, renamed or left behind. False when the file system cannot make an
// unnamed file or the name was taken meanwhile: the caller then replaces as usual.
bool make_new_file_whole(const std::string& path, std::string_view bytes,
                         const struct timespec times[2], FileError& error) {
  const int fd = ::open(disk_folder_of(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return false;
    error = error_from_errno(errno, true);
    return true;
  }
  if (!write_all_bytes(fd, bytes)) {
    error = write_error_from_errno(errno);
    ::close(fd);
    return true;
  }
  if (::futimens(fd, times) != 0) {
    error = error_from_errno(errno, true);
    ::close(fd);
    return true;
  }
  // Named through /proc, which any user may; without /proc by the descriptor itself, which
  // older systems allow only the superuser.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  int linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
  if (linked != 0 && errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0)
    linked = ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
  const int e = errno;
  ::close(fd);
  if (linked == 0) {
    error = FileError::none;
    return true;
  }
  if (e == EEXIST || e == EPERM || e == ENOENT) return false;
  error = write_error_from_errno(e);
  return true;
}

}  // namespace

CopyResult copy_file_keeping_time(std::string_view from, std::string_view to,
                                  ReplaceOptions options) {
  const auto fail = [](CopyResult::Kind kind, std::string text) {
    return CopyResult{kind, std::move(text)};
  };
  // The source is opened once: its status from the opening gives its kind and its time.
  std::string bytes;
  struct stat ss {};
  const Named source = resolve_named(from, no_drives());
  const FileError read = read_whole_file(source.path, bytes, &ss, source.found());
  const int readErrno = errno;
  if (read == FileError::is_directory || read == FileError::not_a_file)
    return fail(CopyResult::absent, std::string(from) + " is not a file");
  if (read != FileError::none && ss.st_ino == 0)  // never opened
    return fail(CopyResult::absent,
                "cannot read " + std::string(from) + ": " + std::strerror(readErrno));
  if (read != FileError::none)
    return fail(CopyResult::unreadable,
                "cannot read " + std::string(from) + ": " + file_error_text(read));
  // Resolved once: the same name is checked, replaced and given the time.
  const Named named = resolve_named(to, no_drives());
  const std::string& target = named.path;
  struct stat ds = named.st;
  bool there = named.exists;
  // A link is followed: the file it points to is the one replaced.
  if (there && S_ISLNK(ds.st_mode)) there = ::stat(target.c_str(), &ds) == 0;
  if (there && ds.st_dev == ss.st_dev && ds.st_ino == ss.st_ino)
    return fail(CopyResult::same_file,
                std::string(from) + " and " + std::string(to) + " are the same file");
  const struct timespec times[2] = {ss.st_atim, ss.st_mtim};
  const auto unwritable = [&](FileError written) {
    return CopyResult{CopyResult::unwritable,
                      "cannot write " + std::string(to) + ": " + file_error_text(written), written};
  };
  CopyResult done;
  done.size = bytes.size();
  FileError made = FileError::none;
  if (!named.exists && !options.flush && !options.private_file &&
      make_new_file_whole(target, bytes, times, made))
    return made == FileError::none ? done : unwritable(made);
  ReplacingFile file;
  if (const FileError opened = file.open(exact_disk_name(target), no_drives(), options);
      opened != FileError::none)
    return unwritable(opened);
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size())
    return unwritable(file.write_error() == FileError::none ? FileError::io_error
                                                            : file.write_error());
  file.set_times_on_commit(times[0], times[1]);
  if (const FileError written = file.commit(); written != FileError::none)
    return unwritable(written);
  return done;
}

bool rename_file(std::string_view from, std::string_view to, const DriveTable& drives) {
  std::string f = resolve_path(from, drives);
  if (!lstat_ok(f)) return false;
  // The new name keeps its spelling, so a rename that only changes case works.
  std::string t = resolve_parent(to, drives);
  return ::rename(f.c_str(), t.c_str()) == 0;
}

bool erase_file(std::string_view name, const DriveTable& drives) {
  std::string p = resolve_path(name, drives);
  struct stat st;
  if (::lstat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(p.c_str()) == 0;
}

bool create_directory(std::string_view name, const DriveTable& drives) {
  std::string p = resolve_path(name, drives);
  return ::mkdir(p.c_str(), 0777) == 0;
}

bool remove_directory(std::string_view name, const DriveTable& drives) {
  std::string p = resolve_path(name, drives);
  return ::rmdir(p.c_str()) == 0;
}

std::optional<std::uint64_t> disk_free(std::string_view path, const DriveTable& drives) {
  std::string p = resolve_path(path, drives);
  struct statvfs vfs;
  if (::statvfs(p.empty() ? "." : p.c_str(), &vfs) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

// ---- Dates ----------------------------------------------------------------------------

DosDateTime pack_dos_date_time(const LocalDateTime& t) {
  if (t.year < 1980) return DosDateTime{0x21, 0};
  if (t.year > 2107) return pack_dos_date_time(LocalDateTime{2107, 12, 31, 23, 59, 58, 0});
  auto field = [](int v, int lo, int hi) { return static_cast<unsigned>(std::clamp(v, lo, hi)); };
  unsigned date = ((static_cast<unsigned>(t.year) - 1980) << 9) | (field(t.month, 1, 12) << 5) |
                  field(t.day, 1, 31);
  unsigned time =
      (field(t.hour, 0, 23) << 11) | (field(t.minute, 0, 59) << 5) | (field(t.second, 0, 59) / 2);
  return DosDateTime{static_cast<std::uint16_t>(date), static_cast<std::uint16_t>(time)};
}

LocalDateTime unpack_dos_date_time(DosDateTime d) {
  LocalDateTime t;
  t.year = 1980 + (d.date >> 9);
  t.month = (d.date >> 5) & 0x0F;
  t.day = d.date & 0x1F;
  t.hour = d.time >> 11;
  t.minute = (d.time >> 5) & 0x3F;
  t.second = (d.time & 0x1F) * 2;
  t.millisecond = 0;
  return t;
}

std::optional<LocalDateTime> get_file_time(std::string_view name, const DriveTable& drives) {
  std::string p = resolve_path(name, drives);
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) return std::nullopt;
  return local_from_time_t(st.st_mtim.tv_sec, static_cast<int>(st.st_mtim.tv_nsec / 1000000));
}

bool set_file_time(std::string_view name, const LocalDateTime& t, const DriveTable& drives) {
  const auto at = file_time_from_local(t);
  if (!at) return false;
  const timespec times[2] = {*at, *at};
  return ::utimensat(AT_FDCWD, resolve_path(name, drives).c_str(), times, 0) == 0;
}

// ---- Find first / next ----------------------------------------------------------------

bool match_dos_wildcard(std::string_view pattern, std::string_view name) {
  const std::u32string p = utf8_case_key(pattern);
  const std::u32string n = utf8_case_key(name);
  bool name_has_dot = std::find(n.begin(), n.end(), char32_t('.')) != n.end();
  std::size_t pn = p.size();
  if (pn >= 2 && p[pn - 2] == '.' && p[pn - 1] == '*') {
    // "x.*" also takes a name without an extension.
    if (match_plain(p, pn, n)) return true;
    return !name_has_dot && match_plain(p, pn - 2, n);
  }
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
  if (mask.empty()) return out;
  std::string dir;
  if (slash != std::string::npos) dir = slash == 0 ? "/" : resolve_path(p.substr(0, slash));
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return out;
  const std::uint32_t filtered = attr_hidden | attr_system | attr_directory;
  while (dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (!match_dos_wildcard(mask, n)) continue;
    std::string full = join_disk(dir, n);
    struct stat st;
    if (::stat(full.c_str(), &st) != 0 && ::lstat(full.c_str(), &st) != 0) continue;
    DirEntry entry = make_entry(dir, n, st);
    if (entry.attributes & filtered & ~attribute_mask) continue;
    out.push_back(std::move(entry));
  }
  ::closedir(d);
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
  if (index_ < entries_.size()) ++index_;
  return index_ < entries_.size();
}

// ---- Well-known folders ----------------------------------------------------------------

std::string temp_directory() {
  for (const char* var : {"TMPDIR", "TEMP", "TMP"}) {
    const char* v = std::getenv(var);
    if (v && *v) {
      std::string s = v;
      while (s.size() > 1 && s.back() == '/') s.pop_back();
      return s;
    }
  }
  return "/tmp";
}

std::string program_directory() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string exe(buf, static_cast<std::size_t>(n));
  std::size_t slash = exe.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : exe.substr(0, slash);
}

std::string current_directory() {
  std::vector<char> buf(PATH_MAX);
  for (;;) {
    if (::getcwd(buf.data(), buf.size())) return buf.data();
    if (errno != ERANGE) return ".";
    buf.resize(buf.size() * 2);
  }
}

}  // namespace platform
