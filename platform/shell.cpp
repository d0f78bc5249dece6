/*
 * Writes and removes desktop integration files: desktop entries for links, merged menu and
 * directory files for a submenu, shared MIME packages, and default-application lines in
 * mimeapps.list. shell_folders resolves the user's data, config and desktop folders from the
 * environment, and the other functions take those folders as input. Link, menu and directory files
 * written here carry kSuiteMark, and an existing one without the mark is neither overwritten nor
 * removed. The lookups read the user's folder first and then the system folders named by the XDG
 * search variables.
 */
#include "platform/shell.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string_view>

#include "platform/decimal.h"
#include "platform/files.h"
#include "platform/process.h"

namespace platform {

namespace {

std::string environment(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Each missing folder along the path is created with mode 0755 and failures are ignored, which
// leaves the write that follows to report any problem.
void make_folders(const std::string& folder) {
  for (std::size_t at = 1; at <= folder.size(); ++at)
    if (at == folder.size() || folder[at] == '/') ::mkdir(folder.substr(0, at).c_str(), 0755);
}

// Every file this code writes goes through replace_file_atomic, after its folders have been made.
FileError write_text(const std::string& file, const std::string& text) {
  make_folders(extract_file_dir(file));
  return replace_file_atomic(file, text);
}

// XDG_DESKTOP_DIR="$HOME/Schreibtisch" in user-dirs.dirs.
std::string desktop_from_user_dirs(const std::string& config_home, const std::string& home) {
  // Takes the first XDG_DESKTOP_DIR line whose value is absolute after surrounding quotes are
  // dropped and a leading $HOME is expanded. With home /home/u, "$HOME/Desk" gives /home/u/Desk.
  // Any other form stays relative and is skipped.
  ReadTextResult file = read_text_file(config_home + "/user-dirs.dirs");
  if (file.error != FileError::none) return "";
  std::istringstream lines(file.text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("XDG_DESKTOP_DIR=", 0) != 0) continue;
    std::string value = line.substr(16);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    if (!value.empty() && value[0] == '/') return value;
  }
  return "";
}

// Returns true only for a regular file the caller may execute; a folder with execute permission
// does not count.
bool executable_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Values of desktop entries escape line ends and backslashes.
std::string entry_value(std::string_view text) {
  // Tab is escaped as well, so the value stays on one line of the entry.
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else
      out += c;
  }
  return out;
}

// Escapes the four characters that could end text or a double-quoted attribute; single quotes pass
// unchanged.
std::string xml_text(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

// The file name is the menu name with ASCII capitals lowered, so "My Suite" and "my suite" share
// one .menu file.
std::string menu_file(const ShellFolders& f, const std::string& name) {
  std::string id = name;
  for (char& c : id) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return f.config_home + "/menus/applications-merged/" + id + ".menu";
}

std::string directory_file(const ShellFolders& f, const std::string& name) {
  std::string id = name;
  for (char& c : id) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return f.data_home + "/desktop-directories/" + id + ".directory";
}

// The whole file is read. A missing or unreadable file has no mark, so callers that treat "no
// mark" as foreign first check that the file exists.
bool holds_suite_mark(const std::string& file) {
  ReadTextResult r = read_text_file(file);
  return r.error == FileError::none && r.text.find(kSuiteMark) != std::string::npos;
}

}  // namespace

// An empty or relative XDG_DATA_HOME or XDG_CONFIG_HOME gives way to the default under HOME.
// Programs and the start menu are the same applications folder.
ShellFolders shell_folders() {
  ShellFolders f;
  std::string home = environment("HOME");
  f.data_home = environment("XDG_DATA_HOME");
  if (f.data_home.empty() || f.data_home[0] != '/') f.data_home = home + "/.local/share";
  f.config_home = environment("XDG_CONFIG_HOME");
  if (f.config_home.empty() || f.config_home[0] != '/') f.config_home = home + "/.config";
  f.programs = f.data_home + "/applications";
  f.start_menu = f.programs;
  f.desktop = desktop_from_user_dirs(f.config_home, home);
  if (f.desktop.empty()) f.desktop = home + "/Desktop";
  return f;
}

std::string quote_exec_argument(std::string_view argument) {
  bool plain = !argument.empty();
  for (char c : argument)
    if (std::string_view(" \t\n\"'\\><~|&;$*?#()`%=").find(c) != std::string_view::npos)
      plain = false;
  std::string out;
  if (plain) return std::string(argument);
  out = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';  // a literal percent sign is doubled
    out += c;
  }
  return out + "\"";
}

