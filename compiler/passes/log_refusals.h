// The logs of a compile run (/MESSAGES:, /ERRORS:) against the files of the run, checked once the
// passes that only read have named them all and before the run writes anything: a log refused
// later would stop a run that has written some of its files already.
#pragma once

namespace skeldon {

struct CompilerRun;

// Stops the run (exit code of a failed run) when a log is the help compiler's batch, one of the
// run's output files or pages, or a picture the text names, in any kind a target picks for a
// name without extension, where any target reads or copies it.
void RefuseLogsOverRunFiles(CompilerRun& run);

}  // namespace skeldon
