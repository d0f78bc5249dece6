#include "tools/do/drive_commands.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/decimal.h"
#include "platform/files.h"
#include "platform/shown_names.h"
#include "tools/do/command_line.h"
#include "tools/do/file_walk.h"

namespace do_tool {

namespace {

constexpr unsigned kDriveWaitMs = 2000;
// A pause must fit a 32-bit count of milliseconds.
constexpr double kMaxWaitSeconds = 2147483.0;
constexpr std::size_t kMaxSetValue = 255;

char DriveLetter(int number) { return static_cast<char>('A' + number - 1); }

const platform::Drive* DriveOfNumber(const DoRun& run) {
  return platform::find_drive(run.Context.Drives, DriveLetter(run.DriveNumber));
}

bool DriveAvailable(const DoRun& run) {
  const platform::Drive* drive = DriveOfNumber(run);
  return drive && run.Context.DriveReady(*drive);
}

// The drive a word names by its first letter ("d:", "D:\x"), 0 when it names none.
int DriveNumberOfWord(const std::string& word) {
  if (word.empty()) return 0;
  char c = word[0];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return c >= 'A' && c <= 'Z' ? c - 'A' + 1 : 0;
}

// A decimal number as the usage shows it ("2", "0.5", "-1", "1e3"): the reader of numbers
// would also take hexadecimal ("0x10" is 16), infinity and leading blanks.
bool IsDecimalNumber(const std::string& word) {
  std::size_t i = word.empty() || (word[0] != '+' && word[0] != '-') ? 0 : 1;
  std::size_t digits = 0;
  auto run = [&] {
    std::size_t from = i;
    while (i < word.size() && word[i] >= '0' && word[i] <= '9') ++i;
    return i - from;
  };
  digits += run();
  if (i < word.size() && word[i] == '.') {
    ++i;
    digits += run();
  }
  if (digits == 0) return false;
  if (i < word.size() && (word[i] == 'e' || word[i] == 'E')) {
    ++i;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
    if (run() == 0) return false;
  }
  return i == word.size();
}

long double Percent(long double part, long double whole) {
  // A file system that reports no size has no share to show.
  return whole > 0 ? std::round(part / whole * 100) : 0;
}

std::string PercentText(long double part, long double whole) {
  return std::to_string(static_cast<long long>(Percent(part, whole)));
}

}  // namespace

void ShowDriveReport(DoRun& run) {
  const std::string& path = run.StartPath;
  if (!path.empty() && path[0] == '?') {
    run.FreeSum = 0;
    run.SizeSum = 0;
    run.SummedFileSystems.clear();
    for (run.DriveNumber = 3; run.DriveNumber <= 26; ++run.DriveNumber)
      if (DriveAvailable(run)) ShowDriveSpace(run, false);
    ShowDriveTotals(run);
    return;
  }
  // A drive word is its letter, with or without the colon; anything longer is a folder path.
  const std::string word = run.ParamCount() >= 2 ? run.Word(2) : std::string();
  const bool driveForm = path.size() >= 2 && path[1] == ':';
  // A folder of this disk may be named like a drive ("x:dir"): then it is that folder.
  if ((driveForm && (DriveNumberOfWord(path) == 0 || IsDrivePath(run, path))) ||
      (word.size() == 1 && DriveNumberOfWord(word) > 0)) {
    run.DriveNumber = DriveNumberOfWord(path);
  } else {
    // A folder path: the drive whose folder holds it.
    std::string absolute =
        !path.empty() && path[0] == '/' ? path : run.Context.CurrentDirectory + "/" + path;
    const platform::Drive* drive = platform::drive_of_path(run.Context.Drives, absolute);
    run.DriveNumber = drive ? drive->letter - 'A' + 1 : 0;
  }
  ShowDriveSpace(run, true);
}

void ShowDriveSpace(DoRun& run, bool single) {
  const platform::Drive* drive = run.DriveNumber > 0 ? DriveOfNumber(run) : nullptr;
  std::optional<platform::DiskSpace> space;
  if (drive && run.Context.DriveReady(*drive)) space = run.Context.DiskSpace(*drive);
  run.DriveFree = space ? static_cast<long double>(space->free_bytes) : -1;
  run.DriveSize = space ? static_cast<long double>(space->total_bytes) : -1;
  if (!single && run.DriveFree == 0) return;
  if (run.DriveFree < 0) {
    if (single) {
      char shown = run.DriveNumber > 0 ? DriveLetter(run.DriveNumber)
                                       : UpperCaseText(run.StartPath.substr(0, 1))[0];
      // Two writes: GCC 12 warns falsely on moving the concatenated temporary of the whole line.
      run.Write("Drive " + platform::shown_name(std::string(1, shown)));
      run.Write(": is not available.\n");
      run.ExitCode = kExitFailed;
    }
    return;
  }
  std::vector<std::uint64_t>& summed = run.SummedFileSystems;
  if (space->file_system == 0 ||
      std::find(summed.begin(), summed.end(), space->file_system) == summed.end()) {
    if (space->file_system != 0) summed.push_back(space->file_system);
    run.FreeSum += run.DriveFree;
    run.SizeSum += run.DriveSize;
  }
  if (!single) run.Write(std::string("Drive ") + DriveLetter(run.DriveNumber) + ": ");
  if (run.CommandWord == "DISKSIZE") {
    run.Write("Total disk space " + FormatByteSize(run.DriveSize));
    run.RuleWidth = 33;
  } else if (run.CommandWord == "DISKINFO") {
    run.Write(FormatByteSize(run.DriveFree) + " free (" +
              PercentText(run.DriveFree, run.DriveSize) + "%) of total " +
              FormatByteSize(run.DriveSize) + " disk space");
    run.RuleWidth = 55;
  } else {
    run.Write("Free disk space " + FormatByteSize(run.DriveFree));
    run.RuleWidth = 33;
  }
  // Every line ends, so that a prompt or the next line of a batch starts on a line of its own.
  run.Write("\n");
}

void ShowDriveTotals(DoRun& run) {
  run.WriteLine(std::string(static_cast<std::size_t>(run.RuleWidth), '='));
  run.Write("Sum :    ");
  if (run.CommandWord == "DISKSIZE") {
    run.Write(std::string(17, ' ') + FormatByteSize(run.SizeSum));
  } else if (run.CommandWord == "DISKINFO") {
    run.Write(FormatByteSize(run.FreeSum) + " free (" + PercentText(run.FreeSum, run.SizeSum) +
              "%) of total " + FormatByteSize(run.SizeSum) + " disk space");
  } else {
    run.Write(std::string(16, ' ') + FormatByteSize(run.FreeSum));
  }
  run.Write("\n");
}

void FindOnPath(DoRun& run) {
  if (!run.Context.PathVariable) return;
  const std::string& path = *run.Context.PathVariable;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string entry = path.substr(start, end - start);
    if (entry.size() > 1 && entry.back() == '/') entry.pop_back();
    // An empty entry is the current folder, where the shell looks too.
    ProcessMatchingFiles(run, (entry.empty() ? "." : entry) + "/*.*");
    start = end + 1;
  }
}

