#include "compiler/foundation/command_line.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include "compiler/foundation/char_conversion.h"
#include "compiler/foundation/foundation_run.h"
#include "compiler/foundation/switches.h"
#include "platform/decimal.h"
#include "platform/files.h"
#include "platform/shown_names.h"
#include "platform/text.h"

namespace skeldon {

namespace {

bool StartsWith(std::string_view text, std::string_view part) {
  return text.substr(0, part.size()) == part;
}

std::size_t LastSeparator(std::string_view name) { return name.rfind('/'); }

// Up to the system's limits every name is taken whole; past them the run stops in the system's
// words, before any file is asked for under it.
void CheckNameLength(FoundationRun& run, std::string_view name) {
  if (!platform::name_too_long(name)) return;
  WriteMessage(
      run,
      {MessageId::FileNameTooLong, platform::name_too_long_text(), platform::shown_disk_name(name)},
      true);
  run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::InputFailed));
}

struct WordContext {
  FoundationRun& run;
  std::string_view lower;     // the word lower-cased
  std::string_view original;  // the word in its unchanged case
  // A project file's word, where "\" separates the names it gives (a command line's names keep
  // theirs).
  bool windowsSide = false;
};

// The name a word gives (from its start on), as the disk takes it.
std::string GivenName(const WordContext& w, std::size_t start = 0) {
  const std::string_view name = w.original.substr(start);
  return w.windowsSide ? platform::windows_path(name) : std::string(name);
}

// /debug, /debugmain, /debug120, /debugmain12: the echo of the source from a line on.
void HandleDebug(WordContext& w) {
  TSwitches& sw = w.run.Switches;
  sw.DebugEcho = true;
  sw.DebugStartLine = 1;
  std::size_t numberStart = 6;
  if (ContainsText(w.lower, "main")) {
    sw.DebugMainOnly = true;
    numberStart = 10;
  }
  if (w.lower.size() <= numberStart) return;
  const std::string_view digits = w.lower.substr(numberStart);
  // A '-' is read as the sign, a '+' is not (/debug-5 starts at line -5, /debug+5 at line 1).
  std::int64_t line = 0;
  if (digits[0] != '+' && platform::read_whole_decimal(digits, INT32_MIN, INT32_MAX, line))
    sw.DebugStartLine = static_cast<std::int32_t>(line);
}

// The switch is matched in any case, the name after it kept as written: a log is the user's file
// under the user's name.
void HandleLogFile(WordContext& w, std::size_t prefixLength, bool errorFile) {
  const std::string name = GivenName(w, prefixLength);
  CheckNameLength(w.run, name);
  (errorFile ? w.run.ReporterState.ErrorFileName : w.run.ReporterState.MessageFileName) = name;
  w.run.ReporterState.LogFilesPending = true;
}

void HandleFootnoteChars(WordContext& w) {
  if (w.lower.size() != 5) {
    WriteMessage(w.run, MessageId::WrongFootnoteSwitch, true);
    return;
  }
  w.run.Switches.FootnoteStartChar = w.lower[3];
  w.run.Switches.FootnoteEndChar = w.lower[4];
}

void HandleCondition(WordContext& w) {
  TSwitches& sw = w.run.Switches;
  if (sw.ConditionCount + 1 > kMaxUserConditions) {
    WriteMessage(w.run, MessageId::TooManyConditions, true);
    w.run.Reporter.Terminate(CompletedOrFailed(w.run, ExitCode::InputFailed));
  }
  const std::string_view name = w.lower.substr(1);
  if (name.size() > kConditionNameMax) {
    // A cut name would match another condition than the one meant.
    WriteMessage(w.run, {MessageId::ConditionTooLong, name}, true);
    w.run.Reporter.Terminate(CompletedOrFailed(w.run, ExitCode::InputFailed));
  }
  ++sw.ConditionCount;
  sw.ConditionNames[sw.ConditionCount - 1] = std::string(name);
}

// One row per switch; the first row that matches decides.
enum class Match { Contains, Is, StartsWith, Custom };
struct SwitchRow {
  Match match;
  const char* text;
  void (*apply)(WordContext&);
  bool (*custom)(WordContext&) = nullptr;  // Match::Custom: test and apply together
};

