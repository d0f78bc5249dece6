// Every test process starts in a world of its own, so that a desktop full of programs answers
// as a bare machine does: home and XDG folders in a temporary folder, no editor, browser or
// desktop session named, and a PATH of the machine's programs without those a desktop adds
// (terminal emulators, browsers, editors, viewers: whatever a desktop entry starts) and without
// the names the suite asks for them by. A test that needs one brings its own stand-in.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/own_world.h"

namespace {

namespace fs = std::filesystem;

// Looked up by name for the desktop's terminal, browser, editor and opener.
const char* const kDesktopNames[] = {
    "x-terminal-emulator",
    "xterm",
    "xdg-open",
    "x-www-browser",
    "www-browser",
    "gnome-www-browser",
    "sensible-browser",
    "sensible-editor",
    "editor",
    "sensible-terminal",
    "kde-open",
    "kde-open5",
    "exo-open",
    "gnome-open",
    "gvfs-open",
    "mimeopen",
    "see",
    "run-mailcap",
};

std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> parts;
  std::stringstream in(list);
  for (std::string part; std::getline(in, part, ':');)
    if (!part.empty()) parts.push_back(part);
  return parts;
}

// The programs the machine's desktop entries start (the first word of each Exec line).
std::set<std::string> DesktopPrograms(const std::string& dataDirs, const std::string& home) {
  std::set<std::string> names;
  std::vector<std::string> dirs =
      Split(dataDirs.empty() ? "/usr/local/share:/usr/share" : dataDirs);
  if (!home.empty()) dirs.push_back(home + "/.local/share");
  for (const std::string& dir : dirs) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir + "/applications", ec), end; !ec && it != end;
         it.increment(ec)) {
      if (it->path().extension() != ".desktop") continue;
      std::ifstream entry(it->path());
      for (std::string line; std::getline(entry, line);) {
        if (line.rfind("Exec=", 0) != 0 && line.rfind("TryExec=", 0) != 0) continue;
        std::string program = line.substr(line.find('=') + 1);
        program = program.substr(0, program.find(' '));
        if (!program.empty() && program.front() == '"') program = program.substr(1);
        if (!program.empty() && program.back() == '"') program.pop_back();
        names.insert(fs::path(program).filename().string());
      }
    }
  }
  return names;
}

// GoogleTest runs a death test's statement in the test binary started again, whose world is the
// one it inherits: that child ends in _exit, so a world of its own would stay in the temp folder.
bool IsDeathTestChild() {
  std::ifstream arguments("/proc/self/cmdline");
  for (std::string argument; std::getline(arguments, argument, '\0');)
    if (argument.rfind("--gtest_internal_run_death_test", 0) == 0) return true;
  return false;
}

using Programs = std::vector<std::pair<std::string, std::string>>;  // name, where PATH finds it

// The machine's programs, the first of each name as PATH finds it, the hidden ones left out.
Programs MachinePrograms(const std::string& path, const std::set<std::string>& hidden) {
  Programs programs;
  std::set<std::string> seen;
  for (const std::string& dir : Split(path)) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (hidden.count(name) || seen.count(name)) continue;
      if (::access(it->path().c_str(), X_OK) != 0 || fs::is_directory(it->path(), ec)) continue;
      seen.insert(name);
      programs.emplace_back(name, it->path().string());
    }
  }
  return programs;
}

// Makes FOLDER hold a link to each program; false when one could not be made.
bool LinkPrograms(const fs::path& folder, const Programs& programs) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  bool whole = true;
  for (const auto& [name, target] : programs)
    whole = ::symlink(target.c_str(), (folder / name).c_str()) == 0 && whole;
  return whole;
}

