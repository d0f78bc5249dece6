#include "compiler/writers/target_writer.h"

#include "compiler/writers/html_target.h"
#include "compiler/writers/ipf_target.h"
#include "compiler/writers/rtf_target.h"
#include "compiler/writers/writer_run.h"

namespace skeldon {

// The one place that asks which target runs. A run without a target stops while reading its
// ini file ("target" missing), so the passes always find one of the three.
TTargetWriter& Target(const WriterRun& run) {
  static THtmlTarget html;
  static TRtfTarget rtf;
  static TIpfTarget ipf;
  const TTargetFlags& t = run.Ini.TargetFlags;
  if (t.Ipf) return ipf;
  if (t.RtfFamily) return rtf;
  return html;
}

}  // namespace skeldon
