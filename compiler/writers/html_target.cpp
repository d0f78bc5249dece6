#include "compiler/writers/html_target.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "compiler/passes/compiler_run.h"
#include "compiler/writers/help_tables.h"
#include "compiler/writers/html_page.h"
#include "compiler/writers/markup.h"
#include "compiler/writers/source_text_output.h"

namespace skeldon {

// ---- Run, files and pages ----

// ---- end of run, files and pages ----

// ---- Topics and headings ----
// heading lines and the heading pass

void THtmlTarget::WriteHeadingEnd(CompilerRun& run, char tagDigit, int) const {
  std::string& out = run.Passes.OutputFile;
  out += "</a>";
  if (run.Ini.WinhelpFontsForHtmlHeading) {
    WriteFontChange(run, out, run.Markup.RunningFontLetter, false);
    run.Passes.OutputFile += "<p>\r\n\r\n";
  } else {
    out += std::string("</h") + tagDigit + ">\r\n";
  }
}

bool THtmlTarget::CopiesHeadingText(const CompilerRun&) const { return true; }

bool THtmlTarget::WritesHeadingCopy(const CompilerRun&, char letter) const { return letter != 0; }

void THtmlTarget::WriteHeadingCopyStart(CompilerRun&) const {}

bool THtmlTarget::LinksGroupToMainChapter(const CompilerRun&) const { return false; }

void THtmlTarget::WriteHeadingCopyText(CompilerRun& run, std::string_view text, int,
                                       char letter) const {
  WriteLineBreak(run);
  WriteFontChange(run, run.Passes.OutputFile, letter, false);
  WriteSourceText(run, RemoveIndexFilterChars(run, text), run.Passes.OutputFile);
}

void THtmlTarget::WriteHeadingCopyEnd(CompilerRun& run) const { WriteParagraphBreak(run); }

// The running font follows the heading copy already.
void THtmlTarget::WriteAfterHeading(CompilerRun&) const {}

bool THtmlTarget::MainChapterLinkSetsFont() const { return false; }

void THtmlTarget::WriteMainChapterLinkEnd(CompilerRun& run) const { WriteLineBreak(run); }

bool THtmlTarget::IdWordNamesPage() const { return true; }

bool THtmlTarget::IdWordNamesTopic() const { return false; }

// ---- end of topics and headings ----

// ---- Running text: characters, line starts, pictures ----

// ---- end of running text ----

// ---- Dot commands ----

bool THtmlTarget::CentringBreaksLine() const { return false; }

void THtmlTarget::WriteCentreStart(CompilerRun& run) const {
  run.Passes.OutputFile += "<div align=center>";
}

void THtmlTarget::WriteCentreEnd(CompilerRun& run) const { run.Passes.OutputFile += "</div>"; }

void THtmlTarget::SetLeftMargin(CompilerRun& run, int level) const {
  TMarkupState& m = run.Markup;
  m.MarginLevel = static_cast<std::uint8_t>(level);
  SetHtmlIndentDepth(run, m.IndentLevel, m.MarginLevel);
}

bool THtmlTarget::HasHorizontalRule() const { return true; }

void THtmlTarget::WriteHorizontalRule(CompilerRun& run) const {
  run.Passes.OutputFile += "<HR>\r\n";
}

// The title stands in each page's head.
void THtmlTarget::WriteTitle(CompilerRun&) const {}

// The pages' buttons come from the ini file.
void THtmlTarget::WriteBrowseButtons(CompilerRun&) const {}

bool THtmlTarget::FontCommandEndsList() const { return false; }

// Only HTML Help takes the id into the panel id file; plain pages are named by .ID in the
// heading pass.
void THtmlTarget::TakeTopicId(CompilerRun& run, std::string_view text) const {
  if (run.Ini.TargetFlags.HtmlHelp) HandleIdCommand(run, text);
}

bool THtmlTarget::IncludesMarkupFiles() const { return true; }

void THtmlTarget::WriteColonLine(CompilerRun&, std::string_view) const {}

void THtmlTarget::WriteAngleLine(CompilerRun& run, std::string_view line) const {
  std::string& out = run.Passes.OutputFile;
  out += "\r\n";
  out += line;
  WriteReflowLineEnd(run, out);
}

bool THtmlTarget::StartFrameGroup(CompilerRun& run) const { return !run.Switches.NoFrames; }

bool THtmlTarget::KeepsExternalBlocks() const { return false; }

bool THtmlTarget::UrlBlockEntriesExternal(const CompilerRun&) const { return true; }

void THtmlTarget::WriteRawBlockStart(CompilerRun& run) const {
  run.Passes.OutputFile += "<br>\r\n";
}

bool THtmlTarget::HeadingEndStartsLineCount(const CompilerRun&) const { return false; }

bool THtmlTarget::ReopensIndentAfterHeading() const { return false; }

void THtmlTarget::WriteHeadingEndBeforeCommand(CompilerRun&) const {}

bool THtmlTarget::ReservesNumbers() const { return true; }

// ---- end of dot commands ----

// ---- Links, lists, tables, line blocks, index and contents ----

// ---- end of links, lists, tables, line blocks, index and contents ----

}  // namespace skeldon
