// Arbitrary bytes as the journal a killed run left in an output folder (the first byte picks the
// journal's name: Skeldon's pages' or Tavrel's printed pages'; "@O", "@E" and "@R" in it stand
// for the folder, another folder beside it and the folder above both). The next run settles the
// folder and reaches nothing outside it: the other folder, whose own journal is of the same
// run's number but lists that folder alone, and the folder above keep every file byte for byte;
// and the folder's journal is gone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/staged_files.h"

namespace {

namespace fs = std::filesystem;

// Every file below the folder with its bytes, hidden ones too.
std::map<std::string, std::string> Files(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    files[e.path().string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

std::string Replaced(std::string text, std::string_view mark, const std::string& by) {
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
    text.replace(at, mark.size(), by), at += by.size();
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string root = fuzz_support::MakeTempFolder("staged-journal-fuzz");
  if (size < 1 || size > 16 * 1024) return 0;
  // The names the programs give their journals.
  const std::string name = data[0] & 1 ? ".corvina-pages-journal" : ".skeldon-journal";
  const fs::path out = root + "/out", elsewhere = root + "/elsewhere";
  fs::remove_all(out);
  fs::remove_all(elsewhere);
  fs::create_directories(out);
  fs::create_directories(elsewhere);
  // The marks stand in the record, the first 4096 bytes; the names of files made from there
  // on keep their place.
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  constexpr std::size_t kRecord = 4096;
  std::string journal = Replaced(
      Replaced(Replaced(input.substr(0, kRecord), "@O", out.string()), "@E", elsewhere.string()),
      "@R", root);
  if (input.size() >= kRecord) journal.resize(kRecord, '\0');
  if (input.size() > kRecord) journal += input.substr(kRecord);
  // The number of the run the journal names, where its first line is one.
  std::string pid = journal.substr(0, journal.find('\n'));
  if (pid.empty() || pid.size() > 9 || pid.find_first_not_of("0123456789") != std::string::npos)
    pid = "1";
  const std::string hidden = "/.page.htm.new" + pid;
  for (const fs::path& folder : {out, elsewhere}) {
    fuzz_support::WriteBytes(folder.string() + "/page.htm", "older");
    fuzz_support::WriteBytes(folder.string() + hidden, "new");
    fuzz_support::WriteBytes(folder.string() + "/keep.htm", "kept");
  }
  std::string other = pid + "\nstaging\n" + elsewhere.string() + "\n";
  other.resize(4096, '\0');
  fuzz_support::WriteBytes(elsewhere.string() + "/" + name, other + "keep.htm\npage.htm\n");
  fuzz_support::WriteBytes(root + "/victim", "the user's");
  fuzz_support::WriteBytes(out.string() + "/" + name, journal);
  std::map<std::string, std::string> outside = Files(root);
  for (auto it = outside.begin(); it != outside.end();)
    it = it->first.rfind(out.string() + "/", 0) == 0 ? outside.erase(it) : std::next(it);

  {
    platform::StagedFiles next(name);
    if (next.settle(out.string()) != platform::FileError::none) std::abort();
  }
  std::map<std::string, std::string> after = Files(root);
  for (auto it = after.begin(); it != after.end();)
    it = it->first.rfind(out.string() + "/", 0) == 0 ? after.erase(it) : std::next(it);
  if (after != outside) std::abort();
  if (fs::exists(fs::symlink_status(out / name))) std::abort();
  return 0;
}
