// The console road as the tavrel program runs it without a screen: the job thread's waits for
// the text editor are answered through the road's own entry among the windows of other
// processes, served on its loop, as they are through the main window's.
#include "formatter/console/console_road.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/window_registry.h"
#include "tests/formatter_app/tavrel_run_fixture.h"
#include "tests/support/stand_in_editor_process.h"
#include "tests/support/test_support.h"

namespace tavrel {
namespace {

using corvina_test::ReadFile;
using corvina_test::StandInEditor;
using corvina_test::WriteFile;

TEST(ConsoleRoadTest, FormattingOverAnOpenFormattedFileWaitsForTheEditorsAnswer) {
  corvina_test::TempDir dir("tavrel-console-road");
  fs::path program, docs;
  InstallTavrel(dir.Path(), program, docs);
  WriteFile(docs / "report.ws", "Words of the report.\r\n");
  WriteFile(docs / "report.fmt", "old");
  // Older than its source: no question about changes made to it by hand.
  fs::last_write_time(docs / "report.fmt",
                      fs::last_write_time(docs / "report.ws") - std::chrono::hours(1));

  std::string output;
  platform::Console console(
      platform::CodePage::cp1252, true,
      [&output](platform::ConsoleStream, std::string_view text) { output += text; });
  platform::PrinterList printers = platform::PrinterList::virtual_only();
  TavrelEnvironment env;
  env.ProgramDirectory = program.string();
  env.CurrentDirectory = docs.string();
  env.Printers = &printers;
  env.FontFamilies = {"Arial", "Courier New", "Helvetica", "Times New Roman"};
  env.Console = &console;
  env.Answer = [](const std::string&, BoxButtons) { return BoxAnswer::kNo; };
  ConsoleRoad road({"report.ws", "/F"}, env);
  ASSERT_GT(road.EditorWindow(), 0);
  // The editor lets go of the file only after a while: an answer the road did not serve would
  // leave the job waiting until its limit and then report no answer.
  road.Jobs().EditorState.AnswerLimit = std::chrono::seconds(60);
  StandInEditor editor(platform::WindowRegistry::default_directory(), dir.Path().string(),
                       {"--title", "report.fmt (Abs 1)", "--child", "1", "--close-after", "300",
                        "--reply-to", std::to_string(road.EditorWindow())});
  ASSERT_GT(editor.top(), 0);
  const auto start = std::chrono::steady_clock::now();
  road.Run();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(road.ExitCode(), kExitOk) << output;
  EXPECT_EQ(road.Jobs().LastReleaseWait.load(), JobControl::ReleaseWait::kReleased);
  EXPECT_EQ(editor.received(), (std::vector<std::string>{"child 16 0 0", "closed"}));
  EXPECT_NE(ReadFile(docs / "report.fmt").find("Words of the report"), std::string::npos);
  EXPECT_NE(output.find("formatted file "), std::string::npos) << output;
}

}  // namespace
}  // namespace tavrel
