#include "formatter/common/file_services.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "formatter/common/bilingual_texts.h"
#include "formatter/common/help_lookup.h"
#include "formatter/common/help_viewer.h"
#include "formatter/common/settings_record.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"

namespace tavrel {
namespace {

std::size_t LastSeparator(const std::string& path) { return path.rfind('/'); }

bool HasSeparator(const std::string& path) { return LastSeparator(path) != std::string::npos; }

// The "." that starts the extension: the last one of the file-name part.
std::size_t ExtensionDot(const std::string& name) {
  const std::size_t dot = name.find_last_of('.');
  const std::size_t sep = LastSeparator(name);
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return std::string::npos;
  return dot;
}

}  // namespace

namespace {

bool HasHighBytes(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
}

// Kept in UTF-8 by NameFromSystem: valid UTF-8 with letters above 127.
bool KeptInUtf8(const std::string& name) {
  return HasHighBytes(name) && platform::is_valid_utf8(name);
}

// Whether both names reach the same entry: a name in the suite's set stands for one in UTF-8
// only where the disk holds no other entry under the set's own bytes.
bool SameOnDisk(const std::string& a, const std::string& b) {
  return platform::native_path(a) == platform::native_path(b);
}

// NameFromSystem for a name that stands in folder: the folder's path up to and including its
// last separator ("" for the current folder). The disk is asked there: a namesake of the name in
// the suite's bytes counts only where it stands beside the name, in its own folder.
std::string NameFromSystemIn(const std::string& folder, const std::string& name) {
  if (!KeptInUtf8(name)) return name;
  const std::string converted = platform::utf8_to_code_page(name, platform::CodePage::cp1252, '\0');
  return converted.find('\0') == std::string::npos && SameOnDisk(folder + converted, folder + name)
             ? converted
             : name;
}

// The folder a name joined to directory stands in, as NameFromSystemIn takes it.
std::string FolderPrefix(const std::string& directory) {
  return directory.empty() || platform::is_path_separator(directory.back()) ? directory
                                                                            : directory + "/";
}

}  // namespace

std::string NameFromSystem(const std::string& name) { return NameFromSystemIn("", name); }

std::string JoinPath(const std::string& directory, const std::string& name) {
  // Either part may come from the system in UTF-8 (the current folder, a dropped file) and the
  // other from the suite: both are brought into the suite's set when they fit it, else both
  // into UTF-8, so that the name is found and shown as named, never a mix of the two. The name
  // is looked up in the directory it is joined to, never in the current folder.
  const bool relative = name.empty() || !platform::is_path_separator(name.front());
  std::string d = NameFromSystem(directory);
  std::string n = relative ? NameFromSystemIn(FolderPrefix(directory), name) : NameFromSystem(name);
  if (KeptInUtf8(d) || KeptInUtf8(n)) {
    // A part the system gave in other bytes than UTF-8 stays as it is: only so is it found.
    const auto toUtf8 = [](std::string& part, const std::string& folder) {
      if (!HasHighBytes(part) || platform::is_valid_utf8(part)) return;
      std::string converted = platform::code_page_to_utf8(part, platform::CodePage::cp1252);
      if (SameOnDisk(folder + converted, folder + part)) part = std::move(converted);
    };
    toUtf8(d, "");
    toUtf8(n, relative ? FolderPrefix(directory) : "");
  }
  return platform::join_path(d, n);
}

std::string ExtractFileNamePart(const std::string& path) {
  const std::size_t p = LastSeparator(path);
  return p == std::string::npos ? path : path.substr(p + 1);
}

std::string ExtractDirectoryPart(const std::string& path) {
  const std::size_t p = LastSeparator(path);
  return p == std::string::npos ? std::string() : path.substr(0, p);
}

std::string ChangeFileExtension(const std::string& name, const std::string& ext) {
  const std::size_t dot = ExtensionDot(name);
  if (dot == std::string::npos) return name + "." + ext;
  return name.substr(0, dot + 1) + ext;
}

bool HasExtension(const std::string& name, const std::string& ext) {
  const std::size_t dot = ExtensionDot(name);
  return dot != std::string::npos && MakeUpperCase(name.substr(dot + 1)) == MakeUpperCase(ext);
}

bool HasAnyExtension(const std::string& name, std::initializer_list<const char*> exts) {
  return std::any_of(exts.begin(), exts.end(),
                     [&name](const char* ext) { return HasExtension(name, ext); });
}

bool IsGraphicsFileName(const std::string& name) {
  return std::any_of(std::begin(kGraphicsExtensions), std::end(kGraphicsExtensions),
                     [&name](const char* ext) { return HasExtension(name, ext); });
}

bool FileExistsByOpen(const std::string& name) {
  return !name.empty() && platform::file_exists(name);
}

std::string NameAsOnDisk(const std::string& name) {
  const std::size_t sep = LastSeparator(name);
  const std::string given = sep == std::string::npos ? name : name.substr(sep + 1);
  const std::string disk = platform::resolve_path(name);
  const std::size_t diskSep = disk.find_last_of('/');
  std::string found = diskSep == std::string::npos ? disk : disk.substr(diskSep + 1);
  if (found.empty() || given.empty() || !platform::file_exists(name)) return name;
  // The disk's name comes in UTF-8; the suite's own set is kept where the name was given in it,
  // and the disk is asked in the file's own folder.
  if (!KeptInUtf8(name))
    found = NameFromSystemIn(name.substr(0, name.size() - given.size()), found);
  if (found == given) return name;
  return name.substr(0, name.size() - given.size()) + found;
}

std::string ExactOutputName(const std::string& name) {
  return name.empty() ? name : platform::exact_disk_name(platform::output_path(name));
}

bool OutputExists(const std::string& name) {
  return !name.empty() && platform::file_exists(ExactOutputName(name));
}

namespace {

bool GraphicsFileExists(const std::string& name) {
  for (const char* ext : kGraphicsExtensions)
    if (FileExistsByOpen(ChangeFileExtension(name, ext))) return true;
  return false;
}

// The document's directory, SearchDirectories and the program directory, in the order searched.
std::vector<std::string> SearchFolders(const FileContext& ctx) {
  std::vector<std::string> folders = {ExtractDirectoryPart(ctx.CurrentDocument)};
  if (ctx.Settings) {
    std::string dirs = ctx.Settings->SearchDirectories.Str();
    while (!dirs.empty() && dirs.back() == ' ') dirs.pop_back();
    if (!dirs.empty() && dirs.back() != ';') dirs.push_back(';');
    while (dirs.size() > 1) {
      const std::size_t semi = dirs.find(';');
      // The settings record is a Windows-side text: "\\" separates there.
      folders.push_back(platform::windows_path(dirs.substr(0, semi)));
      dirs.erase(0, semi + 1);
    }
  }
  folders.push_back(ctx.ProgramDirectory);
  return folders;
}

}  // namespace

bool LocateFile(std::string& name, const FileContext& ctx) {
  if (HasSeparator(name)) {
    // A relative path in a document is the document's: "parts/a.ws" stands beside it, from
    // whatever folder the program runs.
    if (!platform::is_path_separator(name.front()) && !ctx.CurrentDocument.empty()) {
      const std::string beside = JoinPath(ExtractDirectoryPart(ctx.CurrentDocument), name);
      if (FileExistsByOpen(beside)) {
        name = beside;
        return true;
      }
    }
    // A path given in full that exists is taken as it is.
    if (FileExistsByOpen(name)) return true;
  }
  const bool result = !HasSeparator(name);
  const std::string part = ExtractFileNamePart(name);
  for (const std::string& folder : SearchFolders(ctx)) {
    name = JoinPath(folder, part);
    if (FileExistsByOpen(name)) return result;
  }
  return false;
}

bool LocatePatternFile(std::string& name, const FileContext& ctx, std::vector<std::string>& folders,
                       std::string* notAFile) {
  folders.clear();
  if (notAFile) notAFile->clear();
  // A device or pipe under the name is never read (/dev/zero would never end), but the user is
  // told that it is there rather than that nothing was found.
  const auto isFile = [&](const std::string& path) {
    const platform::FileError error =
        path.empty() ? platform::FileError::missing : platform::input_file_error(path);
    if (notAFile && notAFile->empty() &&
        (error == platform::FileError::is_directory || error == platform::FileError::not_a_file))
      *notAFile = path;
    return error == platform::FileError::none;
  };
  if (HasSeparator(name) && isFile(name)) return true;
  folders = SearchFolders(ctx);
  folders.push_back(JoinPath(ctx.ProgramDirectory, kPatternFolder));
  // A relative name keeps its folder part ("hyphenation/dehyph.tex" in the program folder).
  const bool withFolder = HasSeparator(name) && !platform::is_path_separator(name[0]);
  const std::string part = ExtractFileNamePart(name);
  std::vector<std::string> tails = {part};
  if (withFolder) tails.insert(tails.begin(), name);
  for (const std::string& folder : folders) {
    for (const std::string& tail : tails) {
      const std::string path = JoinPath(folder, tail);
      if (isFile(path)) {
        if (notAFile) notAFile->clear();
        name = path;
        return true;
      }
    }
  }
  return false;
}

std::optional<std::int64_t> GetFileDate(const std::string& name) {
  const auto t = platform::get_file_time(name);
  if (!t) return std::nullopt;
  const auto seconds = platform::time_t_from_local(*t);
  if (!seconds) return std::nullopt;
  return static_cast<std::int64_t>(*seconds);
}

namespace {

std::string GetEnvironmentText(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? std::string(value) : std::string();
}

}  // namespace

std::string MakePostScriptFileName(const std::string& name, const FileContext& ctx) {
  const std::string part = ExtractFileNamePart(name);
  if (!ctx.Settings || ctx.Settings->PsFileLocation == 0) {
    const std::string dir = ExtractDirectoryPart(ctx.CurrentDocument);
    return dir.empty() ? part : JoinPath(dir, part);
  }
  std::string temp = GetEnvironmentText("TEMP");
  if (temp.empty()) temp = GetEnvironmentText("TMP");
  if (temp.empty()) return name;
  return JoinPath(temp, part);
}

std::string ChooseFileExtension(const std::string& name, const std::string& kind,
                                const FileContext& ctx) {
  std::string result = name;
  const bool autoCorrect = !ctx.Settings || ctx.Settings->AutoCorrectExtension != 0;
  if (autoCorrect) {
    if (kind == "taf,fmt") {
      // The document's own outputs: another document's of a name in another case are not it.
      result = ChangeFileExtension(name, "taf");
      if (!OutputExists(result)) result = ChangeFileExtension(name, "fmt");
    } else if (kind == "ws") {
      result = ChangeFileExtension(name, "skt");
      if (!FileExistsByOpen(result)) {
        result = ChangeFileExtension(name, "txt");
        if (!FileExistsByOpen(result)) result = ChangeFileExtension(name, "ws");
      }
    } else {
      result = ChangeFileExtension(name, kind);
    }
  }
  if (ctx.Settings && ctx.Settings->PrintUnformattedFiles != 0 &&
      kind.find("fmt") != std::string::npos && !OutputExists(result))
    result = ChangeFileExtension(name, "ws");
  return result;
}

std::optional<std::string> MakeGraphicsFileName(const std::string& ext,
                                                const std::string& currentDocument) {
  std::string base = "Gra";
  if (!currentDocument.empty()) {
    const std::size_t dot = ExtensionDot(currentDocument);
    base = (dot == std::string::npos ? currentDocument : currentDocument.substr(0, dot)) + "_gra";
  }
  for (int n = 1; n <= 499; ++n) {
    const std::string candidate = base + (n < 10 ? "0" : "") + std::to_string(n) + "." + ext;
    if (!GraphicsFileExists(candidate)) return candidate;
  }
  return std::nullopt;
}

std::vector<std::string> EditorCommandWords(const std::string& setting) {
  if (setting.empty()) return {};
  if (FileExistsByOpen(setting)) return {setting};
  return platform::split_command_line(setting);
}

bool CommandProgramExists(const std::vector<std::string>& command) {
  return !command.empty() &&
         (FileExistsByOpen(command.front()) || !platform::find_on_path(command.front()).empty());
}

std::string ShowHelpTopic(HelpFiles& help, int number, std::ostream& out, HelpOpening* opening) {
  LookUpPanelNumber(help, std::string());  // reads the panel table on first use
  std::string title = "?";
  for (const HelpFiles::Panel& panel : help.Panels) {
    if (panel.Number == number && number != 0) {
      title = panel.Name;
      break;
    }
  }
  const std::string line = "Help topic " + std::to_string(number) + ": " + title;
  if (DesktopPresent()) {
    const std::string page = HelpTopicPage(help, number);
    const int opener = FileExistsByOpen(page) ? OpenHelpPage(page, opening != nullptr) : 0;
    if (opening) *opening = HelpOpening{page, opener, opener == 0};
    if (opener != 0) return std::string();
  }
  out << line << '\n';
  return line;
}

}  // namespace tavrel
