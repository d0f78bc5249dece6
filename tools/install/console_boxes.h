// The installer's boxes without a display: nobody could answer a box on the offscreen
// platform, so a question is written to the console and answered there, or takes its default.
#pragma once

#include <cstdio>
#include <string>

#include "tools/install/install_run.h"

namespace install_tool {

class ConsoleInstallerBoxes : public InstallerBoxes {
 public:
  // answers: where a typed answer is read, when `terminal` says someone can type it.
  ConsoleInstallerBoxes(std::FILE* out, std::FILE* answers, bool terminal)
      : out_(out), answers_(answers), terminal_(terminal) {}
  // "y"/"j" for Yes, "n" for No; without a terminal (or after three unreadable answers) the
  // default No, which changes nothing.
  bool Ask(const std::string& caption, const std::string& text) override;
  void Tell(const std::string& caption, const std::string& text) override;
  // The same line: the caption ("Error") says what it is.
  void TellError(const std::string& caption, const std::string& text) override {
    Tell(caption, text);
  }

 private:
  std::FILE* out_;
  std::FILE* answers_;
  bool terminal_;
};

}  // namespace install_tool
