/*
 * Tests the printer list and the printers built on the canvases. PrinterList always puts the
 * PostScript file printer and the PNG folder printer first, and only asks CUPS for its queues,
 * once, when a question needs them. Each Printer goes through begin_document, then canvas drawing
 * and new_page, then end_document, abort_document or destruction; outcomes come back as booleans
 * and error strings, and a document's output replaces the older one only when it is whole. Several
 * tests change TMPDIR or PATH for the whole process, fork, or switch to an ordinary user, and
 * restore the process state before checking results.
 */
#include "platform/printers.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/full_disk.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/test_support.h"

namespace {

using namespace platform;

using corvina_test::ReadFile;
using corvina_test::TempDir;

// Reads a PNG's size from its header. After the 8-byte signature comes the IHDR chunk's 4-byte
// length and 4-byte type, so width and height are big-endian 32-bit values at offsets 16 and 20. A
// file shorter than 24 bytes, or without "PNG" in bytes 1 to 3, gives {-1, -1}, which never equals
// a real page size.
std::pair<int, int> png_size(const std::string& path) {
  const std::string png = ReadFile(path);
  if (png.size() < 24 || png.compare(1, 3, "PNG") != 0) return {-1, -1};
  // Each byte is cast to unsigned char before shifting, so a byte of 0x80 or more does not
  // sign-extend into the higher bytes.
  auto be32 = [&](std::size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) |
           (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  return {be32(16), be32(20)};
}

void draw_something(Canvas& c, const char* text) {
  CanvasFont f;
  f.face = "Times New Roman";
  f.size = 12;
  c.set_font(f);
  c.text_out(300, 300, text);
  c.move_to(300, 400);
  c.line_to(1000, 400);
}

// The virtual-only list never consults CUPS. Index 0 is selected until select is called, and name
// lookup is exact.
TEST(PrinterList, VirtualPrintersComeFirstAndSelectionIsChecked) {
  PrinterList list = PrinterList::virtual_only();
  ASSERT_EQ(list.count(), 2u);
  EXPECT_EQ(list.names(), (std::vector<std::string>{kPostScriptPrinterName, kPngPrinterName}));
  EXPECT_EQ(list.index_of(kPngPrinterName), 1);
  EXPECT_EQ(list.index_of("png pages"), -1);  // names match exactly
  EXPECT_EQ(list.selected_index(), 0);
  list.select(1);
  EXPECT_EQ(list.selected().name(), kPngPrinterName);
  // Both indexes are out of range, one above the list and one below, and both are ignored: the
  // selection stays at 1.
  list.select(7);
  list.select(-1);
  EXPECT_EQ(list.selected_index(), 1);
  EXPECT_EQ(list.at(0).dpi(), 300);
  EXPECT_EQ(list.at(0).kind(), PrinterKind::postscript_file);

  // The machine's list starts with the same two, whatever CUPS has.
  PrinterList machine = PrinterList::from_machine();
  // The names of real queues vary by machine, so only the first two places and a count of at least
  // two are checked.
  ASSERT_GE(machine.count(), 2u);
  EXPECT_EQ(machine.at(0).name(), kPostScriptPrinterName);
  EXPECT_EQ(machine.at(1).name(), kPngPrinterName);
}

// The machine's list asks CUPS for its queues (a stand-in lpstat noting its calls) at the first
// question that the virtual printers alone cannot answer, and once only.
TEST(PrinterList, TheQueuesAreAskedForAtTheFirstQuestionThatNeedsThem) {
  // The lpstat placed in the bin folder appends its arguments to the calls file. For -e it prints
  // two names, but the expected machine list adds only Office after the two virtual printers, so
  // the second listed name must not become a third entry.
  TempDir dir("printers_test");
  const std::string calls = dir / "calls";
  corvina_test::StandInPrograms programs(dir.Path() / "bin");
  programs.Add("lpstat", "echo \"$*\" >> '" + calls +
                             "'; case $1 in -e) printf 'Office\\nPNG Pages\\n';; esac");
  // This is the full list once queues are known, used to check every question's end state.
  const std::vector<std::string> machine = {kPostScriptPrinterName, kPngPrinterName, "Office"};
  // Each case pairs a question with whether answering it must fetch the queues. Questions about
  // the first two entries, about any printer existing, or about known names are answered without
  // CUPS. Counts, full names, unknown names and later indexes all need the listing.
  const struct {
    const char* question;
    bool asks;
    std::function<void(PrinterList&)> ask;
  } kQuestions[] = {
      {"index of a virtual printer", false,
       [](PrinterList& l) { EXPECT_EQ(l.index_of(kPngPrinterName), 1); }},
      {"selection", false,
       [](PrinterList& l) {
         l.select(1);
         EXPECT_EQ(l.selected().name(), kPngPrinterName);
         EXPECT_EQ(l.at(0).name(), kPostScriptPrinterName);
       }},
      {"any printer", false, [](PrinterList& l) { EXPECT_TRUE(l.any()); }},
      {"known names", false,
       [](PrinterList& l) {
         EXPECT_EQ(l.known_names(),
                   (std::vector<std::string>{kPostScriptPrinterName, kPngPrinterName}));
       }},
      {"count", true, [](PrinterList& l) { EXPECT_EQ(l.count(), 3u); }},
      {"names", true, [&](PrinterList& l) { EXPECT_EQ(l.names(), machine); }},
      {"index of a queue", true, [](PrinterList& l) { EXPECT_EQ(l.index_of("Office"), 2); }},
      {"index of an unknown name", true,
       [](PrinterList& l) { EXPECT_EQ(l.index_of("Laser"), -1); }},
      {"printer past the virtual ones", true,
       [](PrinterList& l) { EXPECT_EQ(l.at(2).kind(), PrinterKind::cups); }},
      {"selection of a queue", true,
       [](PrinterList& l) {
         l.select(2);
         EXPECT_EQ(l.selected().name(), "Office");
       }},
      {"listing's problem", true, [](PrinterList& l) { EXPECT_EQ(l.cups_problem(), ""); }},
      {"listing's time out", true, [](PrinterList& l) { EXPECT_FALSE(l.cups_timed_out()); }},
  };
  // The calls file is removed before each case, so the check that follows sees only the lpstat
  // runs made by that case's own list.
  for (const auto& q : kQuestions) {
    std::filesystem::remove(calls);
    PrinterList list = PrinterList::from_machine();
    int reports = 0;
    // The callback is registered before the question, so it counts the one report that the listing
    // gives when it happens.
    list.when_listed([&] { ++reports; });
    q.ask(list);
    EXPECT_EQ(list.queues_listed(), q.asks) << q.question;
    EXPECT_EQ(reports, q.asks ? 1 : 0) << q.question;
    // Whatever came first, the list is the machine's and CUPS was asked once.
    EXPECT_EQ(list.names(), machine) << q.question;
    EXPECT_EQ(list.count(), 3u) << q.question;
    EXPECT_EQ(ReadFile(calls), "-e\n") << q.question;
    EXPECT_EQ(reports, 1) << q.question;
    // A report given after the listing comes at once.
    list.when_listed([&] { ++reports; });
    EXPECT_EQ(reports, 2) << q.question;
  }
}

// A page folder that cannot be made names its cause, as the PostScript file does: a folder the
// user may not write in, a file standing where the folder would be.
TEST(Printer, AnOutputThatCannotBeMadeNamesItsCause) {
  // The locked folder is made read-only at 0555. The attempts run as an ordinary user, since root
  // bypasses permission checks. Error texts carry the system's errno message, except for a regular
  // file standing where the folder would be, which reads "it is a file".
  TempDir temp("printers_test");
  const std::filesystem::path dir = temp.Path();
  const std::filesystem::path locked = dir / "locked";
  std::filesystem::create_directories(locked);
  corvina_test::WriteFile(dir / "taken", "a file");
  struct Case {
    PrinterKind kind;
    std::filesystem::path output;
    std::string said;
  };
  const Case cases[] = {
      {PrinterKind::png_folder, locked / "pages",
       "folder " + (locked / "pages").string() + " cannot be created: Permission denied"},
      {PrinterKind::png_folder, locked / "deeper" / "pages",
       "folder " + (locked / "deeper" / "pages").string() +
           " cannot be created: Permission denied"},
      {PrinterKind::png_folder, dir / "taken",
       "folder " + (dir / "taken").string() + " cannot be created: it is a file"},
      {PrinterKind::png_folder, dir / "taken" / "pages",
       "folder " + (dir / "taken" / "pages").string() + " cannot be created: Not a directory"},
      {PrinterKind::postscript_file, locked / "doc.ps",
       "PostScript file " + (locked / "doc.ps").string() + " cannot be created: Permission denied"},
  };
  ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
  const std::string said = corvina_test::AsOrdinaryUser({dir}, [&] {
    std::string all;
    for (const Case& c : cases) {
      Printer p(c.kind == PrinterKind::png_folder ? kPngPrinterName : kPostScriptPrinterName,
                c.kind, 300);
      p.set_output(c.output);
      std::string error;
      all += (p.begin_document(&error) ? std::string("begun") : error) + "\n";
    }
    return all;
  });
  std::string expected;
  for (const Case& c : cases) expected += c.said + "\n";
  EXPECT_EQ(said, expected);
  // Not even the partial path locked/deeper was created by a failed attempt.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(locked),
                          std::filesystem::directory_iterator()),
            0);

