// The heading structure of a source: the heading tree and the stops and reports of bad
// structures, run through the whole compile run.
#include <gtest/gtest.h>

#include "compiler/writers/target_writer.h"
#include "tests/compiler_passes/test_text_target.h"
#include "tests/support/compiler_test_support.h"

using namespace skeldon;

namespace {

struct TStructureCase {
  const char* Name;
  const char* Source;
  int ExitCode;         // -1 for a run that ends normally; every stop exits with 2
  const char* Message;  // expected in the console, "" for none
  bool RunSuccess;
};

// Test output names the case instead of dumping its bytes.
void PrintTo(const TStructureCase& c, std::ostream* os) { *os << c.Name; }

class HeadingStructure : public ::testing::TestWithParam<TStructureCase> {};

TEST_P(HeadingStructure, StopsOrReports) {
  const TStructureCase& c = GetParam();
  TestRun m(WholeRun("html"));
  const TRunResult r = CompileText(m, Crlf(c.Source));
  EXPECT_EQ(r.ExitCode, c.ExitCode) << r.Console;
  if (*c.Message) {
    EXPECT_NE(r.Console.find(c.Message), std::string::npos) << r.Console;
  }
  if (c.ExitCode == -1) {
    EXPECT_TRUE(r.RunCompleted);
    EXPECT_EQ(r.RunSuccess, c.RunSuccess) << r.Console;
  } else {
    EXPECT_FALSE(r.RunCompleted);
  }
}

INSTANTIATE_TEST_SUITE_P(
    HeadingCases, HeadingStructure,
    ::testing::Values(TStructureCase{"NoHeading", "Just text.\n", 2,
                                     "You have to write at least one heading (.1) !", false},
                      TStructureCase{"FirstNotLevelOne", "Text\n.2\nTitle\n\nText\n", 2,
                                     "Par 2: first header has to be .1", false},
                      TStructureCase{"JumpOneToThree", ".1\nA\n\nText\n.3\nB\n\nText\n", -1,
                                     "heading level has jumped from 1 to 3", false},
                      TStructureCase{"OneThreeTwo", ".1\nA\n\nText\n.3\nB\n\nText\n.2\nC\n\nText\n",
                                     -1, "heading level has jumped from 1 to 3", false},
                      TStructureCase{"HeadingOnlyInFalseIf", ".IF nothing\n.1\nA\n\nText\n.EN\n", 2,
                                     "You have to write at least one heading", false},
                      TStructureCase{"Clean", ".1\nA\n\nText\n.2\nB\n\nMore\n", -1, "", true}),
    [](const ::testing::TestParamInfo<TStructureCase>& info) {
      return std::string(info.param.Name);
    });

// ".1 .3 .2": the ".2" heading has no cursor of its level; it becomes the next child of the
// ".1" heading and every page names its own heading.
TEST(HeadingPass, LevelGapKeepsTreeWellFormed) {
  TestRun m(WholeRun("html"));
  m->Ini.NewFileLevel = 3;
  const auto r = CompileText(m, Crlf(".1\nA\n\nText a\n.3\nB\n\nText b\n.2\nC\n\nText c\n"));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  const THeadingNode* root = m->Passes.HeadingTreeRoot;
  ASSERT_NE(root, nullptr);
  ASSERT_NE(root->FirstChild, nullptr);
  EXPECT_EQ(root->FirstChild->HeadingNumber, 2);
  ASSERT_NE(root->FirstChild->NextSibling, nullptr);
  EXPECT_EQ(root->FirstChild->NextSibling->HeadingNumber, 3);
  const std::string& page = FileOf(r, "DOC/N002.HTML");
  EXPECT_NE(page.find("<h2><a name=\"hd3\">C</a></h2>"), std::string::npos) << page;
}

TEST(HeadingPass, IdWordsThatLeaveTheDirectoryNameNoPage) {
  TestRun m(WholeRun("html"));
  const auto r = CompileText(m, Crlf(".1\nA\n\n.ID ..\\evil\nText\n.1\nB\n\n.ID good\nText\n"));
  ASSERT_EQ(r.ExitCode, -1);
  EXPECT_NE(r.Console.find(".ID word ..\\evil cannot name a file"), std::string::npos) << r.Console;
  EXPECT_EQ(r.Files.count("DOC/N000.HTML"), 1u);
  EXPECT_EQ(r.Files.count("DOC/GOOD.HTML"), 1u);
  for (const auto& [name, text] : r.Files) EXPECT_EQ(name.find(".."), std::string::npos) << name;
}

}  // namespace

