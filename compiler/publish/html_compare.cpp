#include "compiler/publish/html_compare.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compiler/passes/compiler_run.h"
#include "compiler/publish/upload_batch.h"
#include "compiler/writers/output_files.h"
#include "platform/files.h"
#include "platform/shown_names.h"
#include "platform/staged_files.h"
#include "platform/text.h"

namespace skeldon {

namespace {

// The files a directory search of "dir/*.*" takes: entries with one of the attributes
// read-only, hidden, system or archive (every regular file has archive here). The hidden files
// a compile writes its pages with are no pages. Each is reached by its name on the disk, byte
// for byte: the other side, the batch and the server see the same file.
std::vector<platform::DirEntry> Entries(std::string_view dir) {
  constexpr std::uint32_t kMask = platform::attr_read_only | platform::attr_hidden |
                                  platform::attr_system | platform::attr_archive;
  std::vector<platform::DirEntry> entries;
  for (platform::DirEntry& e : platform::find_files(std::string(dir) + "/*.*", kMask))
    if ((e.attributes & kMask) != 0 && (e.attributes & platform::attr_directory) == 0 &&
        !platform::StagedFiles::is_own_file(e.name, kPageJournalName) &&
        !platform::is_replace_temporary(e.disk_name))
      entries.push_back(std::move(e));
  return entries;
}

// The entry of that name on the disk; the search gives them in its byte order.
const platform::DirEntry* FindEntry(const std::vector<platform::DirEntry>& entries,
                                    std::string_view diskName) {
  const auto at = std::lower_bound(
      entries.begin(), entries.end(), diskName,
      [](const platform::DirEntry& e, std::string_view name) { return e.disk_name < name; });
  return at != entries.end() && at->disk_name == diskName ? &*at : nullptr;
}

// A compile killed while it moved its pages into place is finished first, and the folder is
// held as a compile holds it until the lists are made, so that they show one set whole; a
// compile at work there stops the compare. A folder that takes no journal takes no compile's
// pages either.
void HoldOutputFolder(CompilerRun& run, platform::StagedFiles& hold, std::string_view dir) {
  if (hold.hold(std::string(dir)) != platform::FileError::busy) return;
  WriteMessage(run, {MessageId::OutputFolderBusy, platform::shown_disk_name(dir)}, true);
  run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::RunFailed));
}

struct CompareLists {
  bool DeleteListed = false;
  bool UpdateListed = false;
};

void Say(CompilerRun& run, const Message& message, bool alsoToErrorFile = false) {
  WriteMessage(run, message, alsoToErrorFile);
}

}  // namespace

bool PagesDiffer(std::string_view oldPage, std::string_view newPage) {
  const std::size_t n = oldPage.size();
  if (newPage.size() != n) return true;
  bool different = false;
  std::size_t p = 0;
  while (p < n && !different) {
    if (oldPage[p] != newPage[p]) different = true;
    if (different && p > 20) {
      int k = -1;
      if (oldPage[p - 10] == '=')
        k = 0;
      else if (oldPage[p - 12] == '=')
        k = 2;
      else if (oldPage[p - 13] == '=')
        k = 3;
      if (k >= 0 && platform::ascii_upper(oldPage[p - 17 - k]) == 'C' &&
          oldPage[p - 8 - k] == 'S' && oldPage[p - 1 - k] == ' ') {
        different = false;
        p += 3 - k;
      }
    }
    ++p;
  }
  return different;
}

