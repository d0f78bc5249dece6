#include "platform/staged_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/decimal.h"
#include "platform/text.h"

namespace platform {

namespace {

constexpr const char* kStaging = "staging";
constexpr const char* kMoving = "moving";

std::string name_of(const std::string& p) {
  const std::size_t slash = p.find_last_of('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// The longest ending of a hidden file's name: ".new" and a process number.
constexpr std::size_t kLongestSuffix = 4 + 10;
// "~" and 16 hexadecimal digits.
constexpr std::size_t kCheckLength = 17;

// The hidden name of a file's new bytes, without the run's ending: "." and the name, where that
// stays within the system's 255 bytes a name with the longest ending; for a longer name its start
// and a check number of the whole name, which the next run, settling a killed one, matches
// against the names in the folder (a replaced file is always there).
std::string hidden_stem(std::string_view name) {
  if (1 + name.size() + kLongestSuffix <= NAME_MAX) return "." + std::string(name);
  std::uint64_t check = 14695981039346656037ull;  // FNV-1a: the same in every process
  for (const unsigned char c : name) check = (check ^ c) * 1099511628211ull;
  std::string stem =
      "." + std::string(name.substr(0, NAME_MAX - 1 - kLongestSuffix - kCheckLength)) + "~";
  for (int shift = 60; shift >= 0; shift -= 4) stem += "0123456789abcdef"[(check >> shift) & 15];
  return stem;
}

std::string join(const std::string& folder, std::string_view name) {
  std::string p = folder;
  if (p.empty() || p.back() != '/') p += '/';
  p += name;
  return p;
}

// The mask new files get, so that a replaced file's own bits are set only where they differ.
// Read without a stream: one would set up the C++ locales, dearer than the rest of a small run.
unsigned read_umask() {
  const std::string text = read_text_file("/proc/self/status").text;
  const std::size_t at = text.find("\nUmask:");
  if (at == std::string::npos) return 07777;  // unknown: every replaced file gets its bits set
  return static_cast<unsigned>(std::strtoul(text.c_str() + at + 7, nullptr, 8));
}

// Whether the file in place may be written by this process, as opening it for writing would
// find; the owner's bits answer without a further call in the usual case.
bool may_write(const std::string& p, const struct stat& st, uid_t me) {
  if (me == 0) return true;
  if (st.st_uid == me) return (st.st_mode & S_IWUSR) != 0;
  return ::faccessat(AT_FDCWD, p.c_str(), W_OK, AT_EACCESS) == 0;
}

// A journal: a record of the run at its start, then, from kMadeListAt on, the names of the files
// the run made where none stood, a line each, written before each file is made.
constexpr std::size_t kMadeListAt = 4096;

struct JournalText {
  long pid = 0;
  std::string phase;
  std::vector<std::string> folders;
  std::vector<std::string> made;
};

// The record is "process number LF phase LF (folder LF)* NUL"; anything else reads as no journal.
// A name line not ended was cut by a kill before its file was made.
JournalText parse_journal(const std::string& text) {
  JournalText j;
  const std::string record = text.substr(0, std::min(text.find('\0'), kMadeListAt));
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < record.size();) {
    const std::size_t end = record.find('\n', at);
    if (end == std::string::npos) return {};  // not ended: not a record of ours
    lines.push_back(record.substr(at, end - at));
    at = end + 1;
  }
  if (lines.size() < 2) return {};
  std::int64_t pid = 0;
  if (!read_whole_decimal(lines[0], 1, INT64_MAX, pid)) return {};
  j.pid = static_cast<long>(pid);
  j.phase = lines[1];
  j.folders.assign(lines.begin() + 2, lines.end());
  for (std::size_t at = kMadeListAt; at < text.size();) {
    const std::size_t line = text.find('\n', at);
    if (line == std::string::npos) break;
    if (line > at) j.made.push_back(text.substr(at, line - at));
    at = line + 1;
  }
  return j;
}

// A name of the journal's list of files made: a file of the journal's own folder, never a path
// that leads out of it (a damaged or planted journal reaches no other file).
bool names_file_in_folder(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string::npos;
}

// Whether one of the folders a journal lists is the given folder, however it was written.
bool lists_folder(const JournalText& j, const std::string& folder) {
  struct stat want;
  if (::stat(folder.c_str(), &want) != 0) return false;
  return std::any_of(j.folders.begin(), j.folders.end(), [&](const std::string& f) {
    struct stat st;
    return f == folder ||
           (::stat(f.c_str(), &st) == 0 && st.st_dev == want.st_dev && st.st_ino == want.st_ino);
  });
}

std::string read_journal(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || st.st_size <= 0) return {};
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  const ssize_t n = ::pread(fd, text.data(), text.size(), 0);
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return text;
}

// A journal that takes no more bytes is a full disk, not a folder that takes no files; a journal
// locked by another process is a run at work there.
FileError entry_error(int e) {
  if (e == EWOULDBLOCK) return FileError::busy;
  if (e == ENOSPC || e == EDQUOT || e == EIO) return write_error_from_errno(e);
  return error_from_errno(e, true);
}

// Why a journal took no more bytes: the room ran out, or it failed otherwise (EIO), whatever the
// write left in errno (a short write leaves nothing).
int journal_write_errno() { return errno == ENOSPC || errno == EDQUOT ? errno : EIO; }

// Opens the folder's journal and locks it for this process, made when `create`. The lock is
// the run's hold on the folder: it ends with the process, so a killed run's journal is free. A
// journal removed between the open and the lock (its run ended) is opened anew. -1 with errno
// set when the journal cannot be had (EWOULDBLOCK: another process holds it).
int open_locked_journal(const std::string& path, bool create) {
  for (;;) {
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0644);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int e = errno;
      ::close(fd);
      errno = e;
      return -1;
    }
    struct stat held, named;
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
        held.st_ino == named.st_ino && held.st_dev == named.st_dev)
      return fd;
    ::close(fd);
    if (!create) {
      errno = ENOENT;
      return -1;
    }
  }
}

