// What "nobody" reaches when root's tests drop to that user: the programs of the world's PATH,
// and a program of the build with the files beside it, even from a build in a folder closed to
// other users (a clone made in `mktemp -d`).
#include "tests/support/ordinary_user.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tests/support/own_world.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace corvina_test {
namespace {

namespace fs = std::filesystem;

TEST(FolderClosedToOthers, NamesTheFirstFolderOthersMayNotPass) {
  TempDir dir{"closed-to-others"};
  fs::create_directories(dir.Path() / "closed/inner/deeper");
  fs::create_directories(dir.Path() / "open/inner");
  WriteFile(dir.Path() / "closed/inner/file", "x");
  WriteFile(dir.Path() / "open/inner/file", "x");
  ::chmod(dir.Path().c_str(), 0755);
  ::chmod((dir.Path() / "closed").c_str(), 0700);
  ::chmod((dir.Path() / "closed/inner").c_str(), 0700);
  ::chmod((dir.Path() / "open").c_str(), 0711);  // passed, though not read
  ::chmod((dir.Path() / "open/inner").c_str(), 0755);
  fs::create_directory_symlink(dir.Path() / "closed/inner", dir.Path() / "open/link");
  const struct {
    fs::path Path;
    fs::path Closed;
  } cases[] = {
      {dir.Path() / "closed", dir.Path() / "closed"},
      {dir.Path() / "closed/inner/deeper", dir.Path() / "closed"},
      {dir.Path() / "closed/inner/file", dir.Path() / "closed"},
      {dir.Path() / "open/link", dir.Path() / "closed"},  // where the link leads counts
      {dir.Path() / "open/inner", ""},
      {dir.Path() / "open/inner/file", ""},
      {dir.Path() / "missing", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FolderClosedToOthers(c.Path), c.Closed) << c.Path;
}

// A script that prints the file beside it: run as "nobody" it shows that the user reached both.
void WriteScriptBeside(const fs::path& folder) {
  fs::create_directories(folder);
  WriteFile(folder / "script", "#!/bin/sh\nexec cat \"$(dirname \"$0\")/beside.txt\"\n");
  WriteFile(folder / "beside.txt", "the file beside\n");
  ::chmod((folder / "script").c_str(), 0755);
  ::chmod((folder / "beside.txt").c_str(), 0644);
}

// What the program prints when "nobody" (under root; else this user) runs it, after its exit code.
std::string RunByOrdinaryUser(const TempDir& scratch, const std::string& program) {
  return AsOrdinaryUser({scratch.Path()}, [&] {
    const int code = RunProgramIn(scratch.Path().string(), {program}, scratch / "out.log");
    return std::to_string(code) + "|" + ReadFile(scratch / "out.log");
  });
}

// From a folder closed to others the program is copied with the file beside it, and "nobody"
// runs the copy; from an open folder it is run where it is.
TEST(ProgramForOrdinaryUser, ReachesTheProgramAndTheFilesBesideIt) {
  TempDir dir{"program-for-others"};
  ::chmod(dir.Path().c_str(), 0755);
  WriteScriptBeside(dir.Path() / "closed/build");
  WriteScriptBeside(dir.Path() / "open/build");
  ::chmod((dir.Path() / "closed").c_str(), 0700);
  ::chmod((dir.Path() / "open").c_str(), 0755);
  const bool root = ::geteuid() == 0;
  for (const char* where : {"closed", "open"}) {
    SCOPED_TRACE(where);
    const std::string original = (dir.Path() / where / "build/script").string();
    const std::string program = ProgramForOrdinaryUser(original, {"beside.txt", "not-built.so"});
    if (root && std::string(where) == "closed") {
      EXPECT_NE(program, original);
      EXPECT_TRUE(FolderClosedToOthers(fs::path(program).parent_path()).empty()) << program;
      TempDir scratch{"program-for-others-run"};
      // The test is real: the build's own program is out of that user's reach.
      EXPECT_NE(RunByOrdinaryUser(scratch, original), "0|the file beside\n");
    } else {
      EXPECT_EQ(program, original);
    }
    TempDir scratch{"program-for-others-run"};
    EXPECT_EQ(RunByOrdinaryUser(scratch, program), "0|the file beside\n");
  }
}

// Where not even a copy can be reached, the test fails at once and says which folder to open.
TEST(ProgramForOrdinaryUser, SaysWhichFolderToOpenWhenNoCopyIsReached) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root's tests drop to another user";
  TempDir dir{"program-for-others"};
  WriteScriptBeside(dir.Path() / "closed/build");
  ::chmod((dir.Path() / "closed").c_str(), 0700);
  const fs::path world = OwnWorldFolder();
  ASSERT_FALSE(world.empty());
  ::chmod(world.c_str(), 0700);
  std::string said;
  try {
    ProgramForOrdinaryUser((dir.Path() / "closed/build/script").string());
  } catch (const std::runtime_error& e) {
    said = e.what();
  }
  ::chmod(world.c_str(), 0755);
  EXPECT_NE(said.find("chmod o+x " + (dir.Path() / "closed").string() + " "), std::string::npos)
      << said;
  EXPECT_NE(said.find("closed to others as well, at " + world.string()), std::string::npos) << said;
}

// The programs of the world's PATH are run by name as that user too.
TEST(OwnWorld, ThePathIsReachedByTheOrdinaryUser) {
  std::stringstream path(std::getenv("PATH"));
  for (std::string folder; std::getline(path, folder, ':');) {
    if (::geteuid() == 0) {
      EXPECT_EQ(FolderClosedToOthers(folder), "") << folder;
    }
  }
  TempDir scratch{"world-path-run"};
  const std::string said = AsOrdinaryUser({scratch.Path()}, [&] {
    const int code =
        RunProgramIn(scratch.Path().string(), {"sh", "-c", "echo reached"}, scratch / "out.log");
    return std::to_string(code) + "|" + ReadFile(scratch / "out.log");
  });
  EXPECT_EQ(said, "0|reached\n");
}

}  // namespace
}  // namespace corvina_test
