// The whole road of the index job: a book formatted, its notes arranged (job Z) or not, the
// index scan over what is printed, and every index entry's page compared with the page on
// which the page engine draws the marked word.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "formatter/derived/derived_documents.h"
#include "formatter/derived/index_builder.h"
#include "formatter/pages/page_engine.h"
#include "tests/formatter_derived/derived_fixture.h"
#include "tests/support/index_book.h"
#include "tests/support/page_test_support.h"

namespace tavrel::testing {
namespace {

class IndexPagesTest : public DerivedFixture {
 protected:
  // The pages on which the printer draws each marked word of the file.
  std::map<std::string, std::vector<int>> PrintedPages(const std::string& file) {
    page_test::PrinterWorld world;
    world.settings = settings_;
    world.Print(ReadFileBytes(dir_ / file), file);
    std::map<std::string, std::vector<int>> pages;
    int page = 0;
    for (const std::string& line : world.Lines()) {
      if (line.rfind("page ", 0) == 0) ++page;
      if (line.rfind("text ", 0) != 0) continue;
      for (std::size_t at = line.find("Mark"); at != std::string::npos;
           at = line.find("Mark", at + 4)) {
        std::size_t end = at + 4;
        while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
        pages[line.substr(at, end - at)].push_back(page);
      }
    }
    return pages;
  }

  // The entries of a volume file: word and page.
  std::vector<std::pair<std::string, int>> VolumeEntries(const std::string& file) {
    std::vector<std::pair<std::string, int>> out;
    const std::string text = ReadFileBytes(dir_ / file);
    std::size_t start = 0;
    for (std::size_t eol; (eol = text.find("\r\n", start)) != std::string::npos; start = eol + 2) {
      const std::string line = text.substr(start, eol - start);
      const std::size_t star = line.rfind('*');
      if (star == std::string::npos || star + 2 > line.size()) continue;
      out.emplace_back(line.substr(0, star), std::stoi(line.substr(star + 2)));
    }
    return out;
  }

