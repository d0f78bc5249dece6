/*
 * Shows boxes on the GUI thread, or passes the request to a responder when one is set. The
 * responder is read under a mutex, since any thread may replace it. The pressed Qt button is
 * mapped back to a BoxAnswer, and any other result falls to the answer of a closed box.
 */
#include "platform/gui/message_boxes.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <mutex>

#include "platform/gui/window_messages.h"

namespace platform::gui {

namespace {

std::mutex responder_mutex;
// The responder is copied out under this lock, and the copy is called without holding it. A
// responder that calls set_box_responder therefore cannot deadlock on this non-recursive mutex.
BoxResponder& responder() {
  static BoxResponder r;
  return r;
}

QMessageBox::Icon icon_of(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::warning:
      return QMessageBox::Warning;
    case BoxIcon::error:
      return QMessageBox::Critical;
    case BoxIcon::question:
      return QMessageBox::Question;
    case BoxIcon::information:
      break;
  }
  return QMessageBox::Information;
}

struct ButtonRow {
  QMessageBox::StandardButton button;
  BoxAnswer answer;
};
constexpr ButtonRow kButtons[] = {
    {QMessageBox::Ok, BoxAnswer::ok},
    {QMessageBox::Cancel, BoxAnswer::cancel},
    {QMessageBox::Yes, BoxAnswer::yes},
    {QMessageBox::No, BoxAnswer::no},
};

QMessageBox::StandardButtons buttons_of(BoxChoice choice) {
  switch (choice) {
    case BoxChoice::ok_cancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case BoxChoice::yes_no:
      return QMessageBox::Yes | QMessageBox::No;
    case BoxChoice::yes_no_cancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case BoxChoice::ok:
      break;
  }
  return QMessageBox::Ok;
}

// ok gives ok, yes_no gives no, and ok_cancel and yes_no_cancel give cancel.
BoxAnswer closed_answer(BoxChoice choice) {
  if (choice == BoxChoice::ok) return BoxAnswer::ok;
  return choice == BoxChoice::yes_no ? BoxAnswer::no : BoxAnswer::cancel;
}

// A box as tall as the text would grow past the screen, its buttons out of reach: a text of
// more lines shows its beginning and its end, the lines between left to the details.
constexpr qsizetype kBoxLinesShown = 24;

// Example: a text of 30 lines keeps its first 12 lines, then "...", then its last 12, for 25 lines
// in all. A text of 24 lines or fewer is returned as it came.
QString shown_text(const std::string& text) {
  const QStringList lines = QString::fromStdString(text).split('\n');
  if (lines.size() <= kBoxLinesShown) return QString::fromStdString(text);
  constexpr qsizetype kEach = kBoxLinesShown / 2;
  return (lines.first(kEach) + QStringList{QStringLiteral("...")} + lines.last(kEach)).join('\n');
}

BoxAnswer show_on_gui_thread(const BoxRequest& request, QWidget* parent) {
  BoxResponder r;
  {
    std::lock_guard<std::mutex> lock(responder_mutex);
    r = responder();
  }
  if (r) return r(request);
  QMessageBox box(icon_of(request.icon), QString::fromStdString(request.title),
                  shown_text(request.text), buttons_of(request.choice), parent);
  // The whole of a long text, scrollable under the box's details button.
  if (box.text() != QString::fromStdString(request.text))
    box.setDetailedText(QString::fromStdString(request.text));
  // exec returns the standard button's value, which is compared with each row of kButtons.
  const int pressed = box.exec();
  for (const ButtonRow& row : kButtons)
    if (pressed == row.button) return row.answer;
  return closed_answer(request.choice);
}

}  // namespace

BoxAnswer show_box(const BoxRequest& request, QWidget* parent) {
  // The closed answer is preset, so it is still returned when the GUI queue is closed and the call
  // never runs.
  BoxAnswer answer = closed_answer(request.choice);
  run_on_gui_thread([&] { answer = show_on_gui_thread(request, parent); });
  return answer;
}

void set_box_responder(BoxResponder r) {
  std::lock_guard<std::mutex> lock(responder_mutex);
  // An empty function fails the test in show_on_gui_thread, so real boxes are shown again.
  responder() = std::move(r);
}

}  // namespace platform::gui
