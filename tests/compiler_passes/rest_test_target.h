// A target of the tests' own in a markup of its own, a reStructuredText-like one, made by the
// recipe for a new target (docs/design.md, "A new target of Skeldon") and nothing else: its row,
// its traits row, its character table, its family state and a writer of the events it writes
// otherwise than plain text. Its row stands in no table, so no user can choose it: a test makes
// it the run's target with UseTestTextTarget(run, kRestRow).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/writers/target_writer.h"

namespace skeldon {

// What the family keeps over a run: the index marks of the topic being written, for the index
// lines at its end, and the notes whose text it writes there.
struct TRestFamilyState {
  std::vector<std::string> IndexMarks;
  std::vector<std::size_t> Notes;  // indexes into run.Passes.NoteTexts
  bool InNoteText = false;         // its notes' texts are being written
};

extern const TTargetTraits kRestTraits;
extern const TCharTable kRestChars;
extern const TTargetWriter& kRestTargetWriter;
extern const TTargetRow kRestRow;

}  // namespace skeldon
