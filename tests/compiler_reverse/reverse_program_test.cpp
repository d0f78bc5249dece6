// Skeldon's reverse conversions as a user starts them: exit codes, messages, and what is left in
// the current folder when a conversion fails.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/compiler_reverse/reverse_test_support.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/test_support.h"

namespace skeldon {
namespace {

namespace fs = std::filesystem;

const char* kHelpRtf =
    "{\\rtf1 #{\\footnote # T}${\\footnote Title}Text {\\ul pop}{\\v P}\\par\\page\r\n"
    "#{\\footnote # P}Popup\\page}\r\n";

struct ProgramCase {
  const char* name;
  std::vector<std::string> words;  // after the program; the files are made in the folder
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> folders;  // made in the folder before the run
  int exitCode;
  const char* message;   // a line of the console output
  const char* leftText;  // what SKSOURCE.TXT holds afterwards ("" none; the old text stays)
  const char* leftPopups = nullptr;  // a part of what SKPOPUP.TXT holds afterwards (nullptr: none)
};

// A help file with a popup whose second link names a target too long to take: read whole in the
// first pass, it fails in the second, which writes the text.
const std::string kHelpRtfFailingLate =
    "{\\rtf1 #{\\footnote # T}${\\footnote Title}Text "
    "{\\ul pop}{\\v P} {\\ul far}{\\v " +
    std::string(300, 'F') + "}\\par\\page\r\n#{\\footnote # P}Popup\\page}\r\n";

TEST(ReverseProgram, ExitCodesMessagesAndWhatStays) {
  const std::string ini =
      corvina_test::ReadFile(fs::path(CORVINA_SOURCE_DIR) / "examples/manual/manual.ini");
  const ProgramCase cases[] = {
      {"help rtf",
       {"help.rtf"},
       {{"help.rtf", kHelpRtf}},
       {},
       0,
       "Writing Corvina/Skeldon source",
       "*",
       "footnote P"},
      // The popup file of the conversion before stays with its text: both or neither.
      {"a conversion that fails late keeps both files",
       {"help.rtf"},
       {{"help.rtf", kHelpRtfFailingLate}, {"SKSOURCE.TXT", "old"}, {"SKPOPUP.TXT", "old popups"}},
       {},
       2,
       "A control word or footnote text is longer than 255 characters.",
       "old",
       "old popups"},
      {"missing rtf", {"gone.rtf"}, {}, {}, 2, "RTF file not found.", ""},
      {"missing ipf", {"gone.ipf"}, {}, {}, 2, "IPF file not found.", ""},
      {"not rtf keeps the old text",
       {"help.rtf"},
       {{"help.rtf", "plain words"}, {"SKSOURCE.TXT", "old"}},
       {},
       2,
       "This is not a correct RTF help format",
       "old"},
      {"unbalanced braces",
       {"help.rtf", "/istext"},
       {{"help.rtf", "{\\rtf1 a}}"}},
       {},
       2,
       "A } without its {.",
       ""},
      {"output cannot be written",
       {"help.rtf"},
       {{"help.rtf", kHelpRtf}, {"SKPOPUP.TXT", "old popups"}},
       {"SKSOURCE.TXT"},
       2,
       "The file SKSOURCE.TXT cannot be written: is a directory.",
       "",
       "old popups"},
      {"popup file cannot be written",
       {"help.rtf"},
       {{"help.rtf", kHelpRtf}},
       {"SKPOPUP.TXT"},
       2,
       "The footnote file SKPOPUP.TXT cannot be written: is a directory.",
       ""},
      {"ipf",
       {"help.ipf"},
       {{"help.ipf", ":userdoc.\r\n:h1.Head\r\nText\r\n:euserdoc.\r\n"}},
       {},
       0,
       "help.ipf --> SKSOURCE.TXT",
       ".1\r\nHead\r\n"},
      {"cut ipf keeps the old text",
       {"help.ipf"},
       {{"help.ipf", ":userdoc.\r\n:h1.Head\r\nText of a file bro"}, {"SKSOURCE.TXT", "old"}},
       {},
       2,
       "The IPF file is incomplete: its end (:euserdoc.) is missing.",
       "old"},
      {"ipf list too deep keeps the old text",
       {"help.ipf"},
       {{"help.ipf", ":ul.:ul.:ul.:li.x"}, {"SKSOURCE.TXT", "old"}},
       {},
       2,
       "not enough list chars in ini file defined",
       "old"},
      {"bytes that are not ipf keep the old text",
       {"help.ipf"},
       {{"help.ipf", std::string("\x7F"
                                 "ELF\x02\x01\x01&\x1B[2J\x07:\x01\x02.\0\0:art",
                                 23)},
        {"SKSOURCE.TXT", "old"}},
       {},
       2,
       "This is no IPF text: it has no heading, and most of its markup is not understood.",
       "old"},
      {"ipf output cannot be written",
       {"help.ipf"},
       {{"help.ipf", "text:euserdoc."}},
       {"SKSOURCE.TXT"},
       2,
       "The file SKSOURCE.TXT cannot be written.",
       ""},
  };
  for (const ProgramCase& c : cases) {
    corvina_test::TempDir dir{"corvina-reverse-program"};
    for (const char* stem : {"help", "gone"})
      corvina_test::WriteFile(dir / (std::string(stem) + ".ini"), ini);
    for (const auto& [name, bytes] : c.files) corvina_test::WriteFile(dir / name, bytes);
    for (const std::string& folder : c.folders) fs::create_directory(dir / folder);
    std::vector<std::string> argv = {SKELDON_PROGRAM};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    argv.push_back("/quit");
    EXPECT_EQ(RunIn(dir.Path().string(), argv, dir / "run.log"), c.exitCode) << c.name;
    const std::string log = corvina_test::ReadFile(dir / "run.log");
    EXPECT_NE(log.find(c.message), std::string::npos) << c.name << "\n" << log;
    const std::string left = fs::is_regular_file(dir / "SKSOURCE.TXT")
                                 ? corvina_test::ReadFile(dir / "SKSOURCE.TXT")
                                 : std::string();
    if (std::string(c.leftText) == "*")
      EXPECT_NE(left.find("Text `pop`"), std::string::npos) << c.name << "\n" << Shown(left);
    else if (std::string(c.leftText).empty())
      EXPECT_TRUE(left.empty()) << c.name << "\n" << Shown(left);
    else
      EXPECT_NE(left.find(c.leftText), std::string::npos) << c.name << "\n" << Shown(left);
    if (c.leftPopups)
      EXPECT_NE(corvina_test::ReadFile(dir / "SKPOPUP.TXT").find(c.leftPopups), std::string::npos)
          << c.name << "\n"
          << Shown(corvina_test::ReadFile(dir / "SKPOPUP.TXT"));
    else
      EXPECT_FALSE(fs::is_regular_file(dir / "SKPOPUP.TXT")) << c.name;
    // No control byte of the input reaches the console as it is.
    for (const char ch : log)
      EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 && ch != '\r' && ch != '\n')
          << c.name << "\n"
          << Shown(log);
    // No temporary file of the atomic replacement is left behind.
    for (const auto& entry : fs::directory_iterator(dir.Path()))
      EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
          << c.name << ": " << entry.path();
  }
}

// An input that is there but may not be read is said so, not "not found", and nothing is
// written.
TEST(ReverseProgram, AnInputThatMayNotBeReadIsSaidSo) {
  const std::string ini =
      corvina_test::ReadFile(fs::path(CORVINA_SOURCE_DIR) / "examples/manual/manual.ini");
  const struct {
    const char* input;
    const char* said;
  } cases[] = {{"help.rtf", "RTF file help.rtf cannot be read."},
               {"help.ipf", "IPF file help.ipf cannot be read."}};
  for (const auto& c : cases) {
    corvina_test::TempDir dir{"corvina-reverse-program"};
    corvina_test::WriteFile(dir / "help.ini", ini);
    corvina_test::WriteFile(dir / c.input, kHelpRtf);
    ::chmod((dir / c.input).c_str(), 0);
    const std::string skeldon = corvina_test::ProgramForOrdinaryUser(SKELDON_PROGRAM);
    const std::string said = corvina_test::AsOrdinaryUser({dir.Path()}, [&] {
      const int code = RunIn(dir.Path().string(), {skeldon, c.input, "/quit"}, dir / "run.log");
      return std::to_string(code) + "|" + corvina_test::ReadFile(dir / "run.log");
    });
    EXPECT_EQ(said.substr(0, 2), "2|") << c.input << "\n" << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << c.input << "\n" << said;
    EXPECT_EQ(said.find("not found"), std::string::npos) << c.input << "\n" << said;
    EXPECT_FALSE(fs::exists(dir / "SKSOURCE.TXT")) << c.input;
  }
}

// An input that is there but is no file (a named pipe, a device, a folder) is said to be no
// file, for IPF as for RTF, and nothing is written.
TEST(ReverseProgram, AnInputThatIsNoFileIsSaidSo) {
  const std::string ini =
      corvina_test::ReadFile(fs::path(CORVINA_SOURCE_DIR) / "examples/manual/manual.ini");
  for (const char* kind : {"pipe", "device", "folder"}) {
    for (const char* family : {"RTF", "IPF"}) {
      corvina_test::TempDir dir{"corvina-reverse-program"};
      corvina_test::WriteFile(dir / "help.ini", ini);
      const std::string input = std::string("help.") + (family[0] == 'R' ? "rtf" : "ipf");
      const std::string path = dir / input;
      if (std::string(kind) == "pipe")
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
      else if (std::string(kind) == "device")
        fs::create_symlink("/dev/zero", path);
      else
        fs::create_directory(path);
      EXPECT_EQ(RunIn(dir.Path().string(), {SKELDON_PROGRAM, input, "/quit"}, dir / "run.log"), 2)
          << kind << " " << family;
      const std::string log = corvina_test::ReadFile(dir / "run.log");
      EXPECT_NE(log.find(std::string(family) + " file " + input + " is not a file."),
                std::string::npos)
          << kind << " " << family << "\n"
          << log;
      EXPECT_EQ(log.find("not found"), std::string::npos) << kind << " " << family << "\n" << log;
      EXPECT_FALSE(fs::exists(dir / "SKSOURCE.TXT")) << kind << " " << family;
    }
  }
}

}  // namespace
}  // namespace skeldon
