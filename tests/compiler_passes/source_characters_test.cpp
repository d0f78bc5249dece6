// Whole compile runs that follow single characters of the source to every file a reader opens:
// each character of a code page 850 source reaches every HTML target as itself, a doubled
// toggle character is that character (and never a zero byte) wherever text stands, a
// contents file's entry holds no toggle codes, and an ISO source's Windows punctuation
// reaches IPF as the plain stand-ins the formatter prints.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "compiler/foundation/ini_values.h"
#include "platform/text.h"
#include "tests/support/compiler_test_support.h"
#include "tests/support/output_text.h"

using namespace skeldon;

namespace {

// The HTML targets and the files of each that carry a heading's title, its text and its index
// entries to the reader.
struct THtmlTarget {
  const char* Name;
  const char* Target;
  bool NoFrames;
  std::vector<const char*> Files;
};

const THtmlTarget kHtmlTargets[] = {
    {"frames", "html", false, {"DOC/N001.HTML", "DOC/INDEX.HTML", "DOC/IDX_W.HTML"}},
    {"noframes", "html", true, {"DOC/N001.HTML", "DOC/INDEX.HTML", "DOC/IDX_W.HTML"}},
    {"htmlhelp", "htmlhelp", false, {"DOC/N001.HTML", "DOC/DOC.HHC", "DOC/DOC.HHK"}},
};

constexpr int kBytesPerRun = 8;

// The files a run wrote, for a failure's message.
std::string Names(const TRunResult& r) {
  std::string names;
  for (const auto& [name, text] : r.Files) names += name + " ";
  return names;
}

// Every byte 0x80-0xFF of a code page 850 source, inside a word of a heading, of the text, of
// an index entry and of a navigation text, comes out of every HTML target as its own character,
// also in the contents, the index and a navigation text: a box-drawing line as its plain ASCII
// form, every other character as itself (an entity name or a character reference).
TEST(SourceCharacters, EveryCodePage850CharacterReachesEveryHtmlTarget) {
  for (const THtmlTarget& t : kHtmlTargets) {
    // A few bytes per run: the run takes its internal toggle characters from the bytes its
    // source does not use, and a title stays short enough for every copy of it.
    for (int first = 0x80; first <= 0xFF; first += kBytesPerRun) {
      std::string words, marked;
      for (int b = first; b < first + kBytesPerRun; ++b) {
        const std::string word = "q" + std::string(1, static_cast<char>(b)) + "q";
        words += " " + word;
        // A word of its own after each entry: the index takes entries that differ in case only
        // (and some accents) for one.
        marked += "\n.IN " + word + " " + std::string(1, static_cast<char>('a' + b - first));
      }
      TestRun m(WholeRun(t.Target));
      m->Switches.NoFrames = t.NoFrames;
      m->Ini.ContentsCntFile = true;
      m->Ini.NextChapterLinkText = "Next" + words;
      const auto r = CompileText(m, Crlf(".1\nStart\n\nFirst.\n.1\nTitle" + words + "\n\nText" +
                                         words + "." + marked + "\n.1\nEnd\n\nLast.\n"));
      ASSERT_EQ(r.ExitCode, -1) << t.Name << "\n" << r.Console;
      for (const char* file : t.Files)
        ASSERT_TRUE(r.Files.count(file)) << t.Name << " " << file << " " << Names(r);
      for (int b = first; b < first + kBytesPerRun; ++b) {
        const char32_t u = platform::to_unicode(platform::CodePage::cp850, static_cast<uint8_t>(b));
        std::string want = "q";
        platform::append_utf8(want, u);
        want += "q";
        // A box-drawing line as a line of the plain ASCII drawing: "-" and "|" for the
        // straight lines, "+" for the corners, tees and crosses.
        if (u >= 0x2500 && u <= 0x257F)
          want = u == 0x2500 || u == 0x2550 ? "q-q" : u == 0x2502 || u == 0x2551 ? "q|q" : "q+q";
        for (const char* file : t.Files) {
          // The text between the tags as a browser shows it, and the attributes (a sitemap's
          // entries) too.
          const std::string& html = FileOf(r, file);
          const std::string seen = output_text::AsBrowserReads(output_text::HtmlText(html)) + "\n" +
                                   output_text::AsBrowserReads(html);
          // The index shows its first entry after the entries' initial in large type.
          const std::string entry = want.substr(1) + " " + static_cast<char>('a' + b - first);
          EXPECT_TRUE(Contains(seen, want) || Contains(seen, entry))
              << t.Name << " " << file << " byte 0x" << std::hex << b << " (U+"
              << static_cast<std::uint32_t>(u) << ")";
        }
      }
    }
  }
}

// Every output file of the run as its reader shows the text: HTML pages and sitemaps with
// their entities decoded, RTF and IPF as text; the .CNT and the project files as they are.
std::string ReaderText(const std::string& name, const std::string& bytes) {
  const std::string upper = output_text::LowerAscii(name);
  if (upper.ends_with(".html") || upper.ends_with(".hhc") || upper.ends_with(".hhk"))
    return output_text::Flat(output_text::HtmlText(bytes));
  if (upper.ends_with(".rtf")) return output_text::Flat(output_text::RtfText(bytes));
  if (upper.ends_with(".ipf")) return output_text::Flat(output_text::IpfText(bytes));
  return bytes;
}

// A doubled toggle character is that character once wherever text stands (running text, a
// note, a popup, a table cell, an index entry, a web address, a list item, a title), in every
// target: no file holds a zero byte, no control character is reported, and the reader finds
// the word with the single character.
TEST(SourceCharacters, ADoubledToggleCharacterIsThatCharacterEverywhere) {
  const struct {
    const char* Target;
    bool NoFrames;
    bool Popups;
  } targets[] = {{"html", false, false},     {"html", true, false},     {"html", false, true},
                 {"htmlhelp", false, false}, {"htmlhelp", false, true}, {"winhelp3", false, false},
                 {"winhelp4", false, false}, {"rtftext", false, false}, {"ipf", false, false}};
  // Where the word stands; "%" is the doubled toggle character.
  const struct {
    const char* Name;
    const char* Source;
    const char* Word;  // as the reader sees it, with "%" for the character
  } places[] = {
      {"text", ".1\nT\n\nA pa%%rt here.\n", "pa%rt"},
      {"note", ".FU {}\n.1\nT\n\nWord{a no%%te here} after.\n", "no%te"},
      {"table cell", ".1\nT\n\nText.\n\n.TA NO\nce%%ll   two\nthree   four\n.TA\n", "ce%ll"},
      {"index entry", ".1\nT\n\nText with ^en%%try in it.\n", "en%try"},
      {"list item", ".1\nT\n\nText.\n\n- an it%%em\n- another\n", "it%em"},
      {"title", ".1\nT\n\nText.\n.1\nTi%%tle\n\nMore.\n", "Ti%tle"},
      {"web address", ".1\nT\n\nSee http://example.com/a%%b for it.\n", "a%b"},
  };
  // The example's toggles that stand for themselves in every reader's text.
  for (const char toggle : std::string("~_!`@")) {
    for (const auto& t : targets) {
      for (const auto& p : places) {
        std::string source = p.Source, word = p.Word;
        for (std::size_t at; (at = source.find('%')) != std::string::npos;)
          source.replace(at, 1, 1, toggle);
        word.replace(word.find('%'), 1, 1, toggle);
        TestRun m(WholeRun(t.Target));
        m->Switches.NoFrames = t.NoFrames;
        m->Ini.FootnotesPopup = t.Popups;
        m->Ini.ContentsCntFile = true;
        const auto r = CompileText(m, Crlf(source));
        const std::string where = std::string(t.Target) + (t.NoFrames ? " noframes" : "") +
                                  (t.Popups ? " popups" : "") + " " + p.Name + " " + toggle;
        ASSERT_EQ(r.ExitCode, -1) << where << "\n" << r.Console;
        EXPECT_FALSE(Contains(r.Console, "decimal 0")) << where << "\n" << r.Console;
        bool found = false;
        for (const auto& [name, text] : r.Files) {
          EXPECT_EQ(text.find('\0'), std::string::npos) << where << " " << name;
          // A popup's text stands in its link, an RTF note in a group the text reader skips.
          found = found || Contains(ReaderText(name, text), word) || Contains(text, word);
        }
        EXPECT_TRUE(found) << where;
      }
    }
  }
}

// A contents entry is the heading's text without its toggles: the .CNT of WinHelp and the
// .HHC of HTML Help hold the plain words, as the pages' titles do.
TEST(SourceCharacters, AContentsEntryHoldsNoToggleCodes) {
  const struct {
    const char* Target;
    const char* File;
    const char* Entries[2];
  } cases[] = {
      {"winhelp4", "DOC.CNT", {"1 The important part", "2 An italic word and a fixed one="}},
      {"winhelp3", "DOC.CNT", {"1 The important part", "2 An italic word and a fixed one="}},
      {"htmlhelp",
       "DOC/DOC.HHC",
       {"value=\"The important part\"", "value=\"An italic word and a fixed one\""}},
  };
  for (const auto& c : cases) {
    TestRun m(WholeRun(c.Target));
    m->Ini.ContentsCntFile = true;
    const auto r = CompileText(m, Crlf(".1\nThe !important! part\n\nText.\n"
                                       ".2\nAn _italic_ word and a ~fixed~ one\n\nMore.\n"));
    ASSERT_EQ(r.ExitCode, -1) << c.Target << "\n" << r.Console;
    const std::string& file = FileOf(r, c.File);
    for (const char* entry : c.Entries)
      EXPECT_TRUE(Contains(file, entry)) << c.Target << " " << entry << "\n" << Printable(file);
  }
}

// An ISO source's Windows punctuation, which code page 850 lacks, reaches IPF as the plain
// stand-ins the formatter prints; what code page 850 has is itself.
TEST(SourceCharacters, WindowsPunctuationOfAnIsoSourceReachesIpfAsPlainStandIns) {
  const struct {
    const char* Iso;       // Windows-1252 text
    const char* Expected;  // the IPF text (code page 850), symbols decoded
  } cases[] = {
      {"M\xFCller\x92s \x84quote\x93 costs 5 \x80 \x97 or more\x85 \x99.",
       "M\x81ller's \"quote\" costs 5 EUR - or more... TM."},
      {"\x91one\x92 \x93two\x94 a\x96z \x8Cuvre \x9Cuf \x89", "'one' \"two\" a-z OEuvre oeuf o/oo"},
      {"5\xA2 no\xA0"
       "break",
       "5\xBD no\xFF"
       "break"},
  };
  for (const auto& c : cases) {
    TestRun m(WholeRun("ipf"));
    m->Ini.SourceIsIso = true;
    const auto r = CompileText(m, Crlf(std::string(".1\nT\n\n") + c.Iso + "\n"));
    ASSERT_EQ(r.ExitCode, -1) << r.Console;
    const std::string text = output_text::Flat(output_text::IpfText(FileOf(r, "DOC.IPF")));
    EXPECT_TRUE(Contains(text, c.Expected)) << Printable(text);
  }
}

// Every Windows-1252 byte 0x80-0x9F of an ISO source, inside a word of a heading, of the text
// and of an index entry: IPF, which is code page 850, holds the character where code page 850
// has it and its plain stand-in where it lacks it (a blank for the five bytes that name no
// character); every HTML target holds it as a browser reads that character, in the pages,
// their titles, the contents and the index, and no file names a control code by reference.
TEST(SourceCharacters, WindowsCharactersOfAnIsoSourceReachIpfAndHtmlAsThemselves) {
  // How IPF shows each byte from 0x80 on, in UTF-8.
  const char* const kIpfShows[32] = {"EUR", " ",    ",", "\u0192", "\"", "...",    "+", "+",
                                     "^",   "o/oo", "S", "<",      "OE", " ",      "Z", " ",
                                     " ",   "'",    "'", "\"",     "\"", "\u00B7", "-", "-",
                                     "~",   "TM",   "s", ">",      "oe", " ",      "z", "Y"};
  std::vector<int> bytes;
  for (int b = 0x80; b <= 0x9F; ++b) bytes.push_back(b);
  const auto word = [](int b) { return "q" + std::string(1, static_cast<char>(b)) + "q"; };
  for (std::size_t first = 0; first < bytes.size(); first += kBytesPerRun) {
    std::string words, marked;
    for (std::size_t k = first; k < first + kBytesPerRun; ++k) {
      words += " " + word(bytes[k]);
      marked +=
          "\n.IN " + word(bytes[k]) + " " + std::string(1, static_cast<char>('a' + k - first));
    }
    const std::string source = Crlf(".1\nStart\n\nFirst.\n.1\nTitle" + words + "\n\nText" + words +
                                    "." + marked + "\n.1\nEnd\n\nLast.\n");
    // IPF.
    {
      TestRun m(WholeRun("ipf"));
      m->Ini.SourceIsIso = true;
      const auto r = CompileText(m, source);
      ASSERT_EQ(r.ExitCode, -1) << r.Console;
      std::string shown;
      for (const char c : output_text::IpfText(FileOf(r, "DOC.IPF")))
        platform::append_utf8(
            shown, platform::to_unicode(platform::CodePage::cp850, static_cast<std::uint8_t>(c)));
      for (std::size_t k = first; k < first + kBytesPerRun; ++k) {
        const std::string want = std::string("q") + kIpfShows[bytes[k] - 0x80] + "q";
        // In the heading and in the text.
        std::size_t count = 0;
        for (std::size_t at = shown.find(want); at != std::string::npos;
             at = shown.find(want, at + 1))
          ++count;
        EXPECT_GE(count, 2u) << "IPF byte 0x" << std::hex << bytes[k] << ": " << shown;
      }
    }
    for (const THtmlTarget& t : kHtmlTargets) {
      TestRun m(WholeRun(t.Target));
      m->Switches.NoFrames = t.NoFrames;
      m->Ini.SourceIsIso = true;
      m->Ini.ContentsCntFile = true;
      ParseTextTemplate("HEADING", m->Ini.FileTitle);
      ParseTextTemplate("HEADING", m->Ini.MetaContent);
      const auto r = CompileText(m, source);
      ASSERT_EQ(r.ExitCode, -1) << t.Name << "\n" << r.Console;
      for (const char* file : t.Files)
        ASSERT_TRUE(r.Files.count(file)) << t.Name << " " << file << " " << Names(r);
      for (const auto& [name, html] : r.Files) {
        // "&#128;" to "&#159;" name control codes, whatever the byte meant in the source.
        for (int code = 128; code <= 159; ++code)
          EXPECT_FALSE(Contains(html, "&#" + std::to_string(code) + ";"))
              << t.Name << " " << name << " names control code " << code;
      }
      for (std::size_t k = first; k < first + kBytesPerRun; ++k) {
        const int b = bytes[k];
        const char32_t u =
            platform::to_unicode(platform::CodePage::cp1252, static_cast<uint8_t>(b));
        if (u < 0xA0) continue;  // no character: nothing to find
        std::string want = "q";
        platform::append_utf8(want, u);
        want += "q";
        for (const char* file : t.Files) {
          const std::string& html = FileOf(r, file);
          const std::string seen = output_text::AsBrowserReads(output_text::HtmlText(html)) + "\n" +
                                   output_text::AsBrowserReads(html);
          const std::string entry = want.substr(1) + " " + static_cast<char>('a' + k - first);
          EXPECT_TRUE(Contains(seen, want) || Contains(seen, entry))
              << t.Name << " " << file << " byte 0x" << std::hex << b << " (U+"
              << static_cast<std::uint32_t>(u) << ")";
        }
        // The page's title and its META description, where the target writes one, too.
        const std::string& page = FileOf(r, "DOC/N001.HTML");
        const std::string head = output_text::AsBrowserReads(page.substr(0, page.find("<BODY")));
        for (const char* part : {"<title>", "<META NAME=\"description\""}) {
          const std::size_t at = head.find(part);
          if (at == std::string::npos && part[1] == 'M') continue;
          ASSERT_NE(at, std::string::npos) << t.Name << " " << part << "\n" << head;
          EXPECT_TRUE(Contains(head.substr(at, head.find('\n', at) - at), want))
              << t.Name << " " << part << " byte 0x" << std::hex << b << "\n"
              << head;
        }
      }
    }
  }
}

}  // namespace
