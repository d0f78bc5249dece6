// Tavrel with its main window, started by the tavrel program when a run shows a window. "DOC
// /F" formats the document and ends, "DOC /P" prints it and ends; without a screen (a snapshot
// of the window asked for) the window lives offscreen, its boxes and messages go to the
// console, and the exit code tells how the job went.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "formatter/app/main_window.h"
#include "formatter/common/messages.h"
#include "formatter/console/command_line.h"
#include "formatter/console/command_line_jobs.h"
#include "formatter/console/job_control.h"
#include "formatter/console/program_start.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/gui/qt_translation.h"

namespace {

// Without a screen the offscreen platform's notes about window hints mean nothing to the
// user; real faults still come through.
void QuietOffscreenNotes(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg) return;
  std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(tavrel::ArgumentText(argv[i]));

  const bool headless = platform::prepare_display();
  if (headless) qInstallMessageHandler(QuietOffscreenNotes);
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  QApplication::setApplicationName("Tavrel");
  // Without a screen no Qt plugin beyond the platform's is of use: the one built-in picture the
  // window reads (the menu bar's overflow arrow) is a PNG, which Qt reads itself after offering
  // it to every image plugin, each loaded for that.
  if (headless) QCoreApplication::setLibraryPaths({});

  platform::Console console(platform::CodePage::cp1252);
  tavrel::TavrelEnvironment env = tavrel::ProgramEnvironment();
  // Without a screen the console is where the user reads and answers.
  if (headless) env.Console = &console;
  try {
    tavrel::MainWindow window(args, env);
    // Qt's own buttons and file dialogs speak the language of the settings just loaded.
    platform::gui::use_qt_translation(window.Jobs().Language() == tavrel::kLanguageGerman ? "de"
                                                                                          : "en");
    // A picture of the window as the job left it, for the demo and for bug reports.
    const char* snapshotVariable = std::getenv(tavrel::kSnapshotVariable);
    const std::string snapshot = snapshotVariable ? snapshotVariable : "";
    window.OnClosed = [&window, snapshot] {
      if (!snapshot.empty()) window.grab().save(QString::fromStdString(snapshot));
      QApplication::quit();
    };
    // Without a screen nobody sees the window: it is shown (its first show starts the job) but
    // not painted into an offscreen buffer, which would take memory and time for nothing. A
    // snapshot draws it as ever.
    if (headless && snapshot.empty()) window.setUpdatesEnabled(false);
    window.show();
    app.exec();
    const int code = window.ExitCode();
    console.flush();
    return code;
  } catch (const std::exception& e) {
    console.write_line(std::string("Tavrel: ") + e.what(), platform::ConsoleStream::err);
    return tavrel::kExitNotStarted;
  }
}
