/*
 * Drives one printed document at a time on one of three outputs: a folder of PNG pages (an
 * ImageCanvas whose pages are staged in StagedFiles and committed at the end), a PostScript file,
 * or a CUPS queue that gets a temporary PostScript file through lp. A caller runs begin_document
 * before canvas(), then new_page as needed, and ends with end_document or abort_document; the
 * destructor also aborts. Only the first file write error is kept, with its file name. PrinterList
 * starts with the two virtual printers and runs lpstat only when a caller first needs a queue, a
 * count or the CUPS state, then reports through when_listed.
 */
#include "platform/printers.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/cairo_canvas.h"
#include "platform/decimal.h"
#include "platform/postscript_canvas.h"
#include "platform/process.h"
#include "platform/staged_files.h"
#include "platform/text.h"

namespace platform {

namespace {

// A null pointer is allowed: the message is then dropped.
void set_error(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// The PostScript for a CUPS queue is named "corvina-print-PID-XXXXXX" by the process that
// prints it; its hidden temporaries begin with "." and the same name.
constexpr std::string_view kPrintFilePrefix = "corvina-print-";
// The hidden journal StagedFiles keeps in the page folder while PNG pages wait to be committed.
constexpr const char* kPageJournalName = ".corvina-pages-journal";

// The user's files of prints whose process was killed before it could remove them.
void remove_abandoned_print_files(const std::string& folder) {
  // When the folder cannot be opened, the iterator is empty and nothing is removed.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    const std::string file = e.path().filename().string();
    std::string_view name = file;
    // One leading dot is dropped so hidden temporaries match the same prefix as the print file.
    if (!name.empty() && name.front() == '.') name.remove_prefix(1);
    if (name.substr(0, kPrintFilePrefix.size()) != kPrintFilePrefix) continue;
    const std::string_view rest = name.substr(kPrintFilePrefix.size());
    // For "corvina-print-4321-aB3xYz", rest is "4321-aB3xYz": four digits give pid 4321, followed
    // by the required "-".
    const DecimalNumber pid = read_digits(rest);
    struct stat st;
    // lstat keeps symbolic links out: only regular files owned by this effective user are
    // candidates.
    if (pid.length == 0 || rest.substr(pid.length, 1) != "-" ||
        ::lstat(e.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
      continue;
    // A file whose writer is still running is left alone.
    if (writer_process_gone(static_cast<long>(pid.value))) ::unlink(e.path().c_str());
  }
}

// Text without the blanks and line ends around it; inner line ends become "; ".
std::string trimmed(std::string text) {
  // Carriage returns become blanks so that the trimming below removes them at line ends.
  for (char& c : text)
    if (c == '\r') c = ' ';
  std::string out;
  std::size_t start = 0;
  // "<=" also takes the piece after the last line end; " a \r\n\n b" gives "a; b", and empty text
  // gives "".
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // On an all-blank line find_first_not_of gives npos, so the whole line is erased.
    line.erase(0, line.find_first_not_of(" \t"));
    line.erase(line.find_last_not_of(" \t") + 1);
    if (!line.empty()) out += (out.empty() ? "" : "; ") + line;
    start = end + 1;
  }
  return out;
}

// What a program that failed said about it, or its exit status when it said nothing.
std::string program_words(const ProgramResult& run, const std::string& what) {
  // Error output comes first, then normal output, and only then the bare exit status.
  std::string words = trimmed(run.errors);
  if (words.empty()) words = trimmed(run.output);
  if (words.empty()) words = what + " ended with status " + std::to_string(run.status);
  return words;
}

}  // namespace

CupsQueues list_cups_queues(int answer_ms) {
  CupsQueues queues;
  const ProgramResult listing = run_program_bounded({"lpstat", "-e"}, answer_ms);
  if (listing.timed_out) {
    queues.timed_out = true;
    // Milliseconds are rounded up to whole seconds: 1500 ms is reported as 2 seconds.
    queues.problem = "CUPS did not answer within " + std::to_string((answer_ms + 999) / 1000) +
                     " seconds (lpstat -e)";
  } else if (listing.status < 0) {
    queues.problem = "lpstat cannot be started: no CUPS client is installed";
  } else if (listing.status != 0) {
    queues.problem = program_words(listing, "lpstat -e");
  } else {
    queues.names = parse_cups_queue_listing(listing.output);
    // An empty listing is no error here; cups_problem later asks the scheduler why.
    queues.listed_none = queues.names.empty();
  }
  return queues;
}

std::string cups_empty_listing_problem(int answer_ms) {
  // lpstat lists nothing, and says nothing, when the scheduler is not running; its state
  // tells that apart from a CUPS without queues.
  const ProgramResult state = run_program_bounded({"lpstat", "-r"}, answer_ms);
  // lpstat -r may answer on either stream, so both are joined before trimming.
  const std::string words = trimmed(state.output + state.errors);
  return "no CUPS queue" + (words.empty() ? std::string() : " (" + words + ")");
}

std::vector<std::string> parse_cups_queue_listing(std::string_view out) {
  std::vector<std::string> queues;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    std::string line(out.substr(start, end - start));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) queues.push_back(line);
    start = end + 1;
  }
  return queues;
}

