#include "compiler/writers/target_writer.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "compiler/document/index_store.h"
#include "compiler/document/pass_services.h"
#include "compiler/foundation/command_line.h"
#include "compiler/foundation/console_reporter.h"
#include "compiler/foundation/decimal_text.h"
#include "compiler/foundation/file_names.h"
#include "compiler/foundation/ini_values.h"
#include "compiler/foundation/toggles.h"
#include "compiler/writers/contents_html.h"
#include "compiler/writers/external_links.h"
#include "compiler/writers/frame_layout.h"
#include "compiler/writers/help_tables.h"
#include "compiler/writers/index_markers.h"
#include "compiler/writers/inline_graphics.h"
#include "compiler/writers/ipf_target.h"
#include "compiler/writers/markup.h"
#include "compiler/writers/output_files.h"
#include "compiler/writers/source_copies.h"
#include "compiler/writers/source_text_output.h"
#include "compiler/writers/writer_run.h"
#include "platform/text.h"

namespace skeldon {

namespace {

// A program, its arguments or a help file in a quoted attribute: a quote of the value would end
// the attribute and spill the rest into the text, so both quotes are written as IPF's symbols.
std::string IpfAttributeText(std::string_view value) {
  return ReplaceChars(value, {{'\'', "&apos."}, {'"', "&quot."}});
}

void WriteIndexPart(WriterRun& run, std::string_view text, std::string& out) {
  WriteSourceText(run, RemoveIndexFilterChars(run, text), out);
}

void WriteIpfTags(WriterRun& run, TIndexEntry& e, bool several, bool inverted,
                  const std::string& first, const std::string& second, std::string& out) {
  const std::string n = std::to_string(e.EntryNumber);
  std::unordered_set<const TIndexEntry*>& ids = IpfState(run).EntriesWithId;
  if (several) {
    if (ids.contains(&e)) {
      out += ":i2 refid=i" + n + ".";
    } else if (HasLaterIndexEntry(run, e, first)) {
      out += ":i1 id=i" + n + ".";
      WriteIndexPart(run, first, out);
      out += "\r\n";
      ids.insert(&e);
      out += ":i2 refid=i" + n + ".";
    } else {
      out += ":i1.";
      WriteIndexPart(run, first, out);
      out += inverted ? ", " : " ";
    }
    WriteIndexPart(run, second, out);
    out += "\r\n";
    return;
  }
  if (ids.contains(&e)) {
    out += ":i1.";
  } else {
    out += ":i1 id=i" + n + ".";
    ids.insert(&e);
  }
  WriteIndexPart(run, first, out);
  out += "\r\n";
}

// Puts the index tags held back by WriteIpfIndexMarker behind the first line end the output got
// since; at the end of the text (atEnd) behind a line end of their own when none came. The
// family's events call it before anything reads or closes what they would stand in; where the
// tags stand depends only on the text written, not on when they are placed.
void PlaceHeldIndexTags(WriterRun& run, bool atEnd) {
  TIpfFamilyState* st = run.FamilyState.Find<TIpfFamilyState>();
  if (st == nullptr || st->HeldIndexTags.empty()) return;
  std::string& out = run.Passes.OutputFile;
  const std::size_t lineEnd = out.find('\n', std::min(st->HeldIndexFrom, out.size()));
  if (lineEnd == std::string::npos) {
    if (!atEnd) {
      st->HeldIndexFrom = out.size();
      return;
    }
    out += "\r\n";
    out += st->HeldIndexTags;
  } else {
    out.insert(lineEnd + 1, st->HeldIndexTags);
  }
  st->HeldIndexTags.clear();
}

// An index tag starts a line and its text runs to the line end. Written right after the marked
// word, that line end would stand between the word and the character after it, which a reader
// of IPF takes for a blank ("word ,"): such tags wait for the next line end of the output. They
// go in behind that line end at the family's next event that needs them placed: the next index
// tags, the end of the text, or the output closed at a user's break.
void WriteIpfIndexMarker(WriterRun& run, TIndexEntry& e, bool several, bool inverted,
                         const std::string& first, const std::string& second) {
  std::string& out = run.Passes.OutputFile;
  PlaceHeldIndexTags(run, false);
  TIpfFamilyState& st = IpfState(run);
  if (st.HeldIndexTags.empty() && (out.empty() || out.back() == '\n')) {
    WriteIpfTags(run, e, several, inverted, first, second, out);
    return;
  }
  if (st.HeldIndexTags.empty()) st.HeldIndexFrom = out.size();
  WriteIpfTags(run, e, several, inverted, first, second, st.HeldIndexTags);
}

void WriteFontColor(WriterRun& run, char letter) {
  if (FontOfLetter(run, letter).Defined)
    run.Passes.OutputFile +=
        ":color" + RenderedFontOfLetter(run, IpfState(run).Fonts, letter).IpfColor + ".";
}

// The target writer for IPF source for the IPF compiler.
class TIpfTarget final : public TTargetWriter {
 public:
  // ---- Run, files and pages ----

