// The printers a program can choose from, as Windows' printer list offers them. Two virtual
// printers are always there: one writes a PostScript file, one writes a PNG file per page
// into a folder, both at 300 dpi. The machine's CUPS queues follow when it has any; their
// documents go to `lp` as PostScript.
//
// A document is begin_document, drawing on canvas(), new_page between pages, end_document.
// A caller that prints several copies runs one document per copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas.h"
#include "platform/staged_files.h"

namespace platform {

// How long CUPS may take to answer (list its queues, take a document) before we give up.
inline constexpr int kCupsAnswerMs = 5000;

enum class Orientation { portrait, landscape };

enum class PrinterKind {
  postscript_file,  // PostScript into output() (a file)
  png_folder,       // page0001.png, page0002.png, ... into output() (a folder)
  cups,             // PostScript sent to the queue with lp, or into output() when set
};

class Printer {
 public:
  Printer(std::string name, PrinterKind kind, int dpi = 300);
  ~Printer();
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  const std::string& name() const { return name_; }
  PrinterKind kind() const { return kind_; }
  // Horizontal and vertical resolution (GetDeviceCaps LOGPIXELSX).
  int dpi() const { return dpi_; }

  // Paper in inches, as portrait (A4 unless set). Takes effect at the next page.
  void set_paper(double width_inches, double height_inches);
  // Takes effect at the next page, so a document can change it between pages.
  void set_orientation(Orientation o) { orientation_ = o; }
  Orientation orientation() const { return orientation_; }
  // The printable page in dots, for the current orientation.
  int page_width() const;
  int page_height() const;
  // Distance of the printable area from the paper's top edge (virtual printers: none).
  int offset_top() const { return 0; }

  // Where the output goes: the PostScript file, the PNG folder, or for a CUPS queue a
  // file that receives the PostScript instead of the queue (Windows' "print to file"). A path
  // on disk, written as it is (see output_path): no file of a name in another case is taken.
  void set_output(const std::string& path) { output_ = path; }
  const std::string& output() const { return output_; }
  // The job's title (the document name in the queue and the PostScript header).
  void set_title(const std::string& title) { title_ = title; }
  // How long a queue may take to answer before lp is given up (lp_answer_ms).
  void set_cups_answer_ms(int ms) { cups_answer_ms_ = ms; }

  // Starts a document on page 1. False with *error when the output cannot be made.
  bool begin_document(std::string* error = nullptr);
  bool printing() const { return canvas_ != nullptr; }
  // The canvas of the current page; only while printing.
  Canvas& canvas();
  void new_page();
  int page_number() const { return page_; }
  // Ends the document and delivers it (writes the last PNG, closes the PostScript file,
  // hands it to lp). False with *error when that fails.
  bool end_document(std::string* error = nullptr);
  // Drops the document: nothing more is written or sent.
  void abort_document();

  // Files written by the last document (PNG pages, or the PostScript file).
  const std::vector<std::string>& written_files() const { return written_; }
  // Why the last document's first file failed to be written (none when none failed), and that
  // file: a full disk is said in the program's own words.
  FileError write_error() const { return write_error_; }
  const std::string& write_error_file() const { return write_error_file_; }

 private:
  std::string png_page_name(int page) const;
  bool flush_png_page(std::string* error);
  bool end_png_document(std::string* error);
  void note_write_error(FileError e, const std::string& file);
  // The folders begin_document made for the pages, removed again when no page is kept.
  void remove_made_folders();

