#include "compiler/writers/target_writer.h"

#include "compiler/writers/writer_run.h"

namespace skeldon {

// The one place that asks which target runs. A run without a target stops while reading its
// ini file ("target" missing), so the passes always find one of the three.
const TTargetWriter& Target(const WriterRun& run) {
  const TTargetFlags& t = run.Ini.TargetFlags;
  if (t.Ipf) return kIpfTargetWriter;
  if (t.RtfFamily) return kRtfTargetWriter;
  return kHtmlTargetWriter;
}

}  // namespace skeldon
