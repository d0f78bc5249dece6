// The writer of output files: a thread of its own creates the pages on disk while the compile
// run goes on, since creating hundreds of files costs the file system more than making their
// text costs the run. The run hands each finished file over; the first failure is kept and the
// run reports it at its next hand-over or when it waits for the writer at the end.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform {
class StagedFiles;
}

namespace skeldon {

enum class TOutputFailure { None, Create, Write, Busy, DiskFull, QuotaFull };

// Writes one file without a flush to disk: aside into the run's set of files (moved into place
// at the run's end), or, without one, aside and into place at once. A file that cannot be
// written (a full disk) leaves the file in place as it was. `name` is resolved like every file
// name of the run. Create: the file could not be made; Write: writing it failed; Busy: another
// run is writing into the file's folder.
TOutputFailure WriteOutputFileNow(const std::string& name, const std::string& text,
                                  platform::StagedFiles* staged = nullptr);

class TOutputWriter {
 public:
  explicit TOutputWriter(std::shared_ptr<platform::StagedFiles> staged = nullptr);
  // Writes what is still waiting, then ends the thread (started only once enough files wait).
  ~TOutputWriter();
  TOutputWriter(const TOutputWriter&) = delete;
  TOutputWriter& operator=(const TOutputWriter&) = delete;

  // Hands a finished file over; waits while too much text is waiting already.
  void Put(std::string name, std::string text);
  // Waits until every file handed over is written.
  void Drain();
  // The first failure and the name it happened with.
  TOutputFailure Failure(std::string& name);
  // The text of a page written long enough ago, emptied, for the run to make a page in; an
  // empty string without room while too few are kept. Pages go round through a queue: a page's
  // memory comes back to the run only after the writer has read many others, when the writer's
  // caches no longer hold it and the run writes into it without waiting for them.
  std::string TakeWrittenText();

 private:
  struct TJob {
    std::string Name;
    std::string Text;
  };
  void Work();
  // Writes the waiting files in the calling thread, where no writer thread was started.
  void WriteWaitingHere();
  // Writes the first waiting file; guard holds Lock, and holds it again on return.
  void WriteNext(std::unique_lock<std::mutex>& guard);

  std::mutex Lock;
  std::condition_variable Wake;  // a job came, or the writer is asked to end
  std::condition_variable Done;  // a job was written
  std::deque<TJob> Jobs;
  std::size_t WaitingBytes = 0;
  std::deque<std::string> Written;  // texts of written pages, emptied, oldest first
  std::size_t WrittenRoom = 0;      // their room together
  bool Busy = false;
  bool Idle = false;  // the writer waits for work
  bool Ending = false;
  TOutputFailure FirstFailure = TOutputFailure::None;
  std::atomic<bool> Failed{false};  // FirstFailure is set, for a look without the lock
  std::string FailedName;
  std::shared_ptr<platform::StagedFiles> Staged;  // used by whoever writes the files
  std::thread Thread;                             // started and joined by the run's thread
};

}  // namespace skeldon
