// What a target writes, as the passes ask for it. One implementation per target family (HTML
// with and without frames and HTML Help; RTF for WinHelp 3, WinHelp 4 and RTF text; IPF): the
// passes call these and never ask which target runs; the differences inside a family live in its
// implementation.
// The base writes each event as plain text, so that a family overrides only what it writes
// otherwise. The events here are those any target may write; the ones only the shipped families
// write (frames, help topics' headings, help tables) are in family_events.h.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/foundation/char_conversion.h"
#include "compiler/foundation/targets.h"
#include "compiler/writers/family_events.h"
#include "compiler/writers/target_kinds.h"
#include "compiler/writers/target_table.h"
#include "compiler/writers/writer_run.h"

namespace skeldon {

struct TIndexEntry;
struct THeadingNode;

// What a target answers whatever the run: its fixed strings and the yes/no questions whose
// answer is the target's alone. One constant row per target, in its family's file; the passes
// read them through Traits(run) on their per-character paths, without a call. A row names only
// what differs from these defaults, which are plain text's answers.
// A target's LineBreakColumn where its output lines end only where the text's lines end, and
// where the HTML, RTF and IPF outputs break their long lines.
inline constexpr std::int32_t kNoLineBreaks = std::numeric_limits<std::int32_t>::max();
inline constexpr std::int32_t kShippedLineBreakColumn = 80;

struct TTargetTraits {
  // ---- Run, files and pages ----
  // What the lower layers read instead of asking for the target (ApplyTargetSettings sets it):
  // the character table that escapes running text, the extensions of the help contents and index
  // files ("": pages), whether the first heading starts a page.
  const TCharTable* Chars = &kPlainTextChars;
  const char* HelpContentsExtension = "";
  const char* HelpIndexExtension = "";
  // The extension of the pages the run names (topic pages, contents and index pages), in full
  // and in small letters: the run cuts it to a dot and three letters for short names and writes
  // it in capitals where the settings ask (ChoosePageExtension).
  const char* PageExtension = ".txt";
  bool FirstHeadingStartsFile = false;
  // What a footnote's anchor shows when no picture stands for it.
  const char* FootnoteAnchorText = "**";
  // Whether lists still open at the end of the text are closed one by one with their end
  // markup (else a paragraph reset ends them all).
  bool ClosesListsWithEndMarkup = false;
  // Whether the text ends with the end of its last topic: its list paragraph and indent group
  // close before what the family held back for the topic (WriteTopicEnd).
  bool EndsTextWithTopicEnd = false;
  // Whether .EX and .ID link into other help files and programs.
  bool LinksIntoHelpFiles = false;
  // Whether the topics of another help file are named by numbers read from its header file
  // (else by the context ids the source gives).
  bool NumbersExternalTopics = false;
  // Whether .UR blocks of web addresses are allowed.
  bool AllowsUrlBlocks = false;

  // ---- Topics and headings ----
  // Whether the heading's text is copied into the topic after its end (with its index mark).
  bool CopiesHeadingText = false;
  // Whether a topic of a frame group links back to its main chapter above its heading copy.
  bool LinksGroupToMainChapter = false;
  // Whether the line of the link back to the main chapter sets its font even where none is
  // given.
  bool MainChapterLinkSetsFont = false;
  // What the word of an .ID line names in the heading pass: the topic's page, or the topic's
  // own context string.
  bool IdWordNamesPage = false;
  bool IdWordNamesTopic = false;
  // Whether lists are elements closed by end tags (else paragraph formatting that a reset ends).
  bool ListsHaveEndTags = false;
  // Whether indentation is nested elements that end with the topic.
  bool NestsIndentation = false;
  // Whether text after a break stands in an indent group of its own.
  bool IndentsInGroups = false;
  // Whether a line end of the source is a word space of the output.
  bool LineEndIsWordSpace = false;
  // Whether a topic lists its sub-chapters and the next chapter as links.
  bool WritesChapterLinks = false;
  // Whether the sub-chapter links may stand in a list.
  bool HasSubchapterLists = false;

