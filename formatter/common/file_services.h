#pragma once
// File-name helpers and the searches the formatter uses to find documents, graphics and
// companion files. Names may use "\" or "/" as separators.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tavrel {

struct TSettingsRecord;
struct HelpFiles;

// What the searches need: the document in work, the program directory and the settings.
struct FileContext {
  std::string CurrentDocument;
  std::string ProgramDirectory;
  const TSettingsRecord* Settings = nullptr;
};

inline constexpr const char* kGraphicsExtensions[5] = {"BMP", "EMF", "WMF", "GIF", "JPG"};

// Names from the system (the command line, the current folder) come in UTF-8, while the suite
// keeps names in the Windows character set: a UTF-8 name that fits that set is converted once,
// here, and any other is kept as it is (the file layer opens both; it converts back to UTF-8).
std::string NameFromSystem(const std::string& name);

// Directory and name joined with one separator, in the suite's character set when both fit it
// (NameFromSystem), else both in UTF-8: never a mix, which no file and no console could read.
std::string JoinPath(const std::string& directory, const std::string& name);

// The part after the last separator, whole (a cut name would name another file); the whole
// path without one.
std::string ExtractFileNamePart(const std::string& path);
// The part before the last separator; empty without one.
std::string ExtractDirectoryPart(const std::string& path);
// The name up to and including its last "." followed by ext; without ".", name + "." + ext.
std::string ChangeFileExtension(const std::string& name, const std::string& ext);
// Case-insensitive: ext (without its dot) is the extension of the name's last part. A file's
// kind comes from its own name only: the point of a folder ("old.rtf-files/Doc.ws") is none.
bool HasExtension(const std::string& name, const std::string& ext);
// HasExtension for one of exts.
bool HasAnyExtension(const std::string& name, std::initializer_list<const char*> exts);
// The name's extension is one of kGraphicsExtensions.
bool IsGraphicsFileName(const std::string& name);
// A file exists when it can be opened for reading.
bool FileExistsByOpen(const std::string& name);

// Outputs. A document found under a name in another case (the file layer looks names up so) is
// named as the disk names it, and every file a run derives from it takes that spelling; such a
// file is then the one of exactly that name, never one whose name differs only in case: two
// documents "Brief.ws" and "brief.ws" each have their own ".fmt".
// The name with its file-name part as the disk spells the file it names (unchanged when no
// file is there).
std::string NameAsOnDisk(const std::string& name);
// The name for the file layer that reaches exactly that file, whatever other files of a name in
// another case stand beside it: for reading back a run's own outputs and for naming one that is
// renamed (the writing, replacing and erasing calls of the file layer take exactly the name they
// are given anyway). Not for messages, which name the file as the run does.
std::string ExactOutputName(const std::string& name);
// An output of a run exists under exactly that name.
bool OutputExists(const std::string& name);
// Searches the document's directory, SearchDirectories and the program directory; name holds
// the path found, or the last path tried.
bool LocateFile(std::string& name, const FileContext& ctx);
// How deep ".FI" within ".FI" is followed: by the formatter, and where the files a document
// takes in are gathered for the documents derived from it.
inline constexpr int kMaxIncludeDepth = 8;
// The program folder's subfolder that holds the hyphenation patterns.
inline constexpr const char* kPatternFolder = "hyphenation";
// A hyphenation pattern file: a name that exists as given, else the name with its relative folder
// part and then without it in each of the folders LocateFile searches and the program folder's
// kPatternFolder. name holds the path found; folders the folders looked in (empty when the name
// was taken as given). When no file is found, notAFile (when given) holds the first path tried
// where something else stands (a folder, a device, a pipe), else "".
bool LocatePatternFile(std::string& name, const FileContext& ctx, std::vector<std::string>& folders,
                       std::string* notAFile = nullptr);
// Modification time in seconds since the epoch; nullopt when the file cannot be read.
std::optional<std::int64_t> GetFileDate(const std::string& name);
std::string MakePostScriptFileName(const std::string& name, const FileContext& ctx);
// Kind "taf,fmt", "ws" or a single extension.
std::string ChooseFileExtension(const std::string& name, const std::string& kind,
                                const FileContext& ctx);
// The first free "<document>_graNN.<ext>" (or "GraNN.<ext>" without a document); nothing when
// all 499 are taken: the caller then shows kGraphicsNamesExhausted as a message, never as a name.
std::optional<std::string> MakeGraphicsFileName(const std::string& ext,
                                                const std::string& currentDocument);
inline constexpr const char* kGraphicsNamesExhausted = "ERROR! (too much files)";

// The editor setting as a command: the whole text when it names a file (blanks and all), else
// its words (split as a command line), so that a terminal or an option may come with the program.
std::vector<std::string> EditorCommandWords(const std::string& setting);
// Whether the command's program is a file, or a program the PATH finds.
bool CommandProgramExists(const std::vector<std::string>& command);

// What became of a help page with a desktop present.
struct HelpOpening {
  std::string Page;     // the topic's page
  int Opener = 0;       // the opener's process, kept for the caller to watch; 0: none
  bool Failed = false;  // the page is missing or the opener could not be started
};

// Opens the topic's help page (help_viewer.h) when a desktop can show it and returns an empty
// text. Otherwise, or when the page is missing or cannot be opened, writes the line
// "Help topic <number>: <name>" with the topic's name from the panel table ("?" when the
// table has no such number) to out, and returns that line. With `opening` given, a desktop's
// attempt is told there and the opener's process is kept for the caller.
std::string ShowHelpTopic(HelpFiles& help, int number, std::ostream& out,
                          HelpOpening* opening = nullptr);

}  // namespace tavrel
