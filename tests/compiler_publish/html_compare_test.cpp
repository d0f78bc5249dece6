// The directory compare: which pages differ, the listing on the console, and the upload batch
// it writes (compared with batches written by hand from the batch and script tables).
#include "compiler/publish/html_compare.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "compiler/passes/compiler_run.h"
#include "compiler/publish/upload_batch.h"
#include "platform/shown_names.h"
#include "platform/text.h"
#include "tests/support/compiler_test_run.h"
#include "tests/support/full_disk.h"
#include "tests/support/golden_file.h"

using namespace skeldon;

namespace {

namespace fs = std::filesystem;

// A page whose generator line sits well past the first 21 bytes.
std::string Page(std::string_view version, std::string_view body = "text") {
  return "<HTML><HEAD>\r\n<META NAME=\"GENERATOR\" CONTENT=\"Skeldon " + std::string(version) +
         "\">\r\n</HEAD><BODY>" + std::string(body) + "</BODY></HTML>\r\n";
}

TEST(PagesDiffer, TheGeneratorVersionIsToleratedAtItsFirstThirdAndFourthCharacter) {
  struct Case {
    std::string oldPage;
    std::string newPage;
    bool differ;
  } cases[] = {
      {Page("4.22"), Page("4.22"), false},
      {Page("4.22"), Page("5.22"), false},         // first character
      {Page("4.22"), Page("4,22"), true},          // the point is never tolerated
      {Page("4.22"), Page("4.32"), false},         // third
      {Page("4.22"), Page("4.23"), false},         // fourth
      {Page("4.22"), Page("5.33"), false},         // first, and the comparison goes on behind it
      {Page("4.22"), Page("5.22", "texT"), true},  // a later difference still counts
      {Page("4.22"), Page("4.22", "texT"), true},
      {Page("4.22"), Page("4.22", "text2"), true},  // another size
      {"", "", false},
      // "content" in lower case is the same attribute; the product's "S" must be a capital.
      {"<META NAME=\"GENERATOR\" content=\"Skeldon 4.22\">",
       "<META NAME=\"GENERATOR\" content=\"Skeldon 5.22\">", false},
      {"<META NAME=\"GENERATOR\" CONTENT=\"skeldon 4.22\">",
       "<META NAME=\"GENERATOR\" CONTENT=\"skeldon 5.22\">", true},
      // Within the first 21 bytes nothing is tolerated.
      {"CONTENT=\"Skeldon 4.22\">", "CONTENT=\"Skeldon 5.22\">", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PagesDiffer(c.oldPage, c.newPage), c.differ) << c.oldPage << " | " << c.newPage;
}

TEST(PagesDiffer, EveryOtherSingleByteChangeIsFound) {
  const std::string page = Page("4.22");
  const std::size_t version = page.find("4.22");
  for (std::size_t at = 0; at < page.size(); ++at) {
    std::string changed = page;
    changed[at] = static_cast<char>(changed[at] ^ 0x01);
    const bool tolerated = at == version || at == version + 2 || at == version + 3;
    EXPECT_EQ(PagesDiffer(page, changed), !tolerated) << "byte " << at;
  }
}

TEST(TestDirectoryWritable, ProbesWithoutTouchingTheUsersFiles) {
  corvina_test::TempDir dir("skeldon-writable");
  corvina_test::WriteFile(dir / "temp7777.tmp", "mine");
  EXPECT_TRUE(TestDirectoryWritable(dir.Path().string()));
  EXPECT_TRUE(TestDirectoryWritable(dir.Path().string() + "/"));
  EXPECT_EQ(corvina_test::ReadFile(dir / "temp7777.tmp"), "mine");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
  EXPECT_FALSE(TestDirectoryWritable(dir / "missing"));
}

class UploadBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run->Project.FtpServerName = "ftp.example.org";
    run->Project.FtpUserName = "me";
    run->Project.FtpPassword = "se&cret";
    run->Project.FtpServerDirectory = "/www/docs/";
    run->Project.FtpCommands = "binary;;hash;";
  }
  int Compare(bool upload) {
    return ExitCodeOf([&] { CompareHtmlDirectories(*run, "site_uploaded", "site", upload); });
  }
  // The batch written, compared with its golden file.
  void ExpectBatch(const std::string& golden) {
    corvina_test::ExpectGolden("compiler_publish/" + golden,
                               corvina_test::ReadFile(run.Path("site_ftpUpload.cmd")));
  }
  TestRun run{ProgramStartRun(RunFolder::kCurrent)};
};

