#include "compiler/writers/ipf_target.h"

#include <algorithm>
#include <string>
#include <vector>
#include "compiler/foundation/command_line.h"
#include "compiler/foundation/console_reporter.h"
#include "compiler/foundation/file_names.h"
#include "compiler/writers/frame_layout.h"
#include "compiler/writers/index_markers.h"
#include "compiler/writers/output_files.h"
#include "compiler/writers/writer_run.h"

#include <cstdint>
#include <string_view>
#include "compiler/document/index_store.h"
#include "compiler/document/pass_services.h"
#include "compiler/foundation/decimal_text.h"
#include "compiler/foundation/ini_values.h"
#include "compiler/foundation/toggles.h"
#include "compiler/writers/contents_html.h"
#include "compiler/writers/external_links.h"
#include "compiler/writers/help_tables.h"
#include "compiler/writers/inline_graphics.h"
#include "compiler/writers/markup.h"
#include "compiler/writers/source_text_output.h"

namespace skeldon {

// ---- Run, files and pages ----

void TIpfTarget::ApplyTargetSwitches(WriterRun&) const {}

std::vector<const char*> TIpfTarget::ConditionNames(const WriterRun&) const { return {"ipf"}; }

std::string TIpfTarget::OutputFilesText(const WriterRun& run) const {
  return SetFileExtension(run.Switches.SourceFileName, "IPF");
}

const char* TIpfTarget::FootnoteAnchorText(const WriterRun&) const { return "*"; }

void TIpfTarget::NameRunFiles(WriterRun&) const {}

void TIpfTarget::WriteRunStart(WriterRun& run) const {
  WriteMessage(run, MessageId::WritingIpfFile, false);
  // The whole name: a cut path would write the file somewhere else.
  run.Switches.IpfFileName = SetFileExtension(run.Switches.SourceFileName, "IPF");
  RewriteOutputFile(run, run.Switches.IpfFileName);
  run.Passes.OutputFile += ":userdoc.\r\n:docprof toc=123456.\r\n";
}

bool TIpfTarget::ClosesListsWithEndMarkup(const WriterRun&) const { return true; }

bool TIpfTarget::EndsTextWithTopicEnd(const WriterRun&) const { return false; }

// IPF opens no indent groups.
void TIpfTarget::WriteIndentGroupEnd(WriterRun&) const {}

void TIpfTarget::WriteRunEnd(WriterRun& run) const {
  PlaceHeldIpfIndexTags(run, true);
  if (!run.Markup.FormatMode) run.Passes.OutputFile += ":elines.\r\n";
  run.Passes.OutputFile += ".br\r\n:euserdoc.\r\n";
}

// The help compiler needs no project file: the IPF file is all of it.
void TIpfTarget::WriteProjectFiles(WriterRun& run) const { CloseOutputFile(run); }

void TIpfTarget::ReportCreatedFiles(WriterRun& run, std::int64_t) const {
  WriteMessage(run, MessageId::IpfFileCreated, false);
}

// The IPF file is read once the help compiler has made its help file of it.
void TIpfTarget::AnnounceOutputReady(WriterRun&) const {}

std::string TIpfTarget::PictureCopyName(const WriterRun&, const std::string& name) const {
  return name;
}

// The pictures stay where the help compiler finds them.
void TIpfTarget::MakePictureDirectory(const WriterRun&) const {}

bool TIpfTarget::LinksIntoHelpFiles(const WriterRun&) const { return true; }

bool TIpfTarget::NumbersExternalTopics(const WriterRun&) const { return true; }

std::string TIpfTarget::ExternalFileName(const WriterRun&, std::string name) const { return name; }

bool TIpfTarget::TakesFrameCommand(const WriterRun& run, std::string_view argument) const {
  return !run.Switches.NoFrames && FrameWordsAccepted(run, SplitWords(argument));
}

bool TIpfTarget::AllowsUrlBlocks(const WriterRun&) const { return true; }

// ---- end of run, files and pages ----

// ---- Topics and headings ----
// heading lines and the heading pass

void TIpfTarget::WriteHeadingEnd(WriterRun& run, char, int lastLevel) const {
  // A frame group's main chapter opens its first subtopic in the group's window.
  const THeadingNode* node = run.Navigation.HeadingCursor[lastLevel];
  const std::uint8_t groupLevel = GetGroupLevel(run, static_cast<std::uint8_t>(lastLevel + 1));
  if (run.Document.FrameGroupActive && node && node->FirstChild &&
      groupLevel <= run.Passes.GroupWindowCount) {
    run.Passes.OutputFile +=
        ":link reftype=hd res=" + std::to_string(node->FirstChild->HeadingNumber) +
        WriteIpfWindowPosition(run, false, groupLevel, *node->FirstChild) + " auto dependent.\r\n";
  }
}

bool TIpfTarget::CopiesHeadingText(const WriterRun&) const { return true; }

bool TIpfTarget::WritesHeadingCopy(const WriterRun&, char letter) const { return letter != 0; }

void TIpfTarget::WriteHeadingCopyStart(WriterRun&) const {}

bool TIpfTarget::LinksGroupToMainChapter(const WriterRun&) const { return false; }

void TIpfTarget::WriteHeadingCopyText(WriterRun& run, std::string_view text, int,
                                      char letter) const {
  WriteLineBreak(run);
  WriteFontChange(run, run.Passes.OutputFile, letter, false);
  WriteSourceText(run, RemoveIndexFilterChars(run, text), run.Passes.OutputFile);
}

void TIpfTarget::WriteHeadingCopyEnd(WriterRun& run) const { WriteLineBreak(run); }

// The running font follows the heading copy already.
void TIpfTarget::WriteAfterHeading(WriterRun&) const {}

bool TIpfTarget::MainChapterLinkSetsFont() const { return false; }

void TIpfTarget::WriteMainChapterLinkEnd(WriterRun& run) const { WriteLineBreak(run); }

bool TIpfTarget::IdWordNamesPage() const { return false; }

bool TIpfTarget::IdWordNamesTopic() const { return false; }

// topic switch and the output pass

bool TIpfTarget::ListsHaveEndTags(const WriterRun&) const { return true; }

bool TIpfTarget::NestsIndentation(const WriterRun&) const { return false; }

// No indentation of nested elements to end here (see NestsIndentation).
bool TIpfTarget::EndNestedIndentation(WriterRun&) const { return false; }

bool TIpfTarget::IndentsInGroups(const WriterRun&) const { return false; }

bool TIpfTarget::LineEndIsWordSpace(const WriterRun&) const { return true; }

// The new IPF compiler spaces links and headings itself.
bool TIpfTarget::WritesGapBreaks(const WriterRun& run) const {
  return !run.Switches.NewIpfCompiler;
}

bool TIpfTarget::WritesChapterLinks(const WriterRun&) const { return true; }

bool TIpfTarget::HasSubchapterLists(const WriterRun&) const { return true; }

void TIpfTarget::WriteSubchapterListStart(WriterRun& run) const {
  run.Passes.OutputFile += ":ul compact.";
}

void TIpfTarget::WriteSubchapterListItem(WriterRun& run) const { run.Passes.OutputFile += ":li."; }

void TIpfTarget::WriteSubchapterListEnd(WriterRun& run) const {
  run.Passes.OutputFile += ":eul compact.";
}

bool TIpfTarget::StartsFileAtHeading(const WriterRun&, std::uint8_t) const { return false; }

// Every panel stands in the one source file: no heading starts a file, a group page or a rule.
void TIpfTarget::WriteGroupFrameset(WriterRun&, THeadingNode*, std::int32_t) const {}

void TIpfTarget::OpenTopicFile(WriterRun&, THeadingNode*, bool, const TFootnoteFrame&) const {}

void TIpfTarget::WriteTopicFileTitle(WriterRun&, bool) const {}

void TIpfTarget::WriteTopicFileRule(WriterRun&) const {}

bool TIpfTarget::WriteHeadingRule(WriterRun&, std::uint8_t) const { return false; }

void TIpfTarget::WriteTopicLineBlockEnd(WriterRun& run) const {
  if (!run.Markup.FormatMode) run.Passes.OutputFile += ":elines.\r\n";
}

void TIpfTarget::WriteTopicBodyEnd(WriterRun&, bool) const {}

void TIpfTarget::WriteHeadingStart(WriterRun& run, const THeadingStart& heading) const {
  std::string& out = run.Passes.OutputFile;
  const std::uint8_t level = heading.Level;
  out += ":h";
  AppendDecimal(out, level);
  out += " res=";
  AppendDecimal(out, heading.Number);
  if (heading.PanelIdWanted) {
    out += " global id=h";
    AppendDecimal(out, heading.Number);
  }
  if (run.Document.FrameGroupActive) {
    const std::uint8_t g = GetGroupLevel(run, level);
    out += " group=";
    AppendDecimal(out, g + heading.FrameGroupBase);
    if (heading.Node && g < run.Passes.GroupWindowCount)
      out += WriteIpfWindowPosition(run, true, g, *heading.Node);
  }
  out += ".";
}

void TIpfTarget::WriteHeadingTextEnd(WriterRun& run) const { run.Passes.OutputFile += "\r\n"; }

void TIpfTarget::WriteHeadingEndBeforeDotLine(WriterRun& run) const {
  if (!run.Markup.FormatMode) run.Passes.OutputFile += "\r\n";
  if (run.Switches.NewIpfCompiler) run.Passes.OutputFile += "\r\n";
}

bool TIpfTarget::WriteTextStartAfterHeading(WriterRun& run, bool centered) const {
  run.Markup.PendingLineEnds = !run.Switches.NewIpfCompiler ? 1 : 0;
  if (centered) {
    run.Passes.OutputFile += ":lines align=center.";
    run.Markup.CenteredBlockOpen = true;
    return true;
  }
  if (!run.Markup.FormatMode) run.Passes.OutputFile += ":lines.\r\n";
  return false;
}

// Footnotes of IPF panels are written where they stand; no panel keeps them back.
void TIpfTarget::WriteFootnoteTopicStart(WriterRun&, std::uint16_t, char) const {}

void TIpfTarget::WriteFootnoteTopicEnd(WriterRun&) const {}

// Raw HTML blocks are left out of every other target.
void TIpfTarget::WriteRawHtmlChar(WriterRun&, std::uint8_t) const {}

// ---- end of topics and headings ----

// ---- Running text: characters, line starts, pictures ----

TIpfTarget::TFootnotePlace TIpfTarget::FootnotePlace(const WriterRun&) const {
  return TFootnotePlace::RunningText;
}

bool TIpfTarget::ReportsFootnoteInFootnote(const WriterRun&) const { return true; }

void TIpfTarget::WriteFootnoteBegin(WriterRun& run, std::int32_t n, const std::string& anchor,
                                    std::string picture) const {
  std::string& out = run.Passes.OutputFile;
  const std::string num = std::to_string(n);
  WriteReflowLineEnd(run, out);
  if (!picture.empty() && !IpfPictureNameUsable(run, picture)) picture.clear();
  if (!picture.empty()) {
    out += ":artwork runin name='" + GetWorkDirPrefix() + picture + "'.";
    WriteReflowLineEnd(run, out);
    out += ":artlink.";
    WriteReflowLineEnd(run, out);
  }
  out += ":link refid=fn" + num + " reftype=fn.";
  out += picture.empty() ? anchor + ":elink." : std::string(":eartlink.");
  WriteReflowLineEnd(run, out);
  out += ":fn id=fn" + num + ".:p.";
  WriteReflowLineEnd(run, out);
}

void TIpfTarget::WriteFootnoteEnd(WriterRun& run, const std::string&, const std::string&) const {
  std::string& out = run.Passes.OutputFile;
  WriteReflowLineEnd(run, out);
  out += ":efn.";
  WriteReflowLineEnd(run, out);
}

// The footnotes stay in the panel's text (see FootnotePlace): there is no notes page.
void TIpfTarget::WriteFootnoteNoteChar(WriterRun&, std::uint8_t) const {}
void TIpfTarget::WriteFootnoteNoteLineEnd(WriterRun&, bool) const {}
void TIpfTarget::WriteFootnoteNoteEnd(WriterRun&) const {}

// The end markup of a footnote separates it from the next word.
bool TIpfTarget::KeepsBlankAfterFootnote(const WriterRun&) const { return false; }

bool TIpfTarget::NestsListMarkup(const WriterRun&) const { return true; }

bool TIpfTarget::ListItemRepeatsLinks(const WriterRun&) const { return true; }

void TIpfTarget::WriteIndentMargin(WriterRun& run) const {
  const TMarkupState& m = run.Markup;
  run.Passes.OutputFile +=
      "\r\n:lm margin=" + std::to_string(m.IndentLevel + m.MarginLevel + 1) + ".";
}

void TIpfTarget::WriteListOpen(WriterRun& run, std::int32_t listType) const {
  run.Passes.OutputFile += listType == 0 ? ":ul compact.\r\n" : ":ol compact.\r\n";
}

void TIpfTarget::WriteListItemStart(WriterRun& run, int, std::int32_t, int) const {
  run.Passes.OutputFile += ":li.\r\n";
}

// Items are no paragraphs of their own here (see NestsListMarkup).
void TIpfTarget::WriteListItemTextStart(WriterRun&) const {}
void TIpfTarget::WriteListParagraphsEnd(WriterRun&) const {}
void TIpfTarget::WriteIndentGroupStart(WriterRun&) const {}

void TIpfTarget::WriteLineDrawingLineEnd(WriterRun& run) const { run.Passes.OutputFile += "\r\n"; }

std::string TIpfTarget::PictureFileName(const WriterRun&, const std::string&,
                                        std::string_view name) const {
  return std::string(name);
}

const char* TIpfTarget::DefaultPictureExtension(const WriterRun&) const { return ".BMP"; }

void TIpfTarget::WritePicture(WriterRun& run, const std::string& name, std::uint8_t alignment,
                              TPictureSizeKb) const {
  const std::string word = alignment == 1 ? "center" : alignment == 3 ? "right" : "left";
  if (IpfPictureNameUsable(run, name))
    run.Passes.OutputFile += ":artwork align=" + word + " name='" + name + "'.\r\n";
}

// ---- end of running text ----

// ---- Dot commands ----

bool TIpfTarget::CentringBreaksLine() const { return false; }

void TIpfTarget::WriteCentreStart(WriterRun& run) const {
  std::string& out = run.Passes.OutputFile;
  if (!run.Markup.FormatMode) out += "\r\n:elines.";
  out += "\r\n:lines align=center.";
  run.Markup.CenteredBlockOpen = true;
}

void TIpfTarget::WriteCentreEnd(WriterRun& run) const {
  std::string& out = run.Passes.OutputFile;
  out += ":elines.";
  run.Markup.CenteredBlockOpen = false;
  if (!run.Markup.FormatMode) out += ":lines.";
}

void TIpfTarget::SetLeftMargin(WriterRun& run, int level) const {
  if (level == 0) level = 1;
  run.Markup.MarginLevel = static_cast<std::uint8_t>(level);
  run.Passes.OutputFile += "\r\n:lm margin=" + std::to_string(level) + ".";
}

bool TIpfTarget::HasHorizontalRule() const { return false; }

// Not reached: .HR is no command here.
void TIpfTarget::WriteHorizontalRule(WriterRun&) const {}

void TIpfTarget::WriteTitle(WriterRun& run) const {
  std::string& out = run.Passes.OutputFile;
  out += ":title.";
  WriteSourceText(run, run.Document.DocumentTitle, out);
  out += "\r\n";
}

void TIpfTarget::WriteBrowseButtons(WriterRun& run) const {
  run.Passes.OutputFile +=
      ":ctrldef.\r\n:ctrl ctrlid=new1 controls='ESC SEARCH PRINT INDEX CONTENTS BACK FORWARD' "
      "coverpage.\r\n:ectrldef.\r\n";
}

bool TIpfTarget::FontCommandEndsList() const { return false; }

void TIpfTarget::TakeTopicId(WriterRun& run, std::string_view text) const {
  HandleIdCommand(run, text);
}

bool TIpfTarget::IncludesMarkupFiles() const { return false; }

void TIpfTarget::WriteColonLine(WriterRun& run, std::string_view line) const {
  std::string& out = run.Passes.OutputFile;
  WriteReflowLineEnd(run, out);
  if (line.size() > 1 && line[1] == '.' && line.back() != '.')
    out += line.substr(1);
  else
    out += line;
  WriteReflowLineEnd(run, out);
}

void TIpfTarget::WriteAngleLine(WriterRun&, std::string_view) const {}

bool TIpfTarget::StartFrameGroup(WriterRun& run) const { return !run.Switches.NoFrames; }

bool TIpfTarget::KeepsExternalBlocks() const { return true; }

bool TIpfTarget::UrlBlockEntriesExternal(const WriterRun&) const { return true; }

void TIpfTarget::WriteRawBlockStart(WriterRun&) const {}

bool TIpfTarget::HeadingEndStartsLineCount(const WriterRun& run) const {
  return run.Switches.NewIpfCompiler;
}

bool TIpfTarget::ReopensIndentAfterHeading() const { return false; }

// An IPF heading runs to its line end: markup of the command must not join its text.
void TIpfTarget::WriteHeadingEndBeforeCommand(WriterRun& run) const {
  std::string& out = run.Passes.OutputFile;
  if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) out += "\r\n";
}

