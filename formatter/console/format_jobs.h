// The job thread's work, one job letter at a time (F, I, Z, S, R): a formatting run, a derived
// document, the index, the RTF conversion. The job control starts the thread with the snapshot
// below; each job sets the exit code, and the thread posts the job's end to the main window.
#pragma once

#include <string>

#include "formatter/common/settings_record.h"
#include "formatter/console/job_control.h"

namespace tavrel {

// What one job works on: a snapshot taken on the GUI thread when it starts.
struct JobControl::JobInput {
  char Letter = 0;
  std::string Document;
  TSettingsRecord Snapshot{};
  std::string Conditions;
};

}  // namespace tavrel
