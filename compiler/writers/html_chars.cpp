#include "compiler/writers/html_chars.h"

#include <array>
#include <string>

#include "compiler/foundation/file_names.h"
#include "compiler/writers/html_target.h"
#include "compiler/writers/writer_run.h"
#include "platform/text.h"

namespace skeldon {

namespace {

// The HTML entities: the character's code in the ISO source (0 = no entry) and in the code
// page 850 source (0 = no entry).
struct TEntity {
  const char* Text;
  std::uint8_t Iso;
  std::uint8_t Oem;
};
constexpr TEntity kEntities[] = {
    {"&Ccedil;", 0xC7, 0x80}, {"&uuml;", 0xFC, 0x81},   {"&eacute;", 0xE9, 0x82},
    {"&acirc;", 0xE2, 0x83},  {"&auml;", 0xE4, 0x84},   {"&agrave;", 0xE0, 0x85},
    {"&aring;", 0xE5, 0x86},  {"&ccedil;", 0xE7, 0x87}, {"&ecirc;", 0xEA, 0x88},
    {"&euml;", 0xEB, 0x89},   {"&egrave;", 0xE8, 0x8A}, {"&iuml;", 0xEF, 0x8B},
    {"&icirc;", 0xEE, 0x8C},  {"&igrave;", 0xEC, 0x8D}, {"&Auml;", 0xC4, 0x8E},
    {"&Aring;", 0xC5, 0x8F},  {"&Eacute;", 0xC9, 0x90}, {"&aelig;", 0xE6, 0x91},
    {"&AElig;", 0xC6, 0x92},  {"&ocirc;", 0xF4, 0x93},  {"&ouml;", 0xF6, 0x94},
    {"&ograve;", 0xF2, 0x95}, {"&ucirc;", 0xFB, 0x96},  {"&ugrave;", 0xF9, 0x97},
    {"&yuml;", 0xFF, 0x98},   {"&Ouml;", 0xD6, 0x99},   {"&Uuml;", 0xDC, 0x9A},
    {"&oslash;", 0xF8, 0x9B}, {"&pound;", 0xA3, 0x9C},  {"&Oslash;", 0xD8, 0x9D},
    {"&aacute;", 0xE1, 0xA0}, {"&iacute;", 0xED, 0xA1}, {"&oacute;", 0xF3, 0xA2},
    {"&uacute;", 0xFA, 0xA3}, {"&ntilde;", 0xF1, 0xA4}, {"&Ntilde;", 0xD1, 0xA5},
    {"&iquest;", 0xBF, 0xA8}, {"&reg;", 0xAE, 0xA9},    {"&frac12;", 0xBD, 0xAB},
    {"&frac14;", 0xBC, 0xAC}, {"&iexcl;", 0xA1, 0xAD},  {"&Aacute;", 0xC1, 0xB5},
    {"&copy;", 0xA9, 0xB8},   {"&szlig;", 0xDF, 0xE1},  {"&otilde;", 0xF5, 0xE4},
    {"&Otilde;", 0xD5, 0xE5}, {"&micro;", 0xB5, 0xE6},  {"&Uacute;", 0xDA, 0xE9},
    {"&Ucirc;", 0xDB, 0xEA},  {"&plusmn;", 0xB1, 0xF1}, {"&#167;", 0x00, 0xF5},
    {"&deg;", 0xB0, 0xF8},    {"&middot;", 0xB7, 0xFA}, {"&sup1;", 0xB9, 0xFB},
    {"&sup3;", 0xB3, 0xFC},   {"&sup2;", 0xB2, 0xFD},   {"&frac34;", 0xBE, 0x00},
};

// The entities by code, built once: one lookup per character at output time.
struct THtmlEntities {
  std::array<const char*, 256> Iso{};
  std::array<const char*, 256> Oem{};
};
constexpr THtmlEntities kHtmlEntities = [] {
  THtmlEntities byCode;
  for (const TEntity& e : kEntities) {
    if (e.Iso != 0) byCode.Iso[e.Iso] = e.Text;
    if (e.Oem != 0) byCode.Oem[e.Oem] = e.Text;
  }
  return byCode;
}();

// Where the text stands: in the page, inside a JavaScript string (quotes and backslashes
// escaped for the script), or inside a text popup's text (a script string in a link address,
// whose blank would end the address).
enum class THtmlPlace { Page, ScriptString, TextPopup };

template <THtmlPlace kPlace>
int AppendHtml(std::string& out, std::uint8_t ch, bool sourceIsIso, const TTextContext&,
               const TCodePageTables&) {
  constexpr bool kInScript = kPlace != THtmlPlace::Page;
  // A lone backslash would escape the next character of the script.
  if (kInScript && ch == '\\') {
    out += "\\\\";
    return -1;
  }
  // Plain ASCII, by far the most of any text, goes straight through.
  if (ch < 0x80 && ch > ' ' && ch != '&' && ch != '<' && ch != '>' && ch != '"' && ch != 0x1A) {
    out.push_back(static_cast<char>(ch));
    return -1;
  }
  switch (ch) {
    case '&':
      out += "&amp;";
      return -1;
    case '<':
      out += "&lt;";
      return -1;
    case '>':
      out += "&gt;";
      return -1;
    case ' ':
      out += kPlace == THtmlPlace::TextPopup ? "&#32;" : " ";
      return -1;
    case '"':
      out += kInScript ? "\\\"" : "\"";
      return -1;
    default:
      break;
  }
  if (sourceIsIso) {
    if (ch < 0x80) {
      WriteOutputChar(out, ch);
    } else if (kHtmlEntities.Iso[ch] != nullptr) {
      out += kHtmlEntities.Iso[ch];
    } else {
      // The character's own code point: a reference names Unicode, where 128 to 159 are control
      // codes and not Windows-1252's punctuation ("&#8230;" for 0x85, not "&#133;"). The five
      // bytes that name no character in Windows-1252 show the replacement character.
      const char32_t u = platform::to_unicode(platform::CodePage::cp1252, ch);
      AppendCharacterReference(out, u < 0xA0 ? U'\uFFFD' : u);
    }
    return -1;
  }
  if (ch == 0x15) {
    out += "&#167;";
  } else if (ch < 0x80) {
    WriteOutputChar(out, ch);
  } else if (kHtmlEntities.Oem[ch] != nullptr) {
    out += kHtmlEntities.Oem[ch];
  } else if (const char box = BoxDrawingLine(ch); box != 0) {
    out += box;
  } else {
    // Every other character of code page 850 (letters without an entity name, guillemets,
    // shades, the no-break space) by its code point, so that none is lost.
    AppendCharacterReference(out, platform::to_unicode(platform::CodePage::cp850, ch));
  }
  return -1;
}

}  // namespace

constinit const TCharTable kHtmlChars = MakeCharTable("\"&<>", AppendHtml<THtmlPlace::Page>);
constinit const TCharTable kHtmlScriptStringChars =
    MakeCharTable("\"&<>\\", AppendHtml<THtmlPlace::ScriptString>);
constinit const TCharTable kHtmlTextPopupChars =
    MakeCharTable("\"&<> \\", AppendHtml<THtmlPlace::TextPopup>);

namespace {

// The table of the place where the HTML text now stands, in place of the run's. A run that
// writes no HTML characters (a writers' test on plain text) keeps its table.
void UseHtmlCharsOfPlace(WriterRun& run) {
  const TCharTable*& chars = run.CharConversion.Chars;
  if (chars != &kHtmlChars && chars != &kHtmlScriptStringChars && chars != &kHtmlTextPopupChars)
    return;
  const auto& st = HtmlState(run);
  chars = st.InTextPopup      ? &kHtmlTextPopupChars
          : st.InScriptString ? &kHtmlScriptStringChars
                              : &kHtmlChars;
}

}  // namespace

void SetHtmlScriptString(WriterRun& run, bool on) {
  HtmlState(run).InScriptString = on;
  UseHtmlCharsOfPlace(run);
}

void SetHtmlTextPopup(WriterRun& run, bool on) {
  HtmlState(run).InTextPopup = on;
  UseHtmlCharsOfPlace(run);
}

}  // namespace skeldon