namespace {

// A ".FA" or ".WA" frame group needs the "navi" window of WinHelp 4 and the window suffixes of
// the contents file and the jumps whether or not an index entry points into it.
TEST(FrameGroups, WindowsFollowTheGroupsNotTheIndex) {
  struct Case {
    const char* Name;
    const char* Source;
    bool Groups;
  } cases[] = {
      {"FA group, no index", ".1\nA\n\nText\n.FA\n.1\nB\n\nText\n.2\nC\n\nText\n", true},
      {"WA group, no index", ".1\nA\n\nText\n.WA\n.1\nB\n\nText\n.2\nC\n\nText\n", true},
      {"FA group, index entry", ".1\nA\n\nText\n.FA\n.1\nB\n.IN word\nText\n.2\nC\n\nText\n", true},
      {"no group", ".1\nA\n\nText\n.1\nB\n\nText\n.2\nC\n\nText\n", false},
  };
  for (const Case& c : cases) {
    TestRun m(WholeRun("winhelp4"));
    m->Ini.ContentsCntFile = true;
    m->Switches.ContentsDepth = 3;
    const auto r = CompileText(m, Crlf(c.Source));
    ASSERT_EQ(r.ExitCode, -1) << c.Name << r.Console;
    const std::string& hpj = FileOf(r, "DOC.HPJ");
    const std::string& cnt = FileOf(r, "DOC.CNT");
    ASSERT_FALSE(hpj.empty()) << c.Name;
    ASSERT_FALSE(cnt.empty()) << c.Name;
    EXPECT_EQ(Contains(hpj, "\r\nnavi=\"\",(0,,350,550)"), c.Groups) << c.Name << "\n" << hpj;
    EXPECT_EQ(Contains(cnt, ">navi\r\n"), c.Groups) << c.Name << "\n" << cnt;
    EXPECT_EQ(Contains(cnt, ">main\r\n"), c.Groups) << c.Name << "\n" << cnt;
  }
}

// The earlier passes open a frame group only where the output pass does: it drops a ".WA" or
// ".FA" with words the frame layout refuses, takes any in WinHelp 4 and none in plain RTF. The
// page numbers counted before must then be the pages written: every heading's anchor stands on
// the page its node names.
TEST(FrameGroups, OpenedOnlyWhereTheOutputPassOpensThem) {
  struct Case {
    const char* Target;
    const char* Line;
    bool NoFrames;
    bool Group;
    const char* Evidence;  // what the output holds for a group; nullptr: the target shows none
  } cases[] = {
      {"html", ".FA wide 30", false, false, "%,*\">"},
      {"html", ".FA 30", false, false, "%,*\">"},
      {"html", ".WA hori", false, false, "%,*\">"},
      {"html", ".WA", false, false, "%,*\">"},
      {"html", ".FA hori 30", false, true, "%,*\">"},
      {"html", ".WA verti 40 hori 20", false, true, "%,*\">"},
      {"html", ".FA hori 30", true, false, "%,*\">"},
      {"htmlhelp", ".FA 30", false, true, "%,*\">"},
      {"htmlhelp", ".WA verti", false, false, "%,*\">"},
      {"ipf", ".WA 30", false, false, " group="},
      {"ipf", ".WA verti 30", false, true, " group="},
      {"winhelp4", ".WA", false, true, "navi="},
      {"winhelp4", ".FA wide", false, true, "navi="},
      {"rtftext", ".WA hori 30", false, false, nullptr},
  };
  for (const Case& c : cases) {
    const std::string name =
        std::string(c.Target) + " " + c.Line + (c.NoFrames ? " /noframes" : "");
    TestRun m(WholeRun(c.Target));
    m->Switches.NoFramesSwitch = c.NoFrames;
    const auto r = CompileText(m, Crlf(".1\nStart\n\nText\n" + std::string(c.Line) +
                                       "\n.1\nAlpha\n.IN alpha\nText\n.2\nBeta\n.IN beta\n"
                                       "Text\n.1\nGamma\n.IN gamma\nText\n"));
    ASSERT_EQ(r.ExitCode, -1) << name << r.Console;
    const auto& order = m->Compile.HeadingOrder;
    ASSERT_EQ(order.size(), 4u) << name;
    EXPECT_EQ(order[1]->GroupFlag != 0, c.Group) << name;
    const TIndexEntry* alpha = FindIndexEntry(*m, "alpha", nullptr, false);
    ASSERT_NE(alpha, nullptr) << name;
    EXPECT_EQ(alpha->OpensFrameGroup != 0, c.Group) << name;
    if (c.Evidence) {
      EXPECT_EQ(AnyFileHas(r, c.Evidence), c.Group) << name;
    }
    if (!m->Ini.Target.WrittenBy(kHtmlTargetWriter)) continue;
    for (const THeadingNode* node : order) {
      const std::string anchor = "<a name=\"hd" + std::to_string(node->HeadingNumber) + "\">";
      const std::string page = FileOf(r, "DOC/" + MakeTopicFileName(*m, node->FileNumber));
      const std::string framed =
          FileOf(r, "DOC/" + MakeTopicFileName(*m, node->FileNumber, TTopicPage::Frameset));
      EXPECT_TRUE(Contains(page + framed, anchor)) << name << ": " << anchor;
    }
  }
}

}  // namespace

