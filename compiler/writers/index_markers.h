// Index markers and topic keywords: the IPF ":i1"/":i2" tags of a marked index expression at
// its place in the text (the link pass checks the expression, see WriteIndexMarker), and the
// keyword list of a topic (WinHelp "K" footnote, HTML keywords).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace skeldon {

struct TIndexEntry;
struct WriterRun;

// Puts the IPF index tags held back by WriteIpfIndexMarker after the first line end the output got
// since; at the end of the text (atEnd) after a line end of their own when none came.
void PlaceHeldIndexTags(WriterRun& run, bool atEnd);
bool HasTopicKeywords(const WriterRun& run, std::uint16_t headingNumber);
void WriteTopicKeywords(WriterRun& run, std::uint16_t headingNumber);
void WriteKeywordWord(WriterRun& run, std::uint8_t firstChar, std::string_view word);
// One entry's keyword; the inverted form puts the last word first ("last, first others").
void WriteEntryKeyword(WriterRun& run, const TIndexEntry& e, bool invertedForm);
// The listed keywords of a topic, parted by ", ".
void WriteKeywordList(WriterRun& run, std::uint16_t headingNumber);
// The IPF index tags of a marked expression found or inserted as entry e; tags that would end
// the line after the marked word wait for PlaceHeldIndexTags.
void WriteIpfIndexMarker(WriterRun& run, TIndexEntry& e, bool several, bool inverted,
                         const std::string& first, const std::string& second);

}  // namespace skeldon
