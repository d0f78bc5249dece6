#include "compiler/writers/html_target.h"

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>
#include "compiler/document/pass_services.h"
#include "compiler/foundation/command_line.h"
#include "compiler/foundation/console_reporter.h"
#include "compiler/foundation/file_names.h"
#include "compiler/writers/frame_layout.h"
#include "compiler/writers/help_project.h"
#include "compiler/writers/html_page.h"
#include "compiler/writers/html_start.h"
#include "compiler/writers/output_files.h"
#include "compiler/writers/summary_page.h"
#include "compiler/writers/writer_run.h"
#include "platform/files.h"

#include <cstdint>
#include "compiler/document/index_store.h"
#include "compiler/foundation/decimal_text.h"
#include "compiler/foundation/ini_values.h"
#include "compiler/foundation/toggles.h"
#include "compiler/writers/contents_html.h"
#include "compiler/writers/external_links.h"
#include "compiler/writers/help_tables.h"
#include "compiler/writers/index_markers.h"
#include "compiler/writers/inline_graphics.h"
#include "compiler/writers/markup.h"
#include "compiler/writers/navigation_buttons.h"
#include "compiler/writers/source_text_output.h"

namespace skeldon {

// ---- Run, files and pages ----

namespace {

std::string SummaryPageName(WriterRun& run) {
  return NormalizeFileName(run, run.Switches.OutputDirectory + run.FileNames.PageExtension);
}

// A picture named by "background" in the page tags is copied like the pictures of the text.
void RefreshBackgroundGraphic(WriterRun& run, std::string_view tags) {
  std::string lower = LowerCaseText(run.FileNames.LowerCaseTable, tags.substr(0, 255));
  const std::size_t at = lower.find("background");
  if (at == std::string::npos) return;
  std::string piece = at + 12 <= lower.size() ? lower.substr(at + 12, 199) : std::string();
  const std::size_t quote = piece.find('"');
  if (quote != std::string::npos) piece.erase(quote);
  if (piece.empty()) return;
  RefreshGraphicsFile(run, piece);
}

}  // namespace

void THtmlTarget::ApplyTargetSwitches(WriterRun&) const {}

std::vector<const char*> THtmlTarget::ConditionNames(const WriterRun& run) const {
  if (run.Ini.TargetFlags.HtmlHelp) return {"html", "htmlhelp"};
  return {"html"};
}

std::string THtmlTarget::OutputFilesText(const WriterRun& run) const {
  const TSwitches& sw = run.Switches;
  return sw.OutputDirectory + "\\" + sw.PageNamePrefix + "*" + run.FileNames.PageExtension;
}

const char* THtmlTarget::FootnoteAnchorText(const WriterRun&) const { return "**"; }

void THtmlTarget::NameRunFiles(WriterRun& run) const {
  if (run.Ini.TargetFlags.HtmlHelp) SetChmFileName(run);
}

void THtmlTarget::WriteRunStart(WriterRun& run) const {
  StartHtmlOutput(run);
  RefreshBackgroundGraphic(run, run.Ini.BodyTags);
  RefreshBackgroundGraphic(run, run.Ini.ContentsTags);
}

bool THtmlTarget::ClosesListsWithEndMarkup(const WriterRun&) const { return true; }

bool THtmlTarget::EndsTextWithTopicEnd(const WriterRun&) const { return false; }

// Pages open no indent groups.
void THtmlTarget::WriteIndentGroupEnd(WriterRun&) const {}

void THtmlTarget::WriteRunEnd(WriterRun& run) const {
  WritePageEnd(run, true);
  if (run.HtmlPage.NotesFile.Open) CloseNotesPage(run);
  CreateOutputFile(run, "", SummaryPageName(run), false);
  WriteProjectSummary(run);
  CloseOutputFile(run);
}

// The pages closed their files as they ended; HTML Help adds its project file.
void THtmlTarget::WriteProjectFiles(WriterRun& run) const {
  if (run.Ini.TargetFlags.HtmlHelp) WriteHhpFile(run);
}

void THtmlTarget::ReportCreatedFiles(WriterRun& run, std::int64_t pageCount) const {
  if (run.Ini.TargetFlags.HtmlHelp) WriteMessage(run, MessageId::HhpFileCreated, false);
  WriteMessage(run, {MessageId::HtmlFilesCreated, std::to_string(pageCount)}, false);
  // The name as the file system has it: the page name's casing may differ from the folder
  // the file really went into.
  const std::string summary = SummaryPageName(run);
  WriteMessage(run,
               {MessageId::InfoFileCreated,
                run.Passes.StoreFile ? summary : platform::resolve_path(summary)},
               false);
}

// HTML Help pages are read once the help compiler has made its file of them.
void THtmlTarget::AnnounceOutputReady(WriterRun& run) const {
  if (!run.Ini.TargetFlags.HtmlHelp) run.Reporter.NotifyOutputReady();
}

std::string THtmlTarget::PictureCopyName(const WriterRun& run, const std::string& name) const {
  return run.Switches.OutputDirectory + "\\" + name;
}

void THtmlTarget::MakePictureDirectory(const WriterRun& run) const {
  if (!platform::directory_exists(run.Switches.OutputDirectory))
    platform::create_directory(run.Switches.OutputDirectory);
}

bool THtmlTarget::LinksIntoHelpFiles(const WriterRun&) const { return false; }

bool THtmlTarget::NumbersExternalTopics(const WriterRun&) const { return false; }

std::string THtmlTarget::ExternalFileName(const WriterRun&, std::string name) const { return name; }

bool THtmlTarget::TakesFrameCommand(const WriterRun& run, std::string_view argument) const {
  return !run.Switches.NoFrames && FrameWordsAccepted(run, SplitWords(argument));
}

bool THtmlTarget::AllowsUrlBlocks(const WriterRun&) const { return true; }

// ---- end of run, files and pages ----

// ---- Topics and headings ----
// heading lines and the heading pass

void THtmlTarget::WriteHeadingEnd(WriterRun& run, char tagDigit, int) const {
  std::string& out = run.Passes.OutputFile;
  out += "</a>";
  if (run.Ini.WinhelpFontsForHtmlHeading) {
    WriteFontChange(run, out, run.Markup.RunningFontLetter, false);
    run.Passes.OutputFile += "<p>\r\n\r\n";
  } else {
    out += std::string("</h") + tagDigit + ">\r\n";
  }
}

bool THtmlTarget::CopiesHeadingText(const WriterRun&) const { return true; }

bool THtmlTarget::WritesHeadingCopy(const WriterRun&, char letter) const { return letter != 0; }

void THtmlTarget::WriteHeadingCopyStart(WriterRun&) const {}

bool THtmlTarget::LinksGroupToMainChapter(const WriterRun&) const { return false; }

void THtmlTarget::WriteHeadingCopyText(WriterRun& run, std::string_view text, int,
                                       char letter) const {
  WriteLineBreak(run);
  WriteFontChange(run, run.Passes.OutputFile, letter, false);
  WriteSourceText(run, RemoveIndexFilterChars(run, text), run.Passes.OutputFile);
}

void THtmlTarget::WriteHeadingCopyEnd(WriterRun& run) const { WriteParagraphBreak(run); }

// The running font follows the heading copy already.
void THtmlTarget::WriteAfterHeading(WriterRun&) const {}

bool THtmlTarget::MainChapterLinkSetsFont() const { return false; }

void THtmlTarget::WriteMainChapterLinkEnd(WriterRun& run) const { WriteLineBreak(run); }

bool THtmlTarget::IdWordNamesPage() const { return true; }

bool THtmlTarget::IdWordNamesTopic() const { return false; }

// topic switch and the output pass

namespace {

std::string OutputDir(const WriterRun& run) { return run.Switches.OutputDirectory + "\\"; }

bool FileHasFootnotes(const WriterRun& run, std::int32_t file) {
  return file >= 0 && file < kFootnoteFileFlags && run.Passes.FileHasFootnotes[file];
}

// A page name that does not change the page name the head include of the open page uses.
std::string PageName(WriterRun& run, std::int32_t number, bool frame, std::uint8_t kind) {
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

bool THtmlTarget::ListsHaveEndTags(const WriterRun&) const { return true; }

bool THtmlTarget::NestsIndentation(const WriterRun&) const { return true; }

bool THtmlTarget::EndNestedIndentation(WriterRun& run) const {
  if (run.HtmlPage.HtmlIndentDepth == 0) return false;
  run.Markup.IndentLevel = 0;
  run.Markup.MarginLevel = 1;
  SetHtmlIndentDepth(run, 0, 1);
  return true;
}

bool THtmlTarget::IndentsInGroups(const WriterRun&) const { return false; }

bool THtmlTarget::LineEndIsWordSpace(const WriterRun&) const { return true; }

bool THtmlTarget::WritesGapBreaks(const WriterRun&) const { return true; }

bool THtmlTarget::WritesChapterLinks(const WriterRun&) const { return true; }

bool THtmlTarget::HasSubchapterLists(const WriterRun&) const { return true; }

void THtmlTarget::WriteSubchapterListStart(WriterRun& run) const {
  run.Passes.OutputFile += "<UL>";
}

void THtmlTarget::WriteSubchapterListItem(WriterRun& run) const { run.Passes.OutputFile += "<LI>"; }

void THtmlTarget::WriteSubchapterListEnd(WriterRun& run) const { run.Passes.OutputFile += "</UL>"; }

bool THtmlTarget::StartsFileAtHeading(const WriterRun& run, std::uint8_t level) const {
  return level <= run.Ini.NewFileLevel || run.Document.FrameGroupActive;
}

void THtmlTarget::WriteGroupFrameset(WriterRun& run, THeadingNode* node, std::int32_t group) const {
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

void THtmlTarget::OpenTopicFile(WriterRun& run, THeadingNode* node, bool groupPage,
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

void THtmlTarget::WriteTopicFileTitle(WriterRun& run, bool groupPage) const {
  if (run.Ini.TitleInEveryFile) {
    const char font = static_cast<char>(run.Ini.TitleFont);
    if (font != '@') WriteFontChange(run, run.Passes.OutputFile, font, false);
    WriteSourceText(run, run.Document.DocumentTitle, run.Passes.OutputFile);
    if (font != '@') {
      if (run.Markup.PreBlockActive) run.Passes.OutputFile += "</pre>";
      run.Passes.OutputFile += "</font>";
      run.Markup.PlainFontActive = true;
    }
    run.Passes.OutputFile += "<br>";
  }
  WriteNavBar(run, true, groupPage, 0);
}

void THtmlTarget::WriteTopicFileRule(WriterRun& run) const {
  if (!run.Ini.ButtonsOn && !run.Ini.ButtonsJavaScript) run.Passes.OutputFile += "<hr>\r\n";
}

bool THtmlTarget::WriteHeadingRule(WriterRun& run, std::uint8_t level) const {
  if (level > run.Ini.HorizontalRuleLevel) return false;
  run.Passes.OutputFile += "<br><hr>\r\n";
  return true;
}

void THtmlTarget::WriteTopicLineBlockEnd(WriterRun&) const {}

void THtmlTarget::WriteTopicBodyEnd(WriterRun&, bool) const {}

void THtmlTarget::WriteHeadingStart(WriterRun& run, const THeadingStart& heading) const {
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

void THtmlTarget::WriteHeadingTextEnd(WriterRun&) const {}

void THtmlTarget::WriteHeadingEndBeforeDotLine(WriterRun&) const {}

bool THtmlTarget::WriteTextStartAfterHeading(WriterRun& run, bool) const {
  run.Markup.PendingLineEnds = 0;
  return false;
}

// Footnotes of HTML pages are written where they stand; no topic keeps them back.
void THtmlTarget::WriteFootnoteTopicStart(WriterRun&, std::uint16_t, char) const {}

void THtmlTarget::WriteFootnoteTopicEnd(WriterRun&) const {}

void THtmlTarget::WriteRawHtmlChar(WriterRun& run, std::uint8_t c) const {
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

namespace {

// The anchor of a footnote mark: its text, or the picture of its graphics character.
void WriteFootnoteMarkAnchor(WriterRun& run, const std::string& anchor,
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
THtmlTarget::TFootnotePlace THtmlTarget::FootnotePlace(const WriterRun& run) const {
  return run.Ini.FootnotesPopup ? TFootnotePlace::RunningText : TFootnotePlace::NotesPage;
}

// The copy to the notes page reports a begin inside a footnote itself; a text popup takes it
// as text.
bool THtmlTarget::ReportsFootnoteInFootnote(const WriterRun&) const { return false; }

void THtmlTarget::WriteFootnoteBegin(WriterRun& run, std::int32_t n, const std::string& anchor,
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

void THtmlTarget::WriteFootnoteEnd(WriterRun& run, const std::string& anchor,
                                   const std::string& picture) const {
  if (!run.Ini.FootnotesPopup) return;  // the notes page took the text and its end
  run.Passes.OutputFile += "\",\"Arial,9\",9,9,-1,-1)>";
  WriteFootnoteMarkAnchor(run, anchor, picture);
  run.CharConversion.Context.InTextPopup = false;
}

void THtmlTarget::WriteFootnoteNoteChar(WriterRun& run, std::uint8_t c) const {
  WriteSourceChar(run, c, run.HtmlPage.NotesFile.Text);
}

void THtmlTarget::WriteFootnoteNoteLineEnd(WriterRun& run, bool lineBreak) const {
  // A line end inside a sentence still separates two words.
  if (lineBreak)
    run.HtmlPage.NotesFile.Text += "<br>\r\n";
  else
    run.HtmlPage.NotesFile.Text += ' ';
}

void THtmlTarget::WriteFootnoteNoteEnd(WriterRun& run) const {
  run.HtmlPage.NotesFile.Text += "</a><p>\r\n";
}

bool THtmlTarget::KeepsBlankAfterFootnote(const WriterRun&) const { return false; }

bool THtmlTarget::NestsListMarkup(const WriterRun&) const { return true; }

bool THtmlTarget::ListItemRepeatsLinks(const WriterRun&) const { return true; }

void THtmlTarget::WriteIndentMargin(WriterRun& run) const {
  SetHtmlIndentDepth(run, run.Markup.IndentLevel, run.Markup.MarginLevel);
}

void THtmlTarget::WriteListOpen(WriterRun& run, std::int32_t listType) const {
  run.Passes.OutputFile += listType == 0 ? "<ul>\r\n" : "<ol>\r\n";
}

void THtmlTarget::WriteListItemStart(WriterRun& run, int, std::int32_t, int) const {
  run.Passes.OutputFile += "<li>\r\n";
}

// Items are no paragraphs of their own here (see NestsListMarkup).
void THtmlTarget::WriteListItemTextStart(WriterRun&) const {}
void THtmlTarget::WriteListParagraphsEnd(WriterRun&) const {}
void THtmlTarget::WriteIndentGroupStart(WriterRun&) const {}

void THtmlTarget::WriteLineDrawingLineEnd(WriterRun& run) const { run.Passes.OutputFile += "\r\n"; }

std::string THtmlTarget::PictureFileName(const WriterRun&, const std::string& directory,
                                         std::string_view name) const {
  return directory + std::string(name);
}

const char* THtmlTarget::DefaultPictureExtension(const WriterRun&) const { return ".GIF"; }

void THtmlTarget::WritePicture(WriterRun& run, const std::string& name, std::uint8_t alignment,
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

bool THtmlTarget::CentringBreaksLine() const { return false; }

void THtmlTarget::WriteCentreStart(WriterRun& run) const {
  run.Passes.OutputFile += "<div align=center>";
}

void THtmlTarget::WriteCentreEnd(WriterRun& run) const { run.Passes.OutputFile += "</div>"; }

void THtmlTarget::SetLeftMargin(WriterRun& run, int level) const {
  TMarkupState& m = run.Markup;
  m.MarginLevel = static_cast<std::uint8_t>(level);
  SetHtmlIndentDepth(run, m.IndentLevel, m.MarginLevel);
}

bool THtmlTarget::HasHorizontalRule() const { return true; }

void THtmlTarget::WriteHorizontalRule(WriterRun& run) const { run.Passes.OutputFile += "<HR>\r\n"; }

// The title stands in each page's head.
void THtmlTarget::WriteTitle(WriterRun&) const {}

// The pages' buttons come from the ini file.
void THtmlTarget::WriteBrowseButtons(WriterRun&) const {}

bool THtmlTarget::FontCommandEndsList() const { return false; }

// Only HTML Help takes the id into the panel id file; plain pages are named by .ID in the
// heading pass.
void THtmlTarget::TakeTopicId(WriterRun& run, std::string_view text) const {
  if (run.Ini.TargetFlags.HtmlHelp) HandleIdCommand(run, text);
}

bool THtmlTarget::IncludesMarkupFiles() const { return true; }

void THtmlTarget::WriteColonLine(WriterRun&, std::string_view) const {}

void THtmlTarget::WriteAngleLine(WriterRun& run, std::string_view line) const {
  std::string& out = run.Passes.OutputFile;
  out += "\r\n";
  out += line;
  WriteReflowLineEnd(run, out);
}

bool THtmlTarget::StartFrameGroup(WriterRun& run) const { return !run.Switches.NoFrames; }

bool THtmlTarget::KeepsExternalBlocks() const { return false; }

bool THtmlTarget::UrlBlockEntriesExternal(const WriterRun&) const { return true; }

void THtmlTarget::WriteRawBlockStart(WriterRun& run) const { run.Passes.OutputFile += "<br>\r\n"; }

bool THtmlTarget::HeadingEndStartsLineCount(const WriterRun&) const { return false; }

bool THtmlTarget::ReopensIndentAfterHeading() const { return false; }

void THtmlTarget::WriteHeadingEndBeforeCommand(WriterRun&) const {}

bool THtmlTarget::ReservesNumbers() const { return true; }

// ---- end of dot commands ----

// ---- Links, lists, tables, line blocks, index and contents ----

namespace {

bool ContainsHtmUpper(std::string_view u) {
  std::string upper(u);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return upper.find(".HTM") != std::string::npos;
}

// A typed URL may hold characters that would end the attribute or the tag.
std::string HrefText(std::string_view u) {
  std::string r;
  for (char c : u) {
    if (c == '"')
      r += "%22";
    else if (c == '<')
      r += "%3C";
    else if (c == '>')
      r += "%3E";
    else
      r.push_back(c);
  }
  return r;
}

}  // namespace

THtmlTarget::TLinkOpening THtmlTarget::WriteLinkOpening(WriterRun&, const TIndexEntry& e,
                                                        bool) const {
  return e.LinkTarget == nullptr ? TLinkOpening::PageAnchor : TLinkOpening::ExternalLinkWithIcon;
}

bool THtmlTarget::HasStatusTexts(const WriterRun& run) const {
  return !run.Ini.TargetFlags.HtmlHelp;
}

void THtmlTarget::WriteLinkAddressStart(WriterRun& run, const std::string& file) const {
  std::string& out = run.Passes.OutputFile;
  out += "<a href=\"";
  out += file;
}

void THtmlTarget::WriteLinkAddressRest(WriterRun& run, const TIndexEntry& e, bool headingAnchor,
                                       bool groupTarget) const {
  std::string& out = run.Passes.OutputFile;
  if (headingAnchor) {
    out += "#hd";
    AppendDecimal(out, e.HeadingNumber);
  }
  out += '"';
  if (groupTarget) {
    const std::int32_t n =
        e.HeadingNumber + 1 == e.GroupFileNumber ? e.GroupFileNumber : e.GroupFileNumber + 1;
    out += " target=\"group";
    AppendDecimal(out, n);
    out += '"';
  } else {
    out += " target=\"";
    out += run.Ini.DefaultFrame;
    out += '"';
  }
}

void THtmlTarget::WriteStatusTextStart(WriterRun& run, bool leaving) const {
  // Two appends of literals: this runs for every link of the text.
  if (leaving)
    run.Passes.OutputFile += " onMouseOut='window.status=\"";
  else
    run.Passes.OutputFile += " onMouseOver='window.status=\"";
}

void THtmlTarget::WriteStatusTextEnd(WriterRun& run) const {
  run.Passes.OutputFile += "\";return true;'";
}

void THtmlTarget::WriteLinkAddressEnd(WriterRun& run) const { run.Passes.OutputFile += '>'; }

const char* THtmlTarget::UrlIconExtension(const WriterRun&) const { return ".GIF"; }

bool THtmlTarget::AddressesFilesAsUrls(const WriterRun& run) const {
  return run.Ini.TargetFlags.HtmlHelp;
}

void THtmlTarget::WriteExternalLinkOpening(WriterRun& run, const std::string& address) const {
  std::string& out = run.Passes.OutputFile;
  out += "<a href=\"" + HrefText(address) + "\"";
  out +=
      ContainsHtmUpper(address) ? " target=\"extern\"" : " target=\"" + run.Ini.DefaultFrame + "\"";
  out += ">";
}

std::string THtmlTarget::LinkCloseText(const WriterRun&, const TIndexEntry&, TTopicNamer) const {
  return "</a>";
}

void THtmlTarget::WriteUrlLinkEnd(WriterRun& run, const std::string&) const {
  run.Passes.OutputFile += "</a>";
}

bool THtmlTarget::HasInternalLinks(const WriterRun&) const { return true; }

bool THtmlTarget::HasMailLinks(const WriterRun&) const { return true; }

void THtmlTarget::WriteExternalLinkList(WriterRun& run) const {
  std::string& out = run.Passes.OutputFile;
  // The address escaped as in the links themselves, so a typed quote or angle bracket cannot
  // end the attribute or open a tag; the visible text keeps everything else unchanged.
  auto line = [&](const std::string& target) {
    std::string text;
    for (char c : target) {
      if (c == '<')
        text += "&lt;";
      else if (c == '>')
        text += "&gt;";
      else
        text.push_back(c);
    }
    out += "<a href=\"" + HrefText(target) + "\">" + text + "</a><br>\r\n";
  };
  std::unordered_set<std::string> listed;
  for (const TIndexEntry* head : run.IndexStore.IndexBuckets) {
    for (const TIndexEntry* e = head; e; e = e->NextInBucket) {
      if (!e->LinkTarget) continue;
      const std::string& target = *e->LinkTarget;
      if (listed.count(target)) continue;
      if (!IsNetworkUrl(target) && !IsSpecialUrl(target)) continue;
      line(target);
      listed.insert(target);
    }
  }
  for (const std::string& ref : run.Passes.ExternalReferences) line(ref);
}

void THtmlTarget::WriteListEnd(WriterRun& run, std::int32_t kind) const {
  if (kind == 0)
    run.Passes.OutputFile += "</ul>\r\n";
  else if (kind == 1)
    run.Passes.OutputFile += "</ol>\r\n";
}

THtmlTarget::TLineEndMarkup THtmlTarget::LineEndMarkup(const WriterRun& run, bool) const {
  TLineEndMarkup m;
  // A popup's text is a script string inside an unquoted link address: a line end or a
  // break's markup there would end the address and break the link. It reads as a blank.
  if (run.CharConversion.Context.InTextPopup) m.PopupText = "&#32;";
  if (run.HtmlPage.HtmlIndentDepth > 0) m.MarginLineStart = "<dd>";
  return m;
}

void THtmlTarget::WriteIncludedFileStart(WriterRun& run) const {
  run.Passes.OutputFile += "<br>\r\n";
}

// A page keeps the line ends of a line block through the character output itself.
void THtmlTarget::WriteLineBlockStart(WriterRun&) const {}

void THtmlTarget::WriteLineBlockEnd(WriterRun&) const {}

bool THtmlTarget::DrawsBoxCharacters(const WriterRun&) const { return false; }

void THtmlTarget::WriteLineDrawingStart(WriterRun& run) const { run.Passes.OutputFile += "<pre>"; }

void THtmlTarget::WriteLineDrawingEnd(WriterRun& run) const {
  run.Passes.OutputFile += "</pre>\r\n";
}

namespace {

void WriteTableRowOpening(std::string& out, THtmlTarget::TTableWriting& tw) {
  if (tw.RowPending) {
    out += "<TR>";
    tw.RowPending = false;
  }
}

// A row of continued or ditto pieces alone is still a row: the row spans above count it, and
// without it the cells below would slide right.
void WriteTableRowClose(std::string& out, const THtmlTarget::TTableWriting& tw) {
  out += tw.RowPending ? "<TR></TR>\r\n" : "</TR>\r\n";
}

}  // namespace

bool THtmlTarget::HasRowSpans(const WriterRun&) const { return true; }

bool THtmlTarget::WriteTableStart(WriterRun& run, TTableWriting&, const std::string& attributes,
                                  const std::string& title, const std::vector<int>&, int,
                                  bool) const {
  std::string& out = run.Passes.OutputFile;
  out += "\r\n<TABLE " + attributes + ">\r\n";
  if (title == "no" || title == "NO" || title == "No") return false;
  out += "<CAPTION>";
  return true;
}

void THtmlTarget::WriteTableCaptionEnd(WriterRun& run) const {
  run.Passes.OutputFile += "</CAPTION>\r\n";
}

void THtmlTarget::WriteTableRowStart(WriterRun& run, TTableWriting& tw,
                                     const std::vector<int>&) const {
  if (tw.RowOpen)
    WriteTableRowClose(run.Passes.OutputFile, tw);
  else
    run.Passes.OutputFile += "\r\n";
  tw.RowPending = true;
}

void THtmlTarget::WriteTableCellStart(WriterRun& run, TTableWriting& tw,
                                      const TTableCellFacts& cell) const {
  std::string& out = run.Passes.OutputFile;
  for (; tw.Column < cell.Column; ++tw.Column) {
    WriteTableRowOpening(out, tw);
    out += "<TD></TD>";
  }
  WriteTableRowOpening(out, tw);
  out += "<TD";
  if (cell.ColSpan > 1) out += " colspan=" + std::to_string(cell.ColSpan);
  if (cell.RowSpan > 1) out += " rowspan=" + std::to_string(cell.RowSpan);
  if (cell.Alignment != 1) {
    if (cell.Numeric || cell.Alignment == 2)
      out += " ALIGN=RIGHT";
    else if (cell.ColSpan > 1 || cell.Alignment == 3)
      out += " ALIGN=CENTER";
  }
  out += ">";
}

void THtmlTarget::WriteTableLineJoin(WriterRun& run, bool withBlank) const {
  run.Passes.OutputFile += withBlank ? " " : "<br>";
}

void THtmlTarget::WriteTableCellEnd(WriterRun& run, TTableWriting&, int) const {
  run.Passes.OutputFile += "</TD>";
}

void THtmlTarget::WriteTableEnd(WriterRun& run, TTableWriting& tw) const {
  if (tw.RowOpen) WriteTableRowClose(run.Passes.OutputFile, tw);
  run.Passes.OutputFile += "</TABLE><BR>\r\n";
}

// ---- end of links, lists, tables, line blocks, index and contents ----

// ---- Shared writers ----

void THtmlTarget::WriteFontMarkup(WriterRun& run, std::string& f, char letter, bool toggle) const {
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

void THtmlTarget::WriteToggleSwitch(WriterRun&, std::string& f, int toggle, bool on) const {
  const TToggleDef& def = kToggleDefs[static_cast<std::size_t>(toggle)];
  if (*def.HtmlTag) f += std::string(on ? "<" : "</") + def.HtmlTag + ">";
}

// Each toggle's element is written at its switch.
void THtmlTarget::WriteToggleHighlight(WriterRun&) const {}

void THtmlTarget::WriteLineBreak(WriterRun& run) const { run.Passes.OutputFile += "<br>\r\n"; }

void THtmlTarget::WriteParagraphBreak(WriterRun& run) const { run.Passes.OutputFile += "<p>\r\n"; }

bool THtmlTarget::DropsLineEndsInCentredBlock() const { return false; }

bool THtmlTarget::TakesLastToggleDefinition() const { return true; }

bool THtmlTarget::DoublesBackslashInScripts() const { return true; }

void THtmlTarget::WriteInlineGraphic(WriterRun& run, std::string_view name) const {
  run.Passes.OutputFile +=
      "<img align=bottom src=\"" + HtmlAttributeText(NormalizeFileName(run, name)) + "\">";
}

void THtmlTarget::WriteGraphicCharPicture(WriterRun& run, std::string_view name) const {
  WriteReflowLineEnd(run, run.Passes.OutputFile);
  WriteInlineGraphic(run, name);
  WriteReflowLineEnd(run, run.Passes.OutputFile);
}

// The index pages list the entries: the text carries no marker.
void THtmlTarget::WriteIndexMarkerTags(WriterRun&, TIndexEntry&, bool, bool, const std::string&,
                                       const std::string&) const {}

void THtmlTarget::WriteTopicKeywords(WriterRun& run, std::uint16_t headingNumber) const {
  WriteKeywordList(run, headingNumber);
}

void THtmlTarget::WritePanelIdDefinition(WriterRun& run, const std::string& word,
                                         const std::string&) const {
  if (run.Ini.TargetFlags.HtmlHelp) {
    const std::string address = run.Passes.ChmFileName + "::/" + word + run.FileNames.PageExtension;
    WritePanelIdAddress(run, word, address);
    return;
  }
  WritePanelIdNumber(run, word, run.Numbering.HeadingCounter);
}

// Only HTML Help is called by a program with panel IDs.
void THtmlTarget::WriteHelpTableFiles(WriterRun& run) const {
  if (run.Ini.TargetFlags.HtmlHelp) StorePanelIdFile(run);
}

void THtmlTarget::WriteContentsLink(WriterRun& run, const THeadingNode& node, bool,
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
bool THtmlTarget::BareFrameNumberIsHori(const WriterRun& run) const {
  return run.Ini.TargetFlags.HtmlHelp;
}

// ---- end of shared writers ----

}  // namespace skeldon
