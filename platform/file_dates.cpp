// Dates of files: the DOS packed form, and a file's last-write time read and set in local time.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files_internal.h"

namespace platform {

// A file time as the system keeps it; none for a local time that never was.
std::optional<struct timespec> file_time_from_local(const LocalDateTime& t) {
  const std::optional<std::time_t> seconds = time_t_from_local(t);
  if (!seconds) return std::nullopt;
  return timespec{*seconds, static_cast<long>(t.millisecond) * 1000000L};
}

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
  // A change to the file of exactly that name, as a write is.
  return ::utimensat(AT_FDCWD, output_path(name, drives).c_str(), times, 0) == 0;
}

}  // namespace platform
