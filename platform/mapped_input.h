// A large input read through a mapping of its file: a reader that passes over it front to back
// gives the pages behind it back, so that the input is never in memory whole beside what is
// made of it.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/files.h"

namespace platform {

class MappedInput {
 public:
  MappedInput() = default;
  ~MappedInput();
  MappedInput(const MappedInput&) = delete;
  MappedInput& operator=(const MappedInput&) = delete;

  // Opens the file by the name rules and the rule for inputs of read_text_file and maps it:
  // none, or why it cannot be read (missing, unreadable, is_directory, not_a_file).
  FileError open(std::string_view name, const DriveTable& drives = no_drives());
  std::string_view bytes() const;
  // Gives back the pages that lie wholly before pos; read again, they come from the file again.
  void release_before(std::size_t pos) const;
  // Gives back every page (the reader is done, or starts again from the front).
  void release() const { release_before(size_); }

 private:
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace platform
