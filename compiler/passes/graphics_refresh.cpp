#include "compiler/passes/graphics_refresh.h"

#include <algorithm>
#include <vector>

#include "compiler/document/pass_services.h"
#include "compiler/foundation/file_names.h"
#include "compiler/passes/compiler_run.h"
#include "compiler/writers/target_writer.h"
#include "platform/files.h"

namespace skeldon {

namespace {

std::uint32_t DosTime(const std::string& path) {
  const auto t = platform::get_file_time(path);
  return t ? platform::pack_dos_date_time(*t).combined() : 0;
}

std::int32_t SizeOf(const std::string& path) {
  const auto size = platform::file_size(path);
  if (!size) return -1;
  return *size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::int32_t>(*size);
}

// Where a picture may stand, in the order it is looked for: a name with a folder part as given
// (an absolute one as it is, else in each directory of the graphic path), then the bare name in
// each directory.
std::vector<std::string> PictureSources(const std::vector<std::string>& dirs,
                                        const std::string& given, const std::string& bare) {
  std::vector<std::string> sources;
  if (!given.empty()) {
    // "x:pics/a.gif" is a folder named "x:pics" beside the document: a colon is no drive here.
    if (platform::is_path_separator(given[0]))
      sources.push_back(given);
    else
      for (const std::string& dir : dirs) sources.push_back(dir + "/" + given);
  }
  for (const std::string& dir : dirs) sources.push_back(dir + "/" + bare);
  return sources;
}

// The site's name of a picture: the name as the ini's file-name rule makes it, unless another
// picture (another file on disk) has it already: then the first free name with
// "-2", "-3", ... before the extension, so that no copy replaces another.
std::string SitePictureName(CompilerRun& run, const std::string& given, const std::string& source) {
  const auto takenByAnother = [&](const std::string& site) {
    for (const TGraphicFileInfo& g : run.Pictures.GraphicFiles)
      if (g.Name == site)
        return g.Source.empty() || source.empty() ? g.Source != source
                                                  : !platform::same_file_on_disk(g.Source, source);
    return false;
  };
  std::string site = NormalizeFileName(run, given);
  const std::size_t dot = given.rfind('.');
  const std::string stem = given.substr(0, dot), extension = given.substr(stem.size());
  for (int n = 2; takenByAnother(site); ++n)
    site = NormalizeFileName(run, stem + "-" + std::to_string(n) + extension);
  return site;
}

}  // namespace

void RefreshGraphicsFileName(CompilerRun& run, std::string& name) {
  // "https://" names a web picture as much as "http://" does.
  if (name.rfind("ftp://", 0) == 0 || name.rfind("http://", 0) == 0 ||
      name.rfind("https://", 0) == 0) {
    RecordExternalReference(run, name);
    return;
  }
  TPictureFacts& sp = run.Pictures;
  const TTargetWriter& target = Target(run);
  if (!run.Graphics.SearchGraphicFiles || sp.BitmapDirectoryUsed) {
    // The picture the pages show, where the output puts it: no log replaces it.
    run.Reporter.RefuseLogOver(target.PictureCopyName(run, platform::windows_path(name)),
                               TLogClash::Picture);
    return;
  }
  // The document names the picture as Windows does ("bilder\Karte.gif"), and "../x.gif"
  // becomes "x.gif" inside the output directory.
  name = platform::windows_path(name);
  const std::size_t slash = name.rfind('/');
  // The name as the document gives it, folder and all: the picture is looked up there first,
  // where the formatter prints it from ("bilder/Karte.gif" beside the document).
  const std::string withFolder = slash == std::string::npos ? std::string() : name;
  if (slash != std::string::npos) name.erase(0, slash + 1);
  if (name.empty() || name == "." || name == "..") return;
  // The picture as written: "Photo.gif" and "photo.gif" beside it are two pictures.
  const std::string given = withFolder.empty() ? name : withFolder;
  for (const TGraphicFileInfo& g : sp.GraphicFiles)
    if (g.Given == given) {
      name = g.Name;
      return;
    }
  const std::vector<std::string> sources =
      PictureSources(run.Graphics.GraphicDirectoryList, withFolder, name);
  std::string source;
  for (const std::string& place : sources)
    if (platform::file_exists(place)) {
      source = platform::resolve_path(place);
      break;
    }
  name = SitePictureName(run, name, source);
  for (const TGraphicFileInfo& g : sp.GraphicFiles)
    if (g.Name == name) return;  // the same picture named in another case
  if (sp.UsedGraphicFileCount < 0xFFFF) ++sp.UsedGraphicFileCount;
  // The name as messages show it, and the file on disk: in a site the copy stands under exactly
  // the page's name, and a copy under another case of it (which the folder's lookup would take)
  // is not the one the page names.
  const std::string shown = target.PictureCopyName(run, name);
  const std::string destination = Traits(run).PictureCopyNameExact
                                      ? platform::exact_disk_name(platform::output_path(shown))
                                      : shown;
  // The copy and the picture it is made from are the project's, copied this run or not.
  run.Reporter.RefuseLogOver(destination, TLogClash::Picture);
  TGraphicFileInfo info;
  info.Name = name;
  info.Given = given;
  info.Source = source;
  info.Found = platform::file_exists(destination);
  std::int32_t size = info.Found ? SizeOf(destination) : -1;
  if (info.Found) {
    for (const std::string& source : sources) {
      if (!platform::file_exists(source)) continue;
      run.Reporter.RefuseLogOver(source, TLogClash::Picture);
      // A copy left empty (as a crash of the system can leave one that was never flushed to
      // disk) is out of date whatever its time says.
      if (DosTime(source) > DosTime(destination) || (size == 0 && SizeOf(source) > 0)) {
        info.Found = false;
        WriteMessage(run, {MessageId::UpdatingGraphicsFile, name}, false);
      }
      break;
    }
  }
  if (!info.Found) {
    for (const std::string& source : sources) {
      // Once a run: the folder stays for the copies after the first.
      if (!sp.PictureDirectoryMade) target.MakePictureDirectory(run);
      sp.PictureDirectoryMade = true;
      // The copy replaces the picture only once it is complete: a read error keeps the old one.
      // Like the pages it is made again when missing or out of date, so it is not flushed to
      // disk: a flush waits for everything the file system still has to write. A directory
      // that cannot give the picture is passed over.
      run.Reporter.RefuseLogOver(source, TLogClash::Picture);
      const platform::CopyResult copy =
          platform::copy_file_keeping_time(source, destination, {.flush = false});
      if (copy.kind == platform::CopyResult::absent) continue;
      if (copy.kind == platform::CopyResult::unreadable) {
        WriteMessage(run, {MessageId::GraphicsFileUnreadable, name, copy.reason}, true);
        continue;
      }
      if (copy.kind == platform::CopyResult::unwritable) {
        WriteMessage(run, {TargetFullOr(copy.written, MessageId::GraphicsFileNotCreated), shown},
                     true);
        run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::OutputFileFailed));
      }
      info.Found = true;
      info.Source = source;
      // A picture that is its own copy (the directory is the output folder) is measured.
      size = copy.ok() ? static_cast<std::int32_t>(std::min<std::uint64_t>(copy.size, 0x7FFFFFFF))
                       : SizeOf(destination);
      break;
    }
    // A picture no directory gave is still there when an older copy was in place.
    if (!info.Found && platform::file_exists(destination)) {
      info.Found = true;
      size = SizeOf(destination);
    }
  }
  info.Size = info.Found ? size : -1;
  sp.GraphicFiles.push_back(info);
  if (!info.Found) sp.GraphicsMissing = true;
}

void InstallGraphicsRefresh(CompilerRun& run) {
  // Installed on a CompilerRun, which the writers hand back as its document part.
  run.Passes.RefreshGraphicsFile = [](DocumentRun& r, std::string_view name) {
    std::string n(name);
    RefreshGraphicsFileName(static_cast<CompilerRun&>(r), n);
  };
}

void ReportMissingGraphics(CompilerRun& run) {
  TPictureFacts& st = run.Pictures;
  st.GraphicsMissing = false;
  if (!run.Graphics.SearchGraphicFiles) return;
  for (const TGraphicFileInfo& g : st.GraphicFiles) {
    if (g.Found) continue;
    if (!st.GraphicsMissing) WriteMessage(run, MessageId::Warning, true);
    st.GraphicsMissing = true;
    WriteMessage(run, {MessageId::GraphicsFileMissing, g.Name}, true);
  }
}

}  // namespace skeldon
