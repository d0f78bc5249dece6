// Font changes, breaks, IPF highlights and open toggles: (state, call) -> bytes per target.
#include <gtest/gtest.h>

#include <functional>

#include "compiler/writers/html_chars.h"
#include "compiler/writers/html_target.h"
#include "compiler/writers/ipf_target.h"
#include "compiler/writers/markup.h"
#include "compiler/writers/rtf_target.h"
#include "compiler/writers/writer_run.h"
#include "tests/support/compiler_test_support.h"

using namespace skeldon;

namespace skeldon {
namespace {

// Returns the run's own definition slot for the letter, so a helper or case that changes it
// changes what the writers read.
TFontDef& Font(CompilerRun& run, char letter) {
  return run.IniValues.FontDefs[FontLetterIndex(letter)];
}

// A parsed letter whose markup the writers have rendered as given (in the family's state, for
// the families that render font markup).
TFontDef& Define(CompilerRun& run, char letter, const char* ipfFace, const char* ipfColor,
                 const char* html) {
  TFontDef& f = Font(run, letter);
  f.Defined = f.Parsed = true;
  // Only the IPF and the HTML families keep rendered markup per letter; HTML and HTML Help share
  // one state. For the RTF targets `fonts` stays null and only the definition is marked.
  TRenderedFonts* fonts = nullptr;
  if (run.Ini.Target.Is(kIpfRow)) fonts = &IpfState(run).Fonts;
  if (run.Ini.Target.Is(kHtmlRow) || run.Ini.Target.Is(kHtmlHelpRow)) fonts = &HtmlState(run).Fonts;
  if (fonts != nullptr)
    fonts->Letters[static_cast<std::size_t>(FontLetterIndex(letter))] = {
        .Ready = true, .Html = html, .IpfFace = ipfFace, .IpfColor = ipfColor};
  return f;
}

// The PRE tag makes this a preformatted letter for the HTML writer. The RTF case further down
// shows that a letter with foreground index 255 gets no \cf colour.
void DefinePre(CompilerRun& run, char letter) {
  TFontDef& f = Define(run, letter, " facename=Courier size=10x8", " fc=default bc=default",
                       "<font face=Courier>");
  f.HtmlTag = "PRE";
  f.ForegroundIndex = 255;
}

// In RTF these values become \fs24 (12 points, written as 24) and \cf10, as the "RTF defined size
// and colour" case expects.
void DefineArial(CompilerRun& run, char letter) {
  TFontDef& f = Define(run, letter, " facename=Helv size=12x7", " fc=red bc=default",
                       "<font face=Arial color=Red>");
  f.ForegroundIndex = 10;
  f.SizeInPoints = 12;
}

// One font or break call checked in isolation. The action runs on a fresh run of `target` after
// the optional setup, and `bytes` must be the whole output file.
struct Case {
  const char* name;
  const char* target;
  std::function<void(CompilerRun&)> setup;
  std::function<void(CompilerRun&)> action;
  std::string bytes;
  std::string message;  // expected console text, "" = none
};

// Both sides go through Printable, so a difference in line ends or control bytes shows in the
// failure message. Each case gets a new TestRun, so no state leaks from one case to the next.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    TestRun t(c.target);
    if (c.setup) c.setup(*t);
    c.action(*t);
    EXPECT_EQ(Printable(t->Passes.OutputFile), Printable(c.bytes)) << c.name;
    EXPECT_EQ(t.Text(), c.message) << c.name;
  }
}

// Writes into the run's own output file. Going by the case names, `toggle` true is an inline
// change and false a block change.
void Change(CompilerRun& run, char letter, bool toggle) {
  WriteFontChange(run, run.Passes.OutputFile, letter, toggle);
}