  // The file a queue is given is made in the temporary folder: one that is not there is named.
  const char* kept = std::getenv("TMPDIR");
  // TMPDIR is pointed at a folder that does not exist, so the queue's temporary file fails. It is
  // restored before any check.
  const std::string before = kept ? kept : "";
  ::setenv("TMPDIR", (dir / "gone").c_str(), 1);
  Printer queue("queue", PrinterKind::cups, 300);
  std::string error;
  const bool begun = queue.begin_document(&error);
  // A null kept means TMPDIR was unset at the start, so it is unset again rather than set to an
  // empty string.
  kept ? ::setenv("TMPDIR", before.c_str(), 1) : ::unsetenv("TMPDIR");
  EXPECT_FALSE(begun);
  EXPECT_EQ(error, "temporary file for printer queue cannot be created: No such file or directory");
}

// At 300 dpi, A4 gives 8.27 × 300 = 2481 and 11.69 × 300 = 3507 dots. Letter in landscape swaps
// its sides: 11 × 300 = 3300 wide and 8.5 × 300 = 2550 high.
TEST(Printer, PageSizeFollowsPaperAndOrientation) {
  Printer p("x", PrinterKind::png_folder, 300);
  EXPECT_EQ(p.page_width(), 2481);  // A4: 8.27 x 11.69 inches
  EXPECT_EQ(p.page_height(), 3507);
  p.set_paper(8.5, 11);
  p.set_orientation(Orientation::landscape);
  EXPECT_EQ(p.page_width(), 3300);
  EXPECT_EQ(p.page_height(), 2550);
  // A zero paper width is ignored, so the landscape Letter size stays.
  p.set_paper(0, 11);  // nonsense is ignored
  EXPECT_EQ(p.page_width(), 3300);
}

