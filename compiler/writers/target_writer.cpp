#include "compiler/writers/target_writer.h"

#include "compiler/writers/html_target.h"
#include "compiler/writers/ipf_target.h"
#include "compiler/writers/rtf_target.h"
#include "compiler/writers/writer_run.h"

namespace skeldon {

// The one place that asks which target runs. A run without a target stops while reading its
// ini file ("target" missing), so the passes always find one of the three.
// The writers have no members, so the three are made before the program starts and need no
// guard on the passes' per-character paths.
namespace {
constinit const THtmlTarget kHtml;
constinit const TRtfTarget kRtf;
constinit const TIpfTarget kIpf;
}  // namespace

const TTargetWriter& Target(const WriterRun& run) {
  const TTargetFlags& t = run.Ini.TargetFlags;
  if (t.Ipf) return kIpf;
  if (t.RtfFamily) return kRtf;
  return kHtml;
}

}  // namespace skeldon