  // Formats the book, arranges its notes when it has any, scans the index the way job S does
  // and compares every entry's page with the printed page of its word.
  void ExpectIndexPagesArePrintedPages(const std::string& name, const std::string& book, int marks,
                                       bool notes) {
    WriteFileBytes(dir_ / (name + ".ws"), book);
    FormatDocument(dir_ / (name + ".ws"));
    std::string printed = name + ".fmt";
    if (notes) {
      DerivedContext context;
      DerivedJobInput input{settings_, (dir_ / (name + ".ws")).string(), context};
      ASSERT_FALSE(MakeDerivedDocument('Z', input, Messages()).Failed);
      printed = name + ".taf";
    }
    // Job S: the scan takes the pages the printer makes of the file.
    page_test::PrinterWorld world;
    world.settings = settings_;
    const std::vector<PrintedLinePage> lines =
        PrintedLinePages(world.ctx, (dir_ / printed).string());
    ASSERT_FALSE(lines.empty());
    run_ = MakeRun();
    run_->Files.CurrentDocument = (dir_ / (name + ".ws")).string();
    run_->Run.IndexScan = true;
    run_->Run.PrintedPages = &lines;
    FormatFile(*run_, (dir_ / printed).string());

    const auto pages = PrintedPages(printed);
    const auto entries = VolumeEntries(name + ".IX1");
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(marks)) << name;
    int wrong = 0;
    for (const auto& [word, page] : entries) {
      const auto it = pages.find(word);
      ASSERT_NE(it, pages.end()) << word << " is not printed";
      ASSERT_EQ(it->second.size(), 1u) << word;
      if (it->second[0] != page) {
        ++wrong;
        ADD_FAILURE() << name << ": " << word << " is listed on page " << page
                      << " and printed on page " << it->second[0];
      }
      if (wrong > 5) return;
    }
  }
};

// Two volumes of a book, one without and one with notes (job Z's text-and-notes file is what
// is printed then), over many generated books; the merged index gives each entry the volume
// and page on which it is printed.
TEST_F(IndexPagesTest, EntriesNameThePrintedPageWithAndWithoutNotes) {
  std::filesystem::copy_file(std::filesystem::path(CORVINA_SOURCE_DIR) / "data" / "Headings.ws",
                             dir_ / "Headings.ws");
  std::map<std::string, std::vector<int>> lastPrinted;
  for (int seed = 1; seed < 40; ++seed) {
    for (const bool notes : {false, true}) {
      std::mt19937 rng(seed * 2 + (notes ? 1 : 0));
      int marks = 0;
      const std::string book = corvina_test::IndexBook(rng, notes, marks);
      const std::string name = notes ? "noted02" : "plain01";
      SCOPED_TRACE(name + " of seed " + std::to_string(seed));
      ExpectIndexPagesArePrintedPages(name, book, marks, notes);
      if (::testing::Test::HasFatalFailure()) return;
      if (notes) lastPrinted = PrintedPages(name + ".taf");
    }
  }
  IndexJobInput input{settings_, dir_.string(), nullptr};
  ASSERT_FALSE(BuildIndex(input, Messages()).Aborted);
  const std::string index = ReadFileBytes(dir_ / "INDEX_1.WS");
  for (const char* word : {"Mark3", "Mark40", "Mark77"}) {
    // The line of the entry: its letter (bold for the first of the group) and the rest.
    std::size_t at = index.find("\r\n" + std::string(word) + " ");
    if (at == std::string::npos) at = index.find("\r\n\x02M\x02" + std::string(word + 1) + " ");
    ASSERT_NE(at, std::string::npos) << word << "\n" << index;
    const std::string line = index.substr(at + 2, index.find("\r\n", at + 2) - at - 2);
    const std::string page = "II-" + std::to_string(lastPrinted[word].at(0));
    EXPECT_NE(line.find(page), std::string::npos) << line << " lacks " << page;
  }
}

// A German document's umlauts reach the index as written, whichever character set the document
// says it is in: the scan of the printed file reads every ESC pair whole.
TEST_F(IndexPagesTest, UmlautEntriesReachTheIndexInEveryCharacterSet) {
  struct Case {
    const char* what;
    const char* command;   // the character-set line, if any
    std::string capitalU;  // "\x9A" (code page 850) as the document holds it
  };
  const std::string pair = "\x1B\x9A\x1C";  // how a WordStar document and the volume hold it
  for (const Case& c : {Case{"IBM", ".IB\r\n", "\x9A"}, Case{"Windows", ".WI\r\n", "\xDC"},
                        Case{"WordStar", "", pair}}) {
    SCOPED_TRACE(c.what);
    list_.Clear();
    const std::string doc = std::string(c.command) + ".IC#\r\n.IN " + c.capitalU +
                            "bersicht\r\nText #" + c.capitalU + "bung und #Birne.\r\n";
    WriteFileBytes(dir_ / "umlaut.ws", doc);
    FormatDocument(dir_ / "umlaut.ws");
    page_test::PrinterWorld world;
    world.settings = settings_;
    const std::vector<PrintedLinePage> lines =
        PrintedLinePages(world.ctx, (dir_ / "umlaut.fmt").string());
    run_ = MakeRun();
    run_->Files.CurrentDocument = (dir_ / "umlaut.ws").string();
    run_->Run.IndexScan = true;
    run_->Run.PrintedPages = &lines;
    FormatFile(*run_, (dir_ / "umlaut.fmt").string());
    EXPECT_EQ(ReadFileBytes(dir_ / "umlaut.IX1"),
              pair + "bersicht*n1\r\n" + pair + "bung*n1\r\nBirne*n1\r\n");
    IndexJobInput input{settings_, dir_.string(), nullptr};
    ASSERT_FALSE(BuildIndex(input, Messages()).Aborted);
    for (const std::string& line : MessageLines())
      EXPECT_EQ(line.find("cannot be accepted"), std::string::npos) << line;
    const std::string index = ReadFileBytes(dir_ / "INDEX_1.WS");
    // The first entry of a letter shows its letter in bold.
    for (const std::string& line :
         {"\r\n\x02" + pair + "\x02" + "bersicht 1\r\n", "\r\n" + pair + "bung 1\r\n",
          std::string("\r\n\x02"
                      "B\x02"
                      "irne 1\r\n")})
      EXPECT_NE(index.find(line), std::string::npos) << Readable(line) << "\n" << Readable(index);
    std::filesystem::remove(dir_ / "umlaut.IX1");
    std::filesystem::remove(dir_ / "INDEX_1.WS");
  }
}

}  // namespace
}  // namespace tavrel::testing
