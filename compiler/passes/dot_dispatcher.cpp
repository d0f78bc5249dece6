#include "compiler/passes/dot_dispatcher.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <utility>

#include "compiler/foundation/command_line.h"
#include "compiler/foundation/file_names.h"
#include "compiler/foundation/source_buffer.h"
#include "compiler/foundation/toggles.h"
#include "compiler/passes/compiler_run.h"
#include "compiler/passes/graphics_chars.h"
#include "compiler/passes/heading_lines.h"
#include "compiler/passes/heading_pass.h"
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
  std::string Letters;        // the two command letters
  std::string Argument;       // argument text
  std::optional<int> Number;  // the number of its third and fourth characters, if they are one
  bool Empty = true;          // no argument
  std::uint8_t OnOff = 0;     // 'N' on, 'F'/'U' off, else neither
  std::string Line;           // the dot line, trailing blanks cut
};

bool On(const TDotArgs& a) { return a.OnOff == 'N'; }
bool Off(const TDotArgs& a) { return a.OnOff == 'F' || a.OnOff == 'U'; }

using TMatch = bool (*)(const CompilerRun&, const TDotArgs&);
using TAction = void (*)(CompilerRun&, const TDotArgs&);
using TConditionStep = void (*)(CompilerRun&, bool readRest);
using THeadingPassStep = void (*)(CompilerRun&, THeadingPassLocal&, std::string_view letters);
using TLinkPassStep = void (*)(CompilerRun&, std::string_view letters);

// One way the output pass takes a command: its action runs when its match holds (no match:
// always).
struct TOutputCase {
  TMatch Match = nullptr;
  TAction Action = nullptr;
};

