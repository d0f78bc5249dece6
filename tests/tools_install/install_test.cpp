// The installer on a temporary home with its own XDG folders: the dialog driven on Qt's
// offscreen platform, the entries read back by the desktop's own tools.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "tests/support/full_disk.h"
#include "tests/support/system_call_stop.h"
#include "tests/support/test_support.h"
#include "tools/install/install_dialog.h"
#include "tools/install/install_steps.h"
#include "tools/install/installer.h"

namespace {

namespace fs = std::filesystem;
using corvina_test::ReadFile;
using corvina_test::TempDir;
using corvina_test::WriteFile;

// Answers questions from a script and keeps every box it was shown.
class ScriptedBoxes : public install_tool::InstallerBoxes {
 public:
  std::deque<bool> Answers;
  std::vector<std::string> Asked, Told;
  std::vector<std::string> Errors;  // the boxes told as errors (in Told as well)
  bool Ask(const std::string& caption, const std::string& text) override {
    Asked.push_back(caption + ": " + text);
    if (Answers.empty()) ADD_FAILURE() << "unexpected question: " << text;
    bool a = !Answers.empty() && Answers.front();
    if (!Answers.empty()) Answers.pop_front();
    return a;
  }
  void Tell(const std::string& caption, const std::string& text) override {
    Told.push_back(caption + ": " + text);
  }
  void TellError(const std::string& caption, const std::string& text) override {
    Tell(caption, text);
    Errors.push_back(Told.back());
  }
};

// Runs a program with its arguments and gives its standard output (no shell).
std::string Output(const std::vector<std::string>& words, int* status = nullptr) {
  std::string command;
  for (const std::string& w : words) {
    command += "'";
    for (char c : w) command += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += "' ";
  }
  command += "2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    out.append(buffer, got);
  int rc = ::pclose(pipe);
  if (status) *status = WEXITSTATUS(rc);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Every file and folder below root, with each file's bytes: two listings are equal only when
// nothing was added, taken away or changed.
std::string Listing(const std::string& root) {
  std::vector<std::string> rows;
  if (!fs::exists(root)) return "(no folder)";
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string row = e.path().string().substr(root.size());
    if (e.is_symlink())
      row += " -> " + fs::read_symlink(e.path()).string();
    else if (e.is_directory())
      row += "/";
    else
      row += " = [" + ReadFile(e.path()) + "]";
    rows.push_back(row);
  }
  std::sort(rows.begin(), rows.end());
  std::string out;
  for (const std::string& r : rows) out += r + "\n";
  return out;
}

struct ProgramRun {
  int Code = -1;  // -1 when a signal ended it (the guard among them)
  std::string Out;
};

// The install program without a display (no DISPLAY, no WAYLAND_DISPLAY; with `platform` Qt's
// platform named as well), its standard output in a file. `answers` are typed on a terminal when
// given; else the standard input is no terminal. The guard: a run that waits on a box for a minute
// is ended, and the test fails.
ProgramRun RunHeadless(const std::vector<std::string>& words, const std::string& platform,
                       const std::string& outFile, const std::string& answers = "") {
  std::vector<std::string> add;
  if (!platform.empty()) add.push_back("QT_QPA_PLATFORM=" + platform);
  corvina_test::ExecVectors exec(INSTALL_PROGRAM, words,
                                 {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}, add);
  int master = -1, slave = -1;
  if (!answers.empty()) {
    EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(::write(master, answers.data(), answers.size()),
              static_cast<ssize_t>(answers.size()));
  }
  pid_t child = ::fork();
  if (child == 0) {
    int in = answers.empty() ? ::open("/dev/null", O_RDONLY) : slave;
    // Qt's own warnings (no runtime folder) go to the standard error, which is left aside.
    int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
        ::dup2(err, 2) < 0)
      ::_exit(97);
    ::alarm(60);
    ::execve(INSTALL_PROGRAM, exec.Argv(), exec.Envp());
    ::_exit(96);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (master >= 0) ::close(master);
  if (slave >= 0) ::close(slave);
  ProgramRun r;
  r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.Out = ReadFile(outFile);
  return r;
}

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NewHome();
    // The unpacked suite, in a folder whose name has blanks, a quote and an umlaut.
    MakeSuite("Corvina Suite 'ä'");
  }

  void NewHome() {
    home_ = std::make_unique<TempDir>("install-home");
    ::setenv("HOME", home_->Path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (*home_ / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (*home_ / "config").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", ((*home_ / "data") + ":/usr/share").c_str(), 1);
    ::setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);  // xdg-mime asks gio then
  }

  // The suite unpacked in the home, or in a folder of its own when `outside` is given.
  void MakeSuite(const std::string& name, const TempDir* outside = nullptr) {
    dir_ = outside ? *outside / name : *home_ / name;
    Program(dir_ + "/Tavrel/tavrel");
    Program(dir_ + "/install");
    WriteFile(dir_ + "/Readme.txt", "read me");
    WriteFile(dir_ + "/Liesmich.txt", "lies mich");
    fs::create_directories(dir_ + "/Tutorial_English");
    fs::create_directories(dir_ + "/Tutorial_Deutsch");
    fs::create_directories(dir_ + "/data/icons");
    for (int i = 0; i < 4; ++i)
      fs::copy_file(
          std::string(CORVINA_SOURCE_DIR) + "/data/icons/corvina-" + std::to_string(i) + ".png",
          dir_ + "/data/icons/corvina-" + std::to_string(i) + ".png",
          fs::copy_options::overwrite_existing);
  }

  void Program(const std::string& path) {
    WriteFile(path, "#!/bin/sh\n");
    ::chmod(path.c_str(), 0755);
  }

  // A fresh run as the program makes it, with a freshly opened registry.
  install_tool::InstallRun& NewRun() {
    registry_ = std::make_unique<platform::RegistryStore>(platform::RegistryStore::default_path());
    EXPECT_EQ(registry_->open(), platform::RegistryError::none);
    run_ = std::make_unique<install_tool::InstallRun>();
    run_->Boxes = &boxes_;
    run_->Folders = platform::shell_folders();
    run_->CurrentDirectory = dir_;
    run_->Registry = registry_.get();
    return *run_;
  }

  // The install path as the program runs it: two questions, then the dialog with the install
  // button clicked (or a change made first by `before`).
  int Install(bool german, const std::function<void(QDialog&)>& before = {}) {
    install_tool::InstallRun& run = NewRun();
    // The third answer takes *.toc from the desktop's own type for it when that is asked (not
    // again once the suite has it), the fourth a WordStar type from the user's own default
    // program, where there is one.
    boxes_.Answers = {german, true, true, true};
    return install_tool::RunInstaller("", run, [&] {
      install_tool::InstallDialog dialog(
          run, [](auto&, auto&) { return std::nullopt; }, [](auto&) { return std::nullopt; });
      dialog.show();
      if (before) before(dialog);
      QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton);
      EXPECT_FALSE(dialog.isVisible());
    });
  }

  int Remove(const std::string& commandLine) {
    install_tool::InstallRun& run = NewRun();
    boxes_.Answers.push_back(true);
    return install_tool::RunInstaller(commandLine, run, [] { ADD_FAILURE() << "no dialog"; });
  }

  std::string Apps(const std::string& file) const { return *home_ / ("data/applications/" + file); }
  std::string Desktop(const std::string& file) const { return *home_ / ("Desktop/" + file); }

  std::string RegistryDump() const {
    platform::RegistryStore store(platform::RegistryStore::default_path());
    if (store.open() != platform::RegistryError::none) return "(cannot open)";
    std::string out;
    for (const auto& key : store.keys()) {
      if (key.name.rfind("HKEY_CLASSES_ROOT\\", 0) != 0) continue;
      out += key.name.substr(18) + " [" + key.class_name +
             "] = " + (key.default_value ? "\"" + *key.default_value + "\"" : "(none)") + "\n";
    }
    return out;
  }

  std::unique_ptr<TempDir> home_;
  std::string dir_;
  ScriptedBoxes boxes_;
  std::unique_ptr<platform::RegistryStore> registry_;
  std::unique_ptr<install_tool::InstallRun> run_;
};

