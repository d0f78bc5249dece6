// Tavrel from the command line, end to end: example documents formatted with "/F", printed
// with "/P" as PNG pages and as PostScript, the PostScript turned into a PDF by Ghostscript
// and read back with pdftotext; plus the ways a run is refused or fails, and their exit codes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "formatter/common/file_services.h"
#include "formatter/common/message_boxes.h"
#include "formatter/common/settings_record.h"
#include "formatter/console/command_line_jobs.h"
#include "platform/console.h"
#include "platform/printers.h"
#include "platform/process.h"
#include "tests/formatter_app/broken_pictures.h"
#include "tests/formatter_app/tavrel_run_fixture.h"
#include "tests/support/full_disk.h"
#include "tests/support/test_support.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;

using corvina_test::DarkPixels;
using corvina_test::ReadFile;
using corvina_test::WriteFile;

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// Runs a program; false when it is not installed (the test is then skipped).
bool Tool(const std::vector<std::string>& argv, int* status, std::string* out = nullptr) {
  *status = platform::run_program(argv, out);
  return *status != -1;
}

// The PostScript file made a PDF with Ghostscript and read back by pdftotext with `options`;
// false with *skip set when either program is missing.
bool PdfText(const std::string& ps, const std::string& pdf, const std::vector<std::string>& options,
             std::string* text, std::string* skip) {
  int status = 0;
  if (!Tool({"ps2pdf", ps, pdf}, &status)) {
    *skip = "ps2pdf (Ghostscript) is not installed";
    return false;
  }
  EXPECT_EQ(status, 0) << "ps2pdf " << ps;
  std::vector<std::string> argv = {"pdftotext"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), {"-enc", "UTF-8", pdf, "-"});
  if (!Tool(argv, &status, text)) {
    *skip = "pdftotext is not installed";
    return false;
  }
  EXPECT_EQ(status, 0) << "pdftotext " << pdf;
  return true;
}

// The PDF's text per page (pdftotext ends every page with a form feed).
std::vector<std::string> PdfPages(const std::string& ps, const std::string& pdf,
                                  std::string* skip) {
  std::string text;
  if (!PdfText(ps, pdf, {}, &text, skip)) return {};
  std::vector<std::string> pages;
  std::size_t start = 0;
  for (std::size_t ff; (ff = text.find('\f', start)) != std::string::npos; start = ff + 1)
    pages.push_back(text.substr(start, ff - start));
  return pages;
}

// A word of a PDF page as pdftotext -bbox places it: its left edge and its top, in points.
struct PdfWord {
  int page;
  double left, top;
  std::string text;
};

// The PDF's words in reading order; empty with *skip set when a program is missing.
std::vector<PdfWord> PdfWordBoxes(const std::string& ps, const std::string& pdf,
                                  std::string* skip) {
  std::string html;
  if (!PdfText(ps, pdf, {"-bbox"}, &html, skip)) return {};
  std::vector<PdfWord> words;
  int page = 0;
  const std::regex tag(R"re(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)"[^>]*>([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), tag); it != std::sregex_iterator();
       ++it) {
    const std::smatch& m = *it;
    if (!m[1].matched) {
      ++page;
      continue;
    }
    words.push_back({page, std::stod(m[1].str()), std::stod(m[2].str()), m[3].str()});
  }
  return words;
}

