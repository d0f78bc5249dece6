// The project files the help compilers read: the HTML Help project (HHP) and the WinHelp
// project (HPJ) and the name of the compiled HTML Help file. Each returns the name of the file it
// wrote, which its family keeps for the help compiler.
#pragma once

#include <string>

namespace skeldon {

struct WriterRun;

void SetChmFileName(WriterRun& run);
// The HHP file's name inside the output directory; the summary page links to it before the
// file is written.
std::string HhpBareFileName(WriterRun& run);
std::string WriteHhpFile(WriterRun& run);
std::string WriteHpjFile(WriterRun& run);

}  // namespace skeldon
