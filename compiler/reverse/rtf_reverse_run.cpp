#include "compiler/reverse/rtf_reverse_run.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "compiler/foundation/file_names.h"
#include "compiler/passes/compiler_run.h"
#include "platform/files.h"
#include "platform/memory.h"

namespace skeldon {

void ReporterConversionSink::ReportConversionMessage(std::string_view german,
                                                     std::string_view english, bool error) {
  if (run_.Language == 1)
    run_.Reporter.WriteLine(german, error);
  else if (run_.Language == 0)
    run_.Reporter.WriteLine(english, error);
}

void ReporterConversionSink::InputRead(const std::string& name) {
  run_.Reporter.RefuseLogOver(name);
}

TRtfConversionSettings RtfSettingsOf(CompilerRun& run) {
  TRtfConversionSettings settings;
  settings.IsText = run.Switches.IsTextOption;
  settings.IsProg = run.Switches.IsProgOption;
  settings.IsoSourceCodePage = run.Ini.SourceIsIso;
  settings.ToggleChars = run.Ini.ToggleChars;
  settings.ExtendedLetters = run.Ini.ExtendedLetters;
  settings.ListChars = run.Ini.ListChars;
  settings.PrintedListChars = run.Ini.PrintedListChars;
  settings.IndexChar = static_cast<char>(run.Ini.IndexChar);
  settings.FootnoteBeginSwitch = run.Switches.FootnoteStartChar;
  settings.FootnoteEndSwitch = run.Switches.FootnoteEndChar;
  settings.NormalizeName = [&run](std::string_view name) { return NormalizeFileName(run, name); };
  settings.OutputName = std::string(kRtfOutputFileName);
  return settings;
}

namespace {

// The bytes under a temporary name beside the file, flushed, so that only the renames are left;
// why they could not be (a full disk named as such), and the system's words for a file that
// could not be made (cause).
platform::FileError WriteAside(platform::ReplacingFile& file, const std::string& name,
                               const std::string& bytes, std::string& cause) {
  errno = 0;
  if (const platform::FileError e = file.open(name); e != platform::FileError::none) {
    const int error = errno;
    const bool named =
        e == platform::FileError::is_directory || e == platform::FileError::not_a_file;
    cause = named ? platform::file_error_text(e) : error != 0 ? std::strerror(error) : "";
    return e;
  }
  if ((bytes.empty() ||
       std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) == bytes.size()) &&
      std::fflush(file.stream()) == 0 && !std::ferror(file.stream()))
    return platform::FileError::none;
  const platform::FileError e = file.write_error();
  return e != platform::FileError::none ? e : platform::FileError::io_error;
}

}  // namespace

bool RunRtfReverseConversion(CompilerRun& run) {
  run.RunSuccess = true;
  // A help file this large leaves the heap main made ready behind: past it, the heap grows in
  // 4 KB pages, each a fault, and the cost per byte of the conversion would rise with the size
  // of the file. Room in 2 MB pages for the text and all the conversion keeps beside it.
  constexpr std::uint64_t kLargeInput = std::uint64_t{8} << 20;
  if (const auto size = platform::file_size(run.Switches.RtfFileName); size && *size >= kLargeInput)
    platform::grow_heap_in_large_pages(static_cast<std::size_t>(2 * *size));
  ReporterConversionSink sink(run);
  TRtfConversionSettings settings = RtfSettingsOf(run);
  settings.CallerWritesPopups = true;
  TRtfConversionResult result = ConvertRtfHelpToSource(run.Switches.RtfFileName, settings, sink);
  if (!result.Succeeded) return false;
  // The text and its popup file are both written aside before either replaces its older self:
  // a failure leaves both files as they were.
  const std::string name(kRtfOutputFileName), popupName(kPopupFileName);
  // A log under an output's name would replace it when the run ends.
  run.Reporter.RefuseLogOver(name, TLogClash::Written);
  if (result.HasPopups) run.Reporter.RefuseLogOver(popupName, TLogClash::Written);
  platform::ReplacingFile source, popups;
  std::string cause;
  const auto cannotWrite = [&](bool popupFile, platform::FileError e) {
    if (popupFile)
      ReportFileNotWritten(sink, "Fu\xE1noten-Datei " + popupName, "The footnote file " + popupName,
                           e, cause);
    else
      ReportFileNotWritten(sink, "Die Datei " + name, "The file " + name, e, cause);
    return false;
  };
  using platform::FileError;
  if (const FileError e = WriteAside(source, name, result.Output, cause); e != FileError::none)
    return cannotWrite(false, e);
  if (result.HasPopups)
    if (const FileError e = WriteAside(popups, popupName, result.Popups, cause);
        e != FileError::none)
      return cannotWrite(true, e);
  if (const FileError e = source.commit(); e != FileError::none) return cannotWrite(false, e);
  if (result.HasPopups)
    if (const FileError e = popups.commit(); e != FileError::none) return cannotWrite(true, e);
  return true;
}

}  // namespace skeldon
