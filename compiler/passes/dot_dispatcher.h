// The output pass's interpreter of dot commands: a table of commands tested in a fixed order;
// the first that matches changes the run's settings, writes its markup or hands the line to
// the unit that owns the command.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace skeldon {

struct CompilerRun;

// DotLine (run.reader.DotLine) holds the line after its dot with the two letters upper-cased.
void DispatchDotCommand(CompilerRun& run, std::string_view letters);
// The argument text: after the letters and at most one blank, at most 199 characters.
std::string DotArgumentText(std::string_view dotLine);

// Places in the command table, in table order.
using TDotRowList = std::vector<std::uint8_t>;
// The rows a command with these letters can match: those naming the letters and those with a
// test of their own. DotRowsNaming tests every row; DotRowsFor looks the list up.
TDotRowList DotRowsNaming(std::string_view letters);
const TDotRowList& DotRowsFor(std::string_view letters);

}  // namespace skeldon
