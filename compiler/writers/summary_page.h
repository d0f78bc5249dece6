// The project summary page written beside the output directory at the end of every HTML and
// HTML Help run: links to the entry pages, the technical facts of the run, the graphics check,
// the numbering reservations and the external links to test.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace skeldon {

struct WriterRun;

// A time of day as the run keeps it.
struct TTimeOfDay {
  std::uint16_t Hour = 0, Minute = 0, Second = 0, Hundredths = 0;
};

struct TClockReading {
  std::uint16_t Year = 0, Month = 0, Day = 0;
  TTimeOfDay Time;
};

// One graphics file of the run, as the graphics refresh records it.
struct TGraphicFileInfo {
  bool Found = false;
  std::int32_t Size = -1;  // bytes of the copy in the output directory, -1 when not found
  bool Printed = false;
  std::string Name;  // without directory
};

struct TSummaryPageState {
  TTimeOfDay RunStartTime;                     // taken before the sources are read
  std::vector<TGraphicFileInfo> GraphicFiles;  // in order of first reference
  std::uint16_t UsedGraphicFileCount = 0;
  bool BitmapDirectoryUsed = false;   // a ".BD" line occurred (link pass)
  bool PictureDirectoryMade = false;  // the pictures' folder was made, or found, for a copy
  // The date and time of day now; unset, the system clock. Tests fix it.
  std::function<TClockReading()> Clock;
};

TClockReading ReadClock(const WriterRun& run);
// At the start of a run: no graphics file recorded, no picture folder used or made.
void ForgetSummaryFacts(WriterRun& run);
// Writes the whole page into the output file and closes it; hhpFileName: the HTML Help project
// file where it is already written (else the page names the one to be written).
void WriteProjectSummary(WriterRun& run, std::string_view hhpFileName = {});
void WriteGraphicsCheck(WriterRun& run);

// The recorded size in thousands of bytes (rounded), 0 for a missing file, 0xFFFF when unknown.
std::uint16_t GetGraphicSizeKb(WriterRun& run, std::string_view name);

}  // namespace skeldon
