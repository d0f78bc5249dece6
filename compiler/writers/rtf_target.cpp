#include "compiler/writers/target_writer.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/document/index_store.h"
#include "compiler/document/pass_services.h"
#include "compiler/foundation/console_reporter.h"
#include "compiler/foundation/decimal_text.h"
#include "compiler/foundation/file_names.h"
#include "compiler/foundation/ini_values.h"
#include "compiler/foundation/toggles.h"
#include "compiler/writers/external_links.h"
#include "compiler/writers/help_contents.h"
#include "compiler/writers/help_project.h"
#include "compiler/writers/help_tables.h"
#include "compiler/writers/index_markers.h"
#include "compiler/writers/inline_graphics.h"
#include "compiler/writers/markup.h"
#include "compiler/writers/output_files.h"
#include "compiler/writers/rtf_header.h"
#include "compiler/writers/rtf_target.h"
#include "compiler/writers/source_copies.h"
#include "compiler/writers/source_text_output.h"
#include "compiler/writers/winhelp_topic.h"
#include "compiler/writers/writer_run.h"
#include "platform/files.h"
#include "platform/text.h"

namespace skeldon {

namespace {

constexpr const char* kRtfTextAddress = "https://corvina.invalid/skeldon";

// Ends the "\li" group that a break opened, when one is open.
void CloseIndentGroup(WriterRun& run) {
  if (!RtfState(run).IndentGroupOpen) return;
  run.Passes.OutputFile += "}";
  RtfState(run).IndentGroupOpen = false;
}

bool ForWinHelp(const WriterRun& run) { return !run.Ini.Target.Is(kRtfTextRow); }

bool IsWinHelp(TTarget t) { return t.Is(kWinHelp3Row) || t.Is(kWinHelp4Row); }
bool UnderlineOn(const WriterRun& run) { return run.Toggles.ToggleState[3]; }

// A link's hot text opens a group; in help files it is shown as a jump, with the underline of
// the running text paused.
void WriteLinkStart(WriterRun& run) {
  std::string& out = run.Passes.OutputFile;
  const bool winHelp = IsWinHelp(run.Ini.Target);
  if (winHelp && UnderlineOn(run)) out += "\\ul0 ";
  out += "{";
  if (winHelp) out += "\\cf1\\uldb ";
}

// A target's braces and backslashes stand as RTF escapes, or they would end the hidden group.
std::string ExecFileClose(const std::string& file) {
  return "}{\\v !ExecFile(\"" + RtfEscaped(file) + "\")}";
}

// The "\li" group after a break outside lists, carrying the current font again.
void OpenRtfIndentGroup(WriterRun& run) {
  TMarkupState& m = run.Markup;
  std::string& out = run.Passes.OutputFile;
  out += "\\li";
  out += std::to_string(kRtfIndentStep * (m.IndentLevel + m.MarginLevel));
  out += "{";
  RtfState(run).IndentGroupOpen = true;
  WriteFontChange(run, out, m.CurrentFontLetter, false);
}

// Each form ends with its line end, so that a break is one append.
void WriteRtfBreak(WriterRun& run, std::string_view rtfText, std::string_view rtfLines) {
  TMarkupState& m = run.Markup;
  std::string& out = run.Passes.OutputFile;
  // Inside an RTF text footnote the indent group stands outside the footnote's group:
  // closing it there would end the footnote and put the rest of its text into the body.
  const bool regroup =
      m.ListLevel == 0 && !(run.Ini.Target.Is(kRtfTextRow) && run.Passes.InFootnote);
  if (regroup) CloseIndentGroup(run);
  out += m.FormatMode ? rtfText : rtfLines;
  if (regroup) OpenRtfIndentGroup(run);
}

// The target writer for RTF: the WinHelp 3 and WinHelp 4 topic files and RTF text.
class TRtfTarget final : public TTargetWriter {
 public:
  // ---- Run, files and pages ----

