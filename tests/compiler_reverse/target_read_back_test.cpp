// What the RTF and IPF targets write is read back the way a user's tools read it: the RTF by a
// strict syntax check and by the compiler's own RTF reader, the IPF by its tag rules and by the
// IPF conversion. Footnote markers out of order, link targets with RTF's and IPF's special
// characters, long lettered lists and centred text across headings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "compiler/reverse/ipf_to_source.h"
#include "compiler/writers/target_writer.h"
#include "tests/compiler_reverse/reverse_test_support.h"
#include "tests/support/compiler_test_support.h"
#include "tests/support/rtf_checker.h"
#include "tests/support/test_support.h"

namespace skeldon {
namespace {

TRunResult Compile(std::string_view target, const std::string& source, bool popups = false) {
  TestRun run(WholeRun(target));
  run->Ini.CreateContents = false;
  run->Ini.ContentsInternal = false;
  run->Ini.FootnotesPopup = popups;
  return CompileText(run, Crlf(source));
}

// A test's name from its case's name.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
}

// The problems a strict RTF reader finds, and the refusal of the compiler's own reader (RTF text
// as an ordinary document, WinHelp as a help file); empty when the file reads back.
std::string RtfReadBackProblems(const std::string& rtf, bool isText) {
  std::string problems;
  for (const std::string& p : rtf_check::CheckRtf(rtf).Problems) problems += p + "\n";
  corvina_test::TempDir dir{"corvina-read-back"};
  RecordingSink sink;
  const TRtfConversionResult back = ConvertRtfBytes(rtf, (dir.Path() / "doc.rtf").string(),
                                                    SkeldonSettings(dir.Path(), isText), sink);
  if (!back.Succeeded) problems += "the RTF reader refused it:\n" + sink.All();
  return problems;
}

// ---- Link targets with the targets' special characters ----

struct RtfLinkCase {
  const char* name;
  const char* target;
  const char* source;   // after the heading
  const char* written;  // the link's close as it must stand in the file
};

const RtfLinkCase kRtfLinkCases[] = {
    {"URL footnote in RTF text", "rtftext",
     ".URL http://x.org/a{b}\\c\n.IN site\n.LOCAL\nsee site here\n",
     "{\\*\\footnote \\chftn\\pard\\plain http://x.org/a\\{b\\}/c}}"},
    {"URL in WinHelp 4", "winhelp4", ".URL http://x.org/a{b}\\c\n.IN site\n.LOCAL\nsee site here\n",
     "{\\v !ExecFile(\"http://x.org/a\\{b\\}/c\")}"},
    {"program in WinHelp 4", "winhelp4", ".EX calc.exe {x}\n.IN calc\n.LOCAL\nsee calc here\n",
     "{\\v !ExecFile(\"\\{x\\}\")}"},
    {"program alone in WinHelp 4", "winhelp4", ".EX tool{1}.exe\n.IN tool\n.LOCAL\nsee tool here\n",
     "{\\v !ExecFile(\"tool\\{1\\}.exe\")}"},
    {"program in WinHelp 3", "winhelp3", ".EX calc.exe {x}\n.IN calc\n.LOCAL\nsee calc here\n",
     "{\\v !ExecProgram(\"calc.exe \\{x\\}\", 0)}"},
};

class RtfLinkTargets : public ::testing::TestWithParam<RtfLinkCase> {};

TEST_P(RtfLinkTargets, KeepTheirBracesAndBackslashesAsText) {
  const RtfLinkCase& c = GetParam();
  const TRunResult r = Compile(c.target, std::string(".1\nA\n") + c.source);
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  const std::string& rtf = FileOf(r, "DOC.RTF");
  EXPECT_NE(rtf.find(c.written), std::string::npos) << rtf;
  EXPECT_EQ(RtfReadBackProblems(rtf, std::string(c.target) == "rtftext"), "") << rtf;
}

INSTANTIATE_TEST_SUITE_P(Targets, RtfLinkTargets, ::testing::ValuesIn(kRtfLinkCases),
                         CaseName<RtfLinkCase>);

// The URL of an RTF text footnote comes back whole from the document.
TEST(RtfLinkTargets, RtfTextUrlFootnoteReadsBackAsItsText) {
  const TRunResult r =
      Compile("rtftext", ".1\nA\n.URL http://x.org/a{b}\\c\n.IN site\n.LOCAL\nsee site here\n");
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  corvina_test::TempDir dir{"corvina-read-back"};
  RecordingSink sink;
  const TRtfConversionResult back =
      ConvertRtfBytes(FileOf(r, "DOC.RTF"), (dir.Path() / "doc.rtf").string(),
                      SkeldonSettings(dir.Path(), true), sink);
  ASSERT_TRUE(back.Succeeded) << sink.All();
  EXPECT_NE(back.Output.find("http://x.org/a{b}/c"), std::string::npos) << Shown(back.Output);
}

// ---- IPF read back ----

// An IPF tag as the IPF conversion takes it: from ':' to the first '.' outside quotes, where
// either quote character opens and closes a quoted stretch.
struct IpfTag {
  std::string Text;     // between ':' and the final '.'
  std::size_t End = 0;  // offset behind the final '.'
  bool Closed = false;  // a final '.' was found
};

IpfTag TagAt(const std::string& ipf, std::size_t colon) {
  IpfTag tag;
  bool quoted = false;
  for (std::size_t i = colon + 1; i < ipf.size(); ++i) {
    const char c = ipf[i];
    if (c == '\'' || c == '"') quoted = !quoted;
    if (c == '.' && !quoted) {
      tag.End = i + 1;
      tag.Closed = true;
      return tag;
    }
    tag.Text += c;
  }
  tag.End = ipf.size();
  return tag;
}

// The value of an attribute of a tag, its IPF symbols for the quotes read back; empty when the
// tag has none.
std::string AttributeValue(const std::string& tag, const std::string& name) {
  const std::size_t at = tag.find(" " + name + "='");
  if (at == std::string::npos) return std::string();
  const std::size_t start = at + name.size() + 3;
  std::string value = tag.substr(start, tag.find('\'', start) - start);
  for (const auto& [symbol, c] :
       {std::pair<std::string, std::string>{"&apos.", "'"}, {"&quot.", "\""}}) {
    for (std::size_t p = value.find(symbol); p != std::string::npos; p = value.find(symbol, p))
      value.replace(p, symbol.size(), c);
  }
  return value;
}

TIpfConversionResult IpfBack(const std::string& ipf, RecordingSink& sink) {
  TIpfConversionSettings s;
  s.ToggleChars = kSampleToggles;
  s.ListChars = "-*";
  return ConvertIpfText(ipf, s, sink);
}

struct IpfLinkCase {
  const char* name;
  const char* source;                                           // after the heading
  const char* word;                                             // the link's text
  std::vector<std::pair<std::string, std::string>> attributes;  // name, value read back
  const char* panelFile = nullptr;  // the other help file's panel IDs, which the run reads
};

const IpfLinkCase kIpfLinkCases[] = {
    {"program with an apostrophe",
     ".EX o'neil.exe -x\n.IN calc\n.LOCAL\nsee calc here.\n",
     "calc",
     {{"object", "o'neil.exe"}, {"data", "-x"}}},
    {"arguments with both quotes",
     ".EX calc.exe -t \"a b\" 'c'\n.IN calc\n.LOCAL\nsee calc here.\n",
     "calc",
     {{"object", "calc.exe"}, {"data", "-t \"a b\" 'c'"}}},
    {"help database with quotes",
     ".EX it's\"x\".hlp\n.IN other\n.LOCAL\nsee other here.\n",
     "other",
     {{"database", "it's\"x\".hlp"}},
     "it's\"x\".PAN"},
};

class IpfLinkTargets : public ::testing::TestWithParam<IpfLinkCase> {};

TEST_P(IpfLinkTargets, KeepTheirQuotesInsideTheAttribute) {
  const IpfLinkCase& c = GetParam();
  corvina_test::TempDir dir{"corvina-ipf-links", true};
  if (c.panelFile) corvina_test::WriteFile(dir.Path() / c.panelFile, "#define other\t    5\r\n");
  const TRunResult r = Compile("ipf", std::string(".1\nA\n") + c.source);
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  const std::string& ipf = FileOf(r, "DOC.IPF");
  const std::size_t link = ipf.find(":link reftype=");
  ASSERT_NE(link, std::string::npos) << ipf;
  const IpfTag tag = TagAt(ipf, link);
  ASSERT_TRUE(tag.Closed) << ipf;
  // The tag ends where the link's text begins, and the text is followed by the link's end.
  EXPECT_EQ(ipf.substr(tag.End, std::string(c.word).size() + 7), std::string(c.word) + ":elink.")
      << ipf;
  for (const auto& [name, value] : c.attributes)
    EXPECT_EQ(AttributeValue(tag.Text, name), value) << name << "\n" << ipf;
  RecordingSink sink;
  const TIpfConversionResult back = IpfBack(ipf, sink);
  ASSERT_TRUE(back.Succeeded) << sink.All();
  EXPECT_NE(back.Output.find(std::string("see ") + c.word + " here."), std::string::npos)
      << Shown(back.Output);
}

INSTANTIATE_TEST_SUITE_P(Targets, IpfLinkTargets, ::testing::ValuesIn(kIpfLinkCases),
                         CaseName<IpfLinkCase>);

// ---- Footnote markers out of order ----

struct MarkerCase {
  const char* name;
  const char* target;
  bool popups;
  const char* text;     // the topic's running text, with the footnote markers { and }
  const char* message;  // what the run must say
  const char* words;    // text around the markers that stays as it stands
};

// A begin marker inside an open footnote ends the open one (its end was forgotten) and opens the
// next; an end marker without a footnote is reported and writes no closing markup.
const MarkerCase kMarkerCases[] = {
    {"stray end in RTF text", "rtftext", false, "One }two saddle} three.\n",
     "Footnote begin marker missing", "saddle three"},
    {"begin inside a footnote in RTF text", "rtftext", false, "One {outer {inner} after.\n",
     "Footnote end marker missing", "after"},
    {"both in RTF text", "rtftext", false, "A} b {c {d} e} f {g} h.\n",
     "Footnote end marker missing", "e f"},
    {"stray end in WinHelp", "winhelp4", false, "One }two} three.\n",
     "Footnote begin marker missing", "two three"},
    {"begin inside a footnote in WinHelp", "winhelp3", false, "One {outer {inner} after.\n",
     "Footnote end marker missing", "after"},
    {"stray end in IPF", "ipf", false, "One }two saddle} three.\n", "Footnote begin marker missing",
     "saddle three"},
    {"begin inside a footnote in IPF", "ipf", false, "One {outer {inner} after.\n",
     "Footnote end marker missing", "after"},
    {"stray end in an HTML text popup", "html", true, "One }two} three.\n",
     "Footnote begin marker missing", "two three"},
    {"begin inside an HTML text popup", "html", true, "One {outer {inner} after.\n",
     "Footnote end marker missing", "after"},
};

class FootnoteMarkers : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(FootnoteMarkers, AreReportedAndLeaveTheFileWhole) {
  const MarkerCase& c = GetParam();
  const TRunResult r = Compile(c.target, std::string(".FU {}\n.1\nA\n\n") + c.text, c.popups);
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  EXPECT_NE(r.Console.find(c.message), std::string::npos) << r.Console;
  const std::string target = c.target;
  EXPECT_TRUE(AnyFileHas(r, c.words)) << c.words;
  if (target == "ipf") {
    const std::string& ipf = FileOf(r, "DOC.IPF");
    int open = 0;
    for (std::size_t p = ipf.find(':'); p != std::string::npos; p = ipf.find(':', p + 1)) {
      const IpfTag tag = TagAt(ipf, p);
      if (tag.Text.rfind("fn ", 0) == 0) ++open;
      if (tag.Text == "efn") --open;
      EXPECT_GE(open, 0) << "a footnote end without its footnote at " << p << "\n" << ipf;
      EXPECT_LE(open, 1) << "a footnote inside a footnote at " << p << "\n" << ipf;
    }
    EXPECT_EQ(open, 0) << ipf;
    RecordingSink sink;
    EXPECT_TRUE(IpfBack(ipf, sink).Succeeded) << sink.All();
  } else if (target == "html") {
    const std::string& page = FileOf(r, "DOC/N000.HTML");
    const std::string open = "TextPopup(\"", close = "\",\"Arial,9\",9,9,-1,-1)>";
    // Each popup's text is one script string: the next popup starts after its close.
    std::size_t at = 0;
    int popups = 0;
    while ((at = page.find(open, at)) != std::string::npos) {
      const std::size_t end = page.find(close, at);
      ASSERT_NE(end, std::string::npos) << page;
      EXPECT_EQ(page.find(open, at + 1) < end, false) << "a popup inside a popup\n" << page;
      at = end;
      ++popups;
    }
    int closes = 0;
    for (std::size_t p = page.find(close); p != std::string::npos; p = page.find(close, p + 1))
      ++closes;
    EXPECT_EQ(closes, popups) << page;
  } else {
    const std::string& rtf = FileOf(r, "DOC.RTF");
    ASSERT_FALSE(rtf.empty());
    EXPECT_EQ(RtfReadBackProblems(rtf, target == "rtftext"), "") << rtf;
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FootnoteMarkers, ::testing::ValuesIn(kMarkerCases),
                         CaseName<MarkerCase>);

// WinHelp writes each footnote as a topic of its own after the topic that names it: a begin
// marker inside an open footnote ends that footnote there, as in the other targets, so each
// footnote topic holds its own words only, and the missing end is reported once.
struct WinHelpNoteCase {
  const char* name;
  const char* text;                 // running text with the footnote markers { and }
  int reports;                      // "Footnote end marker missing" lines
  std::vector<std::string> topics;  // the words of the footnote topics fn1, fn2, ...
};

const WinHelpNoteCase kWinHelpNoteCases[] = {
    {"begin inside a footnote", "One {outer {inner} after.\n", 1, {"outer", "inner"}},
    {"two begins inside one footnote",
     "A {first {second {third} b.\n",
     2,
     {"first", "second", "third"}},
    {"begin at the start of a footnote's next line", "Two {x\n{y} z.\n", 1, {"x", "y"}},
    {"heading inside a footnote", "One {outer words\n\n.1\nB\n\nText} more.\n", 1, {"outer words"}},
    {"footnotes in order", "One {outer} and {inner} after.\n", 0, {"outer", "inner"}},
};

// The words of each footnote topic of a WinHelp RTF, control words, groups and braces left out.
std::vector<std::string> FootnoteTopicWords(const std::string& rtf) {
  std::vector<std::string> topics;
  for (int n = 1;; ++n) {
    const std::string head = "#{\\footnote fn" + std::to_string(n) + "}";
    std::size_t at = rtf.find(head);
    if (at == std::string::npos) break;
    at += head.size();
    std::size_t end = std::min(rtf.find("\\plain\\pard\\page", at), rtf.find("{\\ThisIs", at));
    std::string body = rtf.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::string words;
    for (std::size_t i = 0; i < body.size();) {
      if (body[i] == '\\' && i + 1 < body.size() && body[i + 1] == '\'') {
        words += static_cast<char>(std::stoi(body.substr(i + 2, 2), nullptr, 16));
        i += 4;
      } else if (body[i] == '\\') {
        ++i;
        while (i < body.size() &&
               (std::isalnum(static_cast<unsigned char>(body[i])) || body[i] == '-'))
          ++i;
        if (i < body.size() && body[i] == ' ') ++i;
        words += ' ';
      } else {
        words +=
            body[i] == '{' || body[i] == '}' || body[i] == '\r' || body[i] == '\n' ? ' ' : body[i];
        ++i;
      }
    }
    words.erase(0, std::min(words.find_first_not_of(' '), words.size()));
    words.erase(std::min(words.find_last_not_of(' ') + 1, words.size()));
    topics.push_back(words);
  }
  return topics;
}

class WinHelpFootnoteTopics : public ::testing::TestWithParam<WinHelpNoteCase> {};

TEST_P(WinHelpFootnoteTopics, HoldTheirOwnWordsOnly) {
  const WinHelpNoteCase& c = GetParam();
  for (const char* target : {"winhelp3", "winhelp4"}) {
    const TRunResult r = Compile(target, std::string(".FU {}\n.1\nA\n\n") + c.text);
    ASSERT_EQ(r.ExitCode, -1) << r.Console;
    int reports = 0;
    for (std::size_t p = r.Console.find("Footnote end marker missing"); p != std::string::npos;
         p = r.Console.find("Footnote end marker missing", p + 1))
      ++reports;
    EXPECT_EQ(reports, c.reports) << target << "\n" << r.Console;
    const std::string& rtf = FileOf(r, "DOC.RTF");
    EXPECT_EQ(FootnoteTopicWords(rtf), c.topics) << target << "\n" << rtf;
    EXPECT_EQ(RtfReadBackProblems(rtf, false), "") << target << "\n" << rtf;
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, WinHelpFootnoteTopics, ::testing::ValuesIn(kWinHelpNoteCases),
                         CaseName<WinHelpNoteCase>);

// ---- Generated sources ----

// Pieces of a line, and whole lines ('|' between the lines of a block).
const char* const kInLine[] = {
    "word ", "site ", "calc ", "other ", "<",    ">",    "{",    "}",
    "(",     ")",     "\\",    "~a~ ",   "_b_ ", "!c! ", "$d$ ", "http://y.org/p{q} "};
const char* const kLines[] = {".BA|line {one}|.BE",
                              ".TA NO|a  b|c  d|.TA",
                              ".OL",
                              ".UL",
                              ".OC ON",
                              ".OC OFF",
                              ".LM 2",
                              ".SA C",
                              ".SF C",
                              ".SN",
                              "- item",
                              "* sub",
                              ""};

// Sources made of running text, footnote markers in and out of order, links of every kind with
// RTF's special characters, toggles, lists, tables and headings: every RTF the three RTF targets
// write from them balances its groups and reads back.
std::string GeneratedSource(unsigned seed) {
  std::mt19937 rng(seed);
  auto pick = [&](std::initializer_list<const char*> options) {
    return std::string(*(options.begin() + rng() % options.size()));
  };
  std::string s = pick({".FU {}\n", ".FU {}\n", ".FU ()\n", ""});
  s += ".URL http://x.org/a{b}\\c\n.IN site\n.LOCAL\n.EX calc.exe {x}\n.IN calc\n.LOCAL\n"
       ".EX other.hlp\n.ID topic_x\n.IN other\n.LOCAL\n";
  const int topics = 2 + static_cast<int>(rng() % 4);
  unsigned level = 0;
  for (int t = 0; t < topics; ++t) {
    level = 1 + rng() % (level + 1);  // the first is a level 1, none jumps a level
    s += "." + std::to_string(level) + "\nTopic " + std::to_string(t) + "\n\n";
    const int pieces = 3 + static_cast<int>(rng() % 12);
    for (int i = 0; i < pieces; ++i) {
      if (rng() % 3 != 0) {
        s += kInLine[rng() % std::size(kInLine)];
        continue;
      }
      std::string line = kLines[rng() % std::size(kLines)];
      std::replace(line.begin(), line.end(), '|', '\n');
      s += "\n" + line + "\n";
    }
    s += "\n";
  }
  return s;
}

TEST(GeneratedSources, EveryRtfBalancesAndReadsBack) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    const std::string source = GeneratedSource(seed);
    for (const char* target : {"rtftext", "winhelp3", "winhelp4"}) {
      const TRunResult r = Compile(target, source);
      ASSERT_EQ(r.ExitCode, -1) << seed << " " << target << "\n" << r.Console;
      const std::string& rtf = FileOf(r, "DOC.RTF");
      ASSERT_FALSE(rtf.empty()) << seed << " " << target;
      const std::string problems = RtfReadBackProblems(rtf, std::string(target) == "rtftext");
      EXPECT_EQ(problems, "") << "seed " << seed << ", " << target << "\n"
                              << Shown(source) << "\n"
                              << rtf;
      if (!problems.empty()) return;
    }
  }
}

// ---- Lettered list items ----

// Every second list level is lettered a to z; its markers stay letters however long the list.
TEST(LetteredListItems, StayLettersPastTheSixteenBitCount) {
  std::string source = ".OL\n.1\nA\n\n- one\n";
  const int items = 32770;
  for (int i = 0; i < items; ++i) source += "* x\n";
  source += "\nEnd.\n";
  const TRunResult r = Compile("rtftext", source);
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  const std::string& rtf = FileOf(r, "DOC.RTF");
  int seen = 0;
  std::string wrong;
  for (std::size_t p = rtf.find(".\\tab x"); p != std::string::npos;
       p = rtf.find(".\\tab x", p + 1)) {
    const char letter = rtf[p - 1];
    ++seen;
    if ((letter < 'a' || letter > 'z') && wrong.empty())
      wrong = "item " + std::to_string(seen) + ": " + Shown(rtf.substr(p - 20, 30));
  }
  EXPECT_EQ(seen, items);
  EXPECT_EQ(wrong, "");
  // The letters still count up to the end of the alphabet.
  EXPECT_NE(rtf.find("\r\ny.\\tab x"), std::string::npos);
  EXPECT_EQ(RtfReadBackProblems(rtf, true), "");
}

// The marker writer itself holds a counter to the letters it has.
TEST(LetteredListItems, CountersOutsideTheLettersTakeTheNearestLetter) {
  const std::pair<int, std::string> cases[] = {{1, "a."}, {2, "b."},  {26, "z."},     {27, "z."},
                                               {0, "a."}, {-1, "a."}, {INT_MIN, "a."}};
  for (const auto& [counter, marker] : cases) {
    TestRun run(WholeRun("rtftext"));
    run->Passes.OutputFile.clear();
    Target(*run).WriteListItemStart(*run, 2, TListKind::Numbered, counter);
    const std::string& out = run->Passes.OutputFile;
    EXPECT_EQ(out.substr(out.size() - 2), marker) << counter;
  }
}

// ---- Centred text across a heading ----

struct CentreCase {
  const char* name;
  const char* source;
  const char* centred;  // text that must stand in a centred block, or nullptr
};

// A heading closes IPF's centred block and the text after it is centred again: no heading stands
// inside a lines block, and every block that opens is closed, also where no text follows the
// heading before the centring ends, and none that would stay empty.
const CentreCase kCentreCases[] = {
    {"text after the heading",
     ".1\nA\n\nIntro.\n.OC ON\nCentred one.\n.1\nB\n\nCentred two.\n.OC OFF\nLeft again.\n",
     "Centred two"},
    {"an index line ends the heading",
     ".1\nA\n\n.OC ON\nCentred one.\n.1\nB\n.IN word\nCentred two.\n.OC OFF\nLeft again.\n",
     "Centred two"},
    {"centring ends right after the heading",
     ".1\nA\n\n.OC ON\nCentred one.\n.1\nB\n.OC OFF\nLeft again.\n", nullptr},
    {"a sub-heading follows the heading",
     ".1\nA\n\n.OC ON\nCentred one.\n.1\nB\n.2\nC\n\nCentred three.\n.OC OFF\nLeft.\n",
     "Centred three"},
    {"centred lines of an unformatted block",
     ".1\nA\n\n.BA\nline one\n.OC ON\nline two\n.1\nB\n\nline three\n.OC OFF\n"
     "line four\n.BE\nEnd.\n",
     "line three"},
};

class CentredText : public ::testing::TestWithParam<CentreCase> {};

TEST_P(CentredText, AnIpfHeadingEndsTheCentredBlockAndItsTextOpensItAgain) {
  const CentreCase& c = GetParam();
  const TRunResult r = Compile("ipf", c.source);
  ASSERT_EQ(r.ExitCode, -1) << r.Console;
  const std::string& ipf = FileOf(r, "DOC.IPF");
  const std::size_t text = c.centred ? ipf.find(c.centred) : std::string::npos;
  if (c.centred) {
    ASSERT_NE(text, std::string::npos) << ipf;
  }
  int depth = 0;
  bool centred = false;
  std::size_t blockText = 0;  // where the text of the block opened last begins
  for (std::size_t p = ipf.find(':'); p != std::string::npos; p = ipf.find(':', p + 1)) {
    const IpfTag tag = TagAt(ipf, p);
    if (tag.Text.rfind("lines", 0) == 0) {
      ++depth;
      centred = tag.Text.find("align=center") != std::string::npos;
      blockText = ipf.find('.', p) + 1;
    }
    if (tag.Text == "elines") {
      --depth;
      EXPECT_NE(ipf.find_first_not_of("\r\n", blockText), p) << "an empty block at " << p << "\n"
                                                             << ipf;
    }
    if (tag.Text.size() > 1 && tag.Text[0] == 'h' &&
        std::isdigit(static_cast<unsigned char>(tag.Text[1]))) {
      EXPECT_EQ(depth, 0) << "a heading inside a lines block at " << p << "\n" << ipf;
    }
    EXPECT_GE(depth, 0) << p << "\n" << ipf;
    EXPECT_LE(depth, 1) << p << "\n" << ipf;
    if (p < text && ipf.find(':', p + 1) > text) {
      EXPECT_TRUE(depth == 1 && centred) << c.centred << " is not centred\n" << ipf;
    }
  }
  EXPECT_EQ(depth, 0) << ipf;
  RecordingSink sink;
  EXPECT_TRUE(IpfBack(ipf, sink).Succeeded) << sink.All();
}

INSTANTIATE_TEST_SUITE_P(Sources, CentredText, ::testing::ValuesIn(kCentreCases),
                         CaseName<CentreCase>);

// ---- Index entries through IPF, back to source and compiled again ----

// The entries of the ":i1" tags of an IPF file: the text from the tag's end to the line end.
std::vector<std::string> IpfIndexEntries(const std::string& ipf) {
  std::vector<std::string> entries;
  for (std::size_t p = ipf.find(":i1"); p != std::string::npos; p = ipf.find(":i1", p + 1)) {
    const IpfTag tag = TagAt(ipf, p);
    entries.push_back(ipf.substr(tag.End, ipf.find_first_of("\r\n", tag.End) - tag.End));
  }
  return entries;
}

// However an IPF file spells its index tags (an attribute, blanks after the tag's dot or at the
// line end), the source made from it compiles without a fault and gives the same entries again.
TEST(IpfIndexEntries, ComeBackAsTheCompilerReadsThem) {
  struct Case {
    const char* name;
    const char* tags;  // the index tags after the heading
    std::vector<std::string> entries;
  } cases[] = {
      {"plain", ":i1.Options menu\r\n", {"Options menu"}},
      {"attribute and blank", ":i1 id=opt. Options menu\r\n", {"Options menu"}},
      {"blanks around", ":i1 id=a.   Search  \r\n:i1. Print\r\n", {"Search", "Print"}},
      {"blank only", ":i1.   \r\n:i1.Keep\r\n", {"Keep"}},
  };
  for (const Case& c : cases) {
    const std::string ipf =
        std::string(":userdoc.\r\n:h1 id=a.Alpha\r\n") + c.tags + "Text here.\r\n:euserdoc.\r\n";
    RecordingSink sink;
    const TIpfConversionResult back = IpfBack(ipf, sink);
    ASSERT_TRUE(back.Succeeded) << c.name << "\n" << sink.All();
    // The source as the compile helper takes it: lines ended by a line feed.
    std::string source = back.Output;
    source.erase(std::remove(source.begin(), source.end(), '\r'), source.end());
    const TRunResult r = Compile("ipf", source);
    EXPECT_TRUE(r.RunSuccess) << c.name << "\n" << r.Console << "\n" << Shown(back.Output);
    EXPECT_EQ(r.Console.find("Error in index word"), std::string::npos) << c.name << r.Console;
    EXPECT_EQ(IpfIndexEntries(FileOf(r, "DOC.IPF")), c.entries) << c.name << "\n"
                                                                << Shown(back.Output) << "\n"
                                                                << FileOf(r, "DOC.IPF");
    const TRunResult help = Compile("winhelp4", source);
    EXPECT_TRUE(help.RunSuccess) << c.name << "\n" << help.Console;
    // The topic's keywords: the footnote's own blank after the control word, then the words.
    std::string keywords = "K{\\footnote  ";
    for (const std::string& entry : c.entries)
      keywords += entry + (&entry == &c.entries.back() ? "}" : ";");
    EXPECT_NE(FileOf(help, "DOC.RTF").find(keywords), std::string::npos) << c.name << "\n"
                                                                         << FileOf(help, "DOC.RTF");
  }
}

}  // namespace
}  // namespace skeldon
