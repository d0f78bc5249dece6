// A target of the tests' own, made as docs/design.md says a new target is made ("A new target of
// Skeldon"), to show what the base writes for a target that overrides almost nothing. It is in
// no row of kTargetRows, so no user can choose it: a test puts it in place of the run's target
// with UseTestTextTarget.
#pragma once

#include <cstdint>

#include "compiler/writers/target_writer.h"

namespace skeldon {

// Its writer writes only the two events the base has no plain answer for, and its own gaps; the
// rest is the base's.
class TTestTextTarget : public TTargetWriter {
 public:
  void ReportCreatedFiles(WriterRun& run, std::int64_t pageCount) const override;
  void WriteGap(WriterRun& run, TGapKind kind) const override;
  void WriteContentsLink(WriterRun& run, const THeadingNode& node, bool windowPosition,
                         std::uint16_t group) const override;
};

// Its traits row and its writer, as a family file in compiler/writers would define them.
extern const TTargetTraits kTestTextTraits;
extern const TTargetWriter& kTestTextTargetWriter;

// Its character table: plain text, with the characters a marked-up text reader would take for
// markup (* _ [ ] and the backslash) behind a backslash.
extern const TCharTable kTestTextChars;

// Puts the test target (or a writer derived from its own) in place of the run's target, the
// run's own target left unset, so that nothing asks for HTML, RTF or IPF by name.
inline void UseTestTextTarget(WriterRun& run, const TTargetWriter& writer = kTestTextTargetWriter) {
  run.Ini.Target = TTarget();
  run.TargetStandIn = {&writer, &kTestTextTraits, {}};
}

}  // namespace skeldon
