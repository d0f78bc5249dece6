// Arbitrary bytes as tools.conf and as a batch file (split at the first NUL) for the batch
// runner: every "NAME = command" line of tools.conf (LF or CR LF line ends) is found again by
// its name, the last one with its command as written (a name is taken without its folder, so
// "x/m" and "m" are one name, and a folder alone names nothing), and a batch ends with a result
// whose error names a line of the batch. The batch runs in a private folder; lines that start
// programs (START, FTP) and names that could leave the folder ("/",
// "\", ":", "..") are left out, as they would reach the machine.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/batch_runner.h"
#include "platform/text.h"

namespace {

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A line without its line end (LF or CR LF) and the blanks around it.
std::string_view LineText(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return Trimmed(line);
}

bool StaysInItsFolder(std::string_view batch) {
  if (batch.find_first_of("/\\:") != std::string_view::npos) return false;
  if (batch.find("..") != std::string_view::npos) return false;
  const std::string upper = platform::to_upper(platform::CodePage::cp1252, batch);
  for (std::string_view line : fuzz_support::Lines(upper)) {
    line = LineText(line);
    const std::string_view word = line.substr(0, line.find_first_of(" \t"));
    if (word == "START" || word == "FTP") return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string folder = fuzz_support::MakeTempFolder("batch-files-fuzz");
  if (size > 16 * 1024) return 0;
  const fuzz_support::TwoParts parts = fuzz_support::SplitAtFirstNul(data, size);
  const std::string_view conf = parts.first;

  std::vector<std::string> errors;
  const platform::ToolMap tools = platform::ToolMap::parse(conf, &errors);
  std::pair<std::string, std::string> last;  // the last mapping line's name and command
  for (std::string_view line : fuzz_support::Lines(conf)) {
    line = LineText(line);
    const std::size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || line[0] == ';' || eq == std::string_view::npos) continue;
    const std::string_view name = Trimmed(line.substr(0, eq));
    // A name that is empty or a folder alone maps nothing.
    const std::size_t sep = name.find_last_of("/\\");
    if (name.empty() || sep == name.size() - 1) continue;
    if (!tools.find(name)) std::abort();
    last = {std::string(name), std::string(Trimmed(line.substr(eq + 1)))};
  }
  // No later line can take the last one's name: its command stands as written.
  if (!last.first.empty() && *tools.find(last.first) != last.second) std::abort();
  if (errors.size() > conf.size()) std::abort();

  if (!parts.split) return 0;
  const std::string_view batch = parts.second;
  if (!StaysInItsFolder(batch)) return 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    std::filesystem::remove_all(entry.path());
  fuzz_support::RunBatchInFolder(folder, "fuzz.cmd", batch, tools);
  return 0;
}