// The orientation change comes before new_page, so it applies to page two only; page one keeps its
// portrait size. Files are numbered with four digits, starting at page0001.
TEST(Printer, PngFolderGetsOnePngPerPageInItsOrientation) {
  TempDir dir("printers_test");
  Printer p(kPngPrinterName, PrinterKind::png_folder, 300);
  p.set_output(dir / "pages");
  std::string error;
  ASSERT_TRUE(p.begin_document(&error)) << error;
  EXPECT_EQ(p.page_number(), 1);
  draw_something(p.canvas(), "Seite eins");
  p.set_orientation(Orientation::landscape);
  p.new_page();
  draw_something(p.canvas(), "Seite zwei");
  EXPECT_EQ(p.page_number(), 2);
  ASSERT_TRUE(p.end_document(&error)) << error;
  EXPECT_FALSE(p.printing());
  ASSERT_EQ(p.written_files().size(), 2u);
  EXPECT_EQ(png_size(dir / "pages/page0001.png"), (std::pair{2481, 3507}));
  EXPECT_EQ(png_size(dir / "pages/page0002.png"), (std::pair{3507, 2481}));
}

// After end_document the same printer begins a second document on the same output. The checks are
// made on the file left after the second end.
TEST(Printer, PostScriptFileRendersInGhostscript) {
  if (run_program({"gs", "--version"}) != 0) GTEST_SKIP() << "gs is not installed";
  TempDir dir("printers_test");
  Printer p(kPostScriptPrinterName, PrinterKind::postscript_file, 300);
  p.set_output(dir / "doc.ps");
  p.set_title("Printer test");
  std::string error;
  for (int copy = 0; copy < 2; ++copy) {  // a second copy is a second document
    ASSERT_TRUE(p.begin_document(&error)) << error;
    for (int page = 1; page <= 3; ++page) {
      if (page > 1) p.new_page();
      draw_something(p.canvas(), ("Page " + std::to_string(page)).c_str());
    }
    ASSERT_TRUE(p.end_document(&error)) << error;
  }
  const std::string ps = ReadFile(dir / "doc.ps");
  EXPECT_NE(ps.find("%%Pages: 3"), std::string::npos);
  EXPECT_NE(ps.find("%%Title: Printer test"), std::string::npos);
  std::string text;
  EXPECT_EQ(run_program({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=txtwrite",
                         "-sOutputFile=-", dir / "doc.ps"},
                        &text),
            0);
  for (const char* t : {"Page 1", "Page 2", "Page 3"})
    EXPECT_NE(text.find(t), std::string::npos) << text;
}

