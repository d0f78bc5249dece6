/*
 * Builds the project summary page as HTML in the pass's output string. WriteProjectSummary writes
 * the title, heading and target warnings, then its sections in a fixed order: entry links,
 * technical facts, graphics check, number reservations and external links, and finally closes the
 * output file. Every helper appends through Out, so the call order is the page order. Message
 * texts go through WriteLanguageText, disk names through WriteNameText and link addresses through
 * LinkAddress. WriteGraphicsCheck marks each graphic it lists as Printed, and GetGraphicSizeKb
 * reads the same graphic list.
 */
#include "compiler/writers/summary_page.h"

#include <algorithm>
#include <ctime>
#include <string>
#include <string_view>

#include "compiler/foundation/char_conversion.h"
#include "compiler/foundation/file_names.h"
#include "compiler/writers/external_links.h"
#include "compiler/writers/help_project.h"
#include "compiler/writers/html_page.h"
#include "compiler/writers/html_target.h"
#include "compiler/writers/output_files.h"
#include "compiler/writers/source_text_output.h"
#include "compiler/writers/writer_run.h"
#include "platform/shown_names.h"
#include "platform/text.h"

namespace skeldon {

namespace {

constexpr const char* kHomePageGerman = "https://www.skeldon.example/de/";
constexpr const char* kHomePageEnglish = "https://www.skeldon.example/en/";

// The one string every writer here appends to; WriteProjectSummary's last call closes it as the
// output file.
std::string& Out(WriterRun& run) { return run.Passes.OutputFile; }

// German texts are code page 850; an ISO run converts them first so they come out the same.
void WriteLanguageText(WriterRun& run, const Message& message) {
  // For a language without messages nothing is written, so the page keeps only the markup, names
  // and numbers around the texts.
  if (!LanguageHasMessages(run.Language)) return;
  std::string& out = Out(run);
  const std::string text = MessageText(run.Language, message);
  if (run.Language == 1 && run.Ini.SourceIsIso) {
    for (unsigned char c : text) WriteTargetChar(run, out, run.CharConversion.Tables.OemToAnsi[c]);
  } else {
    WriteTargetText(run, text, out);
  }
}

void WriteGreenFont(WriterRun& run) { Out(run) += "<font color=green>"; }
void WriteRedFont(WriterRun& run) { Out(run) += "<font color=red>"; }
void WriteFontEnd(WriterRun& run) { Out(run) += "</font>"; }
void WriteBreakLine(WriterRun& run) { Out(run) += "<br>\r\n"; }

// Pads to at least two digits: 7 gives "07", 12 gives "12", and 123 stays "123".
std::string FormatTwoDigits(std::uint16_t value) {
  return (value < 10 ? "0" : "") + std::to_string(value);
}

void WriteGreen(WriterRun& run, const std::string& text) {
  WriteGreenFont(run);
  Out(run) += text;
  WriteFontEnd(run);
}

// A name as the disk has it: UTF-8 (as a command line gives it) is written by its characters,
// as references, since the page names no character set; a byte of no UTF-8 character (a Latin-1
// name) is escaped as every program shows it ("\xfc"), never read as a letter of the page's
// code page, so the page says the name's bytes in any folder.
void WriteNameText(WriterRun& run, std::string_view name) {
  // Each decoded character is either written through the target's character output (code points
  // below 0x80, one byte) or appended as a character reference.
  const std::string shown = platform::shown_disk_name(name);
  for (std::size_t pos = 0; pos < shown.size();) {
    const platform::Utf8Char c = platform::decode_utf8(shown, pos);
    if (c.code_point < 0x80)
      WriteTargetText(run, std::string_view(shown).substr(pos, 1), Out(run));
    else
      AppendCharacterReference(Out(run), c.code_point);
    // A decoded length of 0 still moves on one byte, so the loop always reaches the end of the
    // name.
    pos += c.length > 0 ? c.length : 1;
  }
}

// A name as a link's address: the bytes outside ASCII and those an address reads otherwise are
// escaped ("%C3%9C"), so that the link finds the file whatever character set the browser takes.
std::string LinkAddress(std::string_view name) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string address;
  for (const char c : name) {
    const auto b = static_cast<std::uint8_t>(c);
    // Kept as it stands: ASCII above the blank, except the quote, #, %, &, <, > and ?. A blank
    // becomes "%20", byte 0xFC becomes "%FC", and every byte of a multi-byte UTF-8 character is
    // escaped on its own.
    if (b < 0x80 && b > ' ' && std::string_view("\"#%&<>?").find(c) == std::string_view::npos) {
      address += c;
    } else {
      address += '%';
      // High half of the byte first, then the low half, in upper-case hex digits.
      address += kDigits[b >> 4];
      address += kDigits[b & 15];
    }
  }
  return address;
}

void WriteLink(WriterRun& run, const std::string& target) {
  // The address is escaped for the browser; the visible text is the same name as WriteNameText
  // shows it.
  Out(run) += "<a href=\"" + LinkAddress(target) + "\">";
  WriteNameText(run, target);
  Out(run) += "</a><br>\r\n";
}

void WriteSectionHead(WriterRun& run, MessageId head) {
  Out(run) += "\r\n<h2>";
  WriteLanguageText(run, head);
  Out(run) += "</h2>\r\n\r\n";
}

// Whole kB, rounded to the nearest.
std::string KiloBytes(std::int64_t bytes) { return std::to_string((bytes + 512) / 1024); }

// value / divisor with one decimal, rounded to the nearest tenth.
std::string OneDecimal(std::int64_t value, std::int64_t divisor) {
  // Adding half the divisor rounds to the nearest tenth. For example, OneDecimal(1234, 100) gives
  // tenths = (12340 + 50) / 100 = 123, shown as "12.3".
  const std::int64_t tenths = (value * 10 + divisor / 2) / divisor;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::int64_t Hundredths(const TTimeOfDay& t) {
  // Hundredths of a second since midnight: 1:02:03.04 gives 360000 + 12000 + 300 + 4 = 372304.
  return t.Hour * 360000LL + t.Minute * 6000LL + t.Second * 100LL + t.Hundredths;
}

void WriteEntryLinks(WriterRun& run, std::string_view hhpFileName) {
  const TIniSettings& ini = run.Ini;
  const std::string& project = run.Switches.OutputDirectoryName;
  const std::string& pre = run.Switches.PageNamePrefix;
  // An HTML Help run links only its project file; other targets link the frame, contents and index
  // pages where each is enabled. Both end with the first topic page.
  if (ini.Target.Is(kHtmlHelpRow)) {
    WriteLanguageText(run, MessageId::SummaryHtmlHelpProject);
    // The project file is written after this page, so its name is formed here; like the other
    // entry links it is relative to this page with "/", so that a browser finds it.
    WriteLink(
        run, hhpFileName.empty() ? project + "/" + HhpBareFileName(run) : std::string(hhpFileName));
  } else {
    if (run.IniValues.HomeButtonInFrame) {
      WriteLanguageText(run, MessageId::SummaryHomeFrame);
      WriteLink(
          run, project + "/" + NormalizeFileName(run, pre + "INDXF" + run.FileNames.PageExtension));
    }
    if (ini.CreateContents && run.Switches.ContentsDepth > 0) {
      WriteLanguageText(run, MessageId::SummaryContents);
      WriteLink(run, project + "/" + NormalizeFileName(run, pre + ContentsFileName(run)));
    }
    if (run.IndexStore.IndexPageWanted) {
      WriteLanguageText(run, MessageId::SummaryIndex);
      WriteLink(run, project + "/" + NormalizeFileName(run, pre + IndexFileName(run)));
    }
  }
  WriteLanguageText(run, MessageId::SummaryFirstPage);
  // The kept value is put back after the first page's name is formed, so whatever
  // MakeTopicFileName leaves in LastPageIdName does not reach the passes that follow.
  const std::string keep = run.FileNames.LastPageIdName;
  const std::string first = MakeTopicFileName(run, 0);
  run.FileNames.LastPageIdName = keep;
  WriteLink(run, project + "/" + first);
}

void WriteTechnicalReview(WriterRun& run) {
  const THtmlFamilyState& st = HtmlState(run);
  // The clock is read once here, for the date and the elapsed time; the time of day shown comes
  // from the run's start.
  const TClockReading now = ReadClock(run);
  const std::string& ext = run.FileNames.PageExtension;
  WriteLanguageText(run, MessageId::SummaryHtmlFiles);
  WriteGreenFont(run);
  WriteNameText(run, run.Switches.OutputDirectoryName + "/" + NormalizeFileName(run, "*" + ext));
  WriteFontEnd(run);
  WriteLanguageText(run, MessageId::SummaryCreatedAt);
  WriteGreenFont(run);
  // Language 1 writes day.month.year and every other language month-day-year, each day and month
  // padded to two digits.
  if (run.Language == 1)
    Out(run) += FormatTwoDigits(now.Day) + "." + FormatTwoDigits(now.Month) + "." +
                std::to_string(now.Year) + " ";
  else
    Out(run) += FormatTwoDigits(now.Month) + "-" + FormatTwoDigits(now.Day) + "-" +
                std::to_string(now.Year) + " ";
  Out(run) +=
      FormatTwoDigits(st.RunStartTime.Hour) + ":" + FormatTwoDigits(st.RunStartTime.Minute) + " ";
  WriteFontEnd(run);
  WriteLanguageText(run, MessageId::SummaryWith);
  Out(run) += "Skeldon ";
  WriteGreenFont(run);
  Out(run) += kSkeldonVersion;
  WriteLanguageText(run, MessageId::SummaryFor);
  Out(run) += "Win95-ME/NT-XP";
  WriteFontEnd(run);
  WriteBreakLine(run);

  WriteLanguageText(run, MessageId::SummarySourceFiles);
  WriteGreenFont(run);
  bool firstName = true;
  for (const std::string& name : run.Switches.SourceFiles) {
    if (!firstName) Out(run) += ", ";
    firstName = false;
    WriteNameText(run, name);
  }
  WriteFontEnd(run);
  WriteBreakLine(run);

  WriteLanguageText(run, MessageId::SummaryIniFile);
  WriteGreenFont(run);
  WriteNameText(run, run.Switches.IniFileName);
  WriteFontEnd(run);
  WriteBreakLine(run);

  WriteLanguageText(run, MessageId::SummarySourceLength);
  WriteGreen(run, KiloBytes(static_cast<std::int64_t>(run.Source.Data.size())) + " kB");
  WriteBreakLine(run);

  WriteLanguageText(run, MessageId::SummaryHtmlFileCount);
  WriteGreen(run, std::to_string(st.Page.HtmlPageCount));
  WriteBreakLine(run);

  WriteLanguageText(run, MessageId::SummaryHtmlFileSize);
  WriteGreen(run, KiloBytes(st.Page.HtmlPageBytes) + " kB");
  WriteBreakLine(run);

  // A run across midnight counts on into the next day instead of going negative.
  std::int64_t elapsed = Hundredths(now.Time) - Hundredths(st.RunStartTime);
  // For example, a start at 23:59:00.00 (8636400) and now at 00:00:30.00 (3000) give -8633400 +
  // 8640000 = 6600, shown as "66.0" seconds. A run longer than a day cannot be told apart from a
  // shorter one.
  if (elapsed < 0) elapsed += 24LL * 360000;
  WriteLanguageText(run, MessageId::SummaryCompileTime);
  WriteGreenFont(run);
  Out(run) += OneDecimal(elapsed, 100);
  WriteLanguageText(run, MessageId::SummarySeconds);
  WriteFontEnd(run);
  WriteBreakLine(run);

  WriteLanguageText(run, MessageId::SummaryAutomaticLinks);
  WriteBreakLine(run);
  WriteLanguageText(run, MessageId::SummaryInternalLinks);
  WriteGreen(run, std::to_string(run.Document.InternalLinkCount));
  WriteBreakLine(run);
  WriteLanguageText(run, MessageId::SummaryExternalLinks);
  WriteGreen(run, std::to_string(run.Document.ExternalLinkCount));
  WriteBreakLine(run);
}

// One line per reservation: .NR for files, .HD for headings. The line turns red when the number
// actually reached passes the reserved value: reserved 20 and reached 23 reads "exceeding by 3",
// while reserved 20 and reached 17 reads "room for 3". Equal values count as room for 0.
void WriteReservations(WriterRun& run) {
  const auto& list = run.Numbering.ReservationList;
  if (list.empty()) return;
  WriteSectionHead(run, MessageId::SummaryEnumerationHead);
  for (const TNumberReservation& r : list) {
    const bool exceeded = r.ReservedValue < r.NaturalNumber;
    if (exceeded) WriteRedFont(run);
    WriteLanguageText(run, MessageId::SummaryAt);
    const bool files = r.Kind == TReservationKind::File;
    Out(run) += std::string(files ? ".NR" : ".HD") + std::to_string(r.ReservedValue) + " ";
    WriteLanguageText(run, MessageId::SummaryLine);
    Out(run) += std::to_string(r.SourceLine) + ") ";
    if (exceeded) {
      WriteLanguageText(run, MessageId::SummaryExceedingBy);
      Out(run) += std::to_string(r.NaturalNumber - r.ReservedValue) + " ";
    } else {
      WriteLanguageText(run, MessageId::SummaryRoomFor);
      Out(run) += std::to_string(r.ReservedValue - r.NaturalNumber) + " ";
    }
    if (files)
      WriteLanguageText(run, MessageId::SummaryFiles);
    else
      WriteLanguageText(run, MessageId::SummaryHeadings);
    if (exceeded) WriteFontEnd(run);
    WriteBreakLine(run);
  }
}

}  // namespace

// An injected clock decides whenever it is set. The system branch leaves Hundredths at 0, so
// elapsed times are then counted from whole seconds of now.
TClockReading ReadClock(const WriterRun& run) {
  if (run.Clock) return run.Clock();
  TClockReading r;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  r.Year = static_cast<std::uint16_t>(local.tm_year + 1900);
  r.Month = static_cast<std::uint16_t>(local.tm_mon + 1);
  r.Day = static_cast<std::uint16_t>(local.tm_mday);
  r.Time.Hour = static_cast<std::uint16_t>(local.tm_hour);
  r.Time.Minute = static_cast<std::uint16_t>(local.tm_min);
  r.Time.Second = static_cast<std::uint16_t>(local.tm_sec);
  return r;
}

void WriteGraphicsCheck(WriterRun& run) {
  TPictureFacts& st = run.Pictures;
  const bool search = run.Graphics.SearchGraphicFiles;
  // A bitmap directory with searching on gets only the red notice; no graphic is checked or
  // listed.
  if (search && st.BitmapDirectoryUsed) {
    WriteRedFont(run);
    WriteLanguageText(run, MessageId::SummaryGraphicsCheckOffWithBd);
    WriteFontEnd(run);
    WriteBreakLine(run);
    return;
  }
  if (!search) {
    WriteLanguageText(run, MessageId::SummaryGraphicsCheckOff);
    WriteBreakLine(run);
    return;
  }
  bool missing = false;
  for (const TGraphicFileInfo& g : st.GraphicFiles) {
    if (g.Found) continue;
    // Only the first missing file writes the searched directories (or the note that no path was
    // given) and opens the red font with the warning. The red font stays open over every missing
    // name and is closed after the loop.
    if (!missing) {
      missing = true;
      const auto& dirs = run.Graphics.GraphicDirectoryList;
      if (dirs.empty()) {
        WriteRedFont(run);
        WriteLanguageText(run, MessageId::SummaryNoGraphicPath);
        WriteFontEnd(run);
        WriteBreakLine(run);
        WriteBreakLine(run);
      } else {
        WriteLanguageText(run, MessageId::SummarySearchedDirectories);
        WriteBreakLine(run);
        WriteGreenFont(run);
        for (const std::string& d : dirs) {
          WriteNameText(run, d);
          WriteBreakLine(run);
        }
        WriteFontEnd(run);
        WriteBreakLine(run);
      }
      WriteRedFont(run);
      WriteLanguageText(run, MessageId::Warning);
      WriteBreakLine(run);
    }
    WriteLanguageText(run, {MessageId::GraphicsFileMissing, g.Name});
    WriteBreakLine(run);
  }
  if (!missing) {
    WriteLanguageText(run, MessageId::SummaryAllGraphicsThere);
    WriteBreakLine(run);
  } else {
    WriteFontEnd(run);
    WriteBreakLine(run);
  }
  WriteLanguageText(run, MessageId::SummaryUsedGraphicsCount);
  WriteGreen(run, std::to_string(st.UsedGraphicFileCount));
  WriteBreakLine(run);
  WriteBreakLine(run);
  // The count above is written even when no graphic was recorded; only the list needs entries.
  if (st.GraphicFiles.empty()) return;
  WriteLanguageText(run, MessageId::SummaryGraphicsList);
  WriteBreakLine(run);
  // Largest first; equal sizes keep the order of first reference, missing files (-1) come last.
  std::vector<std::size_t> order(st.GraphicFiles.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // stable_sort with a descending comparison keeps equal sizes in recorded order, and the -1 of a
  // missing file sorts below every real size.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return st.GraphicFiles[a].Size > st.GraphicFiles[b].Size;
  });
  for (std::size_t i : order) {
    TGraphicFileInfo& g = st.GraphicFiles[i];
    // Every listed graphic is flagged, found or not.
    g.Printed = true;
    if (g.Found) {
      // The page lies beside the output directory: its links start with the directory's name.
      Out(run) +=
          "<a href=\"" + LinkAddress(run.Switches.OutputDirectoryName + "/" + g.Name) + "\">";
      WriteNameText(run, g.Name);
      Out(run) +=
          "</a> " + OneDecimal(g.Size, 1024) + " kB (" + OneDecimal(g.Size, 1024 * 7) + " sec)";
    } else {
      WriteNameText(run, g.Name);
    }
    WriteBreakLine(run);
  }
  WriteBreakLine(run);
}

