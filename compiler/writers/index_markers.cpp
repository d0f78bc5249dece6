/*
 * Writes a topic's index keywords into the run's output file. The entries of a heading are walked
 * from FirstEntryOfHeading along NextInserted, stopping at the first entry of another heading, and
 * unlisted entries are skipped. WriteTopicKeywords leaves the format to the run's target.
 */
#include "compiler/writers/index_markers.h"

#include <string>

#include "compiler/document/index_store.h"
#include "compiler/document/pass_services.h"
#include "compiler/foundation/console_reporter.h"
#include "compiler/writers/source_text_output.h"
#include "compiler/writers/target_writer.h"
#include "compiler/writers/writer_run.h"

namespace skeldon {

namespace {

// Longest part of a keyword word written after its first character.
constexpr std::size_t kKeywordRestMax = 99;

}  // namespace

bool HasTopicKeywords(const WriterRun& run, std::uint16_t headingNumber) {
  for (const TIndexEntry* e = FirstEntryOfHeading(run, headingNumber);
       e && e->HeadingNumber == headingNumber; e = e->NextInserted)
    if (!e->Unlisted) return true;
  return false;
}

void WriteKeywordWord(WriterRun& run, std::uint8_t firstChar, std::string_view word) {
  if (word.empty()) return;
  std::string& out = run.Passes.OutputFile;
  // The first character comes from the caller's original letter, so the stored word's own first
  // byte is skipped; a 150-byte word goes out as 1 plus 99 bytes, before filter characters are
  // removed.
  WriteSourceChar(run, firstChar, out);
  std::string_view rest = word.substr(1);
  if (rest.size() > kKeywordRestMax) rest = rest.substr(0, kKeywordRestMax);
  WriteSourceText(run, RemoveIndexFilterChars(run, rest), out);
}

void WriteEntryKeyword(WriterRun& run, const TIndexEntry& e, bool invertedForm) {
  std::string& out = run.Passes.OutputFile;
  if (invertedForm) {
    // The inverted form needs at least one linked word; an entry without one is reported as a
    // program fault and the run is terminated.
    if (!e.WordLinks) {
      WriteMessage(run, MessageId::IndexProgramFault, true);
      run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::IndexFault));
    }
    // For Word "apple" with links "pie" and "crust", this writes "crust, apple pie".
    const TIndexWordLink* last = e.WordLinks;
    while (last->Next) last = last->Next;
    WriteKeywordWord(run, last->OriginalFirstChar, last->Word);
    out += ", ";
    WriteKeywordWord(run, e.OriginalFirstChar, e.Word);
    for (const TIndexWordLink* l = e.WordLinks; l != last; l = l->Next) {
      out += " ";
      WriteKeywordWord(run, l->OriginalFirstChar, l->Word);
    }
  } else {
    WriteKeywordWord(run, e.OriginalFirstChar, e.Word);
    for (const TIndexWordLink* l = e.WordLinks; l; l = l->Next) {
      out += " ";
      WriteKeywordWord(run, l->OriginalFirstChar, l->Word);
    }
  }
}

void WriteKeywordList(WriterRun& run, std::uint16_t headingNumber) {
  std::string& out = run.Passes.OutputFile;
  bool any = false;
  for (const TIndexEntry* e = FirstEntryOfHeading(run, headingNumber);
       e && e->HeadingNumber == headingNumber; e = e->NextInserted) {
    if (e->Unlisted) continue;
    // The separator goes only between listed entries, never before the first.
    if (any) out += ", ";
    WriteEntryKeyword(run, *e, false);
    any = true;
  }
}

void WriteTopicKeywords(WriterRun& run, std::uint16_t headingNumber) {
  Target(run).WriteTopicKeywords(run, headingNumber);
}

}  // namespace skeldon
