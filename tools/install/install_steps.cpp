#include "tools/install/install_steps.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "platform/files.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/shown_names.h"

namespace install_tool {

namespace {

constexpr const char* kRoot = "HKEY_CLASSES_ROOT\\";

// The programs of the suite on Linux, where the names of the original file layout had ".exe".
constexpr const char* kEditorFile = "/dunmoor";
constexpr const char* kFormatterFile = "/tavrel";
constexpr const char* kInstallerFile = "/install";

std::string Key(const std::string& name) { return kRoot + name; }

std::string CutAtLastSeparator(const std::string& path) {
  std::size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? path : path.substr(0, cut);
}

// A command value: the program path quoted (it may hold blanks), then the document.
std::string Command(const std::string& program) { return "\"" + program + "\" \"%1\""; }

std::string IconFile(const InstallRun& run, int index) {
  return run.InstallDir + "/data/icons/corvina-" + std::to_string(index) + ".png";
}

struct GroupLink {
  const char* BaseDir;  // "editor", "formatter" or "install"
  const char* English;
  const char* German;
  const char* EnglishSuffix;
  const char* GermanSuffix;
  // Made when its file is there and left out without a word when not: the suite does not ship
  // these files (the editor is no part of it).
  bool Optional;
};

constexpr std::array<GroupLink, 8> kGroupLinks = {{
    {"editor", "Dunmoor", "Dunmoor", kEditorFile, kEditorFile, true},
    {"editor", "Dunmoor Documentation", "Dunmoor Dokumentation", "/Dunmoor-e.hlp", "/Dunmoor-g.hlp",
     true},
    {"formatter", "Tavrel", "Tavrel", kFormatterFile, kFormatterFile, false},
    // The help that the build compiles next to the program; its contents page is topic 11.
    {"formatter", "Tavrel Documentation", "Tavrel Dokumentation", "/help/tavhelp-e/topic11.html",
     "/help/tavhelp-g/topic11.html", false},
    {"install", "Readme", "Liesmich", "/Readme.txt", "/Liesmich.txt", true},
    {"install", "Tutorial", "Tutorial", "/Tutorial_English", "/Tutorial_Deutsch", true},
    {"install", "Program Folder", "Programmordner", "", "", false},
    {"install", "Deinstallation", "Deinstallation", kInstallerFile, kInstallerFile, false},
}};

bool IsProgram(const char* suffix) {
  return std::string_view(suffix) == kEditorFile || std::string_view(suffix) == kFormatterFile ||
         std::string_view(suffix) == kInstallerFile;
}

// The words for a full disk or quota, in the run's language.
std::string NoRoomText(const InstallRun& run, platform::FileError error) {
  return error == platform::FileError::quota_full
             ? run.Text("the disk quota is full", "das Kontingent auf der Platte ist erschöpft")
             : run.Text("the disk is full", "die Platte ist voll");
}

// A step that could not write `what`: a full disk is named with it.
void NoteFailure(InstallRun& run, const std::string& what, platform::FileError error) {
  if (!platform::is_full_disk(error)) return run.Failed.push_back(what);
  run.NoRoom = error;
  run.Failed.push_back(what + " (" + NoRoomText(run, error) + ")");
}

void MakeLink(InstallRun& run, const std::string& file, const platform::ShellLink& link) {
  switch (platform::create_link(file, link)) {
    case platform::LinkResult::created:
      Record(run, kMadeLinksKey, file);
      run.Written.push_back(file);
      break;
    case platform::LinkResult::target_missing:
      run.NotMade.push_back(link.name + run.Text(" (not found: ", " (nicht gefunden: ") +
                            link.target + ")");
      break;
    case platform::LinkResult::foreign_file:
      run.NotMade.push_back(link.name +
                            run.Text(" (another program's entry is there: ",
                                     " (dort steht der Eintrag eines anderen "
                                     "Programms: ") +
                            file + ")");
      break;
    case platform::LinkResult::unwritable:
      run.Failed.push_back(file);
      break;
    case platform::LinkResult::no_room:
      NoteFailure(run, file, platform::FileError::disk_full);
      break;
  }
}

void MakeGroupLinks(InstallRun& run) {
  std::vector<std::string> ids;
  for (const GroupLink& g : kGroupLinks) {
    std::string base = std::string(g.BaseDir) == "editor"      ? run.EditorDir
                       : std::string(g.BaseDir) == "formatter" ? run.FormatterDir
                                                               : run.InstallDir;
    run.LinkBaseDir = base;
    std::string name = run.GermanLanguage ? g.German : g.English;
    platform::ShellLink link;
    link.target = base + (run.GermanLanguage ? g.GermanSuffix : g.EnglishSuffix);
    link.program = IsProgram(g.EnglishSuffix);
    link.working_dir = base;
    link.name = name;
    link.description = run.GroupName;
    if (std::string(g.English) == "Deinstallation") {
      link.icon = IconFile(run, 1);
      link.arguments = {run.GermanLanguage ? "/deinstal_g" : "/deinstal_e", run.InstallDir};
    }
    if (std::string(g.English) == "Tavrel") {
      link.icon = IconFile(run, 0);
      link.mime_types = {kUnformattedType, kFormattedType};
    }
    if (g.Optional && !platform::file_exists(link.target) &&
        !platform::directory_exists(link.target))
      continue;
    std::string file = GroupEntryFile(run, name);
    MakeLink(run, file, link);
    if (platform::is_suite_entry(file)) ids.push_back(kGroupEntryPrefix + LinkFileName(name));
  }
  if (const platform::FileError e = platform::write_submenu(run.Folders, run.GroupName, ids);
      e != platform::FileError::none)
    NoteFailure(run, run.Text("the menu file of the group", "die Menüdatei der Gruppe"), e);
}

void MakeProgramLink(InstallRun& run, const std::string& folder, const std::string& program,
                     const std::string& name) {
  platform::ShellLink link;
  link.target = program;
  link.working_dir = run.LinkBaseDir;
  link.name = name;
  link.description = name;
  link.icon = IconFile(run, 0);
  link.program = true;
  MakeLink(run, folder + "/" + LinkFileName(name), link);
}

// The hand-made association of earlier days goes first.
void RemoveHandMadeAssociation(InstallRun& run) {
  platform::RegistryStore& reg = *run.Registry;
  if (!reg.exists(Key("ws_auto_file"))) return;
  reg.remove(Key(".ws"));
  reg.remove(Key("ws_auto_file\\DefaultIcon"));
  if (reg.exists(Key("ws_auto_file\\Shell"))) {
    reg.remove(Key("ws_auto_file\\Shell\\open\\command"));
    reg.remove(Key("ws_auto_file\\Shell\\open"));
    reg.remove(Key("ws_auto_file\\Shell"));
  }
  reg.remove(Key("ws_auto_file"));
  run.Boxes->Tell(run.Text("Note", "Note"),
                  run.Text("The old hand-made *.WS file association has been removed.",
                           "Die alte von Hand erstellte *.WS Datei-Zuordnung wurde entfernt."));
}

void SetKey(InstallRun& run, const std::string& name, const std::string& className,
            const std::optional<std::string>& value) {
  run.Registry->create(Key(name), className);
  if (value) run.Registry->set_default_value(Key(name), *value);
}

// The language of the names that desktop entries show in the run's language.
std::string Language(const InstallRun& run) { return run.GermanLanguage ? "de" : ""; }

void RegisterFormattedExtension(InstallRun& run, const std::string& ext,
                                const std::string& className) {
  std::optional<std::string> old = run.Registry->default_value(Key(ext));
  bool used = run.Registry->exists(Key(ext)) && old.value_or("") != "Wordstar formatted";
  std::string owner = old.value_or("");
  // Not taken before: the desktop's own file types may give the extension to another type.
  // The user knows the program that opens such files rather than the type's name.
  if (!run.Registry->exists(Key(ext))) {
    owner = platform::mime_type_of_glob(run.Folders, "*" + ext, kFormattedType);
    used = !owner.empty();
    const std::string program = platform::program_of_type(run.Folders, owner, Language(run));
    if (used && !program.empty()) owner = program;
  }
  if (used) {
    bool take = run.Boxes->Ask("Corvina Installation",
                               run.Text(ext + " file association is already used by '" + owner +
                                            "'. Remove the old association?",
                                        "Die Datei-Verknüpfung " + ext + " wird schon von '" +
                                            owner + "' benutzt. Die alte Verknüpfung entfernen?"));
    if (!take) return;
  }
  SetKey(run, ext, className, "Wordstar formatted");
}

// A verb of a file type: its key with the class, and the command below it.
void SetVerb(InstallRun& run, const std::string& type, const std::string& verb,
             const std::string& className, const std::string& command) {
  SetKey(run, type + "\\Shell\\" + verb, className, std::nullopt);
  SetKey(run, type + "\\Shell\\" + verb + "\\command", "", command);
}

void WriteAssociations(InstallRun& run) {
  const std::string editor = Command(run.EditorProgram);
  const std::string formatter = Command(run.FormatterProgram);
  const bool dosEditor = !run.DosEditorProgram.empty();
  SetKey(run, ".ws", "Wordstar file unformatted", "Wordstar unformatted");
  SetKey(run, "Wordstar unformatted", "Wordstar unformatted", "Wordstar file unformatted");
  SetKey(run, "Wordstar unformatted\\DefaultIcon", "", IconFile(run, 2));
  SetVerb(run, "Wordstar unformatted", "open", "edit", editor);
  SetVerb(run, "Wordstar unformatted", "format", "format", formatter);
  if (dosEditor)
    SetVerb(run, "Wordstar unformatted", "Wordstar DOS", "Wordstar DOS",
            Command(run.DosEditorProgram));
  RegisterFormattedExtension(run, ".fmt", "Wordstar file formatted");
  RegisterFormattedExtension(run, ".fun", "Wordstar footnotes file");
  RegisterFormattedExtension(run, ".toc", "Wordstar table of contents file");
  RegisterFormattedExtension(run, ".taf", "Wordstar text and footnote file");
  SetKey(run, "Wordstar formatted", "Wordstar formatted", "Wordstar file formatted");
  SetKey(run, "Wordstar formatted\\DefaultIcon", "", IconFile(run, 3));
  SetVerb(run, "Wordstar formatted", "open", "edit", editor);
  SetVerb(run, "Wordstar formatted", "Tavrel", "Tavrel", formatter);
  if (dosEditor)
    SetVerb(run, "Wordstar formatted", "Wordstar DOS", "Wordstar DOS",
            Command(run.DosEditorProgram));
}

std::string ListItemKey(const std::string& listKey, int n) {
  return listKey + "\\" + std::to_string(n);
}

// The folders the entries go into are made first, so that the removal knows which ones were
// not there before (the registry's own among them).
void MakeFolders(InstallRun& run) {
  std::vector<std::string> wanted = platform::suite_folders(run.Folders);
  if (run.DesktopLinks) wanted.push_back(run.Folders.desktop);
  // Recorded and kept before they are made: an installation killed at any moment leaves no
  // folder the removal does not know of (one recorded but never made is passed by).
  for (const std::string& folder : run.Registry->made_folders())
    Record(run, kMadeFoldersKey, folder);
  for (const std::string& folder : wanted)
    for (std::size_t at = 1; at <= folder.size(); ++at)
      if ((at == folder.size() || folder[at] == '/') &&
          !platform::directory_exists(folder.substr(0, at)))
        Record(run, kMadeFoldersKey, folder.substr(0, at));
  SaveRecordsFile(run);
  std::vector<std::string> made;
  for (const std::string& folder : wanted) platform::make_folder_path(folder, made);
}

// The default application of one type in mimeapps.list: set when the suite owns the type and
// Tavrel's entry is there, and the user agrees to replace a default of another program, which
// stays behind Tavrel's on its line (and in the records); else given back.
platform::FileError ExportDefault(InstallRun& run, const char* type, bool owned) {
  const std::string keptPrefix = std::string(type) + "=";
  std::string kept;
  for (const std::string& v : Recorded(run, kKeptDefaultsKey))
    if (v.rfind(keptPrefix, 0) == 0) kept = v.substr(keptPrefix.size());
  if (!owned) {
    platform::restore_default_application(run.Folders, type, kTavrelDesktopId, kept);
    return platform::FileError::none;
  }
  std::string old = platform::default_application(run.Folders, type);
  if (!old.empty() && old != kTavrelDesktopId) {
    // Named as the menu shows the program, where its entry is there.
    const std::string name = platform::application_name(run.Folders, old, Language(run));
    const std::string& shown = name.empty() ? old : name;
    if (!run.Boxes->Ask(
            "Corvina Installation",
            run.Text(std::string("Files of the type ") + type + " are already opened by '" + shown +
                         "'. Open them with Tavrel instead?",
                     std::string("Dateien des Typs ") + type + " werden schon mit '" + shown +
                         "' geöffnet. Sollen sie stattdessen mit Tavrel geöffnet "
                         "werden?")))
      return platform::FileError::none;
    if (kept.empty()) Record(run, kKeptDefaultsKey, keptPrefix + old);
  }
  if (!platform::mimeapps_exists(run.Folders))
    Record(run, kMimeappsKey, "file");
  else if (!platform::has_default_applications_section(run.Folders))
    Record(run, kMimeappsKey, "section");
  SaveRecordsFile(run);
  const platform::FileError e =
      platform::set_default_application(run.Folders, type, kTavrelDesktopId);
  if (e == platform::FileError::none)
    run.Written.push_back(run.Folders.config_home + "/mimeapps.list");
  return e;
}

}  // namespace

void Record(InstallRun& run, const std::string& listKey, const std::string& value) {
  for (int n = 1;; ++n) {
    std::optional<std::string> v = run.Registry->default_value(ListItemKey(listKey, n));
    if (v == value) return;
    if (!v) return run.Registry->set_default_value(ListItemKey(listKey, n), value);
  }
}

std::vector<std::string> Recorded(const InstallRun& run, const std::string& listKey) {
  std::vector<std::string> values;
  for (int n = 1;; ++n) {
    std::optional<std::string> v = run.Registry->default_value(ListItemKey(listKey, n));
    if (!v) return values;
    values.push_back(*v);
  }
}

void ForgetRecorded(InstallRun& run, const std::string& listKey) {
  for (int n = 1; run.Registry->remove(ListItemKey(listKey, n)); ++n) {}
  run.Registry->remove(listKey);
}

namespace {

constexpr const char* kRecordLists[] = {kMadeLinksKey, kMadeFoldersKey, kKeptDefaultsKey,
                                        kMimeappsKey};

std::string RecordsFile(const InstallRun& run) {
  return platform::extract_file_dir(run.Registry->path()) + "/records";
}

// One record a line, "list<TAB>value", with "\\", "\t" and "\n" in the value escaped.
std::string EscapedRecord(const std::string& value) {
  std::string out;
  for (char c : value)
    out += c == '\\' ? "\\\\" : c == '\t' ? "\\t" : c == '\n' ? "\\n" : std::string(1, c);
  return out;
}

std::string UnescapedRecord(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
  }
  return out;
}

}  // namespace