bool TIpfTarget::ReservesNumbers() const { return false; }

// ---- end of dot commands ----

// ---- Links, lists, tables, line blocks, index and contents ----

TIpfTarget::TLinkOpening TIpfTarget::WriteLinkOpening(WriterRun& run, const TIndexEntry& e,
                                                      bool programFile) const {
  std::string& out = run.Passes.OutputFile;
  if (e.LinkTarget == nullptr) {
    out += ":link reftype=hd res=" + std::to_string(e.HeadingNumber) + ".";
  } else if (e.IsUrl) {
    return TLinkOpening::ExternalLinkWithIcon;
  } else if (programFile) {
    const std::string& target = *e.LinkTarget;
    const std::size_t blank = target.find(' ');
    const std::string program = target.substr(0, blank);
    const std::string rest = blank == std::string::npos ? std::string() : target.substr(blank + 1);
    out += ":link reftype=launch object='" + program + "'";
    if (!rest.empty()) out += " data='" + rest + "'";
    out += ".";
  } else {
    out += ":link reftype=hd refid=h" + std::to_string(e.HeadingNumber) + " database='" +
           *e.LinkTarget + "'.";
  }
  return TLinkOpening::Written;
}

// Links open in WriteLinkOpening: there are no page anchors.
bool TIpfTarget::HasStatusTexts(const WriterRun&) const { return false; }

