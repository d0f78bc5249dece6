// The automatic link writer: (target, settings, source) -> output bytes, through the heading
// and link passes and the output pass's stand-in, and direct calls for the character protocol.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string_view>

#include "tests/support/compiler_test_support.h"
#include "tests/support/pass_fakes.h"

namespace skeldon {
namespace {

struct Case {
  const char* name;
  const char* target;
  std::function<void(CompilerRun&)> setup;
  std::string source;
  std::string output;
};

// Runs setup before Load so that settings and markup state it sets are in place when the prepasses
// read the source; setup may be null, and then the target's defaults apply.
std::string Compile(TestRun& t, const Case& c) {
  if (c.setup) c.setup(*t);
  t.Load(c.source);
  RunPrepasses(*t);
  // Drops whatever the prepasses wrote, so the returned string holds only what FakeOutputPass
  // adds, and each case's expected bytes start at the first heading.
  t->Passes.OutputFile.clear();
  // The output stand-in: the expected bytes are the running text with its links alone
  // (headings as <hN> lines), which the real output pass writes into each target's pages.
  FakeOutputPass(*t);
  return t->Passes.OutputFile;
}

// Each case gets a fresh TestRun, so link counts, which words have already been linked, and
// settings never carry from one row to the next. Both sides go through the same Printable
// conversion, and a failure prints the case name and t.Text().
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    TestRun t(c.target);
    EXPECT_EQ(Printable(Compile(t, c)), Printable(c.output)) << c.name << "\n" << t.Text();
  }
}

// Topic Alpha (level 1) holds the index word "tables" and topic Beta (level 2) uses it twice. The
// expected output links the capitalised "Tables" to Alpha's anchor hd1, so the match ignores case.
// The second "tables" stays plain under the first-occurrence rule.
const std::string kTwoTopics =
    ".1\r\nAlpha\r\n.IN tables\r\n.2\r\nBeta\r\nTables and more tables here.\r\n";

// The same two topics for each target: one HTML page links to an anchor alone, a page of its own
// names the file, IPF adds an index mark and a res link, and RTF text makes no link.
TEST(LinkWriter, InternalLinksPerTarget) {
  RunCases({
      {"HTML, same page", "html", nullptr, kTwoTopics,
       "<h1>Alpha</h1>\r\n<h2>Beta</h2>\r\n<a href=\"#hd1\" target=\"main\">Tables</a> and more "
       "tables here.\r\n"},
      {"HTML, other page with status texts", "html",
       [](CompilerRun& r) {
         // With a new file at level 2, Beta lands on a page of its own, so the link to Alpha must
         // carry Alpha's file name, N000.HTML.
         r.Ini.NewFileLevel = 2;
         // HEADING in the mouseover template becomes the target topic's heading ("Go to Alpha"),
         // and DOCTITLE in the default text becomes DocumentTitle ("Doc").
         ParseTextTemplate("Go to HEADING", r.Ini.StatusbarMouseover);
         ParseTextTemplate("DOCTITLE", r.Ini.StatusbarDefault);
         r.Document.DocumentTitle = "Doc";
         // Naming the current page N001.HTML makes Alpha's page another file, which is what puts
         // "N000.HTML" before "#hd1".
         r.Passes.CurrentOutputFileName = "N001.HTML";
       },
       kTwoTopics,
       "<h1>Alpha</h1>\r\n<h2>Beta</h2>\r\n<a href=\"N000.HTML#hd1\" target=\"main\" "
       "onMouseOver='window.status=\"Go to Alpha\";return true;' "
       "onMouseOut='window.status=\"Doc\";return true;'>Tables</a> and more tables here.\r\n"},
      {"HTML Help has no status texts", "htmlhelp",
       [](CompilerRun& r) {
         // The same kind of template is set as for plain html, yet the htmlhelp link has no
         // onMouseOver or onMouseOut, so this target ignores the status templates.
         r.Ini.NewFileLevel = 2;
         ParseTextTemplate("HEADING", r.Ini.StatusbarMouseover);
       },
       kTwoTopics,
       "<h1>Alpha</h1>\r\n<h2>Beta</h2>\r\n<a href=\"N000.HTML#hd1\" target=\"main\">Tables</a> "
       "and more tables here.\r\n"},
      {"IPF", "ipf", nullptr, kTwoTopics,
       "<h1>Alpha</h1>\r\n:i1 id=i1.tables\r\n<h2>Beta</h2>\r\n:link reftype=hd res=1.Tables:elink. and "
       "more tables here&per.\r\n"},
      {"WinHelp 4 with underline on", "winhelp4", nullptr,
       ".1\r\nAlpha\r\n.ID intro\r\n.IN tables\r\n.2\r\nBeta\r\n\xF3Tables\xF3 x\r\n",
       "<h1>Alpha</h1>\r\n<h2>Beta</h2>\r\n\\ul \\ul0 {\\cf1\\uldb Tables}{\\v intro}\\ul \\ul0  "
       "x\r\n"},
      {"RTF text never links internally", "rtftext", nullptr, kTwoTopics,
       "<h1>Alpha</h1>\r\n<h2>Beta</h2>\r\nTables and more tables here.\r\n"},
  });
}

