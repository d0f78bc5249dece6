// The state of one formatting run. Every unit of the engine keeps its per-run state here
// instead of in globals, so that tests and threads never share state by accident. A run
// object is made by the caller (job thread or test), configured, and passed to FormatFile.
//
// Units of the engine add their own state as one member line each (a struct defined in
// their own header), in the block marked for them below.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "formatter/common/file_services.h"
#include "formatter/common/formatted_file.h"
#include "formatter/common/message_boxes.h"
#include "formatter/common/notifications.h"
#include "formatter/common/run_messages.h"
#include "formatter/common/settings_record.h"
#include "formatter/fonts/printer_data.h"
#include "formatter/formatting/contents_template.h"
#include "formatter/formatting/formatted_writer.h"
#include "formatter/formatting/graphics_files.h"
#include "formatter/formatting/input_source.h"
#include "formatter/formatting/number_argument.h"
#include "formatter/formatting/word_breaking.h"

namespace tavrel {

inline constexpr int kHeldTextRoom = 54;       // characters of the word buffer
inline constexpr int kWrittenTailRoom = 64;    // characters of a word kept after it is written
inline constexpr int kDotLineRoom = 248;       // characters of a collected dot line
inline constexpr int kMaxConditionWords = 20;  // words of the condition text
inline constexpr int kConditionWordLength = 30;
inline constexpr int kMaxFontNumber = 208;

// An index mark of running text whose word is still held for line breaking: the word may
// yet go to the next line, and so to the next page.
struct PendingIndexMark {
  uint32_t Number = 0;
  OutputStream Stream = OutputStream::kNotes;
  bool Resolved = false;
  int32_t Page = 0;
  // The input offset where the mark ended (or of its dot line) and whether it was in the
  // document itself, not in an included file.
  size_t SourceOffset = 0;
  bool InDocument = false;
  bool FromDotLine = false;
  std::array<std::string, 4> Lines;  // per volume: the entry and its form, before the page
};

// One file of a formatting job.
struct TJobListNode {
  std::string FileName;
  std::unique_ptr<TJobListNode> Next;
};

// Per output stream: the line being built, word breaking and held line ends.
struct LineStream {
  // Word buffer: positions 1..54 are used; index 0 is unused so positions match the rules.
  std::array<uint8_t, kHeldTextRoom + 1> held{};
  std::array<uint8_t, kHeldTextRoom + 1> no_break_mark{};
  // The number of the last index mark that ends at the character (0: none); the mark takes
  // the page on which the character is written.
  std::array<uint32_t, kHeldTextRoom + 1> index_mark_end{};
  int HeldLen = 0;
  // The tallest graphics character written on the line so far, in 1/48 inch.
  std::int32_t TallestPicture = 0;
  // Held characters in front of the zone: the blank before the word that runs into the zone
  // and that word's start, so that a word fitting on a line can go to the next one whole.
  int HeldBeforeZone = 0;
  // The text written since the last blank or hard line end (its last kWrittenTailRoom bytes):
  // the start of a word that the held text goes on with, when a word longer than the line was
  // broken or written in part. Hyphenation patterns read the word whole with it.
  std::array<uint8_t, kWrittenTailRoom> WrittenTail{};
  int WrittenTailLen = 0;

  LinePosition Line;        // horizontal position of the next character (layout units)
  int32_t RightMargin = 0;  // layout units
  int32_t ZoneWidth = 0;    // hyphenation zone width (layout units)
  bool ZoneOn = true;       // hyphenation zone active on this line
  int Overflow = 0;         // characters held beyond the right margin
  int BlankRun = 0;         // consecutive blanks written
  bool NoBreak = false;     // character 7 seen, cleared by a blank

  int PendingCount = 0;  // hard line ends held back while the line overflowed
  int PendingPos = 0;    // held-text position after which they fall
  // Which of them are kept soft line ends of the document (bit k: the k-th line end).
  uint32_t PendingSoft = 0;

  int TypedIndentCount = 0;    // column marks typed at the start of the source line
  int32_t TypedIndentPos = 0;  // the same as a position
  int32_t PrevStartPos = 0;    // start position of the previous line
  int ColWidth = 0;            // column unit of the font of the current line
  int PrevColWidth = 0;        // ... and of the previous line

