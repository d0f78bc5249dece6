#include "compiler/program/main_program.h"

#include <exception>
#include <new>

#include "compiler/foundation/ini_file.h"
#include "compiler/passes/compile_hypertext.h"
#include "compiler/passes/compiler_run.h"
#include "compiler/publish/help_compiler_launcher.h"
#include "compiler/publish/html_compare.h"
#include "compiler/reverse/ipf_to_source.h"
#include "compiler/reverse/rtf_reverse_run.h"
#include "compiler/writers/help_tables.h"
#include "platform/files.h"

namespace skeldon {

namespace {

std::string WithoutTrailingSlash(std::string directory) {
  if (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  return directory;
}

}  // namespace

CompareDirectories ChooseCompareDirectories(const CompilerRun& run) {
  const TSwitches& sw = run.Switches;
  const std::vector<std::string>& words = sw.ProgramParameters;
  // With a project file, it is taken to be word 1 and the switch word 2.
  const std::size_t k = sw.ProjectFileName.empty() ? 0 : 1;
  const auto word = [&](std::size_t number) { return words.at(number - 1); };
  CompareDirectories dirs;
  if (words.size() <= k + 1 && !sw.PrepareUploadMode) return dirs;
  dirs.Run = true;
  // The first directory is the new state (the output directory), the second the state last
  // uploaded, so that pages the compile dropped are deleted from the server, not new ones.
  dirs.New = WithoutTrailingSlash(sw.PrepareUploadMode ? sw.OutputDirectory : word(k + 2));
  dirs.Old = !sw.PrepareUploadMode && words.size() > k + 2 ? WithoutTrailingSlash(word(k + 3))
                                                           : dirs.New + "_uploaded";
  return dirs;
}

void RunCompareOrUpload(CompilerRun& run) {
  const TSwitches& sw = run.Switches;
  const CompareDirectories dirs = ChooseCompareDirectories(run);
  if (!dirs.Run) run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::Success));
  if (sw.PrepareUploadMode && dirs.New.empty()) {
    // Without a source there is no output directory: "" and "_uploaded" are no directories.
    WriteMessage(run, MessageId::PrepareUploadWithoutSource, true);
    run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::RunFailed));
  }
  const ProjectFileState& pf = run.Project;
  // An upload batch needs the server data, with or without a project file.
  if ((!sw.ProjectFileName.empty() || sw.PrepareUploadMode) &&
      (pf.FtpServerName.empty() || pf.FtpUserName.empty() || pf.FtpPassword.empty())) {
    // Console only, in English.
    for (const char* line :
         {"Error: Server information in SKJ file missing. The following lines are required:",
          "ftp server name = ", "ftp user name = ", "ftp password = ", "ftp server dir = "}) {
      run.Reporter.WriteConsole(line);
      run.Reporter.WriteConsole("\n");
    }
    run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::UploadServerMissing));
  }
  // A comparison that was made is a completed run: "/prepareupload && runbatch ..." goes on.
  run.RunSuccess = true;
  run.RunCompleted = CompareHtmlDirectories(run, dirs.Old, dirs.New, sw.PrepareUploadMode);
  // The lists are the comparison's result: lists that did not reach their file (a full disk
  // behind a redirection) are no result, said where it can still be read.
  if (run.Reporter.SayLostOutput()) {
    run.RunCompleted = false;
    run.Reporter.Terminate(ExitCode::RunFailed);
  }
  run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::Success));
}

int CompilerMain(const std::vector<std::string>& argvWords, CompilerRun& run) {
  run.Switches.ProgramPath = argvWords.empty() ? std::string() : argvWords.front();
  run.Switches.ProgramParameters.assign(argvWords.empty() ? argvWords.end() : argvWords.begin() + 1,
                                        argvWords.end());
  // The unit initialisations in their order: the main unit first, then the source reader
  // unit; the reverse, publishing, contents and output units have nothing to set up.
  InitMainUnit(run);
  InitSourceUnit(run);
  // The reporter is a member of the run and exists from here on.
  ResetSwitches(run.Switches);
  ReadCommandLine(run);
  ReadProjectFile(run);
  run.Reporter.OpenPendingLogFiles();
  if (run.Switches.CompareMode || run.Switches.PrepareUploadMode) {
    // The ini file is read only for a compile; its language holds for these texts too.
    FollowIniLanguage(run);
    RunCompareOrUpload(run);
  }
  ReadIniFile(run, true);
  if (run.Switches.IpfReverseInput) {
    ConvertIpfToSource(run);
    run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::Success));
  }
  if (run.Switches.RtfReverseInput) {
    // Only a conversion that ran to its end counts as completed.
    if (!RunRtfReverseConversion(run)) run.Reporter.Terminate(ExitCode::RunFailed);
    run.RunCompleted = true;
    run.Reporter.Terminate(ExitCode::Success);
  }
  CompileHypertext(run);
  return StartSecondCompiler(run);
}

namespace {

int RunCompilerMain(const std::vector<std::string>& argvWords, CompilerRun& run) {
  try {
    return CompilerMain(argvWords, run);
  } catch (const TerminateRun& stop) {
    return stop.ExitCode;
  } catch (const std::bad_alloc&) {
    run.Reporter.WriteLine("Skeldon: out of memory", false);
    return ProcessExitCode(ExitCode::RunFailed);
  } catch (const std::exception& fault) {
    // A fault nothing else handles still ends with the exit code of a failed run.
    run.Reporter.WriteLine(std::string("Skeldon: internal error: ") + fault.what(), false);
    return ProcessExitCode(ExitCode::RunFailed);
  }
}

}  // namespace

int RunCompiler(const std::vector<std::string>& argvWords, CompilerRun& run) {
  int code = RunCompilerMain(argvWords, run);
  // The logs' last text is written out here at the latest: a log cut short fails the run. Logs
  // still waiting (a run that stopped at its command line) are opened here, and may be refused.
  try {
    run.Reporter.CloseLogFiles();
  } catch (const TerminateRun& stop) {
    code = stop.ExitCode;
  }
  return LogExitCode(run.ReporterState, code);
}

}  // namespace skeldon
