// The walk works on names exactly as the disk has them (a name that is not UTF-8 is shown and
// opened as it is), so it calls POSIX directly rather than the suite's Windows-style file API,
// which converts names.
#include "tools/do/file_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/shown_names.h"
#include "platform/text.h"
#include "tools/do/command_line.h"

namespace do_tool {

namespace {

constexpr std::array<std::string_view, 24> kExcludedExtensions = {
    ".EXE", ".DLL", ".DRV", ".OBJ", ".MET", ".COM", ".SYS", ".PDF", ".PSF", ".HLP", ".INF", ".OS2",
    ".DMP", ".LIB", ".ICO", ".INF", ".RES", ".GIF", ".JPG", ".BMP", ".PCX", ".TIF", ".SPU", ".SRF"};

constexpr std::size_t kMaxLineText = 254;

struct Entry {
  std::string Name;
  unsigned char Type = DT_UNKNOWN;
};

// The entry's size and last-write time, following a link to what it names.
struct EntryFacts {
  bool Known = false;
  std::uint64_t Size = 0;  // a regular file's; 0 for anything else
  std::time_t WriteTime = 0;
  dev_t Device = 0;
  ino_t Inode = 0;
  int Error = 0;  // why what the entry names could not be asked (a link that leads nowhere)
};

// A name as a line shows it: a newline or an escape sequence in a name stays text.
std::string Shown(std::string_view name) { return platform::shown_name(name); }

std::string DiskPath(const DoRun& run, const std::string& shown) {
  if (!shown.empty() && shown[0] == '/') return shown;
  const std::string& cwd = run.Context.CurrentDirectory;
  if (shown.empty()) return cwd;
  return cwd == "/" ? "/" + shown : cwd + "/" + shown;
}

void Fail(DoRun& run, const std::string& message) {
  // After a file that TYPE wrote without a final line end the message starts a line of its own.
  if (!run.AtLineStart) run.Write("\n");
  run.WriteLine("DO ERROR: " + message);
  run.ExitCode = kExitFailed;
}

// A file the command had to read and could not: named on the standard error, so that the output
// stays a list of what was found, and the run ends with the failure code, so that a batch file
// does not take the result for that of every file.
void PassByUnread(DoRun& run, const std::string& name, std::string_view what) {
  run.Note(Shown(name) + " " + std::string(what));
  run.ExitCode = kExitFailed;
}

EntryFacts FactsOf(const std::string& diskPath) {
  struct stat st;
  EntryFacts f;
  if (::stat(diskPath.c_str(), &st) == 0) {
    f.Size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    f.Device = st.st_dev;
    f.Inode = st.st_ino;
  } else {
    f.Error = errno;
    if (::lstat(diskPath.c_str(), &st) != 0) return f;
  }
  // A link that leads nowhere holds no file: its own length is no file's size.
  f.Known = true;
  f.WriteTime = st.st_mtime;
  return f;
}

// The facts of an entry whose size the command reads: one that cannot be asked (a link that
// leads nowhere, a folder that may be listed but not entered) is passed by as unread.
EntryFacts FactsOfRead(DoRun& run, const std::string& fullName, const std::string& diskPath,
                       std::string_view consequence) {
  EntryFacts facts = FactsOf(diskPath);
  if (facts.Error != 0)
    PassByUnread(run, fullName,
                 "cannot be read: " + std::string(std::strerror(facts.Error)) + ": " +
                     std::string(consequence));
  return facts;
}

// SIZE counts each file once: a link to a file of the tree, or a second hard link, adds nothing.
void AddToSizeTotal(DoRun& run, const EntryFacts& facts) {
  if (facts.Size == 0) return;
  if (!run.SizedFiles.insert({facts.Device, facts.Inode}).second) return;
  run.SizeTotal += static_cast<long double>(facts.Size);
}

// The local time of a stamp in the 2-second steps that the packed file time has.
platform::LocalDateTime PackedLocalTime(std::time_t t) {
  platform::LocalDateTime local = platform::local_from_time_t(t);
  local.second -= local.second % 2;
  local.millisecond = 0;
  return local;
}

std::string SizeDateLine(const std::string& fullName, const EntryFacts& facts) {
  platform::LocalDateTime t = PackedLocalTime(facts.WriteTime);
  return Shown(fullName) + " (" + FormatByteSize(static_cast<long double>(facts.Size)) + "; " +
         std::to_string(t.month) + "-" + std::to_string(t.day) + "-" + std::to_string(t.year) +
         ")\n";
}

void WriteSizeDateLine(const DoRun& run, const std::string& fullName, const EntryFacts& facts) {
  run.Write(SizeDateLine(fullName, facts));
}

// On Linux only an executable file is a program, and the shell runs the one of exactly the
// name typed: such a hit is named first. A file of the name with ".EXE", ".COM", ".CMD" or ".BAT"
// that can be run comes after those of every PATH folder, as the shell never runs it for the
// name.
void CompareProgram(DoRun& run, const Entry& entry, const std::string& fullName,
                    const std::string& diskPath) {
  const bool exact = entry.Name == run.ProgramWord;
  bool named = exact;
  const std::string upper = UpperCaseText(entry.Name);
  for (const char* ext : {".EXE", ".COM", ".CMD", ".BAT"})
    named = named || upper == run.ProgramName + ext;
  if (!named) return;
  struct stat st;
  if (::stat(diskPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      ::access(diskPath.c_str(), X_OK) != 0)
    return;
  const std::string line =
      run.CommandWord == "WHICHFIRST" ? Shown(fullName) : SizeDateLine(fullName, FactsOf(diskPath));
  if (run.CommandWord == "WHICHFIRST") {
    if (exact && !run.ProgramFound) run.Write(line);
    if (!exact && run.OtherPrograms.empty()) run.OtherPrograms.push_back(line);
  } else if (exact) {
    run.Write(line);
  } else {
    run.OtherPrograms.push_back(line);
  }
  if (exact) run.ProgramFound = true;
}

// Renames without replacing: on Linux "README" -> "readme" would otherwise overwrite a
// different file "readme".
bool RenameNoReplace(const std::string& from, const std::string& to, std::string& reason) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  int error = errno;
  struct stat a, b;
  bool sameFile = ::lstat(from.c_str(), &a) == 0 && ::lstat(to.c_str(), &b) == 0 &&
                  a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  // A file system that ignores case finds the new spelling as the same file; one that does
  // not support the flag gets the check by hand.
  if ((error == EEXIST && sameFile) ||
      (error == EINVAL && ::lstat(to.c_str(), &b) != 0 && errno == ENOENT)) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    error = errno;
  }
  reason = error == EEXIST ? "a file of that name exists" : std::strerror(error);
  return false;
}

void RenameCase(DoRun& run, const Entry& entry, const std::string& dirSlash) {
  run.Write(Shown(entry.Name));
  std::string renamed = CaseRenamed(run.Mode, entry.Name);
  if (renamed == entry.Name) {
    run.WriteLine(" (OK)");
    return;
  }
  run.WriteLine(" --> " + Shown(renamed));
  std::string reason;
  if (!RenameNoReplace(DiskPath(run, dirSlash + entry.Name), DiskPath(run, dirSlash + renamed),
                       reason))
    Fail(run, "Could not rename " + Shown(dirSlash + entry.Name) + ": " + reason);
}

void ChangeTime(DoRun& run, const std::string& fullName, const std::string& diskPath, bool isDir) {
  run.Write(Shown(fullName));
  // Folder times are the file system's own record of changes inside them (and ".." lies
  // outside the walk): they are shown but never set.
  if (isDir) return run.WriteLine(" (not changed: a directory)");
  // A link may lead out of the folder the user named: the file it names is not touched.
  struct stat linkStat;
  if (::lstat(diskPath.c_str(), &linkStat) == 0 && S_ISLNK(linkStat.st_mode) &&
      ::stat(diskPath.c_str(), &linkStat) == 0)
    return run.WriteLine(" (not changed: a link)");
  EntryFacts facts = FactsOf(diskPath);
  platform::LocalDateTime t = PackedLocalTime(facts.WriteTime);
  if (run.Mode == DoCommand::kTime) {
    if (t.hour == run.NewHour && t.minute == run.NewMinute) return run.WriteLine(" (OK)");
    t.hour = run.NewHour;
    t.minute = run.NewMinute;
  } else {
    if (t.day == run.NewDay && t.month == run.NewMonth && t.year == run.NewYear)
      return run.WriteLine(" (OK)");
    t.day = run.NewDay;
    t.month = run.NewMonth;
    t.year = run.NewYear;
  }
  std::optional<std::time_t> stamp = platform::time_t_from_local(t);
  // A time the clocks skip that day comes back as another time: it does not exist.
  if (stamp) {
    platform::LocalDateTime back = platform::local_from_time_t(*stamp);
    if (back.year != t.year || back.month != t.month || back.day != t.day || back.hour != t.hour ||
        back.minute != t.minute)
      stamp.reset();
  }
  // Only the last-write time changes; the access time stays.
  struct timespec times[2] = {{0, UTIME_OMIT}, {stamp ? *stamp : 0, 0}};
  if (!facts.Known || !stamp) {
    run.WriteLine(" (not changed: no such time)");
    run.ExitCode = kExitFailed;
  } else if (::utimensat(AT_FDCWD, diskPath.c_str(), times, 0) != 0) {
    run.WriteLine(std::string(" (not changed: ") + std::strerror(errno) + ")");
    run.ExitCode = kExitFailed;
  } else {
    run.WriteLine(" (changed)");
  }
}

void DoEntryAction(DoRun& run, const Entry& entry, bool isDir, const std::string& dirSlash) {
  std::string fullName = dirSlash + entry.Name;
  // A search opens its files by their names in the walk's folder: no path is made for them.
  const bool search = run.Mode == DoCommand::kSearch || run.Mode == DoCommand::kSearchList;
  const std::string diskPath = search ? std::string() : DiskPath(run, fullName);
  switch (run.Mode) {
    case DoCommand::kSearch:
    case DoCommand::kSearchList:
      if (!isDir) SearchFileText(run, fullName, entry.Type == DT_REG);
      break;
    case DoCommand::kList:
    case DoCommand::kRename:
      if (!isDir) run.WriteLine(Shown(fullName));
      break;
    case DoCommand::kSize:
      AddToSizeTotal(run, FactsOfRead(run, fullName, diskPath, "not counted"));
      break;
    case DoCommand::kListDir:
    case DoCommand::kTree:
      break;
    case DoCommand::kListSize:
      run.WriteLine(Shown(fullName) + " (" +
                    FormatByteSize(static_cast<long double>(
                        FactsOfRead(run, fullName, diskPath, "its size is not known").Size)) +
                    ")");
      break;
    case DoCommand::kListSizeDate:
      WriteSizeDateLine(run, fullName,
                        FactsOfRead(run, fullName, diskPath, "its size is not known"));
      break;
    case DoCommand::kWhich:
      CompareProgram(run, entry, fullName, diskPath);
      break;
    case DoCommand::kLowerCase:
    case DoCommand::kUpperCase:
    case DoCommand::kCapital:
      if (!isDir) RenameCase(run, entry, dirSlash);
      break;
    case DoCommand::kTime:
    case DoCommand::kDate:
      ChangeTime(run, fullName, diskPath, isDir);
      break;
    case DoCommand::kType:
      if (!isDir) TypeFile(run, fullName, entry.Type == DT_REG);
      break;
  }
}

// The folder's own name for TREE: the text between the last two separators before the mask.
std::string TreeName(const std::string& path) {
  std::size_t last = path.size() < 2 ? std::string::npos : path.find_last_of('/', path.size() - 2);
  if (last == std::string::npos) return path;
  std::size_t previous = last == 0 ? std::string::npos : path.find_last_of('/', last - 1);
  std::string name = previous == std::string::npos ? path.substr(0, last)
                                                   : path.substr(previous + 1, last - previous - 1);
  return name.empty() ? "/" : name;
}

// Unicode's lower case of a letter, from the C library's tables of its built-in UTF-8 locale:
// the same whatever locale the user runs under.
char32_t UnicodeLower(char32_t c) {
  static const locale_t kUtf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  if (!kUtf8) return platform::fold_case(c);
  return static_cast<char32_t>(::towlower_l(static_cast<wint_t>(c), kUtf8));
}

enum class Opened { kFile, kPassedBy, kFailed };

// Opens a file for reading by the platform's rule (regular files only: a named pipe would block
// the run, a device would be read without end). Anything else gets a note naming its kind and
// is passed by, as grep -r does.
// A file the folder's listing gave as regular is opened at once and its kind checked on the
// open file: one status call, where every file of a search counts.
Opened OpenRegularFile(const DoRun& run, const std::string& name, bool listedRegular, int& fd,
                       struct stat& st, std::string& reason) {
  if (listedRegular) {
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    fd = run.WalkFolder >= 0
             ? ::openat(run.WalkFolder, name.c_str() + (name.find_last_of('/') + 1), kFlags)
             : ::open(DiskPath(run, name).c_str(), kFlags);
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return Opened::kFile;
    // Replaced since the listing, or not to be opened: the careful way below tells why.
    if (fd >= 0) ::close(fd);
  }
  const std::string path = DiskPath(run, name);
  platform::FileError error = platform::FileError::none;
  fd = platform::open_input_descriptor(path, error);
  const int openErrno = errno;
  if (fd >= 0 && ::fstat(fd, &st) == 0) return Opened::kFile;
  if (fd >= 0) {
    reason = std::strerror(errno);
    ::close(fd);
    fd = -1;
    return Opened::kFailed;
  }
  if (error != platform::FileError::not_a_file && error != platform::FileError::is_directory) {
    // The system's own words, as the other read errors of the walk give them.
    reason = std::strerror(openErrno);
    return Opened::kFailed;
  }
  if (::stat(path.c_str(), &st) != 0) st = {};
  const char* kind = S_ISFIFO(st.st_mode)                         ? "a named pipe"
                     : S_ISSOCK(st.st_mode)                       ? "a socket"
                     : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                     : S_ISDIR(st.st_mode)                        ? "a folder"
                                                                  : "something else";
  run.Note(Shown(name) + " is " + kind + ", not a file: skipped");
  return Opened::kPassedBy;
}

// The folder part of a path below a drive's folder with "." and ".." taken out; ".." at the
// top stays at the top, so that no path leaves the drive. The last part (the mask) stays.
std::string WithinDrive(const std::string& rest) {
  std::size_t slash = rest.find_last_of('/');
  std::vector<std::string> parts;
  for (std::size_t at = 0; slash != std::string::npos && at < slash;) {
    std::size_t end = rest.find('/', at);
    std::string part = rest.substr(at, end - at);
    at = end + 1;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
  }
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  return out + "/" + (slash == std::string::npos ? rest : rest.substr(slash + 1));
}

}  // namespace

