// What the dot-command units (dot_*.cpp) share among themselves; the rest of the formatter
// uses dot_commands.h.
#pragma once

#include <cstdint>
#include <string>

#include "formatter/formatting/format_run.h"

namespace tavrel {

// ASCII letter case only: command words and switch words are plain letters.
char Upper(char c);
std::string UpperAscii(std::string s);
bool IsDigitChar(char c);

// A font of the printer file with a face name and measured widths.
bool FontUsable(const FormatRun& run, uint8_t font);

// Of the index marks in running text (dot_index_marks.cpp), for the entries of ".IN" and ".IT",
// which wait for their pages in the same queue.
void NoteSourceOffset(const FormatRun& run, PendingIndexMark& m);
void WriteResolvedIndexMarks(FormatRun& run);

}  // namespace tavrel
