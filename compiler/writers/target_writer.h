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
struct TIndexEntry;
struct THeadingNode;

class TTargetWriter {
 public:
  virtual ~TTargetWriter() = default;

  // ---- Run, files and pages ----

  // ---- end of run, files and pages ----

  // ---- Topics and headings ----

  // ---- end of topics and headings ----

  // ---- Running text: characters, line starts, pictures ----

  // ---- end of running text ----

  // ---- Dot commands ----

  // ---- end of dot commands ----

  // ---- Links, lists, tables, line blocks, index and contents ----

  // ---- end of links, lists, tables, line blocks, index and contents ----

  // ---- Shared writers ----

  // Fonts and toggles. The markup of a font change (the state kept in the run's markup state);
  // toggle: the change comes from the alternate toggle inside running text.
  virtual void WriteFontMarkup(CompilerRun& run, std::string& f, char letter,
                               bool toggle) const = 0;
  // A highlighting toggle (not the font toggle) switched on or off; toggle: its index in
  // kToggleDefs.
  virtual void WriteToggleSwitch(CompilerRun& run, std::string& f, int toggle, bool on) const = 0;
  // The highlight of the toggles now on, for a target that writes it apart from each switch.
  virtual void WriteToggleHighlight(CompilerRun& run) const = 0;
  virtual void WriteLineBreak(CompilerRun& run) const = 0;
  virtual void WriteParagraphBreak(CompilerRun& run) const = 0;
  // Whether layout line ends are left out inside a centred block.
  virtual bool DropsLineEndsInCentredBlock() const = 0;
  // Whether a toggle character defined twice takes its last definition.
  virtual bool TakesLastToggleDefinition() const = 0;
  // Whether a backslash inside a script string or a text popup is doubled.
  virtual bool DoublesBackslashInScripts() const = 0;

  // Pictures in running text.
  virtual void WriteInlineGraphic(CompilerRun& run, std::string_view name) const = 0;
  // A graphic character's picture, with the line ends it stands between.
  virtual void WriteGraphicCharPicture(CompilerRun& run, std::string_view name) const = 0;

  // Index markers and keywords. A marked index expression at its place in the text (found or
  // inserted as entry e); the keyword list of a topic.
  virtual void WriteIndexMarkerTags(CompilerRun& run, TIndexEntry& e, bool several, bool inverted,
                                    const std::string& first, const std::string& second) const = 0;
  virtual void WriteTopicKeywords(CompilerRun& run, std::uint16_t headingNumber) const = 0;

  // Help tables: one definition line of the panel ID file (.ID word [number]); the files for
  // the application program at the end of the run.
  virtual void WritePanelIdDefinition(CompilerRun& run, const std::string& word,
                                      const std::string& numberText) const = 0;
  virtual void WriteHelpTableFiles(CompilerRun& run) const = 0;

  // A heading as a link to its topic in a contents list; windowPosition: with the window of its
  // frame group; group: the frame group's number or 0.
  virtual void WriteContentsLink(CompilerRun& run, const THeadingNode& node, bool windowPosition,
                                 std::uint16_t group) const = 0;

  // Whether a frame layout's number without "hori" or "verti" before it is the horizontal split.
  virtual bool BareFrameNumberIsHori(const CompilerRun& run) const = 0;

  // ---- end of shared writers ----
};

// The writer of the run's target. The writers hold no state of their own (the run does), so one
// shared instance per family serves every run and thread.
TTargetWriter& Target(const CompilerRun& run);

}  // namespace skeldon