TEST_F(InstallTest, EnglishInstallMakesTheGroupLinksAndAssociations) {
  // xdg-mime's own script cannot read an Exec line whose program path has a blank (the
  // desktops' libraries can): this run uses a plain folder name.
  MakeSuite("corvina");
  // The help that the build compiles next to the program: its contents page.
  WriteFile(dir_ + "/Tavrel/help/tavhelp-e/topic11.html", "<html></html>");
  EXPECT_EQ(Install(false), 0);
  registry_.reset();  // the program ends: its hold on the store goes

  EXPECT_EQ(ReadFile(dir_ + "/English.txt"),
            "During installation process, the language ENGLISH was chosen.");
  EXPECT_FALSE(fs::exists(dir_ + "/Deutsch.txt"));
  // No editor lies in the suite: no path of one is left for Tavrel.
  EXPECT_FALSE(fs::exists(dir_ + "/Tavrel/dunname.tmp"));

  // The group: what exists is linked; the editor and its help are not in the suite.
  for (const char* made :
       {"tavrel", "tavrel-documentation", "readme", "tutorial", "program-folder", "deinstallation"})
    EXPECT_TRUE(fs::exists(Apps(std::string("corvina-") + made + ".desktop"))) << made;
  for (const char* missing : {"dunmoor", "dunmoor-documentation"})
    EXPECT_FALSE(fs::exists(Apps(std::string("corvina-") + missing + ".desktop"))) << missing;
  EXPECT_NE(ReadFile(Apps("corvina-tavrel-documentation.desktop"))
                .find("\nURL=file://" + dir_ + "/Tavrel/help/tavhelp-e/topic11.html\n"),
            std::string::npos)
      << ReadFile(Apps("corvina-tavrel-documentation.desktop"));
  EXPECT_TRUE(fs::exists(Desktop("tavrel.desktop")));
  EXPECT_FALSE(fs::exists(Desktop("dunmoor.desktop")));
  EXPECT_FALSE(fs::exists(Apps("tavrel.desktop")));  // the start-menu box was off

  const std::string tavrel = ReadFile(Apps("corvina-tavrel.desktop"));
  EXPECT_NE(tavrel.find("Exec=" + dir_ + "/Tavrel/tavrel %f\n"), std::string::npos) << tavrel;
  EXPECT_NE(
      tavrel.find("MimeType=application/x-wordstar-unformatted;application/x-wordstar-formatted;"),
      std::string::npos);
  const std::string removal = ReadFile(Apps("corvina-deinstallation.desktop"));
  EXPECT_NE(removal.find("Exec=" + dir_ + "/install /deinstal_e " + dir_ + "\n"), std::string::npos)
      << removal;
  EXPECT_NE(ReadFile(Apps("corvina-program-folder.desktop")).find("Type=Link\nName=Program Folder"),
            std::string::npos);

  for (const auto& e : fs::recursive_directory_iterator(*home_ / "data/applications")) {
    if (e.path().extension() != ".desktop") continue;
    int status = 0;
    std::string out = Output({"desktop-file-validate", e.path().string()}, &status);
    EXPECT_EQ(status, 0) << e.path() << "\n" << out;
  }
  int status = 0;
  EXPECT_EQ(Output({"desktop-file-validate", Desktop("tavrel.desktop")}, &status), "");
  EXPECT_EQ(status, 0);

  EXPECT_EQ(RegistryDump(),
            ".fmt [Wordstar file formatted] = \"Wordstar formatted\"\n"
            ".fun [Wordstar footnotes file] = \"Wordstar formatted\"\n"
            ".taf [Wordstar text and footnote file] = \"Wordstar formatted\"\n"
            ".toc [Wordstar table of contents file] = \"Wordstar formatted\"\n"
            ".ws [Wordstar file unformatted] = \"Wordstar unformatted\"\n"
            "Wordstar formatted [Wordstar formatted] = \"Wordstar file formatted\"\n"
            "Wordstar formatted\\DefaultIcon [] = \"" +
                dir_ +
                "/data/icons/corvina-3.png\"\n"
                "Wordstar formatted\\Shell [] = (none)\n"
                "Wordstar formatted\\Shell\\open [edit] = (none)\n"
                "Wordstar formatted\\Shell\\open\\command [] = \"\"" +
                dir_ +
                "/Dunmoor/dunmoor\" \"%1\"\"\n"
                "Wordstar formatted\\Shell\\Tavrel [Tavrel] = (none)\n"
                "Wordstar formatted\\Shell\\Tavrel\\command [] = \"\"" +
                dir_ +
                "/Tavrel/tavrel\" \"%1\"\"\n"
                "Wordstar unformatted [Wordstar unformatted] = \"Wordstar file unformatted\"\n"
                "Wordstar unformatted\\DefaultIcon [] = \"" +
                dir_ +
                "/data/icons/corvina-2.png\"\n"
                "Wordstar unformatted\\Shell [] = (none)\n"
                "Wordstar unformatted\\Shell\\format [format] = (none)\n"
                "Wordstar unformatted\\Shell\\format\\command [] = \"\"" +
                dir_ +
                "/Tavrel/tavrel\" \"%1\"\"\n"
                "Wordstar unformatted\\Shell\\open [edit] = (none)\n"
                "Wordstar unformatted\\Shell\\open\\command [] = \"\"" +
                dir_ + "/Dunmoor/dunmoor\" \"%1\"\"\n");

  WriteFile(*home_ / "doc.ws", "text");
  WriteFile(*home_ / "doc.fmt", "text");
  EXPECT_EQ(Output({"xdg-mime", "query", "filetype", *home_ / "doc.ws"}),
            "application/x-wordstar-unformatted");
  EXPECT_EQ(Output({"xdg-mime", "query", "filetype", *home_ / "doc.fmt"}),
            "application/x-wordstar-formatted");
  // Every tool finds Tavrel's entry by its id: xdg-mime through the desktop's library (gio)
  // and through its own script (no desktop named), for both types.
  for (const char* desktop : {"GNOME", ""}) {
    ::setenv("XDG_CURRENT_DESKTOP", desktop, 1);
    for (const char* type :
         {"application/x-wordstar-formatted", "application/x-wordstar-unformatted"})
      EXPECT_EQ(Output({"xdg-mime", "query", "default", type}), "corvina-tavrel.desktop")
          << desktop << " " << type;
  }
  ::setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);

  ASSERT_FALSE(boxes_.Told.empty());
  const std::string& last = boxes_.Told.back();
  // What is not in the suite is not spoken of.
  EXPECT_EQ(last,
            "Success: You can now start Tavrel from the desktop's application menu (submenu "
            "\"Corvina\").");
}

TEST_F(InstallTest, GermanInstallUsesTheGermanNames) {
  EXPECT_EQ(Install(true,
                    [](QDialog& d) {
                      d.findChild<QCheckBox*>("804")->setChecked(true);
                      d.findChild<QCheckBox*>("802")->setChecked(false);
                    }),
            0);
  EXPECT_EQ(ReadFile(dir_ + "/Deutsch.txt"),
            "Bei der Installation wurde die Sprache DEUTSCH gewaehlt.");
  for (const char* made : {"liesmich", "programmordner", "deinstallation", "tutorial"})
    EXPECT_TRUE(fs::exists(Apps(std::string("corvina-") + made + ".desktop"))) << made;
  // The folder's blanks and quote are quoted on the Exec lines; the desktop's own library reads
  // them back.
  const std::string removal = ReadFile(Apps("corvina-deinstallation.desktop"));
  EXPECT_NE(removal.find("Exec=\"" + dir_ + "/install\" /deinstal_g \"" + dir_ + "\"\n"),
            std::string::npos)
      << removal;
  EXPECT_NE(
      ReadFile(Apps("corvina-tavrel.desktop")).find("Exec=\"" + dir_ + "/Tavrel/tavrel\" %f\n"),
      std::string::npos);
  const std::string gio = Output({"gio", "mime", "application/x-wordstar-unformatted"});
  EXPECT_EQ(
      gio.substr(0, gio.find('\n')),
      "Default application for \u201capplication/x-wordstar-unformatted\u201d: corvina-tavrel.desktop");
  EXPECT_NE(ReadFile(Apps("corvina-tutorial.desktop")).find("Tutorial_Deutsch"), std::string::npos);
  EXPECT_TRUE(fs::exists(Apps("tavrel.desktop")));  // start menu, top level
  EXPECT_FALSE(fs::exists(Desktop("tavrel.desktop")));
  EXPECT_EQ(boxes_.Told.back().rfind("Erfolg: Tavrel lässt sich nun über das Anwendungsmenü des "
                                     "Desktops (Untermenü \"Corvina\") starten.",
                                     0),
            0u)
      << boxes_.Told.back();
}

