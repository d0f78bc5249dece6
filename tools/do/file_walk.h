// The directory walk of `do` and what it does with each entry: listings, sizes, text search,
// case renames, time and date changes, typing files, and finding programs.
#pragma once

#include <string>
#include <string_view>

#include "tools/do/do_run.h"

namespace do_tool {

// Whether the path starts with a drive letter and colon ("x:", "c:/docs") that names no entry of
// the current folder.
bool IsDrivePath(const DoRun& run, const std::string& path);

// Whether the path ("./proj", "D:\\a.b") names a folder that is there; a leading drive "X:"
// stands for that drive's folder.
bool NamesFolder(const DoRun& run, const std::string& path);
// Walks run.StartPath; a leading drive "X:" stands for that drive's folder.
void WalkStartPath(DoRun& run);
// Walks path, a folder and a name mask ("/home/u/*.*"), depth first, entering subfolders
// unless the "." word was given.
void ProcessMatchingFiles(DoRun& run, const std::string& path);

// The wildcard words' match: greedy, no backtracking ("*" jumps to the first following
// occurrence of the next character), bytes compared exactly; callers upper-case both sides.
bool MatchWildcard(std::string_view pattern, std::string_view name);
// True when the file's own extension is one of those never searched (a folder's name counts not).
bool IsExcludedFile(std::string_view name);
// The new name of a case rename (modes kLowerCase, kUpperCase, kCapital). Letters change as
// characters: upper case is "a".."z" alone; a UTF-8 name is lowered by Unicode's letters, one
// that is not UTF-8 in Windows' character set (capitals 0xC0-0xDE).
std::string CaseRenamed(DoCommand mode, std::string_view name);

// listedRegular: the folder's listing gave the entry as a regular file, which is then opened
// without asking its kind first.
void SearchFileText(DoRun& run, const std::string& name, bool listedRegular);
void TypeFile(DoRun& run, const std::string& name, bool listedRegular);

}  // namespace do_tool
