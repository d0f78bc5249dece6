// HTML's character table (HTML with and without frames and HTML Help): entities for the
// letters of both source code pages, and escaped quotes and blanks in script strings and text
// popups.
#pragma once

#include <cstdint>

#include "compiler/foundation/char_conversion.h"

namespace skeldon {

extern const TCharTable kHtmlChars;

// The entity written for a code of the source code page, or nullptr (no entry).
const char* HtmlEntityOf(std::uint8_t code, bool sourceIsIso);

}  // namespace skeldon
