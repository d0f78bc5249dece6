#include "compiler/writers/ipf_target.h"

#include <string>

#include "compiler/foundation/decimal_text.h"
#include "compiler/foundation/ini_values.h"
#include "compiler/foundation/toggles.h"
#include "compiler/passes/compiler_run.h"
#include "compiler/passes/pass_services.h"
#include "compiler/writers/contents_html.h"
#include "compiler/writers/external_links.h"
#include "compiler/writers/help_tables.h"
#include "compiler/writers/index_markers.h"
#include "compiler/writers/inline_graphics.h"
#include "compiler/writers/markup.h"

namespace skeldon {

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

namespace {

bool ToggleOn(const CompilerRun& run, int toggle) { return run.Toggles.ToggleState[toggle - 1]; }

void WriteFontColor(CompilerRun& run, char letter) {
  const TFontDef& font = FontOfLetter(run, letter);
  if (!font.IpfColor.empty()) run.Passes.OutputFile += ":color" + font.IpfColor + ".";
}

}  // namespace

void TIpfTarget::WriteFontMarkup(CompilerRun& run, std::string& f, char letter, bool toggle) const {
  TMarkupState& m = run.Markup;
  const TFontDef& font = FontOfLetter(run, letter);
  if (font.IpfFace.empty()) {
    f += ":font facename=default size=0x0.:color fc=default bc=default.";
  } else {
    f += ":font" + font.IpfFace + ".:color" + font.IpfColor + ".";
  }
  if (!toggle) {
    const bool formatted = font.HtmlTag != "PRE";
    if (formatted != m.FormatMode) f += formatted ? ":elines." : ":lines.";
    m.FormatMode = formatted;
  }
  WriteReflowLineEnd(run, f);
}

// The highlight of all toggles is written at once (WriteToggleHighlight).
void TIpfTarget::WriteToggleSwitch(CompilerRun&, std::string&, int, bool) const {}

void TIpfTarget::WriteToggleHighlight(CompilerRun& run) const {
  TMarkupState& m = run.Markup;
  std::string& out = run.Passes.OutputFile;
  if (m.IpfHighlightLevel != 0) {
    out += ":ehp" + std::to_string(m.IpfHighlightLevel) + ".";
    if (m.IpfHighlightLevel == 4 || m.IpfHighlightLevel == 8 || m.IpfHighlightLevel == 9)
      WriteFontColor(run, ToggleOn(run, 1) ? m.AlternateFontLetter : m.RunningFontLetter);
  }
  const bool italic = ToggleOn(run, 2), bold = ToggleOn(run, 3), underline = ToggleOn(run, 4);
  std::uint8_t level = 0;
  if (ToggleOn(run, 6))
    level = 9;
  else if (ToggleOn(run, 5))
    level = 8;
  else if (underline && bold)
    level = 7;
  else if (underline && italic)
    level = 6;
  else if (underline)
    level = 5;
  else if (ToggleOn(run, 7))
    level = 4;
  else if (bold && italic)
    level = 3;
  else if (bold)
    level = 2;
  else if (italic)
    level = 1;
  m.IpfHighlightLevel = level;
  if (level != 0) out += ":hp" + std::to_string(level) + ".";
}

void TIpfTarget::WriteLineBreak(CompilerRun& run) const { run.Passes.OutputFile += ".br\r\n"; }

void TIpfTarget::WriteParagraphBreak(CompilerRun& run) const { run.Passes.OutputFile += ":p.\r\n"; }

bool TIpfTarget::DropsLineEndsInCentredBlock() const { return true; }

bool TIpfTarget::TakesLastToggleDefinition() const { return false; }

bool TIpfTarget::DoublesBackslashInScripts() const { return false; }

void TIpfTarget::WriteInlineGraphic(CompilerRun& run, std::string_view name) const {
  if (IpfPictureNameUsable(run, name))
    run.Passes.OutputFile += ":artwork runin name='" + std::string(name) + "'.";
}

void TIpfTarget::WriteGraphicCharPicture(CompilerRun& run, std::string_view name) const {
  WriteReflowLineEnd(run, run.Passes.OutputFile);
  WriteInlineGraphic(run, name);
  WriteReflowLineEnd(run, run.Passes.OutputFile);
}

void TIpfTarget::WriteIndexMarkerTags(CompilerRun& run, TIndexEntry& e, bool several, bool inverted,
                                      const std::string& first, const std::string& second) const {
  WriteIpfIndexMarker(run, e, several, inverted, first, second);
}

void TIpfTarget::WriteTopicKeywords(CompilerRun& run, std::uint16_t headingNumber) const {
  WriteKeywordList(run, headingNumber);
}

void TIpfTarget::WritePanelIdDefinition(CompilerRun& run, const std::string& word,
                                        const std::string&) const {
  WritePanelIdNumber(run, word, run.Numbering.HeadingCounter);
}

void TIpfTarget::WriteHelpTableFiles(CompilerRun& run) const {
  StorePanelIdFile(run);
  if (!run.HelpTables.HelpTableList.empty()) WriteHelpTableFile(run);
}

void TIpfTarget::WriteContentsLink(CompilerRun& run, const THeadingNode& node, bool windowPosition,
                                   std::uint16_t) const {
  std::string& out = run.Passes.OutputFile;
  out += ":link reftype=hd res=";
  AppendDecimal(out, node.HeadingNumber);
  const std::uint8_t level = GetGroupLevel(run, run.LinkPass.CurrentLevel);
  if (run.LinkPass.FrameGroupActive && windowPosition && level == run.Passes.GroupWindowCount)
    out += WriteIpfWindowPosition(run, false, level, node);
  out += ".";
  CopyHeadingTitle(run, out, node.SourcePosition, false, false, false);
  out += ":elink.\r\n";
}

bool TIpfTarget::BareFrameNumberIsHori(const CompilerRun&) const { return false; }

// ---- end of shared writers ----

}  // namespace skeldon
