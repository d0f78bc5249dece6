#include "platform/gui/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

namespace platform::gui {

bool use_qt_translation(const std::string& language) {
  // One translator per application, owned by it: a later call replaces what an earlier set.
  auto* translator = QCoreApplication::instance()->findChild<QTranslator*>("corvina_qt_texts");
  if (translator) {
    QCoreApplication::removeTranslator(translator);
    delete translator;
  }
  if (language.empty() || language == "en") return true;
  translator = new QTranslator(QCoreApplication::instance());
  translator->setObjectName("corvina_qt_texts");
  if (!translator->load("qtbase_" + QString::fromStdString(language),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace platform::gui
