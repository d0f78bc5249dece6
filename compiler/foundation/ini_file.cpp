#include "compiler/foundation/ini_file.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "compiler/foundation/file_names.h"
#include "compiler/foundation/foundation_run.h"
#include "compiler/foundation/ini_values.h"
#include "compiler/foundation/source_buffer.h"
#include "platform/files.h"
#include "platform/shown_names.h"

namespace skeldon {

namespace {

// The name as FileExistsWithSize tests it: cut at its first " /".
std::string NameBeforeSwitches(std::string_view name) {
  const std::size_t cut = name.find(" /");
  return std::string(name.substr(0, cut));
}

// Splits the text into lines; CR LF, a bare LF and a bare CR each end a line.
template <typename Fn>
void ForEachLine(std::string_view text, Fn&& onLine) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    onLine(text.substr(start, end - start));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
      ++end;
    }
    start = end + 1;
  }
}

bool IsCommentStart(char c) { return c == '[' || c == ';' || c == '/' || c == '\x1A'; }

// The longest line of its key: a graphic path's is a path's, every other the format's.
std::size_t LineMax(const FoundationRun& run, std::string_view line) {
  if (line.size() <= kIniLineMax) return kIniLineMax;
  const std::size_t e = line.find('=');
  if (e == std::string_view::npos) return kIniLineMax;
  const std::string key = LowerCaseText(run.FileNames.LowerCaseTable, line.substr(0, e));
  return key.find(IniKeyByNumber(kKeyGraphicPath)->Text) != std::string::npos ? kIniPathLineMax
                                                                              : kIniLineMax;
}

void HandleLine(FoundationRun& run, std::string_view raw) {
  TIniFileState& state = run.IniFile;
  if (raw.empty() || IsCommentStart(raw[0])) return;
  std::string line(WithoutLineComment(raw));
  if (line.size() > LineMax(run, line)) {
    // Never cut a line silently: show its first 255 characters and drop it.
    state.IniLine = line.substr(0, kIniLineMax);
    ReportIniLineError(run, MessageId::IniLineTooLong);
    return;
  }
  state.IniLine = line;
  state.LowerLine = LowerCaseText(run.FileNames.LowerCaseTable, line);
  const std::string& lower = state.LowerLine;

  const std::size_t e = lower.find('=');
  if (e == std::string::npos || e + 1 == lower.size()) {
    ReportIniLineError(run, MessageId::FunctionEqualsValueWanted);
    return;
  }
  TIniLineView view;
  view.Line = state.IniLine;
  view.LowerLine = lower;
  view.EqualPos = e;
  std::size_t v = e + 1;
  for (int i = 0; i < 3 && v < line.size() && line[v] == ' '; ++i) ++v;
  view.ValueStart = v;
  std::size_t first = v;
  while (first + 1 < line.size() && line[first] == ' ') ++first;
  view.FirstNonBlank = std::min(first, line.size());

  // Every key whose text begins before the "=" counts; the highest-numbered one takes the line.
  // A key whose first letter stands nowhere before the "=" cannot begin there: most are passed
  // over at that.
  static const std::array<std::string_view, kIniKeyCount> names = [] {
    std::array<std::string_view, kIniKeyCount> texts;
    for (std::size_t k = 0; k < texts.size(); ++k) texts[k] = kIniKeys[k].Text;
    return texts;
  }();
  std::array<bool, 256> before{};
  for (std::size_t i = 0; i < e; ++i) before[static_cast<unsigned char>(lower[i])] = true;
  const TIniKeyDef* lineKey = nullptr;
  for (std::size_t k = 0; k < kIniKeys.size(); ++k) {
    const TIniKeyDef& key = kIniKeys[k];
    const std::string_view name = names[k];
    if (!name.empty() && !before[static_cast<unsigned char>(name[0])]) continue;
    // A key that begins before the "=" ends within this much of the line.
    const std::size_t p = std::string_view(lower).substr(0, e + name.size()).find(name);
    if (p != std::string::npos && p < e) {
      std::uint8_t& counter = state.KeyCounters[static_cast<std::size_t>(key.Number)];
      if (counter < 255) ++counter;
      lineKey = &key;
    }
  }
  if (lineKey == nullptr) {
    ReportIniLineError(run, MessageId::IniUnknownSetting);
    return;
  }
  lineKey->Handler(run, view);
}

// The first toggle character that also stands in another character setting, or none.
bool ReportCharacterClash(FoundationRun& run) {
  const TIniSettings& ini = run.Ini;
  const std::string& toggles = ini.ToggleChars;
  auto clash = [&](char c, MessageId otherSetting) {
    if (toggles.find(c) == std::string::npos) return false;
    WriteMessage(
        run,
        {MessageId::IniCharacterClash, std::string(1, c), MessageText(run.Language, otherSetting)},
        true);
    return true;
  };
  for (char c : ini.ExtendedLetters) {
    if (clash(c, MessageId::ClashWithExtendedLetters)) return true;
  }
  for (char c : ini.ListChars) {
    if (clash(c, MessageId::ClashWithListChars)) return true;
  }
  if (ini.IndexChar != 0 &&
      clash(static_cast<char>(ini.IndexChar), MessageId::ClashWithIndexChar)) {
    return true;
  }
  return false;
}

}  // namespace

