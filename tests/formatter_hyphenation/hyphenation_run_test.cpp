// Hyphenation inside whole formatting runs: the same German and English paragraphs formatted
// with each hyphenation mode, compared byte for byte with the golden files in
// tests/golden/formatter_engine/hyphenation; the rules plugged into the word breaker, and a break
// that they move back in the word.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>

#include "formatter/hyphenation/hyphenation.h"
#include "tests/support/format_run_fixture.h"

namespace tavrel::testing {
namespace {

namespace fs = std::filesystem;

// Code page 850: \x81 u-umlaut, \x84 a-umlaut, \x94 o-umlaut, \xE1 sharp s.
// ".IB": the documents are plain text in the IBM character set, so the umlauts stay.
const char kGerman[] =
    ".IB\r\n"
    ".RM 36\r\n"
    "Die Silbentrennung entscheidet f\x81r jedes Wort, das \x81"
    "ber den rechten Rand "
    "hinausragt, wo die Zeile umbrochen werden darf. Zusammengesetzte W\x94rter wie "
    "Kaffeetasse, Staatsanwaltschaft oder Stra\xE1"
    "enbahnhaltestelle werden an ihren "
    "Wortfugen getrennt, und die Regeln ber\x81"
    "cksichtigen Vorsilben ebenso wie "
    "Nachsilben. Ein Zuckerb\x84"
    "cker backt Lebkuchen f\x81r die Weihnachtszeit.\r\n";

const char kEnglish[] =
    ".IB\r\n"
    ".RM 36\r\n"
    "Justified text without good hyphenation looks ragged: the formatter decides every "
    "break inside an overflowing word, with patterns that were computed from a dictionary "
    "of hyphenated words and compared against the minimal rating chosen in the settings "
    "notebook. Typesetting considerations determine the representation of paragraphs.\r\n";

class HyphenationRunTest : public RunFixture {
 protected:
  std::string FormatWithMode(const std::string& name, const std::string& doc, int mode,
                             const char* pattern_file) {
    settings_.HyphenationMode = static_cast<std::uint8_t>(mode);
    settings_.DefaultHN = 2;
    settings_.LearnHyphenations = 1;
    if (pattern_file) {
      fs::copy_file(fs::path(CORVINA_SOURCE_DIR) / "data" / "hyphenation" / pattern_file,
                    dir_ / pattern_file, fs::copy_options::overwrite_existing);
      settings_.TexPatternFile.Assign(pattern_file);
    }
    WriteFileBytes(dir_ / name, doc);
    run_ = MakeRun();
    run_->Files.CurrentDocument = (dir_ / name).string();
    run_->Hyphenator = std::make_unique<RuleHyphenator>();
    FormatFile(*run_, (dir_ / name).string());
    return ReadFileBytes(dir_ / (fs::path(name).stem().string() + ".fmt"));
  }

  // The formatted file's lines, without their LF.
  static std::vector<std::string> FileLines(const std::string& fmt) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < fmt.size()) {
      std::size_t end = fmt.find('\n', start);
      if (end == std::string::npos) end = fmt.size();
      out.push_back(fmt.substr(start, end - start));
      start = end + 1;
    }
    return out;
  }

  // The formatted text as the reader sees it: a line each, the hyphen (0x1F) shown as "-"; the
  // line ends, the other control bytes (such as the brackets of a code-page letter) and the dot
  // lines left out.
  static std::vector<std::string> SeenLines(const std::string& fmt) {
    std::vector<std::string> out;
    for (const std::string& in_file : FileLines(fmt)) {
      std::string line;
      for (char c : in_file)
        if (c == '\x1F')
          line += '-';
        else if (static_cast<unsigned char>(c) >= ' ' && c != '\x8D')
          line += c;
      while (!line.empty() && line.back() == ' ') line.pop_back();
      if (!line.empty() && line[0] != '.') out.push_back(line);
    }
    return out;
  }

