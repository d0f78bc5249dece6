// The RTF conversion back to source as the fuzz targets run it: messages dropped, and every
// input ending as a finished conversion or a failure with its code, never anything else.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

#include "compiler/rtf_reader/from_rtf.h"

namespace fuzz_support {

class QuietRtfSink : public skeldon::RtfConversionSink {
 public:
  void ReportConversionMessage(std::string_view, std::string_view, bool) override {}
};

inline void ConvertRtfAndCheck(const std::string& rtf, const std::string& fileName,
                               const skeldon::TRtfConversionSettings& settings) {
  QuietRtfSink sink;
  const skeldon::TRtfConversionResult r = skeldon::ConvertRtfBytes(rtf, fileName, settings, sink);
  if (r.Succeeded != (r.StopCode == 0)) std::abort();
  if (!r.Succeeded && r.StopCode != 12 && r.StopCode != 31) std::abort();
  if (!r.Succeeded && !r.Output.empty()) std::abort();
}

}  // namespace fuzz_support
