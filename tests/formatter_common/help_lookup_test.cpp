// The help files: panel numbers by name, dot-command help lines, the help topic shown for a
// number.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "formatter/common/file_services.h"
#include "formatter/common/help_lookup.h"
#include "formatter/common/message_boxes.h"
#include "tests/support/formatter_unit_support.h"

namespace tavrel {
namespace {

using unit_test::TempDir;
using unit_test::WriteAll;

// Builds help settings for a temporary program folder; tests that expect no message box pass
// nullptr for boxes.
HelpFiles MakeHelp(const TempDir& dir, std::uint8_t language, MessageBoxes* boxes) {
  HelpFiles help;
  help.ProgramDirectory = dir.Path().string();
  help.Language = language;
  help.Boxes = boxes;
  return help;
}

// Rows read "name = number;". The name is matched exactly and with case, so "introduction" and the
// prefix "Intro" give 0, as does "Broken", whose number is not digits. The line without "=" is
// skipped without a box, and CRLF and LF line ends are both read.
TEST(HelpLookupTest, PanelNumbersByExactName) {
  TempDir tmp;
  WriteAll(tmp / "tavdoc-e.pan",
           "  Introduction = 1001;\r\n  Dot commands = 2002;\n  Broken = x1;\r\nno sign\r\n");
  RecordingMessageBoxes boxes;
  HelpFiles help = MakeHelp(tmp, 0, &boxes);
  struct Case {
    const char* name;
    int number;
  };
  for (const Case c : {Case{"Introduction", 1001}, Case{"Dot commands", 2002}, Case{"Broken", 0},
                       Case{"introduction", 0}, Case{"Intro", 0}})
    EXPECT_EQ(LookUpPanelNumber(help, c.name), c.number) << c.name;
  EXPECT_TRUE(boxes.Boxes().empty());
}

// No tavdoc-e.pan exists, so each lookup gives 0, but across both lookups on the same help the box
// naming the full path comes only once.
TEST(HelpLookupTest, MissingPanelTableIsReportedOnce) {
  TempDir tmp;
  RecordingMessageBoxes boxes;
  HelpFiles help = MakeHelp(tmp, 0, &boxes);
  EXPECT_EQ(LookUpPanelNumber(help, "x"), 0);
  EXPECT_EQ(LookUpPanelNumber(help, "y"), 0);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].Text, "File " + (tmp / "tavdoc-e.pan") + " not found.");
}

TEST(HelpLookupTest, DotCommandHelpByCommandPrefix) {
  TempDir tmp;
  WriteAll(tmp / "tavdoc-e.pan", "  Page layout = 300;\r\n  Margins = 301;\r\n");
  // Lines before the first "***" heading belong to panel 0. Each "***name" heading sets the panel
  // to the number the .pan table gives that name, so ".PL" gets 300 and ".RM1," gets 301.
  WriteAll(tmp / "dothelpe.txt",
           ".XX = before any panel\r\n"
           "***Page layout\r\n"
           ".PL = page length in lines\r\n"
           "***Margins\r\n"
           ".RM1, = right margin\r\n"
           "^B = bold print\r\n");
  HelpFiles help = MakeHelp(tmp, 0, nullptr);
  struct Case {
    const char* line;
    std::string text;
    int panel;
  };
  // The shown text is the part before "=" with its blank, then " = ", then the part after "=" as
  // written: ".PL " and " page length in lines" give ".PL  =  page length in lines". ".pl 66"
  // shows that matching ignores case. With no match, text is emptied and panel is left at the -1
  // passed in; the listed "^B" is not found for a line "^B".
  const Case cases[] = {
      {".pl 66", ".PL  =  page length in lines", 300},
      {".RM60", ".RM1,  =  right margin", 301},
      {".XX 1", ".XX  =  before any panel", 0},
      {".XX", "", -1},  // the command is the text before "=", its blank included
      {".PA", "", -1},
      {"^B", "", -1},
  };
  // Panel and text start at -1 and "old" so that the test sees whether a lookup writes them.
  for (const Case& c : cases) {
    std::int16_t panel = -1;
    std::string text = "old";
    LookUpDotCommandHelp(help, c.line, panel, text);
    EXPECT_EQ(text, c.text) << c.line;
    EXPECT_EQ(panel, c.panel) << c.line;
  }
}

