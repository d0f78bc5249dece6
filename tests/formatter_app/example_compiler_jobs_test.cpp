// Make > HTML files and Make > RTF file on the documents that come with the suite, as the
// window starts them: the build folder's skeldon with the settings beside it that the window
// picks for the document, in the document's folder. Every word of the document's text is in
// what a reader of the output sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "formatter/common/settings_record.h"
#include "formatter/console/job_control.h"
#include "formatter/console/started_programs.h"
#include "formatter/fonts/fonts_ini.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tests/formatter_app/text_words.h"
#include "tests/support/output_text.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using corvina_test::MissingWords;
using corvina_test::ReadFile;
using corvina_test::TextWords;

// A document's text as WordStar keeps it: bit 7 of a .ws document marks soft characters, and a
// 0x1D block (closed where its first two bytes stand again before a 0x1D) is data, not text.
std::string PlainText(const std::string& bytes, bool wordStar) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (wordStar && bytes[i] == '\x1D' && i + 2 < bytes.size()) {
      std::size_t end = i + 3;
      while (end < bytes.size() && !(bytes[end] == '\x1D' && bytes[end - 2] == bytes[i + 1] &&
                                     bytes[end - 1] == bytes[i + 2]))
        ++end;
      i = end;
      continue;
    }
    text += wordStar ? static_cast<char>(bytes[i] & 0x7F) : bytes[i];
  }
  return text;
}

// An RTF file with each note read as a paragraph of its own where it stands, as a reader reads
// it at the page's foot (the RTF reader of the tests leaves note groups out).
std::string WithNotesAsText(std::string rtf) {
  const std::string note = "\\footnote";
  for (std::size_t at = rtf.find(note); at != std::string::npos; at = rtf.find(note, at + 1)) {
    if (at + note.size() < rtf.size() &&
        std::isalpha(static_cast<unsigned char>(rtf[at + note.size()])))
      continue;
    const bool marked = at >= 2 && rtf.compare(at - 2, 2, "\\*") == 0;  // "\*": skip if unknown
    rtf.replace(marked ? at - 2 : at, note.size() + (marked ? 2 : 0), "\\par");
  }
  return rtf;
}

// What a reader sees of every page (HTML bodies, entities decoded) or RTF file (control words
// left out, "\'hh" read as a Windows character) below the folder, in UTF-8.
std::string ReaderText(const fs::path& folder, bool html) {
  std::string text;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    std::string ext = e.path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (html && ext == ".html")
      text += skeldon::output_text::AsBrowserReads(
          skeldon::output_text::HtmlText(skeldon::output_text::HtmlBody(ReadFile(e.path()))));
    if (!html && ext == ".rtf")
      text += platform::code_page_to_utf8(
          skeldon::output_text::RtfText(WithNotesAsText(ReadFile(e.path()))),
          platform::CodePage::cp1252);
    text += "\n";
  }
  return text;
}

// Runs the job as the window does (the settings it picks for the document and the program
// language, /q /hold) in the document's folder; the exit code is checked, Skeldon's messages
// returned.
std::string RunJob(const fs::path& folder, const std::string& document, bool html,
                   std::uint8_t language = 0) {
  const fs::path skeldon = SKELDON_PROGRAM;
  const fs::path ini =
      skeldon.parent_path() / tavrel::CompilerSettingsName(folder / document, language);
  EXPECT_TRUE(fs::exists(ini)) << ini;
  std::vector<std::string> argv = {skeldon.string(), ini.string()};
  if (html) argv.push_back("/html");
  for (const char* a : {"/q", "/hold"}) argv.push_back(a);
  argv.push_back(document);
  const fs::path log = folder.parent_path() / "skeldon.log";
  EXPECT_EQ(corvina_test::RunProgramIn(folder.string(), argv, log.string()), 0) << ReadFile(log);
  return ReadFile(log);
}

struct ExampleCase {
  const char* document;  // in examples/
  // Lines the output leaves out, and why: the document's conditions, read without a condition
  // word (the Make menu passes none), are false for them.
  std::vector<std::string> leftOut;
};