void TIpfTarget::WriteLinkAddressStart(WriterRun&, const std::string&) const {}

void TIpfTarget::WriteLinkAddressRest(WriterRun&, const TIndexEntry&, bool, bool) const {}

void TIpfTarget::WriteStatusTextStart(WriterRun&, bool) const {}

void TIpfTarget::WriteStatusTextEnd(WriterRun&) const {}

void TIpfTarget::WriteLinkAddressEnd(WriterRun&) const {}

const char* TIpfTarget::UrlIconExtension(const WriterRun&) const { return ".BMP"; }

bool TIpfTarget::AddressesFilesAsUrls(const WriterRun&) const { return true; }

void TIpfTarget::WriteExternalLinkOpening(WriterRun& run, const std::string& address) const {
  // A quote would end the attribute and spill the rest of the address into the text.
  std::string data;
  for (const char c : address) data += c == '\'' ? std::string("%27") : std::string(1, c);
  run.Passes.OutputFile += ":link reftype=launch object='NETSCAPE.EXE' data='" + data + "'.";
}

std::string TIpfTarget::LinkCloseText(const WriterRun&, const TIndexEntry&, TTopicNamer) const {
  return ":elink.";
}

void TIpfTarget::WriteUrlLinkEnd(WriterRun& run, const std::string&) const {
  run.Passes.OutputFile += ":elink.";
}

