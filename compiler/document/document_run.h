// The document model of one Skeldon run, on top of the foundation's part: what the passes build
// and the writers read (heading tree, output text, numbering, index entries and the facts the
// passes found), owned here and passed explicitly. One line per member.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "compiler/document/index_store.h"
#include "compiler/document/numbering.h"
#include "compiler/document/pass_services.h"
#include "compiler/foundation/foundation_run.h"

namespace skeldon {

// What the passes found out about the document, for the writers to read.
struct TDocumentFacts {
  // Settings and position of the link pass.
  bool CaseFreeIndex = false;
  bool LocalLinks = true;
  std::string DocumentTitle;
  std::array<const std::string*, 16> ButtonUrls{};  // by button function code 1 .. 15
  bool FramePending = false;
  bool FrameGroupActive = false;
  std::uint8_t FrameGroupLevel = 0;
  std::uint8_t CurrentLevel = 1;
  // Of the output pass; started afresh with its compile context (ResetPassState).
  std::string PageTitle = "(undefined title)";
  std::uint8_t DeepestHeadingLevel = 0;
  std::unordered_set<const THeadingNode*> ShortTopics;  // topics with fewer than 3 text characters
  std::uint16_t TopicCounter = 0;                       // WinHelp topics
  // Counted by the link writer for the summary page. 32 bits: a long document makes more than
  // 65,535 links, and the summary must not wrap.
  std::uint32_t InternalLinkCount = 0;
  std::uint32_t ExternalLinkCount = 0;
  // Set by the heading pass, kept across the link pass.
  bool TextHasFootnotes = false;
  // The text before the first heading, taken off the placeholder page for the first topic page.
  std::string TextBeforeFirstHeading;
  // Of the topic switch: the level of the heading whose page closes, and whether a heading-group
  // page shows its sub-heading links instead of bars.
  std::uint8_t ClosingHeadingLevel = 0;
  bool SubchapterListBarMark = false;
};

// One picture the text names, as the graphics refresh found it.
struct TGraphicFileInfo {
  bool Found = false;
  std::int32_t Size = -1;  // bytes of the copy in the output directory, -1 when not found
  bool Printed = false;    // listed by the summary page
  std::string Name;        // without directory
  std::string Source;      // the picture the copy was made from or checked against, if any
};

// The pictures of the run: what the graphics refresh found of each, for the picture sizes, the
// summary page, the missing-graphics report and the help compiler's start. Started afresh at
// the start of a run.
struct TPictureFacts {
  std::vector<TGraphicFileInfo> GraphicFiles;  // in order of first reference
  std::uint16_t UsedGraphicFileCount = 0;
  bool BitmapDirectoryUsed = false;   // a ".BD" line occurred (link pass)
  bool PictureDirectoryMade = false;  // the pictures' folder was made, or found, for a copy
  bool GraphicsMissing = false;       // blocks the help compiler start
};

struct DocumentRun : FoundationRun {
  TPassServices Passes;         // heading tree, output file and output-pass position
  TReservationState Numbering;  // heading and file counters, reservation list
  TIndexStore IndexStore;       // index entries in 256 buckets
  TDocumentFacts Document;      // what the passes found that the writers read
  TPictureFacts Pictures;       // the pictures the text names and what became of them
};

// Whether a heading of this level starts an output file (every pass asks it alike, so the file
// numbers of the headings are those of the pages written): a heading up to the "new file level"
// and every heading of a frame group. Where the target says so (HTML) the first heading always
// does: text stands only on a page that the contents and links name, so with level 0 the whole
// document is that one page.
inline bool HeadingStartsFile(const DocumentRun& run, std::uint8_t level) {
  return level <= run.Ini.NewFileLevel || run.Document.FrameGroupActive ||
         (run.Numbering.FirstHeadingStartsFile && run.Numbering.FileCounter < 0);
}

// False when FindLinkEntry is sure to find nothing for the word, whatever its test says. Most
// words of running text name no index entry: this answers them from one small table, without a
// probe, a hash, or a look at the memo or the groups, whose tables are too large to stay in the
// processor's cache. Inline: the output pass asks it for every word.
inline bool LinkEntryPossible(const DocumentRun& run, std::string_view word) {
  const TIndexStore& st = run.IndexStore;
  const std::uint8_t bucket = IndexBucketOf(word);
  // The probe's second byte is the word's, folded as WriteIndexProbe folds it. A probe of one
  // byte or none could only match a short key, whose bucket has every bit set: byte 0 asks.
  std::uint8_t second = word.size() < 2 ? 0 : static_cast<std::uint8_t>(word[1]);
  if (run.Document.CaseFreeIndex) second = run.FileNames.LowerCaseTable[second];
  const std::size_t bit = std::size_t{bucket} * 256 + second;
  // No group at all leaves every bit clear.
  return (st.SecondByteFilter[bit / 64] & (std::uint64_t{1} << (bit % 64))) != 0;
}

}  // namespace skeldon
