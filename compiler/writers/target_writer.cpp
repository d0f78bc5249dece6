#include "compiler/writers/target_writer.h"

#include "compiler/writers/markup.h"
#include "compiler/writers/source_text_output.h"
#include "compiler/writers/writer_run.h"

namespace skeldon {

void TTargetWriter::WriteHeadingCopyOnNewLine(WriterRun& run, std::string_view text,
                                              char letter) const {
  WriteLineBreak(run);
  WriteFontChange(run, run.Passes.OutputFile, letter, false);
  WriteSourceText(run, RemoveIndexFilterChars(run, text), run.Passes.OutputFile);
}

void TTargetWriter::WritePictureBetweenLineEnds(WriterRun& run, std::string_view name) const {
  WriteReflowLineEnd(run, run.Passes.OutputFile);
  WriteInlineGraphic(run, name);
  WriteReflowLineEnd(run, run.Passes.OutputFile);
}

bool TTargetWriter::StartTextWithNoLineEnds(WriterRun& run) {
  run.Markup.PendingLineEnds = 0;
  return false;
}

void ApplyTargetSettings(WriterRun& run) {
  run.CharConversion.Escaping = TConversionTarget::Html;
  run.FileNames.HelpContentsExtension.clear();
  run.FileNames.HelpIndexExtension.clear();
  run.Numbering.FirstHeadingStartsFile = false;
  ForgetRenderedFonts(run);
  if (run.Ini.Target.IsSet()) Target(run).SetTargetSettings(run);
}

}  // namespace skeldon
