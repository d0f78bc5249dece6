// The RTF family (WinHelp 3, WinHelp 4, RTF text): its targets' rows, and its own state of a
// run, which its writer starts in its events, in the run's family slot, so that no pass names it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/foundation/targets.h"

namespace skeldon {

// The family's rows.
extern const TTargetRow kWinHelp3Row;
extern const TTargetRow kWinHelp4Row;
extern const TTargetRow kRtfTextRow;

struct WriterRun;

struct TRtfFamilyState {
  // The WinHelp project file, named when it is written; the help compiler reads it.
  std::string HpjFileName;
  // A "\li" group opened after a break is still open.
  bool IndentGroupOpen = false;
  // The source asks for browse buttons (a ".<>" or ".><" line): each topic joins the browse
  // sequence and the project file switches the buttons on.
  bool BrowseButtonsWanted = false;
  // WinHelp's footnotes of the topic being written, in order: the index of each one's text in
  // the run's note texts and its number. Each becomes a topic of its own when the topic ends.
  struct TFootnoteTopic {
    std::size_t Note = 0;
    std::int32_t Number = 0;
  };
  std::vector<TFootnoteTopic> FootnoteTopics;
};

// The family's state of the run.
TRtfFamilyState& RtfState(WriterRun& run);

}  // namespace skeldon
