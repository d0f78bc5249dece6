// The example manuals compiled to WinHelp RTF, converted back to source and compiled again: both
// runs must give the same headings and levels, index entries, popups, links, pictures and tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "platform/process.h"
#include "tests/compiler_reverse/reverse_test_support.h"
#include "tests/support/office_rtf.h"
#include "tests/support/output_text.h"
#include "tests/support/test_support.h"

namespace skeldon {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> AllMatches(const std::string& text, const std::string& pattern,
                                    int group = 1) {
  std::vector<std::string> found;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
       ++it)
    found.push_back((*it)[group].str());
  return found;
}

// What a reader of the help file sees of its structure, taken from the RTF and its CNT.
struct HelpStructure {
  std::vector<std::string> ContentsLines;  // level, title and topic of each CNT line
  std::vector<std::string> Titles;         // "$" footnotes
  std::vector<std::string> Keywords;       // "K" footnotes
  std::vector<std::string> Jumps;          // hot-spot text and target of each jump
  std::vector<std::string> Popups;         // target of each popup link
  std::vector<std::string> PopupTexts;     // the words of each popup topic
  std::vector<std::string> Pictures;       // picture references
  std::size_t TableCells = 0;
  std::size_t TableRows = 0;

  bool operator==(const HelpStructure&) const = default;
};

