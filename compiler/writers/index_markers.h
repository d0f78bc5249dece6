// Index markers and topic keywords: the IPF ":i1"/":i2" tags of a marked index expression at
// its place in the text, held back where needed (the link pass checks the expression, see
// WriteIndexMarker), and the keyword list of a topic (WinHelp "K" footnote, HTML keywords).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace skeldon {

struct TIndexEntry;
struct WriterRun;

bool HasTopicKeywords(const WriterRun& run, std::uint16_t headingNumber);
void WriteTopicKeywords(WriterRun& run, std::uint16_t headingNumber);
void WriteKeywordWord(WriterRun& run, std::uint8_t firstChar, std::string_view word);
// One entry's keyword; the inverted form puts the last word first ("last, first others").
void WriteEntryKeyword(WriterRun& run, const TIndexEntry& e, bool invertedForm);
// The listed keywords of a topic, parted by ", ".
void WriteKeywordList(WriterRun& run, std::uint16_t headingNumber);

}  // namespace skeldon
