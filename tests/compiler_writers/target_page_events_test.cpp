// The page events the topic switch sends where a heading starts a file: the HTML writer ends
// its page (bottom bar, page end), and a target that only answers "a new file at each heading"
// and keeps the base's events gets nothing of HTML in its text.
#include <gtest/gtest.h>

#include <string>

#include "compiler/foundation/ini_values.h"
#include "compiler/writers/html_target.h"
#include "compiler/writers/output_files.h"
#include "compiler/writers/target_writer.h"
#include "tests/support/compiler_test_support.h"

using namespace skeldon;

namespace {

// A target made by the recipe: the two methods without a default, and a file at each heading.
class TFilePerHeadingTarget final : public TTargetWriter {
 public:
  void ReportCreatedFiles(WriterRun&, std::int64_t) const override {}
  void WriteContentsLink(WriterRun& run, const THeadingNode&, bool, std::uint16_t) const override {
    run.Passes.OutputFile += "link";
  }
  bool StartsFileAtHeading(const WriterRun&, std::uint8_t) const override { return true; }
};
const TFilePerHeadingTarget kFilePerHeadingTarget;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return text;
}

struct TopicEnd {
  std::string Text;    // what stands in the output text after the events
  std::string Closed;  // the page file closed by them, lower case ("" when none)
};

// The topic's text ends and a heading starts the next file, as the topic switch sends it, in a
// run whose HTML state asks for a bottom bar with a picture button back to the page before.
TopicEnd EndTopic(const TTargetWriter& target, bool placeholderOpen) {
  TestRun t({.Target = "html", .KeepFiles = true});
  CompilerRun& run = *t;
  run.Ini.ButtonsOn = true;
  ParseButtonFunctions(run, "back", 1);
  ParseButtonTexts(run, "Back", 1);
  run.Passes.RefreshGraphicsFile = [](DocumentRun&, std::string_view) {};
  THeadingNode* before = NewHeadingNode(run);
  before->FileNumber = 2;
  run.Navigation.PageBackTarget = before;
  run.Numbering.FileCounter = 3;
  run.Document.ClosingHeadingLevel = 1;
  HtmlState(run).Page.EmptyPageOpen = placeholderOpen;
  CreateOutputFile(run, "GUIDE", "/N003.HTML", false);
  run.Passes.OutputFile += "Some text.\r\n";
  target.WriteGap(run, TTargetWriter::TGapKind::TopicTextEnd);
  target.WriteTopicFileEnd(run);
  TopicEnd end{run.Passes.OutputFile, ""};
  if (t.Files().count("GUIDE/N003.HTML") == 1) end.Closed = Lower(t.File("GUIDE/N003.HTML"));
  return end;
}

TEST(TargetPageEvents, HtmlEndsItsPageWithBarAndEnd) {
  const TopicEnd topic = EndTopic(kHtmlTargetWriter, false);
  EXPECT_NE(topic.Closed.find("some text.\r\n\r\n<p>"), std::string::npos) << topic.Closed;
  EXPECT_NE(topic.Closed.find(".gif"), std::string::npos) << topic.Closed;
  EXPECT_NE(topic.Closed.find("</html>"), std::string::npos) << topic.Closed;
  // The placeholder page keeps exactly its lines.
  EXPECT_EQ(EndTopic(kHtmlTargetWriter, true).Closed, "some text.\r\n</html>\r\n");
}

TEST(TargetPageEvents, BaseEventsWriteNothingOfHtml) {
  for (const bool placeholderOpen : {false, true}) {
    const TopicEnd topic = EndTopic(kFilePerHeadingTarget, placeholderOpen);
    // The blank line after the text only; the file stays open for the target's own end.
    EXPECT_EQ(topic.Text, "Some text.\r\n\r\n") << placeholderOpen;
    EXPECT_EQ(topic.Closed, "") << placeholderOpen;
  }
}

}  // namespace
