#include "compiler/writers/html_target.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "compiler/foundation/decimal_text.h"
#include "compiler/foundation/file_names.h"
#include "compiler/passes/compiler_run.h"
#include "compiler/passes/pass_services.h"
#include "compiler/writers/contents_html.h"
#include "compiler/writers/html_page.h"
#include "compiler/writers/markup.h"
#include "compiler/writers/navigation_buttons.h"
#include "compiler/writers/output_files.h"
#include "compiler/writers/source_text_output.h"

namespace skeldon {

// ---- Run, files and pages ----

// ---- end of run, files and pages ----

// ---- Topics and headings ----

// topic switch and the output pass

namespace {

std::string OutputDir(const CompilerRun& run) { return run.Switches.OutputDirectory + "\\"; }

bool FileHasFootnotes(const CompilerRun& run, std::int32_t file) {
  return file >= 0 && file < kFootnoteFileFlags && run.Passes.FileHasFootnotes[file];
}

// A page name that does not change the page name the head include of the open page uses.
std::string PageName(CompilerRun& run, std::int32_t number, bool frame, std::uint8_t kind) {
  return MakeTopicFileName(run, static_cast<std::int16_t>(number), frame, kind);
}

// <FRAME src="page" name="nameN">
void WriteFrameTag(std::string& out, std::string_view page, std::string_view name,
                   std::int64_t number) {
  out += "<FRAME src=\"";
  out += page;
  out += "\" name=\"";
  out += name;
  AppendDecimal(out, number);
  out += "\">\r\n";
}

}  // namespace

bool THtmlTarget::ListsHaveEndTags(const CompilerRun&) const { return true; }

bool THtmlTarget::NestsIndentation(const CompilerRun&) const { return true; }

bool THtmlTarget::EndNestedIndentation(CompilerRun& run) const {
  if (run.HtmlPage.HtmlIndentDepth == 0) return false;
  run.Markup.IndentLevel = 0;
  run.Markup.MarginLevel = 1;
  SetHtmlIndentDepth(run, 0, 1);
  return true;
}

bool THtmlTarget::IndentsInGroups(const CompilerRun&) const { return false; }

bool THtmlTarget::LineEndIsWordSpace(const CompilerRun&) const { return true; }

bool THtmlTarget::WritesGapBreaks(const CompilerRun&) const { return true; }

bool THtmlTarget::WritesChapterLinks(const CompilerRun&) const { return true; }

bool THtmlTarget::HasSubchapterLists(const CompilerRun&) const { return true; }

void THtmlTarget::WriteSubchapterListStart(CompilerRun& run) const {
  run.Passes.OutputFile += "<UL>";
}

void THtmlTarget::WriteSubchapterListItem(CompilerRun& run) const {
  run.Passes.OutputFile += "<LI>";
}

void THtmlTarget::WriteSubchapterListEnd(CompilerRun& run) const {
  run.Passes.OutputFile += "</UL>";
}

bool THtmlTarget::StartsFileAtHeading(const CompilerRun& run, std::uint8_t level) const {
  return level <= run.Ini.NewFileLevel || run.LinkPass.FrameGroupActive;
}

void THtmlTarget::WriteGroupFrameset(CompilerRun& run, THeadingNode* node,
                                     std::int32_t group) const {
  std::string& out = run.Passes.OutputFile;
  const std::int32_t file = run.Numbering.FileCounter;
  run.HtmlPage.FramesetBarMark = true;
  CreateOutputFile(run, OutputDir(run), PageName(run, file, false, 0), true);
  WritePageHead(run, out, true, node, kTopicPage, true);
  const TGroupWindow& first = run.Passes.GroupWindowTable[1];
  if (first.HeightPercent == 100) {
    out += "<FRAMESET COLS=\"";
    AppendDecimal(out, first.WidthPercent);
  } else {
    out += "<FRAMESET ROWS=\"";
    AppendDecimal(out, first.HeightPercent);
  }
  out += "%,*\">\r\n";
  if (!run.Ini.TargetFlags.HtmlHelp)
    WriteNoFramesBlock(run, out, PageName(run, file, true, 0), node, kTopicPage);
  WriteFrameTag(out, PageName(run, file, true, 0), "group", group + 1);
  // The second frame shows the page of the group's first sub-heading, whatever number .NR gave it.
  const std::int32_t second = node && node->FirstChild ? node->FirstChild->FileNumber : file + 1;
  WriteFrameTag(out, PageName(run, second, false, 0), "group", group + 2);
  out += "</FRAMESET>";
  FinishHtmlPage(run, out, true, true);
  CloseOutputFile(run);
  run.Passes.CurrentFrameGroupNumber = group + 1;
}

void THtmlTarget::OpenTopicFile(CompilerRun& run, THeadingNode* node, bool groupPage,
                                const TFootnoteFrame& frame) const {
  const std::int32_t file = run.Numbering.FileCounter;
  const bool footnotes = FileHasFootnotes(run, file) && !run.Ini.FootnotesPopup;
  std::string& out = run.Passes.OutputFile;
  if (footnotes && !run.Switches.NoFrames) {
    CreateOutputFile(run, OutputDir(run), PageName(run, file, groupPage, 0), true);
    WritePageHead(run, run.Passes.OutputFile, true, node, kTopicPage, true);
    out += "<FRAMESET ROWS=\"*,";
    AppendDecimal(out, frame.Percent);
    out += "%\">\r\n";
    const std::string textPage = PageName(run, file, false, 1);
    if (!run.Ini.TargetFlags.HtmlHelp) WriteNoFramesBlock(run, out, textPage, node, kTopicPage);
    WriteFrameTag(out, textPage, "grText", file);
    WriteFrameTag(out, PageName(run, file, false, 2), "grFoot", file);
    out += "</FRAMESET>";
    FinishHtmlPage(run, out, true, true);
    CloseOutputFile(run);
    THtmlPageState& hp = run.HtmlPage;
    CreateTextFile(run, hp.NotesFile, OutputDir(run), PageName(run, file, false, 2), true);
    WritePageHead(run, hp.NotesFile.Text, false, nullptr, kNotesPage, true);
    CreateOutputFile(run, OutputDir(run), textPage, true);
    if (frame.Font != '@') {
      run.Markup.PlainFontActive = true;
      WriteFontChange(run, hp.NotesFile.Text, frame.Font, false);
    }
    hp.NotesFileFont = frame.Font;
  } else {
    CreateOutputFile(run, OutputDir(run), PageName(run, file, groupPage, 0), true);
  }
  if (footnotes) run.HtmlPage.FootnotePageOpen = true;
  // The page head names the page's own .ID page for its head include.
  PageName(run, file, groupPage, 0);
  WritePageHead(run, run.Passes.OutputFile, false, node, kTopicPage, true);
}

void THtmlTarget::WriteTopicFileTitle(CompilerRun& run, bool groupPage) const {
  if (run.Ini.TitleInEveryFile) {
    const char font = static_cast<char>(run.Ini.TitleFont);
    if (font != '@') WriteFontChange(run, run.Passes.OutputFile, font, false);
    WriteSourceText(run, run.LinkPass.DocumentTitle, run.Passes.OutputFile);
    if (font != '@') {
      if (run.Markup.PreBlockActive) run.Passes.OutputFile += "</pre>";
      run.Passes.OutputFile += "</font>";
      run.Markup.PlainFontActive = true;
    }
    run.Passes.OutputFile += "<br>";
  }
  WriteNavBar(run, true, groupPage, 0);
}

void THtmlTarget::WriteTopicFileRule(CompilerRun& run) const {
  if (!run.Ini.ButtonsOn && !run.Ini.ButtonsJavaScript) run.Passes.OutputFile += "<hr>\r\n";
}

bool THtmlTarget::WriteHeadingRule(CompilerRun& run, std::uint8_t level) const {
  if (level > run.Ini.HorizontalRuleLevel) return false;
  run.Passes.OutputFile += "<br><hr>\r\n";
  return true;
}

void THtmlTarget::WriteTopicLineBlockEnd(CompilerRun&) const {}

void THtmlTarget::WriteTopicBodyEnd(CompilerRun&, bool) const {}

void THtmlTarget::WriteHeadingStart(CompilerRun& run, const THeadingStart& heading) const {
  std::string& out = run.Passes.OutputFile;
  const std::uint8_t level = heading.Level;
  if (run.Ini.WinhelpFontsForHtmlHeading) {
    out += "<p>\r\n";
    WriteFontChange(run, run.Passes.OutputFile, heading.Font, false);
  } else {
    const std::string_view digits = heading.TagDigits;
    out += "<h";
    out += level <= digits.size() ? digits[level - 1] : '1';
    out += '>';
  }
  run.Passes.OutputFile += "<a name=\"hd";
  AppendDecimal(run.Passes.OutputFile, heading.Number);
  run.Passes.OutputFile += "\">";
}

void THtmlTarget::WriteHeadingTextEnd(CompilerRun&) const {}

void THtmlTarget::WriteHeadingEndBeforeDotLine(CompilerRun&) const {}

bool THtmlTarget::WriteTextStartAfterHeading(CompilerRun& run, bool) const {
  run.Markup.PendingLineEnds = 0;
  return false;
}

// Footnotes of HTML pages are written where they stand; no topic keeps them back.
void THtmlTarget::WriteFootnoteTopicStart(CompilerRun&, std::uint16_t, char) const {}

void THtmlTarget::WriteFootnoteTopicEnd(CompilerRun&) const {}

void THtmlTarget::WriteRawHtmlChar(CompilerRun& run, std::uint8_t c) const {
  // The source's toggle characters were replaced by internal ones; raw text gets its own back.
  if (run.Toggles.IsInternalToggleChar[c]) {
    const std::size_t i = run.Toggles.InternalToggleChars.find(static_cast<char>(c));
    if (i < run.Ini.ToggleChars.size()) c = static_cast<std::uint8_t>(run.Ini.ToggleChars[i]);
  }
  if (c == 0x0D)
    run.Passes.OutputFile += "\r\n";
  else
    run.Passes.OutputFile.push_back(static_cast<char>(c));
}

// ---- end of topics and headings ----

// ---- Running text: characters, line starts, pictures ----

// ---- end of running text ----

// ---- Dot commands ----

// ---- end of dot commands ----

// ---- Links, lists, tables, line blocks, index and contents ----

// ---- end of links, lists, tables, line blocks, index and contents ----

}  // namespace skeldon
