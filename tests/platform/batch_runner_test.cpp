// The batch runner: every kind of line the suite writes does what the command interpreter
// would, every other line stops the batch, and nothing ever reaches a shell.
#include "platform/batch_runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/ftp_replies.h"
#include "tests/support/made_locales.h"
#include "tests/support/test_support.h"

namespace {

using corvina_test::ReadFile;
using corvina_test::TempDir;
using corvina_test::WriteFile;

struct Console {
  std::string text;
  int pauses = 0;
  bool breakAtPause = false;
  int linesBeforeSignal = -1;  // a signal comes after this many lines; -1: none
  platform::BatchConsole hooks() {
    return {[this](std::string_view t) { text += t; },
            [this] {
              ++pauses;
              return !breakAtPause;
            },
            [this] { return linesBeforeSignal >= 0 && linesBeforeSignal-- == 0; }};
  }
};

// A stand-in program that writes its arguments, one a line, to a log and exits with a code.
std::string StandIn(const TempDir& dir, const std::string& name, int code) {
  const std::string path = dir / name;
  WriteFile(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" + (dir / "log") +
                      "\"; done\nexit " + std::to_string(code) + "\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

platform::BatchResult RunBatch(const TempDir& dir, const std::string& batch, Console& console,
                               const platform::ToolMap& tools = {}) {
  WriteFile(dir / "t.cmd", batch);
  return platform::run_batch(dir / "t.cmd", tools, console.hooks());
}

// The same in every locale: a word of a line ("exit") is read where the C library would
// upper-case its i to a Turkish dotted I.
TEST(BatchRunnerTest, EchoWritesAndAppendsWithTheInterpretersEscapes) {
  corvina_test::InEveryLocale([] {
    TempDir dir("batch-echo");
    Console console;
    const std::string batch =
        "@echo off\r\nrem anything & | < > here is ignored\r\nmode 80,200\r\ncls\r\nC:\r\n"
        "cd " +
        dir.Path().string() +
        "\r\n"
        "echo open host 21>s.tmp\r\n"
        "echo p^&w^|x^<y^>z^^ 100%%>>s.tmp\r\n"
        "echo ^\"quoted^\" $(rm -rf x);`id`>>s.tmp\r\n"
        "echo \"a & b > c\">>s.tmp\r\n"
        "echo to the screen\r\n"
        "exit\r\n"
        "echo never>>s.tmp\r\n";
    const platform::BatchResult r = RunBatch(dir, batch, console);
    EXPECT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(ReadFile(dir / "s.tmp"),
              "open host 21\r\np&w|x<y>z^ 100%\r\n\"quoted\" $(rm -rf x);`id`\r\n"
              "\"a & b > c\"\r\n");
    EXPECT_EQ(console.text, "to the screen\n");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "s.tmp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "scripts hold a password";
  });
}

TEST(BatchRunnerTest, AScriptLeftFromBeforeIsNarrowedAndALinkIsNotFollowed) {
  TempDir dir("batch-echo-old");
  corvina_test::WriteFile(dir / "old.tmp", "x");
  std::filesystem::permissions(dir / "old.tmp", std::filesystem::perms::all);
  corvina_test::WriteFile(dir / "elsewhere", "keep");
  std::filesystem::create_symlink(dir / "elsewhere", dir / "link.tmp");
  Console console;
  platform::BatchResult r =
      RunBatch(dir, "cd " + dir.Path().string() + "\r\necho secret>old.tmp\r\n", console);
  EXPECT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(std::filesystem::status(dir / "old.tmp").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  r = RunBatch(dir, "cd " + dir.Path().string() + "\r\necho secret>link.tmp\r\n", console);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(ReadFile(dir / "elsewhere"), "keep");
}

TEST(BatchRunnerTest, RefusesLinesItDoesNotKnowOrThatWouldRunSomethingElse) {
  struct Case {
    const char* line;
    const char* reason;
  } cases[] = {
      {"dir", "not a line this runner knows"},
      {"call other.bat", "not a line this runner knows"},
      {"echo a & del x", "\"&\" outside quotes"},
      {"echo a | more", "\"|\" outside quotes"},
      {"echo a < b", "\"<\" outside quotes"},
      {"echo %PATH%", "a single \"%\""},
      {"echo a>", "one file name must follow"},
      {"del a & b", "\"&\" outside quotes"},
      {"copy a", "copy wants a source and a destination"},
      {"START notepad.exe", "START /W and a program wanted"},
      {"exit 3", "exit takes nothing"},
      {"del *.htm", "del takes no wildcards"},
      {"ftp -i", "ftp wants -s:"},
      {"cd \"no such folder\"", "no folder no such folder"},
      {"echo \"open", "a quote is not closed"},
  };
  for (const Case& c : cases) {
    TempDir dir("batch-refuse");
    Console console;
    const platform::BatchResult r =
        RunBatch(dir,
                 std::string("@echo off\r\necho before>") + (dir / "mark") + "\r\n" + c.line +
                     "\r\necho after>" + (dir / "mark") + "\r\n",
                 console);
    EXPECT_FALSE(r.ok()) << c.line;
    EXPECT_EQ(r.line, 3u) << c.line;
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.line << ": " << r.error;
    EXPECT_NE(r.error.find(c.line), std::string::npos) << r.error;
    EXPECT_EQ(ReadFile(dir / "mark"), "before\r\n") << "nothing after a refused line runs";
  }
}

TEST(BatchRunnerTest, CopyKeepsTheTimeAndDelAndMdWorkRelativeToCd) {
  TempDir dir("batch-files");
  WriteFile(dir / "site/a b.htm", "page");
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(50);
  std::filesystem::last_write_time(dir / "site/a b.htm", old);
  WriteFile(dir / "site_uploaded/gone.htm", "x");
  Console console;
  const std::string batch = "cd \"" + dir.Path().string() +
                            "\"\r\nmd site_uploaded\r\nmd new\r\n"
                            "copy \"site\\a b.htm\" \"site_uploaded\\a b.htm\"\r\n"
                            "del site_uploaded\\gone.htm\r\ndel site_uploaded\\never.htm\r\n";
  const platform::BatchResult r = RunBatch(dir, batch, console);
  EXPECT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(ReadFile(dir / "site_uploaded/a b.htm"), "page");
  EXPECT_EQ(std::filesystem::last_write_time(dir / "site_uploaded/a b.htm"), old);
  EXPECT_FALSE(std::filesystem::exists(dir / "site_uploaded/gone.htm"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "new"));
  EXPECT_NE(console.text.find("already exists"), std::string::npos);
  EXPECT_NE(console.text.find("Could Not Find"), std::string::npos);
}

// A batch line is a Windows-side text: "\\" separates the names it writes. A folder whose own
// name holds a "\\" (the disk gave it) is named as a disk name, and the names the lines write
// from there on are found in it.
TEST(BatchRunnerTest, ABackslashSeparatesInALineButNotInTheFolderTheBatchRunsIn) {
  TempDir dir("batch-backslash");
  WriteFile(dir / "back\\slash/site/a.htm", "page");
  WriteFile(dir / "back/slash/site/a.htm", "another folder's page");
  Console console;
  const std::string folder = platform::windows_side_name(dir / "back\\slash");
  const std::string batch = "cd " + platform::quote_batch_path(folder) +
                            "\r\ncopy site\\a.htm site\\b.htm\r\nmd site\\new\r\n"
                            "echo open host>site\\new\\s.txt\r\ndel site\\a.htm\r\n";
  const platform::BatchResult r = RunBatch(dir, batch, console);
  EXPECT_TRUE(r.ok()) << r.error << console.text;
  EXPECT_EQ(ReadFile(dir / "back\\slash/site/b.htm"), "page");
  EXPECT_EQ(ReadFile(dir / "back\\slash/site/new/s.txt"), "open host\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "back\\slash/site/a.htm"));
  EXPECT_EQ(ReadFile(dir / "back/slash/site/a.htm"), "another folder's page");
  EXPECT_FALSE(std::filesystem::exists(dir / "back/slash/site/b.htm"));
}

// The files a line writes, deletes or makes are those of exactly the names written: the user's
// files and folders whose names differ only in case stay as they were, while the folders on the
// way and the source of a copy are still found in any case.
TEST(BatchRunnerTest, CopyDelMdAndEchoTakeExactlyTheNamesWritten) {
  TempDir dir("batch-exact");
  WriteFile(dir / "Site/Page.htm", "new page");
  WriteFile(dir / "Site_uploaded/PAGE.HTM", "the user's page");
  WriteFile(dir / "Site_uploaded/Gone.htm", "the user's other");
  WriteFile(dir / "Site_uploaded/Script.txt", "the user's script");
  std::filesystem::create_directories(dir / "Site_uploaded/Pictures");
  Console console;
  const std::string batch = "cd \"" + dir.Path().string() +
                            "\"\r\ncopy site\\page.htm site_uploaded\\page.htm\r\n"
                            "del SITE_UPLOADED\\gone.htm\r\nmd site_uploaded\\pictures\r\n"
                            "echo open host>site_uploaded\\script.txt\r\n";
  const platform::BatchResult r = RunBatch(dir, batch, console);
  EXPECT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(ReadFile(dir / "Site_uploaded/page.htm"), "new page");
  EXPECT_EQ(ReadFile(dir / "Site_uploaded/PAGE.HTM"), "the user's page");
  EXPECT_EQ(ReadFile(dir / "Site_uploaded/Gone.htm"), "the user's other");
  EXPECT_NE(console.text.find("Could Not Find"), std::string::npos) << console.text;
  EXPECT_EQ(console.text.find("already exists"), std::string::npos) << console.text;
  EXPECT_TRUE(std::filesystem::is_directory(dir / "Site_uploaded/pictures"));
  EXPECT_EQ(ReadFile(dir / "Site_uploaded/script.txt"), "open host\r\n");
  EXPECT_EQ(ReadFile(dir / "Site_uploaded/Script.txt"), "the user's script");
  EXPECT_FALSE(std::filesystem::exists(dir / "site_uploaded"));
}

TEST(BatchRunnerTest, AFailedCopyLeavesTheOldFileAndFailsTheBatch) {
  TempDir dir("batch-copyfail");
  WriteFile(dir / "keep.htm", "old");
  Console console;
  const platform::BatchResult r = RunBatch(
      dir,
      "cd " + dir.Path().string() + "\r\ncopy missing.htm keep.htm\r\ncopy keep.htm keep.htm\r\n",
      console);
  EXPECT_TRUE(r.error.empty()) << r.error;
  EXPECT_NE(r.exit_code, 0);
  EXPECT_EQ(ReadFile(dir / "keep.htm"), "old");
  EXPECT_NE(console.text.find("same file"), std::string::npos) << console.text;
}

TEST(BatchRunnerTest, StartRunsTheMappedToolWithEachArgumentWhole) {
  TempDir dir("batch-start");
  platform::ToolMap tools =
      platform::ToolMap::parse("# comment\nhcw.exe = " + StandIn(dir, "ok.sh", 0) +
                               " --first\nBAD.EXE=" + StandIn(dir, "bad.sh", 3) + "\n");
  Console console;
  platform::BatchResult r =
      RunBatch(dir, "START /W C:\\Tools\\HCW.EXE /c \"my help;$(id).hpj\" a&b\r\n", console, tools);
  EXPECT_FALSE(r.ok()) << "an unquoted & is refused, not split";
  r = RunBatch(dir, "START /W C:\\Tools\\HCW.EXE /c \"my help;$(id).hpj\" \"a&b\"\r\nEXIT\r\n",
               console, tools);
  EXPECT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(ReadFile(dir / "log"), "--first\n/c\nmy help;$(id).hpj\na&b\n");

  r = RunBatch(dir, "START /W bad.exe x\r\nSTART /W hcw.exe y\r\nEXIT\r\n", console, tools);
  EXPECT_TRUE(r.error.empty()) << r.error;
  EXPECT_EQ(r.exit_code, 3) << "a failing program fails the batch even when others follow";

  r = RunBatch(dir, "START /W NOSUCH.EXE x\r\nEXIT\r\n", console, tools);
  EXPECT_NE(r.exit_code, 0);
  EXPECT_NE(console.text.find("program not found: NOSUCH.EXE"), std::string::npos);
}

// A tools.conf saved with Windows line ends maps its tools as one with plain line ends does:
// the CR is no part of the command.
TEST(BatchRunnerTest, AToolsFileWithWindowsLineEndsMapsItsTools) {
  TempDir dir("batch-crlf");
  const platform::ToolMap tools = platform::ToolMap::parse(
      "# comment\r\nhcw.exe = " + StandIn(dir, "ok.sh", 0) + " --first\r\n\r\n");
  Console console;
  const platform::BatchResult r = RunBatch(dir, "START /W HCW.EXE x\r\nEXIT\r\n", console, tools);
  EXPECT_TRUE(r.ok()) << r.error << console.text;
  EXPECT_EQ(ReadFile(dir / "log"), "--first\nx\n");
}

// A line that names no program maps nothing and is reported: an empty name and a folder alone
// would otherwise be one name, and the later line would take the earlier one's place.
TEST(BatchRunnerTest, AToolsLineThatNamesNoProgramIsReported) {
  std::vector<std::string> errors;
  const platform::ToolMap tools =
      platform::ToolMap::parse("bin/ = first\n= second\nx/ftp = client\n", &errors);
  EXPECT_EQ(errors, (std::vector<std::string>{"tools.conf line 1: bin/ = first",
                                              "tools.conf line 2: = second"}));
  EXPECT_EQ(tools.find("bin/"), nullptr);
  EXPECT_EQ(tools.find(""), nullptr);
  ASSERT_NE(tools.find("ftp"), nullptr);
  EXPECT_EQ(*tools.find("ftp"), "client");
}

TEST(BatchRunnerTest, PauseWaitsAndABreakEndsTheBatch) {
  TempDir dir("batch-pause");
  Console console;
  const std::string batch =
      "cd " + dir.Path().string() + "\r\necho one>f\r\npause\r\necho two>>f\r\npause\r\n";
  platform::BatchResult r = RunBatch(dir, batch, console);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(console.pauses, 2);
  EXPECT_EQ(ReadFile(dir / "f"), "one\r\ntwo\r\n");

  Console breaking;
  breaking.breakAtPause = true;
  r = RunBatch(dir, batch, breaking);
  EXPECT_TRUE(r.stopped);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(ReadFile(dir / "f"), "one\r\n");
}

// The ftp script holds the password: it is gone after the batch, however the batch ended.
// Other files of echo lines stay.
TEST(BatchRunnerTest, TheFtpScriptIsDeletedWhicheverWayTheBatchEnds) {
  struct Case {
    const char* name;
    const char* before;  // the lines between the script and the ftp line
    bool breakAtPause;
    int linesBeforeSignal;
    const char* reason;  // a part of the error, "" for a stop
  } cases[] = {
      {"refused line", "call other.bat\r\n", false, -1, "not a line this runner knows"},
      {"break at a pause", "pause\r\n", true, -1, ""},
      {"signal", "echo x>>mark\r\n", false, 5, ""},
      {"no ftp client", "", false, -1, "no ftp client found"},
  };
  for (const Case& c : cases) {
    TempDir dir("batch-script");
    Console console;
    console.breakAtPause = c.breakAtPause;
    console.linesBeforeSignal = c.linesBeforeSignal;
    platform::ToolMap tools;
    tools.set("FTP", (dir / "no-such-client").c_str());
    const platform::BatchResult r =
        RunBatch(dir,
                 "cd " + dir.Path().string() +
                     "\r\necho mark>mark\r\necho open host>s.tmp\r\necho me>>s.tmp\r\n"
                     "echo secret>>s.tmp\r\n" +
                     c.before + "ftp -s:s.tmp\r\ndel s.tmp\r\n",
                 console, tools);
    EXPECT_FALSE(r.ok()) << c.name;
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.name << ": " << r.error;
    EXPECT_EQ(r.stopped, std::string(c.reason).empty()) << c.name;
    EXPECT_FALSE(std::filesystem::exists(dir / "s.tmp")) << c.name;
    EXPECT_EQ(ReadFile(dir / "mark"), "mark\r\n") << c.name;
  }
}

TEST(BatchRunnerTest, PathsAreQuotedAndTextEscapedSoTheRunnerReadsThemBack) {
  // Whatever a name or text holds, writing it and running the line gives it back unchanged.
  const std::vector<std::string> texts = {"plain",       "a b",        "p&w|x<y>z",
                                          "100% ^caret", "say \"hi\"", "(a),b;c=d"};
  for (const std::string& text : texts) {
    TempDir dir("batch-roundtrip");
    Console console;
    const std::string name = platform::quote_batch_path(dir / ("f " + text.substr(0, 3)));
    ASSERT_FALSE(name.empty());
    const platform::BatchResult r =
        RunBatch(dir, "echo " + platform::escape_batch_text(text) + ">" + name + "\r\n", console);
    EXPECT_TRUE(r.ok()) << text << ": " << r.error;
    EXPECT_EQ(ReadFile(dir / ("f " + text.substr(0, 3))), text + "\r\n");
  }
  EXPECT_EQ(platform::quote_batch_path("a\"b"), "");
  EXPECT_EQ(platform::quote_batch_path("C:\\web\\site"), "C:\\web\\site");
  EXPECT_EQ(platform::quote_batch_path("C:\\my web\\50%"), "\"C:\\my web\\50%%\"");
}

}  // namespace

// A pipe in place of the batch file, of tools.conf or of a file echo writes to is refused at
// once with its name, instead of waiting for a writer or a reader that never comes.
TEST(BatchRunnerTest, PipesInPlaceOfItsFilesAreRefusedWithoutWaiting) {
  TempDir dir("batch-pipes");
  for (const char* name : {"pipe.cmd", "corvina/tools.conf", "pipe.tmp"}) {
    std::filesystem::create_directories((dir.Path() / name).parent_path());
    ASSERT_EQ(::mkfifo((dir / name).c_str(), 0600), 0);
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(30);  // a hang ends the child, and the test fails
    int wrong = 0;
    Console console;
    platform::BatchResult r = platform::run_batch(dir / "pipe.cmd", {}, console.hooks());
    wrong += r.error != "cannot read " + (dir / "pipe.cmd") + ": not a file";
    ::setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
    std::vector<std::string> errors;
    platform::ToolMap::from_config(&errors);
    wrong += errors != std::vector<std::string>{"cannot read " + (dir / "corvina/tools.conf") +
                                                ": not a file"};
    r = RunBatch(dir, "cd " + dir.Path().string() + "\r\necho open>pipe.tmp\r\n", console);
    wrong += r.ok() || r.error.find("pipe.tmp: not a file") == std::string::npos;
    ::_exit(wrong);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the runner hung on a pipe";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

namespace {

// A stand-in ftp client: it looks for the password on the disk (in the batch's folder, leaving
// out the batch itself, and in the temporary folder), then records its arguments and each line
// it reads, answering it as the real client does: "help" with its complaint about the topic,
// every other line with a reply of the server, "quit" by ending.
std::string RecordingClient(const TempDir& dir) {
  const std::string path = dir / "client.sh";
  WriteFile(path,
            "#!/bin/sh\n"
            "grep -rl --exclude=t.cmd --exclude=client.sh pw-secret \"" +
                dir.Path().string() + "\" \"$TMPDIR\" > \"" + (dir / "found") +
                "\"\n"
                "printf '%s\\n' \"$@\" > \"" +
                (dir / "arguments") +
                "\"\n"
                "while IFS= read -r line; do\n"
                "  case \"$line\" in\n"
                "    'help '*) echo \"?Invalid help command \\`${line#help }'\" ;;\n"
                "    *) printf '%s\\n' \"$line\" >> \"" +
                (dir / "input") +
                "\"\n"
                "       [ \"$line\" = quit ] && { echo '221 Goodbye.'; exit 0; }\n"
                "       echo '200 done' ;;\n"
                "  esac\n"
                "done\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

// Sets TMPDIR for one test.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::string& folder) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    std::filesystem::create_directories(folder);
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TemporaryFolder() {
    if (old_)
      ::setenv("TMPDIR", old_->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }

 private:
  std::optional<std::string> old_;
};

// What tnftp writes for one command of an upload (as it wrote it against pyftpdlib), parted
// into the server's last reply and the client's first complaint: its count of a transfer is
// never a reply, whatever number it starts with; a reply of several lines ends at the line
// that starts with its number and a blank, whatever the lines between look like.
TEST(BatchRunnerTest, TheClientsOutputIsPartedIntoTheServersRepliesAndItsOwnLines) {
  const struct {
    const char* name;
    const char* said;
    const char* reply;
    const char* complaint;
  } cases[] = {
      {"put, a count that looks like a reply",
       "local: p01.htm remote: p01.htm\n229 Entering extended passive mode (|||40001|).\n"
       "150 File status okay. About to open data connection.\n226 Transfer complete.\n"
       "453 bytes sent in 00:00 (359.66 KiB/s)\n",
       "226 Transfer complete.", ""},
      {"a byte received", "226 Transfer complete.\n1 byte received in 00:01 (1.00 KiB/s)\n",
       "226 Transfer complete.", ""},
      {"hash marks", "125 Data connection already open. Transfer starting.\n###\n226 Done.\n",
       "226 Done.", ""},
      {"several lines", "211-Features supported:\n EPRT\n MDTM\n211 End FEAT.\n", "211 End FEAT.",
       ""},
      {"a reply's form inside one of several lines",
       "214-The following commands are recognized:\n550 inside\n214-still inside\n214 Help.\n",
       "214 Help.", ""},
      {"several lines never ended", "211-Features supported:\n EPRT\n", "", ""},
      {"CR LF, refused", "150 File status okay.\r\n552 Requested file action aborted.\r\n",
       "552 Requested file action aborted.", ""},
      {"no line end at the end", "250 \"/www\" is the current directory.",
       "250 \"/www\" is the current directory.", ""},
      {"the client complains", "?Invalid command.\n", "", "?Invalid command."},
      {"the first complaint", "Not connected.\ntnftp: Can't connect: Connection refused\n", "",
       "Not connected."},
      {"the client's own name", "tnftp: ./a.htm: No such file or directory\n", "",
       "tnftp: ./a.htm: No such file or directory"},
      {"a number that is no reply", "600 no reply\n0123 none\n12 short\n226-\n", "", ""},
  };
  for (const auto& c : cases) {
    const platform::FtpClientSaid parted = platform::part_ftp_client_output(c.said, "tnftp");
    EXPECT_EQ(parted.last_reply, c.reply) << c.name;
    EXPECT_EQ(parted.complaint, c.complaint) << c.name;
  }
}

}  // namespace

// The script holds the password: it reaches the client through a socket and nowhere else,
// every name whole, and a copy an older run left beside the batch goes.
TEST(BatchRunnerTest, TheFtpScriptReachesTheClientWithoutTouchingTheDisk) {
  TempDir dir("batch-ftp-pipe");
  const TemporaryFolder temporary(dir / "tmp");
  std::filesystem::create_directories(dir / "my site");
  WriteFile(dir / "s.tmp", "open old\r\nme\r\npw-secret\r\n");
  // What a killed run of an earlier version left in the temporary folder.
  WriteFile(dir / "tmp/corvina-ftp-999999999.in", "user me pw-secret\n");
  const std::string running = dir / ("tmp/corvina-ftp-" + std::to_string(::getpid()) + ".out");
  WriteFile(running, "a run that goes on");
  platform::ToolMap tools;
  tools.set("FTP", RecordingClient(dir));
  Console console;
  const platform::BatchResult r =
      RunBatch(dir,
               "cd " + dir.Path().string() +
                   "\r\necho open host 21>s.tmp\r\necho me>>s.tmp\r\necho pw-secret>>s.tmp\r\n"
                   "echo lcd \"my site\">>s.tmp\r\necho binary>>s.tmp\r\n"
                   "echo put \"it's a page.htm\">>s.tmp\r\necho dir -x.htm>>s.tmp\r\n"
                   "echo quit>>s.tmp\r\nftp -s:s.tmp\r\ndel s.tmp\r\n",
               console, tools);
  EXPECT_TRUE(r.ok()) << r.error << console.text;
  EXPECT_EQ(ReadFile(dir / "found"), "") << "the password was on the disk";
  EXPECT_EQ(ReadFile(running), "a run that goes on");
  EXPECT_EQ(ReadFile(dir / "arguments"), "-n\n-i\n-v\n-g\n");
  EXPECT_EQ(
      ReadFile(dir / "input"),
      "open host 21\nuser me pw-secret\nlcd " + (dir / "my\\ site") +
          "\nbinary\nput ./it\\'s\\ a\\ page.htm it\\'s\\ a\\ page.htm\ndir ./-x.htm\nquit\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "s.tmp"));
  EXPECT_EQ(console.text,
            "200 done\n200 done\n200 done\n200 done\n200 done\n200 done\n221 Goodbye.\n")
      << "the client's output reaches the console";
}

// Ctrl-C reaches the client and the batch together: the client dies of it while the runner waits
// for its output. The batch is broken off, not failed by the client's death.
TEST(BatchRunnerTest, AClientEndedByTheSameBreakIsABreakNotAFailedTransfer) {
  TempDir dir("batch-ftp-break");
  const std::string client = dir / "client.sh";
  const std::string broken = dir / "broken";
  WriteFile(client, "#!/bin/sh\nread -r line\nsleep 0.3\n: > '" + broken + "'\nexit 130\n");
  std::filesystem::permissions(client, std::filesystem::perms::owner_all);
  platform::ToolMap tools;
  tools.set("FTP", client.c_str());
  std::string text;
  const platform::BatchConsole console{[&](std::string_view t) { text += t; }, [] { return true; },
                                       [&] { return std::filesystem::exists(broken); }};
  WriteFile(dir / "t.cmd", "cd " + dir.Path().string() +
                               "\r\necho open host>s.tmp\r\necho me>>s.tmp\r\necho pw>>s.tmp\r\n"
                               "ftp -s:s.tmp\r\necho done>after\r\n");
  const platform::BatchResult r = platform::run_batch(dir / "t.cmd", tools, console);
  EXPECT_TRUE(r.stopped) << r.error;
  EXPECT_EQ(r.error.find("ftp transfer failed"), std::string::npos) << r.error;
  EXPECT_FALSE(std::filesystem::exists(dir / "after"));
  EXPECT_FALSE(std::filesystem::exists(dir / "s.tmp"));
}

// Lines the client would hand to a shell or a pager, or any command an upload does not need,
// stop the batch before the client starts.
TEST(BatchRunnerTest, ScriptLinesThatWouldRunACommandAreRefused) {
  const struct {
    const char* line;
    const char* reason;
  } cases[] = {
      {"!touch ran", "runs a shell"},
      {"  !touch ran", "runs a shell"},
      {"delete a.htm \"|touch ran\"", "names a command to run"},
      {"put a.htm \"|touch ran\"", "names a command to run"},
      {"get a.htm \"|touch ran\"", "names a command to run"},
      {"dir . \"x|y\"", "names a command to run"},
      {"dir a.htm !a.htm", "names a command to run"},
      {"page a.htm", "starts a pager"},
      {"less a.htm", "starts a pager"},
      {"lpage a.htm", "starts a pager"},
      // The client takes any beginning of a command that names it alone, in any letter case.
      {"lpa a.htm", "starts a pager"},
      {"LES a.htm", "starts a pager"},
      {"pag a.htm", "starts a pager"},
      {"quote SITE EXEC x", "is no command an upload needs"},
      {"verb", "is no command an upload needs"},
  };
  for (const auto& c : cases) {
    TempDir dir("batch-ftp-refuse");
    platform::ToolMap tools;
    tools.set("FTP", RecordingClient(dir));
    Console console;
    const platform::BatchResult r = RunBatch(
        dir,
        "cd " + dir.Path().string() +
            "\r\necho open host>s.tmp\r\necho me>>s.tmp\r\necho pw-secret>>s.tmp\r\n"
            "echo " +
            platform::escape_batch_text(c.line) + ">>s.tmp\r\nftp -s:s.tmp\r\necho after>mark\r\n",
        console, tools);
    EXPECT_FALSE(r.ok()) << c.line;
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.line << ": " << r.error;
    EXPECT_EQ(r.error.find("pw-secret"), std::string::npos) << r.error;
    EXPECT_FALSE(std::filesystem::exists(dir / "arguments")) << c.line << ": the client ran";
    EXPECT_FALSE(std::filesystem::exists(dir / "mark")) << c.line;
    EXPECT_FALSE(std::filesystem::exists(dir / "s.tmp")) << c.line;
  }
}

// Names with control characters (the folder the batch runs in, a name in what the client says)
// reach the console and the error escaped: the terminal shows the name, and never moves the
// cursor or takes an escape sequence.
TEST(BatchRunnerTest, ControlCharactersOfNamesAreShownEscaped) {
  TempDir dir("batch-shown");
  const std::string odd = dir / "odd\x1b[2J\rdir";
  std::filesystem::create_directories(odd);
  const std::string client = dir / "client.sh";
  WriteFile(client,
            "#!/bin/sh\nwhile IFS= read -r line; do\n  case \"$line\" in\n"
            "    'help '*) echo \"?Invalid help command \\`${line#help }'\" ;;\n"
            "    quit) echo '221 Goodbye.'; exit 0 ;;\n"
            "    *) printf '200 cr\\rhere\\033[31m.htm\\tok\\n' ;;\n  esac\ndone\n");
  std::filesystem::permissions(client, std::filesystem::perms::owner_all);
  platform::ToolMap tools;
  tools.set("FTP", client);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(odd);
  Console console;
  const platform::BatchResult r =
      RunBatch(dir,
               "del missing.htm\r\necho open host>s.tmp\r\necho me>>s.tmp\r\necho pw>>s.tmp\r\n"
               "echo binary>>s.tmp\r\necho quit>>s.tmp\r\nftp -s:s.tmp\r\nftp -s:none.tmp\r\n",
               console, tools);
  std::filesystem::current_path(before);
  EXPECT_FALSE(r.ok());
  const std::string shownFolder = "odd\\x1b[2J\\rdir";
  EXPECT_NE(r.error.find(shownFolder + "/none.tmp"), std::string::npos) << r.error;
  EXPECT_NE(console.text.find(shownFolder + "/missing.htm"), std::string::npos) << console.text;
  EXPECT_NE(console.text.find("200 cr\\rhere\\x1b[31m.htm\tok\n"), std::string::npos)
      << console.text;
  for (const std::string& shown : {r.error, console.text})
    EXPECT_EQ(shown.find_first_of("\r\x1b"), std::string::npos) << shown;
}
