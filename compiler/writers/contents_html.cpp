/*
 * Writes the HTML pieces that every contents form shares. WriteHtmlContents reserves room in the
 * run's output text and starts WriteContentsList at the heading tree's root. That function calls
 * itself on each heading's first child, so the nested lists follow the tree, and it writes either
 * HTML Help sitemap objects or the target's own links. GetGroupLevel and WriteIpfWindowPosition
 * place a heading inside an active frame group. WriteNoFramesBlock and WriteBodyAttributes append
 * to a caller's string, filling ini templates through ExpandTemplate.
 */
#include "compiler/writers/contents_html.h"

#include <utility>

#include "compiler/document/index_store.h"
#include "compiler/document/pass_services.h"
#include "compiler/foundation/decimal_text.h"
#include "compiler/foundation/file_names.h"
#include "compiler/writers/external_links.h"
#include "compiler/writers/html_target.h"
#include "compiler/writers/index_markers.h"
#include "compiler/writers/inline_graphics.h"
#include "compiler/writers/source_copies.h"
#include "compiler/writers/source_text_output.h"
#include "compiler/writers/target_writer.h"
#include "compiler/writers/writer_run.h"

namespace skeldon {

namespace {

// Tests case-insensitively for exactly two letters, "no": "No" and "nO" match, "None" does not, so
// a tags setting of "no" writes nothing.
bool IsNo(const std::string& text) {
  return text.size() == 2 && (text[0] == 'n' || text[0] == 'N') &&
         (text[1] == 'o' || text[1] == 'O');
}

// depth is shared across the recursion and gives the indent, three spaces per level. A null list
// writes no UL tags, but depth still rises and falls.
void WriteContentsList(WriterRun& run, const THeadingNode* list, int& depth) {
  std::string& out = run.Passes.OutputFile;
  auto indent = [&] { out.append(static_cast<std::size_t>(depth) * 3, ' '); };
  if (list) {
    indent();
    out += "<ul>\r\n";
  }
  ++depth;
  for (const THeadingNode* h = list; h; h = h->NextSibling) {
    // A heading past the depth limit is dropped along with its whole subtree, since the recursion
    // below is skipped too. With ContentsDepth 2, top-level headings are at depth 1, their
    // children at 2, and grandchildren at 3 are left out.
    if (depth > run.Switches.ContentsDepth) continue;
    indent();
    out += "<li>";
    // HTML Help contents entry: the title goes into an attribute value, so it is copied raw and
    // without quotes, and Local names the heading's topic file.
    if (run.Ini.Target.Is(kHtmlHelpRow)) {
      out += " <OBJECT type=\"text/sitemap\">\r\n";
      indent();
      out += "        <param name=\"Name\" value=\"";
      WriteHeadingTitle(run, out, *h, {.Raw = true, .DropQuotes = true});
      out += "\">\r\n";
      indent();
      out += "        <param name=\"Local\" value=\"";
      out += MakeTopicFileName(run, h->FileNumber);
      out += "\">\r\n";
      indent();
      out += "     </OBJECT>\r\n";
    } else {
      Target(run).WriteContentsLink(run, *h, true, 0);
    }
    // depth is already raised here, so a child's UL sits one step to the right of its parent's
    // items.
    WriteContentsList(run, h->FirstChild, depth);
  }
  // Restores depth so the caller's next siblings stay at its own level.
  --depth;
  if (list) {
    indent();
    out += "</ul>\r\n";
  }
}

}  // namespace

// Gives a heading's level counted from the active frame group, with the group's own level as 1.
// With FrameGroupLevel 2, level 3 gives 3-(2-1)=2, and a level above the group is clamped to 0.
std::uint8_t GetGroupLevel(const WriterRun& run, std::uint8_t level) {
  if (!run.Document.FrameGroupActive) return 1;
  const int v = static_cast<int>(level) - (static_cast<int>(run.Document.FrameGroupLevel) - 1);
  return static_cast<std::uint8_t>(v < 0 ? 0 : v);
}

std::string WriteIpfWindowPosition(const WriterRun& run, bool headingForm, std::uint8_t windowLevel,
                                   const THeadingNode& node) {
  std::string result;
  if (!run.Document.FrameGroupActive) return result;
  // With three group windows, a level-2 heading that has no children takes window 4's layout.
  if (run.Passes.GroupWindowCount == 3 && windowLevel == 2 && !node.FirstChild) windowLevel = 4;
  // Only the four windows of a layout exist.
  if (windowLevel < 1 || windowLevel > 4) return result;
  const TGroupWindow& w = run.Passes.GroupWindowTable[windowLevel];
  const char* const* names = nullptr;
  static const char* const kHeading[] = {"x", "y", "width", "height"};
  static const char* const kLink[] = {"vpx", "vpy", "vpcx", "vpcy"};
  names = headingForm ? kHeading : kLink;
  // With Left true, Top false and 50/30 percent, this gives " x=left y=bottom width=50%
  // height=30%", or the vp names in link form.
  result += std::string(" ") + names[0] + "=" + (w.Left ? "left" : "right");
  result += std::string(" ") + names[1] + "=" + (w.Top ? "top" : "bottom");
  result += std::string(" ") + names[2] + "=" + std::to_string(w.WidthPercent) + "%";
  result += std::string(" ") + names[3] + "=" + std::to_string(w.HeightPercent) + "%";
  return result;
}

void WriteNoFramesBlock(WriterRun& run, std::string& f, std::string_view fileName,
                        const THeadingNode* node, TPageKind pageKind) {
  f += "<NOFRAMES>\r\n";
  f += "<p>\r\n";
  ExpandTemplate(run, f, run.Ini.MetaContent, node, pageKind, {.Limited = true, .DropQuotes = true},
                 "");
  f += "<p>\r\n";
  if (node && FirstEntryOfHeading(run, node->HeadingNumber)) {
    f += "(Keywords: ";
    // The keyword writer writes to the run's output text; the block may go elsewhere.
    std::string& out = run.Passes.OutputFile;
    // WriteTopicKeywords writes into the run's output. When f is a different string, that output
    // is swapped out so the keywords land in an empty string, get appended to f, and the output is
    // swapped back unchanged.
    if (&f == &out) {
      WriteTopicKeywords(run, node->HeadingNumber);
    } else {
      std::string saved;
      std::swap(saved, out);
      WriteTopicKeywords(run, node->HeadingNumber);
      f += out;
      std::swap(saved, out);
    }
    f += ")<p>\r\n";
  }
  f += "<i>Show without frames: <a href=\"";
  f += fileName;
  f += "\"></a></i>\r\n";
  for (int i = 0; i < 5; ++i) f += "<p>\r\n";
  f += "</NOFRAMES>\r\n";
}

void WriteBodyAttributes(WriterRun& run, std::string& f, bool quoteEscaping,
                         const THeadingNode* node, TPageKind pageKind) {
  const TIniSettings& ini = run.Ini;
  // A contents page takes ContentsTags when they are set; every other page takes BodyTags.
  const std::string& tags = !ini.ContentsTags.empty() && pageKind == TPageKind::Contents
                                ? ini.ContentsTags
                                : ini.BodyTags;
  if (!tags.empty() && !IsNo(tags)) {
    f += " ";
    WriteTargetText(run, tags, f);
  }
  if (!ini.Target.Is(kHtmlHelpRow) && !ini.StatusbarDefault.Text.empty()) {
    // quoteEscaping writes the onLoad quotes as \" for attribute text that itself sits inside a
    // double-quoted string.
    f += quoteEscaping ? " onLoad=\\\"window.defaultStatus='" : " onLoad=\"window.defaultStatus='";
    ExpandTemplate(run, f, ini.StatusbarDefault, node, pageKind,
                   {.Limited = true, .DropQuotes = true}, run.Passes.CurrentOutputFileName);
    f += quoteEscaping ? "';return true;\\\"" : "';return true;\"";
  }
}

void WriteHtmlContents(WriterRun& run) {
  // Room for the whole list at once, from a heading line's usual length: growing it by doubling
  // would copy it again and again into fresh memory.
  std::string& out = run.Passes.OutputFile;
  // An HTML Help entry spans four lines of sitemap object, so it gets a larger guess. For example,
  // 100 headings in HTML reserve 12,800 more bytes.
  const std::size_t lineGuess = run.Ini.Target.Is(kHtmlHelpRow) ? 256 : 128;
  out.reserve(out.size() + run.Passes.NodeStore.size() * lineGuess);
  // Starting at 0 leaves the top UL unindented and puts its items at depth 1.
  int depth = 0;
  WriteContentsList(run, run.Passes.HeadingTreeRoot, depth);
}

}  // namespace skeldon