void WriteProjectSummary(WriterRun& run, std::string_view hhpFileName) {
  const TIniSettings& ini = run.Ini;
  const std::string& project = run.Switches.OutputDirectoryName;
  Out(run) += "<HTML><BODY><title>";
  WriteLanguageText(run, MessageId::SummaryProject);
  WriteNameText(run, project);
  Out(run) += "</title>\r\n<h1>";
  // The heading names "MS HTML-Help" for the HTML Help row and "HTML" for any other target.
  WriteTargetText(run, ini.Target.Is(kHtmlHelpRow) ? "MS HTML-Help" : "HTML", Out(run));
  WriteLanguageText(run, MessageId::SummaryProjectAfterTarget);
  WriteGreenFont(run);
  WriteNameText(run, project);
  WriteFontEnd(run);
  Out(run) += "</h1>\r\n";
  Out(run) += "<a href=\"";
  // Language 1 links the German home page; every other language links the English one.
  Out(run) += run.Language == 1 ? kHomePageGerman : kHomePageEnglish;
  Out(run) += "\">";
  WriteLanguageText(run, MessageId::SummaryTo);
  Out(run) += " Skeldon Homepage</a>";
  WriteBreakLine(run);
  WriteBreakLine(run);
  // Popup footnotes on a plain HTML target get a red warning; an HTML Help target without them
  // gets a tip instead. At most one of the two is written.
  if (!ini.Target.Is(kHtmlHelpRow) && ini.FootnotesPopup) {
    WriteRedFont(run);
    WriteLanguageText(run, MessageId::SummaryNotForWeb);
    WriteLanguageText(run, MessageId::SummaryActivexOnly);
    WriteFontEnd(run);
    WriteBreakLine(run);
    WriteBreakLine(run);
  }
  if (ini.Target.Is(kHtmlHelpRow) && !ini.FootnotesPopup) {
    WriteLanguageText(run, MessageId::SummaryPopupFootnotesTip);
    WriteBreakLine(run);
    WriteBreakLine(run);
  }
  WriteSectionHead(run, MessageId::SummaryLinksHead);
  WriteEntryLinks(run, hhpFileName);
  WriteSectionHead(run, MessageId::SummaryTechnicalHead);
  WriteTechnicalReview(run);
  WriteSectionHead(run, MessageId::SummaryGraphicsHead);
  WriteGraphicsCheck(run);
  WriteReservations(run);
  // The external link section, with its test hint, appears only when at least one external link
  // was counted.
  if (run.Document.ExternalLinkCount > 0) {
    WriteSectionHead(run, MessageId::SummaryExternalLinksHead);
    WriteLanguageText(run, MessageId::SummaryTestExternalLinks);
    WriteBreakLine(run);
    WriteBreakLine(run);
    WriteExternalLinkList(run);
  }
  Out(run) += "</BODY></HTML>";
  CloseOutputFile(run);
}

// The first recorded entry whose name equals the normalised name decides. 0xFFFF means unknown:
// searching is off, or the name is not recorded.
std::uint16_t GetGraphicSizeKb(WriterRun& run, std::string_view name) {
  if (!run.Graphics.SearchGraphicFiles) return 0xFFFF;
  const std::string n = NormalizeFileName(run, name);
  for (const TGraphicFileInfo& g : run.Pictures.GraphicFiles) {
    if (g.Name != n) continue;
    // A negative size marks a file that was searched for and not found.
    if (g.Size < 0) return 0;
    // Rounded in decimal thousands, unlike KiloBytes' 1024: 1499 bytes gives 1 and 1500 gives 2.
    // The cap at 0xFFFE keeps a known size from reading as unknown.
    const std::int64_t kb = (static_cast<std::int64_t>(g.Size) + 500) / 1000;
    return static_cast<std::uint16_t>(kb > 0xFFFE ? 0xFFFE : kb);
  }
  return 0xFFFF;
}

}  // namespace skeldon
