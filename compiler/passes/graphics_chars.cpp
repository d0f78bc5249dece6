#include "compiler/passes/graphics_chars.h"

#include <algorithm>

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

void HandlePictureCommand(CompilerRun& run, std::string_view argument) {
  TCompileContext& cx = run.Compile;
  run.Markup.PendingLineEnds = run.Source.LineEndCount;
  WriteSourceLineEnd(run);
  run.Markup.PendingLineEnds = 0;
  const std::string lower = LowerCaseText(run.FileNames.LowerCaseTable, argument);
  if (lower == "mitte" || lower == "center") {
    cx.PictureAlignment = TPictureAlignment::Centre;
    return;
  }
  if (lower == "left" || lower == "links") {
    cx.PictureAlignment = TPictureAlignment::Left;
    return;
  }
  if (lower == "right" || lower == "rechts") {
    cx.PictureAlignment = TPictureAlignment::Right;
    return;
  }
  std::string name = PictureName(run, argument);
  const TTargetWriter& target = Target(run);
  target.WriteLineEnd(run);
  target.WritePicture(run, name, cx.PictureAlignment);
}

void HandleGraphicCharCommand(CompilerRun& run, std::string_view argument) {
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
  std::string name = PictureName(run, rest);
  if (run.IniValues.IsWordChar[ch]) run.Reporter.ReportSourceError(MessageId::GraphicsCharError);
  // The table has 100 entries; a further binding is refused with a message, earlier ones stay.
  if (ps.GraphicFileNames.size() >= static_cast<std::size_t>(kGraphicCharFiles)) {
    run.Reporter.ReportSourceError(MessageId::TooManyGraphicsChars);
    return;
  }
  ps.GraphicFileNames.push_back(CutText(name, 100));
  ps.GraphicCharIndex[ch] = static_cast<std::uint8_t>(ps.GraphicFileNames.size());
  ++cx.GraphicCharCount;
}

}  // namespace skeldon
