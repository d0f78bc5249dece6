#include "compiler/writers/rtf_target.h"

#include <string>

#include "compiler/foundation/ini_values.h"
#include "compiler/foundation/toggles.h"
#include "compiler/passes/compiler_run.h"
#include "compiler/passes/index_store.h"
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

// The "\li" group after a break outside lists, carrying the current font again.
void OpenRtfIndentGroup(CompilerRun& run) {
  TMarkupState& m = run.Markup;
  std::string& out = run.Passes.OutputFile;
  out += "\\li";
  out += std::to_string(kRtfIndentStep * (m.IndentLevel + m.MarginLevel));
  out += "{";
  m.RtfIndentGroupOpen = true;
  WriteFontChange(run, out, m.CurrentFontLetter, false);
}

// Each form ends with its line end, so that a break is one append.
void WriteRtfBreak(CompilerRun& run, std::string_view rtfText, std::string_view rtfLines) {
  TMarkupState& m = run.Markup;
  std::string& out = run.Passes.OutputFile;
  // Inside an RTF text footnote the indent group stands outside the footnote's group:
  // closing it there would end the footnote and put the rest of its text into the body.
  const bool regroup = m.ListLevel == 0 && !(run.Ini.TargetFlags.RtfText && run.Passes.InFootnote);
  if (m.RtfIndentGroupOpen && regroup) {
    out += "}";
    m.RtfIndentGroupOpen = false;
  }
  out += m.FormatMode ? rtfText : rtfLines;
  if (regroup) OpenRtfIndentGroup(run);
}

}  // namespace

void TRtfTarget::WriteFontMarkup(CompilerRun& run, std::string& f, char letter, bool) const {
  TMarkupState& m = run.Markup;
  const TFontDef& font = FontOfLetter(run, letter);
  int size = font.SizeInPoints != 0 ? font.SizeInPoints : run.Ini.DefaultFontSize;
  if (size < 0) size = 0;
  if (size > 255) size = 255;
  m.CurrentRtfFontSize = static_cast<std::uint8_t>(size);
  f += "\\f" + std::to_string(m.RtfFontNumbers[FontLetterIndex(letter)]);
  f += "\\fs" + std::to_string(size * 2);
  if (font.ForegroundIndex <= 15) f += "\\cf" + std::to_string(font.ForegroundIndex);
  f += " ";
}

void TRtfTarget::WriteToggleSwitch(CompilerRun&, std::string& f, int toggle, bool on) const {
  const TToggleDef& def = kToggleDefs[static_cast<std::size_t>(toggle)];
  if (*def.RtfKeyword) f += std::string("\\") + def.RtfKeyword + (on ? " " : "0 ");
}

// Each toggle's keyword is written at its switch.
void TRtfTarget::WriteToggleHighlight(CompilerRun&) const {}

void TRtfTarget::WriteLineBreak(CompilerRun& run) const {
  WriteRtfBreak(run, "\\par\r\n", "\\line\r\n");
}

void TRtfTarget::WriteParagraphBreak(CompilerRun& run) const {
  WriteRtfBreak(run, "\\par\\par\r\n", "\\line\\line\r\n");
}

bool TRtfTarget::DropsLineEndsInCentredBlock() const { return false; }

bool TRtfTarget::TakesLastToggleDefinition() const { return false; }

bool TRtfTarget::DoublesBackslashInScripts() const { return false; }

void TRtfTarget::WriteInlineGraphic(CompilerRun& run, std::string_view name) const {
  std::string& out = run.Passes.OutputFile;
  if (!run.Ini.TargetFlags.RtfText) {
    out += " \\{bmc " + RtfEscaped(name) + "\\}";
    return;
  }
  std::uint16_t w = 0, h = 0;
  GetPictureSize(name, w, h);
  out += "{\\*\\flyinpara\\pard\\plain\\absw" + std::to_string(w) + "\\absh" + std::to_string(h) +
         "{\\*\\flymaincnt0}{{\\field{\\*\\fldinst{\\\\import " + RtfEscaped(name) + "}}}}\\pard}";
}

// RTF takes no layout line ends around a picture.
void TRtfTarget::WriteGraphicCharPicture(CompilerRun& run, std::string_view name) const {
  WriteInlineGraphic(run, name);
}

// The topic's "K" footnote carries its keywords: the text carries no marker.
void TRtfTarget::WriteIndexMarkerTags(CompilerRun&, TIndexEntry&, bool, bool, const std::string&,
                                      const std::string&) const {}

void TRtfTarget::WriteTopicKeywords(CompilerRun& run, std::uint16_t headingNumber) const {
  // RTF text is no help file: it has no keyword search.
  if (run.Ini.TargetFlags.RtfText) return;
  std::string& out = run.Passes.OutputFile;
  bool any = false;
  for (const TIndexEntry* e = FirstEntryOfHeading(run, headingNumber);
       e && e->HeadingNumber == headingNumber; e = e->NextInserted) {
    if (e->Unlisted) continue;
    out += any ? ";" : "K{\\footnote  ";
    WriteEntryKeyword(run, *e, e->Inverted);
    any = true;
  }
  if (any) out += "}\r\n";
}

void TRtfTarget::WritePanelIdDefinition(CompilerRun& run, const std::string& word,
                                        const std::string& numberText) const {
  WritePanelIdNumber(run, word, GivenPanelIdNumber(run, numberText));
}

void TRtfTarget::WriteHelpTableFiles(CompilerRun& run) const { StorePanelIdFile(run); }

void TRtfTarget::WriteContentsLink(CompilerRun& run, const THeadingNode& node, bool,
                                   std::uint16_t) const {
  std::string& out = run.Passes.OutputFile;
  out += "{\\cf1\\uldb ";
  CopyHeadingTitle(run, out, node.SourcePosition, false, false, false);
  out += "}{\\v " + RtfEscaped(GetTopicId(node.OwnString, node.HeadingNumber)) +
         GetWindowSuffix(run, node.GroupFlag != 0) + "}";
}

bool TRtfTarget::BareFrameNumberIsHori(const CompilerRun&) const { return false; }

// ---- end of shared writers ----

}  // namespace skeldon
