// Arbitrary bytes as the PDF outline file job I leaves ("t.ps_cnt") and as a title, appended
// with the document's marks to its PostScript file: the file keeps its old bytes in front and
// gains exactly the marks and the outline.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "formatter/common/file_services.h"
#include "formatter/console/pdf_output.h"
#include "fuzz/derived_world.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz_support::DerivedWorld world("pdf-outline-fuzz");
  if (size > 64 * 1024) return 0;
  const fuzz_support::TwoParts parts = fuzz_support::SplitAtFirstNul(data, size);
  const std::string outline(parts.first);
  tavrel::PdfDocumentValues values;
  values.Title = std::string(parts.second);
  world.Settings.PsWithContents = 1;
  tavrel::FileContext files;
  files.CurrentDocument = world.Path("t.ws");
  files.ProgramDirectory = world.Folder;
  files.Settings = &world.Settings;
  const std::string ps = tavrel::MakePostScriptFileName(world.Path("t.ps"), files);
  const std::string before = "%!PS-Adobe-3.0\r\n%%EOF\r\n";
  fuzz_support::WriteBytes(ps, before);
  fuzz_support::WriteBytes(world.Path("t.ps_cnt"), outline);
  const std::tm when{};
  const tavrel::PdfMarkResult r =
      tavrel::AppendPdfMarks(world.Path("t.ws"), values, files, nullptr, when);
  if (!r.ok() || !r.Appended) std::abort();
  const platform::ReadTextResult after = platform::read_text_file(ps);
  const std::string marks = tavrel::PdfMarksText(values, true, when);
  if (!after.ok() || after.text != before + marks + outline) std::abort();
  return 0;
}