  // ---- Running text ----
  // The column past which a blank of running text (a table cell's too) ends the output line
  // with a line end of the output's own, to keep its lines short; kNoLineBreaks: the output's
  // lines end only where the text or the target's markup ends them.
  std::int32_t LineBreakColumn = kNoLineBreaks;
  // Whether the blank after a footnote end character stays in the text: it does, so that the
  // word after a note stands apart from it, unless the target's note markup sets the words
  // apart itself.
  bool KeepsBlankAfterFootnote = true;
  // Whether lists open and close with markup of their own; otherwise an item is a paragraph
  // with a hanging indent, and the pass writes its list character.
  bool NestsListMarkup = false;
  // Whether a list item lets the words of the topic link again (links once per paragraph).
  bool ListItemRepeatsLinks = false;
  // The extension a picture name without one gets.
  const char* DefaultPictureExtension = ".BMP";
  // Whether a picture's copy must stand under exactly the name the output writes: a browser on
  // a server that tells case apart does not take a file whose name differs in case for it.
  bool PictureCopyNameExact = false;
  // Whether layout line ends are left out inside a centred block.
  bool DropsLineEndsInCentredBlock = false;
  // Whether a toggle character defined twice takes its last definition.
  bool TakesLastToggleDefinition = false;

  // ---- Dot commands ----
  // Centring starts and ends on a line of its own, broken by the pass.
  bool CentringBreaksLine = false;
  // .HR is a command only where the target has a horizontal rule.
  bool HasHorizontalRule = false;
  // A running-font command closes an open list first.
  bool FontCommandEndsList = false;
  // .HF includes a file of the target's own markup.
  bool IncludesMarkupFiles = false;
  // Whether the index lines of an .EX block name entries of other files (else it is skipped).
  bool KeepsExternalBlocks = false;
  // Whether the index lines of a .URL block are looked up outside, where such blocks are allowed.
  bool UrlBlockEntriesExternal = false;
  // A heading ended by a dot command: whether the indent group opens again.
  bool ReopensIndentAfterHeading = false;
  // .NR and .HD reserve page and heading numbers.
  bool ReservesNumbers = false;
  // Whether a frame layout's number without "hori" or "verti" before it is the horizontal split.
  bool BareFrameNumberIsHori = false;

  // ---- Links ----
  // The extension a URL icon's picture name takes when it names none; nullptr: no icons.
  const char* UrlIconExtension = nullptr;
  // Whether a link to an external address names a local file as a "file:" URL (otherwise the
  // scheme is taken off).
  bool AddressesFilesAsUrls = false;
  // Whether words link to the document's own topics, and whether "mailto:" addresses link.
  bool HasInternalLinks = false;
  bool HasMailLinks = false;

  // ---- Tables and lists ----
  // Whether line-drawing boxes are drawn with box-drawing characters.
  bool DrawsBoxCharacters = false;
  // Whether a cell spans the rows of the ditto cells below it (otherwise a ditto mark is a cell
  // of its own).
  bool HasRowSpans = false;
};

// Whether a table's .TA title is shown: "no" asks for a table without one.
inline bool TableTitleShown(std::string_view title) {
  return title != "no" && title != "NO" && title != "No";
}

// The events every target writes, or takes the base's plain text for; the family-only events
// it inherits (family_events.h) have defaults a new target keeps.
class TTargetWriter : public TFamilyEvents {
 public:
  // ---- Run and files ----

  // What the run announces it writes.
  virtual std::string OutputFilesText(const WriterRun& run) const;
  // Once the target is known, before the source is read: the family's own state of the run
  // starts afresh in the run's family slot (WriterRun::FamilyState), with what it reads from
  // disk for every page.
  virtual void PrepareRun(WriterRun& run) const;
  // Before the output pass: opens the output and writes what stands before the first heading.
  virtual void WriteRunStart(WriterRun& run) const;
  // After WriteRunStart, before the output pass reads the source: what the family keeps for the
  // output pass starts afresh.
  virtual void StartOutputPass(WriterRun& run) const;
  // After the output pass: what follows the last text, and the pages that hold no text.
  virtual void WriteRunEnd(WriterRun& run) const;
  // The project and contents files of the help compiler; the output file is closed.
  virtual void WriteProjectFiles(WriterRun& run) const;
  // The file of the run that the help compiler its row names is given ("": none).
  virtual std::string HelpCompilerInput(const WriterRun& run) const;
  // The closing messages, once the files are written (pageCount: the pages of a page target):
  // those the target's row names.
  virtual void ReportCreatedFiles(WriterRun& run, std::int64_t pageCount) const;

  // ---- Topics and headings ----

