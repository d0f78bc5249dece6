#include "compiler/foundation/file_names.h"

#include <algorithm>
#include <span>

#include "compiler/foundation/foundation_run.h"
#include "platform/text.h"

namespace skeldon {

namespace {

bool IsSeparator(char c) { return c == '/'; }

// Position after the last path separator (0 when there is none).
std::size_t FilePartStart(std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsSeparator(path[i - 1])) return i;
  }
  return 0;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A name as the disk has it (UTF-8, as a command line gives it) that holds more than ASCII: the
// code page's table would split its characters.
bool IsDiskNameWithLetters(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) { return (c & 0x80) != 0; }) &&
         platform::is_valid_utf8(name);
}

// Cases a UTF-8 name by its characters: ASCII by the table as every other name, the Latin-1
// capitals made small like the table's; a capital is made of ASCII letters only, as elsewhere.
std::string CaseDiskName(std::string_view name, const TByteMap& lower, bool firstCapital,
                         bool otherCapitals) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t pos = 0; pos < name.size();) {
    const platform::Utf8Char c = platform::decode_utf8(name, pos);
    const bool capital = pos == 0 ? firstCapital : otherCapitals;
    char32_t code = c.code_point;
    if (code < 0x80) {
      const char ascii = static_cast<char>(code);
      out +=
          capital ? AsciiUpper(ascii) : static_cast<char>(lower[static_cast<std::uint8_t>(ascii)]);
    } else {
      if (!capital && code >= 0xC0 && code <= 0xDE && code != 0xD7) code += 0x20;
      platform::append_utf8(out, code);
    }
    pos += c.length > 0 ? c.length : 1;
  }
  return out;
}

}  // namespace

bool IsUsablePageName(std::string_view word) {
  if (word.empty() || word.find("..") != std::string_view::npos) return false;
  for (char c : word) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos) return false;
  }
  return true;
}

bool IsUsablePrefixPattern(std::string_view pattern) {
  if (!pattern.empty() && pattern.back() == '*') pattern.remove_suffix(1);
  return pattern.empty() || IsUsablePageName(pattern);
}

std::string CutText(std::string_view text, std::size_t max) {
  return std::string(text.substr(0, std::min(text.size(), max)));
}

std::string SetFileExtension(std::string_view name, std::string_view extension) {
  const std::size_t filePart = FilePartStart(name);
  const std::size_t dot = name.rfind('.');
  std::string result;
  if (dot == std::string_view::npos || dot < filePart) {
    result.assign(name);
    result += '.';
  } else {
    result.assign(name.substr(0, dot + 1));
  }
  result += extension;
  // Not cut: a cut name ("BOOK.I" for "BOOK.INI") would silently name another file.
  return result;
}

bool HasFileExtension(std::string_view path, std::string_view ext) {
  const std::string_view own = path.substr(FilePartStart(path));
  const std::size_t dot = own.rfind('.');
  return dot != std::string_view::npos &&
         platform::ascii_lower(own.substr(dot)) == platform::ascii_lower(ext);
}

std::string FileNamePart(std::string_view path) {
  return std::string(path.substr(FilePartStart(path)));
}

bool IsNetworkUrl(std::string_view text) {
  static constexpr std::string_view kSchemes[] = {
      "http:", "https:", "ftp:", "gopher:", "wais:", "news:"};
  return std::any_of(std::begin(kSchemes), std::end(kSchemes),
                     [&](std::string_view s) { return StartsWith(text, s); });
}

bool IsSpecialUrl(std::string_view text) {
  static constexpr std::string_view kSchemes[] = {"file:", "mailto:", "javascript:"};
  return std::any_of(std::begin(kSchemes), std::end(kSchemes),
                     [&](std::string_view s) { return StartsWith(text, s); });
}

namespace {

void IdentityWithAscii(TByteMap& table) {
  for (int c = 0; c < 256; ++c) table[c] = static_cast<std::uint8_t>(c);
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = static_cast<std::uint8_t>(c + 0x20);
}

// Capital -> small letter pairs of code page 850 beyond ASCII.
constexpr std::uint8_t kIbmCasePairs[][2] = {
    {0x8E, 0x84}, {0x8F, 0x86}, {0x90, 0x82}, {0x92, 0x91}, {0x99, 0x94}, {0x9A, 0x81},
    {0x9D, 0x9B}, {0xA5, 0xA4}, {0xB5, 0xA0}, {0xB6, 0x83}, {0xB7, 0x85}, {0xC7, 0xC6},
    {0xD2, 0x88}, {0xD3, 0x89}, {0xD4, 0x8A}, {0xD6, 0xA1}, {0xD7, 0x8C}, {0xD8, 0x8B},
    {0xE0, 0xA2}, {0xE2, 0x93}, {0xE3, 0x95}, {0xE5, 0xE4}, {0xE9, 0xA3}, {0xEA, 0x96},
    {0xEB, 0x97}, {0xED, 0xEC},
};

}  // namespace

