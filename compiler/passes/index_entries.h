// The index entries of the link pass and of the index markers: a new entry takes its target
// from the pass's position (the current heading, or the external block it stands in).
#pragma once

#include <string_view>

namespace skeldon {

struct CompilerRun;

void InsertIndexEntry(CompilerRun& run, std::string_view word, bool indexOnly, bool inverted,
                      bool unlisted);
// The index character of the ini file, at the start of each pass.
void ResetIndexChar(CompilerRun& run);

// The marked index expression the link writer collected: checked against the index (entered
// when asked), and its IPF tags written at its place.
void WriteIndexMarker(CompilerRun& run, bool inverted, bool insertIfMissing);
// Empties the link lists of a run (panel IDs, help tables, linked entries, external references).
void ResetLinkLists(CompilerRun& run);

}  // namespace skeldon
