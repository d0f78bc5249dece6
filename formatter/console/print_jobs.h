// The print thread's work: one print job's pages on the selected printer, copy after copy, or
// the document as PDF; an outdated ".taf" is made anew first. The job control starts the thread
// with the job below, taken on the GUI thread.
#pragma once

#include <string>

#include "formatter/common/file_services.h"
#include "formatter/common/settings_record.h"
#include "formatter/console/job_control.h"
#include "formatter/pages/page_selection.h"
#include "platform/printers.h"

namespace tavrel {

// What one print job works on: a snapshot taken on the GUI thread when it starts.
struct JobControl::PrintJob {
  std::string File;
  bool PostScript = false;
  PrintRangeChoice Options;
  TSettingsRecord Snapshot{};
  FileContext Files;
  platform::Printer* Printer = nullptr;
  std::string Title;
  bool RemakeTextAndFootnotes = false;  // File is a ".taf" older than what it was made of
};

}  // namespace tavrel