void ClearIniTables(FoundationRun& run) {
  ResetIniSettings(run.Ini);
  IniValueTables& values = run.IniValues;
  for (auto& group : values.ButtonTable) group.fill(TButtonEntry{});
  values.FontOmitsLinks.fill(false);
  values.LineStandardFont = 0;
  TIniFileState& state = run.IniFile;
  state.IniLine.clear();
  state.LowerLine.clear();
  state.IniErrorFlag = false;
  state.MissingFlag = false;
  state.KeyCounters.fill(0);
  state.FontLetterDefined.fill(false);
  state.LineNumber = 0;
}

std::string_view WithoutLineComment(std::string_view line) {
  for (std::size_t at = line.find("//"); at != std::string_view::npos; at = line.find("//", at + 1))
    if (at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t') return line.substr(0, at);
  return line;
}

void ReportIniLineError(FoundationRun& run, const Message& message) {
  TConsoleReporter& reporter = run.Reporter;
  reporter.WriteLine(MessageText(run.Language, MessageId::IniLineError), true);
  reporter.WriteLine("\"" + run.IniFile.IniLine + "\"", true);
  reporter.WriteLine(MessageText(run.Language, message) + "!", true);
  reporter.WriteLine("", true);
  run.IniFile.IniErrorFlag = true;
}

namespace {

bool IniFileMissing(const platform::ReadResult& file) {
  return file.error == platform::FileError::missing ||
         file.error == platform::FileError::is_directory ||
         file.error == platform::FileError::not_a_file;
}

// The ini file by the run's rules: the name given, else the source's name with ".INI", else
// "skeldon.ini" in the current directory; name is set to the one read last.
platform::ReadResult ReadIniBytes(FoundationRun& run, std::string& name) {
  const TSwitches& s = run.Switches;
  // Read at once, each name once. A file that is there but may not be read is not passed over:
  // the caller says why.
  const auto read = [&run](const std::string& n) {
    SetFileOpenReadOnly(run, true);
    platform::ReadResult file = platform::read_file(NameBeforeSwitches(n));
    SetFileOpenReadOnly(run, false);
    return file;
  };
  // Kept whole: a cut name would miss the ini file beside a long source name.
  name = s.IniFileName.empty() ? SetFileExtension(s.SourceFileName, "INI") : s.IniFileName;
  platform::ReadResult file = read(name);
  if (IniFileMissing(file)) {
    name = "skeldon.ini";
    file = read(name);
  }
  return file;
}

}  // namespace

void ReadIniFile(FoundationRun& run, bool stopOnError) {
  ClearIniTables(run);
  TSwitches& s = run.Switches;
  const std::string first =
      s.IniFileName.empty() ? SetFileExtension(s.SourceFileName, "INI") : s.IniFileName;
  platform::ReadResult file = ReadIniBytes(run, s.IniFileName);
  if (IniFileMissing(file)) {
    // The user is told which names were tried: the ini file beside the source, then the default.
    const std::string looked = first == s.IniFileName ? first : first + ", " + s.IniFileName;
    WriteMessage(run, {MessageId::IniFileNotFound, platform::shown_disk_name(looked)}, true);
    if (stopOnError) run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::InputFailed));
    return;
  }
  if (!file.ok()) {
    // May not be read, or gone a moment ago: the same stop as a missing file, with the reason.
    // The German text leaves out the reason: the platform names it in English.
    WriteMessage(run,
                 {MessageId::IniFileUnreadable, platform::shown_disk_name(s.IniFileName),
                  platform::file_error_text(file.error)},
                 true);
    if (stopOnError) run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::InputFailed));
    return;
  }
  const std::string text(file.bytes.begin(), file.bytes.end());
  ReadIniText(run, text, stopOnError);
}

void FollowIniLanguage(FoundationRun& run) {
  std::string name;
  const platform::ReadResult file = ReadIniBytes(run, name);
  if (!file.ok()) return;
  const std::string_view text(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
  int lineNumber = 0;
  ForEachLine(text, [&](std::string_view raw) {
    if (++lineNumber == 1 || raw.empty() || IsCommentStart(raw[0])) return;
    std::string line = LowerCaseText(run.FileNames.LowerCaseTable, raw.substr(0, raw.find("//")));
    const std::size_t e = line.find('=');
    if (e == std::string::npos || line.find("language") >= e) return;
    // As the key's own reading takes the line, without its messages.
    if (line.find("engl") != std::string::npos)
      run.Language = 0;
    else if (line.find("germ") != std::string::npos)
      run.Language = 1;
  });
}

void ReadIniText(FoundationRun& run, std::string_view text, bool stopOnError) {
  TIniFileState& state = run.IniFile;
  state.LineNumber = 0;
  ForEachLine(text, [&](std::string_view line) {
    ++state.LineNumber;
    if (state.LineNumber == 1) return;  // the first line is never read
    HandleLine(run, line);
  });

  for (const TIniKeyDef& key : kIniKeys) {
    const std::uint8_t count = state.KeyCounters[static_cast<std::size_t>(key.Number)];
    const std::string name(key.Text);
    if (count == 0 && !key.Optional) {
      WriteMessage(run, {MessageId::IniSettingMissing, name}, true);
      state.MissingFlag = true;
    } else if (count > 1 && key.Number != kKeyFont) {
      WriteMessage(run, {MessageId::IniSettingTwice, name}, true);
    }
  }
  if (ReportCharacterClash(run) && stopOnError)
    run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::IniFileFaulty));
  BuildWordCharTable(run);
  std::string& filter = run.Ini.IndexFilter;
  filter.erase(std::remove(filter.begin(), filter.end(), ' '), filter.end());
  if ((state.MissingFlag || state.IniErrorFlag) && stopOnError)
    run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::IniFileFaulty));
}

}  // namespace skeldon
