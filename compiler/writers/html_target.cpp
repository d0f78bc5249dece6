#include "compiler/writers/target_writer.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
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
#include "compiler/writers/help_project.h"
#include "compiler/writers/help_tables.h"
#include "compiler/writers/html_chars.h"
#include "compiler/writers/html_page.h"
#include "compiler/writers/html_start.h"
#include "compiler/writers/html_target.h"
#include "compiler/writers/index_markers.h"
#include "compiler/writers/inline_graphics.h"
#include "compiler/writers/markup.h"
#include "compiler/writers/navigation_buttons.h"
#include "compiler/writers/output_files.h"
#include "compiler/writers/source_copies.h"
#include "compiler/writers/source_text_output.h"
#include "compiler/writers/summary_page.h"
#include "compiler/writers/writer_run.h"
#include "platform/files.h"
#include "platform/shown_names.h"

namespace skeldon {

namespace {

// Named as its source is, letter case kept (the extension as the pages have it): "Man.txt" and
// "man.txt" beside it have a summary page each, and a folder in the source's name stays as it is.
std::string SummaryPageName(WriterRun& run) {
  return run.Switches.OutputDirectory + run.FileNames.PageExtension;
}

// A status-bar text of a link, made from the template for it; node: the heading whose title it
// may show; file: the page it names; record: what the expansion did, where asked. It goes out
// as a script string: its quotes and backslashes are escaped as such.
void WriteStatusText(WriterRun& run, bool leaving, const THeadingNode* node, std::string_view file,
                     TExpansionRecord* record) {
  std::string& out = run.Passes.OutputFile;
  SetHtmlScriptString(run, true);
  // Two appends of literals: this runs for every link of the text.
  if (leaving)
    out += " onMouseOut='window.status=\"";
  else
    out += " onMouseOver='window.status=\"";
  ExpandTemplate(run, out, leaving ? run.Ini.StatusbarDefault : run.Ini.StatusbarMouseover, node,
                 TPageKind::Topic, {.Limited = true, .DropQuotes = true}, file, record);
  out += "\";return true;'";
  SetHtmlScriptString(run, false);
}

// The opening of a link to a heading after the page name, through its status-bar text on
// pointing at it.
void WriteAnchorRest(WriterRun& run, const TTargetWriter::TLinkFacts& link, std::string_view file,
                     bool statusTexts, TExpansionRecord* record) {
  const TIndexEntry& e = *link.Entry;
  std::string& out = run.Passes.OutputFile;
  if (link.Anchor) {
    out += "#hd";
    AppendDecimal(out, e.HeadingNumber);
  }
  out += '"';
  if (link.Group) {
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
  if (statusTexts) WriteStatusText(run, false, link.Node, file, record);
}

// The opening of a link to a heading of the document, whole.
void WritePageLink(WriterRun& run, const TTargetWriter::TLinkFacts& link) {
  const TIndexEntry& e = *link.Entry;
  std::string& out = run.Passes.OutputFile;
  std::string file;
  if (link.OtherPage) file = MakeTopicFileName(run, link.File);
  out += "<a href=\"";
  out += file;
  const bool statusTexts = link.OtherPage && !run.Ini.Target.Is(kHtmlHelpRow) &&
                           !run.Ini.StatusbarMouseover.Text.empty();
  // A link to another page with status-bar texts has the same rest of its opening each time
  // its heading, page name and what its title copies depend on stay: the first link to a
  // heading makes it, and the later ones write it again.
  THtmlFamilyState::TLinkRest* rest = nullptr;
  bool blankAsItStands = false, softTitles = false;
  if (statusTexts && link.MayRepeat && !link.Group) {
    std::vector<THtmlFamilyState::TLinkRest>& rests = HtmlState(run).LinkRests;
    if (e.HeadingNumber >= rests.size()) rests.resize(e.HeadingNumber + 1);
    rest = &rests[e.HeadingNumber];
    blankAsItStands = WrittenAsItStands(run, ' ');
    softTitles = run.Switches.SoftLineEnds && !SourceLineEndsKept(run);
  }
  if (rest && rest->Kept && rest->File == file && rest->Node == link.Node &&
      rest->Anchor == link.Anchor && rest->BlankAsItStands == blankAsItStands &&
      rest->SoftTitles == softTitles) {
    out += rest->Text;
    RepeatExpansionEffects(run, rest->Effects);
  } else if (!rest) {
    WriteAnchorRest(run, link, file, statusTexts, nullptr);
  } else {
    TExpansionRecord record;
    const std::size_t start = out.size();
    WriteAnchorRest(run, link, file, statusTexts, &record);
    // Kept only when every expansion went out as it stands: then nothing else shaped the text.
    *rest = {record.AsItStands,
             file,
             link.Node,
             link.Anchor,
             blankAsItStands,
             softTitles,
             record.AsItStands ? out.substr(start) : std::string(),
             record};
  }
  // The status-bar text on leaving the link: the page's own, and cheap to make.
  if (statusTexts)
    WriteStatusText(run, true, link.LeavingNode, run.Passes.CurrentOutputFileName, nullptr);
  out += '>';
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

std::string OutputDir(const WriterRun& run) { return run.Switches.OutputDirectory + "/"; }

bool FileHasFootnotes(const WriterRun& run, std::int32_t file) {
  return file >= 0 && file < kFootnoteFileFlags && run.Passes.FileHasFootnotes[file];
}

// A page name that does not change the page name the head include of the open page uses.
std::string PageName(WriterRun& run, std::int32_t number, TTopicPage page = TTopicPage::Topic) {
  return MakeTopicFileName(run, static_cast<std::int16_t>(number), page);
}

// A topic's own page, or the frameset of its frame group.
TTopicPage GroupOrTopicPage(bool groupPage) {
  return groupPage ? TTopicPage::Frameset : TTopicPage::Topic;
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

// Whether an address names a page by its own name's extension (".htm", ".html"), its mark or
// query aside: a folder or host named "x.htm.d" says nothing of the page.
bool NamesHtmlPage(std::string_view address) {
  const std::string_view file = address.substr(0, address.find_first_of("#?"));
  return HasFileExtension(file, ".htm") || HasFileExtension(file, ".html");
}

// A typed URL may hold characters that would end the attribute or the tag.
std::string HrefText(std::string_view u) {
  return ReplaceChars(u, {{'"', "%22"}, {'<', "%3C"}, {'>', "%3E"}});
}

void WriteTableRowOpening(std::string& out, TTargetWriter::TTableWriting& tw) {
  if (tw.RowPending) {
    out += "<TR>";
    tw.RowPending = false;
  }
}

// A row of continued or ditto pieces alone is still a row: the row spans above count it, and
// without it the cells below would slide right.
void WriteTableRowClose(std::string& out, const TTargetWriter::TTableWriting& tw) {
  out += tw.RowPending ? "<TR></TR>\r\n" : "</TR>\r\n";
}

// The target writer for HTML pages with frames, without frames (/noframes, "footnotes") and for
// HTML Help.
class THtmlTarget final : public TTargetWriter {
 public:
  // ---- Run, files and pages ----

  std::string OutputFilesText(const WriterRun& run) const override {
    const TSwitches& sw = run.Switches;
    // Shown to the user, who names paths with "/".
    return sw.OutputDirectory + "/" + sw.PageNamePrefix + "*" + run.FileNames.PageExtension;
  }

  // The head-include files every page copies, the index page still to sort and the start time
  // the summary page shows; no placeholder page is open yet.
  void PrepareRun(WriterRun& run) const override {
    run.FamilyState.Start<THtmlFamilyState>();
    ChooseHeadIncludeExtension(run);
    FindEveryHeadFile(run, run.Switches.PageNamePrefix);
    ResetPageFrame(run);
    run.IndexPages.IndexSorted = false;
    HtmlState(run).RunStartTime = ReadClock(run).Time;
  }

  // The rests of link openings kept for writing again name headings of this pass.
  void StartOutputPass(WriterRun& run) const override { HtmlState(run).LinkRests.clear(); }

  void ForgetRenderedFonts(WriterRun& run) const override {
    if (THtmlFamilyState* st = run.FamilyState.Find<THtmlFamilyState>()) st->Fonts = {};
  }

  void NameRunFiles(WriterRun& run) const override {
    if (run.Ini.Target.Is(kHtmlHelpRow)) SetChmFileName(run);
  }

  void WriteRunStart(WriterRun& run) const override {
    StartHtmlOutput(run);
    RefreshBackgroundGraphic(run, run.Ini.BodyTags);
    RefreshBackgroundGraphic(run, run.Ini.ContentsTags);
  }

  void WriteRunEnd(WriterRun& run) const override {
    WritePageEnd(run, true);
    if (HtmlState(run).Page.NotesFile.Open) CloseNotesPage(run);
    CreateOutputFile(run, "", SummaryPageName(run), false);
    WriteProjectSummary(run, HtmlState(run).HhpFileName);
    CloseOutputFile(run);
  }

  // The pages closed their files as they ended; HTML Help adds its project file.
  void WriteProjectFiles(WriterRun& run) const override {
    if (run.Ini.Target.Is(kHtmlHelpRow)) HtmlState(run).HhpFileName = WriteHhpFile(run);
  }

  std::string HelpCompilerInput(const WriterRun& run) const override {
    return HtmlState(run).HhpFileName;
  }

  // The pages counted as they were finished, which the summary page counts too: the count made
  // up from the numbering missed the contents, notes and frame pages.
  void ReportCreatedFiles(WriterRun& run, std::int64_t) const override {
    TTargetWriter::ReportCreatedFiles(run, HtmlState(run).Page.HtmlPageCount);
    // The name as the file system has it: the page name's casing may differ from the folder
    // the file really went into. The page itself has exactly its own name, whatever file of
    // another case stands beside it.
    const std::string summary = SummaryPageName(run);
    WriteMessage(run,
                 {MessageId::InfoFileCreated,
                  platform::shown_disk_name(run.Passes.StoreFile ? summary
                                                                 : platform::output_path(summary))},
                 false);
  }

  // HTML Help pages are read once the help compiler has made its file of them.
  void AnnounceOutputReady(WriterRun& run) const override {
    if (!run.Ini.Target.Is(kHtmlHelpRow)) run.Reporter.NotifyOutputReady();
  }

  std::string PictureCopyName(const WriterRun& run, const std::string& name) const override {
    return run.Switches.OutputDirectory + "/" + name;
  }

  void MakePictureDirectory(const WriterRun& run) const override {
    // A folder that cannot be made shows in the copy into it, which stops the run naming the
    // picture.
    // Exactly the output folder: one whose name differs only in case is another source's.
    const std::string& dir = run.Switches.OutputDirectory;
    if (!platform::directory_exists(platform::exact_disk_name(platform::output_path(dir))))
      (void)platform::create_directory(dir);
  }

  bool TakesFrameCommand(const WriterRun& run, std::string_view argument) const override {
    return !run.Switches.NoFrames && FrameWordsAccepted(run, SplitWords(argument));
  }

  // ---- Topics and headings ----
  // heading lines and the heading pass

  void WriteHeadingEnd(WriterRun& run, const THeadingEnd& heading) const override {
    std::string& out = run.Passes.OutputFile;
    out += "</a>";
    if (run.Ini.WinhelpFontsForHtmlHeading) {
      WriteFontChange(run, out, run.Markup.RunningFontLetter, false);
      run.Passes.OutputFile += "<p>\r\n\r\n";
    } else {
      out += std::string("</h") + heading.TagDigit + ">\r\n";
    }
  }

  bool WritesHeadingCopy(const WriterRun&, char letter) const override { return letter != 0; }

  void WriteHeadingCopyText(WriterRun& run, std::string_view text, int,
                            char letter) const override {
    WriteHeadingCopyOnNewLine(run, text, letter);
  }

  void WriteHeadingCopyEnd(WriterRun& run) const override { WriteParagraphBreak(run); }

  // topic switch and the output pass

  bool EndNestedIndentation(WriterRun& run) const override {
    if (HtmlState(run).Page.HtmlIndentDepth == 0) return false;
    run.Markup.IndentLevel = 0;
    run.Markup.MarginLevel = 1;
    SetHtmlIndentDepth(run, 0, 1);
    return true;
  }

  void WriteSubchapterListStart(WriterRun& run) const override { run.Passes.OutputFile += "<UL>"; }

  void WriteSubchapterListItem(WriterRun& run) const override { run.Passes.OutputFile += "<LI>"; }

  void WriteSubchapterListEnd(WriterRun& run) const override { run.Passes.OutputFile += "</UL>"; }

  // The placeholder page keeps exactly its two lines.
  void WriteGap(WriterRun& run, TGapKind kind) const override {
    if (kind == TGapKind::TopicTextEnd && PlaceholderPageOpen(run)) return;
    TTargetWriter::WriteGap(run, kind);
  }

  bool StartsFileAtHeading(const WriterRun& run, std::uint8_t level) const override {
    return HeadingStartsFile(run, level);
  }

  // The bottom bar and the end of the page, and of its notes page.
  void WriteTopicFileEnd(WriterRun& run) const override { WritePageEnd(run, false); }

  void WriteGroupFrameset(WriterRun& run, THeadingNode* node, std::int32_t group) const override {
    std::string& out = run.Passes.OutputFile;
    const std::int32_t file = run.Numbering.FileCounter;
    HtmlState(run).Page.FramesetBarMark = true;
    CreateOutputFile(run, OutputDir(run), PageName(run, file), true);
    WritePageHead(run, out, true, node, TPageKind::Topic, true);
    const TGroupWindow& first = run.Passes.GroupWindowTable[1];
    if (first.HeightPercent == 100) {
      out += "<FRAMESET COLS=\"";
      AppendDecimal(out, first.WidthPercent);
    } else {
      out += "<FRAMESET ROWS=\"";
      AppendDecimal(out, first.HeightPercent);
    }
    out += "%,*\">\r\n";
    if (!run.Ini.Target.Is(kHtmlHelpRow))
      WriteNoFramesBlock(run, out, PageName(run, file, TTopicPage::Frameset), node,
                         TPageKind::Topic);
    WriteFrameTag(out, PageName(run, file, TTopicPage::Frameset), "group", group + 1);
    // The second frame shows the page of the group's first sub-heading, whatever number .NR gave
    // it.
    const std::int32_t second = node && node->FirstChild ? node->FirstChild->FileNumber : file + 1;
    WriteFrameTag(out, PageName(run, second), "group", group + 2);
    out += "</FRAMESET>";
    FinishHtmlPage(run, out, true, true);
    CloseOutputFile(run);
    run.Passes.CurrentFrameGroupNumber = group + 1;
  }

  void OpenTopicFile(WriterRun& run, THeadingNode* node, bool groupPage,
                     const TFootnoteFrame& frame) const override {
    const std::int32_t file = run.Numbering.FileCounter;
    const bool footnotes = FileHasFootnotes(run, file) && !run.Ini.FootnotesPopup;
    std::string& out = run.Passes.OutputFile;
    if (footnotes && !run.Switches.NoFrames) {
      CreateOutputFile(run, OutputDir(run), PageName(run, file, GroupOrTopicPage(groupPage)), true);
      WritePageHead(run, run.Passes.OutputFile, true, node, TPageKind::Topic, true);
      out += "<FRAMESET ROWS=\"*,";
      AppendDecimal(out, frame.Percent);
      out += "%\">\r\n";
      const std::string textPage = PageName(run, file, TTopicPage::Text);
      if (!run.Ini.Target.Is(kHtmlHelpRow))
        WriteNoFramesBlock(run, out, textPage, node, TPageKind::Topic);
      WriteFrameTag(out, textPage, "grText", file);
      WriteFrameTag(out, PageName(run, file, TTopicPage::Notes), "grFoot", file);
      out += "</FRAMESET>";
      FinishHtmlPage(run, out, true, true);
      CloseOutputFile(run);
      THtmlPageState& hp = HtmlState(run).Page;
      CreateTextFile(run, hp.NotesFile, OutputDir(run), PageName(run, file, TTopicPage::Notes),
                     true);
      WritePageHead(run, hp.NotesFile.Text, false, nullptr, TPageKind::Notes, true);
      CreateOutputFile(run, OutputDir(run), textPage, true);
      if (frame.Font != '@') {
        run.Markup.PlainFontActive = true;
        WriteFontChange(run, hp.NotesFile.Text, frame.Font, false);
      }
      hp.NotesFileFont = frame.Font;
    } else {
      CreateOutputFile(run, OutputDir(run), PageName(run, file, GroupOrTopicPage(groupPage)), true);
    }
    if (footnotes) HtmlState(run).Page.FootnotePageOpen = true;
    // The page head names the page's own .ID page for its head include.
    PageName(run, file, GroupOrTopicPage(groupPage));
    WritePageHead(run, run.Passes.OutputFile, false, node, TPageKind::Topic, true);
  }

  void WriteTopicFileTitle(WriterRun& run, bool groupPage) const override {
    if (run.Ini.TitleInEveryFile) {
      const char font = static_cast<char>(run.Ini.TitleFont);
      if (font != '@') WriteFontChange(run, run.Passes.OutputFile, font, false);
      WriteSourceText(run, run.Document.DocumentTitle, run.Passes.OutputFile);
      if (font != '@') CloseHtmlFontLine(run, HtmlState(run).Fonts, run.Passes.OutputFile, font);
      run.Passes.OutputFile += "<br>";
    }
    WriteNavBar(run, true, groupPage, 0);
  }

  // Then the text written before the first heading, where the placeholder page that held it
  // has gone (WritePageEnd): it stands on the first topic page.
  void WriteTopicFileRule(WriterRun& run) const override {
    std::string& out = run.Passes.OutputFile;
    if (!run.Ini.ButtonsOn && !run.Ini.ButtonsJavaScript) out += "<hr>\r\n";
    std::string& before = run.Document.TextBeforeFirstHeading;
    if (!before.empty()) {
      out += before;
      before.clear();
    }
  }

  bool WriteHeadingRule(WriterRun& run, std::uint8_t level) const override {
    if (level > run.Ini.HorizontalRuleLevel) return false;
    run.Passes.OutputFile += "<br><hr>\r\n";
    return true;
  }

  void WriteHeadingStart(WriterRun& run, const THeadingStart& heading) const override {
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

  void WriteRawBlockChar(WriterRun& run, std::uint8_t c) const override {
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

  // ---- Running text: characters, line starts, pictures ----

  // A text popup keeps the footnote's text in the link; the pages take it to the notes page.
  TFootnotePlace FootnotePlace(const WriterRun& run) const override {
    return run.Ini.FootnotesPopup ? TFootnotePlace::RunningText : TFootnotePlace::NotesPage;
  }

  // The copy to the notes page reports a begin inside a footnote itself; a text popup is open in
  // the running text, and a begin there is reported as in the other targets.
  bool ReportsFootnoteInFootnote(const WriterRun& run) const override {
    return run.Ini.FootnotesPopup;
  }

  void WriteFootnoteBegin(WriterRun& run, std::int32_t n, const std::string& anchor,
                          std::string picture) const override {
    std::string& out = run.Passes.OutputFile;
    const std::string num = std::to_string(n);
    if (run.Ini.FootnotesPopup) {
      out += "<A HREF=\r\nJavaScript:hhctrl.TextPopup(\"";
      SetHtmlTextPopup(run, true);
      return;
    }
    if (run.Switches.NoFrames) {
      out += "<a href =\"" +
             NormalizeFileName(
                 run, run.Switches.PageNamePrefix + "NOTES" + run.FileNames.PageExtension) +
             "#ft" + num + "\">[" + num + "]</a> ";
    } else {
      const std::int32_t file = run.Numbering.FileCounter;
      const std::string keep = run.FileNames.LastPageIdName;
      out += "<a href=\"" +
             MakeTopicFileName(run, static_cast<std::int16_t>(file), TTopicPage::Notes) + "#ft" +
             num + "\" target=\"grFoot" + std::to_string(file) + "\">";
      run.FileNames.LastPageIdName = keep;
      WriteFootnoteMarkAnchor(run, anchor, picture);
    }
    std::string& notes = HtmlState(run).Page.NotesFile.Text;
    notes += "<a name=\"ft" + num + "\">";
    if (run.Switches.NoFrames) notes += num + ") ";
  }

  void WriteFootnoteEnd(WriterRun& run, const std::string& anchor,
                        const std::string& picture) const override {
    if (!run.Ini.FootnotesPopup) return;  // the notes page took the text and its end
    run.Passes.OutputFile += "\",\"Arial,9\",9,9,-1,-1)>";
    WriteFootnoteMarkAnchor(run, anchor, picture);
    SetHtmlTextPopup(run, false);
  }

  // The popup of a footnote whose end character no longer closed it ends with the topic all the
  // same.
  void EndFootnoteAtTopicEnd(WriterRun& run) const override { SetHtmlTextPopup(run, false); }

  void WriteFootnoteNoteChar(WriterRun& run, std::uint8_t c) const override {
    WriteSourceChar(run, c, HtmlState(run).Page.NotesFile.Text);
  }

  void WriteFootnoteNoteLineEnd(WriterRun& run, bool lineBreak) const override {
    // A line end inside a sentence still separates two words.
    if (lineBreak)
      HtmlState(run).Page.NotesFile.Text += "<br>\r\n";
    else
      HtmlState(run).Page.NotesFile.Text += ' ';
  }

  void WriteFootnoteNoteEnd(WriterRun& run) const override {
    HtmlState(run).Page.NotesFile.Text += "</a><p>\r\n";
  }

  void WriteIndentMargin(WriterRun& run) const override {
    SetHtmlIndentDepth(run, run.Markup.IndentLevel, run.Markup.MarginLevel);
  }

  void WriteListOpen(WriterRun& run, TListKind kind) const override {
    run.Passes.OutputFile += kind == TListKind::Bulleted ? "<ul>\r\n" : "<ol>\r\n";
  }

  void WriteListItemStart(WriterRun& run, int, TListKind, int) const override {
    run.Passes.OutputFile += "<li>\r\n";
  }

  std::string PictureFileName(const WriterRun&, const std::string& directory,
                              std::string_view name) const override {
    return directory + std::string(name);
  }

  void WritePicture(WriterRun& run, const std::string& name,
                    TPictureAlignment alignment) const override {
    const std::string word = alignment == TPictureAlignment::Centre  ? "bottom"
                             : alignment == TPictureAlignment::Right ? "right"
                                                                     : "left";
    std::string& out = run.Passes.OutputFile;
    const std::string n = HtmlAttributeText(NormalizeFileName(run, name));
    out += "<img align=" + word + " src=\"" + n + "\" alt=\"" + n;
    const std::uint16_t kb = GetGraphicSizeKb(run, name);
    if (kb != 0xFFFF && !run.Ini.Target.Is(kHtmlHelpRow)) out += " (" + std::to_string(kb) + "k)";
    out += "\">\r\n";
  }

  // ---- Dot commands ----

  void WriteCentreStart(WriterRun& run) const override {
    run.Passes.OutputFile += "<div align=center>";
  }

  void WriteCentreEnd(WriterRun& run) const override { run.Passes.OutputFile += "</div>"; }

  void SetLeftMargin(WriterRun& run, int level) const override {
    TMarkupState& m = run.Markup;
    m.MarginLevel = static_cast<std::uint8_t>(level);
    SetHtmlIndentDepth(run, m.IndentLevel, m.MarginLevel);
  }

  void WriteHorizontalRule(WriterRun& run) const override { run.Passes.OutputFile += "<HR>\r\n"; }

  // Only HTML Help takes the id into the panel id file; plain pages are named by .ID in the
  // heading pass.
  void TakeTopicId(WriterRun& run, std::string_view text) const override {
    if (run.Ini.Target.Is(kHtmlHelpRow)) HandleIdCommand(run, text);
  }

  void WriteAngleLine(WriterRun& run, std::string_view line) const override {
    std::string& out = run.Passes.OutputFile;
    out += "\r\n";
    out += line;
    WriteReflowLineEnd(run, out);
  }

  bool StartFrameGroup(WriterRun& run, std::string_view words) const override {
    return LayOutFrameGroup(run, words);
  }

  void WriteRawBlockStart(WriterRun& run) const override { run.Passes.OutputFile += "<br>\r\n"; }

  // ---- Links, lists, tables, line blocks, index and contents ----

  void WriteLink(WriterRun& run, const TLinkFacts& link) const override {
    if (link.Entry->LinkTarget == nullptr)
      WritePageLink(run, link);
    else
      WriteExternalLink(run, *link.Entry->LinkTarget);
  }

  void WriteExternalLinkOpening(WriterRun& run, const std::string& address) const override {
    std::string& out = run.Passes.OutputFile;
    out += "<a href=\"" + HrefText(address) + "\"";
    out +=
        NamesHtmlPage(address) ? " target=\"extern\"" : " target=\"" + run.Ini.DefaultFrame + "\"";
    out += ">";
  }

  std::string LinkCloseText(const WriterRun&, const TIndexEntry&) const override { return "</a>"; }

  void WriteUrlLinkEnd(WriterRun& run, const std::string&) const override {
    run.Passes.OutputFile += "</a>";
  }

  void WriteExternalLinkList(WriterRun& run) const override {
    std::string& out = run.Passes.OutputFile;
    // The address escaped as in the links themselves, so a typed quote or angle bracket cannot
    // end the attribute or open a tag; the visible text keeps everything else unchanged.
    auto line = [&](const std::string& target) {
      const std::string text = ReplaceChars(target, {{'<', "&lt;"}, {'>', "&gt;"}});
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

  void WriteListEnd(WriterRun& run, TListKind kind) const override {
    run.Passes.OutputFile += kind == TListKind::Bulleted ? "</ul>\r\n" : "</ol>\r\n";
  }

  TLineEndMarkup LineEndMarkup(const WriterRun& run, bool) const override {
    TLineEndMarkup m;
    // A popup's text is a script string inside an unquoted link address: a line end or a
    // break's markup there would end the address and break the link. It reads as a blank.
    if (HtmlState(run).InTextPopup) m.PopupText = "&#32;";
    if (HtmlState(run).Page.HtmlIndentDepth > 0) m.MarginLineStart = "<dd>";
    return m;
  }

  // A line end inside a popup's text would end its link address; inside a script string none
  // goes before a font's markup.
  bool WritesLayoutLineEnd(const WriterRun& run, bool beforeFontChange) const override {
    const THtmlFamilyState& st = HtmlState(run);
    return !st.InTextPopup && !(beforeFontChange && st.InScriptString);
  }

  void WriteIncludedFileStart(WriterRun& run) const override {
    run.Passes.OutputFile += "<br>\r\n";
  }

  void WriteLineDrawingStart(WriterRun& run) const override { run.Passes.OutputFile += "<pre>"; }

  void WriteLineDrawingEnd(WriterRun& run) const override { run.Passes.OutputFile += "</pre>\r\n"; }

  bool WriteTableStart(WriterRun& run, TTableWriting&, const std::string& attributes,
                       const std::string& title, const std::vector<int>&, int,
                       bool) const override {
    std::string& out = run.Passes.OutputFile;
    out += "\r\n<TABLE " + attributes + ">\r\n";
    if (!TableTitleShown(title)) return false;
    out += "<CAPTION>";
    return true;
  }

  void WriteTableCaptionEnd(WriterRun& run) const override {
    run.Passes.OutputFile += "</CAPTION>\r\n";
  }

  void WriteTableRowStart(WriterRun& run, TTableWriting& tw,
                          const std::vector<TMergeMark>&) const override {
    if (tw.RowOpen)
      WriteTableRowClose(run.Passes.OutputFile, tw);
    else
      run.Passes.OutputFile += "\r\n";
    tw.RowOpen = true;
    tw.RowPending = true;
  }

  void WriteTableCellStart(WriterRun& run, TTableWriting& tw,
                           const TTableCellFacts& cell) const override {
    std::string& out = run.Passes.OutputFile;
    for (int k = 0; k < cell.Skipped; ++k) {
      WriteTableRowOpening(out, tw);
      out += "<TD></TD>";
    }
    WriteTableRowOpening(out, tw);
    out += "<TD";
    if (cell.ColSpan > 1) out += " colspan=" + std::to_string(cell.ColSpan);
    if (cell.RowSpan > 1) out += " rowspan=" + std::to_string(cell.RowSpan);
    if (cell.Alignment != TTableAlignment::Left) {
      if (cell.Numeric || cell.Alignment == TTableAlignment::Right)
        out += " ALIGN=RIGHT";
      else if (cell.ColSpan > 1 || cell.Alignment == TTableAlignment::Centre)
        out += " ALIGN=CENTER";
    }
    out += ">";
  }

  void WriteTableLineJoin(WriterRun& run, bool withBlank) const override {
    run.Passes.OutputFile += withBlank ? " " : "<br>";
  }

  void WriteTableCellEnd(WriterRun& run, TTableWriting&, int) const override {
    run.Passes.OutputFile += "</TD>";
  }

  void WriteTableEnd(WriterRun& run, TTableWriting& tw) const override {
    if (tw.RowOpen) WriteTableRowClose(run.Passes.OutputFile, tw);
    run.Passes.OutputFile += "</TABLE><BR>\r\n";
  }

  // ---- Shared writers ----

  void WriteFontMarkup(WriterRun& run, std::string& f, char letter, bool toggle) const override {
    TMarkupState& m = run.Markup;
    // A heading's text is collected without fonts: its markup comes with the heading.
    if (m.CollectingHeading) return;
    const TFontDef& font = FontOfLetter(run, letter);
    THtmlFamilyState& html = HtmlState(run);
    m.PreBlockActive = false;
    // The toggles' elements stand inside the font's: they end first, innermost first. Those
    // the alternate toggle's change interrupts open again inside the new font, so that they
    // mark the words they enclose; a block change ends them.
    std::vector<int> reopen;
    const auto closeToggle = [&](int pos) {
      if (!run.Toggles.ToggleState[static_cast<std::size_t>(pos)]) return;
      const std::string tag = kToggleDefs[static_cast<std::size_t>(pos)].HtmlTag;
      if (tag.empty()) {
        WriteMessage(run, MessageId::WrongToggle, true);
      } else {
        f += "</" + tag + ">";
        if (toggle) reopen.push_back(pos);
      }
      run.Toggles.ToggleState[static_cast<std::size_t>(pos)] = false;
    };
    for (auto it = html.OpenToggles.rbegin(); it != html.OpenToggles.rend(); ++it)
      if (*it > 0) closeToggle(*it);
    html.OpenToggles.clear();
    for (int pos = 1; pos < kToggleCount; ++pos) closeToggle(pos);
    const TFontDef& previous = FontOfLetter(run, m.CurrentFontLetter);
    if (!m.PlainFontActive) {
      f += "</font>";
      if (!html.OpenFontTag.empty()) f += "</" + html.OpenFontTag + ">";
    }
    if (toggle && (previous.Centre != 0) != (font.Centre != 0))
      f += font.Centre ? "<center>" : "</center>";
    TRenderedFonts& fonts = html.Fonts;
    const std::string& markup = RenderedFontOfLetter(run, fonts, letter).Html;
    m.PlainFontActive = !OpensHtmlFontElement(run, fonts, letter);
    html.OpenFontTag = font.HtmlTag == "PRE" && toggle ? "TT" : font.HtmlTag;
    if (!html.OpenFontTag.empty()) f += "<" + html.OpenFontTag + ">";
    if (font.HtmlTag == "PRE" && !toggle) {
      m.PreBlockActive = true;
      ReportPreformattedBlock(run);
      m.PendingLineEnds = 0;
    }
    if (!toggle) m.FormatMode = font.HtmlTag != "PRE";
    f += markup;
    for (const int pos : reopen) {
      run.Toggles.ToggleState[static_cast<std::size_t>(pos)] = true;
      WriteToggleSwitch(run, f, pos, true);
    }
  }

  void WriteToggleSwitch(WriterRun& run, std::string& f, int toggle, bool on) const override {
    const auto tagOf = [](int pos) {
      return std::string(kToggleDefs[static_cast<std::size_t>(pos)].HtmlTag);
    };
    const std::string tag = tagOf(toggle);
    if (tag.empty()) return;
    std::vector<int>& open = HtmlState(run).OpenToggles;
    if (on) {
      open.push_back(toggle);
      f += "<" + tag + ">";
      return;
    }
    const auto at = std::find(open.rbegin(), open.rend(), toggle);
    if (at == open.rend()) {
      f += "</" + tag + ">";
      return;
    }
    // Crossed toggles ("!_a! b_"): those opened inside this one end before it and open again
    // after it, so that the elements nest.
    const std::vector<int> inside(at.base(), open.end());
    open.erase(at.base() - 1, open.end());
    for (auto it = inside.rbegin(); it != inside.rend(); ++it)
      if (run.Toggles.ToggleState[static_cast<std::size_t>(*it)]) f += "</" + tagOf(*it) + ">";
    f += "</" + tag + ">";
    for (const int pos : inside) {
      if (!run.Toggles.ToggleState[static_cast<std::size_t>(pos)]) continue;
      open.push_back(pos);
      f += "<" + tagOf(pos) + ">";
    }
  }

  void WriteLineBreak(WriterRun& run) const override { run.Passes.OutputFile += "<br>\r\n"; }

  void WriteBreakingLineEnd(WriterRun& run) const override { WriteLineEndThenBreak(run); }

  void WriteParagraphBreak(WriterRun& run) const override { run.Passes.OutputFile += "<p>\r\n"; }

  void WriteInlineGraphic(WriterRun& run, std::string_view name) const override {
    run.Passes.OutputFile +=
        "<img align=bottom src=\"" + HtmlAttributeText(NormalizeFileName(run, name)) + "\">";
  }

  void WriteTopicKeywords(WriterRun& run, std::uint16_t headingNumber) const override {
    WriteKeywordList(run, headingNumber);
  }

  void WritePanelIdDefinition(WriterRun& run, const std::string& word,
                              const std::string&) const override {
    if (run.Ini.Target.Is(kHtmlHelpRow)) {
      const std::string address =
          run.Passes.ChmFileName + "::/" + word + run.FileNames.PageExtension;
      WritePanelIdAddress(run, word, address);
      return;
    }
    WritePanelIdNumber(run, word, run.Numbering.HeadingCounter);
  }

  // Only HTML Help is called by a program with panel IDs.
  void WriteHelpTableFiles(WriterRun& run) const override {
    if (run.Ini.Target.Is(kHtmlHelpRow)) StorePanelIdFile(run);
  }

  void WriteContentsLink(WriterRun& run, const THeadingNode& node, bool,
                         std::uint16_t group) const override {
    std::string& out = run.Passes.OutputFile;
    const bool otherFile = node.FileNumber != run.Numbering.FileCounter;
    const bool script = HtmlState(run).InScriptString;
    // Inside a JavaScript string the quotes are escaped and the tag's opening is the script's.
    if (!script) out += "<a href=\"";
    if (otherFile) out += MakeTopicFileName(run, node.FileNumber);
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
    WriteHeadingTitle(run, out, node);
    if (!script) out += "</a>\r\n";
  }
};

constinit const THtmlTarget kHtml;

}  // namespace

// The answers of pages; HTML Help reads them in one window without a status bar, splits that
// window one way only and names local files as "file:" addresses.
constexpr TTargetTraits HtmlTraits(bool help) {
  TTargetTraits t;
  t.Chars = &kHtmlChars;
  t.HelpContentsExtension = help ? "HHC" : "";
  t.HelpIndexExtension = help ? "HHK" : "";
  t.PageExtension = ".html";
  t.FirstHeadingStartsFile = true;
  t.ClosesListsWithEndMarkup = true;
  t.AllowsUrlBlocks = true;
  t.CopiesHeadingText = true;
  t.IdWordNamesPage = true;
  t.ListsHaveEndTags = true;
  t.NestsIndentation = true;
  t.LineEndIsWordSpace = true;
  t.WritesChapterLinks = true;
  t.HasSubchapterLists = true;
  t.NestsListMarkup = true;
  t.LineBreakColumn = kShippedLineBreakColumn;
  // The blank after a note's end character is dropped, as HTML pages always had it.
  t.KeepsBlankAfterFootnote = false;
  t.ListItemRepeatsLinks = true;
  t.DefaultPictureExtension = ".GIF";
  t.PictureCopyNameExact = true;
  t.TakesLastToggleDefinition = true;
  t.HasHorizontalRule = true;
  t.IncludesMarkupFiles = true;
  t.UrlBlockEntriesExternal = true;
  t.ReservesNumbers = true;
  t.BareFrameNumberIsHori = help;
  t.UrlIconExtension = ".GIF";
  t.AddressesFilesAsUrls = help;
  t.HasInternalLinks = true;
  t.HasMailLinks = true;
  // A ditto mark extends the cell above it.
  t.HasRowSpans = true;
  return t;
}

constinit const TTargetTraits kHtmlTraits = HtmlTraits(false);
constinit const TTargetTraits kHtmlHelpTraits = HtmlTraits(true);

// The rows of the family's targets (compiler/foundation/targets.h).
constexpr LanguageTexts kHtmlFilesCreated{"%1 HTML-Dateien erfolgreich erzeugt",
                                          "successful creation of %1 HTML files"};
constinit const TTargetRow kHtmlRow = [] {
  TTargetRow r;
  r.Word = "html";
  r.IniRank = 2;
  r.IniWord = "html";
  r.UsageRank = 4;
  r.ConditionNames = {"html", nullptr};
  r.FilesCreated = kHtmlFilesCreated;
  r.Writer = &kHtml;
  r.Traits = &kHtmlTraits;
  return r;
}();
constinit const TTargetRow kHtmlHelpRow = [] {
  TTargetRow r;
  r.Word = "htmlhelp";
  r.IniRank = 1;
  r.IniWord = "html";
  r.IniAlso = "help";
  r.UsageRank = 5;
  r.ConditionNames = {"html", "htmlhelp"};
  r.ProjectCreated = {"HHP-Datei erzeugt", "HHP file created"};
  r.FilesCreated = kHtmlFilesCreated;
  r.HelpCompiler = {kHtmlHelpCompiler, kHtmlHelpViewer, "CHM"};
  r.Writer = &kHtml;
  r.Traits = &kHtmlHelpTraits;
  return r;
}();

constinit const TTargetWriter& kHtmlTargetWriter = kHtml;

THtmlFamilyState& HtmlState(WriterRun& run) { return run.FamilyState.Get<THtmlFamilyState>(); }

const THtmlFamilyState& HtmlState(const WriterRun& run) {
  static const THtmlFamilyState kNone;
  const THtmlFamilyState* st = run.FamilyState.Find<THtmlFamilyState>();
  return st != nullptr ? *st : kNone;
}

}  // namespace skeldon