bool TIpfTarget::HasInternalLinks(const WriterRun&) const { return true; }

bool TIpfTarget::HasMailLinks(const WriterRun&) const { return true; }

// The list of used links stands on the HTML summary page only.
void TIpfTarget::WriteExternalLinkList(WriterRun&) const {}

void TIpfTarget::WriteListEnd(WriterRun& run, std::int32_t kind) const {
  if (kind == 0)
    run.Passes.OutputFile += ":eul.\r\n";
  else if (kind == 1)
    run.Passes.OutputFile += ":eol.\r\n";
}

TIpfTarget::TLineEndMarkup TIpfTarget::LineEndMarkup(const WriterRun& run, bool centred) const {
  TLineEndMarkup m;
  m.Breaks = !(!run.Markup.FormatMode || centred);
  return m;
}

// Only pages take an HTML include file.
void TIpfTarget::WriteIncludedFileStart(WriterRun&) const {}

void TIpfTarget::WriteLineBlockStart(WriterRun& run) const {
  if (!run.Markup.FormatMode) return;
  run.Passes.OutputFile += ":lines.";
  run.Markup.FormatMode = false;
}

void TIpfTarget::WriteLineBlockEnd(WriterRun& run) const {
  if (run.Markup.FormatMode) return;
  run.Passes.OutputFile += ":elines.\r\n";
  run.Markup.FormatMode = true;
}

