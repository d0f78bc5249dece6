// What the job control asks of the preview. Only the windowed program attaches one (its
// PreviewSession, formatter/app/preview_control.h), so a program without windows links none.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "formatter/common/file_services.h"
#include "formatter/common/message_boxes.h"
#include "formatter/fonts/printer_measure.h"

namespace tavrel {

// What one preview shows and draws with.
struct PreviewStart {
  std::string File;  // the formatted file, by its name on disk
  FileContext Files;
  std::int32_t StartPage = 0;  // 0: page 1
  std::function<void(const std::string& kinds)> SyncEditor;
  // Where the engine's messages go (a broken picture): the main window's message list.
  MessageList* List = nullptr;
  MessageBoxes* Boxes = nullptr;
};

class PreviewHost {
 public:
  virtual ~PreviewHost() = default;
  virtual void Raise() = 0;
  virtual void Start(PreviewStart start, PrinterSetup& setup) = 0;
  virtual void CloseWindow() = 0;
  virtual bool StopAndJoin(std::chrono::milliseconds limit) = 0;
};

}  // namespace tavrel