// The folder of links to the machine's programs that every test process with the same PATH,
// hidden names and PATH folders (as their times of change say) shares: made once beside the
// test binaries and kept there. Linking and removing the machine's programs anew in each test
// process was most of a short test's time, the more so under the sanitizers. Nothing when that
// folder cannot be written (a build of another user's), nor under root when other users cannot
// reach it: root's tests drop to "nobody", who runs the programs of PATH too.
std::optional<fs::path> SharedProgramFolder(const std::string& path,
                                            const std::set<std::string>& hidden) {
  std::uint64_t hash = 1469598103934665603ULL;  // FNV-1a
  const auto add = [&hash](const std::string& text) {
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    hash = hash * 1099511628211ULL;  // a 0 byte after each part
  };
  add(path);
  for (const std::string& name : hidden) add(name);
  for (const std::string& dir : Split(path)) {
    struct stat info {};
    if (::stat(dir.c_str(), &info) != 0) continue;
    add(std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" +
        std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec));
  }
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  if (::geteuid() == 0 && !corvina_test::FolderClosedToOthers(self.parent_path()).empty())
    return std::nullopt;
  const fs::path shared = self.parent_path() / "world-programs";
  char name[32];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
  const fs::path folder = shared / name;
  if (fs::is_directory(folder, ec)) return folder;
  fs::create_directories(shared, ec);
  // Made aside and renamed into place, so that a process never sees a folder half made.
  std::string scratch = (shared / ".new-XXXXXX").string();
  if (!::mkdtemp(scratch.data())) return std::nullopt;
  ::chmod(scratch.c_str(), 0755);
  // A folder that another process renamed into place first is kept, and this one removed.
  if (!LinkPrograms(scratch, MachinePrograms(path, hidden)) ||
      ::rename(scratch.c_str(), folder.c_str()) != 0)
    fs::remove_all(scratch, ec);
  if (!fs::is_directory(folder, ec)) return std::nullopt;
  return folder;
}

class OwnWorld {
 public:
  OwnWorld() {
    if (IsDeathTestChild()) return;
    std::string folder = (fs::temp_directory_path() / "corvina-world-XXXXXX").string();
    if (!::mkdtemp(folder.data())) return;
    // Tests that drop to an ordinary user still run the programs of this PATH.
    ::chmod(folder.c_str(), 0755);
    root_ = folder;
    const auto env = [](const char* name) {
      const char* value = std::getenv(name);
      return std::string(value ? value : "");
    };
    std::set<std::string> hidden = DesktopPrograms(env("XDG_DATA_DIRS"), env("HOME"));
    hidden.insert(std::begin(kDesktopNames), std::end(kDesktopNames));
    const fs::path bin = SharedProgramFolder(env("PATH"), hidden).value_or(root_ / "bin");
    if (bin == root_ / "bin") LinkPrograms(bin, MachinePrograms(env("PATH"), hidden));
    for (const char* sub :
         {"home", "home/.config", "home/.local/share", "data-dirs", "config-dirs"})
      fs::create_directories(root_ / sub);
    // The MIME database stays (it names file types, no programs).
    for (const std::string& dir : Split(env("XDG_DATA_DIRS").empty() ? "/usr/local/share:/usr/share"
                                                                     : env("XDG_DATA_DIRS"))) {
      std::error_code ec;
      if (fs::is_directory(dir + "/mime", ec)) {
        fs::create_directory_symlink(dir + "/mime", root_ / "data-dirs/mime", ec);
        break;
      }
    }
    ::setenv("PATH", bin.c_str(), 1);
    ::setenv("HOME", (root_ / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ / "home/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root_ / "home/.local/share").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (root_ / "data-dirs").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (root_ / "config-dirs").c_str(), 1);
    for (const char* name :
         {"VISUAL", "EDITOR", "BROWSER", "TERMINAL", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP",
          "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
          "DBUS_SESSION_BUS_ADDRESS", "PRINTER", "LPDEST"})
      ::unsetenv(name);
  }
  ~OwnWorld() {
    // A forked child that ends through exit() leaves the world to its parent.
    std::error_code ec;
    if (!root_.empty() && ::getpid() == owner_) fs::remove_all(root_, ec);
  }
  OwnWorld(const OwnWorld&) = delete;
  OwnWorld& operator=(const OwnWorld&) = delete;

  const fs::path& Root() const { return root_; }

 private:
  fs::path root_;
  pid_t owner_ = ::getpid();
};

// Made before main, so that every test and the main's own set-up see it.
const OwnWorld world;

}  // namespace

std::filesystem::path corvina_test::OwnWorldFolder() { return world.Root(); }