  // The formatted lines that end in a hyphen (0x1F before the soft line end).
  static std::vector<std::string> HyphenatedLineEnds(const std::string& fmt) {
    std::vector<std::string> out;
    for (const std::string& line : FileLines(fmt)) {
      const std::size_t hyphen = line.find('\x1F');
      if (hyphen != std::string::npos) {
        const std::size_t word = line.rfind(' ', hyphen);
        out.push_back(line.substr(word == std::string::npos ? 0 : word + 1,
                                  hyphen - (word == std::string::npos ? 0 : word + 1)));
      }
    }
    return out;
  }
};

struct ModeCase {
  const char* golden;
  bool german;
  int mode;
  const char* pattern_file;
};

const ModeCase kModes[] = {
    {"de_mode0.fmt", true, kHyphenGerman, nullptr},
    {"de_mode3.fmt", true, kHyphenNone, nullptr},
    {"de_mode4.fmt", true, kHyphenTex, "dehyph.tex"},
    {"de_mode5.fmt", true, kHyphenTexThenGerman, "dehyph.tex"},
    {"en_mode0.fmt", false, kHyphenGerman, nullptr},
    {"en_mode3.fmt", false, kHyphenNone, nullptr},
    {"en_mode4.fmt", false, kHyphenTex, "ushyph.tex"},
    {"en_mode5.fmt", false, kHyphenTexThenGerman, "ushyph.tex"},
};

TEST_F(HyphenationRunTest, EachModeMatchesGolden) {
  for (const ModeCase& c : kModes) {
    const std::string fmt = FormatWithMode(c.german ? "de.ws" : "en.ws",
                                           c.german ? kGerman : kEnglish, c.mode, c.pattern_file);
    if (std::getenv("TAVREL_PRINT_GOLDEN")) std::cerr << c.golden << "\n" << Readable(fmt) << "\n";
    ExpectGolden(std::string("hyphenation/") + c.golden, fmt);
    EXPECT_TRUE(MessageLines().empty())
        << c.golden << ": " << (MessageLines().empty() ? "" : MessageLines()[0]);
    if (c.mode == kHyphenNone) {
      EXPECT_EQ(fmt.find('\x1F'), std::string::npos) << c.golden;
    }
  }
}

// Manual mode: every proposal is put to the user; the scripted answers say Yes to every second
// one. A Yes is learned, so the same context is not asked again.
class ManualModeTest : public HyphenationRunTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ManualModeTest, FollowsTheAnswers) {
  const bool german = GetParam();
  for (int i = 0; i < 40; ++i) boxes_.ScriptAnswer(i % 2 == 0 ? BoxAnswer::kNo : BoxAnswer::kYes);
  const std::string fmt = FormatWithMode(german ? "de.ws" : "en.ws", german ? kGerman : kEnglish,
                                         kHyphenManual, nullptr);
  if (std::getenv("TAVREL_PRINT_GOLDEN")) std::cerr << Readable(fmt) << "\n";
  ExpectGolden(german ? "hyphenation/de_mode2.fmt" : "hyphenation/en_mode2.fmt", fmt);
  const auto boxes = boxes_.Boxes();
  ASSERT_FALSE(boxes.empty());
  for (const auto& box : boxes) {
    EXPECT_TRUE(box.Question);
    EXPECT_EQ(box.Buttons, BoxButtons::YesNoCancel);
    EXPECT_EQ(box.Text.rfind("Trennungsvorschlag \"...", 0), 0u) << box.Text;
  }
  // Every break in the file was answered Yes.
  std::size_t yes = 0;
  for (const auto& box : boxes) yes += box.Answer == BoxAnswer::kYes;
  EXPECT_EQ(HyphenatedLineEnds(fmt).size(), yes);
}

INSTANTIATE_TEST_SUITE_P(Languages, ManualModeTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "German" : "English");
                         });

TEST_F(HyphenationRunTest, CancelStopsTheRun) {
  boxes_.ScriptAnswer(BoxAnswer::kCancel);
  FormatWithMode("de.ws", kGerman, kHyphenManual, nullptr);
  EXPECT_EQ(boxes_.Boxes().size(), 1u) << "nothing is asked after Cancel";
  EXPECT_EQ(notifier_.WithCode(MN_STOP_FORMATTING).size(), 1u);
  bool stopped = false;
  for (const std::string& line : MessageLines())
    stopped = stopped || line.find("Formatting stopped by user") != std::string::npos;
  EXPECT_TRUE(stopped);
}

