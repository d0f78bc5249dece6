/*
 * Writes the head of one WinHelp topic into the run's output: a topic marker numbered from the
 * document's counter, a # context footnote from the prefix and number or the own ID, and a +
 * browse footnote when browse buttons are wanted.
 */
#include "compiler/writers/winhelp_topic.h"

#include "compiler/writers/rtf_target.h"
#include "compiler/writers/writer_run.h"

namespace skeldon {

void WriteWinHelpTopicStart(WriterRun& run, std::string_view prefix, std::uint16_t number,
                            const std::string* ownId) {
  std::string& out = run.Passes.OutputFile;
  ++run.Document.TopicCounter;
  out += "{\\ThisIsTopic" + std::to_string(run.Document.TopicCounter) + "}\r\n";
  if (!ownId) {
    out += "#{\\footnote " + std::string(prefix);
    if (number != 0) out += std::to_string(number);
  } else {
    out += "#{\\footnote # " + RtfEscaped(*ownId);
  }
  out += "}\r\n";
  if (RtfState(run).BrowseButtonsWanted) {
    // Zero-padded to four digits, so number 7 gives FOOT:0007 or NORM:0007; five-digit numbers
    // stay whole.
    std::string digits = std::to_string(number);
    while (digits.size() < 4) digits.insert(digits.begin(), '0');
    out += "+{\\footnote " + std::string(prefix == "fn" ? "FOOT:" : "NORM:") + digits + "}\r\n";
  }
}

}  // namespace skeldon
