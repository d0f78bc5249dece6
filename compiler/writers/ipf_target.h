// The IPF family: its target's row, and its own state of a run, which its writer starts in its
// events, in the run's family slot, so that no pass names it.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>

#include "compiler/foundation/targets.h"
#include "compiler/writers/font_markup.h"

namespace skeldon {

// The family's row.
extern const TTargetRow kIpfRow;

struct TIndexEntry;
struct WriterRun;

struct TIpfFamilyState {
  // The font markup of each letter, rendered from its definition on first use.
  TRenderedFonts Fonts;
  // Index tags that wait for the next line end of the output: an ":i1" tag starts a line and
  // its text runs to the line end, so written after a word it would put a blank between the
  // word and what follows; the family's events place them. Searched from HeldIndexFrom on.
  std::string HeldIndexTags;
  std::size_t HeldIndexFrom = 0;
  // The entries whose ":i1" tag carries its id, which later ":i2" tags refer to.
  std::unordered_set<const TIndexEntry*> EntriesWithId;
};

// The family's state of the run.
TIpfFamilyState& IpfState(WriterRun& run);

}  // namespace skeldon
