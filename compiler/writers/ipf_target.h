// The target writer for IPF source for the IPF compiler.
#pragma once

#include "compiler/writers/target_writer.h"

namespace skeldon {

class TIpfTarget final : public TTargetWriter {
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
