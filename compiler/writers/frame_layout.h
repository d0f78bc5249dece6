// The frame layout of ".WA"/".FA": two frames side by side or one above the other, or three
// frames, as rectangles in per cent of the window for the HTML frameset and the IPF windows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace skeldon {

struct WriterRun;

// Reads the command's words from the run's WordList; fills the window table of the pass
// services (windows 1 to 4), the number of frames, and sets the frame-group pending flag.
// A command with a wrong word is reported and dropped.
void HandleFrameCommand(WriterRun& run);
// .FA/.WA for the targets with frame groups: where the run has frames, lays out the group from
// the command's words and returns true.
bool LayOutFrameGroup(WriterRun& run, std::string_view words);
// True when HandleFrameCommand would take these words, without reporting or changing anything:
// the earlier passes must open a frame group only where the output pass does.
bool FrameWordsAccepted(const WriterRun& run, const std::vector<std::string>& words);

}  // namespace skeldon