TEST_F(HyphenationRunTest, MissingPatternFileIsReported) {
  settings_.TexPatternFile.Assign("nothere.tex");
  FormatWithMode("en.ws", kEnglish, kHyphenTex, nullptr);
  ASSERT_FALSE(MessageLines().empty());
  EXPECT_NE(MessageLines()[0].find("Hyphenation file nothere.tex not found"), std::string::npos)
      << MessageLines()[0];
}

// ".HY" names a pattern file as the suite keeps it: in the program folder's "hyphenation"
// folder, by name alone or with that folder in front (either separator). A name found nowhere is
// reported with the folders that were searched.
TEST_F(HyphenationRunTest, HyNamesAPatternFileInTheProgramFoldersHyphenationFolder) {
  const fs::path program = dir_ / "program";
  fs::create_directories(program / "hyphenation");
  fs::copy_file(fs::path(CORVINA_SOURCE_DIR) / "data" / "hyphenation" / "ushyph.tex",
                program / "hyphenation" / "ushyph.tex");
  fs::create_directories(dir_ / "docs");
  struct Case {
    const char* name;
    bool found;
  };
  const Case cases[] = {
      {"ushyph.tex", true},
      {"hyphenation/ushyph.tex", true},
      {"hyphenation\\ushyph.tex", true},
      {"missing.tex", false},
  };
  for (const Case& c : cases) {
    settings_.HyphenationMode = kHyphenNone;
    settings_.DefaultHN = 2;
    const fs::path doc = dir_ / "docs" / "en.ws";
    WriteFileBytes(doc, std::string(".HY ") + c.name + "\r\n" + kEnglish);
    run_ = MakeRun();
    run_->Files.CurrentDocument = doc.string();
    run_->Files.ProgramDirectory = program.string();
    run_->Hyphenator = std::make_unique<RuleHyphenator>();
    FormatFile(*run_, doc.string());
    const std::string fmt = ReadFileBytes(dir_ / "docs" / "en.fmt");
    if (c.found) {
      EXPECT_TRUE(MessageLines().empty()) << c.name << ": " << MessageLines()[0];
      EXPECT_FALSE(HyphenatedLineEnds(fmt).empty()) << c.name << "\n" << Readable(fmt);
    } else {
      ASSERT_FALSE(MessageLines().empty()) << c.name;
      const std::string said = MessageLines()[0];
      EXPECT_NE(said.find("Hyphenation file missing.tex not found (looked in: "), std::string::npos)
          << said;
      for (const fs::path& folder : {dir_ / "docs", program, program / "hyphenation"})
        EXPECT_NE(said.find(folder.string()), std::string::npos) << folder << " in " << said;
    }
    list_.Clear();
  }
}

// ".HY" loads its pattern file as the command is read: a file that is not there is reported in a
// document that never hyphenates a word too, once, and the document is formatted as it was.
TEST_F(HyphenationRunTest, HyNamesAMissingFileInADocumentThatNeverHyphenates) {
  for (const char* text : {"Short.\r\n", "", ".HY nosuch.tex\r\nShort.\r\n"}) {
    SCOPED_TRACE(text);
    list_.Clear();
    const std::string fmt =
        FormatWithMode("short.ws", std::string(".HY nosuch.tex\r\n") + text, kHyphenNone, nullptr);
    const std::vector<std::string> said = MessageLines();
    const std::size_t times = std::string(text).find(".HY") == std::string::npos ? 1 : 2;
    ASSERT_EQ(said.size(), times) << Readable(fmt);
    for (const std::string& line : said)
      EXPECT_EQ(line.rfind("ERROR: Hyphenation file nosuch.tex not found (looked in: ", 0), 0u)
          << line;
    if (*text == 'S') {
      EXPECT_NE(fmt.find("Short."), std::string::npos) << Readable(fmt);
    }
  }
}