void MergeRecordsFile(InstallRun& run) {
  const platform::ReadTextResult file = platform::read_text_file(RecordsFile(run));
  if (file.error != platform::FileError::none) return;
  std::string_view text = file.text;
  // A last line without its line end was cut short: its value may name another file.
  for (std::size_t end; (end = text.find('\n')) != std::string_view::npos;) {
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    const std::string_view list = line.substr(0, tab);
    for (const char* known : kRecordLists)
      if (list == known) Record(run, known, UnescapedRecord(line.substr(tab + 1)));
  }
}

void SaveRecordsFile(InstallRun& run) {
  std::string text;
  for (const char* list : kRecordLists)
    for (const std::string& value : Recorded(run, list))
      text += std::string(list) + "\t" + EscapedRecord(value) + "\n";
  if (text.empty()) {
    ::unlink(RecordsFile(run).c_str());
    return;
  }
  if (platform::replace_file_atomic(RecordsFile(run), text) != platform::FileError::none)
    run.Failed.push_back(RecordsFile(run));
  else
    run.Written.push_back(RecordsFile(run));
}

std::string GroupEntryFile(const InstallRun& run, const std::string& linkName) {
  return run.Folders.programs + "/" + kGroupEntryPrefix + LinkFileName(linkName);
}

std::string LinkFileName(const std::string& linkName) {
  std::string file;
  for (char c : linkName) {
    if (c >= 'A' && c <= 'Z')
      file += static_cast<char>(c + 32);
    else if (c == ' ')
      file += '-';
    else
      file += c;
  }
  return file + ".desktop";
}