TEST_F(InstallTest, ReinstallKeepsOneGroupAndAsksBeforeTakingAnExtension) {
  EXPECT_EQ(Install(false), 0);
  registry_.reset();
  {
    platform::RegistryStore store(platform::RegistryStore::default_path());
    ASSERT_EQ(store.open(), platform::RegistryError::none);
    store.set_default_value("HKEY_CLASSES_ROOT\\.fun", "OtherApp.Document");
    ASSERT_EQ(store.save(), platform::RegistryError::none);
  }
  const auto groupBefore = fs::last_write_time(Apps("corvina-tavrel.desktop"));
  boxes_.Asked.clear();
  install_tool::InstallRun& run = NewRun();
  boxes_.Answers = {false, true, false};  // English, continue, keep .fun
  install_tool::RunInstaller("", run, [&] {
    install_tool::InstallDialog dialog(
        run, [](auto&, auto&) { return std::nullopt; }, [](auto&) { return std::nullopt; });
    QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton);
  });
  registry_.reset();
  ASSERT_EQ(boxes_.Asked.size(), 3u);
  EXPECT_EQ(boxes_.Asked[2],
            "Corvina Installation: .fun file association is already used by 'OtherApp.Document'. "
            "Remove the old association?");
  EXPECT_EQ(fs::last_write_time(Apps("corvina-tavrel.desktop")), groupBefore);
  EXPECT_NE(RegistryDump().find(".fun [Wordstar footnotes file] = \"OtherApp.Document\""),
            std::string::npos)
      << RegistryDump();
  const std::string mime = ReadFile(*home_ / "data/mime/packages/corvina-wordstar.xml");
  EXPECT_EQ(mime.find("*.fun"), std::string::npos);
  EXPECT_NE(mime.find("*.fmt"), std::string::npos);
}

TEST_F(InstallTest, RemovalTakesAwayExactlyWhatTheInstallerMade) {
  // Someone else's things beside ours.
  WriteFile(*home_ / "config/mimeapps.list",
            "[Default Applications]\ntext/plain=other-editor.desktop\n");
  EXPECT_EQ(Install(false), 0);
  registry_.reset();
  {
    platform::RegistryStore store(platform::RegistryStore::default_path());
    ASSERT_EQ(store.open(), platform::RegistryError::none);
    store.set_default_value("HKEY_CLASSES_ROOT\\.taf", "OtherApp.Document");
    store.set_default_value("HKEY_CLASSES_ROOT\\.ws", "Notepad.Document");
    ASSERT_EQ(store.save(), platform::RegistryError::none);
  }
  boxes_.Told.clear();
  EXPECT_EQ(Remove("/deinstal_e " + dir_), 0);
  EXPECT_EQ(boxes_.Told.size(), 1u);  // no failure box for the .ws that is someone else's
  registry_.reset();
  EXPECT_EQ(run_->RemovedCount, 6);  // 5 group links, the desktop link
  ASSERT_FALSE(boxes_.Told.empty());
  EXPECT_NE(boxes_.Told.back().find("The directory is: " + dir_), std::string::npos)
      << boxes_.Told.back();
  EXPECT_FALSE(fs::exists(Apps("corvina-tavrel.desktop")));
  EXPECT_FALSE(fs::exists(Desktop("tavrel.desktop")));
  EXPECT_FALSE(fs::exists(*home_ / "data/mime/packages/corvina-wordstar.xml"));
  EXPECT_FALSE(fs::exists(*home_ / "config/menus/applications-merged/corvina.menu"));
  EXPECT_EQ(ReadFile(*home_ / "config/mimeapps.list"),
            "[Default Applications]\ntext/plain=other-editor.desktop\n");
  EXPECT_EQ(RegistryDump(),
            ".taf [Wordstar text and footnote file] = \"OtherApp.Document\"\n"
            ".ws [Wordstar file unformatted] = \"Notepad.Document\"\n");

  // A second removal finds nothing left, and says so.
  boxes_.Told.clear();
  EXPECT_EQ(Remove("/deinstal_e " + dir_), 0);
  EXPECT_EQ(boxes_.Told, std::vector<std::string>{
                             "Corvina Deinstallation: There is nothing of Corvina left to remove: "
                             "the entries of the application menu and the file associations are "
                             "already gone."});
  EXPECT_TRUE(boxes_.Errors.empty());
}

// The suite laid out by `cmake --install`, installed from its program folder: the removal says
// how such a suite goes (its launchers in <prefix>/bin lead into it) and takes the language
// marker away; a second removal finds nothing left.
TEST_F(InstallTest, RemovalOfACmakeLayoutFromItsProgramFolder) {
  const std::string prefix = *home_ / "prefix";
  dir_ = prefix + "/lib/corvina/Tavrel";
  Program(dir_ + "/tavrel");
  Program(prefix + "/lib/corvina/install");
  fs::create_directories(prefix + "/bin");
  fs::create_symlink("../lib/corvina/Tavrel/tavrel", prefix + "/bin/tavrel");
  EXPECT_EQ(Install(false), 0);
  registry_.reset();
  EXPECT_TRUE(fs::exists(dir_ + "/English.txt"));
  boxes_.Told.clear();
  EXPECT_EQ(Remove("/deinstal_e " + dir_), 0);
  registry_.reset();
  ASSERT_EQ(boxes_.Told.size(), 1u);
  EXPECT_NE(boxes_.Told[0].find("installed with \"cmake --install\""), std::string::npos)
      << boxes_.Told[0];
  EXPECT_EQ(boxes_.Told[0].find("file manager"), std::string::npos) << boxes_.Told[0];
  EXPECT_FALSE(fs::exists(dir_ + "/English.txt"));
  EXPECT_TRUE(fs::exists(prefix + "/bin/tavrel"));

  boxes_.Told.clear();
  EXPECT_EQ(Remove("/deinstal_e " + dir_), 0);
  ASSERT_EQ(boxes_.Told.size(), 1u);
  EXPECT_EQ(boxes_.Told[0].rfind("Corvina Deinstallation: There is nothing of Corvina left", 0), 0u)
      << boxes_.Told[0];
  EXPECT_TRUE(boxes_.Errors.empty());
}

