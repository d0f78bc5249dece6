// Qt's own texts (the buttons of message boxes, the labels of the file dialog) in the language
// the program speaks: Qt's translation catalogue from the system's Qt translations folder.
#pragma once

#include <string>

namespace platform::gui {

// Installs Qt's catalogue for the language ("de") in the running application, or removes the one
// installed when the language is "en" or empty; true when the texts are now in that language
// (English always is). A missing catalogue leaves Qt's English texts.
bool use_qt_translation(const std::string& language);

}  // namespace platform::gui