namespace {

struct LanguageMarker {
  const char* File;
  const char* Text;
};
constexpr LanguageMarker kMarkers[] = {
    {"/English.txt", "During installation process, the language ENGLISH was chosen."},
    {"/Deutsch.txt", "Bei der Installation wurde die Sprache DEUTSCH gewaehlt."},
};

bool IsOwnMarker(const std::string& folder, const LanguageMarker& m) {
  platform::ReadTextResult r = platform::read_text_file(folder + m.File);
  return r.error == platform::FileError::none && r.text == m.Text;
}

}  // namespace

void WriteLanguageMarker(InstallRun& run) {
  const LanguageMarker& m = kMarkers[run.GermanLanguage ? 1 : 0];
  // Skipped when it cannot be written, as Tavrel then simply asks nothing of it.
  (void)platform::replace_file_atomic(run.CurrentDirectory + m.File, m.Text);
}

bool HasLanguageMarker(const std::string& folder) {
  for (const LanguageMarker& m : kMarkers)
    if (IsOwnMarker(folder, m)) return true;
  return false;
}

void RemoveLanguageMarker(const std::string& folder) {
  for (const LanguageMarker& m : kMarkers)
    if (IsOwnMarker(folder, m)) ::unlink((folder + m.File).c_str());
}

bool ReadDirectoryFields(InstallRun& run, const std::string& editorField,
                         const std::string& formatterField) {
  // A relative folder is taken in the suite's folder: launchers start from anywhere.
  const std::string& base = run.InstallDir.empty() ? run.CurrentDirectory : run.InstallDir;
  auto strip = [&](std::string dir) {
    if (dir.empty() || dir[0] != '/') dir = base + (dir.empty() ? "" : "/" + dir);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
  };
  for (const std::string& field : {editorField, formatterField}) {
    // Up to the system's limits every folder is taken; past them its own words say why not.
    if (platform::name_too_long(strip(field))) {
      run.Boxes->Tell(run.DialogCaption, run.Text("The directory name cannot be used (",
                                                  "Der Verzeichnisname kann "
                                                  "nicht verwendet werden (") +
                                             platform::name_too_long_text() + "):\n" +
                                             platform::shown_name(strip(field)));
      return false;
    }
  }
  run.EditorDir = strip(editorField);
  run.FormatterDir = strip(formatterField);
  run.EditorParent = CutAtLastSeparator(run.EditorDir);
  run.FormatterParent = CutAtLastSeparator(run.FormatterDir);
  return true;
}

