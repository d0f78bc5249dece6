#include "compiler/writers/ipf_target.h"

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

TIpfTarget::TFootnotePlace TIpfTarget::FootnotePlace(const CompilerRun&) const {
  return TFootnotePlace::RunningText;
}

bool TIpfTarget::ReportsFootnoteInFootnote(const CompilerRun&) const { return true; }

void TIpfTarget::WriteFootnoteBegin(CompilerRun& run, std::int32_t n, const std::string& anchor,
                                    std::string picture) const {
  std::string& out = run.Passes.OutputFile;
  const std::string num = std::to_string(n);
  WriteReflowLineEnd(run, out);
  if (!picture.empty() && !IpfPictureNameUsable(run, picture)) picture.clear();
  if (!picture.empty()) {
    out += ":artwork runin name='" + GetWorkDirPrefix() + picture + "'.";
    WriteReflowLineEnd(run, out);
    out += ":artlink.";
    WriteReflowLineEnd(run, out);
  }
  out += ":link refid=fn" + num + " reftype=fn.";
  out += picture.empty() ? anchor + ":elink." : std::string(":eartlink.");
  WriteReflowLineEnd(run, out);
  out += ":fn id=fn" + num + ".:p.";
  WriteReflowLineEnd(run, out);
}

void TIpfTarget::WriteFootnoteEnd(CompilerRun& run, const std::string&, const std::string&) const {
  std::string& out = run.Passes.OutputFile;
  WriteReflowLineEnd(run, out);
  out += ":efn.";
  WriteReflowLineEnd(run, out);
}

// The footnotes stay in the panel's text (see FootnotePlace): there is no notes page.
void TIpfTarget::WriteFootnoteNoteChar(CompilerRun&, std::uint8_t) const {}
void TIpfTarget::WriteFootnoteNoteLineEnd(CompilerRun&, bool) const {}
void TIpfTarget::WriteFootnoteNoteEnd(CompilerRun&) const {}

// The end markup of a footnote separates it from the next word.
bool TIpfTarget::KeepsBlankAfterFootnote(const CompilerRun&) const { return false; }

bool TIpfTarget::NestsListMarkup(const CompilerRun&) const { return true; }

bool TIpfTarget::ListItemRepeatsLinks(const CompilerRun&) const { return true; }

void TIpfTarget::WriteIndentMargin(CompilerRun& run) const {
  const TMarkupState& m = run.Markup;
  run.Passes.OutputFile +=
      "\r\n:lm margin=" + std::to_string(m.IndentLevel + m.MarginLevel + 1) + ".";
}

void TIpfTarget::WriteListOpen(CompilerRun& run, std::int32_t listType) const {
  run.Passes.OutputFile += listType == 0 ? ":ul compact.\r\n" : ":ol compact.\r\n";
}

void TIpfTarget::WriteListItemStart(CompilerRun& run, int, std::int32_t, int) const {
  run.Passes.OutputFile += ":li.\r\n";
}

// Items are no paragraphs of their own here (see NestsListMarkup).
void TIpfTarget::WriteListItemTextStart(CompilerRun&) const {}
void TIpfTarget::WriteListParagraphsEnd(CompilerRun&) const {}
void TIpfTarget::WriteIndentGroupStart(CompilerRun&) const {}

void TIpfTarget::WriteLineDrawingLineEnd(CompilerRun& run) const {
  run.Passes.OutputFile += "\r\n";
}

std::string TIpfTarget::PictureFileName(const CompilerRun&, const std::string&,
                                        std::string_view name) const {
  return std::string(name);
}

const char* TIpfTarget::DefaultPictureExtension(const CompilerRun&) const { return ".BMP"; }

void TIpfTarget::WritePicture(CompilerRun& run, const std::string& name, std::uint8_t alignment,
                              TPictureSizeKb) const {
  const std::string word = alignment == 1 ? "center" : alignment == 3 ? "right" : "left";
  if (IpfPictureNameUsable(run, name))
    run.Passes.OutputFile += ":artwork align=" + word + " name='" + name + "'.\r\n";
}

// ---- end of running text ----

// ---- Dot commands ----

// ---- end of dot commands ----

// ---- Links, lists, tables, line blocks, index and contents ----

// ---- end of links, lists, tables, line blocks, index and contents ----

}  // namespace skeldon