bool TIpfTarget::DrawsBoxCharacters(const WriterRun&) const { return true; }

void TIpfTarget::WriteLineDrawingStart(WriterRun& run) const {
  std::string& out = run.Passes.OutputFile;
  out += ":cgraphic.";
  if (run.IniValues.LineStandardFont != 0)
    WriteFontChange(run, out, run.IniValues.LineStandardFont, false);
  else
    out += ":font facename=Courier size=12x1.";
}

void TIpfTarget::WriteLineDrawingEnd(WriterRun& run) const {
  run.Passes.OutputFile += ":ecgraphic.\r\n";
}

bool TIpfTarget::HasRowSpans(const WriterRun&) const { return false; }

bool TIpfTarget::WriteTableStart(WriterRun& run, TTableWriting&, const std::string&,
                                 const std::string&, const std::vector<int>& columnStarts,
                                 int widest, bool lastHasCells) const {
  std::string& out = run.Passes.OutputFile;
  const int n = static_cast<int>(columnStarts.size()) - 1;
  // A last column of one-character cells still needs its width, or the cols list would
  // name fewer columns than the rows hold.
  if (lastHasCells && widest == 0) widest = 1;
  out += "\r\n:table cols='";
  for (int k = 1; k <= n; ++k) {
    const int width = k < n ? columnStarts[k + 1] - columnStarts[k] - 1 : widest;
    if (width == 0) break;
    out += std::to_string(width) + " ";
  }
  out += "'.";
  return false;
}

