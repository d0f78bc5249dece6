// What the install button does: the editor-path file, the start-menu group and its links,
// the start-menu and desktop links, and the WordStar file associations, written to the
// suite's registry and exported to the desktop's file types.
#pragma once

#include <string>
#include <vector>

#include "tools/install/install_run.h"

namespace install_tool {

// "English.txt" or "Deutsch.txt" in the current directory, as Tavrel reads it at its start.
void WriteLanguageMarker(InstallRun& run);
// Whether the folder holds a marker as WriteLanguageMarker writes it; removing takes such a
// marker away (one the user changed stays).
bool HasLanguageMarker(const std::string& folder);
void RemoveLanguageMarker(const std::string& folder);
// Fields 803 and 811 as the dialog holds them; false (with a box) when one is too long.
bool ReadDirectoryFields(InstallRun& run, const std::string& editorField,
                         const std::string& formatterField);
void WriteEditorNameFile(InstallRun& run);
// Whether the editor's program is in the editor's folder (it is no part of this suite).
bool EditorPresent(const InstallRun& run);
// The editor folder offered: beside Tavrel's in the suite folder.
std::string DefaultEditorDir(const InstallRun& run);
// The Tavrel folder the dialog offers: "Tavrel" in the folder the installer runs from (the suite
// folder), unless only that folder itself holds the program (the build folder).
std::string DefaultFormatterDir(const InstallRun& run);
// Every install step after the fields were read; the box at the end names what failed.
void RunInstallSteps(InstallRun& run);

// The desktop file name of a link ("Tavrel Documentation" -> "tavrel-documentation.desktop").
std::string LinkFileName(const std::string& linkName);
// The file of a group entry: directly in the programs folder with the group's prefix
// ("corvina-tavrel.desktop"), a desktop id that every tool resolves.
std::string GroupEntryFile(const InstallRun& run, const std::string& linkName);

// Lists of values kept in the registry for the removal (below listKey, numbered from 1).
void Record(InstallRun& run, const std::string& listKey, const std::string& value);
std::vector<std::string> Recorded(const InstallRun& run, const std::string& listKey);
void ForgetRecorded(InstallRun& run, const std::string& listKey);
// The records are kept twice, in the registry and in a file of their own beside it ("records"):
// a registry cut short loses none of them, so the removal still takes away exactly what the
// installation made (the folders among it) and nothing the user had. MergeRecordsFile adds the
// file's records to the registry's; SaveRecordsFile writes the registry's records to the file,
// or removes it when none are left.
void MergeRecordsFile(InstallRun& run);
void SaveRecordsFile(InstallRun& run);
// The desktop's file types and default application from the associations in the registry:
// called after the associations were written or removed.
bool ExportAssociations(InstallRun& run);

// Names the suite uses for the types and Tavrel's entry in the group.
inline constexpr const char* kUnformattedType = "application/x-wordstar-unformatted";
inline constexpr const char* kFormattedType = "application/x-wordstar-formatted";
inline constexpr const char* kMimePackage = "corvina-wordstar";
// The group's folder of earlier installations (applications/corvina/), still removed.
inline constexpr const char* kGroupFolderName = "corvina";
inline constexpr const char* kGroupEntryPrefix = "corvina-";
// Desktop file id of Tavrel's entry in the group (applications/corvina-tavrel.desktop).
inline constexpr const char* kTavrelDesktopId = "corvina-tavrel.desktop";
// What an installation made or set aside, recorded for the removal: the links, the folders
// it made, the defaults of other programs it replaced in mimeapps.list ("type=value"), and
// whether it made mimeapps.list ("file") or its defaults section ("section"), and the
// generated MIME database ("database").
inline constexpr const char* kSuiteKey = "HKEY_CURRENT_USER\\Software\\Corvina";
inline constexpr const char* kMadeLinksKey = "HKEY_CURRENT_USER\\Software\\Corvina\\Links";
inline constexpr const char* kMadeFoldersKey = "HKEY_CURRENT_USER\\Software\\Corvina\\Folders";
inline constexpr const char* kKeptDefaultsKey = "HKEY_CURRENT_USER\\Software\\Corvina\\Defaults";
inline constexpr const char* kMimeappsKey = "HKEY_CURRENT_USER\\Software\\Corvina\\Mimeapps";

}  // namespace install_tool
