#include "compiler/passes/target_selection.h"

#include <algorithm>

#include "compiler/foundation/targets.h"
#include "compiler/passes/compiler_run.h"

namespace skeldon {

void ApplyTargetOverride(CompilerRun& run) {
  TSwitches& sw = run.Switches;
  if (!sw.TargetOverride) return;
  // The rows stand in the order the words are tried: of the words given, the one whose row
  // stands first decides, not the one given first.
  for (const TTargetRow* row : run.Targets) {
    if (std::find(sw.TargetRequests.begin(), sw.TargetRequests.end(), row) ==
        sw.TargetRequests.end())
      continue;
    run.Ini.Target = TTarget(*row);
    // Only a target with a colour-corrected word says whether the colours are corrected.
    if (row->ColorCorrectedWord != nullptr) run.Ini.ColorCorrection = sw.ColorCorrectionRequested;
    if (sw.InternalContents) {
      run.Ini.ContentsInternal = true;
      run.Ini.ContentsCntFile = false;
    }
    return;
  }
}

}  // namespace skeldon
