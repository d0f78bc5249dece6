// What a target writes, as the passes ask for it. One implementation per target family (HTML
// with and without frames and HTML Help; RTF for WinHelp 3, WinHelp 4 and RTF text; IPF): the
// passes call these and never ask which target runs; the differences inside a family live in its
// implementation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace skeldon {

struct CompilerRun;

class TTargetWriter {
 public:
  virtual ~TTargetWriter() = default;

  // ---- Run, files and pages ----

  // Switches the target implies, set once its flags are known (WinHelp 3 has no frames).
  virtual void ApplyTargetSwitches(CompilerRun& run) const = 0;
  // The names .IF tests for this target, and what the run announces it writes.
  virtual std::vector<const char*> ConditionNames(const CompilerRun& run) const = 0;
  virtual std::string OutputFilesText(const CompilerRun& run) const = 0;
  // What a footnote's anchor shows when no picture stands for it.
  virtual const char* FootnoteAnchorText(const CompilerRun& run) const = 0;
  // Before the heading pass: the names of the run's files that the passes use before any is
  // written.
  virtual void NameRunFiles(CompilerRun& run) const = 0;
  // Before the output pass: opens the output and writes what stands before the first heading.
  virtual void WriteRunStart(CompilerRun& run) const = 0;
  // Whether lists still open at the end of the text are closed one by one with their end
  // markup (else a paragraph reset ends them all).
  virtual bool ClosesListsWithEndMarkup(const CompilerRun& run) const = 0;
  // Whether the text ends with the end of its last topic (the footnote topics held back).
  virtual bool EndsTextWithTopicEnd(const CompilerRun& run) const = 0;
  // Closes the indent group still open at the end of the text.
  virtual void WriteIndentGroupEnd(CompilerRun& run) const = 0;
  // After the output pass: what follows the last text, and the pages that hold no text.
  virtual void WriteRunEnd(CompilerRun& run) const = 0;
  // The project and contents files of the help compiler; the output file is closed.
  virtual void WriteProjectFiles(CompilerRun& run) const = 0;
  // The closing messages, once the files are written (pageCount: the pages of a page target).
  virtual void ReportCreatedFiles(CompilerRun& run, std::int64_t pageCount) const = 0;
  // Tells the reporter that the output can be looked at as it stands.
  virtual void AnnounceOutputReady(CompilerRun& run) const = 0;
  // Where a picture of the text is kept for the output, and the folder made for it.
  virtual std::string PictureCopyName(const CompilerRun& run, const std::string& name) const = 0;
  virtual void MakePictureDirectory(const CompilerRun& run) const = 0;
  // Whether .EX and .ID link into other help files and programs.
  virtual bool LinksIntoHelpFiles(const CompilerRun& run) const = 0;
  // Whether the topics of another help file are named by numbers read from its header file
  // (else by the context ids the source gives).
  virtual bool NumbersExternalTopics(const CompilerRun& run) const = 0;
  // A help file or program name as the output names it.
  virtual std::string ExternalFileName(const CompilerRun& run, std::string name) const = 0;
  // Whether a frame command (.WA/.FA) with these words opens a frame group.
  virtual bool TakesFrameCommand(const CompilerRun& run, std::string_view argument) const = 0;
  // Whether .UR blocks of web addresses are allowed.
  virtual bool AllowsUrlBlocks(const CompilerRun& run) const = 0;

  // ---- end of run, files and pages ----

  // ---- Topics and headings ----

  // ---- end of topics and headings ----

  // ---- Running text: characters, line starts, pictures ----

  // ---- end of running text ----

  // ---- Dot commands ----

  // ---- end of dot commands ----

  // ---- Links, lists, tables, line blocks, index and contents ----

  // ---- end of links, lists, tables, line blocks, index and contents ----
};

// The writer of the run's target. The writers hold no state of their own (the run does), so one
// shared instance per family serves every run and thread.
const TTargetWriter& Target(const CompilerRun& run);

}  // namespace skeldon
