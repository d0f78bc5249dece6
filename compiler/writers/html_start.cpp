/*
 * Writes the pages of an HTML or HTML Help run that hold no source text, before the output pass
 * begins: an optional home frameset, a collective notes page, the contents pages, the index page
 * and a placeholder page. Most pages follow one order: CreateOutputFile, then WritePageHead, then
 * body text appended to run.Passes.OutputFile, then FinishHtmlPage and CloseOutputFile. The notes
 * page is the exception: it stays open in the HTML state's NotesFile so that footnotes can be
 * added to it later. The function ends with the file counter at -1 and the placeholder page open
 * with EmptyPageOpen set.
 */
#include "compiler/writers/html_start.h"

#include <string>

#include "compiler/document/index_store.h"
#include "compiler/foundation/file_names.h"
#include "compiler/foundation/toggles.h"
#include "compiler/writers/contents_html.h"
#include "compiler/writers/contents_tree.h"
#include "compiler/writers/html_page.h"
#include "compiler/writers/html_target.h"
#include "compiler/writers/index_pages.h"
#include "compiler/writers/navigation_buttons.h"
#include "compiler/writers/output_files.h"
#include "compiler/writers/source_text_output.h"
#include "compiler/writers/writer_run.h"

namespace skeldon {

namespace {

// Everything before the first dot, or the whole name if it has none: "INDEX.html" gives "INDEX".
std::string BaseOf(const std::string& name) { return name.substr(0, name.find('.')); }

// When no buttons are drawn, callers add an <hr> so that the page still has a separator.
bool AnyButtons(const TIniSettings& ini) { return ini.ButtonsOn || ini.ButtonsJavaScript; }

// With lineEnd the bold title is followed by a paragraph break, as on the contents and index
// pages; the tree's frame page passes false and may add a <br> itself.
void WriteTitleLine(WriterRun& run, std::string& out, bool lineEnd) {
  out += "<b>";
  WriteSourceText(run, run.Document.PageTitle, out);
  out += lineEnd ? "</b><p>\r\n" : "</b>";
}

}  // namespace

void StartHtmlOutput(WriterRun& run) {
  TSwitches& sw = run.Switches;
  const TIniSettings& ini = run.Ini;
  const bool htmlHelp = ini.Target.Is(kHtmlHelpRow);
  std::string& out = run.Passes.OutputFile;
  // The source's own name has the extension, not a folder on its way ("my.docs/manual").
  if (FileNamePart(sw.SourceFileName).find('.') == std::string::npos) {
    WriteMessage(run, MessageId::SourceNeedsExtension, true);
    run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::SourceNotCompilable));
  }
  WriteMessage(run, MessageId::WritingHtmlFiles, false);
  // The directory ends in "/" so that each file name below can be joined directly.
  const std::string dir = sw.OutputDirectory + "/";
  const std::string& pre = sw.PageNamePrefix;
  const std::string& ext = run.FileNames.PageExtension;
  const bool wantIndex = run.IndexStore.IndexPageWanted;
  // The home frameset INDXF puts the contents page in a 25% column on the left and the first topic
  // page on the right. HTML Help gets no no-frames block.
  if (run.IniValues.HomeButtonInFrame) {
    CreateOutputFile(run, dir, NormalizeFileName(run, pre + "INDXF" + ext), true);
    WritePageHead(run, out, true, nullptr, TPageKind::FramesetStart, true);
    out += "<FRAMESET COLS=\"25%,*\">\r\n";
    const std::string first = MakeTopicFileName(run, 0);
    if (!htmlHelp) WriteNoFramesBlock(run, out, first, nullptr, TPageKind::FramesetStart);
    out += "<FRAME src=\"" + NormalizeFileName(run, pre + ContentsFileName(run)) + "\" name=\"" +
           ini.ContentsFrame + "\">\r\n";
    out += "<FRAME src=\"" + first + "\" name=\"" + ini.DefaultFrame + "\">\r\n";
    out += "</FRAMESET>";
    FinishHtmlPage(run, out, true, true);
    CloseOutputFile(run);
  }
  THtmlPageState& hp = HtmlState(run).Page;
  // With /noframes, every footnote of the run goes to one NOTES page. It is opened here and stays
  // open for the output pass.
  if (run.Document.TextHasFootnotes && sw.NoFrames) {
    CreateTextFile(run, hp.NotesFile, dir, NormalizeFileName(run, pre + "NOTES" + ext), true);
    WritePageHead(run, hp.NotesFile.Text, false, nullptr, TPageKind::Notes, true);
    hp.NotesFile.Text += "<b>";
    WriteSourceText(run, MapToggleChars(run.Toggles, ini.NotesText), hp.NotesFile.Text);
    hp.NotesFile.Text += "</b><p>\r\n";
  }
  run.Numbering.FileCounter = -1;
  run.Lines.CurrentSourceLine = 0;
  // The contents page's base name becomes the last page-id name for the pages written next. The
  // index page sets its own name at 364.
  run.FileNames.LastPageIdName = BaseOf(ContentsFileName(run));
  if (ini.CreateContents && sw.ContentsDepth > 0) {
    CreateOutputFile(run, dir, NormalizeFileName(run, pre + ContentsTreeFileName(run)), false);
    WritePageHead(run, out, false, nullptr, TPageKind::Contents, true);
    if (!htmlHelp) {
      if (wantIndex) {
        OpenButtonBar(run);
        WriteNavButton(run, kIndexButton);
        if (!AnyButtons(ini)) run.Passes.OutputFile += "<hr>\r\n";
        CloseButtonBar(run);
        run.Passes.OutputFile += "<p>\r\n";
      }
      WriteTitleLine(run, run.Passes.OutputFile, true);
    }
    WriteHtmlContents(run);
    FinishHtmlPage(run, run.Passes.OutputFile, false, true);
    CloseOutputFile(run);
    // With the contents tree, the contents file holds the script tree after a frameset head. That
    // head is closed by hand, and the page is finished without a body end. The INDXI page carries
    // the title, an index button unless the home frameset exists, and a link to the plain contents
    // page unless the alt text is empty or "NO".
    if (!htmlHelp && ini.ContentsTreeOn) {
      CreateOutputFile(run, dir, NormalizeFileName(run, pre + ContentsFileName(run)), false);
      WritePageHead(run, out, true, nullptr, TPageKind::Contents, true);
      run.Passes.OutputFile += "</HEAD>";
      WriteJavaScriptTree(run);
      FinishHtmlPage(run, run.Passes.OutputFile, false, false);
      CloseOutputFile(run);
      CreateOutputFile(run, dir, ContentsTreeFramePageName(run, pre + "INDXI"), false);
      WritePageHead(run, out, false, nullptr, TPageKind::Contents, false);
      WriteTitleLine(run, run.Passes.OutputFile, false);
      const std::string& link = ini.ContentsTreeAltText;
      const bool withButton = wantIndex && !run.IniValues.HomeButtonInFrame;
      const bool withLink = !link.empty() && link != "NO";
      if (withButton || withLink) run.Passes.OutputFile += "<br>\r\n";
      if (withButton) {
        OpenButtonBar(run);
        WriteNavButton(run, kIndexButton);
        CloseButtonBar(run);
      }
      if (withLink) {
        run.Passes.OutputFile += " <a href=\"" +
                                 NormalizeFileName(run, pre + ContentsTreeFileName(run)) +
                                 "\" target=\"" + ini.ContentsFrame + "\">";
        WriteSourceText(run, link, run.Passes.OutputFile);
        run.Passes.OutputFile += "</a>";
      }
      FinishHtmlPage(run, run.Passes.OutputFile, false, true);
      CloseOutputFile(run);
    }
  }
  if (wantIndex) {
    CreateOutputFile(run, dir, NormalizeFileName(run, pre + IndexFileName(run)), false);
    run.FileNames.LastPageIdName = BaseOf(IndexFileName(run));
    WritePageHead(run, out, false, nullptr, TPageKind::Index, true);
    if (!htmlHelp) {
      // The index page links back to the contents only when a contents page was written above.
      if (ini.CreateContents && sw.ContentsDepth > 0) {
        OpenButtonBar(run);
        WriteNavButton(run, kContentsButton);
        CloseButtonBar(run);
        if (!AnyButtons(ini)) run.Passes.OutputFile += "<hr>\r\n";
        run.Passes.OutputFile += "<p>\r\n";
      }
      if (ini.TitleInEveryFile) WriteTitleLine(run, run.Passes.OutputFile, true);
    }
    WriteIndexPage(run);
    FinishHtmlPage(run, run.Passes.OutputFile, false, true);
    CloseOutputFile(run);
  }
  // The counter is set back to -1 before the placeholder EMPTY page. That page is left open with
  // only its opening tag, and the placeholder flag tells the later code that it is open.
  run.Numbering.FileCounter = -1;
  CreateOutputFile(run, dir, ContentsTreeFramePageName(run, pre + "EMPTY"), false);
  hp.EmptyPageOpen = true;
  run.Passes.OutputFile += "<html>\r\n";
}

}  // namespace skeldon
