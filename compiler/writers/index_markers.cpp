#include "compiler/writers/index_markers.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "compiler/document/index_store.h"
#include "compiler/document/pass_services.h"
#include "compiler/foundation/console_reporter.h"
#include "compiler/writers/source_text_output.h"
#include "compiler/writers/target_writer.h"
#include "compiler/writers/writer_run.h"

namespace skeldon {

namespace {

constexpr std::size_t kKeywordRestMax = 99;

void WritePart(WriterRun& run, std::string_view text, std::string& out) {
  WriteSourceText(run, RemoveIndexFilterChars(run, text), out);
}

void WriteIpfTags(WriterRun& run, TIndexEntry& e, bool several, bool inverted,
                  const std::string& first, const std::string& second, std::string& out) {
  const std::string n = std::to_string(e.EntryNumber);
  std::unordered_set<const TIndexEntry*>& ids = run.IpfState.EntriesWithId;
  if (several) {
    if (ids.contains(&e)) {
      out += ":i2 refid=i" + n + ".";
    } else if (HasLaterIndexEntry(run, e, first)) {
      out += ":i1 id=i" + n + ".";
      WritePart(run, first, out);
      out += "\r\n";
      ids.insert(&e);
      out += ":i2 refid=i" + n + ".";
    } else {
      out += ":i1.";
      WritePart(run, first, out);
      out += inverted ? ", " : " ";
    }
    WritePart(run, second, out);
    out += "\r\n";
    return;
  }
  if (ids.contains(&e)) {
    out += ":i1.";
  } else {
    out += ":i1 id=i" + n + ".";
    ids.insert(&e);
  }
  WritePart(run, first, out);
  out += "\r\n";
}

}  // namespace

// An index tag starts a line and its text runs to the line end. Written right after the marked
// word, that line end would stand between the word and the character after it, which a reader
// of IPF takes for a blank ("word ,"): such tags wait for the next line end of the output.
void WriteIpfIndexMarker(WriterRun& run, TIndexEntry& e, bool several, bool inverted,
                         const std::string& first, const std::string& second) {
  std::string& out = run.Passes.OutputFile;
  PlaceHeldIndexTags(run, false);
  if (run.IpfState.HeldIndexTags.empty() && (out.empty() || out.back() == '\n')) {
    WriteIpfTags(run, e, several, inverted, first, second, out);
    return;
  }
  if (run.IpfState.HeldIndexTags.empty()) run.IpfState.HeldIndexFrom = out.size();
  WriteIpfTags(run, e, several, inverted, first, second, run.IpfState.HeldIndexTags);
}

void PlaceHeldIndexTags(WriterRun& run, bool atEnd) {
  if (run.IpfState.HeldIndexTags.empty()) return;
  std::string& out = run.Passes.OutputFile;
  const std::size_t lineEnd = out.find('\n', std::min(run.IpfState.HeldIndexFrom, out.size()));
  if (lineEnd == std::string::npos) {
    if (!atEnd) {
      run.IpfState.HeldIndexFrom = out.size();
      return;
    }
    out += "\r\n";
    out += run.IpfState.HeldIndexTags;
  } else {
    out.insert(lineEnd + 1, run.IpfState.HeldIndexTags);
  }
  run.IpfState.HeldIndexTags.clear();
}

bool HasTopicKeywords(const WriterRun& run, std::uint16_t headingNumber) {
  for (const TIndexEntry* e = FirstEntryOfHeading(run, headingNumber);
       e && e->HeadingNumber == headingNumber; e = e->NextInserted)
    if (!e->Unlisted) return true;
  return false;
}

void WriteKeywordWord(WriterRun& run, std::uint8_t firstChar, std::string_view word) {
  if (word.empty()) return;
  std::string& out = run.Passes.OutputFile;
  WriteSourceChar(run, firstChar, out);
  std::string_view rest = word.substr(1);
  if (rest.size() > kKeywordRestMax) rest = rest.substr(0, kKeywordRestMax);
  WriteSourceText(run, RemoveIndexFilterChars(run, rest), out);
}

void WriteEntryKeyword(WriterRun& run, const TIndexEntry& e, bool invertedForm) {
  std::string& out = run.Passes.OutputFile;
  if (invertedForm) {
    if (!e.WordLinks) {
      WriteMessage(run, MessageId::IndexProgramFault, true);
      run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::IndexFault));
    }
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
    if (any) out += ", ";
    WriteEntryKeyword(run, *e, false);
    any = true;
  }
}

void WriteTopicKeywords(WriterRun& run, std::uint16_t headingNumber) {
  Target(run).WriteTopicKeywords(run, headingNumber);
}

}  // namespace skeldon