// Beta uses "word" twice in one paragraph and once more after an empty line. By default only the
// topic's first occurrence links, LinksPerParagraph links the first in each paragraph, and
// LinkEveryOccurrence links all three.
TEST(LinkWriter, FirstOccurrenceRule) {
  const std::string source = ".1\r\nAlpha\r\n.IN word\r\n.1\r\nBeta\r\nword word\r\n\r\nword\r\n";
  RunCases({
      {"once per topic", "html", nullptr, source,
       "<h1>Alpha</h1>\r\n<h1>Beta</h1>\r\n<a href=\"N000.HTML#hd1\" target=\"main\">word</a> "
       "word<p>\r\nword\r\n"},
      {"once per paragraph", "html", [](CompilerRun& r) { r.Ini.LinksPerParagraph = true; }, source,
       "<h1>Alpha</h1>\r\n<h1>Beta</h1>\r\n<a href=\"N000.HTML#hd1\" target=\"main\">word</a> "
       "word<p>\r\n<a href=\"N000.HTML#hd1\" target=\"main\">word</a>\r\n"},
      {"every occurrence", "html", [](CompilerRun& r) { r.Ini.LinkEveryOccurrence = true; }, source,
       "<h1>Alpha</h1>\r\n<h1>Beta</h1>\r\n<a href=\"N000.HTML#hd1\" target=\"main\">word</a> "
       "<a href=\"N000.HTML#hd1\" target=\"main\">word</a><p>\r\n<a href=\"N000.HTML#hd1\" "
       "target=\"main\">word</a>\r\n"},
  });
}

// When the three words of "word processing program" follow each other, the longer entry wins over
// "word", even with a comma between them. An empty line ends the phrase, so only "word" links
// there. WinHelp 4, given no .ID, uses h1 as the hidden topic id.
TEST(LinkWriter, PhrasesSpanPunctuationButNotParagraphs) {
  const std::string entries =
      ".1\r\nAlpha\r\n.IN word processing program\r\n.IN word\r\n.1\r\nBeta\r\n";
  RunCases({
      {"three words across a comma", "html", nullptr,
       entries + "A word, processing program here.\r\n",
       "<h1>Alpha</h1>\r\n<h1>Beta</h1>\r\nA <a href=\"N000.HTML#hd1\" target=\"main\">word, "
       "processing program</a> here.\r\n"},
      {"broken by a paragraph end", "html", nullptr,
       entries + "A word processing\r\n\r\nprogram.\r\n",
       "<h1>Alpha</h1>\r\n<h1>Beta</h1>\r\nA <a href=\"N000.HTML#hd1\" target=\"main\">word</a> "
       "processing<p>\r\nprogram.\r\n"},
      {"phrase at a line end", "winhelp4", nullptr,
       entries + "A word processing program\r\nnext\r\n",
       "<h1>Alpha</h1>\r\n<h1>Beta</h1>\r\nA {\\cf1\\uldb word processing program}{\\v h1}\r\nnext\r\n"},
  });
}