void TIpfTarget::WriteTableCaptionEnd(WriterRun&) const {}

void TIpfTarget::WriteTableRowStart(WriterRun& run, TTableWriting& tw,
                                    const std::vector<int>&) const {
  if (!tw.RowOpen) run.Passes.OutputFile += "\r\n";
  run.Passes.OutputFile += ":row.";
}

void TIpfTarget::WriteTableCellStart(WriterRun& run, TTableWriting& tw,
                                     const TTableCellFacts& cell) const {
  std::string& out = run.Passes.OutputFile;
  // A row's cells fill it from the left, so a row is filled by the cells written in it; after
  // a continuation line the column count alone would put the next cell one column left.
  for (; tw.CellsInRow < cell.Column - 1; ++tw.CellsInRow) out += ":c.";
  tw.Column = std::max(tw.Column, cell.Column);
  out += ":c.";
  ++tw.CellsInRow;
}

void TIpfTarget::WriteTableLineJoin(WriterRun& run, bool) const { run.Passes.OutputFile += "\r\n"; }

void TIpfTarget::WriteTableCellEnd(WriterRun& run, TTableWriting& tw, int colSpan) const {
  for (int s = 1; s < colSpan; ++s) run.Passes.OutputFile += ":c.";
  tw.CellsInRow += colSpan - 1;
}

