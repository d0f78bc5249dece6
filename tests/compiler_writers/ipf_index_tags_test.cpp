// IPF index tags of marked words in whole compile runs: the reader of the IPF file sees the text
// as the source has it (no blank between a marked word and the punctuation after it), every
// tag starts a line, and every entry stays in the topic of its word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/compiler_test_support.h"
#include "tests/support/output_text.h"

using namespace skeldon;

namespace {

struct IndexCase {
  const char* name;
  const char* body;        // the text after the first heading
  const char* words;       // the reader's words, one blank between each two
  const char* entries[3];  // the texts of the index tags written, in order
};

TEST(IpfIndexTags, MarkedWordsKeepTheTextAsItStands) {
  const IndexCase cases[] = {
      {"punctuation after the word",
       "The ^cache. and ^word, and ^compress/uncompress end.",
       "The cache. and word, and compress/uncompress end.",
       {"cache", "word", "compress"}},
      {"blank after the word", "A ^blank follows here.", "A blank follows here.", {"blank"}},
      {"at the line end, text on the next line",
       "A line ^ends.\nNext line.",
       "A line ends. Next line.",
       {"ends"}},
      {"colon form", "A ^:gray whale: swims.", "A gray whale swims.", {"gray whale"}},
      {"before the next heading", "Last ^word.\n.1\nSecond", "Last word.", {"word"}},
  };
  for (bool soft : {false, true}) {
    for (const IndexCase& c : cases) {
      TestRun m(WholeRun("ipf"));
      m->Switches.SoftLineEnds = soft;
      m->Ini.ContentsInternal = false;
      m->Ini.CreateContents = false;
      const auto r = CompileText(m, Crlf(std::string(".1\nTitle\n\n") + c.body + "\n"));
      const std::string where = std::string(c.name) + (soft ? ", soft" : ", hard");
      ASSERT_EQ(r.ExitCode, -1) << where << "\n" << r.Console;
      const std::string& ipf = FileOf(r, "DOC.IPF");
      EXPECT_NE(output_text::Flat(output_text::IpfText(ipf)).find(c.words), std::string::npos)
          << where << ":\n"
          << ipf;
      // A tag starts a line; its line stays in the first topic.
      const std::size_t second = ipf.find(":h1", ipf.find(":h1") + 1);
      std::size_t at = 0;
      for (const char* entry : c.entries) {
        if (!entry) break;
        at = ipf.find(":i", at);
        ASSERT_NE(at, std::string::npos) << where << ": no tag for " << entry << "\n" << ipf;
        EXPECT_TRUE(at > 0 && ipf[at - 1] == '\n') << where << ": " << entry << "\n" << ipf;
        EXPECT_LT(at, second) << where << ": " << entry << "\n" << ipf;
        const std::size_t text = ipf.find('.', at) + 1;
        EXPECT_EQ(ipf.substr(text, ipf.find('\r', at) - text), entry) << where << "\n" << ipf;
        ++at;
      }
      EXPECT_EQ(ipf.find(":i", at), std::string::npos) << where << ": a tag too many\n" << ipf;
    }
  }
}

// The tags of marked expressions in the running text wait for the line's end, each on a line
// of its own: the plain and colon forms (the ";" one inverted), and the ids that an entry gets
// when a later entry of the same first word refers to it.
TEST(IpfIndexTags, MarkedExpressionsWaitForTheLineEnd) {
  struct Case {
    const char* name;
    const char* source;
    const char* lines;   // the IPF file's lines from the text on
    const char* before;  // the lines of an entry before them, or nullptr
  };
  const Case cases[] = {
      {"plain and colon forms are written without their marks",
       ".1\nA\n\nx ^word y ^:two words; z ^:gray whale: end\n",
       "x word y two words z gray whale end\r\n:i1 id=i1.word\r\n:i1.words, two\r\n"
       ":i1.gray whale\r\n",
       nullptr},
      {"a later entry of the first word gives ids",
       ".1\nA\n.IN gray\n.1\nB\n\n^:gray whale: and ^:gray wolf: and ^gray\n",
       "gray whale and gray wolf and gray\r\n:i2 refid=i1.whale\r\n:i2 refid=i1.wolf\r\n"
       ":i1.gray\r\n",
       ":i1 id=i1.gray\r\n"},
  };
  for (const Case& c : cases) {
    TestRun m(WholeRun("ipf"));
    m->Ini.ContentsInternal = false;
    m->Ini.CreateContents = false;
    const auto r = CompileText(m, Crlf(c.source));
    ASSERT_EQ(r.ExitCode, -1) << c.name << "\n" << r.Console;
    const std::string& ipf = FileOf(r, "DOC.IPF");
    const std::size_t lines = ipf.find(c.lines);
    EXPECT_NE(lines, std::string::npos) << c.name << ":\n" << Printable(ipf);
    if (c.before) {
      EXPECT_LT(ipf.find(c.before), lines) << c.name << ":\n" << Printable(ipf);
    }
  }
}

}  // namespace