// A queue printer given an output file writes PostScript to that file instead of handing it on to
// be printed.
TEST(Printer, CupsQueueWithOutputFileWritesPostScriptThere) {
  TempDir dir("printers_test");
  Printer p("some-queue", PrinterKind::cups, 300);
  p.set_output(dir / "to-file.ps");
  std::string error;
  ASSERT_TRUE(p.begin_document(&error)) << error;
  draw_something(p.canvas(), "to a file");
  ASSERT_TRUE(p.end_document(&error)) << error;
  EXPECT_EQ(ReadFile(dir / "to-file.ps").rfind("%!PS", 0), 0u);
}

// A document given up part-way (a print that failed) is not written: the file printer's output
// and a queue's output file stay as they were, or stay absent, however the document ends
// (abort_document, a new document begun, the printer gone).
TEST(Printer, AnAbortedDocumentLeavesTheOutputAsItWas) {
  // These are the ways a document can be left unfinished. printer_gone calls nothing and lets the
  // destructor run with the document still open. begin_again starts a new document on another file
  // while the first is open.
  enum class End { abort, begin_again, printer_gone };
  for (const PrinterKind kind : {PrinterKind::postscript_file, PrinterKind::cups}) {
    for (const bool older : {false, true}) {
      for (const End end : {End::abort, End::begin_again, End::printer_gone}) {
        SCOPED_TRACE(std::string(kind == PrinterKind::cups ? "queue" : "file printer") +
                     (older ? ", an older printout" : ", no older printout") + ", end " +
                     std::to_string(static_cast<int>(end)));
        TempDir dir("printers_test");
        const std::string out = dir / "doc.ps";
        if (older) corvina_test::WriteFile(out, "an older printout");
        std::string error;
        {
          Printer p("printer", kind, 300);
          p.set_output(out);
          ASSERT_TRUE(p.begin_document(&error)) << error;
          draw_something(p.canvas(), "half a document");
          p.new_page();
          if (end == End::abort) p.abort_document();
          if (end == End::begin_again) {
            p.set_output(dir / "other.ps");
            ASSERT_TRUE(p.begin_document(&error)) << error;
          }
        }
        // The output exists afterwards only if an older printout was there before, and then its
        // contents must be unchanged.
        EXPECT_EQ(std::filesystem::exists(out), older);
        if (older) {
          EXPECT_EQ(ReadFile(out), "an older printout");
        }
      }
    }
  }
}

// The PNG printer keeps the older set of pages until the new one is whole: a document given
// up, or a process killed before the end, leaves every older page as it was; a whole new
// document replaces the set, and older pages past its end go.
// The older pages a shorter document leaves go; what the user keeps in the folder under a name
// that the page mask also finds (another case, another tail) stays.
TEST(Printer, PngCleanUpTakesOnlyThePrintersOwnPages) {
  // The folder is seeded with user files whose names differ from the printer's pages in case,
  // suffix or digit count, plus two real older pages. After a one-page document, page0003.png and
  // page10000.png are gone. page12.png, page0003.PNG and page0003x.png stay, so the printer's own
  // pages are lowercase "page", four or more digits and ".png".
  TempDir dir("printers_test");
  const std::filesystem::path folder = dir / "pages";
  std::filesystem::create_directories(folder);
  const std::vector<std::string> users = {"Page-cover.PNG", "page-cover.png", "PAGE0003.PNG",
                                          "page0003.PNG",   "page12.png",     "page0003x.png"};
  for (const std::string& name : users) corvina_test::WriteFile(folder / name, "the user's");
  corvina_test::WriteFile(folder / "page0003.png", "an older page");
  corvina_test::WriteFile(folder / "page10000.png", "an older page");
  Printer p(kPngPrinterName, PrinterKind::png_folder, 300);
  p.set_output(folder);
  std::string error;
  ASSERT_TRUE(p.begin_document(&error)) << error;
  draw_something(p.canvas(), "one");
  ASSERT_TRUE(p.end_document(&error)) << error;
  std::vector<std::string> shown;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string()[0] != '.') shown.push_back(e.path().filename());
  std::sort(shown.begin(), shown.end());
  std::vector<std::string> expected = users;
  expected.push_back("page0001.png");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(shown, expected);
  for (const std::string& name : users) EXPECT_EQ(ReadFile(folder / name), "the user's") << name;
}