std::string file_url(std::string_view path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char c : path) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                std::string_view("/-._~").find(static_cast<char>(c)) != std::string_view::npos;
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

bool is_suite_entry(const std::string& file) { return holds_suite_mark(file); }

// The target must exist, and a program link also needs an executable file as its target. An
// existing link file without the mark is never overwritten; lstat is used, so a symbolic link
// there is judged as itself.
LinkResult create_link(const std::string& link_file, const ShellLink& link) {
  struct stat st;
  if (::stat(link.target.c_str(), &st) != 0) return LinkResult::target_missing;
  if (link.program && !executable_file(link.target)) return LinkResult::target_missing;
  if (::lstat(link_file.c_str(), &st) == 0 && !holds_suite_mark(link_file))
    return LinkResult::foreign_file;
  std::string text = "[Desktop Entry]\n";
  // An executable target gets an Application entry that runs it. Any other target, such as a
  // document or a folder, gets a Link entry that opens its file URL.
  if (executable_file(link.target)) {
    text += "Type=Application\n";
    text += "Name=" + entry_value(link.name) + "\n";
    // A comment that repeats the name says nothing (and the desktop's validator warns).
    if (!link.description.empty() && link.description != link.name)
      text += "Comment=" + entry_value(link.description) + "\n";
    std::string exec = quote_exec_argument(link.target);
    for (const std::string& a : link.arguments) exec += " " + quote_exec_argument(a);
    // When the entry lists MIME types, it accepts one file, passed through %f after the fixed
    // arguments.
    if (!link.mime_types.empty()) exec += " %f";
    text += "Exec=" + entry_value(exec) + "\n";
    if (!link.working_dir.empty()) text += "Path=" + entry_value(link.working_dir) + "\n";
    if (!link.mime_types.empty()) {
      text += "MimeType=";
      // Each type is followed by ";", the last one included.
      for (const std::string& m : link.mime_types) text += m + ";";
      text += "\n";
    }
  } else {
    text += "Type=Link\n";
    text += "Name=" + entry_value(link.name) + "\n";
    if (!link.description.empty() && link.description != link.name)
      text += "Comment=" + entry_value(link.description) + "\n";
    text += "URL=" + file_url(link.target) + "\n";
  }
  if (!link.icon.empty()) text += "Icon=" + entry_value(link.icon) + "\n";
  // The mark goes last, as a key set to true, and holds_suite_mark finds it there.
  text += kSuiteMark;
  text += "=true\n";
  // A full disk is told apart from other write failures so that the caller gets no_room.
  const FileError written = write_text(link_file, text);
  return written == FileError::none ? LinkResult::created
         : is_full_disk(written)    ? LinkResult::no_room
                                    : LinkResult::unwritable;
}

// Only a file with the mark is removed. The result is false when the file is missing, has no mark
// or cannot be unlinked.
bool remove_link(const std::string& link_file) {
  return holds_suite_mark(link_file) && ::unlink(link_file.c_str()) == 0;
}

