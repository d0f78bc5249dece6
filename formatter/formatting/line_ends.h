// Line ends and held text: hard line ends of a stream, the indentation of the next line,
// line ends held back while a line overflows, and forcing held text out.
#pragma once

#include <cstdint>
#include <string>

#include "formatter/common/messages.h"
#include "formatter/formatting/format_run.h"

namespace tavrel {

// Ends the current line of the current stream (a CR of the text).
void HardLineEnd(FormatRun& run);
// Empties the held text of the current stream and starts its next line.
void CloseLine(FormatRun& run);
// Writes the indentation of a new line; slot 1 after a break that carries held line ends.
void WriteLineIndent(FormatRun& run, int slot);
// Forces the held text of a stream out through word breaking.
void ForceLineBreak(FormatRun& run, OutputStream stream, bool table_error);
// Writes what the current stream still holds at its end.
void FlushPendingLine(FormatRun& run);
// Writes the held text of the current stream as it is (the line fits) and empties it.
void WriteHeldAsIs(FormatRun& run);

// ---- line services shared by the reader, the word breaker and the dot commands ----

// One character to the current stream through the formatted-file writer; remembers it as
// the last written character.
void EmitChar(FormatRun& run, uint8_t c);
// As EmitChar, for a character of the document's text (never the start of a dot line).
void EmitTextChar(FormatRun& run, uint8_t c);
// A character of code page 437 in the text (a Greek heading number): written at once as such,
// after the held text; its width is already counted.
void EmitCodePage437Char(FormatRun& run, uint8_t c);
// CR LF for a soft line end of the document that the run keeps: print attributes that are on
// carry on to the next line, as they do at the run's own line breaks.
void EmitKeptSoftLineEnd(FormatRun& run);
// EmitTextChar for each of n (at least 1) characters, at which no index mark ends.
void EmitHeldText(FormatRun& run, const uint8_t* text, int n);
// EmitHeldChar for each held character from..to of held and marks (positions as in the word
// buffer).
void EmitHeldRange(FormatRun& run, const uint8_t* held, const uint32_t* marks, int from, int to);
// Writes a held character; the index marks that end at it (indexMark, 0 for none) take the
// page it is written on.
void EmitHeldChar(FormatRun& run, uint8_t c, uint32_t indexMark);
// Adds the width of a character to the horizontal position of the current stream. Done for
// every character of the text, so inline.
inline void AdvanceCharPosition(FormatRun& run, uint8_t c) {
  AdvancePosition(run.Cur().Line, c, run.Writer.Classes, run.Dot.Widths,
                  run.Dot.GraphicsChars.WidthOf(c));
}
// Advances the page position of the current stream by a line-height slot (0, 1, 2).
void AdvanceLineBy(FormatRun& run, int slot);
// The current stream's line counters to 0 (a new line starts).
void ResetLineCounters(FormatRun& run);
// The print attributes of the current stream that are on.
void StreamAttributes(FormatRun& run, bool& underline, bool& italic, bool& bold);
// An error (counted) or an information line of the run, in the language of the settings; the
// variable parts are code page 850 text of the document and shown with the message.
void ReportError(FormatRun& run, MessageId id, MessageArgs args = {});
void ReportError(FormatRun& run, const MessageTexts& texts);
void ReportInfo(FormatRun& run, MessageId id, MessageArgs args = {});
// Flushes the text stream's buffered page-note line.
void FlushBufferedOutputLine(FormatRun& run);
// The width of the note mark in the note area, in columns.
int NoteMarkColumns(const FormatRun& run);
// The text of the settings' language; `args` inserted as given.
std::string LanguageText(const FormatRun& run, MessageId id, MessageArgs args = {});

}  // namespace tavrel