namespace {

// The test target, counting in its family slot each time the source asks for browse buttons:
// the heading pass tells the family through its event and keeps no flag of its own.
struct TBrowseRequests {
  int Count = 0;
};
class TBrowseCountingTarget : public TTestTextTarget {
 public:
  void PrepareRun(WriterRun& run) const override { run.FamilyState.Start<TBrowseRequests>(); }
  void WantBrowseButtons(WriterRun& run) const override {
    ++run.FamilyState.Get<TBrowseRequests>().Count;
  }
};
constinit const TBrowseCountingTarget kBrowseCounting;
constinit const TTargetRow kBrowseCountingRow = TestTextRow(kBrowseCounting);

}  // namespace

// ".<>" and ".><" reach the run's family as an event, once per line the heading pass obeys; a
// line inside a false .IF asks for nothing.
TEST(BrowseButtons, EachBrowseLineReachesTheFamily) {
  const struct {
    const char* Name;
    const char* Source;
    int Requests;
  } cases[] = {
      {"none", ".1\nA\n\nText\n", 0},
      {"forward", ".<>\n.1\nA\n\nText\n", 1},
      {"backward", ".1\nA\n\nText\n.><\n", 1},
      {"both", ".<>\n.1\nA\n\nText\n.><\n.2\nB\n\nMore\n", 2},
      {"in false .IF", ".IF nothing\n.<>\n.EN\n.1\nA\n\nText\n", 0},
  };
  for (const auto& c : cases) {
    TestRun m(WholeRun(""));
    UseTestTextTarget(*m, kBrowseCountingRow);
    const TRunResult r = CompileText(m, Crlf(c.Source));
    ASSERT_EQ(r.ExitCode, -1) << c.Name << "\n" << r.Console;
    const TBrowseRequests* requests = m->FamilyState.Find<TBrowseRequests>();
    ASSERT_NE(requests, nullptr) << c.Name;
    EXPECT_EQ(requests->Count, c.Requests) << c.Name;
  }
}

// The whole road of WinHelp's browse buttons: where the source asks for them every topic joins
// the browse sequence and the project file switches the buttons on; where it does not, neither.
TEST(BrowseButtons, WinHelpTopicsJoinTheBrowseSequenceOnlyWhereAsked) {
  for (const char* target : {"winhelp3", "winhelp4"}) {
    for (const bool asked : {false, true}) {
      TestRun m(WholeRun(target));
      const std::string source =
          std::string(asked ? ".<>\n" : "") + ".1\nFirst\n\nText one.\n.1\nSecond\n\nText two.\n";
      const TRunResult r = CompileText(m, Crlf(source));
      ASSERT_EQ(r.ExitCode, -1) << target << "\n" << r.Console;
      const std::string& rtf = FileOf(r, "DOC.RTF");
      const std::string& hpj = FileOf(r, "DOC.HPJ");
      ASSERT_FALSE(rtf.empty()) << target;
      ASSERT_FALSE(hpj.empty()) << target;
      for (const char* topic : {"+{\\footnote NORM:0001}", "+{\\footnote NORM:0002}"})
        EXPECT_EQ(Contains(rtf, topic), asked) << target << " " << topic << "\n" << rtf;
      EXPECT_EQ(Contains(hpj, "BrowseButtons()"), asked) << target << "\n" << hpj;
    }
  }
}
