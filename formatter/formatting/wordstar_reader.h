// The reader of the formatting run: decodes WordStar documents (high-bit flags, 0x1D blocks,
// ESC pairs) and plain text in the IBM or Windows character set, recognises note markers and
// margin notes, and dispatches each character of the text.
#pragma once

#include <cstdint>
#include <string>

#include "formatter/common/formatted_file.h"
#include "formatter/formatting/format_run.h"

namespace tavrel {

inline constexpr uint8_t kEndOfInput = kEndOfFileMark;  // what a read beyond the end gives

// Makes bytes the input of the run and resets the reader's position.
void SetInput(FormatRun& run, std::string bytes);
// Resets the reader's position to the start of the input it has just opened.
void StartInput(FormatRun& run);
// No byte of a 0x1D block is waiting.
inline bool QueueEmpty(const ReaderState& r) { return r.QueueRead > r.QueueCount; }
// True when every byte was read (a pushed-back character may still be waiting). Asked before
// every character of the text, so inline.
inline bool AtInputEnd(const FormatRun& run) { return run.Reader.AllBytesRead(); }

// The next character by input character mode; a bare LF comes as CR then LF.
uint8_t ReadInputChar(FormatRun& run);
// ReadInputChar plus note markers and margin notes.
uint8_t NextSourceChar(FormatRun& run);

// A character for the character loop to take again.
void PushBack(FormatRun& run, uint8_t c);

// Reads the typed indentation of the next line.
void StartLine(FormatRun& run);
// Processes the current character.
void DispatchCharacter(FormatRun& run);
// DispatchCharacter, then word breaking when 6 characters lie beyond the margin.
void ProcessCharacter(FormatRun& run);
// Reads and processes the characters that follow as long as they are plain text on the usual
// road (a WordStar byte, formatting on, no dot line, note or index mark in the way), each as
// NextSourceChar then ProcessCharacter would, and the run is not stopped. The character loop
// has asked for the first: false when it was not taken, and nothing was read.
bool TakePlainText(FormatRun& run);
// Injects a character (macro bodies, heading numbers, template text).
void FeedCharacter(FormatRun& run, uint8_t c);
// A line end of a note's own (its end, its line-end character), fed as a CR without an LF.
void FeedLineEnd(FormatRun& run);
// A character of code page 437 (a Greek heading number), which the formatted file marks so.
void FeedCodePage437Character(FormatRun& run, uint8_t c);
void FeedText(FormatRun& run, const std::string& text);

// Stream switches; each loads the character widths of the stream's font.
void SelectNotesStream(FormatRun& run);
void SelectTextStream(FormatRun& run);
void BeginNote(FormatRun& run);
void EndNote(FormatRun& run);

// Ends the run with a message: 2 end marker missing, 3 begin marker missing, 100 user stop.
void AbortFormatting(FormatRun& run, int code);

}  // namespace tavrel
