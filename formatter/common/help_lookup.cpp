/*
 * Finds help for the editor in two text files in the program folder: panel numbers by panel name,
 * and a help line with its panel for a dot command. HelpFiles holds the program folder, the
 * language, the loaded lists and one read flag per file. Each file is read on the first lookup
 * that needs it, and is not read again until FollowLanguage drops the dot help after a language
 * change. Reading the dot help looks up panel names, so it can load the panels file first.
 */
#include "formatter/common/help_lookup.h"

#include <cstdint>
#include <string_view>

#include "formatter/common/bilingual_texts.h"
#include "formatter/common/message_boxes.h"
#include "formatter/common/messages.h"
#include "platform/decimal.h"
#include "platform/files.h"

namespace tavrel {
namespace {

// The lines of a text file; a bare LF ends a line as CR LF does.
std::vector<std::string> ReadLines(const std::vector<std::uint8_t>& bytes) {
  // Example: bytes "a\r\n\nb" give "a", "", "b". Empty lines inside the text are kept, but a final
  // empty piece after the last LF is not added.
  std::vector<std::string> lines;
  std::string line;
  for (std::uint8_t b : bytes) {
    if (b == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else if (b == 0x1A) {
      // Byte 0x1A ends the text: every byte after it is ignored, and the partial line so far is
      // still kept by the steps after the loop.
      break;
    } else {
      line.push_back(static_cast<char>(b));
    }
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// 0 unless the whole text is a 16-bit number. A '-' after the '+' is the sign ("+-5" is -5).
std::int16_t WholeNumber(std::string_view text) {
  // Only the first character is dropped, so "+-5" becomes "-5", while a plain "+5" is passed on
  // whole.
  if (text.starts_with("+-")) text.remove_prefix(1);
  std::int64_t value = 0;
  return platform::read_whole_decimal(text, INT16_MIN, INT16_MAX, value)
             ? static_cast<std::int16_t>(value)
             : 0;
}

void ReadPanels(HelpFiles& help) {
  // The flag is set before the read, so a missing file shows its box once; later lookups find an
  // empty list and give 0.
  help.PanelsRead = true;
  const std::string name = platform::join_path(help.ProgramDirectory, "tavdoc-e.pan");
  const platform::ReadResult file = platform::read_file(name);
  if (!file.ok()) {
    if (help.Boxes)
      help.Boxes->ShowMessageBox(MessageText(help.Language, MessageId::kFileNotFound, {name}),
                                 kBoxError);
    return;
  }
  // Every line holding a "=" adds a panel, even a malformed one. Example "  Name = 123;": the "="
  // is at 7, so the name is 4 characters from index 2 ("Name"), and the number is 13 - 7 - 3 = 3
  // characters from index 9 ("123").
  for (const std::string& line : ReadLines(file.bytes)) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    HelpFiles::Panel panel;
    // The name runs from the third character to two before the "=", the number from two
    // after it to the last-but-one character ("  Name = 123;").
    if (eq >= 3) panel.Name = line.substr(2, std::min<std::size_t>(eq - 3, 30));
    if (line.size() >= eq + 3)
      panel.Number = WholeNumber(line.substr(eq + 2, line.size() - eq - 3));
    help.Panels.push_back(panel);
  }
}

void ReadDotHelp(HelpFiles& help) {
  help.DotHelpRead = true;
  const std::string name = platform::join_path(
      help.ProgramDirectory,
      "dothelp" + MessageText(help.Language, MessageId::kDotHelpLanguageLetter) + ".txt");
  const platform::ReadResult file = platform::read_file(name);
  if (!file.ok()) return;
  // Entries before the first "***" line get panel 0; each "***" line sets the panel for the
  // entries that follow it.
  std::int16_t panel = 0;
  for (const std::string& line : ReadLines(file.bytes)) {
    if (line.rfind("***", 0) == 0) {
      panel = LookUpPanelNumber(help, line.substr(3, 199));
      continue;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    HelpFiles::DotHelp entry;
    entry.Panel = panel;
    const std::string before = line.substr(0, eq);
    if (!line.empty() && line[0] == '.') {
      // A command is at most 5 characters, and trailing commas and digits are cut while more than
      // 3 remain: ".PL12" becomes ".PL", while ".P1" stays ".P1".
      std::string command = before.substr(0, 5);
      while (command.size() > 3 &&
             (command.back() == ',' || (command.back() >= '0' && command.back() <= '9')))
        command.pop_back();
      entry.Command = command;
    }
    std::string text = before + " = " + line.substr(eq + 1);
    // The 255-byte cap applies to the joined text before it is converted for display.
    if (text.size() > 255) text.resize(255);
    entry.Text = ToDisplayText(text);
    help.DotHelpList.push_back(std::move(entry));
  }
}

}  // namespace

void FollowLanguage(HelpFiles& help, std::uint8_t language) {
  // The same language keeps the dot help already loaded.
  if (help.Language == language) return;
  help.Language = language;
  help.DotHelpRead = false;
  // Only the dot help depends on the language; the panel list stays, because its file name is the
  // same for both languages.
  help.DotHelpList.clear();
}

std::int16_t LookUpPanelNumber(HelpFiles& help, const std::string& name) {
  if (!help.PanelsRead) ReadPanels(help);
  // The first panel with that exact name wins; an unknown name, or an unreadable panels file,
  // gives 0.
  for (const HelpFiles::Panel& p : help.Panels)
    if (p.Name == name) return p.Number;
  return 0;
}

void LookUpDotCommandHelp(HelpFiles& help, const std::string& line, std::int16_t& panelNumber,
                          std::string& text) {
  // When no entry matches, text stays empty and panelNumber keeps the caller's value.
  text.clear();
  if (!help.DotHelpRead) ReadDotHelp(help);
  const std::string upper = MakeUpperCase(line);
  for (const HelpFiles::DotHelp& entry : help.DotHelpList) {
    // Entries from lines that do not begin with "." have no command and can never match.
    if (entry.Command.empty()) continue;
    // This is a case-blind prefix match in file order: ".pl 66" matches an entry ".PL". An
    // earlier, shorter command therefore shadows a later, longer one that begins the same way.
    if (upper.compare(0, entry.Command.size(), MakeUpperCase(entry.Command)) == 0 &&
        upper.size() >= entry.Command.size()) {
      text = entry.Text;
      panelNumber = entry.Panel;
      return;
    }
  }
}

}  // namespace tavrel
