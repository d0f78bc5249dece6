// The golden-file helper: an equal output passes and leaves the file alone, a differing or
// missing one fails, and an update rewrites the file whole and still fails, naming what changed.
#include "tests/support/golden_file.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/test_support.h"

namespace corvina_test {
namespace {

struct GoldenCase {
  const char* Name;
  std::optional<std::string> Golden;  // none: there is no golden file
  std::string Actual;
  bool Update;
  const char* Message;               // part of the message; "" for none
  std::optional<std::string> After;  // the golden file afterwards
};

TEST(GoldenFile, ComparesAndUpdatesAsTheRunAsks) {
  const GoldenCase cases[] = {
      {"equal passes", "a\r\nb\r\n", "a\r\nb\r\n", false, "", "a\r\nb\r\n"},
      {"equal with update passes untouched", "a\r\nb\r\n", "a\r\nb\r\n", true, "", "a\r\nb\r\n"},
      {"mismatch fails with the line", "a\r\nb\r\n", "a\r\nc\r\n", false,
       "differs\nline 2\n  (before)  a\\r\\n\n  golden:   b\\r\\n\n  got:      c\\r\\n\n"
       "  (first differing byte at offset 3; sizes: golden 6, got 6 bytes)",
       "a\r\nb\r\n"},
      {"missing fails", std::nullopt, "new", false, "missing golden file", std::nullopt},
      {"update rewrites and fails", "a\r\nb\r\n", std::string("a\r\n\0\xE4", 5), true,
       ": it changed\nline 2\n  (before)  a\\r\\n\n  golden:   b\\r\\n\n  got:      \\x00\\xE4\n",
       std::string("a\r\n\0\xE4", 5)},
      {"update writes a missing file and fails", std::nullopt, "new\n", true,
       "wrote missing golden file", "new\n"},
  };
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir("corvina-golden");
    const std::filesystem::path path = dir.Path() / "sub" / "out.txt";
    if (c.Golden) WriteFile(path, *c.Golden);
    const std::string message = CompareWithGolden(path, c.Actual, c.Update);
    if (*c.Message == '\0') {
      EXPECT_EQ(message, "");
    } else {
      EXPECT_NE(message.find(c.Message), std::string::npos) << message;
      EXPECT_NE(message.find(path.string()), std::string::npos) << message;
    }
    if (c.Update && !message.empty()) {
      EXPECT_NE(message.find("review the change"), std::string::npos) << message;
    }
    if (c.After) {
      EXPECT_EQ(ReadFile(path), *c.After);
    } else {
      EXPECT_FALSE(std::filesystem::exists(path));
    }
    // Nothing is left beside the golden file: the rewrite went through a temporary file.
    std::size_t files = 0;
    if (std::filesystem::exists(path.parent_path()))
      for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(path.parent_path()))
        ++files;
    EXPECT_EQ(files, c.After ? 1u : 0u);
  }
}

// ExpectGolden turns the message into a failure of the running test, so that an update is never
// a silent pass.
TEST(GoldenFile, AnUpdateFailsTheRunningTest) {
  TempDir dir("corvina-golden");
  const std::filesystem::path path = dir.Path() / "out.txt";
  WriteFile(path, "old\n");
  ::setenv("CORVINA_UPDATE_GOLDEN", "1", 1);
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    ExpectGolden(path, "new\n");
    ExpectGolden(path, "new\n");  // the second run after the update passes
  }
  ::unsetenv("CORVINA_UPDATE_GOLDEN");
  ASSERT_EQ(failures.size(), 1);
  EXPECT_TRUE(failures.GetTestPartResult(0).failed());
  EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("rewrote golden file"),
            std::string::npos);
  EXPECT_EQ(ReadFile(path), "new\n");
}

// A differing dump names the file and the line, shows line ends and code-page bytes, and looks
// past the size in the file's header to the line that changed.
TEST(GoldenDiff, NamesFileAndLineWithVisibleBytes) {
  const std::string want =
      "=== A.TXT (4 bytes)\r\nab\r\n\r\n=== B.RTF (9 bytes)\r\n{\\rtf1 x\r\n}\r\n";
  const std::string got =
      "=== A.TXT (4 bytes)\r\nab\r\n\r\n=== B.RTF (10 bytes)\r\n{\\rtf1  x\xDA\n}\r\n";
  const std::string diff = FirstDifference(want, got);
  EXPECT_NE(
      diff.find("header line 4: golden === B.RTF (9 bytes)\\r\\n, got === B.RTF (10 bytes)\\r\\n"),
      std::string::npos)
      << diff;
  EXPECT_NE(diff.find("line 5 in \"=== B.RTF (9 bytes)\""), std::string::npos) << diff;
  EXPECT_NE(diff.find("golden:   {\\rtf1 x\\r\\n"), std::string::npos) << diff;
  EXPECT_NE(diff.find("got:      {\\rtf1  x\\xDA\\n"), std::string::npos) << diff;
  EXPECT_NE(FirstDifference("a\r\n", "a\r\nb\r\n").find("golden:   <end of file>"),
            std::string::npos);
}

}  // namespace
}  // namespace corvina_test
