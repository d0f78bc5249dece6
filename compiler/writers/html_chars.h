// HTML's character tables (HTML with and without frames and HTML Help): entities for the
// letters of both source code pages, and the tables of script strings and text popups, whose
// quotes, backslashes (and a popup's blanks) are escaped for the script.
#pragma once

#include <cstdint>

#include "compiler/foundation/char_conversion.h"

namespace skeldon {

struct WriterRun;

// The page's table, and those inside a JavaScript string and inside a text popup's text, which
// escape the quote and the backslash for the script (and the popup's the blank).
extern const TCharTable kHtmlChars;
extern const TCharTable kHtmlScriptStringChars;
extern const TCharTable kHtmlTextPopupChars;

// The HTML family's text enters or leaves a JavaScript string or a text popup's text (noted in
// its state, html_target.h): the run's table becomes that of the place (a popup's where both).
void SetHtmlScriptString(WriterRun& run, bool on);
void SetHtmlTextPopup(WriterRun& run, bool on);

}  // namespace skeldon
