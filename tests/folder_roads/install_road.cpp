// The installer's two roads as a user takes them, for the folder roads: the install dialog
// opened on the suite folder and its install button clicked, or the removal of the suite
// folder; every question is answered Yes but the first of the install (German: No).
// Usage: folder_roads_install install|remove SUITE_FOLDER
// Prints each box ("ask: ", "tell: ", "error: " and its text) and "exit N"; the exit code is the
// installer's. HOME and the XDG folders are the caller's (the test's own world).
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/registry.h"
#include "platform/shell.h"
#include "tools/install/install_dialog.h"
#include "tools/install/installer.h"

namespace {

class AnsweringBoxes : public install_tool::InstallerBoxes {
 public:
  explicit AnsweringBoxes(bool firstAnswer) : next_(firstAnswer) {}
  bool Ask(const std::string& caption, const std::string& text) override {
    std::printf("ask: %s: %s\n", caption.c_str(), text.c_str());
    const bool answer = next_;
    next_ = true;
    return answer;
  }
  void Tell(const std::string& caption, const std::string& text) override {
    std::printf("tell: %s: %s\n", caption.c_str(), text.c_str());
  }
  void TellError(const std::string& caption, const std::string& text) override {
    std::printf("error: %s: %s\n", caption.c_str(), text.c_str());
  }

 private:
  bool next_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::string(argv[1]) != "install" && std::string(argv[1]) != "remove")) {
    std::fprintf(stderr, "usage: folder_roads_install install|remove SUITE_FOLDER\n");
    return 2;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  const bool removal = std::string(argv[1]) == "remove";
  const std::string suite = argv[2];
  // The install's first question is the language: English.
  AnsweringBoxes boxes(removal);
  install_tool::InstallRun run;
  run.Boxes = &boxes;
  run.Folders = platform::shell_folders();
  run.CurrentDirectory = suite;
  platform::RegistryStore registry(platform::RegistryStore::default_path());
  int code = 1;
  if (install_tool::OpenRegistry(run, registry, removal)) {
    if (removal) {
      code = install_tool::RunInstaller("/deinstal_e " + suite, run,
                                        [] { std::printf("error: a dialog opened\n"); });
    } else {
      code = install_tool::RunInstaller("", run, [&run] {
        install_tool::InstallDialog dialog(
            run, [](auto&, auto&) { return std::nullopt; }, [](auto&) { return std::nullopt; });
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton);
        if (dialog.isVisible()) std::printf("error: the dialog stayed open\n");
      });
    }
  }
  std::printf("exit %d\n", code);
  return code;
}
