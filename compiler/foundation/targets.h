// The targets a run can write, one row per target holding everything about it: the words that
// choose it (on the command line, in a project file, on the ini file's "target" line), its
// place in the usage text, the names .IF tests for it, the messages that close its run, the help
// compiler its files go to, and the writer and traits that write it. A row stands in its family's
// file in compiler/writers, the one layer that can name the writer; the table of the rows a user
// can choose is compiler/writers/target_table.cpp. This layer only declares the row and reads the
// table it is given (FoundationRun::Targets), so that it depends on no writer.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "compiler/foundation/messages.h"

namespace skeldon {

// compiler/writers/target_writer.h: a row points at them, this layer never looks inside.
class TTargetWriter;
struct TTargetTraits;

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

// The batch in the current directory that starts the help compiler after the run.
inline constexpr std::string_view kSecondCompilerBatch = "SKTEMP.BAT";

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

struct TTargetRow {
  // Its name: the switch, with or without "/", and the project file's word.
  const char* Word = nullptr;
  // A second word for the same target that also asks for colour correction, or nullptr.
  const char* ColorCorrectedWord = nullptr;
  // The ini line names the target when it holds IniWord and, where given, IniAlso too; of the
  // rows it names, the one of the lowest IniRank. No IniWord: no ini line names it.
  std::uint8_t IniRank = 0;
  const char* IniWord = nullptr;
  const char* IniAlso = nullptr;
  std::uint8_t UsageRank = 0;  // the switch's place in the usage text
  // The names .IF tests for this target; nullptr: none.
  std::array<const char*, 2> ConditionNames{};
  // The closing messages, once the files are written: the project file's, then the files' (a
  // page count is its %1); empty: none.
  LanguageTexts ProjectCreated;
  LanguageTexts FilesCreated;
  THelpCompiler HelpCompiler;
  // What writes it: its family's writer and its own traits row.
  const TTargetWriter* Writer = nullptr;
  const TTargetTraits* Traits = nullptr;
};

// The rows a user can choose, in the order in which their words are tried: where several target
// words are given, the one whose row stands first wins, whatever order they were given in.
using TTargetTable = std::span<const TTargetRow* const>;

// The target of a run: none until the ini file or a switch names one.
class TTarget {
 public:
  constexpr TTarget() = default;
  constexpr explicit TTarget(const TTargetRow& row) : row_(&row) {}

  constexpr bool IsSet() const { return row_ != nullptr; }
  constexpr const TTargetRow* Row() const { return row_; }
  // The questions a family asks of the run's target by its own rows and writer.
  constexpr bool Is(const TTargetRow& row) const { return row_ == &row; }
  constexpr bool WrittenBy(const TTargetWriter& writer) const {
    return row_ != nullptr && row_->Writer == &writer;
  }

  constexpr bool operator==(const TTarget&) const = default;

 private:
  const TTargetRow* row_ = nullptr;
};

// The row of the table whose word (or colour-corrected word) this is, "/" taken off; nullptr:
// none.
const TTargetRow* TargetOfWord(TTargetTable rows, std::string_view word);

// The target the words of a "target" ini line name; false where they name none.
bool TargetOfIniLine(TTargetTable rows, std::string_view lowerLine, TTarget& target);

}  // namespace skeldon
