#include "formatter/console/started_programs.h"

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formatter/common/bilingual_texts.h"
#include "formatter/common/file_services.h"
#include "formatter/console/job_control.h"
#include "formatter/console/shell_texts.h"
#include "formatter/console/terminal_run.h"
#include "formatter/formatting/format_run.h"
#include "formatter/formatting/formatting_run.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/text_editor.h"

namespace tavrel {

namespace {

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// What a terminal would have shown of a run's UTF-8 output, in the boxes' code page: a carriage
// return (after a progress count) goes back to the start of the line, a backspace one column.
std::string TerminalText(std::string_view utf8) {
  const std::string bytes = platform::utf8_to_code_page(utf8, platform::CodePage::cp1252, '?',
                                                        platform::Unmappable::best_fit_or_default);
  std::string out, line;
  std::size_t column = 0;
  for (const char c : bytes) {
    if (c == '\n') {
      out += line + '\n';
      line.clear();
      column = 0;
    } else if (c == '\r') {
      column = 0;
    } else if (c == '\b') {
      if (column > 0) --column;
    } else {
      if (column < line.size())
        line[column] = c;
      else
        line += c;
      ++column;
    }
  }
  return out + line;
}

// What a long run said beyond a box's room: its beginning and its end, the middle left out at
// line ends, so that the box still tells how the run ended.
void KeepBeginningAndEnd(std::string& said, std::size_t& kept, std::size_t room) {
  if (said.size() <= room) return;
  if (kept == 0) {
    const std::size_t lineEnd = said.rfind('\n', room / 2);
    kept = lineEnd == std::string::npos ? room / 2 : lineEnd + 1;
    said.insert(kept, "...\n");
    kept += 4;
  }
  const std::size_t endFrom = said.size() - room / 2;
  const std::size_t lineEnd = said.find('\n', endFrom);
  const std::size_t start = lineEnd == std::string::npos ? endFrom : lineEnd + 1;
  if (start > kept) said.erase(kept, start - kept);
}

}  // namespace

void JobControl::OpenInEditor(const std::string& name) {
  if (!FileExistsByOpen(name)) {
    Fail(Text(MessageId::kFileNotFound, {name}));
    return;
  }
  // An editor that already shows the file is raised and told where to go; no second one.
  EditorState.JumpParagraph = EditorJumpParagraph;
  EditorState.JumpPage = EditorJumpPage;
  if (FindEditorWindow(editor_, name, kEditorShowAndJump)) return;
  std::vector<std::string> command = EditorCommand();
  if (command.empty()) {
    Fail(ShellMessage(Language(), ShellText::kNoEditor));
    return;
  }
  if (!CommandProgramExists(command)) {
    Fail(ShellMessage(Language(), ShellText::kEditorNotFound, {command.front()}));
    return;
  }
  const std::string editor = command.front();
  std::vector<std::string> args(command.begin() + 1, command.end());
  // The name as the disk has it: ours is in Windows characters, which no editor finds.
  args.push_back(platform::resolve_path(name));
  const std::string upper = MakeUpperCase(editor);
  if (EditorJumpParagraph > 0 && Contains(upper, "DUNMOOR"))
    args.push_back("/PAR:" + std::to_string(EditorJumpParagraph));
  else if (EditorJumpPage > 0 && Contains(upper, "DUNMOOR"))
    args.push_back("/PAGE:" + std::to_string(EditorJumpPage));
  // An argument list, no shell: blanks in the name stay inside the one argument.
  const platform::SpawnResult started = platform::start_program(editor, args);
  if (!started.ok())
    Fail(ShellMessage(Language(), ShellText::kEditorNotAvailable, {started.error}));
}

const std::vector<std::string>& JobControl::UserEditor() {
  if (!userEditor_) userEditor_ = platform::user_text_editor();
  return *userEditor_;
}

std::vector<std::string> JobControl::EditorCommand() {
  const std::string setting = store_.Settings.EditorFileName.Str();
  return setting.empty() ? UserEditor() : EditorCommandWords(setting);
}

std::string CompilerSettingsName(const std::string& document, std::uint8_t language) {
  // By the reading Tavrel starts the document with: WordStar's, whose eighth bit Skeldon
  // clears too, or plain text in code page 850 or Windows characters; Skeldon has no switch
  // for its language, which its settings file names, so each language has its own.
  struct Names {
    InputReading Mode;
    const char* English;
    const char* German;
  };
  static constexpr Names kSettingsByInputMode[] = {
      {InputReading::kWordStar, "tavrel.ini", "tavrel-g.ini"},
      {InputReading::kIbm, "tavrel-cp850.ini", "tavrel-cp850-g.ini"},
      {InputReading::kWindows, "tavrel-windows.ini", "tavrel-windows-g.ini"}};
  const platform::ReadResult read = platform::read_file(document);
  const std::string_view start(reinterpret_cast<const char*>(read.bytes.data()),
                               read.ok() ? read.bytes.size() : 0);
  const InputReading mode = DocumentInputMode(document, start);
  const Names* names = &kSettingsByInputMode[0];
  for (const Names& row : kSettingsByInputMode)
    if (row.Mode == mode) names = &row;
  return language == kLanguageGerman ? names->German : names->English;
}

void JobControl::StartCompiler(bool html) {
  if (currentDocument_.empty()) return;
  const std::string compiler = store_.Settings.CompilerFileName.Str();
  if (compiler.empty() || !FileExistsByOpen(compiler)) {
    Fail(ShellMessage(Language(), ShellText::kCompilerNotFound));
    return;
  }
  // Each parameter is its own argument, so blanks in the folders do not split them; the names
  // as the disk has them (ours are in Windows characters), which Skeldon also names back.
  std::vector<std::string> args{platform::resolve_path(JoinPath(
      ExtractDirectoryPart(compiler), CompilerSettingsName(currentDocument_, Language())))};
  if (html) args.push_back("/html");
  args.insert(args.end(), {"/q", "/hold", platform::resolve_path(currentDocument_)});
  // In the desktop's terminal the user watches the run and ends it with a key (/hold); without
  // one, its messages are shown when it ends. Either way a failure is said.
  std::vector<std::string> command{platform::resolve_path(compiler)};
  command.insert(command.end(), args.begin(), args.end());
  // Its end and messages come back from the terminal too, for the box of a failed run.
  CompilerRun run;
  const std::vector<std::string> inTerminal = TerminalRunCommand(command, run.Terminal);
  run.ShowMessages = inTerminal.empty();
  if (!inTerminal.empty()) command = inTerminal;
  platform::SpawnOptions options;
  options.capture = true;  // nothing to read: /hold does not wait for a key
  options.working_directory = ExtractDirectoryPart(currentDocument_);  // the output beside it
  // Its messages for the box in UTF-8 whatever the locale, names from the disk as they are.
  if (inTerminal.empty()) options.environment = {"CORVINA_CONSOLE=utf8"};
  const platform::SpawnResult started =
      platform::start_program(command.front(), {command.begin() + 1, command.end()}, options, true);
  if (!started.ok()) {
    RemoveTerminalRun(run.Terminal);
    Fail(started.error);
    return;
  }
  run.Pid = started.pid;
  run.Output = started.output;
  run.Errors = started.errors;
  compilerRuns_.push_back(std::move(run));
  StartWatch();
}

void JobControl::ShowHelpTopic(int number) {
  FollowLanguage(help_, Language());  // the settings may have changed it since the start
  std::ostringstream printed;         // the console outlet writes the line itself
  HelpOpening opening;
  const std::string line = tavrel::ShowHelpTopic(help_, number, printed, &opening);
  if (opening.Failed) {
    Fail(ShellMessage(Language(), ShellText::kHelpPageNotOpened, {opening.Page}));
    return;
  }
  if (!line.empty()) Say(line);
  if (opening.Opener == 0) return;
  // The opener ends with an error when nothing on this desktop shows HTML; one that goes on
  // running has handed the page to a browser that keeps it waiting.
  helpOpeners_.push_back(
      {opening.Opener, opening.Page, std::chrono::steady_clock::now() + kHelpOpenerWatch});
  StartWatch();
}

void JobControl::StartWatch() {
  if (watch_) return;  // the running watch takes the new program too
  watch_ = std::make_shared<JobControl*>(this);
  outlets_.Main->Every(std::chrono::milliseconds(100), [watch = watch_] {
    if (*watch == nullptr) return false;
    const bool helpWatched = (*watch)->WatchHelpOpeners();
    const bool compilerWatched = (*watch)->WatchCompilerRuns();
    if (!helpWatched && !compilerWatched) (*watch)->watch_.reset();
    return helpWatched || compilerWatched;
  });
}

bool JobControl::WatchCompilerRuns() {
  std::vector<std::pair<std::string, bool>> boxes;  // text, failed
  std::erase_if(compilerRuns_, [&](CompilerRun& run) {
    // Read as it goes, so that a full pipe never stops it.
    for (int* fd : {&run.Output, &run.Errors}) {
      platform::read_available_output(*fd, run.Messages);
      KeepBeginningAndEnd(run.Messages, run.Kept, kCompilerMessagesShown);
    }
    int status = 0;
    if (run.Pid != 0 && platform::program_ended(run.Pid, &status)) {
      run.Pid = 0;
      // What it wrote before its end is all there now; a child it left may keep the ends open.
      for (int* fd : {&run.Output, &run.Errors}) {
        platform::read_available_output(*fd, run.Messages);
        KeepBeginningAndEnd(run.Messages, run.Kept, kCompilerMessagesShown);
        platform::close_program_output(*fd);
      }
    }
    if (!run.Terminal.Folder.empty()) {
      // The emulator's end, code and output are its own; the run's come from the terminal.
      std::string said;
      const TerminalRunState state = PollTerminalRun(run.Terminal, run.Pid == 0, &status, &said);
      if (state == TerminalRunState::kRunning) return false;
      // An emulator that keeps its screen open after the run is no longer watched.
      if (run.Pid != 0) {
        for (int* fd : {&run.Output, &run.Errors}) platform::close_program_output(*fd);
        platform::release_program(run.Pid);
        run.Pid = 0;
      }
      if (state == TerminalRunState::kLost) return true;
      run.Messages = std::move(said);
      run.Kept = 0;
      KeepBeginningAndEnd(run.Messages, run.Kept, kCompilerMessagesShown);
    } else if (run.Pid != 0) {
      return false;
    }
    const std::string said = TerminalText(run.Messages);
    if (status != 0)
      boxes.emplace_back(
          ShellMessage(Language(), ShellText::kCompilerFailed, {std::to_string(status), said}),
          true);
    else if (run.ShowMessages)
      boxes.emplace_back(ShellMessage(Language(), ShellText::kCompilerEnded, {said}), false);
    return true;
  });
  // Shown once the list is settled: a box's own event loop may run the watch again.
  for (const auto& [text, failed] : boxes) failed ? Fail(text) : Inform(text);
  return !compilerRuns_.empty();
}

bool JobControl::WatchHelpOpeners() {
  std::vector<std::string> unopened;
  const auto now = std::chrono::steady_clock::now();
  std::erase_if(helpOpeners_, [&](const HelpOpener& opener) {
    int status = 0;
    if (platform::program_ended(opener.Pid, &status)) {
      if (status != 0) unopened.push_back(opener.Page);
      return true;
    }
    if (now < opener.WatchedUntil) return false;
    platform::release_program(opener.Pid);
    return true;
  });
  const bool watching = !helpOpeners_.empty();
  for (const std::string& page : unopened)
    Fail(ShellMessage(Language(), ShellText::kHelpPageNotOpened, {page}));
  return watching;
}

}  // namespace tavrel
