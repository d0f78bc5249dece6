/*
 * Writes the HTML navigation buttons of a page into run.Passes.OutputFile. WriteNavBar picks the
 * back and forward targets for its group from TNavigationState, then walks that group's button
 * table until key 0 and passes each remaining key to WriteNavButton between OpenButtonBar and
 * CloseButtonBar. WriteNavButton looks the key up, drops buttons that have no target or no page to
 * point to, and writes a form button or an anchor followed by a picture or the button text.
 * AppendButtonLink turns a key into a page name: fixed keys name fixed pages, and user keys take a
 * bound URL before a heading target.
 */
#include "compiler/writers/navigation_buttons.h"

#include <string>
#include <string_view>
#include <utility>

#include "compiler/document/pass_services.h"
#include "compiler/foundation/file_names.h"
#include "compiler/writers/html_target.h"
#include "compiler/writers/markup.h"
#include "compiler/writers/source_text_output.h"
#include "compiler/writers/target_writer.h"
#include "compiler/writers/writer_run.h"
#include "platform/files.h"

namespace skeldon {

namespace {

// Bit in TButtonEntry::Flags: the entry's picture was refreshed and checked in this run.
constexpr std::uint8_t kPictureDone = 1;

// The page of a heading; deriving it must not change the page name of the page being written.
void AppendPageOf(WriterRun& run, const THeadingNode* node, std::string& out) {
  if (!node) return;
  std::string& idName = run.FileNames.LastPageIdName;
  // The name is moved out and moved back after MakeTopicFileName, so anything that call stores in
  // LastPageIdName is discarded.
  std::string keep = std::move(idName);
  out += MakeTopicFileName(run, node->FileNumber);
  idName = std::move(keep);
}

const std::string* ButtonUrl(const WriterRun& run, std::uint8_t key) {
  const auto& urls = run.Document.ButtonUrls;
  // The key indexes the table directly; a key past its end gives nullptr.
  return key < urls.size() ? urls[key] : nullptr;
}

THeadingNode* ButtonTarget(const WriterRun& run, std::uint8_t key) {
  const auto& targets = run.Navigation.ButtonTargets;
  return key < targets.size() ? targets[key] : nullptr;
}

void AppendButtonLink(WriterRun& run, std::uint8_t key, std::string& out) {
  const std::string& pre = run.Switches.PageNamePrefix;
  switch (key) {
    case kBackButton:
      return AppendPageOf(run, run.Navigation.BackTarget, out);
    case kForwardButton:
      return AppendPageOf(run, run.Navigation.ForwardTarget, out);
    case kContentsButton:
      out += NormalizeFileName(run, pre + ContentsFileName(run));
      return;
    case kIndexButton:
      out += NormalizeFileName(run, pre + IndexFileName(run));
      return;
    case kHomeFrameButton:
      out += NormalizeFileName(run, pre + "INDXF" + run.FileNames.PageExtension);
      return;
    case kMaxButton: {
      // The page's own name without the directory part it was created with.
      const std::string_view name = run.Passes.CurrentOutputFileName;
      const std::size_t slash = name.rfind('/');
      // For "sub/page.htm" this appends "page.htm"; a name without a slash is used whole.
      out += slash == std::string_view::npos ? name : name.substr(slash + 1);
      return;
    }
    default:
      if (const std::string* url = ButtonUrl(run, key)) {
        out += *url;
        return;
      }
      // With neither a URL nor a heading target, AppendPageOf gets null and appends nothing.
      return AppendPageOf(run, ButtonTarget(run, key), out);
  }
}

std::string_view ButtonTargetFrame(const WriterRun& run, std::uint8_t key) {
  if (key == kContentsButton) return run.Ini.ContentsFrame;
  // The home-frame and max buttons replace the whole frameset.
  if (key == kHomeFrameButton || key == kMaxButton) return "_top";
  return run.Ini.DefaultFrame;
}

std::string FrameReference(std::string_view frame) {
  // Builds a JavaScript frame reference: "_top" gives "top", and "main" gives "top.main".
  return frame == "_top" ? std::string("top") : "top." + std::string(frame);
}

}  // namespace

void OpenButtonBar(WriterRun& run) {
  std::string& out = run.Passes.OutputFile;
  if (run.Ini.ButtonsJavaScript) out += "<form>\r\n";
  // '@' stands for no button font, here and in CloseButtonBar, which closes the same letter this
  // opened.
  if (run.Ini.ButtonFont != '@')
    WriteFontChange(run, out, static_cast<char>(run.Ini.ButtonFont), false);
}

void CloseButtonBar(WriterRun& run) {
  std::string& out = run.Passes.OutputFile;
  if (run.Ini.ButtonFont != '@')
    CloseHtmlFontLine(run, HtmlState(run).Fonts, out, static_cast<char>(run.Ini.ButtonFont));
  if (run.Ini.ButtonsJavaScript) out += "</form>\r\n";
}

void WriteNavButton(WriterRun& run, std::uint8_t key) {
  TButtonEntry* entry = nullptr;
  for (auto& group : run.IniValues.ButtonTable)
    for (TButtonEntry& e : group)
      if (e.Key == key) {
        entry = &e;
        break;
      }
  // Key 0 ends a table group and is never a button; a key with no table entry writes nothing.
  if (!entry || key == 0) return;
  const TIniSettings& ini = run.Ini;
  const bool htmlHelp = ini.Target.Is(kHtmlHelpRow);
  // A user key needs a heading target or a URL; without one only the flag is set and nothing is
  // written.
  if (key >= 8 && !ButtonTarget(run, key) && !ButtonUrl(run, key)) {
    run.Navigation.UserButtonWithoutTarget = true;
    return;
  }
  if (key == kContentsButton &&
      (run.Switches.ContentsDepth == 0 || htmlHelp || !ini.CreateContents))
    return;
  if (key == kIndexButton && (!run.IndexStore.IndexPageWanted || htmlHelp)) return;
  // A button whose heading lies in the file being written is left out.
  if (const THeadingNode* target = ButtonTarget(run, key))
    if (target->FileNumber == run.Numbering.FileCounter) return;

  const bool form = ini.ButtonsJavaScript;
  std::string& out = run.Passes.OutputFile;
  if (form) {
    std::string link;
    AppendButtonLink(run, key, link);
    const std::string frame = FrameReference(ButtonTargetFrame(run, key));
    out += "<input type=button name=\"";
    WriteCodePageText(run, out, entry->Name, true);
    out += "\" value=\"";
    WriteCodePageText(run, out, entry->Text, true);
    out += "\" onClick=\"";
    // This onClick loads the whole window when the frame is missing; frame "top.main" and link
    // "a.htm" give "if (top.main==null) top.location='a.htm'; else top.main.location='a.htm'".
    if (run.IniValues.HomeButtonInFrame && key != kHomeFrameButton && key != kMaxButton)
      out += "if (" + frame + "==null) top.location='" + link + "'; else ";
    out += frame + ".location='" + link + "'\">";
  } else {
    out += "<a href=\"";
    AppendButtonLink(run, key, out);
    out += "\" target=\"";
    out += ButtonTargetFrame(run, key);
    out += "\">";
  }
  if (ini.ButtonsOn) {
    // The picture name is the button name in ASCII upper case plus ".GIF", or "_.GIF" with
    // UnderscoreButtons: "back" becomes "BACK.GIF" or "BACK_.GIF".
    std::string picture = entry->Name;
    for (char& c : picture)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    picture += run.Switches.UnderscoreButtons ? "_.GIF" : ".GIF";
    if (!(entry->Flags & kPictureDone)) {
      RefreshGraphicsFile(run, picture);
      entry->Flags |= kPictureDone;
      // Without a search for pictures nothing else names one the pages would show broken (a new
      // project has none of them): once per run and picture.
      if (!run.Graphics.SearchGraphicFiles &&
          !platform::file_exists(Target(run).PictureCopyName(run, picture)))
        WriteMessage(run, {MessageId::GraphicsFileMissing, picture}, true);
    }
    std::string& page = run.Passes.OutputFile;
    page += "<IMG SRC=\"";
    page += NormalizeFileName(run, picture);
    page += "\" ALT=\"";
    WriteSourceText(run, entry->Text, page);
    // A form button opened no link, so none is closed after its picture.
    page += form ? " \" BORDER=0> " : " \" BORDER=0></a> ";
  } else if (form) {
    // A form button without a picture gets only a blank as separator, since its input element
    // already shows the text.
    out += " ";
  } else {
    WriteSourceText(run, entry->Text, out);
    run.Passes.OutputFile += "</a> ";
  }
}

void WriteNavBar(WriterRun& run, bool atPageStart, bool frameGroup, int group) {
  TNavigationState& nav = run.Navigation;
  // A SwitchLevel outside 1 to 6 counts as 1; HeadingCursor slot 0 is never read here.
  const int level = nav.SwitchLevel >= 1 && nav.SwitchLevel <= 6 ? nav.SwitchLevel : 1;
  THeadingNode* cursor = nav.HeadingCursor[level];
  if (group == 0) {
    nav.ForwardTarget = nav.NextHeadingNode;
    nav.BackTarget = nav.LastLeftHeading;
    // Kept so the last-line bar of the same page can go back to the same place.
    nav.PageBackTarget = nav.BackTarget;
    // At the page start, when forward would point into the current heading's own file, or in a
    // frame group, forward moves to that heading's next sibling instead.
    if (atPageStart &&
        ((nav.ForwardTarget && cursor && nav.ForwardTarget->FileNumber == cursor->FileNumber) ||
         frameGroup))
      nav.ForwardTarget = cursor ? cursor->NextSibling : nullptr;
  } else {
    nav.ForwardTarget = cursor;
    // The next heading has already moved LastLeftHeading to this page's own heading, so the
    // last-line bar goes back where the first-line bar of the page does.
    nav.BackTarget = nav.PageBackTarget;
  }
  OpenButtonBar(run);
  // Any nonzero group reads table 1.
  const int g = group == 0 ? 0 : 1;
  for (const TButtonEntry& e : run.IniValues.ButtonTable[g]) {
    if (e.Key == 0) break;
    // Back is skipped on the first file or with no target; forward on the last file, with no
    // target, or in the first-line bar while a frame is pending.
    if (e.Key == kBackButton && (run.Numbering.FileCounter == 0 || !nav.BackTarget)) continue;
    if (e.Key == kForwardButton && (run.Numbering.FileCounter == nav.LastFileNumber ||
                                    !nav.ForwardTarget || (run.Document.FramePending && g == 0)))
      continue;
    WriteNavButton(run, e.Key);
  }
  CloseButtonBar(run);
  run.Passes.OutputFile += "\r\n";
}

}  // namespace skeldon