// The time allowed grows with the document: each kLpBytesPerMs bytes add one millisecond to the
// CUPS answer time.
int lp_answer_ms(std::uintmax_t document_bytes, int cups_answer_ms) {
  const std::uintmax_t copy = document_bytes / kLpBytesPerMs;
  // The added time is capped at an hour, which also keeps the conversion to int from overflowing.
  return cups_answer_ms + static_cast<int>(std::min<std::uintmax_t>(copy, 3600 * 1000));
}

// ---- Printer ----------------------------------------------------------------------------

Printer::Printer(std::string name, PrinterKind kind, int dpi)
    : name_(std::move(name)), kind_(kind), dpi_(dpi) {}

// A document still open when the printer goes away is given up, not written.
Printer::~Printer() { abort_document(); }

void Printer::set_paper(double width_inches, double height_inches) {
  // Zero, negative, infinite or NaN sizes are ignored and the paper size already set stays.
  if (width_inches > 0 && height_inches > 0 && std::isfinite(width_inches) &&
      std::isfinite(height_inches)) {
    paper_width_ = width_inches;
    paper_height_ = height_inches;
  }
}

int Printer::page_width() const {
  // Landscape swaps the sides: 8.5 x 11 inch paper at 300 dpi is 2550 dots wide in portrait and
  // 3300 in landscape.
  const double w = orientation_ == Orientation::portrait ? paper_width_ : paper_height_;
  return static_cast<int>(std::lround(w * dpi_));
}

int Printer::page_height() const {
  const double h = orientation_ == Orientation::portrait ? paper_height_ : paper_width_;
  return static_cast<int>(std::lround(h * dpi_));
}

Canvas& Printer::canvas() {
  // Drawing is only possible between begin_document and its end; otherwise a logic_error is
  // thrown.
  if (!canvas_) throw std::logic_error("printer canvas used outside a document");
  return *canvas_;
}