// A dot command and what each pass does with it; an empty column: the pass passes the line by.
struct TDotCommandRow {
  // Its codes separated by "|": two letters, or one character that names the lines beginning
  // with it that no two-letter code names.
  const char* Letters;
  // Every pass, also in text that a condition leaves out (readRest: see IfCommand).
  TConditionStep Condition = nullptr;
  THeadingPassStep HeadingPass = nullptr;
  TLinkPassStep LinkPass = nullptr;
  // Tried in turn; when none is taken (or the row has none) the command is reported unknown.
  std::array<TOutputCase, 2> Output{};
  // The line ends an .HT block: the block's copy asks at each line start (EndsRawBlock), before
  // any dot command is taken.
  bool EndsRawBlock = false;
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

bool Names(const char* codes, std::string_view code) {
  bool named = false;
  ForEachCode(codes, [&](std::string_view c) { named = named || c == code; });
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
  Target(run).SetLeftMargin(run, a.Number.value_or(1));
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
      static_cast<std::uint8_t>(a.Number && *a.Number >= 1 && *a.Number <= 90 ? *a.Number : 15);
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
  run.Compile.InRawBlock = true;
  run.Compile.RawBlockCharCount = 0;
}

bool FirstIs(const TDotArgs& a, char c) { return !a.Line.empty() && a.Line[0] == c; }

bool OnOrOff(const CompilerRun&, const TDotArgs& a) { return On(a) || Off(a); }

// The dot commands, a row each. A command is found by its two letters, else by its first
// character; a pass runs the command's column of the row.
constexpr TDotCommandRow kDotCommands[] = {
    {.Letters = "OC",
     .Output = {{{[](const CompilerRun&, const TDotArgs& a) { return On(a); }, CentreOn},
                 {[](const CompilerRun&, const TDotArgs& a) { return Off(a); }, CentreOff}}}},
    {.Letters = "AM",
     .Output = {{{OnOrOff,
                  [](CompilerRun& run, const TDotArgs& a) { run.Compile.AutoMargins = On(a); }}}}},
    {.Letters = "HC",
     .Output = {{{OnOrOff,
                  [](CompilerRun& run, const TDotArgs& a) {
                    run.SourceText.RawMarkupOn = On(a);
                  }}}}},
    {.Letters = "HR",
     .Output = {{{[](const CompilerRun& run, const TDotArgs&) {
                    return Traits(run).HasHorizontalRule;
                  },
                  [](CompilerRun& run, const TDotArgs&) {
                    Target(run).WriteHorizontalRule(run);
                  }}}}},
    {.Letters = "DP",
     .LinkPass =
         [](CompilerRun& run, std::string_view) {
           ReadDotCommandLine(run);
           run.Reader.DotLine = "DP" + run.Reader.DotLine;
           HandleDpCommand(run);
         },
     .Output = {{{nullptr, [](CompilerRun& run, const TDotArgs&) { HandleDpCommand(run); }}}}},
    {.Letters = "LM",
     .Output = {{{[](const CompilerRun& run, const TDotArgs&) {
                    return !run.Switches.WordStarInput;
                  },
                  LeftMargin}}}},
    {.Letters = "LI",
     .Output = {{{nullptr, [](CompilerRun& run, const TDotArgs&) { HandleLiCommand(run); }}}}},
    {.Letters = "TA",
     .Output = {{{nullptr, [](CompilerRun& run, const TDotArgs&) { HandleTaCommand(run); }}}}},
    {.Letters = "TE",
     .Output = {{{nullptr,
                  [](CompilerRun& run, const TDotArgs&) {
                    run.Tables.TableNoContinuationSpan = true;
                  }}}}},
    {.Letters = "TW",
     .Output = {{{nullptr,
                  [](CompilerRun& run, const TDotArgs&) {
                    run.Tables.TableJoinWithBlank = true;
                  }}}}},
    {.Letters = "TP", .Output = {{{nullptr, TablePosition}}}},
    {.Letters = "TT",
     .Output = {{{nullptr,
                  [](CompilerRun& run, const TDotArgs& a) {
                    run.Tables.TableAttributes = a.Argument;
                  }}}}},
    {.Letters = "FU",
     .HeadingPass = HeadingPassFootnoteChars,
     .Output = {{{nullptr, FootnoteChars}}}},
    {.Letters = "FT",
     .Output = {{{nullptr,
                  [](CompilerRun& run, const TDotArgs& a) {
                    run.Compile.FootnoteAnchorText = a.Argument;
                  }}}}},
    {.Letters = "SC",
     .Output = {{{nullptr,
                  [](CompilerRun& run, const TDotArgs& a) {
                    run.Compile.SubheadingListMode = a.Argument;
                  }}}}},
    {.Letters = "FS", .Output = {{{nullptr, FootnoteFrame}}}},
    {.Letters = "TI",
     .LinkPass = [](CompilerRun& run, std::string_view) { TitleCommand(run); },
     .Output = {{{nullptr, Title}}}},
    {.Letters = "<>|><",
     .HeadingPass =
         [](CompilerRun& run, THeadingPassLocal&, std::string_view) {
           Target(run).WantBrowseButtons(run);
         },
     .Output = {{{nullptr,
                  [](CompilerRun& run, const TDotArgs&) {
                    Target(run).WriteBrowseButtons(run);
                  }}}}},
    {.Letters = "ST|IC",
     .LinkPass = [](CompilerRun& run, std::string_view) { IndexCharCommand(run); },
     .Output = {{{nullptr,
                  [](CompilerRun& run, const TDotArgs&) {
                    run.LinkPass.IndexChar = GetDotLineChar(run, 3);
                  }}}}},
    // The output pass does not know this spelling of the index character.
    {.Letters = "IZ",
     .LinkPass = [](CompilerRun& run, std::string_view) { IndexCharCommand(run); }},
    {.Letters = "IU",
     .LinkPass = [](CompilerRun& run, std::string_view) { run.Document.CaseFreeIndex = true; },
     .Output = {{{nullptr,
                  [](CompilerRun& run, const TDotArgs&) {
                    run.Document.CaseFreeIndex = true;
                  }}}}},
    {.Letters = "AC", .Output = {{{nullptr, [](CompilerRun&, const TDotArgs&) {}}}}},
    {.Letters = "SW|IN",
     .LinkPass = [](CompilerRun& run, std::string_view) { IndexLineCommand(run, false); },
     .Output = {{{nullptr,
                  [](CompilerRun& run, const TDotArgs& a) { IndexLine(run, a, false); }}}}},
    {.Letters = "SV|IT|IV",
     .LinkPass = [](CompilerRun& run, std::string_view) { IndexLineCommand(run, true); },
     .Output = {{{nullptr,
                  [](CompilerRun& run, const TDotArgs& a) { IndexLine(run, a, true); }}}}},
    {.Letters = "RC",
     .Output = {{{nullptr,
                  [](CompilerRun& run, const TDotArgs& a) {
                    HandleRcCommand(run, a.Argument);
                  }}}}},
    {.Letters = "ID",
     .HeadingPass = HeadingPassId,
     .LinkPass = [](CompilerRun& run, std::string_view) { IdCommand(run); },
     .Output = {{{nullptr,
                  [](CompilerRun& run, const TDotArgs& a) {
                    Target(run).TakeTopicId(run, a.Argument);
                  }}}}},
    {.Letters = "BE",
     .Output = {{{nullptr, [](CompilerRun& run, const TDotArgs&) { EndLineBlock(run); }}}}},
    {.Letters = "BA",
     .Output = {{{nullptr, [](CompilerRun& run, const TDotArgs&) { BeginLineBlock(run); }}}}},
    // ".FM ON" ends a line block as .BE does, ".FM OFF" begins one as .BA does.
    {.Letters = "FM",
     .Output = {{{[](const CompilerRun&, const TDotArgs& a) { return On(a); },
                  [](CompilerRun& run, const TDotArgs&) { EndLineBlock(run); }},
                 {[](const CompilerRun&, const TDotArgs& a) { return Off(a); },
                  [](CompilerRun& run, const TDotArgs&) { BeginLineBlock(run); }}}}},
    {.Letters = "UL",
     .Output = {{{nullptr,
                  [](CompilerRun& run, const TDotArgs&) {
                    run.Compile.ListType = TListKind::Bulleted;
                  }}}}},
    {.Letters = "OL|SL",
     .Output = {{{nullptr,
                  [](CompilerRun& run, const TDotArgs&) {
                    run.Compile.ListType = TListKind::Numbered;
                  }}}}},
    {.Letters = "TC",
     .Output = {{{nullptr,
                  [](CompilerRun& run, const TDotArgs& a) {
                    run.Tables.TableContinuationChar = a.Empty ? '+' : GetDotLineChar(run, 3);
                  }}}}},
    {.Letters = "SP",
     .Output = {{{OnOrOff,
                  [](CompilerRun& run, const TDotArgs& a) {
                    run.Reader.SoftSpacesAsBlanks = On(a);
                  }}}}},
    {.Letters = "SN|SF", .Output = {{{nullptr, RunningFont}}}},
    {.Letters = "SA|AF", .Output = {{{nullptr, AlternateFont}}}},
    {.Letters = "HF",
     .LinkPass = [](CompilerRun& run, std::string_view) { NoteIncludedFile(run); },
     .Output = {{{nullptr,
                  [](CompilerRun& run, const TDotArgs& a) {
                    // A WordStar document is the formatter's; its own name says so, not a
                    // folder "notes.ws.d/" it stands in.
                    if (Traits(run).IncludesMarkupFiles && !HasFileExtension(a.Argument, ".ws"))
                      IncludeMarkupFile(run, a.Argument);
                  }}}}},
    {.Letters = "BD",
     .LinkPass =
         [](CompilerRun& run, std::string_view) {
           run.LinkPass.GraphicsDirGiven = true;
           NotePictureDirectory(run);
         },
     .Output = {{{nullptr,
                  [](CompilerRun& run, const TDotArgs& a) {
                    HandlePictureDirectory(run, a.Argument, true);
                  }}}}},
    {.Letters = "GD",
     .LinkPass = [](CompilerRun& run, std::string_view) { NotePictureDirectory(run); },
     .Output = {{{nullptr,
                  [](CompilerRun& run, const TDotArgs& a) {
                    HandlePictureDirectory(run, a.Argument, false);
                  }}}}},
    {.Letters = "BM",
     .LinkPass = [](CompilerRun& run, std::string_view) { NotePicture(run, false); },
     .Output = {{{nullptr,
                  [](CompilerRun& run, const TDotArgs& a) {
                    HandlePictureCommand(run, a.Argument);
                  }}}}},
    {.Letters = "BT",
     .LinkPass = [](CompilerRun& run, std::string_view) { NotePicture(run, true); },
     .Output = {{{nullptr,
                  [](CompilerRun& run, const TDotArgs& a) {
                    HandleGraphicCharCommand(run, a.Argument, false);
                  }}}}},
    // The formatter's twin of .BT: a document it prints shows the same pictures in the pages.
    {.Letters = "GR",
     .Output = {{{nullptr,
                  [](CompilerRun& run, const TDotArgs& a) {
                    HandleGraphicCharCommand(run, a.Argument, true);
                  }}}}},
    {.Letters = "HS", .Output = {{{nullptr, HeadingTags}}}},
    // A line of target markup after ".:" or ".<" (not ".<>", the browse buttons).
    {.Letters = ":",
     .Output = {{{[](const CompilerRun&, const TDotArgs& a) { return FirstIs(a, ':'); },
                  ColonLine}}}},
    {.Letters = "<",
     .Output = {{{[](const CompilerRun&, const TDotArgs& a) {
                    return FirstIs(a, '<') && (a.Line.size() < 2 || a.Line[1] != '>');
                  },
                  AngleLine}}}},
    {.Letters = "WA|FA",
     .HeadingPass = [](CompilerRun& run, THeadingPassLocal&,
                       std::string_view) { NoteFrameCommand(run); },
     .LinkPass = [](CompilerRun& run, std::string_view) { NoteFrameCommand(run); },
     .Output = {{{nullptr, FrameLayout}}}},
    {.Letters = "EX",
     .HeadingPass = HeadingPassExternal,
     .LinkPass = [](CompilerRun& run, std::string_view) { ExternalBlockCommand(run); },
     .Output = {{{nullptr, External}}}},
    {.Letters = "LO",
     .HeadingPass =
         [](CompilerRun&, THeadingPassLocal& local, std::string_view) {
           local.UrBlock = false;
           local.ExBlockOpen = false;
         },
     .LinkPass =
         [](CompilerRun& run, std::string_view) {
           run.LinkPass.ExternalBlock = false;
           run.Document.LocalLinks = true;
           run.LinkPass.UrlBlock = false;
         },
     .Output = {{{nullptr, Local}}}},
    {.Letters = "UR",
     .HeadingPass =
         [](CompilerRun&, THeadingPassLocal& local, std::string_view) { local.UrBlock = true; },
     .LinkPass = [](CompilerRun& run, std::string_view) { UrlBlockCommand(run); },
     .Output = {{{nullptr, UrlBlock}}}},
    // A comment line "..".
    {.Letters = ".",
     .Output = {{{[](const CompilerRun&, const TDotArgs& a) { return FirstIs(a, '.'); },
                  [](CompilerRun&, const TDotArgs&) {}}}}},
    // A heading line: the digit gives its level.
    {.Letters = "1|2|3|4|5|6",
     .HeadingPass = HeadingPassHeading,
     .LinkPass =
         [](CompilerRun& run, std::string_view letters) {
           HeadingStep(run, static_cast<std::uint8_t>(letters[0] - '0'));
         },
     .Output = {{{[](const CompilerRun&, const TDotArgs& a) {
                    return !a.Line.empty() && a.Line[0] >= '1' && a.Line[0] <= '6';
                  },
                  Heading}}}},
    {.Letters = "TB", .Output = {{{nullptr, [](CompilerRun&, const TDotArgs&) {}}}}},
    {.Letters = "HT", .Output = {{{nullptr, RawBlock}}}},
    // Ends an .HT block; elsewhere no pass takes it.
    {.Letters = "HY", .EndsRawBlock = true},
    {.Letters = "IF", .Condition = IfCommand},
    {.Letters = "EN", .Condition = EndIfCommand},
    {.Letters = "EL", .Condition = ElseCommand},
    {.Letters = "NR", .Condition = FileNumberCommand},
    {.Letters = "HD", .Condition = HeadingNumberCommand},
};

// The row of each code, looked up: a command then needs no comparison with every code of the
// table.
class TRowIndex {
 public:
  TRowIndex() {
    Single.fill(kNone);
    for (std::size_t r = 0; r < std::size(kDotCommands); ++r)
      ForEachCode(kDotCommands[r].Letters, [&](std::string_view code) {
        if (code.size() == 2) Pairs.emplace_back(Key(code), static_cast<int>(r));
        if (code.size() == 1) Single[static_cast<std::uint8_t>(code[0])] = static_cast<int>(r);
      });
    std::sort(Pairs.begin(), Pairs.end());
  }

