// The RTF family's own state of a run (WinHelp 3, WinHelp 4, RTF text): its writer starts it in
// its events, so that no pass names it.
#pragma once

#include <string>

namespace skeldon {

struct TRtfFamilyState {
  // The WinHelp project file, named when it is written; the help compiler reads it.
  std::string HpjFileName;
  // A "\li" group opened after a break is still open.
  bool IndentGroupOpen = false;
};

}  // namespace skeldon
