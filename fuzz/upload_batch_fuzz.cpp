// Arbitrary bytes as an upload batch for the batch runner, its ftp line answered by a client
// that takes the script and sends nothing (the tool map names "true"): a batch ends with a
// result whose error names a line of the batch, and the ftp script that its echo lines write
// (it holds the password) never reaches the disk. The batch runs in a private folder; lines
// that start programs (START) and names that could leave the folder (".." , ":" but in "-s:",
// "/" or a "\" that begins a name, outside the echo lines' text) are left out.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/batch_runner.h"
#include "platform/text.h"

namespace {

// What of a line names files: all of it, but of an echo line only what follows its ">".
std::string_view NamingPart(std::string_view line) {
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  const std::string upper = platform::to_upper(platform::CodePage::cp1252, line.substr(start, 5));
  if (upper.rfind("ECHO", 0) != 0) return line;
  const std::size_t arrow = line.find('>');
  return arrow == std::string_view::npos ? std::string_view() : line.substr(arrow);
}

bool StaysInItsFolder(std::string_view batch) {
  if (batch.find("..") != std::string_view::npos) return false;
  for (std::string_view line : fuzz_support::Lines(batch)) {
    std::string naming(NamingPart(line));
    const std::string upper = platform::to_upper(platform::CodePage::cp1252, naming);
    const std::size_t word = upper.find_first_not_of(" \t");
    if (word != std::string::npos && upper.compare(word, 5, "START") == 0) return false;
    for (std::size_t at = upper.find("-S:"); at != std::string::npos; at = upper.find("-S:", at))
      naming[at + 2] = '_', at += 3;
    if (naming.find_first_of("/:") != std::string::npos) return false;
    for (std::size_t at = naming.find('\\'); at != std::string::npos;
         at = naming.find('\\', at + 1)) {
      const unsigned char before = at == 0 ? ' ' : static_cast<unsigned char>(naming[at - 1]);
      if (!std::isalnum(before) && before != '_' && before != '-' && before != '.') return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string folder = fuzz_support::MakeTempFolder("upload-batch-fuzz");
  if (size > 16 * 1024) return 0;
  const std::string_view batch(reinterpret_cast<const char*>(data), size);
  if (!StaysInItsFolder(batch)) return 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    std::filesystem::remove_all(entry.path());
  std::filesystem::create_directories(folder + "/site");
  fuzz_support::WriteBytes(folder + "/site/index.htm", "<html>index</html>");
  platform::ToolMap tools;
  tools.set("FTP", "true");
  fuzz_support::RunBatchInFolder(folder, "site_ftpUpload.cmd", batch, tools);
  // The script of the seeds' batches ("ftp -s:site_ftp.tmp"), where only echo lines could make a
  // file of that name.
  bool ftpLine = false, scriptOnly = true;
  for (std::string_view line : fuzz_support::Lines(batch)) {
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    line = line.substr(0, line.find_last_not_of(" \t\r") + 1);
    const std::string upper = platform::to_upper(platform::CodePage::cp1252, line);
    const std::string_view word = std::string_view(upper).substr(0, upper.find_first_of(" \t"));
    ftpLine = ftpLine || (upper == "FTP -S:SITE_FTP.TMP" && line.ends_with("site_ftp.tmp"));
    if (upper.find("SITE_FTP.TMP") != std::string::npos && word != "ECHO" && word != "FTP" &&
        word != "DEL" && word != "REM")
      scriptOnly = false;
  }
  if (ftpLine && scriptOnly)
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
      if (entry.path().filename() == "site_ftp.tmp") std::abort();
  return 0;
}