// A pattern file that is no file is refused with a message of its own, whether the settings or
// ".HY" name it: the zero device would give no pattern at all, a pipe would hold the run, a
// folder has nothing to read. The document is formatted without hyphens.
TEST_F(HyphenationRunTest, APatternFileThatIsNoFileIsRefused) {
  fs::create_symlink("/dev/zero", dir_ / "zero.tex");
  ASSERT_EQ(::mkfifo((dir_ / "pipe.tex").c_str(), 0600), 0);
  fs::create_directory(dir_ / "folder.tex");
  struct Case {
    std::string setting;  // the settings' pattern file, else ".HY" names the file
    std::string hy;
    std::string refused;
  };
  const Case cases[] = {
      {"/dev/zero", "", "/dev/zero"},
      {"", (dir_ / "zero.tex").string(), (dir_ / "zero.tex").string()},
      {"", "pipe.tex", (dir_ / "pipe.tex").string()},
      {"", "folder.tex", (dir_ / "folder.tex").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    list_.Clear();
    settings_.TexPatternFile.Assign(c.setting);
    const std::string doc =
        c.hy.empty() ? std::string(kEnglish) : ".HY " + c.hy + "\r\n" + kEnglish;
    const std::string fmt =
        FormatWithMode("en.ws", doc, c.hy.empty() ? kHyphenTex : kHyphenNone, nullptr);
    EXPECT_EQ(MessageLines(), std::vector<std::string>{"ERROR: Hyphenation file " + c.refused +
                                                       " is not a file (a folder, a device or a "
                                                       "pipe) and is not loaded"});
    EXPECT_TRUE(HyphenatedLineEnds(fmt).empty()) << Readable(fmt);
    EXPECT_NE(fmt.find("paragraphs."), std::string::npos) << Readable(fmt);
  }
}

// A pattern file with CR LF line ends hyphenates the document as the same file with LF line ends
// does, without a message.
TEST_F(HyphenationRunTest, CrLfPatternFileHyphenatesAsWithLf) {
  const std::string lf =
      ReadFileBytes(fs::path(CORVINA_SOURCE_DIR) / "data" / "hyphenation" / "ushyph.tex");
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  WriteFileBytes(dir_ / "crlf.tex", crlf);
  settings_.TexPatternFile.Assign("crlf.tex");
  const std::string with_crlf = FormatWithMode("en.ws", kEnglish, kHyphenTex, nullptr);
  EXPECT_TRUE(MessageLines().empty()) << MessageLines()[0];
  const std::string with_lf = FormatWithMode("en.ws", kEnglish, kHyphenTex, "ushyph.tex");
  EXPECT_NE(with_lf.find('\x1F'), std::string::npos) << Readable(with_lf);
  EXPECT_EQ(Readable(with_crlf), Readable(with_lf));
}

// TeX mode with the shipped English and German files, on narrow lines: the words the reader sees
// broken at the line ends are broken between their syllables.
TEST_F(HyphenationRunTest, TexModeBreaksWordsBetweenTheirSyllables) {
  struct Case {
    const char* doc;
    const char* pattern_file;
    std::vector<std::string> seen;
  };
  const Case kCases[] = {
      {".IB\r\n.RM 24\r\n"
       "Processing the document: the argument is available to every processing step, and each "
       "argument of the new document is available.\r\n",
       "ushyph.tex",
       {"Processing the document:", "the argument is avail-", "able to every process-",
        "ing step, and each argu-", "ment of the new docu-", "ment is available."}},
      {".IB\r\n.RM 20\r\nOur tools are processing the available documents as before.\r\n",
       "ushyph.tex",
       {"Our tools are pro-", "cessing the avail-", "able documents as", "before."}},
      {".IB\r\n.RM 22\r\nThe data needs processing again.\r\n",
       "ushyph.tex",
       {"The data needs pro-", "cessing again."}},
      {".IB\r\n.RM 24\r\n"
       "Die Silbentrennung entscheidet, ob das Dokument \x81"
       "ber die Datenverarbeitung angegeben und \x81"
       "bersetzt wird; die Zeilen werden dann umbrochen.\r\n",
       "dehyph.tex",
       {"Die Silbentrennung ent-", "scheidet, ob das Doku-",
        "ment \x81"
        "ber die Datenver-",
        "arbeitung angegeben und",
        "\x81"
        "bersetzt wird; die Zei-",
        "len werden dann umbro-", "chen."}},
  };
  for (const Case& c : kCases) {
    const std::vector<std::string> seen =
        SeenLines(FormatWithMode("tex.ws", c.doc, kHyphenTex, c.pattern_file));
    std::string shown;
    for (const std::string& line : seen) shown += "\"" + line + "\"\n";
    EXPECT_EQ(seen, c.seen) << c.pattern_file << ":\n" << shown;
    EXPECT_TRUE(MessageLines().empty()) << MessageLines()[0];
  }
}

// ".HY dehyph.tex" in a German document: at every right margin from lines narrower than the
// longest word to lines that hold several, the words broken at a line end are broken only where
// the pattern file allows it (the highest digit at a place is odd, the capital read as its small
// letter, the word's start in front of the zone read with it, and so is the part of a word
// longer than the line that is already written), never "Zeits-tempel", "Zeile-nende" or
// "Prozesser-setzung". ".HN 2": two letters after a break are enough, so "Zeilenen-de" is the
// file's too.
TEST_F(HyphenationRunTest, PatternFileOfTheDocumentBreaksOnlyWhereItAllows) {
  const std::map<std::string, std::set<std::string>> kAllowed = {
      {"Zeitstempel", {"Zeit", "Zeitstem"}},
      {"Zeilenende", {"Zei", "Zeilen", "Zeilenen"}},
      {"Prozessersetzung", {"Pro", "Prozesserset"}},
  };
  std::set<std::string> broken;
  for (int margin = 8; margin <= 40; ++margin) {
    const std::string doc = ".IB\r\n.HY dehyph.tex\r\n.RM " + std::to_string(margin) +
                            "\r\nDer Zeitstempel am Zeilenende zeigt die Prozessersetzung an, "
                            "jeder Zeitstempel und jedes Zeilenende nach der Prozessersetzung."
                            "\r\n";
    const std::string fmt = FormatWithMode("hy.ws", doc, kHyphenGerman, "dehyph.tex");
    EXPECT_TRUE(MessageLines().empty()) << "margin " << margin << ": " << MessageLines()[0];
    const std::vector<std::string> seen = SeenLines(fmt);
    for (std::size_t k = 0; k + 1 < seen.size(); ++k) {
      const std::string& line = seen[k];
      if (line.empty() || line.back() != '-') continue;
      const std::size_t start = line.rfind(' ') == std::string::npos ? 0 : line.rfind(' ') + 1;
      const std::string head = line.substr(start, line.size() - 1 - start);
      const std::string tail = seen[k + 1].substr(0, seen[k + 1].find_first_of(" ,."));
      const auto word = kAllowed.find(head + tail);
      ASSERT_NE(word, kAllowed.end()) << "margin " << margin << ": " << head << "-" << tail;
      EXPECT_TRUE(word->second.count(head)) << "margin " << margin << ": " << head << "-" << tail;
      broken.insert(head);
    }
  }
  // The margins reach every allowed break of the three words.
  EXPECT_EQ(broken, (std::set<std::string>{"Pro", "Prozesserset", "Zei", "Zeilen", "Zeilenen",
                                           "Zeit", "Zeitstem"}));
}

// The hyphenation modes plug in through the word breaker's call-out.
TEST_F(HyphenationRunTest, GermanRulesHyphenateThroughTheWordBreakersCallOut) {
  settings_.HyphenationMode = 0;
  const std::string out = FormatWith(
      std::make_unique<RuleHyphenator>(),
      ".RM 40\r\nDie Kommission hat gestern Landeshauptstadtverwaltung beschlossen.\r\n");
  EXPECT_NE(out.find("\x1F\x8D\n"), std::string::npos) << Readable(out);
  std::string letters;
  for (char c : out)
    if (isalpha(static_cast<unsigned char>(c))) letters += c;
  EXPECT_EQ(letters, "RMDieKommissionhatgesternLandeshauptstadtverwaltungbeschlossen");
}

class GreekBreakRunTest : public RunFixture {};

// "ps" stays together under the ancient Greek rules. Searching "Kapseln" from the right, Kap|seln
// is refused and remembered as the Greek position; at Ka|pseln the user is asked. Yes breaks
// there; No moves the break back to the Greek position, and the line ends "Kap-".
TEST_F(GreekBreakRunTest, BreaksWhereTheAnswerPutsIt) {
  struct Case {
    BoxAnswer answer;
    const char* body;
  } cases[] = {
      {BoxAnswer::kYes, "Eine Kette aus Ka\x1F\x8D\npseln und noch mehr \x8D\nText dazu\r\n"},
      {BoxAnswer::kNo, "Eine Kette aus Kap\x1F\x8D\nseln und noch mehr \x8D\nText dazu\r\n"},
  };
  for (const Case& c : cases) {
    settings_.HyphenationMode = kHyphenGerman;
    settings_.AncientGreek = 1;
    settings_.AskIfDoubtful = 1;
    settings_.LearnHyphenations = 1;
    settings_.DefaultHN = 1;
    settings_.CapitalAreasUnsplit = 0;
    const std::size_t asked_before = boxes_.Boxes().size();
    boxes_.ScriptAnswer(c.answer);
    WriteFileBytes(dir_ / "de.ws",
                   ".IB\r\n.RM 20\r\nEine Kette aus Kapseln und noch mehr Text dazu\r\n");
    run_ = MakeRun();
    run_->Hyphenator = std::make_unique<RuleHyphenator>();
    FormatFile(*run_, (dir_ / "de.ws").string());
    const std::string fmt = Body(ReadFileBytes(dir_ / "de.fmt"));
    EXPECT_EQ(fmt, std::string(".IB\r\n.RM 20\r\n") + c.body) << Readable(fmt);
    ASSERT_EQ(boxes_.Boxes().size(), asked_before + 1);
    EXPECT_EQ(boxes_.Boxes().back().Text, "Trennungsvorschlag \"...Kette aus Ka-pseln und...\"");
  }
}

}  // namespace
}  // namespace tavrel::testing

