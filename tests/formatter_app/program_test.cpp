// The tavrel program started as a script starts it: no display at all. It formats and prints
// on the console without loading any window library, ends by itself and says how it went; a
// run that asks for a picture of the window goes on in the windowed program.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/made_locales.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int Status = -1;
  std::string Output;  // standard output and error
};

// Runs the program in folder with no display variables and no terminal on standard input;
// variables: more of them, "NAME='value' ...".
Outcome RunTavrel(const fs::path& folder, const fs::path& programDir,
                  const std::vector<std::string>& args, const std::string& variables = "") {
  std::string command =
      "cd '" + folder.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
      variables + " TAVREL_PROGRAM_DIR='" + programDir.string() + "' '" + TAVREL_PROGRAM + "'";
  for (const std::string& a : args) command += " '" + a + "'";
  command += " </dev/null 2>&1";
  Outcome out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    out.Output.append(buffer, n);
  const int status = ::pclose(pipe);
  out.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// The program folder with the data files, the language marker and the example held.ws.
fs::path InstallProgram(const fs::path& root) {
  const fs::path program = root / "program";
  fs::create_directories(program);
  for (const auto& entry : fs::directory_iterator(fs::path(CORVINA_SOURCE_DIR) / "data"))
    if (entry.is_regular_file()) fs::copy_file(entry.path(), program / entry.path().filename());
  corvina_test::WriteFile(root / "English.txt", "");
  fs::copy_file(fs::path(CORVINA_SOURCE_DIR) / "examples/held.ws", root / "held.ws");
  return program;
}

TEST(TavrelProgram, WithoutADisplayItFormatsPrintsAndEndsWithItsExitCode) {
  corvina_test::TempDir dir("tavrel-program");
  const fs::path program = InstallProgram(dir.Path());

  struct Case {
    const char* title;
    std::vector<std::string> args;
    int status;
    const char* said;
  };
  const Case cases[] = {
      {"format", {"held.ws", "/F"}, 0, "formatted file "},
      {"print", {"held.ws", "/P"}, 0, "PostScript file "},
      {"missing document", {"missing.ws", "/F"}, 2, "The file missing.ws does not exist."},
      {"no job", {"held.ws"}, 2, "Usage: tavrel DOCUMENT /F"},
      {"help", {"--help"}, 0, "Usage: tavrel DOCUMENT /F"},
      {"help, any case", {"-H"}, 0, "Usage: tavrel DOCUMENT /F"},
      {"unknown switch", {"held.ws", "--frobnicate", "/F"}, 2, "unknown switch: --frobnicate"},
      {"unknown switch", {"-x"}, 2, "Usage: tavrel DOCUMENT /F"},
      // A word that names a file is that file, whatever it looks like.
      {"a document named -h.ws", {"-h.ws", "/F"}, 0, "formatted file "},
  };
  fs::copy_file(dir.Path() / "held.ws", dir.Path() / "-h.ws");
  for (const Case& c : cases) {
    const Outcome out = RunTavrel(dir.Path(), program, c.args);
    EXPECT_EQ(out.Status, c.status) << c.title << "\n" << out.Output;
    EXPECT_NE(out.Output.find(c.said), std::string::npos) << c.title << "\n" << out.Output;
  }
  EXPECT_TRUE(fs::exists(dir.Path() / "held.fmt"));
  EXPECT_TRUE(fs::exists(dir.Path() / "held.ps"));
  EXPECT_TRUE(fs::exists(dir.Path() / "-h.fmt"));
}

// What the dynamic loader mapped in a run, the windowed program that took the tavrel program's
// place included: each process writes the libraries it loads to a file of its own.
TEST(TavrelProgram, ARunOnTheConsoleMapsNoWindowLibraryAndASnapshotRunGetsTheWindow) {
  corvina_test::TempDir dir("tavrel-program-libraries");
  const fs::path program = InstallProgram(dir.Path());
  const fs::path logs = dir.Path() / "loader";
  const fs::path snapshot = dir.Path() / "window.png";
  struct Case {
    const char* title;
    std::vector<std::string> args;
    std::string variables;
    int status;
    bool window;  // Qt's widgets mapped
  };
  const Case cases[] = {
      {"format", {"held.ws", "/F"}, "", 0, false},
      {"print", {"held.ws", "/P"}, "", 0, false},
      {"usage", {"held.ws"}, "", 2, false},
      // The usage is answered on the console even where a window would be shown.
      {"help with a snapshot asked for",
       {"--help"},
       "TAVREL_SNAPSHOT='" + snapshot.string() + "'",
       0,
       false},
      {"missing document", {"missing.ws", "/P"}, "", 2, false},
      {"snapshot of the window",
       {"held.ws", "/F"},
       "TAVREL_SNAPSHOT='" + snapshot.string() + "'",
       0,
       true},
  };
  for (const Case& c : cases) {
    fs::remove_all(logs);
    fs::create_directories(logs);
    const Outcome out = RunTavrel(
        dir.Path(), program, c.args,
        "LD_DEBUG=files LD_DEBUG_OUTPUT='" + (logs / "run").string() + "' " + c.variables);
    EXPECT_EQ(out.Status, c.status) << c.title << "\n" << out.Output;
    std::string loaded;
    for (const auto& entry : fs::directory_iterator(logs))
      loaded += corvina_test::ReadFile(entry.path());
    ASSERT_NE(loaded.find("file=libc.so"), std::string::npos) << c.title;
    EXPECT_EQ(loaded.find("libQt6Widgets") != std::string::npos, c.window) << c.title;
    EXPECT_EQ(loaded.find("libQt6Core") != std::string::npos, c.window) << c.title;
  }
  EXPECT_TRUE(fs::exists(snapshot));
}

// The windowed program runs in the user's locale (Qt sets the process's locale from it), the
// console program in C. A document's measures with a decimal point, its picture named in
// capitals and its printed page come out of the window program byte for byte as the console
// makes them, under a decimal comma (German) and a dotless i (Turkish, in UTF-8 and in Latin-5).
TEST(TavrelProgram, TheWindowProgramFormatsAndPrintsInEveryLocaleAsTheConsoleDoes) {
  corvina_test::TempDir dir("tavrel-program-locales");
  const fs::path program = InstallProgram(dir.Path());
  fs::copy_file(fs::path(CORVINA_SOURCE_DIR) / "tests/data/formatter_engine/page/picture.gif",
                dir.Path() / "LOGO.GIF");
  std::string document = ".PL 12.9\r\n.PO 1.5\r\n.LM 2.5\r\n.LH 0.5\r\n.BM LOGO.GIF\r\n";
  for (int i = 1; i <= 300; ++i)
    document += "Line " + std::to_string(i) + " of the measured pages.\r\n";
  corvina_test::WriteFile(dir.Path() / "measures.ws", document);
  const fs::path formatted = dir.Path() / "measures.fmt";
  const fs::path printed = dir.Path() / "measures.ps";

  // The job's file, made anew ("/P" prints the formatted file there).
  const auto run = [&](const std::string& job, const std::string& variables) {
    const fs::path made = job == "/F" ? formatted : printed;
    fs::remove(made);
    const Outcome out = RunTavrel(dir.Path(), program, {"measures.ws", job}, variables);
    EXPECT_EQ(out.Status, 0) << job << " " << variables << "\n" << out.Output;
    return corvina_test::ReadFile(made);
  };
  const std::string consoleFormatted = run("/F", "LC_ALL=C");
  const std::string consolePrinted = run("/P", "LC_ALL=C");
  ASSERT_NE(consoleFormatted.find(".PL"), std::string::npos) << consoleFormatted;
  ASSERT_NE(consolePrinted.find("%%Page:"), std::string::npos);

  const fs::path snapshot = dir.Path() / "window.png";
  for (const char* locale : {"de_DE.UTF-8", "tr_TR.UTF-8", "tr_TR.ISO-8859-9"}) {
    SCOPED_TRACE(locale);
    const auto variables = corvina_test::LocaleVariables(dir.Path(), locale);
    ASSERT_FALSE(variables.empty()) << "localedef made no " << locale;
    const std::string window =
        corvina_test::LocaleAssignments(variables) + "TAVREL_SNAPSHOT='" + snapshot.string() + "'";
    EXPECT_EQ(run("/F", window), consoleFormatted);
    // The print of the console's formatted file.
    corvina_test::WriteFile(formatted, consoleFormatted);
    EXPECT_EQ(run("/P", window), consolePrinted);
    EXPECT_TRUE(fs::exists(snapshot));  // the window program did the jobs
    fs::remove(snapshot);
  }
}

}  // namespace
