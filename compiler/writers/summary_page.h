// The project summary page written beside the output directory at the end of every HTML and
// HTML Help run: links to the entry pages, the technical facts of the run, the graphics check,
// the numbering reservations and the external links to test.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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

// The date and time of day now; unset, the system clock. Tests fix it.
using TClock = std::function<TClockReading()>;

TClockReading ReadClock(const WriterRun& run);
// Writes the whole page into the output file and closes it; hhpFileName: the HTML Help project
// file where it is already written (else the page names the one to be written).
void WriteProjectSummary(WriterRun& run, std::string_view hhpFileName = {});
void WriteGraphicsCheck(WriterRun& run);

// The recorded size in thousands of bytes (rounded), 0 for a missing file, 0xFFFF when unknown.
std::uint16_t GetGraphicSizeKb(WriterRun& run, std::string_view name);

}  // namespace skeldon