TEST(ExampleCompilerJobs, BothJobsWriteEveryWordOfTheExamples) {
  const fs::path skeldon = SKELDON_PROGRAM;
  // Every document the suite brings (not the headings template, and not include_part.ws,
  // which conditions.ws includes as its part).
  const ExampleCase cases[] = {
      {"conditions.ws",
       {"Printed version.", "For print (ELSE acts as EL).", "Both words are defined.",
        // TAVREL names the formatter: true for Tavrel, false for Skeldon.
        "One of them is defined.", "Wrong syntax: the condition is false.",
        "A second IF replaces the first."}},
      {"heading_styles.ws", {}},
      {"held.ws", {}},
      {"index.ws", {}},
      {"margins.ws", {}},
      {"notes.ws", {}},
      {"plain.txt", {}},
  };
  corvina_test::TempDir dir("example-compiler-jobs");
  for (const ExampleCase& c : cases) {
    const fs::path source = fs::path(CORVINA_SOURCE_DIR) / "examples" / c.document;
    const std::string bytes = ReadFile(source);
    std::string text = PlainText(bytes, source.extension() == ".ws");
    for (const std::string& line : c.leftOut) {
      const std::size_t at = text.find(line);
      ASSERT_NE(at, std::string::npos) << c.document << ": " << line;
      text.erase(at, line.size());
    }
    const std::vector<std::string> words = TextWords(text);
    ASSERT_FALSE(words.empty()) << c.document;
    for (const bool html : {true, false}) {
      SCOPED_TRACE(std::string(c.document) + (html ? " /html" : " RTF"));
      const fs::path folder = dir.Path() / (std::string(html ? "html-" : "rtf-") + c.document);
      fs::create_directories(folder);
      fs::copy_file(source, folder / c.document);
      const std::string log = RunJob(folder, c.document, html);
      const std::string shown = ReaderText(folder, html);
      EXPECT_EQ(MissingWords(words, shown), "") << log << "\n" << shown;
    }
  }
}

// A document Tavrel reads in Windows characters (a .txt document, or one whose first line is
// .WI) or in code page 850 (first line .IB), with umlauts and sharp s in its heading and text.
struct LettersCase {
  const char* document;
  const char* bytes;
  platform::CodePage codePage;
  const char* pageMarkup = "";  // what the toggles in it make of their words on the page
};

TEST(ExampleCompilerJobs, BothJobsKeepTheLettersOfAWindowsOrCodePage850Document) {
  const LettersCase cases[] = {
      {"windows.txt",
       ".1\r\n\xDC"
       "bergr\xF6\xDF"
       "e der Stra\xDF"
       "e\r\n"
       "Gr\xF6\xDF"
       "e und M\xFCller \xE4rgern \xC4pfel, \xD6"
       "fen und Sch\xFCsseln.\r\n",
       platform::CodePage::cp1252},
      {"windows.ws",
       ".WI\r\n.1\r\nF\xFC\xDF"
       "e im Gr\xFCnen\r\n"
       "Die S\xFC\xDF"
       "e der Gr\xF6\xDF"
       "e: \xC4rger, \xD6l und \xDC"
       "bel, Stra\xDF"
       "e.\r\n",
       platform::CodePage::cp1252},
      // ^B bold and ^Y italic keep their meaning: the words inside them are text too.
      {"ibm.ws",
       ".IB\r\n.1\r\n\x9A"
       "bergr\x94\xE1"
       "e der Stra\xE1"
       "e\r\n"
       "Gr\x94\xE1"
       "e und \x02M\x81ller\x02 \x84rgern \x19\x8E"
       "pfel\x19, \x99"
       "fen und "
       "Sch\x81sseln.\r\n",
       platform::CodePage::cp850, "<B>M&uuml;ller</B> &auml;rgern <I>&Auml;pfel</I>"},
      {"ibm.txt",
       ".IB\r\n.1\r\nF\x81\xE1"
       "e im Gr\x81nen\r\n"
       "Die S\x81\xE1"
       "e der Gr\x94\xE1"
       "e: \x8E"
       "rger, \x99l und \x9A"
       "bel.\r\n",
       platform::CodePage::cp850},
  };
  corvina_test::TempDir dir("compiler-job-letters");
  for (const LettersCase& c : cases) {
    std::string text = platform::code_page_to_utf8(c.bytes, c.codePage);
    std::erase_if(text, [](char ch) { return ch == '\x02' || ch == '\x19'; });
    const std::vector<std::string> words = TextWords(text, true);
    ASSERT_FALSE(words.empty()) << c.document;
    for (const bool html : {true, false}) {
      SCOPED_TRACE(std::string(c.document) + (html ? " /html" : " RTF"));
      const fs::path folder = dir.Path() / (std::string(html ? "html-" : "rtf-") + c.document);
      fs::create_directories(folder);
      corvina_test::WriteFile(folder / c.document, c.bytes);
      const std::string log = RunJob(folder, c.document, html);
      const std::string shown = ReaderText(folder, html);
      EXPECT_EQ(MissingWords(words, shown, true), "") << log << "\n" << shown;
      if (html && *c.pageMarkup != 0) {
        std::string pages;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
          if (e.path().extension() == ".html") pages += ReadFile(e.path());
        EXPECT_NE(pages.find(c.pageMarkup), std::string::npos) << pages;
      }
    }
  }
}

