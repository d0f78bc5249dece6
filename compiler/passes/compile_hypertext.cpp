#include "compiler/passes/compile_hypertext.h"

#include <string>

#include "compiler/document/index_store.h"
#include "compiler/foundation/file_names.h"
#include "compiler/foundation/source_buffer.h"
#include "compiler/foundation/toggles.h"
#include "compiler/passes/compiler_run.h"
#include "compiler/passes/graphics_refresh.h"
#include "compiler/passes/heading_lines.h"
#include "compiler/passes/heading_pass.h"
#include "compiler/passes/index_entries.h"
#include "compiler/passes/line_blocks.h"
#include "compiler/passes/link_pass.h"
#include "compiler/passes/link_writer.h"
#include "compiler/passes/lists_and_blocks.h"
#include "compiler/passes/log_refusals.h"
#include "compiler/passes/output_filter.h"
#include "compiler/passes/output_pass.h"
#include "compiler/passes/run_preparation.h"
#include "compiler/passes/source_char_output.h"
#include "compiler/passes/source_reader.h"
#include "compiler/passes/table_scanner.h"
#include "compiler/passes/target_selection.h"
#include "compiler/passes/topic_switch.h"
#include "compiler/writers/external_links.h"
#include "compiler/writers/help_tables.h"
#include "compiler/writers/index_markers.h"
#include "compiler/writers/markup.h"
#include "compiler/writers/output_files.h"
#include "compiler/writers/target_writer.h"
#include "platform/shown_names.h"

