// A target of the tests' own, made as docs/design.md says a new target is made ("A new target of
// Skeldon"), to show what the base writes for a target that overrides almost nothing. Its row
// stands in no table, so no user can choose it: a test makes it the run's target with
// UseTestTextTarget.
#pragma once

#include <cstdint>

#include "compiler/writers/target_writer.h"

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

}  // namespace skeldon
