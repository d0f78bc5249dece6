/*
 * Tests the job that turns an RTF file into a WordStar document: each test writes an RTF file into
 * the fixture's temporary folder, runs RunRtfConversionJob with the fixture's RunMessages and
 * recording boxes, and then checks the .ws file beside it and the lines recorded in the message
 * list. Answers to the overwrite question are scripted on the boxes, and the language or the stop
 * flag is set before the job runs. A parameterized suite passes RTF made by two outside writers
 * through the conversion and then through RunTavrelCommandLine, which shows that the result also
 * formats.
 */
#include "formatter/console/rtf_conversion_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "formatter/common/message_boxes.h"
#include "formatter/common/notifications.h"
#include "formatter/common/run_messages.h"
#include "formatter/common/settings_record.h"
#include "formatter/console/command_line_jobs.h"
#include "platform/console.h"
#include "platform/printers.h"
#include "tests/support/office_rtf.h"
#include "tests/support/test_support.h"

namespace tavrel {
namespace {

struct RtfJobFixture : ::testing::Test {
  TSettingsRecord settings{};
  RecordingMessageList list;
  RecordingMessageBoxes boxes;
  RecordingNotifier notifier;
  // Built from the four fields above it, and C++ initializes members in declaration order, so
  // those fields must stay declared before this one.
  RunMessages messages{settings, list, boxes, notifier};
  corvina_test::TempDir dir{"corvina-jobr"};

  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& l : list.Lines()) out.push_back(l.Text);
    return out;
  }
  // Every call writes the same Letter.rtf, so a later call replaces an earlier one. The body is
  // wrapped in the header and one closing brace, so the body "\\pard a}}" leaves one brace
  // unmatched.
  std::string Rtf(const std::string& body) {
    const std::string name = dir / "Letter.rtf";
    corvina_test::WriteFile(name, "{\\rtf1\\ansi " + body + "}");
    return name;
  }
};

TEST_F(RtfJobFixture, WritesTheWordStarDocumentBesideTheRtfFile) {
  const std::string rtf =
      Rtf("{\\fonttbl{\\f0 Times;}}\\pard\\outlinelevel0 Kapitel\\par\\pard Gr\\'fc\\'dfe {\\b "
          "fett} und {\\i kursiv}{\\footnote Anmerkung}.\\par");
  ASSERT_TRUE(RunRtfConversionJob(rtf, messages, boxes));
  // The target is the RTF file's own path with the .ws extension, in the same folder.
  EXPECT_EQ(RtfConversionTargetName(rtf), dir / "Letter.ws");
  const std::string ws = corvina_test::ReadFile(dir / "Letter.ws");
  // Headings as dot lines, bold and italic as ^B and ^Y, umlauts in code page 850 behind the
  // WordStar escape, the footnote between the markers.
  EXPECT_NE(ws.find(".1\r\nKapitel\r\n"), std::string::npos);
  // The literal is split after \x1C and \x02 because "e" and "f" are hex digits, and a hex escape
  // left joined to them would absorb them.
  EXPECT_NE(ws.find("Gr\x1B\x81\x1C\x1B\xE1\x1C"
                    "e \x02"
                    "fett\x02 und \x19kursiv\x19[Anmerkung]."),
            std::string::npos);
  const std::vector<std::string> lines = Texts();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.front(), "INFO: reverse conversion mode RTF to Corvina/Skeldon");
  EXPECT_EQ(lines.back(), "INFO: RTF to WS conversion finished successfully.");
}

TEST_F(RtfJobFixture, AsksBeforeReplacingAnExistingDocument) {
  const std::string rtf = Rtf("\\pard\\ilvl0 New\\par");
  corvina_test::WriteFile(dir / "Letter.ws", "old document");
  // The first run is refused and must leave the old text, with exactly one box asked. The Yes
  // answer is scripted afterwards for the second run, which then replaces the file.
  boxes.ScriptAnswer(BoxAnswer::kNo);
  EXPECT_FALSE(RunRtfConversionJob(rtf, messages, boxes));
  EXPECT_EQ(corvina_test::ReadFile(dir / "Letter.ws"), "old document");
  // A refused replacement ends as a failed conversion does.
  ASSERT_FALSE(Texts().empty());
  EXPECT_EQ(Texts().back(), "INFO: RTF to WS conversion has not succeeded");
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].Text, "Overwrite file " + (dir / "Letter.ws") + " ?");
  boxes.ScriptAnswer(BoxAnswer::kYes);
  EXPECT_TRUE(RunRtfConversionJob(rtf, messages, boxes));
  EXPECT_NE(corvina_test::ReadFile(dir / "Letter.ws").find("New"), std::string::npos);
}

TEST_F(RtfJobFixture, FailuresAreLinesOfErrorsAndTheJobFails) {
  const struct {
    std::string body;  // empty: no RTF file at all
    const char* error;
  } cases[] = {
      {"", "ERROR: RTF file not found."},
      {std::string(30, '{'), "ERROR: Groups are nested deeper than 25 levels."},
      {"\\pard a}}", "ERROR: A } without its {."},
  };
  for (const auto& c : cases) {
    // An empty body names a file that is never written instead of calling Rtf, so the job meets a
    // missing input.
    const std::string rtf = c.body.empty() ? dir / "missing.rtf" : Rtf(c.body);
    // Removing the file from earlier cases lets the check below show that this failing run made no
    // document.
    std::filesystem::remove(dir / "Letter.ws");
    EXPECT_FALSE(RunRtfConversionJob(rtf, messages, boxes)) << c.error;
    const std::vector<std::string> lines = Texts();
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.error), lines.end()) << c.error;
    EXPECT_EQ(lines.back(), "INFO: RTF to WS conversion has not succeeded");
    EXPECT_FALSE(std::filesystem::exists(dir / "Letter.ws")) << c.error;
  }
}

