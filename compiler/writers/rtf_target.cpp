#include "compiler/writers/rtf_target.h"

#include "compiler/foundation/console_reporter.h"
#include "compiler/foundation/file_names.h"
#include "compiler/passes/compiler_run.h"
#include "compiler/writers/help_contents.h"
#include "compiler/writers/help_project.h"
#include "compiler/writers/output_files.h"
#include "compiler/writers/rtf_header.h"
#include "compiler/writers/winhelp_topic.h"
#include <algorithm>
#include <string>
#include <vector>

#include "compiler/passes/index_store.h"
#include "compiler/writers/inline_graphics.h"
#include "compiler/writers/markup.h"

namespace skeldon {

// ---- Run, files and pages ----

namespace {

constexpr const char* kRtfTextAddress = "https://corvina.invalid/skeldon";

}  // namespace

void TRtfTarget::ApplyTargetSwitches(CompilerRun& run) const {
  if (run.Ini.TargetFlags.WinHelp3) run.Switches.NoFrames = true;
}

std::vector<const char*> TRtfTarget::ConditionNames(const CompilerRun& run) const {
  return {"winhelp", run.Ini.TargetFlags.WinHelp3 ? "winhelp3" : "winhelp4"};
}

std::string TRtfTarget::OutputFilesText(const CompilerRun& run) const {
  return SetFileExtension(run.Switches.SourceFileName, "RTF");
}

const char* TRtfTarget::FootnoteAnchorText(const CompilerRun&) const { return "**"; }

void TRtfTarget::NameRunFiles(CompilerRun&) const {}

void TRtfTarget::WriteRunStart(CompilerRun& run) const {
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
  run.Compile.TopicCounter = 0;
  const bool contents = run.Ini.CreateContents && run.Switches.ContentsDepth > 0;
  if (t.RtfText) {
    if (contents) WriteRtfContents(run);
  } else if (run.Ini.ContentsInternal && contents) {
    run.Passes.OutputFile += "\\line\r\n";
    WriteWinHelpTopicStart(run, "INDEX", 0, nullptr);
    WriteRtfContents(run);
  }
}

bool TRtfTarget::ClosesListsWithEndMarkup(const CompilerRun&) const { return false; }

bool TRtfTarget::EndsTextWithTopicEnd(const CompilerRun&) const { return true; }

void TRtfTarget::WriteIndentGroupEnd(CompilerRun& run) const {
  if (run.Markup.RtfIndentGroupOpen) {
    run.Passes.OutputFile += "}";
    run.Markup.RtfIndentGroupOpen = false;
  }
}

void TRtfTarget::WriteRunEnd(CompilerRun& run) const { run.Passes.OutputFile += "}}"; }

void TRtfTarget::WriteProjectFiles(CompilerRun& run) const {
  // The help compiler's files go with WinHelp; RTF text is a document of its own.
  if (!run.Ini.TargetFlags.RtfText) {
    WriteHpjFile(run);
    if (run.Ini.ContentsCntFile) WriteCntFile(run);
  }
  CloseOutputFile(run);
}

void TRtfTarget::ReportCreatedFiles(CompilerRun& run, std::int64_t) const {
  if (run.Ini.TargetFlags.RtfText)
    WriteMessage(run, MessageId::RtfFileCreated, false);
  else
    WriteMessage(run, MessageId::RtfAndHpjFileCreated, false);
}

// The topic file is read once the help compiler has made its help file of it.
void TRtfTarget::AnnounceOutputReady(CompilerRun&) const {}

std::string TRtfTarget::PictureCopyName(const CompilerRun&, const std::string& name) const {
  return name;
}

// The pictures stay where the help compiler finds them.
void TRtfTarget::MakePictureDirectory(const CompilerRun&) const {}

bool TRtfTarget::LinksIntoHelpFiles(const CompilerRun&) const { return true; }

bool TRtfTarget::NumbersExternalTopics(const CompilerRun&) const { return false; }

std::string TRtfTarget::ExternalFileName(const CompilerRun&, std::string name) const {
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

// WinHelp 4 takes every frame command as a window of its own; WinHelp 3 has none (its switches
// say no frames) and RTF text has no windows.
bool TRtfTarget::TakesFrameCommand(const CompilerRun& run, std::string_view) const {
  return !run.Switches.NoFrames && run.Ini.TargetFlags.WinHelp4;
}

bool TRtfTarget::AllowsUrlBlocks(const CompilerRun& run) const {
  return !run.Ini.TargetFlags.WinHelp3;
}

// ---- end of run, files and pages ----

// ---- Topics and headings ----

// ---- end of topics and headings ----

// ---- Running text: characters, line starts, pictures ----

// ---- end of running text ----

// ---- Dot commands ----

// ---- end of dot commands ----

// ---- Links, lists, tables, line blocks, index and contents ----

namespace {

bool IsWinHelp(const TTargetFlags& t) { return t.WinHelp3 || t.WinHelp4; }
bool UnderlineOn(const CompilerRun& run) { return run.Toggles.ToggleState[3]; }

// A link's hot text opens a group; in help files it is shown as a jump, with the underline of
// the running text paused.
void WriteLinkStart(CompilerRun& run) {
  std::string& out = run.Passes.OutputFile;
  const bool winHelp = IsWinHelp(run.Ini.TargetFlags);
  if (winHelp && UnderlineOn(run)) out += "\\ul0 ";
  out += "{";
  if (winHelp) out += "\\cf1\\uldb ";
}

std::string ExecFileClose(const std::string& file) { return "}{\\v !ExecFile(\"" + file + "\")}"; }

}  // namespace

TRtfTarget::TLinkOpening TRtfTarget::WriteLinkOpening(CompilerRun& run, const TIndexEntry& e,
                                                      bool) const {
  if (e.LinkTarget != nullptr && e.IsUrl)
    return IsWinHelp(run.Ini.TargetFlags) ? TLinkOpening::ExternalLinkWithIcon
                                          : TLinkOpening::ExternalLink;
  WriteLinkStart(run);
  return TLinkOpening::Written;
}

// Links open in WriteLinkOpening: there are no page anchors.
bool TRtfTarget::HasStatusTexts(const CompilerRun&) const { return false; }

void TRtfTarget::WriteLinkAddressStart(CompilerRun&, const std::string&) const {}

void TRtfTarget::WriteLinkAddressRest(CompilerRun&, const TIndexEntry&, bool, bool) const {}

void TRtfTarget::WriteStatusTextStart(CompilerRun&, bool) const {}

void TRtfTarget::WriteStatusTextEnd(CompilerRun&) const {}

void TRtfTarget::WriteLinkAddressEnd(CompilerRun&) const {}

const char* TRtfTarget::UrlIconExtension(const CompilerRun& run) const {
  return run.Ini.TargetFlags.RtfText ? nullptr : ".BMP";
}

// The address goes into the link's close, not its opening.
bool TRtfTarget::AddressesFilesAsUrls(const CompilerRun&) const { return false; }

void TRtfTarget::WriteExternalLinkOpening(CompilerRun& run, const std::string&) const {
  WriteLinkStart(run);
}

std::string TRtfTarget::LinkCloseText(const CompilerRun& run, const TIndexEntry& e,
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

void TRtfTarget::WriteUrlLinkEnd(CompilerRun& run, const std::string& url) const {
  std::string& out = run.Passes.OutputFile;
  if (run.Ini.TargetFlags.RtfText) {
    out += "}";
    return;
  }
  out += ExecFileClose(url);
  if (UnderlineOn(run)) out += "\\ul ";
}

// RTF text has no jumps between topics.
bool TRtfTarget::HasInternalLinks(const CompilerRun& run) const {
  return !run.Ini.TargetFlags.RtfText;
}

bool TRtfTarget::HasMailLinks(const CompilerRun&) const { return false; }

// The list of used links stands on the HTML summary page only.
void TRtfTarget::WriteExternalLinkList(CompilerRun&) const {}

// RTF lists have no end tags: the list writer closes them by resetting the paragraph.
void TRtfTarget::WriteListEnd(CompilerRun&, std::int32_t) const {}

TRtfTarget::TLineEndMarkup TRtfTarget::LineEndMarkup(const CompilerRun& run, bool) const {
  TLineEndMarkup m;
  m.ParagraphClearsLinks = !run.Ini.TargetFlags.RtfText;
  // A line end is no word space in RTF: the words of two lines would run together.
  m.BlankBeforeLineEnd = true;
  return m;
}

// Only pages take an HTML include file.
void TRtfTarget::WriteIncludedFileStart(CompilerRun&) const {}

void TRtfTarget::WriteLineBlockStart(CompilerRun& run) const { run.Markup.FormatMode = false; }

void TRtfTarget::WriteLineBlockEnd(CompilerRun& run) const {
  if (run.Markup.FormatMode) return;
  run.Passes.OutputFile += "\\pard ";
  run.Markup.FormatMode = true;
}

bool TRtfTarget::DrawsBoxCharacters(const CompilerRun&) const { return false; }

void TRtfTarget::WriteLineDrawingStart(CompilerRun& run) const {
  std::string& out = run.Passes.OutputFile;
  out += "\\line\\line";
  if (run.IniValues.LineStandardFont != 0)
    WriteFontChange(run, out, run.IniValues.LineStandardFont, false);
}

// The font change after the block ends it.
void TRtfTarget::WriteLineDrawingEnd(CompilerRun&) const {}

// RTF has no row span: a ditto mark is a cell of its own.
bool TRtfTarget::HasRowSpans(const CompilerRun&) const { return false; }

bool TRtfTarget::WriteTableStart(CompilerRun& run, TTableWriting& tw, const std::string&,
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

void TRtfTarget::WriteTableCaptionEnd(CompilerRun&) const {}

void TRtfTarget::WriteTableRowStart(CompilerRun& run, TTableWriting& tw,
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

void TRtfTarget::WriteTableCellStart(CompilerRun& run, TTableWriting& tw,
                                     const TTableCellFacts& cell) const {
  std::string& out = run.Passes.OutputFile;
  for (; tw.Column < cell.Column; ++tw.Column) out += "\\cell\r\n";
  if (cell.SameRow) out += "\\cell\r\n";
}

void TRtfTarget::WriteTableLineJoin(CompilerRun& run, bool) const {
  run.Passes.OutputFile += "\\line ";
}

void TRtfTarget::WriteTableCellEnd(CompilerRun& run, TTableWriting&, int colSpan) const {
  for (int s = 1; s < colSpan; ++s) run.Passes.OutputFile += "\\cell\r\n";
}

void TRtfTarget::WriteTableEnd(CompilerRun& run, TTableWriting& tw) const {
  if (tw.RowOpen) run.Passes.OutputFile += "\\cell\\row\r\n";
  run.Passes.OutputFile += "\\pard\r\n";
}

// ---- end of links, lists, tables, line blocks, index and contents ----

}  // namespace skeldon
