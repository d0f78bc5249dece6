/*
 * Gives the run its starting state and reads its switches. ResetSwitches sets every switch to its
 * starting value. InitMainUnit builds the lookup tables and fills the helper program command
 * lines. ReadCommandLine passes each program parameter to the word handler, then works out values
 * that depend on the final switches. The remaining functions supply the banner, graphics directory
 * entries, the program's folder, default compiler and viewer commands, and the end-of-run sound.
 */
#include "compiler/foundation/switches.h"

#include <filesystem>
#include <system_error>

#include "compiler/foundation/char_conversion.h"
#include "compiler/foundation/command_line.h"
#include "compiler/foundation/file_names.h"
#include "compiler/foundation/foundation_run.h"
#include "platform/files.h"
#include "platform/system.h"

namespace skeldon {

void ResetSwitches(TSwitches& s) {
  s.ProjectFileRead = false;
  s.IpfReverseInput = false;
  s.RtfReverseInput = false;
  s.IsTextOption = false;
  s.IsProgOption = false;
  s.UnderscoreButtons = false;
  s.SourceFiles.clear();
  s.SourceFileName.clear();
  s.SourceDirectory.clear();
  s.OutputDirectory.clear();
  s.OutputDirectoryName.clear();
  s.IniFileName.clear();
  s.ProjectFileName.clear();
  s.IpfFileName.clear();
  s.RtfFileName.clear();
  s.PrefixFromSource = false;
  // Unlike the other flags here, WordStar input and soft line ends start switched on.
  s.WordStarInput = true;
  s.SoftLineEnds = true;
  s.QuietSourceErrors = false;
  s.TestIfHere = false;
  s.DebugEcho = false;
  s.CountLines = false;
  s.DebugMainOnly = false;
  s.CompareMode = false;
  s.PrepareUploadMode = false;
  s.NoFrames = false;
  s.NoIdOption = false;
  s.NewIpfCompiler = false;
  s.FatFileNames = false;
  s.TargetRequests.clear();
  s.ColorCorrectionRequested = false;
  s.InternalContents = false;
  s.ConditionCount = 0;
  for (std::string& name : s.ConditionNames) name.clear();
  s.FontScale = 1.0;
  s.ContentsDepth = 6;
  s.TargetOverride = false;
  s.PageNamePrefix.clear();
  s.ShowDots = false;
  s.QuitAtEnd = false;
  s.HoldAtEnd = false;
}

void InitMainUnit(FoundationRun& run) {
  // Each line is emptied first because SetDefaultCommandLines below fills only empty lines, so
  // leftover text would otherwise keep its place.
  for (std::string& line : run.ProgramCommands.Lines) line.clear();
  run.Language = 0;
  run.MainUnit.PascalForm = false;
  BuildIbmLowerCaseTable(run.FileNames.LowerCaseTable);
  run.MainUnit.VowelTable.fill(false);
  // The table is indexed by byte value and only these six lower-case letters are marked, so an
  // upper-case vowel reads as false.
  for (char vowel : std::string_view("aeiouy")) {
    run.MainUnit.VowelTable[static_cast<std::uint8_t>(vowel)] = true;
  }
  BuildCodePageTables(run.CharConversion.Tables);
  SetDefaultCommandLines(run);
  run.Source.Loaded = false;
}

void ReadCommandLine(FoundationRun& run) {
  // A copy: a word may not change the list it comes from.
  const std::vector<std::string> parameters = run.Switches.ProgramParameters;
  for (const std::string& word : parameters) HandleCommandLineWord(run, word);
  TSwitches& s = run.Switches;
  // Runs after every word so the prefix comes from the output folder as finally set, whatever the
  // order of the words.
  if (s.PrefixFromSource) {
    s.PageNamePrefix = CutText(FileNamePart(s.OutputDirectory), kPageNamePrefixMax);
  }
  // Usage is shown only when nothing to read was named: no project file, no source file and
  // neither reverse input mode.
  if (s.ProjectFileName.empty() && s.SourceFiles.empty() && !s.IpfReverseInput &&
      !s.RtfReverseInput) {
    WriteBanner(run);
    run.Reporter.ShowUsage();
  }
}

std::string BannerText() {
  return "Skeldon 4.22 (Win95-ME/NT-XP) hypertext compiler of the Corvina suite, Linux build";
}

void WriteBanner(FoundationRun& run) { run.Reporter.WriteLine(BannerText(), false); }

void AddGraphicDirectory(TGraphicDirectories& dirs, std::string_view directory) {
  // The folder as ParseGraphicPath gives it, "/" its separator; a lone root stays as it is.
  if (directory.size() > 1 && directory.back() == '/') {
    // A trailing slash is dropped so "img/" and "img" give the same entry.
    directory.remove_suffix(1);
  }
  // Never cut: "[PROJECTDIR]" alone may stand for a folder of thousands of bytes.
  dirs.GraphicDirectoryList.emplace_back(directory);
}

std::string GetProgramDirectory(std::string_view programPath) {
  // Everything before the last slash: "/opt/sk/skeldon" gives "/opt/sk", while both a bare name
  // and "/skeldon" give an empty string.
  const std::size_t last = programPath.rfind('/');
  if (last == std::string_view::npos) return std::string();
  return std::string(programPath.substr(0, last));
}

std::string GetProgramDirectory(const FoundationRun& run) {
  const std::string& path = run.Switches.ProgramPath;
  // A program found on the PATH is started by its bare name, and the launcher in bin/ is a
  // link to the program in its folder: the folder is where the program file really is.
  if (path.find('/') == std::string::npos) return platform::program_directory();
  std::error_code error;
  // canonical resolves links to the real file; on failure the path as given is cut instead.
  const std::filesystem::path real = std::filesystem::canonical(platform::native_path(path), error);
  return error ? GetProgramDirectory(path) : GetProgramDirectory(real.string());
}

void SetDefaultCommandLines(TProgramCommands& commands, std::string_view windowsDirectory) {
  // GetWindowsDirectory fills a buffer of 50 bytes.
  const std::string windows = CutText(windowsDirectory, 49);
  struct TDefault {
    TProgramCommandIndex Index;
    std::string Text;
  };
  // Only these six slots get a default, so the WinHelp 3 and IPF compiler lines keep whatever they
  // already hold.
  const TDefault defaults[] = {
      {kWinHelp4Compiler, "HCW.EXE /c /e"},          {kHtmlHelpCompiler, "HHW.EXE"},
      {kWinHelp3Viewer, windows + "\\WINHLP32.EXE"}, {kWinHelp4Viewer, windows + "\\WINHLP32.EXE"},
      {kHtmlHelpViewer, windows + "\\HH.EXE"},       {kIpfViewer, "IVIEW.EXE"},
  };
  for (const TDefault& d : defaults) {
    std::string& line = commands.Lines.at(d.Index);
    // A line already set keeps its text; each default is cut to kProgramCommandMax.
    if (line.empty()) line = CutText(d.Text, kProgramCommandMax);
  }
}

void SetDefaultCommandLines(FoundationRun& run) {
  SetDefaultCommandLines(run.ProgramCommands, run.MainUnit.WindowsDirectory);
}

void PlayEndSound(FoundationRun& run, bool completed) {
  if (!run.Ini.BeepOn) return;
  // Built on the first call that passes the BeepOn check, and used whenever MainUnit holds no
  // Sound system.
  static platform::RealSystem realSystem;
  platform::System& system = run.MainUnit.Sound != nullptr ? *run.MainUnit.Sound : realSystem;
  const bool success = completed && run.RunSuccess;
  // Success needs both a completed run and RunSuccess; the NT family then plays four rising tones,
  // or one long low tone otherwise.
  if (run.MainUnit.WindowsNtFamily) {
    if (success) {
      system.beep(523, 90);
      system.beep(659, 60);
      system.beep(784, 60);
      system.beep(1047, 60);
    } else {
      system.beep(100, 500);
    }
  } else {
    system.message_beep(success ? 0 : 0x40);
  }
}

}  // namespace skeldon
