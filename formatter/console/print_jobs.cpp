#include "formatter/console/print_jobs.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "formatter/common/file_services.h"
#include "formatter/common/run_messages.h"
#include "formatter/console/pdf_output.h"
#include "formatter/derived/derived_documents.h"
#include "formatter/pages/page_engine.h"
#include "formatter/pages/page_selection.h"
#include "formatter/pages/page_state.h"
#include "formatter/pages/print_surface.h"
#include "platform/files.h"

namespace tavrel {

namespace {

// Removes the page images a previous print left in the folder, so that it holds this
// document's pages only.
// Where one copy goes: the first copy keeps the plain name, later copies get "_N" so that no
// copy overwrites another (the PostScript file holds every copy and takes the plain name).
std::string CopyOutput(platform::PrinterKind kind, const std::string& file, int copy,
                       const FileContext& files) {
  const std::string ps = ChangeFileExtension(file, "ps");
  const std::string suffix = copy > 1 ? "_" + std::to_string(copy) : std::string();
  switch (kind) {
    case platform::PrinterKind::postscript_file:
      return MakePostScriptFileName(ps.substr(0, ps.size() - 3) + suffix + ".ps", files);
    case platform::PrinterKind::png_folder:
      return MakePostScriptFileName(ps.substr(0, ps.size() - 3) + "_pages" + suffix, files);
    case platform::PrinterKind::cups:
      break;
  }
  return std::string();
}

}  // namespace

void JobControl::SetUpPrintContext(PageEngineContext& ctx, const PrintJob& job,
                                   FormattedFileCache& cache, RunMessages& messages) {
  ctx.Settings = &job.Snapshot;
  ctx.Fonts = {printSetup_->Fonts.PrinterFonts.get(), printSetup_->Fonts.PreviewFonts.get(),
               printSetup_->PrinterData.get(), &printSetup_->Fonts.AutoVariant};
  ctx.Cache = &cache;
  ctx.Notifier = outlets_.Notifier;
  ctx.Files = job.Files;
  ctx.Print = printControl_.get();
  ctx.Messages = &messages;
}

void JobControl::BindPrintContext(PageEngineContext* ctx) {
  std::lock_guard<std::mutex> lock(runMutex_);
  currentPrint_ = ctx;
  if (outlets_.ConsoleView) outlets_.ConsoleView->Page = ctx;
}

void JobControl::RunPdfPrintJob(PrintJob& job) {
  PrintCurrentCopy = 1;
  FormattedFileCache cache;
  PageEngineContext ctx;
  RunMessages messages(job.Snapshot, *outlets_.List, *outlets_.Boxes, *outlets_.Notifier);
  SetUpPrintContext(ctx, job, cache, messages);
  BindPrintContext(&ctx);
  PdfJob pdf;
  pdf.Engine = &ctx;
  pdf.Printer = job.Printer;
  pdf.FileName = platform::output_path(job.File);
  const PdfJobResult made = RunPdfJob(pdf);
  const bool fatal = !ctx.ThreadErrorText.empty();
  BindPrintContext(nullptr);
  result_.PrintOutput = made.PsFile;
  result_.PrintedPages = made.Pages;
  result_.PrintedFiles.clear();
  if (made.ConverterStarted && made.Conversion.ok())
    result_.PrintedFiles.push_back(made.Conversion.PdfFile);
  // A fatal engine error is shown by the main window on code 13 with value 2, sent by the
  // engine itself.
  if (!fatal && !made.ok()) Fail(made.Error);
  const bool abandoned = printControl_->Abandoned.load() != 0;
  PrintExitCode = fatal || !made.ok() || abandoned ? kExitJobFailed : kExitOk;
  if (!fatal) outlets_.Notifier->Send(MN_PRINT_DONE, 0);
  printThreadDone_ = true;
  outlets_.Main->Wake();
}

// An outdated ".taf" would print what the document no longer says: it is made anew from the
// current ".fmt" and ".fun", or, where that fails, the ".fmt" is printed; the list says which.
void JobControl::RemakeTextAndFootnotes(PrintJob& job) {
  RunMessages messages(job.Snapshot, *outlets_.List, *outlets_.Boxes, *outlets_.Notifier);
  // The job thread keeps the context its jobs share: this thread makes its own.
  DerivedContext context;
  const DerivedJobResult made = MakeDerivedDocument(
      'Z', DerivedJobInput{job.Snapshot, job.Files.CurrentDocument, context}, messages);
  if (!made.Failed && !made.Stopped && messages.ErrorCount == 0) {
    messages.ReportFormatInfo(Text(MessageId::kTextAndFootnotesMadeAnew, {job.File}));
    return;
  }
  const std::string fmt = ChangeFileExtension(job.File, "fmt");
  messages.ReportFormatInfo(Text(MessageId::kTextAndFootnotesOutdated, {job.File, fmt}));
  job.File = fmt;
  result_.PrintedFile = fmt;
  std::lock_guard<std::mutex> lock(runMutex_);
  printFile_ = fmt;
}

void JobControl::RunPrintJob(PrintJob& job) {
  SyncEditorFile("taf,fmt", job.Files);
  if (job.RemakeTextAndFootnotes) RemakeTextAndFootnotes(job);
  if (job.PostScript) return RunPdfPrintJob(job);
  platform::Printer& printer = *job.Printer;
  PageSelection selection;
  if (!job.Options.PageList.empty()) ParsePageList(job.Options.PageList, selection);
  selection.Inverted = job.Options.ExcludePages;
  selection.OddPages = job.Options.PrintOddPages;
  selection.EvenPages = job.Options.PrintEvenPages;
  const int copies = PrintCopies.load();
  const auto abandoned = [this] { return printControl_->Abandoned.load() != 0; };
  // The file printer has one file to write: every copy goes into the one document.
  const bool oneDocument = printer.kind() == platform::PrinterKind::postscript_file;
  bool fatal = false;
  int pages = 0;
  std::vector<std::string> written;
  std::string error;
  std::string shownOutput;
  RunMessages messages(job.Snapshot, *outlets_.List, *outlets_.Boxes, *outlets_.Notifier);
  // Ends the document and reports what it delivered.
  auto deliver = [&](int documentPages) {
    std::string printerError;
    if (!printer.end_document(&printerError)) {
      if (const auto full = FullDiskMessage(printer.write_error()))
        error = Text(*full, {printer.write_error_file()});
      else
        error = Text(MessageId::kPrinterError, {printer.name(), printerError});
      return;
    }
    for (const std::string& f : printer.written_files()) written.push_back(f);
    const std::string count = std::to_string(documentPages);
    switch (printer.kind()) {
      case platform::PrinterKind::postscript_file:
        Say(Text(MessageId::kPostScriptFilePages, {shownOutput, count}));
        break;
      case platform::PrinterKind::png_folder:
        Say(Text(MessageId::kPngPages, {count, shownOutput}));
        break;
      case platform::PrinterKind::cups:
        Say(Text(MessageId::kPagesSentToPrinter, {count, printer.name()}));
        break;
    }
  };
  // A stop pressed before the first copy began still lets its current page (the first) print.
  for (int copy = 1; copy <= copies && !printControl_->Abort.load() &&
                     (copy == 1 || !printStopRequested_.load()) && error.empty();
       ++copy) {
    PrintCurrentCopy = copy;
    if (copy == 1 || !oneDocument) {
      std::string output = CopyOutput(printer.kind(), job.File, copy, job.Files);
      // The printer opens files by their names on disk (UTF-8); messages show the suite's name.
      // The document's own output, never a file whose name differs from it only in case.
      shownOutput = output;
      if (!output.empty()) output = platform::output_path(output);
      if (copy == 1) result_.PrintOutput = output;
      printer.set_output(output);
      printer.set_title(job.Title);
    }

    PrinterPrintSurface surface(printer);
    FormattedFileCache cache;
    PageEngineContext ctx;
    SetUpPrintContext(ctx, job, cache, messages);
    ctx.Printer = &surface;
    ctx.Selection = selection;
    BindPrintContext(&ctx);
    // The engine sends MN_PRINT_DONE with value 2 itself when it stops on a fatal error.
    RenderFormattedPages(ctx, platform::output_path(job.File), false, job.PostScript);
    // The last printed page may have been held back: the window shows it while the document
    // goes to the printer, which may take a while.
    outlets_.Notifier->Flush();
    fatal = !ctx.ThreadErrorText.empty();
    BindPrintContext(nullptr);
    if (fatal || surface.Pages() == 0 || abandoned()) {
      printer.abort_document();
      if (abandoned()) break;
      if (!fatal) error = Text(MessageId::kNoPagePrinted, {job.File});
      break;
    }
    pages += surface.Pages();
    if (!oneDocument) deliver(surface.Pages());
  }
  if (oneDocument && printer.printing()) {
    if (error.empty() && !fatal && !abandoned())
      deliver(pages);
    else
      printer.abort_document();
  }
  result_.PrintedPages = pages;
  result_.PrintedFiles = written;
  if (!error.empty()) Fail(error);
  PrintExitCode = fatal || !error.empty() || pages == 0 || abandoned() ? kExitJobFailed : kExitOk;
  if (!fatal) outlets_.Notifier->Send(MN_PRINT_DONE, 0);
  printThreadDone_ = true;
  outlets_.Main->Wake();
}

}  // namespace tavrel