  bool FormattingOn = true;  // ".AW"/".BA"/".BE"
  int IndentChars = 0;       // column marks written as the line's indentation

  int32_t ZoneStart() const { return RightMargin - ZoneWidth; }

  // The next place of the word buffer.
  void Hold(uint8_t c, uint8_t no_break, uint32_t mark) {
    ++HeldLen;
    held[HeldLen] = c;
    no_break_mark[HeldLen] = no_break;
    index_mark_end[HeldLen] = mark;
  }
  // Text that went to the writer: a blank starts the tail again; control bytes are no text.
  void NoteWritten(const uint8_t* text, int n) {
    for (int i = n - 1; i >= 0; --i)
      if (text[i] == ' ') {
        WrittenTailLen = 0;
        text += i + 1;
        n -= i + 1;
        break;
      }
    for (int i = 0; i < n; ++i) {
      if (text[i] < ' ') continue;
      if (WrittenTailLen == kWrittenTailRoom) {
        std::memmove(WrittenTail.data(), WrittenTail.data() + 1, kWrittenTailRoom - 1);
        --WrittenTailLen;
      }
      WrittenTail[static_cast<std::size_t>(WrittenTailLen++)] = text[i];
    }
  }
  // Word assembly (AssembleWordChar) of a character that joins a held word, the usual case:
  // held in the zone where there is room, or in front of it. False, with nothing done, for
  // every other case. Inline, as nearly every character of the text is held this way.
  bool HoldWordChar(uint8_t c) {
    if (HeldLen <= 0 || HeldLen >= kHeldTextRoom || c == ' ') return false;
    const uint8_t no_break = NoBreak ? 1 : 0;
    if (ZoneOn && Line.Position > ZoneStart()) {
      Hold(c, no_break, 0);
      if (Line.Position > RightMargin) ++Overflow;
      return true;
    }
    if (HeldLen != HeldBeforeZone) return false;
    BlankRun = 0;
    Hold(c, no_break, 0);
    HeldBeforeZone = HeldLen;
    return true;
  }
};

// How the reader takes the input's bytes (InputMode): as a WordStar document (eighth bits,
// blocks and ESC pairs decoded), as plain text in code page 850 (".IB") or as plain text in
// Windows characters (".WI", text files).
enum class InputReading : std::uint8_t { kWordStar, kIbm, kWindows };

// The WordStar / plain-text reader.
struct ReaderState {
  InputSource Input;  // the input file, read as it is needed
  size_t InputPos = 0;
  bool InputOpen = false;

  uint8_t Current = 0;  // current character
  bool Pushed = false;  // a character pushed back for the character loop
  uint8_t PushedChar = 0;

  std::array<uint8_t, 256> Queue{};  // bytes from 0x1D blocks, positions 1..255
  int QueueCount = 0;
  int QueueRead = 1;

  bool EofRead = false;    // the last read went beyond the end
  bool PendingLf = false;  // a bare LF was given as CR; the LF follows
  uint8_t LastDecoded = 0;
  // The character of the last ESC c kEscapeEnd437 pair read, until it is dispatched: a code
  // page 437 character (0: none).
  uint8_t CodePage437Char = 0;
  // The run's own notes file: its soft spaces are the columns it wrote, not WordStar's fill.
  bool SoftSpacesAreColumns = false;
  bool HavePushedByte = false;  // plain text: byte read ahead after the prefix
  uint8_t PushedByte = 0;

  InputReading InputMode = InputReading::kWordStar;
  uint8_t ColumnChar = 0;                 // ".SC"
  uint8_t ControlPrefix = 0;              // ".PC"
  std::array<uint8_t, 256> InputTable{};  // the WordStar reading's translation

  bool ParagraphStyle = false;  // a 0x1D paragraph-style block was passed
  uint8_t StyleLevel = 0;

  // notes (markers and number: NotesState)
  bool NoteJustEnded = false;
  bool NoteLineEnded = true;
  bool IndentNextNoteLine = false;
  // The line end in hand was fed by a note's end or its line-end character, not read: the
  // source holds no LF after it, and the character that follows belongs to the text.
  bool LineEndFed = false;

