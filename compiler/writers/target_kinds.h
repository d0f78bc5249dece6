// The kinds and settings the passes hand to a target's events (compiler/writers/target_writer.h)
// and keep between them: small enough for the passes' own state to hold without the writer.
#pragma once

#include <cstdint>

namespace skeldon {

// The kind of a list (.UL, .OL/.SL): of each open list and of the items a level's counter counts.
enum class TListKind : std::uint8_t { Bulleted, Numbered };

// Where .TP places a table's cells: Automatic lets the target align numbers and spans itself.
enum class TTableAlignment : std::uint8_t { Automatic, Left, Right, Centre };

// The merge mark of a column in a table row, where the target merges the cells a spanning cell
// covers.
enum class TMergeMark : std::uint8_t {
  None,
  First,   // the first column of a merge
  Merged,  // merged into the column before it
};

// Where the pictures of the .BM command stand (set by .BM center, left or right).
enum class TPictureAlignment : std::uint8_t { Centre, Left, Right };

}  // namespace skeldon