FileError write_submenu(const ShellFolders& folders, const std::string& name,
                        const std::vector<std::string>& desktop_ids) {
  // The <Directory> element names the directory file by its file name alone, as derived by
  // directory_file.
  std::string id = extract_file_name(directory_file(folders, name));
  std::string menu =
      "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
      "<!-- " +
      std::string(kSuiteMark) +
      " -->\n"
      "<Menu>\n  <Name>Applications</Name>\n  <Menu>\n    <Name>" +
      xml_text(name) + "</Name>\n    <Directory>" + xml_text(id) + "</Directory>\n    <Include>\n";
  for (const std::string& d : desktop_ids)
    menu += "      <Filename>" + xml_text(d) + "</Filename>\n";
  menu += "    </Include>\n  </Menu>\n</Menu>\n";
  std::string directory = "[Desktop Entry]\nType=Directory\nName=" + entry_value(name) + "\n" +
                          std::string(kSuiteMark) + "=true\n";
  std::string mf = menu_file(folders, name), df = directory_file(folders, name);
  struct stat st;
  // Both paths are checked before either file is written. A foreign file at either one is reported
  // as unwritable rather than replaced. The directory file is written first, and the menu only if
  // that succeeded.
  if ((::lstat(mf.c_str(), &st) == 0 && !holds_suite_mark(mf)) ||
      (::lstat(df.c_str(), &st) == 0 && !holds_suite_mark(df)))
    return FileError::unwritable;
  const FileError e = write_text(df, directory);
  return e != FileError::none ? e : write_text(mf, menu);
}

// rmdir fails on a folder that still holds anything, so only empty ones go: applications-merged,
// its menus parent, and desktop-directories.
bool remove_submenu(const ShellFolders& folders, const std::string& name) {
  bool menu = remove_link(menu_file(folders, name));
  bool directory = remove_link(directory_file(folders, name));
  // Their folders go when nothing else is in them; a desktop makes them again when it needs
  // them.
  const std::string merged = extract_file_dir(menu_file(folders, name));
  for (const std::string& folder :
       {merged, extract_file_dir(merged), extract_file_dir(directory_file(folders, name))})
    ::rmdir(folder.c_str());
  return menu || directory;
}

// Only the menu file counts, and its mark is not checked.
bool has_submenu(const ShellFolders& folders, const std::string& name) {
  struct stat st;
  return ::lstat(menu_file(folders, name).c_str(), &st) == 0;
}

// "x" serves only to derive the folder part of menu_file and directory_file.
std::vector<std::string> suite_folders(const ShellFolders& folders) {
  return {folders.programs, extract_file_dir(menu_file(folders, "x")),
          extract_file_dir(directory_file(folders, "x")), folders.data_home + "/mime/packages",
          folders.config_home};
}

// This works like make_folders, but records each folder mkdir actually created so that the caller
// can remove only those.
void make_folder_path(const std::string& folder, std::vector<std::string>& made) {
  for (std::size_t at = 1; at <= folder.size(); ++at)
    if ((at == folder.size() || folder[at] == '/') &&
        ::mkdir(folder.substr(0, at).c_str(), 0755) == 0)
      made.push_back(folder.substr(0, at));
}

// An empty xml removes the package, which must carry the mark; otherwise the package is written.
// Either way, update-mime-database is then run on the mime folder and waited for, and any exit
// status other than 0 counts as io_error.
FileError write_mime_package(const ShellFolders& folders, const std::string& name,
                             const std::string& xml) {
  std::string mime = folders.data_home + "/mime";
  std::string package = mime + "/packages/" + name + ".xml";
  if (xml.empty()) {
    if (!holds_suite_mark(package) || ::unlink(package.c_str()) != 0) return FileError::unwritable;
  } else if (const FileError e = write_text(package, xml); e != FileError::none) {
    return e;
  }
  SpawnResult r = start_program("update-mime-database", {mime}, true);
  return r.ok() && wait_program(r.pid) == 0 ? FileError::none : FileError::io_error;
}