std::string DefaultFormatterDir(const InstallRun& run) {
  const std::string inSuite = run.CurrentDirectory + "/Tavrel";
  if (!platform::file_exists(inSuite + kFormatterFile) &&
      platform::file_exists(run.CurrentDirectory + kFormatterFile))
    return run.CurrentDirectory;
  return inSuite;
}

bool EditorPresent(const InstallRun& run) {
  return platform::file_exists(run.EditorDir + kEditorFile);
}

std::string DefaultEditorDir(const InstallRun& run) { return run.InstallDir + "/Dunmoor"; }

// The editor's path is left for Tavrel only when there is an editor to name.
void WriteEditorNameFile(InstallRun& run) {
  if (!EditorPresent(run)) return;
  if (platform::replace_file_atomic(run.FormatterDir + "/dunname.tmp", run.EditorProgram) !=
      platform::FileError::none)
    run.Failed.push_back(run.FormatterDir + "/dunname.tmp");
}

void RunInstallSteps(InstallRun& run) {
  run.EditorProgram = run.EditorDir + kEditorFile;
  run.FormatterProgram = run.FormatterDir + kFormatterFile;
  WriteEditorNameFile(run);
  run.InstallProgram = run.InstallDir + kInstallerFile;
  MergeRecordsFile(run);
  MakeFolders(run);
  // A group that is there already keeps its entries (a second installation adds no second).
  if (!platform::has_submenu(run.Folders, run.GroupName)) MakeGroupLinks(run);
  if (run.StartMenuLink)
    MakeProgramLink(run, run.Folders.start_menu, run.FormatterProgram, "Tavrel");
  if (run.DesktopLinks) {
    MakeProgramLink(run, run.Folders.desktop, run.FormatterProgram, "Tavrel");
    if (EditorPresent(run)) MakeProgramLink(run, run.Folders.desktop, run.EditorProgram, "Dunmoor");
  }
  RemoveHandMadeAssociation(run);
  WriteAssociations(run);
  if (!ExportAssociations(run))
    NoteFailure(run, run.Text("the desktop's file types", "die Dateitypen des Desktops"),
                run.NoRoom);
  // Saved last: the export records what it set aside for the removal.
  if (run.Registry->save() != platform::RegistryError::none)
    run.Failed.push_back(run.Text("the registry file ", "die Registry-Datei ") +
                         platform::RegistryStore::default_path());
  else
    run.Written.push_back(platform::RegistryStore::default_path());
  SaveRecordsFile(run);

  // Told last, and only as far as it is true: the programs named are those the menu holds.
  std::vector<std::string> started;
  for (const char* program : {"Dunmoor", "Tavrel"})
    if (platform::is_suite_entry(GroupEntryFile(run, program))) started.push_back(program);
  std::string names;
  for (std::size_t i = 0; i < started.size(); ++i)
    names += (i == 0 ? "" : run.Text(" and ", " und ")) + started[i];
  std::string text =
      platform::is_full_disk(run.NoRoom)
          ? run.Text("The installation has failed: ", "Die Installation ist fehlgeschlagen: ") +
                NoRoomText(run, run.NoRoom) + run.Text(". Not written:", ". Nicht geschrieben:")
      : !run.Failed.empty()
          ? run.Text("The installation has not completely succeeded. Not written:",
                     "Die Installation war nicht vollständig. Nicht geschrieben:")
      : started.empty()
          ? run.Text("The Corvina entries are made.", "Die Corvina-Einträge sind erzeugt.")
          : run.Text("You can now start " + names +
                         " from the desktop's application menu (submenu \"Corvina\").",
                     names + (started.size() > 1 ? " lassen" : " lässt") +
                         " sich nun über das Anwendungsmenü des Desktops (Untermenü "
                         "\"Corvina\") starten.");
  for (const std::string& f : run.Failed) text += "\n  " + platform::shown_name(f);
  if (!run.NotMade.empty()) {
    text += run.Text("\n\nEntries not made:", "\n\nNicht erzeugte Einträge:");
    for (const std::string& n : run.NotMade) text += "\n  " + platform::shown_name(n);
  }
  if (run.Failed.empty()) return run.Boxes->Tell(run.Text("Success", "Erfolg"), text);
  // What was written stays for the removal ("Deinstallation") to take away.
  if (!run.Written.empty()) {
    text += run.Text("\n\nWritten (the removal takes it away again):",
                     "\n\nGeschrieben (die Deinstallation entfernt es wieder):");
    std::sort(run.Written.begin(), run.Written.end());
    run.Written.erase(std::unique(run.Written.begin(), run.Written.end()), run.Written.end());
    for (const std::string& w : run.Written) text += "\n  " + platform::shown_name(w);
  }
  run.Boxes->TellError(run.Text("Error", "Fehler"), text);
}

