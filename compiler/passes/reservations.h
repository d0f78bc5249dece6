// The counting of headings and output files by the passes, with the pending .HD/.NR values of
// the source reader applied to them (the counters and the list are in compiler/document).
#pragma once

#include "compiler/document/numbering.h"

namespace skeldon {

struct CompilerRun;

void NumberNextHeading(CompilerRun& run);
void NumberNextFile(CompilerRun& run);
// Appends a record with the natural number and the source line; the caller fills the rest.
TNumberReservation& AppendNumberReservation(CompilerRun& run);

}  // namespace skeldon
