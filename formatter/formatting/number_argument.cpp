/*
 * Reads the arguments of dot lines. DotLineReader walks a line at one-based positions and gives CR
 * (13) outside it. Start keeps at most kDotLineCapacity bytes and takes the two characters after
 * the dot, upper-cased, as the command. ReadDotNumber collects the number's characters and falls
 * back to a default chosen by command, or reports the error and interrupts the job.
 * ReadFontArgument takes a font letter and prefix, or derives a font from the command.
 * SwitchFrameMode sets the frame characters.
 */
#include "formatter/formatting/number_argument.h"

#include "formatter/common/bilingual_texts.h"
#include "formatter/common/font_numbers.h"
#include "formatter/common/messages.h"
#include "formatter/common/run_messages.h"
#include "formatter/common/settings_record.h"
#include "formatter/common/text_services.h"
#include "formatter/formatting/formatted_writer.h"

namespace tavrel {
namespace {

bool IsNumberChar(std::uint8_t c) { return (c >= '0' && c <= '9') || c == '"' || c == '.'; }

}  // namespace

std::uint8_t DotLineReader::CurrentChar() const {
  // Position 0 (before the first read) and any position past the end read as CR, so callers stop
  // on 13.
  if (Position < 1 || Position > Line.size()) return 13;
  return static_cast<std::uint8_t>(Line[Position - 1]);
}

std::uint8_t DotLineReader::NextDotChar() {
  // The position stops one beyond the end, so reading on keeps giving CR.
  if (Position <= Line.size()) ++Position;
  return CurrentChar();
}

void DotLineReader::Start(const std::string& line) {
  Line = line.substr(0, kDotLineCapacity);
  Position = 0;
  Command =
      MakeUpperCase(Line.size() >= 3 ? Line.substr(1, 2) : (Line.size() > 1 ? Line.substr(1) : ""));
  NumberOmitted = 0;
}

bool ReadDotNumber(DotLineReader& dot, std::int32_t& value, bool plainTextSource,
                   const TSettingsRecord& settings, RunMessages& messages) {
  dot.NumberOmitted = 0;
  std::uint8_t c = dot.NextDotChar();
  // A blank, plus or minus before the number is passed over and not kept in the collected text.
  if (c == ' ' || c == '+' || c == '-') c = dot.NextDotChar();
  if (!plainTextSource) {
    c = dot.NextDotChar();
    if (c == ' ') c = dot.NextDotChar();
  }
  // Every number character: a number cut to its first digits would stand for another one.
  std::string text;
  for (;;) {
    // The first character is always kept, even one that is no number character.
    text.push_back(static_cast<char>(c));
    c = dot.NextDotChar();
    if (!IsNumberChar(c)) break;
  }
  const std::string& cmd = dot.Command;
  // Size is checked before parsing, so an oversize number is reported as too large rather than as
  // missing.
  if (ReadMeasure(text, value, cmd) == MeasureReading::kTooLarge) {
    messages.ReportFormatError(
        messages.Show(ComposeMessage(MessageId::kNumberTooLargeBehindDotCommand, {cmd, text})));
    messages.InterruptFormatJob();
    return false;
  }
  if (ParseMeasure(text, value, cmd)) return true;

  // A ".PN" without a number leaves value untouched and marks it as omitted.
  if (cmd == "PN") {
    dot.NumberOmitted = 1;
  } else if (cmd == "LM" || cmd == "PM") {
    value = 0;
  } else if (cmd == "PS") {
    value = 1;
  } else if (cmd == "DE" || cmd == "TS") {
    value = settings.DefaultTS;
  } else if (cmd == "GU") {
    value = settings.DefaultGU;
  } else if (cmd == "HN") {
    value = settings.DefaultHN;
  } else {
    messages.ReportFormatError(
        messages.Show(ComposeMessage(MessageId::kNumberMissingBehindDotCommand, {cmd})));
    messages.InterruptFormatJob();
    return false;
  }
  return true;
}

std::uint8_t ReadFontArgument(DotLineReader& dot, const TSettingsRecord& settings,
                              std::uint8_t slot0Font) {
  std::uint8_t c = dot.NextDotChar();
  if (c == ' ') c = dot.NextDotChar();
  // Only ASCII letters are upper-cased for the test; the character as typed goes to
  // FontCharToNumber.
  const char upper = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  if (upper >= 'A' && upper <= 'Z') {
    const char prefix = static_cast<char>(dot.NextDotChar());
    return FontCharToNumber(static_cast<char>(c), prefix);
  }
  // Without a letter, the command's second letter picks the font. 'B', 'Y' and 'X' keep slot 0's
  // font letter but switch its prefix to '"', '\'' or '&'.
  const char second = dot.Command.size() >= 2 ? dot.Command[1] : ' ';
  const std::string slotSpec = FontNumberToSpec(slot0Font);
  const char slotLetter = slotSpec.empty() ? 'A' : slotSpec[0];
  switch (second) {
    case 'A':
      return settings.AlternateFont;
    case 'F':
    case 'N':
      return dot.Command == "AF" ? settings.AlternateFont : settings.NormalFont;
    case 'B':
      return FontCharToNumber(slotLetter, '"');
    case 'Y':
      return FontCharToNumber(slotLetter, '\'');
    case 'X':
      return FontCharToNumber(slotLetter, '&');
    default:
      return settings.NormalFont;
  }
}

void SwitchFrameMode(DotLineReader& dot, FrameState& frame) {
  std::uint8_t c = dot.NextDotChar();
  // A blank or the line end right after the command turns the frame off without clearing its
  // characters.
  if (c == 13 || c == ' ') {
    frame.On = false;
    return;
  }
  frame.Clear();
  frame.On = true;
  frame.VerticalChar = c;
  c = dot.NextDotChar();
  if (c != 13) frame.HorizontalChar = c;
  c = dot.NextDotChar();
  // The third character is taken only as a control character below 32; CR never is.
  if (c != 13 && c < 32) frame.DoubleMarker = c;
}

}  // namespace tavrel