bool remove_mime_database(const ShellFolders& folders, const std::vector<std::string>& types,
                          bool remove_folders) {
  const std::filesystem::path mime = folders.data_home + "/mime";
  std::error_code ec;
  // Nothing is removed while the packages folder holds anything. A missing packages folder sets ec
  // and lets the removal go on.
  if (!std::filesystem::is_empty(mime / "packages", ec) && !ec) return false;
  // What update-mime-database writes beside the packages folder.
  static constexpr const char* kGenerated[] = {
      "XMLnamespaces", "aliases",    "generic-icons", "globs",     "globs2", "icons",
      "magic",         "mime.cache", "subclasses",    "treemagic", "types",  "version"};
  bool ok = true;
  const auto remove = [&ok](const std::filesystem::path& p) {
    // A file that is already absent is fine. Any other unlink failure makes the result false, but
    // the remaining files are still tried.
    if (::unlink(p.c_str()) != 0 && errno != ENOENT) ok = false;
  };
  // With them the ".new" files of an update that was killed before it put them in place.
  for (const char* name : kGenerated) {
    remove(mime / name);
    remove(mime / (std::string(name) + ".new"));
  }
  // A type such as "text/x-foo" has its generated file at mime/text/x-foo.xml, and the media
  // folder mime/text is removed if that left it empty.
  for (const std::string& type : types) {
    remove(mime / (type + ".xml"));
    remove(mime / (type + ".xml.new"));
    ::rmdir((mime / type).parent_path().c_str());
  }
  // packages and the mime folder itself go only when asked, and only if they are empty.
  if (remove_folders) {
    ::rmdir((mime / "packages").c_str());
    ::rmdir(mime.c_str());
  }
  return ok;
}

namespace {

// The user's folder, then those of a ":"-separated list from the environment (or its default).
std::vector<std::string> search_folders(const std::string& own, const char* variable,
                                        const char* fallback) {
  // Empty pieces from "::" or a leading or trailing colon are skipped, so "/a::/b" adds /a and /b
  // after own. The loop runs up to at == size so that the last piece is taken.
  std::vector<std::string> dirs{own};
  std::string list = environment(variable);
  if (list.empty()) list = fallback;
  for (std::size_t at = 0; at <= list.size();) {
    std::size_t end = std::min(list.find(':', at), list.size());
    if (end > at) dirs.push_back(list.substr(at, end - at));
    at = end + 1;
  }
  return dirs;
}

std::vector<std::string> data_folders(const ShellFolders& folders) {
  return search_folders(folders.data_home, "XDG_DATA_DIRS", "/usr/local/share:/usr/share");
}

}  // namespace

// Finds a type whose glob pattern equals glob exactly rather than by wildcard matching, skipping
// except_type. Patterns are compared without ASCII case unless the line has the cs flag. Only a
// strictly greater weight replaces the best so far, so among equal weights the first one read
// stays, and the user's folder is read first.
std::string mime_type_of_glob(const ShellFolders& folders, const std::string& glob,
                              const std::string& except_type) {
  const std::vector<std::string> dirs = data_folders(folders);
  auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return text;
  };
  const std::string wanted = lower(glob);
  std::string best;
  std::int64_t bestWeight = -1;
  // globs2: "weight:type:pattern[:flags]", the earlier folder first among equal weights.
  for (const std::string& dir : dirs) {
    ReadTextResult file = read_text_file(dir + "/mime/globs2");
    if (file.error != FileError::none) continue;
    std::istringstream lines(file.text);
    for (std::string line; std::getline(lines, line);) {
      if (line.empty() || line[0] == '#') continue;
      std::size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
      if (b == std::string::npos) continue;
      std::size_t c = line.find(':', b + 1);
      std::string type = line.substr(a + 1, b - a - 1);
      std::string pattern = line.substr(b + 1, c == std::string::npos ? c : c - b - 1);
      bool caseSensitive = c != std::string::npos && line.find("cs", c) != std::string::npos;
      if ((caseSensitive ? pattern != glob : lower(pattern) != wanted) || type == except_type)
        continue;
      std::string_view field = std::string_view(line).substr(0, a);
      // Leading whitespace is skipped before the weight is read.
      field.remove_prefix(std::min(field.find_first_not_of(" \t\n\v\f\r"), field.size()));
      const std::int64_t weight = read_decimal(field).value;
      if (weight > bestWeight) {
        bestWeight = weight;
        best = type;
      }
    }
  }
  return best;
}

