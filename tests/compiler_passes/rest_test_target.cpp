// The reStructuredText-like test target's family file: its character table, its traits row, its
// writer and its row.
#include "tests/compiler_passes/rest_test_target.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "compiler/document/pass_services.h"
#include "compiler/foundation/char_conversion.h"
#include "compiler/foundation/file_names.h"
#include "compiler/writers/source_copies.h"
#include "compiler/writers/writer_run.h"

namespace skeldon {

namespace {

// Its inline markup characters behind a backslash in running text; the text of a block of lines
// is a literal block, where a backslash would show.
int AppendRest(std::string& out, std::uint8_t ch, bool, const TTextContext& context,
               const TCodePageTables&) {
  const bool literal = context.InLineBlock || context.InLineDrawingBlock;
  if (!literal && (ch == '*' || ch == '`' || ch == '_' || ch == '|' || ch == '\\')) out += '\\';
  if (ch != 0x1A) out += static_cast<char>(ch);
  return -1;
}

TRestFamilyState& State(WriterRun& run) { return run.FamilyState.Get<TRestFamilyState>(); }

// The indentation a line of the output takes: a literal block's, and a list item's text lines
// under the item's text.
std::string Indentation(const WriterRun& run) {
  if (run.CharConversion.Context.InLineBlock || run.CharConversion.Context.InLineDrawingBlock)
    return "    ";
  const TRestFamilyState* st = run.FamilyState.Find<TRestFamilyState>();
  if (st != nullptr && st->InNoteText) return "   ";
  const int level = run.Markup.ListLevel;
  return std::string(level > 0 ? static_cast<std::size_t>(2 * level) : 0, ' ');
}

class TRestTarget final : public TTargetWriter {
 public:
  std::string OutputFilesText(const WriterRun& run) const override {
    return SetFileExtension(run.Switches.SourceFileName, "rst");
  }
  void PrepareRun(WriterRun& run) const override { run.FamilyState.Start<TRestFamilyState>(); }

  // A section title: its line, then its underline as long as it, in the level's character.
  void WriteHeadingStart(WriterRun& run, const THeadingStart& heading) const override {
    if (!heading.First) run.Passes.OutputFile += "\r\n";
  }
  void WriteHeadingEnd(WriterRun& run, const THeadingEnd& heading) const override {
    static constexpr std::string_view kUnderlines = "=-~^\"'";
    const char c = kUnderlines[static_cast<std::size_t>(heading.Level - 1) % kUnderlines.size()];
    std::string title;
    if (heading.Node != nullptr) WriteHeadingTitle(run, title, *heading.Node);
    run.Passes.OutputFile += "\r\n" + std::string(std::max<std::size_t>(title.size(), 4), c);
    run.Passes.OutputFile += "\r\n\r\n";
  }
  // Sections stand apart by a blank line; nothing else needs a gap of its own.
  void WriteGap(WriterRun& run, TGapKind kind) const override {
    if (kind == TGapKind::BetweenTopics) run.Passes.OutputFile += "\r\n";
  }
  // The topic's notes and index marks, each a directive of its own after its text.
  void WriteTopicEnd(WriterRun& run, char) const override {
    TRestFamilyState& st = State(run);
    std::string& out = run.Passes.OutputFile;
    // A note's lines stand under its text's first.
    st.InNoteText = true;
    for (const std::size_t note : st.Notes) {
      out += "\r\n\r\n.. [#] ";
      WriteNoteText(run, run.Passes.NoteTexts.at(note));
    }
    st.InNoteText = false;
    for (const std::string& mark : st.IndexMarks) out += "\r\n\r\n.. index:: " + mark;
    if (!st.Notes.empty() || !st.IndexMarks.empty()) out += "\r\n";
    st.Notes.clear();
    st.IndexMarks.clear();
  }

  // Every line end of the output carries the indentation of the line it starts.
  void WriteLineEnd(WriterRun& run) const override {
    run.Passes.OutputFile += "\r\n" + Indentation(run);
  }
  void WriteLineBreak(WriterRun& run) const override { WriteLineEnd(run); }
  void WriteBreakingLineEnd(WriterRun& run) const override { WriteLineEnd(run); }
  void WriteLineDrawingLineEnd(WriterRun& run) const override { WriteLineEnd(run); }
  void WriteParagraphBreak(WriterRun& run) const override {
    run.Passes.OutputFile += "\r\n";
    WriteLineEnd(run);
  }
  // A line end means something here: the output's lines end only where the text's do.
  bool WritesLayoutLineEnd(const WriterRun&, bool) const override { return false; }

