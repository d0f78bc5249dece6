/*
 * Turns link addresses and ini text templates into output text. LinkFileUrlAsPath reduces a
 * "file:" address to a path, and MakeFileUrl builds a "file:" URL on top of it. WriteExternalLink
 * picks one of them by the target's traits before the target writes the link opening.
 * ExpandTemplate walks a template and puts the document title, file name or heading title at the
 * template's placeholder positions, sending every other character through the source character
 * output. It can note in a TExpansionRecord what it wrote, which RepeatExpansionEffects replays on
 * the character conversion state.
 */
#include "compiler/writers/external_links.h"

#include <algorithm>

#include "compiler/document/index_store.h"
#include "compiler/document/pass_services.h"
#include "compiler/foundation/file_names.h"
#include "compiler/foundation/source_buffer.h"
#include "compiler/foundation/toggles.h"
#include "compiler/writers/markup.h"
#include "compiler/writers/source_copies.h"
#include "compiler/writers/source_text_output.h"
#include "compiler/writers/target_writer.h"
#include "compiler/writers/writer_run.h"

namespace skeldon {

namespace {

bool IsQuote(std::uint8_t c) { return c == '"' || c == '\''; }

// A dropped quote counts as nothing written. Once any character is not written as it stands,
// AsItStands stays false for the rest of the expansion.
void WriteTemplateChar(WriterRun& run, std::string& f, std::uint8_t c, bool dropQuotes,
                       TExpansionRecord* record) {
  if (dropQuotes && IsQuote(c)) return;
  if (record) {
    record->AsItStands = record->AsItStands && WrittenAsItStands(run, c);
    record->Wrote = true;
  }
  WriteSourceChar(run, c, f);
}

void WriteTemplateText(WriterRun& run, std::string& f, std::string_view text, bool dropQuotes,
                       TExpansionRecord* record) {
  for (char c : text) WriteTemplateChar(run, f, static_cast<std::uint8_t>(c), dropQuotes, record);
}

// "c:/doc.htm", "C:\\doc": a path that starts with a drive.
bool StartsWithDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
}

}  // namespace

void LinkFileUrlAsPath(std::string& url) {
  if (!url.starts_with("file:")) return;
  const std::string_view rest = std::string_view(url).substr(5);
  const std::size_t slashes = std::min<std::size_t>(rest.find_first_not_of('/'), rest.size());
  const std::string_view path = rest.substr(std::min<std::size_t>(slashes, 3));
  // A drive path loses the scheme's slashes ("file:///c:/doc.htm" -> "c:/doc.htm"), a path
  // without slashes stays relative; any other path starts at the root of the file system, whose
  // slash the scheme's three share: without it the link would be relative to the page.
  if (slashes == 0 || StartsWithDrive(path) || path.starts_with('/')) {
    url = std::string(path);
    return;
  }
  if (slashes == 2) {
    // "file://host/path": the path is the host's; only the local host's is this machine's.
    const std::size_t hostEnd = std::min(path.find('/'), path.size());
    const std::string_view host = path.substr(0, hostEnd);
    if (!host.empty() && host != "localhost") return;
    url = std::string(hostEnd < path.size() ? path.substr(hostEnd) : std::string_view("/"));
    return;
  }
  url = "/" + std::string(path);
}

void MakeFileUrl(std::string& url) {
  LinkFileUrlAsPath(url);
  if (IsNetworkUrl(url) || IsSpecialUrl(url)) return;
  // A path from the root brings its own slash to the three.
  url.insert(0, url.starts_with('/') ? "file://" : "file:///");
}

void WriteExternalLink(WriterRun& run, std::string_view url) {
  const TTargetWriter& target = Target(run);
  // The normalizing works on a copy; the caller's text is left untouched.
  std::string u(url);
  if (Traits(run).AddressesFilesAsUrls)
    MakeFileUrl(u);
  else
    LinkFileUrlAsPath(u);
  target.WriteExternalLinkOpening(run, u);
}

// Without a context id the topic id is "h" plus the number, so 12 gives "h12"; otherwise the
// context id is returned as given.
std::string GetTopicId(const std::string* contextId, std::uint16_t number) {
  if (!contextId) {
    // Built in place: g++ 12 warns falsely (-Wrestrict) on "h" + std::to_string(...).
    std::string id(1, 'h');
    return id.append(std::to_string(number));
  }
  return *contextId;
}

std::string GetWindowSuffix(const WriterRun& run, bool groupFlag) {
  // Returns an empty suffix unless frame groups are used; a group window is addressed as ">navi"
  // and any other as ">main".
  if (!run.IndexStore.FrameGroupsUsed) return std::string();
  return groupFlag ? ">navi" : ">main";
}

std::string FindButtonText(const WriterRun& run, std::uint8_t code) {
  std::string result;
  for (const auto& group : run.IniValues.ButtonTable) {
    for (const TButtonEntry& row : group) {
      if (row.Key == code) {
        result = row.Text;
        // The break leaves only the inner loop, so the first match in a group wins there, but a
        // match in a later group replaces it. No match gives an empty text.
        break;
      }
    }
  }
  return result;
}

void ExpandTemplate(WriterRun& run, std::string& f, const TTemplateText& templ,
                    const THeadingNode* node, TPageKind pageKind, TTitleCopy how,
                    std::string_view fileName, TExpansionRecord* record) {
  const bool dropQuotes = how.DropQuotes;
  const std::string& text = templ.Text;
  // Placeholder positions are 1-based, as text[i-1] shows, so a position of 0 never matches. Title
  // and file-name placeholders skip 8 characters, the heading one skips 7. For example, HeadingPos
  // 5 copies characters 1 to 4, writes the title, then resumes at 12.
  std::size_t i = 1;
  while (i <= text.size()) {
    if (i == templ.DocTitlePos) {
      WriteTemplateText(run, f, run.Document.DocumentTitle, dropQuotes, record);
      i += 8;
    } else if (i == templ.FileNamePos) {
      WriteTemplateText(run, f, fileName, dropQuotes, record);
      i += 8;
    } else if (i == templ.HeadingPos) {
      // Without a heading, contents and index pages name their button's text and notes pages the
      // notes text. Any other page kind writes nothing there.
      if (node)
        WriteHeadingTitle(run, f, *node, how, record);
      else if (pageKind == TPageKind::Contents)
        WriteTemplateText(run, f, FindButtonText(run, kContentsButton), dropQuotes, record);
      else if (pageKind == TPageKind::Index)
        WriteTemplateText(run, f, FindButtonText(run, kIndexButton), dropQuotes, record);
      else if (pageKind == TPageKind::Notes)
        WriteTemplateText(run, f, MapToggleChars(run.Toggles, run.Ini.NotesText), dropQuotes,
                          record);
      i += 7;
    } else {
      WriteTemplateChar(run, f, static_cast<std::uint8_t>(text[i - 1]), dropQuotes, record);
      ++i;
    }
  }
}

void RepeatExpansionEffects(WriterRun& run, const TExpansionRecord& record) {
  const TSourceTextState& st = run.SourceText;
  // Clears AfterFontChange only when the expansion wrote something and raw markup is not both
  // switched on and entered.
  if (record.Wrote && !(st.RawMarkupOn && st.InRawMarkup))
    run.CharConversion.Context.AfterFontChange = false;
}

void WriteExternalLinkList(WriterRun& run) { Target(run).WriteExternalLinkList(run); }

}  // namespace skeldon