// Every font change in these expectations starts with a line end, except the IPF ones in a line
// block or centred block and the one inside a script string.
TEST(FontChange, EveryTarget) {
  RunCases({
      {"IPF undefined letter", "ipf", nullptr, [](CompilerRun& r) { Change(r, 'B', false); },
       "\r\n:font facename=default size=0x0.:color fc=default bc=default.\r\n", ""},
      {"IPF defined letter, inline", "ipf", [](CompilerRun& r) { DefineArial(r, 'A'); },
       [](CompilerRun& r) { Change(r, 'A', true); },
       "\r\n:font facename=Helv size=12x7.:color fc=red bc=default.\r\n", ""},
      {"IPF block change from PRE to normal", "ipf",
       [](CompilerRun& r) { r.Markup.FormatMode = false; },
       [](CompilerRun& r) { Change(r, 'B', false); },
       ":font facename=default size=0x0.:color fc=default bc=default.:elines.\r\n", ""},
      {"IPF block change to PRE", "ipf", [](CompilerRun& r) { DefinePre(r, 'C'); },
       [](CompilerRun& r) { Change(r, 'C', false); },
       "\r\n:font facename=Courier size=10x8.:color fc=default bc=default.:lines.", ""},
      {"IPF inline change to PRE keeps the lines block", "ipf",
       [](CompilerRun& r) { DefinePre(r, 'C'); },
       [](CompilerRun& r) {
         // An inline change to a PRE letter opens no :lines block, so the run stays in format
         // mode.
         Change(r, 'C', true);
         EXPECT_TRUE(r.Markup.FormatMode);
       },
       "\r\n:font facename=Courier size=10x8.:color fc=default bc=default.\r\n", ""},
      {"IPF centred block leaves out layout line ends", "ipf",
       [](CompilerRun& r) { r.Markup.CenteredBlockOpen = true; },
       [](CompilerRun& r) { Change(r, 'B', true); },
       ":font facename=default size=0x0.:color fc=default bc=default.", ""},
      {"RTF size 0 takes the default size; no colour", "winhelp4",
       [](CompilerRun& r) {
         // The letter maps to RTF font number 3. Its size of 0 falls back to 10 points, written as
         // \fs20, and index 255 writes no \cf.
         Font(r, 'D').Defined = true;
         Font(r, 'D').ForegroundIndex = 255;
         r.Markup.RtfFontNumbers[FontLetterIndex('D')] = 3;
       },
       [](CompilerRun& r) {
         Change(r, 'D', false);
         EXPECT_EQ(r.Markup.CurrentRtfFontSize, 10);
       },
       "\r\n\\f3\\fs20 ", ""},
      {"RTF letter without font line", "rtftext", nullptr,
       [](CompilerRun& r) { Change(r, 'E', false); }, "\r\n\\f0\\fs20\\cf0 ", ""},
      {"RTF defined size and colour", "winhelp3", [](CompilerRun& r) { DefineArial(r, 'A'); },
       [](CompilerRun& r) { Change(r, 'A', true); }, "\r\n\\f0\\fs24\\cf10 ", ""},
      // Bold goes on inside the new font: it marks the words it encloses.
      {"HTML bold closed before an alternate change and opened again after it", "html",
       [](CompilerRun& r) {
         // Toggle index 2 is bold, as the open-toggle report at the end shows. The writer ends
         // </B> before the alternate font and opens <B> again inside it, leaving the toggle on.
         DefineArial(r, 'A');
         r.Markup.AlternateFontLetter = 'A';
         r.Toggles.ToggleState[2] = true;
       },
       [](CompilerRun& r) {
         Change(r, 'A', true);
         EXPECT_TRUE(r.Toggles.ToggleState[2]);
       },
       "\r\n</B><font face=Arial color=Red><B>", ""},
      {"HTML red on at a font change", "html",
       [](CompilerRun& r) { r.Toggles.ToggleState[4] = true; },
       [](CompilerRun& r) {
         // A red toggle still on at an HTML font change is reported as "wrong toggle" and switched
         // off.
         Change(r, 'B', false);
         EXPECT_FALSE(r.Toggles.ToggleState[4]);
       },
       "\r\n", "wrong toggle\n"},
      {"HTML plain @ needs no </font>, nor a letter without a font line; a defined one does",
       "html", [](CompilerRun& r) { DefineArial(r, 'A'); },
       [](CompilerRun& r) {
         // Trace: '@' and the undefined 'B' write only a line end and keep the plain font active.
         // The defined 'A' opens a <font> and ends plain mode, so the last '@' closes it with
         // </font>.
         Change(r, '@', false);
         EXPECT_TRUE(r.Markup.PlainFontActive);
         Change(r, 'B', false);
         EXPECT_TRUE(r.Markup.PlainFontActive);
         Change(r, '@', false);
         Change(r, 'A', false);
         EXPECT_FALSE(r.Markup.PlainFontActive);
         Change(r, '@', false);
       },
       "\r\n\r\n\r\n\r\n<font face=Arial color=Red>\r\n</font>", ""},
      {"HTML PRE by block change", "html", [](CompilerRun& r) { DefinePre(r, 'C'); },
       [](CompilerRun& r) {
         // A block change to PRE clears both line-end counters, leaves format mode and opens a PRE
         // block. The following '@' closes the font element before </PRE>.
         r.Source.LineEndCount = 3;
         r.Markup.PendingLineEnds = 2;
         Change(r, 'C', false);
         EXPECT_FALSE(r.Markup.FormatMode);
         EXPECT_TRUE(r.Markup.PreBlockActive);
         EXPECT_EQ(r.Source.LineEndCount, 0);
         EXPECT_EQ(r.Markup.PendingLineEnds, 0);
         Change(r, '@', false);  // closes PRE after the font element
       },
       "\r\n<PRE><font face=Courier></font></PRE>", ""},
      {"HTML PRE leaves the reader's count to the passes, told once per block", "html",
       [](CompilerRun& r) { DefinePre(r, 'C'); },
       [](CompilerRun& r) {
         // With the PreformattedBlockOpened callback set, the writer no longer zeroes LineEndCount
         // itself, unlike the case above. It calls back once per PRE block; an inline TT change
         // does not call it.
         int told = 0;
         r.Passes.PreformattedBlockOpened = [&told](DocumentRun&) { ++told; };
         r.Source.LineEndCount = 3;
         Change(r, 'C', true);  // inline: TT, no block
         EXPECT_EQ(told, 0);
         Change(r, 'C', false);
         EXPECT_EQ(told, 1);
         EXPECT_EQ(r.Source.LineEndCount, 3);
         Change(r, '@', false);
         EXPECT_EQ(told, 1);
       },
       "\r\n<TT><font face=Courier>\r\n</font></TT><PRE><font face=Courier></font></PRE>", ""},
      {"HTML PRE by inline change is TT", "html",
       [](CompilerRun& r) {
         DefinePre(r, 'C');
         // Define keeps the Centre value set here, so the change to 'A' writes <center>. It first
         // closes the TT that the inline PRE change opened.
         Font(r, 'A').Centre = 1;
         Define(r, 'A', "", "", "<font>");
       },
       [](CompilerRun& r) {
         Change(r, 'C', true);
         EXPECT_TRUE(r.Markup.FormatMode);
         Change(r, 'A', true);
       },
       "\r\n<TT><font face=Courier>\r\n</font></TT><center><font>", ""},
      {"HTML while a heading title is collected", "html",
       [](CompilerRun& r) { r.Markup.CollectingHeading = true; },
       [](CompilerRun& r) {
         // While a heading title is collected, only the line end is written, but the letter is
         // still recorded and the next character conversion is told that a font change came before
         // it.
         Change(r, 'B', false);
         EXPECT_EQ(r.Markup.CurrentFontLetter, 'B');
         EXPECT_TRUE(r.CharConversion.Context.AfterFontChange);
       },
       "\r\n", ""},
      {"inside a script string no layout line end", "html",
       [](CompilerRun& r) { SetHtmlScriptString(r, true); },
       [](CompilerRun& r) { Change(r, '@', false); }, "", ""},
  });
}