  int For(std::string_view letters) const {
    if (letters.size() == 2) {
      const std::uint16_t key = Key(letters);
      const auto it =
          std::lower_bound(Pairs.begin(), Pairs.end(), key,
                           [](const auto& entry, std::uint16_t k) { return entry.first < k; });
      if (it != Pairs.end() && it->first == key) return it->second;
    }
    return letters.empty() ? kNone : Single[static_cast<std::uint8_t>(letters[0])];
  }

 private:
  static constexpr int kNone = -1;

  // Two letters are one number.
  static std::uint16_t Key(std::string_view code) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(code[0]) << 8 |
                                      static_cast<std::uint8_t>(code[1]));
  }

  std::vector<std::pair<std::uint16_t, int>> Pairs;  // sorted by code
  std::array<int, 256> Single{};                     // the row of a first character
};

const TDotCommandRow* RowFor(std::string_view letters) {
  static const TRowIndex index;
  const int row = index.For(letters);
  return row < 0 ? nullptr : &kDotCommands[row];
}

// The earlier passes read the rest of a command's line themselves. A condition command is
// obeyed in any text, the others only in text that is taken.
template <typename TStep, typename... TState>
void RunEarlierPassColumn(CompilerRun& run, std::string_view letters, TStep TDotCommandRow::*column,
                          TState&... state) {
  const TDotCommandRow* row = RowFor(letters);
  if (!row) return;
  if (row->Condition)
    row->Condition(run, true);
  else if (run.Reader.ConditionOn && row->*column)
    (row->*column)(run, state..., letters);
}

}  // namespace

