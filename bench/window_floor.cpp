// The start-up floor of a windowed program: one process that makes a Qt application and a main
// window the way Tavrel's command-line runs do (offscreen without a screen, no plugin beyond
// the platform's, updates off), shows it and ends at once. Whatever Tavrel's "/F" or "/P" costs
// beyond two of these is its own; below them no Qt-windowed run can go.
//
// Usage: window_floor   (exit code 0)
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include "platform/gui/display.h"

int main(int argc, char** argv) {
  const bool headless = platform::gui::prepare_display();
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  if (headless) QCoreApplication::setLibraryPaths({});
  QMainWindow window;
  QLabel label("Tavrel");
  window.setCentralWidget(&label);
  if (headless) window.setUpdatesEnabled(false);
  window.show();
  QTimer::singleShot(0, &app, &QCoreApplication::quit);
  return argc > 1 ? 1 : app.exec();
}
