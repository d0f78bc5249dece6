#include "formatter/windows/secondary_form.h"

#include <QCloseEvent>
#include <QLayout>
#include <QShowEvent>

#include "formatter/windows/form_captions.h"

namespace tavrel {

SecondaryForm::SecondaryForm(const char* name, MainNotifier* mainWindow, QWidget* parent)
    : QDialog(parent), main_(mainWindow) {
  setObjectName(name);
}

void SecondaryForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!initialisePending_) return;
  initialisePending_ = false;
  // Kept on the screen in its own words: the captions of the other language may widen it.
  RequestFormTranslation(main_, this);
  KeepWholeOnScreen();
}

void SecondaryForm::KeepWholeOnScreen() {
  // A layout whose content changed resizes the form only when it is next activated.
  if (layout()) layout()->activate();
  KeepFormOnScreen(this);
}

void SecondaryForm::closeEvent(QCloseEvent* event) {
  initialisePending_ = true;
  QDialog::closeEvent(event);
}

void SecondaryForm::done(int result) {
  initialisePending_ = true;
  QDialog::done(result);
}

}  // namespace tavrel
