/*
 * Loads, defaults and saves the fixed-size settings record, and chooses the folder that holds its
 * file. ChooseSettingsDirectory uses the program folder when it can be written. Otherwise it uses
 * a per-user config folder, seeded from the program folder's settings files, and SettingsFilePath
 * then names the file inside it. LoadSettings copies the record byte for byte, or uses
 * DefaultSettings on a first start or a short file, and then repairs the editor, compiler and PDF
 * program paths. SaveSettings writes the record back only when its compared prefix differs from
 * SavedSettings, the copy LoadSettings stored.
 */
#include "formatter/common/settings_record.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "formatter/common/file_services.h"
#include "formatter/common/font_numbers.h"
#include "formatter/common/message_boxes.h"
#include "formatter/common/messages.h"
#include "platform/files.h"
#include "platform/printers.h"
#include "platform/process.h"

namespace tavrel {
namespace {

// Joins with the separator the directory already uses, as paths in the record are kept.
std::string Join(const std::string& dir, const std::string& name) {
  return platform::join_path(dir, name);
}

void ShowError(const SettingsEnvironment& env, const std::string& text) {
  // Without message boxes the error is dropped silently.
  if (env.Boxes) env.Boxes->ShowMessageBox(text, kBoxError);
}

// What a program folder holds of the settings: Tavrel.dta, the printer data (".dta") and
// "Fonts.ini".
bool IsSettingsFileName(const std::string& name) {
  std::string lower;
  // The lowercasing is ASCII only, so "FONTS.INI" and "Printer.DTA" both match; the size test
  // keeps a bare ".dta" out.
  for (char c : name) lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
  return lower == "fonts.ini" || (lower.size() > 4 && lower.ends_with(".dta"));
}

// The user's folder starts from the settings files of the program folder that it lacks: copied
// under a hidden name and renamed into place, with their dates (printer data is checked against
// the date of Fonts.ini) and writable by the user.
void StartFromProgramFolder(const std::filesystem::path& programFolder,
                            const std::filesystem::path& userFolder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // An error opening or stepping the directory ends the loop quietly; each file is handled on its
  // own, so one failed copy leaves the others.
  for (fs::directory_iterator it(programFolder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    const std::string name = entry.path().filename().string();
    std::error_code seen;
    // Files the user folder already has are never overwritten; a failed status check makes
    // is_regular_file false (skipped) and exists false (copied).
    if (!entry.is_regular_file(seen) || !IsSettingsFileName(name) ||
        fs::exists(userFolder / name, seen))
      continue;
    // The real name appears only after the rename, so a later exists check never sees a
    // half-written copy.
    const fs::path temp = userFolder / ("." + name + ".new");
    std::error_code failed;
    fs::copy_file(entry.path(), temp, fs::copy_options::overwrite_existing, failed);
    if (!failed)
      fs::permissions(temp, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add,
                      failed);
    // Keeps the source's modification time, which the printer data is checked against.
    if (!failed) fs::last_write_time(temp, fs::last_write_time(entry.path(), failed), failed);
    if (!failed) fs::rename(temp, userFolder / name, failed);
    // After any failed step the temporary is removed, and the user folder stays without that file.
    if (failed) fs::remove(temp, seen);
  }
}

}  // namespace

std::string DefaultPdfProgram() {
  // An empty result means ps2pdf was not found on the PATH.
  const std::string found = platform::find_on_path("ps2pdf");
  return found.empty() ? "ps2pdf" : found;
}

SettingsBytes SettingsToBytes(const TSettingsRecord& record) {
  SettingsBytes bytes{};
  // The struct layout is the file format, so one raw copy replaces any per-field encoding.
  std::memcpy(bytes.data(), &record, kSettingsRecordSize);
  return bytes;
}

TSettingsRecord SettingsFromBytes(std::span<const std::uint8_t> bytes) {
  TSettingsRecord record{};
  // Shorter input returns the default-initialised record instead of reading past the span.
  if (bytes.size() >= kSettingsRecordSize) std::memcpy(&record, bytes.data(), kSettingsRecordSize);
  return record;
}

std::string CutBeforeLastSeparator(const std::string& path) {
  // For example, "a/b/prog" gives "a/b" and "prog" gives "".
  const std::size_t p = path.rfind('/');
  if (p == std::string::npos) return std::string();
  return path.substr(0, p);
}

// Language is left as it is and read below, so callers set it before this call.
void DefaultSettings(TSettingsRecord& r) {
  r.EditorFileName.Assign("");
  r.CompilerFileName.Assign("");
  r.SearchDirectories.Assign("");
  r.PrintThreadPriority = 2;
  r.PrintUnformattedFiles = 0;
  r.PreviewPlacesEachChar = 1;
  r.HardToSoftSpaces = 0;
  r.DefaultGU = 0;
  r.DefaultTS = 60;
  r.PageTemplateIndex = 0;
  r.PaperFeedTop = 3;
  r.DefaultLW = 6;
  r.DefaultLS = 3;
  r.SettingsIntoHeader = 0;
  r.LearnHyphenations = 2;
  r.MinimalRating = 1;
  r.DefaultHN = 3;
  r.AskIfDoubtful = 0;
  r.CapitalAreasUnsplit = 1;
  r.TexPatternFile.Assign("");
  r.AncientGreek = 0;
  r.DefaultMN = 3;
  r.BlankLinesBeforeNotes = 5;
  r.NoteReturnChar = 174;
  r.NoteAssignChar = 17;
  r.LinesKeptTogether = 2;
  r.ContentsBoldHeadings = 0;
  r.ContentsPageNumbers = 0;
  r.IndexSortUmlautAsAe = 1;
  r.WeightedPages = 0;
  r.AutoCorrectExtension = 1;
  r.OpenEditorAfterMake = 1;
  r.CodePage = 1;
  r.DosProgram = 0;
  r.LineHeightRefersToNormalFont = 1;
  r.AutoSaveEditor = 1;
  r.AutoPsName = 1;
  r.PsWithContents = 1;
  r.RunPdfProgram = 1;
  r.DoubleClickSwitchesFiles = 1;
  r.ContentsCtOnly = 1;

  r.NormalFont = FontCharToNumber('C', ' ');
  r.AlternateFont = FontCharToNumber('H', '"');

  // All ten templates get the same layout and differ only in name; index 3, for example, is named
  // "Template 4".
  for (int i = 0; i < 10; ++i) {
    TPageTemplate& t = r.PageTemplates[i];
    t.Name.Assign(i == 0 ? std::string("Wordstar default") : "Template " + std::to_string(i + 1));
    t.PL = 66;
    t.MT = 3;
    t.MB = 8;
    t.PO = 8;
    t.RM = 60;
    t.HM = 2;
    t.FM = 2;
  }
  r.DefaultLH = 10;
  // Language 1 (German) gets HintUnit 1 and hyphenation mode 0; any other value gets HintUnit 0
  // and mode 3 (none).
  if (r.Language == 1) {
    r.HintUnit = 1;
    r.HyphenationMode = 0;
  } else {
    r.HintUnit = 0;
    r.HyphenationMode = 3;
  }
  r.NoteLinkInText.Assign("^T1^T");
  r.NoteLinkInNoteArea.Assign(
      "\xB0\xB0"
      "1)\xB0");

  r.PdfProgram.Assign(DefaultPdfProgram());
  r.PdfPrinterName.Assign(platform::kPostScriptPrinterName);
  r.PdfParameters.Assign("* #");
  r.VersionStamp = kSettingsVersion;
  r.MetafileDpi = 300;
}

bool SettingsUnchanged(const TSettingsRecord& a, const TSettingsRecord& b) {
  // Only the first kSettingsComparedSize bytes are compared, so VersionStamp and the reserved tail
  // never make a save happen.
  return std::memcmp(&a, &b, kSettingsComparedSize) == 0;
}

std::string SettingsFilePath(const SettingsEnvironment& env) {
  return Join(env.SettingsDirectory.empty() ? env.ProgramDirectory : env.SettingsDirectory,
              kSettingsFileName);
}

std::string ChooseSettingsDirectory(const std::string& programDirectory, bool* switched) {
  // Set only when the user folder is seeded on this call; every other path leaves it false.
  if (switched) *switched = false;
  const std::string native = platform::native_path(programDirectory);
  // The writability check runs on the native form of the path.
  if (platform::directory_exists(programDirectory) && ::access(native.c_str(), W_OK) == 0)
    return programDirectory;
  std::string base;
  // XDG_CONFIG_HOME is used when set and non-empty, else $HOME/.config; with neither, the program
  // folder is returned even though it is not writable.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.config";
  } else {
    return programDirectory;
  }
  std::error_code ec;
  const std::string dir = base + "/corvina";
  // Creation errors are ignored; a folder that could not be made only shows up later, when the
  // file is read or written.
  std::filesystem::create_directories(dir, ec);
  // The first start in the user's folder: what the installation holds is where it starts.
  if (!platform::file_exists(Join(dir, kSettingsFileName))) {
    StartFromProgramFolder(native, dir);
    if (switched) *switched = true;
  }
  return dir;
}

bool LoadSettings(SettingsStore& store, const SettingsEnvironment& env, std::uint8_t& firstStart) {
  // Both outputs are reset first, so every path leaves them meaningful.
  firstStart = 0;
  store.FirstStartLanguageChosen = 0;
  // The parent of the program folder, where the language marker files and the former default
  // program paths are looked for.
  store.SuiteDirectory = CutBeforeLastSeparator(env.ProgramDirectory);
  TSettingsRecord& s = store.Settings;
  bool wholeRecord = false;

  const platform::ReadResult file = platform::read_file(SettingsFilePath(env));
  // An I/O error counts as opened: the file exists but cannot be read, which leads to the
  // unreadable-file box below rather than to the first-start path.
  const bool opened = file.ok() || file.error == platform::FileError::io_error;
  if (!opened) {
    // First start: the language comes from a marker file or from the user.
    s = TSettingsRecord{};
    // SavedSettings is the empty record, so the defaults differ from it and the first save writes
    // the file.
    store.SavedSettings = s;
    // Deutsch.txt is checked first, so a suite with both markers starts in German; with neither,
    // the user is asked, and without boxes the answer is No, which gives English.
    if (platform::file_exists(Join(store.SuiteDirectory, "Deutsch.txt"))) {
      s.Language = 1;
    } else if (platform::file_exists(Join(store.SuiteDirectory, "English.txt"))) {
      s.Language = 0;
    } else {
      BoxAnswer answer = BoxAnswer::kNo;
      if (env.Boxes)
        answer = env.Boxes->AskMessageBox(MessageSource(s.Language, MessageId::kAskGermanLanguage),
                                          kBoxConfirmation, BoxButtons::YesNo);
      s.Language = answer == BoxAnswer::kYes ? 1 : 0;
    }
    store.FirstStartLanguageChosen = 1;
    DefaultSettings(s);
    firstStart = 1;
  } else if (!file.ok() || file.bytes.size() < kSettingsRecordSize) {
    ShowError(env, MessageText(s, MessageId::kSettingsFileUnreadable, {kSettingsFileName}));
    s = TSettingsRecord{};
    store.SavedSettings = s;
    DefaultSettings(s);
  } else {
    s = SettingsFromBytes(file.bytes);
    store.SavedSettings = s;
    // Zero line height and DPI become 8 and 300. SavedSettings keeps the unrepaired values, so the
    // repairs count as a change and are saved.
    if (s.DefaultLH == 0) s.DefaultLH = 8;
    if (s.MetafileDpi == 0) s.MetafileDpi = 300;
    wholeRecord = true;
  }

  // The installer leaves the editor's path here; it is used once, whatever it holds.
  const std::string dunname = Join(env.CurrentDirectory, "dunname.tmp");
  const platform::ReadResult editor = platform::read_file(dunname);
  if (editor.ok()) {
    if (!editor.bytes.empty()) {
      std::string line;
      for (std::uint8_t b : editor.bytes) {
        // Only the first line counts, cut to the 200 characters EditorFileName holds; an empty
        // file leaves the editor as it was but is still erased.
        if (b == '\r' || b == '\n') break;
        line.push_back(static_cast<char>(b));
      }
      if (line.size() > 200) line.resize(200);
      s.EditorFileName.Assign(line);
    }
    // Left in place it would set the editor again at every start, over the user's choice.
    if (!platform::erase_file(dunname))
      ShowError(env, MessageText(s, MessageId::kFileCannotBeDeleted, {dunname}));
  }

  // An empty editor stands for the user's own (the environment's, found when it is needed).
  // The paths earlier versions stored by default name programs this system does not have.
  const std::string programs = MessageSource(s.Language, MessageId::kProgramsFolder);
  // True only when the stored path is set, does not exist, and equals the old default: inside the
  // suite folder, or, with no suite folder, under the catalogue's programs folder joined with
  // backslashes.
  const auto formerDefault = [&](const auto& field, const char* folder, const char* program) {
    const std::string stored = field.Str();
    if (stored.empty() || platform::file_exists(stored)) return false;
    const std::string inSuite = store.SuiteDirectory.empty()
                                    ? programs + "\\" + folder + "\\" + program
                                    : Join(Join(store.SuiteDirectory, folder), program);
    return stored == inSuite;
  };
  if (formerDefault(s.EditorFileName, "Dunmoor", "Dunmoor.exe")) s.EditorFileName.Assign("");
  // An empty compiler path is also replaced by skeldon beside the program.
  if (s.CompilerFileName.Empty() || formerDefault(s.CompilerFileName, "Skeldon", "Skeldon.exe"))
    s.CompilerFileName.Assign(Join(env.ProgramDirectory, "skeldon"));
  // Either old script name counts as the former default.
  if (s.PdfProgram.Empty() || formerDefault(s.PdfProgram, "util", "gs.cmd") ||
      formerDefault(s.PdfProgram, "util", "gs.bat"))
    s.PdfProgram.Assign(DefaultPdfProgram());
  if (s.PdfPrinterName.Empty()) s.PdfPrinterName.Assign(platform::kPostScriptPrinterName);
  // True only on the branch that read a whole record.
  return wholeRecord;
}

bool SaveSettings(SettingsStore& store, const SettingsEnvironment& env) {
  // An unchanged prefix writes nothing and still counts as success.
  if (SettingsUnchanged(store.Settings, store.SavedSettings)) return true;
  const SettingsBytes bytes = SettingsToBytes(store.Settings);
  const platform::FileError error = platform::replace_file_atomic(
      SettingsFilePath(env),
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (error != platform::FileError::none) {
    // A full disk gets its own text when FullDiskText gives one; otherwise the generic not-written
    // message is shown.
    ShowError(env, FullDiskText(store.Settings.Language, error, SettingsFilePath(env))
                       .value_or(MessageText(store.Settings, MessageId::kSettingsFileNotWritten)));
    return false;
  }
  return true;
}

std::string GetTutorialDirectory(const SettingsStore& store) {
  // The folder name comes from the catalogue in the record's language, and the result ends in "/".
  return store.SuiteDirectory + "/" + MessageText(store.Settings, MessageId::kTutorialFolder) + "/";
}

const TPageTemplate& CurrentPageTemplate(const TSettingsRecord& record) {
  // Any index of 10 or more, such as 12, gives template 0.
  return record.PageTemplates[record.PageTemplateIndex < 10 ? record.PageTemplateIndex : 0];
}

}  // namespace tavrel
