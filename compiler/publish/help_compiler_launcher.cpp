#include "compiler/publish/help_compiler_launcher.h"

#include <algorithm>

#include "compiler/passes/compiler_run.h"
#include "compiler/writers/target_writer.h"
#include "platform/batch_runner.h"
#include "platform/files.h"
#include "platform/shown_names.h"
#include "platform/text.h"

namespace skeldon {

namespace {

void Line(std::string& to, std::string_view text) {
  to += text;
  to += "\r\n";
}

// Whether the run asks for its help compiler: asked in the project file, and a run without a
// source error or a missing picture.
bool HelpCompilerWanted(const CompilerRun& run) {
  return run.RunSuccess && run.Project.CompileAfterRun && !run.Pictures.GraphicsMissing;
}

// The target's help compiler and the file it reads, when the target has one; the compiler's
// command line may still be empty.
struct TargetHelpCompiler {
  THelpCompiler Help;
  std::string Input;
  bool Exists() const { return Help.Exists(); }
};

TargetHelpCompiler HelpCompilerOf(const CompilerRun& run) {
  if (!run.Ini.Target.IsSet()) return {};
  // The target's row names its help compiler and its viewer, its writer the file it reads.
  return {RowOf(run).HelpCompiler, Target(run).HelpCompilerInput(run)};
}

// The help file the compiler makes from the run: the source's name with the extension the
// target's row names for the compiler's line.
std::string CompiledHelpFileName(const CompilerRun& run, const THelpCompiler& help) {
  const char* extension = help.Extension;
  if (help.ExtensionSwitch != nullptr) {
    const std::string_view line = run.ProgramCommands.Lines[help.Compiler];
    const std::string capitals = platform::ascii_upper(help.ExtensionSwitch);
    if (line.find(help.ExtensionSwitch) == std::string_view::npos &&
        line.find(capitals) == std::string_view::npos)
      extension = help.OtherExtension;
  }
  return SetFileExtension(run.Switches.SourceFileName, extension);
}

// The help project the run wrote, in the batch as a Windows-side text names it ("\\" between
// the output folder and the project); where a folder's own name holds a "\\", its disk name.
std::string ProjectInBatch(std::string_view project) {
  if (project.find('\\') != std::string_view::npos) return platform::windows_side_name(project);
  std::string name(project);
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

}  // namespace

std::optional<std::string> SecondCompilerBatch(CompilerRun& run,
                                               std::string_view currentDirectory) {
  const auto& lines = run.ProgramCommands.Lines;
  const TargetHelpCompiler compiler = HelpCompilerOf(run);
  const THelpCompiler& help = compiler.Help;
  if (!HelpCompilerWanted(run) || !compiler.Exists() || lines[help.Compiler].empty())
    return std::nullopt;
  std::string batch;
  Line(batch, "@echo off");
  // A drive change only where the directory has a drive: the "CD" line names the whole path.
  if (currentDirectory.size() >= 2 && currentDirectory[1] == ':' &&
      platform::is_ascii_letter(currentDirectory[0]))
    Line(batch, std::string(1, currentDirectory[0]) + ":");
  // The batch is a Windows-side text, where "\\" separates: a name the disk or the command line
  // gave goes there as windows_side_name makes it.
  Line(batch, "CD " + platform::quote_batch_path(platform::windows_side_name(currentDirectory)));
  if (!run.Project.ConsoleLines.empty()) Line(batch, "MODE 80," + run.Project.ConsoleLines);
  Line(batch, "START /W " + lines[help.Compiler] + " " +
                  platform::quote_batch_path(ProjectInBatch(compiler.Input)));
  if (run.Project.ViewAfterRun)
    Line(batch, "START /W " + lines[help.Viewer] + " " +
                    platform::quote_batch_path(
                        platform::windows_side_name(CompiledHelpFileName(run, help))));
  if (!run.Project.ViewAfterRun) Line(batch, "PAUSE");
  Line(batch, "EXIT");
  return batch;
}

int StartSecondCompiler(CompilerRun& run) {
  const std::string directory = platform::current_directory();
  const std::optional<std::string> batch = SecondCompilerBatch(run, directory);
  const std::string name(kSecondCompilerBatch);
  if (!batch) {
    // A help compiler asked for that does not run leaves no help file: the run says why and
    // fails. One whose command line is empty (IPF has no default) is as one that cannot be
    // found; a run with source errors or a missing picture does not start it.
    if (run.Project.CompileAfterRun && HelpCompilerOf(run).Exists()) {
      const Message why =
          !run.RunSuccess ? Message(MessageId::HelpCompilerNotStartedSourceErrors)
          : run.Pictures.GraphicsMissing
              ? Message(MessageId::HelpCompilerNotStartedGraphicsMissing)
              : Message{MessageId::BatchNotExecuted, platform::shown_disk_name(name)};
      WriteMessage(run, why, true);
      run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::RunFailed));
    }
    // The ordinary end of a run: returned, not thrown, as a throw costs a small run dearly.
    run.Reporter.FinishRun(true);
    return ProcessExitCode(CompletedOrFailed(run, ExitCode::Success));
  }
  // A log under the batch's name would be put in place before the batch runs, and run instead
  // (refused before the run wrote anything; here for a run that came another way).
  run.Reporter.RefuseLogOver(name, TLogClash::Written);
  WriteMessage(run, MessageId::StartingSecondCompiler, false);
  // Only the batch written now may run: when it cannot be written, nothing runs (an older
  // SKTEMP.BAT from another run is never started).
  platform::ReplaceOptions options;
  options.flush = false;
  const platform::FileError error =
      platform::replace_file_atomic(name, *batch, platform::no_drives(), options);
  if (error != platform::FileError::none) {
    WriteMessage(run, FileNotWrittenMessage(name, error), true);
    run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::OutputFileFailed));
  }
  run.Reporter.FinishRun(false);
  std::vector<std::string> toolErrors;
  const platform::ToolMap tools = platform::ToolMap::from_config(&toolErrors);
  for (const std::string& e : toolErrors) run.Reporter.WriteLine(e, false);
  platform::BatchConsole console;
  console.write = [&run](std::string_view text) { run.Reporter.WriteConsole(text); };
  console.pause = [&run] {
    run.Reporter.Console().WaitForKey();
    return true;
  };
  const platform::BatchResult result = platform::run_batch(name, tools, console);
  if (!result.error.empty()) run.Reporter.WriteLine(result.error, false);
  if (!result.ok())
    WriteMessage(run, {MessageId::BatchNotExecuted, platform::shown_disk_name(name)}, true);
  // The batch is written anew before each start (an older one never runs), so one left behind
  // is harmless.
  (void)platform::erase_file(name);
  run.Reporter.CloseLogFiles();
  // A help compiler that failed made no help file: the run did not do what was asked.
  return ProcessExitCode(result.ok() ? ExitCode::Success : ExitCode::RunFailed);
}

}  // namespace skeldon
