// Arbitrary bytes as the contents file ("input.CNT") beside a help RTF file (the rest after the
// first NUL) converted back to source: the headings are looked up in whatever the contents file
// holds, and the conversion finishes or fails with its code, never anything else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "compiler/rtf_reader/from_rtf.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/rtf_conversion_check.h"

namespace {

// Help topics with titles, so that the contents file is searched for them.
const char kHelp[] =
    "{\\rtf1 #{\\footnote # A}${\\footnote Book}K{\\footnote one}Text\\page"
    "#{\\footnote # B}${\\footnote Don\\rquote t stop}Body\\par\\page}";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string folder = fuzz_support::MakeTempFolder("help-cnt-fuzz");
  if (size > 64 * 1024) return 0;
  const fuzz_support::TwoParts parts = fuzz_support::SplitAtFirstNul(data, size);
  fuzz_support::WriteBytes(folder + "/input.CNT", std::string(parts.first));
  const std::string rtf(parts.split ? parts.second : std::string_view(kHelp));
  skeldon::TRtfConversionSettings settings;
  settings.PopupDirectory = folder;
  fuzz_support::ConvertRtfAndCheck(rtf, folder + "/input.rtf", settings);
  return 0;
}
