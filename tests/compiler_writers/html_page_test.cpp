// HTML page head and end: golden pages (topic page, frameset page, HTML Help contents head),
// the choice of head-include file, META lines, the placeholder page, the page totals, the notes
// page rules and the indentation depth.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "compiler/foundation/ini_values.h"
#include "compiler/writers/html_page.h"
#include "compiler/writers/html_target.h"
#include "tests/support/compiler_test_support.h"
#include "tests/support/golden_file.h"

using namespace skeldon;

namespace {

namespace fs = std::filesystem;

// A run with one heading, whose title the heading pass would have read.
struct PageRun {
  // The compiler run; its files are kept so the written pages can be read back.
  TestRun t;
  // The heading node handed to the head writer; the constructor creates it with NewHeadingNode.
  THeadingNode* node = nullptr;
  explicit PageRun(const char* target = "html") : t({.Target = target, .KeepFiles = true}) {
    t.Load("Getting started\r\n\r\nSome text.\r\n");
    t->Document.DocumentTitle = "Corvina Guide";
    ParseTextTemplate("Guide: HEADING", t->Ini.FileTitle);
    ParseTextTemplate("DOCTITLE", t->Ini.MetaContent);
    t->Ini.BodyTags = "BGCOLOR=white";
    // The file counter and the node's file number are both 3, matching the N003.HTML page that the
    // tests create.
    t->Numbering.FileCounter = 3;
    node = NewHeadingNode(*t);
    node->Title.LinesKept = "Getting started";
    node->HeadingNumber = 1;
    node->FileNumber = 3;
  }
};

TEST(HtmlPageTest, TopicPageMatchesGolden) {
  PageRun p;
  CompilerRun& run = *p.t;
  CreateOutputFile(run, "GUIDE", "/N003.HTML", true);
  // The third argument false asks for an ordinary page rather than a frameset head; once the head
  // is written, the plain font is active.
  WritePageHead(run, run.Passes.OutputFile, false, p.node, TPageKind::Topic, true);
  EXPECT_TRUE(run.Markup.PlainFontActive);
  run.Passes.OutputFile += "Some text.\r\n";
  // The level of the heading that the page closes is set before the page end is written.
  run.Document.ClosingHeadingLevel = 1;
  WritePageEnd(run, false);
  corvina_test::ExpectGolden("compiler_generate/html_page/topic_page.html",
                             p.t.File("GUIDE/N003.HTML"));
  // Closing the page counts it once and adds its size in bytes to the totals.
  EXPECT_EQ(HtmlState(run).Page.HtmlPageCount, 1);
  EXPECT_EQ(HtmlState(run).Page.HtmlPageBytes,
            static_cast<std::int64_t>(p.t.File("GUIDE/N003.HTML").size()));
}

TEST(HtmlPageTest, FramesetPageMatchesGolden) {
  PageRun p;
  CompilerRun& run = *p.t;
  std::string& f = run.Passes.OutputFile;
  WritePageHead(run, f, true, p.node, TPageKind::Topic, true);
  f += "<FRAMESET COLS=\"30%,*\"><FRAME SRC=\"N001.HTML\" NAME=\"navi\"><FRAME SRC=\"EMPTY.HTML\" "
       "NAME=\"main\"></FRAMESET>\r\n";
  // The frameset page is finished in the string itself and compared without a file.
  FinishHtmlPage(run, f, true, true);
  corvina_test::ExpectGolden("compiler_generate/html_page/frameset_page.html", f);
}

TEST(HtmlPageTest, HtmlHelpContentsHeadMatchesGolden) {
  PageRun p("htmlhelp");
  CompilerRun& run = *p.t;
  // Contents and index heads take no heading node.
  WritePageHead(run, run.Passes.OutputFile, false, nullptr, TPageKind::Contents, true);
  corvina_test::ExpectGolden("compiler_generate/html_page/htmlhelp_contents_head.hhc",
                             run.Passes.OutputFile);
  // The index file: the same without the site-properties object.
  PageRun q("htmlhelp");
  WritePageHead(*q.t, q.t->Passes.OutputFile, false, nullptr, TPageKind::Index, true);
  EXPECT_EQ(q.t->Passes.OutputFile.find("<OBJECT"), std::string::npos);
  // rfind at position 0 is a starts-with check: the index head opens directly with the HTML and
  // HEAD tags.
  EXPECT_EQ(q.t->Passes.OutputFile.rfind("<HTML><HEAD>\r\n", 0), 0u);
}

TEST(HtmlPageTest, NoMetaContentMeansNoDescriptionOrKeywords) {
  PageRun p;
  // An empty META template drops the description and keywords lines, but the generator line is
  // still written.
  p.t->Ini.MetaContent = TTemplateText{};
  WritePageHead(*p.t, p.t->Passes.OutputFile, false, p.node, TPageKind::Topic, true);
  EXPECT_EQ(p.t->Passes.OutputFile.find("description"), std::string::npos);
  EXPECT_EQ(p.t->Passes.OutputFile.find("keywords"), std::string::npos);
  EXPECT_NE(p.t->Passes.OutputFile.find("generator"), std::string::npos);
}

TEST(HtmlPageTest, PopupFootnoteObjectFollowsTheTitleOfAFramesetHead) {
  PageRun p;
  p.t->Ini.FootnotesPopup = true;
  // Index 3 is the node's file number, so this page is the one with footnotes and gets the popup
  // object after its title.
  p.t->Passes.FileHasFootnotes[3] = true;
  WritePageHead(*p.t, p.t->Passes.OutputFile, true, p.node, TPageKind::Topic, false);
  const std::string& f = p.t->Passes.OutputFile;
  EXPECT_NE(
      f.find("</title>\r\n<OBJECT id=hhctrl type=\"application/x-oleobject\"\r\n"
             "        classid=\"clsid:adb880a6-d8ff-11cf-9377-00aa003b7a11\">\r\n</OBJECT>\r\n"),
      std::string::npos)
      << f;
  // The frameset head is left open here: no HEAD end tag is written.
  EXPECT_EQ(f.find("</HEAD>"), std::string::npos);
  EXPECT_EQ(f.find("META"), std::string::npos);  // withMeta off
}

// One head-include case: the page id, the file number, whether EVERY.HEAD counts as present,
// whether META lines are written, and the text expected between the head's opening lines and its
// title.
struct IncludeCase {
  const char* pageId;  // "" for a numbered page
  int fileNumber;
  bool everyExists;
  bool withMeta;
  const char* included;  // "" for none
};

TEST(HtmlPageTest, HeadIncludeFileChoice) {
  const corvina_test::TempDir tmp("skeldon-test");
  const fs::path& dir = tmp.Path();
  // EVERY.HEAD ends with a 0x1A byte and INTRO.HEAD has one in its middle; the expected texts show
  // the byte is left out wherever it stands.
  std::ofstream(dir / "EVERY.HEAD", std::ios::binary) << "<!-- every -->\x1A\r\n";
  std::ofstream(dir / "GUIDE.HEAD", std::ios::binary) << "<!-- source -->\r\n";
  std::ofstream(dir / "INTRO.HEAD", std::ios::binary) << "<!-- own \x1A-->\r\n";
  // Traced through the cases: a numbered page at file 0 takes EVERY.HEAD, else GUIDE.HEAD; a named
  // page at file 0 takes GUIDE.HEAD; at file 2 a named page takes its own file, then EVERY.HEAD; a
  // numbered page at file 2 takes nothing without EVERY.HEAD; without META nothing is included.
  const IncludeCase cases[] = {
      {"", 0, true, true, "<!-- every -->\r\n"},  // numbered: EVERY before the source's file
      {"", 0, false, true, "<!-- source -->\r\n"},
      {"INTRO", 0, true, true, "<!-- source -->\r\n"},  // file 0: the source's file first
      {"INTRO", 2, true, true, "<!-- own -->\r\n"},
      {"OTHER", 2, true, true, "<!-- every -->\r\n"},  // own file missing: EVERY
      {"OTHER", 2, false, true, ""},
      {"", 2, false, true, ""},
      {"INTRO", 2, true, false, ""},
  };
  for (const IncludeCase& c : cases) {
    PageRun p;
    CompilerRun& run = *p.t;
    run.Ini.MetaContent = TTemplateText{};
    // The page's own head file is looked up under the page prefix and GUIDE.HEAD beside the
    // source, so all three files come from the temporary directory.
    run.Switches.PageNamePrefix = dir.string() + "/";
    run.Switches.SourceFileName = (dir / "GUIDE.TXT").string();
    run.FileNames.LastPageIdName = c.pageId;
    run.Numbering.FileCounter = c.fileNumber;
    // With this flag off, EVERY.HEAD is not used even though the file exists in the directory.
    HtmlState(run).Page.EveryHeadFileExists = c.everyExists;
    WritePageHead(run, run.Passes.OutputFile, false, nullptr, TPageKind::Topic, c.withMeta);
    const std::string& f = run.Passes.OutputFile;
    // The included text starts after the META line, which ends in 4.22">\r\n, or after the HEAD
    // line when META is off; both markers are 8 characters long.
    const std::size_t from = c.withMeta ? f.find("4.22\">\r\n") + 8 : f.find("<HEAD>\r\n") + 8;
    EXPECT_EQ(f.substr(from, f.find("<title>") - from), c.included)
        << c.pageId << " " << c.fileNumber << " " << c.everyExists;
  }
}

TEST(HtmlPageTest, PlaceholderPageEndsWithHtmlEndOnly) {
  PageRun p;
  CompilerRun& run = *p.t;
  CreateOutputFile(run, "GUIDE", "/EMPTY.HTML", true);
  // The placeholder text is set directly, so only what the page end adds follows it.
  run.Passes.OutputFile = "<html>";
  HtmlState(run).Page.EmptyPageOpen = true;
  WritePageEnd(run, false);
  // A placeholder page end appends just the HTML end tag and a line break, clears the open flag
  // and does not count the page.
  EXPECT_EQ(p.t.File("GUIDE/EMPTY.HTML"), "<html></html>\r\n");
  EXPECT_FALSE(HtmlState(run).Page.EmptyPageOpen);
  EXPECT_EQ(HtmlState(run).Page.HtmlPageCount, 0);
}

TEST(HtmlPageTest, BarMarksSuppressTheBottomBarOnce) {
  PageRun p;
  CompilerRun& run = *p.t;
  run.Ini.ButtonsOn = true;
  // The bar mark makes this page end skip the button bar even though buttons are on, and the page
  // end clears the mark.
  HtmlState(run).Page.FramesetBarMark = true;
  run.Document.ClosingHeadingLevel = 1;
  CreateOutputFile(run, "GUIDE", "/N003.HTML", false);
  WritePageEnd(run, false);
  EXPECT_EQ(p.t.File("GUIDE/N003.HTML"), "</BODY></HTML>");
  EXPECT_FALSE(HtmlState(run).Page.FramesetBarMark);
  CreateOutputFile(run, "GUIDE", "/N004.HTML", false);
  // With the mark used up, the next page end (the final one here) writes a paragraph and a blank
  // line before the body end.
  WritePageEnd(run, true);
  EXPECT_EQ(p.t.File("GUIDE/N004.HTML"), "<p>\r\n\r\n</BODY></HTML>");
}

// One notes case: frames off, final page end, whether the text has footnotes, and whether the
// notes page is expected to be written and closed.
struct NotesCase {
  bool noFrames;
  bool final;
  bool textHasFootnotes;
  bool closed;
};

TEST(HtmlPageTest, NotesPageIsClosedPerFramesMode) {
  const NotesCase cases[] = {
      {false, false, false, true},  // frames: closed with its topic page
      {true, false, true, false},   // no frames: only by the final page end
      {true, true, true, true},
      {true, true, false, false},
  };
  for (const NotesCase& c : cases) {
    PageRun p;
    CompilerRun& run = *p.t;
    run.Switches.NoFrames = c.noFrames;
    run.Document.TextHasFootnotes = c.textHasFootnotes;
    run.Document.ClosingHeadingLevel = 2;
    CreateTextFile(run, HtmlState(run).Page.NotesFile, "GUIDE", "/NOTES.HTML", true);
    HtmlState(run).Page.NotesFile.Text = "<p>note";
    // Font B gets a definition, so the notes page's font element is one that was opened and must
    // be closed.
    run.Ini.FontSpecs[static_cast<std::size_t>(FontLetterIndex('B'))] = "Arial 12";
    ParseFontDefinition(run, 'B');
    HtmlState(run).Page.NotesFileFont = 'B';
    HtmlState(run).Page.FootnotePageOpen = true;
    CreateOutputFile(run, "GUIDE", "/N003.HTML", true);
    WritePageEnd(run, c.final);
    // The notes file appears among the written files only once it is closed.
    EXPECT_EQ(p.t.Files().count("GUIDE/NOTES.HTML") == 1, c.closed) << c.noFrames << c.final;
    if (c.closed) {
      EXPECT_EQ(p.t.File("GUIDE/NOTES.HTML"), "<p>note</font></BODY></HTML>");
      EXPECT_FALSE(HtmlState(run).Page.FootnotePageOpen);
      // Two pages are counted: the topic page and the notes page.
      EXPECT_EQ(HtmlState(run).Page.HtmlPageCount, 2);
    }
    // The notes page never changes which page is "current" for links.
    EXPECT_EQ(run.Passes.CurrentOutputFileName, "/N003.HTML");
  }
}

// The notes page's font element is closed at its end only when its letter opened one.
TEST(HtmlPageTest, NotesPageClosesOnlyTheFontElementItOpened) {
  // Q is given no font line here.
  for (const auto& [letter, end] : {std::pair{'B', "</font>"}, std::pair{'Q', ""}}) {
    PageRun p;
    CompilerRun& run = *p.t;
    run.Ini.FontSpecs[static_cast<std::size_t>(FontLetterIndex('B'))] = "Arial 12";
    ParseFontDefinition(run, 'B');
    CreateTextFile(run, HtmlState(run).Page.NotesFile, "GUIDE", "/NOTES.HTML", true);
    HtmlState(run).Page.NotesFile.Text = "<p>note";
    HtmlState(run).Page.NotesFileFont = letter;
    HtmlState(run).Page.FootnotePageOpen = true;
    CloseNotesPage(run);
    EXPECT_EQ(p.t.File("GUIDE/NOTES.HTML"), std::string("<p>note") + end + "</BODY></HTML>")
        << letter;
  }
}

// The starting depth, the list level and the margin, then the tags expected to be written and the
// depth afterwards.
struct DepthCase {
  int from;
  std::uint8_t list, margin;
  const char* written;
  int depth;
};

TEST(HtmlPageTest, IndentDepthFollowsMarginAndListLevel) {
  // Margin 1 keeps depth 0, margins 2 to 6 give depth 1 and margin 7 gives depth 2; list level 4
  // with margin 3 gives depth 2; going from depth 2 back to margin 1 closes two lists.
  const DepthCase cases[] = {
      {0, 0, 1, "", 0},         {0, 0, 2, "<dl>", 1},     {0, 0, 6, "<dl>", 1},
      {0, 0, 7, "<dl><dl>", 2}, {0, 4, 3, "<dl><dl>", 2}, {2, 0, 1, "</dl></dl>", 0},
  };
  for (const DepthCase& c : cases) {
    TestRun t("html");
    // The starting depth is set directly, so only the change is written.
    HtmlState(*t).Page.HtmlIndentDepth = static_cast<std::uint8_t>(c.from);
    SetHtmlIndentDepth(*t, c.list, c.margin);
    EXPECT_EQ(t->Passes.OutputFile, c.written) << int(c.list) << " " << int(c.margin);
    EXPECT_EQ(HtmlState(*t).Page.HtmlIndentDepth, c.depth);
  }
}

// Every "</font>" of a page closes a font element the page opened before it. A letter that a
// setting names without a "font" line opens none, so none is closed; a defined one is closed.
TEST(HtmlPageTest, NoPageClosesAFontElementItDidNotOpen) {
  struct Case {
    const char* name;
    std::function<void(CompilerRun&)> set;
    bool closes;  // a font element is opened and closed on the pages
  };
  const Case cases[] = {
      {"title in every file, Font Q",
       [](CompilerRun& r) {
         r.Ini.TitleInEveryFile = true;
         r.Ini.TitleFont = 'Q';
       },
       false},
      {"title in every file, Font A",
       [](CompilerRun& r) {
         r.Ini.TitleInEveryFile = true;
         r.Ini.TitleFont = 'A';
       },
       true},
      {"heading fonts Q",
       [](CompilerRun& r) {
         r.Ini.HeadingFonts = "QQQQQQ";
         r.Ini.WinhelpFontsForHtmlHeading = true;
       },
       false},
      {"heading fonts A",
       [](CompilerRun& r) {
         r.Ini.HeadingFonts = "AAAAAA";
         r.Ini.WinhelpFontsForHtmlHeading = true;
       },
       true},
      {"buttons, Font Q",
       [](CompilerRun& r) {
         r.Ini.ButtonsOn = true;
         r.Ini.ButtonFont = 'Q';
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRun m(WholeRun("html"));
    // Only letter A has a font line, so Q in the settings below names an undefined letter.
    m->Ini.FontSpecs = {};
    m->Ini.FontSpecs[static_cast<std::size_t>(FontLetterIndex('A'))] = "Arial 12";
    m->Ini.HeadingFonts = "@@@@@@";
    c.set(*m);
    // Two level-1 topics give the pages N000 and N001, the two checked below.
    const auto r =
        CompileText(m, Crlf(".TI Guide\n.1\nFirst\n\nSome text.\n\n.1\nSecond\n\nMore text.\n"));
    ASSERT_EQ(r.ExitCode, -1) << r.Console;
    int pages = 0, closed = 0;
    for (const char* name : {"DOC/N000.HTML", "DOC/N001.HTML"}) {
      const std::string& page = FileOf(r, name);
      ASSERT_FALSE(page.empty()) << name;
      ++pages;
      int open = 0;
      // Each "font" on a page counts as an opening tag when "<" stands before it and as a closing
      // tag after "</"; the open count must never go below zero.
      for (std::size_t at = page.find("font"); at != std::string::npos;
           at = page.find("font", at + 4)) {
        if (at >= 1 && page[at - 1] == '<') ++open;
        if (at >= 2 && page.compare(at - 2, 2, "</") == 0) {
          --open;
          ++closed;
          EXPECT_GE(open, 0) << name << ": a font element closed that was not opened, at " << at
                             << "\n"
                             << page.substr(0, at + 6);
        }
      }
    }
    EXPECT_EQ(pages, 2);
    // A font element must be closed somewhere exactly when the case uses the defined letter A.
    EXPECT_EQ(closed > 0, c.closes);
  }
}

// The "<pre>" and "<font>" elements of a page, in any case of their letters, nest: each end tag
// closes the element opened last. Empty when they do, else what is wrong and where.
std::string PreAndFontNesting(const std::string& page) {
  std::string lower = page;
  // Tags are matched on a lower-case copy, while messages quote the page as written.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::vector<std::string> open;
  for (std::size_t at = lower.find('<'); at != std::string::npos; at = lower.find('<', at + 1)) {
    const bool end = lower.compare(at + 1, 1, "/") == 0;
    const std::size_t name = at + (end ? 2 : 1);
    for (const char* tag : {"pre", "font"}) {
      const std::size_t n = std::string_view(tag).size();
      // The tag name must end at ">" or a blank, so other tags that start with the same letters
      // are skipped.
      if (lower.compare(name, n, tag) != 0 || (lower[name + n] != '>' && lower[name + n] != ' '))
        continue;
      if (!end) {
        open.emplace_back(tag);
      } else if (open.empty() || open.back() != tag) {
        return "</" + std::string(tag) + "> closes " + (open.empty() ? "nothing" : open.back()) +
               " at: " + page.substr(at > 60 ? at - 60 : 0, 80);
      } else {
        open.pop_back();
      }
    }
  }
  // Elements still open at the page's end are not reported.
  return "";
}

// A title, the buttons and the chapter links in a font whose text is preformatted: the font
// element is closed before the block it stands in, in the reverse order of their opening.
TEST(HtmlPageTest, PreformattedFontsCloseInTheOrderTheyOpened) {
  struct Case {
    const char* name;
    std::function<void(CompilerRun&)> set;
  };
  const Case cases[] = {
      {"title in every file",
       [](CompilerRun& r) {
         r.Ini.TitleInEveryFile = true;
         r.Ini.TitleFont = 'P';
       }},
      {"buttons",
       [](CompilerRun& r) {
         r.Ini.ButtonsOn = true;
         r.Ini.ButtonFont = 'P';
       }},
      {"chapter links",
       [](CompilerRun& r) {
         r.Ini.SubchapterLinkText = "See also";
         r.Ini.SubchapterLinkFont = 'P';
         r.Ini.MainChapterLinkText = "Up";
         r.Ini.MainChapterLinkFont = 'P';
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRun m(WholeRun("html"));
    m->Ini.FontSpecs = {};
    m->Ini.FontSpecs[static_cast<std::size_t>(FontLetterIndex('A'))] = "Arial 12";
    // Letter P's definition ends in PRE; pages using it show "<PRE><font".
    m->Ini.FontSpecs[static_cast<std::size_t>(FontLetterIndex('P'))] = "Courier_New 10 PRE";
    m->Ini.HeadingFonts = "@@@@@@";
    c.set(*m);
    const auto r = CompileText(
        m,
        Crlf(".TI Guide\n.1\nFirst\n\nSome text.\n\n.2\nInner\n\nText.\n\n.1\nSecond\n\nMore.\n"));
    ASSERT_EQ(r.ExitCode, -1) << r.Console;
    int preformatted = 0;
    for (const auto& [name, page] : r.Files) {
      // Counts the pages that open the preformatted font, so each case is known to exercise it.
      if (page.find("<PRE><font") != std::string::npos) ++preformatted;
      EXPECT_EQ(PreAndFontNesting(page), "") << name;
    }
    EXPECT_GT(preformatted, 0) << "no page uses the preformatted font";
  }
}

}  // namespace
