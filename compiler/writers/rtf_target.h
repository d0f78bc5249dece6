// The target writer for RTF: the WinHelp 3 and WinHelp 4 topic files and RTF text.
#pragma once

#include "compiler/writers/target_writer.h"

namespace skeldon {

class TRtfTarget final : public TTargetWriter {
 public:
  // ---- Run, files and pages ----

  // ---- end of run, files and pages ----

  // ---- Topics and headings ----

  // ---- end of topics and headings ----

  // ---- Running text: characters, line starts, pictures ----

  // ---- end of running text ----

  // ---- Dot commands ----

  // ---- end of dot commands ----

  // ---- Links, lists, tables, line blocks, index and contents ----

  // ---- end of links, lists, tables, line blocks, index and contents ----
};

}  // namespace skeldon
