// The project files the help compilers read: the HTML Help project (HHP) and the WinHelp
// project (HPJ) and the name of the compiled HTML Help file. Each project file's name is its
// family's state (THtmlFamilyState, TRtfFamilyState).
#pragma once

#include <string>

namespace skeldon {

struct WriterRun;

struct THelpProjectState {
  bool GraphicsMissing = false;      // blocks the help compiler start
  bool BrowseButtonsWanted = false;  // heading pass: a ".<>" or ".><" line
};

void SetChmFileName(WriterRun& run);
// The HHP file's name inside the output directory; the summary page links to it before the
// file is written.
std::string HhpBareFileName(WriterRun& run);
void WriteHhpFile(WriterRun& run);
void WriteHpjFile(WriterRun& run);

}  // namespace skeldon