bool ExportAssociations(InstallRun& run) {
  platform::RegistryStore& reg = *run.Registry;
  // A missing value is the empty text. Compared without a temporary empty string, whose
  // short buffer GCC 12 wrongly sees read past.
  auto is = [&](const std::string& name, std::string_view value) {
    const std::optional<std::string> stored = reg.default_value(Key(name));
    return stored ? *stored == value : value.empty();
  };
  std::vector<std::string> formattedGlobs;
  for (const char* ext : {".fmt", ".fun", ".toc", ".taf"})
    if (is(ext, "Wordstar formatted")) formattedGlobs.push_back(std::string("*") + ext);
  bool unformatted = is(".ws", "Wordstar unformatted") && reg.exists(Key("Wordstar unformatted"));
  bool formatted = !formattedGlobs.empty() && reg.exists(Key("Wordstar formatted"));

  std::string xml;
  if (unformatted || formatted) {
    xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- " + std::string(platform::kSuiteMark) +
          " -->\n<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    if (unformatted)
      xml += std::string("  <mime-type type=\"") + kUnformattedType +
             "\">\n    <comment>Wordstar file unformatted</comment>\n"
             "    <sub-class-of type=\"text/plain\"/>\n    <glob pattern=\"*.ws\"/>\n"
             "  </mime-type>\n";
    if (formatted) {
      // As text, a file of both types is told by its name also where another type claims the
      // extension: the desktop then prefers the type that the content fits.
      xml += std::string("  <mime-type type=\"") + kFormattedType +
             "\">\n    <comment>Wordstar file formatted</comment>\n"
             "    <sub-class-of type=\"text/plain\"/>\n";
      for (const std::string& g : formattedGlobs) xml += "    <glob pattern=\"" + g + "\"/>\n";
      xml += "  </mime-type>\n";
    }
    xml += "</mime-info>\n";
  }
  std::string package = run.Folders.data_home + "/mime/packages/" + kMimePackage + ".xml";
  struct stat st;
  platform::FileError failed = platform::FileError::none;
  const auto note = [&](platform::FileError e) {
    if (failed == platform::FileError::none) failed = e;
    if (platform::is_full_disk(e)) run.NoRoom = e;
  };
  if (!xml.empty() || ::stat(package.c_str(), &st) == 0) {
    // The database update-mime-database generates is the suite's when there was none.
    if (!xml.empty() && ::stat((run.Folders.data_home + "/mime/mime.cache").c_str(), &st) != 0) {
      Record(run, kMimeappsKey, "database");
      SaveRecordsFile(run);
    }
    note(platform::write_mime_package(run.Folders, kMimePackage, xml));
    if (!xml.empty() && failed == platform::FileError::none) run.Written.push_back(package);
  }
  // No default may name an entry that is not there (not written, or another's file).
  const bool entry = platform::is_suite_entry(run.Folders.programs + "/" + kTavrelDesktopId);
  note(ExportDefault(run, kUnformattedType, unformatted && entry));
  note(ExportDefault(run, kFormattedType, formatted && entry));
  bool ok = failed == platform::FileError::none;
  if (!(unformatted && entry) && !(formatted && entry)) {
    // Nothing of the suite's is left in mimeapps.list: neither is what it added.
    std::vector<std::string> added = Recorded(run, kMimeappsKey);
    // Without the records the database is the suite's when the suite's package was the last
    // one, and so are the MIME folders that then hold nothing.
    if (run.RecordsLost) added.push_back("database");
    for (const std::string& what : added) {
      if (what == "database")
        platform::remove_mime_database(run.Folders, {kUnformattedType, kFormattedType},
                                       run.RecordsLost);
      else
        platform::drop_empty_default_applications(run.Folders, what == "file");
    }
    ForgetRecorded(run, kMimeappsKey);
    ForgetRecorded(run, kKeptDefaultsKey);
  }
  return ok;
}

}  // namespace install_tool
