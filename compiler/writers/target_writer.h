// What a target writes, as the passes ask for it. One implementation per target family (HTML
// with and without frames and HTML Help; RTF for WinHelp 3, WinHelp 4 and RTF text; IPF): the
// passes call these and never ask which target runs; the differences inside a family live in its
// implementation.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace skeldon {

struct CompilerRun;
struct THeadingNode;

class TTargetWriter {
 public:
  virtual ~TTargetWriter() = default;

  // ---- Run, files and pages ----

  // ---- end of run, files and pages ----

  // ---- Topics and headings ----

  // topic switch and the output pass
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
    std::array<std::uint16_t, 7>* Counters = nullptr;  // running heading numbers per level
  };
  // The share of the page and the font of the frame that shows a page's footnotes.
  struct TFootnoteFrame {
    std::uint8_t Percent = 15;
    char Font = '@';
  };
  // Whether lists are elements closed by end tags (else paragraph formatting that a reset ends).
  virtual bool ListsHaveEndTags(const CompilerRun& run) const = 0;
  // Whether indentation is nested elements that end with the topic.
  virtual bool NestsIndentation(const CompilerRun& run) const = 0;
  // Ends the nested indentation of the topic; false where none was open.
  virtual bool EndNestedIndentation(CompilerRun& run) const = 0;
  // Whether text after a break stands in an indent group of its own.
  virtual bool IndentsInGroups(const CompilerRun& run) const = 0;
  // Whether a line end of the source is a word space of the output.
  virtual bool LineEndIsWordSpace(const CompilerRun& run) const = 0;
  // Whether the pass writes the line breaks that space links and headings at a topic switch.
  virtual bool WritesGapBreaks(const CompilerRun& run) const = 0;
  // Whether a topic lists its sub-chapters and the next chapter as links.
  virtual bool WritesChapterLinks(const CompilerRun& run) const = 0;
  // Whether the sub-chapter links may stand in a list.
  virtual bool HasSubchapterLists(const CompilerRun& run) const = 0;
  virtual void WriteSubchapterListStart(CompilerRun& run) const = 0;
  virtual void WriteSubchapterListItem(CompilerRun& run) const = 0;
  virtual void WriteSubchapterListEnd(CompilerRun& run) const = 0;
  // Whether the heading of this level starts a new output file.
  virtual bool StartsFileAtHeading(const CompilerRun& run, std::uint8_t level) const = 0;
  // The page of a frame group that holds the group's windows.
  virtual void WriteGroupFrameset(CompilerRun& run, THeadingNode* node,
                                  std::int32_t group) const = 0;
  // Creates the file of the topic that starts (with its footnote frameset where it has one).
  virtual void OpenTopicFile(CompilerRun& run, THeadingNode* node, bool groupPage,
                             const TFootnoteFrame& frame) const = 0;
  // The document title and the button bar at the top of a new topic file.
  virtual void WriteTopicFileTitle(CompilerRun& run, bool groupPage) const = 0;
  // The rule under the top of a new topic file.
  virtual void WriteTopicFileRule(CompilerRun& run) const = 0;
  // The rule before a heading that starts no file; false where none is written.
  virtual bool WriteHeadingRule(CompilerRun& run, std::uint8_t level) const = 0;
  // Unformatted text still open when the topic ends.
  virtual void WriteTopicLineBlockEnd(CompilerRun& run) const = 0;
  // The end of the text of the topic that ends; topicOpen: a topic was open.
  virtual void WriteTopicBodyEnd(CompilerRun& run, bool topicOpen) const = 0;
  virtual void WriteHeadingStart(CompilerRun& run, const THeadingStart& heading) const = 0;
  // The end of the collected heading text, before the heading line is written.
  virtual void WriteHeadingTextEnd(CompilerRun& run) const = 0;
  // The line end of a heading whose line is followed by a dot line.
  virtual void WriteHeadingEndBeforeDotLine(CompilerRun& run) const = 0;
  // The running text after a heading begins; returns whether it opened the centered block.
  virtual bool WriteTextStartAfterHeading(CompilerRun& run, bool centered) const = 0;
  // The start and end of a footnote topic, written after the topic that refers to it.
  virtual void WriteFootnoteTopicStart(CompilerRun& run, std::uint16_t number, char font) const = 0;
  virtual void WriteFootnoteTopicEnd(CompilerRun& run) const = 0;
  // One character of a raw HTML block.
  virtual void WriteRawHtmlChar(CompilerRun& run, std::uint8_t c) const = 0;
  // ---- end of topics and headings ----

  // ---- Running text: characters, line starts, pictures ----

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
