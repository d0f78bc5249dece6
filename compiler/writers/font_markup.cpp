/*
 * Renders a parsed font definition into an HTML "<font ...>" opening tag and into the IPF face and
 * colour attribute strings. RenderedFontOfLetter fills all three strings for a letter's slot in a
 * TRenderedFonts at once, on first use, and returns them from there afterwards.
 * OpensHtmlFontElement and CloseHtmlFontLine only read that cached HTML text to decide whether a
 * "</font>" is due. CloseHtmlFontLine also ends an open preformatted block and records in the
 * run's markup state that no font element is open.
 */
#include "compiler/writers/font_markup.h"

#include <cmath>

#include "compiler/foundation/char_conversion.h"
#include "compiler/writers/writer_run.h"

namespace skeldon {

namespace {

// Nearest whole number, halves upwards.
long RoundHalfUp(double value) { return static_cast<long>(std::floor(value + 0.5)); }

// The HTML size: relative sizes keep their sign; points become the HTML scale unless the
// definition keeps its sizes as written. Sizes below 5 points have no square root; they get
// the smallest HTML size.
std::string HtmlSize(const TFontPart& size) {
  const long n = size.Number;
  if (size.Relative) return n >= 0 ? "+" + std::to_string(n) : std::to_string(n);
  long m = n;
  // Worked numbers: 14 points give sqrt(9) = 3; 7 points give sqrt(2) ≈ 1.41, which rounds to 1; 4
  // points give 1 directly. A relative 2 gives "+2" and a relative -1 gives "-1".
  if (!size.SizesAsWritten) m = n >= 5 ? RoundHalfUp(std::sqrt(static_cast<double>(n - 5))) : 1;
  return std::to_string(m);
}

}  // namespace

// An unparsed definition yields "", so OpensHtmlFontElement is false for it. Colour and face parts
// are appended in the order they appear, so a repeated part appears twice.
std::string HtmlFontMarkup(const TFontDef& font) {
  if (!font.Parsed) return std::string();
  std::string markup = "<font";
  for (const TFontPart& part : font.Parts) {
    switch (part.Kind) {
      case TFontPartKind::ColourWord:
        markup += " color=" + part.Word;
        break;
      case TFontPartKind::FaceList:
        markup += " face=" + part.Word;
        break;
      case TFontPartKind::Size:
        // The first size counts; a face word may already hold the text.
        if (!ContainsText(markup, "size=")) markup += " size=" + HtmlSize(part);
        break;
      default:
        break;
    }
  }
  return markup + ">";
}

std::string IpfFontFace(const TFontDef& font) {
  // An unparsed definition gets just the two defaults, in this order.
  if (!font.Parsed) return " facename=default size=0x0";
  std::string face;
  for (const TFontPart& part : font.Parts) {
    switch (part.Kind) {
      case TFontPartKind::CodePage:
        face += " codepage=" + part.Word;
        break;
      case TFontPartKind::FaceName:
        face += " facename=" + part.Word;
        break;
      case TFontPartKind::Size:
        // Relative sizes add nothing here, so the default " size=0x0" is added unless an absolute
        // size was present.
        if (!part.Relative) {
          const long h = part.ScaledHeight;
          // The width is 60% of the height, rounded half up, for Whole sizes: a height of 10 gives
          // 6 and a height of 13 gives 8 (7.8 + 0.5, floored). Any other size gets width 2.
          const long w = part.Whole ? RoundHalfUp(static_cast<double>(h) * 0.6) : 2;
          face += " size=" + std::to_string(h) + "x" + std::to_string(w);
        }
        break;
      default:
        break;
    }
  }
  // Defaults go after the parts found, so a definition with neither part ends up as " size=0x0
  // facename=default".
  if (!ContainsText(face, "size=")) face += " size=0x0";
  if (!ContainsText(face, "facename=")) face += " facename=default";
  return face;
}

// Unlike the other two renderers, this one does not check Parsed; it only looks for foreground and
// background name parts.
std::string IpfFontColor(const TFontDef& font) {
  std::string colour;
  for (const TFontPart& part : font.Parts) {
    if (part.Kind == TFontPartKind::ForegroundName) colour += " fc=" + part.Word;
    if (part.Kind == TFontPartKind::BackgroundName) colour += " bc=" + part.Word;
  }
  if (!ContainsText(colour, "fc=")) colour += " fc=default";
  if (!ContainsText(colour, "bc=")) colour += " bc=default";
  return colour;
}

const TRenderedFont& RenderedFontOfLetter(const WriterRun& run, TRenderedFonts& fonts,
                                          char letter) {
  const int found = FontLetterIndex(letter);
  // A letter that FontLetterIndex does not know (negative result) uses slot 0.
  const std::size_t i = static_cast<std::size_t>(found >= 0 ? found : 0);
  TRenderedFont& rendered = fonts.Letters[i];
  // All three strings are built together and Ready stays set, so later calls for the letter reuse
  // them until the family replaces `fonts`.
  if (!rendered.Ready) {
    const TFontDef& font = run.IniValues.FontDefs[i];
    rendered.Html = HtmlFontMarkup(font);
    rendered.IpfFace = IpfFontFace(font);
    rendered.IpfColor = IpfFontColor(font);
    rendered.Ready = true;
  }
  return rendered;
}

bool OpensHtmlFontElement(const WriterRun& run, TRenderedFonts& fonts, char letter) {
  return RenderedFontOfLetter(run, fonts, letter).Html.find("<font") != std::string::npos;
}

void CloseHtmlFontLine(WriterRun& run, TRenderedFonts& fonts, std::string& out, char letter) {
  TMarkupState& m = run.Markup;
  // The font element is closed before the preformatted block, the reverse of the order in which
  // they were opened.
  if (OpensHtmlFontElement(run, fonts, letter)) out += "</font>";
  if (m.PreBlockActive) out += "</pre>";
  // After this, no preformatted block is marked active and the plain font counts as the running
  // one.
  m.PreBlockActive = false;
  m.PlainFontActive = true;
}

}  // namespace skeldon
