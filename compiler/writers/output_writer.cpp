#include "compiler/writers/output_writer.h"

#include <utility>

#include "compiler/writers/output_files.h"
#include "platform/files.h"
#include "platform/staged_files.h"

namespace skeldon {

namespace {

// Enough to keep the writer busy; more would only raise the run's peak memory.
constexpr std::size_t kMaxWaitingBytes = std::size_t{32} << 20;
constexpr std::size_t kWakeFiles = 8;
constexpr std::size_t kWakeBytes = std::size_t{256} << 10;
// Texts of written pages kept for the run's next pages: handed back once this many are kept,
// and only with room of a few pages' worth each, up to a bound in all.
constexpr std::size_t kWrittenDelay = 64;
constexpr std::size_t kMaxWrittenRoom = std::size_t{256} << 10;
constexpr std::size_t kMaxWrittenRoomInAll = std::size_t{8} << 20;

}  // namespace

TOutputFailure WriteOutputFileNow(const std::string& name, const std::string& text,
                                  platform::StagedFiles* staged) {
  platform::FileError written;
  if (staged) {
    written = staged->write(name, text);
  } else {
    platform::StagedFiles one(kPageJournalName);
    written = one.write(name, text);
    if (written == platform::FileError::none) written = one.commit();
  }
  switch (written) {
    case platform::FileError::none:
      return TOutputFailure::None;
    // The file could not be opened: the folder is gone or takes no new files.
    case platform::FileError::missing:
    case platform::FileError::unwritable:
      return TOutputFailure::Create;
    case platform::FileError::busy:
      return TOutputFailure::Busy;
    case platform::FileError::disk_full:
      return TOutputFailure::DiskFull;
    case platform::FileError::quota_full:
      return TOutputFailure::QuotaFull;
    default:
      return TOutputFailure::Write;
  }
}

TOutputWriter::TOutputWriter(std::shared_ptr<platform::StagedFiles> staged)
    : Staged(std::move(staged)) {}

TOutputWriter::~TOutputWriter() {
  if (!Thread.joinable()) {
    WriteWaitingHere();
    return;
  }
  {
    std::lock_guard<std::mutex> guard(Lock);
    Ending = true;
  }
  Wake.notify_one();
  Thread.join();
}

void TOutputWriter::Put(std::string name, std::string text) {
  std::unique_lock<std::mutex> guard(Lock);
  Done.wait(guard, [this] { return WaitingBytes < kMaxWaitingBytes || Jobs.empty(); });
  WaitingBytes += text.size();
  Jobs.push_back({std::move(name), std::move(text)});
  // An idle writer is woken for a handful of files at a time, not for each page. The thread
  // starts when it would first be woken: a run of a few pages writes them when it waits for
  // them at its end, and starts no thread at all.
  const bool due = Jobs.size() >= kWakeFiles || WaitingBytes >= kWakeBytes;
  const bool wake = Idle && due;
  guard.unlock();
  if (due && !Thread.joinable())
    Thread = std::thread([this] { Work(); });
  else if (wake)
    Wake.notify_one();
}

void TOutputWriter::Drain() {
  if (!Thread.joinable()) {
    WriteWaitingHere();
    return;
  }
  std::unique_lock<std::mutex> guard(Lock);
  Wake.notify_one();
  Done.wait(guard, [this] { return Jobs.empty() && !Busy; });
}

std::string TOutputWriter::TakeWrittenText() {
  std::lock_guard<std::mutex> guard(Lock);
  if (Written.size() < kWrittenDelay) return {};
  std::string text = std::move(Written.front());
  Written.pop_front();
  WrittenRoom -= text.capacity();
  return text;
}

TOutputFailure TOutputWriter::Failure(std::string& name) {
  // Asked at every hand-over: most runs never fail, and the lock is the writer's meanwhile.
  if (!Failed.load(std::memory_order_acquire)) return TOutputFailure::None;
  std::lock_guard<std::mutex> guard(Lock);
  name = FailedName;
  return FirstFailure;
}

void TOutputWriter::Work() {
  std::unique_lock<std::mutex> guard(Lock);
  for (;;) {
    Idle = true;
    Wake.wait(guard, [this] { return Ending || !Jobs.empty(); });
    Idle = false;
    if (Jobs.empty()) return;  // ending, and nothing is left
    WriteNext(guard);
  }
}

void TOutputWriter::WriteWaitingHere() {
  std::unique_lock<std::mutex> guard(Lock);
  while (!Jobs.empty()) WriteNext(guard);
}

void TOutputWriter::WriteNext(std::unique_lock<std::mutex>& guard) {
  TJob job = std::move(Jobs.front());
  Jobs.pop_front();
  Busy = true;
  // After a failure the run stops: later files are not written, as they would not have been
  // had the run stopped at once.
  const bool skip = FirstFailure != TOutputFailure::None;
  guard.unlock();
  const TOutputFailure result =
      skip ? TOutputFailure::None : WriteOutputFileNow(job.Name, job.Text, Staged.get());
  const std::size_t written = job.Text.size();
  std::string text = std::move(job.Text);
  std::string name = std::move(job.Name);
  // A text too large to be kept goes back to the heap before the lock is taken: the run
  // hands over its next page meanwhile, and would wait for the lock while the heap is busy.
  const bool keep = text.capacity() <= kMaxWrittenRoom;
  if (keep)
    text.clear();
  else
    std::string().swap(text);
  guard.lock();
  WaitingBytes -= written;
  if (keep && WrittenRoom + text.capacity() <= kMaxWrittenRoomInAll) {
    WrittenRoom += text.capacity();
    Written.push_back(std::move(text));
  }
  if (result != TOutputFailure::None && FirstFailure == TOutputFailure::None) {
    FirstFailure = result;
    FailedName = std::move(name);
    Failed.store(true, std::memory_order_release);
  }
  Busy = false;
  Done.notify_all();
}

}  // namespace skeldon