HelpStructure ReadStructure(const fs::path& rtfFile, const fs::path& cntFile) {
  HelpStructure h;
  const std::string rtf = corvina_test::ReadFile(rtfFile);
  const std::string cnt = corvina_test::ReadFile(cntFile);
  // Frame groups are not in the RTF, so they cannot come back: the window a topic opens in
  // (">main", ">navi") is left out of the comparison.
  const std::regex window(R"(>[A-Za-z0-9_]+(\}|$))");
  for (const std::string& line : AllMatches(cnt, "([^\r\n]+)", 1))
    if (line.rfind(":Base", 0) != 0)
      h.ContentsLines.push_back(std::regex_replace(line, window, "$1"));
  h.Titles = AllMatches(rtf, R"(\$\{\\footnote ([^}]*)\})");
  h.Keywords = AllMatches(rtf, R"(K\{\\footnote ([^}]*)\})");
  h.Jumps = AllMatches(rtf, R"(\\uldb ([^}]*)\}\{\\v ([^}]*)\})", 0);
  for (std::string& jump : h.Jumps) jump = std::regex_replace(jump, window, "$1");
  h.Popups = AllMatches(rtf, R"(\\ul [^}]*\}\{\\v ([^}]*)\})");
  for (const std::string& name : h.Popups) {
    const std::size_t start = rtf.find("#{\\footnote " + name + "}");
    if (start == std::string::npos) continue;
    std::string body = rtf.substr(start, rtf.find("\\page", start) - start);
    body = std::regex_replace(body, std::regex(R"(#\{\\footnote [^}]*\}|\\[a-z]+-?[0-9]* ?|[{}])"),
                              " ");
    h.PopupTexts.push_back(std::regex_replace(body, std::regex(R"(\s+)"), " "));
  }
  h.Pictures = AllMatches(rtf, R"(\\\{(bm[clr] [^\\]*)\\\})");
  h.TableCells = AllMatches(rtf, R"(\\cell[^x])", 0).size();
  h.TableRows = AllMatches(rtf, R"(\\row)", 0).size();
  return h;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

struct Example {
  const char* folder;
  const char* project;
  const char* source;  // the source file the project names
  const char* target;
};

class RoundTrip : public ::testing::TestWithParam<Example> {};

TEST_P(RoundTrip, SourceFromRtfCompilesToTheSameHelpFile) {
  const Example& e = GetParam();
  const std::string skeldon = SKELDON_PROGRAM;
  corvina_test::TempDir dir{"corvina-roundtrip"};
  const fs::path first = dir.Path() / "first", second = dir.Path() / "second";
  const fs::path example = fs::path(CORVINA_SOURCE_DIR) / "examples" / e.folder;
  fs::copy(example, first, fs::copy_options::recursive);
  fs::copy(example, second, fs::copy_options::recursive);
  const std::string stem = fs::path(e.project).stem().string();

  ASSERT_EQ(RunIn(first.string(), {skeldon, e.project, e.target, "/quit"}, dir / "compile1.log"), 0)
      << corvina_test::ReadFile(dir / "compile1.log");
  // Back to source; with /isprog the context strings stay, so that the links keep their targets.
  ASSERT_EQ(RunIn(first.string(), {skeldon, stem + ".RTF", "/isprog", "/quit"}, dir / "back.log"),
            0)
      << corvina_test::ReadFile(dir / "back.log");
  const std::string source = corvina_test::ReadFile(first / "SKSOURCE.TXT");
  ASSERT_FALSE(source.empty());
  // The compiler's own contents topic is not in the CNT file: the conversion knows it, leaves it
  // out (the next run makes it again) and has nothing to say of it; every other heading has its
  // level from the CNT file.
  EXPECT_EQ(source.find(".?\r\n"), std::string::npos) << source;
  const std::string back = corvina_test::ReadFile(dir / "back.log");
  EXPECT_EQ(back.find("Headings not found in CNT file"), std::string::npos) << back;
  EXPECT_EQ(back.find(".?"), std::string::npos) << back;
  EXPECT_EQ(back.find("berschriften nicht"), std::string::npos) << back;
  corvina_test::WriteFile(second / e.source, source);

  ASSERT_EQ(RunIn(second.string(), {skeldon, e.project, e.target, "/quit"}, dir / "compile2.log"),
            0)
      << corvina_test::ReadFile(dir / "compile2.log");
  const HelpStructure before = ReadStructure(first / (stem + ".RTF"), first / (stem + ".CNT"));
  const HelpStructure after = ReadStructure(second / (stem + ".RTF"), second / (stem + ".CNT"));
  EXPECT_GT(before.ContentsLines.size(), 5u);
  EXPECT_EQ(Joined(after.ContentsLines), Joined(before.ContentsLines));
  EXPECT_EQ(Joined(after.Titles), Joined(before.Titles));
  EXPECT_EQ(Joined(after.Keywords), Joined(before.Keywords));
  // The compiler makes its links again: every link of the first run is there again (index words
  // given as ".IN" lines may link a few words more than words marked in the text).
  for (const std::string& jump : before.Jumps)
    EXPECT_NE(std::find(after.Jumps.begin(), after.Jumps.end(), jump), after.Jumps.end()) << jump;
  EXPECT_EQ(Joined(after.Popups), Joined(before.Popups));
  EXPECT_EQ(Joined(after.PopupTexts), Joined(before.PopupTexts));
  EXPECT_EQ(Joined(after.Pictures), Joined(before.Pictures));
  EXPECT_EQ(after.TableCells, before.TableCells);
  EXPECT_EQ(after.TableRows, before.TableRows);
  // The examples do use every kind of structure the comparison looks at.
  EXPECT_FALSE(before.Keywords.empty());
  EXPECT_FALSE(before.Popups.empty());
  EXPECT_FALSE(before.Pictures.empty());
  EXPECT_GT(before.TableCells, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, RoundTrip,
    ::testing::Values(Example{"manual", "manual.skj", "manual.txt", "/WINHELP4"},
                      Example{"manual", "manual.skj", "manual.txt", "/WINHELP3"},
                      Example{"handbuch", "handbuch.skj", "handbuch.txt", "/WINHELP4"},
                      Example{"handbuch", "handbuch.skj", "handbuch.txt", "/WINHELP3"}),
    [](const ::testing::TestParamInfo<Example>& info) {
      return std::string(info.param.folder) + "_" + std::string(info.param.target + 1);
    });

// What the IPF conversion keeps: headings with their levels, highlights and index entries.
struct IpfStructure {
  std::vector<std::string> Headings;    // level and text
  std::vector<std::string> Highlights;  // ":hp2." and ":ehp2." in order
  std::vector<std::string> IndexEntries;
};

IpfStructure ReadIpfStructure(const fs::path& file) {
  const std::string ipf = corvina_test::ReadFile(file);
  IpfStructure h;
  const std::regex heading(R"(:h([1-6])[^.]*\.([^\r\n]*))");
  for (auto it = std::sregex_iterator(ipf.begin(), ipf.end(), heading);
       it != std::sregex_iterator(); ++it)
    h.Headings.push_back((*it)[1].str() + " " + (*it)[2].str());
  h.Highlights = AllMatches(ipf, R"(:(e?hp[0-9])\.)");
  // Each entry with its level, so that a second-level entry is no first-level one.
  const std::regex entry(R"(:(i[12])[^.]*\.([^\r\n]*))");
  for (auto it = std::sregex_iterator(ipf.begin(), ipf.end(), entry); it != std::sregex_iterator();
       ++it)
    h.IndexEntries.push_back((*it)[1].str() + " " + (*it)[2].str());
  return h;
}

class IpfRoundTrip : public ::testing::TestWithParam<Example> {};

TEST_P(IpfRoundTrip, SourceFromIpfCompilesToTheSameHeadingsHighlightsAndIndex) {
  const Example& e = GetParam();
  const std::string skeldon = SKELDON_PROGRAM;
  corvina_test::TempDir dir{"corvina-ipf-roundtrip"};
  const fs::path first = dir.Path() / "first", second = dir.Path() / "second";
  const fs::path example = fs::path(CORVINA_SOURCE_DIR) / "examples" / e.folder;
  fs::copy(example, first, fs::copy_options::recursive);
  fs::copy(example, second, fs::copy_options::recursive);
  const std::string stem = fs::path(e.project).stem().string();
  ASSERT_EQ(RunIn(first.string(), {skeldon, e.project, "/IPF", "/quit"}, dir / "compile1.log"), 0)
      << corvina_test::ReadFile(dir / "compile1.log");
  ASSERT_EQ(RunIn(first.string(), {skeldon, stem + ".IPF", "/quit"}, dir / "back.log"), 0)
      << corvina_test::ReadFile(dir / "back.log");
  fs::copy_file(first / "SKSOURCE.TXT", second / e.source, fs::copy_options::overwrite_existing);
  ASSERT_EQ(RunIn(second.string(), {skeldon, e.project, "/IPF", "/quit"}, dir / "compile2.log"), 0)
      << corvina_test::ReadFile(dir / "compile2.log");
  const IpfStructure before = ReadIpfStructure(first / (stem + ".IPF"));
  const IpfStructure after = ReadIpfStructure(second / (stem + ".IPF"));
  EXPECT_GT(before.Headings.size(), 5u);
  EXPECT_FALSE(before.Highlights.empty());
  EXPECT_FALSE(before.IndexEntries.empty());
  EXPECT_EQ(Joined(after.Headings), Joined(before.Headings));
  EXPECT_EQ(Joined(after.Highlights), Joined(before.Highlights));
  EXPECT_EQ(Joined(after.IndexEntries), Joined(before.IndexEntries));
}

INSTANTIATE_TEST_SUITE_P(
    Examples, IpfRoundTrip,
    ::testing::Values(Example{"manual", "manual.skj", "manual.txt", "/IPF"},
                      Example{"handbuch", "handbuch.skj", "handbuch.txt", "/IPF"}),
    [](const ::testing::TestParamInfo<Example>& info) { return std::string(info.param.folder); });

// A folder with the sample ini file for the input "help.*" and for the project "doc.skj".
class ReverseRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* stem : {"help", "doc"})
      fs::copy_file(fs::path(CORVINA_SOURCE_DIR) / "examples/manual/manual.ini",
                    dir / (std::string(stem) + ".ini"));
  }
  // Converts a file of the folder back to source as a user starts it: the text of
  // SKSOURCE.TXT, or nothing when the run failed.
  std::string ConvertToSource(const std::string& input) {
    const std::string log = dir / (input + ".log");
    const int code = RunIn(dir.Path().string(), {SKELDON_PROGRAM, input, "/quit"}, log);
    EXPECT_EQ(code, 0) << corvina_test::ReadFile(log);
    return code == 0 ? corvina_test::ReadFile(dir / "SKSOURCE.TXT") : std::string();
  }
  // Compiles `source` with the project "doc.skj" and the target switches; the exit code.
  int Compile(const std::string& source, const std::vector<std::string>& switches) {
    corvina_test::WriteFile(dir / "doc.txt", source);
    corvina_test::WriteFile(dir / "doc.skj",
                            "source file = doc.txt\r\nini file = doc.ini\r\ncompile = no\r\n"
                            "view = no\r\n");
    std::vector<std::string> argv = {SKELDON_PROGRAM, "doc.skj"};
    argv.insert(argv.end(), switches.begin(), switches.end());
    argv.push_back("/quit");
    return RunIn(dir.Path().string(), argv, dir / "compile.log");
  }

  // Sets ini values of doc.skj's ini file: each pair replaces a whole "key = value" text.
  void ReplaceInIni(const std::vector<std::pair<std::string, std::string>>& replacements) {
    std::string ini = corvina_test::ReadFile(dir / "doc.ini");
    for (const auto& [from, to] : replacements) ini = std::regex_replace(ini, std::regex(from), to);
    corvina_test::WriteFile(dir / "doc.ini", ini);
  }
  // Compiles `source` for a WinHelp target ("WINHELP3", "WINHELP4") and converts its RTF
  // back: the source that conversion writes, or nothing when a step failed.
  std::string ThroughWinHelp(const std::string& source, const char* target) {
    const int code = Compile(source, {std::string("/") + target});
    EXPECT_EQ(code, 0) << target << "\n" << corvina_test::ReadFile(dir / "compile.log");
    return code == 0 ? ConvertToSource("doc.RTF") : std::string();
  }

  corvina_test::TempDir dir{"corvina-reverse-road"};
};

