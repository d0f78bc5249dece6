// What the units of the file API (files.cpp, file_names.cpp, folder_cache.cpp, file_dates.cpp,
// file_finder.cpp) share among themselves; callers use platform/files.h.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace platform {

// file_names.cpp: base + "/" + c on disk, no separator doubled.
std::string join_disk(const std::string& base, std::string_view c);

// folder_cache.cpp: the entry of folder dir whose name equals c case-insensitively (empty when
// none), and the entries whose names begin with prefix (nullopt where no listing can be kept).
std::string find_ignore_case(const std::string& dir, std::string_view c,
                             const struct stat* known = nullptr);
std::optional<std::vector<std::string>> cached_names_beginning(const std::string& path,
                                                               const struct stat& st,
                                                               std::string_view prefix);

// files.cpp: the number of this process, asked of the system once (again in a child of fork).
pid_t process_id();

// file_dates.cpp
std::optional<struct timespec> file_time_from_local(const LocalDateTime& t);

}  // namespace platform