// There are three endings. whole calls end_document. abort returns with the document open, so the
// destructor runs. killed forks, and the child calls _exit mid-document, so neither a destructor
// nor the end runs.
TEST(Printer, PngPagesReplaceTheOlderSetOnlyWhenTheNewOneIsWhole) {
  enum class End { whole, abort, killed };
  for (const End end : {End::whole, End::abort, End::killed}) {
    SCOPED_TRACE(static_cast<int>(end));
    TempDir dir("printers_test");
    const std::filesystem::path folder = dir / "pages";
    std::filesystem::create_directories(folder);
    const std::vector<std::string> older = {"page0001.png", "page0002.png", "page0003.png"};
    for (const std::string& name : older) corvina_test::WriteFile(folder / name, "older " + name);
    const auto print = [&] {
      Printer p(kPngPrinterName, PrinterKind::png_folder, 300);
      p.set_output(folder);
      std::string error;
      if (!p.begin_document(&error)) return error;
      draw_something(p.canvas(), "new one");
      p.new_page();
      draw_something(p.canvas(), "new two");
      if (end == End::killed) ::_exit(0);  // no destructor, no end: as a kill
      if (end == End::abort) return std::string();
      return p.end_document(&error) ? std::string() : error;
    };
    if (end == End::killed) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      // The child leaves through _exit inside print; the parent only waits for it and then
      // inspects the folder.
      if (child == 0) print();
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
    } else {
      ASSERT_EQ(print(), "");
    }
    std::vector<std::string> shown;
    for (const auto& e : std::filesystem::directory_iterator(folder))
      if (e.path().filename().string()[0] != '.') shown.push_back(e.path().filename());
    std::sort(shown.begin(), shown.end());
    // The whole two-page document replaces pages one and two and removes the older page three.
    if (end == End::whole) {
      EXPECT_EQ(shown, (std::vector<std::string>{"page0001.png", "page0002.png"}));
      EXPECT_EQ(png_size(folder / "page0002.png"), (std::pair{2481, 3507}));
    } else {
      EXPECT_EQ(shown, older);
      for (const std::string& name : older)
        EXPECT_TRUE(ReadFile(folder / name) == "older " + name) << name << " was replaced";
    }
  }
}

