// What a target writes, as the passes ask for it. One implementation per target family (HTML
// with and without frames and HTML Help; RTF for WinHelp 3, WinHelp 4 and RTF text; IPF): the
// passes call these and never ask which target runs; the differences inside a family live in its
// implementation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace skeldon {

struct CompilerRun;

class TTargetWriter {
 public:
  virtual ~TTargetWriter() = default;

  // ---- Run, files and pages ----

  // ---- end of run, files and pages ----

  // ---- Topics and headings ----

  // ---- end of topics and headings ----

  // ---- Running text: characters, line starts, pictures ----

  // Footnotes. Where the text behind a footnote's begin character goes: on in the running text,
  // to the notes page at once (the pass copies it there), or to the end of the topic (the pass
  // records where it starts and leaves it out of the running text).
  enum class TFootnotePlace { RunningText, NotesPage, TopicEnd };
  virtual TFootnotePlace FootnotePlace(const CompilerRun& run) const = 0;
  // Whether a footnote begin inside an open footnote is reported as a missing end.
  virtual bool ReportsFootnoteInFootnote(const CompilerRun& run) const = 0;
  // The mark of footnote n in the running text (and, for the notes page, the start of its note);
  // anchor: the anchor text, picture: the anchor's graphics character's picture, or empty.
  virtual void WriteFootnoteBegin(CompilerRun& run, std::int32_t n, const std::string& anchor,
                                  std::string picture) const = 0;
  virtual void WriteFootnoteEnd(CompilerRun& run, const std::string& anchor,
                                const std::string& picture) const = 0;
  // The text of a footnote on the notes page, as the pass reads it.
  virtual void WriteFootnoteNoteChar(CompilerRun& run, std::uint8_t c) const = 0;
  // lineBreak: the source line end was a line break of the text, not only a word space.
  virtual void WriteFootnoteNoteLineEnd(CompilerRun& run, bool lineBreak) const = 0;
  virtual void WriteFootnoteNoteEnd(CompilerRun& run) const = 0;
  // Whether the blank after a footnote end character stays in the text.
  virtual bool KeepsBlankAfterFootnote(const CompilerRun& run) const = 0;

  // Line starts and lists. Whether lists open and close with markup of their own; otherwise an
  // item is a paragraph with a hanging indent, and the pass writes its list character.
  virtual bool NestsListMarkup(const CompilerRun& run) const = 0;
  // Whether a list item lets the words of the topic link again (links once per paragraph).
  virtual bool ListItemRepeatsLinks(const CompilerRun& run) const = 0;
  // The margin of the line's indentation (Markup.IndentLevel + MarginLevel) after a change.
  virtual void WriteIndentMargin(CompilerRun& run) const = 0;
  virtual void WriteListOpen(CompilerRun& run, std::int32_t listType) const = 0;
  // The start of an item at level (Markup.ListLevel is still the level before it); counter: its
  // number in a numbered list.
  virtual void WriteListItemStart(CompilerRun& run, int level, std::int32_t listType,
                                  int counter) const = 0;
  // After the list character of an item paragraph, before its text.
  virtual void WriteListItemTextStart(CompilerRun& run) const = 0;
  // The end of the item paragraphs of a list, back to the running margin.
  virtual void WriteListParagraphsEnd(CompilerRun& run) const = 0;
  // The indent group after a break outside lists, carrying the current font again.
  virtual void WriteIndentGroupStart(CompilerRun& run) const = 0;
  // The end of a line of a line-drawing block.
  virtual void WriteLineDrawingLineEnd(CompilerRun& run) const = 0;

  // Pictures. The name a picture command or graphics character names, looked up in the picture
  // directory (.BD) where the target's pages refer to it there.
  virtual std::string PictureFileName(const CompilerRun& run, const std::string& directory,
                                      std::string_view name) const = 0;
  // The extension a picture name without one gets.
  virtual const char* DefaultPictureExtension(const CompilerRun& run) const = 0;
  // The recorded size of a picture in thousands of bytes, 0xFFFF when unknown.
  using TPictureSizeKb = std::uint16_t (*)(CompilerRun& run, std::string_view name);
  // A picture of the .BM command; alignment: 0 none, 1 centre, 2 left, 3 right.
  virtual void WritePicture(CompilerRun& run, const std::string& name, std::uint8_t alignment,
                            TPictureSizeKb sizeKb) const = 0;

  // ---- end of running text ----

  // ---- Dot commands ----

  // ---- end of dot commands ----

  // ---- Links, lists, tables, line blocks, index and contents ----

  // ---- end of links, lists, tables, line blocks, index and contents ----
};

// The writer of the run's target. The writers hold no state of their own (the run does), so one
// shared instance per family serves every run and thread.
TTargetWriter& Target(const CompilerRun& run);

}  // namespace skeldon
