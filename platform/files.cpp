// Files: exists-by-open, reading whole files, opening, plain writes, atomic replacement through a
// temporary file beside the target, copies keeping their time, and the other operations on names.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/decimal.h"
#include "platform/files_internal.h"
#include "platform/memory.h"
#include "platform/staged_files.h"

namespace platform {

namespace {

// The number of this process. getpid is a system call each time, and the number only changes
// in a child of fork, which clears it.
std::atomic<pid_t> g_process_id{0};

void forget_process_id() { g_process_id.store(0, std::memory_order_relaxed); }

}  // namespace

pid_t process_id() {
  static const bool cleared_in_child = ::pthread_atfork(nullptr, nullptr, forget_process_id) == 0;
  pid_t id = g_process_id.load(std::memory_order_relaxed);
  if (id == 0 || !cleared_in_child) {
    id = ::getpid();
    g_process_id.store(id, std::memory_order_relaxed);
  }
  return id;
}

namespace {

bool lstat_ok(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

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
  // A file written is the one of exactly that name, never one beside it in another case.
  std::string p = writing ? output_path(name, drives) : resolve_path(name, drives);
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
// The part of base a temporary's name holds: all of it where the name stays within the
// system's 255 bytes with the longest number and count, else its start; so a file of the
// longest name a folder takes is replaced as any other.
std::string temporary_base(std::string_view base) {
  constexpr std::size_t room =
      NAME_MAX - std::string_view(".").size() - std::string_view(".tmp").size() - 2 * 10 - 1;
  return std::string(base.substr(0, room));
}

int create_temporary(const std::string& dir, const std::string& base, mode_t mode,
                     std::string& tmp) {
  static std::atomic<unsigned> count{0};
  const std::string stem =
      join_disk(dir, "." + temporary_base(base) + ".tmp" + std::to_string(process_id()) + "_");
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
  if (!base.empty() && name.substr(1, at - 1) != temporary_base(base)) return 0;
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
  const std::string prefix = "." + temporary_base(base) + ".tmp";
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0) {
    if (auto names = cached_names_beginning(dir, st, prefix)) {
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

namespace {

// Writes every byte to the descriptor, again after an interruption; false when a write fails,
// with errno telling why.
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

}  // namespace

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
  std::string p = output_path(name, drives);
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
  // Named once, exactly (a copy never lands on a file whose name differs only in case): the same
  // name is checked, replaced and given the time.
  const std::string target = output_path(to);
  struct stat ds {};
  const bool exists = ::lstat(target.c_str(), &ds) == 0;
  bool there = exists;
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
  if (!exists && !options.flush && !options.private_file &&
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
  // The new name keeps its spelling, so a rename that only changes case works, and never
  // replaces a file whose name differs only in case.
  std::string t = output_path(to, drives);
  return ::rename(f.c_str(), t.c_str()) == 0;
}

// Erasing and making take exactly the name given: a file or folder whose name differs only in
// case is another one.
bool erase_file(std::string_view name, const DriveTable& drives) {
  std::string p = output_path(name, drives);
  struct stat st;
  if (::lstat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(p.c_str()) == 0;
}

bool create_directory(std::string_view name, const DriveTable& drives) {
  std::string p = output_path(name, drives);
  return ::mkdir(p.c_str(), 0777) == 0;
}

bool remove_directory(std::string_view name, const DriveTable& drives) {
  std::string p = output_path(name, drives);
  return ::rmdir(p.c_str()) == 0;
}

}  // namespace platform
