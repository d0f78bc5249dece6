// Source text output: every character of running text, headings, index entries and link
// texts reaches its file here. Internal toggle characters become the target's markup; every
// other character goes on to the character conversion.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace skeldon {

struct WriterRun;

struct TSourceTextState {
  // .HC ON: text between '<' and '>' is the target's own markup, written as it stands; and
  // whether the text now written stands there.
  bool RawMarkupOn = false;
  bool InRawMarkup = false;
  bool ToggleChanged = false;
};

void WriteSourceChar(WriterRun& run, std::uint8_t c, std::string& f);
// Whether WriteSourceChar writes the character as it stands, with no other effect than
// WriteUnchangedText's: what the run's character table writes as it stands (ASCII letters and
// digits always; a blank not inside a text popup), but toggle characters and the pass's own
// marks (< > and the backslash).
bool WrittenAsItStands(const WriterRun& run, std::uint8_t c);
// Text that WriteSourceChar would write as it stands, byte for byte (letters and digits, and
// blanks where it keeps them): appended at once, with the effect that writing it character by
// character would have.
void WriteUnchangedText(WriterRun& run, std::string_view text, std::string& f);
void WriteSourceText(WriterRun& run, std::string_view text, std::string& f);
void WriteTargetText(WriterRun& run, std::string_view text, std::string& f);
std::string RemoveIndexFilterChars(const WriterRun& run, std::string_view text);

}  // namespace skeldon
