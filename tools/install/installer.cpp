#include "tools/install/installer.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "platform/files.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/shown_names.h"
#include "platform/staged_files.h"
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

// `cmake --install` puts the suite folder at <prefix>/lib/corvina, its programs in Tavrel/
// below it, and launchers into <prefix>/bin that lead to them. The folder given is the suite
// folder or its program folder (where the installer was started from): any folder above it
// may be the prefix.
bool LaidOutByCmakeInstall(std::string suite) {
  namespace fs = std::filesystem;
  while (suite.size() > 1 && suite.back() == '/') suite.pop_back();
  std::error_code ec;
  const fs::path folder = fs::canonical(suite, ec);
  if (ec) return false;
  for (fs::path prefix = folder.parent_path();; prefix = prefix.parent_path()) {
    for (const char* program : {"tavrel", "skeldon", "runbatch"}) {
      const fs::path launcher = prefix / "bin" / program;
      if (!fs::is_symlink(launcher, ec)) continue;
      // The program's suite folder: the launcher leads to <suite>/Tavrel/<program>.
      const fs::path target = fs::canonical(launcher, ec);
      const std::string within = target.parent_path().parent_path().string() + "/";
      if (!ec && (folder.string() + "/").rfind(within, 0) == 0) return true;
    }
    if (prefix == prefix.root_path() || prefix.empty()) return false;
  }
}

void ShowRemoveFailedMessage(InstallRun& run) {
  run.Boxes->TellError(run.Text("Error", "Fehler"),
                       run.Text("Removing the entries of the application menu has not completely "
                                "succeeded.",
                                "Das Entfernen der Einträge im Anwendungsmenü war nicht "
                                "vollständig."));
}

// A key with everything below it, whatever of it a store cut short still holds.
void RemoveSubtree(platform::RegistryStore& registry, const std::string& top) {
  const std::string folded = LowerCase(top);
  std::vector<std::string> below;
  for (const platform::RegistryStore::Key& key : registry.keys()) {
    const std::string name = LowerCase(key.name);
    if (name == folded || name.rfind(folded + "\\", 0) == 0) below.push_back(key.name);
  }
  std::sort(below.begin(), below.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& key : below) registry.remove(key);
}

// An extension is removed only while it still belongs to the WordStar type.
bool OwnExtension(const InstallRun& run, const std::string& ext, const std::string& type) {
  return run.Registry->default_value(Key(ext)) == type;
}

