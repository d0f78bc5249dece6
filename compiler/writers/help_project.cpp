#include "compiler/writers/help_project.h"

#include "compiler/foundation/file_names.h"
#include "compiler/writers/output_files.h"
#include "compiler/writers/rtf_target.h"
#include "compiler/writers/writer_run.h"

namespace skeldon {

namespace {

constexpr const char* kCrLf = "\r\n";

void Line(std::string& f, const std::string& text) {
  f += text;
  f += kCrLf;
}

// The file part of a name; project entries are relative to the project file's own folder.
std::string BareName(std::string_view name) {
  // A colon is part of a name here ("x:g.txt").
  const std::size_t slash = name.rfind('/');
  return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

}  // namespace

// The source's own name, letter case kept ("Man.txt" and "man.txt" make two help files), with
// the extension in the output casing.
void SetChmFileName(WriterRun& run) {
  const std::string bare = BareName(SetFileExtension(run.Switches.SourceFileName, "CHM"));
  run.Passes.ChmFileName = bare.substr(0, bare.size() - 4) + NormalizeFileName(run, ".CHM");
}

std::string HhpBareFileName(WriterRun& run) {
  return NormalizeFileName(run, BareName(SetFileExtension(run.Switches.SourceFileName, "HHP")));
}

std::string WriteHhpFile(WriterRun& run) {
  const std::string& pre = run.Switches.PageNamePrefix;
  // Whole names: a cut path would create the project somewhere else.
  const std::string name = run.Switches.OutputDirectory + "/" + HhpBareFileName(run);
  std::string f;
  Line(f, "; HHP file created by Skeldon 4.22");
  Line(f, "");
  Line(f, "[OPTIONS]");
  Line(f, "Compiled file=..\\" + run.Passes.ChmFileName);
  Line(f, "Contents file=" + NormalizeFileName(run, pre + BareName(ContentsFileName(run))));
  Line(f, "Display compile progress=No");
  Line(f, "Full-text search=Yes");
  // A run without index entries writes no index file, and a help compiler stops on a named one
  // it cannot find.
  if (run.IndexStore.IndexPageWanted)
    Line(f, "Index file=" + NormalizeFileName(run, pre + BareName(IndexFileName(run))));
  f += "title=";
  WriteCodePageText(run, f, run.Document.DocumentTitle, false);
  f += kCrLf;
  Line(f, "");
  Line(f, "[FILES]");
  for (const std::string& name : run.OutputFiles.CreatedFiles) Line(f, name);
  Line(f, "");
  StoreOutputFile(run, name, f);
  return name;
}

std::string WriteHpjFile(WriterRun& run) {
  const TTarget t = run.Ini.Target;
  const std::string& title = run.Document.DocumentTitle;
  const std::string name = SetFileExtension(run.Switches.SourceFileName, "HPJ");
  std::string f;
  Line(f, "; HPJ file created by Skeldon 4.22");
  Line(f, "");
  Line(f, "[OPTIONS]");
  if (!title.empty()) {
    f += "TITLE=";
    if (t.Is(kWinHelp4Row)) {
      WriteCodePageText(run, f, title, false);
    } else if (run.Ini.SourceIsIso) {
      // WinHelp 3 reads the DOS code page; a character without a DOS form stays as it is.
      for (unsigned char c : title) {
        const std::uint8_t oem = run.CharConversion.Tables.AnsiToOem[c];
        f.push_back(static_cast<char>(oem != 0 || c == 0 ? oem : c));
      }
    } else {
      f += title;
    }
    f += kCrLf;
    if (!t.Is(kWinHelp4Row) && title.size() > 50)
      WriteMessage(run, MessageId::WinHelpTitleTooLong, true);
  }
  Line(f, t.Is(kWinHelp4Row) ? "COMPRESS=high" : "COMPRESS=off");
  Line(f, "");
  if (run.Ini.CreateContents && run.Switches.ContentsDepth > 0 && run.Ini.ContentsInternal &&
      !run.Ini.ContentsCntFile)
    Line(f, "CONTENTS=INDEX");
  if (t.Is(kWinHelp4Row)) {
    Line(f, "");
    Line(f, "[WINDOWS]");
    Line(f, "main=\"\",(350,,600,800),20736,(r14876671),(r12632256)");
    if (run.IndexStore.FrameGroupsUsed)
      Line(f, "navi=\"\",(0,,350,550),20736,(r14876671),(r12632256)");
  }
  Line(f, "");
  Line(f, "[CONFIG]");
  if (RtfState(run).BrowseButtonsWanted) Line(f, "BrowseButtons()");
  if (t.Is(kWinHelp4Row))
    Line(f, std::string("CreateButton(\"BTN_HISTORY\", \"") +
                GermanOrEnglishText(run.Language, MessageId::HistoryButton) + "\", \"History()\")");
  Line(f, "");
  Line(f, "[FILES]");
  Line(f, BareName(SetFileExtension(run.Switches.SourceFileName, "RTF")));
  if (run.HelpTables.PanelIdFileOpen) {
    Line(f, "");
    Line(f, "[MAP]");
    Line(f, "#include <" + run.HelpTables.PanelIdFileName + ">");
  }
  StoreOutputFile(run, name, f);
  return name;
}

}  // namespace skeldon