#define FLAG(field) [](WordContext& w) { w.run.Switches.field = true; }

const SwitchRow kSwitchRows[] = {
    {Match::Contains, "/debug", HandleDebug},
    {Match::Is, "/newipfc", FLAG(NewIpfCompiler)},
    {Match::Is, "/count", FLAG(CountLines)},
    {Match::Is, "/q", FLAG(QuietSourceErrors)},
    {Match::Is, "/noframes", FLAG(NoFramesSwitch)},
    {Match::Is, "/noid", FLAG(NoIdOption)},
    {Match::Is, "/istext", FLAG(IsTextOption)},
    {Match::Is, "/isprog", FLAG(IsProgOption)},
    {Match::Is, "/bigfont", [](WordContext& w) { w.run.Switches.FontScale = 1.33; }},
    {Match::Is, "/smallfont", [](WordContext& w) { w.run.Switches.FontScale = 0.8; }},
    {Match::Is, "/dots", FLAG(ShowDots)},
    {Match::Is, "/quit", FLAG(QuitAtEnd)},
    {Match::Is, "/hold", FLAG(HoldAtEnd)},
    {Match::Is, "/compare", FLAG(CompareMode)},
    {Match::Is, "/prepareupload", FLAG(PrepareUploadMode)},
    {Match::StartsWith, "/messages:", [](WordContext& w) { HandleLogFile(w, 10, false); }},
    {Match::StartsWith, "/errors:", [](WordContext& w) { HandleLogFile(w, 8, true); }},
    {Match::StartsWith, "/fu", HandleFootnoteChars},
    {Match::Custom, "", nullptr, [](WordContext& w) { return ParseTargetWord(w.run, w.lower); }},
    {Match::Is, "/internal", FLAG(InternalContents)},
    {Match::Is, "/test_if_here", FLAG(TestIfHere)},
    {Match::Is, "/fat", FLAG(FatFileNames)},
    {Match::Is, "/pre", FLAG(PrefixFromSource)},
    {Match::Is, "/_", FLAG(UnderscoreButtons)},
    {Match::Custom, "", nullptr,
     [](WordContext& w) {
       if (w.lower.size() < 2 || w.lower[0] != '#') return false;
       HandleCondition(w);
       return true;
     }},
};

#undef FLAG

bool TrySwitches(WordContext& w) {
  for (const SwitchRow& row : kSwitchRows) {
    bool matched = false;
    switch (row.match) {
      case Match::Contains:
        matched = ContainsText(w.lower, row.text);
        break;
      case Match::Is:
        matched = w.lower == row.text;
        break;
      case Match::StartsWith:
        matched = StartsWith(w.lower, row.text);
        break;
      case Match::Custom:
        matched = row.custom(w);
        break;
    }
    if (!matched) continue;
    if (row.apply) row.apply(w);
    return true;
  }
  return false;
}

// The named files: ini, project, IPF input, RTF input, else a source file. A name that exists
// on disk keeps its case (the file system is case-sensitive); others have their ASCII letters
// lower-cased.
// Only the file-name part tells the kind: "/home/u/notes.ini.d/book.txt" is a source file.
void HandleName(WordContext& w) {
  TSwitches& sw = w.run.Switches;
  const std::string given = GivenName(w);
  const std::string name = GivenFileName(given);
  const std::string lower = w.windowsSide ? platform::windows_path(w.lower) : std::string(w.lower);
  const std::size_t sep = LastSeparator(lower);
  const std::string_view filePart =
      sep == std::string::npos ? std::string_view(lower) : std::string_view(lower).substr(sep + 1);
  if (ContainsText(filePart, ".ini")) {
    CheckNameLength(w.run, name);
    sw.IniFileName = name;
  } else if (ContainsText(filePart, ".skj")) {
    CheckNameLength(w.run, name);
    sw.ProjectFileName = name;
  } else if (ContainsText(filePart, ".ipf")) {
    CheckNameLength(w.run, name);
    sw.IpfReverseInput = true;
    sw.IpfFileName = name;
    sw.SourceFileName = name;
  } else if (ContainsText(filePart, ".rtf")) {
    CheckNameLength(w.run, name);
    sw.RtfReverseInput = true;
    sw.RtfFileName = name;
    sw.SourceFileName = name;
  } else {
    AddSourceFile(w.run, given);
  }
}