// Cases where text matches an index word yet stays plain, apart from raw HTML, where the element's
// text links but the tag name and the attribute value "table" do not.
TEST(LinkWriter, WhereNoLinkIsMade) {
  RunCases({
      {"own topic and heading title", "html", nullptr, ".1\r\nAlpha word\r\n.IN alpha\r\nalpha\r\n",
       "<h1>Alpha word</h1>\r\nalpha\r\n"},
      {"omitlinks font", "html",
       [](CompilerRun& r) {
         // The font flag for letter '@' and the active omit state are both set, and the expected
         // text carries no link.
         r.IniValues.FontOmitsLinks[FontLetterIndex('@')] = true;
         r.Markup.OmitLinksActive = true;
       },
       kTwoTopics, "<h1>Alpha</h1>\r\n<h2>Beta</h2>\r\nTables and more tables here.\r\n"},
      {"inside raw HTML code", "html", nullptr,
       ".1\r\nAlpha\r\n.IN table\r\n.1\r\nB\r\n.HC ON\r\n<table class=\"table\">table</table>\r\n",
       "<h1>Alpha</h1>\r\n<h1>B</h1>\r\n<table class=\"table\"><a href=\"N000.HTML#hd1\" "
       "target=\"main\">table</a></table>\r\n"},
      {"mailto entry in WinHelp", "winhelp4", nullptr,
       ".1\r\nAlpha\r\n.URL mailto:me@example.com\r\n.IN mail\r\n.LOCAL\r\nmail me\r\n",
       "<h1>Alpha</h1>\r\nmail me\r\n"},
      {"first topic of a frame group", "html", nullptr,
       ".WA hori 30\r\n.1\r\nGroup\r\n.IN group\r\n.2\r\nFirst\r\ngroup\r\n.2\r\nSecond\r\ngroup\r\n",
       "<h1>Group</h1>\r\n<h2>First</h2>\r\ngroup\r\n<h2>Second</h2>\r\n<a href=\"N000.HTML\" "
       "target=\"main\">group</a>\r\n"},
  });
}

TEST(LinkWriter, TypedUrls) {
  RunCases({
      {"keeps the full stop", "html", nullptr,
       ".1\r\nA\r\nSee http://example.com/x. Then ftp:y and mailto: z, mailto:me@x.org.\r\n",
       "<h1>A</h1>\r\nSee <a href=\"http://example.com/x.\" target=\"main\">http://example.com/x.</a> "
       "Then ftp:y and mailto: z, <a href=\"mailto:me@x.org.\" target=\"main\">mailto:me@x.org.</a>\r\n"},
      {"quotes in a typed URL stay inside the attribute", "html", nullptr,
       ".1\r\nA\r\nhttp://x.org/?q=\"a\" end\r\n",
       "<h1>A</h1>\r\n<a href=\"http://x.org/?q=%22a%22\" target=\"main\">http://x.org/?q=\"a\"</a> end\r\n"},
      {"web pages open in extern", "html", nullptr, ".1\r\nA\r\n(http://x.org/a.HTML)\r\n",
       "<h1>A</h1>\r\n(<a href=\"http://x.org/a.HTML\" target=\"extern\">http://x.org/a.HTML</a>)\r\n"},
      {"WinHelp 3 makes none", "winhelp3", nullptr, ".1\r\nA\r\nhttp://x.org/a\r\n",
       "<h1>A</h1>\r\nhttp://x.org/a\r\n"},
      {"WinHelp 4", "winhelp4", nullptr, ".1\r\nA\r\nhttp://x.org/a mailto:me@x\r\n",
       "<h1>A</h1>\r\n{\\cf1\\uldb http://x.org/a}{\\v !ExecFile(\"http://x.org/a\")} mailto:me@x\r\n"},
      {"IPF starts the browser", "ipf", nullptr, ".1\r\nA\r\nhttp://x.org/a\r\n",
       "<h1>A</h1>\r\n:link reftype=launch object='NETSCAPE.EXE' data='http://x.org/a'.http&colon.//x&per.org/a:elink.\r\n"},
      {"a quote in a typed URL stays inside the IPF attribute", "ipf", nullptr,
       ".1\r\nA\r\nsee 'ftp://x.org/a' end\r\n",
       "<h1>A</h1>\r\nsee ':link reftype=launch object='NETSCAPE.EXE' data='ftp://x.org/a%27'."
       "ftp&colon.//x&per.org/a':elink. end\r\n"},
  });
}