// A home on a full disk: the install ends with an error box that names the full disk, and a
// non-zero exit code (the steps run in a child whose home is a small file system, filled up
// after the registry was opened).
TEST_F(InstallTest, AFullHomeEndsTheInstallWithAnError) {
  MakeSuite("corvina");
  const fs::path disk = *home_ / "full";
  const std::string answer = corvina_test::OnSmallDisk(disk, 64 * 1024, [&] {
    ::setenv("HOME", disk.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (disk / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (disk / "config").c_str(), 1);
    install_tool::InstallRun& run = NewRun();
    corvina_test::FillDisk(disk / "filler");
    boxes_.Answers = {false, true, true, true};
    const int code = install_tool::RunInstaller("", run, [&] {
      run.InstallDir = run.CurrentDirectory;
      if (install_tool::ReadDirectoryFields(run, install_tool::DefaultEditorDir(run),
                                            install_tool::DefaultFormatterDir(run)))
        install_tool::RunInstallSteps(run);
    });
    return std::to_string(code) + "\n" +
           (boxes_.Errors.empty() ? "(no error box): " + boxes_.Told.back() : boxes_.Errors.back());
  });
  if (answer == "no mount") GTEST_SKIP() << "this system mounts no file system for this user";
  EXPECT_EQ(
      answer.rfind("1\nError: The installation has failed: the disk is full. Not written:\n", 0),
      0u)
      << answer;
  EXPECT_NE(answer.find("\n  " + (disk / "data/applications/corvina-tavrel.desktop").string() +
                        " (the disk is full)"),
            std::string::npos)
      << answer;
}

// A default program the user chose for a WordStar type is replaced only after a Yes, and comes
// back on removal even when the registry file was cut short in between.
TEST_F(InstallTest, AUsersOwnDefaultIsAskedForAndOutlivesACutRegistry) {
  const std::string mine =
      "[Default Applications]\napplication/x-wordstar-formatted=myviewer.desktop\n";
  for (bool take : {true, false}) {
    NewHome();
    MakeSuite("corvina");
    WriteFile(*home_ / "config/mimeapps.list", mine);
    boxes_.Asked.clear();
    install_tool::InstallRun& run = NewRun();
    boxes_.Answers = {false, true, true, take};
    install_tool::RunInstaller("", run, [&] {
      install_tool::InstallDialog dialog(
          run, [](auto&, auto&) { return std::nullopt; }, [](auto&) { return std::nullopt; });
      QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    registry_.reset();
    ASSERT_EQ(boxes_.Asked.size(), 4u) << take;
    EXPECT_EQ(boxes_.Asked[3],
              "Corvina Installation: Files of the type application/x-wordstar-formatted are "
              "already opened by 'myviewer.desktop'. Open them with Tavrel instead?");
    EXPECT_EQ(platform::default_application(platform::shell_folders(),
                                            "application/x-wordstar-formatted"),
              take ? "corvina-tavrel.desktop" : "myviewer.desktop");
    const std::string store = platform::RegistryStore::default_path();
    const std::string bytes = ReadFile(store);
    WriteFile(store, bytes.substr(0, bytes.rfind('\n', bytes.size() / 2) + 5));
    TempDir scratch{"install-out"};
    ProgramRun r = RunHeadless({"/deinstal_e", dir_}, "", scratch / "out", "y\n");
    EXPECT_EQ(r.Code, 0) << r.Out;
    EXPECT_EQ(ReadFile(*home_ / "config/mimeapps.list"), mine) << take;
  }
}

TEST_F(InstallTest, RemovalInGermanKeepsTheFolderCaseAndNoChangesNothing) {
  EXPECT_EQ(Install(true), 0);
  registry_.reset();
  install_tool::InstallRun& run = NewRun();
  boxes_.Answers = {false};
  EXPECT_EQ(install_tool::RunInstaller("/DEINSTAL_G " + dir_, run, [] {}), 0);
  EXPECT_TRUE(fs::exists(Apps("corvina-liesmich.desktop")));
  registry_.reset();
  EXPECT_EQ(Remove("/DEINSTAL_G " + dir_), 0);
  EXPECT_NE(boxes_.Told.back().find("Das Verzeichnis lautet: " + dir_), std::string::npos)
      << boxes_.Told.back();
  EXPECT_EQ(Remove("/deinstal_g"), 1);  // no folder named
}

TEST_F(InstallTest, OthersEntriesAndOverlongPathsAreLeftAlone) {
  WriteFile(Desktop("tavrel.desktop"), "[Desktop Entry]\nType=Application\nName=Mine\nExec=mine\n");
  // A name past the system's 255 bytes: the system's own words say why it is refused.
  const std::string longPath = "/" + std::string(256, 'x');
  EXPECT_EQ(
      Install(false,
              [&](QDialog& d) {
                d.findChild<QLineEdit*>("811")->setText(QString::fromStdString(longPath));
                QTest::mouseClick(d.findChild<QPushButton*>("1"), Qt::LeftButton);
                // Refused: the dialog stays open and nothing was written.
                EXPECT_TRUE(d.isVisible());
                EXPECT_FALSE(fs::exists(Apps("corvina-tavrel.desktop")));
                d.findChild<QLineEdit*>("811")->setText(QString::fromStdString(dir_ + "/Tavrel"));
              }),
      0);
  EXPECT_NE(boxes_.Told.front().find(platform::name_too_long_text()), std::string::npos)
      << boxes_.Told.front();
  EXPECT_EQ(ReadFile(Desktop("tavrel.desktop")),
            "[Desktop Entry]\nType=Application\nName=Mine\nExec=mine\n");
  EXPECT_NE(boxes_.Told.back().find("another program's entry is there"), std::string::npos);
  registry_.reset();
  EXPECT_EQ(Remove("/deinstal_e " + dir_), 0);
  EXPECT_TRUE(fs::exists(Desktop("tavrel.desktop")));
}

// A suite folder whose name is a Latin-1 byte (no UTF-8 text), or whose full path is over 300
// bytes (three names of 100, within the system's limits): the dialog's fields offer it and the
// install takes it as the disk names it, so its programs are found and linked, and the removal
// leaves the home as it was.
TEST_F(InstallTest, ASuiteFolderIsTakenByItsBytesWhateverItsNameAndLength) {
  const std::string latin1 =
      "Pr\xfc"
      "fung";
  const std::string deep =
      std::string(100, 'l') + "/" + std::string(100, 'm') + "/" + std::string(100, 'n');
  for (const std::string& name : {latin1, deep}) {
    TempDir suite{"install-suite"};
    MakeSuite(name, &suite);
    WriteFile(dir_ + "/Tavrel/help/tavhelp-e/topic11.html", "<html></html>");
    const std::string before = Listing(home_->Path().string());
    EXPECT_EQ(Install(false), 0) << name;
    registry_.reset();
    EXPECT_EQ(boxes_.Told.back().find("not found"), std::string::npos) << boxes_.Told.back();
    const std::string tavrel = ReadFile(Apps("corvina-tavrel.desktop"));
    EXPECT_NE(tavrel.find("Exec=" + dir_ + "/Tavrel/tavrel %f\n"), std::string::npos) << tavrel;
    EXPECT_EQ(Remove("/deinstal_e " + dir_), 0) << boxes_.Told.back();
    registry_.reset();
    EXPECT_EQ(Listing(home_->Path().string()), before) << name;
  }
}

TEST_F(InstallTest, ExploreButtonsFillTheFieldsAndTheDosEditorGetsItsVerbs) {
  // An editor of one's own in the suite folder: its row is offered and its path left for Tavrel.
  Program(dir_ + "/Dunmoor/dunmoor");
  install_tool::InstallRun& run = NewRun();
  std::vector<std::string> asked;
  install_tool::InstallDialog dialog(
      run,
      [&](const std::string& title, const std::string& start) -> std::optional<std::string> {
        asked.push_back(title + " @ " + start);
        return dir_ + "/Elsewhere";
      },
      [&](const std::string& title) -> std::optional<std::string> {
        asked.push_back(title);
        return "/opt/ws/WS.EXE";
      });
  dialog.show();
  EXPECT_TRUE(dialog.findChild<QLineEdit*>("803")->isVisible());
  QTest::mouseClick(dialog.findChild<QPushButton*>("810"), Qt::LeftButton);
  QTest::mouseClick(dialog.findChild<QPushButton*>("818"), Qt::LeftButton);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], "Location for the new Tavrel directory @ " + dir_);
  EXPECT_EQ(asked[1], "Select 2nd editor executable file, usually your DOS Wordstar");
  // A chosen folder ends with a separator, as the folder browser gives it.
  EXPECT_EQ(dialog.findChild<QLineEdit*>("811")->text().toStdString(), dir_ + "/Elsewhere/");
  EXPECT_EQ(dialog.findChild<QLineEdit*>("819")->text().toStdString(), "/opt/ws/WS.EXE");
  fs::rename(dir_ + "/Tavrel", dir_ + "/Elsewhere");
  boxes_.Answers.push_back(true);  // *.toc
  QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton);
  registry_.reset();
  EXPECT_EQ(ReadFile(dir_ + "/Elsewhere/dunname.tmp"), dir_ + "/Dunmoor/dunmoor");
  EXPECT_NE(boxes_.Told.back().find("You can now start Dunmoor and Tavrel"), std::string::npos)
      << boxes_.Told.back();
  const std::string dump = RegistryDump();
  EXPECT_NE(
      dump.find(
          "Wordstar unformatted\\Shell\\Wordstar DOS [Wordstar DOS] = (none)\n"
          "Wordstar unformatted\\Shell\\Wordstar DOS\\command [] = \"\"/opt/ws/WS.EXE\" \"%1\"\"\n"),
      std::string::npos)
      << dump;
  EXPECT_NE(dump.find("Wordstar formatted\\Shell\\Wordstar DOS\\command [] = \"\"/opt/ws/WS.EXE\""),
            std::string::npos);
}

