#include "compiler/writers/html_target.h"

#include <string>

#include "compiler/foundation/file_names.h"
#include "compiler/passes/compiler_run.h"
#include "compiler/writers/html_page.h"
#include "compiler/writers/inline_graphics.h"
#include "compiler/writers/source_text_output.h"

namespace skeldon {

// ---- Run, files and pages ----

// ---- end of run, files and pages ----

// ---- Topics and headings ----

// ---- end of topics and headings ----

// ---- Running text: characters, line starts, pictures ----

namespace {

// The anchor of a footnote mark: its text, or the picture of its graphics character.
void WriteFootnoteMarkAnchor(CompilerRun& run, const std::string& anchor,
                             const std::string& picture) {
  std::string& out = run.Passes.OutputFile;
  if (picture.empty())
    out += anchor + "</a> ";
  else
    out += "<IMG SRC=\"" + HtmlAttributeText(NormalizeFileName(run, picture)) +
           "\" ALT=\"*\" BORDER=0></a> ";
}

}  // namespace

// A text popup keeps the footnote's text in the link; the pages take it to the notes page.
THtmlTarget::TFootnotePlace THtmlTarget::FootnotePlace(const CompilerRun& run) const {
  return run.Ini.FootnotesPopup ? TFootnotePlace::RunningText : TFootnotePlace::NotesPage;
}

// The copy to the notes page reports a begin inside a footnote itself; a text popup takes it
// as text.
bool THtmlTarget::ReportsFootnoteInFootnote(const CompilerRun&) const { return false; }

void THtmlTarget::WriteFootnoteBegin(CompilerRun& run, std::int32_t n, const std::string& anchor,
                                     std::string picture) const {
  std::string& out = run.Passes.OutputFile;
  const std::string num = std::to_string(n);
  if (run.Ini.FootnotesPopup) {
    out += "<A HREF=\r\nJavaScript:hhctrl.TextPopup(\"";
    run.CharConversion.Context.InTextPopup = true;
    return;
  }
  if (run.Switches.NoFrames) {
    out += "<a href =\"" +
           NormalizeFileName(run,
                             run.Switches.PageNamePrefix + "NOTES" + run.FileNames.PageExtension) +
           "#ft" + num + "\">[" + num + "]</a> ";
  } else {
    const std::int32_t file = run.Numbering.FileCounter;
    const std::string keep = run.FileNames.LastPageIdName;
    out += "<a href=\"" + MakeTopicFileName(run, static_cast<std::int16_t>(file), false, 2) +
           "#ft" + num + "\" target=\"grFoot" + std::to_string(file) + "\">";
    run.FileNames.LastPageIdName = keep;
    WriteFootnoteMarkAnchor(run, anchor, picture);
  }
  std::string& notes = run.HtmlPage.NotesFile.Text;
  notes += "<a name=\"ft" + num + "\">";
  if (run.Switches.NoFrames) notes += num + ") ";
}

void THtmlTarget::WriteFootnoteEnd(CompilerRun& run, const std::string& anchor,
                                   const std::string& picture) const {
  if (!run.Ini.FootnotesPopup) return;  // the notes page took the text and its end
  run.Passes.OutputFile += "\",\"Arial,9\",9,9,-1,-1)>";
  WriteFootnoteMarkAnchor(run, anchor, picture);
  run.CharConversion.Context.InTextPopup = false;
}

void THtmlTarget::WriteFootnoteNoteChar(CompilerRun& run, std::uint8_t c) const {
  WriteSourceChar(run, c, run.HtmlPage.NotesFile.Text);
}

void THtmlTarget::WriteFootnoteNoteLineEnd(CompilerRun& run, bool lineBreak) const {
  // A line end inside a sentence still separates two words.
  if (lineBreak)
    run.HtmlPage.NotesFile.Text += "<br>\r\n";
  else
    run.HtmlPage.NotesFile.Text += ' ';
}

void THtmlTarget::WriteFootnoteNoteEnd(CompilerRun& run) const {
  run.HtmlPage.NotesFile.Text += "</a><p>\r\n";
}

bool THtmlTarget::KeepsBlankAfterFootnote(const CompilerRun&) const { return false; }

bool THtmlTarget::NestsListMarkup(const CompilerRun&) const { return true; }

bool THtmlTarget::ListItemRepeatsLinks(const CompilerRun&) const { return true; }

void THtmlTarget::WriteIndentMargin(CompilerRun& run) const {
  SetHtmlIndentDepth(run, run.Markup.IndentLevel, run.Markup.MarginLevel);
}

void THtmlTarget::WriteListOpen(CompilerRun& run, std::int32_t listType) const {
  run.Passes.OutputFile += listType == 0 ? "<ul>\r\n" : "<ol>\r\n";
}

void THtmlTarget::WriteListItemStart(CompilerRun& run, int, std::int32_t, int) const {
  run.Passes.OutputFile += "<li>\r\n";
}

// Items are no paragraphs of their own here (see NestsListMarkup).
void THtmlTarget::WriteListItemTextStart(CompilerRun&) const {}
void THtmlTarget::WriteListParagraphsEnd(CompilerRun&) const {}
void THtmlTarget::WriteIndentGroupStart(CompilerRun&) const {}

void THtmlTarget::WriteLineDrawingLineEnd(CompilerRun& run) const {
  run.Passes.OutputFile += "\r\n";
}

std::string THtmlTarget::PictureFileName(const CompilerRun&, const std::string& directory,
                                         std::string_view name) const {
  return directory + std::string(name);
}

const char* THtmlTarget::DefaultPictureExtension(const CompilerRun&) const { return ".GIF"; }

void THtmlTarget::WritePicture(CompilerRun& run, const std::string& name, std::uint8_t alignment,
                               TPictureSizeKb sizeKb) const {
  const std::string word = alignment == 1 ? "bottom" : alignment == 3 ? "right" : "left";
  std::string& out = run.Passes.OutputFile;
  const std::string n = HtmlAttributeText(NormalizeFileName(run, name));
  out += "<img align=" + word + " src=\"" + n + "\" alt=\"" + n;
  const std::uint16_t kb = sizeKb(run, name);
  if (kb != 0xFFFF && !run.Ini.TargetFlags.HtmlHelp) out += " (" + std::to_string(kb) + "k)";
  out += "\">\r\n";
}

// ---- end of running text ----

// ---- Dot commands ----

// ---- end of dot commands ----

// ---- Links, lists, tables, line blocks, index and contents ----

// ---- end of links, lists, tables, line blocks, index and contents ----

}  // namespace skeldon