// The whole road: definitions parsed as the run preparation does, the markup rendered once, and
// rendered anew when the settings are applied after the definitions were parsed again.
TEST(FontChange, ParsedDefinitionsReachTheMarkup) {
  // The first change renders the parsed definition. After a new parse, ApplyTargetSettings renders
  // it anew; without it the old markup would be written again.
  TestRun ipf("ipf");
  ipf->Ini.FontSpecs[FontLetterIndex('A')] = "Helv red 12";
  ParseFontDefinition(*ipf, 'A');
  Change(*ipf, 'A', true);
  EXPECT_EQ(Printable(ipf->Passes.OutputFile),
            Printable("\r\n:font facename=Helv size=12x7.:color fc=red bc=default.\r\n"));
  ipf->Ini.FontSpecs[FontLetterIndex('A')] = "BLUE 850";
  ParseFontDefinition(*ipf, 'A');
  ApplyTargetSettings(*ipf);
  ipf->Passes.OutputFile.clear();
  Change(*ipf, 'A', true);
  EXPECT_EQ(
      Printable(ipf->Passes.OutputFile),
      Printable("\r\n:font codepage=850 size=0x0 facename=default.:color bc=blue fc=default.\r\n"));

  TestRun html("html");
  html->Ini.FontSpecs[FontLetterIndex('A')] = "Arial,Helv Red 12";
  ParseFontDefinition(*html, 'A');
  Change(*html, 'A', true);
  EXPECT_EQ(html->Passes.OutputFile, "\r\n<font face=Arial,Helv color=Red size=3>");
  // The first HTML font is still open, so the second change closes it with </font> before opening
  // the new one.
  html->Ini.FontSpecs[FontLetterIndex('A')] = "Blue 12";
  ParseFontDefinition(*html, 'A');
  ApplyTargetSettings(*html);
  html->Passes.OutputFile.clear();
  Change(*html, 'A', true);
  EXPECT_EQ(html->Passes.OutputFile, "\r\n</font><font color=Blue size=3>");
}

