// The programs Tavrel starts beside it: the user's editor on a file, the hypertext compiler on
// the current document and the opener of a help page. A compiler run and a help opener are
// watched from the main thread until they end; a failure is said in a box.
#pragma once

#include <cstdint>
#include <string>

namespace tavrel {

// The settings file beside Skeldon that reads a document in the characters Tavrel reads it in,
// and writes the site's texts and the run's messages in Tavrel's program language.
std::string CompilerSettingsName(const std::string& document, std::uint8_t language);

}  // namespace tavrel
