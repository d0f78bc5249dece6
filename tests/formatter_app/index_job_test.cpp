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

}  // namespace
}  // namespace tavrel::window_test