TEST(FontChange, OmitLinksFollowsTheLetter) {
  TestRun t("html");
  // The letter's omit-links flag turns the run's omit-links mode on, and changing back to '@'
  // turns it off.
  t->IniValues.FontOmitsLinks[FontLetterIndex('N')] = true;
  Change(*t, 'N', false);
  EXPECT_TRUE(t->Markup.OmitLinksActive);
  Change(*t, '@', false);
  EXPECT_FALSE(t->Markup.OmitLinksActive);
}

TEST(Breaks, EveryTarget) {
  RunCases({
      {"HTML line break", "html", nullptr, [](CompilerRun& r) { WriteLineBreak(r); }, "<br>\r\n",
       ""},
      {"HTML paragraph", "htmlhelp", nullptr, [](CompilerRun& r) { WriteParagraphBreak(r); },
       "<p>\r\n", ""},
      {"IPF line break", "ipf", nullptr, [](CompilerRun& r) { WriteLineBreak(r); }, ".br\r\n", ""},
      {"IPF paragraph", "ipf", nullptr, [](CompilerRun& r) { WriteParagraphBreak(r); }, ":p.\r\n",
       ""},
      {"RTF line break outside lists", "winhelp4",
       [](CompilerRun& r) {
         // With indent and margin level 1, the line break closes the open indent group, starts a
         // new \li288 paragraph and reopens a group, which therefore stays open.
         r.Markup.IndentLevel = 1;
         r.Markup.MarginLevel = 1;
         RtfState(r).IndentGroupOpen = true;
       },
       [](CompilerRun& r) {
         WriteLineBreak(r);
         EXPECT_TRUE(RtfState(r).IndentGroupOpen);
       },
       "}\\par\r\n\\li288{\r\n\\f0\\fs20\\cf0 ", ""},
      {"RTF line break in a line block", "rtftext",
       [](CompilerRun& r) { r.Markup.FormatMode = false; },
       [](CompilerRun& r) { WriteLineBreak(r); }, "\\line\r\n\\li0{\\f0\\fs20\\cf0 ", ""},
      {"RTF break inside a list", "winhelp3",
       [](CompilerRun& r) {
         // Inside a list the break is a bare \par, and the indent group is neither closed nor
         // reopened.
         r.Markup.ListLevel = 1;
         RtfState(r).IndentGroupOpen = true;
       },
       [](CompilerRun& r) { WriteLineBreak(r); }, "\\par\r\n", ""},
      {"RTF paragraph", "winhelp4", nullptr, [](CompilerRun& r) { WriteParagraphBreak(r); },
       "\\par\\par\r\n\\li0{\r\n\\f0\\fs20\\cf0 ", ""},
      {"RTF paragraph in a line block", "winhelp4",
       [](CompilerRun& r) { r.Markup.FormatMode = false; },
       [](CompilerRun& r) { WriteParagraphBreak(r); }, "\\line\\line\r\n\\li0{\\f0\\fs20\\cf0 ",
       ""},
  });
}

