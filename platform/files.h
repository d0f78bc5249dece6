// The file API the suite expects from Windows, on POSIX.
//
// Names. Every function that takes a file name takes "/" as the only separator ("\" is a byte of
// a name, as the disk and a command line give it: a folder "back\slash" is that folder) and an
// optional drive prefix "X:" (see DriveTable). A name read from a Windows-side text (a batch
// line, a project or ini value, a name inside a document or the settings) goes through
// windows_path first, where "\" separates. When the name does not exist exactly as
// written, each path component is looked up case-insensitively in its directory (an exact
// match wins; among several case-insensitive matches the first in byte order wins). That holds
// for what is read and for the folders on the way; a file written, replaced, copied onto,
// erased, made or renamed onto is the one of exactly its name (output_path, below), never another
// whose name differs only in case. A name
// given as valid UTF-8 is used as it is; any other byte string is taken as Windows-1252 (the
// "ANSI" character set of the suite's file names) and converted to UTF-8 for the disk.
// Names returned from the disk (find) come back in Windows-1252, characters that 1252 lacks
// as '?', as Windows' "A" functions give them; DirEntry::disk_name keeps the exact name.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system.h"

struct stat;

namespace platform {

// ---- Drives ---------------------------------------------------------------------------

// Maps drive letters to directories. A colon is part of a name unless the table maps its
// letter: "x:g.txt" is a file of that name in the current folder. A mapped drive replaces "X:"
// by its root: with C -> "/home/u/c",
// "C:\dir\a.txt" becomes "/home/u/c/dir/a.txt" and "C:a.txt" "/home/u/c/a.txt".
class DriveTable {
 public:
  // letter: 'A'..'Z' or 'a'..'z'; root: a directory ("" removes the mapping).
  // Returns false for a letter outside A..Z.
  bool map(char letter, std::string root);
  // The root of a drive, nullptr when it is not mapped.
  const std::string* root(char letter) const;

