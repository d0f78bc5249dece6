// Character conversion: the one routine through which every character of running text reaches
// a target file, escaped as the target's character table says, and the two tables between code
// page 850 and Windows-1252. Plain text's table is here; each other target family keeps its
// own table in its own file and names it in its traits row.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace skeldon {

struct FoundationRun;

using TCodePageTable = std::array<std::uint8_t, 256>;

struct TCodePageTables {
  TCodePageTable OemToAnsi{};  // code page 850 -> Windows-1252
  TCodePageTable AnsiToOem{};  // Windows-1252 -> code page 850, 0 where none
};

// Where the writers stand while they write; the conversion reads these flags.
// The blocks of lines (".BA", ".FM OFF") and of line drawing (".LI") hold literal text: a table
// whose output quotes such text otherwise (a code block, where its escapes would show) writes
// its characters as they stand there.
struct TTextContext {
  bool AfterFontChange = false;     // right after a font change or a graphics character
  bool InLineDrawingBlock = false;  // inside a ".LI" block
  // Inside a block of lines (".BA" or ".FM OFF") that is in force, in every target: each
  // source line end stays a line end, even with soft line ends.
  bool InLineBlock = false;
};

// How one output escapes the characters of running text: per byte, whether it is written as it
// stands, and the routine that writes every other byte. One constant table per target, named in
// its traits row; every road of running text reads it (the passes' whole-word copies too). A
// family that escapes otherwise inside some markup of its own (HTML inside a script string)
// puts another table of its own in place while it writes there.
struct TCharTable {
  // Appends the written form of ch; returns the code of a control character the output cannot
  // take (nothing is appended then), or -1.
  using TAppend = int (*)(std::string& out, std::uint8_t ch, bool sourceIsIso,
                          const TTextContext& context, const TCodePageTables& tables);
  // The printable ASCII bytes (the blank up to '~') that the output writes as they stand in
  // every context, whatever the source code page. ASCII letters and digits are always among
  // them: the passes copy runs of them without looking. Controls and bytes from 0x80 always go
  // to Append.
  std::array<bool, 256> AsItStands{};
  TAppend Append = nullptr;
};

// A table that writes the printable ASCII bytes as they stand, but the escaped ones, which go
// to append with every other byte.
constexpr TCharTable MakeCharTable(std::string_view escaped, TCharTable::TAppend append) {
  TCharTable t;
  for (int c = ' '; c <= '~'; ++c)
    t.AsItStands[static_cast<std::size_t>(c)] = escaped.find(static_cast<char>(c)) == escaped.npos;
  for (int c = 0; c < 256; ++c)
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
      t.AsItStands[static_cast<std::size_t>(c)] = true;
  t.Append = append;
  return t;
}

// Plain text's table: every byte as it stands, but the end of file mark.
extern const TCharTable kPlainTextChars;

struct TCharConversionState {
  TCodePageTables Tables;
  TTextContext Context;
  // How the output escapes running text; the run's target sets it once the target is known.
  const TCharTable* Chars = &kPlainTextChars;
};

// Fills both tables.
void BuildCodePageTables(TCodePageTables& tables);

// Code-page-850 text in lower case, as names and keys are compared.
std::string LowerCaseCp850(std::string_view text);
// A file name in lower case: only the ASCII letters change. A name comes in the disk's own bytes
// (UTF-8 as a rule), which the code page's table would turn into other characters.
std::string LowerCaseFileName(std::string_view name);
bool ContainsText(std::string_view text, std::string_view part);

// Whether the table writes ch as it stands.
inline bool CharAsItStands(const TCharTable& table, std::uint8_t ch) {
  return table.AsItStands[ch];
}

// The converted form of one character, appended to out. The return value is the code of a
// control character the output cannot take (nothing is appended then), or -1.
inline int AppendTargetChar(std::string& out, std::uint8_t ch, const TCharTable& table,
                            bool sourceIsIso, const TTextContext& context,
                            const TCodePageTables& tables) {
  if (CharAsItStands(table, ch)) {
    out.push_back(static_cast<char>(ch));
    return -1;
  }
  return table.Append(out, ch, sourceIsIso, context, tables);
}

// A character of the source in Windows-1252 text that is written as it stands (contents and
// index titles of the help files): its Windows-1252 byte; with references (the text stands in
// an HTML attribute) "&", "<" and ">" as references, a code page 850 character that
// Windows-1252 lacks as HTML writes it, a box-drawing line in plain ASCII and any other as
// "&#n;". The byte 0
// that a doubled toggle character leaves behind writes nothing.
void AppendWindowsChar(std::string& out, std::uint8_t ch, bool sourceIsIso,
                       const TCodePageTables& tables, bool references);

// The plain ASCII line ('+', '-' or '|') that stands for a box-drawing character of code page
// 850 where the output has none, or 0.
char BoxDrawingLine(std::uint8_t code);

// "&#" + the decimal code point + ";": the character itself to any HTML reader.
void AppendCharacterReference(std::string& out, char32_t codePoint);

// Writes the converted form of ch to the output, escaped as the state's table says; reports a
// control character the output cannot take as a source error; clears AfterFontChange.
void WriteTargetChar(FoundationRun& run, std::string& out, std::uint8_t ch);

}  // namespace skeldon
