// What the heading pass, the output pass and the graphics refresh hand to the link, index and
// contents writers: the heading tree, the output file being written and the output pass's
// position state. The passes that fill these are built on top of the writers; tests fill them
// directly.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skeldon {

struct DocumentRun;

// A heading's title as the heading pass read it from the source, in the two forms its line ends
// can take: which one a copy writes depends on where the copy stands (a block that keeps the
// source's line ends, or running text that joins lines). Each holds the characters the reader
// gives; the zero byte that stands for the second of a doubled toggle character is left out.
struct THeadingTitle {
  // Up to the title's line end.
  std::string LinesKept;
  // With soft line ends joined: the lines up to one that ends a sentence or an empty line, a
  // kJoinedLineEnd where a line end became a blank.
  std::string LinesJoined;
};
// In a title's joined form: a line end that became a blank. A title holds no zero byte besides.
inline constexpr char kJoinedLineEnd = '\0';

// The text of a note that its target writes at the end of the topic, as the output pass read it
// behind the note's begin character; in the two forms its line ends can take, as for a title.
struct TNoteText {
  struct TForm {
    std::string Text;
    // Where a line break stands: before the character at each offset (Text.size(): at its end).
    std::vector<std::size_t> BreaksAt;
    // The source line of the characters from an offset on, at each offset where it changes: a
    // message about a character names the line it stands on.
    std::vector<std::pair<std::size_t, std::int32_t>> LinesAt;
  };
  TForm LinesKept;
  TForm LinesJoined;
};

// One heading, as the heading pass builds the tree.
struct THeadingNode {
  std::int32_t SourcePosition = 0;  // read position at which the title text begins
  THeadingTitle Title;
  std::uint16_t HeadingNumber = 0;  // "#hd" and IPF "res" number
  std::uint16_t RunningNumber = 0;  // free for the contents tree
  THeadingNode* FirstChild = nullptr;
  std::int16_t FileNumber = 0;             // output page holding the heading
  std::uint8_t GroupFlag = 0;              // the heading opened a frame group
  const std::string* OwnString = nullptr;  // first .ID word (WinHelp context string), or none
  THeadingNode* NextSibling = nullptr;
};

// One window of a frame-group layout (.FA/.WA).
struct TGroupWindow {
  std::uint8_t HeightPercent = 100;
  std::uint8_t WidthPercent = 100;
  bool Left = true;
  bool Top = true;
};

inline constexpr int kFootnoteFileFlags = 1000;
inline constexpr int kGraphicCharMax = 100;

class TOutputWriter;

struct TPassServices {
  // Heading tree: nodes and their .ID strings are owned here so that pointers stay valid.
  THeadingNode* HeadingTreeRoot = nullptr;
  std::vector<std::unique_ptr<THeadingNode>> NodeStore;
  std::vector<std::unique_ptr<std::string>> OwnStrings;

  // The output text the run's writer writes its events into (the passes write through those
  // events only), and the name it is created under.
  std::string OutputFile;
  std::string CurrentOutputFileName;
  std::string ChmFileName;  // compiled HTML Help file name without directory

  // Output pass position.
  THeadingNode* CurrentTopicNode = nullptr;
  bool InFootnote = false;
  bool TableMode = false;
  std::int32_t OutputColumn = 0;  // the character filter's column counter
  std::int32_t CurrentFrameGroupNumber = -1;
  std::array<bool, kFootnoteFileFlags> FileHasFootnotes{};
  int GroupWindowCount = 2;
  std::array<TGroupWindow, 5> GroupWindowTable{};  // windows 1 .. 4

  // Graphics characters (.BT): 0 = none, else 1-based index into GraphicFileNames.
  std::array<std::uint8_t, 256> GraphicCharIndex{};
  std::vector<std::string> GraphicFileNames;

  // Graphics refresh of the publishing tools; unset means nothing is copied.
  std::function<void(DocumentRun&, std::string_view)> RefreshGraphicsFile;
  // A writer opened a preformatted block, whose own line ends stand for themselves: the line
  // ends the passes have read since the last text are none of its lines. The passes forget
  // them (CompilerRun installs it); unset, no pass counts any.
  std::function<void(DocumentRun&)> PreformattedBlockOpened;
  // Stores a finished output file; unset means it is written to disk (see StoreOutputFile in
  // compiler/writers/output_files.h).
  std::function<void(DocumentRun&, const std::string&, const std::string&)> StoreFile;
  // The background writer of the output pass (see output_writer.h); none outside it.
  std::shared_ptr<TOutputWriter> Writer;
  // The external-reference list of the summary page, in order of first appearance.
  std::vector<std::string> ExternalReferences;
  // The texts of the notes written at the end of their topic, in the order the output pass met
  // them (a writer keeps the index of each).
  std::vector<TNoteText> NoteTexts;
};

// Creates a heading node owned by the run (the heading pass links it into the tree).
THeadingNode* NewHeadingNode(DocumentRun& run);
// Keeps a context string for the run's lifetime and returns its address.
const std::string* KeepOwnString(DocumentRun& run, std::string_view text);

// Calls the graphics refresh when one is installed; a web or FTP name is recorded as an
// external reference instead.
void RefreshGraphicsFile(DocumentRun& run, std::string_view name);
// Tells the passes that a preformatted block opened (PreformattedBlockOpened), where they
// listen.
void ReportPreformattedBlock(DocumentRun& run);
// True when the page of this file number is a frameset of a text frame and a footnote frame:
// its heading anchors stand in the text page, so a link from elsewhere names no anchor.
bool IsFootnoteFrameset(const DocumentRun& run, std::int32_t file);
// True when an .ID word may name a page (IsUsablePageName): no path separator, drive colon,
// "..", quote, wildcard or control character. Other words keep the numbered page name.
bool IsSafePageWord(std::string_view word);

// Appends the name unless an equal name (exact case) is already listed.
void RecordExternalReference(DocumentRun& run, std::string_view name);

}  // namespace skeldon
