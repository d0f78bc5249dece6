// A set of files that a run replaces together, as the pages of a compile run: each file that
// replaces another is written under a hidden name beside its place and all of them are moved
// into place at the end, and files made where none stood are removed again when the run fails,
// so that a run that fails leaves the older set as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/files.h"

namespace platform {

// The journal of a folder of pages: a compile writes its pages under it, and an upload holds the
// folder with it while it sends the pages and records them in its mirror.
inline constexpr const char* page_folder_journal = ".skeldon-journal";

// Whether a name is that of a replacement's temporary file (".BASE.tmpPID_N", see
// replace_file_atomic): never a file of the user's own.
bool is_replace_temporary(std::string_view name);
// Removes the temporary files of replacements in dir whose process no longer runs.
void remove_ended_temporaries(std::string_view dir);

// A journal in each folder written to (a hidden file of the given name: the writer's process
// number, its phase, its folders and the files it made where none stood), locked while the set is
// at work so that a second process keeps out (busy), tells the next run how
// to end a run that was killed: before the moves its hidden files and the files it made are
// removed, and the older set is whole; once the moves began, they are finished, and the new set
// is whole. A file whose bytes are those it already has is left untouched. One writer thread at
// a time; no member throws.
class StagedFiles {
 public:
  explicit StagedFiles(std::string journal_name);
  // A set neither committed nor abandoned is abandoned.
  ~StagedFiles() { abandon(); }
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;

  // Writes the file's new bytes aside, or in place where no file stood; `name` is resolved
  // like every file name. A file in place stays as it is until commit(). Errors as
  // write_file's: missing or unwritable when the file cannot be made (the folder is missing or
  // takes no new files, or the file in place may not be written), not_a_file or is_directory
  // for what stands under the name, disk_full or quota_full when the room runs out, io_error when
  // writing fails otherwise, busy when another process's set is at work in the folder.
  FileError write(std::string_view name, std::string_view bytes);
  // Moves every file written into place and ends the journals. io_error when a move fails
  // (its file's name in *failed): the journals then stay, and the next run finishes the moves.
  FileError commit(std::string* failed = nullptr);
  // Removes the files written and the journals: the files in place stay as they were.
  void abandon();
  // Settles what a killed run left in the folder, as a run's first write there would, and
  // touches nothing else; busy while another process writes there.
  FileError settle(const std::string& folder);
  // Settles the folder as settle() does and keeps it, as a write there would, until abandon()
  // (or the end of this set or process): no other process writes there meanwhile. busy while
  // another process writes there; missing or unwritable when no journal can be made there.
  FileError hold(const std::string& folder);
  // Whether a file name is one of the hidden files a set is written with (the journal of that
  // name, or a file written aside): never a file of the user's.
  static bool is_own_file(std::string_view name, std::string_view journal_name);

  // Files an earlier run left and this one removed or moved into place, for tests and messages.
  const std::vector<std::string>& repaired() const { return repaired_; }

 private:
  struct Staged {
    std::string target;
    std::string hidden;     // empty when its write failed, or when made in place
    bool replaces = false;  // a file stood under the name when it was written
    bool made = false;      // no file stood there: made in place
  };
  struct Folder {
    std::string path;
    int journal = -1;
    std::size_t made_end = 4096;  // where the journal takes the next name of a file made
  };
  bool enter_folder(const std::string& folder);
  bool record(const Folder& folder, bool moving) const;
  bool note_made(Folder& folder, const std::string& name);
  void repair(const std::string& folder, const std::string& journal_text);
  void end_journals(bool remove);

  std::string journal_name_;
  std::string suffix_;  // ".new" and the process number: the hidden files' names end with it
  std::string base_;    // the folder the run started in, for relative names
  std::optional<unsigned> umask_;  // read at the first file replaced: a run of new files needs none
  unsigned euid_ = 0;              // whose files may be written without asking
  std::vector<Folder> folders_;
  std::vector<Staged> staged_;
  std::unordered_map<std::string, std::size_t> by_key_;  // target -> staged_ index
  std::vector<std::string> repaired_;
  std::string compare_;  // the bytes of a file in place, read to compare
};

}  // namespace platform