namespace skeldon {

namespace {

void AddCondition(CompilerRun& run, const char* name) {
  TSwitches& sw = run.Switches;
  if (sw.ConditionCount < kMaxConditions) sw.ConditionNames[sw.ConditionCount++] = name;
}

// The target's names as conditions for .IF, and the announcement line.
void AnnounceTarget(CompilerRun& run, const TTargetWriter& target) {
  for (const char* name : RowOf(run).ConditionNames)
    if (name != nullptr) AddCondition(run, name);
  // Names as every program shows them: a control byte of a name never reaches the terminal.
  run.Reporter.WriteLine(platform::shown_disk_name(run.Switches.SourceFileName) + " --> " +
                             platform::shown_disk_name(target.OutputFilesText(run)),
                         false);
}

void SetProgress(CompilerRun& run, std::int32_t step, bool percent) {
  run.ReporterState.ProgressCounter = 0;
  run.ReporterState.ProgressStep = step;
  run.ReporterState.ProgressShowPercent = percent;
}

// Before the heading pass: the working state of the passes starts afresh.
void ResetPassState(CompilerRun& run, const TTargetWriter& target) {
  TCompileContext& cx = run.Compile;
  const bool shortcut = cx.PlainTextShortcut;  // chosen by the caller, not by the passes
  cx = TCompileContext{};
  cx.PlainTextShortcut = shortcut;
  // The output pass's facts start afresh with its context.
  TDocumentFacts& facts = run.Document;
  facts.PageTitle = TDocumentFacts{}.PageTitle;
  facts.DeepestHeadingLevel = 0;
  facts.ShortTopics.clear();
  facts.TopicCounter = 0;
  run.LineDrawing.LineDrawingActive = false;
  run.Source.LineEndCount = 0;
  run.Markup.PendingLineEnds = 0;
  run.Passes.FileHasFootnotes.fill(false);
  run.Passes.GraphicCharIndex.fill(0);
  run.Passes.GraphicFileNames.clear();
  run.Passes.NoteTexts.clear();
  run.Markup.CollectingHeading = false;
  run.Document.TextBeforeFirstHeading.clear();
  run.Markup.FormatMode = true;
  run.CharConversion.Context.InLineBlock = false;
  run.Markup.PreFontBlock = false;
  cx.FootnoteAnchorText = Traits(run).FootnoteAnchorText;
  run.Document.InternalLinkCount = 0;
  run.Document.ExternalLinkCount = 0;
  run.Markup.IndentLevel = 0;
  run.Markup.HeadingCounters = {};
  run.Markup.MarginLevel = 0;
  run.Passes.InFootnote = false;
  run.IndexStore.FrameGroupsUsed = false;
  run.OutputFiles.CreatedFiles.clear();
  ResetIndexChar(run);
  target.NameRunFiles(run);
}

// Before the output pass: its state starts afresh and the source is rewound.
void PrepareOutputPass(CompilerRun& run, const TTargetWriter& target) {
  TCompileContext& cx = run.Compile;
  ResetListState(run);
  target.StartOutputPass(run);
  run.Navigation.HeadingCursor.fill(nullptr);
  cx.NextHeadingOrder = 0;
  ResetIndexChar(run);
  run.Reader.ConditionOn = true;
  run.Reader.IfOpen = false;
  run.Reader.SoftSpacesAsBlanks = false;
  InitBoxCharTable(run);
  cx.CenterPending = false;
  run.Markup.CenteredBlockOpen = false;
  SetTableOpen(run, false);
  for (auto& style : run.LinkPass.HeadingLevelStyles) style = THeadingLevelStyle{};
  run.Passes.OutputColumn = 0;
  run.Numbering.ReservationList.clear();
  ResetFrameGroupState(run);
  run.LinkPass.ExternalBlock = false;
  run.Document.LocalLinks = true;
  run.LinkPass.UrlBlock = false;
  cx.ExternalBlock = false;
  cx.LinkModeExternal = false;
  cx.LinkModeLocal = true;
  cx.LinkModeUrl = false;
  run.Document.CaseFreeIndex = false;
  run.LinkWriter.OpenLinkEnd = 0;
  run.Reader.PrePassRunning = false;
  run.Markup.RunningFontLetter = '@';
  run.Markup.AlternateFontLetter = '@';
  run.Markup.CurrentFontLetter = '@';
  run.Passes.CurrentTopicNode = nullptr;
  run.Passes.CurrentFrameGroupNumber = -1;
  cx.FootnoteMarkersSet = false;
  cx.FootnoteFont = '@';
  run.Toggles.ToggleState.fill(false);
  InstallSourceCharOutput(run);
  RewindSource(run);
  PrimeReaderWindow(run);
}

void FinishText(CompilerRun& run, const TTargetWriter& target) {
  TCompileContext& cx = run.Compile;
  FlushCharOutput(run);
  CloseOpenLink(run);
  // Blocks and footnotes left open at the end are reported and closed.
  if (cx.HeadingTextPending) {
    cx.HeadingTextPending = false;
    // A source that ends in a heading's dot line gives that heading no title.
    if (cx.HeadingText.find_first_not_of(" \r") == std::string::npos)
      run.Reporter.ReportSourceError(MessageId::HeadingMissing);
    WriteHeadingLine(run, false);
  }
  if (run.Passes.InFootnote) {
    ReportMissingFootnoteEnd(run);
    EmitRunningChar(run, cx.FootnoteEndChar);
  }
  if (run.Tables.TableOpen) {
    run.Reporter.ReportSourceError(MessageId::TableEndMissing);
    SetTableOpen(run, false);
    run.Tables.Cells.clear();
  }
  if (run.LineDrawing.LineDrawingActive) {
    run.Reporter.ReportSourceError(MessageId::LineDrawingEndMissing);
    run.LineDrawing.LineDrawingActive = false;
    run.Markup.FormatMode = run.LineDrawing.SavedFormattedText;
    run.CharConversion.Context.InLineDrawingBlock = false;
  }
  if (Traits(run).ClosesListsWithEndMarkup) {
    if (run.Markup.ListLevel > 0) Target(run).WriteLineEnd(run);
    while (run.Markup.ListLevel > 0) CloseLists(run);
  }
  Target(run).WriteLineEnd(run);
  // The last topic ends with its list paragraph and indent group, then what the family held
  // back for the end of its topic (written where the text has no end of topic of its own too:
  // none of a held note's text is lost).
  if (Traits(run).EndsTextWithTopicEnd) {
    CloseListFormatting(run);
    target.WriteIndentGroupEnd(run);
  }
  target.WriteTopicEnd(run, run.Compile.FootnoteFont);
}

void LoadGivenText(CompilerRun& run, const std::string& text) {
  if (text.empty()) {
    run.Reporter.ReportSourceError(MessageId::SourceFileEmpty);
    run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::InputFailed));
  }
  run.Source.Data = text;
  run.Source.Position = 0;
  run.Source.Loaded = true;
}

// The run's settings and its target, announced before any source is read.
void StartRun(CompilerRun& run) {
  TSwitches& sw = run.Switches;
  if (sw.SourceFiles.empty()) {
    WriteMessage(run, MessageId::EnterSourceFileFirst, true);
    run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::InputFailed));
  }
  PrepareCompileRun(run);
  ResetLinkLists(run);
  run.Reporter.NotifyRunStart();
  run.Pictures = TPictureFacts{};
  run.OutputFiles.FirstOutputFilePending = true;
  run.Reader.PrePassRunning = true;
  SetFileOpenReadOnly(run, true);
  ApplyTargetOverride(run);
  const TTargetWriter& target = Target(run);
  target.ApplyTargetSwitches(run);
  ApplyTargetSettings(run);
  AnnounceTarget(run, target);
  target.PrepareRun(run);
}

