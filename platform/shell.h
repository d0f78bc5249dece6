// The desktop's shell folders, links and file associations, on the freedesktop.org
// mechanisms: a link is a desktop entry, the start menu is $XDG_DATA_HOME/applications with a
// menu file for a submenu, a file type is a shared-mime-info package, and the program that
// opens a type stands in mimeapps.list. Everything written here carries the suite's mark, so
// that removal takes away exactly what the suite made.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace platform {

struct ShellFolders {
  std::string data_home;    // $XDG_DATA_HOME or ~/.local/share
  std::string config_home;  // $XDG_CONFIG_HOME or ~/.config
  std::string programs;     // data_home/applications: the start menu's programs
  std::string start_menu;   // the same folder: its entries show at the top level
  std::string desktop;      // XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop
};
ShellFolders shell_folders();

// The key written into every entry the suite makes.
inline constexpr std::string_view kSuiteMark = "X-Corvina-Made";

struct ShellLink {
  std::string target;  // a program, a document or a folder
  std::string working_dir;
  std::string name;  // shown
  std::string description;
  std::string icon;  // a PNG file, or empty
  std::vector<std::string> arguments;
  // For a program that opens documents of these types: its Exec line takes the file (%f).
  std::vector<std::string> mime_types;
  // A launcher: made only when the target is a program that can be run.
  bool program = false;
};

enum class LinkResult {
  created,
  target_missing,  // nothing to link to (or, for a launcher, no program): no entry is made
  foreign_file,    // an entry of that name exists that the suite did not make: left alone
  unwritable,
  no_room,  // the disk or the user's quota is full
};

// Writes the desktop entry link_file (a program: Type=Application with its Exec line; a
// document or folder: Type=Link with a file:// URL).
LinkResult create_link(const std::string& link_file, const ShellLink& link);
// Removes an entry the suite made; false when it is missing or someone else's.
bool remove_link(const std::string& link_file);
bool is_suite_entry(const std::string& file);

// One argument of an Exec line, quoted by the rules of desktop entry files.
std::string quote_exec_argument(std::string_view argument);
// A file:// URL of an absolute path, with the characters a URL cannot hold escaped.
std::string file_url(std::string_view path);

// The submenu: a menu file in config_home/menus/applications-merged and its directory entry
// in data_home/desktop-directories, listing the given desktop file ids. unwritable when a file
// of the name is another program's.
FileError write_submenu(const ShellFolders& folders, const std::string& name,
                        const std::vector<std::string>& desktop_ids);
// Removes both files when they are the suite's; false when nothing was removed.
bool remove_submenu(const ShellFolders& folders, const std::string& name);
// Whether the submenu's menu file is there.
bool has_submenu(const ShellFolders& folders, const std::string& name);

// The folders the suite writes into (the desktop's aside), for making them beforehand.
std::vector<std::string> suite_folders(const ShellFolders& folders);
// Makes a folder and its parents; the ones it made are added to `made`, outermost first.
void make_folder_path(const std::string& folder, std::vector<std::string>& made);

// A shared-mime-info package data_home/mime/packages/<name>.xml, then update-mime-database.
// An empty xml removes the package. io_error when update-mime-database fails.
FileError write_mime_package(const ShellFolders& folders, const std::string& name,
                             const std::string& xml);
// Removes the database that update-mime-database generated in data_home/mime, when no package
// is left: the files it writes and the folders of the given types ("application/x-..."), which
// it leaves empty; what else stands there (a file of the user's) stays. With remove_folders the
// packages folder and the mime folder go too when nothing else is in them. False when packages
// remain or a removal failed.
bool remove_mime_database(const ShellFolders& folders, const std::vector<std::string>& types,
                          bool remove_folders);
// The type that the desktop's MIME database (data_home, then XDG_DATA_DIRS) gives a file name
// pattern such as "*.toc": the one of the highest weight other than except_type; empty when
// none.
std::string mime_type_of_glob(const ShellFolders& folders, const std::string& glob,
                              const std::string& except_type);

// The name a desktop entry shows ("Name[de]" for the language "de", else "Name"), looked up in
// the applications folders of data_home and XDG_DATA_DIRS; empty when there is none.
std::string application_name(const ShellFolders& folders, const std::string& desktop_id,
                             const std::string& language);
// The name of the program that opens files of a type on this desktop: the default of the
// mimeapps.list files, else the first program that lists the type in a mimeinfo.cache; empty
// when none is known.
std::string program_of_type(const ShellFolders& folders, const std::string& mime_type,
                            const std::string& language);

// mimeapps.list in config_home: the default application of a MIME type, keeping every other
// line. A default that was there stays on its line after the new one ("type=new;old"): the
// desktop takes the first, and taking the new one off again gives the old one back whatever
// else was lost.
FileError set_default_application(const ShellFolders& folders, const std::string& mime_type,
                                  const std::string& desktop_id);
// Undoes set_default_application: a default of the type that names desktop_id first gets what
// followed it on the line, else `previous`, back on its line, or goes when both are empty. No
// other line changes. False when there was no such default or the file could not be written.
bool restore_default_application(const ShellFolders& folders, const std::string& mime_type,
                                 const std::string& desktop_id, const std::string& previous);
// The default application of a type in mimeapps.list (the first of a list, on the first line of
// the type that names one), empty when none.
std::string default_application(const ShellFolders& folders, const std::string& mime_type);
bool mimeapps_exists(const ShellFolders& folders);
bool has_default_applications_section(const ShellFolders& folders);
// Takes out a [Default Applications] section that holds no line any more, and then removes
// the file when remove_empty_file and nothing is left in it.
void drop_empty_default_applications(const ShellFolders& folders, bool remove_empty_file);

}  // namespace platform
