// Drive letters as the suite's names use them: a table of letters and their folders.
#include "platform/files.h"

#include <string>
#include <string_view>
#include <utility>

namespace platform {

// Lower-case letters are folded to upper case by subtracting 32, so 'c' and 'C' share slot 2;
// anything outside A..Z is refused and nothing is stored.
bool DriveTable::map(char letter, std::string root) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
  if (letter < 'A' || letter > 'Z') return false;
  roots_[letter - 'A'] = std::move(root);
  return true;
}

const std::string* DriveTable::root(char letter) const {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
  if (letter < 'A' || letter > 'Z') return nullptr;
  const std::string& r = roots_[letter - 'A'];
  // An empty root counts as unmapped, so mapping a letter to an empty string removes it.
  return r.empty() ? nullptr : &r;
}

const DriveTable& no_drives() {
  static const DriveTable empty;
  return empty;
}

// Reads items such as "D = /data; E=/mnt/e", trimming blanks and tabs around each part. It skips
// items with no '=', a letter of more than one character or an empty folder, and a later item for
// a letter replaces an earlier one.
DriveTable parse_drive_table(std::string_view drives_text) {
  DriveTable table;
  auto trim = [](std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    return v;
  };
  while (!drives_text.empty()) {
    std::size_t semi = drives_text.find(';');
    std::string_view item = trim(drives_text.substr(0, semi));
    drives_text =
        semi == std::string_view::npos ? std::string_view() : drives_text.substr(semi + 1);
    std::size_t eq = item.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view letter = trim(item.substr(0, eq));
    std::string_view root = trim(item.substr(eq + 1));
    if (letter.size() == 1 && !root.empty()) table.map(letter[0], std::string(root));
  }
  return table;
}

}  // namespace platform