  std::string name_;
  PrinterKind kind_;
  int dpi_;
  double paper_width_ = 8.27;
  double paper_height_ = 11.69;
  Orientation orientation_ = Orientation::portrait;
  std::string output_;
  std::string title_;
  int cups_answer_ms_ = kCupsAnswerMs;
  std::unique_ptr<Canvas> canvas_;
  std::string temp_file_;  // the PostScript handed to lp
  // The PNG pages of the document, put in place of the older set only when it is whole.
  std::unique_ptr<StagedFiles> pages_;
  int page_ = 0;
  std::vector<std::string> written_;
  std::string page_error_;
  FileError write_error_ = FileError::none;
  std::string write_error_file_;
  std::vector<std::string> made_folders_;  // innermost first
};

inline constexpr const char* kPostScriptPrinterName = "PostScript File";
inline constexpr const char* kPngPrinterName = "PNG Pages";

class PrinterList {
 public:
  // No printer at all (tests; printers are then added one by one).
  static PrinterList empty() { return PrinterList(); }
  // The two virtual printers only (tests, machines without CUPS).
  static PrinterList virtual_only();
  // The virtual printers followed by the queues that `lpstat -e` names. The queues are asked
  // for at the first question only they can answer (their count, names or a name that is not
  // a virtual printer's): a run that keeps to the virtual printers never starts lpstat. CUPS
  // is given cups_answer_ms to answer (tests make it short).
  static PrinterList from_machine(int cups_answer_ms = kCupsAnswerMs);

  PrinterList(PrinterList&&) noexcept = default;
  PrinterList& operator=(PrinterList&&) noexcept = default;

  std::size_t count() const;
  // There is a printer at all; asks CUPS only when no virtual printer is there to say so.
  bool any() const;
  std::vector<std::string> names() const;
  // The names known without asking CUPS: the listed ones, the virtual ones while the queues
  // are still to be asked for.
  std::vector<std::string> known_names() const;
  Printer& at(std::size_t i);
  // The index of the printer with exactly this name, or -1.
  int index_of(const std::string& name) const;

  int selected_index() const { return selected_; }
  // Out-of-range indexes are ignored.
  void select(int index);
  Printer& selected() { return *printers_.at(static_cast<std::size_t>(selected_)); }

  // The machine's queues have been asked for (or are never to be).
  bool queues_listed() const { return !queues_pending_; }
  // Calls report once the queues have been asked for: at once when they have been, else
  // right after the listing. Only the last report given is kept.
  void when_listed(std::function<void()> report);

  // Adds a printer (for tests and for queues found later).
  void add(std::unique_ptr<Printer> printer);

  // Why the machine's queues may be missing from the list (see CupsQueues); empty when CUPS
  // listed them. An empty listing's reason is asked of CUPS here, the first time it is
  // needed: a run that names no printer never pays for that second lpstat.
  const std::string& cups_problem() const;
  bool cups_timed_out() const;

 private:
  PrinterList() = default;
  // Asks CUPS for its queues when that is still to be done. The list is read from one thread
  // at a time, so the const questions may fill it in.
  void list_queues() const;

  mutable std::vector<std::unique_ptr<Printer>> printers_;
  int selected_ = 0;
  mutable bool queues_pending_ = false;
  std::function<void()> listed_report_;
  mutable std::string cups_problem_;
  mutable bool cups_listed_none_ = false;  // cups_problem_ is still to be asked
  mutable bool cups_timed_out_ = false;
  int cups_answer_ms_ = kCupsAnswerMs;
};

// How long lp may take to take a document: as long as CUPS may take to answer, and the time to
// copy the document at 10 MB a second besides.
inline constexpr std::uintmax_t kLpBytesPerMs = 10 * 1024;
int lp_answer_ms(std::uintmax_t document_bytes, int cups_answer_ms = kCupsAnswerMs);

struct CupsQueues {
  std::vector<std::string> names;
  // Empty when CUPS listed its queues; else why there are none, in lpstat's words where it
  // gave any (no client, no answer in time, no scheduler, no queue). A listing that was
  // empty, with nothing said, sets listed_none instead: cups_empty_listing_problem() tells.
  std::string problem;
  bool timed_out = false;
  bool listed_none = false;
};

// The CUPS queues as `lpstat -e` lists them, waiting answer_ms at most.
CupsQueues list_cups_queues(int answer_ms = kCupsAnswerMs);
// Why `lpstat -e` listed nothing: no queue, with the scheduler's state in lpstat's words.
std::string cups_empty_listing_problem(int answer_ms = kCupsAnswerMs);
// The queue names of such a listing: one a line, trailing blanks and CR dropped, empty lines
// skipped.
std::vector<std::string> parse_cups_queue_listing(std::string_view listing);

}  // namespace platform
