// The document model of one Skeldon run, on top of the foundation's part: what the passes build
// and the writers read (heading tree, output text, numbering, index entries and the facts the
// passes found), owned here and passed explicitly. One line per member.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_set>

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
};

struct DocumentRun : FoundationRun {
  TPassServices Passes;         // heading tree, output file and output-pass position
  TReservationState Numbering;  // heading and file counters, reservation list
  TIndexStore IndexStore;       // index entries in 256 buckets
  TDocumentFacts Document;      // what the passes found that the writers read
};

}  // namespace skeldon