  // What the pass knows of a heading when its opening markup is written.
  struct THeadingStart {
    std::uint8_t Level = 1;
    THeadingNode* Node = nullptr;  // none where the heading pass made no node
    std::uint16_t Number = 0;
    bool First = false;  // the document's first heading
    char Font = '@';     // the level's heading font letter
    std::string_view TagDigits;
    bool PanelIdWanted = false;
    std::int32_t FrameGroupBase = 0;
  };
  virtual void WriteHeadingStart(WriterRun& run, const THeadingStart& heading) const;
  // What the pass knows of a heading when its closing markup is written: enough for an anchor
  // or an underline after the heading without state of the family's own.
  struct THeadingEnd {
    char TagDigit = '1';       // the heading tag's digit for its level (.HS)
    int Level = 1;             // the level of the heading (1 to 6)
    std::uint16_t Number = 0;  // the heading's number, as its THeadingStart had it
    // The heading's node, as its THeadingStart had it, with its title (WriteHeadingTitle writes
    // it as the running text has it); none where the heading pass made no node.
    const THeadingNode* Node = nullptr;
  };
  // The closing markup of a heading line.
  virtual void WriteHeadingEnd(WriterRun& run, const THeadingEnd& heading) const;
  // The gaps a topic switch leaves between the pieces of the output, each written whole by the
  // target. The base writes line ends with a line break (WriteLineBreak) in the gaps that
  // space links and headings.
  enum class TGapKind {
    TopicTextEnd,        // after the text of the topic that ends; the base: a line end
    BeforeChapterLinks,  // before the sub- and next-chapter links' label, where a line break
                         // (not a paragraph break) sets them off; the base: a line break
    BetweenTopics,       // before the next heading; the base: a line break between line ends
    // Where no chapter links are written, before a sub-topic: after a heading without text,
    // the base: a line break; after the topic's text, the base: a paragraph break.
    SubtopicAfterHeading,
    SubtopicAfterText,
  };
  virtual void WriteGap(WriterRun& run, TGapKind kind) const;
  // Ends the nested indentation of the topic (where the traits ask for NestsIndentation); false
  // where none was open.
  virtual bool EndNestedIndentation(WriterRun& run) const;
  // The end of a topic, once its text is written, and of the last at the end of the text:
  // what the family held back for it (the notes it writes at the topic's end, in noteFont,
  // their text from run.Passes.NoteTexts). The base holds nothing back.
  virtual void WriteTopicEnd(WriterRun& run, char noteFont) const;

  // Files of their own for topics. The share of the page and the font of the frame that shows
  // a page's footnotes.
  struct TFootnoteFrame {
    std::uint8_t Percent = 15;
    char Font = '@';
  };
  // Whether the heading of this level starts a new output file.
  virtual bool StartsFileAtHeading(const WriterRun& run, std::uint8_t level) const;
  // The end of the topic file that the file of the next topic follows.
  virtual void WriteTopicFileEnd(WriterRun& run) const;
  // Creates the file of the topic that starts (with its footnote frameset where it has one).
  virtual void OpenTopicFile(WriterRun& run, THeadingNode* node, bool groupPage,
                             const TFootnoteFrame& frame) const;

  // ---- Running text ----

  // The text the passes write, each piece through the event that says what it is; the writer
  // alone puts the bytes into its output. The running text of the source, each character
  // through the target's character table and toggles (WriteTextChar), a piece of it
  // (WriteText), and a piece that the table writes as it stands, byte for byte
  // (WriteTextAsItStands: only text that WrittenAsItStands takes).
  virtual void WriteTextChar(WriterRun& run, std::uint8_t c) const;
  virtual void WriteText(WriterRun& run, std::string_view text) const;
  virtual void WriteTextAsItStands(WriterRun& run, std::string_view text) const;
  // A line end of the output where the text or a piece of the output ends its line.
  virtual void WriteLineEnd(WriterRun& run) const;
  // A line end that only keeps the output's lines short, where WritesLayoutLineEnd allows one
  // (and the text is formatted).
  virtual void WriteLayoutLineEnd(WriterRun& run) const;
  // The text goes on in the font of the letter (the markup state keeps which is on).
  virtual void WriteTextFont(WriterRun& run, char letter) const;
  // A source line end that LineEndMarkup makes markup of its own: its PopupText or its
  // MarginLineStart.
  virtual void WriteLineEndMarkup(WriterRun& run, const char* markup) const;
  // The blank that stands for a source line end where the line end is no word space
  // (LineEndMarkup's BlankBeforeLineEnd): none where the output already ends in a blank or a
  // line end.
  virtual void WriteBlankBeforeLineEnd(WriterRun& run) const;
  // The end of the link opened last: the text LinkCloseText gave for it.
  virtual void WriteLinkClose(WriterRun& run, std::string_view closeText) const;
  // At a user's break: what is written so far goes to disk, so that it can be read.
  virtual void CloseOutputAtBreak(WriterRun& run) const;