  std::string OutputFilesText(const WriterRun& run) const override {
    return SetFileExtension(run.Switches.SourceFileName, "IPF");
  }

  void PrepareRun(WriterRun& run) const override { run.FamilyState.Start<TIpfFamilyState>(); }

  void ForgetRenderedFonts(WriterRun& run) const override {
    if (TIpfFamilyState* st = run.FamilyState.Find<TIpfFamilyState>()) st->Fonts = {};
  }

  // Index tags still held at the end of an earlier output pass wait no more.
  void StartOutputPass(WriterRun& run) const override { IpfState(run).HeldIndexTags.clear(); }

  // The tags that a line end already followed stand in what is written so far.
  void CloseOutputAtBreak(WriterRun& run) const override {
    PlaceHeldIndexTags(run, false);
    CloseOutputFile(run);
  }

  std::string HelpCompilerInput(const WriterRun& run) const override {
    return run.Switches.IpfFileName;
  }

  void WriteRunStart(WriterRun& run) const override {
    WriteMessage(run, MessageId::WritingIpfFile, false);
    // The whole name: a cut path would write the file somewhere else.
    run.Switches.IpfFileName = SetFileExtension(run.Switches.SourceFileName, "IPF");
    RewriteOutputFile(run, run.Switches.IpfFileName);
    run.Passes.OutputFile += ":userdoc.\r\n:docprof toc=123456.\r\n";
  }

  void WriteRunEnd(WriterRun& run) const override {
    PlaceHeldIndexTags(run, true);
    if (!run.Markup.FormatMode) run.Passes.OutputFile += ":elines.\r\n";
    run.Passes.OutputFile += ".br\r\n:euserdoc.\r\n";
  }

  bool TakesFrameCommand(const WriterRun& run, std::string_view argument) const override {
    return !run.Switches.NoFrames && FrameWordsAccepted(run, SplitWords(argument));
  }

  // ---- Topics and headings ----
  // heading lines and the heading pass

  void WriteHeadingEnd(WriterRun& run, const THeadingEnd& heading) const override {
    // A frame group's main chapter opens its first subtopic in the group's window.
    const THeadingNode* node = run.Navigation.HeadingCursor[heading.Level];
    const std::uint8_t groupLevel =
        GetGroupLevel(run, static_cast<std::uint8_t>(heading.Level + 1));
    if (run.Document.FrameGroupActive && node && node->FirstChild &&
        groupLevel <= run.Passes.GroupWindowCount) {
      run.Passes.OutputFile +=
          ":link reftype=hd res=" + std::to_string(node->FirstChild->HeadingNumber) +
          WriteIpfWindowPosition(run, false, groupLevel, *node->FirstChild) +
          " auto dependent.\r\n";
    }
  }

  bool WritesHeadingCopy(const WriterRun&, char letter) const override { return letter != 0; }

  void WriteHeadingCopyText(WriterRun& run, std::string_view text, int,
                            char letter) const override {
    WriteHeadingCopyOnNewLine(run, text, letter);
  }

  void WriteHeadingCopyEnd(WriterRun& run) const override { WriteLineBreak(run); }

  // topic switch and the output pass

  // The new IPF compiler spaces links and headings itself: those gaps are bare line ends.
  void WriteGap(WriterRun& run, TGapKind kind) const override {
    if (!run.Switches.NewIpfCompiler) return TTargetWriter::WriteGap(run, kind);
    switch (kind) {
      case TGapKind::TopicTextEnd:
      case TGapKind::BeforeChapterLinks:
        break;
      case TGapKind::BetweenTopics:
        run.Passes.OutputFile += "\r\n\r\n";
        break;
      case TGapKind::SubtopicAfterHeading:
      case TGapKind::SubtopicAfterText:
        TTargetWriter::WriteGap(run, kind);
        break;
    }
  }