TEST_F(UploadBatchTest, FirstUploadPutsEveryPageAndCreatesTheServerFoldersAndTheMirror) {
  run.WriteFile("site/a.htm", Page("4.22"));
  run.WriteFile("site/b.htm", Page("4.22", "b"));
  EXPECT_EQ(Compare(true), -1);
  EXPECT_EQ(run.Text(),
            "Writing the Upload batchfile site_ftpUpload.cmd\n"
            "---New/updated files:---\na.htm\nb.htm\n");
  ExpectBatch("first_upload.cmd");
  EXPECT_EQ(fs::status(run.Path("site_ftpUpload.cmd")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write)
      << "the batch holds the password";
  EXPECT_FALSE(fs::exists(run.Path("site_ftp.tmp"))) << "nothing is left in the current directory";
}

TEST_F(UploadBatchTest, LaterUploadSendsOnlyChangesAndDeletesRemovedPages) {
  run.WriteFile("site/a.htm", Page("4.22", "changed"));
  run.WriteFile("site/b.htm", Page("4.22", "b"));
  run.WriteFile("site/c.htm", Page("4.22", "new"));
  run.WriteFile("site_uploaded/a.htm", Page("4.22", "old text"));
  run.WriteFile("site_uploaded/b.htm", Page("4.21", "b"));  // only the version differs
  run.WriteFile("site_uploaded/gone.htm", Page("4.22"));
  // A stale batch of the other extension goes.
  run.WriteFile("site_ftpUpload.bat", "old");
  EXPECT_EQ(Compare(true), -1);
  EXPECT_EQ(run.Text(),
            "Writing the Upload batchfile site_ftpUpload.cmd\n"
            "Old Directory: site_uploaded\nNew Directory: site\n"
            "---files to delete:---\ngone.htm\n"
            "---New/updated files:---\na.htm\nc.htm\n");
  ExpectBatch("later_upload.cmd");
  EXPECT_FALSE(fs::exists(run.Path("site_ftpUpload.bat")));
}

TEST_F(UploadBatchTest, EmptyFtpCommandGivesBinaryAndTraceAndAnEncryptedPasswordIsDecoded) {
  run->Project.FtpServerDirectory = "";
  run->Project.FtpCommands = "";
  run->Project.FtpPassword = "encrypted:cGElc3M=";  // "pa%ss"
  run.WriteFile("site/a.htm", Page("4.22"));
  run.WriteFile("site_uploaded/a.htm", Page("4.22"));
  EXPECT_EQ(Compare(true), -1);
  EXPECT_EQ(run.Text(),
            "Writing the Upload batchfile site_ftpUpload.cmd\n"
            "Old Directory: site_uploaded\nNew Directory: site\n"
            "---files to delete:---\nnone\n---New/updated files:---\nnone\n"
            "No files have to be uploaded or deleted, the command file will have no effect.\n");
  ExpectBatch("empty_ftp_command.cmd");
}

TEST_F(UploadBatchTest, CompareModeListsWithoutWritingABatch) {
  run.WriteFile("site/a.htm", Page("4.22"));
  run.WriteFile("site/.hidden.htm", Page("4.22"));
  run.WriteFile("site/sub/inner.htm", Page("4.22"));
  run.WriteFile("site_uploaded/a.htm", Page("4.22"));
  EXPECT_EQ(Compare(false), -1);
  EXPECT_EQ(run.Text(),
            "Old Directory: site_uploaded\nNew Directory: site\n"
            "---files to delete:---\nnone\n---New/updated files:---\n.hidden.htm\n");
  EXPECT_FALSE(fs::exists(run.Path("site_ftpUpload.cmd")));
}

// The lists of /compare and /prepareupload name each page as the disk has it, on a UTF-8
// terminal: UTF-8 names in their letters, bytes that are no UTF-8 (a Latin-1 name) and control
// characters escaped, never read as letters of code page 850.
TEST_F(UploadBatchTest, PageNamesAreListedAsTheDiskHasThem) {
  struct Name {
    std::string disk;
    std::string shown;
  };
  const Name added[] = {
      {"caf\xC3\xA9.htm", "caf\xC3\xA9.htm"},
      {"caf\xE9.htm", "caf\\xe9.htm"},
      {"x\x9B.htm", "x\\x9b.htm"},
      {"y\xC2\x9B.htm", "y\\xc2\\x9b.htm"},
      {"\xE6\x97\xA5.htm", "\xE6\x97\xA5.htm"},
  };
  const Name removed[] = {
      {"gel\xC3\xB6scht.htm", "gel\xC3\xB6scht.htm"},
      {"alt\xFC.htm", "alt\\xfc.htm"},
  };
  for (const bool upload : {false, true}) {
    SCOPED_TRACE(upload ? "/prepareupload" : "/compare");
    run.Renew();
    SetUp();
    std::string shown;
    CaptureConsoleInto(*run, shown);
    fs::remove_all(run.Path("site"));
    fs::remove_all(run.Path("site_uploaded"));
    run.WriteFile("site/a.htm", Page("4.22"));
    run.WriteFile("site_uploaded/a.htm", Page("4.22"));
    for (const Name& n : added) run.WriteFile("site/" + n.disk, Page("4.22"));
    for (const Name& n : removed) run.WriteFile("site_uploaded/" + n.disk, Page("4.22"));
    Compare(upload);
    for (const Name& n : added)
      EXPECT_NE(shown.find("\n" + n.shown + "\n"), std::string::npos) << n.shown << "\n" << shown;
    for (const Name& n : removed)
      EXPECT_NE(shown.find("\n" + n.shown + "\n"), std::string::npos) << n.shown << "\n" << shown;
    EXPECT_TRUE(platform::is_valid_utf8(shown)) << shown;
  }
}

TEST_F(UploadBatchTest, MissingFoldersAreReportedInPlaceOfTheirLists) {
  fs::create_directories(run.Path("site_uploaded"));
  EXPECT_EQ(Compare(false), -1);
  EXPECT_EQ(run.Text(),
            "Old Directory: site_uploaded\nNew Directory: site\n"
            "---files to delete:---\nno files found in directory site_uploaded\n"
            "---New/updated files:---\nno files found in directory site\n");
}

TEST_F(UploadBatchTest, NamesAndTextsTheBatchCannotCarryStopOrAreLeftOut) {
  // A control character cannot stand in a line of the batch: the page is left out, named (the
  // control character shown escaped), and the run does not count as done. Quotes, "|" and "!" go in
  // (the runner sends them as paths).
  const std::vector<std::string> unsafe = {"t\tab.htm", "line\rend.htm", "del\x7f.htm"};
  run.WriteFile("site/a.htm", Page("4.22"));
  run.WriteFile("site/q\"uote.htm", Page("4.22"));
  for (const std::string& name : unsafe) run.WriteFile("site/" + name, Page("4.22"));
  bool done = true;
  EXPECT_EQ(ExitCodeOf([&] { done = CompareHtmlDirectories(*run, "site_uploaded", "site", true); }),
            -1);
  EXPECT_FALSE(done) << "pages left out: no run to go on from";
  const std::string batch = corvina_test::ReadFile(run.Path("site_ftpUpload.cmd"));
  for (const std::string& name : unsafe) {
    EXPECT_TRUE(run.ConsoleHas("The name " + platform::shown_name(name) +
                               " cannot be written into a batch file.\n"))
        << name << "\n"
        << run.Text();
    EXPECT_EQ(batch.find(name.substr(1)), std::string::npos) << name;
  }
  EXPECT_NE(batch.find("copy site\\a.htm site_uploaded\\a.htm\r\n"), std::string::npos);
  EXPECT_NE(batch.find("echo put ^\"q^\"^\"uote.htm^\">>site_ftp.tmp\r\n"), std::string::npos)
      << batch;
  EXPECT_NE(batch.find("copy site\\q^\"uote.htm site_uploaded\\q^\"uote.htm\r\n"),
            std::string::npos)
      << batch;

  struct Case {
    const char* what;
    std::string ProjectFileState::*field;
    std::string value;
    std::string message;
  } cases[] = {
      {"bad base64", &ProjectFileState::FtpPassword, "encrypted:@@@",
       "The ftp password after \"encrypted:\" is not valid base64.\n"},
      {"line break", &ProjectFileState::FtpUserName, "me\r\ndel x",
       "cannot be written into a batch file"},
      // "se\r\ncret": the setting is named, the decoded password never shown.
      {"decoded line break", &ProjectFileState::FtpPassword, "encrypted:c2UNCmNyZXQ=",
       "The setting \"ftp password\" holds a control character and cannot be written into a "
       "batch file.\n"},
      {"shell escape", &ProjectFileState::FtpCommands, "binary;!touch ran",
       "The setting \"ftp command\" holds \"!\", which the ftp client would hand to a shell.\n"},
      {"pipe", &ProjectFileState::FtpCommands, "binary;get a.htm \"|touch ran\"",
       "The setting \"ftp command\" holds \"|\", which the ftp client would hand to a shell.\n"},
      // The client takes "lpa" for its pager command "lpage".
      {"pager by a beginning", &ProjectFileState::FtpCommands, "binary; lpa a.htm",
       "The setting \"ftp command\" holds \"lpa\", which no upload needs; allowed are ascii, "
       "binary, image, type, passive, epsv, epsv4, epsv6, sendport, hash, progress, trace.\n"},
      {"a command no upload needs", &ProjectFileState::FtpCommands, "bin;delete index.htm",
       "The setting \"ftp command\" holds \"delete\", which no upload needs"},
  };
  for (const Case& c : cases) {
    fs::remove(run.Path("site_ftpUpload.cmd"));
    run.Renew();
    SetUp();
    run->Project.*c.field = c.value;
    EXPECT_EQ(Compare(true), 2) << c.what;
    EXPECT_TRUE(run.ConsoleHas(c.message)) << c.what << "\n" << run.Text();
    EXPECT_FALSE(run.ConsoleHas("cret")) << c.what << "\n" << run.Text();
    EXPECT_FALSE(fs::exists(run.Path("site_ftpUpload.cmd"))) << c.what;
  }
}

// On a full disk the new batch cannot be written: the run fails and says so, and the batch of
// the last run is still there, whole.
TEST_F(UploadBatchTest, AFullDiskKeepsTheOldBatch) {
  const fs::path disk = run.Path("disk");
  const std::string answer = corvina_test::OnSmallDisk(disk, 64 * 1024, [&] {
    corvina_test::WriteFile(disk / "site_ftpUpload.cmd", "@echo off\r\nrem the last run's\r\n");
    corvina_test::WriteFile(disk / "site/a.htm", Page("4.22"));
    corvina_test::FillDisk(disk / "filler");
    const int code =
        ExitCodeOf([&] { CompareHtmlDirectories(*run, "disk/site_uploaded", "disk/site", true); });
    return std::to_string(code) + " " +
           corvina_test::ReadFile((disk / "site_ftpUpload.cmd").string());
  });
  if (answer == "no mount") GTEST_SKIP() << "this system mounts no file system for this user";
  EXPECT_EQ(answer, "2 @echo off\r\nrem the last run's\r\n");
}

// An output folder that was never built gets no batch: its "lcd" would lead nowhere, and
// nothing would be uploaded. The compare alone still reports the missing folder.
TEST_F(UploadBatchTest, NoBatchForAnOutputFolderThatDoesNotExist) {
  run.WriteFile("site_uploaded/a.htm", Page("4.22"));
  EXPECT_EQ(Compare(true), 2);
  EXPECT_TRUE(
      run.ConsoleHas("The output directory site does not exist; compile the hypertext first. No "
                     "upload batch is written.\n"))
      << run.Text();
  EXPECT_FALSE(fs::exists(run.Path("site_ftpUpload.cmd")));
  EXPECT_FALSE(fs::exists(run.Path("site_ftp.tmp")));
}

TEST(UploadBatchParts, PasswordsAndPathComponents) {
  EXPECT_EQ(DecodePassword("plain&pw"), "plain&pw");
  EXPECT_EQ(DecodePassword("encrypted:cGElc3M="), "pa%ss");
  EXPECT_EQ(DecodePassword("encrypted:cGElc3M"), "pa%ss");
  EXPECT_EQ(DecodePassword("encrypted:"), "");
  EXPECT_EQ(DecodePassword("encrypted:c"), std::nullopt);
  EXPECT_EQ(DecodePassword("encrypted:c G"), std::nullopt);
  EXPECT_EQ(LastPathComponent("C:/web/site"), "site");
  EXPECT_EQ(LastPathComponent("/tmp/web/site"), "site");
  EXPECT_EQ(LastPathComponent("site"), "site");
}

}  // namespace

