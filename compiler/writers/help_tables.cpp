/*
 * Collects the .RC and .ID lines of a run and writes them out as an OS/2 help table file and a
 * panel ID file, in C or Pascal syntax depending on PascalForm. HandleRcCommand keeps one item per
 * name in order of first appearance; each item holds its own topic and any sub-items bound to the
 * heading current at the time. WriteHelpTableFile numbers the subtables, writes the HELPTABLE
 * lines and then one HELPSUBTABLE per item. HandleIdCommand opens the panel ID text on its first
 * accepted line, writing a header. The target then writes each definition through
 * WritePanelIdAddress or WritePanelIdNumber, and StorePanelIdFile writes the collected text out at
 * the end. Both file names come from settings through SettingFileName, which reports a bad name
 * and terminates the run.
 */
#include "compiler/writers/help_tables.h"

#include <cstdint>
#include <cstdlib>

#include "compiler/document/index_store.h"
#include "compiler/document/numbering.h"
#include "compiler/document/pass_services.h"
#include "compiler/foundation/command_line.h"
#include "compiler/foundation/console_reporter.h"
#include "compiler/foundation/file_names.h"
#include "compiler/foundation/ini_keys.h"
#include "compiler/writers/external_links.h"
#include "compiler/writers/source_copies.h"
#include "compiler/writers/target_writer.h"
#include "compiler/writers/writer_run.h"
#include "platform/shown_names.h"

namespace skeldon {

namespace {

constexpr const char* kLineEnd = "\r\n";
// Item names are cut to this many characters when they are remembered as the last main item.
constexpr std::size_t kMainItemNameMax = 50;

void Line(std::string& out, std::string_view text) {
  out += text;
  out += kLineEnd;
}

// "*." + extension names the file after the first source; any other "*" is refused, and so is
// a name with a folder or drive: an ini file must not write outside the project's folder.
std::string SettingFileName(WriterRun& run, const std::string& setting, MessageId wrongName) {
  const bool named = setting.rfind("*.", 0) == 0;
  if (!IsUsablePageName(named ? std::string_view(setting).substr(2) : setting)) {
    run.Reporter.ReportSourceError(wrongName);
    run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::HelpFileNameWrong));
  }
  // When the setting is "*.ext", the name is the source file's name with the extension after "*.";
  // any other setting is used as it stands.
  return named ? SetFileExtension(run.Switches.SourceFileName, setting.substr(2)) : setting;
}

// A panel: the heading number and its title as the IPF output writes it.
std::string PanelText(WriterRun& run, const THeadingNode* topic) {
  // With no topic, the panel is written as number 1 with an explanatory comment.
  if (!topic) return "1  /* no explicit link in Skeldon source file */";
  std::string text = std::to_string(topic->HeadingNumber) + "  /* ";
  WriteHeadingTitle(run, text, *topic, {.Limited = true});
  return text + "*/";
}

}  // namespace

void HandleRcCommand(WriterRun& run, std::string_view text) {
  THelpTableState& st = run.HelpTables;
  std::string line(text);
  const std::size_t comma = line.find(',');
  // A space is inserted after the first comma, so "NAME,SUB" splits into "NAME," and "SUB", and
  // ",SUB" splits into "," and "SUB".
  if (comma != std::string::npos && (comma + 1 >= line.size() || line[comma + 1] != ' '))
    line.insert(comma + 1, " ");
  const std::vector<std::string> words = SplitWords(line);
  if (words.empty() || words[0].empty()) {
    run.Reporter.ReportSourceError(MessageId::RcParameterMissing);
    return;
  }
  std::string first = words[0];
  // A lone "," continues the last main item. Without a previous item, the error is reported and
  // the empty name is used.
  if (first == ",") {
    if (st.LastMainItemName.empty()) run.Reporter.ReportSourceError(MessageId::RcWithoutMainId);
    first = st.LastMainItemName;
  } else {
    // The trailing comma of "NAME," is dropped.
    if (!first.empty() && first.back() == ',') first.pop_back();
    st.LastMainItemName = CutText(first, kMainItemNameMax);
  }
  // The error is reported but processing continues, so the topic stored below may be null.
  if (!run.Passes.CurrentTopicNode) run.Reporter.ReportSourceError(MessageId::RcBeforeFirstHeading);
  THelpTableItem* item = nullptr;
  // Names are only added when not found, so at most one item matches.
  for (THelpTableItem& i : st.HelpTableList)
    if (i.Name == first) item = &i;
  if (!item) {
    st.HelpTableList.push_back(THelpTableItem{nullptr, {}, first});
    item = &st.HelpTableList.back();
  }
  // With a sub-item word, a sub-item is bound to the current topic. Without one, the item's own
  // topic is set, and a later line for the same name replaces it.
  if (words.size() > 1 && !words[1].empty())
    item->SubItems.push_back(THelpSubItem{run.Passes.CurrentTopicNode, words[1]});
  else
    item->Topic = run.Passes.CurrentTopicNode;
}

