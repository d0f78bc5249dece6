/*
 * Test versions of the message-box and message-list interfaces that record every call instead of
 * showing anything. Each member locks the object's mutex, so engine threads can report while a
 * test reads; Boxes and Lines return copies taken under the lock. A test scripts answers with
 * ScriptAnswer before the engine asks, then checks the records and the count of unused answers.
 */
#include "formatter/common/message_boxes.h"

namespace tavrel {

void RecordingMessageBoxes::ShowMessageBox(const std::string& text, int kind) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A shown box is recorded as no question, with the Ok button and answer kOk.
  boxes_.push_back({text, kind, false, BoxButtons::Ok, BoxAnswer::kOk});
}

BoxAnswer RecordingMessageBoxes::AskMessageBox(const std::string& text, int kind,
                                               BoxButtons buttons) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Scripted answers are used first in, first out; once the queue is empty, each question gets
  // DefaultAnswer, which is kNo unless the test sets it.
  BoxAnswer answer = DefaultAnswer;
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  }
  boxes_.push_back({text, kind, true, buttons, answer});
  return answer;
}

void RecordingMessageBoxes::ScriptAnswer(BoxAnswer answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_.push_back(answer);
}

std::vector<RecordingMessageBoxes::Box> RecordingMessageBoxes::Boxes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return boxes_;
}

std::size_t RecordingMessageBoxes::UnusedAnswers() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return answers_.size();
}

void RecordingMessageList::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.clear();
}

void RecordingMessageList::AddLine(const std::string& line, std::int32_t paragraph) {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.push_back({line, paragraph});
}

std::vector<RecordingMessageList::Line> RecordingMessageList::Lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

}  // namespace tavrel
