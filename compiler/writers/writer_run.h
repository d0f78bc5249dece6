// The run context the writers work on: the document model and the writers' own state structs.
// The passes extend it into WriterRun; writer code takes only this part, so it never depends
// on them. One line per member; writer units add their own state struct as a new line. A target
// family's own state has no member: it lives in the one family slot, which its writer fills.
#pragma once

#include <memory>

#include "compiler/document/document_run.h"
#include "compiler/writers/external_links.h"
#include "compiler/writers/help_tables.h"
#include "compiler/writers/index_pages.h"
#include "compiler/writers/markup.h"
#include "compiler/writers/navigation_buttons.h"
#include "compiler/writers/output_files.h"
#include "compiler/writers/source_text_output.h"
#include "compiler/writers/summary_page.h"
#include "compiler/writers/target_table.h"

namespace skeldon {

// The state the run's target family keeps over the run (a struct in the family's own header),
// made by the family's writer and read by the family's code alone: no other unit knows its type.
// The run holds one, whatever the family; asking for it is a pointer comparison.
class TFamilySlot {
 public:
  // A copy of a run would share the family's state with it: a run is never copied.
  TFamilySlot() = default;
  TFamilySlot(const TFamilySlot&) = delete;
  TFamilySlot& operator=(const TFamilySlot&) = delete;
  TFamilySlot(TFamilySlot&&) = default;
  TFamilySlot& operator=(TFamilySlot&&) = default;

  // The family's state, started afresh (its writer's PrepareRun).
  template <typename TState>
  TState& Start() {
    state_ = std::shared_ptr<void>(std::make_shared<TState>());
    kind_ = &kKind<TState>;
    return *static_cast<TState*>(state_.get());
  }
  // The family's state; a slot still empty, or holding another family's state (a test that
  // changed the run's target), starts it.
  template <typename TState>
  TState& Get() {
    return kind_ == &kKind<TState> ? *static_cast<TState*>(state_.get()) : Start<TState>();
  }
  // The family's state, or nullptr where the slot holds none of its kind.
  template <typename TState>
  TState* Find() {
    return kind_ == &kKind<TState> ? static_cast<TState*>(state_.get()) : nullptr;
  }
  template <typename TState>
  const TState* Find() const {
    return kind_ == &kKind<TState> ? static_cast<const TState*>(state_.get()) : nullptr;
  }

 private:
  // One address per state type stands for the type.
  template <typename TState>
  static constexpr char kKind = 0;
  std::shared_ptr<void> state_;
  const void* kind_ = nullptr;
};

struct WriterRun : DocumentRun {
  TMarkupState Markup;           // font, break and highlight output state
  TSourceTextState SourceText;   // .HC raw markup and toggle-changed flag
  TIndexPageState IndexPages;    // sorted index groups
  THelpTableState HelpTables;    // .RC help table items and the panel ID file
  TOutputFileState OutputFiles;  // open output file, first-file probe, created-files list
  TNavigationState Navigation;   // navigation bar targets and button bindings
  TClock Clock;                  // the date and time of day the pages show; tests fix it
  TFamilySlot FamilyState;       // the run's target family's own, made by its writer

  // The rows a user can choose are the writers' table.
  WriterRun() { Targets = kTargetTable; }
};

// Puts the settings of the run's target in place of those of any target before it (from its
// traits row).
void ApplyTargetSettings(WriterRun& run);

}  // namespace skeldon
