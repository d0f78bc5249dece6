#include "formatter/pages/formatted_line_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "formatter/common/formatted_file.h"

namespace tavrel {

FormattedLineSource::~FormattedLineSource() {
  if (fd_ >= 0) ::close(fd_);
}

void FormattedLineSource::OpenBytes(const std::vector<std::uint8_t>& bytes) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  failed_ = false;
  data_ = bytes.data();
  base_ = 0;
  end_ = bytes.size();
  while (end_ > 0 && bytes[end_ - 1] == kEndOfFileMark) --end_;
  held_ = end_;
}

bool FormattedLineSource::OpenFile(const std::string& name, platform::FileError& error) {
  if (fd_ >= 0) ::close(fd_);
  failed_ = false;
  data_ = nullptr;
  base_ = held_ = end_ = 0;
  fd_ = platform::open_input_descriptor(platform::resolve_path(name), error);
  if (fd_ < 0) return false;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    error = platform::FileError::io_error;
    return false;
  }
  opened_size_ = st.st_size;
  opened_mtime_s_ = st.st_mtim.tv_sec;
  opened_mtime_ns_ = st.st_mtim.tv_nsec;
  // The end marks are read from the back first: the last line must end where they begin.
  end_ = static_cast<std::size_t>(st.st_size);
  std::uint8_t tail[4096];
  while (end_ > 0) {
    const std::size_t count = std::min(end_, sizeof tail);
    std::size_t got = 0;
    if (!ReadAt(end_ - count, tail, count, got) || got != count) {
      error = platform::FileError::io_error;
      return false;
    }
    std::size_t i = count;
    while (i > 0 && tail[i - 1] == kEndOfFileMark) --i;
    end_ -= count - i;
    if (i > 0) break;
  }
  window_.resize(kWindow);
  data_ = window_.data();
  return true;
}

bool FormattedLineSource::ReadAt(std::size_t offset, std::uint8_t* to, std::size_t count,
                                 std::size_t& got) {
  got = 0;
  while (got < count) {
    const ssize_t n = ::pread(fd_, to + got, count - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

bool FormattedLineSource::Load(std::size_t from) {
  std::size_t keep = 0;
  if (from >= base_ && from <= base_ + held_) {
    keep = base_ + held_ - from;
    std::memmove(window_.data(), window_.data() + (from - base_), keep);
  }
  base_ = from;
  held_ = keep;
  // At least half the window is new bytes, so a line longer than the window makes it grow.
  std::size_t size = std::max(window_.size(), kWindow);
  while (size < 2 * keep) size *= 2;
  window_.resize(size);
  data_ = window_.data();
  const std::size_t count = std::min(size - keep, end_ > from + keep ? end_ - from - keep : 0);
  std::size_t got = 0;
  // The file is read as the pages go: one that another program rewrote in place meanwhile (the
  // formatter replaces it, which leaves this descriptor on the old file) would give pages of two
  // files, or a short read that is no end. Asked after the read, so that no byte of a changed
  // file is taken.
  struct stat st {};
  if (!ReadAt(from + keep, window_.data() + keep, count, got) || got < count ||
      ::fstat(fd_, &st) != 0 || st.st_size != opened_size_ ||
      st.st_mtim.tv_sec != opened_mtime_s_ || st.st_mtim.tv_nsec != opened_mtime_ns_) {
    failed_ = true;
    return false;
  }
  held_ += got;
  return true;
}

bool FormattedLineSource::ReadLine(std::size_t& cursor,
                                   const std::array<std::uint8_t, 256>& translation,
                                   FormattedLine& line, bool textIn437) {
  if (fd_ < 0) return ReadFormattedLine(data_, end_, cursor, translation, line, textIn437);
  for (;;) {
    if ((cursor < base_ || cursor > base_ + held_) && !Load(cursor)) break;
    // A line that stops short of the window's end never looked at its end, so it reads as
    // it would from the whole file; one that reached it is read again in a longer window.
    std::size_t at = cursor - base_;
    const bool read = ReadFormattedLine(data_, held_, at, translation, line, textIn437);
    if (at < held_ || base_ + held_ >= end_) {
      cursor = base_ + at;
      return read;
    }
    if (!Load(cursor)) break;
  }
  line = FormattedLine{};
  line.EndOfInput = true;
  return false;
}

}  // namespace tavrel
