#include "compiler/writers/external_links.h"

#include <algorithm>
#include <unordered_set>

#include "compiler/document/index_store.h"
#include "compiler/document/pass_services.h"
#include "compiler/foundation/file_names.h"
#include "compiler/foundation/source_buffer.h"
#include "compiler/foundation/toggles.h"
#include "compiler/writers/markup.h"
#include "compiler/writers/source_text_output.h"
#include "compiler/writers/writer_run.h"

namespace skeldon {

namespace {

bool IsQuote(std::uint8_t c) { return c == '"' || c == '\''; }

bool ContainsHtmUpper(std::string_view u) {
  std::string upper(u);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return upper.find(".HTM") != std::string::npos;
}

// A typed URL may hold characters that would end the attribute or the tag.
std::string HrefText(std::string_view u) {
  std::string r;
  for (char c : u) {
    if (c == '"')
      r += "%22";
    else if (c == '<')
      r += "%3C";
    else if (c == '>')
      r += "%3E";
    else
      r.push_back(c);
  }
  return r;
}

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

}  // namespace

void StripFileScheme(std::string& url) {
  if (url.rfind("file:", 0) != 0) return;
  url.erase(0, 5);
  for (int i = 0; i < 3 && !url.empty() && url[0] == '/'; ++i) url.erase(0, 1);
}

void MakeFileUrl(std::string& url) {
  StripFileScheme(url);
  if (!IsNetworkUrl(url) && !IsSpecialUrl(url)) url = "file:///" + url;
}

void WriteExternalLink(WriterRun& run, std::string_view url) {
  const TTargetFlags& t = run.Ini.TargetFlags;
  std::string& out = run.Passes.OutputFile;
  std::string u(url);
  if (t.Html) {
    if (t.HtmlHelp)
      MakeFileUrl(u);
    else
      StripFileScheme(u);
    out += "<a href=\"" + HrefText(u) + "\"";
    out += ContainsHtmUpper(u) ? " target=\"extern\"" : " target=\"" + run.Ini.DefaultFrame + "\"";
    out += ">";
  } else if (t.Ipf) {
    MakeFileUrl(u);
    // A quote would end the attribute and spill the rest of the address into the text.
    std::string data;
    for (const char c : u) data += c == '\'' ? std::string("%27") : std::string(1, c);
    out += ":link reftype=launch object='NETSCAPE.EXE' data='" + data + "'.";
  } else if (t.RtfFamily) {
    const bool winHelp = t.WinHelp3 || t.WinHelp4;
    if (winHelp && run.Toggles.ToggleState[3]) out += "\\ul0 ";
    out += "{";
    if (winHelp) out += "\\cf1\\uldb ";
  }
}

std::string GetTopicId(const std::string* contextId, std::uint16_t number) {
  if (!contextId) {
    // Built in place: g++ 12 warns falsely (-Wrestrict) on "h" + std::to_string(...).
    std::string id(1, 'h');
    return id.append(std::to_string(number));
  }
  return *contextId;
}

std::string GetWindowSuffix(const WriterRun& run, bool groupFlag) {
  if (!run.IndexStore.FrameGroupsUsed) return std::string();
  return groupFlag ? ">navi" : ">main";
}

std::string FindButtonText(const WriterRun& run, std::uint8_t code) {
  std::string result;
  for (const auto& group : run.IniValues.ButtonTable) {
    for (const TButtonEntry& row : group) {
      if (row.Key == code) {
        result = row.Text;
        break;
      }
    }
  }
  return result;
}

void ExpandTemplate(WriterRun& run, std::string& f, const TTemplateText& templ,
                    const THeadingNode* node, std::uint8_t pageKind, bool titleLimit,
                    bool dropQuotes, std::string_view fileName, TExpansionRecord* record) {
  const std::string& text = templ.Text;
  std::size_t i = 1;
  while (i <= text.size()) {
    if (i == templ.DocTitlePos) {
      WriteTemplateText(run, f, run.Document.DocumentTitle, dropQuotes, record);
      i += 8;
    } else if (i == templ.FileNamePos) {
      WriteTemplateText(run, f, fileName, dropQuotes, record);
      i += 8;
    } else if (i == templ.HeadingPos) {
      if (node)
        CopyHeadingTitle(run, f, node->SourcePosition, titleLimit, false, dropQuotes, record);
      else if (pageKind == 3 || pageKind == 4)
        WriteTemplateText(run, f, FindButtonText(run, pageKind), dropQuotes, record);
      else if (pageKind == 5)
        WriteTemplateText(run, f, MapToggleChars(run.Toggles, run.Ini.NotesText), dropQuotes,
                          record);
      i += 7;
    } else {
      WriteTemplateChar(run, f, static_cast<std::uint8_t>(text[i - 1]), dropQuotes, record);
      ++i;
    }
  }
}

void CopyHeadingTitle(WriterRun& run, std::string& f, std::int32_t position, bool titleLimit,
                      bool raw, bool dropQuotes, TExpansionRecord* record) {
  if (run.TitleCopy.Copy) run.TitleCopy.Copy(run, f, position, titleLimit, raw, dropQuotes, record);
}

void WriteExternalLinkList(WriterRun& run) {
  std::string& out = run.Passes.OutputFile;
  // The address escaped as in the links themselves, so a typed quote or angle bracket cannot
  // end the attribute or open a tag; the visible text keeps everything else unchanged.
  auto line = [&](const std::string& target) {
    std::string text;
    for (char c : target) {
      if (c == '<')
        text += "&lt;";
      else if (c == '>')
        text += "&gt;";
      else
        text.push_back(c);
    }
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

}  // namespace skeldon
