#include "formatter/console/pdf_output.h"

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <vector>

#include "formatter/common/bilingual_texts.h"
#include "formatter/common/file_services.h"
#include "formatter/common/messages.h"
#include "formatter/common/notifications.h"
#include "formatter/common/settings_record.h"
#include "formatter/pages/page_engine.h"
#include "formatter/pages/print_surface.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"

namespace tavrel {

namespace {

constexpr const char* kCreator = "Corvina 0.99a https://corvina.example.org";

std::string InLanguage(std::uint8_t language, std::string_view germanCp850,
                       std::string_view english) {
  return language == 1 ? ToDisplayText(germanCp850) : std::string(english);
}

// A record of an earlier version may name a Windows batch file ("util\\gs.bat"), which
// cannot run here; Ghostscript's ps2pdf takes the same "* #" parameters.
std::string ConverterProgram(const std::string& configured) {
  constexpr const char* kDefaultConverter = "ps2pdf";
  if (configured.empty()) return kDefaultConverter;
  // The settings record is a Windows-side text: "\\" separates there.
  const std::string name = MakeUpperCase(ExtractFileNamePart(platform::windows_path(configured)));
  if ((name == "GS.BAT" || name == "GS.CMD") && !platform::file_exists(configured))
    return kDefaultConverter;
  return configured;
}

// The rest of `from` onto `to`, a block at a time: the PostScript of a long document is far
// larger than what printing it holds otherwise.
bool CopyStream(std::FILE* from, std::FILE* to) {
  std::vector<char> block(std::size_t{1} << 20);
  std::size_t n = 0;
  while ((n = std::fread(block.data(), 1, block.size(), from)) > 0)
    if (std::fwrite(block.data(), 1, n, to) != n) return false;
  return !std::ferror(from);
}

}  // namespace

std::string TwoDigitText(int number) {
  return (number >= 0 && number < 10 ? "0" : "") + std::to_string(number);
}

std::string PdfCreationDate(const std::tm& when) {
  return "D:" + std::to_string(when.tm_year + 1900) + TwoDigitText(when.tm_mon + 1) +
         TwoDigitText(when.tm_mday) + TwoDigitText(when.tm_hour) + TwoDigitText(when.tm_min) +
         TwoDigitText(when.tm_sec);
}

std::string PdfStringText(std::string_view cp850) {
  const ByteTable& table = PdfTextTable();
  std::string out;
  out.reserve(cp850.size());
  for (char ch : cp850) {
    const char c = static_cast<char>(table[static_cast<std::uint8_t>(ch)]);
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string PdfMarksText(const PdfDocumentValues& values, bool withOutline, const std::tm& when) {
  std::string out = "\r\n";
  auto line = [&out](std::string_view text) {
    out += text;
    out += "\r\n";
  };
  line("systemdict /pdfmark known not {userdict /pdfmark systemdict /cleartomark get put } if [");
  line("/Author (" + PdfStringText(values.Author) + ")");
  line("/Title (" + PdfStringText(values.Title) + ")");
  line("/Subject (" + PdfStringText(values.Subject) + ")");
  line("/Keywords (" + PdfStringText(values.Keywords) + ")");
  line("/CreationDate (" + PdfCreationDate(when) + ")");
  out.append("/Creator (").append(kCreator).append(")\r\n");
  line("/DOCINFO pdfmark");
  line(withOutline ? "[/PageMode /UseOutlines /Page 1 /View [/XYZ null null 1] /DOCVIEW pdfmark"
                   : "[/PageMode /UseNone /Page 1 /View [/XYZ null null 1] /DOCVIEW pdfmark");
  return out;
}

std::string PdfMarkErrorText(std::uint8_t language, int step) {
  const std::string n = std::to_string(step);
  return InLanguage(language, "Fehler " + n + " beim Anh\x84ngen der PDFmarks an die PS-Datei",
                    "Error " + n + " while appending PDFmarks to the PS file");
}

PdfMarkResult AppendPdfMarks(const std::string& documentFileName, const PdfDocumentValues& values,
                             const FileContext& files, MainNotifier* notifier,
                             const std::tm& when) {
  PdfMarkResult result;
  const std::uint8_t language = files.Settings ? files.Settings->Language : 0;
  auto fail = [&](int step) {
    result.FailedStep = step;
    result.Error = PdfMarkErrorText(language, step);
    return result;
  };
  const std::string outlineName = ChangeFileExtension(documentFileName, "ps_cnt");
  const bool withOutline =
      files.Settings && files.Settings->PsWithContents != 0 && OutputExists(outlineName);
  if (values.Empty() && !withOutline) return result;
  if (notifier) notifier->Post(MN_APPENDING_PDFMARKS, 0);

  const std::string psName =
      MakePostScriptFileName(ChangeFileExtension(documentFileName, "ps"), files);
  // Only an existing PostScript file gets marks: "a" would create one from nothing.
  if (!OutputExists(psName)) return fail(1);
  const std::string text = PdfMarksText(values, withOutline, when);
  platform::FilePtr outline;
  if (withOutline && !(outline = platform::open_file(ExactOutputName(outlineName), "rb")))
    return fail(2);
  // The marked file replaces the old one whole: a full disk or a kill leaves the PostScript as
  // it was, never with half a pdfmark that would make the converter fail on the whole file.
  const platform::FilePtr old = platform::open_file(ExactOutputName(psName), "rb");
  if (!old) return fail(1);
  int unread = 0;  // the step of a file that could not be read to its end
  const auto write = [&](std::FILE* f) {
    if (!CopyStream(old.get(), f)) {
      unread = std::ferror(old.get()) ? 1 : 0;
      return false;
    }
    if (std::fwrite(text.data(), 1, text.size(), f) != text.size()) return false;
    if (outline && !CopyStream(outline.get(), f)) {
      unread = std::ferror(outline.get()) ? 2 : 0;
      return false;
    }
    return true;
  };
  const platform::FileError replaced = platform::replace_file_atomic(
      psName, write, platform::no_drives(), platform::ReplaceOptions{false, false});
  // A file the user may not write is one that cannot be opened to append to.
  if (replaced == platform::FileError::unwritable) return fail(1);
  if (const auto full = FullDiskText(language, replaced, psName)) {
    fail(3);
    result.Error = *full;
    return result;
  }
  if (replaced != platform::FileError::none) return fail(unread != 0 ? unread : 3);
  result.Appended = true;
  return result;
}

std::vector<std::string> PdfConverterArguments(std::string_view parameters,
                                               const std::string& psFileName,
                                               const std::string& pdfFileName,
                                               const std::string& baseName) {
  std::vector<std::string> args = platform::split_command_line(parameters);
  for (std::string& arg : args) {
    std::string out;
    for (char c : arg) {
      switch (c) {
        case '*':
          out += psFileName;
          break;
        case '#':
          out += pdfFileName;
          break;
        case '&':
          out += baseName;
          break;
        default:
          out += c;
      }
    }
    arg = std::move(out);
  }
  return args;
}

std::string PdfBaseName(const std::string& documentFileName) {
  const std::size_t dot = documentFileName.rfind('.');
  const std::size_t sep = documentFileName.find_last_of("/\\");
  // A point in a folder name is no extension.
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return documentFileName;
  return documentFileName.substr(0, dot);
}

namespace {

// Ghostscript cannot open a path that is no UTF-8 (a folder named in Latin-1): the converter
// then runs in the PDF's folder on ASCII names there, a link to the PostScript file and a
// temporary PDF, which is renamed into place once the converter has ended well, so that the
// PDF is either the old one or the whole new one.
struct ConverterStandIns {
  std::string Folder;  // the PDF's folder on disk; empty: the real names are handed on
  std::string Link;    // the PostScript file's stand-in
  std::string Pdf;     // the temporary PDF
  std::string Stem;    // their common name without extension

  ConverterStandIns(const std::string& psDisk, const std::string& pdfDisk,
                    const std::string& baseDisk) {
    if (platform::is_valid_utf8(psDisk) && platform::is_valid_utf8(pdfDisk) &&
        platform::is_valid_utf8(baseDisk))
      return;
    const std::size_t sep = pdfDisk.rfind('/');
    const std::string folder = sep == std::string::npos ? "."
                               : sep == 0               ? "/"
                                                        : pdfDisk.substr(0, sep);
    Stem = ".tavrel-pdf-" + std::to_string(::getpid());
    Link = folder + "/" + Stem + ".ps";
    Pdf = folder + "/" + Stem + ".pdf";
    ::unlink(Link.c_str());
    if (::symlink(psDisk.c_str(), Link.c_str()) == 0) Folder = folder;
  }
  ConverterStandIns(const ConverterStandIns&) = delete;
  ConverterStandIns& operator=(const ConverterStandIns&) = delete;
  ~ConverterStandIns() {
    if (Folder.empty()) return;
    ::unlink(Link.c_str());
    ::unlink(Pdf.c_str());
  }
  bool Used() const { return !Folder.empty(); }
  // The temporary PDF, when the converter wrote one, takes the real PDF's place.
  void PutInPlace(const std::string& pdfDisk) const {
    if (Used()) ::rename(Pdf.c_str(), pdfDisk.c_str());
  }
};

}  // namespace

PdfConversion RunPdfConverter(const TSettingsRecord& settings, const std::string& documentFileName,
                              const std::string& psFileName, bool wait) {
  PdfConversion result;
  const std::uint8_t language = settings.Language;
  result.PdfFile = ChangeFileExtension(documentFileName, "pdf");
  const std::string program = ConverterProgram(settings.PdfProgram.Str());
  // The converter gets the names as they are on disk, each the document's own file exactly.
  const std::string psDisk = platform::output_path(psFileName);
  const std::string pdfDisk = platform::output_path(result.PdfFile);
  const std::string baseDisk = platform::output_path(PdfBaseName(documentFileName));
  // Without waiting there is no end to rename the PDF at.
  std::optional<ConverterStandIns> standIns;
  if (wait) standIns.emplace(psDisk, pdfDisk, baseDisk);
  const bool renamed = standIns && standIns->Used();
  const std::vector<std::string> args =
      renamed ? PdfConverterArguments(settings.PdfParameters.Str(), standIns->Stem + ".ps",
                                      standIns->Stem + ".pdf", standIns->Stem)
              : PdfConverterArguments(settings.PdfParameters.Str(), psDisk, pdfDisk, baseDisk);
  platform::SpawnOptions options;
  if (renamed) options.working_directory = standIns->Folder;
  const platform::SpawnResult started = platform::start_program(program, args, options, wait);
  if (!started.ok()) {
    result.Error = InLanguage(language, "PDF-Konverter " + program + " nicht gestartet: ",
                              "PDF converter " + program + " not started: ") +
                   started.error;
    return result;
  }
  result.Started = true;
  if (!wait) return result;
  result.ExitStatus = platform::wait_program(started.pid);
  if (result.ExitStatus == 0 && renamed) standIns->PutInPlace(pdfDisk);
  if (result.ExitStatus != 0)
    result.Error = InLanguage(
        language,
        "PDF-Konverter " + program + " endete mit Fehler " + std::to_string(result.ExitStatus),
        "PDF converter " + program + " ended with error " + std::to_string(result.ExitStatus));
  return result;
}

namespace {

std::tm Now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace

platform::Printer& PdfJobPrinter(platform::PrinterList& printers, const std::string& name) {
  const std::vector<std::string> names = printers.names();
  for (std::size_t i = names.size(); i-- > 0;)
    if (names[i] == name) return printers.at(i);
  return printers.selected();
}

PdfJobResult RunPdfJob(const PdfJob& job) {
  PdfJobResult result;
  PageEngineContext& engine = *job.Engine;
  const TSettingsRecord& settings = *engine.Settings;
  platform::Printer& printer = *job.Printer;
  if (printer.kind() == platform::PrinterKind::png_folder) {
    // Its output is a folder of images: there would be no PostScript to convert.
    result.Error = MessageText(
        settings, MessageId::kPrinterError,
        {printer.name(), InLanguage(settings.Language, "schreibt kein PostScript f\x81r PDF",
                                    "writes no PostScript for a PDF")});
    return result;
  }

  result.PsFile = MakePostScriptFileName(ChangeFileExtension(job.FileName, "ps"), engine.Files);
  const std::string keptOutput = printer.output();
  // The printer opens files by their names on disk.
  printer.set_output(platform::output_path(result.PsFile));
  printer.set_title(ExtractFileNamePart(job.FileName));
  PrinterPrintSurface surface(printer);
  engine.Printer = &surface;
  RenderFormattedPages(engine, job.FileName, false, true);
  engine.Printer = nullptr;
  result.Pages = surface.Pages();
  result.Stopped = engine.Print && engine.Print->Abort.load() != 0;
  const bool fatal = !engine.ThreadErrorText.empty();
  std::string printerError;
  bool delivered = false;
  const bool abandoned = engine.Print && engine.Print->Abandoned.load() != 0;
  if (fatal || result.Pages == 0 || abandoned)
    printer.abort_document();
  else
    delivered = printer.end_document(&printerError);
  printer.set_output(keptOutput);
  if (fatal) {
    result.Error = engine.ThreadErrorText;
    return result;
  }
  if (abandoned) return result;  // nothing delivered, nothing to say: the program closes
  if (result.Pages == 0) {
    result.Error = MessageText(settings, MessageId::kNoPagePrinted, {job.FileName});
    return result;
  }
  if (!delivered) {
    if (const auto full = FullDiskMessage(printer.write_error()))
      result.Error = MessageText(settings, *full, {printer.write_error_file()});
    else
      result.Error =
          MessageText(settings, MessageId::kPrinterError, {printer.name(), printerError});
    return result;
  }

  // A stopped run still gets its marks: what was printed is a whole document.
  // A document without ".TI" is titled by its name: a viewer shows the title, not the file's name.
  const std::string title =
      !engine.PdfTitle.empty()
          ? engine.PdfTitle
          : platform::convert_text(ExtractFileNamePart(PdfBaseName(job.FileName)),
                                   platform::CodePage::cp1252, platform::CodePage::cp850);
  const PdfDocumentValues values{engine.PdfAuthor, title, engine.PdfSubject, engine.PdfKeywords};
  result.Marks = AppendPdfMarks(job.FileName, values, engine.Files, engine.Notifier, Now());
  if (!result.Marks.ok()) {
    result.Error = result.Marks.Error;
    return result;
  }
  const bool stoppedByUser = engine.Print && engine.Print->StopPrinting.load() != 0;
  if (settings.RunPdfProgram == 0 || result.Stopped || stoppedByUser) return result;
  result.Conversion = RunPdfConverter(settings, job.FileName, result.PsFile, job.WaitForConverter);
  result.ConverterStarted = result.Conversion.Started;
  if (!result.Conversion.ok()) result.Error = result.Conversion.Error;
  return result;
}

}  // namespace tavrel
