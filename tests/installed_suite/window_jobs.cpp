// Tavrel's main window over an installed program folder, driven as a writer drives it: the
// document opened, then the Make menu's jobs one after the other, each run to its end.
// Usage: installed_window_jobs PROGRAM_FOLDER DOCUMENT MENU_ITEM...
// Prints "done <item>" after each job and "box: <text>" for every box the window opened; the
// exit code is 1 when a job did not end within its time.
#include <QAction>
#include <QApplication>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "formatter/app/main_window.h"
#include "formatter/console/job_control.h"
#include "platform/files.h"
#include "platform/gui/message_boxes.h"
#include "tests/support/printer_setup_responder.h"

namespace {

// Serves the window's messages until no job runs and the codes of the end are handled.
bool RunToTheEnd(tavrel::MainWindow& window) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  int quiet = 0;
  while (quiet < 20) {
    QApplication::processEvents();
    QThread::msleep(10);
    const bool busy = window.Jobs().FormatJobBusy.load() || window.Jobs().PrintBusy.load();
    quiet = busy ? 0 : quiet + 1;
    if (std::chrono::steady_clock::now() > limit) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: installed_window_jobs PROGRAM_FOLDER DOCUMENT MENU_ITEM...\n");
    return 2;
  }
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  std::vector<std::string> boxes;
  platform::gui::set_box_responder([&boxes](const platform::gui::BoxRequest& r) {
    boxes.push_back(r.text);
    return r.choice == platform::gui::BoxChoice::ok ? platform::gui::BoxAnswer::ok
                                                    : platform::gui::BoxAnswer::no;
  });
  // The printer formatting refers to, when asked for: the one the set-up dialog shows.
  corvina_test::PrinterSetupResponder printerSetup;
  tavrel::TavrelEnvironment env;
  env.ProgramDirectory = argv[1];
  env.CurrentDirectory = platform::extract_file_dir(argv[2]);
  int code = 0;
  {
    tavrel::MainWindow window({argv[2]}, env);
    window.show();
    if (!RunToTheEnd(window)) code = 1;
    for (int i = 3; i < argc && code == 0; ++i) {
      QAction* item = window.findChild<QAction*>(argv[i]);
      if (!item) {
        std::printf("no menu item %s\n", argv[i]);
        code = 1;
        break;
      }
      item->trigger();
      if (!RunToTheEnd(window)) code = 1;
      std::printf("done %s\n", argv[i]);
    }
    window.close();
    RunToTheEnd(window);
  }
  for (const std::string& text : boxes) std::printf("box: %s\n", text.c_str());
  return code;
}
