// What the codes of the text editor do to the jobs and windows: the actions of the editor
// link, built from the job control and the window's hooks. Both the main window and the
// console road receive the editor's messages through them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "formatter/common/message_boxes.h"
#include "formatter/console/editor_link.h"

namespace tavrel {

class JobControl;

// What the codes need of the main window beyond the job control.
struct EditorWindowHooks {
  std::function<void()> Beep;
  std::function<void()> Activate;                                // code 199
  std::function<void()> CloseFontSample;                         // code 2, 0
  std::function<void(const FontSampleRequest&)> ShowFontSample;  // code 2
  std::function<void(bool named, std::uint8_t selector, const std::string& name)> ShowGraphics;
  std::function<void(std::uint8_t selector, const std::string& command)> ShowDotCommands;
  std::function<void(std::uint8_t character)> AddUnusedCharacter;  // code 5
  std::function<void()> DocumentOpened;  // after code 4 made a document current
  MessageBoxes* Boxes = nullptr;         // error and warning boxes
};

// The actions of the codes: the job control's parts filled here, the window's from hooks.
EditorLinkActions MakeEditorLinkActions(JobControl& jobs, const EditorWindowHooks& hooks);

// One code from the editor, acted on for the current document.
void ReceiveEditorMessage(EditorLinkReceiver& receiver, JobControl& jobs, std::int32_t code,
                          std::int32_t value);

}  // namespace tavrel