  void ApplyTargetSwitches(WriterRun& run) const override {
    if (run.Ini.Target.Is(kWinHelp3Row)) run.Switches.NoFrames = true;
  }

  std::string OutputFilesText(const WriterRun& run) const override {
    return SetFileExtension(run.Switches.SourceFileName, "RTF");
  }

  void PrepareRun(WriterRun& run) const override { run.FamilyState.Start<TRtfFamilyState>(); }

  void StartOutputPass(WriterRun& run) const override {
    RtfState(run).IndentGroupOpen = false;
    RtfState(run).FootnoteTopics.clear();
  }

  void WriteRunStart(WriterRun& run) const override {
    const TTarget t = run.Ini.Target;
    WriteMessage(run, MessageId::WritingRtfFile, false);
    RewriteOutputFile(run, SetFileExtension(run.Switches.SourceFileName, "RTF"));
    std::string& out = run.Passes.OutputFile;
    out += "{\\rtf1 \\ri50{\\ansi {\\info";
    if (t.Is(kRtfTextRow)) {
      out += "{\\comment created by Skeldon 4.22 ";
      out += kRtfTextAddress;
      out += "}";
    } else {
      out += "{\\generator Skeldon 4.22}";
    }
    out += "}\r\n";
    WriteRtfColorTable(run);
    WriteRtfFontTable(run);
    if (run.Ini.AutomaticHeadingEnumeration) WriteRtfStyleSheet(run);
    run.Document.TopicCounter = 0;
    const bool contents = run.Ini.CreateContents && run.Switches.ContentsDepth > 0;
    if (t.Is(kRtfTextRow)) {
      if (contents) WriteRtfContents(run);
    } else if (run.Ini.ContentsInternal && contents) {
      run.Passes.OutputFile += "\\line\r\n";
      WriteWinHelpTopicStart(run, "INDEX", 0, nullptr);
      WriteRtfContents(run);
    }
  }

  void WriteIndentGroupEnd(WriterRun& run) const override { CloseIndentGroup(run); }

  void WriteRunEnd(WriterRun& run) const override { run.Passes.OutputFile += "}}"; }

  void WriteProjectFiles(WriterRun& run) const override {
    // The help compiler's files go with WinHelp; RTF text is a document of its own.
    if (!run.Ini.Target.Is(kRtfTextRow)) {
      RtfState(run).HpjFileName = WriteHpjFile(run);
      if (run.Ini.ContentsCntFile) WriteCntFile(run);
    }
    CloseOutputFile(run);
  }

  std::string HelpCompilerInput(const WriterRun& run) const override {
    const TRtfFamilyState* st = run.FamilyState.Find<TRtfFamilyState>();
    return st != nullptr ? st->HpjFileName : std::string();
  }

  std::string ExternalFileName(const WriterRun&, std::string name) const override {
    for (char& c : name)
      if (c == '\\') c = '/';
    return name;
  }

  // WinHelp 4 takes every frame command as a window of its own; WinHelp 3 has none (its switches
  // say no frames) and RTF text has no windows.
  bool TakesFrameCommand(const WriterRun& run, std::string_view) const override {
    return !run.Switches.NoFrames && run.Ini.Target.Is(kWinHelp4Row);
  }

  // ---- Topics and headings ----
  // heading lines and the heading pass

  void WriteHeadingEnd(WriterRun& run, const THeadingEnd&) const override {
    std::string& out = run.Passes.OutputFile;
    if (run.Ini.Target.Is(kRtfTextRow)) {
      out += "\\par";
      if (run.Ini.AutomaticHeadingEnumeration) out += "\\pard";
      WriteFontChange(run, out, run.Markup.RunningFontLetter, false);
      run.Passes.OutputFile += "\\par\\pard";
    } else {
      out += "}";
    }
  }

  // Only WinHelp copies the heading (CopiesHeadingText), in the level's heading font whatever
  // letter the level has: the copy methods below are WinHelp's.
  bool WritesHeadingCopy(const WriterRun&, char) const override { return true; }