// The "src" of every image, frame and contents-tree picture on the pages of a site, also inside
// the tree's script, where the quotes are escaped: page name and the name it uses.
std::vector<std::pair<std::string, std::string>> Sources(const fs::path& site) {
  static const std::regex kSource(R"re(src=\\?"([^"\\]*))re", std::regex::icase);
  std::vector<std::pair<std::string, std::string>> sources;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(site)) {
    if (!e.is_regular_file() || e.path().extension() != ".html") continue;
    const std::string page = ReadFile(e.path());
    for (std::sregex_iterator m(page.begin(), page.end(), kSource), end; m != end; ++m)
      sources.emplace_back(fs::relative(e.path(), site).string(), (*m)[1].str());
  }
  return sources;
}

// Whether the name, relative to the folder, is there under exactly that name: a browser on a
// server that tells case apart does not find "Foto.bmp" under "foto.bmp".
bool ThereExactly(const fs::path& folder, const std::string& name) {
  fs::path at = folder;
  for (const fs::path& part : fs::path(name)) {
    if (part == ".") continue;
    bool found = false;
    if (fs::is_directory(at))
      for (const fs::directory_entry& e : fs::directory_iterator(at))
        if (e.path().filename() == part) found = true;
    if (!found) return false;
    at /= part;
  }
  return fs::is_regular_file(at);
}

// Each "src" of the site's pages that is not there as a file, one a line.
std::string MissingSources(const fs::path& site) {
  std::string missing;
  for (const auto& [page, name] : Sources(site))
    if (!ThereExactly((site / page).parent_path(), name)) missing += page + ": " + name + "\n";
  return missing;
}

bool Uses(const std::vector<std::pair<std::string, std::string>>& sources,
          const std::string& name) {
  return std::any_of(sources.begin(), sources.end(),
                     [&](const auto& s) { return s.second == name; });
}

// The document's first lines as Tavrel reads it: WordStar's, Windows characters (.txt) or code
// page 850 (.IB first).
struct DocumentKind {
  const char* name;
  const char* start;
};
constexpr DocumentKind kDocumentKinds[] = {
    {"bilder.ws", ""}, {"bilder.txt", ""}, {"cp850.ws", ".IB\r\n"}};

// Make > HTML files on a document with pictures beside it whose names on disk differ in case
// from what the document writes (and one that agrees), in both program languages and for each
// reading of the document: every picture, every picture of the contents tree, is in the site
// under the name its page uses, the same file as the one beside the document, and the run says
// nothing is missing.
TEST(ExampleCompilerJobs, TheHtmlJobsSiteHoldsEveryPictureItsPagesName) {
  // Name in the document, name on disk, contents.
  const struct {
    const char* named;
    const char* onDisk;
    const char* bytes;
  } pictures[] = {{"Foto.bmp", "Foto.bmp", "BM photo"},
                  {"skizze.gif", "SKIZZE.GIF", "GIF89a sketch"},
                  {"Plan.GIF", "plan.gif", "GIF89a plan"}};
  corvina_test::TempDir dir("compiler-job-pictures");
  for (const DocumentKind& kind : kDocumentKinds) {
    for (const std::uint8_t language : {0, 1}) {
      SCOPED_TRACE(std::string(kind.name) + " language " + std::to_string(language));
      const fs::path folder = dir.Path() / (std::to_string(language) + "-" + kind.name);
      fs::create_directories(folder);
      std::string text = std::string(kind.start) + ".1\r\nPictures\r\nThe photo follows.\r\n.BM " +
                         pictures[0].named + "\r\n.2\r\nSketch\r\nThe sketch:\r\n.BM " +
                         pictures[1].named + "\r\n.2\r\nPlan\r\n.BM " + pictures[2].named +
                         "\r\n.1\r\nMore\r\nThe end.\r\n";
      corvina_test::WriteFile(folder / kind.name, text);
      for (const auto& p : pictures) corvina_test::WriteFile(folder / p.onDisk, p.bytes);
      const std::string log = RunJob(folder, kind.name, true, language);
      const fs::path site = folder / fs::path(kind.name).stem();
      const auto sources = Sources(site);
      EXPECT_EQ(MissingSources(site), "") << log;
      for (const char* tree : {"treeno.gif", "treeopen.gif", "treeclos.gif", "treempty.gif"})
        EXPECT_TRUE(Uses(sources, tree)) << tree;
      for (const auto& p : pictures) {
        // The pages name the picture in small letters, as the settings' "filename appearance"
        // asks; the copy is the picture beside the document.
        std::string name = p.named;
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(Uses(sources, name)) << name;
        if (ThereExactly(site, name)) {
          EXPECT_EQ(ReadFile(site / name), p.bytes) << name;
        }
      }
      EXPECT_EQ(log.find("missing"), std::string::npos) << log;
      EXPECT_EQ(log.find("nicht vorhanden"), std::string::npos) << log;
    }
  }
}

// Every form of picture line Tavrel prints, through Make > HTML files in both program
// languages: a .BM line with an alignment word of either language before or after the name (in
// any case, a name in quotes with a blank in it), a name in a folder beside the document, and a
// character that stands for a picture (.GR, which also drops a leading "C:", and .BT, with or
// without a blank before the character). Each picture is in the site under the name its page
// uses, with the bytes of the picture beside the document; no character stands in the text for
// its picture; a picture found nowhere is said, and no other.
TEST(ExampleCompilerJobs, EveryPictureLineTavrelPrintsGivesItsPictureInTheSite) {
  const struct {
    const char* line;    // the picture's line in the document
    const char* text;    // a line of text after it (a graphics character's use), or ""
    const char* onDisk;  // the picture beside the document; "" when there is none
    const char* src;     // the name the page uses
  } cases[] = {
      {".BM Foto.gif", "", "Foto.gif", "foto.gif"},
      {".BM ZENTRIERT Stern.gif", "", "Stern.gif", "stern.gif"},
      {".BM mond.gif zentriert", "", "Mond.gif", "mond.gif"},
      {".BM CENTERED Sonne.gif", "", "Sonne.gif", "sonne.gif"},
      {".BM Center Wolke.gif", "", "Wolke.gif", "wolke.gif"},
      {".BM LEFT Baum.gif", "", "Baum.gif", "baum.gif"},
      {".BM links Haus.gif", "", "Haus.gif", "haus.gif"},
      {".BM Right Berg.gif", "", "Berg.gif", "berg.gif"},
      {".BM Fluss.gif RECHTS", "", "Fluss.gif", "fluss.gif"},
      {".BM \"See Blick.gif\" RECHTS", "", "See Blick.gif", "see blick.gif"},
      {".BM bilder/Karte.gif", "", "bilder/Karte.gif", "karte.gif"},
      {".bm rechts bilder/Weg.gif", "", "bilder/Weg.gif", "weg.gif"},
      {".GR@ skizze.gif", "Hier steht @ die Skizze.", "skizze.gif", "skizze.gif"},
      {".GR# C:Pfeil.gif", "Ein Pfeil # zeigt.", "Pfeil.gif", "pfeil.gif"},
      {".gr~ bilder/Linie.gif", "Eine Linie ~ trennt.", "bilder/Linie.gif", "linie.gif"},
      {".BT% kreis.gif", "Ein Kreis % rollt.", "Kreis.gif", "kreis.gif"},
      {".BT $ bilder/Quadrat.gif", "Ein Quadrat $ steht.", "bilder/Quadrat.gif", "quadrat.gif"},
      {".BM RECHTS Fehlt.gif", "", "", "fehlt.gif"},
      {".GR& fort.gif", "Ein Zeichen & fehlt.", "", "fort.gif"},
  };
  const struct {
    std::uint8_t language;
    const char* missing;  // the message for a picture found nowhere, %s its name
  } languages[] = {{0, "graphics file %s missing."},
                   {1, "Grafik-Datei %s ist noch nicht vorhanden."}};
  corvina_test::TempDir dir("compiler-job-picture-lines");
  for (const auto& l : languages) {
    SCOPED_TRACE("language " + std::to_string(l.language));
    const fs::path folder = dir.Path() / std::to_string(l.language);
    fs::create_directories(folder / "bilder");
    std::string text = ".1\r\nBilder\r\nDie Bilder folgen.\r\n";
    for (const auto& c : cases) {
      text += std::string(c.line) + "\r\n";
      if (*c.text != 0) text += std::string(c.text) + "\r\n";
      if (*c.onDisk != 0)
        corvina_test::WriteFile(folder / c.onDisk, std::string("GIF89a ") + c.onDisk);
    }
    text += "Das Ende.\r\n";
    corvina_test::WriteFile(folder / "bilder.ws", text);
    const std::string log = RunJob(folder, "bilder.ws", true, l.language);
    const fs::path site = folder / "bilder";
    const auto sources = Sources(site);
    std::string expectedMissing;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.line);
      EXPECT_TRUE(Uses(sources, c.src)) << c.src << "\n" << log;
      std::string said = l.missing;
      said.replace(said.find("%s"), 2, c.src);
      if (*c.onDisk == 0) {
        expectedMissing += "n000.html: " + std::string(c.src) + "\n";
        EXPECT_NE(log.find(said), std::string::npos) << log;
        continue;
      }
      EXPECT_EQ(log.find(said), std::string::npos) << log;
      EXPECT_TRUE(ThereExactly(site, c.src)) << c.src << "\n" << log;
      if (ThereExactly(site, c.src)) {
        EXPECT_EQ(ReadFile(site / c.src), std::string("GIF89a ") + c.onDisk);
      }
    }
    // Every other name a page uses is a file of the site (the contents tree's pictures).
    EXPECT_EQ(MissingSources(site), expectedMissing) << log;
    // The characters stand for their pictures: none of them is read as text on the page.
    const std::string shown = skeldon::output_text::AsBrowserReads(skeldon::output_text::HtmlText(
        skeldon::output_text::HtmlBody(ReadFile(site / "n000.html"))));
    for (const char ch : {'@', '#', '~', '%', '$', '&'})
      EXPECT_EQ(shown.find(ch), std::string::npos) << ch << "\n" << shown;
  }
}

