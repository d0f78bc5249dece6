#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "compiler/foundation/foundation_run.h"
#include "compiler/foundation/source_buffer.h"
#include "tests/support/compiler_test_run.h"
#include "tests/support/ordinary_user.h"

using namespace skeldon;

namespace {

class SourceBufferTest : public ::testing::Test {
 protected:
  FoundationTestRun run{ConstructedRun(RunFolder::kPrivate)};
  // Loads the given file contents (written to the test folder) and returns the buffer.
  std::string Load(const std::vector<std::string>& contents) {
    for (std::size_t i = 0; i < contents.size(); ++i)
      run->Switches.SourceFiles.push_back(
          run.WriteFile("src" + std::to_string(i) + ".txt", contents[i]));
    LoadSourceFiles(*run);
    return run->Source.Data;
  }
};

TEST_F(SourceBufferTest, FilesAreJoinedWithSeparators) {
  struct Case {
    std::vector<std::string> files;
    std::string joined;
  };
  const Case cases[] = {
      // The closing CR LF is the separator's first line end: never CR CR LF.
      {{"x\r\n", "y"}, std::string("x\r\n\r\ny")},
      // Without a final line end the last character stays; the separator follows it whole.
      {{"ab", "y"}, std::string("ab\r\n\r\ny")},
      {{"x\r", "y"}, std::string("x\r\n\r\ny")},
      // A bare LF counts as CR LF.
      {{"x\n", "y\nz"}, std::string("x\r\n\r\ny\r\nz")},
      {{"\nab\r\n\n\n"}, std::string("\r\nab\r\n\r\n\r\n")},  // first byte, after CR LF
      // An empty file in the middle still gets its whole separator, nothing before it changes.
      {{"ab\r\n", "", "c"}, std::string("ab\r\n\r\n\r\n\r\nc")},
      {{"", "c"}, std::string("\r\n\r\nc")},
      {{"only one\r\n"}, std::string("only one\r\n")},
      {{std::string("\0\xff\x1a", 3)}, std::string("\0\xff\x1a", 3)},
  };
  for (const Case& c : cases) {
    run.Renew();
    EXPECT_EQ(Load(c.files), c.joined);
    EXPECT_TRUE(run->Source.Loaded);
  }
}

// In WordStar text 0x8D LF is a soft line end, which the reader lets vanish: its LF is no bare
// line end. In other text 0x8D is a letter, and an LF after it ends the line as any bare LF.
TEST_F(SourceBufferTest, ASoftLineEndOfWordStarTextKeepsItsBareLineFeed) {
  struct Case {
    bool wordStar;
    std::string file, loaded;
  };
  const Case cases[] = {
      {true, "Wort\x8D\nende\n", "Wort\x8D\nende\r\n"},
      {true, "a\x8D\n.NET is here\r\n", "a\x8D\n.NET is here\r\n"},
      {true, "\x8D\n\n\x8D\n", "\x8D\n\r\n\x8D\n"},  // only the LF after 0x8D is kept bare
      {false, "Wort\x8D\nende\n", "Wort\x8D\r\nende\r\n"},
      // A 0x1D block is binary data: an extended character's block begins with its type
      // 0x0A, which comes again before the closing 0x1D; after the block, bare LFs count again.
      {true, "a\x1D\n\x01\x84\x02\n\x01\x1D b\nc\n", "a\x1D\n\x01\x84\x02\n\x01\x1D b\r\nc\r\n"},
      {true, "a\x1D\n\x01\x84\nrest\n", "a\x1D\n\x01\x84\nrest\n"},  // never closed
      {false, "a\x1D\n\x01\x1D\n", "a\x1D\r\n\x01\x1D\r\n"},
  };
  for (const Case& c : cases) {
    run.Renew();
    run->Switches.WordStarInput = c.wordStar;
    EXPECT_EQ(Load({c.file}), c.loaded) << c.wordStar << " " << c.file;
  }
}

// Pieces made of CR LF lines join into CR LF lines: every CR is followed by LF, and the
// pieces are separated by exactly one empty line.
TEST_F(SourceBufferTest, PartsOfCrLfLinesJoinIntoCrLfLines) {
  const std::vector<std::string> lines = {"", "a", ".1", "word word", "\xe4\xf6"};
  for (unsigned seed = 0; seed < 200; ++seed) {
    std::vector<std::string> parts(2 + seed % 3);
    std::string expected;
    unsigned r = seed * 2654435761u + 1;
    for (std::size_t p = 0; p < parts.size(); ++p) {
      const unsigned count = 1 + (r >> 7) % 4;
      for (unsigned l = 0; l < count; ++l, r = r * 1103515245u + 12345u)
        parts[p] += lines[(r >> 16) % lines.size()] + "\r\n";
      expected += parts[p] + (p + 1 < parts.size() ? "\r\n" : "");
    }
    run.Renew();
    const std::string joined = Load(parts);
    EXPECT_EQ(joined, expected) << "seed " << seed;
    for (std::size_t i = joined.find('\r'); i != std::string::npos; i = joined.find('\r', i + 1))
      ASSERT_EQ(joined[i + 1], '\n') << "seed " << seed << " at " << i;
  }
}

TEST_F(SourceBufferTest, ReloadReplacesTheEarlierBuffer) {
  Load({"first"});
  run->Switches.SourceFiles = {run.WriteFile("b.txt", "second")};
  LoadSourceFiles(*run);
  EXPECT_EQ(run->Source.Data, "second");
}

TEST_F(SourceBufferTest, MissingFilesMistypedSwitchesAndFoldersStopTheRun) {
  std::filesystem::create_directory(run.Path("folder"));
  struct Case {
    std::string name;
    std::string message;
  };
  const Case cases[] = {
      {run.Path("nothere.txt"),
       "Source file \"" + run.Path("nothere.txt") + "\" not found or open.\n"},
      {"/xyz", "Parameter \"/xyz\" does not exist.\n"},
      {run.Path("folder"), "Source file \"" + run.Path("folder") + "\" not found or open.\n"},
  };
  for (const Case& c : cases) {
    run.console->Text.clear();
    run->Switches.SourceFiles = {run.WriteFile("ok.txt", "text"), c.name};
    EXPECT_EQ(ExitCodeOf([&] { LoadSourceFiles(*run); }), 2) << c.name;
    EXPECT_TRUE(run.ConsoleHas(c.message)) << run.console->Text;
  }
}

TEST_F(SourceBufferTest, GermanMissingFileMessageInCodePage850) {
  run->Language = 1;
  run->Switches.SourceFiles = {"/xyz", run.Path("a.txt")};
  EXPECT_EQ(ExitCodeOf([&] { LoadSourceFiles(*run); }), 2);
  EXPECT_TRUE(run.ConsoleHas("Parameter \"/xyz\" nicht bekannt.\n"));
  run.console->Text.clear();
  run->Switches.SourceFiles = {run.Path("a.txt")};
  EXPECT_EQ(ExitCodeOf([&] { LoadSourceFiles(*run); }), 2);
  EXPECT_TRUE(
      run.ConsoleHas("nicht gefunden oder schon ge\x94"
                     "ffnet.\n"));
}

// Root reads every file, so the load runs as an ordinary user.
TEST_F(SourceBufferTest, UnreadableFileStopsTheRun) {
  const std::string path = run.WriteFile("locked.txt", "x");
  std::filesystem::permissions(path, std::filesystem::perms::none);
  const std::string said = corvina_test::AsOrdinaryUser({run.Folder()}, [&] {
    run->Switches.SourceFiles = {path};
    const int code = ExitCodeOf([&] { LoadSourceFiles(*run); });
    return std::to_string(code) + "|" + run.Text();
  });
  EXPECT_EQ(said.substr(0, 2), "2|") << said;
  EXPECT_NE(said.find("locked.txt\" not found or open."), std::string::npos) << said;
}

TEST_F(SourceBufferTest, EmptySourceIsASourceError) {
  EXPECT_EQ(ExitCodeOf([&] { Load({"", ""}); }), -1) << "two empty files still hold a separator";
  run.Renew();
  EXPECT_EQ(ExitCodeOf([&] { Load({""}); }), 2);
  EXPECT_TRUE(run.ConsoleHas("Par 0: source file is empty!\n"));
}

TEST_F(SourceBufferTest, ReadPositionNeverLeavesTheBlock) {
  Load({"ab"});
  RewindSource(*run);
  EXPECT_EQ(run->Lines.CurrentSourceLine, 1);
  EXPECT_EQ(run->Lines.LastMessageLine, -100);
  // The reader moves on by setting the position one further.
  EXPECT_EQ(CurrentBufferChar(*run), 'a');
  SetSourcePos(*run, 1);
  EXPECT_EQ(PeekBufferChar(*run), 'b');
  EXPECT_FALSE(SourceEof(*run));
  SetSourcePos(*run, 2);
  EXPECT_TRUE(SourceEof(*run));
  EXPECT_EQ(CurrentBufferChar(*run), 0);
  SetSourcePos(*run, 3);
  EXPECT_EQ(CurrentBufferChar(*run), 0);
  EXPECT_EQ(PeekBufferChar(*run), 0);
  EXPECT_EQ(ByteAtPointer(*run, 1000000), 0);
  EXPECT_EQ(ByteAtPointer(*run, 0), 'a');
}

TEST_F(SourceBufferTest, SaveAndRestoreCoverWindowLineAndPosition) {
  Load({"line one\r\nline two\r\n"});
  RewindSource(*run);
  SetSourcePos(*run, 4);
  run->Source.PrevChar = 'a';
  run->Source.CurChar = 'b';
  run->Source.NextChar = 'c';
  run->Source.LineEndCount = 2;
  run->Lines.CurrentSourceLine = 7;
  TSourceState saved;
  SaveSourceState(*run, saved);
  SetSourcePos(*run, 12);
  run->Source.PrevChar = run->Source.CurChar = run->Source.NextChar = 'z';
  run->Source.LineEndCount = 0;
  run->Lines.CurrentSourceLine = 9;
  RestoreSourceState(*run, saved);
  EXPECT_EQ(run->Source.Position, 4u);
  EXPECT_EQ(run->Source.PrevChar, 'a');
  EXPECT_EQ(run->Source.CurChar, 'b');
  EXPECT_EQ(run->Source.NextChar, 'c');
  EXPECT_EQ(run->Source.LineEndCount, 2);
  EXPECT_EQ(run->Lines.CurrentSourceLine, 7);
}

TEST_F(SourceBufferTest, FileExistsWithSizeIgnoresSwitchesAfterTheName) {
  const std::string path = run.WriteFile("tool.exe", "12345");
  EXPECT_TRUE(FileExistsWithSize(*run, path + " /c /e"));
  EXPECT_EQ(run->Source.LastFileSize, 5u);
  EXPECT_FALSE(run->Source.FileOpenReadOnly);
  EXPECT_FALSE(FileExistsWithSize(*run, run.Path("other.exe")));
  EXPECT_FALSE(FileExistsWithSize(*run, run.Folder().string()));
  EXPECT_EQ(run->Source.LastFileSize, 5u);
}

}  // namespace