  void WriteHeadingCopyStart(WriterRun& run) const override {
    run.Passes.OutputFile += run.Ini.KeepHeading ? "\r\n\\keepn " : "\r\n\\par ";
  }

  void WriteHeadingCopyText(WriterRun& run, std::string_view text, int level, char) const override {
    WriteFontChange(run, run.Passes.OutputFile, HeadingFont(run, level), false);
    WriteSourceText(run, text, run.Passes.OutputFile);
    if (run.Ini.KeepHeading) run.Passes.OutputFile += "\\par\\pard";
  }

  void WriteHeadingCopyEnd(WriterRun& run) const override {
    if (run.Ini.KeepHeading)
      WriteLineBreak(run);
    else
      WriteParagraphBreak(run);
  }

  void WriteAfterHeading(WriterRun& run) const override {
    if (!run.Ini.Target.Is(kRtfTextRow))
      WriteFontChange(run, run.Passes.OutputFile, run.Markup.RunningFontLetter, false);
  }

  void WriteMainChapterLinkEnd(WriterRun& run) const override {
    run.Passes.OutputFile += "\\par\r\n";
  }

  // topic switch and the output pass

  void WriteTopicBodyEnd(WriterRun& run, bool topicOpen) const override {
    if (topicOpen) CloseIndentGroup(run);
  }

