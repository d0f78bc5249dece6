// Job S from the main window, as a user runs it: a book formatted (job F), its notes arranged
// (job Z) or not, the index job, and the book printed to PostScript. Every entry of the index
// volume names the page on which the printed file shows its word.
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/formatter_app/window_fixture.h"
#include "tests/support/index_book.h"

namespace tavrel::window_test {
namespace {

using corvina_test::ReadFile;
using corvina_test::WriteFile;

// The PostScript pages ("%%Page:" sections) on which each marked word is shown.
std::map<std::string, std::vector<int>> PagesOfMarks(const std::string& postScript) {
  std::map<std::string, std::vector<int>> pages;
  int page = 0;
  std::size_t at = 0;
  for (;;) {
    const std::size_t next = postScript.find("%%Page: ", at);
    const std::size_t mark = postScript.find("(Mark", at);
    if (mark == std::string::npos) break;
    if (next != std::string::npos && next < mark) {
      ++page;
      at = next + 8;
      continue;
    }
    std::size_t end = mark + 5;
    while (end < postScript.size() && postScript[end] >= '0' && postScript[end] <= '9') ++end;
    pages[postScript.substr(mark + 1, end - mark - 1)].push_back(page);
    at = end;
  }
  return pages;
}

class IndexJobTest : public WindowFixture {
 protected:
  void Job(MainWindow& w, char letter) {
    ASSERT_TRUE(w.Jobs().StartFormatJob(letter, "")) << letter;
    ASSERT_TRUE(Idle(w));
    Serve();
    EXPECT_EQ(w.Jobs().FormatExitCode.load(), kExitOk) << letter << "\n" << Boxes();
  }
};

TEST_F(IndexJobTest, EveryEntryNamesThePageItsWordIsPrintedOn) {
  for (const bool notes : {false, true}) {
    SCOPED_TRACE(notes ? "with notes" : "without notes");
    std::mt19937 rng(notes ? 5 : 4);
    int marks = 0;
    const std::string name = notes ? "noted" : "plain";
    WriteFile(docs_ / (name + ".ws"), corvina_test::IndexBook(rng, notes, marks));
    MainWindow& w = Open({name + ".ws"});
    Format(w);
    if (notes) Job(w, 'Z');
    Job(w, 'S');
    ASSERT_TRUE(w.Jobs().StartPrintThread("", false));
    ASSERT_TRUE(Idle(w));
    Serve();
    ASSERT_EQ(w.Jobs().PrintExitCode.load(), kExitOk) << Boxes();

    const auto printed = PagesOfMarks(ReadFile(docs_ / (name + ".ps")));
    const std::string volume = ReadFile(docs_ / (name + ".IX1"));
    int entries = 0, wrong = 0;
    std::size_t start = 0;
    for (std::size_t eol; (eol = volume.find("\r\n", start)) != std::string::npos;
         start = eol + 2, ++entries) {
      const std::string line = volume.substr(start, eol - start);
      const std::size_t star = line.rfind('*');
      ASSERT_NE(star, std::string::npos) << line;
      const std::string word = line.substr(0, star);
      const auto it = printed.find(word);
      ASSERT_NE(it, printed.end()) << word;
      ASSERT_EQ(it->second.size(), 1u) << word;
      if (std::to_string(it->second[0]) != line.substr(star + 2) && ++wrong <= 5)
        ADD_FAILURE() << line << ": printed on page " << it->second[0];
    }
    EXPECT_EQ(entries, marks);
    EXPECT_EQ(wrong, 0);
  }
}

// The index scan writes no formatted file of its own: a document never formatted is scanned
// itself, and its index made, without a formatted file appearing.
TEST_F(IndexJobTest, ADocumentNeverFormattedGetsItsIndex) {
  WriteFile(docs_ / "fresh.ws", ".IC#\r\nA #Pear and an #Apple.\r\n.PA\r\nThe #Quince.\r\n");
  MainWindow& w = Open({"fresh.ws"});
  Job(w, 'S');
  EXPECT_FALSE(fs::exists(docs_ / "fresh.fmt"));
  EXPECT_EQ(ReadFile(docs_ / "fresh.IX1"), "Pear*n1\r\nApple*n1\r\nQuince*n2\r\n");
  // Each entry is the first of its letter, which is shown in bold.
  const std::string index = ReadFile(docs_ / "INDEX_1.WS");
  for (const char* line : {"\x02"
                           "A\x02"
                           "pple 1\r\n",
                           "\x02"
                           "P\x02"
                           "ear 1\r\n",
                           "\x02"
                           "Q\x02"
                           "uince 2\r\n"})
    EXPECT_NE(index.find(line), std::string::npos) << line << "\n" << index;
}

}  // namespace
}  // namespace tavrel::window_test