// The Tavrel folder offered is one that holds the program: "Tavrel" in the suite folder, else the
// folder the installer runs from when that holds it (the build folder, which holds every program).
TEST_F(InstallTest, TheOfferedTavrelFolderHoldsTheProgram) {
  struct Case {
    const char* title;
    bool inTavrelFolder, inSuiteFolder;
    std::string offered;
  };
  const Case cases[] = {
      {"installed suite folder", true, false, dir_ + "/Tavrel"},
      {"both", true, true, dir_ + "/Tavrel"},
      {"build folder", false, true, dir_},
      {"neither", false, false, dir_ + "/Tavrel"},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir_ + "/Tavrel");
    fs::remove(dir_ + "/tavrel");
    if (c.inTavrelFolder) Program(dir_ + "/Tavrel/tavrel");
    if (c.inSuiteFolder) Program(dir_ + "/tavrel");
    install_tool::InstallRun& run = NewRun();
    install_tool::InstallDialog dialog(
        run, [](auto&, auto&) { return std::nullopt; }, [](auto&) { return std::nullopt; });
    EXPECT_EQ(dialog.findChild<QLineEdit*>("811")->text().toStdString(), c.offered) << c.title;
    EXPECT_EQ(run.LinkBaseDir, c.offered) << c.title;
  }
}

// Without a display nobody can answer a box: the installer refuses to open its dialog and
// the removal asks on the console, taking the default No when no terminal can answer. Both
// end at once (the guard of a minute only catches a run that waits on a box).
TEST_F(InstallTest, WithoutADisplayNoBoxIsWaitedOn) {
  const std::string before = Listing(home_->Path().string());
  TempDir scratch{"install-out"};
  for (const char* platform : {"", "offscreen"}) {
    ProgramRun install = RunHeadless({}, platform, scratch / "out");
    EXPECT_EQ(install.Code, 1) << platform;
    EXPECT_EQ(install.Out,
              "Corvina Installation: The installation dialog needs a display (DISPLAY or "
              "WAYLAND_DISPLAY is not set, or Qt runs offscreen); nothing was changed.\n")
        << platform;
    ProgramRun removal = RunHeadless({"/deinstal_e", dir_}, platform, scratch / "out");
    EXPECT_EQ(removal.Code, 0) << platform;
    EXPECT_NE(removal.Out.find("Corvina Deinstallation: Do you really want to remove the Corvina "
                               "entries of the application menu? [y/n] -> n (no terminal to "
                               "answer)\n"),
              std::string::npos)
        << platform << ": " << removal.Out;
    // Nothing was made, not even the registry's lock.
    EXPECT_EQ(Listing(home_->Path().string()), before) << platform;
  }
}

// "--help" is answered with the usage and nothing else; a switch the installer does not know
// with the usage too, as a refused command line; neither touches the home.
TEST_F(InstallTest, HelpAndUnknownSwitchesGetTheUsage) {
  const std::string before = Listing(home_->Path().string());
  TempDir scratch{"install-out"};
  const struct {
    const char* Word;
    int Code;
    const char* First;  // the first line
  } cases[] = {
      {"--help", 0, "usage: install"},
      {"-h", 0, "usage: install"},
      {"--frobnicate", 2, "install: unknown switch --frobnicate\nusage: install"},
  };
  for (const auto& c : cases) {
    const ProgramRun r = RunHeadless({c.Word}, "", scratch / "out");
    EXPECT_EQ(r.Code, c.Code) << c.Word;
    EXPECT_EQ(r.Out.rfind(c.First, 0), 0u) << c.Word << ": " << r.Out;
    EXPECT_NE(r.Out.find("/deinstal_e FOLDER"), std::string::npos) << c.Word << ": " << r.Out;
  }
  EXPECT_EQ(Listing(home_->Path().string()), before);
}

// A damaged registry file does not block the removal, and nothing of the suite's is left:
// the damaged file and the copies earlier runs kept go, and what carries the suite's mark goes
// all the same with the folders it leaves empty (answered Yes on a terminal, without a display).
TEST_F(InstallTest, ADamagedRegistryIsRemovedAndTheRemovalGoesOn) {
  EXPECT_EQ(Install(false), 0);
  registry_.reset();
  const std::string store = platform::RegistryStore::default_path();
  WriteFile(store, "not a registry\n");
  WriteFile(store + ".damaged", "an earlier one\n");
  WriteFile(store + ".damaged-3", "another\n");
  TempDir scratch{"install-out"};
  ProgramRun r = RunHeadless({"/deinstal_e", dir_}, "", scratch / "out", "y\n");
  EXPECT_EQ(r.Code, 0) << r.Out;
  EXPECT_NE(r.Out.find("Corvina Installation: The registry file " + store +
                       " is damaged; the removal goes on without it and removes it.\n"),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("Removing the Corvina entries of the application menu succeeded."),
            std::string::npos)
      << r.Out;
  for (const char* entry : {"corvina-tavrel.desktop", "corvina-readme.desktop"})
    EXPECT_FALSE(fs::exists(Apps(entry))) << entry;
  EXPECT_FALSE(fs::exists(Desktop("tavrel.desktop")));
  EXPECT_EQ(ReadFile(*home_ / "config/mimeapps.list").find("corvina-tavrel"), std::string::npos);
  EXPECT_FALSE(fs::exists(*home_ / "data/mime/packages/corvina-wordstar.xml"));
  for (const fs::path& left : {fs::path(store).parent_path(), fs::path(*home_ / "config/menus"),
                               fs::path(*home_ / "data/desktop-directories")})
    EXPECT_FALSE(fs::exists(left)) << left << "\n" << Listing(home_->Path().string());
}

// A registry file cut short loses the records of what the installation made: the removal still
// takes away the MIME package and the database generated from it, with the folders that held
// them, and keeps what the user made there (the program run on a terminal without a display,
// update-mime-database the desktop's own).
TEST_F(InstallTest, ARegistryCutShortStillLeavesNoMimeDatabase) {
  const struct {
    const char* Name;
    const char* UserFile;  // made in the MIME folder while installed; nullptr: none
    const char* Left;      // the MIME folder after the removal, as Listing lists it
  } cases[] = {
      {"nothing of the user's", nullptr, "(no folder)"},
      {"a file of the user's beside the database", "my-notes.txt", "/my-notes.txt = [notes]\n"},
  };
  for (const auto& c : cases) {
    NewHome();
    MakeSuite("Corvina");
    EXPECT_EQ(Install(false), 0) << c.Name;
    registry_.reset();
    const fs::path mime = *home_ / "data/mime";
    ASSERT_TRUE(fs::exists(mime / "mime.cache")) << c.Name;
    // Cut in the middle of a key's name, where the file no longer reads as a registry.
    const std::string store = platform::RegistryStore::default_path();
    const std::string bytes = ReadFile(store);
    WriteFile(store, bytes.substr(0, bytes.rfind('\n', bytes.size() / 2) + 5));
    if (c.UserFile) WriteFile(mime / c.UserFile, "notes");
    TempDir scratch{"install-out"};
    ProgramRun r = RunHeadless({"/deinstal_e", dir_}, "", scratch / "out", "y\n");
    EXPECT_EQ(r.Code, 0) << c.Name << "\n" << r.Out;
    EXPECT_NE(r.Out.find(" is damaged; the removal goes on without it and removes it."),
              std::string::npos)
        << c.Name << "\n"
        << r.Out;
    EXPECT_EQ(Listing(mime.string()), c.Left) << c.Name;
  }
}

