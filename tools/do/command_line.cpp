#include "tools/do/command_line.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/decimal.h"
#include "platform/files.h"
#include "platform/shown_names.h"
#include "platform/text.h"
#include "tools/do/drive_commands.h"
#include "tools/do/file_walk.h"

namespace do_tool {

namespace {

constexpr std::size_t kMaxWildcards = 20;
constexpr std::size_t kMaxWildcardLength = 25;

constexpr std::array<const char*, 12> kHelpHead = {
    "DO 1.03 for Windows 95-XP 5/2004",
    "        available for Windows (Win95se, 98, ME, NT, 2000, XP) and eCS, OS/2",
    "General Syntax: DO COMMANDNAME [.] [WILDCARD1 WILDCARD2...] [COMMANDPARAMETER]",
    "DO DISKFREE D: shows the free disk space of disk D:",
    "DO DISKSIZE D: shows the size of disk D:",
    "DO DISKINFO D: shows free disk space and size of disk D: and ?: show all drives",
    "DO LISTDIR  lists all directories",
    "DO SIZE D:\\MYDIR  shows the size of all files in the directory (with subdirs)",
    "DO TREE     shows a directory tree",
    "DO LIST     shows full file name of all files",
    "DO LISTSIZE shows full file name and size of all files, LISTSIZEDATE plus date",
    "DO TYPE *.TXT prints all *.TXT files to stdout (with subdirs)",
};
constexpr std::array<const char*, 8> kHelpTail = {
    "DO LOWERCASE, UPPERCASE, CAPITAL renames files: file.txt, FILE.TXT, File.txt",
    "DO TIME:HH.MM changes the file time, but remains the file date",
    "DO DATE:MM-DD-YY or DATE:DD.MM.YY changes the file date, but reamains time",
    "DO WHICH PROGRAMNAME  shows full filename of progs which will be executed",
    "DO WAIT n   waits for n seconds",
    "DO WAITFORDRIVE D: waits for availability of drive D: (floppy or CD-ROM)",
    "DO SET NAME reads environment variable NAME from stdin and writes temp.cmd",
    "For most commands, you can type wildcard filenames. A single dot omits subdirs.",
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int TwoDigits(const std::string& w, std::size_t pos) {
  return static_cast<int>(platform::read_digits(std::string_view(w).substr(pos, 2)).value);
}

// A refusal of ours (the run state has room for 20 wildcards of 25 characters; a longer one
// cut short would select other files than the user asked for).
int Refuse(DoRun& run, const std::string& reason) {
  run.WriteLine("DO ERROR: " + reason);
  run.WriteLine(kHelpHead[2]);
  return kExitFailed;
}

// "TIME:HH.MM" with real digits and a real time of day.
bool ReadTimeWord(DoRun& run) {
  const std::string& w = run.CommandWord;
  if (w.size() != 10 || w.find('.') != 7) return false;
  if (!IsDigit(w[5]) || !IsDigit(w[6]) || !IsDigit(w[8]) || !IsDigit(w[9])) return false;
  run.NewHour = TwoDigits(w, 5);
  run.NewMinute = TwoDigits(w, 8);
  return run.NewHour <= 23 && run.NewMinute <= 59;
}

// "DATE:MM-DD-YY" or "DATE:DD.MM.YY" with real digits and a date of the calendar.
bool ReadDateWord(DoRun& run) {
  const std::string& w = run.CommandWord;
  if (w.size() != 13) return false;
  bool american = w.find('-') == 7;
  if (!american && w.find('.') != 7) return false;
  if (w[10] != w[7]) return false;
  for (std::size_t pos : {5, 6, 8, 9, 11, 12})
    if (!IsDigit(w[pos])) return false;
  int a = TwoDigits(w, 5), b = TwoDigits(w, 8), y = TwoDigits(w, 11);
  run.NewYear = y < 80 ? y + 2000 : y + 1900;
  run.NewMonth = american ? a : b;
  run.NewDay = american ? b : a;
  return platform::is_valid_date_time(
      platform::LocalDateTime{run.NewYear, run.NewMonth, run.NewDay, 0, 0, 0, 0});
}

// Whether the words leave room for word 2 as the start path.
bool StartWordGiven(const DoRun& run) {
  return run.ParamCount() >= 2 + (run.NoSubdirs ? 1 : 0) + run.Wildcards.size();
}

// Whether the disk has PATH as written (or the folder of its last part): on this disk "\" is
// a character of a name, so that a folder "back\slash" is that folder.
bool OnDiskAsWritten(const DoRun& run, std::string path) {
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  if (NamesFolder(run, path)) return true;
  // A mask or file name after a folder that holds the backslashes ("back\slash/*.txt").
  const std::size_t slash = path.rfind('/');
  return slash != std::string::npos && path.find('\\', slash) == std::string::npos &&
         path.find('\\') < slash && NamesFolder(run, path.substr(0, slash));
}

// The start path for every command but SEARCH: word 2 when the words leave room for it,
// else the current folder. A path that the disk does not have as written is read as a batch
// line writes it, "\" for "/".
void DeriveStartPath(DoRun& run) {
  std::string path;
  if (StartWordGiven(run)) {
    path = run.Word(2);
    if (!OnDiskAsWritten(run, path))
      for (char& c : path)
        if (c == '\\') c = '/';
    const bool endsInSlash = path.size() > 1 && path.back() == '/';
    if (endsInSlash) path.pop_back();
    // A path that names a folder is that folder ("./proj", "../proj", "a.b"); only where no
    // folder is there is a last part with "*", "?" or "." a mask of names ("*.txt", "a.b").
    // A final "/" says folder, also of one that is not there (which the walk then reports).
    const std::string last = path.substr(path.find_last_of("/:") + 1);
    if (endsInSlash || path.find_first_of("*?.") == std::string::npos || last == "." ||
        last == ".." || NamesFolder(run, path))
      path += !path.empty() && path.back() == '/' ? "*.*" : "/*.*";
  } else {
    path = run.Context.CurrentDirectory;
    if (!path.empty() && path.back() == '/') path.pop_back();
    path += "/*.*";
  }
  run.StartPath = path;
}

bool IsWildcardWord(const std::string& w) {
  return w.find('*') != std::string::npos || (w.find('?') != std::string::npos && w != "?:");
}

// A name after the start path is a mask of the walk, as a wildcard there is: "DO LIST . d.ws"
// lists d.ws alone (RENAME's words are its old and new names).
void TakeNamesAfterPath(DoRun& run) {
  if (run.Mode == DoCommand::kRename || !StartWordGiven(run)) return;
  for (std::size_t i = 3; i <= run.ParamCount(); ++i) {
    const std::string& w = run.Word(i);
    if (w != "." && !IsWildcardWord(w)) run.Names.push_back({w, false});
  }
}

// False when the walk was refused: an empty name is no folder (made "/*.*" it would walk, and
// rename or re-date, every file from the root down).
bool StartWalk(DoRun& run, DoCommand mode) {
  if (StartWordGiven(run) && run.Word(2).empty()) {
    run.ExitCode = Refuse(run, "an empty name is not a file or folder name");
    return false;
  }
  run.Mode = mode;
  TakeNamesAfterPath(run);
  WalkStartPath(run);
  // A name that selected nothing is said, as a start path that finds nothing is.
  for (const DoRun::NameMask& name : run.Names)
    if (!name.Found) run.WriteLine("no files found: " + platform::shown_name(name.Name));
  return true;
}

int RunSearch(DoRun& run) {
  run.Mode = run.CommandWord == "SEARCH" ? DoCommand::kSearch : DoCommand::kSearchList;
  std::size_t k = 1 + (run.NoSubdirs ? 1 : 0) + run.Wildcards.size();
  std::size_t rest = run.ParamCount() >= k ? run.ParamCount() - k : 0;
  if (rest == 1) {
    run.SearchText1 = UpperCaseText(run.Word(k + 1));
    run.HasSecondText = false;
  } else if (rest == 3) {
    run.SearchText1 = UpperCaseText(run.Word(k + 1));
    std::string op = UpperCaseText(run.Word(k + 2));
    run.SearchOperator = op == "OR" ? kOperatorOr : op == "ANDNOT" ? kOperatorAndNot : kOperatorAnd;
    run.SearchText2 = UpperCaseText(run.Word(k + 3));
    run.HasSecondText = true;
  } else {
    ShowSearchHelp(run);
    return run.ExitCode;
  }
  run.StartPath = run.Context.CurrentDirectory;
  if (run.StartPath.empty() || run.StartPath.back() != '/') run.StartPath += "/";
  run.StartPath += "*.*";
  WalkStartPath(run);
  return run.ExitCode;
}

void RunRename(DoRun& run) {
  if (run.ParamCount() != 3) {
    run.WriteLine("Usage: DO RENAME OLDNAME NEWNAME");
    return;
  }
  run.RenameOld = run.Word(2);
  run.RenameNew = run.Word(3);
  auto weight = [](const std::string& w) {
    return CountCharInText(w, '*') + 10 * CountCharInText(w, '?');
  };
  if (weight(run.RenameOld) != weight(run.RenameNew))
    run.WriteLine("The number of * and ? characters has to be the same in OLDNAME and NEWNAME");
  StartWalk(run, DoCommand::kRename);
}

void RunSize(DoRun& run) {
  if (!StartWalk(run, DoCommand::kSize)) return;
  run.Write("Size of " + platform::shown_name(run.StartPath) + " is " +
            FormatByteSize(run.SizeTotal));
}

void RunWhich(DoRun& run) {
  run.Mode = DoCommand::kWhich;
  run.ProgramWord = run.Word(2);
  run.ProgramName = UpperCaseText(run.ProgramWord);
  run.ProgramFound = false;
  // Only the four extensions are refused: on Linux a "." is part of many programs' names
  // ("python3.12", "mkfs.ext4").
  const std::size_t dot = run.ProgramName.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : run.ProgramName.substr(dot);
  if (ext == ".EXE" || ext == ".COM" || ext == ".CMD" || ext == ".BAT") {
    run.WriteLine("Do not enter the extension! *.EXE, *.COM, *.CMD and *.BAT will be searched");
    return;
  }
  run.OtherPrograms.clear();
  FindOnPath(run);
  if (run.CommandWord == "WHICHFIRST") {
    if (!run.ProgramFound && !run.OtherPrograms.empty()) run.Write(run.OtherPrograms.front());
  } else {
    for (const std::string& line : run.OtherPrograms) run.Write(line);
  }
  if (!run.ProgramFound && run.OtherPrograms.empty()) run.WriteLine("no file found in PATH");
}

// One row per command word, tested in this order; the first that fits runs.
struct CommandRow {
  bool (*Fits)(const std::string& word);
  void (*Run)(DoRun& run);
};

template <const char*... Words>
bool Is(const std::string& word) {
  return ((word == Words) || ...);
}

constexpr char kList[] = "LIST", kType[] = "TYPE", kRename[] = "RENAME", kRen[] = "REN",
               kListSize[] = "LISTSIZE", kListSizeDate[] = "LISTSIZEDATE",
               kLowerCase[] = "LOWERCASE", kUpperCase[] = "UPPERCASE", kCapital[] = "CAPITAL",
               kSize[] = "SIZE", kFree[] = "FREE", kDiskFree[] = "DISKFREE",
               kDiskSize[] = "DISKSIZE", kDiskInfo[] = "DISKINFO", kWhich[] = "WHICH",
               kWhichFirst[] = "WHICHFIRST", kWait[] = "WAIT", kWaitForDrive[] = "WAITFORDRIVE",
               kIsDriveReady[] = "ISDRIVEREADY", kListDir[] = "LISTDIR", kTree[] = "TREE",
               kSet[] = "SET", kSound[] = "SOUND";

const CommandRow kCommands[] = {
    {Is<kList>, [](DoRun& r) { StartWalk(r, DoCommand::kList); }},
    {Is<kType>, [](DoRun& r) { StartWalk(r, DoCommand::kType); }},
    {Is<kRename, kRen>, RunRename},
    {Is<kListSize>, [](DoRun& r) { StartWalk(r, DoCommand::kListSize); }},
    {Is<kListSizeDate>, [](DoRun& r) { StartWalk(r, DoCommand::kListSizeDate); }},
    {Is<kLowerCase>, [](DoRun& r) { StartWalk(r, DoCommand::kLowerCase); }},
    {Is<kUpperCase>, [](DoRun& r) { StartWalk(r, DoCommand::kUpperCase); }},
    {Is<kCapital>, [](DoRun& r) { StartWalk(r, DoCommand::kCapital); }},
    {[](const std::string& w) { return w.rfind("TIME:", 0) == 0; },
     [](DoRun& r) {
       if (!ReadTimeWord(r)) return r.WriteLine("Usage: DO TIME:HH.MM");
       StartWalk(r, DoCommand::kTime);
     }},
    {[](const std::string& w) { return w.rfind("DATE:", 0) == 0; },
     [](DoRun& r) {
       if (!ReadDateWord(r)) return r.WriteLine("Usage: DO DATE:MM-DD-YY or DO DATE:DD.MM.YY");
       StartWalk(r, DoCommand::kDate);
     }},
    {Is<kSize>, RunSize},
    {[](const std::string& w) { return Is<kFree, kDiskFree>(w) || Is<kDiskSize, kDiskInfo>(w); },
     ShowDriveReport},
    {Is<kWhich, kWhichFirst>, RunWhich},
    {Is<kWait>,
     [](DoRun& r) {
       if (r.ParamCount() > 1) WaitSeconds(r, 2);
     }},
    {Is<kWaitForDrive>,
     [](DoRun& r) {
       if (r.ParamCount() > 1) WaitForDrive(r);
     }},
    {Is<kIsDriveReady>,
     [](DoRun& r) {
       if (r.ParamCount() > 1) TestDriveReady(r);
     }},
    {Is<kListDir>, [](DoRun& r) { StartWalk(r, DoCommand::kListDir); }},
    {Is<kTree>, [](DoRun& r) { StartWalk(r, DoCommand::kTree); }},
    {Is<kSet>, WriteSetFile},
    {Is<kSound>, RunSoundCommand},
};

}  // namespace

const std::string& DoRun::Word(std::size_t i) const {
  static const std::string kNone;
  return i < Words.size() ? Words[i] : kNone;
}

void DoRun::Write(std::string_view text) const {
  if (std::fwrite(text.data(), 1, text.size(), Context.Out) != text.size() && !OutputError)
    OutputError = errno ? errno : EIO;
  if (!text.empty()) AtLineStart = text.back() == '\n';
}

void DoRun::Note(std::string_view text) const {
  std::fprintf(Context.Err, "DO NOTE: %.*s\n", static_cast<int>(text.size()), text.data());
}

void DoRun::WriteLine(std::string_view text) const {
  Write(text);
  Write("\n");
}

std::string UpperCaseText(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

int CountCharInText(std::string_view text, char ch) {
  int count = 0;
  for (char c : text) count += c == ch;
  return count;
}

std::string FormatByteSize(long double value) {
  struct Unit {
    long double Limit;
    const char* Name;
  };
  static constexpr Unit kUnits[] = {
      {1099511627776.0L, " TB"}, {1073741824.0L, " GB"}, {1048576.0L, " MB"}, {1024.0L, " kB"}};
  for (const Unit& unit : kUnits) {
    if (value < unit.Limit) continue;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3Lf", value / unit.Limit);
    std::string s = buffer;
    // Three significant digits at most, cut (not rounded again): 1.234 -> 1.23, 12.345 ->
    // 12.3, 123.456 -> 123, 1023.456 -> 1023.
    switch (s.find('.')) {
      case 1:
        s.erase(4, 1);
        break;
      case 2:
        s.erase(4, 2);
        break;
      case 3:
        s.erase(3, 4);
        break;
      case 4:
        s.erase(4, 4);
        break;
      default:
        break;
    }
    return s + unit.Name;
  }
  return std::to_string(static_cast<unsigned long long>(value < 0 ? 0 : value)) + " bytes";
}

void ShowDoHelp(const DoRun& run) {
  for (const char* line : kHelpHead) run.WriteLine(line);
  ShowSearchHelp(run);
  for (const char* line : kHelpTail) run.WriteLine(line);
}

void ShowSearchHelp(const DoRun& run) {
  run.WriteLine("DO SEARCH String1 AND String2  search strings. (operators: AND OR ANDNOT)");
  run.WriteLine("DO SEARCHLIST writes only the filename, not the occurences of the string");
}

namespace {

// The first word is the command: "--help" (and "-h", "-?", "/?") asks for the usage; any other
// word after "-" is a switch do does not know, answered with the usage as a refused command.
int AnswerSwitch(DoRun& run, const std::string& word) {
  static const char* const kHelpWords[] = {"--HELP", "-HELP", "-H", "-?", "/?"};
  const std::string upper = UpperCaseText(word);
  for (const char* help : kHelpWords)
    if (upper == help) {
      ShowDoHelp(run);
      return kExitDone;
    }
  std::fprintf(run.Context.Err, "DO ERROR: unknown switch %s\n",
               platform::shown_name(word).c_str());
  ShowDoHelp(run);
  return kExitFailed;
}

int RunWords(DoRun& run) {
  if (run.ParamCount() == 0) {
    ShowDoHelp(run);
    return kExitDone;
  }
  if (const std::string& first = run.Word(1);
      first == "/?" || (first.size() > 1 && first[0] == '-'))
    return AnswerSwitch(run, first);
  if (run.Context.CurrentDirectory.empty()) {
    // Every command but the help starts from the current folder.
    run.WriteLine("DO ERROR: the current folder cannot be read (was it deleted?): " +
                  run.Context.CurrentDirectoryError);
    return kExitFailed;
  }
  run.CommandWord = UpperCaseText(run.Word(1));
  for (std::size_t i = 2; i <= run.ParamCount(); ++i) {
    const std::string& w = run.Word(i);
    if (w == ".") {
      run.NoSubdirs = true;
    } else if (IsWildcardWord(w)) {
      if (run.Wildcards.size() == kMaxWildcards)
        return Refuse(run, "at most 20 wildcards can be given");
      if (w.size() > kMaxWildcardLength)
        return Refuse(run, "a wildcard has at most 25 characters: " + platform::shown_name(w));
      run.Wildcards.push_back(UpperCaseText(w));
    }
  }
  if (run.CommandWord == "SEARCH" || run.CommandWord == "SEARCHLIST") return RunSearch(run);
  DeriveStartPath(run);
  for (const CommandRow& row : kCommands) {
    if (row.Fits(run.CommandWord)) {
      row.Run(run);
      return run.ExitCode;
    }
  }
  ShowDoHelp(run);
  return kExitDone;
}

}  // namespace

namespace {

// The file the output goes to, when it is one on a disk (not a pipe or a terminal): a full
// disk is named with the file that could not take the output.
std::string OutputFileName(std::FILE* out) {
  const int fd = out ? ::fileno(out) : -1;
  if (fd < 0 || ::isatty(fd)) return {};
  char path[4096];
  const ssize_t n =
      ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
  if (n <= 0 || path[0] != '/') return {};
  return std::string(path, static_cast<std::size_t>(n));
}

}  // namespace

int RunDoCommand(const std::vector<std::string>& words, const DoContext& context) {
  DoRun run(context);
  run.Words = words;
  for (const std::string& note : context.DriveNotes) run.Note(note);
  int code = RunWords(run);
  // Output that a batch file redirected and that was not written is a failed run.
  errno = 0;
  if (std::fflush(context.Out) != 0 && !run.OutputError) run.OutputError = errno ? errno : EIO;
  if (run.OutputError) {
    const std::string file = platform::shown_name(OutputFileName(context.Out));
    std::fprintf(context.Err, "DO ERROR: could not write the output%s: %s\n",
                 file.empty() ? "" : (" to " + file).c_str(),
                 platform::write_errno_text(run.OutputError).c_str());
    return kExitFailed;
  }
  return code;
}

}  // namespace do_tool
