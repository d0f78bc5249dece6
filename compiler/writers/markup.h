// The emitters of character-level formatting: font changes, layout line ends, line and
// paragraph breaks, the IPF highlight of the active toggles, and the check for toggles still
// open at a topic switch. They are the only writers of this markup, so the font and toggle
// state they keep stays consistent for every other writer.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace skeldon {

struct WriterRun;
struct TFontDef;

inline constexpr std::int16_t kRtfIndentStep = 144;  // twips per indent or margin level

struct TMarkupState {
  char CurrentFontLetter = '@';
  char RunningFontLetter = '@';
  char AlternateFontLetter = '@';
  bool FormatMode = true;  // false inside a line block or a PRE block
  // A PRE font reached by a block change is in force, in every target: each source line end
  // stays a line end, even with soft line ends (as in a line block, TTextContext::InLineBlock).
  bool PreFontBlock = false;
  bool PlainFontActive = true;  // HTML: no font element is open
  bool PreBlockActive = false;
  bool OmitLinksActive = false;
  std::uint8_t CurrentRtfFontSize = 0;
  std::uint8_t IpfHighlightLevel = 0;
  std::uint8_t IndentLevel = 0;
  std::uint8_t MarginLevel = 0;
  std::int16_t ListLevel = 0;
  std::array<std::uint16_t, 7> HeadingCounters{};  // RTF text: running heading numbers per level
  bool CenteredBlockOpen = false;
  bool CollectingHeading = false;
  std::uint8_t PendingLineEnds = 0;
  // RTF font number of each font letter "@".."z", given by the RTF font table writer.
  std::array<std::uint8_t, 59> RtfFontNumbers{};
};

// toggle: the change comes from the alternate toggle inside running text.
void WriteFontChange(WriterRun& run, std::string& f, char letter, bool toggle);
void WriteReflowLineEnd(WriterRun& run, std::string& f);
void WriteLineBreak(WriterRun& run);
void WriteParagraphBreak(WriterRun& run);
void WriteHighlight(WriterRun& run);
void CloseOpenToggles(WriterRun& run);
// Whether toggle 1 to 7 is on in the running text.
bool ToggleOn(const WriterRun& run, int toggle);
// The font definition of a font letter; an unknown letter takes the first font.
const TFontDef& FontOfLetter(const WriterRun& run, char letter);
// The font letter the ini file gives a heading level (1 to 6); "@" where it gives none.
char HeadingFont(const WriterRun& run, int level);
// Whether the line ends of the source are kept whatever the source format: inside a line
// block, a PRE font or a line-drawing block.
bool SourceLineEndsKept(const WriterRun& run);

}  // namespace skeldon