namespace {

TEST_F(UploadBatchTest, AnUnreadablePageIsReportedAndNeitherUploadedNorMirrored) {
  // A page that opens but cannot be read: the kernel refuses reads at offset 0.
  run.WriteFile("site/a.htm", Page("4.22", "changed"));
  fs::create_symlink("/proc/self/mem", run.Path("site/bad.htm"));
  run.WriteFile("site_uploaded/a.htm", Page("4.22"));
  run.WriteFile("site_uploaded/bad.htm", "");
  EXPECT_EQ(Compare(true), -1);
  EXPECT_TRUE(run.ConsoleHas("site/bad.htm cannot be read; it is neither compared nor uploaded.\n"))
      << run.Text();
  EXPECT_TRUE(run.ConsoleHas("---New/updated files:---\na.htm\n")) << run.Text();
  const std::string batch = corvina_test::ReadFile(run.Path("site_ftpUpload.cmd"));
  EXPECT_EQ(batch.find("bad.htm"), std::string::npos);
}

// What a compile leaves in its output folder when it is stopped: its journal (empty when the
// disk was full as it began, or naming the folder and the phase), and the pages it wrote aside
// under hidden names. The compare and the upload settle that set first, list the pages as the set
// stands whole, and never list nor upload the hidden files; a compile still at work there
// stops them.
TEST_F(UploadBatchTest, AnInterruptedSetIsSettledAndItsHiddenFilesAreNeverListed) {
  struct Case {
    const char* what;
    const char* journal;  // the record's phase, or null for an empty journal
    const char* index;    // index.htm as it stands after the compare
    const char* listed;   // the console's lists
  };
  const Case cases[] = {
      {"killed while moving its pages into place", "moving", "new index",
       "---files to delete:---\nnone\n---New/updated files:---\na.htm\nindex.htm\n"},
      {"killed while writing its pages aside", "staging", "index",
       "---files to delete:---\nnone\n---New/updated files:---\na.htm\n"},
      {"stopped by a full disk at its start", nullptr, "index",
       "---files to delete:---\nnone\n---New/updated files:---\na.htm\n"},
  };
  for (const Case& c : cases) {
    fs::remove_all(run.Path("site"));
    fs::remove_all(run.Path("site_uploaded"));
    fs::remove(run.Path("site_ftpUpload.cmd"));
    run.Renew();
    SetUp();
    const std::string killed = "999999";  // no process's number: its writer is gone
    run.WriteFile("site/index.htm", "index");
    run.WriteFile("site/a.htm", Page("4.22", "a"));
    run.WriteFile("site_uploaded/index.htm", "index");
    if (c.journal) {
      // The index page was moved aside by the killed compile: in place it was still the older.
      run.WriteFile("site/.index.htm.new" + killed, "new index");
      std::string journal =
          killed + "\n" + c.journal + "\n" + fs::path(run.Path("site")).string() + "\n";
      journal.resize(4096, '\0');
      run.WriteFile("site/.skeldon-journal", journal);
    } else {
      run.WriteFile("site/.skeldon-journal", "");
    }
    EXPECT_EQ(Compare(true), -1) << c.what << "\n" << run.Text();
    EXPECT_TRUE(run.ConsoleHas(c.listed)) << c.what << "\n" << run.Text();
    const std::string batch = corvina_test::ReadFile(run.Path("site_ftpUpload.cmd"));
    EXPECT_EQ(batch.find("skeldon-journal"), std::string::npos) << c.what << "\n" << batch;
    EXPECT_EQ(batch.find(".new"), std::string::npos) << c.what << "\n" << batch;
    EXPECT_EQ(batch.find("delete"), std::string::npos) << c.what << "\n" << batch;
    EXPECT_EQ(corvina_test::ReadFile(run.Path("site/index.htm")), c.index) << c.what;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(run.Path("site")))
      left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a.htm", "index.htm"})) << c.what;
  }
}

TEST_F(UploadBatchTest, ACompileAtWorkInTheFolderStopsTheCompare) {
  run.WriteFile("site/a.htm", Page("4.22", "a"));
  run.WriteFile("site/.a.htm.new1", "being written");
  // A compile at work holds its journal locked.
  run.WriteFile("site/.skeldon-journal", "");
  const int held = ::open(run.Path("site/.skeldon-journal").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(Compare(true), 2);
  ::close(held);
  EXPECT_TRUE(run.ConsoleHas("Another run is writing into the folder site. Program stopped."))
      << run.Text();
  EXPECT_FALSE(fs::exists(run.Path("site_ftpUpload.cmd")));
  EXPECT_EQ(corvina_test::ReadFile(run.Path("site/.a.htm.new1")), "being written");
}

}  // namespace
