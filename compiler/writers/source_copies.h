// The texts a target writes again away from where the source has them: a heading's title (in
// every link's status text, contents entry and page title) and a note written at the end of its
// topic. The passes read them once and keep them in the document model; here they are written
// in the form the place they land in takes.
#pragma once

#include <string>

#include "compiler/writers/external_links.h"

namespace skeldon {

struct THeadingNode;
struct TNoteText;
struct WriterRun;

// The heading's title into f: whole or cut after the title limit, without quotes, raw (only
// turned into the Windows code page: a contents file's entry) or through the character output,
// as `how` says. A title starts with every toggle off, as its heading does, and a toggle it
// leaves open does not carry into the text around the copy.
void WriteHeadingTitle(WriterRun& run, std::string& f, const THeadingNode& node,
                       TTitleCopy how = {}, TExpansionRecord* record = nullptr);
// The note's text as running text of the target, its line breaks where the source had them.
void WriteNoteText(WriterRun& run, const TNoteText& note);

}  // namespace skeldon