  void WriteSubchapterListStart(WriterRun& run) const override {
    run.Passes.OutputFile += ":ul compact.";
  }

  void WriteSubchapterListItem(WriterRun& run) const override { run.Passes.OutputFile += ":li."; }

  void WriteSubchapterListEnd(WriterRun& run) const override {
    run.Passes.OutputFile += ":eul compact.";
  }

  // A centred block stands in place of the unformatted one (see WriteCentreStart): one end
  // closes either.
  void WriteTopicLineBlockEnd(WriterRun& run) const override {
    if (!run.Markup.FormatMode || run.Markup.CenteredBlockOpen)
      run.Passes.OutputFile += ":elines.\r\n";
    run.Markup.CenteredBlockOpen = false;
  }

  void WriteHeadingStart(WriterRun& run, const THeadingStart& heading) const override {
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

  void WriteHeadingTextEnd(WriterRun& run) const override { run.Passes.OutputFile += "\r\n"; }

  void WriteHeadingEndBeforeDotLine(WriterRun& run) const override {
    if (!run.Markup.FormatMode) run.Passes.OutputFile += "\r\n";
    if (run.Switches.NewIpfCompiler) run.Passes.OutputFile += "\r\n";
  }

  bool WriteTextStartAfterHeading(WriterRun& run, bool centered) const override {
    run.Markup.PendingLineEnds = !run.Switches.NewIpfCompiler ? 1 : 0;
    if (centered) {
      run.Passes.OutputFile += ":lines align=center.";
      run.Markup.CenteredBlockOpen = true;
      return true;
    }
    if (!run.Markup.FormatMode) run.Passes.OutputFile += ":lines.\r\n";
    return false;
  }

  // ---- Running text: characters, line starts, pictures ----

  void WriteFootnoteBegin(WriterRun& run, std::int32_t n, const std::string& anchor,
                          std::string picture) const override {
    std::string& out = run.Passes.OutputFile;
    const std::string num = std::to_string(n);
    WriteReflowLineEnd(run, out);
    if (!picture.empty() && !IpfPictureNameUsable(run, picture)) picture.clear();
    if (!picture.empty()) {
      out += ":artwork runin name='" + picture + "'.";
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

  void WriteFootnoteEnd(WriterRun& run, const std::string&, const std::string&) const override {
    std::string& out = run.Passes.OutputFile;
    WriteReflowLineEnd(run, out);
    out += ":efn.";
    WriteReflowLineEnd(run, out);
  }

  void WriteIndentMargin(WriterRun& run) const override {
    const TMarkupState& m = run.Markup;
    run.Passes.OutputFile +=
        "\r\n:lm margin=" + std::to_string(m.IndentLevel + m.MarginLevel + 1) + ".";
  }

  void WriteListOpen(WriterRun& run, TListKind kind) const override {
    run.Passes.OutputFile += kind == TListKind::Bulleted ? ":ul compact.\r\n" : ":ol compact.\r\n";
  }

  void WriteListItemStart(WriterRun& run, int, TListKind, int) const override {
    run.Passes.OutputFile += ":li.\r\n";
  }

  void WritePicture(WriterRun& run, const std::string& name,
                    TPictureAlignment alignment) const override {
    const std::string word = alignment == TPictureAlignment::Centre  ? "center"
                             : alignment == TPictureAlignment::Right ? "right"
                                                                     : "left";
    if (IpfPictureNameUsable(run, name))
      run.Passes.OutputFile += ":artwork align=" + word + " name='" + name + "'.\r\n";
  }

  // ---- Dot commands ----

  void WriteCentreStart(WriterRun& run) const override {
    std::string& out = run.Passes.OutputFile;
    if (!run.Markup.FormatMode) out += "\r\n:elines.";
    out += "\r\n:lines align=center.";
    run.Markup.CenteredBlockOpen = true;
  }

  void WriteCentreEnd(WriterRun& run) const override {
    std::string& out = run.Passes.OutputFile;
    out += ":elines.";
    run.Markup.CenteredBlockOpen = false;
    if (!run.Markup.FormatMode) out += ":lines.";
  }

  void SetLeftMargin(WriterRun& run, int level) const override {
    if (level == 0) level = 1;
    run.Markup.MarginLevel = static_cast<std::uint8_t>(level);
    run.Passes.OutputFile += "\r\n:lm margin=" + std::to_string(level) + ".";
  }

  void WriteTitle(WriterRun& run) const override {
    std::string& out = run.Passes.OutputFile;
    out += ":title.";
    WriteSourceText(run, run.Document.DocumentTitle, out);
    out += "\r\n";
  }

  void WriteBrowseButtons(WriterRun& run) const override {
    run.Passes.OutputFile +=
        ":ctrldef.\r\n:ctrl ctrlid=new1 controls='ESC SEARCH PRINT INDEX CONTENTS BACK FORWARD' "
        "coverpage.\r\n:ectrldef.\r\n";
  }

  void TakeTopicId(WriterRun& run, std::string_view text) const override {
    HandleIdCommand(run, text);
  }

  void WriteColonLine(WriterRun& run, std::string_view line) const override {
    std::string& out = run.Passes.OutputFile;
    WriteReflowLineEnd(run, out);
    if (line.size() > 1 && line[1] == '.' && line.back() != '.')
      out += line.substr(1);
    else
      out += line;
    WriteReflowLineEnd(run, out);
  }

  bool StartFrameGroup(WriterRun& run, std::string_view words) const override {
    return LayOutFrameGroup(run, words);
  }

  bool HeadingEndStartsLineCount(const WriterRun& run) const override {
    return run.Switches.NewIpfCompiler;
  }

  // An IPF heading runs to its line end: markup of the command must not join its text.
  void WriteHeadingEndBeforeCommand(WriterRun& run) const override {
    std::string& out = run.Passes.OutputFile;
    if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) out += "\r\n";
  }

  // ---- Links, lists, tables, line blocks, index and contents ----

  void WriteLink(WriterRun& run, const TLinkFacts& link) const override {
    const TIndexEntry& e = *link.Entry;
    std::string& out = run.Passes.OutputFile;
    if (e.LinkTarget == nullptr) {
      out += ":link reftype=hd res=" + std::to_string(e.HeadingNumber) + ".";
    } else if (e.IsUrl) {
      WriteExternalLink(run, *e.LinkTarget);
    } else if (link.ProgramFile) {
      const std::string& target = *e.LinkTarget;
      const std::size_t blank = target.find(' ');
      const std::string program = target.substr(0, blank);
      const std::string rest =
          blank == std::string::npos ? std::string() : target.substr(blank + 1);
      out += ":link reftype=launch object='" + IpfAttributeText(program) + "'";
      if (!rest.empty()) out += " data='" + IpfAttributeText(rest) + "'";
      out += ".";
    } else {
      out += ":link reftype=hd refid=h" + std::to_string(e.HeadingNumber) + " database='" +
             IpfAttributeText(*e.LinkTarget) + "'.";
    }
  }

  void WriteExternalLinkOpening(WriterRun& run, const std::string& address) const override {
    // A quote would end the attribute and spill the rest of the address into the text.
    std::string data;
    for (const char c : address) data += c == '\'' ? std::string("%27") : std::string(1, c);
    run.Passes.OutputFile += ":link reftype=launch object='NETSCAPE.EXE' data='" + data + "'.";
  }

  std::string LinkCloseText(const WriterRun&, const TIndexEntry&) const override {
    return ":elink.";
  }

  void WriteUrlLinkEnd(WriterRun& run, const std::string&) const override {
    run.Passes.OutputFile += ":elink.";
  }

  void WriteListEnd(WriterRun& run, TListKind kind) const override {
    run.Passes.OutputFile += kind == TListKind::Bulleted ? ":eul.\r\n" : ":eol.\r\n";
  }

  TLineEndMarkup LineEndMarkup(const WriterRun& run, bool centred) const override {
    TLineEndMarkup m;
    m.Breaks = !(!run.Markup.FormatMode || centred);
    return m;
  }

  void WriteLineBlockStart(WriterRun& run) const override {
    if (!run.Markup.FormatMode) return;
    run.Passes.OutputFile += ":lines.";
    run.Markup.FormatMode = false;
  }

  void WriteLineBlockEnd(WriterRun& run) const override {
    if (run.Markup.FormatMode) return;
    run.Passes.OutputFile += ":elines.\r\n";
    run.Markup.FormatMode = true;
  }

  void WriteLineDrawingStart(WriterRun& run) const override {
    std::string& out = run.Passes.OutputFile;
    out += ":cgraphic.";
    if (run.IniValues.LineStandardFont != 0)
      WriteFontChange(run, out, run.IniValues.LineStandardFont, false);
    else
      out += ":font facename=Courier size=12x1.";
  }

  void WriteLineDrawingEnd(WriterRun& run) const override {
    run.Passes.OutputFile += ":ecgraphic.\r\n";
  }

  bool WriteTableStart(WriterRun& run, TTableWriting&, const std::string&, const std::string&,
                       const std::vector<int>& columnStarts, int widest,
                       bool lastHasCells) const override {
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

  void WriteTableRowStart(WriterRun& run, TTableWriting& tw,
                          const std::vector<TMergeMark>&) const override {
    if (!tw.RowOpen) run.Passes.OutputFile += "\r\n";
    run.Passes.OutputFile += ":row.";
    tw.RowOpen = true;
    tw.CellsInRow = 0;
  }

  void WriteTableCellStart(WriterRun& run, TTableWriting& tw,
                           const TTableCellFacts& cell) const override {
    std::string& out = run.Passes.OutputFile;
    // A row's cells fill it from the left, so a row is filled by the cells written in it; after
    // a continuation line the column count alone would put the next cell one column left.
    for (; tw.CellsInRow < cell.Column - 1; ++tw.CellsInRow) out += ":c.";
    out += ":c.";
    ++tw.CellsInRow;
  }

  void WriteTableLineJoin(WriterRun& run, bool) const override { run.Passes.OutputFile += "\r\n"; }

  void WriteTableCellEnd(WriterRun& run, TTableWriting& tw, int colSpan) const override {
    for (int s = 1; s < colSpan; ++s) run.Passes.OutputFile += ":c.";
    tw.CellsInRow += colSpan - 1;
  }

  void WriteTableEnd(WriterRun& run, TTableWriting&) const override {
    run.Passes.OutputFile += ":etable.\r\n";
  }

  // ---- Shared writers ----

  void WriteFontMarkup(WriterRun& run, std::string& f, char letter, bool toggle) const override {
    TMarkupState& m = run.Markup;
    const TFontDef& font = FontOfLetter(run, letter);
    const TRenderedFont& rendered = RenderedFontOfLetter(run, IpfState(run).Fonts, letter);
    f += ":font" + rendered.IpfFace + ".:color" + rendered.IpfColor + ".";
    if (!toggle) {
      const bool formatted = font.HtmlTag != "PRE";
      if (formatted != m.FormatMode) f += formatted ? ":elines." : ":lines.";
      m.FormatMode = formatted;
    }
    WriteReflowLineEnd(run, f);
  }

  void WriteToggleHighlight(WriterRun& run) const override {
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

  void WriteLineBreak(WriterRun& run) const override { run.Passes.OutputFile += ".br\r\n"; }

  void WriteBreakingLineEnd(WriterRun& run) const override { WriteLineEndThenBreak(run); }

  void WriteParagraphBreak(WriterRun& run) const override { run.Passes.OutputFile += ":p.\r\n"; }

  void WriteInlineGraphic(WriterRun& run, std::string_view name) const override {
    if (IpfPictureNameUsable(run, name))
      run.Passes.OutputFile += ":artwork runin name='" + std::string(name) + "'.";
  }

  void WriteIndexMark(WriterRun& run, TIndexEntry& e, bool several, bool inverted,
                      const std::string& first, const std::string& second) const override {
    WriteIpfIndexMarker(run, e, several, inverted, first, second);
  }

  void WriteTopicKeywords(WriterRun& run, std::uint16_t headingNumber) const override {
    WriteKeywordList(run, headingNumber);
  }

  void WritePanelIdDefinition(WriterRun& run, const std::string& word,
                              const std::string&) const override {
    WritePanelIdNumber(run, word, run.Numbering.HeadingCounter);
  }

  void WriteHelpTableFiles(WriterRun& run) const override {
    StorePanelIdFile(run);
    if (!run.HelpTables.HelpTableList.empty()) WriteHelpTableFile(run);
  }

  void WriteContentsLink(WriterRun& run, const THeadingNode& node, bool windowPosition,
                         std::uint16_t) const override {
    std::string& out = run.Passes.OutputFile;
    out += ":link reftype=hd res=";
    AppendDecimal(out, node.HeadingNumber);
    const std::uint8_t level = GetGroupLevel(run, run.Document.CurrentLevel);
    if (run.Document.FrameGroupActive && windowPosition && level == run.Passes.GroupWindowCount)
      out += WriteIpfWindowPosition(run, false, level, node);
    out += ".";
    WriteHeadingTitle(run, out, node);
    out += ":elink.\r\n";
  }
};

constinit const TIpfTarget kIpf;

// IPF symbols for its markup characters; a blank after a font change only inside line drawing.
int AppendIpf(std::string& out, std::uint8_t ch, bool sourceIsIso, const TTextContext& context,
              const TCodePageTables& tables) {
  // The middle dot is 0xFA in code page 850 and 0xB7 in ISO; IPF text is code page 850.
  const std::uint8_t middleDot = sourceIsIso ? 0xB7 : 0xFA;
  if (ch == '.') {
    out += "&per.";
  } else if (ch == ':') {
    out += "&colon.";
  } else if (ch == '&') {
    out += "&amp.";
  } else if (ch == middleDot) {
    out += "&dot.";
  } else if (ch == ' ') {
    if (!context.AfterFontChange || context.InLineDrawingBlock) out += ' ';
  } else if (!sourceIsIso) {
    WriteOutputChar(out, ch);
  } else {
    // ISO text becomes code page 850; a character that code page 850 lacks takes the plain
    // stand-in the formatter prints for it too ("EUR", "...", a straight quote), its own
    // characters written as IPF writes them, and a blank where there is none.
    const std::uint8_t oem = tables.AnsiToOem[ch];
    if (ch < 0x80) {
      if (oem != 0 || ch == 0)
        WriteOutputChar(out, oem);
      else
        out += ' ';
      return -1;
    }
    const char32_t u = platform::to_unicode(platform::CodePage::cp1252, ch);
    // A code the table keeps as it is must name the same character in code page 850: 0x9F, Y
    // with diaeresis, would be its f-hook.
    if (oem != 0 && (oem != ch || platform::to_unicode(platform::CodePage::cp850, oem) == u)) {
      WriteOutputChar(out, oem);
      return -1;
    }
    const std::string standIn = platform::code_page_text(platform::CodePage::cp850, u);
    if (standIn.empty()) out += ' ';
    for (const char c : standIn)
      AppendIpf(out, static_cast<std::uint8_t>(c), false, context, tables);
  }
  return -1;
}

}  // namespace

constinit const TCharTable kIpfChars = MakeCharTable(" .:&", AppendIpf);

constinit const TTargetTraits kIpfTraits = [] {
  TTargetTraits t;
  t.Chars = &kIpfChars;
  // No pages, but its file names are checked against short names by the length of the page
  // extension, as they always were: it keeps HTML's.
  t.PageExtension = ".html";
  t.FootnoteAnchorText = "*";
  t.ClosesListsWithEndMarkup = true;
  t.LinksIntoHelpFiles = true;
  t.NumbersExternalTopics = true;
  t.AllowsUrlBlocks = true;
  t.CopiesHeadingText = true;
  t.ListsHaveEndTags = true;
  t.LineEndIsWordSpace = true;
  t.WritesChapterLinks = true;
  t.HasSubchapterLists = true;
  t.LineBreakColumn = kShippedLineBreakColumn;
  // A note's ":efn." stands between line ends, which part it from the word after it.
  t.KeepsBlankAfterFootnote = false;
  t.NestsListMarkup = true;
  t.ListItemRepeatsLinks = true;
  t.DropsLineEndsInCentredBlock = true;
  t.KeepsExternalBlocks = true;
  t.UrlBlockEntriesExternal = true;
  t.UrlIconExtension = ".BMP";
  t.AddressesFilesAsUrls = true;
  t.HasInternalLinks = true;
  t.HasMailLinks = true;
  t.DrawsBoxCharacters = true;
  return t;
}();

// The family's one target (compiler/foundation/targets.h). Without "/inf" the IPF compiler makes
// a help file (.HLP) rather than a book (.INF).
constinit const TTargetRow kIpfRow = [] {
  TTargetRow r;
  r.Word = "ipf";
  r.IniRank = 0;
  r.IniWord = "ipf";
  r.UsageRank = 0;
  r.ConditionNames = {"ipf", nullptr};
  r.FilesCreated = {"IPF-Datei erfolgreich erzeugt.", "Successful creation of IPF file."};
  r.HelpCompiler = {kIpfCompiler, kIpfViewer, "INF", "/inf", "HLP"};
  r.Writer = &kIpf;
  r.Traits = &kIpfTraits;
  return r;
}();

constinit const TTargetWriter& kIpfTargetWriter = kIpf;

TIpfFamilyState& IpfState(WriterRun& run) { return run.FamilyState.Get<TIpfFamilyState>(); }

}  // namespace skeldon
