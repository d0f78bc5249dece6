// Headings: the level from the dot line or the paragraph style, the numbers of the levels and
// the headings template fed through the reader.
#include "formatter/formatting/dot_commands.h"

#include <algorithm>
#include <string>

#include "formatter/formatting/contents_template.h"
#include "formatter/formatting/format_run.h"
#include "formatter/formatting/wordstar_reader.h"

namespace tavrel {

namespace {

// Heading numbers in a level's style.
std::string LetterNumber(int n, char first) {
  // Only 1 to 26 have a letter; any other number, including 0 for a level not yet counted, gives
  // one blank. For example, 3 with 'A' gives "C".
  if (n < 1 || n > 26) return " ";
  return std::string(1, static_cast<char>(first + n - 1));
}

// The number is built from the counters in DotState and the level's style in the headings
// template; the separator after it is added once the switch is done.
std::string NumberInStyle(const FormatRun& run, int level) {
  const DotState& d = run.Dot;
  const auto& numbering = run.Headings.LevelNumbering[level];
  const int n = d.HeadingNumbers[level];
  std::string out;
  switch (numbering.NumberingStyle) {
    case 0:
      // Style 0 joins the counters of every level from 1 down to this one: at level 3 with
      // counters 2, 1 and 4 it gives "2.1.4".
      for (int l = 1; l <= level; ++l) {
        if (l > 1) out += '.';
        out += std::to_string(d.HeadingNumbers[l]);
      }
      break;
    case 1:
      out = std::to_string(n);
      break;
    case 2:
      out = FeedRomanNumber(n);
      break;
    case 3:
      out = LetterNumber(n, 'A');
      break;
    case 4:
      out = LetterNumber(n, 'a');
      break;
    case 5:
      // The parent level's letter goes first: a parent counter of 2 and an own counter of 3 give
      // "bc". At level 1 the parent counts as 0, so a blank leads.
      out = LetterNumber(level > 1 ? d.HeadingNumbers[level - 1] : 0, 'a') + LetterNumber(n, 'a');
      break;
    case 6: {
      static const char kGreek[6] = {'\xE0', '\xE1', 'y', '\xEB', '\xEE', 'z'};
      out = (n >= 1 && n <= 6) ? std::string(1, kGreek[n - 1]) : std::string(" ");
      break;
    }
    default:
      out = std::to_string(n);
      break;
  }
  // Flag 1 gives style 0 no ending at all, so "2.1.4" stays as it is. Other styles end in ')' with
  // flag 1 and in '.' otherwise, as in "3)" or "3.".
  const bool paren = numbering.NumberSeparatorFlag == 1;
  if (numbering.NumberingStyle == 0) {
    if (!paren) out += '.';
  } else {
    out += paren ? ')' : '.';
  }
  return out;
}

void FeedTemplateText(FormatRun& run, const std::string& text) {
  for (char ch : text) {
    if (run.Run.Stop) return;
    // Line feeds of the template are dropped. Every other byte goes through the reader, just as it
    // would from the document.
    if (ch == '\n') continue;
    FeedCharacter(run, static_cast<uint8_t>(ch));
  }
}

// The Greek letters are code page 437 bytes: a run of code page 850 text marks them as such,
// or they would print as the 850 letters of the same bytes.
void FeedHeadingNumber(FormatRun& run, int level) {
  const bool greek_in_850 =
      run.Headings.LevelNumbering[level].NumberingStyle == 6 && run.Settings.CodePage == 1;
  for (char ch : NumberInStyle(run, level)) {
    if (run.Run.Stop) return;
    const auto c = static_cast<uint8_t>(ch);
    // Only bytes from 0x80 up take the code page 437 route; the separator and other ASCII bytes
    // are fed as usual.
    if (greek_in_850 && c >= 0x80)
      FeedCodePage437Character(run, c);
    else
      FeedCharacter(run, c);
  }
}

}  // namespace

// Tens are written as repeated X, never as L or C: 14 gives "XIV" and 49 gives "XXXXIX". A
// negative number counts as 0 and gives an empty string.
std::string FeedRomanNumber(int n) {
  std::string out;
  if (n < 0) n = 0;
  out.append(static_cast<size_t>(n / 10), 'X');
  const int u = n % 10;
  if (u >= 1 && u <= 3)
    out.append(static_cast<size_t>(u), 'I');
  else if (u == 4)
    out += "IV";
  else if (u >= 5 && u <= 8)
    out += "V" + std::string(static_cast<size_t>(u - 5), 'I');
  else if (u == 9)
    out += "IX";
  return out;
}

void FeedHeadingTemplatePart(FormatRun& run, int part) {
  // The part is taken for the current HeadingLevel, which is the level the last FormatHeading
  // stored.
  FeedTemplateText(run, TemplatePartText(run.Headings, run.Dot.HeadingLevel, part));
}

void FormatHeading(FormatRun& run, const std::string& line, bool from_style) {
  DotState& d = run.Dot;
  int level = d.HeadingLevel;
  if (from_style) {
    level = run.Reader.StyleLevel;
  } else {
    // A dot alone, or ".0", gives '0' here and keeps the last level.
    const char c2 = line.size() > 1 ? line[1] : '0';
    if (c2 == '+' || c2 == '-') {
      // A sign with no character after it moves the level by 0. For example, ".+2" after level 3
      // gives 5.
      const int delta = line.size() > 2 ? line[2] - '0' : 0;
      level = c2 == '+' ? level + delta : level - delta;
    } else if (c2 != '0') {
      level = c2 - '0';
    }
  }
  // Clamping keeps the level within counters 1 to 9. At level 8, ".+3" gives 9; at level 2, ".-5"
  // gives 1.
  level = std::clamp(level, 1, 9);
  d.HeadingLevel = level;
  // While NumbersJustSet is true, this heading takes the counters exactly as they were set.
  // Otherwise its own level counts up and every deeper level starts again at 0: counters 2 and 3
  // become 3 and 0 for a level 1 heading.
  if (!d.NumbersJustSet) {
    ++d.HeadingNumbers[level];
    for (int l = level + 1; l <= 9; ++l) d.HeadingNumbers[l] = 0;
  }
  d.NumbersJustSet = false;

  if (run.Headings.HeadingsTemplateReload) {
    // A failed load stops the run only when an abort was asked. Otherwise the heading goes on with
    // the template as it stands, and the reload flag is cleared either way.
    if (!LoadHeadingsTemplate(run.Headings, run.Settings.Language, run.Files, run.Messages)) {
      if (run.Messages.AbortRequested.load()) run.Run.Stop = true;
    }
    run.Headings.HeadingsTemplateReload = 0;
  }
  if (run.Run.Stop) return;

  const bool was_in_heading = d.HeadingInProgress;
  d.HeadingInProgress = true;
  // HandleDotLine reads TemplateOutput. While it is set, a dot line fed from the template takes no
  // line feed from the source and starts no line.
  d.TemplateOutput = true;
  FeedTemplateText(run, TemplatePartText(run.Headings, level, 0));
  FeedHeadingNumber(run, level);
  FeedTemplateText(run, TemplatePartText(run.Headings, level, 1));
  d.TemplateOutput = false;
  // The earlier value is restored rather than cleared, so a heading fed inside another does not
  // end the outer one's flag.
  d.HeadingInProgress = was_in_heading;
  d.HeadingPending = true;
}

}  // namespace tavrel