  // Footnotes. Where the text behind a footnote's begin character goes: on in the running text,
  // to the notes page at once (the pass copies it there), or to the end of the topic (the pass
  // leaves it out of the running text and, before WriteFootnoteBegin, puts its text last in
  // run.Passes.NoteTexts; the family keeps its index in its own state and writes it in
  // WriteTopicEnd with WriteNoteText). The base keeps notes in
  // the running text or on the notes page, written plainly on lines of their own, so that a
  // family which writes notes no way of its own loses none of it and runs none of it into the
  // sentence around it.
  enum class TFootnotePlace { RunningText, NotesPage, TopicEnd };
  virtual TFootnotePlace FootnotePlace(const WriterRun& run) const;
  // The mark of footnote n in the running text (and, for the notes page, the start of its note);
  // anchor: the anchor text, picture: the anchor's graphics character's picture, or empty.
  virtual void WriteFootnoteBegin(WriterRun& run, std::int32_t n, const std::string& anchor,
                                  std::string picture) const;
  virtual void WriteFootnoteEnd(WriterRun& run, const std::string& anchor,
                                const std::string& picture) const;
  // The text of a footnote on the notes page, as the pass reads it.
  virtual void WriteFootnoteNoteChar(WriterRun& run, std::uint8_t c) const;
  // lineBreak: the source line end was a line break of the text, not only a word space.
  virtual void WriteFootnoteNoteLineEnd(WriterRun& run, bool lineBreak) const;
  virtual void WriteFootnoteNoteEnd(WriterRun& run) const;

  // The margin of the line's indentation (Markup.IndentLevel + MarginLevel) after a change.
  // Line starts and lists.
  virtual void WriteIndentMargin(WriterRun& run) const;
  virtual void WriteListOpen(WriterRun& run, TListKind kind) const;
  // The start of an item at level (Markup.ListLevel is still the level before it); counter: its
  // number in a numbered list.
  virtual void WriteListItemStart(WriterRun& run, int level, TListKind kind, int counter) const;
  // After the list character of an item paragraph, before its text.
  virtual void WriteListItemTextStart(WriterRun& run) const;
  virtual void WriteListEnd(WriterRun& run, TListKind kind) const;

  // Pictures. The name a picture command or graphics character names, looked up in the picture
  // directory (.BD) where the target's pages refer to it there.
  virtual std::string PictureFileName(const WriterRun& run, const std::string& directory,
                                      std::string_view name) const;
  // A picture of the .BM command.
  virtual void WritePicture(WriterRun& run, const std::string& name,
                            TPictureAlignment alignment) const;
  // Pictures in running text.
  virtual void WriteInlineGraphic(WriterRun& run, std::string_view name) const;
  // A graphic character's picture, with the line ends it stands between.
  virtual void WriteGraphicCharPicture(WriterRun& run, std::string_view name) const;

  // dot commands
  virtual void WriteCentreStart(WriterRun& run) const;
  virtual void WriteCentreEnd(WriterRun& run) const;
  // .LM: level is the margin asked for (1 without a number).
  virtual void SetLeftMargin(WriterRun& run, int level) const;
  virtual void WriteHorizontalRule(WriterRun& run) const;

  // How the breaks that source line ends stand for are written.
  struct TLineEndMarkup {
    // Inside a note's text that stands apart from the running text (a popup's; a note written
    // at its topic's end, the base's ""): all a line end becomes.
    const char* PopupText = nullptr;
    const char* MarginLineStart = nullptr;  // a line inside an indent margin starts with it
    bool Breaks = true;                     // line and paragraph breaks are written
    bool ParagraphClearsLinks = true;       // a paragraph may link a word again
    bool BlankBeforeLineEnd = false;        // a line end is no word space
  };
  virtual TLineEndMarkup LineEndMarkup(const WriterRun& run, bool centred) const;
  // Whether a line end that only keeps the output's lines short (WriteLayoutLineEnd) may stand
  // here; beforeFontChange: the one before a font's markup. False where the text now written
  // stands inside a string of the target's markup that a line end would break.
  virtual bool WritesLayoutLineEnd(const WriterRun& run, bool beforeFontChange) const;
  // Blocks of unformatted lines (.BA/.BE, .FM OFF/ON).
  virtual void WriteLineBlockStart(WriterRun& run) const;
  virtual void WriteLineBlockEnd(WriterRun& run) const;