// The type's keys go with the extensions that still belong to it; a type that records cut short
// no longer hold is nothing the user could act on, and its extensions still go.
void RemoveAssociation(InstallRun& run, const std::string& type,
                       const std::vector<std::string>& extensions) {
  for (const std::string& ext : extensions)
    if (OwnExtension(run, ext, type)) run.Registry->remove(Key(ext));
  RemoveSubtree(*run.Registry, Key(type));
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

// The temporary files of replacements that a run killed before their rename left in the
// folders the suite writes in.
void RemoveEndedTemporaries(const InstallRun& run) {
  std::vector<std::string> folders = platform::suite_folders(run.Folders);
  folders.insert(
      folders.end(),
      {run.Folders.programs + "/" + kGroupFolderName, run.Folders.start_menu, run.Folders.desktop,
       run.Folders.data_home + "/mime", platform::extract_file_dir(run.Registry->path())});
  for (const std::string& folder : folders) platform::remove_ended_temporaries(folder);
}

// The folders an installation made, the innermost first: those now empty go.
void RemoveMadeFolders(std::vector<std::string> folders) {
  std::sort(folders.begin(), folders.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& folder : folders) ::rmdir(folder.c_str());
}

// The store's folder, and the configuration folder it stands in when that holds nothing else:
// an installation killed before it could record the folders its store made leaves none.
void RemoveStoreFolders(const InstallRun& run) {
  const std::string folder = platform::extract_file_dir(run.Registry->path());
  ::rmdir(folder.c_str());
  if (!platform::directory_exists(folder)) ::rmdir(platform::extract_file_dir(folder).c_str());
}

// Whether a folder the installation made is still there.
bool AnyFolderLeft(const InstallRun& run) {
  for (const std::string& folder : Recorded(run, kMadeFoldersKey))
    if (platform::directory_exists(folder)) return true;
  return false;
}

// Whether anything of an installation is there to remove: the suite's keys in the registry,
// its menu, an entry or the MIME package with its mark, a default naming Tavrel, the language
// marker.
bool AnythingToRemove(InstallRun& run) {
  for (const char* key : {"Wordstar unformatted", "Wordstar formatted"})
    if (run.Registry->exists(Key(key))) return true;
  for (const char* ext : {".fmt", ".toc", ".taf", ".fun"})
    if (OwnExtension(run, ext, "Wordstar formatted")) return true;
  if (OwnExtension(run, ".ws", "Wordstar unformatted")) return true;
  if (run.Registry->exists(kSuiteKey) || platform::has_submenu(run.Folders, run.GroupName) ||
      HasLanguageMarker(run.RemovalDirectory) || AnyFolderLeft(run))
    return true;
  for (const char* type : {kUnformattedType, kFormattedType})
    if (platform::default_application(run.Folders, type) == kTavrelDesktopId) return true;
  for (const std::string& folder :
       {run.Folders.programs, run.Folders.programs + "/" + kGroupFolderName, run.Folders.start_menu,
        run.Folders.desktop}) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
      if (e.path().extension() == ".desktop" && platform::is_suite_entry(e.path().string()))
        return true;
  }
  return platform::is_suite_entry(run.Folders.data_home + "/mime/packages/" + kMimePackage +
                                  ".xml");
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
      platform::name_too_long(commandLine.substr(blank + 1))) {
    ShowRemoveFailedMessage(run);
    return 1;
  }
  run.RemovalDirectory = commandLine.substr(blank + 1);
  run.DialogCaption = "Corvina Deinstallation";
  if (!run.Boxes->Ask(run.DialogCaption,
                      run.Text("Do you really want to remove the Corvina entries of the "
                               "application menu?",
                               "Wollen Sie die Corvina-Einträge im Anwendungsmenü wirklich "
                               "entfernen?")))
    return 0;
  MergeRecordsFile(run);
  RemoveEndedTemporaries(run);
  // A second removal finds nothing: that is no failure, and no key is missing.
  if (!run.RecordsLost && !AnythingToRemove(run)) {
    run.Boxes->Tell(run.DialogCaption,
                    run.Text("There is nothing of Corvina left to remove: the entries of the "
                             "application menu and the file associations are already gone.",
                             "Es ist nichts von Corvina mehr zu entfernen: Die Einträge im "
                             "Anwendungsmenü und die Datei-Verknüpfungen sind schon entfernt."));
    return 0;
  }

  RemoveAssociation(run, "Wordstar unformatted", {".ws"});
  RemoveAssociation(run, "Wordstar formatted", {".fmt", ".toc", ".taf", ".fun"});

  run.RemovedCount = 0;
  run.LeftCount = 0;
  const bool marker = HasLanguageMarker(run.RemovalDirectory);
  RemoveLanguageMarker(run.RemovalDirectory);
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
  // Gone while their records still stand: a removal killed after this leaves none unknown.
  RemoveMadeFolders(folders);
  ForgetRecorded(run, kMadeFoldersKey);
  // Records a cut store still holds out of their order go too; those of defaults that could not
  // be given back stay for the next removal.
  if (exported) RemoveSubtree(*run.Registry, kSuiteKey);
  RemoveEmptyParents(run);
  bool saved = run.Registry->save() == platform::RegistryError::none;
  SaveRecordsFile(run);
  // The store's own folder goes with its last file, copies of a damaged store among them.
  run.Registry->remove_damaged_copies();
  if (run.Registry->discard_if_empty()) RemoveStoreFolders(run);
  RemoveMadeFolders(folders);

  if (saved && exported && run.LeftCount == 0 &&
      (run.RemovedCount > 0 || allRecordedGone || !folders.empty() || marker)) {
    // An unpacked suite is deleted with its folder; one that `cmake --install` laid out goes
    // as it came, with its launchers, by whoever installed it.
    const bool own = !LaidOutByCmakeInstall(run.RemovalDirectory);
    run.Boxes->Tell(
        run.DialogCaption,
        run.Text("Removing the Corvina entries of the application menu succeeded.\n\n",
                 "Die Corvina-Einträge im Anwendungsmenü wurden entfernt.\n\n") +
            (own ? run.Text("If you want to remove Corvina from disk, delete the directory where "
                            "the data is located yourself with the file manager. The directory "
                            "is: ",
                            "Wenn Sie Corvina von der Platte entfernen wollen, löschen Sie das "
                            "Verzeichnis mit den Corvina-Daten selbst mit dem Dateimanager. Das "
                            "Verzeichnis lautet: ")
                 : run.Text("Corvina itself was installed with \"cmake --install\" and stays: "
                            "whoever installed it removes the files that install_manifest.txt "
                            "in its build folder lists. The directory is: ",
                            "Corvina selbst wurde mit \"cmake --install\" installiert und "
                            "bleibt: Wer es installiert hat, entfernt die Dateien, die "
                            "install_manifest.txt in dessen Build-Verzeichnis nennt. Das "
                            "Verzeichnis lautet: ")) +
            platform::shown_name(run.RemovalDirectory));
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
  const std::string shownPath = platform::shown_name(store.path());
  if (e == platform::RegistryError::damaged && removal && store.discard_damaged()) {
    run.RecordsLost = true;
    run.Boxes->Tell(run.DialogCaption,
                    run.Text("The registry file " + shownPath +
                                 " is damaged; the removal goes on without it and removes it.",
                             "Die Registry-Datei " + shownPath +
                                 " ist beschädigt; die Deinstallation arbeitet ohne sie weiter "
                                 "und entfernt sie."));
    return true;
  }
  if (e == platform::RegistryError::damaged) {
    // Kept for whoever wants to look at it; the run goes on as on a fresh account.
    const std::string aside = platform::shown_name(store.set_aside());
    if (!aside.empty()) {
      run.Boxes->Tell(
          run.DialogCaption,
          run.Text("The registry file " + shownPath + " is damaged. It was kept as " + aside +
                       "; the installer goes on without it.",
                   "Die Registry-Datei " + shownPath + " ist beschädigt. Sie wurde als " + aside +
                       " aufbewahrt; das Installationsprogramm arbeitet ohne sie "
                       "weiter."));
      return true;
    }
  }
  if (e == platform::RegistryError::none) return true;
  run.Boxes->Tell(run.DialogCaption,
                  std::string(platform::registry_error_text(e)) + ": " + shownPath);
  return false;
}