  // margin notes
  bool MarginNotesOn = false;
  uint8_t MarginOpen = 0, MarginClose = 0;
  bool MarginCollectAllowed = true;
  uint8_t MarginNoteLead = 0, MarginNoteTrail = 0;  // the two note characters of ".MN"
  int MarginWidth = 1;                              // columns; 1 while margin notes are off

  // dot-line collection
  bool CollectingDot = false;
  std::string DotLine;

  bool DotLineFollows = false;  // held text is forced out before a dot line
  bool DropNextBlank = false;   // soft hyphen seen with formatting on
  int RightJustifyCount = 0;    // control 0 in this line
  bool LineStartFlag = true;    // set at CR, cleared by every character except LF
  // Text of the current source line has been read: a "." that follows is text, even where the
  // run's own line break has left its output line empty.
  bool InSourceLine = false;
  bool HyphenationCancelled = false;
  int IncludeDepth = 0;

  // True when every byte was read (a pushed-back character may still be waiting): no byte of
  // a 0x1D block waits, and the input is at its end or its end-of-file mark. Asked before
  // every character of the text, so inline.
  bool AllBytesRead() const {
    if (QueueRead <= QueueCount || HavePushedByte || PendingLf) return false;
    const int b = Input.Peek(InputPos);
    return b < 0 || b == kEndOfFileMark;
  }
  // The character the character loop takes next: the one pushed back, else the current one;
  // a carriage return when nothing follows (the next line counts as empty). What the line
  // builder asks when it indents a line, without reading.
  uint8_t NextChar() const {
    if (Pushed) return PushedChar;
    if (EofRead || AllBytesRead()) return kCarriageReturn;
    return Current;
  }
};

struct TDotMacro {
  std::string Name;  // upper case, at most 30 characters
  std::string Body;  // at most 199 characters
  bool Active = false;
};

// How the number of a margin command applies: a "+" or "-" before it (".RM +5") moves the
// margin by it, a bare number sets it.
enum class ArgumentSign : std::uint8_t { kAdd, kSubtract, kAbsolute };

// The dot-command interpreter and the layout state it changes.
struct DotState {
  bool ConditionalOutput = true;
  bool SavedCondition = true;  // ".HT"
  bool CopyLine = false;
  ArgumentSign SignMode = ArgumentSign::kAbsolute;
  std::string Command;  // two letters, upper case
  bool FirstUpper = true;
  size_t ReadPos = 0;  // 1-based read position in the dot line

  std::array<int, 3> PendingHeights{};
  int PendingRightMargin = 0;
  bool NewPageRequest = false;

  int LeftMargin = 0;               // 0-based columns
  int ParagraphMargin = 0;          // 0-based columns
  bool ParagraphMarginSet = false;  // by .PM above 0; until then it follows the left margin
  bool ParagraphStart = true;
  int Gutter = 0;  // columns
  int IndentScale = 60;
  bool FormattingOffTotal = false;
  bool ParagraphNumbering = false;
  int GraphicsSize = 0;
  GraphicsCharTable GraphicsChars;  // ".GR" and ".BT": characters counted with a picture's width
  bool GraphicsLines = false;
  int BitmapWidth = 100;
  int MinimumUnhyphenated = 3;
  int HyphenationMode = 0;
  int SavedHyphenationMode = 0;
  int MdValue = 0;
  std::array<int, 3> TypedHeights{8, 8, 8};  // line heights as typed, before normalising
  bool NoPageRoomReported = false;           // ".PL" not above ".MT" + ".MB", told once per file

  int HeadingLevel = 1;
  std::array<int, 10> HeadingNumbers{};  // levels 1..9
  bool NumbersJustSet = false;
  bool HeadingPending = false;
  bool HeadingInProgress = false;
  bool TemplateOutput = false;
  bool MacroExpanding = false;

  std::vector<TDotMacro> Macros;

  // index marks in running text, per volume
  std::array<bool, 4> IndexRecording{};
  std::array<bool, 4> IndexCapital{};
  bool IndexPhrase = false;
  bool IndexAfterLineEnd = false;  // the last character of a phrase mark was a soft line end
  int IndexMarkStart = 0;          // line character count where the marks began
  std::array<int, 4> IndexEntries{};
  std::array<std::string, 4> IndexText;            // the entry recorded so far
  std::deque<PendingIndexMark> PendingIndexMarks;  // in the order of the text
  uint32_t LastIndexMark = 0;

