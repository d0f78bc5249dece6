// The folder cache: listings of folders kept while the kernel reports their changes, so that
// the case-insensitive lookup of a name reads a folder once.
#include "platform/files.h"

#include <dirent.h>
#include <limits.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/files_internal.h"
#include "platform/text.h"

namespace platform {

namespace {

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

}  // namespace

// `known` is the folder's stat where the caller has it already (a folder, not a link to one).
std::string find_ignore_case(const std::string& dir, std::string_view c, const struct stat* known) {
  const std::string path = dir.empty() ? "." : dir;
  struct stat st;
  if (known) {
    st = *known;
  } else if (::stat(path.c_str(), &st) != 0) {
    return {};
  }
  return folder_cache().find(path, st, c);
}

std::optional<std::vector<std::string>> cached_names_beginning(const std::string& path,
                                                               const struct stat& st,
                                                               std::string_view prefix) {
  return folder_cache().names_beginning(path, st, prefix);
}

}  // namespace platform
