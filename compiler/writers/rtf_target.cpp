#include "compiler/writers/rtf_target.h"

#include <string>

#include "compiler/passes/compiler_run.h"
#include "compiler/writers/inline_graphics.h"
#include "compiler/writers/markup.h"

namespace skeldon {

// ---- Run, files and pages ----

// ---- end of run, files and pages ----

// ---- Topics and headings ----

// ---- end of topics and headings ----

// ---- Running text: characters, line starts, pictures ----

namespace {

bool ForWinHelp(const CompilerRun& run) { return !run.Ini.TargetFlags.RtfText; }

}  // namespace

// WinHelp writes the footnotes of a topic after it; RTF text keeps them in place.
TRtfTarget::TFootnotePlace TRtfTarget::FootnotePlace(const CompilerRun& run) const {
  return ForWinHelp(run) ? TFootnotePlace::TopicEnd : TFootnotePlace::RunningText;
}

bool TRtfTarget::ReportsFootnoteInFootnote(const CompilerRun&) const { return true; }

void TRtfTarget::WriteFootnoteBegin(CompilerRun& run, std::int32_t n, const std::string& anchor,
                                    std::string picture) const {
  std::string& out = run.Passes.OutputFile;
  if (!ForWinHelp(run)) {
    out += "{\\super \\chftn{\\*\\footnote \\chftn\\pard\\plain ";
    return;
  }
  if (!picture.empty()) {
    out += "{\\ul";
    WriteInlineGraphic(run, picture);
    out += "}";
  } else {
    out += "{\\cf1\\ul " + anchor + "}";
  }
  out += "{\\v fn" + std::to_string(n) + "}";
}

void TRtfTarget::WriteFootnoteEnd(CompilerRun& run, const std::string&, const std::string&) const {
  // WinHelp's footnote text is written at the topic's end, with its own end.
  if (!ForWinHelp(run)) run.Passes.OutputFile += "}}";
}

// The footnotes stay in the topic file (see FootnotePlace): there is no notes page.
void TRtfTarget::WriteFootnoteNoteChar(CompilerRun&, std::uint8_t) const {}
void TRtfTarget::WriteFootnoteNoteLineEnd(CompilerRun&, bool) const {}
void TRtfTarget::WriteFootnoteNoteEnd(CompilerRun&) const {}

// RTF text closes a footnote with "}}" alone; the blank after it separates the words.
bool TRtfTarget::KeepsBlankAfterFootnote(const CompilerRun& run) const { return !ForWinHelp(run); }

bool TRtfTarget::NestsListMarkup(const CompilerRun&) const { return false; }

bool TRtfTarget::ListItemRepeatsLinks(const CompilerRun& run) const { return ForWinHelp(run); }

void TRtfTarget::WriteIndentMargin(CompilerRun& run) const {
  WriteFontChange(run, run.Passes.OutputFile, run.Markup.RunningFontLetter, false);
}

// An item is a paragraph with a hanging indent (see WriteListItemStart).
void TRtfTarget::WriteListOpen(CompilerRun&, std::int32_t) const {}

void TRtfTarget::WriteListItemStart(CompilerRun& run, int level, std::int32_t listType,
                                    int counter) const {
  TMarkupState& m = run.Markup;
  std::string& out = run.Passes.OutputFile;
  if (m.RtfIndentGroupOpen) {
    out += "}";
    WriteFontChange(run, out, m.CurrentFontLetter, false);
    m.RtfIndentGroupOpen = false;
  }
  out += "\\par\r\n";
  const int indention = run.Ini.ListIndention;
  const std::int16_t tab =
      static_cast<std::int16_t>(kRtfIndentStep * (level * indention + m.MarginLevel));
  if (level != m.ListLevel)
    out += "\\par\\fi" + std::to_string(-kRtfIndentStep * indention) + " \\li" +
           std::to_string(tab) + " \\tx" + std::to_string(tab) + " ";
  if (listType == 0) return;  // the pass writes the list character
  if (level % 2 == 1)
    out += std::to_string(counter) + ".";
  else
    out += std::string(1, static_cast<char>(96 + (counter > 26 ? 26 : counter))) + ".";
}

void TRtfTarget::WriteListItemTextStart(CompilerRun& run) const {
  run.Passes.OutputFile += "\\tab ";
}

void TRtfTarget::WriteListParagraphsEnd(CompilerRun& run) const {
  run.Passes.OutputFile += "\r\n\\par\\fi0\\tx0";
  WriteIndentGroupStart(run);
  WriteFontChange(run, run.Passes.OutputFile, run.Markup.RunningFontLetter, false);
}

void TRtfTarget::WriteIndentGroupStart(CompilerRun& run) const {
  TMarkupState& m = run.Markup;
  std::string& out = run.Passes.OutputFile;
  if (m.RtfIndentGroupOpen) {
    out += "}";
    m.RtfIndentGroupOpen = false;
  }
  if (!ForWinHelp(run)) out += "\\fi0\\tx0";
  out += "\\li" + std::to_string(kRtfIndentStep * (m.IndentLevel + m.MarginLevel)) + "{";
  m.RtfIndentGroupOpen = true;
  WriteFontChange(run, out, m.CurrentFontLetter, false);
}

void TRtfTarget::WriteLineDrawingLineEnd(CompilerRun& run) const {
  run.Passes.OutputFile += "\\line\r\n";
}

std::string TRtfTarget::PictureFileName(const CompilerRun&, const std::string&,
                                        std::string_view name) const {
  return std::string(name);
}

const char* TRtfTarget::DefaultPictureExtension(const CompilerRun&) const { return ".BMP"; }

void TRtfTarget::WritePicture(CompilerRun& run, const std::string& name, std::uint8_t alignment,
                              TPictureSizeKb) const {
  const std::uint8_t a = alignment;
  std::string& out = run.Passes.OutputFile;
  if (ForWinHelp(run)) {
    out += std::string("\\{bm") + (a == 3 ? "r" : "l") + " " + RtfEscaped(name) + "\\}";
    return;
  }
  std::uint16_t w = 0, h = 0;
  GetPictureSize(name, w, h);
  out += "{\\pard\\plain\\absw" + std::to_string(w) + "\\absh" + std::to_string(h) +
         "\\nowrap\\phpg\\posx" +
         (a == 3   ? "r"
          : a == 1 ? "c"
                   : "l") +
         "{\\*\\flymaincnt0\\flyhorz" +
         (a == 3   ? "1"
          : a == 1 ? "2"
                   : "3") +
         "\\flyanchor0\\flycntnt}{{\\field{\\*\\fldinst{\\\\import " + RtfEscaped(name) +
         "}}}}\\pard}";
}

// ---- end of running text ----

// ---- Dot commands ----

// ---- end of dot commands ----

// ---- Links, lists, tables, line blocks, index and contents ----

// ---- end of links, lists, tables, line blocks, index and contents ----

}  // namespace skeldon
