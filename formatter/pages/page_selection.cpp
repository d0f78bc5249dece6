/*
 * Turns the typed page list of the print-range dialog into a table of from-to ranges and decides
 * for each printed page number whether a print run draws it. PageSelectedForPrinting uses the
 * table only when ParsePageList set ListValid, else it falls back to FirstPage; the odd/even
 * choice applies either way.
 */
#include "formatter/pages/page_selection.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "formatter/common/text_services.h"
#include "platform/decimal.h"

namespace tavrel {

namespace {

// A whole decimal integer, optionally signed; nothing else may follow. A '-' after the '+'
// is the sign, so "1-+-5" ends at page -5, as the list always read it.
bool ReadInteger(std::string_view text, std::int32_t& value) {
  if (text.starts_with("+-")) text.remove_prefix(1);
  std::int64_t number = 0;
  if (!platform::read_whole_decimal(text, INT32_MIN, INT32_MAX, number)) return false;
  value = static_cast<std::int32_t>(number);
  return true;
}

}  // namespace

void ParsePageList(std::string_view text, PageSelection& selection) {
  // Every slot is reset to 0-0, so ranges from an earlier list never survive into this one.
  selection.Ranges.fill(PageRange{});
  std::string line(text);
  // Commas become blanks, so "7,9" and "7 9" split into the same words.
  for (char& c : line)
    if (c == ',') c = ' ';
  WordList words;
  SplitLineIntoWords(line, words, 0);
  for (int n = 1;; ++n) {
    // The list ends at its first empty word or after kPageListWords words; reaching either end
    // means every word was read.
    if (n > kPageListWords || words[static_cast<std::size_t>(n - 1)].empty()) {
      selection.ListValid = true;
      return;
    }
    const std::string& word = words[static_cast<std::size_t>(n - 1)];
    std::string fromPart = word;
    // Without a dash both parts are the whole word, so "7" becomes the range 7-7; "12-16" splits
    // at its first dash, each part cut to 20 characters.
    std::string toPart = word;
    if (const std::size_t dash = word.find('-'); dash != std::string::npos) {
      fromPart = word.substr(0, std::min<std::size_t>(dash, 20));
      toPart = word.substr(dash + 1, 20);
    }
    PageRange& range = selection.Ranges[static_cast<std::size_t>(n - 1)];
    const bool fromOk = ReadInteger(fromPart, range.From);
    const bool toOk = ReadInteger(toPart, range.To);
    if (!fromOk) range.From = 0;
    if (!toOk) range.To = 0;
    // A word that begins with "-" has an empty from part: it counts from page 0.
    if ((!fromOk || !toOk) && !fromPart.empty()) {
      selection.ListValid = false;
      return;
    }
  }
}

bool PageInList(const PageSelection& selection, std::int32_t page) {
  for (const PageRange& r : selection.Ranges)
    if (page >= r.From && page <= r.To) return true;
  return false;
}

bool PassesParity(const PageSelection& selection, std::int32_t page) {
  // The remainder keeps the sign, so page -3 gives -1 and still counts as odd.
  const bool odd = (page % 2) != 0;
  return (selection.OddPages && odd) || (selection.EvenPages && !odd);
}

bool PageSelectedForPrinting(const PageSelection& selection, std::int32_t page) {
  if (selection.ListValid)
    return (PageInList(selection, page) != selection.Inverted) && PassesParity(selection, page);
  return page >= selection.FirstPage && PassesParity(selection, page);
}

}  // namespace tavrel