  // Fonts and toggles. The markup of a font change (the state kept in the run's markup state);
  // toggle: the change comes from the alternate toggle inside running text.
  virtual void WriteFontMarkup(WriterRun& run, std::string& f, char letter, bool toggle) const;
  // A highlighting toggle (not the font toggle) switched on or off; toggle: its index in
  // kToggleDefs.
  virtual void WriteToggleSwitch(WriterRun& run, std::string& f, int toggle, bool on) const;
  virtual void WriteLineBreak(WriterRun& run) const;
  // A line end of the text that breaks the line (and the end of a chapter links' label line):
  // the output's line end and the break are this one event, so that a hard break stands on the
  // line it ends. The base writes WriteLineBreak alone, whose line end ends the line.
  virtual void WriteBreakingLineEnd(WriterRun& run) const;
  virtual void WriteParagraphBreak(WriterRun& run) const;

  // ---- Links ----

  // What the pass knows of a word's link to an index entry when its opening is written: the
  // writer writes the whole opening from it (a page's address, an anchor, a window, status-bar
  // texts), and keeps what it may write again in its own state. The icon of an address stands
  // before it, written by the pass where the traits name UrlIconExtension.
  struct TLinkFacts {
    const TIndexEntry* Entry = nullptr;  // its LinkTarget (nullptr: a heading of the document)
    // The page the heading stands on (its file number), and whether that is another page than
    // the one written.
    std::int16_t File = 0;
    bool OtherPage = false;
    // Whether the link names the heading's anchor: not where it opens a frame group, nor on
    // another page that is a frameset of a text frame and a footnote frame.
    bool Anchor = true;
    // Whether the heading stands in the frame group now written: the link opens in its window.
    bool Group = false;
    const THeadingNode* Node = nullptr;  // the heading the link goes to
    // The heading whose title the status-bar text on leaving the link shows.
    const THeadingNode* LeavingNode = nullptr;
    bool ProgramFile = false;  // the entry names a program outside (".exe", ".com", ...)
    // Whether the writer may write again what it made for an earlier link with the same facts;
    // the tests turn it off to compare both roads.
    bool MayRepeat = true;
  };
  virtual void WriteLink(WriterRun& run, const TLinkFacts& link) const;
  virtual void WriteExternalLinkOpening(WriterRun& run, const std::string& address) const;
  // What closes the link to the entry just opened.
  virtual std::string LinkCloseText(const WriterRun& run, const TIndexEntry& e) const;
  virtual void WriteUrlLinkEnd(WriterRun& run, const std::string& url) const;

  // ---- Index marks ----

  // A marked index expression ("^word", "^:two words:") once its words went out as running
  // text: e is the entry it names (found, or inserted for it); several: of two parts, first and
  // second (inverted: the source wrote them the other way round). The base writes nothing: the
  // index pages are made from the index store.
  virtual void WriteIndexMark(WriterRun& run, TIndexEntry& e, bool several, bool inverted,
                              const std::string& first, const std::string& second) const;

  // ---- Tables and line drawing ----

  // Line-drawing blocks: the block's opening and closing (the font change after the closing is
  // common), and the end of each of its lines.
  virtual void WriteLineDrawingStart(WriterRun& run) const;
  virtual void WriteLineDrawingEnd(WriterRun& run) const;
  virtual void WriteLineDrawingLineEnd(WriterRun& run) const;