// The source text and the toggle characters it is read with.
void ReadSource(CompilerRun& run, const std::string* givenText) {
  WriteMessage(run, MessageId::ReadingSourceFile, false);
  if (givenText)
    LoadGivenText(run, *givenText);
  else
    LoadSourceFiles(run);
  run.Toggles.SetIdentity();
  if (!run.Switches.WordStarInput)
    ChooseInternalToggleChars(run);
  else
    run.Toggles.InternalToggleChars = run.Ini.ToggleChars;
  BuildToggleCharTable(run.Toggles);
}

// The heading pass; returns whether the text has footnotes, which the link pass must not
// change.
bool RunHeadingPass(CompilerRun& run) {
  WriteMessage(run, MessageId::IndexingHeadings, false);
  run.Navigation.ButtonTargets.fill(nullptr);
  SetProgress(run, 30, false);
  IndexHeadings(run);
  const bool footnotesUsed = run.Document.TextHasFootnotes;
  run.Compile.FootnoteMarkersSet = false;
  run.Reporter.EndProgressLine();
  return footnotesUsed;
}

void RunLinkPass(CompilerRun& run, bool footnotesUsed) {
  WriteMessage(run, MessageId::IndexingLinks, false);
  run.ReporterState.ProgressTotal = run.ReporterState.ProgressCounter;
  SetProgress(run, 30, false);
  run.IndexStore.IndexPageWanted = false;
  run.LinkPass.GraphicsDirGiven = false;
  ResetIndexChar(run);
  CollectIndexAndLinks(run);
  run.Pictures.BitmapDirectoryUsed = run.LinkPass.GraphicsDirGiven;
  run.Document.TextHasFootnotes = footnotesUsed;
  if (!run.Document.DocumentTitle.empty()) run.Document.PageTitle = run.Document.DocumentTitle;
  run.Reporter.EndProgressLine();
}

// The output pass, from the start of the output to what follows the last text.
void WriteOutputText(CompilerRun& run, const TTargetWriter& target) {
  SetProgress(run, 3, true);
  StartOutputWriter(run);
  target.WriteRunStart(run);
  PrepareOutputPass(run, target);
  RunOutputPass(run);
  FinishText(run, target);
  target.WriteRunEnd(run);
  run.Reporter.EndProgressLine();
}

// The files made from what the passes collected, and the end of the background writer.
void WriteRunFiles(CompilerRun& run, const TTargetWriter& target) {
  target.WriteProjectFiles(run);
  WriteHelpTables(run);
  if (run.Navigation.UserButtonWithoutTarget)
    WriteMessage(run, MessageId::UserButtonWithoutId, false);
  FinishOutputWriter(run);
}

void EndRun(CompilerRun& run, const TTargetWriter& target) {
  run.RunCompleted = true;
  // The numbered pages, the frame pages, the home page and the index page, for the targets
  // that write pages without counting them (HTML counts each page it finishes).
  const std::int64_t pageCount = static_cast<std::int64_t>(run.Numbering.FileCounter) +
                                 run.Compile.FrameFileCount + 1 +
                                 (run.IndexStore.IndexPageWanted ? 1 : 0);
  target.ReportCreatedFiles(run, pageCount);
  run.Reporter.Tick();
  ReportMissingGraphics(run);
  FreeSourceBuffer(run);
  target.AnnounceOutputReady(run);
}

void RunCompile(CompilerRun& run, const std::string* givenText) {
  // However the run ends, the background writer has ended before the caller looks at the
  // files, and a run that stops before its files are moved into place removes them.
  struct TWriterEnd {
    CompilerRun& Run;
    ~TWriterEnd() { AbandonOutputFiles(Run); }
  } writerEnd{run};
  StartRun(run);
  const TTargetWriter& target = Target(run);
  ReadSource(run, givenText);
  ResetPassState(run, target);
  InstallGraphicsRefresh(run);
  const bool footnotesUsed = RunHeadingPass(run);
  RunLinkPass(run, footnotesUsed);
  RefuseLogsOverRunFiles(run);
  WriteOutputText(run, target);
  WriteRunFiles(run, target);
  EndRun(run, target);
}

}  // namespace

void CompileHypertext(CompilerRun& run) { RunCompile(run, nullptr); }

void CompileHypertextText(CompilerRun& run, const std::string& sourceText) {
  RunCompile(run, &sourceText);
}

}  // namespace skeldon