// The words that ask for the usage; any other word after "-" is a switch Skeldon does not know
// (its own switches start with "/"). A file of such a name is that file.
constexpr std::string_view kHelpWords[] = {"--help", "-help", "-h", "-?", "/?"};

void AnswerUsageWord(FoundationRun& run, std::string_view word, std::string_view lower) {
  if (NamesExistingEntry(word)) return;
  const bool help =
      std::find(std::begin(kHelpWords), std::end(kHelpWords), lower) != std::end(kHelpWords);
  if (!help && (word.size() < 2 || word.front() != '-')) return;
  if (!help) WriteMessage(run, {MessageId::UnknownSwitch, word}, false);
  WriteBanner(run);
  run.Reporter.ShowUsage(help ? ExitCode::Success : ExitCode::RunFailed);
}

void HandleWord(FoundationRun& run, std::string_view word, bool mayNameEntry) {
  if (!word.empty() && word.front() == '"') word.remove_prefix(1);
  if (!word.empty() && word.back() == '"') word.remove_suffix(1);
  const std::string lower = LowerCaseCp850(word);
  if (mayNameEntry) AnswerUsageWord(run, word, lower);
  WordContext w{run, lower, word, !mayNameEntry};
  // Only a word with a path separator can be mistaken for a switch ("/tmp/x.skj",
  // "notes/debug/a.txt"); bare words such as "html" keep their meaning as written.
  const bool exists =
      mayNameEntry && word.find('/') != std::string_view::npos && NamesExistingEntry(word);
  if (!exists && TrySwitches(w)) return;
  HandleName(w);
}

}  // namespace

std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  std::string current;
  bool inQuotes = false;
  for (char c : text) {
    if (c == '"') {
      inQuotes = !inQuotes;
    } else if (c == ' ' && !inQuotes) {
      if (!current.empty()) {
        words.push_back(std::move(current));
        current.clear();
      }
    } else {
      current += c;
    }
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

void SplitWords(FoundationRun& run, std::string_view text) {
  run.CommandLine.WordList = SplitWords(text);
}

bool ParseTargetWord(FoundationRun& run, std::string_view word) {
  const TTargetRow* row = TargetOfWord(run.Targets, word);
  if (row == nullptr) return false;
  TSwitches& sw = run.Switches;
  sw.TargetOverride = true;
  sw.TargetRequests.push_back(row);
  if (!word.empty() && word.front() == '/') word.remove_prefix(1);
  if (row->ColorCorrectedWord != nullptr && word == row->ColorCorrectedWord)
    sw.ColorCorrectionRequested = true;
  return true;
}

void HandleCommandLineWord(FoundationRun& run, std::string_view word) {
  HandleWord(run, word, true);
}

void HandleProjectWord(FoundationRun& run, std::string_view word) { HandleWord(run, word, false); }

void AddSourceFile(FoundationRun& run, std::string_view name) {
  CheckNameLength(run, name);
  TSwitches& sw = run.Switches;
  if (sw.SourceFiles.empty()) {
    sw.SourceFileName = std::string(name);
    const std::size_t sep = LastSeparator(name);
    sw.SourceDirectory = sep == std::string_view::npos ? platform::current_directory()
                                                       : std::string(name.substr(0, sep));
    // Only a point in the file-name part counts: "my.docs/manual.txt" -> "my.docs/manual".
    const std::size_t nameStart = sep == std::string_view::npos ? 0 : sep + 1;
    const std::size_t dot = name.find('.', nameStart);
    sw.OutputDirectory = dot == std::string_view::npos ? std::string(name) + ".DIR"
                                                       : std::string(name.substr(0, dot));
    const std::size_t outSep = LastSeparator(sw.OutputDirectory);
    sw.OutputDirectoryName =
        outSep == std::string::npos ? sw.OutputDirectory : sw.OutputDirectory.substr(outSep + 1);
  }
  sw.SourceFiles.emplace_back(name);
}

bool NamesExistingEntry(std::string_view name) {
  return platform::file_exists(name) || platform::directory_exists(name);
}

std::string GivenFileName(std::string_view name) {
  return NamesExistingEntry(name) ? std::string(name) : LowerCaseFileName(name);
}

}  // namespace skeldon