int RunInstaller(const std::string& commandLine, InstallRun& run,
                 const std::function<void()>& runDialog) {
  int code = IsRemoval(commandLine) ? RemoveInstallation(commandLine, run)
                                    : InstallAfterQuestions(run, runDialog);
  // A run that changed nothing (a No, a Cancel) leaves no empty store nor its lock behind; after
  // a removal, neither its folder.
  if (run.Registry->discard_if_empty() && IsRemoval(commandLine)) RemoveStoreFolders(run);
  return code;
}

int InstallAfterQuestions(InstallRun& run, const std::function<void()>& runDialog) {
  run.DialogCaption = "Corvina Installation";
  run.GermanLanguage = false;
  run.GermanLanguage = run.Boxes->Ask(run.DialogCaption, "German language (Deutsche Sprache) ?");
  if (!run.Boxes->Ask(
          run.DialogCaption,
          run.Text("This program creates entries in the desktop's application menu and file "
                   "associations.\nThe suite must already be at its final location.\n\n"
                   "Continue ?",
                   "Dieses Programm erzeugt Einträge im Anwendungsmenü des Desktops und "
                   "Datei-Verknüpfungen.\nDie Suite muss bereits an ihrem endgültigen Ort "
                   "stehen.\n\nFortfahren ?")))
    return 0;
  runDialog();
  // An installation that could not write everything has failed.
  return run.Failed.empty() ? 0 : 1;
}

}  // namespace install_tool
