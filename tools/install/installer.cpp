#include "tools/install/installer.h"

#include <unistd.h>

#include <algorithm>
#include <array>

#include "platform/files.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "tools/install/install_steps.h"

namespace install_tool {

namespace {

constexpr const char* kRoot = "HKEY_CLASSES_ROOT\\";

std::string Key(const std::string& name) { return kRoot + name; }

std::string LowerCase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

void ShowRemoveFailedMessage(InstallRun& run) {
  run.Boxes->Tell(run.Text("Error", "Fehler"),
                  run.Text("Removing the Start Menu entries has not completely succeeded.",
                           "Das Entfernen der Startmenü-Einträge war nicht vollständig."));
}

void DeleteVerbKey(InstallRun& run, const std::string& shellKey, const std::string& verb) {
  std::string key = shellKey + "\\" + verb;
  if (!run.Registry->exists(key)) return;
  run.Registry->remove(key + "\\command");
  run.Registry->remove(key);
}

// An extension is removed only while it still belongs to the WordStar type.
void DeleteOwnExtension(InstallRun& run, const std::string& ext, const char* type) {
  if (run.Registry->exists(Key(ext)) && run.Registry->default_value(Key(ext)) == type)
    run.Registry->remove(Key(ext));
}

void RemoveAssociation(InstallRun& run, const std::string& type,
                       const std::vector<std::string>& extensions,
                       const std::vector<std::string>& verbs) {
  std::string assoc = Key(type);
  if (!run.Registry->exists(assoc)) {
    run.Boxes->Tell("", "KEY " + type + " not found.");
    return;
  }
  for (const std::string& ext : extensions) {
    bool owned = run.Registry->default_value(Key(ext)) == type;
    DeleteOwnExtension(run, ext, type.c_str());
    if (ext == ".ws" && owned && run.Registry->exists(Key(ext)))
      run.Boxes->Tell("", "Deleting KEY .ws failed");
  }
  run.Registry->remove(assoc + "\\DefaultIcon");
  if (run.Registry->exists(assoc + "\\Shell")) {
    for (const std::string& verb : verbs) DeleteVerbKey(run, assoc + "\\Shell", verb);
    run.Registry->remove(assoc + "\\Shell");
  }
  run.Registry->remove(assoc);
}

void DeleteEntry(InstallRun& run, const std::string& file) {
  if (!platform::is_suite_entry(file)) return;  // not there, or someone else's
  if (platform::remove_link(file))
    ++run.RemovedCount;
  else
    ++run.LeftCount;
}

void DeleteMenuLink(InstallRun& run, const std::string& name) {
  DeleteEntry(run, run.WorkPath + "/" + LinkFileName(name));
}

// Keys that only held what was removed go too, so that an empty store is left empty.
void RemoveEmptyParents(InstallRun& run) {
  for (const char* key :
       {"HKEY_CLASSES_ROOT", kSuiteKey, "HKEY_CURRENT_USER\\Software", "HKEY_CURRENT_USER"})
    run.Registry->remove(key);
}

}  // namespace

int RemoveInstallation(const std::string& commandLine, InstallRun& run) {
  std::string lower = LowerCase(commandLine);
  run.GermanLanguage = lower.find("stal_g") != std::string::npos;
  std::size_t blank = commandLine.find(' ');
  // The folder keeps its case: on Linux "Corvina" and "corvina" are two folders.
  if (blank == std::string::npos || blank + 1 == commandLine.size() ||
      commandLine.size() - blank - 1 > kMaxPath) {
    ShowRemoveFailedMessage(run);
    return 1;
  }
  run.RemovalDirectory = commandLine.substr(blank + 1);
  run.DialogCaption = "Corvina Deinstallation";
  if (!run.Boxes->Ask(run.DialogCaption,
                      run.Text("Do you really want to remove the Corvina Startmenu entries?",
                               "Wollen Sie die Corvina Startmenü-Einträge wirklich entfernen?")))
    return 0;

  RemoveAssociation(run, "Wordstar unformatted", {".ws"},
                    {"open", "format", "Tavrel", "Wordstar DOS"});
  RemoveAssociation(run, "Wordstar formatted", {".fmt", ".toc", ".taf", ".fun"},
                    {"open", "Tavrel", "preview/print", "Wordstar DOS"});

  run.RemovedCount = 0;
  run.LeftCount = 0;
  // The group's entries by name, in today's place and in the folder of earlier installations:
  // found by the suite's mark, so that a removal without the registry's records still works.
  constexpr const char* kGroupNames[] = {"Dunmoor",
                                         "Dunmoor Documentation",
                                         "Dunmoor Dokumentation",
                                         "Tavrel",
                                         "Tavrel Documentation",
                                         "Tavrel Dokumentation",
                                         "Readme",
                                         "Liesmich",
                                         "Deinstallation",
                                         "Tutorial",
                                         "Program Folder",
                                         "Programmordner"};
  run.WorkPath = run.Folders.programs + "/" + kGroupFolderName;
  for (const char* name : kGroupNames) {
    DeleteMenuLink(run, name);
    DeleteEntry(run, GroupEntryFile(run, name));
  }
  if (platform::remove_directory(run.WorkPath)) ++run.RemovedCount;
  run.WorkPath = run.Folders.start_menu;
  DeleteMenuLink(run, "Tavrel");
  run.WorkPath = run.Folders.desktop;
  DeleteMenuLink(run, "Tavrel");
  DeleteMenuLink(run, "Dunmoor");

  // The links the installation recorded: a removal that took every one of them succeeded.
  std::vector<std::string> recorded = Recorded(run, kMadeLinksKey);
  bool allRecordedGone = !recorded.empty();
  for (const std::string& file : recorded)
    if (::access(file.c_str(), F_OK) == 0) allRecordedGone = false;
  ForgetRecorded(run, kMadeLinksKey);
  platform::remove_submenu(run.Folders, run.GroupName);
  bool exported = ExportAssociations(run);
  // The folders the installation made: what is empty of anything else goes.
  std::vector<std::string> folders = Recorded(run, kMadeFoldersKey);
  ForgetRecorded(run, kMadeFoldersKey);
  RemoveEmptyParents(run);
  bool saved = run.Registry->save() == platform::RegistryError::none;
  // The store's own folder goes with its last file, copies of a damaged store among them.
  run.Registry->remove_damaged_copies();
  if (run.Registry->discard_if_empty())
    ::rmdir(platform::extract_file_dir(run.Registry->path()).c_str());
  std::sort(folders.begin(), folders.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& folder : folders) ::rmdir(folder.c_str());

  if (saved && exported && run.LeftCount == 0 && (run.RemovedCount > 0 || allRecordedGone)) {
    run.Boxes->Tell(
        run.DialogCaption,
        run.Text("Removing the Corvina startmenu entries succeeded.\n\n If you want to remove "
                 "Corvina from disk, you have to delete the directory where the data is located "
                 "by yourself using the Windows Explorer. The directory is: ",
                 "Die Corvina Einträge im Startmenü wurden entfernt.\n\nDas Verzeichnis, in dem "
                 "sich die CorvinaDaten befinden, müssen Sie mit dem Windows Explorer selbst "
                 "löschen. Das Verzeichnis lautet: ") +
            run.RemovalDirectory);
    return 0;
  }
  ShowRemoveFailedMessage(run);
  return 1;
}

bool IsRemoval(const std::string& commandLine) {
  return LowerCase(commandLine).rfind("/deinstal", 0) == 0;
}

bool OpenRegistry(InstallRun& run, platform::RegistryStore& store, bool removal) {
  run.Registry = &store;
  platform::RegistryError e = store.open();
  // A removal keeps nothing of the suite's, a damaged store neither.
  if (e == platform::RegistryError::damaged && removal && store.discard_damaged()) {
    run.RecordsLost = true;
    run.Boxes->Tell(run.DialogCaption,
                    run.Text("The registry file " + store.path() +
                                 " is damaged; the removal goes on without it and removes it.",
                             "Die Registry-Datei " + store.path() +
                                 " ist beschädigt; die Deinstallation arbeitet ohne sie weiter "
                                 "und entfernt sie."));
    return true;
  }
  if (e == platform::RegistryError::damaged) {
    // Kept for whoever wants to look at it; the run goes on as on a fresh account.
    std::string aside = store.set_aside();
    if (!aside.empty()) {
      run.Boxes->Tell(
          run.DialogCaption,
          run.Text("The registry file " + store.path() + " is damaged. It was kept as " + aside +
                       "; the installer goes on without it.",
                   "Die Registry-Datei " + store.path() + " ist beschädigt. Sie wurde als " +
                       aside +
                       " aufbewahrt; das Installationsprogramm arbeitet ohne sie "
                       "weiter."));
      return true;
    }
  }
  if (e == platform::RegistryError::none) return true;
  run.Boxes->Tell(run.DialogCaption,
                  std::string(platform::registry_error_text(e)) + ": " + store.path());
  return false;
}

int RunInstaller(const std::string& commandLine, InstallRun& run,
                 const std::function<void()>& runDialog) {
  int code = IsRemoval(commandLine) ? RemoveInstallation(commandLine, run)
                                    : InstallAfterQuestions(run, runDialog);
  // A run that changed nothing (a No, a Cancel) leaves no empty store nor its lock behind.
  run.Registry->discard_if_empty();
  return code;
}

int InstallAfterQuestions(InstallRun& run, const std::function<void()>& runDialog) {
  run.DialogCaption = "Corvina Installation";
  run.GermanLanguage = false;
  run.GermanLanguage = run.Boxes->Ask(run.DialogCaption, "German language (Deutsche Sprache) ?");
  if (!run.Boxes->Ask(
          run.DialogCaption,
          run.Text("This program creates Start Menu entries and file associations.\nIt is "
                   "necessary that you have already copied the contents of the archive to the "
                   "final location.\n\nContinue ?",
                   "Dieses Programm erzeugt Startmenü-Einträge und Datei-Verknüpfungen.\nDer "
                   "Inhalt des Archivs muss bereits an seinem endgültigen Ort stehen.\n\n"
                   "Fortfahren ?")))
    return 0;
  runDialog();
  return 0;
}

}  // namespace install_tool
