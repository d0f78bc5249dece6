// The HTML family's own state of a run (HTML with and without frames, HTML Help): its writer
// starts it in its events, so that no pass names it.
#pragma once

#include <string>

namespace skeldon {

struct THtmlFamilyState {
  // The HTML Help project file, named when it is written; the summary page and the help
  // compiler read it.
  std::string HhpFileName;
};

}  // namespace skeldon
