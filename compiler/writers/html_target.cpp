#include "compiler/writers/html_target.h"

#include <string>

#include "compiler/foundation/console_reporter.h"
#include "compiler/foundation/decimal_text.h"
#include "compiler/foundation/file_names.h"
#include "compiler/foundation/ini_values.h"
#include "compiler/foundation/toggles.h"
#include "compiler/passes/compiler_run.h"
#include "compiler/passes/pass_services.h"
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

void THtmlTarget::WriteFontMarkup(CompilerRun& run, std::string& f, char letter,
                                  bool toggle) const {
  TMarkupState& m = run.Markup;
  // A heading's text is collected without fonts: its markup comes with the heading.
  if (m.CollectingHeading) return;
  const TFontDef& font = FontOfLetter(run, letter);
  m.PreBlockActive = false;
  for (int i = 2; i <= kToggleCount; ++i) {
    if (!run.Toggles.ToggleState[i - 1]) continue;
    const std::string tag = kToggleDefs[i - 1].HtmlTag;
    if (tag.empty())
      WriteMessage(run, MessageId::WrongToggle, true);
    else
      f += "</" + tag + ">";
    run.Toggles.ToggleState[i - 1] = false;
  }
  const TFontDef& previous = FontOfLetter(run, m.CurrentFontLetter);
  if (!m.PlainFontActive) {
    f += "</font>";
    if (previous.HtmlTag == "PRE" && toggle)
      f += "</TT>";
    else if (!previous.HtmlTag.empty())
      f += "</" + previous.HtmlTag + ">";
  }
  if (toggle && (previous.Centre != 0) != (font.Centre != 0))
    f += font.Centre ? "<center>" : "</center>";
  m.PlainFontActive = font.HtmlMarkup.find("<font") == std::string::npos && letter == '@';
  if (font.HtmlTag == "PRE" && toggle)
    f += "<TT>";
  else if (!font.HtmlTag.empty())
    f += "<" + font.HtmlTag + ">";
  if (font.HtmlTag == "PRE" && !toggle) {
    m.PreBlockActive = true;
    run.Source.LineEndCount = 0;
    m.PendingLineEnds = 0;
  }
  if (!toggle) m.FormatMode = font.HtmlTag != "PRE";
  f += font.HtmlMarkup;
}

void THtmlTarget::WriteToggleSwitch(CompilerRun&, std::string& f, int toggle, bool on) const {
  const TToggleDef& def = kToggleDefs[static_cast<std::size_t>(toggle)];
  if (*def.HtmlTag) f += std::string(on ? "<" : "</") + def.HtmlTag + ">";
}

// Each toggle's element is written at its switch.
void THtmlTarget::WriteToggleHighlight(CompilerRun&) const {}

void THtmlTarget::WriteLineBreak(CompilerRun& run) const { run.Passes.OutputFile += "<br>\r\n"; }

void THtmlTarget::WriteParagraphBreak(CompilerRun& run) const {
  run.Passes.OutputFile += "<p>\r\n";
}

bool THtmlTarget::DropsLineEndsInCentredBlock() const { return false; }

bool THtmlTarget::TakesLastToggleDefinition() const { return true; }

bool THtmlTarget::DoublesBackslashInScripts() const { return true; }

void THtmlTarget::WriteInlineGraphic(CompilerRun& run, std::string_view name) const {
  run.Passes.OutputFile +=
      "<img align=bottom src=\"" + HtmlAttributeText(NormalizeFileName(run, name)) + "\">";
}

void THtmlTarget::WriteGraphicCharPicture(CompilerRun& run, std::string_view name) const {
  WriteReflowLineEnd(run, run.Passes.OutputFile);
  WriteInlineGraphic(run, name);
  WriteReflowLineEnd(run, run.Passes.OutputFile);
}

// The index pages list the entries: the text carries no marker.
void THtmlTarget::WriteIndexMarkerTags(CompilerRun&, TIndexEntry&, bool, bool, const std::string&,
                                       const std::string&) const {}

void THtmlTarget::WriteTopicKeywords(CompilerRun& run, std::uint16_t headingNumber) const {
  WriteKeywordList(run, headingNumber);
}

void THtmlTarget::WritePanelIdDefinition(CompilerRun& run, const std::string& word,
                                         const std::string&) const {
  if (run.Ini.TargetFlags.HtmlHelp) {
    const std::string address = run.Passes.ChmFileName + "::/" + word + run.FileNames.PageExtension;
    WritePanelIdAddress(run, word, address);
    return;
  }
  WritePanelIdNumber(run, word, run.Numbering.HeadingCounter);
}

// Only HTML Help is called by a program with panel IDs.
void THtmlTarget::WriteHelpTableFiles(CompilerRun& run) const {
  if (run.Ini.TargetFlags.HtmlHelp) StorePanelIdFile(run);
}

void THtmlTarget::WriteContentsLink(CompilerRun& run, const THeadingNode& node, bool,
                                    std::uint16_t group) const {
  std::string& out = run.Passes.OutputFile;
  const bool otherFile = node.FileNumber != run.Numbering.FileCounter;
  const bool script = run.CharConversion.Context.InScriptString;
  // Inside a JavaScript string the quotes are escaped and the tag's opening is the script's.
  if (!script) out += "<a href=\"";
  if (otherFile) out += MakeTopicFileName(run, node.FileNumber, false, 0);
  const bool footnotePage = !run.Switches.NoFrames && otherFile && node.FileNumber >= 0 &&
                            node.FileNumber < kFootnoteFileFlags &&
                            run.Passes.FileHasFootnotes[node.FileNumber];
  if (!node.GroupFlag && !footnotePage) {
    out += "#hd";
    AppendDecimal(out, node.HeadingNumber);
  }
  if (group == 0 && otherFile) {
    out += script ? "\\\" target=\\\"" : "\" target=\"";
    out += run.Ini.DefaultFrame;
  } else if (group != 0) {
    out += script ? "\\\" target=\\\"group" : "\" target=\"group";
    AppendDecimal(out, group);
  }
  out += script ? "\\\">" : "\">";
  CopyHeadingTitle(run, out, node.SourcePosition, false, false, false);
  if (!script) out += "</a>\r\n";
}

// HTML Help splits its window one way only.
bool THtmlTarget::BareFrameNumberIsHori(const CompilerRun& run) const {
  return run.Ini.TargetFlags.HtmlHelp;
}

// ---- end of shared writers ----

}  // namespace skeldon
