// The state of one run of `do` and what the run meets outside the program.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/drives.h"
#include "platform/system.h"
#include "tools/do/text_search.h"

namespace do_tool {

// What the walk does with each entry. 5 has never been used.
enum class DoCommand : std::int32_t {
  kSearch = 0,
  kSearchList = 1,
  kList = 2,
  kRename = 3,
  kSize = 4,
  kListDir = 6,
  kTree = 7,
  kListSize = 8,
  kListSizeDate = 9,
  kWhich = 10,
  kLowerCase = 11,
  kUpperCase = 12,
  kCapital = 13,
  kTime = 14,
  kDate = 15,
  kType = 16,
};

enum SearchOperator : int {
  kOperatorAnd = LineSearch::kAnd,
  kOperatorOr = LineSearch::kOr,
  kOperatorAndNot = LineSearch::kAndNot
};

// Exit codes: 0 done (also after a usage line), 1 only from ISDRIVEREADY for a drive that is
// not ready, 2 when the command was refused or something it had to read or change failed.
enum ExitCode : int { kExitDone = 0, kExitNotReady = 1, kExitFailed = 2 };

// The world outside the program. The program fills it from the machine; tests give their own
// folders, drives, disk sizes, input and a recording system.
struct DoContext {
  std::FILE* Out = stdout;
  std::FILE* In = stdin;
  std::FILE* Err = stderr;       // notes, and the failure of Out itself
  std::string CurrentDirectory;  // absolute, no trailing "/" unless it is "/"
  // Why CurrentDirectory is empty: the folder could not be read (deleted under the process).
  std::string CurrentDirectoryError;
  std::vector<std::string> DriveNotes;      // entries of the drive mapping that were left out
  std::optional<std::string> PathVariable;  // PATH; empty when unset
  std::vector<platform::Drive> Drives;
  std::function<std::optional<platform::DiskSpace>(const platform::Drive&)> DiskSpace;
  std::function<bool(const platform::Drive&)> DriveReady;
  platform::System* System = nullptr;
};

// The run state, filled from the command line and read by every command.
struct DoRun {
  explicit DoRun(const DoContext& context) : Context(context) {}

  const DoContext& Context;
  std::vector<std::string> Words;      // Words[0] is the program; ParamCount() further words
  std::string CommandWord;             // word 1 upper-cased
  bool NoSubdirs = false;              // a word "." was given
  std::vector<std::string> Wildcards;  // upper-cased
  // Names given after the start path: each selects the file of exactly that name, as a wildcard
  // selects the files it matches; Found once one was met.
  struct NameMask {
    std::string Name;
    bool Found = false;
  };
  std::vector<NameMask> Names;
  std::string StartPath;  // folder and name mask handed to the walk
  DoCommand Mode = DoCommand::kList;
  std::string SearchText1, SearchText2;  // upper-cased
  bool HasSecondText = false;
  int SearchOperator = kOperatorAnd;
  std::optional<CaseBlindFinder> Finder1, Finder2;  // for the two texts
  std::string ReadBuffer;  // the window of the searched file, kept for the next file
  int NewHour = 0, NewMinute = 0;
  int NewDay = 0, NewMonth = 0, NewYear = 0;
  long double SizeTotal = 0;
  std::set<std::pair<dev_t, ino_t>> SizedFiles;  // the files SizeTotal holds
  int Depth = 0;
  // The folder the walk is listing, open while its entries are handled (-1: none): a file of it
  // is opened by its own name there, not by a path the system walks again from the root.
  int WalkFolder = -1;
  std::string ProgramName;    // upper-cased, for WHICH
  std::string ProgramWord;    // as typed: a file of exactly this name is a hit too
  bool ProgramFound = false;  // a program of exactly the name was found
  // WHICH: the lines of programs named with ".EXE" and the like, written after the others;
  // WHICHFIRST: the first such program's name, written when none of exactly the name is found.
  std::vector<std::string> OtherPrograms;
  std::string RenameOld, RenameNew;
  // Drive commands.
  int DriveNumber = 0;  // 1 = A .. 26 = Z
  long double DriveFree = 0, DriveSize = 0, FreeSum = 0, SizeSum = 0;
  // The file systems already in the sums: two drive folders on one disk count it once.
  std::vector<std::uint64_t> SummedFileSystems;
  int RuleWidth = 0;
  int ExitCode = kExitDone;
  mutable int OutputError = 0;      // errno of the first failed write of Out
  mutable bool AtLineStart = true;  // the last byte written ended a line

  std::size_t ParamCount() const { return Words.empty() ? 0 : Words.size() - 1; }
  // Word i as typed (1-based), empty beyond the last.
  const std::string& Word(std::size_t i) const;
  void Write(std::string_view text) const;
  void WriteLine(std::string_view text) const;
  // "DO NOTE: " + text on Err: what was passed by, without making the run fail.
  void Note(std::string_view text) const;
};

}  // namespace do_tool