class TavrelCommandLineTest : public TavrelRunFixture {
 protected:
  // Formats STEM.ws with its pictures whole, breaks them, prints: the run ends well, each
  // picture is named once with what is wrong, and the one page prints `words`.
  void ExpectPrintedWithBrokenPictures(const std::string& stem, const std::string& words) {
    ASSERT_EQ(Run({stem + ".ws", "/F"}).ExitCode, kExitOk) << output_;
    broken_pictures::BreakPictures(docs_);
    const TavrelRunResult printed = Run({stem + ".ws", "/P"});
    EXPECT_EQ(printed.ExitCode, kExitOk) << output_;
    EXPECT_EQ(printed.PrintedPages, 1) << output_;
    for (const auto& b : broken_pictures::kBrokenPictures) ExpectNamedOnce(output_, b);
    std::string skip;
    const std::vector<std::string> pages =
        PdfPages(printed.PrintOutput, (dir_ / (stem + ".pdf")).string(), &skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(Joined(Words(pages[0])).find(words), std::string::npos) << pages[0];
  }
};

struct ExampleCase {
  const char* document;
  std::vector<std::string> pageTexts;  // each page's words without its page number
};

// The examples' text as the document writes it, page by page, after the numbered heading each
// begins with; the default footer puts the page number under each page.
const ExampleCase kExamples[] = {
    {"margins.ws",
     {"1. Page geometry and margins "
      "Margins and page geometry decide where every line ends. A long paragraph wraps at the right margin. "
      "Relative margins add to the old value, so this one is indented by two more columns. "
      "Umlaut block: and ESC pair: \xC3\xB6.",
      "Second page."}},
    {"held.ws",
     {"1. Held lines abcdefghij klmnopqrstuv xyz end abcdefghij klmnopqrstuv Last line."}},
    {"index.ws",
     {"1. Index marks A marked word and a phrase here end.",
      "Page two $second volume and capital, done."}},
};

TEST_F(TavrelCommandLineTest, ExamplesFormatAndPrintToPostScriptWhosePdfHasTheirTextAndPages) {
  for (const ExampleCase& example : kExamples) {
    SCOPED_TRACE(example.document);
    CopyExample(example.document);
    const TavrelRunResult formatted = Run({example.document, "/F"});
    ASSERT_EQ(formatted.ExitCode, kExitOk) << output_;
    EXPECT_EQ(formatted.FormattedFile,
              (docs_ / fs::path(example.document).replace_extension(".fmt")).string());
    EXPECT_EQ(formatted.FormattedPages, static_cast<int>(example.pageTexts.size()));

    const TavrelRunResult printed = Run({example.document, "/P"});
    ASSERT_EQ(printed.ExitCode, kExitOk) << output_;
    const fs::path ps = docs_ / fs::path(example.document).replace_extension(".ps");
    EXPECT_EQ(printed.PrintOutput, ps.string());
    EXPECT_EQ(printed.PrintedPages, formatted.FormattedPages);
    EXPECT_EQ(ReadFile(ps).rfind("%!PS", 0), 0u);
    EXPECT_NE(output_.find("PostScript file " + ps.string() + ": " +
                           std::to_string(printed.PrintedPages)),
              std::string::npos)
        << output_;

    std::string skip;
    const std::vector<std::string> pages =
        PdfPages(ps.string(), (dir_ / "out.pdf").string(), &skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    ASSERT_EQ(pages.size(), example.pageTexts.size());
    for (std::size_t p = 0; p < pages.size(); ++p) {
      std::vector<std::string> words = Words(pages[p]);
      ASSERT_FALSE(words.empty()) << "page " << p + 1;
      EXPECT_EQ(words.back(), std::to_string(p + 1)) << "page number of page " << p + 1;
      words.pop_back();
      EXPECT_EQ(Joined(words), Joined(Words(example.pageTexts[p]))) << "page " << p + 1;
    }
  }
}

// Every document that comes with the suite (the examples, the data beside the program) uses
// only fonts of the Fonts.ini that a first run writes: formatting none says a font is missing.
TEST_F(TavrelCommandLineTest, BundledDocumentsUseOnlyDefinedFonts) {
  std::vector<fs::path> documents;
  for (const char* folder : {"examples", "data"})
    for (const auto& entry : fs::directory_iterator(fs::path(CORVINA_SOURCE_DIR) / folder)) {
      std::string extension = entry.path().extension().string();
      for (char& ch : extension)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      if (entry.is_regular_file() &&
          (extension == ".ws" || extension == ".txt" || extension == ".skt")) {
        documents.push_back(entry.path());
        // Beside each other, as the demo has them: one includes another.
        fs::copy_file(entry.path(), docs_ / entry.path().filename(),
                      fs::copy_options::overwrite_existing);
      }
    }
  ASSERT_GT(documents.size(), 5u);
  for (const fs::path& document : documents) {
    SCOPED_TRACE(document.string());
    Run({document.filename().string(), "/F"});
    EXPECT_EQ(output_.find("not defined"), std::string::npos) << output_;
  }
}

TEST_F(TavrelCommandLineTest, ALongerDocumentKeepsItsWordsAndNumbersItsPages) {
  // Forty paragraphs of distinct numbered words: they must come back in order, page breaks
  // and justification notwithstanding.
  std::string doc, words;
  for (int p = 1; p <= 40; ++p) {
    std::string paragraph;
    for (int w = 1; w <= 30; ++w)
      paragraph += "word" + std::to_string(p) + "x" + std::to_string(w) + " ";
    paragraph += "end.";
    doc += paragraph + "\r\n\r\n";
    words += paragraph + " ";
  }
  WriteFile(docs_ / "long.ws", doc);
  const TavrelRunResult formatted = Run({"long.ws", "/F"});
  ASSERT_EQ(formatted.ExitCode, kExitOk) << output_;
  ASSERT_GE(formatted.FormattedPages, 3);
  const TavrelRunResult printed = Run({"long.ws", "/P"});
  ASSERT_EQ(printed.ExitCode, kExitOk) << output_;

  std::string skip;
  const std::vector<std::string> pages =
      PdfPages(printed.PrintOutput, (dir_ / "long.pdf").string(), &skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  ASSERT_EQ(static_cast<int>(pages.size()), formatted.FormattedPages);
  std::vector<std::string> all;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    std::vector<std::string> pageWords = Words(pages[p]);
    ASSERT_FALSE(pageWords.empty());
    EXPECT_EQ(pageWords.back(), std::to_string(p + 1));
    pageWords.pop_back();
    all.insert(all.end(), pageWords.begin(), pageWords.end());
  }
  EXPECT_EQ(Joined(all), Joined(Words(words)));
}

// Small documents as a new user writes them, printed and read back: a note inside a heading,
// a Windows text with characters code page 850 lacks, a heading typed on its level's line.
struct SmallDocumentCase {
  const char* name;
  std::string bytes;
  const char* printed;  // the page's words without its number
  const char* said;     // a line the run writes, or empty
};

TEST_F(TavrelCommandLineTest, SmallDocumentsPrintWhatTheyHold) {
  const SmallDocumentCase cases[] = {
      {"note_in_heading.ws",
       ".FU[]\r\n.1\r\nChapter[Note.] for all, then more\r\nText after it.\r\n",
       "1. Chapter1 for all, then more Text after it.", ""},
      {"note_in_heading_comma.ws", ".FU[]\r\n.1\r\nChapter[Note.], done\r\nText.\r\n",
       "1. Chapter1, done Text.", ""},
      {"windows.txt", ".WI\r\nSie sagte \x84Hallo\x93 und zahlte 5 \x80 \x96 fertig.\r\n",
       "Sie sagte \"Hallo\" und zahlte 5 EUR - fertig.", ""},
      {"heading_on_one_line.ws", ".1 Einleitung\r\nDies ist der Absatz.\r\n",
       "1. Dies ist der Absatz.",
       "INFO: \".1 Einleitung\": the text of a heading goes on the next line; what stands behind "
       "the level is not printed"},
      // Code page 850: the document's own letters reach the console as UTF-8.
      {"heading_cp850.ws",
       ".IB\r\n.1 \x9A"
       "bersicht f\x81r \xAF"
       "alle\xAE\r\nDer Absatz.\r\n",
       "1. Der Absatz.",
       "INFO: \".1 \xC3\x9C"
       "bersicht f\xC3\xBC"
       "r \xC2\xBB"
       "alle\xC2\xAB\": the text of a heading"},
      // With notes on, the closing guillemet (the note-return character) is text outside a
      // note and ends a line inside one.
      {"guillemets.ws",
       ".IB\r\n.FU[]\r\nZitat \xAFwahr\xAE und falsch[Eine\xAENote.] Ende, \xAE"
       "am Anfang.\r\n",
       "Zitat \xC2\xBBwahr\xC2\xAB und falsch1 Ende, \xC2\xAB"
       "am Anfang.",
       ""},
  };
  for (const SmallDocumentCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(docs_ / c.name, c.bytes);
    const TavrelRunResult formatted = Run({c.name, "/F"});
    EXPECT_EQ(formatted.ExitCode, kExitOk) << output_;
    EXPECT_EQ(output_.find("ERROR"), std::string::npos) << output_;
    if (*c.said) {
      EXPECT_NE(output_.find(c.said), std::string::npos) << output_;
    }
    const TavrelRunResult printed = Run({c.name, "/P"});
    ASSERT_EQ(printed.ExitCode, kExitOk) << output_;
    std::string skip;
    const std::vector<std::string> pages =
        PdfPages(printed.PrintOutput, (dir_ / "small.pdf").string(), &skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    ASSERT_EQ(pages.size(), 1u);
    std::vector<std::string> words = Words(pages[0]);
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words.back(), "1");  // the page number
    words.pop_back();
    EXPECT_EQ(Joined(words), c.printed);
  }
}

// The current folder as the system names it is the folder worked in, also where its name is not
// UTF-8 and a folder beside it has the UTF-8 name that reads the same in the Windows set: each
// document is formatted from and into its own folder.
TEST_F(TavrelCommandLineTest, ADocumentIsFormattedInItsOwnFolderWhateverTheFolderNamesBytes) {
  const fs::path base = docs_;
  const std::string latin1 = "caf\xE9", utf8 = "caf\xC3\xA9";
  WriteFile(base / latin1 / "letter.ws", "Written in the Latin-1 folder.\r\n");
  WriteFile(base / utf8 / "letter.ws", "Written in the UTF-8 folder.\r\n");
  const struct {
    std::string folder, other;
    const char* text;
  } cases[] = {{latin1, utf8, "Latin-1 folder"}, {utf8, latin1, "UTF-8 folder"}};
  for (const auto& c : cases) {
    docs_ = base / c.folder;
    ASSERT_EQ(Run({"letter.ws", "/F"}).ExitCode, kExitOk) << output_;
    ASSERT_TRUE(fs::exists(base / c.folder / "letter.fmt")) << c.text << "\n" << output_;
    EXPECT_FALSE(fs::exists(base / c.other / "letter.fmt")) << c.text;
    EXPECT_NE(ReadFile(base / c.folder / "letter.fmt").find(c.text), std::string::npos) << c.text;
    fs::remove(base / c.folder / "letter.fmt");
  }
  docs_ = base;
}

// A document's kind is its own name's extension: in a folder whose name holds another one (an
// RTF file's, a text's, a WordStar document's) it is formatted as in a plain folder, to the same
// bytes, and nothing is asked; before, "old.rtf-files/Doc.ws" was taken for an RTF file to
// convert and the run asked to overwrite it again and again.
TEST_F(TavrelCommandLineTest, ADocumentsKindComesFromItsOwnNameNotFromItsFolder) {
  const fs::path base = docs_;
  const std::string text =
      ".OP\r\nThe caf\xE9 na\xEFve words of a document that runs over more than one line of the "
      "page, so that its line ends are made by the formatter.\r\n";
  for (const char* document : {"Doc.ws", "Doc.txt"}) {
    WriteFile(base / "plain" / document, text);
    docs_ = base / "plain";
    ASSERT_EQ(Run({document, "/F"}).ExitCode, kExitOk) << output_;
    const std::string expected = ReadFile(ChangeFileExtension((docs_ / document).string(), "fmt"));
    ASSERT_FALSE(expected.empty());
    for (const char* folder : {"old.rtf-files", "b.txt.d", "d.ws.d", "x.fmt.d"}) {
      SCOPED_TRACE(std::string(folder) + "/" + document);
      WriteFile(base / folder / document, text);
      docs_ = base / folder;
      EXPECT_EQ(Run({document, "/F"}).ExitCode, kExitOk) << output_;
      EXPECT_TRUE(questions_.empty()) << questions_.front();
      EXPECT_EQ(ReadFile(ChangeFileExtension((docs_ / document).string(), "fmt")), expected);
    }
  }
  docs_ = base;
}

// Every name Tavrel shows has its control characters escaped, as the other programs show them:
// an escape sequence in a document's name never reaches the terminal.
TEST_F(TavrelCommandLineTest, NamesAreShownWithTheirControlCharactersEscaped) {
  const std::string stem = "red\x1B[31m\x07\xC2\x9B";
  const std::string shown = "red\\x1b[31m\\x07\\xc2\\x9b";
  WriteFile(docs_ / (stem + ".ws"), "Words of the document.\r\n");
  const struct {
    std::vector<std::string> args;
    int exitCode;
    std::string said;
  } cases[] = {
      {{stem + ".ws", "/F"}, kExitOk, "/" + shown + ".fmt: 1 page"},
      {{stem + ".ws", "/P"}, kExitOk, "/" + shown + ".ps: 1 page"},
      {{"gone" + stem + ".ws", "/F"}, kExitNotStarted, "The file gone" + shown + ".ws does not"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    EXPECT_EQ(Run(c.args).ExitCode, c.exitCode) << output_;
    EXPECT_NE(output_.find(c.said), std::string::npos) << output_;
    EXPECT_EQ(output_.find_first_of("\x1B\x07"), std::string::npos) << output_;
    EXPECT_EQ(output_.find("\xC2\x9B"), std::string::npos) << output_;
  }
}

// "\xE4rger.ws" in Latin-1 beside its UTF-8 namesake "\xC3\xA4rger.ws": a name is looked up in its
// own folder, not in the current one; the formatted file holds the text of the document whose
// name it bears, and each exact name writes its formatted file under its own bytes.
TEST_F(TavrelCommandLineTest, ANameIsResolvedInItsOwnFolderBesideItsNamesakeInOtherBytes) {
  const std::string latin1 = "\xE4rger", utf8 = "\xC3\xA4rger";
  const fs::path folder = docs_ / "d";
  WriteFile(folder / (latin1 + ".ws"), "Latin-1 document.\r\n");
  WriteFile(folder / (utf8 + ".ws"), "UTF-8 document.\r\n");
  const std::map<std::string, std::string> texts = {{latin1, "Latin-1 document."},
                                                    {utf8, "UTF-8 document."}};
  const struct {
    std::string given;
    std::string written;  // the stem of the one formatted file; "" either namesake
  } cases[] = {
      {latin1 + ".ws", latin1}, {utf8 + ".ws", utf8}, {"\xC4rger.ws", ""},  // found in another case
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    for (const auto& [stem, text] : texts) fs::remove(folder / (stem + ".fmt"));
    ASSERT_EQ(Run({(folder / c.given).string(), "/F"}).ExitCode, kExitOk) << output_;
    int written = 0;
    for (const auto& [stem, text] : texts) {
      if (!fs::exists(folder / (stem + ".fmt"))) continue;
      ++written;
      EXPECT_TRUE(c.written.empty() || stem == c.written) << stem;
      EXPECT_NE(ReadFile(folder / (stem + ".fmt")).find(text), std::string::npos) << stem;
    }
    EXPECT_EQ(written, 1);
  }
}

TEST_F(TavrelCommandLineTest, ThePageSummaryCountsPagesNotTheLastPageNumber) {
  // Pages numbered from 10: three pages end on number 12, and the summary must still say 3.
  WriteFile(docs_ / "numbered.ws", ".PN 10\r\nFirst.\r\n.PA\r\nSecond.\r\n.PA\r\nThird.\r\n");
  const TavrelRunResult formatted = Run({"numbered.ws", "/F"});
  ASSERT_EQ(formatted.ExitCode, kExitOk) << output_;
  EXPECT_EQ(formatted.FormattedPages, 3);
  EXPECT_NE(output_.find("numbered.fmt: 3 page(s)"), std::string::npos) << output_;
  const TavrelRunResult printed = Run({"numbered.ws", "/P"});
  ASSERT_EQ(printed.ExitCode, kExitOk) << output_;
  EXPECT_EQ(printed.PrintedPages, 3);
}

TEST_F(TavrelCommandLineTest, PngPrinterWritesOnePageImagePerPageWithTheTextOnIt) {
  CopyExample("margins.ws");
  ASSERT_EQ(Run({"margins.ws", "/F"}).ExitCode, kExitOk) << output_;
  // A page image of an earlier, longer print must not stay among this document's pages.
  fs::create_directories(docs_ / "margins_pages");
  WriteFile(docs_ / "margins_pages" / "page0007.png", "old");
  const TavrelRunResult printed = Run({"margins.ws", "/P"}, platform::kPngPrinterName);
  ASSERT_EQ(printed.ExitCode, kExitOk) << output_;
  EXPECT_EQ(printed.PrintOutput, (docs_ / "margins_pages").string());
  ASSERT_EQ(printed.PrintedFiles.size(), 2u);
  EXPECT_FALSE(fs::exists(docs_ / "margins_pages" / "page0007.png"));
  int files = 0;
  for (const auto& entry : fs::directory_iterator(docs_ / "margins_pages"))
    files += entry.is_regular_file();
  EXPECT_EQ(files, 2);

  // 300 dpi, page offset 8 columns (240 dots), top margin: the first lines lie in the upper
  // part of page 1, right of the offset; the lower half holds nothing but the page number.
  const std::string page1 = printed.PrintedFiles[0];
  EXPECT_GT(DarkPixels(page1, 240, 150, 1500, 700), 2000);
  EXPECT_EQ(DarkPixels(page1, 0, 0, 240, 3500), 0);
  EXPECT_EQ(DarkPixels(page1, 0, 1000, 2481, 2900), 0);
  EXPECT_GT(DarkPixels(page1, 240, 2900, 1500, 3300), 0);
  // Page 2 has one short line.
  const std::string page2 = printed.PrintedFiles[1];
  EXPECT_GT(DarkPixels(page2, 240, 150, 1500, 700), 100);
  EXPECT_LT(DarkPixels(page2, 240, 150, 1500, 700), DarkPixels(page1, 240, 150, 1500, 700));
}

TEST_F(TavrelCommandLineTest, FirstRunWritesSettingsFontsAndPrinterData) {
  CopyExample("held.ws");
  ASSERT_EQ(Run({"held.ws", "/F"}).ExitCode, kExitOk) << output_;
  // The first start asks for the language (No: English), announces the new "Fonts.ini".
  ASSERT_FALSE(questions_.empty());
  EXPECT_EQ(questions_[0], "user language german (Deutsche Sprache?)");
  EXPECT_NE(output_.find("Fonts.ini font definition file does not exist yet."), std::string::npos)
      << output_;
  const std::string fonts = ReadFile(program_ / "Fonts.ini");
  EXPECT_EQ(fonts.rfind("..Fonts refer to Printer: PostScript File\r\n", 0), 0u) << fonts;
  EXPECT_NE(fonts.find("Font C = Times New Roman 12\r\n"), std::string::npos);
  EXPECT_EQ(fs::file_size(program_ / "PostScript File.dta"), 71152u);
  ASSERT_EQ(fs::file_size(program_ / "Tavrel.dta"), 4212u);
  const std::string record = ReadFile(program_ / "Tavrel.dta");
  const TSettingsRecord settings = SettingsFromBytes(
      std::span(reinterpret_cast<const std::uint8_t*>(record.data()), record.size()));
  EXPECT_EQ(settings.FormattingPrinterName.Str(), "PostScript File");

  // The second run finds everything in place: no question, no new file, no measuring.
  const auto fontsTime = fs::last_write_time(program_ / "Fonts.ini");
  ASSERT_EQ(Run({"held.ws", "/F"}).ExitCode, kExitOk) << output_;
  EXPECT_TRUE(questions_.empty());
  EXPECT_EQ(output_.find("measuring"), std::string::npos) << output_;
  EXPECT_EQ(fs::last_write_time(program_ / "Fonts.ini"), fontsTime);
}

// A run without a screen shows no window: the place and width the main window keeps in the
// settings stay as a windowed run left them, also where they lie off a small screen.
TEST_F(TavrelCommandLineTest, ARunOnTheConsoleLeavesTheMainWindowsPlaceInTheSettings) {
  CopyExample("held.ws");
  ASSERT_EQ(Run({"held.ws", "/F"}).ExitCode, kExitOk) << output_;
  const auto read = [this] {
    const std::string record = ReadFile(program_ / "Tavrel.dta");
    return SettingsFromBytes(
        std::span(reinterpret_cast<const std::uint8_t*>(record.data()), record.size()));
  };
  struct Place {
    std::int32_t Left, Top, Width;
  };
  for (const Place place : {Place{0, 0, 0}, Place{1700, 1100, 900}}) {
    TSettingsRecord settings = read();
    settings.MainWindowLeft = place.Left;
    settings.MainWindowTop = place.Top;
    settings.MainWindowWidth = place.Width;
    const SettingsBytes bytes = SettingsToBytes(settings);
    WriteFile(program_ / "Tavrel.dta",
              std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    for (const char* job : {"/F", "/P"}) {
      ASSERT_EQ(Run({"held.ws", job}).ExitCode, kExitOk) << output_;
      const TSettingsRecord after = read();
      EXPECT_EQ(after.MainWindowLeft, place.Left) << job;
      EXPECT_EQ(after.MainWindowTop, place.Top) << job;
      EXPECT_EQ(after.MainWindowWidth, place.Width) << job;
    }
  }
}

// Headings numbered in the Greek style (level 8 of the shipped template, the byte 0xE0 of
// code page 437) print alpha, beta, y, delta, epsilon, z: in code page 850 settings, where
// those bytes are other letters, and in code page 437 settings; an A umlaut of the document
// beside them stays one.
TEST_F(TavrelCommandLineTest, GreekHeadingNumbersPrintAsGreekLetters) {
  std::string doc =
      ".8\r\n\x1B\x8E\x1C"
      "pfel\r\n";
  for (const char* title : {"Two", "Three", "Four", "Five", "Six"})
    doc += std::string(".8\r\n") + title + "\r\n";
  WriteFile(docs_ / "greek.ws", doc);
  const auto settingsFile = [this] {
    const std::string record = ReadFile(program_ / "Tavrel.dta");
    return SettingsFromBytes(
        std::span(reinterpret_cast<const std::uint8_t*>(record.data()), record.size()));
  };
  for (const std::uint8_t codePage : {1, 0}) {
    SCOPED_TRACE(int{codePage});
    ASSERT_EQ(Run({"greek.ws", "/F"}).ExitCode, kExitOk) << output_;
    TSettingsRecord settings = settingsFile();
    if (settings.CodePage != codePage) {
      settings.CodePage = codePage;
      const SettingsBytes bytes = SettingsToBytes(settings);
      WriteFile(program_ / "Tavrel.dta",
                std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      ASSERT_EQ(Run({"greek.ws", "/F"}).ExitCode, kExitOk) << output_;
    }
    const TavrelRunResult printed = Run({"greek.ws", "/P"});
    ASSERT_EQ(printed.ExitCode, kExitOk) << output_;
    std::string skip;
    std::vector<PdfWord> words =
        PdfWordBoxes(printed.PrintOutput, (dir_ / "greek.pdf").string(), &skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    // Line by line (the tops of a line's words within 3 points, as fonts differ), each from the
    // left: the titles stand in a column of their own, which pdftotext reads apart.
    std::stable_sort(words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) {
      return a.page != b.page ? a.page < b.page : a.top < b.top;
    });
    for (std::size_t line = 0, end = 0; line < words.size(); line = end) {
      while (end < words.size() && words[end].page == words[line].page &&
             words[end].top - words[line].top < 3)
        ++end;
      std::stable_sort(words.begin() + static_cast<std::ptrdiff_t>(line),
                       words.begin() + static_cast<std::ptrdiff_t>(end),
                       [](const PdfWord& a, const PdfWord& b) { return a.left < b.left; });
    }
    std::vector<std::string> texts;
    for (const PdfWord& w : words) texts.push_back(w.text);
    EXPECT_EQ(Joined(texts),
              "\xCE\xB1. \xC3\x84pfel \xC3\x9F. Two y. Three \xCE\xB4. Four \xCE\xB5. Five z. "
              "Six 1");
  }
}

TEST_F(TavrelCommandLineTest, GermanSettingsGiveGermanMessages) {
  CopyExample("held.ws");
  answers_.push_back(BoxAnswer::kYes);  // "user language german?"
  const TavrelRunResult r = Run({"held.ws", "/F"});
  ASSERT_EQ(r.ExitCode, kExitOk) << output_;
  EXPECT_NE(output_.find("Formatierte Datei "), std::string::npos) << output_;
  EXPECT_NE(output_.find("Schriften-Definitions-Datei existiert bislang noch nicht"),
            std::string::npos)
      << output_;
  // The console gets UTF-8: the o umlaut of "koennen".
  EXPECT_NE(output_.find("k\xC3\xB6nnen"), std::string::npos) << output_;
}

// A number in the formatted file that the printer cannot take stops the print with its message
// in the program's language (it used to be German in either).
TEST_F(TavrelCommandLineTest, AWrongNumberAtThePrintIsSaidInTheProgramsLanguage) {
  const struct {
    bool german;
    const char* said;
    const char* other;
  } cases[] = {
      {false, "Error in dot command .PL1234567 Number out of range", "Zahl stimmt nicht"},
      {true, "Fehler beim Punktbefehl .PL1234567 Zahl stimmt nicht", "Number out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.german ? "German" : "English");
    fs::remove(program_ / "Tavrel.dta");
    WriteFile(docs_ / "doc.ws", ".PL 1234567\r\nText.\r\n");
    if (c.german) answers_.push_back(BoxAnswer::kYes);  // the first start asks for the language
    Run({"doc.ws", "/F"});
    const TavrelRunResult printed = Run({"doc.ws", "/P"});
    EXPECT_EQ(printed.ExitCode, kExitJobFailed) << output_;
    EXPECT_NE(output_.find(c.said), std::string::npos) << output_;
    EXPECT_EQ(output_.find(c.other), std::string::npos) << output_;
  }
}

TEST_F(TavrelCommandLineTest, ConditionWordsReachTheRun) {
  CopyExample("conditions.ws");
  CopyExample("include_part.ws");
  const TavrelRunResult withPrint = Run({"conditions.ws", "#PRINT", "/F"});
  const std::string fmt = ReadFile(docs_ / "conditions.fmt");
  EXPECT_NE(fmt.find("Printed version."), std::string::npos);
  EXPECT_EQ(fmt.find("Screen version."), std::string::npos);
  // The example calls a macro that calls itself: an error line, and the exit code says so.
  EXPECT_EQ(withPrint.ExitCode, kExitJobFailed);
  EXPECT_NE(output_.find("ERROR Par "), std::string::npos) << output_;

  Run({"conditions.ws", "/F"});
  const std::string screen = ReadFile(docs_ / "conditions.fmt");
  EXPECT_EQ(screen.find("Printed version."), std::string::npos);
  EXPECT_NE(screen.find("Screen version."), std::string::npos);
}

TEST_F(TavrelCommandLineTest, AManuallyChangedFormattedFileIsKeptUnlessTheUserAgrees) {
  CopyExample("held.ws");
  ASSERT_EQ(Run({"held.ws", "/F"}).ExitCode, kExitOk) << output_;
  const fs::path fmt = docs_ / "held.fmt";
  WriteFile(fmt, "edited by hand\r\n");
  fs::last_write_time(fmt, fs::last_write_time(docs_ / "held.ws") + std::chrono::hours(1));

  EXPECT_EQ(Run({"held.ws", "/F"}).ExitCode, kExitNotStarted);
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0].rfind("The formatted file was changed manually.", 0), 0u);
  EXPECT_EQ(ReadFile(fmt), "edited by hand\r\n");

  answers_.push_back(BoxAnswer::kYes);
  EXPECT_EQ(Run({"held.ws", "/F"}).ExitCode, kExitOk) << output_;
  EXPECT_NE(ReadFile(fmt).find("abcdefghij"), std::string::npos);
}

struct RefusedCase {
  const char* title;
  std::vector<std::string> args;
  int exitCode;
  const char* message;
};

TEST_F(TavrelCommandLineTest, RunsThatCannotStartOrFailSayWhyAndEndNonZero) {
  CopyExample("held.ws");
  WriteFile(docs_ / "picture.gif", "GIF89a");
  WriteFile(docs_ / "notes.doc", "x");
  const RefusedCase cases[] = {
      {"no parameter", {}, kExitNotStarted, "Usage: tavrel DOCUMENT /F"},
      {"no job switch", {"held.ws"}, kExitNotStarted, "Usage: tavrel DOCUMENT /F"},
      {"missing document",
       {"nothing.ws", "/F"},
       kExitNotStarted,
       "Wrong program parameter: The file nothing.ws does not exist."},
      {"graphics file",
       {"picture.gif", "/F"},
       kExitNotStarted,
       "The graphics file dialog needs a display, and there is none here: "},
      {"unknown kind", {"notes.doc", "/F"}, kExitNotStarted, "Not a WS, TXT, SKT, FMT or TAF file"},
      {"print before formatting", {"held.ws", "/P"}, kExitJobFailed, "held.fmt"},
  };
  for (const RefusedCase& c : cases) {
    const TavrelRunResult r = Run(c.args);
    EXPECT_EQ(r.ExitCode, c.exitCode) << c.title << "\n" << output_;
    EXPECT_NE(output_.find(c.message), std::string::npos) << c.title << "\n" << output_;
  }
  EXPECT_FALSE(fs::exists(docs_ / "held.ps"));
}

// A "Fonts.ini" that defines no font (empty, or bytes that are no FONT lines) would measure every
// character 0 dots wide and draw a line's words over each other: formatting and printing stop
// and say why.
TEST_F(TavrelCommandLineTest, AFontDefinitionWithoutAnyFontStopsFormattingAndPrinting) {
  CopyExample("held.ws");
  ASSERT_EQ(Run({"held.ws", "/F"}).ExitCode, kExitOk) << output_;
  const std::string contents[] = {"", std::string("\x8F\x02\xFF random \x00 bytes\r\n=\x1A", 20),
                                  "; only a comment\r\nAUTOITALICBOLD = ON\r\n"};
  for (const std::string& fonts : contents) {
    WriteFile(program_ / "Fonts.ini", fonts);
    for (const char* job : {"/F", "/P"}) {
      EXPECT_EQ(Run({"held.ws", job}).ExitCode, kExitNotStarted) << job << "\n" << output_;
      EXPECT_NE(output_.find("Fonts.ini holds no usable font"), std::string::npos) << job << "\n"
                                                                                   << output_;
    }
  }
}

// Pictures that were fine when formatting may be broken by the time the file is printed: each
// is named once in a message with what is wrong, the run ends, and the page's text still prints.
TEST_F(TavrelCommandLineTest, BrokenPicturesAreNamedWhenPrintingAndThePageStillPrints) {
  using broken_pictures::kBrokenPictures;
  broken_pictures::WriteWholePictures(docs_);
  std::string doc = "Words around\r\n";
  for (const auto& b : kBrokenPictures) doc += std::string(".BM ") + b.name + " LEFT\r\n";
  doc += "the pictures end.\r\n";
  for (const auto& b : kBrokenPictures) doc += std::string(".BM ") + b.name + " RIGHT\r\n";
  WriteFile(docs_ / "pictures.ws", doc);
  ExpectPrintedWithBrokenPictures("pictures", "Words around the pictures end.");
}

// Graphics characters (.GR, .BT) whose pictures broke after formatting: each picture is named
// once, however often its character is used, and the text around the characters prints.
TEST_F(TavrelCommandLineTest, BrokenGraphicsCharacterPicturesAreNamedWhenPrinting) {
  using broken_pictures::kBrokenPictures;
  broken_pictures::WriteWholePictures(docs_);
  const char kCharacters[] = "@~$%+";
  static_assert(sizeof kCharacters - 1 == std::size(kBrokenPictures));
  std::string doc, used;
  for (std::size_t i = 0; i < std::size(kBrokenPictures); ++i) {
    doc += std::string(i % 2 ? ".BT" : ".GR") + kCharacters[i] + " " + kBrokenPictures[i].name +
           "\r\n";
    used += std::string(" ") + kCharacters[i] + kCharacters[i];
  }
  doc += "Words" + used + " around\r\nthe characters" + used + " end.\r\n";
  WriteFile(docs_ / "characters.ws", doc);
  ExpectPrintedWithBrokenPictures("characters", "Words around the characters end.");
}

// A folder named like a picture is said to be a folder, the same way when formatting and when
// printing, whether a picture (.BM) or a graphics character (.GR) names it.
TEST_F(TavrelCommandLineTest, AFolderGivenAsAPictureIsNamedAFolderWhenFormattingAndPrinting) {
  const struct {
    const char* line;
    const char* folder;
  } cases[] = {{".BM LEFT dir.bmp", "dir.bmp"}, {".GR@ shelf.bmp", "shelf.bmp"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    fs::create_directory(docs_ / c.folder);
    WriteFile(docs_ / "folder.ws", std::string(".FG ON\r\nText @\r\n") + c.line + "\r\nend.\r\n");
    const std::string said =
        std::string("Graphics file ") + c.folder + " is a folder, not a picture file.";
    for (const char* job : {"/F", "/P"}) {
      Run({"folder.ws", job});
      EXPECT_NE(output_.find(said), std::string::npos) << job << "\n" << output_;
      EXPECT_EQ(output_.find(std::string(c.folder) + " not found"), std::string::npos)
          << job << "\n"
          << output_;
    }
  }
}

// An RTF file is converted by job R; the run ends after it with the conversion's result.
TEST_F(TavrelCommandLineTest, AnRtfFileIsConvertedAndTheRunEnds) {
  const struct {
    const char* title;
    std::string rtf;
    int exitCode;
    const char* message;
  } cases[] = {
      {"a document", "{\\rtf1\\ansi \\pard\\outlinelevel0 Title\\par}", kExitOk,
       "RTF to WS conversion finished successfully."},
      {"not RTF at all", "plain words", kExitJobFailed, "RTF to WS conversion has not succeeded"},
  };
  for (const auto& c : cases) {
    fs::remove(docs_ / "help.ws");
    WriteFile(docs_ / "help.rtf", c.rtf);
    const TavrelRunResult r = Run({"help.rtf", "/F"});
    EXPECT_EQ(r.ExitCode, c.exitCode) << c.title << "\n" << output_;
    EXPECT_NE(output_.find(c.message), std::string::npos) << c.title << "\n" << output_;
    // The run ended by itself, without the question for a close during a job.
    EXPECT_EQ(output_.find("interrupt the thread"), std::string::npos) << c.title << output_;
    EXPECT_EQ(fs::exists(docs_ / "help.ws"), c.exitCode == kExitOk) << c.title;
  }
}

// A replacement refused (as a run without a terminal refuses it) ends the run as a failed
// conversion: asked once, the old document kept, and nothing opened that could start a job and
// its question again.
TEST_F(TavrelCommandLineTest, ARefusedReplacementOfTheConvertedDocumentEndsTheRun) {
  WriteFile(docs_ / "help.rtf", "{\\rtf1\\ansi \\pard\\outlinelevel0 Title\\par}");
  WriteFile(docs_ / "help.ws", "kept\r\n");
  const TavrelRunResult r = Run({"help.rtf", "/F"});
  EXPECT_EQ(r.ExitCode, kExitJobFailed) << output_;
  EXPECT_EQ(std::count_if(questions_.begin(), questions_.end(),
                          [](const std::string& q) { return q.find("Overwrite") == 0; }),
            1)
      << output_;
  EXPECT_NE(output_.find("RTF to WS conversion has not succeeded"), std::string::npos) << output_;
  EXPECT_EQ(r.Document, "");
  EXPECT_EQ(ReadFile(docs_ / "help.ws"), "kept\r\n");
}

TEST_F(TavrelCommandLineTest, FormatWithBothSwitchesOnlyFormats) {
  CopyExample("held.ws");
  const TavrelRunResult r = Run({"/P", "held.ws", "/F"});
  EXPECT_EQ(r.ExitCode, kExitOk) << output_;
  EXPECT_TRUE(fs::exists(docs_ / "held.fmt"));
  EXPECT_FALSE(fs::exists(docs_ / "held.ps"));
  EXPECT_TRUE(r.PrintOutput.empty());
}

// A print onto a disk that is really full says in the user's language that the disk is full
// and which file; a first PNG print leaves no empty page folder behind.
TEST_F(TavrelCommandLineTest, APrintOntoAFullDiskSaysTheDiskIsFull) {
  struct Case {
    bool german;
    const char* printer;
    const char* output;  // in the documents' folder
    const char* said;
  } cases[] = {
      {false, platform::kPostScriptPrinterName, "doc.ps", "The disk is full: "},
      {true, platform::kPngPrinterName, "doc_pages", "Der Datentr\xC3\xA4ger ist voll: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printer);
    fs::remove(program_ / "Tavrel.dta");
    const std::string answer = corvina_test::OnSmallDisk(docs_, 64 * 1024, [&] {
      std::string text;
      for (int i = 0; i < 120; ++i) text += "Line " + std::to_string(i) + " of the document.\r\n";
      WriteFile(docs_ / "doc.ws", text);
      if (c.german) answers_.push_back(BoxAnswer::kYes);  // the first start asks for the language
      if (Run({"doc.ws", "/F"}).ExitCode != kExitOk) return "not formatted: " + output_;
      corvina_test::FillDisk(docs_ / "filler");
      const TavrelRunResult printed = Run({"doc.ws", "/P"}, c.printer);
      return std::to_string(printed.ExitCode) + "\n" + output_ + "\n" +
             (fs::exists(docs_ / c.output) ? "output there" : "no output");
    });
    if (answer == "no mount") GTEST_SKIP() << "this system mounts no file system for this user";
    EXPECT_EQ(answer.substr(0, 2), std::to_string(kExitJobFailed) + "\n") << answer;
    EXPECT_NE(answer.find(c.said), std::string::npos) << answer;
    EXPECT_NE(answer.find((docs_ / c.output).string()), std::string::npos) << answer;
    EXPECT_EQ(answer.substr(answer.rfind('\n') + 1), "no output") << answer;
  }
}

TEST_F(TavrelCommandLineTest, AFormattedFileNameOpensItsSourceDocument) {
  CopyExample("held.ws");
  ASSERT_EQ(Run({"held.ws", "/F"}).ExitCode, kExitOk) << output_;
  // Given the ".fmt", the current document is the source it belongs to; printing uses the
  // formatted file of that document.
  const TavrelRunResult r = Run({(docs_ / "held.fmt").string(), "/P"});
  EXPECT_EQ(r.ExitCode, kExitOk) << output_;
  EXPECT_EQ(r.Document, (docs_ / "held.ws").string());
  EXPECT_EQ(r.PrintedFile, (docs_ / "held.fmt").string());
  EXPECT_TRUE(fs::exists(docs_ / "held.ps"));
}

TEST_F(TavrelCommandLineTest, ADocumentNameInTheWindowsCharacterSetIsFormattedAndPrinted) {
  // The program turns a UTF-8 argument into the Windows character set; the files on disk
  // keep their UTF-8 names.
  fs::copy_file(fs::path(CORVINA_SOURCE_DIR) / "examples" / "held.ws", docs_ /
                                                                           "gr\xC3\xBC\xC3\x9F"
                                                                           "e.ws");
  const std::string name =
      "gr\xFC\xDF"
      "e.ws";
  ASSERT_EQ(Run({name, "/F"}).ExitCode, kExitOk) << output_;
  EXPECT_TRUE(fs::exists(docs_ / "gr\xC3\xBC\xC3\x9F"
                                 "e.fmt"));
  const TavrelRunResult printed = Run({name, "/P"});
  ASSERT_EQ(printed.ExitCode, kExitOk) << output_;
  EXPECT_TRUE(fs::exists(docs_ / "gr\xC3\xBC\xC3\x9F"
                                 "e.ps"));
  // The console shows the name in UTF-8, converted once.
  EXPECT_NE(output_.find("PostScript file " + (docs_ / "gr\xC3\xBC\xC3\x9F"
                                                       "e.ps")
                                                  .string()),
            std::string::npos)
      << output_;
}

// Two documents whose names differ only in case stand side by side: each run writes its own
// formatted file, PostScript file and page images, named as its document is named on disk, and
// says the name it wrote; neither replaces the other's. A name given in another case than the
// disk's gives outputs of the disk's spelling.
TEST_F(TavrelCommandLineTest, DocumentsWhoseNamesDifferOnlyInCaseKeepTheirOwnOutputs) {
  struct Document {
    std::string name, stem, word;
  };
  const Document documents[] = {{"Brief.ws", "Brief", "Uppercase"},
                                {"brief.ws", "brief", "Lowercase"}};
  for (const Document& d : documents) WriteFile(docs_ / d.name, d.word + " letter.\r\n");
  const auto holds = [](const fs::path& file, const std::string& word) {
    return ReadFile(file).find(word) != std::string::npos;
  };
  for (const Document& d : documents) {
    SCOPED_TRACE(d.name);
    const fs::path fmt = docs_ / (d.stem + ".fmt");
    const TavrelRunResult formatted = Run({d.name, "/F"});
    ASSERT_EQ(formatted.ExitCode, kExitOk) << output_;
    EXPECT_EQ(formatted.FormattedFile, fmt.string());
    EXPECT_NE(output_.find("formatted file " + fmt.string() + ":"), std::string::npos) << output_;

    const TavrelRunResult printed = Run({d.name, "/P"});
    ASSERT_EQ(printed.ExitCode, kExitOk) << output_;
    EXPECT_EQ(printed.PrintedFile, fmt.string());
    EXPECT_EQ(printed.PrintOutput, (docs_ / (d.stem + ".ps")).string());
    EXPECT_NE(output_.find("PostScript file " + (docs_ / (d.stem + ".ps")).string() + ":"),
              std::string::npos)
        << output_;

    const TavrelRunResult pages = Run({d.name, "/P"}, platform::kPngPrinterName);
    ASSERT_EQ(pages.ExitCode, kExitOk) << output_;
    EXPECT_EQ(pages.PrintOutput, (docs_ / (d.stem + "_pages")).string());
    ASSERT_EQ(pages.PrintedFiles.size(), 1u);
    EXPECT_EQ(fs::path(pages.PrintedFiles[0]).parent_path(), docs_ / (d.stem + "_pages"));
  }
  for (const Document& d : documents) {
    SCOPED_TRACE(d.name);
    const std::string other = (&d == &documents[0] ? documents[1] : documents[0]).word;
    for (const char* ext : {".fmt", ".ps"}) {
      EXPECT_TRUE(holds(docs_ / (d.stem + ext), d.word)) << ext;
      EXPECT_FALSE(holds(docs_ / (d.stem + ext), other)) << ext;
    }
    EXPECT_TRUE(fs::is_directory(docs_ / (d.stem + "_pages")));
  }

  WriteFile(docs_ / "Letter.ws", "Spelled letter.\r\n");
  const TavrelRunResult formatted = Run({"LETTER.WS", "/F"});
  ASSERT_EQ(formatted.ExitCode, kExitOk) << output_;
  EXPECT_EQ(formatted.FormattedFile, (docs_ / "Letter.fmt").string());
  ASSERT_EQ(Run({"letter.ws", "/P"}).ExitCode, kExitOk) << output_;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(docs_))
    if (entry.path().stem().string() == "Letter" || entry.path().stem().string() == "LETTER" ||
        entry.path().stem().string() == "letter")
      names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Letter.fmt", "Letter.ps", "Letter.ws"}));
}

// The process's current folder has a non-ASCII name too: a relative name is found there, and
// the status lines show the folder as it is named on disk.
TEST_F(TavrelCommandLineTest, ARelativeNameInANonAsciiFolderIsFormattedAndPrinted) {
  struct Case {
    std::string folder;    // on disk, UTF-8
    std::string document;  // on disk, UTF-8
    bool shown = true;     // the status lines name the file as it is named on disk
  };
  const Case cases[] = {
      {"B\xC3\xBCro",
       "gr\xC3\xBC\xC3\x9F"
       "e.ws"},
      {"B\xC3\xBCro", "plain.ws"},
      {"plain",
       "gr\xC3\xBC\xC3\x9F"
       "e.ws"},
      // A folder the Windows character set cannot name stays in UTF-8, and so does the name
      // joined to it; the console, which converts from that set, cannot show it as named.
      {"\xD0\x9F\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0",
       "gr\xC3\xBC\xC3\x9F"
       "e.ws",
       false},
  };
  const fs::path before = fs::current_path();
  processFolder_ = true;
  for (const Case& c : cases) {
    const fs::path folder = docs_ / c.folder;
    fs::create_directories(folder);
    fs::copy_file(fs::path(CORVINA_SOURCE_DIR) / "examples" / "held.ws", folder / c.document,
                  fs::copy_options::overwrite_existing);
    fs::current_path(folder);
    // As the program hands its arguments on.
    const std::string argument = NameFromSystem(c.document);
    const TavrelRunResult formatted = Run({argument, "/F"});
    const TavrelRunResult printed = Run({argument, "/P"});
    fs::current_path(before);
    const std::string stem = c.document.substr(0, c.document.size() - 3);
    EXPECT_EQ(formatted.ExitCode, kExitOk) << c.folder << "/" << c.document << ": " << output_;
    EXPECT_EQ(printed.ExitCode, kExitOk) << c.folder << "/" << c.document << ": " << output_;
    EXPECT_TRUE(fs::exists(folder / (stem + ".fmt"))) << c.folder << "/" << c.document;
    EXPECT_TRUE(fs::exists(folder / (stem + ".ps"))) << c.folder << "/" << c.document;
    if (c.shown) {
      EXPECT_NE(output_.find("PostScript file " + (folder / (stem + ".ps")).string()),
                std::string::npos)
          << output_;
    }
  }
}

// The line after a heading starts at the left margin on the printed page, as the later lines of
// its paragraph do: headings of three levels, each followed by a paragraph of several lines.
TEST_F(TavrelCommandLineTest, TheLineAfterAHeadingPrintsAtTheLeftMargin) {
  std::string doc = ".RM 50\r\n.LM 11\r\n";
  // A paragraph's first line begins with "s" and its level, the others with a word of "b".
  for (int level = 1; level <= 3; ++level) {
    doc += "." + std::to_string(level) + "\r\nHeading\r\ns" + std::to_string(level);
    for (int i = 0; i < 20; ++i) doc += " bw bx by bz";
    doc += "\r\n\r\n";
  }
  WriteFile(docs_ / "heads.ws", doc);
  ASSERT_EQ(Run({"heads.ws", "/F"}).ExitCode, kExitOk) << output_;
  EXPECT_EQ(output_.find("ERROR"), std::string::npos) << output_;
  const TavrelRunResult printed = Run({"heads.ws", "/P"});
  ASSERT_EQ(printed.ExitCode, kExitOk) << output_;
  std::string skip;
  const std::vector<PdfWord> words =
      PdfWordBoxes(printed.PrintOutput, (dir_ / "heads.pdf").string(), &skip);
  if (!skip.empty()) GTEST_SKIP() << skip;

  // The first word of each printed line, with the lines of each paragraph after its heading.
  std::vector<std::vector<PdfWord>> paragraphs;
  std::string listing;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const PdfWord& w = words[i];
    const bool starts = i == 0 || words[i - 1].page != w.page || words[i - 1].top != w.top;
    if (!starts) continue;
    listing += w.text + " at " + std::to_string(w.left) + "\n";
    if (w.text.size() == 2 && w.text[0] == 's') paragraphs.emplace_back();
    if (!paragraphs.empty() && (w.text[0] == 's' || w.text[0] == 'b') && w.text.size() == 2)
      paragraphs.back().push_back(w);
  }
  ASSERT_EQ(paragraphs.size(), 3u) << listing;
  const double margin = paragraphs[0].back().left;
  for (const std::vector<PdfWord>& lines : paragraphs) {
    ASSERT_GE(lines.size(), 3u) << listing;
    for (const PdfWord& line : lines)
      EXPECT_NEAR(line.left, margin, 0.5) << "\"" << line.text << "\"\n" << listing;
  }
}

}  // namespace
}  // namespace tavrel
