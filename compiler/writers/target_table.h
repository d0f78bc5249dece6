// The one table of the targets a user can choose: a pointer to each target's row, which stands
// in its family's file with everything about the target (compiler/foundation/targets.h). Every
// run of the writers' layer and above reads it (FoundationRun::Targets).
#pragma once

#include "compiler/foundation/targets.h"

namespace skeldon {

// In the order in which target words are tried: of the words given, the one whose row stands
// first decides, whatever order they were given in. The first row is also the one a run without
// a target reads.
extern const TTargetTable kTargetTable;

}  // namespace skeldon