void WaitSeconds(DoRun& run, std::size_t wordIndex) {
  const std::string& word = run.Word(wordIndex);
  char* end = nullptr;
  errno = 0;
  double value = platform::read_real(word.c_str(), &end);
  if (!IsDecimalNumber(word) || *end != '\0' || errno != 0 || std::isnan(value)) {
    run.WriteLine(platform::shown_name(run.Word(2)) + " is not a number");
    run.ExitCode = kExitFailed;
    return;
  }
  if (value < 0 || value > kMaxWaitSeconds) {
    run.WriteLine(platform::shown_name(word) + " is out of range (0 to 2147483 seconds)");
    run.ExitCode = kExitFailed;
    return;
  }
  run.Context.System->sleep_ms(static_cast<unsigned>(std::lround(value * 1000)));
}

void WaitForDrive(DoRun& run) {
  run.DriveNumber = DriveNumberOfWord(run.Word(2));
  if (run.DriveNumber == 0 || !DriveOfNumber(run)) {
    // Nothing could ever make it ready: waiting would never end.
    run.WriteLine("DO ERROR: Drive " + platform::shown_name(run.Word(2).substr(0, 1)) +
                  ": is not mapped (see CORVINA_DRIVES)");
    run.ExitCode = kExitFailed;
    return;
  }
  bool first = true;
  while (!DriveAvailable(run)) {
    if (first)
      run.Write(std::string("Waiting for drive ") + DriveLetter(run.DriveNumber) + ": ");
    else
      run.Write(".");
    std::fflush(run.Context.Out);
    first = false;
    run.Context.System->sleep_ms(kDriveWaitMs);
  }
  run.Write("\n");
}

