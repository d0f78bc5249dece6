// The target words of the command line and the project file over the ini file's target.
#include <gtest/gtest.h>

#include <vector>

#include "compiler/foundation/command_line.h"
#include "compiler/passes/compiler_run.h"
#include "compiler/passes/target_selection.h"
#include "compiler/writers/html_target.h"
#include "compiler/writers/ipf_target.h"
#include "compiler/writers/rtf_target.h"

using namespace skeldon;

namespace {

// One case: the target words given, the internal-contents switch, and the target and three ini
// flags expected after the override; Name also becomes the test's name.
struct TTargetCase {
  const char* Name;
  std::vector<const char*> Words;  // as the command line gives them
  // Copied into the run's InternalContents switch. With "winhelp3" it expects ContentsInternal on
  // and ContentsCntFile off; with no word, "NoWordKeepsIni" still expects the ini's false and
  // true.
  bool Internal;
  TTarget Expected;
  // The ini starts with colour correction on. Only "/rtftext" alone expects it off; "/rtftextcc",
  // alone or after "/rtftext", expects it on.
  bool ColourCorrection;
  bool ContentsInternal;
  bool ContentsCntFile;
};

// Test output names the case instead of dumping its bytes.
void PrintTo(const TTargetCase& c, std::ostream* os) { *os << c.Name; }

class TargetOverride : public ::testing::TestWithParam<TTargetCase> {};

TEST_P(TargetOverride, ChoosesFirstWordInFixedOrder) {
  const TTargetCase& c = GetParam();
  CompilerRun run;
  // The ini file asked for WinHelp 4 with colour correction and a CNT file only.
  run.Ini.Target = TTarget(kWinHelp4Row);
  run.Ini.ColorCorrection = true;
  run.Ini.ContentsInternal = false;
  run.Ini.ContentsCntFile = true;
  // Every word is parsed before the internal switch is set and the override runs, so the override
  // sees all of them; a word the parser refuses stops the case and names that word.
  for (const char* word : c.Words) ASSERT_TRUE(ParseTargetWord(run, word)) << word;
  run.Switches.InternalContents = c.Internal;
  ApplyTargetOverride(run);
  EXPECT_TRUE(run.Ini.Target == c.Expected);
  EXPECT_EQ(run.Ini.ColorCorrection, c.ColourCorrection);
  EXPECT_EQ(run.Ini.ContentsInternal, c.ContentsInternal);
  EXPECT_EQ(run.Ini.ContentsCntFile, c.ContentsCntFile);
}

// Two cases are built so that the winner is not the last word given: "/winhelp4" then "/html"
// gives HTML, and "winhelp3" then "/ipf" gives IPF. "winhelp3" is accepted without its slash.
INSTANTIATE_TEST_SUITE_P(
    Words, TargetOverride,
    ::testing::Values(
        TTargetCase{"NoWordKeepsIni", {}, true, TTarget(kWinHelp4Row), true, false, true},
        TTargetCase{"HtmlBeatsWinHelp4",
                    {"/winhelp4", "/html"},
                    false,
                    TTarget(kHtmlRow),
                    true,
                    false,
                    true},
        TTargetCase{"HtmlHelp", {"/htmlhelp"}, false, TTarget(kHtmlHelpRow), true, false, true},
        TTargetCase{
            "IpfBeatsWinHelp3", {"winhelp3", "/ipf"}, false, TTarget(kIpfRow), true, false, true},
        TTargetCase{
            "RtfTextClearsColour", {"/rtftext"}, false, TTarget(kRtfTextRow), false, false, true},
        TTargetCase{
            "RtfTextCcSetsColour", {"/rtftextcc"}, false, TTarget(kRtfTextRow), true, false, true},
        TTargetCase{"BothRtfWordsSetColour",
                    {"/rtftext", "/rtftextcc"},
                    false,
                    TTarget(kRtfTextRow),
                    true,
                    false,
                    true},
        TTargetCase{
            "InternalWithWord", {"winhelp3"}, true, TTarget(kWinHelp3Row), true, true, false}),
    [](const ::testing::TestParamInfo<TTargetCase>& info) { return std::string(info.param.Name); });

}  // namespace
