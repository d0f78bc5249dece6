// A link's opening, written whole by its target from the facts the pass gives (WriteLink): what
// the HTML family keeps of an opening to write it again holds only for the same facts and the
// same output pass.
#include <gtest/gtest.h>

#include <string>

#include "compiler/foundation/ini_values.h"
#include "tests/support/compiler_test_support.h"

using namespace skeldon;

namespace {

// A link from the page being written to heading 1 on page 0, whose status-bar text on pointing
// at it shows the document's title.
struct LinkToOtherPage {
  TestRun t{"html"};
  TIndexEntry entry;
  TTargetWriter::TLinkFacts facts;

  LinkToOtherPage() {
    ParseTextTemplate("DOCTITLE", t->Ini.StatusbarMouseover);
    t->Numbering.FileCounter = 1;
    entry.HeadingNumber = 1;
    entry.FileNumber = 0;
    facts.Entry = &entry;
    facts.File = 0;
    facts.OtherPage = true;
  }

  // The opening the target writes for the facts now.
  std::string Opening() {
    std::string& out = t->Passes.OutputFile;
    out.clear();
    Target(*t).WriteLink(*t, facts);
    return out;
  }
};

TEST(LinkOpenings, KeptOpeningsEndWithTheirOutputPass) {
  LinkToOtherPage link;
  link.t->Document.DocumentTitle = "First";
  EXPECT_NE(link.Opening().find("window.status=\"First\""), std::string::npos);
  // Another pass over a changed document: its links show what it says now.
  Target(*link.t).StartOutputPass(*link.t);
  link.t->Document.DocumentTitle = "Second";
  const std::string opening = link.Opening();
  EXPECT_NE(opening.find("window.status=\"Second\""), std::string::npos) << opening;
  EXPECT_EQ(opening.find("First"), std::string::npos) << opening;
}

TEST(LinkOpenings, AnOpeningIsWrittenAgainOnlyForTheSameFacts) {
  LinkToOtherPage link;
  link.t->Document.DocumentTitle = "Doc";
  const std::string withAnchor = link.Opening();
  EXPECT_EQ(withAnchor.rfind("<a href=\"N000.HTML#hd1\" target=\"main\" onMouseOver=", 0), 0u)
      << withAnchor;
  EXPECT_EQ(link.Opening(), withAnchor);
  // The same heading on a page whose anchors stand elsewhere (a footnote frameset, a frame
  // group's page): the link names the page alone.
  link.facts.Anchor = false;
  const std::string pageOnly = link.Opening();
  EXPECT_EQ(pageOnly.rfind("<a href=\"N000.HTML\" target=\"main\" onMouseOver=", 0), 0u)
      << pageOnly;
  // Another page name for the heading's page.
  link.facts.Anchor = true;
  link.facts.File = 2;
  const std::string otherFile = link.Opening();
  EXPECT_EQ(otherFile.rfind("<a href=\"N002.HTML#hd1\"", 0), 0u) << otherFile;
}

}  // namespace