// Two pictures whose names differ only in their folders would share one name in the flat site:
// the second gets a name of its own, and its page uses it, so each page shows its own picture.
TEST(ExampleCompilerJobs, TwoPicturesOfOneNameInOtherFoldersEachReachTheSite) {
  corvina_test::TempDir dir("compiler-job-shared-name");
  const fs::path folder = dir.Path();
  fs::create_directories(folder / "bilder");
  corvina_test::WriteFile(folder / "doc.ws",
                          ".1\r\nKarten\r\n.BM bilder/Karte.gif\r\n"
                          ".BM bilder/Karte.gif\r\n.BM Karte.gif\r\nText.\r\n");
  corvina_test::WriteFile(folder / "bilder" / "Karte.gif", "GIF89a bilder");
  corvina_test::WriteFile(folder / "Karte.gif", "GIF89a beside");
  const std::string log = RunJob(folder, "doc.ws", true, 0);
  const std::string page = ReadFile(folder / "doc" / "n000.html");
  std::set<std::string> shown;
  for (std::size_t at = page.find("src=\""); at != std::string::npos;
       at = page.find("src=\"", at + 1)) {
    const std::size_t end = page.find('"', at + 5);
    shown.insert(page.substr(at + 5, end - at - 5));
  }
  ASSERT_EQ(shown.size(), 2u) << page << log;
  std::set<std::string> bytes;
  for (const std::string& name : shown) bytes.insert(ReadFile(folder / "doc" / name));
  EXPECT_EQ(bytes, (std::set<std::string>{"GIF89a bilder", "GIF89a beside"})) << page << log;
}

