// The targets a run can write, in one table: the words that choose each one (on the command
// line, in a project file, on the ini file's "target" line), the family whose writer writes it,
// the messages that close its run and the help compiler its files go to. What a target writes is
// its family writer's; this table only names and chooses.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "compiler/foundation/messages.h"

namespace skeldon {

// In the order in which target words are tried: the first one given decides.
enum class TTargetId : std::uint8_t { Html, HtmlHelp, Ipf, WinHelp3, WinHelp4, RtfText };
inline constexpr std::size_t kTargetCount = 6;

enum class TTargetFamily : std::uint8_t { Html, Rtf, Ipf };

// The eight help-compiler and viewer command lines of the project file, for the targets that
// have a help compiler.
enum TProgramCommandIndex : int {
  kWinHelp3Compiler = 0,
  kWinHelp4Compiler,
  kHtmlHelpCompiler,
  kIpfCompiler,
  kWinHelp3Viewer,
  kWinHelp4Viewer,
  kHtmlHelpViewer,
  kIpfViewer,
  kProgramCommandCount
};

// The help compiler that makes a target's help file after the run, and the viewer that shows it.
// The file of the run the compiler reads is the target writer's to name (HelpCompilerInput).
struct THelpCompiler {
  TProgramCommandIndex Compiler = kProgramCommandCount;  // kProgramCommandCount: none
  TProgramCommandIndex Viewer = kProgramCommandCount;
  // The extension of the help file the compiler makes, which the viewer is given. Where a
  // compiler switch chooses it, the compiler's line names Extension when it holds the switch
  // (as written or in capitals) and OtherExtension when not.
  const char* Extension = nullptr;
  const char* ExtensionSwitch = nullptr;
  const char* OtherExtension = nullptr;
  constexpr bool Exists() const { return Compiler != kProgramCommandCount; }
};

// Stands for "no message" in a row.
inline constexpr MessageId kNoMessage = MessageId::Count;

struct TTargetRow {
  TTargetId Id;
  TTargetFamily Family;
  const char* Word;  // the switch, with or without "/", and the project file's word
  // A second word for the same target that also asks for colour correction, or nullptr.
  const char* ColorCorrectedWord;
  std::uint8_t IniRank;  // the ini line is matched against the rows in this order
  // The ini line names the target when it holds IniWord and, where given, IniAlso too.
  const char* IniWord;
  const char* IniAlso;
  std::uint8_t UsageRank;  // the switch's place in the usage text
  // The closing messages, once the files are written: the project file's (or kNoMessage), then
  // the files' (a page count is its %1).
  MessageId ProjectCreated;
  MessageId FilesCreated;
  THelpCompiler HelpCompiler;
};

// The help compilers of the targets that have one.
inline constexpr THelpCompiler kNoHelpCompiler{};
inline constexpr THelpCompiler kHtmlHelpCompilerLines{kHtmlHelpCompiler, kHtmlHelpViewer, "CHM"};
// Without "/inf" the IPF compiler makes a help file (.HLP) rather than a book (.INF).
inline constexpr THelpCompiler kIpfCompilerLines{kIpfCompiler, kIpfViewer, "INF", "/inf", "HLP"};
inline constexpr THelpCompiler kWinHelp3CompilerLines{kWinHelp3Compiler, kWinHelp3Viewer, "HLP"};
inline constexpr THelpCompiler kWinHelp4CompilerLines{kWinHelp4Compiler, kWinHelp4Viewer, "HLP"};

inline constexpr std::array<TTargetRow, kTargetCount> kTargetRows{{
    {TTargetId::Html, TTargetFamily::Html, "html", nullptr, 2, "html", nullptr, 4, kNoMessage,
     MessageId::HtmlFilesCreated, kNoHelpCompiler},
    {TTargetId::HtmlHelp, TTargetFamily::Html, "htmlhelp", nullptr, 1, "html", "help", 5,
     MessageId::HhpFileCreated, MessageId::HtmlFilesCreated, kHtmlHelpCompilerLines},
    {TTargetId::Ipf, TTargetFamily::Ipf, "ipf", nullptr, 0, "ipf", nullptr, 0, kNoMessage,
     MessageId::IpfFileCreated, kIpfCompilerLines},
    {TTargetId::WinHelp3, TTargetFamily::Rtf, "winhelp3", nullptr, 3, "winhelp3", nullptr, 1,
     kNoMessage, MessageId::RtfAndHpjFileCreated, kWinHelp3CompilerLines},
    {TTargetId::WinHelp4, TTargetFamily::Rtf, "winhelp4", nullptr, 4, "winhelp4", nullptr, 2,
     kNoMessage, MessageId::RtfAndHpjFileCreated, kWinHelp4CompilerLines},
    {TTargetId::RtfText, TTargetFamily::Rtf, "rtftext", "rtftextcc", 5, "rtftext", nullptr, 3,
     kNoMessage, MessageId::RtfFileCreated, kNoHelpCompiler},
}};

constexpr bool RowsInIdOrder() {
  for (std::size_t i = 0; i < kTargetRows.size(); ++i)
    if (static_cast<std::size_t>(kTargetRows[i].Id) != i) return false;
  return true;
}
static_assert(RowsInIdOrder(), "a target's row stands at the index of its id");

// Each place in the usage text is one row's.
constexpr bool UsageRanksDistinct() {
  std::array<bool, kTargetCount> taken{};
  for (const TTargetRow& row : kTargetRows) {
    if (row.UsageRank >= kTargetCount || taken[row.UsageRank]) return false;
    taken[row.UsageRank] = true;
  }
  return true;
}
static_assert(UsageRanksDistinct(), "usage ranks 0 .. kTargetCount - 1, one per row");

// A help compiler comes with its viewer and the extension of the file it makes (a switch that
// chooses it, with the other one).
constexpr bool HelpCompilersWhole() {
  for (const TTargetRow& row : kTargetRows) {
    const THelpCompiler& h = row.HelpCompiler;
    const bool none = h.Compiler == kProgramCommandCount && h.Viewer == kProgramCommandCount &&
                      h.Extension == nullptr && h.ExtensionSwitch == nullptr &&
                      h.OtherExtension == nullptr;
    const bool whole = h.Compiler >= 0 && h.Compiler < kProgramCommandCount && h.Viewer >= 0 &&
                       h.Viewer < kProgramCommandCount && h.Extension != nullptr &&
                       (h.ExtensionSwitch == nullptr) == (h.OtherExtension == nullptr);
    if (!none && !whole) return false;
  }
  return true;
}
static_assert(HelpCompilersWhole(),
              "a help compiler, its viewer and its extension, or none of them");

constexpr std::size_t TargetIndex(TTargetId id) { return static_cast<std::size_t>(id); }
constexpr const TTargetRow& TargetRow(TTargetId id) { return kTargetRows[TargetIndex(id)]; }

// The target of a run: none until the ini file or a switch names one.
class TTarget {
 public:
  constexpr TTarget() = default;
  constexpr explicit TTarget(TTargetId id) : id_(id), set_(true) {}

  constexpr bool IsSet() const { return set_; }
  constexpr TTargetId Id() const { return id_; }
  constexpr bool Is(TTargetId id) const { return set_ && id_ == id; }
  constexpr bool InFamily(TTargetFamily family) const {
    return set_ && TargetRow(id_).Family == family;
  }

  // The questions the run asks of its target by name.
  constexpr bool Html() const { return InFamily(TTargetFamily::Html); }  // HTML Help too
  constexpr bool HtmlHelp() const { return Is(TTargetId::HtmlHelp); }
  constexpr bool Ipf() const { return InFamily(TTargetFamily::Ipf); }
  constexpr bool RtfFamily() const { return InFamily(TTargetFamily::Rtf); }
  constexpr bool WinHelp3() const { return Is(TTargetId::WinHelp3); }
  constexpr bool WinHelp4() const { return Is(TTargetId::WinHelp4); }
  constexpr bool RtfText() const { return Is(TTargetId::RtfText); }

  constexpr bool operator==(const TTarget&) const = default;

 private:
  TTargetId id_ = TTargetId::Html;
  bool set_ = false;
};

// The target the words of a "target" ini line name; false where they name none.
bool TargetOfIniLine(std::string_view lowerLine, TTarget& target);

}  // namespace skeldon
