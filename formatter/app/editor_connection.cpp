/*
 * Links the main window to the editor through a window registry: the constructor wires the
 * receiver's actions and link state to JobControl, opens a foreign-window port only when the
 * registry is usable, then attaches the link to the jobs. Port messages reach ReceiveEditorMessage
 * through Handle; without a port, title and activation calls do nothing.
 */
#include "formatter/app/editor_connection.h"

#include "formatter/console/job_control.h"

namespace tavrel {

EditorConnection::EditorConnection(const std::string& registryDirectory, const std::string& title,
                                   JobControl& jobs, const EditorWindowHooks& hooks)
    : jobs_(jobs), registry_(registryDirectory) {
  receiver_.Actions = MakeEditorLinkActions(jobs, hooks);
  receiver_.Link.Registry = &registry_;
  receiver_.Link.State = &jobs.EditorState;
  if (registry_.ok())
    port_ = std::make_unique<platform::gui::ForeignWindowPort>(
        registry_, title,
        [this](std::uint32_t message, std::int32_t wParam, std::int32_t lParam) -> std::intptr_t {
          Handle(message, wParam, lParam);
          return 0;
        });
  // Read only after the port is made; with no port the link's own window is 0.
  receiver_.Link.OwnMainWindow = Window();
  jobs.AttachEditor(receiver_.Link);
}

EditorConnection::~EditorConnection() = default;

void EditorConnection::SetTitle(const std::string& title) {
  if (port_) port_->set_title(title);
}

void EditorConnection::Activate() {
  if (port_) port_->activate();
}

void EditorConnection::Handle(std::uint32_t message, std::int32_t wParam, std::int32_t lParam) {
  // Another process may post anything: only the link's own message means something here.
  if (message != WM_EDITOR_LINK) return;
  ReceiveEditorMessage(receiver_, jobs_, wParam, lParam);
}

}  // namespace tavrel