// Entries whose target is outside the document, linked by .LOCAL. UrlGraphicsFile "no" gives the
// icon NO.GIF, while exactly "NO" turns the icon off, so that test is case-sensitive. WinHelp 4
// passes only the arguments to ExecFile, and WinHelp 3 gives ExecProgram the whole command line
// with 0. A .hlp program with .ID becomes "topic_x @other.hlp", and IPF splits the program and its
// arguments into object and data.
TEST(LinkWriter, IndexEntriesWithExternalTargets) {
  const std::string url =
      ".1\r\nA\r\n.URL http://example.com/page\r\n.IN site\r\n.LOCAL\r\nsite\r\n";
  RunCases({
      {"HTML with URL icon", "html", [](CompilerRun& r) { r.Ini.UrlGraphicsFile = "no"; }, url,
       "<h1>A</h1>\r\n<img align=bottom src=\"NO.GIF\"><a href=\"http://example.com/page\" "
       "target=\"main\">site</a>\r\n"},
      {"icon off with NO", "html", [](CompilerRun& r) { r.Ini.UrlGraphicsFile = "NO"; }, url,
       "<h1>A</h1>\r\n<a href=\"http://example.com/page\" target=\"main\">site</a>\r\n"},
      {"RTF text URL becomes a footnote", "rtftext",
       [](CompilerRun& r) { r.Ini.UrlGraphicsFile = "globe"; }, url,
       "<h1>A</h1>\r\n{site}{\\super \\chftn{\\*\\footnote \\chftn\\pard\\plain "
       "http://example.com/page}}\r\n"},
      {"WinHelp 4 program with arguments", "winhelp4", nullptr,
       ".1\r\nA\r\n.EX calc.exe notes.txt\r\n.IN calc\r\n.LOCAL\r\ncalc\r\n",
       "<h1>A</h1>\r\n{\\cf1\\uldb calc}{\\v !ExecFile(\"notes.txt\")}\r\n"},
      {"WinHelp 3 program", "winhelp3", nullptr,
       ".1\r\nA\r\n.EX calc.exe notes.txt\r\n.IN calc\r\n.LOCAL\r\ncalc\r\n",
       "<h1>A</h1>\r\n{\\cf1\\uldb calc}{\\v !ExecProgram(\"calc.exe notes.txt\", 0)}\r\n"},
      {"WinHelp topic of another help file", "winhelp4", nullptr,
       ".1\r\nA\r\n.EX other.hlp\r\n.ID topic_x\r\n.IN other\r\n.LOCAL\r\nother\r\n",
       "<h1>A</h1>\r\n{\\cf1\\uldb other}{\\v topic_x @other.hlp}\r\n"},
      {"IPF program launch", "ipf", nullptr,
       ".1\r\nA\r\n.EX calc.exe -x\r\n.IN calc\r\n.LOCAL\r\ncalc\r\n",
       "<h1>A</h1>\r\n:link reftype=launch object='calc.exe' data='-x'.calc:elink.\r\n"},
  });
}