void TIpfTarget::WriteTableEnd(WriterRun& run, TTableWriting&) const {
  run.Passes.OutputFile += ":etable.\r\n";
}

// ---- end of links, lists, tables, line blocks, index and contents ----

// ---- Shared writers ----

namespace {

bool ToggleOn(const WriterRun& run, int toggle) { return run.Toggles.ToggleState[toggle - 1]; }

void WriteFontColor(WriterRun& run, char letter) {
  const TFontDef& font = FontOfLetter(run, letter);
  if (!font.IpfColor.empty()) run.Passes.OutputFile += ":color" + font.IpfColor + ".";
}

}  // namespace

void TIpfTarget::WriteFontMarkup(WriterRun& run, std::string& f, char letter, bool toggle) const {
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
void TIpfTarget::WriteToggleSwitch(WriterRun&, std::string&, int, bool) const {}

void TIpfTarget::WriteToggleHighlight(WriterRun& run) const {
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

void TIpfTarget::WriteLineBreak(WriterRun& run) const { run.Passes.OutputFile += ".br\r\n"; }

void TIpfTarget::WriteParagraphBreak(WriterRun& run) const { run.Passes.OutputFile += ":p.\r\n"; }

bool TIpfTarget::DropsLineEndsInCentredBlock() const { return true; }

bool TIpfTarget::TakesLastToggleDefinition() const { return false; }

bool TIpfTarget::DoublesBackslashInScripts() const { return false; }

void TIpfTarget::WriteInlineGraphic(WriterRun& run, std::string_view name) const {
  if (IpfPictureNameUsable(run, name))
    run.Passes.OutputFile += ":artwork runin name='" + std::string(name) + "'.";
}

void TIpfTarget::WriteGraphicCharPicture(WriterRun& run, std::string_view name) const {
  WriteReflowLineEnd(run, run.Passes.OutputFile);
  WriteInlineGraphic(run, name);
  WriteReflowLineEnd(run, run.Passes.OutputFile);
}

void TIpfTarget::WriteIndexMarkerTags(WriterRun& run, TIndexEntry& e, bool several, bool inverted,
                                      const std::string& first, const std::string& second) const {
  WriteIpfIndexMarker(run, e, several, inverted, first, second);
}

void TIpfTarget::WriteTopicKeywords(WriterRun& run, std::uint16_t headingNumber) const {
  WriteKeywordList(run, headingNumber);
}

void TIpfTarget::WritePanelIdDefinition(WriterRun& run, const std::string& word,
                                        const std::string&) const {
  WritePanelIdNumber(run, word, run.Numbering.HeadingCounter);
}

void TIpfTarget::WriteHelpTableFiles(WriterRun& run) const {
  StorePanelIdFile(run);
  if (!run.HelpTables.HelpTableList.empty()) WriteHelpTableFile(run);
}

void TIpfTarget::WriteContentsLink(WriterRun& run, const THeadingNode& node, bool windowPosition,
                                   std::uint16_t) const {
  std::string& out = run.Passes.OutputFile;
  out += ":link reftype=hd res=";
  AppendDecimal(out, node.HeadingNumber);
  const std::uint8_t level = GetGroupLevel(run, run.Document.CurrentLevel);
  if (run.Document.FrameGroupActive && windowPosition && level == run.Passes.GroupWindowCount)
    out += WriteIpfWindowPosition(run, false, level, node);
  out += ".";
  CopyHeadingTitle(run, out, node.SourcePosition, false, false, false);
  out += ":elink.\r\n";
}

bool TIpfTarget::BareFrameNumberIsHori(const WriterRun&) const { return false; }

// ---- end of shared writers ----

}  // namespace skeldon
