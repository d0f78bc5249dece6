// One small guide compiled for every target variant; every file the run writes is compared
// with its golden dump (checked by hand against the format descriptions).
#include <gtest/gtest.h>

#include "tests/support/compiler_test_support.h"
#include "tests/support/golden_file.h"

using namespace skeldon;

namespace {

// The guide uses headings of three levels, a note, an index mark, an ID, a nested list, a table, a
// line drawing and italic and bold words, so each target's writer meets all of them in one run.
const char* kGuide =
    ".TI Guide\n"
    ".FU {}\n"
    ".1\n"
    "Guide\n"
    "\n"
    "A guide to the ^compiler{Also called the translator.}.\n"
    "\n"
    ".2\n"
    "Lists\n"
    "\n"
    ".ID lists\n"
    "- first\n"
    "  * inner\n"
    "- second\n"
    "\n"
    "The compiler writes lists.\n"
    "\n"
    ".3\n"
    "Table\n"
    "\n"
    ".TA Sizes\n"
    "Name    Size\n"
    "small   1\n"
    "large   9\n"
    ".TA\n"
    "\n"
    ".3\n"
    "Drawing\n"
    "\n"
    ".LI +\n"
    "+--+\n"
    "|ab|\n"
    "+--+\n"
    ".LI\n"
    "\n"
    ".1\n"
    "End\n"
    "\n"
    "_Italic_ and !bold! words.\n";

// Name gives the test's name and its golden file; Target is the target word the run gets, and the
// two flags set the ini's colour correction and the no-frames switch.
struct TVariant {
  const char* Name;
  const char* Target;
  bool ColourCorrection;
  bool NoFrames;
};

// Test output names the variant instead of dumping its bytes.
void PrintTo(const TVariant& v, std::ostream* os) { *os << v.Name; }

class RunGolden : public ::testing::TestWithParam<TVariant> {};

TEST_P(RunGolden, AllFilesOfTheRun) {
  const TVariant& v = GetParam();
  // These ini settings are the same for every variant, so the target and the two flags are the
  // only differences between the dumps.
  TestRun m(WholeRun(v.Target, "GUIDE.TXT"));
  m->Ini.NewFileLevel = 2;
  m->Ini.ContentsInternal = true;
  m->Ini.ContentsCntFile = true;
  m->Ini.ColorCorrection = v.ColourCorrection;
  m->Switches.NoFramesSwitch = v.NoFrames;
  m->Ini.SubchapterLinkText = "Sections:";
  m->Ini.NextChapterLinkText = "Next:";
  const TRunResult r = CompileText(m, Crlf(kGuide));
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  EXPECT_TRUE(r.RunCompleted);
  std::string dump;
  // Each file gets a header with its name and its byte count, so a change in size shows even where
  // the changed bytes don't print.
  for (const auto& [name, text] : r.Files)
    dump += "=== " + name + " (" + std::to_string(text.size()) + " bytes)\r\n" + text + "\r\n";
  // For the variant "html_noframes" this is compiler_generate/run/guide_html_noframes.dump.
  corvina_test::ExpectGolden(std::string("compiler_generate/run/guide_") + v.Name + ".dump", dump);
}

// html and rtftext appear twice, each time differing only in the no-frames or colour-correction
// flag.
INSTANTIATE_TEST_SUITE_P(Targets, RunGolden,
                         ::testing::Values(TVariant{"html", "html", false, false},
                                           TVariant{"html_noframes", "html", false, true},
                                           TVariant{"htmlhelp", "htmlhelp", false, false},
                                           TVariant{"ipf", "ipf", false, false},
                                           TVariant{"winhelp3", "winhelp3", false, false},
                                           TVariant{"winhelp4", "winhelp4", false, false},
                                           TVariant{"rtftext", "rtftext", false, false},
                                           TVariant{"rtftextcc", "rtftext", true, false}),
                         [](const ::testing::TestParamInfo<TVariant>& info) {
                           // The name becomes part of the test's name as well, so each must differ
                           // from the others.
                           return std::string(info.param.Name);
                         });

}  // namespace