 private:
  std::array<std::string, 26> roots_;
};

// The empty table used when a caller gives none.
const DriveTable& no_drives();

// A table from a list such as "C=/home/u/c;D=/mnt/d" (entries split by ';', letter '='
// directory; blanks around them ignored). Entries that are not of that form are skipped.
DriveTable parse_drive_table(std::string_view drives_text);

// ---- Names ----------------------------------------------------------------------------

inline bool is_path_separator(char c) { return c == '/'; }

// A name as a Windows-side text writes it (a batch line, a project or ini value, a picture or
// an included file named inside a document, a setting of the settings record, a reference of a
// help compiler's file): there "\" separates, and becomes "/". A disk name (below) stays as it
// is: a name the disk gave keeps its "\" even inside such a text.
std::string windows_path(std::string_view text);
// A name the disk or a command line gave, for a Windows-side text the suite writes (a batch
// line): as it is, or its disk name (exact_disk_name) where it holds a "\" of its own, so that
// windows_path gives back the same file.
std::string windows_side_name(std::string_view name);

// A name that starts with this is the disk's own name, taken byte for byte: "/" alone
// separates, no code page, no letter case, no drive (as Windows passes such a name on without
// parsing it). For names the rules above cannot reach: bytes that are not UTF-8, and a name the
// disk gave written into a Windows-side text, which windows_path keeps.
inline constexpr std::string_view disk_name_prefix = "\\\\?\\";
// disk_name_prefix + a path on the disk.
std::string exact_disk_name(std::string_view disk_path);

// The name with the drive prefix applied and the encoding rule above; no disk access.
std::string native_path(std::string_view name, const DriveTable& drives = no_drives());

// native_path plus the case-insensitive lookup. Components that do not exist at all keep
// the spelling given, so the result also serves to create a new file in an existing folder
// whose name was written in another case.
std::string resolve_path(std::string_view name, const DriveTable& drives = no_drives());
// resolve_path with the lstat of what the name resolves to (*exists false where nothing stands
// there), for a writer that needs both: the walk has most of it at hand.
std::string resolve_path_lstat(std::string_view name, struct stat* st, bool* exists,
                               const DriveTable& drives = no_drives());
// The path on disk of exactly the file named: the folders resolved as resolve_path does, the
// file's own name as given, never one in another case. For a program's outputs, which must not
// land in another file whose name differs only in case ("Brief.fmt" beside "brief.fmt" are two
// files here): exact_disk_name(output_path(name)) reaches that file through every call of this
// API, and a path handed to another writer (a printer, a converter) is taken from here. Every
// writing call of this API names its file so.
std::string output_path(std::string_view name, const DriveTable& drives = no_drives());
// resolve_path keeps the listings of at most this many folders (see folder_cache.cpp), each
// with a watch of the kernel's.
inline constexpr std::size_t max_cached_folders = 64;

// Whether the system refuses the name as too long (ENAMETOOLONG) for its bytes on the disk: a
// part over 255 bytes or the whole over 4,095. Up to there every name works; past it a program
// says the system's own words (name_too_long_text) rather than that the file is missing.
bool name_too_long(std::string_view name, const DriveTable& drives = no_drives());
std::string name_too_long_text();

// Name helpers in the style of the Windows run-time, with "/" as the separator; they know no
// drives: "C:b.ws" is one name.
std::string extract_file_name(std::string_view path);  // "/a/b.txt" -> "b.txt"
std::string extract_file_dir(std::string_view path);   // "a/b\c.txt" -> "a" ("/x" -> "/")
std::string extract_file_ext(std::string_view path);   // "a/b.txt" -> ".txt", "a.b/c" -> ""
// a + "/" + b; no double separator.
std::string join_path(std::string_view a, std::string_view b);
// Equality of file names as Windows sees them: case-insensitive.
bool same_file_name(std::string_view a, std::string_view b);
// Whether both names lead to one file on disk (device and inode, names resolved as
// resolve_path does); false when either is not there.
bool same_file_on_disk(std::string_view a, std::string_view b);

// ---- Errors ---------------------------------------------------------------------------

enum class [[nodiscard]] FileError{
    none,
    missing,       // no such file (or a folder on the way is missing)
    is_directory,  // the name is a folder, not a file
    unreadable,    // exists but cannot be opened for reading (permission)
    unwritable,    // cannot be created or written
    io_error,      // a read or write failed part-way
    not_a_file,    // a pipe, device or socket: not read (it may never end, or never start)
    busy,          // another process is writing there (a set of files it replaces)
    disk_full,     // the file system has no room left (ENOSPC)
    quota_full,    // the user's quota on the file system is used up (EDQUOT)
};
// Short English text of the error ("file not found", ...), for logs and messages.
const char* file_error_text(FileError error);
// A write that failed because there is no room: the programs name it in their own words.
inline bool is_full_disk(FileError error) {
  return error == FileError::disk_full || error == FileError::quota_full;
}
// The error of a write (or close, or flush) that failed part-way with errno e: disk_full or
// quota_full where the room ran out, else io_error.
FileError write_error_from_errno(int e);
// The system's words for errno e of a failed write, "the disk is full" and "the quota is full"
// for the room running out.
std::string write_errno_text(int e);

// ---- Files ----------------------------------------------------------------------------

// Exists-by-open: true when name is a file that can be opened for reading; folders are not
// files.
bool file_exists(std::string_view name, const DriveTable& drives = no_drives());
// Why name cannot be read as a file (the rule of open_input_descriptor below): none when it
// can, else missing, unreadable, is_directory, not_a_file. For messages that say what happened.
FileError input_file_error(std::string_view name, const DriveTable& drives = no_drives());
bool directory_exists(std::string_view name, const DriveTable& drives = no_drives());

std::optional<std::uint64_t> file_size(std::string_view name,
                                       const DriveTable& drives = no_drives());

struct [[nodiscard]] ReadResult {
  FileError error = FileError::none;
  std::vector<std::uint8_t> bytes;  // the whole file when error == none
  std::string path;                 // the resolved path that was tried
  bool ok() const { return error == FileError::none; }
};
ReadResult read_file(std::string_view name, const DriveTable& drives = no_drives());
// Reads a whole file into memory the caller provides: room(n) gives at least n writable bytes
// (the file's size as it is opened, plus one), or nullptr to refuse, which ends the reading with
// `refused`. A file that grew past the room is read again from its start into larger room. For
// callers that keep the bytes among memory of their own.
struct [[nodiscard]] ReadIntoResult {
  FileError error = FileError::none;
  std::size_t size = 0;  // bytes read, at the start of the last room given
  bool refused = false;
  bool ok() const { return error == FileError::none && !refused; }
};
ReadIntoResult read_file_into(std::string_view name,
                              const std::function<std::uint8_t*(std::size_t)>& room,
                              const DriveTable& drives = no_drives());
// The same as text, for callers that keep the contents as a string.
struct [[nodiscard]] ReadTextResult {
  FileError error = FileError::none;
  std::string text;
  std::string path;
  bool ok() const { return error == FileError::none; }
};
ReadTextResult read_text_file(std::string_view name, const DriveTable& drives = no_drives());

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The rule of every reader: an input is opened only when it is a regular file. The open does
// not block (a FIFO with no writer would hold it forever) and the kind is checked on the open
// descriptor before a byte is read (a device such as /dev/zero never ends). Returns the
// descriptor, blocking again, or -1 with error set (not_a_file for a pipe, device or socket);
// when the open itself failed, errno keeps its reason.
int open_input_descriptor(const std::string& disk_path, FileError& error);

// fopen with the name rules above (mode as for fopen; "b" is implied). nullptr on failure;
// error (when given) tells why. A mode that only reads follows open_input_descriptor's rule.
FilePtr open_file(std::string_view name, const char* mode, FileError* error = nullptr,
                  const DriveTable& drives = no_drives());

// Plain write: creates or truncates, then writes. For files the user keeps use
// replace_file_atomic instead.
FileError write_file(std::string_view name, std::string_view bytes,
                     const DriveTable& drives = no_drives());

struct ReplaceOptions {
  // Flush the new contents and then the folder to disk (fsync), so that the file survives a
  // crash of the system. Files that a run derives from others, and makes again on the next
  // run, go without: a flush per file would dominate a run that writes hundreds of them.
  bool flush = true;
  // Mode 0600 whatever the file had before: for files that hold a password.
  bool private_file = false;
  // A symbolic link under the name is replaced by the new file, and the file it points to is
  // left alone: for files a program makes for itself in a folder others may write to.
  bool replace_link = false;
};

// Atomic replace: the bytes go to a temporary file of a name no other writer uses in the same
// folder, which is flushed to disk (unless options say otherwise) and renamed over the name.
// When anything fails the temporary file is removed and an existing file of that name is left
// untouched. A new file gets mode 0644 (less the umask); a replaced file keeps its permission
// bits. Errors: missing or unwritable when the temporary file cannot be made (no such folder,
// the folder refuses it), is_directory when the name is a folder, disk_full or quota_full when
// the room runs out, io_error when writing or renaming fails after that otherwise.
FileError replace_file_atomic(std::string_view name, std::string_view bytes,
                              const DriveTable& drives = no_drives(), ReplaceOptions options = {});
// The same, with the content written by a callback into the temporary file; the callback
// returns false to abandon the replacement (the old file stays).
FileError replace_file_atomic(std::string_view name, const std::function<bool(std::FILE*)>& writer,
                              const DriveTable& drives = no_drives(), ReplaceOptions options = {});

// Whether the process that wrote a hidden file of a replacement or a run (its number is in the
// file's name) has ended, so that the file is stale: the number is no process's now, or, given
// to another since, a program other than this one's.
bool writer_process_gone(long pid);

// A file being replaced: written under a temporary name beside it and renamed over it by
// commit(), so that a failure or a kill at any moment leaves the old file whole or the new one.
// Dropped without commit() (a failed run), the temporary file is removed and the old file stays.
// Temporary files of the same name that killed writers left are removed when the next one opens.
// No member throws.
class ReplacingFile {
 public:
  ReplacingFile();
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Makes the temporary file for name; errors as replace_file_atomic's.
  FileError open(std::string_view name, const DriveTable& drives = no_drives(),
                 ReplaceOptions options = {});
  std::FILE* stream() const { return file_; }
  bool is_open() const { return file_ != nullptr; }
  // The last-write time the file is to carry: set on the temporary file before the rename, so
  // that no reader ever sees the new file under its name with another date.
  void set_time_on_commit(const LocalDateTime& t);
  // The same with the exact access and write times a copy takes from its source.
  void set_times_on_commit(const struct timespec& access, const struct timespec& write) {
    times_ = {access, write};
  }
  // Flushes and renames into place; io_error, disk_full or quota_full (the old file kept) when
  // any write failed.
  FileError commit();
  // Why the first write into the temporary file failed (none while every write succeeded).
  FileError write_error() const;
  // Removes the temporary file; the old file stays as it was.
  void abandon();

