// The files for the application program whose help a run produces: the OS/2 help table
// (HELPTABLE with one HELPSUBTABLE per item, from the .RC lines) and the panel ID file (one
// definition per .ID line), in C or Pascal syntax. Also the reset of the run's link lists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace skeldon {

struct WriterRun;
struct THeadingNode;

struct THelpSubItem {
  THeadingNode* Topic = nullptr;
  std::string Name;
};

struct THelpTableItem {
  THeadingNode* Topic = nullptr;  // topic of an .RC NAME line without sub-item
  std::vector<THelpSubItem> SubItems;
  std::string Name;
};

struct THelpTableState {
  std::vector<THelpTableItem> HelpTableList;  // in order of first appearance
  std::string LastMainItemName;               // at most 50
  std::string PanelIdFile;                    // text of the panel ID file
  std::string PanelIdFileName;
  bool PanelIdFileOpen = false;
};

void HandleRcCommand(WriterRun& run, std::string_view text);
void HandleIdCommand(WriterRun& run, std::string_view text);
void WriteHelpTables(WriterRun& run);
// The definition lines of the panel ID file: a word for an address or for a number.
void WritePanelIdAddress(WriterRun& run, const std::string& word, const std::string& address);
void WritePanelIdNumber(WriterRun& run, const std::string& word, long value);
// The number given after the word of an .ID line, else the heading's number.
long GivenPanelIdNumber(WriterRun& run, const std::string& numberText);
// The panel ID file, when an .ID line opened it.
void StorePanelIdFile(WriterRun& run);
void WriteHelpTableFile(WriterRun& run);
void InitSourceUnit(WriterRun& run);

}  // namespace skeldon
