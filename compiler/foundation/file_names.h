// Names of every generated page and of the fixed contents and index pages, the casing rule all
// output file names pass through, extension change, URL tests, the lower-case map of the source
// code page and the small character and text helpers the writers share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace skeldon {

struct FoundationRun;

inline constexpr std::size_t kShortStringMax = 255;
inline constexpr std::size_t kPageBaseMax = 100;
inline constexpr std::size_t kIdMarkNameMax = 80;

using TByteMap = std::array<std::uint8_t, 256>;

// The first .ID word of one HTML output file (filled by the heading pass).
struct TIdMark {
  std::int16_t FileNumber = 0;
  std::string Name;  // at most kIdMarkNameMax
};

// Page names already made for links, by file number: every link of the text asks for one. Each
// holds the name and what the making leaves in LastPageIdName; the memo is emptied when one of
// the settings a name is made from changes.
struct TTopicNameMemo {
  struct TSlot {
    bool Made = false;
    std::string Name;
    std::string IdName;
  };
  std::vector<TSlot> Slots;
  std::string Prefix, Extension;
  std::size_t Marks = 0;
  unsigned Flags = 0;
  std::string Unkept;  // the last name made that no slot keeps
};

struct TFileNameState {
  TByteMap LowerCaseTable{};   // lower-case map of the source code page
  std::string LastPageIdName;  // .ID name used by the last MakeTopicFileName, or empty
  std::string PageExtension =
      ".html";  // the target's, as ChoosePageExtension gives it; set by the run preparation
  std::vector<TIdMark> IdMarkList;  // in file order, appended by the heading pass
  // The extensions of the help compiler's contents and index files, set by the target; empty
  // where the contents and the index are pages.
  std::string HelpContentsExtension;
  std::string HelpIndexExtension;
  TTopicNameMemo TopicNames;
};

// The text cut to at most max bytes (bounded texts of the settings).
std::string CutText(std::string_view text, std::size_t max);

// The name with a new extension (without dot). Only a dot in the file-name part counts: a dot
// in a directory name ("C:\DOC.V2\MANUAL") is left alone and the extension is appended.
std::string SetFileExtension(std::string_view name, std::string_view extension);

// Whether the file's own name (what follows its last separator) has the extension `ext` (".bmp"),
// in either case of its ASCII letters: a folder's "." ("x.bmp.d/a") says nothing of the file.
bool HasFileExtension(std::string_view path, std::string_view ext);

// The characters after the last "\" or "/", whole: the help and contents files are named by it
// and must agree with the files written. The whole path without a separator.
std::string FileNamePart(std::string_view path);

bool IsNetworkUrl(std::string_view text);  // http: https: ftp: gopher: wais: news: (small letters)
bool IsSpecialUrl(std::string_view text);  // file: mailto: javascript:

void BuildIbmLowerCaseTable(TByteMap& table);  // code page 850
void BuildIsoLowerCaseTable(TByteMap& table);  // ISO 8859-1
std::string LowerCaseText(const TByteMap& table, std::string_view text);

inline std::uint8_t StripHighBit(std::uint8_t c) { return c & 0x7F; }
inline bool IsDigitChar(std::uint8_t c) { return c >= '0' && c <= '9'; }

// Appends c unless it is the end-of-file character 0x1A.
void WriteOutputChar(std::string& out, std::uint8_t c);

// Appends the text in the Windows code page, each character as AppendWindowsChar writes it:
// unchanged for an ISO source, else through OemToAnsi; in an HTML attribute (htmlAttribute) '"'
// is written as an apostrophe and a character Windows-1252 lacks as a character reference.
void WriteCodePageText(const FoundationRun& run, std::string& out, std::string_view text,
                       bool htmlAttribute);

// The name in the output casing; with ".HTM" pages and "filenames" dos/fat or /fat, a name
// over 12 characters is reported (a source error) and kept whole.
std::string NormalizeFileName(FoundationRun& run, std::string_view name);

// An .ID word may name a page only when it stays one file inside the output directory and
// could be created on any file system: no path, drive, quote, wildcard or control characters.
bool IsUsablePageName(std::string_view word);

// A "pre filename" pattern whose prefix (the text before a final "*") stays in the output
// directory: empty, or a name IsUsablePageName takes.
bool IsUsablePrefixPattern(std::string_view pattern);

// Which of the pages of an output file a name is made for.
enum class TTopicPage : std::uint8_t {
  Topic,     // the topic's own page
  Frameset,  // the frameset of a frame group ("F" appended)
  Text,      // the text frame of a page with a frame of its notes ("T")
  Notes,     // that frame of notes ("N")
};

// Page file name of an output file: the .ID name for the topic's own page (when usable), else
// "N" + at least three digits, with the page's letter appended. The name is held by the run
// until the next call (links ask for one each, and most only append it).
const std::string& MakeTopicFileName(FoundationRun& run, std::int16_t number,
                                     TTopicPage page = TTopicPage::Topic);

std::string ContentsFileName(const FoundationRun& run);
std::string ContentsTreeFileName(const FoundationRun& run);
std::string IndexFileName(const FoundationRun& run);

// The target's page extension (given in full and in small letters, ".html") as the settings ask
// for it: cut to a dot and three letters (".htm") with /fat or an appearance sample with an
// extension of at most three letters; in capitals where the sample or /fat asks for them.
std::string ChoosePageExtension(const FoundationRun& run, std::string_view extension);

}  // namespace skeldon
