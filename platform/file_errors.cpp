// The errors of the file functions: from errno, and their short English texts.
#include "platform/files.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace platform {

// writing decides both permission and unknown errors: EACCES while writing gives unwritable and
// while reading unreadable, and an unlisted errno gives unwritable or io_error.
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
  // Reached only for a value outside the enumerators, such as one cast from an integer.
  return "unknown error";
}

FileError write_error_from_errno(int e) {
  if (e == ENOSPC) return FileError::disk_full;
  if (e == EDQUOT) return FileError::quota_full;
  return FileError::io_error;
}

std::string write_errno_text(int e) {
  const FileError error = write_error_from_errno(e);
  // A full disk or quota gets the suite's own text; any other errno keeps the system's wording,
  // which would otherwise be lost in io_error.
  return is_full_disk(error) ? file_error_text(error) : std::strerror(e);
}

}  // namespace platform
