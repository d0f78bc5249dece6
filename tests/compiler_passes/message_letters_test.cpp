// The document's text in messages reaches the user in the reporter's characters, whatever code
// page the document is written in.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/compiler_test_support.h"

using namespace skeldon;

namespace {

// A word of the document quoted in a message (here an ".ID" word that names no file): an "ä" of
// a Windows document (0xE4) and of a code page 850 one (0x84) both come out as the reporter's
// "ä" (0x84), which the terminal shows as "ä", never as the letter its byte would be in the
// other code page ("õ").
TEST(MessageLetters, DocumentWordsAreQuotedInTheReportersLetters) {
  struct Case {
    const char* name;
    bool sourceIsIso;
    const char* word;  // as the document holds it
  };
  const Case cases[] = {
      {"windows document", true,
       "Wohnfl\xE4"
       "che"},
      {"code page 850 document", false,
       "Wohnfl\x84"
       "che"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRun m(WholeRun("html"));
    m->Ini.SourceIsIso = c.sourceIsIso;
    const TRunResult r =
        CompileText(m, Crlf(std::string(".1\nA\n\n.ID ..\\") + c.word + "\nText\n"));
    EXPECT_TRUE(Contains(r.Console,
                         ".ID word ..\\Wohnfl\x84"
                         "che cannot name a file"))
        << r.Console;
    EXPECT_FALSE(Contains(r.Console, "\xE4")) << r.Console;
  }
}

}  // namespace
