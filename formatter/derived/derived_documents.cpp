#include "formatter/derived/derived_documents.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "formatter/common/bilingual_texts.h"
#include "formatter/common/file_services.h"
#include "formatter/common/run_messages.h"
#include "formatter/common/settings_record.h"
#include "formatter/common/text_services.h"
#include "formatter/derived/contents_run.h"
#include "formatter/derived/derived_messages.h"
#include "formatter/derived/footnote_arrangement.h"
#include "platform/files.h"

namespace tavrel {

DerivedPageState StartPageState(const TSettingsRecord& settings) {
  DerivedPageState page;
  const TPageTemplate& t = CurrentPageTemplate(settings);
  page.PL = t.PL;
  page.MT = t.MT;
  page.MB = t.MB;
  page.ComputeTextHeight();
  // Lines are as high as the page engine prints them: formatting and printing start from the
  // settings' line height, and a page counted at another height breaks elsewhere.
  const std::int32_t lh = settings.DefaultLH != 0 ? settings.DefaultLH : 8;
  page.LineHeights = {lh, lh, lh};
  return page;
}

namespace {

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The files the file takes in with ".FI", and those they take in, found where the formatter
// looks for them. A name written with WordStar's marks (bit 7) is tried without them too.
void AddIncludedFiles(const std::string& file, const FileContext& files, int depth,
                      std::vector<std::string>& found) {
  if (depth >= kMaxIncludeDepth) return;
  const platform::ReadResult read = platform::read_file(file);
  if (!read.ok()) return;
  const std::string_view text(reinterpret_cast<const char*>(read.bytes.data()), read.bytes.size());
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.size() < 4 || (line[0] & 0x7F) != '.' || UpperAscii(line[1] & 0x7F) != 'F' ||
        UpperAscii(line[2] & 0x7F) != 'I')
      continue;
    std::string_view name = line.substr(3);
    while (!name.empty() && (name.front() & 0x7F) == ' ') name.remove_prefix(1);
    while (!name.empty() && (static_cast<unsigned char>(name.back() & 0x7F) <= ' '))
      name.remove_suffix(1);
    if (name.empty()) continue;
    std::string plain;
    for (char c : name) plain += static_cast<char>(c & 0x7F);
    for (std::string located : {std::string(name), plain}) {
      if (!LocateFile(located, files)) continue;
      if (std::find(found.begin(), found.end(), located) == found.end()) {
        found.push_back(located);
        AddIncludedFiles(located, files, depth + 1, found);
      }
      break;
    }
  }
}

}  // namespace

TextAndFootnotes TextAndFootnotesState(const std::string& document, const FileContext& files) {
  const std::string taf = ChangeFileExtension(document, "taf");
  if (!OutputExists(taf)) return TextAndFootnotes::kNone;
  const auto made = platform::get_file_time(ExactOutputName(taf));
  if (!made) return TextAndFootnotes::kNone;
  // Compared to the millisecond: an edit and a format soon after the arrangement count.
  std::vector<std::string> from = {ExactOutputName(document),
                                   ExactOutputName(ChangeFileExtension(document, "fmt")),
                                   ExactOutputName(ChangeFileExtension(document, "fun"))};
  AddIncludedFiles(from.front(), files, 0, from);
  for (const std::string& name : from) {
    const auto changed = platform::get_file_time(name);
    if (changed && *changed > *made) return TextAndFootnotes::kOutdated;
  }
  return TextAndFootnotes::kCurrent;
}

DerivedJobResult MakeDerivedDocument(char mode, const DerivedJobInput& input,
                                     RunMessages& messages) {
  messages.RunStop = 0;
  switch (mode) {
    case 'I':
      return ContentsRun(input, messages);
    case 'Z':
      return FootnoteArrangementRun(input, messages);
    default:
      return {};
  }
}

bool ParseDotNumber(std::string_view line, std::int32_t page, std::int32_t& value,
                    RunMessages& messages) {
  const std::string command = DotCommandOf(line);
  std::size_t i = 3;
  if (i < line.size() && line[i] == ' ') ++i;
  // All of the number: one longer than six characters is out of range, and cut to its first six
  // it would stand for another number.
  std::string number;
  while (i < line.size() &&
         ((line[i] >= '0' && line[i] <= '9') || line[i] == '"' || line[i] == '.'))
    number += line[i++];
  const std::uint8_t language = messages.Language();
  if (number.empty()) {
    messages.ReportFormatError(
        DerivedMessage(language, DerivedText::kNumberRequired, {std::to_string(page), command}));
    messages.InterruptFormatJob();
    return false;
  }
  if (number.size() > 6 || !ParseMeasure(number, value, command)) {
    messages.ReportFormatError(
        DerivedMessage(language, DerivedText::kNumberOutOfRange, {command, number}));
    messages.InterruptFormatJob();
    return false;
  }
  return true;
}

std::string FormattedLineReader::Next() {
  std::string line;
  while (pos_ < bytes_.size()) {
    const char c = bytes_[pos_];
    if (c == '\x1A') break;
    if (c == '\r') {
      ++pos_;
      if (pos_ < bytes_.size() && bytes_[pos_] == '\n') ++pos_;
      break;
    }
    if (static_cast<std::uint8_t>(c) == 0x1D && pos_ + 2 < bytes_.size()) {
      // a tagged block: 0x1D t1 t2 ... t1 t2 0x1D, taken over whole
      const std::string_view tag = bytes_.substr(pos_ + 1, 2);
      const std::size_t close = bytes_.find(std::string(tag) + '\x1D', pos_ + 3);
      if (close != std::string_view::npos) {
        line.append(bytes_.substr(pos_, close + 3 - pos_));
        pos_ = close + 3;
        continue;
      }
    }
    line += c;
    ++pos_;
  }
  return line;
}

std::string DotCommandOf(std::string_view line) {
  if (line.size() < 3 || line[0] != '.') return {};
  return MakeUpperCase(line.substr(1, 2));
}

}  // namespace tavrel
