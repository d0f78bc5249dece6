// The topic switch: frame-group framesets, sub-chapter lists and the picture markup of RTF.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/compiler_passes/test_text_target.h"
#include "tests/support/compiler_test_support.h"

using namespace skeldon;

namespace {

// The second frame of a group shows the page of the group's first sub-heading, also when a
// .NR line gave that page another number.
TEST(TopicSwitch, GroupFramesetNamesTheReservedPage) {
  TestRun m(WholeRun("html"));
  m->Ini.NewFileLevel = 1;
  const auto r = CompileText(
      m, Crlf(".1\nA\n\nText\n.FA hori 30\n.1\nGroup\n\nText\n.NR 7\n.2\nInside\n\nText\n"));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  const std::string& frameset = FileOf(r, "DOC/N001.HTML");
  EXPECT_NE(frameset.find("<FRAMESET ROWS=\"30%,*\">"), std::string::npos) << frameset;
  EXPECT_NE(frameset.find("<FRAME src=\"N001F.HTML\" name=\"group7\">"), std::string::npos)
      << frameset;
  EXPECT_NE(frameset.find("<FRAME src=\"N007.HTML\" name=\"group8\">"), std::string::npos)
      << frameset;
  EXPECT_EQ(r.Files.count("DOC/N007.HTML"), 1u);
  EXPECT_EQ(r.Files.count("DOC/N002.HTML"), 0u);
}

TEST(TopicSwitch, SubchapterSeparatorModes) {
  struct {
    const char* Mode;
    const char* Between;
  } cases[] = {{"BREAK", "</a>\r\n<br>\r\n<a href=\"#hd3\">"},
               {"PARAGRAPH", "</a>\r\n<p>\r\n<a href=\"#hd3\">"},
               {" | ", "</a>\r\n |<a href=\"#hd3\">"}};
  for (const auto& c : cases) {
    TestRun m(WholeRun("html"));
    m->Ini.SubchapterLinkText = "See:";
    const auto r = CompileText(
        m, Crlf(std::string(".SC ") + c.Mode + "\n.1\nA\n\nText\n.2\nB\n\nText\n.2\nC\n\nText\n"));
    ASSERT_EQ(r.ExitCode, -1) << r.Console;
    const std::string& page = FileOf(r, "DOC/N000.HTML");
    EXPECT_NE(page.find(c.Between), std::string::npos) << c.Mode << "\n" << page;
  }
}

TEST(TopicSwitch, ListModeIsNotUsedInRtf) {
  TestRun m(WholeRun("winhelp4"));
  m->Ini.SubchapterLinkText = "See:";
  const auto r = CompileText(m, Crlf(".SC LIST\n.1\nA\n\nText\n.2\nB\n\nText\n"));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  EXPECT_EQ(FileOf(r, "DOC.RTF").find("<UL>"), std::string::npos);
  EXPECT_EQ(m->Compile.SubheadingListMode, "RETURN");
}

TEST(TopicSwitch, RtfPictureNamesAreEscaped) {
  TestRun m(WholeRun("winhelp4"));
  const auto r = CompileText(m, Crlf(".1\nA\n\n.BM pics\\{odd}\nText\n"));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  EXPECT_NE(FileOf(r, "DOC.RTF").find("\\{bml pics\\\\\\{odd\\}.BMP\\}"), std::string::npos)
      << FileOf(r, "DOC.RTF");
}

// The labels of the chapter links are texts of the settings: a word of them that the index
// holds ("chapter") must not turn every page's label into a link to that topic.
TEST(TopicSwitch, ChapterLabelsCarryNoAutomaticLinks) {
  for (const char* target : {"html", "ipf", "winhelp4"}) {
    TestRun m(WholeRun(target));
    m->Ini.NextChapterLinkText = "Next chapter";
    m->Ini.SubchapterLinkText = "Parts of this chapter";
    m->Ini.MainChapterLinkText = "Up to chapter";
    const auto r = CompileText(
        m, Crlf(".1\nChapter\n.IN chapter\nText.\n.2\nSub\n\nText\n.2\nSub two\n\nText\n"
                ".1\nOther\n\nA chapter of its own.\n.WA\n.1\nGroup\n\nText\n.2\nIn group\n\n"
                "Text\n.1\nLast\n\nText\n"));
    ASSERT_EQ(r.ExitCode, -1) << target << r.Console;
    for (const char* label : {"Next chapter", "Parts of this chapter"})
      EXPECT_TRUE(AnyFileHas(r, label)) << target << ": " << label;
    // The link up to the main chapter stands in the topics of a WinHelp 4 frame group.
    if (std::string(target) == "winhelp4") {
      EXPECT_TRUE(AnyFileHas(r, "Up to chapter")) << target;
    }
    // Running text keeps its automatic links: "chapter" in the topic "Other" is a link.
    EXPECT_FALSE(AnyFileHas(r, "A chapter of its own.")) << target;
  }
}

// The test target with each gap of a topic switch marked by its kind, so that a test sees
// where the switch leaves them.
class TGapMarkTarget : public TTestTextTarget {
 public:
  void WriteGap(WriterRun& run, TGapKind kind) const override {
    static constexpr const char* kMarks[] = {"(end)", "(links)", "(between)", "(sub)", "(subtext)"};
    run.Passes.OutputFile += kMarks[static_cast<int>(kind)];
  }
};
constinit const TGapMarkTarget kGapMarkTarget;

// Each gap is the target's event, written whole where the topic switch stands: the end of the
// topic's text, the gap before the label of the chapter links of a topic without text, or
// before a sub-topic where no chapter links are written, the gap before the next heading;
// nothing else of the switch writes a line break of its own.
TEST(TopicSwitch, GapsAreTheTargetsEvents) {
  const struct {
    const char* Name;
    bool ChapterLinks;
    const char* Source;
    std::vector<const char*> Pieces;  // in this order
    std::vector<std::pair<const char*, std::size_t>> Counts;
  } cases[] = {
      {"chapter links",
       true,
       ".1\nA\n.2\nB\n\nText of B.\n.1\nC\n\nText of C.\n",
       {"(end)A\r\n", "(end)(links)Topics:", "(between)\r\nB\r\n",
        "Text of B.(end)(between)\r\nC\r\n"},
       {{"(end)", 3}, {"(links)", 1}, {"(between)", 2}, {"(sub)", 0}, {"(subtext)", 0}}},
      {"no chapter links",
       false,
       ".1\nA\n.2\nB\n\nText of B.\n.3\nC\n\nText of C.\n",
       {"(end)A\r\n", "(end)(sub)\r\n(between)\r\nB\r\n",
        "Text of B.(end)(subtext)\r\n(between)\r\nC\r\n"},
       {{"(end)", 3}, {"(links)", 0}, {"(between)", 2}, {"(sub)", 1}, {"(subtext)", 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TestRun m(WholeRun(""));
    TTargetTraits traits = kTestTextTraits;
    traits.WritesChapterLinks = c.ChapterLinks;
    TTargetRow row = TestTextRow(kGapMarkTarget);
    row.Traits = &traits;
    UseTestTextTarget(*m, row);
    m->Ini.SubchapterLinkText = "Topics:";
    m->Ini.NextChapterLinkText = "NO";
    const auto r = CompileText(m, Crlf(c.Source));
    ASSERT_EQ(r.ExitCode, -1) << r.Console;
    ASSERT_EQ(m.FileOrder().size(), 1u);
    const std::string& out = FileOf(r, m.FileOrder()[0]);
    std::size_t at = 0;
    for (const char* piece : c.Pieces) {
      const std::size_t found = out.find(piece, at);
      ASSERT_NE(found, std::string::npos) << piece << "\n" << out;
      at = found + 1;
    }
    for (const auto& [mark, expected] : c.Counts) {
      std::size_t n = 0;
      for (std::size_t i = out.find(mark); i != std::string::npos; i = out.find(mark, i + 1)) ++n;
      EXPECT_EQ(n, expected) << mark << "\n" << out;
    }
  }
}

// The opening markup of each heading: its number, frame group and window in IPF, and the
// running numbers of plain RTF, written out or left to the list levels of the style sheet.
TEST(TopicSwitch, HeadingStartNumbersEachTarget) {
  const std::string groups =
      ".1\nA\n\nText\n.FA hori 30\n.1\nGroup\n\nText\n.2\nInside\n\nText\n.2\nNext\n\nText\n"
      ".1\nLast\n\nEnd\n";
  const std::string levels =
      ".1\nA\n\nText\n.2\nB\n\nText\n.3\nC\n\nText\n.2\nD\n\nText\n.1\nE\n\nEnd\n";
  struct {
    const char* Target;
    bool AutoNumbers;
    const std::string& Source;
    const char* File;
    std::vector<const char*> Starts;
  } cases[] = {
      {"ipf",
       false,
       groups,
       "DOC.IPF",
       {":h1 res=1.A", ":h1 res=2 group=7 x=left y=top width=100% height=30%.Group",
        ":h2 res=3 group=8.Inside", ":h2 res=4 group=8.Next", ":h1 res=5.Last"}},
      {"rtftext",
       false,
       levels,
       "DOC.RTF",
       {"\\cf0 1  A\\par", "\\cf0 1.1  B\\par", "\\cf0 1.1.1  C\\par", "\\cf0 1.2  D\\par",
        "\\cf0 2  E\\par"}},
      {"rtftext",
       true,
       levels,
       "DOC.RTF",
       {"\\cf0 \\s10\\ilvl0\\ls0  A\\par", "\\cf0 \\s11\\ilvl1\\ls0  B\\par",
        "\\cf0 \\s12\\ilvl2\\ls0  C\\par", "\\cf0 \\s11\\ilvl1\\ls0  D\\par",
        "\\cf0 \\s10\\ilvl0\\ls0  E\\par"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Target) + (c.AutoNumbers ? " numbered by the style sheet" : ""));
    TestRun m(WholeRun(c.Target));
    m->Ini.AutomaticHeadingEnumeration = c.AutoNumbers;
    const auto r = CompileText(m, Crlf(c.Source));
    ASSERT_EQ(r.ExitCode, -1) << r.Console;
    const std::string& out = FileOf(r, c.File);
    // In this order, each once.
    std::size_t at = 0;
    for (const char* start : c.Starts) {
      const std::size_t found = out.find(start, at);
      ASSERT_NE(found, std::string::npos) << start << "\n" << out;
      EXPECT_EQ(out.find(start, found + 1), std::string::npos) << start;
      at = found + 1;
    }
  }
}

}  // namespace
