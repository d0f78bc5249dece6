#include "compiler/passes/dot_dispatcher.h"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

#include "compiler/foundation/command_line.h"
#include "compiler/foundation/file_names.h"
#include "compiler/foundation/source_buffer.h"
#include "compiler/foundation/toggles.h"
#include "compiler/passes/compiler_run.h"
#include "compiler/passes/graphics_chars.h"
#include "compiler/passes/heading_lines.h"
#include "compiler/passes/index_entries.h"
#include "compiler/passes/line_blocks.h"
#include "compiler/passes/link_pass.h"
#include "compiler/passes/lists_and_blocks.h"
#include "compiler/passes/source_char_output.h"
#include "compiler/passes/source_reader.h"
#include "compiler/passes/table_scanner.h"
#include "compiler/passes/topic_switch.h"
#include "compiler/writers/help_tables.h"
#include "compiler/writers/index_markers.h"
#include "compiler/writers/markup.h"
#include "compiler/writers/target_writer.h"
#include "platform/decimal.h"

namespace skeldon {

namespace {

struct TDotArgs {
  std::string Letters;     // the two command letters
  std::string Argument;    // argument text
  int Number = 100;        // two-digit number, 100 = none
  bool Empty = true;       // no argument
  std::uint8_t OnOff = 0;  // 'N' on, 'F'/'U' off, else neither
  std::string Line;        // the dot line, trailing blanks cut
};

bool On(const TDotArgs& a) { return a.OnOff == 'N'; }
bool Off(const TDotArgs& a) { return a.OnOff == 'F' || a.OnOff == 'U'; }

using TMatch = bool (*)(const CompilerRun&, const TDotArgs&);
using TAction = void (*)(CompilerRun&, const TDotArgs&);

struct TDotRow {
  const char* Letters;  // up to three two-letter codes separated by "|", or "" for a special test
  TMatch Match;         // extra condition; nullptr = none
  TAction Action;
};

// Calls `onCode` with each code of a row's letters list.
template <typename F>
void ForEachCode(std::string_view list, F&& onCode) {
  while (!list.empty()) {
    const std::size_t bar = list.find('|');
    onCode(list.substr(0, bar));
    if (bar == std::string_view::npos) break;
    list.remove_prefix(bar + 1);
  }
}

bool Names(const char* codes, std::string_view letters) {
  bool named = false;
  ForEachCode(codes, [&](std::string_view code) { named = named || code == letters; });
  return named;
}

// Ends the line as one source line end would.
void BreakLine(CompilerRun& run) {
  if (run.Markup.PendingLineEnds < 1) run.Markup.PendingLineEnds = 1;
  WriteSourceLineEnd(run);
  run.Markup.PendingLineEnds = 0;
}

void CentreOn(CompilerRun& run, const TDotArgs&) {
  TCompileContext& cx = run.Compile;
  if (cx.Centred) return;
  cx.Centred = true;
  const TTargetWriter& target = Target(run);
  if (Traits(run).CentringBreaksLine) BreakLine(run);
  target.WriteCentreStart(run);
  run.Source.LineEndCount = 1;
}

void CentreOff(CompilerRun& run, const TDotArgs&) {
  TCompileContext& cx = run.Compile;
  if (!cx.Centred) return;
  if (cx.CenterPending) {
    // A heading ended the centred block and no text after it has opened it again.
    cx.CenterPending = false;
    cx.Centred = false;
    return;
  }
  const TTargetWriter& target = Target(run);
  target.WriteLayoutLineEnd(run);
  cx.Centred = false;
  if (Traits(run).CentringBreaksLine) BreakLine(run);
  target.WriteCentreEnd(run);
}

void LeftMargin(CompilerRun& run, const TDotArgs& a) {
  Target(run).SetLeftMargin(run, a.Number == 100 ? 1 : a.Number);
}

void TablePosition(CompilerRun& run, const TDotArgs& a) {
  const std::string w = LowerCaseText(run.FileNames.LowerCaseTable, a.Argument);
  if (w == "left" || w == "links")
    run.Tables.TableAlignment = TTableAlignment::Left;
  else if (w == "right" || w == "rechts")
    run.Tables.TableAlignment = TTableAlignment::Right;
  else if (w == "center" || w == "centered" || w == "zentriert")
    run.Tables.TableAlignment = TTableAlignment::Centre;
}

void FootnoteChars(CompilerRun& run, const TDotArgs& a) {
  TCompileContext& cx = run.Compile;
  const std::uint8_t c1 = GetDotLineChar(run, 3), c2 = GetDotLineChar(run, 4);
  if (c1 == 0 || c2 == 0) {
    cx.FootnoteMarkersSet = false;
    return;
  }
  cx.FootnoteMarkersSet = true;
  cx.FootnoteBeginChar = c1;
  cx.FootnoteEndChar = c2;
  const char last = a.Line.empty() ? 0 : a.Line.back();
  if ((last >= 'A' && last <= 'Z') || (last >= 'a' && last <= 'z')) cx.FootnoteFont = last;
}

void FootnoteFrame(CompilerRun& run, const TDotArgs& a) {
  run.Compile.FootnoteFramePercent =
      static_cast<std::uint8_t>(a.Number != 100 && a.Number >= 1 && a.Number <= 90 ? a.Number : 15);
}

void Title(CompilerRun& run, const TDotArgs& a) {
  if (a.Empty) {
    // The title stands on the next line; the link pass has taken it already.
    ReadSourceChar(run);
    while (!SourceEof(run) && run.Source.NextChar != 0x0D) ReadSourceChar(run);
  }
  Target(run).WriteTitle(run);
}

void IndexLine(CompilerRun& run, const TDotArgs& a, bool inverted) {
  if (run.Compile.ExternalBlock) return;
  run.LinkWriter.MarkedExpression = SingleDoubledToggleChars(run.Toggles, a.Argument);
  run.LinkWriter.MarkedExpressionWords = true;
  WriteIndexMarker(run, inverted, false);
}

void RunningFont(CompilerRun& run, const TDotArgs& a) {
  if (Traits(run).FontCommandEndsList) CloseListFormatting(run);
  if (a.Empty) {
    run.Markup.RunningFontLetter = '@';
    Target(run).WriteTextFont(run, '@');
    return;
  }
  const char c = a.Argument[0];
  if (c < 'A' || c > 'z') {
    run.Reporter.ReportSourceError(MessageId::DotCommandErroneous);
    return;
  }
  run.Markup.RunningFontLetter = c;
  FindFontDefinition(run, c);
  Target(run).WriteTextFont(run, c);
}

void AlternateFont(CompilerRun& run, const TDotArgs& a) {
  if (a.Empty) {
    run.Markup.AlternateFontLetter = '@';
    return;
  }
  const char c = a.Argument[0];
  if (c < 'A' || c > 'z') {
    run.Reporter.ReportSourceError(MessageId::DotCommandErroneous);
    return;
  }
  run.Markup.AlternateFontLetter = c;
  FindFontDefinition(run, c);
}

void HeadingTags(CompilerRun& run, const TDotArgs& a) {
  std::string digits = CutText(a.Argument, 30);
  bool ok = digits.size() == 6;
  for (char c : digits) ok = ok && c >= '1' && c <= '6';
  if (!ok) {
    run.Reporter.ReportSourceError(MessageId::WrongHeadingTagDigits);
    digits = "123456";
  }
  run.Compile.HeadingTagDigits = digits;
}

void ColonLine(CompilerRun& run, const TDotArgs& a) { Target(run).WriteColonLine(run, a.Line); }

void AngleLine(CompilerRun& run, const TDotArgs& a) { Target(run).WriteAngleLine(run, a.Line); }

void FrameLayout(CompilerRun& run, const TDotArgs& a) {
  if (Target(run).StartFrameGroup(run, a.Argument)) ++run.Compile.FrameFileCount;
}

// The index marker writer, the .ID handler and the index store read the link mode through the
// link-block state, as they do in the link pass.
void PublishLinkMode(CompilerRun& run) {
  const TCompileContext& cx = run.Compile;
  TLinkPassState& lp = run.LinkPass;
  run.Document.LocalLinks = cx.LinkModeLocal;
  lp.ExternalBlock = cx.LinkModeExternal;
  lp.UrlBlock = cx.LinkModeUrl;
}

void External(CompilerRun& run, const TDotArgs& a) {
  TCompileContext& cx = run.Compile;
  cx.ExternalBlock = a.Line.size() > 3;
  cx.LinkModeUrl = false;
  cx.LinkModeLocal = !cx.ExternalBlock;
  // Other targets took no entries from the block: it is skipped, not external.
  cx.LinkModeExternal = cx.ExternalBlock && Traits(run).KeepsExternalBlocks;
  PublishLinkMode(run);
}

void Local(CompilerRun& run, const TDotArgs&) {
  TCompileContext& cx = run.Compile;
  // .LOCAL ends an .EX block here as in the link pass, so later index lines are written again.
  cx.ExternalBlock = false;
  cx.LinkModeExternal = false;
  cx.LinkModeLocal = true;
  cx.LinkModeUrl = false;
  PublishLinkMode(run);
}

void UrlBlock(CompilerRun& run, const TDotArgs&) {
  TCompileContext& cx = run.Compile;
  // WinHelp 3 takes no entries from .URL blocks (UrlBlocksAllowed): looking its index lines up
  // would only report them as missing.
  cx.LinkModeExternal = Traits(run).UrlBlockEntriesExternal && UrlBlocksAllowed(run);
  cx.LinkModeLocal = false;
  cx.LinkModeUrl = true;
  PublishLinkMode(run);
}

void Heading(CompilerRun& run, const TDotArgs& a) {
  SwitchTopic(run, static_cast<std::uint8_t>(a.Line[0] - '0'));
}

void RawBlock(CompilerRun& run, const TDotArgs&) {
  Target(run).WriteRawBlockStart(run);
  run.Compile.RawHtmlBlock = true;
  run.Compile.RawHtmlCount = 0;
}

bool FirstIs(const TDotArgs& a, char c) { return !a.Line.empty() && a.Line[0] == c; }

// The tests in their order; the first row whose letters and condition match runs.
constexpr std::size_t kDotRowCount = 50;
static_assert(kDotRowCount <= 256, "a row list holds places as bytes");

const std::array<TDotRow, kDotRowCount>& DotRows() {
  static const std::array<TDotRow, kDotRowCount> rows{{
      {"OC", [](const CompilerRun&, const TDotArgs& a) { return On(a); }, CentreOn},
      {"OC", [](const CompilerRun&, const TDotArgs& a) { return Off(a); }, CentreOff},
      {"AM", [](const CompilerRun&, const TDotArgs& a) { return On(a) || Off(a); },
       [](CompilerRun& run, const TDotArgs& a) { run.Compile.AutoMargins = On(a); }},
      {"HC", [](const CompilerRun&, const TDotArgs& a) { return On(a) || Off(a); },
       [](CompilerRun& run, const TDotArgs& a) { run.SourceText.HtmlCodeOn = On(a); }},
      {"HR", [](const CompilerRun& run, const TDotArgs&) { return Traits(run).HasHorizontalRule; },
       [](CompilerRun& run, const TDotArgs&) { Target(run).WriteHorizontalRule(run); }},
      {"DP", nullptr, [](CompilerRun& run, const TDotArgs&) { HandleDpCommand(run); }},
      {"LM", [](const CompilerRun& run, const TDotArgs&) { return !run.Switches.WordStarInput; },
       LeftMargin},
      {"LI", nullptr, [](CompilerRun& run, const TDotArgs&) { HandleLiCommand(run); }},
      {"TA", nullptr, [](CompilerRun& run, const TDotArgs&) { HandleTaCommand(run); }},
      {"TE", nullptr,
       [](CompilerRun& run, const TDotArgs&) { run.Tables.TableNoContinuationSpan = true; }},
      {"TW", nullptr,
       [](CompilerRun& run, const TDotArgs&) { run.Tables.TableJoinWithBlank = true; }},
      {"TP", nullptr, TablePosition},
      {"TT", nullptr,
       [](CompilerRun& run, const TDotArgs& a) { run.Tables.TableAttributes = a.Argument; }},
      {"FU", nullptr, FootnoteChars},
      {"FT", nullptr,
       [](CompilerRun& run, const TDotArgs& a) { run.Compile.FootnoteAnchorText = a.Argument; }},
      {"SC", nullptr,
       [](CompilerRun& run, const TDotArgs& a) { run.Compile.SubheadingListMode = a.Argument; }},
      {"FS", nullptr, FootnoteFrame},
      {"TI", nullptr, Title},
      {"<>|><", nullptr,
       [](CompilerRun& run, const TDotArgs&) { Target(run).WriteBrowseButtons(run); }},
      {"ST|IC", nullptr,
       [](CompilerRun& run, const TDotArgs&) { run.LinkPass.IndexChar = GetDotLineChar(run, 3); }},
      {"IU", nullptr, [](CompilerRun& run, const TDotArgs&) { run.Document.CaseFreeIndex = true; }},
      {"AC", nullptr, [](CompilerRun&, const TDotArgs&) {}},
      {"SW|IN", nullptr, [](CompilerRun& run, const TDotArgs& a) { IndexLine(run, a, false); }},
      {"SV|IT|IV", nullptr, [](CompilerRun& run, const TDotArgs& a) { IndexLine(run, a, true); }},
      {"RC", nullptr,
       [](CompilerRun& run, const TDotArgs& a) { HandleRcCommand(run, a.Argument); }},
      {"ID", nullptr,
       [](CompilerRun& run, const TDotArgs& a) { Target(run).TakeTopicId(run, a.Argument); }},
      {"BE|FM", [](const CompilerRun&, const TDotArgs& a) { return a.Letters == "BE" || On(a); },
       [](CompilerRun& run, const TDotArgs&) { EndLineBlock(run); }},
      {"BA|FM", [](const CompilerRun&, const TDotArgs& a) { return a.Letters == "BA" || Off(a); },
       [](CompilerRun& run, const TDotArgs&) { BeginLineBlock(run); }},
      {"UL", nullptr,
       [](CompilerRun& run, const TDotArgs&) { run.Compile.ListType = TListKind::Bulleted; }},
      {"OL|SL", nullptr,
       [](CompilerRun& run, const TDotArgs&) { run.Compile.ListType = TListKind::Numbered; }},
      {"TC", nullptr,
       [](CompilerRun& run, const TDotArgs& a) {
         run.Tables.TableContinuationChar = a.Empty ? '+' : GetDotLineChar(run, 3);
       }},
      {"SP", [](const CompilerRun&, const TDotArgs& a) { return On(a) || Off(a); },
       [](CompilerRun& run, const TDotArgs& a) { run.Reader.SoftSpacesAsBlanks = On(a); }},
      {"SN|SF", nullptr, RunningFont},
      {"SA|AF", nullptr, AlternateFont},
      {"HF", nullptr,
       [](CompilerRun& run, const TDotArgs& a) {
         std::string upper = a.Line;
         for (char& c : upper)
           if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
         if (Traits(run).IncludesMarkupFiles && upper.find(".WS") == std::string::npos)
           IncludeMarkupFile(run, a.Argument);
       }},
      {"BD|GD", nullptr,
       [](CompilerRun& run, const TDotArgs& a) {
         HandlePictureDirectory(run, a.Argument, a.Letters == "BD");
       }},
      {"BM", nullptr,
       [](CompilerRun& run, const TDotArgs& a) { HandlePictureCommand(run, a.Argument); }},
      {"BT", nullptr,
       [](CompilerRun& run, const TDotArgs& a) { HandleGraphicCharCommand(run, a.Argument); }},
      {"HS", nullptr, HeadingTags},
      {"", [](const CompilerRun&, const TDotArgs& a) { return FirstIs(a, ':'); }, ColonLine},
      {"",
       [](const CompilerRun&, const TDotArgs& a) {
         return FirstIs(a, '<') && (a.Line.size() < 2 || a.Line[1] != '>');
       },
       AngleLine},
      {"WA|FA", nullptr, FrameLayout},
      {"EX", nullptr, External},
      {"LO", nullptr, Local},
      {"UR", nullptr, UrlBlock},
      {"", [](const CompilerRun&, const TDotArgs& a) { return FirstIs(a, '.'); },
       [](CompilerRun&, const TDotArgs&) {}},
      {"",
       [](const CompilerRun&, const TDotArgs& a) {
         return !a.Line.empty() && a.Line[0] >= '1' && a.Line[0] <= '6';
       },
       Heading},
      {"TB", nullptr, [](CompilerRun&, const TDotArgs&) {}},
      {"HT", nullptr, RawBlock},
      {"", [](const CompilerRun&, const TDotArgs&) { return false; },
       [](CompilerRun&, const TDotArgs&) {}},
  }};
  return rows;
}

// The rows a command's letters can match, each code's list made once: a command then tries a
// handful of rows instead of comparing its letters with every code of the table.
class TRowIndex {
 public:
  TRowIndex() {
    for (const TDotRow& row : DotRows())
      ForEachCode(row.Letters, [&](std::string_view code) {
        if (code.size() == 2) Lists.emplace_back(Key(code), TDotRowList());
      });
    std::sort(Lists.begin(), Lists.end(),
              [](const auto& x, const auto& y) { return x.first < y.first; });
    Lists.erase(std::unique(Lists.begin(), Lists.end(),
                            [](const auto& x, const auto& y) { return x.first == y.first; }),
                Lists.end());
    // One walk over the rows, in their order: each row joins the lists of the codes it names,
    // a special row every list (as DotRowsNaming gives them, without asking every row per code).
    const auto& rows = DotRows();
    auto add = [](TDotRowList& list, std::uint8_t i) {
      if (list.empty() || list.back() != i) list.push_back(i);
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const auto i = static_cast<std::uint8_t>(r);
      if (rows[r].Letters[0] == 0) {
        for (auto& entry : Lists) add(entry.second, i);
        add(Special, i);
        continue;
      }
      ForEachCode(rows[r].Letters, [&](std::string_view code) {
        if (code.empty()) add(Special, i);
        if (code.size() == 2) add(ListOf(Key(code)), i);
      });
    }
  }

