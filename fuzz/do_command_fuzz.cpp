// Arbitrary words as `do`'s command line (one a line, before the first NUL) over a private
// folder whose files and standard input hold the rest of the bytes: every command ends with an
// exit code of 0, 1 or 2. The search texts are also looked for directly: the fast finder must
// agree with a plain comparison, letter case aside. Words that could leave the folder ("/",
// "\", "..", a drive, and an empty word: an empty start path is the root folder) are left out,
// as the commands rename and date files; the walks take relative start paths from the
// process's folder, so the run stands in the private one.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/system.h"
#include "tools/do/command_line.h"
#include "tools/do/do_run.h"
#include "tools/do/text_search.h"

namespace {

unsigned char Upper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

bool PlainFind(std::string_view text, std::string_view data) {
  if (text.empty()) return false;
  for (std::size_t pos = 0; pos + text.size() <= data.size(); ++pos) {
    std::size_t k = 0;
    while (k < text.size() &&
           Upper(static_cast<unsigned char>(data[pos + k])) == static_cast<unsigned char>(text[k]))
      ++k;
    if (k == text.size()) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string folder = fuzz_support::MakeTempFolder("do-command-fuzz");
  if (size > 16 * 1024) return 0;
  const fuzz_support::TwoParts parts = fuzz_support::SplitAtFirstNul(data, size);
  const std::string_view line = parts.first;
  const std::string rest(parts.second);

  std::vector<std::string> words{"do"};
  for (const std::string_view word : fuzz_support::Lines(line))
    if (words.size() < 9) words.emplace_back(word);
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w.empty() || w.find_first_of("/\\") != std::string::npos ||
        w.find("..") != std::string::npos)
      return 0;
    if (i > 1 && w.find(':') != std::string::npos) return 0;
  }
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string text = do_tool::UpperCaseText(words[i]);
    if (do_tool::CaseBlindFinder(text).FoundIn(rest) != PlainFind(text, rest)) std::abort();
  }

  for (const auto& entry : std::filesystem::directory_iterator(folder))
    std::filesystem::remove_all(entry.path());
  std::filesystem::create_directories(folder + "/sub");
  fuzz_support::WriteBytes(folder + "/a.txt", rest);
  fuzz_support::WriteBytes(folder + "/sub/B.TXT", rest.substr(0, rest.size() / 2));
  const fuzz_support::InFolder in(folder);
  platform::RecordingSystem system;
  do_tool::DoContext context;
  std::FILE* out = std::fopen("/dev/null", "w");
  std::FILE* input = ::fmemopen(const_cast<char*>(rest.data()), rest.size() + 1, "r");
  if (!out || !input) std::abort();
  context.Out = out;
  context.In = input;
  context.CurrentDirectory = folder;
  context.PathVariable = folder + "/sub";
  context.System = &system;
  context.DiskSpace = [](const platform::Drive&) { return std::nullopt; };
  context.DriveReady = [](const platform::Drive&) { return false; };
  const int code = do_tool::RunDoCommand(words, context);
  std::fclose(out);
  std::fclose(input);
  if (code < 0 || code > 2) std::abort();
  return 0;
}
