// "/P" to a printer named in PRINTER, with stand-in lpstat and lp programs on PATH that answer
// as CUPS does when it has the queue, lacks it, is stopped, hangs or refuses the document:
// what the user reads, the exit code, and that nothing is printed elsewhere in its place.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "formatter/app/command_line_jobs.h"
#include "tests/formatter_app/tavrel_run_fixture.h"
#include "tests/support/test_support.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using corvina_test::ReadFile;
using corvina_test::WriteFile;

// PATH with a folder of stand-in programs in front, for the lifetime of the object.
class StandInPrograms {
 public:
  explicit StandInPrograms(fs::path folder) : folder_(std::move(folder)) {
    fs::create_directories(folder_);
    const char* path = std::getenv("PATH");
    oldPath_ = path ? path : "";
    ::setenv("PATH", (folder_.string() + ":" + oldPath_).c_str(), 1);
  }
  ~StandInPrograms() { ::setenv("PATH", oldPath_.c_str(), 1); }
  StandInPrograms(const StandInPrograms&) = delete;
  StandInPrograms& operator=(const StandInPrograms&) = delete;

  void Add(const std::string& name, const std::string& script) {
    const fs::path file = folder_ / name;
    WriteFile(file, "#!/bin/sh\n" + script + "\n");
    ::chmod(file.c_str(), 0755);
  }

 private:
  fs::path folder_;
  std::string oldPath_;
};

struct CupsCase {
  const char* title;
  const char* printer;  // PRINTER
  const char* lpstat;   // the stand-in's script
  const char* lp;
  int exitCode;
  const char* message;  // what the console says
};

// lp's stand-in keeps what it is given where the test finds it ($SPOOL).
const char kAcceptingLp[] =
    "for a; do last=$a; done; cp \"$last\" \"$SPOOL/job.ps\"; echo \"$*\" > \"$SPOOL/args\"";
const char kListsOffice[] =
    "case $1 in -e) printf 'PDF\\nOffice\\n';; -r) echo 'scheduler is running';; esac";

const CupsCase kCases[] = {
    {"no such queue", "Laser", kListsOffice, kAcceptingLp, kExitNotStarted,
     "printer not found: Laser"},
    {"stopped scheduler", "Office", "case $1 in -r) echo 'scheduler is not running';; esac",
     kAcceptingLp, kExitNotStarted,
     "printer Office cannot be reached: no CUPS queue (scheduler is not running)"},
    {"lpstat fails with its reason", "Office",
     "echo 'lpstat: Unable to connect to server' >&2; exit 1", kAcceptingLp, kExitNotStarted,
     "printer Office cannot be reached: lpstat: Unable to connect to server"},
    {"scheduler does not answer", "Office", "exec sleep 600", kAcceptingLp, kExitNotStarted,
     "printer Office cannot be reached: CUPS did not answer within 5 seconds"},
    {"lp refuses", "Office", kListsOffice,
     "echo 'lp: Destination \"Office\" is not accepting jobs.' >&2; exit 1", kExitJobFailed,
     "lp refused the document for Office: lp: Destination \"Office\" is not accepting jobs."},
    {"queue takes the document", "Office", kListsOffice, kAcceptingLp, kExitOk, ""},
};

using CupsPrintingTest = TavrelRunFixture;

TEST_F(CupsPrintingTest, ANamedPrinterThatCannotBeReachedIsAnErrorWithItsReason) {
  CopyExample("held.ws");
  ASSERT_EQ(Run({"held.ws", "/F"}).ExitCode, kExitOk) << output_;
  machinePrinters_ = true;
  const fs::path spool = dir_ / "spool";
  fs::create_directories(spool);
  ::setenv("SPOOL", spool.c_str(), 1);
  for (const CupsCase& c : kCases) {
    StandInPrograms programs(dir_ / "bin");
    programs.Add("lpstat", c.lpstat);
    programs.Add("lp", c.lp);
    fs::remove(spool / "job.ps");
    const TavrelRunResult r = Run({"held.ws", "/P"}, c.printer);
    EXPECT_EQ(r.ExitCode, c.exitCode) << c.title << "\n" << output_;
    EXPECT_NE(output_.find(c.message), std::string::npos) << c.title << "\n" << output_;
    // Never printed elsewhere in the named printer's place.
    EXPECT_FALSE(fs::exists(docs_ / "held.ps")) << c.title;
    if (c.exitCode == kExitOk) {
      EXPECT_EQ(ReadFile(spool / "job.ps").rfind("%!PS", 0), 0u) << c.title;
      EXPECT_NE(ReadFile(spool / "job.ps").find("klmnopqrstuv"), std::string::npos) << c.title;
      EXPECT_EQ(ReadFile(spool / "args").rfind("-d Office", 0), 0u) << ReadFile(spool / "args");
    } else {
      EXPECT_FALSE(fs::exists(spool / "job.ps")) << c.title;
    }
  }
  ::unsetenv("SPOOL");
}

// Without a named printer a hanging scheduler costs the start a few seconds and a message; the
// print then goes to the PostScript file as on a machine without CUPS.
TEST_F(CupsPrintingTest, AQueueListingThatHangsIsCutShortWithAMessage) {
  CopyExample("held.ws");
  ASSERT_EQ(Run({"held.ws", "/F"}).ExitCode, kExitOk) << output_;
  machinePrinters_ = true;
  StandInPrograms programs(dir_ / "bin");
  programs.Add("lpstat", "exec sleep 600");
  const TavrelRunResult r = Run({"held.ws", "/P"});
  EXPECT_EQ(r.ExitCode, kExitOk) << output_;
  EXPECT_NE(output_.find("printer list incomplete: CUPS did not answer within 5 seconds"),
            std::string::npos)
      << output_;
  EXPECT_EQ(ReadFile(docs_ / "held.ps").rfind("%!PS", 0), 0u);
}

}  // namespace
}  // namespace tavrel
