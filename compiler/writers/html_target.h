// The HTML family (HTML with and without frames, HTML Help): its targets' rows, and its own state
// of a run, which its writer starts in its events, in the run's family slot, so that no pass
// names it.
#pragma once

#include <string>
#include <vector>

#include "compiler/foundation/targets.h"
#include "compiler/writers/external_links.h"
#include "compiler/writers/font_markup.h"
#include "compiler/writers/html_page.h"
#include "compiler/writers/summary_page.h"

namespace skeldon {

// The family's rows: HTML with and without frames, HTML Help.
extern const TTargetRow kHtmlRow;
extern const TTargetRow kHtmlHelpRow;

struct THeadingNode;
struct WriterRun;

struct THtmlFamilyState {
  // The run's pages: their totals, the notes page, the indentation of body text.
  THtmlPageState Page;
  // The font markup of each letter, rendered from its definition on first use.
  TRenderedFonts Fonts;
  // Taken when the run is prepared, before the sources are read; the summary page shows the
  // time the run took.
  TTimeOfDay RunStartTime;
  // The HTML Help project file, named when it is written; the summary page and the help
  // compiler read it.
  std::string HhpFileName;
  // The text now written stands inside a JavaScript string (status-bar texts, the contents
  // tree's script), or inside the text of a text popup; set through SetHtmlScriptString and
  // SetHtmlTextPopup (html_chars.h), which put the table of the place in use.
  bool InScriptString = false;
  bool InTextPopup = false;
  // The toggles whose elements the text stands in, innermost last: one switched off out of
  // order closes those opened inside it first and opens them again after its end tag.
  std::vector<int> OpenToggles;
  // The tag the current font's element was opened with: its own, or TT for a PRE font reached
  // by the alternate toggle. Its end tag is that one, whatever change closes it.
  std::string OpenFontTag;
  // What follows the page name in the opening of a link to another page with status-bar texts,
  // with what it was made under (WritePageLink), by the heading the link goes to: a table,
  // where a map of the entries cost a cache miss or more per link. Kept when every expansion in
  // it went out as it stands. Cleared before each output pass: the headings of another run may
  // sit at the same addresses.
  struct TLinkRest {
    bool Kept = false;
    std::string File;
    const THeadingNode* Node = nullptr;
    bool Anchor = false;
    bool BlankAsItStands = false;
    bool SoftTitles = false;
    std::string Text;
    TExpansionRecord Effects;
  };
  std::vector<TLinkRest> LinkRests;
};

// The family's state of the run; a run whose slot holds none reads an empty one.
THtmlFamilyState& HtmlState(WriterRun& run);
const THtmlFamilyState& HtmlState(const WriterRun& run);

}  // namespace skeldon
