/*
 * Tests for loading and saving the fixed-size settings record Tavrel.dta, all on disk inside a
 * temporary folder. They cover the byte layout of the defaults, the first-start language choice
 * from a marker file or a question, recovery from short files, byte-exact round trips, change
 * detection, replacement through a rename, read-only files, the dunname.tmp editor override, and
 * replacement of former default paths. Each fixture test fills a SettingsStore with LoadSettings
 * before calling SaveSettings, and reads the message boxes shown from a RecordingMessageBoxes. The
 * later free-standing tests check the settings directory choice, the tutorial path, the PDF
 * program lookup and clamping of damaged values.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "formatter/common/message_boxes.h"
#include "formatter/common/settings_record.h"
#include "tests/support/formatter_unit_support.h"
#include "tests/support/ordinary_user.h"

namespace tavrel {
namespace {

using unit_test::ReadAll;
using unit_test::TempDir;
using unit_test::WriteAll;

// A suite folder "<tmp>/suite" with the program folder "<tmp>/suite/prog" and a separate
// current directory, so marker files, Tavrel.dta and dunname.tmp each sit where they belong.
struct SettingsFixture : ::testing::Test {
  TempDir tmp;
  // Members are initialised in declaration order, so tmp must stay declared above suite, whose
  // initialiser uses it.
  std::string suite = tmp / "suite";
  RecordingMessageBoxes boxes;
  SettingsEnvironment env;
  SettingsStore store;

  void SetUp() override {
    // The program folder must exist before any save: the save-failure test shows that a missing
    // folder makes SaveSettings fail.
    std::filesystem::create_directories(suite + "/prog");
    std::filesystem::create_directories(tmp / "cwd");
    env.ProgramDirectory = suite + "/prog";
    env.CurrentDirectory = tmp / "cwd";
    env.IsNtFamily = true;
    // LoadSettings and SaveSettings report through this pointer, so any recorder assigned here
    // must outlive the calls that use it.
    env.Boxes = &boxes;
  }
  // SettingsDirectory is left empty, so SettingsFilePath resolves to the program folder, as the
  // directory test below confirms.
  std::string DtaPath() const { return env.ProgramDirectory + "/Tavrel.dta"; }
  // Only the marker's presence matters; its content is a placeholder byte.
  void Marker(const char* name) { WriteAll(suite + "/" + name, "x"); }
};

// memcpy avoids an unaligned read and takes host byte order, so the expected integers assume the
// record's byte order matches this host's.
std::uint32_t Int32At(const std::string& b, std::size_t off) {
  std::uint32_t v = 0;
  std::memcpy(&v, b.data() + off, 4);
  return v;
}

// A length-prefixed string: the byte at off gives the count and the characters follow, e.g. a
// count of 3 at 1128 yields bytes 1129 to 1131; substr clips at the end of the buffer.
std::string ShortStringAt(const std::string& b, std::size_t off) {
  return b.substr(off + 1, static_cast<unsigned char>(b[off]));
}

// Offsets and defaults as the settings file lays them out (English first start).
TEST_F(SettingsFixture, DefaultRecordBytesFollowTheFileLayout) {
  // The English marker settles the language without a question box.
  Marker("English.txt");
  std::uint8_t first = 0;
  // With no file present, LoadSettings returns false and reports a first start through first.
  EXPECT_FALSE(LoadSettings(store, env, first));
  EXPECT_EQ(first, 1);
  ASSERT_TRUE(SaveSettings(store, env));
  const std::string b = ReadAll(DtaPath());
  // The written record is exactly 4212 bytes, offsets 0 to 4211.
  ASSERT_EQ(b.size(), 4212u);

  struct ByteField {
    std::size_t offset;
    int value;
    const char* name;
  };
  // Single-byte fields with their default values; the entries named "length" are length bytes of
  // strings that start out empty.
  const ByteField bytes[] = {
      {464, 0, "Language"},
      {465, 0, "PrintUnformattedFiles"},
      {466, 1, "PreviewPlacesEachChar"},
      {568, 0, "HardToSoftSpaces"},
      {572, 3, "NormalFont"},
      {573, 112, "AlternateFont"},
      {575, 60, "DefaultTS"},
      {576, 0, "PageTemplateIndex"},
      {907, 3, "PaperFeedTop"},
      {908, 6, "DefaultLW"},
      {909, 3, "DefaultLS"},
      {910, 0, "SettingsIntoHeader"},
      {911, 0, "HintUnit"},
      {912, 2, "LearnHyphenations"},
      {913, 3, "HyphenationMode"},
      {914, 1, "MinimalRating"},
      {915, 3, "DefaultHN"},
      {916, 0, "AskIfDoubtful"},
      {917, 1, "CapitalAreasUnsplit"},
      {918, 0, "TexPatternFile length"},
      {1119, 0, "AncientGreek"},
      {1124, 3, "DefaultMN"},
      {1125, 5, "BlankLinesBeforeNotes"},
      {1126, 174, "NoteReturnChar"},
      {1127, 17, "NoteAssignChar"},
      {1180, 2, "LinesKeptTogether"},
      {1181, 0, "ContentsBoldHeadings"},
      {1182, 0, "ContentsPageNumbers"},
      {1183, 1, "IndexSortUmlautAsAe"},
      {1184, 0, "WeightedPages"},
      {1212, 1, "AutoCorrectExtension"},
      {1213, 1, "OpenEditorAfterMake"},
      {1214, 1, "CodePage"},
      {1215, 0, "DosProgram"},
      {1216, 1, "LineHeightRefersToNormalFont"},
      {1217, 0, "FirstPreviewDone"},
      {1218, 1, "AutoSaveEditor"},
      {1419, 10, "DefaultLH"},
      {1428, 1, "AutoPsName"},
      {1429, 1, "PsWithContents"},
      {1430, 1, "RunPdfProgram"},
      {1931, 0, "PsFileLocation"},
      {1932, 1, "DoubleClickSwitchesFiles"},
      {1933, 0, "LastOpenDirectory length"},
      {2140, 1, "ContentsCtOnly"},
      {201, 0, "SearchDirectories length"},
      {467, 0, "FormattingPrinterName length"},
  };
  for (const ByteField& f : bytes)
    EXPECT_EQ(static_cast<unsigned char>(b[f.offset]), f.value) << f.name << " at " << f.offset;

  struct IntField {
    std::size_t offset;
    std::uint32_t value;
    const char* name;
  };
  const IntField ints[] = {
      {460, 2, "PrintThreadPriority"}, {1120, 0, "TexDownloadLanguage"},
      {1188, 0, "MainWindowLeft"},     {1204, 0, "PreviewWidth"},
      {1420, 0, "MainWindowWidth"},    {2136, 300, "MetafileDpi"},
      {2144, 991, "VersionStamp"},
  };
  for (const IntField& f : ints)
    EXPECT_EQ(Int32At(b, f.offset), f.value) << f.name << " at " << f.offset;
  EXPECT_EQ(b[570], 0);
  EXPECT_EQ(b[571], 0);  // DefaultGU

  EXPECT_EQ(ShortStringAt(b, 1128), "^T1^T");
  EXPECT_EQ(ShortStringAt(b, 1154), std::string("\xB0\xB0"
                                                "1)\xB0"));
  EXPECT_EQ(ShortStringAt(b, 1631), "* #");
  // Programs of this system: ps2pdf onto the PostScript file printer, the skeldon beside the
  // program, and no editor named (the user's own is found when one is needed).
  EXPECT_EQ(ShortStringAt(b, 1431), DefaultPdfProgram());
  EXPECT_EQ(ShortStringAt(b, 1831), "PostScript File");
  EXPECT_EQ(ShortStringAt(b, 0), "");
  EXPECT_EQ(ShortStringAt(b, 1219), suite + "/prog/skeldon");

  // Ten page templates of 33 bytes each follow at 577, ending at 577 + 330 = 907, where
  // PaperFeedTop begins; each has its name string first and seven value bytes at +26 to +32. For
  // example, i = 1 sits at 610 and is named "Template 2".
  for (int i = 0; i < 10; ++i) {
    const std::size_t at = 577 + 33 * i;
    EXPECT_EQ(ShortStringAt(b, at),
              i == 0 ? std::string("Wordstar default") : "Template " + std::to_string(i + 1));
    // The chars are widened to int; every expected value is below 128, so signed char storage does
    // not change them.
    const std::vector<int> values(b.begin() + at + 26, b.begin() + at + 33);
    EXPECT_EQ(values, (std::vector<int>{66, 3, 8, 8, 60, 2, 2})) << "template " << i;
  }

  struct Range {
    std::size_t first, last;
  };
  // Gaps between fields and the whole tail after VersionStamp (2144 to 2147) must be zero; ASSERT
  // stops at the first bad byte instead of flooding the output.
  for (const Range r : {Range{457, 459}, Range{569, 569}, Range{574, 574}, Range{1185, 1187},
                        Range{1424, 1427}, Range{2134, 2135}, Range{2141, 2143}, Range{2148, 4211}})
    for (std::size_t i = r.first; i <= r.last; ++i) ASSERT_EQ(b[i], 0) << "reserved byte " << i;
}

TEST_F(SettingsFixture, FirstStartLanguageFromMarkerOrQuestion) {
  struct Case {
    const char* marker;  // nullptr: none
    BoxAnswer answer;
    int language, hyphenationMode, hintUnit;
    bool asked;
  };
  // With a marker, the scripted answer goes unused; without one, Yes picks German (1) with
  // hyphenation mode 0 and hint unit 1, and No picks English.
  const Case cases[] = {
      {"Deutsch.txt", BoxAnswer::kNo, 1, 0, 1, false},
      {"English.txt", BoxAnswer::kYes, 0, 3, 0, false},
      {nullptr, BoxAnswer::kYes, 1, 0, 1, true},
      {nullptr, BoxAnswer::kNo, 0, 3, 0, true},
  };
  for (const Case& c : cases) {
    // Both markers are removed on every pass because all cases share one suite folder.
    std::filesystem::remove(suite + "/Deutsch.txt");
    std::filesystem::remove(suite + "/English.txt");
    if (c.marker) Marker(c.marker);
    RecordingMessageBoxes local;
    local.ScriptAnswer(c.answer);
    env.Boxes = &local;
    SettingsStore s;
    std::uint8_t first = 0;
    LoadSettings(s, env, first);
    SCOPED_TRACE(c.marker ? c.marker : "question");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(s.FirstStartLanguageChosen, 1);
    EXPECT_EQ(s.Settings.Language, c.language);
    EXPECT_EQ(s.Settings.HyphenationMode, c.hyphenationMode);
    EXPECT_EQ(s.Settings.HintUnit, c.hintUnit);
    // UnusedAnswers left at 1 proves that no question was asked when a marker decided.
    EXPECT_EQ(local.UnusedAnswers(), c.asked ? 0u : 1u);
  }
}

TEST_F(SettingsFixture, ShortOrEmptyFileGivesEnglishDefaultsAndIsRewrittenWhole) {
  Marker("Deutsch.txt");  // not consulted: a file exists
  // Sizes from empty up to one byte short of the full 4212 all count as unreadable, whatever the
  // content.
  for (std::size_t size : {std::size_t{4000}, std::size_t{0}, std::size_t{4211}}) {
    WriteAll(DtaPath(), std::string(size, '\x01'));
    RecordingMessageBoxes local;
    env.Boxes = &local;
    SettingsStore s;
    // Starting at 7 shows that LoadSettings writes 0 here rather than leaving the value untouched.
    std::uint8_t first = 7;
    EXPECT_FALSE(LoadSettings(s, env, first));
    EXPECT_EQ(first, 0);
    // English defaults apply even though the Deutsch marker exists, since a file was present.
    EXPECT_EQ(s.Settings.Language, 0);
    EXPECT_EQ(s.Settings.HyphenationMode, 3);
    EXPECT_EQ(s.Settings.VersionStamp, 991);
    const auto shown = local.Boxes();
    ASSERT_GE(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text, "Error reading Tavrel.dta, file recreated with default values");
    EXPECT_EQ(shown[0].Kind, kBoxError);
    ASSERT_TRUE(SaveSettings(s, env));
    // Saving after the recovery writes a full-size record again.
    EXPECT_EQ(ReadAll(DtaPath()).size(), 4212u) << size;
  }
}

// A fixed seed makes the random record the same on every run.
std::string RandomRecord(unsigned seed) {
  std::mt19937 rng(seed);
  std::string b(4212, '\0');
  for (char& c : b) c = static_cast<char>(rng());
  // The length bytes make the strings at 0 and 1219 hold five random bytes, so they are non-empty
  // and load keeps them rather than filling in defaults.
  b[0] = 5;     // an editor path, so that none is filled in
  b[1219] = 5;  // a compiler path
  // Non-zero values keep load from applying the zero fix-ups tested further down.
  b[1419] = 9;  // DefaultLH not 0
  b[2136] = 1;  // MetafileDpi not 0
  return b;
}

TEST_F(SettingsFixture, LoadSaveRoundTripKeepsEveryByte) {
  // Bytes past 4212 are ignored on load and are absent from any rewritten file, hence the substr
  // below.
  const std::string original = RandomRecord(42) + "trailing bytes of a longer file";
  WriteAll(DtaPath(), original);
  std::uint8_t first = 0;
  ASSERT_TRUE(LoadSettings(store, env, first));
  EXPECT_EQ(first, 0);
  // Nothing changed: nothing is written.
  std::filesystem::remove(DtaPath());
  ASSERT_TRUE(SaveSettings(store, env));
  EXPECT_FALSE(std::filesystem::exists(DtaPath()));

  // Offset 2140 is the last byte that SettingsUnchanged compares, so flipping it is enough to
  // force a write.
  store.Settings.ContentsCtOnly ^= 1;
  ASSERT_TRUE(SaveSettings(store, env));
  std::string expected = original.substr(0, 4212);
  // Only that one byte may differ from the original 4212 bytes.
  expected[2140] = static_cast<char>(expected[2140] ^ 1);
  EXPECT_EQ(ReadAll(DtaPath()), expected);
}

TEST_F(SettingsFixture, LoadFixesZeroLineHeightAndMetafileResolution) {
  std::string b = RandomRecord(7);
  // A zero DefaultLH and an all-zero MetafileDpi load as 8 and 300 respectively.
  b[1419] = 0;
  std::memset(b.data() + 2136, 0, 4);
  WriteAll(DtaPath(), b);
  std::uint8_t first = 0;
  ASSERT_TRUE(LoadSettings(store, env, first));
  EXPECT_EQ(store.Settings.DefaultLH, 8);
  EXPECT_EQ(store.Settings.MetafileDpi, 300);
  // The fix-ups differ from the saved copy, so the next save writes them.
  EXPECT_FALSE(SettingsUnchanged(store.Settings, store.SavedSettings));
}

TEST(SettingsUnchangedTest, OnlyTheFirst2141BytesCount) {
  struct Case {
    std::size_t offset;
    bool unchanged;
  };
  // Offsets 0 to 2140 count as changes; 2141 and above, including VersionStamp at 2144, do not.
  for (const Case c : {Case{0, false}, Case{2140, false}, Case{1500, false}, Case{2141, true},
                       Case{2144, true}, Case{4211, true}}) {
    TSettingsRecord a{};
    TSettingsRecord b{};
    SettingsBytes bytes = SettingsToBytes(b);
    // XOR with 0xFF always alters the byte, whatever its value.
    bytes[c.offset] ^= 0xFF;
    b = SettingsFromBytes(bytes);
    EXPECT_EQ(SettingsUnchanged(a, b), c.unchanged) << "offset " << c.offset;
  }
}

// The hard link keeps the old file's contents reachable; only a new file renamed over the name
// leaves the link showing the old bytes.
TEST_F(SettingsFixture, SaveReplacesTheFileThroughARename) {
  Marker("English.txt");
  std::uint8_t first = 0;
  LoadSettings(store, env, first);
  ASSERT_TRUE(SaveSettings(store, env));
  const std::string before = ReadAll(DtaPath());
  // A second name for the old file: an in-place rewrite would change what it shows.
  std::filesystem::create_hard_link(DtaPath(), tmp / "old-link");
  // Syncing SavedSettings makes DefaultTS the only difference, so the save must write.
  store.SavedSettings = store.Settings;
  store.Settings.DefaultTS = 77;
  ASSERT_TRUE(SaveSettings(store, env));
  EXPECT_EQ(ReadAll(tmp / "old-link"), before);
  EXPECT_EQ(static_cast<unsigned char>(ReadAll(DtaPath())[575]), 77);
  std::size_t files = 0;
  // Exactly one entry means the temporary file was renamed into place, not left behind.
  for (const auto& e : std::filesystem::directory_iterator(env.ProgramDirectory)) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1u) << "a temporary file was left behind";
}

TEST_F(SettingsFixture, SaveFailureShowsTheBoxAndReportsIt) {
  Marker("English.txt");
  std::uint8_t first = 0;
  LoadSettings(store, env, first);
  // A non-existent folder makes the write fail.
  env.ProgramDirectory = tmp / "no-such-folder";
  EXPECT_FALSE(SaveSettings(store, env));
  const auto shown = boxes.Boxes();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().Text, "Error: Could not write file Tavrel.dta.");
}

// A settings file the user has made read-only is not replaced behind the user's back, though
// its folder would take the new file and the rename.
TEST_F(SettingsFixture, AReadOnlySettingsFileIsReportedAndKept) {
  Marker("English.txt");
  std::uint8_t first = 0;
  LoadSettings(store, env, first);
  ASSERT_TRUE(SaveSettings(store, env));
  const std::string before = ReadAll(DtaPath());
  ::chmod(DtaPath().c_str(), 0444);
  store.SavedSettings = store.Settings;
  store.Settings.DefaultTS = 77;
  // The lambda returns its outcome and the last box text as one string, so the check can happen
  // outside the lambda.
  const std::string outcome = corvina_test::AsOrdinaryUser({tmp.Path()}, [&] {
    const bool saved = SaveSettings(store, env);
    const auto shown = boxes.Boxes();
    return std::string(saved ? "saved" : "refused") + "|" +
           (shown.empty() ? std::string() : shown.back().Text);
  });
  EXPECT_EQ(outcome, "refused|Error: Could not write file Tavrel.dta.");
  // The file still holds its earlier bytes, DefaultTS included.
  EXPECT_EQ(ReadAll(DtaPath()), before);
}

TEST_F(SettingsFixture, DunnameOverridesTheEditorAndIsErasedEvenWhenEmpty) {
  WriteAll(DtaPath(), RandomRecord(3));
  // Only the first line, without its CR LF, becomes the editor path.
  WriteAll(tmp / "cwd/dunname.tmp", "/opt/editor/dunmoor\r\nsecond line\r\n");
  std::uint8_t first = 0;
  ASSERT_TRUE(LoadSettings(store, env, first));
  EXPECT_EQ(store.Settings.EditorFileName.Str(), "/opt/editor/dunmoor");
  EXPECT_FALSE(std::filesystem::exists(tmp / "cwd/dunname.tmp"));

  // An empty dunname.tmp leaves the stored editor as it was, yet the file is still erased.
  WriteAll(tmp / "cwd/dunname.tmp", "");
  SettingsStore again;
  ASSERT_TRUE(LoadSettings(again, env, first));
  // The five random bytes after the length byte set by RandomRecord(3) at offset 0.
  EXPECT_EQ(again.Settings.EditorFileName.Str(), std::string(RandomRecord(3).substr(1, 5)));
  EXPECT_FALSE(std::filesystem::exists(tmp / "cwd/dunname.tmp"));
}

// A dunname.tmp that cannot be removed would set the editor again at every start, over the
// user's own choice: the user hears of it.
TEST_F(SettingsFixture, ADunnameThatStaysIsReported) {
  Marker("English.txt");
  const std::string dunname = tmp / "cwd/dunname.tmp";
  WriteAll(dunname, "/opt/editor/dunmoor\r\n");
  ::chmod((tmp / "cwd").c_str(), 0555);
  const std::string outcome = corvina_test::AsOrdinaryUser({tmp.Path()}, [&] {
    std::uint8_t first = 0;
    LoadSettings(store, env, first);
    const auto shown = boxes.Boxes();
    return store.Settings.EditorFileName.Str() + "|" +
           (shown.empty() ? std::string() : shown.back().Text);
  });
  ::chmod((tmp / "cwd").c_str(), 0755);
  // The override still applies, and the box names the full path that could not be removed.
  EXPECT_EQ(outcome, "/opt/editor/dunmoor|File " + dunname + " cannot be deleted.");
  EXPECT_TRUE(std::filesystem::exists(dunname));
}

TEST_F(SettingsFixture, AFirstStartSaysNothingOfAnEditor) {
  Marker("English.txt");
  std::uint8_t first = 0;
  LoadSettings(store, env, first);
  EXPECT_EQ(first, 1);
  // No box at all, so an empty editor path draws no warning on a first start.
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(store.Settings.EditorFileName.Str(), "");
}

// A record saved with the defaults of earlier versions named Windows programs,
// which are not there: they load as this system's; a path the user set is kept.
TEST_F(SettingsFixture, FormerDefaultsThatNameNoFileLoadAsThisSystemsDefaults) {
  // Built with DefaultSettings and then given old-style paths that name no existing file, and an
  // empty PDF printer name.
  TSettingsRecord stored{};
  DefaultSettings(stored);
  stored.EditorFileName.Assign(suite + "/Dunmoor/Dunmoor.exe");
  stored.CompilerFileName.Assign(suite + "/Skeldon/Skeldon.exe");
  stored.PdfProgram.Assign(suite + "/util/gs.cmd");
  stored.PdfPrinterName.Assign("");
  const SettingsBytes bytes = SettingsToBytes(stored);
  WriteAll(DtaPath(), std::string(bytes.begin(), bytes.end()));
  std::uint8_t first = 0;
  ASSERT_TRUE(LoadSettings(store, env, first));
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(store.Settings.EditorFileName.Str(), "");
  // The compiler default is skeldon in the program folder.
  EXPECT_EQ(store.Settings.CompilerFileName.Str(), suite + "/prog/skeldon");
  EXPECT_EQ(store.Settings.PdfProgram.Str(), DefaultPdfProgram());
  EXPECT_EQ(store.Settings.PdfPrinterName.Str(), "PostScript File");

  // The same paths, when the files are there, and other names of the user's stay as they are.
  for (const char* file : {"/Dunmoor/Dunmoor.exe", "/Skeldon/Skeldon.exe"})
    WriteAll(suite + file, "x");
  // This path is kept though no such file is created, so only the former default paths get
  // replaced.
  stored.PdfProgram.Assign("/opt/my converter");
  stored.PdfPrinterName.Assign("Office");
  const SettingsBytes again = SettingsToBytes(stored);
  WriteAll(DtaPath(), std::string(again.begin(), again.end()));
  SettingsStore kept;
  ASSERT_TRUE(LoadSettings(kept, env, first));
  EXPECT_EQ(kept.Settings.EditorFileName.Str(), suite + "/Dunmoor/Dunmoor.exe");
  EXPECT_EQ(kept.Settings.CompilerFileName.Str(), suite + "/Skeldon/Skeldon.exe");
  EXPECT_EQ(kept.Settings.PdfProgram.Str(), "/opt/my converter");
  EXPECT_EQ(kept.Settings.PdfPrinterName.Str(), "Office");
}

// A writable program folder is used as it is; an unusable one falls back to corvina under
// XDG_CONFIG_HOME, and the fallback is created.
TEST(SettingsRecordTest, SettingsGoToTheUserFolderWhenTheProgramFolderIsNotWritable) {
  TempDir tmp;
  EXPECT_EQ(ChooseSettingsDirectory(tmp.Path().string()), tmp.Path().string());
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old ? old : "";
  ::setenv("XDG_CONFIG_HOME", (tmp / "config").c_str(), 1);
  const std::string chosen = ChooseSettingsDirectory(tmp / "no-such-program-folder");
  // The variable is restored before the assertions so that later tests see it unchanged.
  if (old)
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(chosen, tmp / "config/corvina");
  EXPECT_TRUE(std::filesystem::is_directory(chosen));

  SettingsEnvironment env;
  env.ProgramDirectory = "/p";
  // An empty SettingsDirectory falls back to ProgramDirectory; a set one takes precedence.
  EXPECT_EQ(SettingsFilePath(env), "/p/Tavrel.dta");
  env.SettingsDirectory = "/u";
  EXPECT_EQ(SettingsFilePath(env), "/u/Tavrel.dta");
}

TEST(SettingsRecordTest, TutorialDirectoryFollowsTheSuiteDirectory) {
  SettingsStore s;
  s.SuiteDirectory = "/opt/back\\slash";
  s.Settings.Language = 1;
  // The suite path is used verbatim, backslash included; Language 1 selects the Deutsch tutorial
  // and 0 the English one.
  EXPECT_EQ(GetTutorialDirectory(s), "/opt/back\\slash/Tutorial_Deutsch/");
  s.Settings.Language = 0;
  EXPECT_EQ(GetTutorialDirectory(s), "/opt/back\\slash/Tutorial_English/");
}

TEST(SettingsRecordTest, ThePdfProgramIsPs2pdfFromThePath) {
  TempDir bin;
  const std::string ps2pdf = bin / "ps2pdf";
  WriteAll(ps2pdf, "#!/bin/sh\n");
  ::chmod(ps2pdf.c_str(), 0755);
  const char* old = std::getenv("PATH");
  const std::string saved = old ? old : "";
  TSettingsRecord r{};
  ::setenv("PATH", bin.Path().c_str(), 1);
  // Found on PATH, the full path is stored; with PATH pointing at a missing folder, only the bare
  // name remains.
  DefaultSettings(r);
  const std::string found = r.PdfProgram.Str();
  ::setenv("PATH", (bin / "none").c_str(), 1);
  DefaultSettings(r);
  const std::string bare = r.PdfProgram.Str();
  ::setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(found, ps2pdf);
  EXPECT_EQ(bare, "ps2pdf");
  EXPECT_EQ(r.PdfParameters.Str(), "* #");
  EXPECT_EQ(r.PdfPrinterName.Str(), "PostScript File");
}

TEST(SettingsRecordTest, DamagedTemplateIndexFallsBackToTheFirstTemplate) {
  TSettingsRecord r{};
  DefaultSettings(r);
  r.PageTemplates[0].RM = 61;
  // An index past the ten templates falls back to template 0, as the altered RM value shows.
  r.PageTemplateIndex = 200;
  EXPECT_EQ(CurrentPageTemplate(r).RM, 61);
  ShortString<5> s;
  // A length byte above the capacity is clamped to 5 when read.
  s.Length = 250;  // damaged length byte
  EXPECT_EQ(s.Str().size(), 5u);
}

}  // namespace
}  // namespace tavrel