bool IsDrivePath(const DoRun& run, const std::string& path) {
  if (path.size() < 2 || path[1] != ':' ||
      !((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
    return false;
  // On this disk "x:dir" may be a folder's own name: only a name that is none starts a drive.
  struct stat st;
  return ::lstat(DiskPath(run, path.substr(0, path.find('/'))).c_str(), &st) != 0;
}

bool NamesFolder(const DoRun& run, const std::string& path) {
  std::string disk = path;
  if (IsDrivePath(run, path)) {
    const platform::Drive* d = platform::find_drive(run.Context.Drives, path[0]);
    if (!d) return false;
    disk = (d->root == "/" ? "" : d->root) + WithinDrive(path.substr(2));
  }
  struct stat st;
  return ::stat(DiskPath(run, disk).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void WalkStartPath(DoRun& run) {
  std::string& path = run.StartPath;
  if (IsDrivePath(run, path)) {
    const platform::Drive* d = platform::find_drive(run.Context.Drives, path[0]);
    if (!d)
      return Fail(run, std::string("Drive ") + UpperCaseText(path.substr(0, 1)) +
                           ": is not mapped (see CORVINA_DRIVES)");
    path = (d->root == "/" ? "" : d->root) + WithinDrive(path.substr(2));
  }
  ProcessMatchingFiles(run, path);
}

void ProcessMatchingFiles(DoRun& run, const std::string& path) {
  ++run.Depth;
  std::size_t slash = path.find_last_of('/');
  std::string dirSlash = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string mask = slash == std::string::npos ? path : path.substr(slash + 1);
  struct stat named;
  if (run.Mode == DoCommand::kListDir && run.Depth == 1 &&
      mask.find_first_of("*?") == std::string::npos &&
      ::lstat(DiskPath(run, path).c_str(), &named) == 0 && !S_ISDIR(named.st_mode)) {
    // A file named is that file, not the folder it stands in.
    run.WriteLine(Shown(path));
  } else if (run.Mode == DoCommand::kListDir) {
    // The folder the mask stands in: "/" only for the root itself.
    run.WriteLine(Shown(slash == std::string::npos ? "."
                        : slash == 0               ? "/"
                                                   : path.substr(0, slash)));
  } else if (run.Mode == DoCommand::kTree) {
    run.WriteLine(std::string(2 * static_cast<std::size_t>(run.Depth & 0xFF), ' ') +
                  Shown(TreeName(path)));
  }

  std::vector<Entry> entries;
  std::string folder = DiskPath(run, dirSlash);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) {
    // PATH often names folders that do not exist; the program search passes them by.
    if (run.Mode != DoCommand::kWhich)
      Fail(run, "Could not read directory " + Shown(dirSlash.empty() ? folder : dirSlash) + ": " +
                    std::strerror(errno));
    --run.Depth;
    return;
  }
  while (dirent* d = ::readdir(dir)) {
    if (platform::match_dos_wildcard(mask, d->d_name)) entries.push_back({d->d_name, d->d_type});
  }
  // Kept open while the entries are handled; the folder above is the walk's again afterwards.
  const int folderAbove = std::exchange(run.WalkFolder, ::dirfd(dir));
  // The disk's order changes with its history; the walk's output should not.
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.Name < b.Name; });
  if (entries.empty() && run.Mode != DoCommand::kWhich) run.WriteLine("no files found.");

  for (const Entry& entry : entries) {
    bool realDir = entry.Type == DT_DIR;
    bool isDir = realDir;
    if (entry.Type == DT_UNKNOWN || entry.Type == DT_LNK) {
      const std::string diskPath = DiskPath(run, dirSlash + entry.Name);
      struct stat st;
      if (entry.Type == DT_UNKNOWN && ::lstat(diskPath.c_str(), &st) == 0)
        realDir = S_ISDIR(st.st_mode);
      // A link to a folder is shown as a folder but never entered: links may form loops.
      isDir = ::stat(diskPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    bool matched = run.Mode == DoCommand::kWhich || (run.Wildcards.empty() && run.Names.empty());
    if (!matched) {
      std::string upper = UpperCaseText(entry.Name);
      for (const std::string& w : run.Wildcards)
        if ((matched = MatchWildcard(w, upper))) break;
      for (DoRun::NameMask& name : run.Names) {
        if (name.Name != entry.Name) continue;
        matched = name.Found = true;
      }
    }
    if (matched) DoEntryAction(run, entry, isDir, dirSlash);
    if (realDir && entry.Name[0] != '.' && run.Mode != DoCommand::kWhich && !run.NoSubdirs)
      ProcessMatchingFiles(run, dirSlash + entry.Name + "/" + mask);
  }
  ::closedir(dir);
  run.WalkFolder = folderAbove;
  --run.Depth;
}

bool MatchWildcard(std::string_view pattern, std::string_view name) {
  std::size_t i = 0, j = 0;
  while (i < pattern.size() || j < name.size()) {
    if (i < pattern.size() && pattern[i] == '*') {
      if (i + 1 == pattern.size()) return true;
      ++i;
      while (j + 1 < name.size() && name[j] != pattern[i]) ++j;
      continue;
    }
    if (i >= pattern.size() || j >= name.size()) return false;
    if (pattern[i] != name[j] && pattern[i] != '?') return false;
    ++i;
    ++j;
  }
  return true;
}

// By the file's own extension: a folder "pics.gif.d" hides none of the texts it holds.
bool IsExcludedFile(std::string_view name) {
  // Upper-cased without a copy of the name, as it runs for every file searched.
  const std::size_t slash = name.find_last_of('/');
  const std::string_view own = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const std::size_t dot = own.rfind('.');
  if (dot == std::string_view::npos || own.size() - dot != 4) return false;
  char ext[4] = {'.'};
  for (std::size_t k = 1; k < 4; ++k) {
    const char c = own[dot + k];
    ext[k] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  }
  const std::string_view candidate(ext, 4);
  return std::find(kExcludedExtensions.begin(), kExcludedExtensions.end(), candidate) !=
         kExcludedExtensions.end();
}

std::string CaseRenamed(DoCommand mode, std::string_view name) {
  const bool utf8 = platform::is_valid_utf8(name);
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    const bool upper = mode == DoCommand::kUpperCase || (mode == DoCommand::kCapital && i == 0);
    if (utf8 && c >= 0x80) {
      // A UTF-8 name is lowered letter by letter as Unicode has it ("ŁÓDŹ" -> "łódź"); upper
      // case is "a".."z" alone.
      const platform::Utf8Char d = platform::decode_utf8(name, i);
      if (upper)
        out.append(name.substr(i, d.length));
      else
        platform::append_utf8(out, UnicodeLower(d.code_point));
      i += d.length;
      continue;
    }
    // A name that is not UTF-8 is taken as Windows' character set, as old archives give it:
    // its capitals 0xC0-0xDE are lowered too.
    const bool lower = !upper && ((c >= 'A' && c <= 'Z') || (!utf8 && c >= 0xC0 && c <= 0xDE));
    const bool raise = upper && c >= 'a' && c <= 'z';
    out += static_cast<char>(lower ? c + 32 : raise ? c - 32 : c);
    ++i;
  }
  return out;
}

void SearchFileText(DoRun& run, const std::string& name, bool listedRegular) {
  if (IsExcludedFile(name)) return;
  if (!run.Finder1) run.Finder1.emplace(run.SearchText1);
  if (run.HasSecondText && !run.Finder2) run.Finder2.emplace(run.SearchText2);
  std::string reason;
  int fd = -1;
  struct stat st {};
  Opened opened = OpenRegularFile(run, name, listedRegular, fd, st, reason);
  if (opened == Opened::kPassedBy) return;
  // A file that cannot be opened (unreadable, a broken or looping link) is passed by: the list
  // stays a list of hits, and the run fails.
  if (opened == Opened::kFailed)
    return PassByUnread(run, name, "cannot be opened: " + reason + ": skipped");
  const LineSearch search{&*run.Finder1, run.HasSecondText ? &*run.Finder2 : nullptr,
                          run.SearchOperator, run.Mode == DoCommand::kSearch};
  bool firstHit = true;
  const bool read = ForEachHitLineOfFile(
      fd, static_cast<std::uint64_t>(st.st_size), run.ReadBuffer, search,
      [&](std::uint32_t lineNumber, std::string_view line) {
        if (firstHit) {
          if (run.Mode == DoCommand::kSearch) run.WriteLine(std::string(64, '='));
          run.WriteLine(Shown(name));
          if (run.Mode == DoCommand::kSearch) run.WriteLine(std::string(64, '-'));
          firstHit = false;
          // SEARCHLIST names a file once and shows no lines: the rest need not be read.
          if (run.Mode == DoCommand::kSearchList) return false;
        }
        run.WriteLine("(" + std::to_string(lineNumber) + ") " +
                      std::string(line.substr(0, kMaxLineText)));
        return true;
      },
      reason);
  ::close(fd);
  if (!read) Fail(run, "Could not read file " + Shown(name) + ": " + reason);
}

void TypeFile(DoRun& run, const std::string& name, bool listedRegular) {
  int fd = -1;
  std::string reason;
  struct stat st {};
  Opened opened = OpenRegularFile(run, name, listedRegular, fd, st, reason);
  if (opened == Opened::kPassedBy) return;
  run.WriteLine("");
  run.WriteLine(std::string(64, '='));
  run.WriteLine(Shown(name));
  run.WriteLine(std::string(64, '-'));
  if (opened == Opened::kFailed) {
    run.WriteLine("DO ERROR: Could not open file");
    run.ExitCode = kExitFailed;
    return;
  }
  char buffer[65536];
  while (true) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) {
      if (got < 0) Fail(run, "Could not read file " + Shown(name) + ": " + std::strerror(errno));
      break;
    }
    // The end-of-file mark of old text files ends the copy; it is still written.
    const void* eof = std::memchr(buffer, 0x1A, static_cast<std::size_t>(got));
    std::size_t count = eof ? static_cast<std::size_t>(static_cast<const char*>(eof) - buffer) + 1
                            : static_cast<std::size_t>(got);
    run.Write(std::string_view(buffer, count));
    if (eof) break;
  }
  ::close(fd);
}

}  // namespace do_tool
