// Toggles and font changes in HTML pages, through the whole compile run: every element of a
// font or a toggle ends where it was opened (a PRE font's too), and a toggle marks the words it
// encloses, also around a change to the alternate font.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "tests/support/compiler_test_support.h"

using namespace skeldon;

namespace {

// The elements of fonts and toggles, which a page must nest; the rest of its markup is left to
// other checks.
bool Checked(const std::string& tag) {
  for (const char* name :
       {"b", "i", "u", "strike", "big", "small", "sub", "sup", "tt", "pre", "font", "center"})
    if (tag == name) return true;
  return false;
}

// Empty when the checked elements of the page nest; else what is wrong first.
std::string NestingFault(const std::string& page) {
  std::vector<std::string> open;
  for (std::size_t at = page.find('<'); at != std::string::npos; at = page.find('<', at + 1)) {
    const bool end = at + 1 < page.size() && page[at + 1] == '/';
    std::size_t p = at + (end ? 2 : 1);
    std::string tag;
    while (p < page.size() && std::isalpha(static_cast<unsigned char>(page[p])))
      tag += static_cast<char>(std::tolower(static_cast<unsigned char>(page[p++])));
    if (!Checked(tag)) continue;
    if (!end) {
      open.push_back(tag);
    } else if (open.empty() || open.back() != tag) {
      return "</" + tag + "> where " + (open.empty() ? "nothing" : "<" + open.back() + ">") +
             " is open, at byte " + std::to_string(at);
    } else {
      open.pop_back();
    }
  }
  return open.empty() ? "" : "<" + open.back() + "> is never closed";
}

// The words that stand inside an element of the tag, joined with "|", the markup left out.
std::string WordsInside(const std::string& page, const std::string& tag) {
  std::string words, inside;
  int depth = 0;
  for (std::size_t i = 0; i < page.size(); ++i) {
    if (page[i] == '<') {
      const std::size_t close = page.find('>', i);
      std::string name = page.substr(i + 1, close - i - 1);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (name == tag) ++depth;
      if (name == "/" + tag && --depth == 0) {
        words += (words.empty() ? "" : "|") + inside;
        inside.clear();
      }
      i = close;
    } else if (depth > 0 && page[i] != '\r' && page[i] != '\n') {
      inside += page[i];
    }
  }
  return words;
}

TRunResult Compile(TestRun& m, const std::string& body) {
  m->Ini.ToggleChars = "~_!`%&@[]<>$";
  m->Ini.ContentsInternal = false;
  m->Ini.CreateContents = false;
  m->Ini.FontSpecs[FontLetterIndex('C')] = "Courier_New,Courier 10 PRE fmodern:Courier_New";
  m->Ini.FontSpecs[FontLetterIndex('A')] = "Arial,Helvetica Red 12 fswiss:Arial";
  return CompileText(m, Crlf(".1\nTitle\n\n" + body + "\n\nEnd.\n"));
}

TEST(ToggleNesting, FontChangesAndCrossedTogglesNestInEveryPage) {
  struct Case {
    const char* name;
    const char* body;
    const char* bold;  // the words set in bold, "|" between elements
  } cases[] = {
      {"alternate font inside a PRE block", ".SA A\n.SN C\npre ~alt~ text\nmore\n.SN\nafter", ""},
      {"PRE font reached by the alternate toggle", ".SA C\nplain ~typed~ plain\n.SN A\nend", ""},
      {"crossed toggles inside a PRE block", ".SN C\n!_crossed! toggles_ here\n.SN\nafter",
       "crossed"},
      {"bold around an alternate switch", ".SA A\n!~gras alt! fin~ plain", "gras alt"},
      {"bold around the alternate toggle's end", ".SA A\n~alt !gras~ suite! fin", "gras| suite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRun m(WholeRun("html"));
    const TRunResult r = Compile(m, c.body);
    ASSERT_EQ(r.ExitCode, -1) << r.Console;
    for (const auto& [name, page] : r.Files)
      EXPECT_EQ(NestingFault(page), "") << name << "\n" << page;
    const std::string& page = FileOf(r, "DOC/N000.HTML");
    EXPECT_EQ(WordsInside(page, "b"), c.bold) << page;
  }
}

}  // namespace
