/*
 * Reads the pixel size of bitmap and GIF files from their bytes, turns it into twips, and escapes
 * text for RTF, for HTML attributes and for character replacement tables. GetPictureSize chooses
 * the reader by the name's extension, reads the whole file, and keeps 300 by 300 twips when the
 * kind, the read or the measuring fails. Inline pictures and graphics characters are handed on to
 * the run's target writer.
 */
#include "compiler/writers/inline_graphics.h"

#include <algorithm>
#include <vector>

#include "compiler/foundation/file_names.h"
#include "compiler/writers/markup.h"
#include "compiler/writers/target_writer.h"
#include "compiler/writers/writer_run.h"
#include "platform/files.h"

namespace skeldon {

namespace {

constexpr std::uint16_t kUnmeasured = 300;

// Little-endian word at an offset; false when the file ends before it.
bool WordAt(const std::vector<std::uint8_t>& b, std::size_t offset, std::uint16_t& value) {
  if (offset + 2 > b.size()) return false;
  value = static_cast<std::uint16_t>(b[offset] | (b[offset + 1] << 8));
  return true;
}

bool MeasureBitmap(const std::vector<std::uint8_t>& b, std::uint16_t& w, std::uint16_t& h) {
  std::uint16_t kind = 0;
  if (!WordAt(b, 0, kind)) return false;
  // A first word of zero holds the width at offset 2 and the height at offset 4; any other first
  // word than zero or 0x4D42 is not measured.
  if (kind == 0) return WordAt(b, 2, w) && WordAt(b, 4, h);
  if (kind != 0x4D42) return false;
  if (!WordAt(b, 18, w) || !WordAt(b, 22, h)) return false;
  // A height below 2 or above 8000 takes the width: h = 1 with w = 40 gives 40 x 40.
  if (h < 2 || h > 8000) h = w;
  return true;
}

bool MeasureGif(const std::vector<std::uint8_t>& b, std::uint16_t& w, std::uint16_t& h) {
  if (b.size() < 11) return false;
  // The packed byte's top bit says whether a global colour table follows the screen header.
  const bool table = (b[10] & 0x80) != 0;
  // Example: packed byte 0x87 has the table bit and size bits 7, so the table holds 3 * 2^8 = 768
  // bytes and p = 13 + 768 = 781.
  std::size_t p = 13 + (table ? 3 * (std::size_t{1} << ((b[10] & 7) + 1)) : 0);
  if (p + 3 > b.size()) return false;
  // A block starting 0x21 0xF9 0x04 is 8 bytes long and is skipped; in both cases the width then
  // stands 5 bytes past the start of the following block.
  if (b[p] == 0x21 && b[p + 1] == 0xF9 && b[p + 2] == 0x04)
    p += 3 + 5 + 3;
  else
    p += 3;
  p += 2;
  return WordAt(b, p, w) && WordAt(b, p + 2, h);
}

// Pixels to twips; a size beyond the 16-bit field is held at its largest value.
std::uint16_t Twips(std::uint16_t pixels) {
  // Example: 7000 pixels give 70000, held at 65535.
  const std::uint32_t t = static_cast<std::uint32_t>(pixels) * 10;
  return static_cast<std::uint16_t>(t > 65535 ? 65535 : t);
}

}  // namespace

std::string RtfEscaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Example: "a{b" becomes "a\{b".
    if (c == '\\' || c == '{' || c == '}') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::string ReplaceChars(std::string_view text,
                         std::initializer_list<std::pair<char, std::string_view>> table) {
  std::string r;
  for (char c : text) {
    // Where two rows name the same character, the first one wins.
    const auto hit =
        std::find_if(table.begin(), table.end(), [c](const auto& row) { return row.first == c; });
    if (hit == table.end())
      r.push_back(c);
    else
      r += hit->second;
  }
  return r;
}

std::string HtmlAttributeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

bool IpfPictureNameUsable(WriterRun& run, std::string_view name) {
  if (name.find('\'') == std::string_view::npos) return true;
  run.Reporter.ReportSourceError({MessageId::PictureNameWithApostrophe, std::string(name)});
  return false;
}

bool MeasurePicture(const std::vector<std::uint8_t>& bytes, bool bitmap, std::uint16_t& width,
                    std::uint16_t& height) {
  return bitmap ? MeasureBitmap(bytes, width, height) : MeasureGif(bytes, width, height);
}

void GetPictureSize(std::string_view name, std::uint16_t& width, std::uint16_t& height) {
  // The kind is the picture's own extension: a folder "pics.bmp.d/" makes no GIF a bitmap.
  const bool bitmap = HasFileExtension(name, ".bmp");
  const bool gif = HasFileExtension(name, ".gif");
  width = kUnmeasured;
  height = kUnmeasured;
  if (!bitmap && !gif) return;
  const platform::ReadResult file = platform::read_file(name);
  if (!file.ok()) return;
  std::uint16_t w = 0, h = 0;
  if (!MeasurePicture(file.bytes, bitmap, w, h)) return;
  width = Twips(w);
  height = Twips(h);
}

void WriteInlineGraphic(WriterRun& run, std::string_view name) {
  Target(run).WriteInlineGraphic(run, name);
}

void WriteGraphicChar(WriterRun& run, std::uint8_t ch) {
  const TPassServices& ps = run.Passes;
  const std::uint8_t index = ps.GraphicCharIndex[ch];
  // An index of 0 means the character has no picture; indexes count from 1 into GraphicFileNames.
  if (index == 0 || index > ps.GraphicFileNames.size()) return;
  Target(run).WriteGraphicCharPicture(run, ps.GraphicFileNames[index - 1]);
  // AppendIpf drops a blank that follows a font change unless it is inside line drawing.
  run.CharConversion.Context.AfterFontChange = true;
}

}  // namespace skeldon
