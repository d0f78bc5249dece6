// The heading pass: the first read of the source. It builds the heading tree, numbers headings
// and output files as the later passes will, collects the page names of HTML files, binds
// navigation buttons to headings and checks the heading structure.
#pragma once

#include <cstdint>
#include <string_view>

namespace skeldon {

struct CompilerRun;
struct THeadingNode;

// Stops the run (code 31) without a heading or when the first heading is not ".1".
void IndexHeadings(CompilerRun& run);

// The pass's own state, which its dot commands change.
struct THeadingPassLocal {
  bool UrBlock = false;
  bool ExBlockOpen = false;
  std::uint8_t PreviousLevel = 0;
  THeadingNode* Current = nullptr;  // node of the most recent heading
};

// What the pass does with a dot command whose letters (upper-cased) it has read: the heading
// pass's column of the dot-command table (dot_dispatcher.cpp), which calls them.
// A heading line ".1" to ".6": the node of the heading, the rest of its line read.
void HeadingPassHeading(CompilerRun& run, THeadingPassLocal& local, std::string_view letters);
// .EX: an external block opens (with a name) or closes.
void HeadingPassExternal(CompilerRun& run, THeadingPassLocal& local, std::string_view letters);
// .ID: the page name (HTML) or the topic's own string, and the buttons bound to the word.
void HeadingPassId(CompilerRun& run, THeadingPassLocal& local, std::string_view letters);
// .FU: the footnote characters, read from the source.
void HeadingPassFootnoteChars(CompilerRun& run, THeadingPassLocal& local, std::string_view letters);

}  // namespace skeldon
