// The run context of one Skeldon run: the writers' part (with the document model and the
// foundation's part beneath it) and every per-unit state struct of the passes, owned here and
// passed explicitly, so tests and runs never share state. One line per member; pass units add
// their own state struct as a new line.
#pragma once

#include "compiler/document/index_store.h"
#include "compiler/document/pass_services.h"
#include "compiler/foundation/foundation_run.h"
#include "compiler/passes/line_blocks.h"
#include "compiler/passes/link_pass.h"
#include "compiler/passes/link_writer.h"
#include "compiler/passes/output_filter.h"
#include "compiler/passes/output_pass.h"
#include "compiler/passes/reservations.h"
#include "compiler/passes/source_char_output.h"
#include "compiler/passes/source_reader.h"
#include "compiler/passes/table_scanner.h"
#include "compiler/writers/writer_run.h"

namespace skeldon {

struct CompilerRun : WriterRun {
  TSourceReaderState Reader;        // dot line, .IF conditions, pending .NR/.HD
  TLinkPassState LinkPass;          // link blocks, index char, frame groups, level styles
  TLinkWriterState LinkWriter;      // automatic links of running text
  TLineDrawingState LineDrawing;    // .LI line-drawing block
  TOutputFilterState OutputFilter;  // character output of running text
  TTableState Tables;               // .TA table being collected and its options
  TCompileContext Compile;          // compile run: driver, dispatcher, headings, lists, footnotes

  // What the writers report, the passes act on.
  CompilerRun() {
    Passes.PreformattedBlockOpened = [](DocumentRun& r) {
      ForgetLineEndsRead(static_cast<CompilerRun&>(r));
    };
  }
};

}  // namespace skeldon