// A picture found nowhere is said, in the program language, with the run's missing-graphics
// message; so is a picture whose copy in the site differs from the page's name only in case,
// which is made anew under the page's name.
TEST(ExampleCompilerJobs, TheHtmlJobSaysWhichPictureIsMissing) {
  corvina_test::TempDir dir("compiler-job-missing-picture");
  const struct {
    std::uint8_t language;
    const char* said;
  } cases[] = {{0, "graphics file gone.gif missing."},
               {1, "Grafik-Datei gone.gif ist noch nicht vorhanden."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.language));
    const fs::path folder = dir.Path() / std::to_string(c.language);
    fs::create_directories(folder / "doc");
    corvina_test::WriteFile(folder / "doc.ws",
                            ".1\r\nPictures\r\n.BM Gone.gif\r\n.BM Kept.gif\r\nText.\r\n");
    corvina_test::WriteFile(folder / "Kept.gif", "GIF89a kept");
    // An earlier copy under another case of the name, which a browser would not find.
    corvina_test::WriteFile(folder / "doc" / "KEPT.GIF", "GIF89a old");
    const std::string log = RunJob(folder, "doc.ws", true, c.language);
    EXPECT_NE(log.find(c.said), std::string::npos) << log;
    EXPECT_TRUE(ThereExactly(folder / "doc", "kept.gif"));
    EXPECT_EQ(MissingSources(folder / "doc"), "n000.html: gone.gif\n") << log;
  }
}

