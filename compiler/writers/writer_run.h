// The run context the writers work on: the document model and the writers' own state structs.
// The passes extend it into WriterRun; writer code takes only this part, so it never depends
// on them. One line per member; writer units add their own state struct as a new line, and
// each target family its own state struct, declared in its family's header and started only
// by its writer's events.
#pragma once

#include <any>

#include "compiler/document/document_run.h"
#include "compiler/writers/external_links.h"
#include "compiler/writers/font_markup.h"
#include "compiler/writers/help_project.h"
#include "compiler/writers/help_tables.h"
#include "compiler/writers/html_page.h"
#include "compiler/writers/html_target.h"
#include "compiler/writers/index_pages.h"
#include "compiler/writers/ipf_target.h"
#include "compiler/writers/markup.h"
#include "compiler/writers/navigation_buttons.h"
#include "compiler/writers/output_files.h"
#include "compiler/writers/rtf_target.h"
#include "compiler/writers/source_text_output.h"
#include "compiler/writers/summary_page.h"

namespace skeldon {

class TTargetWriter;
struct TTargetTraits;

// A target of the tests' own that no row of kTargetRows names, written in place of the run's:
// its writer and its traits row. Empty in every run of the program; a target users can choose
// is a row of kTargetRows instead.
struct TTargetStandIn {
  const TTargetWriter* Writer = nullptr;
  const TTargetTraits* Traits = nullptr;
  // The state such a target keeps over a run, which has no member of its own here.
  std::any State;
};

struct WriterRun : DocumentRun {
  TMarkupState Markup;            // font, break and highlight output state
  TSourceTextState SourceText;    // .HC raw HTML and toggle-changed flag
  TIndexPageState IndexPages;     // sorted index groups
  THelpTableState HelpTables;     // .RC help table items and the panel ID file
  TOutputFileState OutputFiles;   // open output file, first-file probe, created-files list
  TNavigationState Navigation;    // navigation bar targets and button bindings
  THtmlPageState HtmlPage;        // page totals, notes page, indentation depth
  TSummaryPageState SummaryPage;  // run start time, graphics list, clock
  THelpProjectState HelpProject;  // missing graphics, browse buttons wanted
  TSourceCopyState SourceCopy;    // the passes' copies of titles and notes from the source
  TRenderedFonts RenderedFonts;   // HTML and IPF font markup per letter
  THtmlFamilyState HtmlState;     // the HTML family's own: its help project's name
  TRtfFamilyState RtfState;       // the RTF family's own: its help project, its indent group
  TIpfFamilyState IpfState;       // the IPF family's own: its held index tags and ids
  TTargetStandIn TargetStandIn;   // a test's own target in place of the run's
};

// Puts the settings of the run's target in place of those of any target before it (from its
// traits row).
void ApplyTargetSettings(WriterRun& run);

}  // namespace skeldon
