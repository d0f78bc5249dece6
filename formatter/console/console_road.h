// Tavrel without a screen: "DOC /F" and "DOC /P" run the jobs of the main window with no window
// and no window library. The road does what the main window does for a run on the console: it
// loads the settings and printers, reads the command line, starts the job, serves the job
// threads' codes on its own loop, answers the editor, saves the settings and gives the exit
// code; every box, line and page report goes to the console as the window sends it there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formatter/common/notifications.h"
#include "formatter/console/command_line_jobs.h"
#include "formatter/console/console_notifier.h"
#include "formatter/console/console_outlets.h"
#include "formatter/console/editor_link_actions.h"
#include "formatter/console/job_control.h"
#include "platform/event_loop.h"
#include "platform/window_registry.h"

namespace tavrel {

class ConsoleRoad final : private MainNotifier, private JobWindow, private MainThread {
 public:
  // env.Console must be set: boxes, lines and the usage go there.
  ConsoleRoad(std::vector<std::string> args, const TavrelEnvironment& env);
  ~ConsoleRoad() override;
  ConsoleRoad(const ConsoleRoad&) = delete;
  ConsoleRoad& operator=(const ConsoleRoad&) = delete;

  // Starts what the command line asks for and serves the jobs until the road closes.
  void Run();
  // As the main window's: that of the "/F" or "/P" job, kExitNotStarted without one.
  int ExitCode() const;
  JobControl& Jobs() { return *jobs_; }
  // The road's entry among the windows of other processes (0: none), where the editor answers.
  platform::WindowHandle EditorWindow() const {
    return editorWindow_ ? editorWindow_->handle() : 0;
  }

 private:
  struct CodeRow;
  static const CodeRow kCodes[];

  // MainNotifier: the job threads' codes, served on the loop in the order they come.
  void Send(std::int32_t code, std::int32_t value) override;
  void Post(std::int32_t code, std::int32_t value) override;
  bool Served(std::int32_t code) const;
  void Handle(std::int32_t code, std::int32_t value);
  // JobWindow: only the caption means something without a window (the editor finds it).
  void SetFormatButtonCaption(const std::string&) override {}
  void SetPrintButtonCaption(const std::string&) override {}
  void SetMainCaption(const std::string& text) override;
  void ResetStatusLabels() override {}
  // MainThread
  void Run(const std::function<void()>& fn) override { loop_.call(fn); }
  void Wake() override { loop_.wake(); }
  void Every(std::chrono::milliseconds period, std::function<bool()> step) override {
    loop_.every(period, std::move(step));
  }
  bool WaitServing(const std::function<bool()>& done, std::chrono::milliseconds limit) override {
    return loop_.serve_until(done, limit);
  }

  void ConnectEditor();
  void ReceiveEditorMessages();
  void ReadCommandLine();
  void FinishCommandLineStart(bool started, bool closeRequested);
  void Close();

  void OnStartFormat(std::int32_t);
  void OnStartPrint(std::int32_t);
  void OnCloseProgram(std::int32_t) { Close(); }
  void OnPrintDone(std::int32_t value);
  void OnPrintPageDone(std::int32_t value);
  void OnFormatJobDone(std::int32_t value);
  void OnFormatPage(std::int32_t value);
  void OnUpdateCaption(std::int32_t);
  void OnWriteFontDefinition(std::int32_t);
  void OnPrepareFonts(std::int32_t);
  void OnOpenIndexInEditor(std::int32_t value);
  void OnOpenConverted(std::int32_t) { openConverted_ = true; }
  void OnStopFormatting(std::int32_t);

  // Boxes and list lines are written on the loop's thread, so that a job thread and the loop
  // never write at once.
  class LoopBoxes final : public MessageBoxes {
   public:
    LoopBoxes(platform::EventLoop& loop, ConsoleMessageBoxes& boxes) : loop_(loop), boxes_(boxes) {}
    void ShowMessageBox(const std::string& text, int kind) override;
    BoxAnswer AskMessageBox(const std::string& text, int kind, BoxButtons buttons) override;

   private:
    platform::EventLoop& loop_;
    ConsoleMessageBoxes& boxes_;
  };
  class LoopList final : public MessageList {
   public:
    LoopList(platform::EventLoop& loop, ConsoleMessageList& list) : loop_(loop), list_(list) {}
    void Clear() override {}
    void AddLine(const std::string& line, std::int32_t paragraph) override;

   private:
    platform::EventLoop& loop_;
    ConsoleMessageList& list_;
  };

  std::vector<std::string> args_;
  TavrelEnvironment env_;
  platform::EventLoop loop_;
  ConsoleMessageBoxes consoleBoxes_;
  ConsoleMessageList consoleList_;
  ConsoleJobView consoleView_;
  ConsoleNotifier consoleNotifier_;
  LoopBoxes boxes_;
  LoopList list_;
  std::unique_ptr<ConsoleMeasureProgress> consoleMeasure_;
  std::unique_ptr<JobControl> jobs_;
  // The road's entry among the windows of other processes, where the editor answers.
  std::unique_ptr<platform::WindowRegistry> registry_;
  std::unique_ptr<platform::RegisteredWindow> editorWindow_;
  EditorLinkReceiver receiver_;

  std::string conditionText_;
  std::uint8_t firstStart_ = 0;
  bool closeAfterFormat_ = false;
  bool closeAfterPrint_ = false;
  bool formatRequested_ = false;
  bool printRequested_ = false;
  bool noJob_ = false;
  bool usageAsked_ = false;  // "--help": the usage is the job
  bool openConverted_ = false;
  bool closing_ = false;
  bool closed_ = false;
  bool abandoned_ = false;
};

}  // namespace tavrel
