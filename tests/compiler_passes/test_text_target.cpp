// The test target's family file: its character table, its traits row, its writer and its row.
#include "tests/compiler_passes/test_text_target.h"

#include <cstdint>
#include <string>

#include "compiler/document/pass_services.h"
#include "compiler/foundation/char_conversion.h"
#include "compiler/writers/source_copies.h"
#include "compiler/writers/writer_run.h"

namespace skeldon {

namespace {

int AppendTestText(std::string& out, std::uint8_t ch, bool, const TTextContext& context,
                   const TCodePageTables&) {
  // The text of a block of lines is literal, as a marked-up text's code block: no escapes.
  const bool literal = context.InLineBlock || context.InLineDrawingBlock;
  if (!literal && (ch == '*' || ch == '_' || ch == '[' || ch == ']' || ch == '\\')) out += '\\';
  if (ch != 0x1A) out += static_cast<char>(ch);
  return -1;
}

constinit const TTestTextTarget kTestText;

constexpr TTargetTraits TestTextTraits() {
  TTargetTraits t;
  t.Chars = &kTestTextChars;
  return t;
}

}  // namespace

// A blank line before each heading is its only gap; the text's own line ends space the rest
// (the gap before a sub-topic is followed by the one before its heading).
void TTestTextTarget::WriteGap(WriterRun& run, TGapKind kind) const {
  if (kind == TGapKind::BetweenTopics)
    run.Passes.OutputFile += "\r\n\r\n";
  else if (kind == TGapKind::BeforeChapterLinks)
    WriteLineBreak(run);
}

// A contents entry is the heading's title on a line of its own.
void TTestTextTarget::WriteContentsLink(WriterRun& run, const THeadingNode& node, bool,
                                        std::uint16_t) const {
  WriteHeadingTitle(run, run.Passes.OutputFile, node);
  run.Passes.OutputFile += "\r\n";
}

constinit const TCharTable kTestTextChars = MakeCharTable("*_[]\\", AppendTestText);
constinit const TTargetTraits kTestTextTraits = TestTextTraits();
constinit const TTargetWriter& kTestTextTargetWriter = kTestText;
constinit const TTargetRow kTestTextRow = TestTextRow(kTestText);

}  // namespace skeldon
