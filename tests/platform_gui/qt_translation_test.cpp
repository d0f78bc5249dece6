// Qt's own texts in the program's language: the buttons of a message box and the labels of the
// file dialog come from Qt's German catalogue while German is chosen, and go back to English.
#include "platform/gui/qt_translation.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <string>

namespace {

std::string Translated(const char* context, const char* text) {
  return QCoreApplication::translate(context, text).toStdString();
}

// The texts a box's Yes button and a file dialog show, read from the widgets where Qt makes them.
std::string YesButton() {
  QMessageBox box;
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  return box.button(QMessageBox::Yes)->text().toStdString();
}

TEST(QtTranslation, GermanTextsWhileGermanIsChosen) {
  struct Case {
    const char* language;
    std::string yes, cancel, lookIn;
  };
  const Case cases[] = {
      {"de", "&Ja", "Abbrechen", "Suchen in:"},
      {"en", "&Yes", "Cancel", "Look in:"},
      {"de", "&Ja", "Abbrechen", "Suchen in:"},
      {"", "&Yes", "Cancel", "Look in:"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(platform::gui::use_qt_translation(c.language)) << c.language;
    EXPECT_EQ(YesButton(), c.yes) << c.language;
    EXPECT_EQ(Translated("QPlatformTheme", "Cancel"), c.cancel) << c.language;
    EXPECT_EQ(Translated("QFileDialog", "Look in:"), c.lookIn) << c.language;
  }
  EXPECT_FALSE(platform::gui::use_qt_translation("xx")) << "no catalogue for that language";
  EXPECT_EQ(YesButton(), "&Yes");
}

}  // namespace