namespace {

std::string mimeapps_file(const ShellFolders& f) { return f.config_home + "/mimeapps.list"; }

std::vector<std::string> read_lines(const std::string& file) {
  std::vector<std::string> lines;
  ReadTextResult r = read_text_file(file);
  if (r.error != FileError::none) return lines;
  std::istringstream in(r.text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A default names desktop ids in the order of preference: "a.desktop;b.desktop;".
std::string first_desktop_id(std::string_view value) {
  // A value without ";" is a single id.
  return std::string(value.substr(0, value.find(';')));
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

}  // namespace

// Puts desktop_id first for mime_type in [Default Applications] and keeps the old value behind it,
// so "text/plain=b.desktop" becomes "text/plain=a.desktop;b.desktop". A line that is already the
// id, or starts with "id;", is left alone. A missing line is added at the end of the group, and a
// missing group is appended to the file.
FileError set_default_application(const ShellFolders& folders, const std::string& mime_type,
                                  const std::string& desktop_id) {
  std::vector<std::string> lines = read_lines(mimeapps_file(folders));
  std::string entry = mime_type + "=" + desktop_id;
  bool inGroup = false, done = false;
  for (std::size_t i = 0; i < lines.size() && !done; ++i) {
    if (!lines[i].empty() && lines[i][0] == '[') {
      if (inGroup) {
        // Reaching the next header while still in the group means the type had no line there, so
        // the entry goes before that header.
        lines.insert(lines.begin() + static_cast<long>(i), entry);
        done = true;
      }
      inGroup = lines[i] == "[Default Applications]";
    } else if (inGroup && lines[i].rfind(mime_type + "=", 0) == 0) {
      // Set already, or another's default kept behind the new one.
      const std::string old = lines[i].substr(mime_type.size() + 1);
      if (old != desktop_id && old.rfind(desktop_id + ";", 0) != 0)
        lines[i] = entry + (old.empty() ? "" : ";" + old);
      done = true;
    }
  }
  if (!done && inGroup) {
    lines.push_back(entry);
    done = true;
  }
  if (!done) {
    lines.push_back("[Default Applications]");
    lines.push_back(entry);
  }
  return write_text(mimeapps_file(folders), join_lines(lines));
}

// Undoes set_default_application. A line that is the id alone, or starts with "id;", gets back
// what followed the id, or `previous` when nothing did, and is removed when both are empty. With
// id a.desktop, "text/plain=a.desktop;b.desktop" becomes "text/plain=b.desktop". The file is
// written only when a line changed.
bool restore_default_application(const ShellFolders& folders, const std::string& mime_type,
                                 const std::string& desktop_id, const std::string& previous) {
  std::vector<std::string> lines = read_lines(mimeapps_file(folders));
  bool inGroup = false, changed = false;
  for (auto it = lines.begin(); it != lines.end();) {
    if (!it->empty() && (*it)[0] == '[') {
      inGroup = *it == "[Default Applications]";
    } else if (inGroup && (*it == mime_type + "=" + desktop_id ||
                           it->rfind(mime_type + "=" + desktop_id + ";", 0) == 0)) {
      changed = true;
      // What followed the suite's entry is the default it replaced.
      std::string rest = it->substr(std::min(it->size(), mime_type.size() + desktop_id.size() + 2));
      if (rest.empty()) rest = previous;
      if (rest.empty()) {
        it = lines.erase(it);
        continue;
      }
      *it = mime_type + "=" + rest;
    }
    ++it;
  }
  return changed && write_text(mimeapps_file(folders), join_lines(lines)) == FileError::none;
}

bool mimeapps_exists(const ShellFolders& folders) {
  struct stat st;
  return ::lstat(mimeapps_file(folders).c_str(), &st) == 0;
}

bool has_default_applications_section(const ShellFolders& folders) {
  for (const std::string& l : read_lines(mimeapps_file(folders)))
    if (l == "[Default Applications]") return true;
  return false;
}

// Removes the first [Default Applications] header that is followed only by blank lines up to the
// next group or the end, together with those blank lines. With remove_empty_file, a list with no
// lines left is deleted, including one that was already empty when read.
void drop_empty_default_applications(const ShellFolders& folders, bool remove_empty_file) {
  std::vector<std::string> lines = read_lines(mimeapps_file(folders));
  bool changed = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != "[Default Applications]") continue;
    std::size_t end = i + 1;
    while (end < lines.size() && lines[end].empty()) ++end;
    if (end == lines.size() || lines[end][0] == '[') {
      lines.erase(lines.begin() + static_cast<long>(i), lines.begin() + static_cast<long>(end));
      changed = true;
      break;
    }
  }
  if (remove_empty_file && lines.empty()) {
    ::unlink(mimeapps_file(folders).c_str());
    return;
  }
  if (changed) (void)write_text(mimeapps_file(folders), join_lines(lines));
}

// Only the user's mimeapps.list is read, and the first line for the type that names an id wins.
std::string default_application(const ShellFolders& folders, const std::string& mime_type) {
  bool inGroup = false;
  for (const std::string& l : read_lines(mimeapps_file(folders))) {
    if (!l.empty() && l[0] == '[')
      inGroup = l == "[Default Applications]";
    else if (inGroup && l.rfind(mime_type + "=", 0) == 0) {
      // A line that names no program ("type=" or "type=;") chooses none: a later line may.
      std::string id = first_desktop_id(std::string_view(l).substr(mime_type.size() + 1));
      if (!id.empty()) return id;
    }
  }
  return "";
}

namespace {

// The values of `key` in the group of a desktop file or list, in the file's order of lines.
std::string group_value(const std::string& file, const std::string& group, const std::string& key) {
  // Returns the value of the first line for the key in the group; the group header must match
  // exactly. A missing file, a missing key and an empty value all give the empty string.
  bool inGroup = false;
  for (const std::string& l : read_lines(file)) {
    if (!l.empty() && l[0] == '[')
      inGroup = l == group;
    else if (inGroup && l.rfind(key + "=", 0) == 0)
      return l.substr(key.size() + 1);
  }
  return "";
}

}  // namespace

std::string application_name(const ShellFolders& folders, const std::string& desktop_id,
                             const std::string& language) {
  // An id containing "/" is refused, so the lookup stays inside the applications folders.
  // Name[language] is tried first, then Name.
  if (desktop_id.empty() || desktop_id.find('/') != std::string::npos) return "";
  for (const std::string& dir : data_folders(folders)) {
    const std::string file = dir + "/applications/" + desktop_id;
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) continue;
    // The first file of the id is the one the desktop uses, also when it has no name.
    std::string name;
    if (!language.empty()) name = group_value(file, "[Desktop Entry]", "Name[" + language + "]");
    if (name.empty()) name = group_value(file, "[Desktop Entry]", "Name");
    return name;
  }
  return "";
}

