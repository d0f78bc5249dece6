/*
 * Turns the program's arguments into a TavrelCommandLine. Each argument is first tried with the
 * exists callback, and one that names an existing file or folder skips every switch rule. Any
 * other argument is tried against the switch table, the help words, a leading "-" and a leading
 * "#", in that order, and what is left becomes the document or an ignored word.
 * ParseStartCommandLine supplies the exists test by resolving names against a directory.
 */
#include "formatter/console/command_line.h"

#include "formatter/common/bilingual_texts.h"
#include "formatter/common/file_services.h"
#include "platform/files.h"
#include "platform/text.h"

namespace tavrel {

namespace {

using SwitchAction = void (*)(TavrelCommandLine& line);

struct SwitchRow {
  const char* name;  // upper case
  SwitchAction action;
};

// These rows are tried before the help words and before the "-" rule, and they are compared with
// the upper-cased argument, so "/f" also matches.
constexpr SwitchRow kSwitches[] = {
    {"/F", [](TavrelCommandLine& line) { line.CloseAfterFormat = true; }},
    {"/P", [](TavrelCommandLine& line) { line.CloseAfterPrint = true; }},
};

// The words that ask for the usage; any other word after "-" is a switch Tavrel does not know.
constexpr const char* kHelpSwitches[] = {"--HELP", "-HELP", "-H", "-?", "/?"};

// The match is exact on the upper-cased text, so "--Help" and "-h" are found, but "-hx" is not.
bool IsHelpSwitch(const std::string& upper) {
  for (const char* help : kHelpSwitches)
    if (upper == help) return true;
  return false;
}

// A bare "#" still sets AnyCondition even though it adds no words. For example, Conditions "A" and
// words "B" give "A B".
void AppendCondition(TavrelCommandLine& line, const std::string& words) {
  line.AnyCondition = true;
  if (words.empty()) return;
  std::string text = line.Conditions;
  if (!text.empty()) text += ' ';
  text += words;
  // The text is cut at 199 characters, which may split a word in the middle.
  if (text.size() > kConditionTextRoom) {
    // The condition string has a fixed room; the caller says that words were left out.
    text.resize(kConditionTextRoom);
    line.ConditionsCut = true;
  }
  line.Conditions = text;
}

}  // namespace

std::string ArgumentText(const std::string& arg) {
  // An argument that is not valid UTF-8 is returned unchanged, as it already stands in a
  // single-byte set.
  if (!platform::is_valid_utf8(arg)) return arg;
  const std::string converted = platform::utf8_to_code_page(arg, platform::CodePage::cp1252, '\0');
  // '\0' is given as the substitute, so a zero in the result means a character that Windows-1252
  // lacks, and the UTF-8 original is kept.
  return converted.find('\0') == std::string::npos ? converted : arg;
}

TavrelCommandLine ParseTavrelCommandLine(const std::vector<std::string>& args,
                                         const std::function<bool(const std::string&)>& exists) {
  TavrelCommandLine line;
  line.Empty = args.empty();
  for (const std::string& arg : args) {
    // An empty exists callback makes no argument a name. A file in the directory called "/F" is
    // taken as the document, not as the switch.
    const bool isName = exists && exists(arg);
    if (!isName) {
      const std::string upper = MakeUpperCase(arg);
      bool handled = false;
      for (const SwitchRow& row : kSwitches)
        if (upper == row.name) {
          row.action(line);
          handled = true;
          break;
        }
      if (handled) continue;
      if (IsHelpSwitch(upper)) {
        line.Help = true;
        continue;
      }
      // A lone "-" is not a switch and falls through to the document. Only the first unknown
      // switch is kept.
      if (arg.size() > 1 && arg[0] == '-') {
        if (line.UnknownSwitch.empty()) line.UnknownSwitch = arg;
        continue;
      }
      if (!arg.empty() && arg[0] == '#') {
        AppendCondition(line, arg.substr(1));
        continue;
      }
    }
    // The first argument that is not a switch becomes Document, and every later one goes to
    // Ignored.
    if (line.Document.empty())
      line.Document = arg;
    else
      line.Ignored.push_back(arg);
  }
  return line;
}

TavrelCommandLine ParseStartCommandLine(const std::vector<std::string>& args,
                                        const std::string& currentDirectory) {
  const std::string current =
      currentDirectory.empty() ? platform::current_directory() : currentDirectory;
  return ParseTavrelCommandLine(args, [&](const std::string& name) {
    // A name that starts with a path separator is checked as it stands; any other name is joined
    // to the current directory first.
    const std::string full =
        name.empty() || platform::is_path_separator(name[0]) ? name : JoinPath(current, name);
    return platform::file_exists(full) || platform::directory_exists(full);
  });
}

}  // namespace tavrel
