/*
 * Writes a document's contents in two forms: a contents part inside the RTF output, and a separate
 * CNT contents file. WriteRtfContents writes the title in the first heading font, then walks the
 * heading tree recursively through WriteRtfContentsLevel. A TContentsWalk carries per-depth
 * counters, the current depth and a first-entry flag through that recursion. In the RTF text form
 * each heading is written as a number, a tab and the title. In the other form each heading becomes
 * a contents link in its own indented group. WriteCntFile builds the CNT text (":Base", an
 * optional ":Title", then book and entry lines from WriteCntLevel), escapes each text with
 * EscapeCntText, and stores the file under the source's name with a CNT extension.
 */
#include "compiler/writers/help_contents.h"

#include <algorithm>
#include <array>
#include <string>

#include "compiler/document/pass_services.h"
#include "compiler/foundation/file_names.h"
#include "compiler/writers/contents_html.h"
#include "compiler/writers/external_links.h"
#include "compiler/writers/markup.h"
#include "compiler/writers/rtf_target.h"
#include "compiler/writers/source_copies.h"
#include "compiler/writers/source_text_output.h"
#include "compiler/writers/target_writer.h"
#include "compiler/writers/writer_run.h"

namespace skeldon {

namespace {

constexpr int kRtfTextIndent = 216;

// Counters are indexed by depth 1 to 6, and index 0 is not used. Depth rises on entry to each
// level and falls on return. First stays true until the first heading line has been written.
struct TContentsWalk {
  std::array<std::uint16_t, 8> Counters{};
  int Depth = 0;
  bool First = true;
};

void WriteRtfContentsLevel(WriterRun& run, TContentsWalk& w, const THeadingNode* node) {
  const TTarget t = run.Ini.Target;
  std::string& out = run.Passes.OutputFile;
  ++w.Depth;
  for (; node; node = node->NextSibling) {
    // A heading below the allowed depth is skipped together with its whole subtree, because the
    // recursive call comes after this continue.
    if (w.Depth > run.Switches.ContentsDepth || w.Depth > 6) continue;
    ++w.Counters[w.Depth];
    // Example: after 1, 1.1 and 1.2, the next level-1 heading raises Counters[1] to 2 and zeroes
    // the deeper counters, so its first child is numbered 2.1.
    for (int i = w.Depth + 1; i <= 6; ++i) w.Counters[i] = 0;
    // A blank line goes before each level-1 heading except the first, and only when the contents
    // go deeper than one level.
    out += (w.Depth == 1 && !w.First && run.Switches.ContentsDepth > 1) ? "\\par\\par\r\n"
                                                                        : "\\par\r\n";
    if (t.Is(kRtfTextRow)) {
      for (int i = 1; i < w.Depth; ++i) out += std::to_string(w.Counters[i]) + ".";
      out += std::to_string(w.Counters[w.Depth]) + "\\tab ";
      WriteHeadingTitle(run, out, *node);
    } else {
      // Each "{\li" group is closed by the next entry's "}". The last group is closed by the "}"
      // that WriteRtfContents writes at the end.
      if (!w.First) out += "}";
      out += "{\\li" + std::to_string((w.Depth - 1) * run.Ini.ListIndention * kRtfIndentStep);
      Target(run).WriteContentsLink(run, *node, false, 0);
    }
    w.First = false;
    WriteRtfContentsLevel(run, w, node->FirstChild);
  }
  --w.Depth;
}

void WriteCntTopicRef(WriterRun& run, std::string& f, const THeadingNode& node) {
  f += "=" + GetTopicId(node.OwnString, node.HeadingNumber) +
       GetWindowSuffix(run, node.GroupFlag != 0) + "\r\n";
}

// An entry's text ends at its first "=" that no backslash escapes, which starts the topic: an
// "=" of the text itself is written "\=", or a book would read as an entry and a title would
// lose its end. Backslashes right before an "=" (the text's, or the topic's when one follows)
// are written twice, so that a text ending in "\" does not take the topic's "=" for its own;
// every other backslash stands as it is.
void EscapeCntText(std::string& f, std::size_t from, bool topicFollows) {
  // A text with no backslash and no "=" is left untouched.
  if (f.find_first_of("\\=", from) == std::string::npos) return;
  std::string text;
  std::size_t backslashes = 0;
  for (std::size_t i = from; i < f.size(); ++i) {
    if (f[i] == '\\') {
      ++backslashes;
      continue;
    }
    // Worked example: "a=b" becomes "a\=b". A text "a\=b" (one backslash before "=") becomes
    // "a\\\=b" (2·1+1 backslashes).
    text.append(f[i] == '=' ? 2 * backslashes + 1 : backslashes, '\\');
    text += f[i];
    backslashes = 0;
  }
  // A trailing backslash is doubled only when a topic follows: "x\" becomes "x\\", so the topic's
  // "=" is not taken as escaped.
  text.append(topicFollows ? 2 * backslashes : backslashes, '\\');
  f.replace(from, std::string::npos, text);
}

void WriteCntOwnTopicEntry(WriterRun& run, std::string& f, const THeadingNode& node, int level) {
  // The own-topic entry goes one level below its book. Its text is the contents general text,
  // followed by the book node's topic.
  f += "\r\n" + std::to_string(level + 1) + " ";
  const std::size_t text = f.size();
  WriteCodePageText(run, f, run.Ini.ContentsGeneralText, false);
  EscapeCntText(f, text, true);
  WriteCntTopicRef(run, f, node);
}

bool IsShortTopic(const WriterRun& run, const THeadingNode* node) {
  return run.Document.ShortTopics.count(node) != 0;
}

// Nodes with children become books. The last level-1 node without children also becomes a book,
// followed by an entry for its own topic. Every other node is an entry that refers to its own
// topic.
void WriteCntLevel(WriterRun& run, std::string& f, const THeadingNode* node, int level) {
  for (; node; node = node->NextSibling) {
    f += std::to_string(level) + " ";
    const std::size_t title = f.size();
    WriteHeadingTitle(run, f, *node, {.Raw = true});
    // A book's line ends after its title; an entry's title is followed by its topic.
    const bool book = node->FirstChild || (level == 1 && !node->NextSibling);
    EscapeCntText(f, title, !book);
    if (node->FirstChild) {
      // A short topic without a group flag gets a book line only. Any other book gets an entry for
      // its own topic beneath it.
      if (IsShortTopic(run, node) && !node->GroupFlag)
        f += "\r\n";
      else
        WriteCntOwnTopicEntry(run, f, *node, level);
    } else if (level == 1 && !node->NextSibling) {
      WriteCntOwnTopicEntry(run, f, *node, level);
    } else {
      WriteCntTopicRef(run, f, *node);
    }
    // Children follow their parent's lines at the next level. For a leaf this call returns at
    // once.
    WriteCntLevel(run, f, node->FirstChild, level + 1);
  }
}

}  // namespace

void WriteRtfContents(WriterRun& run) {
  const TTarget t = run.Ini.Target;
  std::string& out = run.Passes.OutputFile;
  // Only the non-text form gets the "$" footnote title.
  if (!t.Is(kRtfTextRow)) {
    out +=
        "${\\footnote " + GermanOrEnglishText(run.Language, MessageId::HelpContentsTitle) + "}\r\n";
  }
  // The title uses the first heading font letter, or '@' when no heading fonts are set. The
  // running font is restored right after the title.
  const char font = run.Ini.HeadingFonts.empty() ? '@' : run.Ini.HeadingFonts[0];
  WriteFontChange(run, out, font, false);
  WriteSourceText(run, run.Document.DocumentTitle, run.Passes.OutputFile);
  run.Passes.OutputFile += "\\par\r\n";
  WriteFontChange(run, run.Passes.OutputFile, run.Markup.RunningFontLetter, false);
  if (t.Is(kRtfTextRow)) {
    // Hanging-indent width: kRtfTextIndent times the smaller of the contents depth and the deepest
    // heading level. For example, depth 3 with a deepest level of 2 gives 2·kRtfTextIndent.
    const int w = kRtfTextIndent *
                  std::min<int>(run.Switches.ContentsDepth, run.Document.DeepestHeadingLevel);
    run.Passes.OutputFile += "\\fi-" + std::to_string(w) + "\\li" + std::to_string(w) + "\\tx" +
                             std::to_string(w) + "\r\n";
  }
  TContentsWalk walk;
  WriteRtfContentsLevel(run, walk, run.Passes.HeadingTreeRoot);
  run.Passes.OutputFile += "\\par\\par\r\n";
  // The text form resets the indents and tab. The other form closes the last link group, resets
  // the paragraph and starts a new page.
  if (t.Is(kRtfTextRow))
    run.Passes.OutputFile += "\\li0\\fi0\\tx0\\pard\r\n";
  else
    run.Passes.OutputFile += "}\\plain\\pard\\page\r\n";
}

void WriteCntFile(WriterRun& run) {
  WriteMessage(run, MessageId::WritingCntFile, false);
  const std::string& source = run.Switches.SourceFileName;
  // The help file stands beside the contents file: its own name, never the source's folder.
  std::string f = ":Base " + SetFileExtension(FileNamePart(source), "HLP") + "\r\n";
  if (!run.Document.DocumentTitle.empty()) {
    f += ":Title ";
    WriteCodePageText(run, f, run.Document.DocumentTitle, false);
    f += "\r\n";
  }
  WriteCntLevel(run, f, run.Passes.HeadingTreeRoot, 1);
  // Unlike :Base, the CNT file keeps the source's path and changes only the extension.
  StoreOutputFile(run, SetFileExtension(source, "CNT"), f);
}

}  // namespace skeldon