// Make > HTML files of a document that marks the same words for the index again and again, under
// one heading and under others: its index page lists each word once for each place it links to.
TEST(ExampleCompilerJobs, TheIndexListsEachWordOnceForEachPlace) {
  corvina_test::TempDir dir("compiler-job-index");
  const fs::path folder = dir.Path() / "reise";
  fs::create_directories(folder);
  corvina_test::WriteFile(folder / "reise.ws",
                          ".IC#\r\n.1\r\nAufbruch\r\n.IN Reise\r\n"
                          "Die #Reise beginnt. Vor der #Reise packen wir; die #Reise dauert.\r\n"
                          "Die #Heimkehr ist fern, die #Heimkehr kommt.\r\n.IN Reise\r\n"
                          ".2\r\nUnterwegs\r\nAuf der #Reise regnet es. Die #Reise geht weiter.\r\n"
                          ".1\r\nAnkunft\r\nNach der #Heimkehr ruhen wir; die #Heimkehr war "
                          "lang.\r\n");
  const std::string log = RunJob(folder, "reise.ws", true, 1);
  std::string index;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder / "reise"))
    if (e.path().extension() == ".html" && ReadFile(e.path()).find("<dl>") != std::string::npos)
      index = ReadFile(e.path());
  ASSERT_FALSE(index.empty()) << log;
  static const std::regex kLink(R"re(<a href="([^"]*)">([^<]*)</a>)re");
  std::map<std::string, std::map<std::string, int>> placesOf;  // word, link, times listed
  for (std::sregex_iterator m(index.begin(), index.end(), kLink), end; m != end; ++m)
    ++placesOf[(*m)[2].str()][(*m)[1].str()];
  // "Reise" under the first heading and under the second; "Heimkehr" under the first and the
  // third (a page of its own).
  for (const char* word : {"Reise", "Heimkehr"}) {
    SCOPED_TRACE(word);
    ASSERT_EQ(placesOf[word].size(), 2U) << index;
    for (const auto& [link, times] : placesOf[word]) EXPECT_EQ(times, 1) << link << "\n" << index;
  }
}

// Make > HTML files says how many pages it made, and its summary page says it too: both count
// the pages of the site (contents, index, notes and frames among them; not the blank page of an
// empty frame), in both languages.
TEST(ExampleCompilerJobs, TheHtmlJobAndItsSummaryCountTheSitesPages) {
  const struct {
    std::uint8_t language;
    std::regex said, summary;
  } languages[] = {
      {0, std::regex(R"re(successful creation of (\d+) HTML files)re"),
       std::regex(R"re(Number of generated HTML files: <font color=green>(\d+)<)re")},
      {1, std::regex(R"re((\d+) HTML-Dateien erfolgreich erzeugt)re"),
       std::regex(R"re(Anzahl der erzeugten HTML-Dateien: <font color=green>(\d+)<)re")}};
  corvina_test::TempDir dir("compiler-job-page-count");
  for (const auto& l : languages) {
    SCOPED_TRACE(static_cast<int>(l.language));
    const fs::path folder = dir.Path() / std::to_string(l.language);
    fs::create_directories(folder);
    corvina_test::WriteFile(folder / "obst.ws",
                            ".FU[]\r\n.IC#\r\n.1\r\nOrchard\r\nSeven #apple trees[Planted by "
                            "Ilse.] stand here.\r\n.2\r\nHarvest\r\nPickers arrive in "
                            "autumn.\r\n.1\r\nCider\r\nThe #press[Old.] works.\r\n.1\r\n"
                            "Vinegar\r\nSour.\r\n");
    const std::string log = RunJob(folder, "obst.ws", true, l.language);
    // The pages a reader sees: not the blank page that stands in an empty frame.
    std::size_t pages = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder / "obst"))
      if (e.path().extension() == ".html" && ReadFile(e.path()).find("<BODY") != std::string::npos)
        ++pages;
    std::smatch said, summary;
    ASSERT_TRUE(std::regex_search(log, said, l.said)) << log;
    const std::string page = ReadFile(folder / "obst.html");
    ASSERT_TRUE(std::regex_search(page, summary, l.summary)) << page;
    EXPECT_EQ(said[1].str(), std::to_string(pages)) << log;
    EXPECT_EQ(summary[1].str(), std::to_string(pages)) << page;
  }
}