bool TestDirectoryWritable(std::string_view directory) {
  // Made in one step: g++ 12 warns falsely (-Wrestrict) on assigning "." to an empty string.
  const std::string dir = directory.empty() ? std::string(".") : std::string(directory);
  const std::string disk = platform::resolve_path(dir);
  std::string probe = disk + (disk.back() == '/' ? "" : "/") + ".skeldon-write-test-XXXXXX";
  // mkstemp makes a fresh name: no file of the user is ever replaced or deleted.
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

bool CompareHtmlDirectories(CompilerRun& run, std::string_view oldDir, std::string_view newDir,
                            bool upload) {
  // A folder that was never built has nothing to upload, and a batch for it would "lcd" into
  // nowhere.
  if (upload && !platform::directory_exists(std::string(newDir))) {
    WriteMessage(run, {MessageId::UploadOutputDirectoryMissing, platform::shown_disk_name(newDir)},
                 true);
    run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::RunFailed));
  }
  platform::StagedFiles hold(kPageJournalName);
  HoldOutputFolder(run, hold, newDir);
  TUploadBatch batch;
  if (upload) BeginUploadBatch(run, batch, newDir);
  const bool oldDirWritable = TestDirectoryWritable(oldDir);
  // A copy into the mirror that was killed leaves its temporary file: no page, and cleared.
  if (oldDirWritable) platform::remove_ended_temporaries(oldDir);
  if (upload) WriteServerScriptLines(run, batch, oldDirWritable);
  const std::string newBase = std::string(newDir) + "/";
  const std::vector<platform::DirEntry> oldEntries = Entries(oldDir);
  const std::vector<platform::DirEntry> newEntries = Entries(newDir);
  // The pages compared are the run's files: a log under a page's name would replace it.
  for (const std::vector<platform::DirEntry>* entries : {&oldEntries, &newEntries})
    for (const platform::DirEntry& e : *entries)
      run.Reporter.RefuseLogOver(platform::exact_disk_name(e.path));
  CompareLists lists;
  if (oldDirWritable) {
    Say(run, {MessageId::CompareOldDirectory, platform::shown_disk_name(oldDir)});
    Say(run, {MessageId::CompareNewDirectory, platform::shown_disk_name(newDir)});
    Say(run, MessageId::FilesToDeleteHead);
    if (oldEntries.empty()) {
      Say(run, {MessageId::NoFilesFoundInDirectory, platform::shown_disk_name(oldDir)}, true);
      lists.DeleteListed = true;
    } else {
      for (const platform::DirEntry& e : oldEntries) {
        if (FindEntry(newEntries, e.disk_name)) continue;
        if (upload && !WriteDeleteFileLines(run, batch, e.disk_name)) continue;
        run.Reporter.WriteLine(platform::shown_disk_name(e.disk_name), false);
        lists.DeleteListed = true;
      }
      if (!lists.DeleteListed) Say(run, MessageId::NoneListed);
    }
  }
  Say(run, MessageId::NewOrUpdatedFilesHead);
  if (newEntries.empty()) {
    Say(run, {MessageId::NoFilesFoundInDirectory, platform::shown_disk_name(newDir)}, true);
    lists.UpdateListed = true;
  } else {
    for (const platform::DirEntry& e : newEntries) {
      const platform::DirEntry* old = FindEntry(oldEntries, e.disk_name);
      bool listed = old == nullptr;
      if (!listed) {
        const platform::ReadResult newPage = platform::read_file(platform::exact_disk_name(e.path));
        if (!newPage.ok()) {
          // A page that cannot be read now is compared again next time: it is neither put on
          // the server nor recorded in the mirror, and the user learns why.
          Say(run, {MessageId::PageUnreadable, platform::shown_disk_name(newBase + e.disk_name)},
              true);
          continue;
        }
        if (newPage.bytes.size() != old->size) {
          listed = true;
        } else {
          const platform::ReadResult oldPage =
              platform::read_file(platform::exact_disk_name(old->path));
          // An unreadable mirror copy says nothing about the server: the page goes up again.
          listed = !oldPage.ok() ||
                   PagesDiffer(std::string_view(reinterpret_cast<const char*>(oldPage.bytes.data()),
                                                oldPage.bytes.size()),
                               std::string_view(reinterpret_cast<const char*>(newPage.bytes.data()),
                                                newPage.bytes.size()));
        }
      }
      if (!listed) continue;
      if (upload && !WriteUploadFileLines(run, batch, e.disk_name)) continue;
      run.Reporter.WriteLine(platform::shown_disk_name(e.disk_name), false);
      lists.UpdateListed = true;
    }
    if (!lists.UpdateListed) Say(run, MessageId::NoneListed);
  }
  if (upload) {
    FinishUploadBatch(run, batch, oldDirWritable);
    if (!lists.DeleteListed && !lists.UpdateListed) Say(run, MessageId::UploadWithoutEffect, true);
  }
  // A folder name mistyped lists nothing and must not pass for a folder without changes.
  return platform::directory_exists(std::string(newDir)) && batch.PagesLeftOut == 0;
}

}  // namespace skeldon