  // fonts
  std::array<uint8_t, 4> FontSlots{};
  std::array<uint8_t, 4> SavedFontSlots{};
  int CurrentSlot = 0;
  bool AlternateActive = false;
  uint8_t AlternateSaved = 0;
  uint8_t NormalFont = 3;
  uint8_t AlternateFont = 112;
  std::array<bool, kMaxFontNumber + 1> font_used{};
  std::array<uint8_t, 256> Widths{};  // widths of the current font (printer dots)
  int32_t ColumnWidth = 0;            // column unit of the current font
};

// Run-wide names, modes and counters of the formatting run.
struct RunState {
  std::unique_ptr<TJobListNode> Jobs;
  std::string InputName, OutputName, NotesName, IndexName;
  bool ContentsMode = false;
  bool IndexScan = false;
  // An index scan of a formatted file: the page on which the printer puts each of its text
  // lines (by offset, in file order). Its marks take these pages instead of the run's own count.
  const std::vector<PrintedLinePage>* PrintedPages = nullptr;
  bool SameName = false;
  std::string ConditionText;
  std::vector<std::string> ConditionWords;
  int ColumnUnit = 12;  // printer dots per column of 1/10 inch
  bool Stop = false;    // the run stop flag
  int AbortCode = 0;
  uint8_t LastWritten = kLineFeed;            // last character passed to the writer
  std::array<int, 10> SavedHeadingNumbers{};  // for ".CN" without argument
  int SavedHeadingLevel = 1;
  std::string StatusName;  // output name cut to 20 characters, for the status line
  // For runs without files (fuzzing, benchmarks): the input bytes instead of the input file,
  // and the formatted file kept in memory (run.writer.Streams[OutputStream::kText].File.Memory()).
  bool InputFromMemory = false;
  std::string InputBytes;
  bool OutputInMemory = false;
  int StatusPages = 0;
};

// Where a run reports to: the message list, message boxes and the main window.
struct RunOutlets {
  MessageList& List;
  MessageBoxes& Boxes;
  MainNotifier& Notifier;
};

struct FormatRun {
  // settings: a snapshot taken when the job starts; printer: the measured widths of the
  // printer that formatting refers to (kept by the caller for the whole run).
  FormatRun(const TSettingsRecord& settings_snapshot, const TPrinterDataRecord& printer_data,
            RunOutlets outlets)
      : Settings(settings_snapshot),
        Printer(&printer_data),
        Messages(Settings, outlets.List, outlets.Boxes, outlets.Notifier),
        Writer(&Messages) {}
  FormatRun(const FormatRun&) = delete;
  FormatRun& operator=(const FormatRun&) = delete;

  TSettingsRecord Settings;
  const TPrinterDataRecord* Printer;
  FileContext Files;  // current document, program directory, search directories
  RunMessages Messages;
  std::unique_ptr<tavrel::Hyphenator> Hyphenator;  // null: hyphenation mode "none"
  // Index n - 1 for font n: Fonts.ini generated its italic and bold variants
  // (FontDefinitionTables::AutoVariant; may be null).
  const std::array<uint8_t, kFontCount>* AutoVariants = nullptr;

  RunState Run;
  ReaderState Reader;
  DotState Dot;
  PerStream<LineStream> Streams;
  OutputStream CurrentStream = OutputStream::kText;

  LineStream& Cur() { return Streams[CurrentStream]; }

  // ---- state of the other units of the engine, one line each ----
  LayoutValues Layout;
  PageState Pages;
  DotLineReader Dotline;
  FormattedWriter Writer;
  NotesState Notes;
  tavrel::IndexVolumes IndexVolumes;
  HeadingsTemplate Headings;  // loaded at the first heading of the job
};

// The run is to stop: by its own stop flag, an abort or the user. Asked before every character
// of the text, so inline.
[[gnu::always_inline]] inline bool Stopped(const FormatRun& run) {
  return run.Run.Stop || run.Messages.AbortRequested.load() != 0 ||
         run.Messages.RunStop.load() != 0 || run.Messages.UserStop.load() != 0;
}

}  // namespace tavrel
