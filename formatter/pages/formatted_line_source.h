#pragma once
// The lines of a formatted file as the page engine reads them: from bytes in memory (the
// preview, which goes back to the start of any page), or from the file itself through a window
// that moves on with the reader (printing reads each line once, in order), so that printing a
// long file holds a window of it rather than all of it. Either way a line reads exactly as
// ReadFormattedLine reads it from the whole file; the end-of-file marks behind the last line
// are no part of it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formatter/pages/page_engine.h"
#include "platform/files.h"

namespace tavrel {

class FormattedLineSource {
 public:
  // The window's first size; it grows while a single line (with its tagged blocks) is longer.
  static constexpr std::size_t kWindow = 256 * 1024;

  FormattedLineSource() = default;
  ~FormattedLineSource();
  FormattedLineSource(const FormattedLineSource&) = delete;
  FormattedLineSource& operator=(const FormattedLineSource&) = delete;

  // Bytes the caller keeps alive while they are read.
  void OpenBytes(const std::vector<std::uint8_t>& bytes);
  // A regular file, read as the lines are asked for; false (with error) when it cannot be
  // opened or its end cannot be read.
  bool OpenFile(const std::string& name, platform::FileError& error);

  // Reads the line at cursor (an offset in the file) and moves cursor past it; false at the
  // end, or when the file could not be read on (see Failed). Any cursor is allowed; one before
  // the window reads that part of the file again.
  bool ReadLine(std::size_t& cursor, const std::array<std::uint8_t, 256>& translation,
                FormattedLine& line, bool textIn437 = false);
  // A read of the file failed part-way, or the file changed since it was opened: what follows
  // was lost, not absent.
  bool Failed() const { return failed_; }

 private:
  // Makes the window start at `from` and hold more bytes than it did when it started there.
  bool Load(std::size_t from);
  bool ReadAt(std::size_t offset, std::uint8_t* to, std::size_t count, std::size_t& got);

  const std::uint8_t* data_ = nullptr;  // the bytes from base_ on
  std::size_t held_ = 0;                // bytes at data_
  std::size_t base_ = 0;                // file offset of data_[0]
  std::size_t end_ = 0;                 // file offset of the end, marks left out
  int fd_ = -1;
  std::vector<std::uint8_t> window_;
  bool failed_ = false;
  // Size and modification time of the file when it was opened.
  std::int64_t opened_size_ = 0;
  std::int64_t opened_mtime_s_ = 0;
  std::int64_t opened_mtime_ns_ = 0;
};

}  // namespace tavrel
