// A heading's title, read once by the heading pass into its node of the document model: the
// writers copy it from there into every link, contents entry and page title that names it.
#pragma once

namespace skeldon {

struct CompilerRun;
struct THeadingNode;

// The title that starts at the node's source position, in both forms its line ends can take
// (only the kept one when the run reads no soft line ends). The pass reads on where it was.
void ReadHeadingTitle(CompilerRun& run, THeadingNode& node);

}  // namespace skeldon
