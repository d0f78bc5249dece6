// Services shared by the link, contents and page writers: the opening of a link to an external
// target, WinHelp topic IDs and window suffixes, the index character at the start of a run,
// the expansion of the ini text templates, the copy of a heading's title and the list of used
// external links.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace skeldon {

struct WriterRun;
struct THeadingNode;
struct TTemplateText;

void WriteExternalLink(WriterRun& run, std::string_view url);
void MakeFileUrl(std::string& url);
void StripFileScheme(std::string& url);
std::string GetTopicId(const std::string* contextId, std::uint16_t number);
std::string GetWindowSuffix(const WriterRun& run, bool groupFlag);
void ResetIndexChar(WriterRun& run);
std::string FindButtonText(const WriterRun& run, std::uint8_t code);

// What an expansion did besides adding its text, for a caller that keeps the text to write it
// again: whether every piece went out as it stands (WrittenAsItStands, or a title copied by
// the plain road), whether anything was written, and what the title copies need to repeat
// their effect on the dot-line mark.
struct TExpansionRecord {
  bool AsItStands = true;
  bool Wrote = false;
  bool TitleCopied = false;
  bool EmptyLineRead = false;
};

void ExpandTemplate(WriterRun& run, std::string& f, const TTemplateText& templ,
                    const THeadingNode* node, std::uint8_t pageKind, bool titleLimit,
                    bool dropQuotes, std::string_view fileName, TExpansionRecord* record = nullptr);
void CopyHeadingTitle(WriterRun& run, std::string& f, std::int32_t position, bool titleLimit,
                      bool raw, bool dropQuotes, TExpansionRecord* record = nullptr);
// The effects of the expansions a record describes, for their text written again as it stands.
void RepeatExpansionEffects(WriterRun& run, const TExpansionRecord& record);
void WriteExternalLinkList(WriterRun& run);

}  // namespace skeldon
