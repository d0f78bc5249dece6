// The help compiler's project as chmcmd, which stands in for the Windows help compiler, reads
// it: the settings of the project text, and its contents and index files in UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace platform::batch {

// The text without the blanks, tabs and line ends around it.
std::string Trimmed(std::string_view text);

// Whether a line of the settings text sets the key (upper case), as "KEY=value".
bool HasSetting(std::string_view text, std::string_view key);

// A contents or index file of the Windows help compiler (Windows code page, character
// references for the letters that code page lacks) in UTF-8 with its references read, as chmcmd
// reads it, and saying so. A file in UTF-8 already keeps its letters. References to what would
// end the value or a tag ('"', '<', '>') stay references.
std::string Utf8Sitemap(std::string_view text);

}  // namespace platform::batch
