// The font markup the HTML and IPF families write for a font letter, rendered from the parsed
// parts of its definition once per run and letter: font changes read the rendered text.
#pragma once

#include <array>
#include <string>

#include "compiler/foundation/ini_values.h"

namespace skeldon {

struct WriterRun;

// "<font ...>" for a parsed definition, else "".
std::string HtmlFontMarkup(const TFontDef& font);
// The " codepage=", " size=HxW" and " facename=" parts, with the defaults for what is missing.
std::string IpfFontFace(const TFontDef& font);
// The " fc=" and " bc=" parts, with the defaults for what is missing.
std::string IpfFontColor(const TFontDef& font);

struct TRenderedFont {
  bool Ready = false;
  std::string Html;
  std::string IpfFace;
  std::string IpfColor;
};
// What a family rendered of the run's font definitions, kept in the family's state; a family
// drops it when the definitions are parsed anew (TFamilyEvents::ForgetRenderedFonts).
struct TRenderedFonts {
  std::array<TRenderedFont, kFontLetterCount> Letters{};
};

// The letter's markup (outside "@".."z" that of "@"), rendered into `fonts` on first use.
const TRenderedFont& RenderedFontOfLetter(const WriterRun& run, TRenderedFonts& fonts, char letter);
// Whether a change to the letter opens an HTML font element: one without a "font" line opens
// none, and so none is to be closed.
bool OpensHtmlFontElement(const WriterRun& run, TRenderedFonts& fonts, char letter);
// Closes what a font change to the letter opened for a line of the page's own (the title in
// every file, a button bar): the font element, then the preformatted block it stands in, in
// the reverse order of their opening. Nothing is open after it: the next font change closes
// nothing.
void CloseHtmlFontLine(WriterRun& run, TRenderedFonts& fonts, std::string& out, char letter);

}  // namespace skeldon