bool same_bytes(const std::string& p, std::string_view bytes, std::string& buffer) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  buffer.resize(bytes.size());
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, buffer.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return done == bytes.size() && std::memcmp(buffer.data(), bytes.data(), done) == 0;
}

}  // namespace

StagedFiles::StagedFiles(std::string journal_name)
    : journal_name_(std::move(journal_name)),
      suffix_(".new" + std::to_string(::getpid())),
      euid_(::geteuid()) {}

bool StagedFiles::record(const Folder& folder, bool moving) const {
  // Every folder of the run, so that settling one journal settles the run in all of them.
  std::string text = std::to_string(::getpid()) + "\n" + (moving ? kMoving : kStaging) + "\n";
  for (const Folder& f : folders_) text += f.path + "\n";
  text.push_back('\0');
  if (text.size() > kMadeListAt) return false;
  // One write, so that a kill leaves the old record or the new one; nothing needs to reach the
  // disk for that.
  return ::pwrite(folder.journal, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

bool StagedFiles::note_made(Folder& folder, const std::string& name) {
  const std::string line = name + "\n";
  if (::pwrite(folder.journal, line.data(), line.size(), static_cast<off_t>(folder.made_end)) !=
      static_cast<ssize_t>(line.size()))
    return false;
  folder.made_end += line.size();
  return true;
}

void StagedFiles::repair(const std::string& folder, const std::string& journal_text) {
  const JournalText j = parse_journal(journal_text);
  // The journal is locked by this run, so its writer has ended, whatever process has its
  // number now.
  if (j.pid == 0) return;
  const bool moving = j.phase == kMoving;
  const std::string suffix = ".new" + std::to_string(j.pid);
  std::vector<std::string> folders = {folder};
  // A killed run is settled in every folder it wrote to, not only in this one; a folder this set
  // entered before was settled then, and what stands there under the number is this set's.
  for (const std::string& f : j.folders)
    if (f != folder && std::none_of(folders_.begin(), folders_.end(),
                                    [&](const Folder& entered) { return entered.path == f; }))
      folders.push_back(f);
  for (const std::string& f : folders) {
    const std::string journal = join(f, journal_name_);
    JournalText here = j;
    int held = -1;
    if (f != folder) {
      // Another folder's journal counts only while no run holds it and it is the killed run's
      // own: its number, and this folder among its folders. A journal that names other folders
      // alone reaches no file there. An empty one was made by the killed run just before the
      // kill, before it wrote there: it goes, and nothing else of the folder is touched.
      held = open_locked_journal(journal, false);
      if (held < 0) continue;
      const std::string text = read_journal(held);
      here = parse_journal(text);
      if (text.empty()) {
        ::unlink(journal.c_str());
        ::close(held);
        continue;
      }
      if (here.pid != j.pid || !lists_folder(here, folder)) {
        ::close(held);
        continue;
      }
    }
    DIR* d = ::opendir(f.c_str());
    if (!d) {
      if (held >= 0) ::close(held);
      continue;
    }
    std::vector<std::string> hidden, long_names;
    while (const dirent* e = ::readdir(d)) {
      const std::string_view name = e->d_name;
      if (name.size() > suffix.size() + 1 && name[0] == '.' &&
          name.substr(name.size() - suffix.size()) == suffix)
        hidden.emplace_back(name);
      else if (hidden_stem(name).size() != name.size() + 1)
        long_names.emplace_back(name);
    }
    ::closedir(d);
    for (const std::string& name : hidden) {
      const std::string from = join(f, name);
      if (!moving) {
        if (::unlink(from.c_str()) == 0) repaired_.push_back(from);
        continue;
      }
      // Renamed over the older file in one step: the page is never missing. A long name's
      // hidden file names it by its start and check number.
      const std::string stem = name.substr(0, name.size() - suffix.size());
      std::string target = stem.substr(1);
      for (const std::string& n : long_names)
        if (hidden_stem(n) == stem) target = n;
      const std::string to = join(f, target);
      if (::rename(from.c_str(), to.c_str()) == 0) repaired_.push_back(to);
    }
    // Files made where none stood belong to the new set: before the moves they go.
    if (!moving)
      for (const std::string& name : here.made)
        if (names_file_in_folder(name) && ::unlink(join(f, name).c_str()) == 0)
          repaired_.push_back(join(f, name));
    if (held >= 0) {
      ::unlink(journal.c_str());
      ::close(held);
    }
  }
}

bool StagedFiles::enter_folder(const std::string& folder) {
  if (std::any_of(folders_.begin(), folders_.end(),
                  [&](const Folder& f) { return f.path == folder; }))
    return true;
  const auto refuse = [&](int e) {
    if (folders_.back().journal >= 0) ::close(folders_.back().journal);
    folders_.pop_back();
    errno = e;
    return false;
  };
  // The journals of the folders entered before name this one first: settling any of them after
  // a kill then reaches this folder too, whose journal comes next.
  folders_.push_back({folder, -1});
  errno = 0;
  for (std::size_t i = 0; i + 1 < folders_.size(); ++i)
    if (!record(folders_[i], false)) return refuse(journal_write_errno());
  // The lock keeps a second run out of the folder until this one has ended: two runs would
  // make, replace and remove each other's files.
  const std::string journal = join(folder, journal_name_);
  const int fd = open_locked_journal(journal, true);
  if (fd < 0) return refuse(errno);
  folders_.back().journal = fd;
  // A journal that a killed run left here is settled before this run adds files. It is then
  // emptied: the names of files made that it lists from past this run's record are not this
  // run's, and a later repair would take them away.
  const std::string left = read_journal(fd);
  repair(folder, left);
  if (!left.empty() && ::ftruncate(fd, 0) != 0) return refuse(errno);
  errno = 0;
  if (record(folders_.back(), false)) return true;
  const int e = journal_write_errno();
  // No room for the record: a journal that held nothing goes again, so that a folder this run
  // made is left empty.
  if (left.empty()) ::unlink(journal.c_str());
  return refuse(e);
}

FileError StagedFiles::write(std::string_view name, std::string_view bytes) {
  struct stat st;
  // The page of exactly that name: another whose name differs only in case is not it.
  std::string p = output_path(name);
  if (p.empty()) return FileError::missing;
  bool exists = ::lstat(p.c_str(), &st) == 0;
  // Absolute, so that the journal names the folders whatever folder the next run starts in.
  if (p[0] != '/') {
    if (base_.empty()) base_ = current_directory();
    p = join(base_, p);
  }
  // A killed run's journal in the folder is settled first: it may move files into place.
  std::string folder = disk_folder_of(p);
  const std::size_t repaired_before = repaired_.size();
  if (!enter_folder(folder)) return entry_error(errno);
  // Settling a killed run's journal may have moved or removed the file under the name.
  if (repaired_.size() != repaired_before) exists = ::lstat(p.c_str(), &st) == 0;
  if (exists && S_ISLNK(st.st_mode)) {
    // The file the link points to is replaced, not the link.
    char real[PATH_MAX];
    if (::realpath(p.c_str(), real)) p = real;
    folder = disk_folder_of(p);
    if (!enter_folder(folder)) return entry_error(errno);
    exists = ::stat(p.c_str(), &st) == 0;
  }
  if (exists && S_ISDIR(st.st_mode)) return FileError::is_directory;
  if (exists && !S_ISREG(st.st_mode)) return FileError::not_a_file;

  // A name written twice in the run is the one file it was the first time.
  const std::string key = p;
  const auto known = by_key_.find(key);
  if (known != by_key_.end()) {
    p = staged_[known->second].target;
  } else if (exists) {
    if (!may_write(p, st, euid_)) return FileError::unwritable;
    if (static_cast<std::size_t>(st.st_size) == bytes.size() && same_bytes(p, bytes, compare_))
      return FileError::none;
  }
  if (known != by_key_.end() ? staged_[known->second].made : !exists) {
    // Where no file stood, the file is made in place, its name noted in the journal first: a
    // failed or killed run removes it again.
    if (known == by_key_.end()) {
      Folder& f = *std::find_if(folders_.begin(), folders_.end(),
                                [&](const Folder& x) { return x.path == folder; });
      errno = 0;
      if (!note_made(f, name_of(p))) return write_error_from_errno(journal_write_errno());
    }
    const int flags =
        O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (known != by_key_.end() ? O_TRUNC : O_EXCL);
    const int fd = ::open(p.c_str(), flags, 0644);
    if (fd < 0) return error_from_errno(errno, true);
    const FileError written = write_all_and_close(fd, bytes);
    if (known == by_key_.end()) {
      by_key_.emplace(key, staged_.size());
      staged_.push_back({p, "", false, true});
    }
    if (written == FileError::none) return FileError::none;
    ::unlink(p.c_str());
    return written;
  }
  const std::string hidden = join(folder, hidden_stem(name_of(p)) + suffix_);
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (known != by_key_.end() ? O_TRUNC : O_EXCL);
  int fd = ::open(hidden.c_str(), flags, 0644);
  if (fd < 0 && errno == EEXIST) {
    // Left by an earlier process of the same number.
    ::unlink(hidden.c_str());
    fd = ::open(hidden.c_str(), flags, 0644);
  }
  if (fd < 0) return error_from_errno(errno, true);
  if (exists) {
    // A replaced file keeps its group, so that a folder a group shares stays the group's (and,
    // for the superuser, its owner); where that is not allowed the file stays as made. Then its
    // own bits, which the mask must not touch and a change of group may have cleared.
    (void)!::fchown(fd, euid_ == 0 ? st.st_uid : static_cast<uid_t>(-1), st.st_gid);
    if (!umask_) umask_ = read_umask();
    if ((st.st_mode & 07777) != (0644 & ~*umask_)) ::fchmod(fd, st.st_mode & 07777);
  }
  if (const FileError written = write_all_and_close(fd, bytes); written != FileError::none) {
    ::unlink(hidden.c_str());
    if (known != by_key_.end()) staged_[known->second].hidden.clear();
    return written;
  }
  if (known != by_key_.end()) {
    staged_[known->second].hidden = hidden;
  } else {
    by_key_.emplace(key, staged_.size());
    staged_.push_back({p, hidden, exists});
  }
  return FileError::none;
}

FileError StagedFiles::commit(std::string* failed) {
  // Every folder's journal says that the moves began before the first of them: a kill during
  // the moves is then finished by the next run in every folder.
  for (const Folder& f : folders_) {
    if (!record(f, true)) {
      if (failed) *failed = join(f.path, journal_name_);
      abandon();
      return FileError::io_error;
    }
  }
  bool ok = true;
  for (const Staged& s : staged_) {
    if (s.made || s.hidden.empty()) continue;
    // Renamed over the older file in one step, never removed first: a kill between a removal
    // and the rename would leave the page missing until the next run.
    const bool moved = ::rename(s.hidden.c_str(), s.target.c_str()) == 0;
    if (!moved && ok && failed) *failed = s.target;
    ok = ok && moved;
  }
  staged_.clear();
  by_key_.clear();
  end_journals(ok);
  return ok ? FileError::none : FileError::io_error;
}

void StagedFiles::abandon() {
  for (const Staged& s : staged_) {
    if (s.made)
      ::unlink(s.target.c_str());
    else if (!s.hidden.empty())
      ::unlink(s.hidden.c_str());
  }
  staged_.clear();
  by_key_.clear();
  end_journals(true);
}

void StagedFiles::end_journals(bool remove) {
  // Removed while still locked: a run that opened it meanwhile finds it gone and makes its own.
  // The first folder's journal goes last: it names every folder, so that settling that folder
  // after a kill among the removals still reaches a journal left in another.
  for (auto f = folders_.rbegin(); f != folders_.rend(); ++f) {
    if (remove) ::unlink(join(f->path, journal_name_).c_str());
    ::close(f->journal);
  }
  folders_.clear();
}

FileError StagedFiles::settle(const std::string& folder) {
  const std::string p = resolve_path(folder);
  if (p.empty() || ::access(join(p, journal_name_).c_str(), F_OK) != 0) return FileError::none;
  const FileError held = hold(p);
  if (held == FileError::none) end_journals(true);
  return held;
}

FileError StagedFiles::hold(const std::string& folder) {
  std::string p = resolve_path(folder);
  if (p.empty()) return FileError::missing;
  if (p[0] != '/') p = join(current_directory(), p);
  if (!enter_folder(p)) return entry_error(errno);
  return FileError::none;
}

bool StagedFiles::is_own_file(std::string_view name, std::string_view journal_name) {
  if (name == journal_name) return true;
  // "." NAME ".new" process-number
  const std::size_t at = name.rfind(".new");
  if (name.size() < 2 || name[0] != '.' || at == std::string_view::npos || at == 0 ||
      at + 4 == name.size())
    return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(at) + 4, name.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace platform