  // Notes are footnotes, their text after the topic's text.
  TFootnotePlace FootnotePlace(const WriterRun&) const override { return TFootnotePlace::TopicEnd; }
  void WriteFootnoteBegin(WriterRun& run, std::int32_t, const std::string&,
                          std::string) const override {
    run.Passes.OutputFile += " [#]_";
    State(run).Notes.push_back(run.Passes.NoteTexts.size() - 1);
  }
  void WriteFootnoteEnd(WriterRun&, const std::string&, const std::string&) const override {}

  // Lists of their own syntax: an item's marker at its level's indentation, in place of the
  // indentation of the list's lines so far that the line end before it carried.
  void WriteListOpen(WriterRun& run, TListKind) const override {
    run.Passes.OutputFile += "\r\n";
    WriteLineEnd(run);
  }
  void WriteListItemStart(WriterRun& run, int level, TListKind kind, int) const override {
    std::string& out = run.Passes.OutputFile;
    if (!out.empty() && out.back() != '\n' && out.back() != ' ') out += "\r\n";
    out.erase(out.find_last_not_of(' ') + 1);
    out += std::string(static_cast<std::size_t>(2 * (level - 1)), ' ');
    out += kind == TListKind::Numbered ? "#. " : "- ";
  }
  void WriteListEnd(WriterRun& run, TListKind) const override { run.Passes.OutputFile += "\r\n"; }

  // A block of lines is a literal block.
  void WriteLineBlockStart(WriterRun& run) const override {
    run.Passes.OutputFile += "\r\n::\r\n\r\n    ";
  }
  void WriteLineBlockEnd(WriterRun& run) const override { run.Passes.OutputFile += "\r\n\r\n"; }
  void WriteLineDrawingStart(WriterRun& run) const override { WriteLineBlockStart(run); }
  void WriteLineDrawingEnd(WriterRun& run) const override { WriteLineBlockEnd(run); }

  // A word linked to a topic is a reference to it, but in a literal block, which shows it as
  // it stands.
  std::string LinkCloseText(const WriterRun& run, const TIndexEntry&) const override {
    const TTextContext& context = run.CharConversion.Context;
    return context.InLineBlock || context.InLineDrawingBlock ? "" : "_";
  }

  // An index mark is an index directive after the topic's text.
  void WriteIndexMark(WriterRun& run, TIndexEntry&, bool several, bool, const std::string& first,
                      const std::string& second) const override {
    State(run).IndexMarks.push_back(several ? first + "; " + second : first);
  }

  // A contents entry is the heading's title as an item.
  void WriteContentsLink(WriterRun& run, const THeadingNode& node, bool,
                         std::uint16_t) const override {
    run.Passes.OutputFile += "- ";
    WriteHeadingTitle(run, run.Passes.OutputFile, node);
    run.Passes.OutputFile += "\r\n";
  }
};

constinit const TRestTarget kRest;

constexpr TTargetTraits RestTraits() {
  TTargetTraits t;
  t.Chars = &kRestChars;
  t.PageExtension = ".rst";
  t.NestsListMarkup = true;
  t.HasInternalLinks = true;
  return t;
}

}  // namespace

constinit const TCharTable kRestChars = MakeCharTable("*`_|\\", AppendRest);
constinit const TTargetTraits kRestTraits = RestTraits();
constinit const TTargetWriter& kRestTargetWriter = kRest;
// No ini line names it; its switch and its project file's word choose it.
constinit const TTargetRow kRestRow = [] {
  TTargetRow r;
  r.Word = "resttext";
  r.UsageRank = 6;
  r.ConditionNames = {"resttext", nullptr};
  r.FilesCreated = {"reST-Datei erzeugt.", "reST file written."};
  r.Writer = &kRest;
  r.Traits = &kRestTraits;
  return r;
}();

}  // namespace skeldon