// An older page past the new document's end that cannot be removed (another user's, in a folder
// shared with the sticky bit) would show as a page of the new document: it is not delivered.
TEST(Printer, AnOlderPageThatStaysIsReported) {
  // Root is needed to give files to another owner. The folder is world-writable with the sticky
  // bit, so a user may remove only files they own. Pages one and two are handed to the user the
  // test switches to, and page three stays root's.
  if (::geteuid() != 0) GTEST_SKIP() << "needs a page of another user";
  TempDir dir("printers_test");
  const std::filesystem::path folder = dir / "pages";
  std::filesystem::create_directories(folder);
  ASSERT_EQ(::chown(dir.Path().c_str(), corvina_test::kNobody, corvina_test::kNobody), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
  for (const char* name : {"page0001.png", "page0002.png", "page0003.png"})
    corvina_test::WriteFile(folder / name, std::string("older ") + name);
  // The new document replaces the first two, the user's own; the third stays root's.
  for (const char* name : {"page0001.png", "page0002.png"})
    ASSERT_EQ(::chown((folder / name).c_str(), corvina_test::kNobody, corvina_test::kNobody), 0);
  const std::string said = corvina_test::AsOrdinaryUser({}, [&] {
    Printer p(kPngPrinterName, PrinterKind::png_folder, 300);
    p.set_output(folder);
    std::string error;
    if (!p.begin_document(&error)) return "begin: " + error;
    draw_something(p.canvas(), "new one");
    p.new_page();
    draw_something(p.canvas(), "new two");
    return p.end_document(&error) ? std::string("delivered") : error;
  });
  // Delivery fails and names the page that cannot be removed. Page two has already been replaced
  // by the new A4 page.
  EXPECT_EQ(said, "the older page " + (folder / "page0003.png").string() + " cannot be removed");
  EXPECT_EQ(png_size(folder / "page0002.png"), (std::pair{2481, 3507}));
}

// Pages and PostScript that run out of room say so and name the file; the older output stays,
// and a first PNG print leaves no folder behind.
TEST(Printer, AFullDiskIsNamedAndLeavesNoHalfOutput) {
  // The callback runs on a 96 KiB file system and returns "no mount" when none can be mounted. Six
  // pages of sixty lines are meant to overrun the space. Each result says whether the end failed,
  // the error's text, and whether the failing file is the output or something inside it.
  TempDir dir("printers_test");
  const std::filesystem::path disk = dir / "disk";
  const std::string answer = corvina_test::OnSmallDisk(disk, 96 * 1024, [&] {
    std::string seen;
    const auto print = [&](PrinterKind kind, const std::filesystem::path& output) {
      Printer p(kind == PrinterKind::png_folder ? kPngPrinterName : kPostScriptPrinterName, kind,
                300);
      p.set_output(output);
      std::string error;
      if (!p.begin_document(&error)) return "begun: " + error + "\n";
      for (int page = 0; page < 6; ++page) {
        if (page > 0) p.new_page();
        for (int line = 0; line < 60; ++line) {
          CanvasFont f;
          f.face = "Times New Roman";
          f.size = 10;
          p.canvas().set_font(f);
          p.canvas().text_out(200, 200 + line * 50,
                              "A line of the page that takes its room " + std::to_string(line));
        }
      }
      const bool ended = p.end_document(&error);
      // The failing file counts as "in the output" when it is the output path itself or starts
      // with the output path followed by "/", as page files inside the folder do.
      return std::string(ended ? "ended" : "failed") + ": " + file_error_text(p.write_error()) +
             (p.write_error_file() == output.string() ||
                      p.write_error_file().rfind(output.string() + "/", 0) == 0
                  ? " in the output"
                  : " elsewhere: " + p.write_error_file()) +
             "\n";
    };
    seen += print(PrinterKind::png_folder, disk / "pages");
    seen += std::string("pages folder: ") +
            (std::filesystem::exists(disk / "pages") ? "there" : "none") + "\n";
    corvina_test::WriteFile(disk / "older.ps", "%!PS older");
    // The filler leaves about 20 KiB free, too little for the PostScript document, which must fail
    // without touching older.ps.
    const std::string filler((96 - 20) * 1024, 'f');
    corvina_test::WriteFile(disk / "filler", filler);
    seen += print(PrinterKind::postscript_file, disk / "older.ps");
    seen += "older: " + ReadFile(disk / "older.ps") + "\n";
    // Not a byte left: not even the record of the pages' folder can be written.
    corvina_test::FillDisk(disk / "more filler");
    seen += print(PrinterKind::png_folder, disk / "later pages");
    seen += std::string("later pages folder: ") +
            (std::filesystem::exists(disk / "later pages") ? "there" : "none") + "\n";
    return seen;
  });
  if (answer == "no mount") GTEST_SKIP() << "this system mounts no file system for this user";
  EXPECT_EQ(answer,
            "failed: the disk is full in the output\n"
            "pages folder: none\n"
            "failed: the disk is full in the output\n"
            "older: %!PS older\n"
            "failed: the disk is full in the output\n"
            "later pages folder: none\n");
}

// A print killed while its PostScript waited for lp leaves the file in the temporary folder;
// the user's next print to a queue removes it, and leaves those of living prints alone.
TEST(Printer, AQueuePrintRemovesTheFilesOfKilledPrints) {
  // TMPDIR is redirected to the test folder. A child that exits at once, and is reaped, gives a
  // pid of a process no longer running. Print files named with that pid, including the hidden
  // ".tmp<pid>_0" form, must be removed. The file named with this process's own pid and the
  // unrelated name must stay.
  TempDir dir("printers_test");
  const char* kept = std::getenv("TMPDIR");
  const std::string before = kept ? kept : "";
  ::setenv("TMPDIR", dir.Path().c_str(), 1);
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  const std::string dead = "corvina-print-" + std::to_string(gone) + "-Ab12Cd";
  const std::string living = "corvina-print-" + std::to_string(::getpid()) + "-Ef34Gh";
  const std::string other = "corvina-printout.ps";
  for (const std::string& name :
       {dead, "." + dead + ".tmp" + std::to_string(gone) + "_0", living, other})
    corvina_test::WriteFile(dir.Path() / name, "%!PS\n");
  Printer p("some-queue", PrinterKind::cups, 300);
  std::string error;
  const bool begun = p.begin_document(&error);
  // Aborting also removes the print's own temporary file, so none of the new files appears in the
  // listing.
  p.abort_document();
  if (kept)
    ::setenv("TMPDIR", before.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  ASSERT_TRUE(begun) << error;
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
    left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{living, other}));
}

