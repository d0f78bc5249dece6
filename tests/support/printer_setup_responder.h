// Answers Tavrel's printer set-up dialog (File > Print setup, and the dialog that follows the
// question which printer formatting refers to) as a user does, on the dialog itself: while it
// is open, a timer chooses a printer of its list and clicks OK, or clicks Cancel. The answers are
// scripted; with none left, OK on the printer the dialog shows selected.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace corvina_test {

class PrinterSetupResponder {
 public:
  PrinterSetupResponder() {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
    timer_.start();
  }

  // The printer to choose, or nullopt for Cancel, one per dialog shown.
  std::deque<std::optional<std::string>> Answers;
  // The printers each dialog offered, in the order shown.
  std::vector<std::vector<std::string>> Offered;

  int Shown() const { return static_cast<int>(Offered.size()); }

 private:
  void Answer() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QDialog*>(top);
      if (!dialog || !dialog->isVisible() || dialog->objectName() != "PrinterSetup") continue;
      auto* list = dialog->findChild<QListWidget*>();
      auto* buttons = dialog->findChild<QDialogButtonBox*>();
      if (!list || !buttons) continue;
      std::vector<std::string> names;
      for (int i = 0; i < list->count(); ++i) names.push_back(list->item(i)->text().toStdString());
      Offered.push_back(names);
      std::optional<std::string> answer;
      if (!Answers.empty()) {
        answer = Answers.front();
        Answers.pop_front();
      } else if (list->currentItem()) {
        answer = list->currentItem()->text().toStdString();
      }
      const QList<QListWidgetItem*> found =
          answer ? list->findItems(QString::fromStdString(*answer), Qt::MatchExactly)
                 : QList<QListWidgetItem*>{};
      if (found.isEmpty()) {
        buttons->button(QDialogButtonBox::Cancel)->click();
        return;
      }
      list->setCurrentItem(found.front());
      buttons->button(QDialogButtonBox::Ok)->click();
      return;
    }
  }

  QTimer timer_;
};

}  // namespace corvina_test