// What a browser shows of every page of a folder, tags taken out.
std::string ShownText(const fs::path& folder) {
  std::string text;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".html")
      text += std::regex_replace(corvina_test::ReadFile(entry.path()), std::regex("<[^>]*>"), " ");
  return text;
}

// A web address in the running text that holds a toggle character written twice (a literal
// one) is linked whole in every target, as it is shown.
TEST_F(ReverseRoad, AWebAddressWithALiteralToggleCharacterIsLinkedWhole) {
  const std::string source =
      ".1\r\nHarbour\r\n\r\nSee http://example.org/my__page/x__y.html for more.\r\n";
  const std::string whole = "http://example.org/my_page/x_y.html";
  struct Road {
    const char* target;
    const char* file;
    const char* before;  // what stands before the link's address
  };
  for (const Road& r :
       {Road{"/HTML", "doc/n000.html", "href=\""}, Road{"/IPF", "doc.IPF", "data='"},
        Road{"/WINHELP4", "doc.RTF", "ExecFile(\""}}) {
    ASSERT_EQ(Compile(source, {r.target}), 0) << r.target << "\n"
                                              << corvina_test::ReadFile(dir / "compile.log");
    const std::string text = corvina_test::ReadFile(dir / r.file);
    const std::size_t at = text.find(std::string(r.before) + "http://example.org/my_");
    ASSERT_NE(at, std::string::npos) << r.target << "\n" << text;
    const std::string linked = text.substr(at + std::strlen(r.before), whole.size());
    EXPECT_EQ(linked, whole) << r.target << "\n" << text.substr(at, 200);
  }
}