// A scheduler that hangs as it takes the job: lp is given up after the time CUPS gets to answer
// (the document is small; short here), with the reason, and the print's file goes.
TEST(Printer, AQueueThatDoesNotTakeTheDocumentIsGivenUpWithTheReason) {
  // The lp placed first on PATH sleeps for ten minutes, as a scheduler that never takes the job.
  // With 300 ms allowed, the error states the wait in whole seconds, reading 1, and no file but lp
  // is left in TMPDIR.
  TempDir dir("printers_test");
  corvina_test::WriteFile(dir.Path() / "lp", "#!/bin/sh\nexec sleep 600\n");
  std::filesystem::permissions(dir.Path() / "lp", std::filesystem::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  const char* tmp = std::getenv("TMPDIR");
  const std::string keptTmp = tmp ? tmp : "";
  ::setenv("PATH", (dir.Path().string() + ":" + path).c_str(), 1);
  ::setenv("TMPDIR", dir.Path().c_str(), 1);
  Printer p("some-queue", PrinterKind::cups, 300);
  p.set_cups_answer_ms(300);
  std::string error;
  const bool begun = p.begin_document(&error);
  if (begun) draw_something(p.canvas(), "waits for lp");
  // end_document is called only if the document began, so begun stays the sole reason for a
  // failure to begin.
  const bool delivered = begun && p.end_document(&error);
  ::setenv("PATH", path.c_str(), 1);
  if (tmp)
    ::setenv("TMPDIR", keptTmp.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  ASSERT_TRUE(begun) << error;
  EXPECT_FALSE(delivered);
  EXPECT_EQ(error,
            "CUPS did not take the document for some-queue within 1 seconds: the scheduler does "
            "not answer (lp)");
  for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
    EXPECT_EQ(e.path().filename(), "lp") << "left behind";
}

// Misuse yields false and a message, not an exception, except canvas() outside a document, which
// throws std::logic_error. A zero resolution is refused at begin_document with a message that
// mentions it.
TEST(Printer, ErrorsAreReportedNotThrown) {
  Printer p(kPostScriptPrinterName, PrinterKind::postscript_file, 300);
  std::string error;
  EXPECT_FALSE(p.end_document(&error));
  EXPECT_NE(error.find("no document"), std::string::npos);
  EXPECT_THROW(p.canvas(), std::logic_error);
  p.set_output("/nonexistent-folder/x/doc.ps");
  EXPECT_FALSE(p.begin_document(&error));
  EXPECT_NE(error.find("doc.ps"), std::string::npos) << error;
  EXPECT_FALSE(p.printing());

  Printer zero("zero", PrinterKind::png_folder, 0);
  EXPECT_FALSE(zero.begin_document(&error));
  EXPECT_NE(error.find("resolution"), std::string::npos) << error;
}

// Lines are split on "\n". A trailing "\r" and trailing blanks are removed, blank or
// whitespace-only lines are dropped, and a last line without a line end still counts.
TEST(CupsQueueListing, OneQueueALineWithoutLineEndsOrTrailingBlanks) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"", {}},
      {"PDF\n", {"PDF"}},
      {"PDF\nOffice_Laser", {"PDF", "Office_Laser"}},
      {"HP_LaserJet \r\n\n  \nLabel\r\n", {"HP_LaserJet", "Label"}},
  };
  for (const auto& [listing, queues] : cases)
    EXPECT_EQ(parse_cups_queue_listing(listing), queues) << listing;
}

}  // namespace
