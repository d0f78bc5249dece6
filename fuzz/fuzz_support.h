// Scaffolding the fuzz targets share: a private folder for files, record-sized inputs, and a
// compiler run that keeps its console output and end sound to itself.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/passes/compiler_run.h"
#include "platform/batch_runner.h"
#include "platform/system.h"
#include "platform/text.h"

using namespace skeldon;

namespace fuzz_support {

// A fresh folder in the temp folder (TMPDIR) for this process; the prefix names the target.
inline std::string MakeTempFolder(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) std::abort();
  return pattern;
}

// The input as file bytes. An odd first byte repeats the rest up to a whole record (and as
// many bytes more as the first byte's upper bits say), so that damaged whole records are tried
// as well as short files.
inline std::string RecordSizedBytes(const std::uint8_t* data, std::size_t size,
                                    std::size_t recordSize) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (size > 1 && (data[0] & 1)) {
    const std::string pattern = bytes.substr(1);
    bytes.clear();
    while (bytes.size() < recordSize + (data[0] >> 1)) bytes += pattern;
  }
  return bytes;
}

// The input split at its first NUL byte: the bytes before it, and after it when there is one.
struct TwoParts {
  std::string_view first;
  std::string_view second;
  bool split = false;
};

inline TwoParts SplitAtFirstNul(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = bytes.find('\0');
  if (cut == std::string_view::npos) return {bytes, {}, false};
  return {bytes.substr(0, cut), bytes.substr(cut + 1), true};
}

// The lines of the text, split at LF (an empty text is one empty line).
inline std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

// The process's current folder changed to folder while the object lives: readers that take
// names relative to it stay in the target's own folder.
struct InFolder {
  explicit InFolder(const std::string& folder) {
    if (!::getcwd(back, sizeof back) || ::chdir(folder.c_str()) != 0) std::abort();
  }
  ~InFolder() {
    if (::chdir(back) != 0) std::abort();
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;
  char back[4096];
};

// Runs the batch as the file `name` in the folder, a first line taking it there, with no one in
// front of it (nothing shown, every second pause broken off). A refused line is named by its
// number, one of the batch's lines.
inline platform::BatchResult RunBatchInFolder(const std::string& folder, const std::string& name,
                                              std::string_view batch,
                                              const platform::ToolMap& tools) {
  const std::string path = folder + "/" + name;
  WriteBytes(path, "cd \"" + folder + "\"\r\n" + std::string(batch));
  int pauses = 0;
  platform::BatchConsole console;
  console.write = [](std::string_view) {};
  console.pause = [&pauses] { return ++pauses % 2 == 1; };
  const platform::BatchResult r = platform::run_batch(path, tools, console);
  if (!r.error.empty() && r.line == 0) std::abort();
  if (r.line > batch.size() + 2) std::abort();
  return r;
}

// True when the text holds a log-file switch, which would create files on disk. Quotes are
// dropped when words are split, so they cannot hide such a switch.
inline bool NamesLogFile(std::string_view text) {
  std::string lower = platform::to_lower(platform::CodePage::cp850, text);
  std::erase(lower, '"');
  return lower.find("messages:") != std::string::npos || lower.find("errors:") != std::string::npos;
}

// A compiler Run whose console output is captured and whose end sound is only recorded, so
// that no input makes it print or wait.
struct QuietCompilerRun {
  QuietCompilerRun() {
    Run->Reporter.SetConsole(std::make_unique<TCapturingConsole>());
    Run->MainUnit.Sound = &sound;
  }
  platform::RecordingSystem sound;  // before the Run: it outlives the Run that points at it
  std::unique_ptr<CompilerRun> Run = std::make_unique<CompilerRun>();
};

}  // namespace fuzz_support
