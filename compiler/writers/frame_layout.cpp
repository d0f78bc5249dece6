#include "compiler/writers/frame_layout.h"

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/foundation/command_line.h"
#include "compiler/writers/target_writer.h"
#include "compiler/writers/writer_run.h"
#include "platform/decimal.h"

namespace skeldon {

namespace {

TGroupWindow Window(int height, int width, bool left, bool top) {
  TGroupWindow w;
  w.HeightPercent = static_cast<std::uint8_t>(height);
  w.WidthPercent = static_cast<std::uint8_t>(width);
  w.Left = left;
  w.Top = top;
  return w;
}

// What the words of a command give.
struct TFrameWords {
  int Hori = 0, Verti = 0;
  bool HoriFirst = false, One = false, Three = false;
};

// Reads the words in order; false when the command is dropped. Problems go to `rep` when one
// is given: the earlier passes ask quietly, the output pass reports.
bool ReadFrameWords(const std::vector<std::string>& words, bool bareIsHori, TFrameWords& w,
                    TConsoleReporter* rep) {
  const auto report = [rep](const Message& m) {
    if (rep) rep->ReportSourceError(m);
  };
  bool horiPending = false, vertiPending = false;
  for (const std::string& word : words) {
    if (word.empty()) break;
    if (word == "I") {
      w.One = true;
    } else if (word == "III") {
      w.Three = true;
    } else if (word == "hori") {
      horiPending = true;
      if (w.Verti == 0) w.HoriFirst = true;
    } else if (word == "verti") {
      vertiPending = true;
    } else {
      // A whole number with an optional sign; one too large to read counts as too large.
      const platform::DecimalNumber number = platform::read_decimal(word);
      if (number.length == 0 || number.length != word.size()) {
        report({MessageId::UnknownFaParameter, word});
        return false;
      }
      std::int64_t n = number.value;
      if (n < 10 || n > 90) report(MessageId::FaPerCentRange);
      // A frame needs room on both sides of the split: outside 1 to 99 the per cent fields
      // and the complements would wrap (reported above, kept inside the window here).
      if (n < 1) n = 1;
      if (n > 99) n = 99;
      if (horiPending || bareIsHori) {
        w.Hori = static_cast<int>(n);
        horiPending = false;
      } else if (vertiPending) {
        w.Verti = static_cast<int>(n);
        vertiPending = false;
      } else {
        report(MessageId::FaHoriOrVertiWanted);
        return false;
      }
    }
  }
  if (w.Hori == 0 && w.Verti == 0) {
    report(MessageId::FaTooFewParameters);
    return false;
  }
  return true;
}

}  // namespace

bool FrameWordsAccepted(const WriterRun& run, const std::vector<std::string>& words) {
  TFrameWords w;
  return ReadFrameWords(words, Traits(run).BareFrameNumberIsHori, w, nullptr);
}

void HandleFrameCommand(WriterRun& run) {
  TFrameWords given;
  if (!ReadFrameWords(run.CommandLine.WordList, Traits(run).BareFrameNumberIsHori, given,
                      &run.Reporter))
    return;
  int hori = given.Hori, verti = given.Verti;
  const bool horiFirst = given.HoriFirst, one = given.One, three = given.Three;
  TPassServices& ps = run.Passes;
  for (TGroupWindow& w : ps.GroupWindowTable) w = Window(0, 0, false, false);
  int levels = 3;
  if (verti == 0 || hori == 0) {
    levels = 2;
    if (verti == 0) verti = 100;
    if (hori == 0) hori = 100;
  }
  const bool vertiFirst = !horiFirst;
  ps.GroupWindowTable[1] =
      Window(vertiFirst && one ? 100 : hori, horiFirst && one ? 100 : verti, true, true);
  if (levels == 3) {
    if (vertiFirst != three)
      ps.GroupWindowTable[2] = Window(hori, 100 - verti, false, true);
    else
      ps.GroupWindowTable[2] = Window(100 - hori, verti, true, false);
  }
  const int lastWidth = (horiFirst && three) || verti == 100 ? 100 : 100 - verti;
  const int lastHeight = (vertiFirst && three) || hori == 100 ? 100 : 100 - hori;
  ps.GroupWindowTable[levels] = Window(lastHeight, lastWidth, false, false);
  ps.GroupWindowTable[4] = ps.GroupWindowTable[2];
  if (levels == 3 && one) {
    if (horiFirst)
      ps.GroupWindowTable[4].WidthPercent = 100;
    else
      ps.GroupWindowTable[4].HeightPercent = 100;
  }
  ps.GroupWindowCount = levels;
  run.Document.FramePending = true;
}

bool LayOutFrameGroup(WriterRun& run, std::string_view words) {
  if (run.Switches.NoFrames) return false;
  SplitWords(run, words);
  HandleFrameCommand(run);
  return true;
}

}  // namespace skeldon