void HandleIdCommand(WriterRun& run, std::string_view text) {
  THelpTableState& st = run.HelpTables;
  // .ID lines are ignored entirely unless the document has local links.
  if (!run.Document.LocalLinks) return;
  const bool pascal = run.MainUnit.PascalForm;
  const std::size_t blank = text.find(' ');
  const std::string word(text.substr(0, blank));
  // The number text is whatever follows the first blank, capped at 199 characters. It is empty
  // when there is no blank.
  const std::string numberText =
      blank == std::string_view::npos ? std::string() : CutText(text.substr(blank + 1), 199);
  // The word is the constant's name in the program's source: one with path or file-name
  // characters is no name there, and its page or topic kept the numbered name.
  if (word.empty()) {
    run.Reporter.ReportSourceError(MessageId::WrongIdUsage);
    return;
  }
  if (!IsSafePageWord(word)) {
    run.Reporter.ReportSourceError({MessageId::IdWordWithPath, DocumentText(run, word)});
    return;
  }
  // Only the first accepted .ID line resolves the file name and writes the header. Later lines
  // only append definitions.
  if (!st.PanelIdFileOpen) {
    st.PanelIdFileName =
        SettingFileName(run, run.Ini.PanelIdFileName, MessageId::WrongPanelIdFileName);
    st.PanelIdFile.clear();
    if (pascal) {
      Line(st.PanelIdFile, "{     Help Panel ID's created by Skeldon     }");
      Line(st.PanelIdFile, "");
      Line(st.PanelIdFile, "const");
    } else {
      Line(st.PanelIdFile, "/*****Help Panel ID's created by Skeldon*****/");
      Line(st.PanelIdFile, "");
    }
    st.PanelIdFileOpen = true;
  }
  // The target decides whether the word gets an address or a number definition.
  Target(run).WritePanelIdDefinition(run, word, numberText);
}

void WritePanelIdAddress(WriterRun& run, const std::string& word, const std::string& address) {
  THelpTableState& st = run.HelpTables;
  if (run.MainUnit.PascalForm)
    Line(st.PanelIdFile, "  " + word + " = '" + address + "';");
  else
    Line(st.PanelIdFile, "#define " + word + "\t    \"" + address + "\"");
}

void WritePanelIdNumber(WriterRun& run, const std::string& word, long value) {
  THelpTableState& st = run.HelpTables;
  if (run.MainUnit.PascalForm)
    Line(st.PanelIdFile, "  " + word + " = " + std::to_string(value) + ";");
  else
    Line(st.PanelIdFile, "#define " + word + "\t    " + std::to_string(value));
}

long GivenPanelIdNumber(WriterRun& run, const std::string& numberText) {
  // An empty number text takes the current heading counter. A text that fails to parse as a 32-bit
  // number is reported, but the value is still returned.
  if (numberText.empty()) return run.Numbering.HeadingCounter;
  std::int64_t value = 0;
  if (!ParseIniNumber(numberText, INT32_MIN, INT32_MAX, value))
    run.Reporter.ReportSourceError(MessageId::WrongIdUsage);
  return static_cast<long>(value);
}

void WriteHelpTableFile(WriterRun& run) {
  THelpTableState& st = run.HelpTables;
  const bool pascal = run.MainUnit.PascalForm;
  const std::string name =
      SettingFileName(run, run.Ini.HelpTableFileName, MessageId::WrongHelpTableFileName);
  WriteMessage(run, {MessageId::WritingHelpTable, platform::shown_disk_name(name)}, false);
  std::string f;
  Line(f, "/*****HelpTable created by Skeldon*****/");
  Line(f, "");
  // Only the low 16 bits of the start id are used, and the first subtable gets start + 1. For
  // example, a start of 2000 numbers the subtables 2001, 2002 and so on.
  const std::uint16_t start = static_cast<std::uint16_t>(run.Ini.HelpSubtableStartId & 0xFFFF);
  std::uint16_t k = start;
  if (pascal) Line(f, "CONST");
  for (const THelpTableItem& item : st.HelpTableList) {
    ++k;
    if (pascal)
      Line(f, "  SUBTABLE_" + item.Name + " = " + std::to_string(k));
    else
      Line(f, "#define SUBTABLE_" + item.Name + " " + std::to_string(k));
  }
  if (pascal) Line(f, "END");
  Line(f, "");
  if (pascal) {
    Line(f, "HELPTABLE 1000");
    Line(f, "BEGIN");
  } else {
    Line(f, "HELPTABLE HELP_TABLE {");
  }
  for (const THelpTableItem& item : st.HelpTableList) {
    // An item without its own topic is warned about but still written, with the placeholder panel
    // text.
    if (!item.Topic) WriteMessage(run, {MessageId::RcWithoutSubitem, item.Name}, true);
    Line(f,
         "  HELPITEM " + item.Name + ", SUBTABLE_" + item.Name + ", " + PanelText(run, item.Topic));
  }
  Line(f, pascal ? "END" : "}");
  Line(f, "");
  // Every item gets a subtable block, even one with no sub-items.
  for (const THelpTableItem& item : st.HelpTableList) {
    if (pascal) {
      Line(f, "HELPSUBTABLE SUBTABLE_" + item.Name);
      Line(f, "BEGIN");
    } else {
      Line(f, "HELPSUBTABLE SUBTABLE_" + item.Name + " {");
    }
    for (const THelpSubItem& sub : item.SubItems)
      Line(f, "  HELPSUBITEM " + sub.Name + ", " + PanelText(run, sub.Topic));
    Line(f, pascal ? "END" : "}");
    Line(f, "");
  }
  StoreOutputFile(run, name, f);
}

void StorePanelIdFile(WriterRun& run) {
  THelpTableState& st = run.HelpTables;
  // Nothing is written unless an .ID line opened the file.
  if (!st.PanelIdFileOpen) return;
  WriteMessage(run, {MessageId::WritingPanelIds, st.PanelIdFileName}, false);
  StoreOutputFile(run, st.PanelIdFileName, st.PanelIdFile);
}

// The target decides which help table files, if any, are written.
void WriteHelpTables(WriterRun& run) { Target(run).WriteHelpTableFiles(run); }

// Only the heading tree root is reset here.
void InitSourceUnit(WriterRun& run) { run.Passes.HeadingTreeRoot = nullptr; }

}  // namespace skeldon
