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
  // word and what follows (see PlaceHeldIndexTags). Searched from HeldIndexFrom on.
  std::string HeldIndexTags;
  std::size_t HeldIndexFrom = 0;
  // The entries whose ":i1" tag carries its id, which later ":i2" tags refer to.
  std::unordered_set<const TIndexEntry*> EntriesWithId;
};

// The family's state of the run.
TIpfFamilyState& IpfState(WriterRun& run);

// Puts the index tags held back by the family's WriteIndexMark behind the first line end
// the output got since; at the end of the text (atEnd) behind a line end of their own when none
// came. Nothing where no tags wait (every other target). The family's events call it before
// anything reads or closes what they would stand in; where the tags stand depends only on the
// text written, not on when they are placed.
void PlaceHeldIndexTags(WriterRun& run, bool atEnd);

}  // namespace skeldon