 private:
  struct Sink;
  std::FILE* file_ = nullptr;
  std::unique_ptr<Sink> sink_;  // the descriptor under file_ and the first failed write's errno
  std::string target_;
  std::string folder_;
  std::string temporary_;
  ReplaceOptions options_;
  std::optional<std::array<struct timespec, 2>> times_;
};

// The error for an errno of opening a file (for writing, or for reading).
FileError error_from_errno(int e, bool writing);
// The folder part of a path on disk ("." when it has none, "/" for a file in the root).
std::string disk_folder_of(const std::string& disk_path);
// Writes every byte to the descriptor (again after an interruption), then closes it (in any
// case): none, or the write error of the write or the close that failed.
FileError write_all_and_close(int fd, std::string_view bytes);

// rename: false when from is missing or the rename fails. Replaces an existing file of exactly
// the name `to` (POSIX rename); callers wanting Windows' "fails when target exists" check
// file_exists. `from` is found as a name read is; a program renaming its own output names it by
// exact_disk_name(output_path(...)), so that another file of that name in another case stays.
[[nodiscard]] bool rename_file(std::string_view from, std::string_view to,
                               const DriveTable& drives = no_drives());
// DeleteFile: false when missing, a folder, or the removal fails. These three take exactly the
// last part of the name given.
[[nodiscard]] bool erase_file(std::string_view name, const DriveTable& drives = no_drives());
[[nodiscard]] bool create_directory(std::string_view name, const DriveTable& drives = no_drives());
[[nodiscard]] bool remove_directory(std::string_view name, const DriveTable& drives = no_drives());

// Copies a file keeping its modification time: the bytes go to a temporary file beside the
// destination, which then replaces it, so a failed read never destroys the old copy. Copying
// a file onto itself is refused. The options are those of replace_file_atomic: a copy that a
// run makes again when it is missing or out of date need not be flushed to disk.
// A source that cannot be opened (missing, not a file, not readable) is `absent`; one that
// opens but fails to read is `unreadable`.
struct [[nodiscard]] CopyResult {
  enum Kind { copied, absent, unreadable, same_file, unwritable } kind = copied;
  std::string reason;                   // for the user, empty when copied
  FileError written = FileError::none;  // why the copy could not be written (disk_full, ...)
  std::uint64_t size = 0;               // the bytes copied
  bool ok() const { return kind == copied; }
};
CopyResult copy_file_keeping_time(std::string_view from, std::string_view to,
                                  ReplaceOptions options = {});

// ---- Dates ----------------------------------------------------------------------------

// The DOS packed form of a local date and time, as FileAge / find entries give it:
// date = (year - 1980) * 512 + month * 32 + day; time = hour * 2048 + minute * 32 + second / 2.
struct DosDateTime {
  std::uint16_t date = 0x21;  // 1980-01-01
  std::uint16_t time = 0;
  // Delphi's FileAge form: date in the high word.
  std::uint32_t combined() const { return (std::uint32_t(date) << 16) | time; }
  bool operator==(const DosDateTime&) const = default;
};
// Years before 1980 give 1980-01-01 00:00:00, years after 2107 give 2107-12-31 23:59:58
// (the ends of the range); seconds are rounded down to even.
DosDateTime pack_dos_date_time(const LocalDateTime& t);

// Last-write time of a file or folder in local time.
std::optional<LocalDateTime> get_file_time(std::string_view name,
                                           const DriveTable& drives = no_drives());
// Sets the last-write (and access) time; false when the name is missing or the fields are
// not a valid date.
bool set_file_time(std::string_view name, const LocalDateTime& t,
                   const DriveTable& drives = no_drives());

// ---- Find first / next ----------------------------------------------------------------

// Attribute bits of Windows.
enum : std::uint32_t {
  attr_read_only = 0x01,  // the user may not write it
  attr_hidden = 0x02,     // the name starts with "." (but "." and ".." themselves are not hidden)
  attr_system = 0x04,     // never set here
  attr_directory = 0x10,
  attr_archive = 0x20,  // set on every regular file
  attr_any = 0x3F,
};

struct DirEntry {
  std::string name;       // Windows-1252, '?' for characters 1252 lacks
  std::string disk_name;  // the name on disk (UTF-8)
  std::string path;       // folder on disk + "/" + disk_name, for opening it
  std::uint32_t attributes = 0;
  std::uint64_t size = 0;  // 0 for folders
  LocalDateTime time;      // last write, local
  DosDateTime dos_time;    // the same, packed
};

// DOS wildcard match, case-insensitive: "*" any run, "?" one character; "*.*" matches every
// name (with or without a dot); a pattern ending in ".*" also matches the name without a
// dot ("abc.*" matches "abc"); a pattern ending in "." matches names without a dot only
// ("*." matches "README", not "a.txt").
bool match_dos_wildcard(std::string_view pattern, std::string_view name);

// The entries of one folder matching "folder\mask" (the folder part is resolved as above;
// no folder part means the current directory). As Delphi's FindFirst: files are always
// returned, and entries with the hidden, system or directory bit only when the mask holds
// that bit. "." and ".." are returned like Windows does, when the mask includes
// attr_directory and the pattern matches them (so a recursive walk must skip them).
// Entries come sorted by name (byte order) so that runs are repeatable; empty when the
// folder is missing.
std::vector<DirEntry> find_files(std::string_view pattern, std::uint32_t attribute_mask,
                                 const DriveTable& drives = no_drives());

// FindFirst / FindNext / FindClose in one object.
class FileFinder {
 public:
  // Starts a search; false when nothing matches.
  bool first(std::string_view pattern, std::uint32_t attribute_mask,
             const DriveTable& drives = no_drives());
  // Moves to the next entry; false at the end.
  bool next();
  const DirEntry& entry() const { return entries_.at(index_); }

 private:
  std::vector<DirEntry> entries_;
  std::size_t index_ = 0;
};

// ---- Well-known folders ----------------------------------------------------------------

// The first non-empty of TMPDIR, TEMP, TMP; else "/tmp". No trailing separator.
std::string temp_directory();
// The folder of the running program (/proc/self/exe), no trailing separator; "." when it
// cannot be found.
std::string program_directory();
std::string current_directory();

}  // namespace platform