namespace tavrel::testing {
namespace {

class ClusterBreakRunTest : public RunFixture {};

// "st" before a vowel is never split: whatever column the word reaches at the margin, the
// word breaker ends the line only at the breaks the rules allow (Fen-ster-bank is refused
// at its doubtful first break, so only Fenster-bank remains).
TEST_F(ClusterBreakRunTest, StBeforeAVowelStaysTogetherAtEveryMargin) {
  struct Case {
    const char* word;
    std::vector<std::string> allowed;  // the part before the hyphen
  };
  const Case cases[] = {
      {"Fensterbank", {"Fenster"}},
      {"Schwesterbank", {"Schwester"}},
      {"Schwester", {"Schwe"}},
      {"Fenster", {"Fen"}},
  };
  settings_.HyphenationMode = kHyphenGerman;
  settings_.DefaultHN = 1;
  for (const Case& c : cases) {
    int hyphenated = 0;
    for (int pad = 0; pad < 18; ++pad) {
      const std::string doc =
          ".RM 20\r\n" + std::string(static_cast<std::size_t>(pad), 'x') + " " + c.word + " y.\r\n";
      const std::string out = FormatWith(std::make_unique<RuleHyphenator>(), doc);
      const std::size_t hyphen = out.find('\x1F');
      if (hyphen == std::string::npos) continue;
      ++hyphenated;
      const std::size_t start = out.rfind(' ', hyphen) + 1;
      const std::string before = out.substr(start, hyphen - start);
      EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), before), c.allowed.end())
          << c.word << " pad " << pad << ": " << Readable(out);
    }
    EXPECT_GT(hyphenated, 0) << c.word << " was never hyphenated";
  }
}

}  // namespace
}  // namespace tavrel::testing
