// Make > HTML files and Make > RTF file on the documents that come with the suite, as the
// window starts them: the build folder's skeldon with the tavrel.ini beside it, in the
// document's folder. Every word of the document's text is in what a reader of the output sees.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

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
// left out) below the folder.
std::string ReaderText(const fs::path& folder, bool html) {
  std::string text;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    std::string ext = e.path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (html && ext == ".html")
      text += skeldon::output_text::HtmlText(skeldon::output_text::HtmlBody(ReadFile(e.path())));
    if (!html && ext == ".rtf")
      text += skeldon::output_text::RtfText(WithNotesAsText(ReadFile(e.path())));
    text += "\n";
  }
  return text;
}

struct ExampleCase {
  const char* document;  // in examples/
  // Lines the output leaves out, and why: the document's conditions, read without a condition
  // word (the Make menu passes none), are false for them.
  std::vector<std::string> leftOut;
};

TEST(ExampleCompilerJobs, BothJobsWriteEveryWordOfTheExamples) {
  const fs::path skeldon = SKELDON_PROGRAM;
  const fs::path ini = skeldon.parent_path() / "tavrel.ini";
  ASSERT_TRUE(fs::exists(ini)) << ini;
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
      std::vector<std::string> argv = {skeldon.string(), ini.string()};
      if (html) argv.push_back("/html");
      for (const char* a : {"/q", "/hold"}) argv.push_back(a);
      argv.push_back(c.document);
      const fs::path log = dir.Path() / "skeldon.log";
      EXPECT_EQ(corvina_test::RunProgramIn(folder.string(), argv, log.string()), 0)
          << ReadFile(log);
      const std::string shown = ReaderText(folder, html);
      EXPECT_EQ(MissingWords(words, shown), "") << ReadFile(log) << "\n" << shown;
    }
  }
}

}  // namespace