// Make > HTML files and Make > RTF file speak Tavrel's program language, for every reading of
// the document: the navigation texts, the contents and the notes' title of the site, and the
// run's messages. The other language's words are not there.
TEST(ExampleCompilerJobs, BothJobsSpeakTheProgramLanguage) {
  const struct {
    std::uint8_t language;
    std::vector<std::string> pageWords, otherWords;
    const char* said;
  } languages[] = {
      {0,
       {"Back", "Forward", "Contents", "Notes"},
       {"Zur\xC3\xBC"
        "ck",
        "Weiter", "Anmerkungen"},
       "Reading ini file"},
      {1,
       {"Zur\xC3\xBC"
        "ck",
        "Weiter", "Inhalt", "Anmerkungen"},
       {"Forward", "Contents", "Notes"},
       "Lesen der Ini-Datei"},
  };
  corvina_test::TempDir dir("compiler-job-language");
  for (const DocumentKind& kind : kDocumentKinds) {
    for (const auto& l : languages) {
      for (const bool html : {true, false}) {
        SCOPED_TRACE(std::string(kind.name) + " language " + std::to_string(l.language) +
                     (html ? " /html" : " RTF"));
        const fs::path folder =
            dir.Path() / (std::to_string(l.language) + (html ? "-html-" : "-rtf-") + kind.name);
        fs::create_directories(folder);
        corvina_test::WriteFile(
            folder / kind.name,
            std::string(kind.start) +
                ".FU[]\r\n.1\r\nOrchard\r\nSeven apple trees[Planted by Ilse.] stand here.\r\n"
                ".2\r\nHarvest\r\nPickers arrive in autumn.\r\n.1\r\nCider\r\nThe press.\r\n");
        const std::string log = RunJob(folder, kind.name, html, l.language);
        EXPECT_NE(log.find(l.said), std::string::npos) << log;
        if (!html) continue;
        const std::string shown = ReaderText(folder, true);
        for (const std::string& word : l.pageWords)
          EXPECT_NE(shown.find(word), std::string::npos) << word << "\n" << shown;
        for (const std::string& word : l.otherWords)
          EXPECT_EQ(shown.find(word), std::string::npos) << word << "\n" << shown;
      }
    }
  }
}

// The size LibreOffice gives the text that holds the word, in points, from its flat
// OpenDocument form of a file: the character style of the span around the word, else its
// paragraph's style and the styles that one stands on, else the paragraphs' default; 0 when
// the word or no size is found.
double OfficeFontSize(const std::string& fodt, const std::string& word) {
  const std::size_t at = fodt.find(word);
  if (at == std::string::npos) return 0;
  const auto attribute = [&](std::size_t from, std::size_t to, const std::string& name) {
    const std::size_t a = fodt.find(name + "=\"", from);
    if (a == std::string::npos || a >= to) return std::string();
    const std::size_t start = a + name.size() + 2;
    return fodt.substr(start, fodt.find('"', start) - start);
  };
  std::vector<std::string> styles;  // innermost first
  const std::size_t paragraph = fodt.rfind("<text:p", at);
  for (std::size_t span = fodt.rfind("<text:span", at);
       span != std::string::npos && paragraph != std::string::npos && span > paragraph;
       span = fodt.rfind("<text:span", span - 1)) {
    const std::size_t closed = fodt.find("</text:span>", span);
    if (closed < at) continue;  // a span that ended before the word
    styles.push_back(attribute(span, fodt.find('>', span), "text:style-name"));
  }
  if (paragraph != std::string::npos)
    styles.push_back(attribute(paragraph, fodt.find('>', paragraph), "text:style-name"));
  for (std::size_t i = 0; i < styles.size() && i < 20; ++i) {
    if (styles[i].empty()) continue;
    const std::size_t def = fodt.find("style:name=\"" + styles[i] + "\"");
    if (def == std::string::npos) continue;
    const std::size_t end = fodt.find("</style:style>", def);
    const std::string size = attribute(def, end, "fo:font-size");
    if (!size.empty() && size.back() != '%') return std::strtod(size.c_str(), nullptr);
    const std::string parent = attribute(def, fodt.find('>', def), "style:parent-style-name");
    if (!parent.empty()) styles.push_back(parent);
  }
  const std::size_t def = fodt.find("<style:default-style style:family=\"paragraph\"");
  if (def == std::string::npos) return 0;
  const std::string size = attribute(def, fodt.find("</style:default-style>", def), "fo:font-size");
  return size.empty() ? 0 : std::strtod(size.c_str(), nullptr);
}

