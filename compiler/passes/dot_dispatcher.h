// The dot commands: one table with a row per command, naming what each pass does with it (the
// heading pass, the link pass, the output pass, and for the condition commands what every pass
// does even in text a condition leaves out). Each pass hands a command's letters here and the
// command's row runs the pass's column. In the output pass a command that no column takes is
// reported as unknown; the earlier passes pass it by.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace skeldon {

struct CompilerRun;
struct THeadingPassLocal;

// The output pass: DotLine (run.reader.DotLine) holds the line after its dot with the two
// letters upper-cased; it changes the run's settings, writes its markup or hands the line to the
// unit that owns the command.
void DispatchDotCommand(CompilerRun& run, std::string_view letters);
// The heading pass and the link pass: the command whose letters (upper-cased) they have read;
// the rest of its line is still in the source.
void HeadingPassDotCommand(CompilerRun& run, THeadingPassLocal& local, std::string_view letters);
void LinkPassDotCommand(CompilerRun& run, std::string_view letters);
// The condition commands (.IF .EN .EL .NR .HD) alone, as a pass runs them in text a condition
// leaves out. command: two upper-cased command letters. readRest: the rest of the line is still
// in the source (heading and link pass); otherwise DotLine holds the whole line, letters
// included. True for a condition command.
bool HandleConditionCommand(CompilerRun& run, std::string_view command, bool readRest);

// Whether the command of these two (upper-cased) letters ends an .HT block, where a line starts
// with it.
bool EndsRawBlock(std::string_view letters);

// The argument text: after the letters and at most one blank, at most 199 characters.
std::string DotArgumentText(std::string_view dotLine);

// The place of a command's row in the table, or -1 for none: the row naming the two letters,
// else the row naming their first character. DotCommandRowFor looks it up in an index;
// DotCommandRowNaming tests every row.
int DotCommandRowFor(std::string_view letters);
int DotCommandRowNaming(std::string_view letters);
// Every code the table names, in table order.
std::vector<std::string> DotCommandCodes();

}  // namespace skeldon