  const TDotRowList& For(std::string_view letters) const {
    if (letters.size() != 2) return Special;
    const std::uint16_t key = Key(letters);
    const auto it =
        std::lower_bound(Lists.begin(), Lists.end(), key,
                         [](const auto& entry, std::uint16_t k) { return entry.first < k; });
    return it != Lists.end() && it->first == key ? it->second : Special;
  }

 private:
  TDotRowList& ListOf(std::uint16_t key) {
    return std::lower_bound(Lists.begin(), Lists.end(), key,
                            [](const auto& entry, std::uint16_t k) { return entry.first < k; })
        ->second;
  }

  // The codes of the table all have two letters: a code is one number.
  static std::uint16_t Key(std::string_view code) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(code[0]) << 8 |
                                      static_cast<std::uint8_t>(code[1]));
  }

  std::vector<std::pair<std::uint16_t, TDotRowList>> Lists;  // sorted by code
  TDotRowList Special;                                       // letters named by no row
};

}  // namespace

TDotRowList DotRowsNaming(std::string_view letters) {
  TDotRowList list;
  const auto& rows = DotRows();
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].Letters[0] == 0 || Names(rows[i].Letters, letters))
      list.push_back(static_cast<std::uint8_t>(i));
  return list;
}

const TDotRowList& DotRowsFor(std::string_view letters) {
  static const TRowIndex index;
  return index.For(letters);
}

