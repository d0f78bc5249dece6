#include "compiler/writers/target_table.h"

namespace skeldon {

// Each row is defined in its family's file.
extern const TTargetRow kHtmlRow;
extern const TTargetRow kHtmlHelpRow;
extern const TTargetRow kIpfRow;
extern const TTargetRow kWinHelp3Row;
extern const TTargetRow kWinHelp4Row;
extern const TTargetRow kRtfTextRow;

namespace {

constexpr const TTargetRow* kChoosableRows[] = {
    &kHtmlRow, &kHtmlHelpRow, &kIpfRow, &kWinHelp3Row, &kWinHelp4Row, &kRtfTextRow,
};

}  // namespace

constinit const TTargetTable kTargetTable{kChoosableRows};

}  // namespace skeldon
