// install: sets the suite up for the user (see the README's usage text).
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/registry.h"
#include "platform/shell.h"
#include "tools/install/console_boxes.h"
#include "tools/install/install_dialog.h"
#include "tools/install/installer.h"

namespace {

void WriteUsage() {
  std::fputs(
      "usage: install                      sets the suite up for this user (a dialog; needs a\n"
      "                                    display)\n"
      "       install /deinstal_e FOLDER   takes it away again (/deinstal_g: in German)\n",
      stdout);
}

// "--help" (and "-h") asks for the usage; any other word after "-" is a switch the installer does
// not know. A file of such a name is no switch.
int AnswerSwitch(const std::string& word) {
  if (word.size() < 2 || word[0] != '-' || ::access(word.c_str(), F_OK) == 0) return -1;
  if (word == "--help" || word == "-h") {
    WriteUsage();
    return 0;
  }
  std::printf("install: unknown switch %s\n", word.c_str());
  WriteUsage();
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (const int code = AnswerSwitch(argv[i]); code >= 0) return code;
  // Without a display Qt runs on its offscreen platform, where no box can be answered.
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!(display && *display) && !(wayland && *wayland) && !std::getenv("QT_QPA_PLATFORM"))
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  const bool headless = QGuiApplication::platformName() == "offscreen" ||
                        QGuiApplication::platformName() == "minimal";
  std::string commandLine;
  for (int i = 1; i < argc; ++i) commandLine += (i > 1 ? " " : "") + std::string(argv[i]);

  install_tool::InstallRun run;
  std::unique_ptr<install_tool::InstallerBoxes> boxes;
  if (headless)
    boxes = std::make_unique<install_tool::ConsoleInstallerBoxes>(stdout, stdin, ::isatty(0));
  else
    boxes = std::make_unique<install_tool::QtInstallerBoxes>(run);
  run.Boxes = boxes.get();
  const bool removal = commandLine.size() >= 9 &&
                       QString::fromStdString(commandLine.substr(0, 9)).toLower() == "/deinstal";
  if (headless && !removal) {
    // The install dialog cannot be used without a display: nothing is touched.
    boxes->Tell(run.DialogCaption,
                "The installation dialog needs a display (DISPLAY or WAYLAND_DISPLAY is not set, "
                "or Qt runs offscreen); nothing was changed.");
    return 1;
  }
  run.Folders = platform::shell_folders();
  char cwd[4096];
  run.CurrentDirectory = ::getcwd(cwd, sizeof cwd) ? cwd : ".";
  platform::RegistryStore registry(platform::RegistryStore::default_path());
  if (!install_tool::OpenRegistry(run, registry, install_tool::IsRemoval(commandLine))) return 1;
  return install_tool::RunInstaller(commandLine, run, [&] {
    install_tool::InstallDialog dialog(
        run,
        [](const std::string& title, const std::string& start) -> std::optional<std::string> {
          QString folder = QFileDialog::getExistingDirectory(nullptr, QString::fromStdString(title),
                                                             QString::fromStdString(start));
          if (folder.isEmpty()) return std::nullopt;
          return folder.toStdString();
        },
        [](const std::string& title) -> std::optional<std::string> {
          QString file = QFileDialog::getOpenFileName(nullptr, QString::fromStdString(title));
          if (file.isEmpty()) return std::nullopt;
          return file.toStdString();
        });
    dialog.exec();
  });
}
