/*
 * Puts Tavrel's message boxes, message list and font-measuring notice on the console. A box is one
 * line whose prefix and stream are chosen by its kind from kBoxStyles: warnings and errors go to
 * standard error, other kinds to standard output. A question appends a hint of its buttons and
 * then waits on the QuestionAnswerer or takes the default answer. TerminalAnswerer reads words
 * from standard input, with up to three tries. The BeforeWrite hooks let the owner end a progress
 * line first.
 */
#include "formatter/console/console_outlets.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <optional>

#include "formatter/common/messages.h"
#include "platform/text.h"

namespace tavrel {

namespace {

struct BoxStyle {
  int kind;
  const char* prefix;
  platform::ConsoleStream stream;
};

// A row per box kind: how the console marks it and where it goes.
constexpr BoxStyle kBoxStyles[] = {
    {kBoxWarning, "Warning: ", platform::ConsoleStream::err},
    {kBoxError, "Error: ", platform::ConsoleStream::err},
    {kBoxInformation, "", platform::ConsoleStream::out},
    {kBoxConfirmation, "", platform::ConsoleStream::out},
};

// An unknown kind is styled as an error, on standard error with "Error: ".
const BoxStyle& StyleOf(int kind) {
  for (const BoxStyle& s : kBoxStyles)
    if (s.kind == kind) return s;
  return kBoxStyles[1];
}

const char* ButtonHint(BoxButtons buttons) {
  switch (buttons) {
    case BoxButtons::Ok:
      return " [ok]";
    case BoxButtons::OkCancel:
      return " [ok/cancel]";
    case BoxButtons::YesNo:
      return " [y/n]";
    case BoxButtons::YesNoCancel:
      return " [y/n/c]";
  }
  return "";
}

// The default answer is Ok for Ok alone, Cancel for OkCancel, and No for both yes/no sets, even
// when Cancel is offered.
BoxAnswer DefaultAnswer(BoxButtons buttons) {
  switch (buttons) {
    case BoxButtons::Ok:
      return BoxAnswer::kOk;
    case BoxButtons::OkCancel:
      return BoxAnswer::kCancel;
    case BoxButtons::YesNo:
    case BoxButtons::YesNoCancel:
      return BoxAnswer::kNo;
  }
  return BoxAnswer::kNo;
}

const char* AnswerWord(BoxAnswer answer) {
  switch (answer) {
    case BoxAnswer::kOk:
      return "ok";
    case BoxAnswer::kYes:
      return "y";
    case BoxAnswer::kNo:
      return "n";
    case BoxAnswer::kCancel:
      break;
  }
  return "c";
}

// The answer a typed word gives with these buttons; none when it is none of them.
std::optional<BoxAnswer> ParseAnswer(const std::string& word, BoxButtons buttons) {
  // Only the first letter counts, in any case: "Yes", "y" and "ja" all give Yes. An empty line
  // gives '\0' and so no answer.
  const char c = word.empty() ? '\0' : platform::ascii_lower(word[0]);
  const bool yesNo = buttons == BoxButtons::YesNo || buttons == BoxButtons::YesNoCancel;
  if (yesNo && (c == 'y' || c == 'j')) return BoxAnswer::kYes;
  if (yesNo && c == 'n') return BoxAnswer::kNo;
  // 'o' is accepted only when the buttons carry no Yes/No.
  if (!yesNo && c == 'o') return BoxAnswer::kOk;
  if ((buttons == BoxButtons::OkCancel || buttons == BoxButtons::YesNoCancel) && c == 'c')
    return BoxAnswer::kCancel;
  return std::nullopt;
}

}  // namespace

QuestionAnswerer TerminalAnswerer(platform::Console& console) {
  return [&console](const std::string&, BoxButtons buttons) {
    const BoxAnswer fallback = DefaultAnswer(buttons);
    // When standard input is not a terminal (a pipe or a file), nothing is read. The default
    // answer is written so the output shows what was taken.
    if (!::isatty(0)) {
      console.write_line(std::string(" -> ") + AnswerWord(fallback) + " (no terminal to answer)");
      return fallback;
    }
    // After three unusable words, or at the end of input, the default is taken. The console is
    // flushed so the question shows before the read blocks.
    for (int tries = 0; tries < 3; ++tries) {
      console.flush();
      std::string word;
      if (!std::getline(std::cin, word)) break;
      if (const std::optional<BoxAnswer> answer = ParseAnswer(word, buttons)) return *answer;
      console.write(ButtonHint(buttons));
    }
    return fallback;
  };
}

void ConsoleMessageBoxes::ShowMessageBox(const std::string& text, int kind) {
  if (BeforeWrite) BeforeWrite();
  const BoxStyle& style = StyleOf(kind);
  // Only error boxes are counted; warnings are not.
  if (kind == kBoxError) ++errors_;
  console_.write_line(std::string("Tavrel: ") + style.prefix + text, style.stream);
}

BoxAnswer ConsoleMessageBoxes::AskMessageBox(const std::string& text, int kind,
                                             BoxButtons buttons) {
  if (BeforeWrite) BeforeWrite();
  const BoxStyle& style = StyleOf(kind);
  // A question always goes to standard output without a line end, whatever its kind, so the answer
  // is typed on the same line.
  console_.write(std::string("Tavrel: ") + style.prefix + text + ButtonHint(buttons),
                 platform::ConsoleStream::out);
  // Without an answerer, the line is ended and the default returned without reading anything.
  if (answer_) return answer_(text, buttons);
  console_.write_line();
  return DefaultAnswer(buttons);
}

void ConsoleMessageList::AddLine(const std::string& line, std::int32_t) {
  if (BeforeWrite) BeforeWrite();
  // A line counts as an error when it begins with "ERROR" or "FEHLER"; rfind at position 0 is a
  // prefix test.
  const bool error = line.rfind("ERROR", 0) == 0 || line.rfind("FEHLER", 0) == 0;
  console_.write_line(line, error ? platform::ConsoleStream::err : platform::ConsoleStream::out);
}

// Only the start writes a line; Step and Finish do nothing.
void ConsoleMeasureProgress::Start(int total) {
  console_.write_line(
      MessageText(language_, MessageId::kMeasuringPrinterFonts, {std::to_string(total)}));
}

}  // namespace tavrel