void BuildIbmLowerCaseTable(TByteMap& table) {
  IdentityWithAscii(table);
  for (const auto& pair : kIbmCasePairs) table[pair[0]] = pair[1];
}

void BuildIsoLowerCaseTable(TByteMap& table) {
  IdentityWithAscii(table);
  for (int c = 0xC0; c <= 0xDE; ++c) table[c] = static_cast<std::uint8_t>(c + 0x20);
}

std::string LowerCaseText(const TByteMap& table, std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(table[static_cast<std::uint8_t>(c)]);
  return result;
}

void WriteOutputChar(std::string& out, std::uint8_t c) {
  if (c != 0x1A) out += static_cast<char>(c);
}

void WriteCodePageText(const FoundationRun& run, std::string& out, std::string_view text,
                       bool htmlAttribute) {
  const bool iso = run.Ini.SourceIsIso;
  for (char c : text) {
    if (c == '"' && htmlAttribute && !iso)
      out += '\'';
    else
      AppendWindowsChar(out, static_cast<std::uint8_t>(c), iso, run.CharConversion.Tables,
                        htmlAttribute);
  }
}

std::string NormalizeFileName(FoundationRun& run, std::string_view name) {
  // Every scheme ends with a colon: a name without one is no address (the common case).
  if (name.find(':') != std::string_view::npos && (IsNetworkUrl(name) || IsSpecialUrl(name)))
    return std::string(name);
  std::string result(name.substr(0, kShortStringMax));
  if (result.size() < 2) return result;
  const TIniSettings& ini = run.Ini;
  const bool fat = run.Switches.FatFileNames;
  const TByteMap& lower = run.FileNames.LowerCaseTable;
  // One casing per part, decided once: names are made for every page and button.
  const auto convert = [&](std::span<char> part, bool capitals) {
    if (capitals)
      for (char& c : part) c = AsciiUpper(c);
    else
      for (char& c : part) c = static_cast<char>(lower[static_cast<std::uint8_t>(c)]);
  };
  const bool firstCapital = ini.CapitalFirstLetter || fat;
  const bool otherCapitals = ini.CapitalOtherLetters || fat;
  if (IsDiskNameWithLetters(result)) {
    result = CaseDiskName(result, lower, firstCapital, otherCapitals);
  } else {
    const std::span<char> text(result);
    convert(text.first(1), firstCapital);
    convert(text.subspan(1), otherCapitals);
  }
  if (run.FileNames.PageExtension.size() == 4 && result.size() > 12 && (ini.DosFileNames || fat)) {
    run.Reporter.ReportSourceError({MessageId::FileNameTooLongForDos, name});
  }
  return result;
}

