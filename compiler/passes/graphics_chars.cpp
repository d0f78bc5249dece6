#include "compiler/passes/graphics_chars.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "compiler/document/pass_services.h"
#include "compiler/foundation/file_names.h"
#include "compiler/passes/compiler_run.h"
#include "compiler/passes/graphics_refresh.h"
#include "compiler/passes/lists_and_blocks.h"
#include "compiler/passes/source_char_output.h"
#include "compiler/writers/inline_graphics.h"
#include "compiler/writers/target_writer.h"

namespace skeldon {

std::string WithPictureExtension(const CompilerRun& run, std::string_view name) {
  std::string n(name);
  // Only the file's own name has the extension: "my.pics/photo" has none.
  const std::size_t slash = n.find_last_of("\\/");
  const std::size_t dot = n.find('.', slash == std::string::npos ? 0 : slash + 1);
  if (dot != std::string::npos) return n;
  // A site copies the picture: in the letters the name is written in, "Photo" is the file
  // "Photo.gif", which its namesake "photo.gif" beside it must not stand in for; "LOGO" stays
  // "LOGO.GIF".
  std::string extension = Traits(run).DefaultPictureExtension;
  if (Traits(run).PictureCopyNameExact &&
      std::any_of(n.begin() + (slash == std::string::npos ? 0 : slash + 1), n.end(),
                  [](char c) { return c >= 'a' && c <= 'z'; }))
    for (char& c : extension)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return n + extension;
}

namespace {

// The picture a command names, with its directory and extension, refreshed in the output
// directory.
std::string PictureName(CompilerRun& run, std::string_view argument) {
  std::string name = Target(run).PictureFileName(run, run.Compile.PictureDirectory, argument);
  name = WithPictureExtension(run, name);
  RefreshGraphicsFileName(run, name);
  return name;
}

}  // namespace

void HandlePictureDirectory(CompilerRun& run, std::string_view argument, bool bd) {
  run.Compile.PictureDirectory = std::string(argument);
  std::string upper(argument);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  if (bd && (run.Reader.DotLine.size() <= 3 || upper == "TOTAL")) BeginLineBlock(run);
}

namespace {

// The alignment words of .BM in both languages, the formatter's among them ("zentriert",
// "centered"), so that a document the formatter prints centred is centred in the pages too.
struct TAlignmentWord {
  const char* Word;
  TPictureAlignment Alignment;
};
constexpr TAlignmentWord kAlignmentWords[] = {
    {"mitte", TPictureAlignment::Centre},    {"center", TPictureAlignment::Centre},
    {"centered", TPictureAlignment::Centre}, {"zentriert", TPictureAlignment::Centre},
    {"left", TPictureAlignment::Left},       {"links", TPictureAlignment::Left},
    {"right", TPictureAlignment::Right},     {"rechts", TPictureAlignment::Right}};

std::optional<TPictureAlignment> AlignmentOfWord(const CompilerRun& run, std::string_view word) {
  const std::string lower = LowerCaseText(run.FileNames.LowerCaseTable, word);
  for (const TAlignmentWord& w : kAlignmentWords)
    if (lower == w.Word) return w.Alignment;
  return std::nullopt;
}

// The words of a .BM line as the formatter reads them: split at blanks, double quotes holding
// blanks together (the quotes themselves dropped).
std::vector<std::string> PictureLineWords(std::string_view argument) {
  std::vector<std::string> words(1);
  bool quoted = false;
  for (const char c : argument) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ' ' && !quoted) {
      if (!words.back().empty()) words.emplace_back();
    } else {
      words.back() += c;
    }
  }
  if (words.back().empty()) words.pop_back();
  return words;
}

// A .BM line that names its picture together with an alignment word, in either order, or in
// quotes: the formatter prints that picture with that alignment, and so do the pages. A name
// with blanks and no alignment word stays whole, as it was always read here.
struct TPictureLine {
  std::string Name;
  std::optional<TPictureAlignment> Alignment;
};
std::optional<TPictureLine> ReadFormatterPictureLine(const CompilerRun& run,
                                                     std::string_view argument) {
  const std::vector<std::string> words = PictureLineWords(argument);
  TPictureLine line;
  for (const std::string& w : words) {
    const std::optional<TPictureAlignment> alignment = AlignmentOfWord(run, w);
    if (alignment && !line.Alignment)
      line.Alignment = alignment;
    else if (!alignment && line.Name.empty())
      line.Name = w;
  }
  const bool quoted = argument.find('"') != std::string_view::npos;
  if (line.Name.empty() || (!line.Alignment && !quoted)) return std::nullopt;
  return line;
}

}  // namespace

void HandlePictureCommand(CompilerRun& run, std::string_view argument) {
  TCompileContext& cx = run.Compile;
  run.Markup.PendingLineEnds = run.Source.LineEndCount;
  WriteSourceLineEnd(run);
  run.Markup.PendingLineEnds = 0;
  if (const std::optional<TPictureAlignment> alignment = AlignmentOfWord(run, argument)) {
    cx.PictureAlignment = *alignment;
    return;
  }
  // The alignment word of a line that also names its picture holds for that picture alone, as
  // the formatter prints it; a line with the word alone sets it for the pictures after it.
  TPictureAlignment alignment = cx.PictureAlignment;
  std::string name;
  if (const std::optional<TPictureLine> line = ReadFormatterPictureLine(run, argument)) {
    if (line->Alignment) alignment = *line->Alignment;
    name = PictureName(run, line->Name);
  } else {
    name = PictureName(run, argument);
  }
  const TTargetWriter& target = Target(run);
  target.WriteLineEnd(run);
  target.WritePicture(run, name, alignment);
}

void HandleGraphicCharCommand(CompilerRun& run, std::string_view argument, bool formatterForm) {
  TCompileContext& cx = run.Compile;
  TPassServices& ps = run.Passes;
  if (argument.empty()) return;
  const std::uint8_t ch = static_cast<std::uint8_t>(argument[0]);
  std::string_view rest = argument.substr(1);
  if (rest.empty()) {
    ps.GraphicCharIndex[ch] = 0;
    return;
  }
  if (rest.front() == ' ') rest.remove_prefix(1);
  if (formatterForm) {
    // The formatter's .GR: blanks before the name and a drive "C:" at its start are not part of
    // it.
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    if (rest.size() >= 2 && (rest[0] == 'C' || rest[0] == 'c') && rest[1] == ':')
      rest.remove_prefix(2);
    if (rest.empty()) {
      ps.GraphicCharIndex[ch] = 0;
      return;
    }
  }
  std::string name = PictureName(run, rest);
  if (run.IniValues.IsWordChar[ch]) run.Reporter.ReportSourceError(MessageId::GraphicsCharError);
  // The table has 100 entries; a further binding is refused with a message, earlier ones stay.
  if (ps.GraphicFileNames.size() >= static_cast<std::size_t>(kGraphicCharFiles)) {
    run.Reporter.ReportSourceError(MessageId::TooManyGraphicsChars);
    return;
  }
  // Whole: a cut name would name another picture, or one picture for two characters.
  ps.GraphicFileNames.push_back(std::move(name));
  ps.GraphicCharIndex[ch] = static_cast<std::uint8_t>(ps.GraphicFileNames.size());
  ++cx.GraphicCharCount;
}

}  // namespace skeldon
