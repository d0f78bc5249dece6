// The link pass: the second read of the source. It collects every index entry (index lines,
// index expressions of running text, marked headings) and the link-block, title, index
// character, frame-group and button state that the writers read afterwards. It writes no
// output file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace skeldon {

struct CompilerRun;
struct THeadingNode;
struct TIndexEntry;

struct THeadingLevelStyle {
  char Letter = 0;
  bool LetterGiven = false;
  bool IndexMark = false;
  bool SecondIndexMark = false;
  bool Comma = false;
};

inline constexpr std::size_t kExternalContextIdMax = 100;
inline constexpr int kIndexExpressionMax = 150;
inline constexpr std::size_t kIndexWordMax = 255;

struct TLinkPassState {
  std::array<THeadingLevelStyle, 7> HeadingLevelStyles{};  // levels 1 .. 6
  std::uint8_t IndexChar = 0;
  bool ExternalBlock = false;
  bool UrlBlock = false;
  const std::string* ExternalTarget = nullptr;                // shared by the entries of one block
  std::vector<std::unique_ptr<std::string>> ExternalTargets;  // owner of every block target
  std::string ExternalContextId;                              // at most kExternalContextIdMax
  std::uint16_t ExternalPanelNumber = 0;
  bool PanelIdFileWanted = false;
  bool GraphicsDirGiven = false;
  // The pictures the text names (.BM, .BT), each as the picture directory (.BD, .GD) in force
  // there joins it, and that directory: no log may be put in place over a picture that one
  // target of the project or another reads or copies.
  std::vector<std::string> PictureNames;
  std::string PictureDirectory;
  // The files of target markup that .HF lines include, read by the output pass.
  std::vector<std::string> IncludedFiles;
  std::int32_t FrameGroupBase = 0;
  std::int32_t FrameFileNumber = 0;
  bool HeadingOpensFrameGroup = false;
  std::array<THeadingNode*, 7> LevelCursors{};  // levels 1 .. 6
  // Local to the pass, shared with the expression parser.
  bool ColonForm = false;
  std::string WordBuffer;
  bool FirstWord = false;
  TIndexEntry* ExpressionEntry = nullptr;
};

// The whole pass (the driver writes "Indexing links" and clears GraphicsDirGiven before it).
void CollectIndexAndLinks(CompilerRun& run);

// What the pass does with a dot command whose letters it has read: the link pass's column of
// the dot-command table (dot_dispatcher.cpp), which calls them.
// A heading line: the cursors, numbers and frame group move on; a marked heading's index entry.
void HeadingStep(CompilerRun& run, std::uint8_t level);
// .URL: a block of links to the address given.
void UrlBlockCommand(CompilerRun& run);
// .EX: a block of links into the help file or program named, or with no name the end of one.
void ExternalBlockCommand(CompilerRun& run);
// .ID: a button's address in a .URL block, the topic of an external block, or the panel file.
void IdCommand(CompilerRun& run);
// .ST/.IC/.IZ: the index character.
void IndexCharCommand(CompilerRun& run);
// .SW/.IN and (inverted) .SV/.IT/.IV: an index line.
void IndexLineCommand(CompilerRun& run, bool inverted);
// .TI: the document title, on its line or on the next.
void TitleCommand(CompilerRun& run);
// .BD and .GD: the picture directory the names of the pictures after it are joined to.
void NotePictureDirectory(CompilerRun& run);
// .BM (a picture name) and .BT (a character, then the picture name): the picture is noted.
void NotePicture(CompilerRun& run, bool afterCharacter);
// .HF: the file of target markup it includes is noted.
void NoteIncludedFile(CompilerRun& run);

// Shared with the heading pass and the output pass.
void HandleDpCommand(CompilerRun& run);
void AdvanceHeadingNumber(CompilerRun& run, std::uint8_t level);
void ResetFrameGroupState(CompilerRun& run);
// True when the output pass takes a ".WA"/".FA" command with this argument text and opens a
// frame group at the next heading.
bool FrameCommandTaken(const CompilerRun& run, std::string_view argument);
// At a ".WA"/".FA" line whose command letters stand in the reading window: sets FramePending
// when the output pass will take the command. The reader is left where it was.
void NoteFrameCommand(CompilerRun& run);
bool UrlBlocksAllowed(const CompilerRun& run);
bool IsProgramFileName(const CompilerRun& run, std::string_view name);
bool IsHelpFileName(const CompilerRun& run, std::string_view name);
void AppendIndexWordLink(CompilerRun& run, std::string_view word);

}  // namespace skeldon