// Install and removal on a home leave it as it was: what the installer made is gone (entries,
// menu, MIME package and the database generated from it, defaults, registry and lock, the
// folders it made), and what was there is byte for byte the same, another program's default
// for a WordStar type among it. A Cancel leaves nothing either.
TEST_F(InstallTest, InstallAndRemovalLeaveTheHomeAsItWas) {
  struct Case {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Files;  // a name ending "/" is a folder
    bool Cancel;
  } cases[] = {
      {"empty home", {}, false},
      {"a home in use",
       {{"config/mimeapps.list",
         "[Added Associations]\ntext/plain=other-editor.desktop;\n\n[Default Applications]\n"
         "application/x-wordstar-formatted=other-viewer.desktop\n"
         "text/plain=other-editor.desktop\n"},
        {"Desktop/", ""},
        {"data/applications/other.desktop", "[Desktop Entry]\nType=Application\nName=O\nExec=o\n"},
        {"data/mime/packages/", ""}},
       false},
      {"empty home, Cancel", {}, true},
  };
  TempDir suite{"install-suite"};
  for (const Case& c : cases) {
    NewHome();
    MakeSuite("corvina", &suite);
    for (const auto& [name, bytes] : c.Files) {
      if (name.back() == '/')
        fs::create_directories(*home_ / name);
      else
        WriteFile(*home_ / name, bytes);
    }
    const std::string before = Listing(home_->Path().string());
    if (c.Cancel) {
      install_tool::InstallRun& run = NewRun();
      boxes_.Answers = {false, true};
      EXPECT_EQ(install_tool::RunInstaller("", run,
                                           [&] {
                                             install_tool::InstallDialog dialog(
                                                 run, [](auto&, auto&) { return std::nullopt; },
                                                 [](auto&) { return std::nullopt; });
                                             dialog.show();
                                             QTest::mouseClick(dialog.findChild<QPushButton*>("2"),
                                                               Qt::LeftButton);
                                           }),
                0);
      registry_.reset();
    } else {
      EXPECT_EQ(Install(false), 0) << c.Name;
      registry_.reset();
      EXPECT_EQ(platform::default_application(platform::shell_folders(),
                                              "application/x-wordstar-formatted"),
                "corvina-tavrel.desktop")
          << c.Name;
      EXPECT_EQ(Remove("/deinstal_e " + dir_), 0) << c.Name << ": " << boxes_.Told.back();
      registry_.reset();
    }
    EXPECT_EQ(Listing(home_->Path().string()), before) << c.Name;
  }
}

// The installation's records (the folders it made among them) are kept twice, in the registry
// and in a file of their own: with either cut short, at a line's end or within a line, the
// removal still leaves the home as it was, the empty folders the installation made gone and the
// Desktop folder the user had kept.
TEST_F(InstallTest, ACutRegistryStillLeavesNoFolderOfTheInstallation) {
  const struct {
    const char* Name;
    const char* Cut;  // "registry" or "records"
    bool AtLineEnd;   // else within a line
    bool OwnDesktop;  // the user's own (empty) Desktop folder was there
  } cases[] = {
      {"registry cut at a line end", "registry", true, false},
      {"registry cut within a line", "registry", false, false},
      {"registry cut, the user's Desktop", "registry", true, true},
      {"records cut at a line end", "records", true, false},
  };
  TempDir suite{"install-suite"};
  for (const auto& c : cases) {
    NewHome();
    MakeSuite("corvina", &suite);
    if (c.OwnDesktop) fs::create_directories(*home_ / "Desktop");
    const std::string before = Listing(home_->Path().string());
    EXPECT_EQ(Install(false), 0) << c.Name;
    registry_.reset();
    ASSERT_TRUE(fs::exists(*home_ / "Desktop/tavrel.desktop")) << c.Name;
    const std::string file = std::string(c.Cut) == "registry"
                                 ? platform::RegistryStore::default_path()
                                 : (*home_ / "config/corvina/records");
    const std::string bytes = ReadFile(file);
    ASSERT_FALSE(bytes.empty()) << c.Name;
    const std::size_t half = bytes.rfind('\n', bytes.size() / 2);
    WriteFile(file, bytes.substr(0, half + (c.AtLineEnd ? 1 : 5)));
    TempDir scratch{"install-out"};
    ProgramRun r = RunHeadless({"/deinstal_e", dir_}, "", scratch / "out", "y\n");
    EXPECT_EQ(r.Code, 0) << c.Name << "\n" << r.Out;
    EXPECT_EQ(Listing(home_->Path().string()), before) << c.Name;
  }
}

// A registry cut short anywhere, within a line (100 bytes) or at a line's end: the removal
// takes away everything the installation made, the registry and its lock among it, and names
// no key the user could not find; a second removal finds nothing and leaves nothing.
TEST_F(InstallTest, ARegistryCutAnywhereIsRemovedWithEverythingElse) {
  TempDir suite{"install-suite"};
  for (const double part : {0.0, 0.25, 0.5, 0.75}) {
    NewHome();
    MakeSuite("corvina", &suite);
    const std::string before = Listing(home_->Path().string());
    EXPECT_EQ(Install(false), 0);
    registry_.reset();
    const std::string store = platform::RegistryStore::default_path();
    const std::string bytes = ReadFile(store);
    ASSERT_GT(bytes.size(), 200u);
    const std::size_t at = static_cast<std::size_t>(static_cast<double>(bytes.size()) * part);
    const std::size_t cut = part == 0.0 ? 100 : bytes.rfind('\n', at) + 1;
    WriteFile(store, bytes.substr(0, cut));
    TempDir scratch{"install-out"};
    for (const char* removal : {"first", "second"}) {
      ProgramRun r = RunHeadless({"/deinstal_e", dir_}, "", scratch / "out", "y\n");
      EXPECT_EQ(r.Code, 0) << cut << " " << removal << "\n" << r.Out;
      EXPECT_EQ(r.Out.find("not found"), std::string::npos) << cut << " " << removal << "\n"
                                                            << r.Out;
      EXPECT_EQ(Listing(home_->Path().string()), before) << cut << " " << removal << "\n" << r.Out;
    }
  }
}