// Make > RTF file writes the running text at the size Tavrel prints it in (its normal font, as
// the settings give it from the start), in both program languages and for each reading of the
// document: LibreOffice, reading the file back, shows the body at that size.
TEST(ExampleCompilerJobs, TheRtfJobWritesTheBodyAtTheSizeTavrelPrintsIt) {
  tavrel::TSettingsRecord settings;
  tavrel::DefaultSettings(settings);
  const double printed = tavrel::DefaultFontSize(settings.NormalFont);
  corvina_test::TempDir dir("compiler-job-rtf-size");
  // Every job's RTF file under a name of its own, read back by one LibreOffice run.
  const fs::path files = dir.Path() / "rtf";
  fs::create_directories(files);
  std::vector<std::string> read = {"timeout",
                                   "-s",
                                   "KILL",
                                   "300",
                                   "soffice",
                                   "-env:UserInstallation=file://" + (dir.Path() / "lo").string(),
                                   "--headless",
                                   "--convert-to",
                                   "fodt",
                                   "--outdir",
                                   (dir.Path() / "office").string()};
  std::vector<std::string> names;
  for (const DocumentKind& kind : kDocumentKinds) {
    for (const std::uint8_t language : {0, 1}) {
      const std::string name = std::to_string(language) + "-" +
                               fs::path(kind.name).stem().string() + "-" +
                               fs::path(kind.name).extension().string().substr(1);
      SCOPED_TRACE(name);
      const fs::path folder = dir.Path() / name;
      fs::create_directories(folder);
      corvina_test::WriteFile(folder / kind.name,
                              std::string(kind.start) +
                                  ".1\r\nOrchard\r\nSeven apple trees stand here in rows.\r\n"
                                  ".2\r\nHarvest\r\nPickers arrive in autumn.\r\n");
      const std::string log = RunJob(folder, kind.name, false, language);
      fs::path rtf;  // the one RTF file beside the document, whatever the case of its name
      for (const fs::directory_entry& e : fs::directory_iterator(folder))
        if (platform::same_file_name(e.path().extension().string(), ".rtf")) rtf = e.path();
      ASSERT_FALSE(rtf.empty()) << log;
      fs::copy_file(rtf, files / (name + ".rtf"));
      read.push_back((files / (name + ".rtf")).string());
      names.push_back(name);
    }
  }
  ASSERT_EQ(corvina_test::RunProgramIn(dir.Path().string(), read,
                                       (dir.Path() / "office.log").string(), dir.Path().string()),
            0)
      << ReadFile(dir.Path() / "office.log");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string fodt = ReadFile(dir.Path() / "office" / (name + ".fodt"));
    for (const char* body : {"Seven apple trees", "Pickers arrive"})
      EXPECT_EQ(OfficeFontSize(fodt, body), printed) << body << "\n"
                                                     << ReadFile(files / (name + ".rtf"));
  }
}

// The example projects (a manual in English, a handbook in German) compiled as their project
// files say, each in a folder of its own: every "src" of their sites is a file there.
TEST(ExampleCompilerJobs, TheExampleProjectsSitesHoldEveryPictureTheirPagesName) {
  corvina_test::TempDir dir("example-project-pictures");
  for (const char* project : {"manual", "handbuch"}) {
    SCOPED_TRACE(project);
    const fs::path folder = dir.Path() / project;
    fs::copy(fs::path(CORVINA_SOURCE_DIR) / "examples" / project, folder,
             fs::copy_options::recursive);
    const fs::path log = dir.Path() / (std::string(project) + ".log");
    ASSERT_EQ(corvina_test::RunProgramIn(
                  folder.string(), {SKELDON_PROGRAM, std::string(project) + ".skj"}, log.string()),
              0)
        << ReadFile(log);
    const fs::path site = folder / project;
    const auto sources = Sources(site);
    EXPECT_TRUE(Uses(sources, "treeno.gif")) << ReadFile(log);
    EXPECT_TRUE(Uses(sources, "back.gif")) << "the buttons";
    EXPECT_EQ(MissingSources(site), "") << ReadFile(log);
  }
}

}  // namespace