std::string DotArgumentText(std::string_view dotLine) {
  if (dotLine.size() <= 2) return std::string();
  std::string_view arg = dotLine.substr(2);
  if (!arg.empty() && arg.front() == ' ') arg.remove_prefix(1);
  return std::string(arg.substr(0, 199));
}

void DispatchDotCommand(CompilerRun& run, std::string_view letters) {
  TCompileContext& cx = run.Compile;
  run.Lines.ErrorLineOffset = 1;
  std::string& line = run.Reader.DotLine;
  TDotArgs a;
  a.Letters = std::string(letters.substr(0, 2));
  {
    // The one or two digits right after the letters.
    const char digits[] = {static_cast<char>(GetDotLineChar(run, 3)),
                           static_cast<char>(GetDotLineChar(run, 4))};
    const platform::DecimalNumber number = platform::read_digits({digits, 2});
    if (number.length > 0) a.Number = static_cast<int>(number.value);
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  a.Line = line;
  a.Empty = line.size() < 3;
  a.Argument = DotArgumentText(line);
  {
    std::uint8_t c = GetDotLineChar(run, 4);
    if (c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 32);
    a.OnOff = c;
  }
  // A heading line leaves the open heading to the topic switch, which reports the missing text.
  const bool headingLine = !a.Line.empty() && a.Line[0] >= '1' && a.Line[0] <= '6';
  if (cx.HeadingTextPending && !headingLine) {
    cx.HeadingTextPending = false;
    const TTargetWriter& target = Target(run);
    if (target.HeadingEndStartsLineCount(run)) run.Source.LineEndCount = 0;
    WriteHeadingLine(run, false);
    if (Traits(run).ReopensIndentAfterHeading) OpenIndentGroup(run);
    target.WriteHeadingEndBeforeCommand(run);
    // The centred block that the heading ended opens again here, as running text would open it;
    // not for the line that ends the centring, which leaves nothing to open.
    if (cx.CenterPending && !(a.Letters == "OC" && Off(a)) &&
        target.WriteTextStartAfterHeading(run, true))
      cx.CenterPending = false;
  }
  bool handled = false;
  for (const std::uint8_t i : DotRowsFor(a.Letters)) {
    const TDotRow& row = DotRows()[i];
    if (row.Match && !row.Match(run, a)) continue;
    row.Action(run, a);
    handled = true;
    break;
  }
  if (!handled && !HandleConditionCommand(run, a.Letters, false))
    run.Reporter.ReportSourceError({MessageId::UnknownDotCommand, a.Letters},
                                   TSourceErrorKind::Quietable);
  run.Lines.ErrorLineOffset = 0;
}

}  // namespace skeldon
