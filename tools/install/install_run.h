// The state of one run of the installer, and the boxes it asks and tells the user with.
#pragma once

#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/shell.h"

namespace install_tool {

// Question and message boxes: Qt's in the program, scripted in tests.
class InstallerBoxes {
 public:
  virtual ~InstallerBoxes() = default;
  // A Yes/No question; true for Yes.
  virtual bool Ask(const std::string& caption, const std::string& text) = 0;
  virtual void Tell(const std::string& caption, const std::string& text) = 0;
  // A box that reports a failure (an error icon where there are icons).
  virtual void TellError(const std::string& caption, const std::string& text) = 0;
};

struct InstallRun {
  bool GermanLanguage = false;
  platform::ShellFolders Folders;  // "Programs", "Start Menu" and "Desktop" among them
  std::string GroupName = "Corvina";
  std::string DialogCaption = "Corvina Installation";
  std::string CurrentDirectory;
  platform::RegistryStore* Registry = nullptr;
  InstallerBoxes* Boxes = nullptr;

  // Removal.
  std::string RemovalDirectory;
  std::string WorkPath;
  int RemovedCount = 0;
  int LeftCount = 0;  // entries of the suite that could not be removed
  // The registry file was damaged and went: what the installation recorded is not known, and
  // the removal goes by what the installer makes.
  bool RecordsLost = false;

  // The dialog.
  std::string InstallDir, InstallProgram;
  std::string EditorDir, FormatterDir, EditorParent, FormatterParent;
  std::string EditorProgram, FormatterProgram, DosEditorProgram;
  bool DesktopLinks = true;
  bool StartMenuLink = false;
  std::string LinkBaseDir;
  std::vector<std::string> NotMade;  // links that were not made, with the reason
  std::vector<std::string> Failed;   // steps that failed
  std::vector<std::string> Written;  // files the steps wrote, for a box after a failure
  // Set when a write failed because the disk (or the user's quota) is full.
  platform::FileError NoRoom = platform::FileError::none;

  // The text of the run's language.
  std::string Text(const std::string& english, const std::string& german) const {
    return GermanLanguage ? german : english;
  }
};

}  // namespace install_tool
