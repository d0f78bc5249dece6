// Services shared by the link, contents and page writers: the opening of a link to an external
// target, WinHelp topic IDs and window suffixes, the expansion of the ini text templates, the
// copy of a heading's title and the list of used external links.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "compiler/writers/html_page.h"

namespace skeldon {

struct WriterRun;
struct THeadingNode;
struct TTemplateText;

void WriteExternalLink(WriterRun& run, std::string_view url);
// A local file's name or a "file:" address as a "file:" URL of three slashes before its path
// ("/srv/notes.txt", "file:/srv/notes.txt" -> "file:///srv/notes.txt"); other URLs stay.
void MakeFileUrl(std::string& url);
// A "file:" address as a page links it: the path without the scheme, from the root where the
// address names one ("file:///srv/notes.txt" -> "/srv/notes.txt"), a drive path without the
// slashes before it ("file:///c:/doc.htm" -> "c:/doc.htm"); another host's address stays whole.
void LinkFileUrlAsPath(std::string& url);
std::string GetTopicId(const std::string* contextId, std::uint16_t number);
std::string GetWindowSuffix(const WriterRun& run, bool groupFlag);
std::string FindButtonText(const WriterRun& run, std::uint8_t code);

// What an expansion did besides adding its text, for a caller that keeps the text to write it
// again: whether every piece went out as it stands (WrittenAsItStands, or a title of such
// characters only), and whether anything was written.
struct TExpansionRecord {
  bool AsItStands = true;
  bool Wrote = false;
};
// What an expansion kept for writing its text again did besides adding it.
void RepeatExpansionEffects(WriterRun& run, const TExpansionRecord& record);

// How a heading's title is copied; the default: whole, through the character output.
struct TTitleCopy {
  bool Limited = false;     // cut after the title limit (a page title, a status-bar text)
  bool Raw = false;         // only turned into the Windows code page (a contents file's entry)
  bool DropQuotes = false;  // without its quote characters (text inside an attribute)
};
// The template's text with its placeholders filled in for the page of kind pageKind (node: the
// heading whose title it names; fileName: the page's file): the title copied as `how` says
// (Raw not taken), the other texts without their quotes where it drops them.
void ExpandTemplate(WriterRun& run, std::string& f, const TTemplateText& templ,
                    const THeadingNode* node, TPageKind pageKind, TTitleCopy how,
                    std::string_view fileName, TExpansionRecord* record = nullptr);
void WriteExternalLinkList(WriterRun& run);

}  // namespace skeldon
