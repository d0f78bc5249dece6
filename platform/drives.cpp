/*
 * Builds a list of lettered drives from the CORVINA_DRIVES mapping or, failing that, from the
 * kernel's mount table, and answers questions about that list. In the mount-table case C is the
 * root and D onward are the real mount points in name order. find_drive and drive_of_path look up
 * letters and paths in the list; drive_ready and disk_space ask the file system about one drive's
 * folder.
 */
#include "platform/drives.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/files.h"

namespace platform {

namespace {

// File systems that hold no user files.
constexpr std::array<std::string_view, 24> kPseudoTypes = {
    "proc",       "sysfs",  "devtmpfs",  "devpts",    "cgroup",          "cgroup2",
    "pstore",     "bpf",    "debugfs",   "tracefs",   "securityfs",      "configfs",
    "fusectl",    "mqueue", "hugetlbfs", "autofs",    "binfmt_misc",     "efivarfs",
    "rpc_pipefs", "nsfs",   "ramfs",     "selinuxfs", "fuse.gvfsd-fuse", "fuse.portal"};

// Mount points at or below these folders are left out, like the pseudo file system types above.
constexpr std::array<std::string_view, 4> kSystemFolders = {"/proc", "/sys", "/dev", "/run"};

// Compares whole path components: "/devices" is not under "/dev", because the character after the
// prefix must be '/'.
bool under(std::string_view path, std::string_view folder) {
  return path == folder || (path.size() > folder.size() &&
                            path.substr(0, folder.size()) == folder && path[folder.size()] == '/');
}

// The mount table writes blanks, tabs, newlines and backslashes as octal escapes ("\040").
std::string unescape_mount_field(std::string_view field) {
  auto octal = [](char c) { return c >= '0' && c <= '7'; };
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // Needs three octal digits after the backslash; "\040" becomes 0*64 + 4*8 + 0 = 32, a blank. A
    // backslash without three octal digits is copied as it is.
    if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) && octal(field[i + 2]) &&
        octal(field[i + 3])) {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                               (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// Keeps a lone "/" intact, so "/mnt/x//" becomes "/mnt/x" while "/" stays "/".
std::string strip_trailing_slash(std::string root) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

}  // namespace

std::vector<Drive> drives_from_mount_table(std::string_view mounts_text) {
  std::vector<std::string> points;
  std::istringstream lines{std::string(mounts_text)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string device, point, type;
    if (!(fields >> device >> point >> type)) continue;
    point = strip_trailing_slash(unescape_mount_field(point));
    if (point.empty() || point[0] != '/' || point == "/") continue;
    if (std::find(kPseudoTypes.begin(), kPseudoTypes.end(), type) != kPseudoTypes.end()) continue;
    if (std::any_of(kSystemFolders.begin(), kSystemFolders.end(),
                    [&](std::string_view f) { return under(point, f); }))
      continue;
    // A folder that is mounted more than once gets only one letter.
    if (std::find(points.begin(), points.end(), point) == points.end()) points.push_back(point);
  }
  // Mount order changes from boot to boot; the order of the names does not.
  std::sort(points.begin(), points.end());
  // The root always gets C, whatever the table holds; mount points follow from D.
  std::vector<Drive> drives{Drive{'C', "/", false}};
  char letter = 'D';
  for (const std::string& point : points) {
    // Letters D..Z give room for at most 23 mount points; any beyond that, in sorted order, get no
    // drive.
    if (letter > 'Z') break;
    drives.push_back(Drive{letter++, point, true});
  }
  return drives;
}

std::vector<Drive> drives_from_mapping(std::string_view mapping_text,
                                       std::vector<std::string>* bad_entries) {
  // A relative folder would change with the current folder; "C:" or "C" alone maps nothing.
  std::string good;
  for (std::string_view rest = mapping_text; !rest.empty();) {
    std::size_t semi = rest.find(';');
    std::string_view item = rest.substr(0, semi);
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    // Each item is parsed alone so that a bad one can be reported by itself; an item passes when
    // one letter maps to a folder that starts with '/'.
    DriveTable one = parse_drive_table(item);
    bool ok = false;
    for (char letter = 'A'; letter <= 'Z' && !ok; ++letter)
      if (const std::string* root = one.root(letter)) ok = (*root)[0] == '/';
    if (ok)
      good.append(item).push_back(';');
    else if (item.find_first_not_of(" \t") != std::string_view::npos && bad_entries)
      bad_entries->emplace_back(item);
  }
  // Parsed again together, so a later item for a letter overrides an earlier one; the drives come
  // out in letter order with trailing slashes removed.
  DriveTable table = parse_drive_table(good);
  std::vector<Drive> drives;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (const std::string* root = table.root(letter))
      drives.push_back(Drive{letter, strip_trailing_slash(*root), false});
  }
  return drives;
}

std::vector<Drive> system_drives(std::vector<std::string>* bad_entries) {
  const char* mapping = std::getenv("CORVINA_DRIVES");
  if (mapping && *mapping) {
    std::vector<Drive> drives = drives_from_mapping(mapping, bad_entries);
    // A mapping with no usable entry falls back to the mount table, and its bad entries are still
    // reported.
    if (!drives.empty()) return drives;
  }
  std::ifstream mounts("/proc/self/mounts");
  std::string text((std::istreambuf_iterator<char>(mounts)), std::istreambuf_iterator<char>());
  return drives_from_mount_table(text);
}

const Drive* find_drive(const std::vector<Drive>& drives, char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
  for (const Drive& d : drives)
    if (d.letter == letter) return &d;
  return nullptr;
}

const Drive* drive_of_path(const std::vector<Drive>& drives, std::string_view absolute_path) {
  const Drive* best = nullptr;
  for (const Drive& d : drives) {
    bool contains = d.root == "/" ? !absolute_path.empty() && absolute_path[0] == '/'
                                  : under(absolute_path, d.root);
    // The longest matching root wins: with C at "/" and D at "/mnt/d", the path "/mnt/d/x" belongs
    // to D.
    if (contains && (!best || d.root.size() > best->root.size())) best = &d;
  }
  return best;
}

bool drive_ready(const Drive& drive) {
  struct stat root;
  if (::stat(drive.root.c_str(), &root) != 0 || !S_ISDIR(root.st_mode)) return false;
  // A folder the user may not search cannot be made the current folder.
  if (::faccessat(AT_FDCWD, drive.root.c_str(), X_OK, AT_EACCESS) != 0) return false;
  if (!drive.must_be_mount_point || drive.root == "/") return true;
  // A mount point lies on another device than its parent folder.
  struct stat parent;
  std::size_t cut = drive.root.find_last_of('/');
  // The parent folder: "/mnt" for "/mnt/d", and "/" when the root sits directly under it.
  std::string up = cut == 0 ? std::string(1, '/') : drive.root.substr(0, cut);
  return ::stat(up.c_str(), &parent) == 0 && parent.st_dev != root.st_dev;
}

std::optional<DiskSpace> disk_space(const std::string& folder) {
  struct statvfs vfs;
  if (::statvfs(folder.c_str(), &vfs) != 0) return std::nullopt;
  struct stat st {};
  // 0 when stat fails even though statvfs succeeded.
  const std::uint64_t device = ::stat(folder.c_str(), &st) == 0 ? st.st_dev : 0;
  // f_bavail counts the blocks free to unprivileged users; both counts are widened to 64 bits
  // before they are multiplied by the fragment size.
  return DiskSpace{static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize,
                   static_cast<std::uint64_t>(vfs.f_blocks) * vfs.f_frsize, device};
}

}  // namespace platform
