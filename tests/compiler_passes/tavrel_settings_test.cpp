// The settings Skeldon reads Tavrel's documents with (data/tavrel.ini and its siblings): every
// character Tavrel prints from a document reaches the pages and the RTF file as that letter.
#include <gtest/gtest.h>

#include <string>

#include "compiler/foundation/ini_file.h"
#include "platform/text.h"
#include "tests/support/compiler_test_support.h"
#include "tests/support/output_text.h"

using namespace skeldon;

namespace {

constexpr char kEsc = 0x1B, kFs = 0x1C, kBlock = 0x1D;

std::string Hex(int code) {
  static const char kDigits[] = "0123456789ABCDEF";
  return {kDigits[code >> 4], kDigits[code & 15]};
}

// The codes of one document: a document that held every code from 0x80 up would leave
// Skeldon no byte for its own marks of the toggles.
constexpr int kCodesPerDocument = 32;

// A WordStar document as Tavrel reads it: each extended character of code page 850 from
// `first` on as ESC, the character, FS, once on its own and once right after a tagged block,
// each between marks that name its code ("zq80y...yqz", "zb80y...ybz").
std::string WordStarDocument(int first) {
  std::string text = ".1\r\nExtended characters\r\n\r\n";
  for (int code = first; code < first + kCodesPerDocument; ++code) {
    const std::string c{kEsc, static_cast<char>(code), kFs};
    text += "zq" + Hex(code) + "y" + c + "yqz ";
    text += "zb" + Hex(code) + "y" + std::string{kBlock, 0x30, 0x31, 'x', 0x30, 0x31, kBlock} + c +
            "ybz\r\n";
  }
  return text;
}

// What stands between the marks of the code in the reader's text (UTF-8), or "(none)".
std::string Between(const std::string& text, const std::string& kind, int code) {
  const std::string open = "z" + kind + Hex(code) + "y", close = "y" + kind + "z";
  const std::size_t a = text.find(open);
  if (a == std::string::npos) return "(none)";
  const std::size_t b = text.find(close, a + open.size());
  if (b == std::string::npos) return "(none)";
  return text.substr(a + open.size(), b - a - open.size());
}

// The letter as the reader's text (UTF-8) holds it.
std::string Utf8Of(char32_t letter) {
  std::string text;
  platform::append_utf8(text, letter);
  return text;
}

TRunResult CompileWithShippedSettings(TestRun& m, std::string_view target, int first) {
  m->Switches.IniFileName = SourceDir() + "/data/tavrel.ini";
  ReadIniText(*m, corvina_test::ReadFile(m->Switches.IniFileName), true);
  m.SetTarget(target);
  return CompileText(m, WordStarDocument(first));
}

TEST(TavrelSettings, WordStarExtendedCharactersReachThePagesAsTheirLetters) {
  for (int first = 0x80; first < 0x100; first += kCodesPerDocument) {
    TestRun m(WholeRun("html", "chars.ws"));
    const auto r = CompileWithShippedSettings(m, "html", first);
    ASSERT_EQ(r.ExitCode, -1) << r.Console;
    std::string pages;
    for (const auto& [name, bytes] : r.Files)
      if (name.ends_with(".html")) pages += output_text::AsBrowserReads(bytes);
    for (int code = first; code < first + kCodesPerDocument; ++code) {
      const auto byte = static_cast<std::uint8_t>(code);
      // A box-drawing line is drawn with its plain ASCII line, as the pages draw it.
      const char line = BoxDrawingLine(byte);
      const std::string letter =
          line != 0 ? std::string(1, line)
                    : Utf8Of(platform::to_unicode(platform::CodePage::cp850, byte));
      for (const char* kind : {"q", "b"})
        EXPECT_EQ(Between(pages, kind, code), letter) << "code " << Hex(code) << " mark " << kind;
    }
  }
}

TEST(TavrelSettings, WordStarExtendedCharactersReachTheRtfFileAsTheirLetters) {
  for (int first = 0x80; first < 0x100; first += kCodesPerDocument) {
    TestRun m(WholeRun("rtftext", "chars.ws"));
    const auto r = CompileWithShippedSettings(m, "rtftext", first);
    ASSERT_EQ(r.ExitCode, -1) << r.Console;
    const std::string& rtf = FileOf(r, "chars.RTF");
    ASSERT_FALSE(rtf.empty()) << FileNames(r);
    const std::string text =
        platform::code_page_to_utf8(output_text::RtfText(rtf), platform::CodePage::cp1252);
    for (int code = first; code < first + kCodesPerDocument; ++code) {
      const auto byte = static_cast<std::uint8_t>(code);
      const char32_t letter = platform::to_unicode(platform::CodePage::cp850, byte);
      // Windows-1252 has no box drawing and no shades: those are a line or a blank.
      if (!platform::from_unicode(platform::CodePage::cp1252, letter)) continue;
      for (const char* kind : {"q", "b"})
        EXPECT_EQ(Between(text, kind, code), Utf8Of(letter))
            << "code " << Hex(code) << " mark " << kind;
    }
  }
}

}  // namespace