// The dialog's help for a heading command, as installed, puts the heading text on the next
// line: a heading typed on one line with its level loses the text.
TEST(HelpLookupTest, InstalledHeadingHelpPutsTheTextOnTheNextLine) {
  struct Case {
    std::uint8_t language;
    const char* words;
  };
  // The literal is split after "\xE4" because a following "c" is a hex digit and would otherwise
  // join the escape.
  const Case cases[] = {{0, "the text of the next line becomes"},
                        {1,
                         "der Text der n\xE4"
                         "chsten Zeile wird"}};
  for (const Case& c : cases) {
    HelpFiles help;
    // Reads the help as installed in the source tree rather than a temporary copy; language 1
    // reads the German files.
    help.ProgramDirectory = std::string(CORVINA_SOURCE_DIR) + "/data/help";
    help.Language = c.language;
    for (const char* line : {".1", ".2", ".6"}) {
      std::int16_t panel = -1;
      std::string text;
      LookUpDotCommandHelp(help, line, panel, text);
      EXPECT_NE(text.find(c.words), std::string::npos) << line << ": " << text;
    }
  }
}

// A picture prints over the text after it unless .FG makes room (off at the start): the help for
// every form of the picture line, as installed, says what makes the room.
TEST(HelpLookupTest, InstalledPictureHelpSaysWhatMakesRoomForThePicture) {
  struct Case {
    std::uint8_t language;
    std::vector<const char*> lines;
    const char* words;
  };
  // Each case lists every form of the picture line in its language, and the words to find are the
  // .FG command that turns the room on.
  const Case cases[] = {
      {0, {".BM Foto.bmp", ".BM CENTER Foto.bmp", ".BM LEFT a.gif", ".BM RIGHT a.gif"}, ".FG ON"},
      {1,
       {".BM Foto.bmp", ".BM ZENTRIERT Foto.bmp", ".BM LINKS a.gif", ".BM RECHTS a.gif"},
       ".FG EIN"}};
  for (const Case& c : cases) {
    HelpFiles help;
    help.ProgramDirectory = std::string(CORVINA_SOURCE_DIR) + "/data/help";
    help.Language = c.language;
    for (const char* line : c.lines) {
      std::int16_t panel = -1;
      std::string text;
      LookUpDotCommandHelp(help, line, panel, text);
      EXPECT_NE(text.find(c.words), std::string::npos) << line << ": " << text;
    }
  }
}

TEST(HelpLookupTest, GermanHelpIsShownInTheWindowsCodePage) {
  TempDir tmp;
  // Language 1 reads dothelpg.txt. The byte after "Fu" is stored in code page 850 and expected in
  // Windows-1252 after the lookup. The entry ".FU" has no blank before "=", so the line ".FU[]"
  // finds it, and " = " is put between ".FU" and " Fu".
  WriteAll(tmp / "dothelpg.txt", ".FU= Fu\xE1noten\r\n");
  HelpFiles help = MakeHelp(tmp, 1, nullptr);
  std::int16_t panel = -1;
  std::string text;
  LookUpDotCommandHelp(help, ".FU[]", panel, text);
  EXPECT_EQ(text, ".FU =  Fu\xDFnoten");
}

// ShowHelpTopic both returns the line and writes it with a newline to out. The temporary folder
// holds no help pages, so the line is printed. A number missing from the table, such as 7, gets
// "?" as its name.
TEST(HelpTopicTest, PrintsTheTopicNumberAndItsPanelName) {
  TempDir tmp;
  WriteAll(tmp / "tavdoc-e.pan", "  Dot commands = 12;\r\n  Fonts = 40;\n");
  RecordingMessageBoxes boxes;
  HelpFiles help = MakeHelp(tmp, 0, &boxes);
  struct Case {
    int number;
    const char* line;
  } cases[] = {
      {12, "Help topic 12: Dot commands"}, {40, "Help topic 40: Fonts"}, {7, "Help topic 7: ?"}};
  for (const Case& c : cases) {
    std::ostringstream out;
    EXPECT_EQ(ShowHelpTopic(help, c.number, out), c.line);
    EXPECT_EQ(out.str(), std::string(c.line) + "\n");
  }
  EXPECT_TRUE(boxes.Boxes().empty());
}

// The missing table makes both topics show "?" and is reported by one box that names the file.
TEST(HelpTopicTest, MissingPanelTableIsReportedOnceAndShowsNoName) {
  TempDir tmp;
  RecordingMessageBoxes boxes;
  HelpFiles help = MakeHelp(tmp, 0, &boxes);
  std::ostringstream out;
  EXPECT_EQ(ShowHelpTopic(help, 12, out), "Help topic 12: ?");
  EXPECT_EQ(ShowHelpTopic(help, 13, out), "Help topic 13: ?");
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_NE(boxes.Boxes()[0].Text.find("tavdoc-e.pan"), std::string::npos);
}

}  // namespace
}  // namespace tavrel