bool EndsRawBlock(std::string_view letters) {
  const TDotCommandRow* row = RowFor(letters);
  return row && row->EndsRawBlock;
}

int DotCommandRowFor(std::string_view letters) {
  const TDotCommandRow* row = RowFor(letters);
  return row ? static_cast<int>(row - kDotCommands) : -1;
}

int DotCommandRowNaming(std::string_view letters) {
  const std::size_t count = std::size(kDotCommands);
  for (std::size_t r = 0; letters.size() == 2 && r < count; ++r)
    if (Names(kDotCommands[r].Letters, letters)) return static_cast<int>(r);
  for (std::size_t r = 0; !letters.empty() && r < count; ++r)
    if (Names(kDotCommands[r].Letters, letters.substr(0, 1))) return static_cast<int>(r);
  return -1;
}

std::vector<std::string> DotCommandCodes() {
  std::vector<std::string> codes;
  for (const TDotCommandRow& row : kDotCommands)
    ForEachCode(row.Letters, [&](std::string_view code) { codes.emplace_back(code); });
  return codes;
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
  if (const TDotCommandRow* row = RowFor(a.Letters)) {
    for (const TOutputCase& c : row->Output) {
      if (!c.Action || (c.Match && !c.Match(run, a))) continue;
      c.Action(run, a);
      handled = true;
      break;
    }
    if (!handled && row->Condition) {
      row->Condition(run, false);
      handled = true;
    }
  }
  if (!handled)
    run.Reporter.ReportSourceError({MessageId::UnknownDotCommand, a.Letters},
                                   TSourceErrorKind::Quietable);
  run.Lines.ErrorLineOffset = 0;
}

void HeadingPassDotCommand(CompilerRun& run, THeadingPassLocal& local, std::string_view letters) {
  RunEarlierPassColumn(run, letters, &TDotCommandRow::HeadingPass, local);
}

void LinkPassDotCommand(CompilerRun& run, std::string_view letters) {
  RunEarlierPassColumn(run, letters, &TDotCommandRow::LinkPass);
}

bool HandleConditionCommand(CompilerRun& run, std::string_view command, bool readRest) {
  const TDotCommandRow* row = RowFor(command.substr(0, 2));
  if (!row || !row->Condition) return false;
  row->Condition(run, readRest);
  return true;
}

}  // namespace skeldon
