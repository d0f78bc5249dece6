#include "compiler/foundation/char_conversion.h"

#include "compiler/foundation/file_names.h"
#include "compiler/foundation/foundation_run.h"
#include "platform/text.h"

namespace skeldon {

namespace {

// Code page 850 codes from 0x80 up with their Windows-1252 code. Codes without an equivalent
// (box drawing, shades, dotless i, double low line, black square) are missing and keep their
// value; so do 0x9F (florin), 0xBD (cent) and 0xFF (no-break space), which are not translated.
// 0xBF (a box corner) is shown as the not sign.
constexpr std::uint8_t kOemToAnsiPairs[][2] = {
    {0x80, 0xC7},
    {0x81, 0xFC},
    {0x82, 0xE9},
    {0x83, 0xE2},
    {0x84, 0xE4},
    {0x85, 0xE0},
    {0x86, 0xE5},
    {0x87, 0xE7},
    {0x88, 0xEA},
    {0x89, 0xEB},
    {0x8A, 0xE8},
    {0x8B, 0xEF},
    {0x8C, 0xEE},
    {0x8D, 0xEC},
    {0x8E, 0xC4},
    {0x8F, 0xC5},
    {0x90, 0xC9},
    {0x91, 0xE6},
    {0x92, 0xC6},
    {0x93, 0xF4},
    {0x94, 0xF6},
    {0x95, 0xF2},
    {0x96, 0xFB},
    {0x97, 0xF9},
    {0x98, 0xFF},
    {0x99, 0xD6},
    {0x9A, 0xDC},
    {0x9B, 0xF8},
    {0x9C, 0xA3},
    {0x9D, 0xD8},
    {0x9E, 0xD7},
    {0xA0, 0xE1},
    {0xA1, 0xED},
    {0xA2, 0xF3},
    {0xA3, 0xFA},
    {0xA4, 0xF1},
    {0xA5, 0xD1},
    {0xA6, 0xAA},
    {0xA7, 0xBA},
    {0xA8, 0xBF},
    {0xA9, 0xAE},
    {0xAA, 0xAC},
    {0xAB, 0xBD},
    {0xAC, 0xBC},
    {0xAD, 0xA1},
    {0xAE, 0xAB},
    {0xAF, 0xBB},
    {0xB5, 0xC1},
    {0xB6, 0xC2},
    {0xB7, 0xC0},
    {0xB8, 0xA9},
    {0xBE, 0xA5},
    {0xBF, 0xAC},
    {0xC6, 0xE3},
    {0xC7, 0xC3},
    {0xCF, 0xA4},
    {0xD0, 0xF0},
    {0xD1, 0xD0},
    {0xD2, 0xCA},
    {0xD3, 0xCB},
    {0xD4, 0xC8},
    {0xD6, 0xCD},
    {0xD7, 0xCE},
    {0xD8, 0xCF},
    {0xDD, 0xA6},
    {0xDE, 0xCC},
    {0xE0, 0xD3},
    {0xE1, 0xDF},
    {0xE2, 0xD4},
    {0xE3, 0xD2},
    {0xE4, 0xF5},
    {0xE5, 0xD5},
    {0xE6, 0xB5},
    {0xE7, 0xFE},
    {0xE8, 0xDE},
    {0xE9, 0xDA},
    {0xEA, 0xDB},
    {0xEB, 0xD9},
    {0xEC, 0xFD},
    {0xED, 0xDD},
    {0xEE, 0xAF},
    {0xEF, 0xB4},
    {0xF0, 0xAD},
    {0xF1, 0xB1},
    {0xF3, 0xBE},
    {0xF4, 0xB6},
    {0xF5, 0xA7},
    {0xF6, 0xF7},
    {0xF7, 0xB8},
    {0xF8, 0xB0},
    {0xF9, 0xA8},
    {0xFA, 0xB7},
    {0xFB, 0xB9},
    {0xFC, 0xB3},
    {0xFD, 0xB2},
    // The section sign of the DOS control range.
    {0x15, 0xA7},
};

// The box-drawing characters of code page 850 and their plain ASCII form.
constexpr std::uint8_t kBoxDrawing[][2] = {
    {0xB4, '+'}, {0xB9, '+'}, {0xBB, '+'}, {0xBC, '+'}, {0xBF, '+'}, {0xC0, '+'},
    {0xC1, '+'}, {0xC2, '+'}, {0xC3, '+'}, {0xC5, '+'}, {0xC8, '+'}, {0xC9, '+'},
    {0xCA, '+'}, {0xCB, '+'}, {0xCC, '+'}, {0xCE, '+'}, {0xD9, '+'}, {0xDA, '+'},
    {0xC4, '-'}, {0xCD, '-'}, {0xB3, '|'}, {0xBA, '|'},
};

// The same as a dense table: one lookup per character at output time.
constexpr std::array<char, 256> kBoxLines = [] {
  std::array<char, 256> lines{};
  for (const auto& box : kBoxDrawing) lines[box[0]] = static_cast<char>(box[1]);
  return lines;
}();

int AppendPlain(std::string& out, std::uint8_t ch, bool, const TTextContext&,
                const TCodePageTables&) {
  WriteOutputChar(out, ch);
  return -1;
}

}  // namespace

char BoxDrawingLine(std::uint8_t code) { return kBoxLines[code]; }

void AppendCharacterReference(std::string& out, char32_t codePoint) {
  out += "&#";
  out += std::to_string(static_cast<std::uint32_t>(codePoint));
  out += ';';
}

void BuildCodePageTables(TCodePageTables& tables) {
  for (int c = 0; c < 256; ++c) tables.OemToAnsi[c] = static_cast<std::uint8_t>(c);
  for (const auto& pair : kOemToAnsiPairs) tables.OemToAnsi[pair[0]] = pair[1];
  tables.AnsiToOem.fill(0);
  // The first code that really maps to a character wins; an identity entry gives way to a
  // later real mapping (0xB0 is first itself, then the degree sign 0xF8).
  for (int j = 0; j < 256; ++j) {
    const std::uint8_t a = tables.OemToAnsi[j];
    if (tables.AnsiToOem[a] == 0 || tables.AnsiToOem[a] == a) {
      tables.AnsiToOem[a] = static_cast<std::uint8_t>(j);
    }
  }
}

void AppendWindowsChar(std::string& out, std::uint8_t ch, bool sourceIsIso,
                       const TCodePageTables& tables, bool references) {
  if (ch == 0) return;
  // In an HTML attribute these three would start a reference or a tag.
  if (references && (ch == '&' || ch == '<' || ch == '>')) {
    out += ch == '&' ? "&amp;" : ch == '<' ? "&lt;" : "&gt;";
    return;
  }
  if (sourceIsIso) {
    out.push_back(static_cast<char>(ch));
    return;
  }
  const std::uint8_t ansi = tables.OemToAnsi[ch];
  if (!references || ch < 0x80 || ansi != ch) {
    out.push_back(static_cast<char>(ansi));
  } else if (const char box = kBoxLines[ch]; box != 0) {
    out += box;  // as the pages draw the line
  } else {
    AppendCharacterReference(out, platform::to_unicode(platform::CodePage::cp850, ch));
  }
}

constinit const TCharTable kPlainTextChars = MakeCharTable("", AppendPlain);

namespace {

// Out of line: the message texts would otherwise weigh on every character written.
[[gnu::noinline]] void ReportRefusedChar(FoundationRun& run, int refused) {
  run.Reporter.ReportSourceError({MessageId::CharNotAllowedWithWinHelp, std::to_string(refused)});
}

}  // namespace

void WriteTargetChar(FoundationRun& run, std::string& out, std::uint8_t ch) {
  // The byte a doubled toggle character leaves behind (its first stands for both): no output.
  if (ch == 0) return;
  TCharConversionState& state = run.CharConversion;
  const int refused =
      AppendTargetChar(out, ch, *state.Chars, run.Ini.SourceIsIso, state.Context, state.Tables);
  if (refused >= 0) ReportRefusedChar(run, refused);
  state.Context.AfterFontChange = false;
}

std::string LowerCaseCp850(std::string_view text) {
  return platform::to_lower(platform::CodePage::cp850, text);
}

std::string LowerCaseFileName(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool ContainsText(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace skeldon