namespace {

// A name png_page_name gives: "page", four digits or more, ".png", in exactly that case.
bool is_png_page_name(std::string_view name) {
  // "page0001.png" and "page12345.png" pass; "page12.png" (too few digits) and "Page0001.png" do
  // not.
  constexpr std::string_view head = "page";
  constexpr std::string_view tail = ".png";
  if (name.size() < head.size() + 4 + tail.size() || name.substr(0, head.size()) != head ||
      name.substr(name.size() - tail.size()) != tail)
    return false;
  const std::string_view digits = name.substr(head.size(), name.size() - head.size() - tail.size());
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string Printer::png_page_name(int page) const {
  char buf[32];
  // %04d pads to at least four digits, matching is_png_page_name, and page 12345 still gives a
  // valid name.
  std::snprintf(buf, sizeof buf, "page%04d.png", page);
  return (std::filesystem::path(output_) / buf).string();
}

bool Printer::begin_document(std::string* error) {
  // A document still in progress is given up first, and every per-document record is cleared
  // before a new one starts.
  abort_document();
  written_.clear();
  page_error_.clear();
  write_error_ = FileError::none;
  write_error_file_.clear();
  made_folders_.clear();
  if (dpi_ <= 0) {
    set_error(error, "printer " + name_ + " has no resolution");
    return false;
  }
  page_ = 1;
  switch (kind_) {
    case PrinterKind::png_folder: {
      if (output_.empty()) output_ = temp_directory() + "/corvina-pages";
      std::error_code ec;
      // Each missing folder on the way to output_ is recorded, deepest first, before any is made,
      // so a failure can remove exactly these.
      for (std::filesystem::path f = output_; !f.empty() && !std::filesystem::exists(f, ec);
           f = f.parent_path()) {
        made_folders_.push_back(f.string());
        // The parent of a root path is itself; without this check the loop would not end.
        if (f == f.parent_path()) break;
      }
      std::filesystem::create_directories(output_, ec);
      std::error_code there;
      // Success is judged by whether the folder exists afterwards, not by ec alone.
      if (!std::filesystem::is_directory(output_, there)) {
        note_write_error(ec.value() ? write_error_from_errno(ec.value()) : FileError::io_error,
                         output_);
        // The cause, as the PostScript file names its own: a folder the user may not write in,
        // a file that stands where the folder would.
        std::string cause;
        if (is_full_disk(write_error_))
          cause = file_error_text(write_error_);
        else if (std::filesystem::exists(output_, there))
          cause = "it is a file";
        else if (ec)
          cause = std::strerror(ec.value());
        set_error(error, "folder " + output_ + " cannot be created" +
                             (cause.empty() ? std::string() : ": " + cause));
        remove_made_folders();
        return false;
      }
      canvas_ = std::make_unique<ImageCanvas>(dpi_, page_width(), page_height());
      // Pages are staged so that an older document's pages stay untouched until commit.
      pages_ = std::make_unique<StagedFiles>(kPageJournalName);
      return true;
    }
    case PrinterKind::postscript_file:
    case PrinterKind::cups: {
      std::string path;
      if (kind_ == PrinterKind::cups && output_.empty()) {
        // Leftovers of killed prints are cleared before a new temporary file is added beside them.
        remove_abandoned_print_files(temp_directory());
        std::string templ = temp_directory() + "/" + std::string(kPrintFilePrefix) +
                            std::to_string(::getpid()) + "-XXXXXX";
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        // mkstemp fills in the XXXXXX and creates the file; its descriptor is closed because the
        // canvas is given the path instead.
        const int fd = mkstemp(buf.data());
        if (fd < 0) {
          set_error(error, "temporary file for printer " + name_ +
                               " cannot be created: " + std::strerror(errno));
          return false;
        }
        close(fd);
        temp_file_ = buf.data();
        path = temp_file_;
      } else {
        if (output_.empty()) output_ = temp_directory() + "/corvina-print.ps";
        path = output_;
      }
      auto ps = std::make_unique<PostScriptCanvas>(path, dpi_, page_width(), page_height(),
                                                   title_.empty() ? name_ : title_);
      if (!ps->ok()) {
        set_error(error, ps->error());
        // The temporary file made above would otherwise be left behind.
        if (!temp_file_.empty()) std::remove(temp_file_.c_str());
        temp_file_.clear();
        return false;
      }
      canvas_ = std::move(ps);
      return true;
    }
  }
  // Reached only for a kind the switch does not handle.
  return false;
}

bool Printer::flush_png_page(std::string* error) {
  // The cast holds because begin_document gives png_folder printers an ImageCanvas.
  auto* image = static_cast<ImageCanvas*>(canvas_.get());
  const std::string path = png_page_name(page_);
  std::string e, bytes;
  if (!image->png_bytes(bytes, &e)) {
    set_error(error, e);
    return false;
  }
  if (const FileError written = pages_->write(path, bytes); written != FileError::none) {
    note_write_error(written, path);
    set_error(error, "PNG file " + path + " cannot be written: " + file_error_text(written));
    return false;
  }
  // written_ lets end_png_document tell this document's pages from older ones.
  written_.push_back(path);
  return true;
}

bool Printer::end_png_document(std::string* error) {
  // The last page is flushed first; a failure recorded earlier by new_page still fails the whole
  // document.
  bool ok = flush_png_page(error);
  if (ok && !page_error_.empty()) {
    set_error(error, page_error_);
    ok = false;
  }
  canvas_.reset();
  std::string failed;
  // When ok is already false the commit is skipped; either way the staged pages are dropped and
  // the folders this document made are removed.
  if (!ok || pages_->commit(&failed) != FileError::none) {
    if (ok) set_error(error, "PNG file " + failed + " cannot be put in place");
    pages_.reset();
    remove_made_folders();
    return false;
  }
  pages_.reset();
  // The pages of a longer older document that this one has not replaced. One that stays would
  // show as a page of this document: the document is not delivered as it should be.
  // Only files named as this printer names its pages go: the mask finds names of any case and
  // any tail, and the user's "Page-cover.PNG" beside them is no page. The written pages are
  // known by their names, as the folder may be found under a name of another case.
  for (const DirEntry& e : find_files(join_path(output_, "page*.png"), 0)) {
    if (!is_png_page_name(e.disk_name)) continue;
    if (std::any_of(written_.begin(), written_.end(), [&](const std::string& page) {
          return extract_file_name(page) == e.disk_name;
        }))
      continue;
    // A page that cannot be removed fails the document, but the pages already committed stay.
    if (!erase_file(exact_disk_name(e.path))) {
      set_error(error, "the older page " + e.path + " cannot be removed");
      return false;
    }
  }
  return true;
}

void Printer::new_page() {
  // Without a document in progress, the call does nothing.
  if (!canvas_) return;
  if (kind_ == PrinterKind::png_folder) {
    // A failed page is reported by end_document; printing goes on as a driver would.
    if (!flush_png_page(&page_error_) && page_error_.empty())
      page_error_ = "PNG page cannot be written";
    // The canvas is cleared to the current size, which may differ after a change of orientation.
    static_cast<ImageCanvas*>(canvas_.get())->clear(page_width(), page_height());
  } else {
    static_cast<PostScriptCanvas*>(canvas_.get())->new_page(page_width(), page_height());
  }
  // page_ numbers the PNG file of the next page.
  ++page_;
}

bool Printer::end_document(std::string* error) {
  if (!canvas_) {
    set_error(error, "no document was begun on printer " + name_);
    return false;
  }
  if (kind_ == PrinterKind::png_folder) return end_png_document(error);
  bool ok = true;
  auto* ps = static_cast<PostScriptCanvas*>(canvas_.get());
  if (!ps->finish()) {
    note_write_error(ps->write_error(), output_);
    set_error(error, ps->error());
    ok = false;
  }
  // The canvas is reset only after finish so that its destructor does not write the file again.
  canvas_.reset();
  if (kind_ == PrinterKind::cups && !temp_file_.empty()) {
    if (ok) {
      std::error_code ec;
      // When the size cannot be read, file_size returns the largest value, which the hour cap in
      // lp_answer_ms bounds.
      const int limit = lp_answer_ms(std::filesystem::file_size(temp_file_, ec), cups_answer_ms_);
      // The queue takes the title in UTF-8 (the scheduler refuses other bytes); ours may name
      // the document in Windows characters.
      const std::string title = title_.empty() ? std::string("Corvina")
                                : is_valid_utf8(title_)
                                    ? title_
                                    : code_page_to_utf8(title_, CodePage::cp1252);
      // "--" ends the options so that a file name starting with "-" is still taken as the file.
      const ProgramResult lp =
          run_program_bounded({"lp", "-d", name_, "-t", title, "--", temp_file_}, limit);
      if (lp.timed_out) {
        set_error(error, "CUPS did not take the document for " + name_ + " within " +
                             std::to_string((limit + 999) / 1000) +
                             " seconds: the scheduler does not answer (lp)");
        ok = false;
      } else if (lp.status != 0) {
        set_error(error, lp.status < 0 ? "lp cannot be started"
                                       : "lp refused the document for " + name_ + ": " +
                                             program_words(lp, "lp"));
        ok = false;
      }
    }
    // The temporary file goes whether or not lp took the document.
    std::remove(temp_file_.c_str());
    temp_file_.clear();
  } else if (ok) {
    // Only a PostScript file that was written in full is recorded.
    written_.push_back(output_);
  }
  return ok;
}

void Printer::abort_document() {
  // The canvas finishes and writes its document as it goes away: one given up must leave the
  // older file as it was.
  if (canvas_ && kind_ != PrinterKind::png_folder)
    static_cast<PostScriptCanvas*>(canvas_.get())->abandon();
  // abandon must come before the reset, since destroying the canvas would otherwise write the
  // file.
  canvas_.reset();
  if (pages_) {
    pages_.reset();  // the older pages stay as they were
    // Only folders this document created are removed, and only when they are empty.
    remove_made_folders();
  }
  if (!temp_file_.empty()) {
    std::remove(temp_file_.c_str());
    temp_file_.clear();
  }
}

void Printer::note_write_error(FileError e, const std::string& file) {
  // A later error never replaces the first, and FileError::none records nothing.
  if (write_error_ != FileError::none || e == FileError::none) return;
  write_error_ = e;
  write_error_file_ = file;
}

void Printer::remove_made_folders() {
  std::error_code ec;
  for (const std::string& folder : made_folders_)
    if (!std::filesystem::remove(folder, ec)) break;  // not empty: something else is kept there
  made_folders_.clear();
}

// ---- PrinterList ------------------------------------------------------------------------

PrinterList PrinterList::virtual_only() {
  // Both virtual printers print at 300 dpi.
  PrinterList list;
  list.printers_.push_back(
      std::make_unique<Printer>(kPostScriptPrinterName, PrinterKind::postscript_file, 300));
  list.printers_.push_back(
      std::make_unique<Printer>(kPngPrinterName, PrinterKind::png_folder, 300));
  return list;
}

PrinterList PrinterList::from_machine(int cups_answer_ms) {
  PrinterList list = virtual_only();
  // The lpstat call is deferred until something needs the queues.
  list.queues_pending_ = true;
  list.cups_answer_ms_ = cups_answer_ms;
  return list;
}

void PrinterList::list_queues() const {
  // Listing runs at most once; clearing the flag first also keeps index_of below from listing
  // again.
  if (!queues_pending_) return;
  queues_pending_ = false;
  CupsQueues queues = list_cups_queues(cups_answer_ms_);
  cups_problem_ = queues.problem;
  cups_listed_none_ = queues.listed_none;
  cups_timed_out_ = queues.timed_out;
  for (const auto& q : queues.names) {
    // A queue named like a printer already known, a virtual one included, is skipped.
    if (index_of(q) >= 0) continue;
    printers_.push_back(std::make_unique<Printer>(q, PrinterKind::cups, 300));
    printers_.back()->set_cups_answer_ms(cups_answer_ms_);
  }
  if (listed_report_) listed_report_();
}

void PrinterList::when_listed(std::function<void()> report) {
  // A report given while listing is pending replaces any earlier one; once listed, it runs at
  // once.
  if (queues_pending_)
    listed_report_ = std::move(report);
  else if (report)
    report();
}

const std::string& PrinterList::cups_problem() const {
  list_queues();
  // The scheduler is asked why the listing was empty only once, when the problem is first wanted.
  if (cups_listed_none_) {
    cups_listed_none_ = false;
    cups_problem_ = cups_empty_listing_problem(cups_answer_ms_);
  }
  return cups_problem_;
}

bool PrinterList::cups_timed_out() const {
  list_queues();
  return cups_timed_out_;
}

std::size_t PrinterList::count() const {
  list_queues();
  return printers_.size();
}

bool PrinterList::any() const {
  // The virtual printers are normally present, so this seldom has to run lpstat.
  if (printers_.empty()) list_queues();
  return !printers_.empty();
}

std::vector<std::string> PrinterList::names() const {
  list_queues();
  return known_names();
}

// Unlike names(), this never starts the listing.
std::vector<std::string> PrinterList::known_names() const {
  std::vector<std::string> r;
  for (const auto& p : printers_) r.push_back(p->name());
  return r;
}

Printer& PrinterList::at(std::size_t i) {
  // Listing is triggered only for an index beyond the printers known; one still out of range
  // throws from vector::at.
  if (i >= printers_.size()) list_queues();
  return *printers_.at(i);
}

// A queue that bears a virtual printer's name is not listed: a name found before the
// listing is found for good.
int PrinterList::index_of(const std::string& name) const {
  // Known printers are searched first; on a miss, the queues are listed and the search repeats
  // once, since listing clears queues_pending_.
  for (std::size_t i = 0; i < printers_.size(); ++i)
    if (printers_[i]->name() == name) return static_cast<int>(i);
  if (!queues_pending_) return -1;
  list_queues();
  return index_of(name);
}

void PrinterList::select(int index) {
  // Negative indexes and indexes still out of range after listing leave the selection unchanged.
  if (index >= 0 && static_cast<std::size_t>(index) >= printers_.size()) list_queues();
  if (index >= 0 && static_cast<std::size_t>(index) < printers_.size()) selected_ = index;
}

void PrinterList::add(std::unique_ptr<Printer> printer) {
  // A null printer is ignored; names are not checked for duplicates.
  if (printer) printers_.push_back(std::move(printer));
}

}  // namespace platform
