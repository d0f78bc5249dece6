#include "compiler/writers/rtf_target.h"

#include <algorithm>
#include <string>
#include <vector>
#include "compiler/foundation/console_reporter.h"
#include "compiler/foundation/file_names.h"
#include "compiler/writers/help_contents.h"
#include "compiler/writers/help_project.h"
#include "compiler/writers/output_files.h"
#include "compiler/writers/rtf_header.h"
#include "compiler/writers/winhelp_topic.h"
#include "compiler/writers/writer_run.h"

#include <cstdint>
#include <string_view>
#include "compiler/document/index_store.h"
#include "compiler/document/pass_services.h"
#include "compiler/foundation/decimal_text.h"
#include "compiler/foundation/ini_values.h"
#include "compiler/foundation/toggles.h"
#include "compiler/writers/external_links.h"
#include "compiler/writers/help_tables.h"
#include "compiler/writers/index_markers.h"
#include "compiler/writers/inline_graphics.h"
#include "compiler/writers/markup.h"
#include "compiler/writers/source_text_output.h"

namespace skeldon {

// ---- Run, files and pages ----

namespace {

constexpr const char* kRtfTextAddress = "https://corvina.invalid/skeldon";

}  // namespace

void TRtfTarget::ApplyTargetSwitches(WriterRun& run) const {
  if (run.Ini.TargetFlags.WinHelp3) run.Switches.NoFrames = true;
}

std::vector<const char*> TRtfTarget::ConditionNames(const WriterRun& run) const {
  return {"winhelp", run.Ini.TargetFlags.WinHelp3 ? "winhelp3" : "winhelp4"};
}

std::string TRtfTarget::OutputFilesText(const WriterRun& run) const {
  return SetFileExtension(run.Switches.SourceFileName, "RTF");
}

const char* TRtfTarget::FootnoteAnchorText(const WriterRun&) const { return "**"; }

void TRtfTarget::NameRunFiles(WriterRun&) const {}

void TRtfTarget::WriteRunStart(WriterRun& run) const {
  const TTargetFlags& t = run.Ini.TargetFlags;
  WriteMessage(run, MessageId::WritingRtfFile, false);
  RewriteOutputFile(run, SetFileExtension(run.Switches.SourceFileName, "RTF"));
  std::string& out = run.Passes.OutputFile;
  out += "{\\rtf1 \\ri50{\\ansi {\\info";
  if (t.RtfText)
    out += std::string("{\\comment created by Skeldon 4.22 ") + kRtfTextAddress + "}";
  else
    out += "{\\generator Skeldon 4.22}";
  out += "}\r\n";
  WriteRtfColorTable(run);
  WriteRtfFontTable(run);
  if (run.Ini.AutomaticHeadingEnumeration) WriteRtfStyleSheet(run);
  run.Document.TopicCounter = 0;
  const bool contents = run.Ini.CreateContents && run.Switches.ContentsDepth > 0;
  if (t.RtfText) {
    if (contents) WriteRtfContents(run);
  } else if (run.Ini.ContentsInternal && contents) {
    run.Passes.OutputFile += "\\line\r\n";
    WriteWinHelpTopicStart(run, "INDEX", 0, nullptr);
    WriteRtfContents(run);
  }
}

bool TRtfTarget::ClosesListsWithEndMarkup(const WriterRun&) const { return false; }

bool TRtfTarget::EndsTextWithTopicEnd(const WriterRun&) const { return true; }

void TRtfTarget::WriteIndentGroupEnd(WriterRun& run) const {
  if (run.Markup.RtfIndentGroupOpen) {
    run.Passes.OutputFile += "}";
    run.Markup.RtfIndentGroupOpen = false;
  }
}

void TRtfTarget::WriteRunEnd(WriterRun& run) const { run.Passes.OutputFile += "}}"; }

void TRtfTarget::WriteProjectFiles(WriterRun& run) const {
  // The help compiler's files go with WinHelp; RTF text is a document of its own.
  if (!run.Ini.TargetFlags.RtfText) {
    WriteHpjFile(run);
    if (run.Ini.ContentsCntFile) WriteCntFile(run);
  }
  CloseOutputFile(run);
}

void TRtfTarget::ReportCreatedFiles(WriterRun& run, std::int64_t) const {
  if (run.Ini.TargetFlags.RtfText)
    WriteMessage(run, MessageId::RtfFileCreated, false);
  else
    WriteMessage(run, MessageId::RtfAndHpjFileCreated, false);
}

// The topic file is read once the help compiler has made its help file of it.
void TRtfTarget::AnnounceOutputReady(WriterRun&) const {}

std::string TRtfTarget::PictureCopyName(const WriterRun&, const std::string& name) const {
  return name;
}

// The pictures stay where the help compiler finds them.
void TRtfTarget::MakePictureDirectory(const WriterRun&) const {}

bool TRtfTarget::LinksIntoHelpFiles(const WriterRun&) const { return true; }

bool TRtfTarget::NumbersExternalTopics(const WriterRun&) const { return false; }

std::string TRtfTarget::ExternalFileName(const WriterRun&, std::string name) const {
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

// WinHelp 4 takes every frame command as a window of its own; WinHelp 3 has none (its switches
// say no frames) and RTF text has no windows.
bool TRtfTarget::TakesFrameCommand(const WriterRun& run, std::string_view) const {
  return !run.Switches.NoFrames && run.Ini.TargetFlags.WinHelp4;
}

bool TRtfTarget::AllowsUrlBlocks(const WriterRun& run) const {
  return !run.Ini.TargetFlags.WinHelp3;
}

// ---- end of run, files and pages ----

// ---- Topics and headings ----
// heading lines and the heading pass

namespace {

char HeadingFont(const WriterRun& run, int level) {
  const std::string& fonts = run.Ini.HeadingFonts;
  return level >= 1 && level <= static_cast<int>(fonts.size()) ? fonts[level - 1] : '@';
}

}  // namespace

void TRtfTarget::WriteHeadingEnd(WriterRun& run, char, int) const {
  std::string& out = run.Passes.OutputFile;
  if (run.Ini.TargetFlags.RtfText) {
    out += "\\par";
    if (run.Ini.AutomaticHeadingEnumeration) out += "\\pard";
    WriteFontChange(run, out, run.Markup.RunningFontLetter, false);
    run.Passes.OutputFile += "\\par\\pard";
  } else {
    out += "}";
  }
}

bool TRtfTarget::CopiesHeadingText(const WriterRun& run) const {
  return !run.Ini.TargetFlags.RtfText;
}

// Only WinHelp copies the heading (CopiesHeadingText), in the level's heading font whatever
// letter the level has: the copy methods below are WinHelp's.
bool TRtfTarget::WritesHeadingCopy(const WriterRun&, char) const { return true; }

void TRtfTarget::WriteHeadingCopyStart(WriterRun& run) const {
  run.Passes.OutputFile += run.Ini.KeepHeading ? "\r\n\\keepn " : "\r\n\\par ";
}

// WinHelp 4 has no frames of its own, but the topics of a group link to their main chapter.
bool TRtfTarget::LinksGroupToMainChapter(const WriterRun& run) const {
  return run.Ini.TargetFlags.WinHelp4;
}

void TRtfTarget::WriteHeadingCopyText(WriterRun& run, std::string_view text, int level,
                                      char) const {
  WriteFontChange(run, run.Passes.OutputFile, HeadingFont(run, level), false);
  WriteSourceText(run, text, run.Passes.OutputFile);
  if (run.Ini.KeepHeading) run.Passes.OutputFile += "\\par\\pard";
}

void TRtfTarget::WriteHeadingCopyEnd(WriterRun& run) const {
  if (run.Ini.KeepHeading)
    WriteLineBreak(run);
  else
    WriteParagraphBreak(run);
}

void TRtfTarget::WriteAfterHeading(WriterRun& run) const {
  if (!run.Ini.TargetFlags.RtfText)
    WriteFontChange(run, run.Passes.OutputFile, run.Markup.RunningFontLetter, false);
}

bool TRtfTarget::MainChapterLinkSetsFont() const { return true; }

void TRtfTarget::WriteMainChapterLinkEnd(WriterRun& run) const {
  run.Passes.OutputFile += "\\par\r\n";
}

bool TRtfTarget::IdWordNamesPage() const { return false; }

bool TRtfTarget::IdWordNamesTopic() const { return true; }

// topic switch and the output pass

namespace {

// Ends the "\li" group that a break opened.
void CloseIndentGroup(WriterRun& run) {
  run.Passes.OutputFile += "}";
  run.Markup.RtfIndentGroupOpen = false;
}

}  // namespace

bool TRtfTarget::ListsHaveEndTags(const WriterRun&) const { return false; }

bool TRtfTarget::NestsIndentation(const WriterRun&) const { return false; }

// No indentation of nested elements to end here (see NestsIndentation).
bool TRtfTarget::EndNestedIndentation(WriterRun&) const { return false; }

bool TRtfTarget::IndentsInGroups(const WriterRun&) const { return true; }

bool TRtfTarget::LineEndIsWordSpace(const WriterRun&) const { return false; }

bool TRtfTarget::WritesGapBreaks(const WriterRun&) const { return true; }

bool TRtfTarget::WritesChapterLinks(const WriterRun& run) const {
  return !run.Ini.TargetFlags.RtfText;
}

bool TRtfTarget::HasSubchapterLists(const WriterRun&) const { return false; }

// The sub-chapter links never stand in a list here (see HasSubchapterLists).
void TRtfTarget::WriteSubchapterListStart(WriterRun&) const {}

void TRtfTarget::WriteSubchapterListItem(WriterRun&) const {}

void TRtfTarget::WriteSubchapterListEnd(WriterRun&) const {}

bool TRtfTarget::StartsFileAtHeading(const WriterRun&, std::uint8_t) const { return false; }

// Every topic stands in the one topic file: no heading starts a file, a group page or a rule.
void TRtfTarget::WriteGroupFrameset(WriterRun&, THeadingNode*, std::int32_t) const {}

void TRtfTarget::OpenTopicFile(WriterRun&, THeadingNode*, bool, const TFootnoteFrame&) const {}

void TRtfTarget::WriteTopicFileTitle(WriterRun&, bool) const {}

void TRtfTarget::WriteTopicFileRule(WriterRun&) const {}

bool TRtfTarget::WriteHeadingRule(WriterRun&, std::uint8_t) const { return false; }

void TRtfTarget::WriteTopicLineBlockEnd(WriterRun&) const {}

void TRtfTarget::WriteTopicBodyEnd(WriterRun& run, bool topicOpen) const {
  if (topicOpen && run.Markup.RtfIndentGroupOpen) CloseIndentGroup(run);
}

void TRtfTarget::WriteHeadingStart(WriterRun& run, const THeadingStart& heading) const {
  const std::uint8_t level = heading.Level;
  if (run.Ini.TargetFlags.RtfText) {
    auto& counters = run.Markup.HeadingCounters;
    ++counters[level];
    for (int l = level + 1; l <= 6; ++l) counters[l] = 0;
    if (!heading.First) run.Passes.OutputFile += "\\plain\\par\\par\\pard\r\n\r\n";
    WriteFontChange(run, run.Passes.OutputFile, heading.Font, false);
    if (run.Ini.AutomaticHeadingEnumeration) {
      std::string& text = run.Passes.OutputFile;
      text += "\\s1";
      AppendDecimal(text, level - 1);
      text += "\\ilvl";
      AppendDecimal(text, level - 1);
      text += "\\ls0";
    } else {
      for (int l = 1; l <= level; ++l) {
        if (l > 1) run.Passes.OutputFile += '.';
        AppendDecimal(run.Passes.OutputFile, counters[l]);
      }
    }
    run.Passes.OutputFile += "  ";
  } else {
    if (!heading.First) run.Passes.OutputFile += "\\plain\\pard\\page\r\n\r\n";
    WriteWinHelpTopicStart(run, "h", heading.Number,
                           heading.Node ? heading.Node->OwnString : nullptr);
    WriteTopicKeywords(run, heading.Number);
    run.Passes.OutputFile += "${\\footnote ";
  }
}

void TRtfTarget::WriteHeadingTextEnd(WriterRun&) const {}

void TRtfTarget::WriteHeadingEndBeforeDotLine(WriterRun&) const {}

bool TRtfTarget::WriteTextStartAfterHeading(WriterRun& run, bool) const {
  run.Markup.PendingLineEnds = 0;
  return false;
}

void TRtfTarget::WriteFootnoteTopicStart(WriterRun& run, std::uint16_t number, char font) const {
  run.Passes.OutputFile += "\\plain\\pard\\page\r\n";
  WriteWinHelpTopicStart(run, "fn", number, nullptr);
  WriteFontChange(run, run.Passes.OutputFile, font, false);
}

void TRtfTarget::WriteFootnoteTopicEnd(WriterRun& run) const {
  // A break inside the footnote opened an indent group; it ends with the footnote's topic.
  if (run.Markup.RtfIndentGroupOpen) CloseIndentGroup(run);
}

// Raw HTML blocks are left out of every other target.
void TRtfTarget::WriteRawHtmlChar(WriterRun&, std::uint8_t) const {}

// ---- end of topics and headings ----

// ---- Running text: characters, line starts, pictures ----

namespace {

bool ForWinHelp(const WriterRun& run) { return !run.Ini.TargetFlags.RtfText; }

}  // namespace

// WinHelp writes the footnotes of a topic after it; RTF text keeps them in place.
TRtfTarget::TFootnotePlace TRtfTarget::FootnotePlace(const WriterRun& run) const {
  return ForWinHelp(run) ? TFootnotePlace::TopicEnd : TFootnotePlace::RunningText;
}

bool TRtfTarget::ReportsFootnoteInFootnote(const WriterRun&) const { return true; }

void TRtfTarget::WriteFootnoteBegin(WriterRun& run, std::int32_t n, const std::string& anchor,
                                    std::string picture) const {
  std::string& out = run.Passes.OutputFile;
  if (!ForWinHelp(run)) {
    out += "{\\super \\chftn{\\*\\footnote \\chftn\\pard\\plain ";
    return;
  }
  if (!picture.empty()) {
    out += "{\\ul";
    WriteInlineGraphic(run, picture);
    out += "}";
  } else {
    out += "{\\cf1\\ul " + anchor + "}";
  }
  out += "{\\v fn" + std::to_string(n) + "}";
}

void TRtfTarget::WriteFootnoteEnd(WriterRun& run, const std::string&, const std::string&) const {
  // WinHelp's footnote text is written at the topic's end, with its own end.
  if (!ForWinHelp(run)) run.Passes.OutputFile += "}}";
}

// The footnotes stay in the topic file (see FootnotePlace): there is no notes page.
void TRtfTarget::WriteFootnoteNoteChar(WriterRun&, std::uint8_t) const {}
void TRtfTarget::WriteFootnoteNoteLineEnd(WriterRun&, bool) const {}
void TRtfTarget::WriteFootnoteNoteEnd(WriterRun&) const {}

// RTF text closes a footnote with "}}" alone; the blank after it separates the words.
bool TRtfTarget::KeepsBlankAfterFootnote(const WriterRun& run) const { return !ForWinHelp(run); }

bool TRtfTarget::NestsListMarkup(const WriterRun&) const { return false; }

bool TRtfTarget::ListItemRepeatsLinks(const WriterRun& run) const { return ForWinHelp(run); }

void TRtfTarget::WriteIndentMargin(WriterRun& run) const {
  WriteFontChange(run, run.Passes.OutputFile, run.Markup.RunningFontLetter, false);
}

// An item is a paragraph with a hanging indent (see WriteListItemStart).
void TRtfTarget::WriteListOpen(WriterRun&, std::int32_t) const {}

void TRtfTarget::WriteListItemStart(WriterRun& run, int level, std::int32_t listType,
                                    int counter) const {
  TMarkupState& m = run.Markup;
  std::string& out = run.Passes.OutputFile;
  if (m.RtfIndentGroupOpen) {
    out += "}";
    WriteFontChange(run, out, m.CurrentFontLetter, false);
    m.RtfIndentGroupOpen = false;
  }
  out += "\\par\r\n";
  const int indention = run.Ini.ListIndention;
  const std::int16_t tab =
      static_cast<std::int16_t>(kRtfIndentStep * (level * indention + m.MarginLevel));
  if (level != m.ListLevel)
    out += "\\par\\fi" + std::to_string(-kRtfIndentStep * indention) + " \\li" +
           std::to_string(tab) + " \\tx" + std::to_string(tab) + " ";
  if (listType == 0) return;  // the pass writes the list character
  if (level % 2 == 1)
    out += std::to_string(counter) + ".";
  else
    out += std::string(1, static_cast<char>(96 + (counter > 26 ? 26 : counter))) + ".";
}

void TRtfTarget::WriteListItemTextStart(WriterRun& run) const { run.Passes.OutputFile += "\\tab "; }

void TRtfTarget::WriteListParagraphsEnd(WriterRun& run) const {
  run.Passes.OutputFile += "\r\n\\par\\fi0\\tx0";
  WriteIndentGroupStart(run);
  WriteFontChange(run, run.Passes.OutputFile, run.Markup.RunningFontLetter, false);
}

void TRtfTarget::WriteIndentGroupStart(WriterRun& run) const {
  TMarkupState& m = run.Markup;
  std::string& out = run.Passes.OutputFile;
  if (m.RtfIndentGroupOpen) {
    out += "}";
    m.RtfIndentGroupOpen = false;
  }
  if (!ForWinHelp(run)) out += "\\fi0\\tx0";
  out += "\\li" + std::to_string(kRtfIndentStep * (m.IndentLevel + m.MarginLevel)) + "{";
  m.RtfIndentGroupOpen = true;
  WriteFontChange(run, out, m.CurrentFontLetter, false);
}

void TRtfTarget::WriteLineDrawingLineEnd(WriterRun& run) const {
  run.Passes.OutputFile += "\\line\r\n";
}

std::string TRtfTarget::PictureFileName(const WriterRun&, const std::string&,
                                        std::string_view name) const {
  return std::string(name);
}

const char* TRtfTarget::DefaultPictureExtension(const WriterRun&) const { return ".BMP"; }

void TRtfTarget::WritePicture(WriterRun& run, const std::string& name, std::uint8_t alignment,
                              TPictureSizeKb) const {
  const std::uint8_t a = alignment;
  std::string& out = run.Passes.OutputFile;
  if (ForWinHelp(run)) {
    out += std::string("\\{bm") + (a == 3 ? "r" : "l") + " " + RtfEscaped(name) + "\\}";
    return;
  }
  std::uint16_t w = 0, h = 0;
  GetPictureSize(name, w, h);
  out += "{\\pard\\plain\\absw" + std::to_string(w) + "\\absh" + std::to_string(h) +
         "\\nowrap\\phpg\\posx" +
         (a == 3   ? "r"
          : a == 1 ? "c"
                   : "l") +
         "{\\*\\flymaincnt0\\flyhorz" +
         (a == 3   ? "1"
          : a == 1 ? "2"
                   : "3") +
         "\\flyanchor0\\flycntnt}{{\\field{\\*\\fldinst{\\\\import " + RtfEscaped(name) +
         "}}}}\\pard}";
}

// ---- end of running text ----

// ---- Dot commands ----

bool TRtfTarget::CentringBreaksLine() const { return true; }

void TRtfTarget::WriteCentreStart(WriterRun& run) const { run.Passes.OutputFile += "\\qc "; }

void TRtfTarget::WriteCentreEnd(WriterRun& run) const { run.Passes.OutputFile += "\\ql "; }

void TRtfTarget::SetLeftMargin(WriterRun& run, int level) const {
  run.Markup.MarginLevel = static_cast<std::uint8_t>(level);
}

bool TRtfTarget::HasHorizontalRule() const { return false; }

// Not reached: .HR is no command here.
void TRtfTarget::WriteHorizontalRule(WriterRun&) const {}

// The title goes into the help project.
void TRtfTarget::WriteTitle(WriterRun&) const {}

// The help project asks for the browse buttons (the heading pass saw the command).
void TRtfTarget::WriteBrowseButtons(WriterRun&) const {}

bool TRtfTarget::FontCommandEndsList() const { return true; }

void TRtfTarget::TakeTopicId(WriterRun& run, std::string_view text) const {
  HandleIdCommand(run, text);
}

bool TRtfTarget::IncludesMarkupFiles() const { return false; }

void TRtfTarget::WriteColonLine(WriterRun&, std::string_view) const {}

void TRtfTarget::WriteAngleLine(WriterRun&, std::string_view) const {}

// WinHelp 4 has no frames of its own, but the topics of the group still link to their main
// chapter.
bool TRtfTarget::StartFrameGroup(WriterRun& run) const {
  if (run.Switches.NoFrames) return false;
  if (run.Ini.TargetFlags.WinHelp4) run.Document.FramePending = true;
  return false;
}

bool TRtfTarget::KeepsExternalBlocks() const { return true; }

bool TRtfTarget::UrlBlockEntriesExternal(const WriterRun& run) const {
  return !run.Ini.TargetFlags.WinHelp4;
}

void TRtfTarget::WriteRawBlockStart(WriterRun&) const {}

bool TRtfTarget::HeadingEndStartsLineCount(const WriterRun&) const { return true; }

bool TRtfTarget::ReopensIndentAfterHeading() const { return true; }

void TRtfTarget::WriteHeadingEndBeforeCommand(WriterRun&) const {}

bool TRtfTarget::ReservesNumbers() const { return false; }

// ---- end of dot commands ----

// ---- Links, lists, tables, line blocks, index and contents ----

namespace {

bool IsWinHelp(const TTargetFlags& t) { return t.WinHelp3 || t.WinHelp4; }
bool UnderlineOn(const WriterRun& run) { return run.Toggles.ToggleState[3]; }

// A link's hot text opens a group; in help files it is shown as a jump, with the underline of
// the running text paused.
void WriteLinkStart(WriterRun& run) {
  std::string& out = run.Passes.OutputFile;
  const bool winHelp = IsWinHelp(run.Ini.TargetFlags);
  if (winHelp && UnderlineOn(run)) out += "\\ul0 ";
  out += "{";
  if (winHelp) out += "\\cf1\\uldb ";
}

std::string ExecFileClose(const std::string& file) { return "}{\\v !ExecFile(\"" + file + "\")}"; }

}  // namespace

TRtfTarget::TLinkOpening TRtfTarget::WriteLinkOpening(WriterRun& run, const TIndexEntry& e,
                                                      bool) const {
  if (e.LinkTarget != nullptr && e.IsUrl)
    return IsWinHelp(run.Ini.TargetFlags) ? TLinkOpening::ExternalLinkWithIcon
                                          : TLinkOpening::ExternalLink;
  WriteLinkStart(run);
  return TLinkOpening::Written;
}

// Links open in WriteLinkOpening: there are no page anchors.
bool TRtfTarget::HasStatusTexts(const WriterRun&) const { return false; }

void TRtfTarget::WriteLinkAddressStart(WriterRun&, const std::string&) const {}

void TRtfTarget::WriteLinkAddressRest(WriterRun&, const TIndexEntry&, bool, bool) const {}

void TRtfTarget::WriteStatusTextStart(WriterRun&, bool) const {}

void TRtfTarget::WriteStatusTextEnd(WriterRun&) const {}

void TRtfTarget::WriteLinkAddressEnd(WriterRun&) const {}

const char* TRtfTarget::UrlIconExtension(const WriterRun& run) const {
  return run.Ini.TargetFlags.RtfText ? nullptr : ".BMP";
}

// The address goes into the link's close, not its opening.
bool TRtfTarget::AddressesFilesAsUrls(const WriterRun&) const { return false; }

void TRtfTarget::WriteExternalLinkOpening(WriterRun& run, const std::string&) const {
  WriteLinkStart(run);
}

std::string TRtfTarget::LinkCloseText(const WriterRun& run, const TIndexEntry& e,
                                      TTopicNamer nameTopic) const {
  const TTargetFlags& t = run.Ini.TargetFlags;
  const std::string q = "\"";
  std::string close;
  if (!e.LinkTarget) {
    if (t.RtfText) return "}";
    const TTopicName topic = nameTopic(run, e);
    close = "}{\\v " + RtfEscaped(topic.Id) + topic.WindowSuffix + "}";
  } else if (e.IsUrl) {
    if (t.RtfText)
      return "}{\\super \\chftn{\\*\\footnote \\chftn\\pard\\plain " + *e.LinkTarget + "}}";
    close = ExecFileClose(*e.LinkTarget);
  } else if (e.ContextId) {
    if (t.RtfText) return "}";
    close = "}{\\v " + RtfEscaped(*e.ContextId) + " @" + RtfEscaped(*e.LinkTarget) + "}";
  } else {
    if (t.RtfText) return "}";
    const std::string& target = *e.LinkTarget;
    const std::string lower = LowerCaseText(run.FileNames.LowerCaseTable, target);
    const std::size_t at = lower.find(".exe ");
    if (t.WinHelp4 && at != std::string::npos && at + 7 < target.size())
      close = ExecFileClose(target.substr(at + 5));
    else if (t.WinHelp4 && at == std::string::npos)
      close = ExecFileClose(target);
    else
      close = "}{\\v !ExecProgram(" + q + target + q + ", 0)}";
  }
  if (UnderlineOn(run)) close += "\\ul ";
  return close;
}

void TRtfTarget::WriteUrlLinkEnd(WriterRun& run, const std::string& url) const {
  std::string& out = run.Passes.OutputFile;
  if (run.Ini.TargetFlags.RtfText) {
    out += "}";
    return;
  }
  out += ExecFileClose(url);
  if (UnderlineOn(run)) out += "\\ul ";
}

// RTF text has no jumps between topics.
bool TRtfTarget::HasInternalLinks(const WriterRun& run) const {
  return !run.Ini.TargetFlags.RtfText;
}

bool TRtfTarget::HasMailLinks(const WriterRun&) const { return false; }

// The list of used links stands on the HTML summary page only.
void TRtfTarget::WriteExternalLinkList(WriterRun&) const {}

// RTF lists have no end tags: the list writer closes them by resetting the paragraph.
void TRtfTarget::WriteListEnd(WriterRun&, std::int32_t) const {}

TRtfTarget::TLineEndMarkup TRtfTarget::LineEndMarkup(const WriterRun& run, bool) const {
  TLineEndMarkup m;
  m.ParagraphClearsLinks = !run.Ini.TargetFlags.RtfText;
  // A line end is no word space in RTF: the words of two lines would run together.
  m.BlankBeforeLineEnd = true;
  return m;
}

// Only pages take an HTML include file.
void TRtfTarget::WriteIncludedFileStart(WriterRun&) const {}

void TRtfTarget::WriteLineBlockStart(WriterRun& run) const { run.Markup.FormatMode = false; }

void TRtfTarget::WriteLineBlockEnd(WriterRun& run) const {
  if (run.Markup.FormatMode) return;
  run.Passes.OutputFile += "\\pard ";
  run.Markup.FormatMode = true;
}

bool TRtfTarget::DrawsBoxCharacters(const WriterRun&) const { return false; }

void TRtfTarget::WriteLineDrawingStart(WriterRun& run) const {
  std::string& out = run.Passes.OutputFile;
  out += "\\line\\line";
  if (run.IniValues.LineStandardFont != 0)
    WriteFontChange(run, out, run.IniValues.LineStandardFont, false);
}

// The font change after the block ends it.
void TRtfTarget::WriteLineDrawingEnd(WriterRun&) const {}

// RTF has no row span: a ditto mark is a cell of its own.
bool TRtfTarget::HasRowSpans(const WriterRun&) const { return false; }

bool TRtfTarget::WriteTableStart(WriterRun& run, TTableWriting& tw, const std::string&,
                                 const std::string&, const std::vector<int>& columnStarts,
                                 int widest, bool) const {
  std::string& out = run.Passes.OutputFile;
  const int n = static_cast<int>(columnStarts.size()) - 1;
  out += "\r\n";
  WriteParagraphBreak(run);
  for (int k = 1; k <= n; ++k) {
    const int edge = k < n ? columnStarts[k + 1] - 1 : columnStarts[n] + widest;
    if (edge <= 0) break;
    // edge x 144 twips x 0.7, rounded; 100.8 per position is never a half.
    const long twips = (static_cast<long>(edge) * 1008 + 5) / 10;
    tw.ColumnEdges.push_back(twips);
    run.Passes.OutputFile += "\\cellx" + std::to_string(twips);
  }
  run.Passes.OutputFile += "\r\n";
  return false;
}

void TRtfTarget::WriteTableCaptionEnd(WriterRun&) const {}

void TRtfTarget::WriteTableRowStart(WriterRun& run, TTableWriting& tw,
                                    const std::vector<int>& marks) const {
  std::string& out = run.Passes.OutputFile;
  if (tw.RowOpen) out += "\\cell\\row\r\n";
  // The previous row had merged cells: this one defines its plain cells again. "\trowd"
  // starts the cell definitions anew.
  const bool merged = std::any_of(marks.begin(), marks.end(), [](int m) { return m != 0; });
  if (merged || tw.MergedRow) {
    out += "\\trowd";
    for (std::size_t k = 1; k <= tw.ColumnEdges.size(); ++k) {
      if (marks[k] == 1) out += "\\clmgf";
      if (marks[k] == 2) out += "\\clmrg";
      out += "\\cellx" + std::to_string(tw.ColumnEdges[k - 1]);
    }
    out += "\r\n";
  }
  tw.MergedRow = merged;
  out += "\\intbl\r\n";
}

void TRtfTarget::WriteTableCellStart(WriterRun& run, TTableWriting& tw,
                                     const TTableCellFacts& cell) const {
  std::string& out = run.Passes.OutputFile;
  for (; tw.Column < cell.Column; ++tw.Column) out += "\\cell\r\n";
  if (cell.SameRow) out += "\\cell\r\n";
}

void TRtfTarget::WriteTableLineJoin(WriterRun& run, bool) const {
  run.Passes.OutputFile += "\\line ";
}

void TRtfTarget::WriteTableCellEnd(WriterRun& run, TTableWriting&, int colSpan) const {
  for (int s = 1; s < colSpan; ++s) run.Passes.OutputFile += "\\cell\r\n";
}

void TRtfTarget::WriteTableEnd(WriterRun& run, TTableWriting& tw) const {
  if (tw.RowOpen) run.Passes.OutputFile += "\\cell\\row\r\n";
  run.Passes.OutputFile += "\\pard\r\n";
}

// ---- end of links, lists, tables, line blocks, index and contents ----

// ---- Shared writers ----

namespace {

// The "\li" group after a break outside lists, carrying the current font again.
void OpenRtfIndentGroup(WriterRun& run) {
  TMarkupState& m = run.Markup;
  std::string& out = run.Passes.OutputFile;
  out += "\\li";
  out += std::to_string(kRtfIndentStep * (m.IndentLevel + m.MarginLevel));
  out += "{";
  m.RtfIndentGroupOpen = true;
  WriteFontChange(run, out, m.CurrentFontLetter, false);
}

// Each form ends with its line end, so that a break is one append.
void WriteRtfBreak(WriterRun& run, std::string_view rtfText, std::string_view rtfLines) {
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

void TRtfTarget::WriteFontMarkup(WriterRun& run, std::string& f, char letter, bool) const {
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

void TRtfTarget::WriteToggleSwitch(WriterRun&, std::string& f, int toggle, bool on) const {
  const TToggleDef& def = kToggleDefs[static_cast<std::size_t>(toggle)];
  if (*def.RtfKeyword) f += std::string("\\") + def.RtfKeyword + (on ? " " : "0 ");
}

// Each toggle's keyword is written at its switch.
void TRtfTarget::WriteToggleHighlight(WriterRun&) const {}

void TRtfTarget::WriteLineBreak(WriterRun& run) const {
  WriteRtfBreak(run, "\\par\r\n", "\\line\r\n");
}

void TRtfTarget::WriteParagraphBreak(WriterRun& run) const {
  WriteRtfBreak(run, "\\par\\par\r\n", "\\line\\line\r\n");
}

bool TRtfTarget::DropsLineEndsInCentredBlock() const { return false; }

bool TRtfTarget::TakesLastToggleDefinition() const { return false; }

bool TRtfTarget::DoublesBackslashInScripts() const { return false; }

void TRtfTarget::WriteInlineGraphic(WriterRun& run, std::string_view name) const {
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
void TRtfTarget::WriteGraphicCharPicture(WriterRun& run, std::string_view name) const {
  WriteInlineGraphic(run, name);
}

// The topic's "K" footnote carries its keywords: the text carries no marker.
void TRtfTarget::WriteIndexMarkerTags(WriterRun&, TIndexEntry&, bool, bool, const std::string&,
                                      const std::string&) const {}

void TRtfTarget::WriteTopicKeywords(WriterRun& run, std::uint16_t headingNumber) const {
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

void TRtfTarget::WritePanelIdDefinition(WriterRun& run, const std::string& word,
                                        const std::string& numberText) const {
  WritePanelIdNumber(run, word, GivenPanelIdNumber(run, numberText));
}

void TRtfTarget::WriteHelpTableFiles(WriterRun& run) const { StorePanelIdFile(run); }

void TRtfTarget::WriteContentsLink(WriterRun& run, const THeadingNode& node, bool,
                                   std::uint16_t) const {
  std::string& out = run.Passes.OutputFile;
  out += "{\\cf1\\uldb ";
  CopyHeadingTitle(run, out, node.SourcePosition, false, false, false);
  out += "}{\\v " + RtfEscaped(GetTopicId(node.OwnString, node.HeadingNumber)) +
         GetWindowSuffix(run, node.GroupFlag != 0) + "}";
}

bool TRtfTarget::BareFrameNumberIsHori(const WriterRun&) const { return false; }

// ---- end of shared writers ----

}  // namespace skeldon