TEST_F(RtfJobFixture, StopButtonEndsTheJobWithoutADocument) {
  // Set before the job, so the conversion ends as failed and writes no document.
  messages.UserStop = 1;
  EXPECT_FALSE(RunRtfConversionJob(Rtf("\\pard\\ilvl0 Titel\\par"), messages, boxes));
  EXPECT_FALSE(std::filesystem::exists(dir / "Letter.ws"));
  EXPECT_EQ(Texts().back(), "INFO: RTF to WS conversion has not succeeded");
}

TEST_F(RtfJobFixture, GermanSettingsGiveGermanLines) {
  settings.Language = kLanguageGerman;
  ASSERT_TRUE(RunRtfConversionJob(Rtf("\\pard\\ilvl0 Titel\\par"), messages, boxes));
  const std::vector<std::string> lines = Texts();
  // Shown in the display code page (Windows-1252).
  EXPECT_EQ(lines.front(),
            "INFO: R\xFC"
            "ckw\xE4rts-Konvertierung RTF nach Corvina/Skeldon");
  EXPECT_EQ(lines.back(), "INFO: RTF nach WS Konvertierung erfolgreich beendet.");
}

// RTF from word processors becomes a WordStar document with all its words, which Tavrel then
// formats from its command line.
struct Writer {
  const char* name;
  std::string (*make)(const std::filesystem::path&);
};

class JobROtherWriters : public RtfJobFixture, public ::testing::WithParamInterface<Writer> {};

TEST_P(JobROtherWriters, WordStarDocumentHasTheTextAndFormats) {
  const std::string rtf = GetParam().make(dir.Path());
  ASSERT_FALSE(rtf.empty()) << GetParam().name << " wrote no RTF";
  ASSERT_TRUE(RunRtfConversionJob(rtf, messages, boxes));
  const std::string ws = corvina_test::ReadFile(RtfConversionTargetName(rtf));
  // Extended characters stand behind the WordStar escape: compare the plain text.
  std::string text;
  // Each escape triple ESC, byte, 0x1C is reduced to its middle byte. For example, "\x1B\x81\x1C"
  // becomes "\x81", and the k + 2 bound keeps a trailing ESC as it is.
  for (std::size_t k = 0; k < ws.size(); ++k) {
    if (ws[k] == '\x1B' && k + 2 < ws.size() && ws[k + 2] == '\x1C') {
      text += ws[k + 1];
      k += 2;
    } else {
      text += ws[k];
    }
  }
  // The words must appear in their given order, because each search starts just past the end of
  // the previous match.
  std::size_t at = 0;
  for (const std::string& word : corvina_test::OfficeDocumentWords()) {
    const std::size_t found = text.find(word, at);
    ASSERT_NE(found, std::string::npos) << word << " after " << at;
    at = found + word.size();
  }
  EXPECT_NE(text.find(".1\r\n"), std::string::npos);
  EXPECT_NE(text.find(".2\r\n"), std::string::npos);

  // RunTavrelCommandLine reads its data files from ProgramDirectory, so the repository's data
  // files are copied into a folder of this test's own.
  const std::filesystem::path program = dir.Path() / "program";
  std::filesystem::create_directories(program);
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(CORVINA_SOURCE_DIR) / "data"))
    if (entry.is_regular_file())
      std::filesystem::copy_file(entry.path(), program / entry.path().filename());
  std::string console;
  platform::Console out(platform::CodePage::cp1252, true,
                        [&](platform::ConsoleStream, std::string_view t) { console += t; });
  platform::PrinterList printers = platform::PrinterList::virtual_only();
  TavrelEnvironment env;
  env.ProgramDirectory = program.string();
  env.CurrentDirectory = dir.Path().string();
  env.Printers = &printers;
  env.FontFamilies = {"Arial", "Courier New", "Helvetica", "Times New Roman"};
  env.Console = &out;
  // Any question the command line asks is answered No, so the run cannot wait for input.
  env.Answer = [](const std::string&, BoxButtons) { return BoxAnswer::kNo; };
  const TavrelRunResult result = RunTavrelCommandLine({RtfConversionTargetName(rtf), "/F"}, env);
  EXPECT_EQ(result.ExitCode, kExitOk) << console << "\n" << text;
  EXPECT_GE(result.FormattedPages, 1) << console;
  EXPECT_TRUE(std::filesystem::exists(result.FormattedFile)) << console;
}

INSTANTIATE_TEST_SUITE_P(Writers, JobROtherWriters,
                         ::testing::Values(Writer{"pandoc", corvina_test::MakePandocRtf},
                                           Writer{"LibreOffice", corvina_test::MakeLibreOfficeRtf}),
                         [](const ::testing::TestParamInfo<Writer>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tavrel
