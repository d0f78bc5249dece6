// The frame of every HTML file of a run: the page head from the document type line to the body
// start (with the head-include files copied from disk), the page finish that counts the run's
// pages and bytes, the end of a topic page with its bottom bar and the notes page, and the
// indentation of body text by nested definition lists.
#pragma once

#include <cstdint>
#include <string>

#include "compiler/writers/output_files.h"

namespace skeldon {

struct WriterRun;
struct THeadingNode;

inline constexpr const char* kSkeldonVersion = "4.22";

// Page kinds of WritePageHead and the template expansion: a topic's page, the contents and
// index pages, the notes page and the start page of the frames.
enum class TPageKind : std::uint8_t { Topic, Contents, Index, Notes, FramesetStart };

// The pages of a run, kept in the HTML family's state (THtmlFamilyState::Page).
struct THtmlPageState {
  std::uint16_t HtmlPageCount = 0;
  std::int64_t HtmlPageBytes = 0;    // 64-bit: a large run does not wrap
  bool EveryHeadFileExists = false;  // run preparation
  bool EmptyPageOpen = false;        // HTML output start: the placeholder page is open
  TTextFile NotesFile;
  bool FootnotePageOpen = false;
  char NotesFileFont = '@';
  std::uint8_t HtmlIndentDepth = 0;
  bool FramesetBarMark = false;                // the topic switch wrote a frame-group frameset
  std::string HeadIncludeExtension = ".HEAD";  // shortened and cased by the run preparation
};

// file: the page's text (the output file's, or the notes page's).
void WritePageHead(WriterRun& run, std::string& file, bool isFrameset, const THeadingNode* node,
                   TPageKind pageKind, bool withMeta);
void FinishHtmlPage(WriterRun& run, std::string& file, bool withHeadEnd, bool withBodyEnd);
void CloseNotesPage(WriterRun& run);
void WritePageEnd(WriterRun& run, bool final);
// listIndent: the list indentation of the line-start processing; leftMargin: the last ".LM".
void SetHtmlIndentDepth(WriterRun& run, std::uint8_t listIndent, std::uint8_t leftMargin);
// At the start of a compile run: no placeholder page open, no body indentation.
void ResetPageFrame(WriterRun& run);
// Whether the placeholder page before the first heading is open (it keeps exactly its lines).
bool PlaceholderPageOpen(const WriterRun& run);
// The head-include extension follows the run's page extension in length and case.
void ChooseHeadIncludeExtension(WriterRun& run);
// Looks once a run for the head-include file that every page takes.
void FindEveryHeadFile(WriterRun& run, const std::string& pageNamePrefix);

}  // namespace skeldon