// Only running text and an HTML centred block get a layout line end. A line block or a text popup
// would show it, so it is left out.
TEST(ReflowLineEnd, OnlyWhereItCannotShow) {
  RunCases({
      {"running text", "html", nullptr,
       [](CompilerRun& r) { WriteReflowLineEnd(r, r.Passes.OutputFile); }, "\r\n", ""},
      {"line block", "html", [](CompilerRun& r) { r.Markup.FormatMode = false; },
       [](CompilerRun& r) { WriteReflowLineEnd(r, r.Passes.OutputFile); }, "", ""},
      {"text popup", "htmlhelp", [](CompilerRun& r) { SetHtmlTextPopup(r, true); },
       [](CompilerRun& r) { WriteReflowLineEnd(r, r.Passes.OutputFile); }, "", ""},
      {"centred block in HTML", "html", [](CompilerRun& r) { r.Markup.CenteredBlockOpen = true; },
       [](CompilerRun& r) { WriteReflowLineEnd(r, r.Passes.OutputFile); }, "\r\n", ""},
  });
}

// The cases list toggles by 1-based number, hence `i - 1` below. Toggles 8 to 12 alone give no
// highlight level, and with none on nothing is written.
TEST(IpfHighlight, LevelsByToggleState) {
  struct Case {
    std::vector<int> on;
    std::string bytes;
  } cases[] = {
      {{2, 3, 4}, ":hp7."}, {{2, 4}, ":hp6."}, {{4}, ":hp5."},           {{7}, ":hp4."},
      {{2, 3}, ":hp3."},    {{3}, ":hp2."},    {{2}, ":hp1."},           {{}, ""},
      {{5, 3}, ":hp8."},    {{6, 5}, ":hp9."}, {{8, 9, 10, 11, 12}, ""},
  };
  for (const Case& c : cases) {
    TestRun t("ipf");
    for (int i : c.on) t->Toggles.ToggleState[i - 1] = true;
    WriteHighlight(*t);
    EXPECT_EQ(t->Passes.OutputFile, c.bytes);
  }
}

TEST(IpfHighlight, ClosesTheOpenLevelAndRestoresColour) {
  TestRun t("ipf");
  CompilerRun& run = *t;
  DefineArial(run, 'A');
  run.Markup.RunningFontLetter = 'A';
  run.Toggles.ToggleState[1] = run.Toggles.ToggleState[2] = run.Toggles.ToggleState[3] = true;
  // Calling twice with the same toggles closes the open level and opens it again, giving
  // :ehp7.:hp7.
  WriteHighlight(run);
  WriteHighlight(run);
  EXPECT_EQ(run.Passes.OutputFile, ":hp7.:ehp7.:hp7.");
  run.Passes.OutputFile.clear();
  run.Toggles.ToggleState.fill(false);
  // Switching to red alone closes level 7 and opens level 8. With every toggle off, level 8 is
  // closed and the running letter's colour, fc=red from DefineArial, is written again.
  run.Toggles.ToggleState[4] = true;  // red
  WriteHighlight(run);
  run.Toggles.ToggleState[4] = false;
  WriteHighlight(run);
  EXPECT_EQ(run.Passes.OutputFile, ":ehp7.:hp8.:ehp8.:color fc=red bc=default.");
  // The HTML family writes no highlight markup at all.
  TestRun html("html");
  html->Toggles.ToggleState[2] = true;
  WriteHighlight(*html);
  EXPECT_EQ(html->Passes.OutputFile, "");
}

TEST(OpenToggles, ReportedOncePerToggleAndSwitchedOff) {
  TestRun t("html");
  // With no toggle open, nothing is reported and the run still counts as a success.
  CloseOpenToggles(*t);
  EXPECT_EQ(t.Text(), "");
  EXPECT_TRUE(t->RunSuccess);
  t->Toggles.ToggleState[2] = true;
  t->Toggles.ToggleState[11] = true;
  t->Lines.CurrentSourceLine = 9;
  // Each open toggle is reported once with the current source line (index 2 bold, index 11
  // superscr.). It is then switched off and the run marked failed, but no closing markup is
  // written.
  CloseOpenToggles(*t);
  EXPECT_EQ(t.Text(), "Par 9: bold Toggle missing\nPar 9: superscr. Toggle missing\n");
  EXPECT_FALSE(t->Toggles.ToggleState[2]);
  EXPECT_FALSE(t->RunSuccess);
  EXPECT_EQ(t->Passes.OutputFile, "");
}

}  // namespace
}  // namespace skeldon