namespace {

std::string MakeTopicFileNameNow(FoundationRun& run, std::int16_t number, TTopicPage page) {
  TFileNameState& names = run.FileNames;
  const TIdMark* mark = nullptr;
  for (const TIdMark& m : names.IdMarkList) {
    if (m.FileNumber == number) {
      mark = &m;
      break;
    }
  }
  std::string base;
  if (mark != nullptr && page == TTopicPage::Topic && IsUsablePageName(mark->Name)) {
    base = CutText(run.Switches.PageNamePrefix + mark->Name, kPageBaseMax);
    names.LastPageIdName = mark->Name;
  } else {
    // Built in one string: page names are made for every link of the text.
    const std::string& prefix = run.Switches.PageNamePrefix;
    base.reserve(prefix.size() + 8 + names.PageExtension.size());
    base = prefix;
    base += 'N';
    const std::string digits = std::to_string(number);
    if (number <= 99) base.append(number <= 9 ? 2 : 1, '0');
    base += digits;
    if (base.size() > kPageBaseMax) base.resize(kPageBaseMax);
    names.LastPageIdName.clear();
  }
  if (page == TTopicPage::Frameset)
    base += 'F';
  else if (page == TTopicPage::Text)
    base += 'T';
  else if (page == TTopicPage::Notes)
    base += 'N';
  return NormalizeFileName(run, base + names.PageExtension);
}

// Whether NormalizeFileName reports this name as too long for DOS: such a name is made anew
// each time, so that each use still reports it.
bool ReportsLongName(const FoundationRun& run, const std::string& name) {
  return run.FileNames.PageExtension.size() == 4 && name.size() > 12 &&
         (run.Ini.DosFileNames || run.Switches.FatFileNames);
}

unsigned MemoFlags(const FoundationRun& run) {
  return (run.Ini.CapitalFirstLetter ? 1u : 0u) | (run.Ini.CapitalOtherLetters ? 2u : 0u) |
         (run.Ini.DosFileNames ? 4u : 0u) | (run.Switches.FatFileNames ? 8u : 0u);
}

// The settings compared are a few bytes long: a loop costs less than a library call.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Whether the memo was filled under the present settings.
[[gnu::always_inline]] inline bool MemoCurrent(const FoundationRun& run) {
  const TTopicNameMemo& memo = run.FileNames.TopicNames;
  return memo.Marks == run.FileNames.IdMarkList.size() && memo.Flags == MemoFlags(run) &&
         SameText(memo.Extension, run.FileNames.PageExtension) &&
         SameText(memo.Prefix, run.Switches.PageNamePrefix);
}

// A name the memo does not hold yet, or one that is not kept there.
[[gnu::noinline]] const std::string& MakeAndKeepTopicFileName(FoundationRun& run,
                                                              std::int16_t number,
                                                              TTopicPage page) {
  TFileNameState& names = run.FileNames;
  TTopicNameMemo& memo = names.TopicNames;
  const bool slotted = page == TTopicPage::Topic && number >= 0;
  if (slotted && !MemoCurrent(run)) {
    memo.Slots.clear();
    memo.Marks = names.IdMarkList.size();
    memo.Flags = MemoFlags(run);
    memo.Extension = names.PageExtension;
    memo.Prefix = run.Switches.PageNamePrefix;
  }
  std::string name = MakeTopicFileNameNow(run, number, page);
  if (!slotted || ReportsLongName(run, name)) {
    memo.Unkept = std::move(name);
    return memo.Unkept;
  }
  const auto at = static_cast<std::size_t>(number);
  if (at >= memo.Slots.size()) memo.Slots.resize(at + 1);
  memo.Slots[at] = {true, std::move(name), names.LastPageIdName};
  return memo.Slots[at].Name;
}

}  // namespace

const std::string& MakeTopicFileName(FoundationRun& run, std::int16_t number, TTopicPage page) {
  TFileNameState& names = run.FileNames;
  const std::vector<TTopicNameMemo::TSlot>& slots = names.TopicNames.Slots;
  const auto at = static_cast<std::size_t>(number);
  if (page == TTopicPage::Topic && number >= 0 && at < slots.size() && slots[at].Made &&
      MemoCurrent(run)) {
    const TTopicNameMemo::TSlot& slot = slots[at];
    // Most pages have no .ID name: nothing to copy.
    if (slot.IdName.empty())
      names.LastPageIdName.clear();
    else
      names.LastPageIdName = slot.IdName;
    return slot.Name;
  }
  return MakeAndKeepTopicFileName(run, number, page);
}

std::string ContentsFileName(const FoundationRun& run) {
  const std::string& help = run.FileNames.HelpContentsExtension;
  // A page name: the source's own name, never its folder ("Src/src.txt" gives "src.hhc").
  if (!help.empty()) return SetFileExtension(FileNamePart(run.Switches.SourceFileName), help);
  return "INDEX" + run.FileNames.PageExtension;
}

std::string ContentsTreeFileName(const FoundationRun& run) {
  if (run.FileNames.HelpContentsExtension.empty() && run.Ini.ContentsTreeOn)
    return "INDXA" + run.FileNames.PageExtension;
  return ContentsFileName(run);
}

std::string IndexFileName(const FoundationRun& run) {
  const std::string& help = run.FileNames.HelpIndexExtension;
  if (!help.empty()) return SetFileExtension(FileNamePart(run.Switches.SourceFileName), help);
  return "IDX_W" + run.FileNames.PageExtension;
}

std::string ChoosePageExtension(const FoundationRun& run, std::string_view extension) {
  const bool fat = run.Switches.FatFileNames;
  const bool shortExtension = fat || run.Ini.ExtensionLength == 4;
  const bool capitals = fat || run.Ini.CapitalOtherLetters;
  std::string chosen(shortExtension ? extension.substr(0, 4) : extension);
  if (capitals)
    for (char& c : chosen)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return chosen;
}

}  // namespace skeldon
