/*
 * Keeps heading nodes and context strings owned by the run so their addresses stay valid, lists
 * external references once each, and passes graphics refreshes and preformatted-block reports to
 * hooks in run.Passes, doing nothing when a hook is unset.
 */
#include "compiler/document/pass_services.h"

#include "compiler/document/document_run.h"
#include "compiler/foundation/file_names.h"

namespace skeldon {

THeadingNode* NewHeadingNode(DocumentRun& run) {
  // The unique_ptr keeps the node in place when NodeStore grows, so the returned pointer stays
  // valid.
  run.Passes.NodeStore.push_back(std::make_unique<THeadingNode>());
  return run.Passes.NodeStore.back().get();
}

const std::string* KeepOwnString(DocumentRun& run, std::string_view text) {
  run.Passes.OwnStrings.push_back(std::make_unique<std::string>(text));
  return run.Passes.OwnStrings.back().get();
}

void RecordExternalReference(DocumentRun& run, std::string_view name) {
  for (const std::string& known : run.Passes.ExternalReferences)
    if (known == name) return;
  run.Passes.ExternalReferences.emplace_back(name);
}

void RefreshGraphicsFile(DocumentRun& run, std::string_view name) {
  if (name.rfind("ftp://", 0) == 0 || name.rfind("http://", 0) == 0) {
    RecordExternalReference(run, name);
    return;
  }
  if (run.Passes.RefreshGraphicsFile) run.Passes.RefreshGraphicsFile(run, name);
}

void ReportPreformattedBlock(DocumentRun& run) {
  if (run.Passes.PreformattedBlockOpened) run.Passes.PreformattedBlockOpened(run);
}

bool IsFootnoteFrameset(const DocumentRun& run, std::int32_t file) {
  // The range check keeps the index inside FileHasFootnotes: file -1 or 1000 gives false.
  return file >= 0 && file < kFootnoteFileFlags && run.Passes.FileHasFootnotes[file] &&
         !run.Ini.FootnotesPopup && !run.Switches.NoFrames;
}

// The same test as the page naming, so the panel ID file names the page that is written.
bool IsSafePageWord(std::string_view word) { return IsUsablePageName(word); }

}  // namespace skeldon
