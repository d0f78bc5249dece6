// Arbitrary dot lines: the whole line through the run (command table, macros, headings,
// conditions) with text after it, and the condition evaluation on its own.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "formatter/common/message_boxes.h"
#include "formatter/common/notifications.h"
#include "formatter/common/settings_record.h"
#include "formatter/fonts/printer_data.h"
#include "formatter/formatting/dot_commands.h"
#include "formatter/formatting/format_run.h"
#include "formatter/formatting/formatting_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built once per process: the folder is named after the process id, so parallel fuzzing
  // processes do not share files.
  static const std::filesystem::path dir = [] {
    auto d =
        std::filesystem::temp_directory_path() / ("tavrel_dot_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  // The settings and printer below are made once and reused by every input; DefaultSettings runs
  // before the hyphenation mode is overridden.
  static tavrel::TSettingsRecord settings = [] {
    tavrel::TSettingsRecord s{};
    tavrel::DefaultSettings(s);
    s.HyphenationMode = 3;
    return s;
  }();
  // One fixed-width font, number 3, 12 in size and width, is handed over with a count of 1.
  static std::unique_ptr<tavrel::TPrinterDataRecord> printer = [] {
    tavrel::FixedWidthFont f;
    f.FontNumber = 3;
    f.FaceName = "Courier New";
    f.Size = 12;
    f.Width = 12;
    return tavrel::BuildFixedWidthPrinterData(120, "Fuzz printer", &f, 1);
  }();
  if (size > 600) return 0;

  std::string line(reinterpret_cast<const char*>(data), size);
  // CR, LF and the end-of-file mark become spaces, so the fuzz bytes cannot end the dot line early
  // or cut the input short; the CR LF ends below are the only line breaks.
  for (char& c : line)
    if (c == '\r' || c == '\n' || c == '\x1A') c = ' ';

  tavrel::RecordingMessageList list;
  tavrel::RecordingMessageBoxes boxes;
  tavrel::NullNotifier notifier;
  // The recording outlets collect messages and boxes instead of showing them, so no input waits
  // for anyone.
  tavrel::FormatRun run(settings, *printer, tavrel::RunOutlets{list, boxes, notifier});
  run.Files.CurrentDocument = (dir / "dot.ws").string();
  run.Files.ProgramDirectory = dir.string();
  run.Files.Settings = &run.Settings;
  run.Run.InputFromMemory = true;
  // The line comes twice, so the second copy meets whatever state the first left, and the wrapped
  // text after it is formatted under both.
  run.Run.InputBytes =
      "." + line + "\r\n." + line +
      "\r\nSome text after the dot line, long enough to be broken at the margin.\r\n";
  run.Run.OutputInMemory = true;
  tavrel::FormatFile(run, (dir / "dot.ws").string());

  // The condition is evaluated again on its own, against the run's state after the whole file was
  // formatted.
  tavrel::EvaluateCondition(run, line);
  return 0;
}