// Every name the installer shows reaches the terminal escaped: a C1 control (U+009B, a CSI) in
// the suite folder's name is shown as its bytes, in both languages.
TEST_F(InstallTest, ANameWithAControlCharacterIsShownEscaped) {
  for (const bool german : {false, true}) {
    NewHome();
    MakeSuite(
        "a\xC2\x9B"
        "b");
    EXPECT_EQ(Install(german), 0);
    registry_.reset();
    TempDir scratch{"install-out"};
    ProgramRun r = RunHeadless({german ? "/deinstal_g" : "/deinstal_e", dir_}, "", scratch / "out",
                               german ? "j\n" : "y\n");
    EXPECT_EQ(r.Code, 0) << r.Out;
    EXPECT_NE(r.Out.find(german ? "Das Verzeichnis lautet: " : "The directory is: "),
              std::string::npos)
        << r.Out;
    EXPECT_NE(r.Out.find("/a\\xc2\\x9bb"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Out.find("\x9B"), std::string::npos) << r.Out;
  }
}

// An install or a removal killed at any call that changes a name on the disk, then a removal:
// the home is as it was, with no temporary file of a replacement and no folder of the suite
// left (the MIME folders, the group's and the menus' among them).
TEST_F(InstallTest, AKilledInstallOrRemovalIsClearedByTheNextRemoval) {
  std::vector<long> calls = {SYS_mkdirat, SYS_renameat, SYS_renameat2, SYS_unlinkat};
#ifdef SYS_mkdir
  calls.insert(calls.end(), {SYS_mkdir, SYS_rename, SYS_unlink, SYS_rmdir});
#endif
  TempDir suite{"install-suite"};
  for (const bool removal : {false, true}) {
    const char* killed = removal ? "removal" : "install";
    // Every early call, where the folders and the records are made; then every fifth.
    for (int nth = 1; nth < 400; nth += nth < 12 ? 1 : 5) {
      NewHome();
      MakeSuite("corvina", &suite);
      const std::string before = Listing(home_->Path().string());
      if (removal) {
        EXPECT_EQ(Install(false), 0);
        registry_.reset();
      }
      const auto outcome = corvina_test::RunKilledAtCall(
          [&] {
            const int code = removal ? Remove("/deinstal_e " + dir_) : Install(false);
            registry_.reset();
            return code;
          },
          calls, nth);
      if (outcome == corvina_test::StopOutcome::unavailable)
        GTEST_SKIP() << "the kernel stops no process at a system call here";
      TempDir scratch{"install-out"};
      const std::string left = Listing(home_->Path().string());  // what the kill left
      const ProgramRun r = RunHeadless({"/deinstal_e", dir_}, "", scratch / "out", "y\n");
      EXPECT_EQ(r.Code, 0) << killed << " killed at call " << nth << "\n" << r.Out << "\n" << left;
      EXPECT_EQ(Listing(home_->Path().string()), before)
          << killed << " killed at call " << nth << "\n"
          << r.Out << "\nleft by the kill:\n"
          << left;
      if (outcome == corvina_test::StopOutcome::ended || HasFailure()) break;
    }
  }
}

// The "already used" question asks the desktop's own file types: here shared-mime-info gives
// *.toc to CD images, which the program set for them opens. Taken, the desktop then reports
// the suite's type for such a file; left, the suite neither claims nor exports the extension.
TEST_F(InstallTest, TheDesktopsOwnTypeOfAnExtensionIsAskedAbout) {
  struct Case {
    bool Take;
    const char* Type;
  } cases[] = {{true, "application/x-wordstar-formatted"}, {false, "application/x-cdrdao-toc"}};
  for (const Case& c : cases) {
    NewHome();
    MakeSuite("corvina");
    WriteFile(*home_ / "config/mimeapps.list",
              "[Default Applications]\napplication/x-cdrdao-toc=burner.desktop\n");
    WriteFile(Apps("burner.desktop"),
              "[Desktop Entry]\nType=Application\nName=Disc Burner\nExec=burner %f\n");
    boxes_.Asked.clear();
    install_tool::InstallRun& run = NewRun();
    boxes_.Answers = {false, true, c.Take};
    install_tool::RunInstaller("", run, [&] {
      install_tool::InstallDialog dialog(
          run, [](auto&, auto&) { return std::nullopt; }, [](auto&) { return std::nullopt; });
      QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    registry_.reset();
    ASSERT_EQ(boxes_.Asked.size(), 3u) << c.Take;
    EXPECT_EQ(boxes_.Asked[2],
              "Corvina Installation: .toc file association is already used by "
              "'Disc Burner'. Remove the old association?");
    WriteFile(*home_ / "doc.toc", "text\n");
    const std::string info =
        Output({"gio", "info", "-a", "standard::content-type", *home_ / "doc.toc"});
    EXPECT_NE(info.find(std::string("standard::content-type: ") + c.Type), std::string::npos)
        << c.Take << "\n"
        << info;
    EXPECT_EQ(RegistryDump().find(".toc ") != std::string::npos, c.Take);
  }
}

// The questions about a program's files name the program as the menu shows it (in the run's
// language), where the desktop knows one: the default set for the type, else the first that
// says it opens the type; the type or the entry's id only where no entry names a program.
TEST_F(InstallTest, TheQuestionsNameTheProgramThatOpensTheFiles) {
  const std::string burner =
      "[Desktop Entry]\nType=Application\nName=Disc Burner\nName[de]=Brennprogramm\n"
      "Exec=burner %f\n";
  const struct {
    const char* Name;
    bool German;
    std::vector<std::pair<std::string, std::string>> Files;  // below the home
    std::string Toc;                                         // the program the .toc question names
    std::string Default;  // the program the question about the WordStar type names
  } cases[] = {
      {"a default for each type",
       false,
       {{"config/mimeapps.list",
         "[Default Applications]\napplication/x-cdrdao-toc=gone.desktop;burner.desktop\n"
         "application/x-wordstar-formatted=viewer.desktop\n"},
        {"data/applications/burner.desktop", burner},
        {"data/applications/viewer.desktop",
         "[Desktop Entry]\nType=Application\nName=Old Viewer\nExec=viewer %f\n"}},
       "Disc Burner",
       "Old Viewer"},
      {"in German",
       true,
       {{"config/mimeapps.list",
         "[Default Applications]\napplication/x-cdrdao-toc=burner.desktop\n"
         "application/x-wordstar-formatted=burner.desktop\n"},
        {"data/applications/burner.desktop", burner}},
       "Brennprogramm",
       "Brennprogramm"},
      {"no default, a program that opens the type",
       false,
       {{"config/mimeapps.list",
         "[Default Applications]\napplication/x-wordstar-formatted=gone.desktop\n"},
        {"data/applications/mimeinfo.cache",
         "[MIME Cache]\napplication/x-cdrdao-toc=burner.desktop;\n"},
        {"data/applications/burner.desktop", burner}},
       "Disc Burner",
       "gone.desktop"},
  };
  for (const auto& c : cases) {
    NewHome();
    MakeSuite("corvina");
    for (const auto& [name, bytes] : c.Files) WriteFile(*home_ / name, bytes);
    boxes_.Asked.clear();
    EXPECT_EQ(Install(c.German), 0) << c.Name;
    registry_.reset();
    ASSERT_EQ(boxes_.Asked.size(), 4u) << c.Name;
    const std::string toc =
        c.German ? "Die Datei-Verknüpfung .toc wird schon von '" + c.Toc + "' benutzt."
                 : ".toc file association is already used by '" + c.Toc + "'.";
    EXPECT_NE(boxes_.Asked[2].find(toc), std::string::npos) << c.Name << "\n" << boxes_.Asked[2];
    const std::string opened = c.German ? " werden schon mit '" + c.Default + "' geöffnet."
                                        : " are already opened by '" + c.Default + "'.";
    EXPECT_NE(boxes_.Asked[3].find(opened), std::string::npos) << c.Name << "\n" << boxes_.Asked[3];
  }
}

// A folder typed without its start is taken in the suite's folder; a launcher whose program
// is not there (or cannot be run) is not made, and the final box names it.
TEST_F(InstallTest, LaunchersAreMadeOnlyForProgramsThatAreThere) {
  WriteFile(dir_ + "/Plain/tavrel", "not a program");
  struct Case {
    const char* Field;
    bool Made;
  } cases[] = {{"Tavrel", true}, {"Elsewhere", false}, {"Plain/", false}};
  for (const Case& c : cases) {
    for (const char* f : {"corvina-tavrel.desktop", "tavrel.desktop"}) fs::remove(Apps(f));
    fs::remove(Desktop("tavrel.desktop"));
    fs::remove(*home_ / "config/menus/applications-merged/corvina.menu");
    boxes_.Told.clear();
    EXPECT_EQ(Install(false,
                      [&](QDialog& d) {
                        d.findChild<QLineEdit*>("811")->setText(c.Field);
                        d.findChild<QCheckBox*>("804")->setChecked(true);
                      }),
              0);
    registry_.reset();
    std::string folder = dir_ + "/" + c.Field;
    if (folder.back() == '/') folder.pop_back();
    for (const std::string& entry :
         {Apps("corvina-tavrel.desktop"), Apps("tavrel.desktop"), Desktop("tavrel.desktop")}) {
      EXPECT_EQ(fs::exists(entry), c.Made) << c.Field << " " << entry;
      if (c.Made) {
        EXPECT_NE(ReadFile(entry).find("Exec=\"" + folder + "/tavrel\""), std::string::npos)
            << ReadFile(entry);
      }
    }
    ASSERT_FALSE(boxes_.Told.empty()) << c.Field;
    const std::string& last = boxes_.Told.back();
    EXPECT_EQ(last.find("Tavrel (not found: " + folder + "/tavrel)") != std::string::npos, !c.Made)
        << c.Field << ": " << last;
  }
}

// No default application names Tavrel's entry when it was not written (its folder cannot
// hold files) or when the entry of that name is another program's.
TEST_F(InstallTest, NoDefaultNamesAnEntryThatIsNotThere) {
  struct Case {
    const char* Name;
    std::function<void()> Prepare;
  } cases[] = {
      {"applications is a file", [&] { WriteFile(*home_ / "data/applications", "a file"); }},
      {"another's entry",
       [&] {
         WriteFile(Apps("corvina-tavrel.desktop"),
                   "[Desktop Entry]\nType=Application\nName=Other\nExec=other\n");
       }},
  };
  for (const Case& c : cases) {
    NewHome();
    MakeSuite("corvina");
    c.Prepare();
    Install(false);
    registry_.reset();
    EXPECT_EQ(ReadFile(*home_ / "config/mimeapps.list").find("corvina-tavrel.desktop"),
              std::string::npos)
        << c.Name << ": " << ReadFile(*home_ / "config/mimeapps.list");
  }
  EXPECT_EQ(ReadFile(Apps("corvina-tavrel.desktop")),
            "[Desktop Entry]\nType=Application\nName=Other\nExec=other\n");
}

// The suite as `cmake --install` lays it out (no editor, no readme, no tutorial; a launcher in
// <prefix>/bin), installed and removed in both languages: no text the installer shows speaks
// of Windows, its start menu or its explorer, of a program it did not install, or of a file
// the suite does not ship; the removal says how such a suite goes, an unpacked one how it does.
TEST_F(InstallTest, TheInstallersTextsSpeakOfThisDesktop) {
  const std::vector<std::string> foreign = {
      "Windows", "Start Menu", "Startmenu",      "Startmenü", "Explorer", "Dunmoor",  ".EXE",
      "EXE-",    "not found",  "nicht gefunden", "Readme",    "Liesmich", "Tutorial", "associaton"};
  for (bool german : {false, true}) {
    for (bool cmakeLayout : {true, false}) {
      NewHome();
      const std::string prefix = *home_ / "prefix";
      dir_ = prefix + "/lib/corvina";
      Program(dir_ + "/Tavrel/tavrel");
      Program(dir_ + "/install");
      WriteFile(dir_ + "/Tavrel/help/tavhelp-e/topic11.html", "<html></html>");
      WriteFile(dir_ + "/Tavrel/help/tavhelp-g/topic11.html", "<html></html>");
      if (cmakeLayout) {
        fs::create_directories(prefix + "/bin");
        fs::create_symlink("../lib/corvina/Tavrel/tavrel", prefix + "/bin/tavrel");
      }
      boxes_.Asked.clear();
      boxes_.Told.clear();
      std::vector<std::string> shown;
      EXPECT_EQ(Install(german,
                        [&](QDialog& d) {
                          shown.push_back(d.windowTitle().toStdString());
                          for (QLabel* l : d.findChildren<QLabel*>())
                            if (l->isVisible()) shown.push_back(l->text().toStdString());
                          for (QAbstractButton* b : d.findChildren<QAbstractButton*>())
                            if (b->isVisible()) shown.push_back(b->text().toStdString());
                        }),
                0);
      registry_.reset();
      EXPECT_EQ(Remove(std::string(german ? "/deinstal_g " : "/deinstal_e ") + dir_), 0);
      registry_.reset();
      shown.insert(shown.end(), boxes_.Asked.begin(), boxes_.Asked.end());
      shown.insert(shown.end(), boxes_.Told.begin(), boxes_.Told.end());
      for (const std::string& text : shown)
        for (const std::string& word : foreign)
          EXPECT_EQ(text.find(word), std::string::npos) << german << " " << word << ": " << text;
      ASSERT_FALSE(boxes_.Told.empty());
      const std::string& removed = boxes_.Told.back();
      EXPECT_EQ(removed.find("cmake --install") != std::string::npos, cmakeLayout) << removed;
      EXPECT_EQ(removed.find(german ? "Dateimanager" : "file manager") != std::string::npos,
                !cmakeLayout)
          << removed;
    }
  }
}

// Snapshots of the dialog in both languages, to look at (build/*/tests/snapshots).
TEST_F(InstallTest, DialogSnapshotsInBothLanguages) {
  fs::create_directories("snapshots");
  for (bool german : {false, true}) {
    install_tool::InstallRun& run = NewRun();
    run.GermanLanguage = german;
    install_tool::InstallDialog dialog(
        run, [](auto&, auto&) { return std::nullopt; }, [](auto&) { return std::nullopt; });
    dialog.show();
    EXPECT_EQ(dialog.findChild<QPushButton*>("1")->text(), german ? "Installieren" : "do instal");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("811")->text().toStdString(), dir_ + "/Tavrel");
    EXPECT_TRUE(dialog.findChild<QCheckBox*>("802")->isChecked());
    const std::string file =
        std::string("snapshots/install-dialog-") + (german ? "de" : "en") + ".png";
    ASSERT_TRUE(dialog.grab().save(QString::fromStdString(file)));
    EXPECT_EQ(QImage(QString::fromStdString(file)).width(), 588);
    // The last row ends as far above the window's bottom as the first row begins below its
    // top: no empty strip under the buttons.
    int top = dialog.height(), bottom = 0;
    for (QWidget* part : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (!part->isVisibleTo(&dialog)) continue;
      top = std::min(top, part->y());
      bottom = std::max(bottom, part->y() + part->height());
    }
    EXPECT_LE(dialog.height() - bottom, top);
    QTest::mouseClick(dialog.findChild<QPushButton*>("2"), Qt::LeftButton);  // Cancel
    EXPECT_FALSE(dialog.isVisible());
  }
  // Cancel wrote nothing but the marker file.
  EXPECT_FALSE(fs::exists(dir_ + "/Tavrel/dunname.tmp"));
  EXPECT_FALSE(fs::exists(Apps("corvina-tavrel.desktop")));
}

TEST(RegistryStoreTest, KeysIgnoreCaseAndOnlyLeavesAreDeleted) {
  TempDir dir{"registry"};
  const std::string file = dir / "registry";
  {
    platform::RegistryStore store(file);
    ASSERT_EQ(store.open(), platform::RegistryError::none);
    store.create("HKEY_CLASSES_ROOT\\Wordstar formatted\\Shell\\open", "edit");
    store.set_default_value("hkey_classes_root\\wordstar FORMATTED", "a\tb\\c\nd");
    EXPECT_TRUE(store.exists("HKEY_CLASSES_ROOT\\WORDSTAR formatted\\shell"));
    EXPECT_FALSE(store.remove("HKEY_CLASSES_ROOT\\Wordstar formatted"));  // has subkeys
    store.create("HKEY_CLASSES_ROOT\\Wordstar formatted x");
    EXPECT_FALSE(store.remove("HKEY_CLASSES_ROOT\\Wordstar formatted\\Shell"));
    ASSERT_EQ(store.save(), platform::RegistryError::none);
    // A second holder is refused while the first lives.
    platform::RegistryStore other(file);
    EXPECT_EQ(other.open(), platform::RegistryError::in_use);
  }
  platform::RegistryStore store(file);
  ASSERT_EQ(store.open(), platform::RegistryError::none);
  EXPECT_EQ(store.default_value("HKEY_CLASSES_ROOT\\Wordstar formatted"), "a\tb\\c\nd");
  EXPECT_TRUE(store.remove("HKEY_CLASSES_ROOT\\Wordstar formatted\\Shell\\open"));
  EXPECT_EQ(store.keys().size(), 4u);
}

TEST(RegistryStoreTest, ADamagedFileIsNeitherReadNorOverwritten) {
  TempDir dir{"registry"};
  const std::string file = dir / "registry";
  for (const char* bytes :
       {"not a registry\n", "corvina registry 1\nonly one field\n",
        "corvina registry 1\na\tb\tvalue-without-mark\n", "corvina registry 1\na\\q\tb\t\n"}) {
    WriteFile(file, bytes);
    platform::RegistryStore store(file);
    EXPECT_EQ(store.open(), platform::RegistryError::damaged) << bytes;
    EXPECT_EQ(ReadFile(file), bytes);
  }
}

TEST(ShellTest, ExecArgumentsAndUrlsAreQuoted) {
  struct Case {
    const char* In;
    const char* Out;
  } exec[] = {
      {"/usr/bin/tavrel", "/usr/bin/tavrel"},
      {"/home/a b/tavrel", "\"/home/a b/tavrel\""},
      {"it's", "\"it's\""},
      {"a\"b$c`d\\e", "\"a\\\"b\\$c\\`d\\\\e\""},
      {"100%", "\"100%%\""},
      {"", "\"\""},
  };
  for (const Case& c : exec) EXPECT_EQ(platform::quote_exec_argument(c.In), c.Out) << c.In;
  EXPECT_EQ(platform::file_url("/home/u/Corvina Suite 'ä'"),
            "file:///home/u/Corvina%20Suite%20%27%C3%A4%27");
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
