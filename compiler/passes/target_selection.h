// The choice of the one output format of a run: a target word of the command line or the
// project file overrides the ini file's "target".
#pragma once

namespace skeldon {

struct CompilerRun;

// Makes the run's target the row of a requested target word (html, htmlhelp, ipf, winhelp3,
// winhelp4, rtftext/rtftextcc): of several, the one whose row stands first in the table of
// targets; nothing happens without a target word.
void ApplyTargetOverride(CompilerRun& run);

}  // namespace skeldon