// The character protocol, called directly. FakeOutputPass leaves the writer in topic B, where
// "word" links to A.
TEST(LinkWriter, ZeroEndsAWordAndCountsStayApart) {
  TestRun t("html");
  CompilerRun& run = *t;
  t.Load(".1\r\nA\r\n.IN word\r\n.1\r\nB\r\n");
  RunPrepasses(run);
  // The output stand-in leaves the link writer as the last topic had it, for the direct calls;
  // the real output pass is only run whole, and its end closes the pages.
  FakeOutputPass(run);
  run.Passes.OutputFile.clear();
  // EmitLinkedChar takes bytes, and the cast keeps characters above 127 from turning negative.
  for (char c : std::string("word")) EmitLinkedChar(run, static_cast<std::uint8_t>(c));
  // Letters are only collected; nothing is written until something ends the word.
  EXPECT_EQ(run.Passes.OutputFile, "");  // still collecting
  // A 0 byte ends the word, which writes the whole link and counts it once.
  EmitLinkedChar(run, 0);
  EXPECT_EQ(run.Passes.OutputFile, "<a href=\"N000.HTML#hd1\" target=\"main\">word</a>");
  EXPECT_EQ(run.Document.InternalLinkCount, 1);
  // Inside a colon-form expression 0 changes nothing.
  run.Passes.OutputFile.clear();
  // "#:" opens a colon-form index expression. The 0 after "ab" leaves the expression open, with
  // "ab" collected in MarkedExpression.
  for (char c : std::string("#:ab")) EmitLinkedChar(run, static_cast<std::uint8_t>(c));
  EmitLinkedChar(run, 0);
  EXPECT_TRUE(run.LinkWriter.InIndexExpression);
  EXPECT_EQ(run.LinkWriter.MarkedExpression, "ab");
}

// The "site" linked by the .URL entry is counted as the one external link. The typed URL is
// recorded in ExternalReferences but not counted, and the entry's own address is not recorded
// there. No internal links are made.
TEST(LinkWriter, OnlyIndexLinksAreCountedExternal) {
  TestRun t(WholeRun("html"));
  CompilerRun& run = *t;
  CompileText(t,
              ".1\r\nA\r\n.URL http://example.com/p\r\n.IN site\r\n.LOCAL\r\n"
              "site http://x.org/a site\r\n");
  EXPECT_EQ(run.Document.ExternalLinkCount, 1);
  EXPECT_EQ(run.Document.InternalLinkCount, 0);
  ASSERT_EQ(run.Passes.ExternalReferences.size(), 1u);
  EXPECT_EQ(run.Passes.ExternalReferences[0], "http://x.org/a");
}

// Two 400-character words must come out whole with their blank between them. Any character lost or
// split at a buffer limit makes the find fail.
TEST(LinkWriter, LongWordsKeepEveryCharacter) {
  TestRun t("html");
  CompilerRun& run = *t;
  const std::string word(400, 'w');
  t.Load(".1\r\nA\r\n" + word + " " + word + "\r\n");
  RunPrepasses(run);
  // The output stand-in: the real output pass wraps the line at the blank between the words.
  FakeOutputPass(run);
  EXPECT_NE(run.Passes.OutputFile.find(word + " " + word), std::string::npos);
}

// A typed URL longer than the word buffer keeps every character, in the address and in the
// link text; so does a long word inside a several-word link.
TEST(LinkWriter, LongTypedUrlKeepsEveryCharacter) {
  TestRun t("html");
  // The address is well over the word buffer and must survive whole in the href, the link text and
  // ExternalReferences.
  const std::string url = "http://example.com/" + std::string(400, 'p');
  t.Load(".1\r\nA\r\nsee " + url + " end\r\n");
  RunPrepasses(*t);
  t->Passes.OutputFile.clear();
  // The output stand-in: the real output pass wraps the line at the blank after the link.
  FakeOutputPass(*t);
  EXPECT_NE(
      t->Passes.OutputFile.find("<a href=\"" + url + "\" target=\"main\">" + url + "</a> end"),
      std::string::npos)
      << t->Passes.OutputFile.size();
  ASSERT_EQ(t->Passes.ExternalReferences.size(), 1u);
  EXPECT_EQ(t->Passes.ExternalReferences[0], url);
}

