// A target of the tests' own, made as docs/design.md says a new target is made ("A new target of
// Skeldon"), to show what the base writes for a target that overrides almost nothing. Its row
// stands in no table, so no user can choose it: a test makes it the run's target with
// UseTestTextTarget.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/writers/target_writer.h"
#include "tests/support/compiler_test_support.h"

namespace skeldon {

// Its writer writes only the one event the base has no plain answer for, and its own gaps; the
// rest is the base's.
class TTestTextTarget : public TTargetWriter {
 public:
  void WriteGap(WriterRun& run, TGapKind kind) const override;
  void WriteContentsLink(WriterRun& run, const THeadingNode& node, bool windowPosition,
                         std::uint16_t group) const override;
};

// Its traits row, its writer and its row, as a family file in compiler/writers defines them.
extern const TTargetTraits kTestTextTraits;
extern const TTargetWriter& kTestTextTargetWriter;
extern const TTargetRow kTestTextRow;

// The row of the test target written by a writer derived from its own.
constexpr TTargetRow TestTextRow(const TTargetWriter& writer) {
  TTargetRow r;
  r.Word = "testtext";
  r.ConditionNames = {"testtext", nullptr};
  r.FilesCreated = {"Testtext-Datei erzeugt.", "Test text file written."};
  r.Writer = &writer;
  r.Traits = &kTestTextTraits;
  return r;
}

// Its character table: plain text, with the characters a marked-up text reader would take for
// markup (* _ [ ] and the backslash) behind a backslash, but in the literal text of blocks of
// lines.
extern const TCharTable kTestTextChars;

// Makes the test target (or one written by a writer derived from its own) the run's target.
inline void UseTestTextTarget(WriterRun& run, const TTargetRow& row = kTestTextRow) {
  run.Ini.Target = TTarget(row);
}

// A whole run of the source (lines joined by "\n") with a test target: what it left, and every
// file it wrote, one after the other in the order it wrote them.
struct TCompiled {
  TRunResult Result;
  std::string Text;
};
inline TCompiled CompileWithTestTarget(const std::string& source,
                                       const TTargetRow& row = kTestTextRow) {
  TestRun m(WholeRun(""));
  UseTestTextTarget(*m, row);
  TCompiled c;
  c.Result = CompileText(m, Crlf(source));
  for (const std::string& name : m.FileOrder()) c.Text += FileOf(c.Result, name);
  return c;
}

// Whether the output holds the lines as whole lines of its own, one after the other.
inline ::testing::AssertionResult HoldsWholeLines(const std::string& text,
                                                  const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) joined += line + "\r\n";
  if (("\r\n" + text).find("\r\n" + joined) != std::string::npos)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not whole lines of the output:\n"
                                       << joined << "----\n"
                                       << text;
}

}  // namespace skeldon
