#include "compiler/passes/run_preparation.h"

#include "compiler/document/index_store.h"
#include "compiler/foundation/command_line.h"
#include "compiler/foundation/file_names.h"
#include "compiler/foundation/ini_values.h"
#include "compiler/passes/compiler_run.h"
#include "compiler/writers/target_writer.h"

namespace skeldon {

bool PrefixFromPattern(const std::string& value, std::string& prefix) {
  if (!value.empty() && value.back() == '*') {
    prefix = value.substr(0, value.size() - 1);
    return true;
  }
  prefix = value;
  return false;
}

namespace {

// The font letters the settings name ("heading fonts", the "(Font X)" of texts) must have a
// "font" line, as a ".SN" letter of the source must: each letter without one is said once, at
// the start, and the run does not count as a success.
void CheckSettingFontLetters(CompilerRun& run) {
  const TIniSettings& ini = run.Ini;
  std::string letters = ini.HeadingFonts;
  if (ini.TitleInEveryFile) letters += static_cast<char>(ini.TitleFont);
  for (const std::uint8_t letter : {ini.SubchapterLinkFont, ini.NextChapterLinkFont,
                                    ini.MainChapterLinkFont, ini.ButtonFont, ini.ContentsTreeFont})
    letters += static_cast<char>(letter);
  std::string said;
  for (const char letter : letters) {
    if (letter == kFirstFontLetter || said.find(letter) != std::string::npos) continue;
    const int i = FontLetterIndex(letter);
    if (i >= 0 && run.IniValues.FontDefs[static_cast<std::size_t>(i)].Defined) continue;
    said += letter;
    WriteMessage(run, {MessageId::FontNotDefined, std::string(1, letter)}, true);
    run.RunSuccess = false;
  }
}

}  // namespace

void PrepareCompileRun(CompilerRun& run) {
  run.RunSuccess = true;
  run.FileNames.IdMarkList.clear();
  run.FileNames.TopicNames = {};  // names of the pages of an earlier run
  run.SourceText.RawMarkupOn = false;
  run.SourceText.InRawMarkup = false;
  // What a WordStar soft space becomes, and so the table-cell separator.
  run.Reader.SoftSpaceChar = run.Switches.WordStarInput ? 0x1C : ' ';
  if (run.Ini.SourceIsIso)
    BuildIsoLowerCaseTable(run.FileNames.LowerCaseTable);
  else
    BuildIbmLowerCaseTable(run.FileNames.LowerCaseTable);
  BuildWordCharTable(run);
  run.FileNames.PageExtension = ChoosePageExtension(run, Traits(run).PageExtension);

  ClearFontDefs(run.IniValues);
  for (int letter = kFirstFontLetter; letter < kFirstFontLetter + kFontLetterCount; ++letter)
    ParseFontDefinition(run, static_cast<char>(letter));
  CheckSettingFontLetters(run);

  // At most 30 endings of at most 70 characters, as the word list holds them.
  std::vector<std::string> endings = SplitWords(run.Ini.EndingOfWords);
  if (endings.size() > 30) endings.resize(30);
  for (std::string& e : endings) e = CutText(e, 70);
  run.IndexStore.WordEndings = endings;

  run.IniValues.HomeButtonInFrame = false;
  ParseButtonFunctions(run, run.Ini.FunctionsFirstLine, 0);
  ParseButtonFunctions(run, run.Ini.FunctionsLastLine, 1);
  ParseButtonTexts(run, run.Ini.TextsFirstLine, 0);
  ParseButtonTexts(run, run.Ini.TextsLastLine, 1);

  run.Switches.NoFrames = run.Switches.NoFramesSwitch || run.Ini.FootnotesNoFrames;

  TSwitches& sw = run.Switches;
  if (sw.PrefixFromSource) {
    sw.PageNamePrefix = CutText(FileNamePart(sw.OutputDirectory), kPageNamePrefixMax);
  } else {
    const std::string& value =
        run.Project.PreFileName == "*" ? run.Ini.PreFileName : run.Project.PreFileName;
    std::string prefix;
    if (!PrefixFromPattern(value, prefix))
      run.Reporter.WriteLine(MessageText(run.Language, MessageId::WrongPreFileName), true);
    // A project file's prefix is checked here: one naming a folder is not used.
    if (!IsUsablePrefixPattern(prefix)) {
      run.Reporter.WriteLine(MessageText(run.Language, MessageId::PreFileNameWithPath), true);
      prefix.clear();
    }
    sw.PageNamePrefix = CutText(prefix, kPageNamePrefixMax);
  }
  run.Reader.DotLineMark = false;
}

}  // namespace skeldon