// A source cut after a heading's dot line says that the heading lacks its title, as a heading
// without one in the middle of the text does, in every target.
TEST_F(ReverseRoad, ASourceThatEndsInAHeadingLineSaysItsTitleIsMissing) {
  for (const char* end : {".1\r\n", ".2", ".1\r\n\r\n"})
    for (const char* target : {"/IPF", "/HTML", "/WINHELP4"}) {
      Compile(std::string(".1\r\nHarbour\r\n\r\nText.\r\n\r\n") + end, {target});
      const std::string log = corvina_test::ReadFile(dir / "compile.log");
      EXPECT_NE(log.find("heading missing after heading dot command"), std::string::npos)
          << target << " " << Shown(end) << "\n"
          << log;
    }
}

// A footnote whose end marker was forgotten ends at the next heading in the pages too, with the
// message the other targets give: the headings and text after it stay pages of their own, and
// every page a page links to is written.
TEST_F(ReverseRoad, AnUnclosedFootnoteEndsAtTheNextHeadingInThePages) {
  const std::string source =
      ".FU {}\r\n.1\r\nHarbour\r\n\r\nAmber text {forgotten note without its end.\r\n\r\n"
      ".1\r\nCellar\r\n\r\nCopper kettle words.\r\n\r\n.1\r\nMeadow\r\n\r\nQuartz.\r\n";
  for (const char* target : {"/HTML", "/NOFRAMES"}) {
    fs::remove_all(dir / "doc");
    EXPECT_EQ(Compile(source, {target}), 0) << target;
    const std::string log = corvina_test::ReadFile(dir / "compile.log");
    EXPECT_NE(log.find("Footnote end marker missing"), std::string::npos) << target << "\n" << log;
    std::map<std::string, std::string> pages;
    for (const auto& entry : fs::directory_iterator(dir / "doc"))
      if (entry.path().extension() == ".html")
        pages[entry.path().filename().string()] = corvina_test::ReadFile(entry.path());
    // The text after a later heading is on a page without the note.
    for (const char* words : {"Copper kettle words.", "Quartz."}) {
      bool found = false;
      for (const auto& [name, text] : pages) {
        if (text.find(words) == std::string::npos) continue;
        found = true;
        EXPECT_EQ(text.find("forgotten note"), std::string::npos)
            << target << ": " << words << " went into the note on " << name;
      }
      EXPECT_TRUE(found) << target << ": " << words;
    }
    for (const auto& [name, text] : pages)
      for (const std::string& to : AllMatches(text, R"((?:HREF|href)="([^"#:]+\.html))"))
        EXPECT_TRUE(fs::exists(dir.Path() / "doc" / to))
            << target << ": " << name << " links " << to;
  }
}

// Some help generators close the document group after the first topic and write every further
// topic as a group of its own: read as one document, all its words reach the pages again. Their
// code samples and sets hold braces, escaped, which are text and no groups.
TEST_F(ReverseRoad, RtfTopicsAfterTheDocumentGroupKeepEveryWord) {
  corvina_test::WriteFile(dir / "help.rtf",
                          "{\\rtf1\\ansi {\\fonttbl{\\f0\\fswiss Arial;}}\r\n"
                          "#{\\footnote # ALPHA}${\\footnote Alpha topic}K{\\footnote lantern}\r\n"
                          "\\pard Amber words open {\\ul the note}{\\v NOTE}.\\par\r\n"
                          "}{\\plain \\page}\r\n"
                          "{ #{\\footnote # BETA}${\\footnote Beta topic}\r\n"
                          "\\pard Bright {\\b copper} kettle in \\{x, y\\}.\\par\r\n"
                          "\\pard int main() \\{\\par {\\b return} 0;\\par \\}\\par\r\n"
                          "}{\\plain \\page}\r\n"
                          "{ #{\\footnote # NOTE}\r\n"
                          "\\pard Quiet saffron popup.\\par\r\n"
                          "}{\\plain \\page}\r\n"
                          "{ #{\\footnote # GAMMA}${\\footnote Gamma topic}\r\n"
                          "\\pard Calm violet harbour.\\par\r\n"
                          "}{\\plain \\page}\r\n");
  const std::string source = ConvertToSource("help.rtf");
  ASSERT_FALSE(source.empty());
  for (const char* title : {"Alpha topic", "Beta topic", "Gamma topic"})
    EXPECT_NE(source.find(std::string(".1\r\n") + title + "\r\n"), std::string::npos)
        << title << "\n"
        << Shown(source);
  EXPECT_NE(source.find(".IN lantern\r\n"), std::string::npos) << Shown(source);

  ASSERT_EQ(Compile(source, {}), 0) << corvina_test::ReadFile(dir / "compile.log");
  const std::string shown = ShownText(dir / "doc");
  for (const char* word :
       {"Alpha",  "Amber",   "words",    "open",    "the note", "Beta",   "Bright", "copper",
        "kettle", "{x, y}",  "main() {", "return",  "0;",       "}",      "Gamma",  "Calm",
        "violet", "harbour", "Quiet",    "saffron", "popup",    "lantern"})
    EXPECT_NE(shown.find(word), std::string::npos) << word << "\n" << shown;
}

// A help file's text that holds the ini's index character ("^") comes back so that the compile
// shows it as it stands, with no index mark made of the words after it; also when the text
// holds every character that usually stands in for it, as a real help file does.
TEST_F(ReverseRoad, TheIndexCharacterOfAHelpFileStaysTextOnThePage) {
  const std::string ini = corvina_test::ReadFile(dir / "help.ini");
  const std::smatch found = [&] {
    std::smatch m;
    std::regex_search(ini, m, std::regex("index char *= *(\\S)"));
    return m;
  }();
  ASSERT_FALSE(found.empty()) << ini;
  const std::string mark = found[1].str();
  const struct {
    std::string rtf;
    std::string text;  // as the page shows it
  } cases[] = {
      {"The range [-2" + mark + "63 : 2" + mark + "63] of a long.",
       "The range [-2" + mark + "63 : 2" + mark + "63] of a long."},
      {"Powers 2" + mark + "63 and x" + mark + "2, pipes a|b, c#d e+f g=h i?j k/l and 3" + mark +
           "4.",
       "Powers 2" + mark + "63 and x" + mark + "2, pipes a|b, c#d e+f g=h i?j k/l and 3" + mark +
           "4."},
      {"Signs |#+=?/*-'\"(),\\{\\}\\\\ and 2" + mark + "8 with x" + mark + "2 and a~b.",
       "Signs |#+=?/*-'\"(),{}\\ and 2" + mark + "8 with x" + mark + "2 and a~b."},
  };
  for (const auto& [rtf, text] : cases) {
    corvina_test::WriteFile(dir / "help.rtf",
                            "{\\rtf1\\ansi {\\fonttbl{\\f0\\fswiss Arial;}}\r\n"
                            "#{\\footnote # ALPHA}${\\footnote Alpha topic}\r\n"
                            "\\pard " +
                                rtf + "\\par\\page}\r\n");
    const std::string source = ConvertToSource("help.rtf");
    ASSERT_FALSE(source.empty()) << text;
    EXPECT_EQ(corvina_test::ReadFile(dir / "help.rtf.log").find("stands in the text"),
              std::string::npos)
        << text << "\n"
        << corvina_test::ReadFile(dir / "help.rtf.log");
    ASSERT_EQ(Compile(source, {}), 0) << corvina_test::ReadFile(dir / "compile.log");
    const std::string log = corvina_test::ReadFile(dir / "compile.log");
    EXPECT_EQ(log.find("marked expression"), std::string::npos) << text << "\n" << log;
    EXPECT_NE(ShownText(dir / "doc").find(text), std::string::npos)
        << ShownText(dir / "doc") << "\n"
        << Shown(source);
  }
}

// An IPF help text that holds the ini's index character ("^") and the toggle characters, as
// signs or as the symbol "&amp.", comes back so that the compiled page shows each as it stands:
// the source names another index character, and a toggle character is written twice.
TEST_F(ReverseRoad, IndexAndToggleCharactersOfAnIpfTextStayTextOnThePage) {
  const std::string ini = corvina_test::ReadFile(dir / "help.ini");
  ASSERT_NE(ini.find("index char = ^"), std::string::npos) << ini;
  ASSERT_NE(ini.find("toggles = ~_!`%&@[]<>$"), std::string::npos) << ini;
  const struct {
    std::string ipf;   // the paragraph's text in the IPF file
    std::string text;  // as the page shows it
  } cases[] = {
      {"Two^5 is thirty-two and a^b stays.", "Two^5 is thirty-two and a^b stays."},
      {"Powers 2^63, pipes a|b, c#d e+f g=h i?j k/l and 3^4.",
       "Powers 2^63, pipes a|b, c#d e+f g=h i?j k/l and 3^4."},
      {"Costs 5% of 100~200 for a_b! and x`y, a@b [list] <tag> $5 and me&amp.you^2.",
       "Costs 5% of 100~200 for a_b! and x`y, a@b [list] <tag> $5 and me&you^2."},
      {"Toggles alone ~ _ ! ` % &amp. @ [ ] < > $ and 2^8.",
       "Toggles alone ~ _ ! ` % & @ [ ] < > $ and 2^8."},
  };
  for (const auto& [ipf, text] : cases) {
    corvina_test::WriteFile(dir / "help.ipf",
                            ":userdoc.\r\n:h1.Alpha^1 topic\r\n:p." + ipf + "\r\n:euserdoc.\r\n");
    const std::string source = ConvertToSource("help.ipf");
    ASSERT_FALSE(source.empty()) << text;
    fs::remove_all(dir / "doc");
    ASSERT_EQ(Compile(source, {"/HTML"}), 0) << corvina_test::ReadFile(dir / "compile.log");
    const std::string log = corvina_test::ReadFile(dir / "compile.log");
    EXPECT_EQ(log.find("marked expression"), std::string::npos) << text << "\n" << log;
    std::string shown;
    for (const auto& entry : fs::directory_iterator(dir / "doc"))
      if (entry.path().extension() == ".html")
        shown +=
            output_text::Flat(output_text::HtmlText(corvina_test::ReadFile(entry.path()))) + "\n";
    EXPECT_NE(shown.find(text), std::string::npos) << text << "\n"
                                                   << shown << "\n"
                                                   << Shown(source);
    EXPECT_NE(shown.find("Alpha^1 topic"), std::string::npos) << shown << "\n" << Shown(source);
  }
}

// IPF headings come back with their levels after a round trip through WinHelp: the contents
// file and the topic titles hold the same text.
TEST_F(ReverseRoad, IpfHeadingsWithABlankAfterTheTagKeepTheirLevelsThroughWinHelp) {
  corvina_test::WriteFile(dir / "help.ipf",
                          ":userdoc.\r\n:title. Sample help\r\n:h1 res=5. Extended Help\r\n"
                          ":p.First text.\r\n:h2 res=6.  Second one \r\n:p.More text.\r\n"
                          ":euserdoc.\r\n");
  const std::string source = ConvertToSource("help.ipf");
  ASSERT_FALSE(source.empty());
  ASSERT_EQ(Compile(source, {"/WINHELP4"}), 0) << corvina_test::ReadFile(dir / "compile.log");
  const std::string back = ConvertToSource("doc.RTF");
  EXPECT_NE(back.find(".1\r\nExtended Help\r\n"), std::string::npos) << Shown(back);
  EXPECT_NE(back.find(".2\r\nSecond one\r\n"), std::string::npos) << Shown(back);
}

// Lists and marked index words come back from each help file the compiler writes: converted
// back to source and compiled again, the pages show every word as it stood, and each item as a
// list item of its own, the text after the list outside it.
TEST_F(ReverseRoad, ListsAndIndexMarksComeBackWithEveryWord) {
  const std::string source =
      ".1\r\nTitle\r\n\r\nThe ^cache. and ^word, then ^compress/uncompress end.\r\n\r\n"
      "- item one\r\n- item two\r\n\r\nAfter the list.\r\n";
  const std::regex items(R"(<li>\s*item one\s*(</li>\s*)?<li>\s*item two\s*(</li>\s*)?</ul>)",
                         std::regex::icase);
  for (const char* target : {"WINHELP3", "WINHELP4", "IPF"}) {
    ASSERT_EQ(Compile(source, {std::string("/") + target}), 0)
        << target << "\n"
        << corvina_test::ReadFile(dir / "compile.log");
    const std::string back =
        ConvertToSource(std::string("doc.") + (target[0] == 'I' ? "IPF" : "RTF"));
    ASSERT_FALSE(back.empty()) << target;
    ASSERT_EQ(Compile(back, {}), 0) << target << "\n"
                                    << corvina_test::ReadFile(dir / "compile.log");
    std::string pages;
    for (const auto& entry : fs::directory_iterator(dir / "doc"))
      if (entry.path().extension() == ".html") pages += corvina_test::ReadFile(entry.path());
    // Links and highlights stand inside words: their tags go without a trace.
    const std::string words = std::regex_replace(
        std::regex_replace(pages, std::regex("<[^>]*>"), ""), std::regex(R"(\s+)"), " ");
    const std::string text =
        "The cache. and word, then compress/uncompress end. item one item two After the list.";
    EXPECT_NE(words.find(text), std::string::npos) << target << "\n"
                                                   << Shown(back) << "\n"
                                                   << words;
    EXPECT_TRUE(std::regex_search(pages, items)) << target << "\n" << Shown(back) << "\n" << pages;
  }
}

// Every RTF file the compiler writes for a source with tables opens in a word processor, and
// shows each word of the source: two tables of the same columns, one after the other, once
// made files that LibreOffice refused to load.
TEST_F(ReverseRoad, EveryRtfTargetOfASourceWithTablesOpensInLibreOfficeWithEveryWord) {
  if (platform::find_on_path("soffice").empty()) GTEST_SKIP() << "LibreOffice is missing";
  const std::string source =
      ".1\r\nHarbour\r\n\r\nBefore the tables.\r\n\r\n.TA First\r\n"
      "amber    kettle\r\ncopper   lantern\r\n.TA\r\n\r\nBetween them.\r\n\r\n"
      ".TA Second\r\nsaffron  violet\r\nmeadow   quartz\r\n.TA\r\n\r\n"
      ".2\r\nCellar\r\n\r\n.TA NO\r\nwillow   pebble   thistle\r\n.TA\r\n\r\n"
      "After the last table.\r\n";
  const char* words[] = {"Harbour", "Before",  "amber",   "kettle", "copper", "lantern",
                         "Between", "saffron", "violet",  "meadow", "quartz", "Cellar",
                         "willow",  "pebble",  "thistle", "After"};
  for (const char* target : {"RTFTEXT", "WINHELP3", "WINHELP4"}) {
    ASSERT_EQ(Compile(source, {std::string("/") + target}), 0)
        << target << "\n"
        << corvina_test::ReadFile(dir / "compile.log");
    const fs::path rtf = dir / (std::string(target) + ".rtf");
    fs::copy_file(dir / "doc.RTF", rtf, fs::copy_options::overwrite_existing);
    const std::string shown = corvina_test::LibreOfficeText(rtf, dir.Path());
    ASSERT_FALSE(shown.empty()) << target << ": LibreOffice could not load it";
    for (const char* word : words)
      EXPECT_NE(shown.find(word), std::string::npos) << target << ": " << word << "\n" << shown;
  }
}

// A table of the source comes back from IPF with every cell's words in their order, none glued
// to its neighbour, and the text after the table stays apart from its last row.
TEST_F(ReverseRoad, IpfTableCellsComeBackWithEveryWord) {
  const std::string source =
      ".1\r\nTitle\r\n\r\nBefore the table.\r\n\r\n.TA NO\r\n"
      "fs1      n1\r\ns2 long  n2 wide\r\n.TA\r\n\r\nAfter the table.\r\n";
  ASSERT_EQ(Compile(source, {"/IPF"}), 0) << corvina_test::ReadFile(dir / "compile.log");
  const std::string back = ConvertToSource("doc.IPF");
  ASSERT_FALSE(back.empty());
  ASSERT_EQ(Compile(back, {}), 0) << corvina_test::ReadFile(dir / "compile.log");
  std::string pages;
  for (const auto& entry : fs::directory_iterator(dir / "doc"))
    if (entry.path().extension() == ".html") pages += corvina_test::ReadFile(entry.path());
  const std::string words = std::regex_replace(
      std::regex_replace(pages, std::regex("<[^>]*>"), " "), std::regex(R"(\s+)"), " ");
  EXPECT_NE(words.find(" Before the table. fs1 n1 s2 long n2 wide After the table. "),
            std::string::npos)
      << Shown(back) << "\n"
      << words;
  // The text after the table is a paragraph of its own.
  EXPECT_TRUE(std::regex_search(pages, std::regex(R"(<p>\s*After the table\.)", std::regex::icase)))
      << pages;
}

// Headings whose titles hold "=" (a book, a topic entry, the last book) keep their levels through
// both WinHelp files: the contents file must not read such a title as a title and a topic.
TEST_F(ReverseRoad, HeadingsWithEqualSignsKeepTheirLevelsThroughWinHelp) {
  const std::string source =
      ".1\r\n== Version 1 ==\r\n\r\nText of the first book.\r\n\r\n"
      ".2\r\nRule a=b\r\n\r\nText of the rule.\r\n\r\n"
      ".2\r\nPlain part\r\n\r\nMore text.\r\n\r\n"
      ".1\r\nLast = end\r\n\r\nText of the end.\r\n";
  // The contents file only: the contents topic inside the help file has a title of its own.
  ReplaceInIni({{"contents creation = both", "contents creation = cnt"}});
  for (const char* target : {"WINHELP3", "WINHELP4"}) {
    const std::string back = ThroughWinHelp(source, target);
    ASSERT_FALSE(back.empty()) << target;
    for (const char* heading : {".1\r\n== Version 1 ==\r\n", ".2\r\nRule a=b\r\n",
                                ".2\r\nPlain part\r\n", ".1\r\nLast = end\r\n"})
      EXPECT_NE(back.find(heading), std::string::npos) << target << " " << Shown(heading) << "\n"
                                                       << Shown(back);
    EXPECT_EQ(Compile(back, {}), 0) << target << "\n"
                                    << corvina_test::ReadFile(dir / "compile.log");
  }
}

// A backslash before the contents file's "=" must not take the topic's "=" for a title's own:
// every title comes back whole, as a book of its own and as an entry that names a topic. (A
// title ending in a letter of the code page above 127 is written escaped, as a backslash is.)
TEST_F(ReverseRoad, HeadingsWithBackslashesAndEqualSignsKeepTheirTitlesThroughWinHelp) {
  const char* const titles[] = {
      "Ends in \\",  "Mid \\ dle",      "Ends in =",     "Mid = dle",       "Ends in \\=",
      "Mid \\= dle", "Two at end \\\\", "Two \\\\= mid", "Mixed \\=\\ =\\", "Ends in \x81"};
  std::string source;
  std::vector<std::string> headings;
  for (const std::string t : titles) {
    // A book with text of its own, and two entries below it.
    for (const auto& [level, title] :
         {std::pair{"1", "Book " + t}, std::pair{"2", t}, std::pair{"2", "Then " + t}}) {
      source += std::string(".") + level + "\r\n" + title + "\r\n\r\nText under it.\r\n\r\n";
      headings.push_back(std::string(".") + level + "\r\n" + title + "\r\n");
    }
  }
  // The last heading of the first level, without sub-headings, is a book as well.
  source += ".1\r\nLast \\\r\n\r\nText of the end.\r\n";
  headings.push_back(".1\r\nLast \\\r\n");
  // Hard line ends: a title's last character is then the one before the topic's "=".
  ReplaceInIni({{"contents creation = both", "contents creation = cnt"},
                {"source format = soft", "source format = hard"}});
  for (const char* target : {"WINHELP3", "WINHELP4"}) {
    const std::string back = ThroughWinHelp(source, target);
    ASSERT_FALSE(back.empty()) << target;
    EXPECT_EQ(corvina_test::ReadFile(dir / "doc.RTF.log").find("not found in CNT"),
              std::string::npos)
        << corvina_test::ReadFile(dir / "doc.RTF.log");
    std::string missing;
    for (const std::string& heading : headings)
      if (back.find(heading) == std::string::npos) missing += Shown(heading) + "\n";
    EXPECT_EQ(missing, "") << target << "\n" << Shown(back);
    // The heading's paragraph in the topic is left out whole: its escaped last character, too.
    EXPECT_FALSE(std::regex_search(back, std::regex("\r\n[\\\\\x81]+\r\n"))) << target << "\n"
                                                                             << Shown(back);
    EXPECT_EQ(Compile(back, {}), 0) << target << "\n"
                                    << corvina_test::ReadFile(dir / "compile.log");
  }
}

}  // namespace
}  // namespace skeldon
