/*
 * Builds the run's index store. InsertIndexEntry adds each new entry at the end of its word's
 * bucket. It reuses the entry number of an earlier entry with the same word or else takes the next
 * number from a counter. It also records either the external block's target or the current heading
 * and file. WriteIndexMarker splits a marked expression into two parts, finds or enters the first
 * part as an index-only entry and has the target writer write the mark.
 */
#include "compiler/passes/index_entries.h"

#include <memory>
#include <string>

#include "compiler/foundation/console_reporter.h"
#include "compiler/foundation/file_names.h"
#include "compiler/foundation/toggles.h"
#include "compiler/passes/compiler_run.h"
#include "compiler/passes/link_pass.h"
#include "compiler/writers/index_markers.h"
#include "compiler/writers/target_writer.h"

namespace skeldon {

namespace {

// Each part of a marked index expression is cut to at most this many bytes.
constexpr std::size_t kPartMax = 199;

}  // namespace

void InsertIndexEntry(CompilerRun& run, std::string_view word, bool indexOnly, bool inverted,
                      bool unlisted) {
  TIndexStore& st = run.IndexStore;
  const TLinkPassState& lp = run.LinkPass;
  const auto& lower = run.FileNames.LowerCaseTable;
  if (word.size() > 255) word = word.substr(0, 255);

  st.CurrentBucket = IndexBucketOf(word);
  // The lookup runs before the new entry is added, so a match is always an earlier entry with the
  // same word; the new entry then shares its entry number.
  TIndexEntry* found = FindIndexEntry(run, word, nullptr, indexOnly);

  TIndexEntry* e = &st.Entries.Add();
  e->Bucket = st.CurrentBucket;
  // Entries are appended at the bucket's tail with an Order one step above the tail's: with
  // kBucketOrderStep as S, a bucket's first three entries get S, 2S and 3S.
  TIndexEntry* tail = st.IndexBucketTails[e->Bucket];
  if (!tail) {
    st.IndexBuckets[e->Bucket] = e;
    e->Order = kBucketOrderStep;
  } else {
    tail->NextInBucket = e;
    e->PrevInBucket = tail;
    e->Order = tail->Order + kBucketOrderStep;
  }
  st.IndexBucketTails[e->Bucket] = e;
  st.LastInserted = e;

  if (found) {
    e->EntryNumber = found->EntryNumber;
  } else {
    // New entry numbers stay within 1 .. 65535; reaching the top reports the overflow and ends the
    // run.
    if (st.EntryNumberCounter == 65535) {
      run.Reporter.ReportSourceError(MessageId::TooManyIndexEntries);
      run.Reporter.Terminate(ExitCode::RunFailed);
    }
    e->EntryNumber = ++st.EntryNumberCounter;
  }
  e->IsUrl = lp.UrlBlock ? 1 : 0;

  if (lp.ExternalBlock) {
    e->LinkTarget = lp.ExternalTarget;
    const bool program = e->LinkTarget && IsProgramFileName(run, *e->LinkTarget);
    // A topic of another help file is named by its panel number or by its context id.
    const bool helpTopic = !lp.UrlBlock && !program && Traits(run).LinksIntoHelpFiles;
    const bool numbered = helpTopic && Traits(run).NumbersExternalTopics;
    if (numbered) {
      // A numbered external topic without a panel number is reported and still gets heading number
      // 1.
      if (lp.ExternalPanelNumber == 0) {
        run.Reporter.ReportSourceError(MessageId::ExternalLinkWithoutId);
        e->HeadingNumber = 1;
      } else {
        e->HeadingNumber = lp.ExternalPanelNumber;
      }
    }
    e->OpensFrameGroup = 0;
    if (helpTopic && !numbered) {
      // The context id is copied into a string held by a unique_ptr, so the entry's pointer stays
      // valid when the vector grows or the pass's id changes.
      st.ContextIdCopies.push_back(std::make_unique<std::string>(lp.ExternalContextId));
      e->ContextId = st.ContextIdCopies.back().get();
      if (lp.ExternalContextId.empty())
        run.Reporter.ReportSourceError(MessageId::ExternalLinkWithoutId);
    }
    e->HeadingNode = nullptr;
  } else {
    st.IndexPageWanted = run.Ini.CreateIndex;
    e->LinkTarget = nullptr;
    e->HeadingNumber = run.Numbering.HeadingCounter;
    // HeadingFirstEntry grows to cover the heading number and keeps each heading's first entry;
    // NextInserted chains the internal entries in insertion order.
    if (st.HeadingFirstEntry.size() <= e->HeadingNumber)
      st.HeadingFirstEntry.resize(static_cast<std::size_t>(e->HeadingNumber) + 1, nullptr);
    if (!st.HeadingFirstEntry[e->HeadingNumber]) st.HeadingFirstEntry[e->HeadingNumber] = e;
    if (st.LastInternalEntry) st.LastInternalEntry->NextInserted = e;
    st.LastInternalEntry = e;
    e->OpensFrameGroup = lp.HeadingOpensFrameGroup ? 1 : 0;
    if (e->OpensFrameGroup) st.FrameGroupsUsed = true;
    e->FileNumber = static_cast<std::int16_t>(run.Numbering.FileCounter);
    // Before the first heading no node stands at the current level.
    const std::uint8_t level = run.Document.CurrentLevel >= 1 && run.Document.CurrentLevel <= 6
                                   ? run.Document.CurrentLevel
                                   : 1;
    // The node the link pass holds at the current level is the target, and its own string serves
    // as the context id.
    e->HeadingNode = lp.LevelCursors[level];
    e->ContextId = e->HeadingNode ? e->HeadingNode->OwnString : nullptr;
  }
  e->IndexOnly = indexOnly ? 1 : 0;
  e->Unlisted = (unlisted || !run.Document.LocalLinks) ? 1 : 0;
  e->Word.assign(word);
  if (run.Document.CaseFreeIndex) e->Word = LowerCaseText(lower, e->Word);
  if (e->Word.empty()) run.Reporter.ReportSourceError(MessageId::EmptyIndexWord);
  e->Inverted = inverted ? 1 : 0;
  // The first character is saved before it goes through the lower-case table: without
  // CaseFreeIndex, "Zebra" is stored as "zebra" with 'Z' kept.
  e->OriginalFirstChar = e->Word.empty() ? 0 : static_cast<std::uint8_t>(e->Word[0]);
  e->GroupFileNumber = run.Document.FrameGroupActive ? lp.FrameFileNumber : -99;
  if (!e->Word.empty())
    e->Word[0] = static_cast<char>(lower[static_cast<std::uint8_t>(e->Word[0])]);
  FileIndexEntry(run, *e);
}

void ResetIndexChar(CompilerRun& run) { run.LinkPass.IndexChar = run.Ini.IndexChar; }

void WriteIndexMarker(CompilerRun& run, bool inverted, bool insertIfMissing) {
  TLinkWriterState& lw = run.LinkWriter;
  const TLinkPassState& lp = run.LinkPass;
  const std::string expr = lw.MarkedExpression;
  // Without local links and outside an external block, only the collector is reset below.
  if (run.Document.LocalLinks || lp.ExternalBlock) {
    // With two or more words, an inverted marker puts the last word first: "index entry marker"
    // gives first "marker", second "index entry"; otherwise "index" and "entry marker".
    const bool several = lw.MarkedExpressionWords && expr.find(' ') != std::string::npos;
    std::string first, second;
    if (several && inverted) {
      const std::size_t b = expr.rfind(' ');
      first = expr.substr(b + 1);
      second = expr.substr(0, b);
    } else if (several) {
      const std::size_t b = expr.find(' ');
      first = expr.substr(0, b);
      second = expr.substr(b + 1);
    } else {
      first = expr;
    }
    if (first.size() > kPartMax) first.resize(kPartMax);
    if (second.size() > kPartMax) second.resize(kPartMax);
    if (run.Passes.InFootnote)
      run.Reporter.ReportSourceError({MessageId::IndexMarkerInFootnote, DocumentText(run, expr)});
    TIndexEntry* e = FindIndexEntry(run, first, nullptr, true);
    bool ok = true;
    if (!e) {
      // An unknown word is an error unless the marker is inverted or asks for insertion; then it
      // is entered index-only and looked up again.
      if (!inverted && !insertIfMissing) {
        run.Reporter.ReportSourceError({MessageId::IndexMarkerUnknown, DocumentText(run, expr)});
        ok = false;
      } else {
        InsertIndexEntry(run, first, true, inverted, false);
        e = FindIndexEntry(run, first, nullptr, true);
        if (!e) {
          run.Reporter.ReportSourceError(
              {MessageId::IndexMarkerNotInserted, DocumentText(run, expr)});
          ok = false;
        }
      }
    }
    // Inside an external block the entry is checked or entered, but no mark is written.
    if (ok && !lp.ExternalBlock)
      Target(run).WriteIndexMark(run, *e, several, inverted, first, second);
  }
  // The collector is reset on every path, including errors.
  lw.InIndexExpression = false;
  lw.MarkedExpression.clear();
}

void ResetLinkLists(CompilerRun& run) {
  run.IndexStore.PanelIdDefines.clear();
  run.LinkWriter.LastEmittedChar = 0x0D;
  run.HelpTables.LastMainItemName.clear();
  run.HelpTables.HelpTableList.clear();
  run.HelpTables.PanelIdFileOpen = false;
  run.HelpTables.PanelIdFile.clear();
  ClearLinkedInTopic(run);
  run.LinkWriter.CollectingUrl = false;
  run.Passes.ExternalReferences.clear();
}

}  // namespace skeldon