  void WriteHeadingStart(WriterRun& run, const THeadingStart& heading) const override {
    const std::uint8_t level = heading.Level;
    if (run.Ini.Target.Is(kRtfTextRow)) {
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

  // WinHelp's footnotes of the topic that ends, each a topic of its own after it.
  void WriteTopicEnd(WriterRun& run, char noteFont) const override {
    const std::vector<TRtfFamilyState::TFootnoteTopic> topics =
        std::move(RtfState(run).FootnoteTopics);
    RtfState(run).FootnoteTopics.clear();
    for (const TRtfFamilyState::TFootnoteTopic& topic : topics) {
      run.Passes.OutputFile += "\\plain\\pard\\page\r\n";
      WriteWinHelpTopicStart(run, "fn", static_cast<std::uint16_t>(topic.Number), nullptr);
      WriteFontChange(run, run.Passes.OutputFile, noteFont, false);
      if (topic.Note < run.Passes.NoteTexts.size())
        WriteNoteText(run, run.Passes.NoteTexts[topic.Note]);
      // A break inside the footnote opened an indent group; it ends with the footnote's topic.
      CloseIndentGroup(run);
    }
  }

  // ---- Running text: characters, line starts, pictures ----

  // WinHelp writes the footnotes of a topic after it; RTF text keeps them in place.
  TFootnotePlace FootnotePlace(const WriterRun& run) const override {
    return ForWinHelp(run) ? TFootnotePlace::TopicEnd : TFootnotePlace::RunningText;
  }

  void WriteFootnoteBegin(WriterRun& run, std::int32_t n, const std::string& anchor,
                          std::string picture) const override {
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
    // Its text, which the pass has just read, is written as a topic of its own at the end of
    // this one (WriteTopicEnd).
    RtfState(run).FootnoteTopics.push_back({run.Passes.NoteTexts.size() - 1, n});
  }

  void WriteFootnoteEnd(WriterRun& run, const std::string&, const std::string&) const override {
    // WinHelp's footnote text is written at the topic's end, with its own end.
    if (!ForWinHelp(run)) run.Passes.OutputFile += "}}";
  }

  void WriteIndentMargin(WriterRun& run) const override {
    WriteFontChange(run, run.Passes.OutputFile, run.Markup.RunningFontLetter, false);
  }

  void WriteListItemStart(WriterRun& run, int level, TListKind kind, int counter) const override {
    TMarkupState& m = run.Markup;
    std::string& out = run.Passes.OutputFile;
    if (RtfState(run).IndentGroupOpen) {
      out += "}";
      WriteFontChange(run, out, m.CurrentFontLetter, false);
      RtfState(run).IndentGroupOpen = false;
    }
    out += "\\par\r\n";
    const int indention = run.Ini.ListIndention;
    const std::int16_t tab =
        static_cast<std::int16_t>(kRtfIndentStep * (level * indention + m.MarginLevel));
    if (level != m.ListLevel)
      out += "\\par\\fi" + std::to_string(-kRtfIndentStep * indention) + " \\li" +
             std::to_string(tab) + " \\tx" + std::to_string(tab) + " ";
    if (kind == TListKind::Bulleted) return;  // the pass writes the list character
    if (level % 2 == 1)
      out += std::to_string(counter) + ".";
    else
      out += std::string(1, static_cast<char>('a' - 1 + std::clamp(counter, 1, 26))) + ".";
  }

  void WriteListItemTextStart(WriterRun& run) const override { run.Passes.OutputFile += "\\tab "; }

  void WriteListParagraphsEnd(WriterRun& run) const override {
    run.Passes.OutputFile += "\r\n\\par\\fi0\\tx0";
    WriteIndentGroupStart(run);
    WriteFontChange(run, run.Passes.OutputFile, run.Markup.RunningFontLetter, false);
  }

  void WriteIndentGroupStart(WriterRun& run) const override {
    CloseIndentGroup(run);
    if (!ForWinHelp(run)) run.Passes.OutputFile += "\\fi0\\tx0";
    OpenRtfIndentGroup(run);
  }

  void WriteLineDrawingLineEnd(WriterRun& run) const override {
    run.Passes.OutputFile += "\\line\r\n";
  }

  void WritePicture(WriterRun& run, const std::string& name,
                    TPictureAlignment alignment) const override {
    const bool right = alignment == TPictureAlignment::Right;
    const bool centre = alignment == TPictureAlignment::Centre;
    std::string& out = run.Passes.OutputFile;
    if (ForWinHelp(run)) {
      out += std::string("\\{bm") + (right ? "r" : "l") + " " + RtfEscaped(name) + "\\}";
      return;
    }
    std::uint16_t w = 0, h = 0;
    // The file keeps the name as the document wrote it; the disk has the picture under "/".
    const std::string picture = platform::windows_path(name);
    run.Reporter.RefuseLogOver(picture, TLogClash::Picture);
    GetPictureSize(picture, w, h);
    out += "{\\pard\\plain\\absw" + std::to_string(w) + "\\absh" + std::to_string(h) +
           "\\nowrap\\phpg\\posx" +
           (right    ? "r"
            : centre ? "c"
                     : "l") +
           "{\\*\\flymaincnt0\\flyhorz" +
           (right    ? "1"
            : centre ? "2"
                     : "3") +
           "\\flyanchor0\\flycntnt}{{\\field{\\*\\fldinst{\\\\import " + RtfEscaped(name) +
           "}}}}\\pard}";
  }

  // ---- Dot commands ----

  // Every topic joins the browse sequence, and the project file switches the buttons on.
  void WantBrowseButtons(WriterRun& run) const override {
    RtfState(run).BrowseButtonsWanted = true;
  }

  void WriteCentreStart(WriterRun& run) const override { run.Passes.OutputFile += "\\qc "; }

  void WriteCentreEnd(WriterRun& run) const override { run.Passes.OutputFile += "\\ql "; }

  void SetLeftMargin(WriterRun& run, int level) const override {
    run.Markup.MarginLevel = static_cast<std::uint8_t>(level);
  }

  void TakeTopicId(WriterRun& run, std::string_view text) const override {
    HandleIdCommand(run, text);
  }

  // WinHelp 4 has no frames of its own, but the topics of the group still link to their main
  // chapter.
  bool StartFrameGroup(WriterRun& run, std::string_view) const override {
    if (run.Switches.NoFrames) return false;
    if (run.Ini.Target.Is(kWinHelp4Row)) run.Document.FramePending = true;
    return false;
  }

  bool HeadingEndStartsLineCount(const WriterRun&) const override { return true; }

  // ---- Links, lists, tables, line blocks, index and contents ----

  void WriteLink(WriterRun& run, const TLinkFacts& link) const override {
    const TIndexEntry& e = *link.Entry;
    if (e.LinkTarget != nullptr && e.IsUrl)
      WriteExternalLink(run, *e.LinkTarget);
    else
      WriteLinkStart(run);
  }

  void WriteExternalLinkOpening(WriterRun& run, const std::string&) const override {
    WriteLinkStart(run);
  }

  std::string LinkCloseText(const WriterRun& run, const TIndexEntry& e) const override {
    const TTarget t = run.Ini.Target;
    const std::string q = "\"";
    std::string close;
    if (!e.LinkTarget) {
      if (t.Is(kRtfTextRow)) return "}";
      close = "}{\\v " + RtfEscaped(GetTopicId(e.ContextId, e.HeadingNumber)) +
              GetWindowSuffix(run, e.OpensFrameGroup != 0) + "}";
    } else if (e.IsUrl) {
      if (t.Is(kRtfTextRow))
        return "}{\\super \\chftn{\\*\\footnote \\chftn\\pard\\plain " + RtfEscaped(*e.LinkTarget) +
               "}}";
      close = ExecFileClose(*e.LinkTarget);
    } else if (e.ContextId) {
      if (t.Is(kRtfTextRow)) return "}";
      close = "}{\\v " + RtfEscaped(*e.ContextId) + " @" + RtfEscaped(*e.LinkTarget) + "}";
    } else {
      if (t.Is(kRtfTextRow)) return "}";
      const std::string& target = *e.LinkTarget;
      const std::string lower = LowerCaseText(run.FileNames.LowerCaseTable, target);
      const std::size_t at = lower.find(".exe ");
      if (t.Is(kWinHelp4Row) && at != std::string::npos && at + 7 < target.size())
        close = ExecFileClose(target.substr(at + 5));
      else if (t.Is(kWinHelp4Row) && at == std::string::npos)
        close = ExecFileClose(target);
      else
        close = "}{\\v !ExecProgram(" + q + RtfEscaped(target) + q + ", 0)}";
    }
    if (UnderlineOn(run)) close += "\\ul ";
    return close;
  }

  void WriteUrlLinkEnd(WriterRun& run, const std::string& url) const override {
    std::string& out = run.Passes.OutputFile;
    if (run.Ini.Target.Is(kRtfTextRow)) {
      out += "}";
      return;
    }
    out += ExecFileClose(url);
    if (UnderlineOn(run)) out += "\\ul ";
  }

  TLineEndMarkup LineEndMarkup(const WriterRun& run, bool) const override {
    TLineEndMarkup m;
    m.ParagraphClearsLinks = !run.Ini.Target.Is(kRtfTextRow);
    // A line end is no word space in RTF: the words of two lines would run together.
    m.BlankBeforeLineEnd = true;
    return m;
  }

  void WriteLineBlockStart(WriterRun& run) const override { run.Markup.FormatMode = false; }

  void WriteLineBlockEnd(WriterRun& run) const override {
    if (run.Markup.FormatMode) return;
    run.Passes.OutputFile += "\\pard ";
    run.Markup.FormatMode = true;
  }

  void WriteLineDrawingStart(WriterRun& run) const override {
    std::string& out = run.Passes.OutputFile;
    out += "\\line\\line";
    if (run.IniValues.LineStandardFont != 0)
      WriteFontChange(run, out, run.IniValues.LineStandardFont, false);
  }

  bool WriteTableStart(WriterRun& run, TTableWriting& tw, const std::string&, const std::string&,
                       const std::vector<int>& columnStarts, int widest, bool) const override {
    std::string& out = run.Passes.OutputFile;
    const int n = static_cast<int>(columnStarts.size()) - 1;
    out += "\r\n";
    WriteParagraphBreak(run);
    // The row's definitions start anew: without "\trowd" a second table's cells add to the
    // first's, and word processors refuse the file.
    out += "\\trowd";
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

  void WriteTableRowStart(WriterRun& run, TTableWriting& tw,
                          const std::vector<TMergeMark>& marks) const override {
    std::string& out = run.Passes.OutputFile;
    if (tw.RowOpen) out += "\\cell\\row\r\n";
    // The previous row had merged cells: this one defines its plain cells again. "\trowd"
    // starts the cell definitions anew.
    const bool merged =
        std::any_of(marks.begin(), marks.end(), [](TMergeMark m) { return m != TMergeMark::None; });
    if (merged || tw.MergedRow) {
      out += "\\trowd";
      for (std::size_t k = 1; k <= tw.ColumnEdges.size(); ++k) {
        if (marks[k] == TMergeMark::First) out += "\\clmgf";
        if (marks[k] == TMergeMark::Merged) out += "\\clmrg";
        out += "\\cellx" + std::to_string(tw.ColumnEdges[k - 1]);
      }
      out += "\r\n";
    }
    tw.MergedRow = merged;
    tw.RowOpen = true;
    out += "\\intbl\r\n";
  }

  void WriteTableCellStart(WriterRun& run, TTableWriting&,
                           const TTableCellFacts& cell) const override {
    std::string& out = run.Passes.OutputFile;
    for (int k = 0; k < cell.Skipped; ++k) out += "\\cell\r\n";
    if (cell.SameRow) out += "\\cell\r\n";
  }

  void WriteTableLineJoin(WriterRun& run, bool) const override {
    run.Passes.OutputFile += "\\line ";
  }

  void WriteTableCellEnd(WriterRun& run, TTableWriting&, int colSpan) const override {
    for (int s = 1; s < colSpan; ++s) run.Passes.OutputFile += "\\cell\r\n";
  }

  void WriteTableEnd(WriterRun& run, TTableWriting& tw) const override {
    if (tw.RowOpen) run.Passes.OutputFile += "\\cell\\row\r\n";
    run.Passes.OutputFile += "\\pard\r\n";
  }

  // ---- Shared writers ----

  void WriteFontMarkup(WriterRun& run, std::string& f, char letter, bool) const override {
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

  void WriteToggleSwitch(WriterRun&, std::string& f, int toggle, bool on) const override {
    const TToggleDef& def = kToggleDefs[static_cast<std::size_t>(toggle)];
    if (*def.RtfKeyword) f += std::string("\\") + def.RtfKeyword + (on ? " " : "0 ");
  }

  void WriteLineBreak(WriterRun& run) const override {
    WriteRtfBreak(run, "\\par\r\n", "\\line\r\n");
  }

  void WriteBreakingLineEnd(WriterRun& run) const override { WriteLineEndThenBreak(run); }

  void WriteParagraphBreak(WriterRun& run) const override {
    WriteRtfBreak(run, "\\par\\par\r\n", "\\line\\line\r\n");
  }

  void WriteInlineGraphic(WriterRun& run, std::string_view name) const override {
    std::string& out = run.Passes.OutputFile;
    if (!run.Ini.Target.Is(kRtfTextRow)) {
      out += " \\{bmc " + RtfEscaped(name) + "\\}";
      return;
    }
    std::uint16_t w = 0, h = 0;
    // The file keeps the name as the document wrote it; the disk has the picture under "/".
    const std::string picture = platform::windows_path(name);
    run.Reporter.RefuseLogOver(picture, TLogClash::Picture);
    GetPictureSize(picture, w, h);
    out += "{\\*\\flyinpara\\pard\\plain\\absw" + std::to_string(w) + "\\absh" + std::to_string(h) +
           "{\\*\\flymaincnt0}{{\\field{\\*\\fldinst{\\\\import " + RtfEscaped(name) +
           "}}}}\\pard}";
  }

  // RTF takes no layout line ends around a picture.
  void WriteGraphicCharPicture(WriterRun& run, std::string_view name) const override {
    WriteInlineGraphic(run, name);
  }

  void WriteTopicKeywords(WriterRun& run, std::uint16_t headingNumber) const override {
    // RTF text is no help file: it has no keyword search.
    if (run.Ini.Target.Is(kRtfTextRow)) return;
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

  void WritePanelIdDefinition(WriterRun& run, const std::string& word,
                              const std::string& numberText) const override {
    WritePanelIdNumber(run, word, GivenPanelIdNumber(run, numberText));
  }

  void WriteHelpTableFiles(WriterRun& run) const override { StorePanelIdFile(run); }

  void WriteContentsLink(WriterRun& run, const THeadingNode& node, bool,
                         std::uint16_t) const override {
    std::string& out = run.Passes.OutputFile;
    out += "{\\cf1\\uldb ";
    WriteHeadingTitle(run, out, node);
    out += "}{\\v " + RtfEscaped(GetTopicId(node.OwnString, node.HeadingNumber)) +
           GetWindowSuffix(run, node.GroupFlag != 0) + "}";
  }
};

constinit const TRtfTarget kRtf;

void WriteHexDigit(std::string& out, unsigned n) {
  out += static_cast<char>(n < 10 ? '0' + n : 'a' + (n - 10));
}

// The Windows-1252 code of a code page 850 character; where Windows-1252 lacks it (the dotless
// i), 0 after the character is written as RTF's Unicode escape, with "?" for a reader that does
// not know the escape. Shades and blocks stay a blank, as the pages draw no such picture.
[[gnu::noinline]] std::uint8_t WindowsCodeOrEscape(std::string& out, std::uint8_t code) {
  const char32_t unicode = platform::to_unicode(platform::CodePage::cp850, code);
  if (const auto windows = platform::from_unicode(platform::CodePage::cp1252, unicode))
    return *windows;
  if ((unicode >= 0x2500 && unicode <= 0x259F) || unicode > 0x7FFF)
    return static_cast<std::uint8_t>(' ');
  out += "\\u";
  out += std::to_string(static_cast<unsigned>(unicode));
  out += '?';
  return 0;
}

// Hexadecimal escapes in Windows-1252; a control character is refused.
int AppendRtf(std::string& out, std::uint8_t ch, bool sourceIsIso, const TTextContext&,
              const TCodePageTables& tables) {
  if (ch == 0x1A) return -1;
  if (ch >= 0x20 && ch <= 0x7F && ch != '{' && ch != '}' && ch != '\\') {
    out += static_cast<char>(ch);
    return -1;
  }
  std::uint8_t code = ch;
  if (!sourceIsIso) {
    // Windows-1252 has no box drawing or shades: lines become "+", "-" and "|", the rest a
    // blank. The codes the translation table keeps as they are (florin, cent, no-break space)
    // are looked up by their letter, as HTML writes them.
    const char box = BoxDrawingLine(code);
    if (box != 0) {
      code = static_cast<std::uint8_t>(box);
    } else {
      const std::uint8_t ansi = tables.OemToAnsi[code];
      if (code < 0x80 || ansi != code)
        code = ansi;
      else if ((code = WindowsCodeOrEscape(out, code)) == 0)
        return -1;
    }
  }
  if (code < 0x20) return code;
  out += "\\'";
  WriteHexDigit(out, code >> 4);
  WriteHexDigit(out, code & 0x0F);
  return -1;
}

}  // namespace

constinit const TCharTable kRtfChars = MakeCharTable("{}\\", AppendRtf);

// The answers of the family. RTF text is a document of its own: no jumps, no keyword or .URL
// lookups in help files, no icons; WinHelp 3 has no .UR blocks, and only WinHelp 4 links the
// topics of a frame group to their main chapter.
// The three members of the family.
enum class TRtfFlavour { WinHelp3, WinHelp4, Text };

constexpr TTargetTraits RtfTraits(TRtfFlavour flavour) {
  const bool winHelp = flavour != TRtfFlavour::Text;
  TTargetTraits t;
  t.Chars = &kRtfChars;
  // No pages, but its file names are checked against short names by the length of the page
  // extension, as they always were: it keeps HTML's.
  t.PageExtension = ".html";
  t.EndsTextWithTopicEnd = true;
  t.LinksIntoHelpFiles = true;
  t.AllowsUrlBlocks = flavour != TRtfFlavour::WinHelp3;
  t.CopiesHeadingText = winHelp;
  t.LinksGroupToMainChapter = flavour == TRtfFlavour::WinHelp4;
  t.MainChapterLinkSetsFont = true;
  t.IdWordNamesTopic = true;
  t.IndentsInGroups = true;
  t.WritesChapterLinks = winHelp;
  t.LineBreakColumn = kShippedLineBreakColumn;
  t.ListItemRepeatsLinks = winHelp;
  t.CentringBreaksLine = true;
  t.FontCommandEndsList = true;
  t.KeepsExternalBlocks = true;
  t.UrlBlockEntriesExternal = flavour != TRtfFlavour::WinHelp4;
  t.ReopensIndentAfterHeading = true;
  t.UrlIconExtension = winHelp ? ".BMP" : nullptr;
  t.HasInternalLinks = winHelp;
  return t;
}

constinit const TTargetTraits kWinHelp3Traits = RtfTraits(TRtfFlavour::WinHelp3);
constinit const TTargetTraits kWinHelp4Traits = RtfTraits(TRtfFlavour::WinHelp4);
constinit const TTargetTraits kRtfTextTraits = RtfTraits(TRtfFlavour::Text);

// The rows of the family's targets (compiler/foundation/targets.h). RTF text tests as
// "winhelp4" in .IF, as it always has.
constexpr LanguageTexts kRtfAndHpjFileCreated{"RTF- und HPJ-Datei erfolgreich erzeugt.",
                                              "Successful creation of RTF and HPJ file."};
constinit const TTargetRow kWinHelp3Row = [] {
  TTargetRow r;
  r.Word = "winhelp3";
  r.IniRank = 3;
  r.IniWord = "winhelp3";
  r.UsageRank = 1;
  r.ConditionNames = {"winhelp", "winhelp3"};
  r.FilesCreated = kRtfAndHpjFileCreated;
  r.HelpCompiler = {kWinHelp3Compiler, kWinHelp3Viewer, "HLP"};
  r.Writer = &kRtf;
  r.Traits = &kWinHelp3Traits;
  return r;
}();
constinit const TTargetRow kWinHelp4Row = [] {
  TTargetRow r;
  r.Word = "winhelp4";
  r.IniRank = 4;
  r.IniWord = "winhelp4";
  r.UsageRank = 2;
  r.ConditionNames = {"winhelp", "winhelp4"};
  r.FilesCreated = kRtfAndHpjFileCreated;
  r.HelpCompiler = {kWinHelp4Compiler, kWinHelp4Viewer, "HLP"};
  r.Writer = &kRtf;
  r.Traits = &kWinHelp4Traits;
  return r;
}();
constinit const TTargetRow kRtfTextRow = [] {
  TTargetRow r;
  r.Word = "rtftext";
  r.ColorCorrectedWord = "rtftextcc";
  r.IniRank = 5;
  r.IniWord = "rtftext";
  r.UsageRank = 3;
  r.ConditionNames = {"winhelp", "winhelp4"};
  r.FilesCreated = {"RTF-Datei erfolgreich erzeugt.", "Successful creation of RTF file."};
  r.Writer = &kRtf;
  r.Traits = &kRtfTextTraits;
  return r;
}();

constinit const TTargetWriter& kRtfTargetWriter = kRtf;

TRtfFamilyState& RtfState(WriterRun& run) { return run.FamilyState.Get<TRtfFamilyState>(); }

}  // namespace skeldon