void TestDriveReady(DoRun& run) {
  run.DriveNumber = DriveNumberOfWord(run.Word(2));
  run.ExitCode = run.DriveNumber > 0 && DriveAvailable(run) ? kExitDone : kExitNotReady;
}

void WriteSetFile(DoRun& run) {
  const std::string& name = run.Word(2);
  // A line break or another control character in the name would start a second line.
  if (name.empty() || name.find_first_of("\"=%") != std::string::npos ||
      std::any_of(name.begin(), name.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
    run.WriteLine("Usage: DO SET NAME");
    run.ExitCode = kExitFailed;
    return;
  }
  std::string value;
  int c;
  while ((c = std::fgetc(run.Context.In)) != EOF && c != '\n') value += static_cast<char>(c);
  if (!value.empty() && value.back() == '\r') value.pop_back();
  // A quote would end the quoting below and make the rest of the value a command.
  if (value.find('"') != std::string::npos) {
    run.WriteLine("DO ERROR: the value holds a \"; temp.cmd is not written");
    run.ExitCode = kExitFailed;
    return;
  }
  if (value.size() > kMaxSetValue) {
    run.WriteLine("DO ERROR: the value has more than 255 characters; temp.cmd is not written");
    run.ExitCode = kExitFailed;
    return;
  }
  // Quoted, so "&", "|", "<" and ">" in the value stay text; "%" doubled, so nothing expands.
  std::string line = "@set \"" + name + "=";
  for (char ch : value) line += ch == '%' ? std::string("%%") : std::string(1, ch);
  line += "\"\r\n";
  std::string file = run.Context.CurrentDirectory + "/temp.cmd";
  // The batch runs what it finds there: a link planted under the name would have the line
  // written into another file.
  platform::ReplaceOptions options;
  options.replace_link = true;
  errno = 0;
  if (const platform::FileError e =
          platform::replace_file_atomic(file, line, platform::no_drives(), options);
      e != platform::FileError::none) {
    // The system's own words say why ("Permission denied"); a full disk is named as such.
    const int cause = errno;
    const std::string why = platform::is_full_disk(e) || cause == 0 ? platform::file_error_text(e)
                                                                    : std::strerror(cause);
    run.WriteLine("DO ERROR: Could not write " + platform::shown_name(file) + ": " + why);
    run.ExitCode = kExitFailed;
  }
}

void RunSoundCommand(DoRun& run) {
  int n = 1;
  if (run.ParamCount() == 2) {
    std::string_view word = run.Word(2);
    // Blanks before the number are passed over. A number the 8-bit count cannot hold counts as
    // unreadable, like letters.
    word.remove_prefix(std::min(word.find_first_not_of(" \t\n\v\f\r"), word.size()));
    std::int64_t value = 0;
    if (platform::read_whole_decimal(word, 0, 255, value)) n = static_cast<int>(value);
  }
  unsigned duration = static_cast<unsigned>(n) * 10;
  static constexpr unsigned kRising[] = {523, 659, 784, 1047};
  static constexpr unsigned kFalling[] = {1047, 784, 659, 523};
  for (unsigned frequency : (n % 2 == 1 ? kRising : kFalling))
    run.Context.System->beep(frequency, duration);
}

}  // namespace do_tool
