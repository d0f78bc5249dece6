// The copy of a heading's title from the source, which the writers ask for through the run
// (SourceCopy): it reads the source with the passes' reader and leaves the dot-line mark as a
// read of the title does.
#pragma once

#include <cstdint>
#include <string>

#include "compiler/writers/external_links.h"

namespace skeldon {

struct CompilerRun;
struct TExpansionRecord;
struct WriterRun;

// The heading's title from `position` to its line end (at most the title limit when asked),
// without quotes when asked, raw (code-page converted only) or through the character output.
void CopySourceHeadingTitle(WriterRun& run, std::string& f, std::int32_t position, TTitleCopy how,
                            TExpansionRecord* record);
// The effects of the expansions a record describes, for their text written again as it stands.
void RepeatExpansionEffects(CompilerRun& run, const TExpansionRecord& record);

}  // namespace skeldon
