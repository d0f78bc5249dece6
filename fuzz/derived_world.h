// What the derived-document fuzz targets share: default settings, recording outlets, the run
// messages the jobs report through, and a private folder with the headings template in it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "formatter/common/message_boxes.h"
#include "formatter/common/notifications.h"
#include "formatter/common/run_messages.h"
#include "formatter/common/settings_record.h"
#include "fuzz/fuzz_support.h"

namespace fuzz_support {

struct DerivedWorld {
  explicit DerivedWorld(const std::string& prefix) : Folder(MakeTempFolder(prefix)) {
    tavrel::DefaultSettings(Settings);
    std::filesystem::copy_file(std::filesystem::path(CORVINA_SOURCE_DIR) / "data" / "Headings.ws",
                               std::filesystem::path(Folder) / "Headings.ws");
  }

  // Fresh outlets for each input, so that nothing one input recorded grows without bound.
  tavrel::RunMessages& Messages() {
    list = std::make_unique<tavrel::RecordingMessageList>();
    boxes = std::make_unique<tavrel::RecordingMessageBoxes>();
    messages.Bind(&Settings, list.get(), boxes.get(), &notifier);
    return messages;
  }

  std::string Path(const std::string& name) const { return Folder + "/" + name; }

  std::string Folder;
  tavrel::TSettingsRecord Settings{};
  std::unique_ptr<tavrel::RecordingMessageList> list;
  std::unique_ptr<tavrel::RecordingMessageBoxes> boxes;
  tavrel::NullNotifier notifier;
  tavrel::RunMessages messages;
};

}  // namespace fuzz_support
