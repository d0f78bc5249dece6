/*
 * Maps a named input file read-only and lets a front-to-back reader hand back the pages it has
 * passed. open maps the whole file and closes the descriptor, which the mapping does not need. An
 * empty file maps nothing, and bytes() is then empty. release_before drops whole pages, and the
 * destructor unmaps.
 */
#include "platform/mapped_input.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace platform {

MappedInput::~MappedInput() {
  if (data_) ::munmap(data_, size_);
}

FileError MappedInput::open(std::string_view name, const DriveTable& drives) {
  FileError error = FileError::none;
  const int fd = open_input_descriptor(resolve_path(name, drives), error);
  if (fd < 0) return error;
  struct stat st {};
  FileError result = FileError::none;
  if (::fstat(fd, &st) != 0) {
    result = FileError::unreadable;
  } else if (st.st_size > 0) {
    // Read only and private: the pages given back are read from the file again when needed.
    void* data =
        ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED) {
      result = FileError::unreadable;
    } else {
      data_ = data;
      size_ = static_cast<std::size_t>(st.st_size);
      ::madvise(data_, size_, MADV_SEQUENTIAL);
    }
  }
  ::close(fd);
  return result;
}

std::string_view MappedInput::bytes() const {
  return data_ ? std::string_view(static_cast<const char*>(data_), size_) : std::string_view();
}

void MappedInput::release_before(std::size_t pos) const {
  if (!data_) return;
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // pos is rounded down to a page, so the page holding it stays: with 4096-byte pages, pos 10000
  // releases 8192 bytes. A pos at or past the end releases all.
  const std::size_t end = pos >= size_ ? size_ : pos / page * page;
  if (end > 0) ::madvise(data_, end, MADV_DONTNEED);
}

}  // namespace platform