// Within each list, ids are tried in order and the first one whose entry yields a name wins. An id
// whose file is missing from every data folder, or that has no name, is passed over.
std::string program_of_type(const ShellFolders& folders, const std::string& mime_type,
                            const std::string& language) {
  // The defaults the user and the system set, then the programs that say they open the type,
  // as the desktop looks them up.
  std::vector<std::pair<std::string, const char*>> lists;
  for (const std::string& dir : search_folders(folders.config_home, "XDG_CONFIG_DIRS", "/etc/xdg"))
    lists.emplace_back(dir + "/mimeapps.list", "[Default Applications]");
  for (const std::string& dir : data_folders(folders))
    lists.emplace_back(dir + "/applications/mimeapps.list", "[Default Applications]");
  for (const std::string& dir : data_folders(folders))
    lists.emplace_back(dir + "/applications/mimeinfo.cache", "[MIME Cache]");
  for (const auto& [file, group] : lists) {
    const std::string ids = group_value(file, group, mime_type);
    for (std::size_t at = 0; at < ids.size();) {
      const std::size_t end = std::min(ids.find(';', at), ids.size());
      const std::string name = application_name(folders, ids.substr(at, end - at), language);
      if (!name.empty()) return name;
      at = end + 1;
    }
  }
  return "";
}

}  // namespace platform
