/*
 * Wires the settings notebook to the job control and the preview in both directions. The notebook
 * gets lambdas and pointers that reach jobs, its preview session and boxes by reference, and jobs
 * gets two callbacks into the notebook, so all these objects must outlive each other's use. A
 * preview session must already be attached to jobs.
 */
#include "formatter/app/notebook_link.h"

#include <utility>

#include "formatter/app/preview_control.h"
#include "formatter/console/job_control.h"
#include "formatter/windows/settings_notebook.h"
#include "platform/text_editor.h"

namespace tavrel {

void ConnectNotebook(SettingsNotebook& book, JobControl& jobs, MessageBoxes& boxes,
                     std::function<void(int index)> selectPrinter) {
  book.Boxes = &boxes;
  book.PrinterNames = [&jobs] { return jobs.Printers().names(); };
  book.SelectPrinter = std::move(selectPrinter);
  book.ShowHelpTopic = [&jobs](int topic) { jobs.ShowHelpTopic(topic); };
  book.DotCommandHelp = [&jobs](const std::string& command) {
    return jobs.DotCommandHelp(command);
  };
  book.FontSample = [&jobs](std::uint8_t number, SettingsNotebook::FontSampleInfo& info) {
    return jobs.FormatFont(number, info.Family, info.Points);
  };
  // Dereferenced without a check, so AttachPreview must have run before this call.
  PreviewSession& preview = *jobs.Preview();
  book.PreviewOpen = [&jobs] { return jobs.PreviewOpen.load() != 0; };
  book.UserEditor = [&jobs] { return platform::join_command_line(jobs.UserEditor()); };
  // Points at the session's shown settings, which ApplySettings below updates.
  book.PreviewStartSettings = &preview.ShownSettings();
  // Called when the record differs from what the preview shows: the preview takes it.
  book.ClearPreviewBusy = [&jobs, &preview] {
    preview.Flags.Busy = 0;
    // Also stores the record as shown and, while the thread runs, queues it for the engine to take
    // when it next waits.
    preview.ApplySettings(jobs.Settings());
  };
  jobs.ReadOpenNotebook = [&book] {
    // Does nothing while the notebook is closed.
    if (book.NotebookOpen()) book.EinstellungsbuchLesen();
  };
  jobs.ShowFormattingPrinter = [&book] {
    if (book.NotebookOpen()) book.ShowFormattingPrinter();
  };
}

}  // namespace tavrel
