#include "formatter/console/editor_link_actions.h"

#include <iterator>

#include "formatter/common/file_services.h"
#include "formatter/console/job_control.h"

namespace tavrel {

namespace {

void Call(const std::function<void()>& action) {
  if (action) action();
}

}  // namespace

EditorLinkActions MakeEditorLinkActions(JobControl& jobs, const EditorWindowHooks& hooks) {
  EditorLinkActions a;
  a.OpenDocument = [&jobs, hooks](const std::string& name) {
    if (jobs.OpenDocument(name)) Call(hooks.DocumentOpened);
  };
  // The paragraph holds for this one opening only: a later "edit" must not jump there again.
  a.OpenInEditor = [&jobs](const std::string& file, std::int32_t paragraph) {
    jobs.EditorJumpParagraph = paragraph;
    jobs.OpenInEditor(file);
    jobs.EditorJumpParagraph = 0;
  };
  a.Beep = hooks.Beep;
  a.CloseFontSample = hooks.CloseFontSample;
  a.ShowFontSample = hooks.ShowFontSample;
  a.ShowGraphics = hooks.ShowGraphics;
  a.ShowDotCommands = hooks.ShowDotCommands;
  a.AddUnusedCharacter = hooks.AddUnusedCharacter;
  a.Activate = hooks.Activate;
  a.TemplateRightMargin = [&jobs]() -> std::int32_t {
    const TSettingsRecord& s = jobs.Settings();
    // The index comes from a stored file: one past the table falls back to the first entry.
    const std::size_t index =
        s.PageTemplateIndex < std::size(s.PageTemplates) ? s.PageTemplateIndex : 0;
    return s.PageTemplates[index].RM;
  };
  a.ShowHelp = [&jobs] { jobs.ShowHelpTopic(0); };
  a.ErrorBox = [boxes = hooks.Boxes](const std::string& text) {
    if (boxes) boxes->ShowMessageBox(text, kBoxError);
  };
  a.Warn = [boxes = hooks.Boxes](const std::string& text) {
    if (boxes) boxes->ShowMessageBox(text, kBoxWarning);
  };
  a.LocateFile = [&jobs](std::string& name) { return LocateFile(name, jobs.DocumentFiles()); };
  return a;
}

void ReceiveEditorMessage(EditorLinkReceiver& receiver, JobControl& jobs, std::int32_t code,
                          std::int32_t value) {
  // The document may have changed since the last message: the codes act on the current one.
  receiver.Files = jobs.DocumentFiles();
  receiver.English = jobs.Language() == 0;
  HandleEditorLinkMessage(receiver, code, value);
}

}  // namespace tavrel