  // Tables. TTableWriting is the target's own state of one table being written (the pass keeps
  // it between the calls and reads only the column edges a target defines): a row's opening
  // sets RowOpen and starts its count of cells.
  struct TTableWriting {
    std::vector<long> ColumnEdges;  // right edge of each defined column, in twips
    bool RowOpen = false;
    bool RowPending = false;  // a row is started but its opening not yet written
    int CellsInRow = 0;       // cells written in the row, spans counted
    bool MergedRow = false;   // the previous row merged cells
  };
  // columnStarts: the start position of each column 1 .. n (index 0 unused); widest: the
  // widest cell of the last column. True: a caption is opened, whose text the caller writes
  // before WriteTableCaptionEnd. The base sets a title off on a line of its own above the table.
  virtual bool WriteTableStart(WriterRun& run, TTableWriting& tw, const std::string& attributes,
                               const std::string& title, const std::vector<int>& columnStarts,
                               int widest, bool lastHasCells) const;
  // The end of a table's caption, where WriteTableStart opened one.
  virtual void WriteTableCaptionEnd(WriterRun& run) const;
  // marks: the merge mark of each column 1 .. n of the new row (index 0 unused); empty where the
  // target defines no column edges.
  virtual void WriteTableRowStart(WriterRun& run, TTableWriting& tw,
                                  const std::vector<TMergeMark>& marks) const;
  struct TTableCellFacts {
    int Column = 0;  // the column the cell opens (1 .. n)
    // The columns before it that nothing of the row fills since the cell before it (or the
    // row's start): a markup of whole rows writes an empty cell for each. A cell that spans
    // rows from above fills its column.
    int Skipped = 0;
    int ColSpan = 1;
    int RowSpan = 1;
    bool SameRow = false;  // the cell stands in the row of the cell before it
    bool Numeric = false;  // mostly digits and separators
    TTableAlignment Alignment = TTableAlignment::Automatic;  // the table's (.TP)
  };
  virtual void WriteTableCellStart(WriterRun& run, TTableWriting& tw,
                                   const TTableCellFacts& cell) const;
  // Between the lines of a cell continued on the next line.
  virtual void WriteTableLineJoin(WriterRun& run, bool withBlank) const;
  virtual void WriteTableCellEnd(WriterRun& run, TTableWriting& tw, int colSpan) const;
  virtual void WriteTableEnd(WriterRun& run, TTableWriting& tw) const;

  // ---- Contents ----

  // A heading as a link to its topic in a contents list; windowPosition: with the window of its
  // frame group; group: the frame group's number or 0.
  // Pure, as plain text has no link: the node keeps the heading's title (THeadingNode::Title),
  // which WriteHeadingTitle writes in the form the contents list takes.
  virtual void WriteContentsLink(WriterRun& run, const THeadingNode& node, bool windowPosition,
                                 std::uint16_t group) const = 0;

 protected:
  // What more than one family writes alike, for their overrides to share.
  // A heading's copy (WriteHeadingCopyText) on a line of its own, in the font of its letter and
  // without the index's filter characters.
  void WriteHeadingCopyOnNewLine(WriterRun& run, std::string_view text, char letter) const;
  // A graphics character's picture (WriteGraphicCharPicture) between layout line ends.
  void WritePictureBetweenLineEnds(WriterRun& run, std::string_view name) const;
  // A breaking line end (WriteBreakingLineEnd) as the shipped families write it: the line end,
  // then the break's markup at the start of the next line, where their readers take it alike.
  void WriteLineEndThenBreak(WriterRun& run) const;
};

// The writer of each family, one constant object in the family's own file that its rows point
// at. The writers hold no state of their own (the run does), so one shared instance per family
// serves every run and thread; made before the program starts, they need no guard on the passes'
// per-character paths. Named here for the code that asks whether the run's target is of a family
// (TTarget::WrittenBy); a new family need name none.
extern constinit const TTargetWriter& kHtmlTargetWriter;
extern constinit const TTargetWriter& kRtfTargetWriter;
extern constinit const TTargetWriter& kIpfTargetWriter;

// The character tables of RTF and IPF, each in its family's file (HTML's: html_chars.h).
extern const TCharTable kRtfChars;
extern const TCharTable kIpfChars;

// The run's target row: two pointer reads on the passes' per-character paths. A run without a
// target reads the table's first row, as a run stops while reading its ini file where "target"
// is missing, and no pass meets one.
inline const TTargetRow& RowOf(const WriterRun& run) {
  const TTargetRow* row = run.Ini.Target.Row();
  if (row == nullptr) [[unlikely]]
    return *kTargetTable.front();
  return *row;
}

// The run's traits and writer, both its row's: no call and no question of which target runs.
inline const TTargetTraits& Traits(const WriterRun& run) { return *RowOf(run).Traits; }
inline const TTargetWriter& Target(const WriterRun& run) { return *RowOf(run).Writer; }

}  // namespace skeldon
