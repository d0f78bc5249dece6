// The line builder: writes the lines of a stream to the formatted file. The reader and the word
// assembler (word_breaking) hand it characters, finished runs of held text and the ends of
// their lines; it alone writes them, their indentation and their line ends, and moves the page
// position. It calls back into neither.
#pragma once

#include <cstdint>

#include "formatter/formatting/format_run.h"

namespace tavrel {

// Empties the held text of the current stream and starts its next line.
void CloseLine(FormatRun& run);
// Writes the indentation of a new line; slot 1 after a break that carries held line ends.
void WriteLineIndent(FormatRun& run, int slot);
// Writes the held text of the current stream as it is (the line fits) and empties it.
void WriteHeldAsIs(FormatRun& run);
// Ends a line of the current stream hard where it is (CR LF) and starts the next: a blank
// line takes the paragraph's line height.
void EndLine(FormatRun& run);
// Ends a line of the current stream at a soft line end of the document: kept (formatting on),
// it carries the print attributes that are on to the next line (EmitKeptSoftLineEnd); else it
// is written as it stands.
void EndSoftLine(FormatRun& run, bool kept);
// The line decisions of word breaking, each written whole. The held text of the current stream
// is emptied and the line ended:
// - after all of it, where the line is (too little held text to break it); the next line gets
//   its indentation when line ends were held back;
void WriteUnbrokenLine(FormatRun& run);
// - after held positions 1..PendingPos of `was` (the stream before the break), with the line
//   ends held back there;
void EndLineAtHeldBackEnds(FormatRun& run, const LineStream& was);
// - broken after held position q of `was`, written as `last`: a soft hyphen (hyphen) or a
//   blank (blank), the attributes that are on closed and opened again around the soft line
//   end, and the new line's indentation (slot 1 when `was` held line ends back).
void EndLineBrokenAt(FormatRun& run, const LineStream& was, int q, uint8_t last, bool hyphen,
                     bool blank);
// Writes what the current stream holds as it is, then count line ends that were held back
// behind it; bit i of soft set: the i-th was a soft line end of the document, which the run
// keeps.
void EndLineAfterHeld(FormatRun& run, int count, uint32_t soft);

// ---- line services shared by the reader, the word assembler and the dot commands ----

// One character to the current stream through the formatted-file writer; remembers it as
// the last written character.
void EmitChar(FormatRun& run, uint8_t c);
// As EmitChar, for a character of the document's text (never the start of a dot line).
void EmitTextChar(FormatRun& run, uint8_t c);
// A character of code page 437 in the text (a Greek heading number), written as such; its
// width is already counted. Held text goes out before it (word_breaking's WriteOutHeldText):
// the held text keeps bytes alone, which would lose the code page.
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
// Flushes the text stream's buffered page-note line.
void FlushBufferedOutputLine(FormatRun& run);
// The width of the note mark in the note area, in columns.
int NoteMarkColumns(const FormatRun& run);

}  // namespace tavrel
