// RTF back to dot-command source: a WinHelp RTF file (the input of a help compiler) or, with
// IsText, an ordinary RTF document. Shared by Skeldon (source text) and Tavrel (WordStar
// document): both call ConvertRtfHelpToSource with their own settings and message sink. This
// header and the unit behind it stand on the platform only, so that both programs can link it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace skeldon {

// Where the conversion's messages go: Skeldon's console reporter or Tavrel's message list.
class RtfConversionSink {
 public:
  virtual ~RtfConversionSink() = default;
  // A message pair; error: Skeldon also writes it to the error file, Tavrel lists an ERROR line.
  virtual void ReportConversionMessage(std::string_view german, std::string_view english,
                                       bool error) = 0;
  // Polled while the input is read: true ends the conversion as failed (a user stop, or too
  // many errors).
  virtual bool StopRequested() { return false; }
  // Each file the conversion has read, before anything of it is used: the program may stop the
  // run there (Skeldon, when it is a log file of the run).
  virtual void InputRead(const std::string& /*name*/) {}
};

// The program's choices for one conversion.
struct TRtfConversionSettings {
  bool IsText = false;             // ordinary RTF: footnotes in line, headings from list levels
  bool IsProg = false;             // context strings stay as ".ID " lines
  bool IsoSourceCodePage = false;  // output in Windows-1252; else code page 850
  bool FormatterVariant = false;   // Tavrel: always IsText, CharUsed starts with 0..31 used
  // Six or twelve characters in toggle order (alternate, italic, bold, underlined, ...).
  std::string ToggleChars;
  std::string ExtendedLetters;  // "extended letters": never given to a picture
  // "list chars" and "printed listchars": an item marker the compiler printed before a tab
  // comes back as the list character of its level. Empty (Tavrel): no list items.
  std::string ListChars;
  std::string PrintedListChars;
  // The "index char" setting: text that holds it gets another index character (".IC"), or the
  // compile would read it as an index mark. 0: none.
  char IndexChar = 0;
  char FootnoteBeginSwitch = 0;  // "/fu" pair; 0: choose one
  char FootnoteEndSwitch = 0;
  // The step applied to a picture name before it is looked up or added (Skeldon's
  // NormalizeFileName; Tavrel copies the name).
  std::function<std::string(std::string_view)> NormalizeName;
  std::string OutputName;  // shown in the progress line after " --> "
  // The folder of the popup file "SKPOPUP.TXT"; empty: the current folder.
  std::string PopupDirectory;
  // The caller writes the popup file (the result's Popups) together with the converted text,
  // so that a failure leaves both files as they were.
  bool CallerWritesPopups = false;
};

inline constexpr std::string_view kPopupFileName = "SKPOPUP.TXT";
inline constexpr std::size_t kTextBufferSize = 20000;
inline constexpr int kGroupStackSize = 25;
inline constexpr std::size_t kShortTextMax = 255;

struct TRtfConversionResult {
  bool Succeeded = false;  // ran to its end; Output then holds the whole text
  std::string Output;      // the generated text, line ends CR LF
  bool HasPopups = false;  // the help file has popup topics: Popups is the popup file's text
  std::string Popups;
  // When not succeeded: 11 input missing, 31 not convertible, 12 popup file, 98 stopped.
  int StopCode = 0;
};

// Converts the RTF file `name`. Reports through the sink; writes nothing but the popup file,
// and that only once the conversion succeeded (unless the caller writes it).
TRtfConversionResult ConvertRtfHelpToSource(const std::string& name,
                                            const TRtfConversionSettings& settings,
                                            RtfConversionSink& sink);

// The same on bytes already read (the contents file is looked up beside `name`).
TRtfConversionResult ConvertRtfBytes(std::string_view bytes, const std::string& name,
                                     const TRtfConversionSettings& settings,
                                     RtfConversionSink& sink);

// Some of the conversion's text services, open for the tests.
std::uint8_t HexDigitValue(char ch);
std::string StripDirectory(std::string_view name);
std::string WithFileExtension(std::string_view name, std::string_view extension);
// The error message of a file the conversion could not write ("The file X", "Die Datei X" as
// the sentence names it), which says so where the disk or the quota is full, and gives the
// cause where the system named one ("Permission denied").
void ReportFileNotWritten(RtfConversionSink& sink, const std::string& german,
                          const std::string& english, platform::FileError error,
                          std::string_view cause = {});

// Text of the input for a message: control bytes shown as "\xHH", never sent to the console as
// they are.
std::string EscapeControlBytes(std::string_view text);

// The index character for a converted text whose bytes `used` marks, in place of the "index
// char" setting that stands in it: one the text does not hold and none of the `taken` texts
// (toggles, list characters, extended letters, markers) holds; 0 when there is none.
char FreeIndexChar(const std::array<bool, 256>& used,
                   std::initializer_list<std::string_view> taken);

}  // namespace skeldon
