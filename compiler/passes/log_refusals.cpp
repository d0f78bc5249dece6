#include "compiler/passes/log_refusals.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "compiler/foundation/file_names.h"
#include "compiler/passes/compiler_run.h"
#include "compiler/writers/target_writer.h"
#include "platform/files.h"

namespace skeldon {

namespace {

// The folder a path names, absolute and with its links resolved as far as the disk has them;
// empty when the system cannot tell.
std::filesystem::path FolderPlace(std::string_view folder) {
  std::error_code e;
  const std::filesystem::path absolute =
      std::filesystem::absolute(platform::native_path(folder.empty() ? "." : folder), e);
  if (e) return {};
  std::filesystem::path place = std::filesystem::weakly_canonical(absolute, e);
  return e ? std::filesystem::path() : place;
}

bool StartsWithNoCase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() &&
         platform::same_file_name(text.substr(0, start.size()), start);
}

bool EndsWithNoCase(std::string_view text, std::string_view end) {
  return text.size() >= end.size() &&
         platform::same_file_name(text.substr(text.size() - end.size()), end);
}

// The name after the last separator.
std::string_view BareName(std::string_view path) {
  const std::size_t separator = path.rfind('/');
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::string_view FolderOf(std::string_view path) {
  const std::size_t separator = path.rfind('/');
  return separator == std::string_view::npos ? std::string_view() : path.substr(0, separator);
}

// Refuses a log that lies in folder (as the run names it) and whose name `written` takes for one
// the run writes there. Names are compared as the run's own names are made: without case.
template <typename Written>
void RefuseLogsIn(CompilerRun& run, std::string_view folder, Written written) {
  const std::filesystem::path place = FolderPlace(folder);
  if (place.empty()) return;
  const ReporterState& st = run.ReporterState;
  for (const std::string* log : {&st.MessageFileName, &st.ErrorFileName}) {
    if (log->empty()) continue;
    const std::string path = platform::native_path(*log);
    if (FolderPlace(FolderOf(path)) == place && written(BareName(path)))
      run.Reporter.RefuseLogOver(*log, TLogClash::Written);
  }
}

// The pages of a run that writes a folder of them ("book\pg*.html"): a log in that folder whose
// name fits the pattern is a page the run may write, whatever topic is to have that name; so are
// the help project's files there, and the summary page beside the folder.
void RefuseLogsAmongPages(CompilerRun& run, std::string_view pattern) {
  const std::string_view bare = BareName(pattern);
  const std::size_t star = bare.find('*');
  const std::string_view prefix = bare.substr(0, star), suffix = bare.substr(star + 1);
  std::vector<std::string> projectFiles;
  if (!run.FileNames.HelpContentsExtension.empty())
    projectFiles = {std::string(BareName(ContentsFileName(run))),
                    std::string(BareName(IndexFileName(run))),
                    SetFileExtension(std::string(BareName(run.Switches.SourceFileName)), "HHP")};
  RefuseLogsIn(run, FolderOf(pattern), [&](std::string_view name) {
    bool page = name.size() >= prefix.size() + suffix.size() && StartsWithNoCase(name, prefix) &&
                EndsWithNoCase(name, suffix);
    for (const std::string& file : projectFiles)
      page = page || platform::same_file_name(name, file);
    return page;
  });
  const std::string& folder = run.Switches.OutputDirectory;
  const std::string summary = std::string(BareName(folder)) + run.FileNames.PageExtension;
  RefuseLogsIn(run, FolderOf(folder),
               [&](std::string_view name) { return platform::same_file_name(name, summary); });
}

// Every file a picture the text names may be: as written and with the picture directory, with
// the extension each target gives a name without one, in every graphics directory the run copies
// from, and the copy the run makes in its output.
void RefuseLogsOverPictures(CompilerRun& run) {
  std::vector<std::string> extensions;
  for (const TTargetRow* row : run.Targets) {
    const std::string extension = row->Traits->DefaultPictureExtension;
    bool known = false;
    for (const std::string& e : extensions) known = known || platform::same_file_name(e, extension);
    if (!known) extensions.push_back(extension);
  }
  const TTargetWriter& target = Target(run);
  for (const std::string& noted : run.LinkPass.PictureNames) {
    std::vector<std::string> names;
    if (BareName(noted).find('.') != std::string_view::npos)
      names.push_back(noted);
    else
      for (const std::string& extension : extensions) names.push_back(noted + extension);
    for (const std::string& name : names) {
      run.Reporter.RefuseLogOver(name, TLogClash::Picture);
      const std::string bare(BareName(name));
      for (const std::string& dir : run.Graphics.GraphicDirectoryList)
        run.Reporter.RefuseLogOver(dir + "/" + bare, TLogClash::Picture);
      run.Reporter.RefuseLogOver(target.PictureCopyName(run, bare), TLogClash::Picture);
    }
  }
}

}  // namespace

void RefuseLogsOverRunFiles(CompilerRun& run) {
  const ReporterState& st = run.ReporterState;
  if (st.MessageFileName.empty() && st.ErrorFileName.empty()) return;
  // The batch is written after the run has ended and its logs are in place.
  if (run.Project.CompileAfterRun && RowOf(run).HelpCompiler.Exists())
    run.Reporter.RefuseLogOver(kSecondCompilerBatch, TLogClash::Written);
  const std::string output = Target(run).OutputFilesText(run);
  if (BareName(output).find('*') != std::string_view::npos)
    RefuseLogsAmongPages(run, output);
  else if (!output.empty())
    run.Reporter.RefuseLogOver(output, TLogClash::Written);
  RefuseLogsOverPictures(run);
  // Read by the output pass, and refused here with the files read before it.
  for (const std::string& included : run.LinkPass.IncludedFiles)
    run.Reporter.RefuseLogOver(included);
}

}  // namespace skeldon