// A "file:" address typed in the text and in a ".UR" block links the file where it
// lies in every HTML target and page layout the table offers: a path from the root keeps its
// root, a drive path stays as it always was. The address is read from the pages as written.
TEST(LinkWriter, FileLinksKeepTheirPathInEveryHtmlTarget) {
  // The address each target's pages give for each address typed, by the target's word.
  const struct {
    // The address as it stands in the source.
    const char* Typed;
    const char* Html;      // "html"
    const char* HtmlHelp;  // "htmlhelp": the help viewer opens files by URL
    // The least number of matching hrefs: 2 where both the text and the .UR block link, and 1 for
    // "file:rel/b.txt", which the text leaves unlinked.
    int Links;             // the block's entry, and the text's where a slash follows "file:"
  } addresses[] = {
      {"file:///srv/docs/notes.txt", "/srv/docs/notes.txt", "file:///srv/docs/notes.txt", 2},
      {"file:/srv/one.txt", "/srv/one.txt", "file:///srv/one.txt", 2},
      {"file://localhost/srv/two.txt", "/srv/two.txt", "file:///srv/two.txt", 2},
      {"file:///c:/docs/a.txt", "c:/docs/a.txt", "file:///c:/docs/a.txt", 2},
      {"file:rel/b.txt", "rel/b.txt", "file:///rel/b.txt", 1},
  };
  // Counts the target rows that carry the "html" condition; the final EXPECT_GT makes sure at
  // least one was tried.
  int htmlRows = 0;
  // This run is used only to read the table of targets.
  TestRun probe(WholeRun("html"));
  for (const TTargetRow* row : probe->Targets) {
    const auto& names = row->ConditionNames;
    // ConditionNames may hold null entries, which are skipped before comparing.
    if (std::find_if(names.begin(), names.end(), [](const char* n) {
          return n != nullptr && std::string_view(n) == "html";
        }) == names.end())
      continue;
    ++htmlRows;
    const std::string word = row->Word;
    // An HTML row with any other word fails here, instead of being checked against addresses
    // written for the two known words.
    ASSERT_TRUE(word == "html" || word == "htmlhelp")
        << "an HTML target this test does not know: " << word;
    // Every address is tried in the framed layout and in the layout without frames.
    for (const bool noFrames : {false, true}) {
      for (const auto& a : addresses) {
        const std::string where = word + (noFrames ? " noframes " : " frames ") + a.Typed;
        const std::string want = word == "html" ? a.Html : a.HtmlHelp;
        const std::string href = "<a href=\"" + want + "\"";
        // Topic Start types the address in its text. Topic Block has a .UR block holding the
        // address and the index entry "notefile", and then uses that word.
        const std::string source = ".1\nStart\n\nSee " + std::string(a.Typed) +
                                   " here.\n.1\nBlock\n\n.UR " + a.Typed +
                                   "\n.IN notefile\n.UR\nThe notefile.\n";
        TestRun m(WholeRun(word));
        m->Switches.NoFrames = noFrames;
        const auto r = CompileText(m, Crlf(source));
        // Every successful whole run in these tests ends with exit code -1.
        ASSERT_EQ(r.ExitCode, -1) << where << "\n" << r.Console;
        int found = 0;
        std::string pages;
        for (const auto& [name, text] : r.Files) {
          // The pages (the project's summary lists the addresses as typed).
          if (!name.starts_with("DOC/") || !name.ends_with(".HTML")) continue;
          // Each occurrence is counted, and the search resumes one byte past the last hit.
          for (std::size_t at = text.find(href); at != std::string::npos;
               at = text.find(href, at + 1))
            ++found;
          // Every anchor start tag, with its page name, is collected to show on failure.
          for (std::size_t at = text.find("<a href=\""); at != std::string::npos;
               at = text.find("<a href=\"", at + 1))
            pages += name + ": " + text.substr(at, text.find('>', at) - at) + "\n";
        }
        // At-least rather than equal, since a page may link the same address more than once.
        EXPECT_GE(found, a.Links) << where << "\n" << pages;
      }
    }
  }
  EXPECT_GT(htmlRows, 0);
}

}  // namespace
}  // namespace skeldon
