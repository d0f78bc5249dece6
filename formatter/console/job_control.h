// Tavrel's work: the current document, one format job at a time in the job thread, the print
// thread, opening documents and starting the editor and the hypertext compiler. Every start is
// made on the GUI thread; every end comes back to the main window as a WM_MAIN_NOTIFY code.
// Flags that the threads share with the window are atomics; a job works on a snapshot of the
// settings taken when it starts. The members are defined by role: the job thread's work in
// format_jobs.cpp, the print thread's in print_jobs.cpp, the programs started beside Tavrel in
// started_programs.cpp, the rest here in job_control.cpp.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "formatter/common/formatted_file.h"
#include "formatter/common/help_lookup.h"
#include "formatter/common/message_boxes.h"
#include "formatter/common/messages.h"
#include "formatter/common/notifications.h"
#include "formatter/common/settings_record.h"
#include "formatter/console/command_line_jobs.h"
#include "formatter/console/console_notifier.h"
#include "formatter/console/editor_link.h"
#include "formatter/console/preview_host.h"
#include "formatter/console/terminal_run.h"
#include "formatter/derived/derived_documents.h"
#include "formatter/fonts/printer_measure.h"
#include "formatter/pages/page_selection.h"
#include "platform/files.h"
#include "platform/printers.h"

namespace tavrel {

struct FormatRun;
struct FormattedFileCache;
struct PageEngineContext;
struct PrintControl;
class PreviewSession;

// What the job control changes on the main window (GUI thread only).
class JobWindow {
 public:
  virtual ~JobWindow() = default;
  virtual void SetFormatButtonCaption(const std::string& text) = 0;
  virtual void SetPrintButtonCaption(const std::string& text) = 0;
  virtual void SetMainCaption(const std::string& text) = 0;
  virtual void ResetStatusLabels() = 0;
};

// The thread that starts and ends the jobs: the GUI thread of the windowed program, the loop
// of the console road. The job threads hand it what must not run beside its own work.
class MainThread {
 public:
  virtual ~MainThread() = default;
  // Runs fn there and waits for it (at once when called there).
  virtual void Run(const std::function<void()>& fn) = 0;
  // Wakes WaitServing after another thread changed what done() reads.
  virtual void Wake() = 0;
  // Serves the thread's messages until done() holds or the limit passes; true when it held.
  virtual bool WaitServing(const std::function<bool()>& done, std::chrono::milliseconds limit) = 0;
  // Calls step there every period until it returns false (call it there).
  virtual void Every(std::chrono::milliseconds period, std::function<bool()> step) = 0;
};

// The outlets of the engine while the window or the console road runs.
struct JobOutlets {
  MainThread* Main = nullptr;
  MainNotifier* Notifier = nullptr;  // the main window
  MessageBoxes* Boxes = nullptr;
  MessageList* List = nullptr;
  JobWindow* Window = nullptr;
  FontMeasureProgress* Progress = nullptr;
  platform::Console* Console = nullptr;  // set: a console reports beside the window
  ConsoleNotifier* ConsoleProgress = nullptr;
  ConsoleJobView* ConsoleView = nullptr;
  // The index progress window's lines (job S); called from the job thread.
  std::function<void(const std::string&)> IndexProgress;
};

class JobControl {
 public:
  JobControl(const TavrelEnvironment& env, const JobOutlets& outlets);
  ~JobControl();
  JobControl(const JobControl&) = delete;
  JobControl& operator=(const JobControl&) = delete;

  // Settings and printers; firstStart as LoadSettings gives it.
  void LoadSettingsAndPrinters(std::uint8_t& firstStart);
  void SetMeasureProgress(FontMeasureProgress* progress);
  [[nodiscard]] bool SaveSettings();
  TSettingsRecord& Settings() { return store_.Settings; }
  SettingsStore& Store() { return store_; }
  std::uint8_t Language() const { return store_.Settings.Language; }
  platform::PrinterList& Printers() { return *printers_; }
  // The user's choice of printer; it stands in for a named printer that was not found.
  void ChoosePrinter(int index);
  std::string Text(MessageId id, MessageArgs args = {}) const;

  const std::string& CurrentDocument() const { return currentDocument_; }
  // The current document with the program folder and the settings, as file lookups need them.
  FileContext DocumentFiles() const;
  // Makes the file the current document (or starts the conversion of an RTF file); false when
  // nothing became current.
  bool OpenDocument(const std::string& name);
  std::string AbsoluteName(const std::string& name) const;

  // Letter F, I, Z or S (job R starts from StartRtfConversion); false when no job started
  // (busy, no document, refused).
  bool StartFormatJob(char letter, const std::string& conditions);
  bool StartRtfConversion(const std::string& name);
  // After job R: the document it wrote becomes the current one. A conversion that wrote nothing
  // (failed, or its replacement refused, by the user or for want of anyone to answer) opens
  // nothing: what it left could only start the same question again.
  void OpenConvertedDocument();
  bool StartPreview();
  // The preview's window and thread: the windowed program attaches them; a run on the console
  // has none.
  // Both are defined with the session (formatter/app/preview_control.cpp).
  void AttachPreview(std::unique_ptr<PreviewSession> preview);
  PreviewSession* Preview();
  // Reads the settings notebook into the settings when it is open, so that a job starts
  // with what is on screen.
  std::function<void()> ReadOpenNotebook;
  // Shows the printer formatting refers to in the settings notebook when it is open, once the
  // user has chosen it: what the notebook showed before would be read back over the choice.
  std::function<void()> ShowFormattingPrinter;
  // The printer set-up dialog (File > Print setup) that follows the question which printer
  // formatting refers to: the user selects one of the list; false when cancelled. The window
  // sets it; without a window there is none, and the printer the list has selected is taken.
  std::function<bool(platform::PrinterList& printers)> PrinterSetupDialog;
  bool StartPrintJob(bool postScript);
  bool StartPrintThread(const std::string& pageList, bool postScript);

  void StopFormatting();  // the "stop f" button and code 100
  void StopPrinting();    // the "stop p" button: ends after the current page
  void AbortPrinting();   // the close: ends at once
  // The running or last print was stopped by the user or the close.
  bool PrintStopped() const { return printStopRequested_.load(); }

  // The main window's side of codes 23 and 13.
  void FormatJobEnded();
  void PrintThreadEnded();

  // For the close: sets every stop flag and waits, serving the window's messages, until the
  // threads have ended; false when the limit passed first.
  bool StopAndJoinThreads(std::chrono::milliseconds limit);

  // The formatting run's current input and output names (code 29), those of the last run
  // once it has ended (code 59); only while the job thread waits on a sent code.
  std::pair<std::string, std::string> RunFileNames() const;
  // The print thread's file and whether it writes PostScript (code 19).
  std::string PrintFileName() const;
  bool PrintToPostScriptFile() const;
  std::string PageEngineErrorText() const;

  std::atomic<std::uint8_t> FormatJobBusy{0};
  std::atomic<std::uint8_t> RunStopFlag{0};
  std::atomic<std::uint8_t> UserStopFlag{0};  // "stop f" pressed during the job
  std::atomic<std::uint8_t> PrintBusy{0};
  std::atomic<std::uint8_t> PreviewOpen{0};
  // The flags the editor's answers set on the GUI thread and the threads poll.
  EditorLinkState EditorState;
  std::atomic<std::uint8_t>& EditorFileReleased = EditorState.EditorFileReleased;
  std::atomic<std::int32_t> PrintCopies{1};
  std::atomic<std::int32_t> PrintCurrentCopy{0};
  char TFormatJob = 0;
  PrintRangeChoice PrintOptions;  // set by the print range dialog
  std::string StatusText;
  std::int32_t EditorJumpParagraph = 0;
  std::int32_t EditorJumpPage = 0;
  std::atomic<std::int32_t>& PreviewStartPage = EditorState.PreviewStartPage;
  std::string OpenAfterMake() const;

  // The editor's window for a file: asked to close (true when one was found). Without an
  // editor link none is found.
  std::function<bool(const std::string& file)> CloseEditorWindow;
  // Where a job passes on its thread: as it begins (before its own run exists) and as each of
  // its runs binds its stop flags. Set before the job starts; tests hold the job there.
  enum class JobPoint { kBegins, kRunBound };
  std::function<void(JobPoint)> AtJobPoint;
  // How the last job F's wait for the editor to release its formatted file ended.
  enum class ReleaseWait { kNotAsked, kReleased, kNoAnswer };
  std::atomic<ReleaseWait> LastReleaseWait{ReleaseWait::kNotAsked};

  void OpenInEditor(const std::string& name);

  // The editor link, once the main window has its entry in the registry; call it before any
  // thread starts. Also makes CloseEditorWindow find the editor's windows.
  void AttachEditor(const EditorLink& link);
  const EditorLink& Editor() const { return editor_; }
  // Asks an editor that holds the document's file of kind with unsaved changes to save it, and
  // waits for its answer (any thread; files names the document and the settings to use).
  bool SyncEditorFile(const std::string& kind, const FileContext& files) const;
  // File > Close editors: the editor windows of the document's own files are asked to close.
  void CloseDocumentEditors();
  // A font's entry as the selected printer has it (0: the default normal or alternate font);
  // false when the fonts cannot be prepared or the font is not defined.
  bool FontSampleEntry(std::uint8_t number, bool alternate, std::string& face, double& points,
                       std::int32_t& colour);
  // Code 83: writes "Fonts.ini" for the chosen printer.
  void WriteFontDefinition();
  void WriteFontDefinitionIfMissing();
  std::string FontDefinitionPath() const;
  // Settings > Font Demo File: "Fonts.ini" made sure of, "Fontdemo.fmt" written beside it
  // from the formatting fonts and opened as the current document; false when it is not.
  bool OpenFontDemoFile();
  // Code 85: the fonts as a format job prepares them (not while one runs).
  void PrepareFormatFonts();
  // The index document of an index number, as the index job writes it (code 86).
  std::string IndexDocumentName(int indexNumber) const;
  std::string RtfTargetName;  // the WordStar document job R writes
  // The hypertext compiler on the current document; html: HTML, else RTF.
  void StartCompiler(bool html);
  void ShowHelpTopic(int number);
  // The editor's command: the one the settings name, else the user's own as the environment
  // names it (looked for once); empty when there is none.
  std::vector<std::string> EditorCommand();
  // The user's own editor, shown by the notebook while the settings name none.
  const std::vector<std::string>& UserEditor();
  // The help text of a dot command ("" when none).
  std::string DotCommandHelp(const std::string& command);
  // The help files the dot-command dialog shares.
  HelpFiles& Help() { return help_; }
  // The fonts code 85 prepared; null before the first preparation.
  const TPrinterDataRecord* FormatFonts() const { return formatSetup_.Fonts.PrinterFonts.get(); }
  // A font number's family and size as formatting prepared them; false: no such font.
  bool FormatFont(std::uint8_t number, std::string& family, double& points) const;

  // What the last jobs gave, for the command-line road's exit code.
  TavrelRunResult& Result() { return result_; }
  std::atomic<int> FormatExitCode{kExitNotStarted};
  std::atomic<int> PrintExitCode{kExitNotStarted};

 private:
  struct JobRow;
  static const JobRow kJobs[];
  static const JobRow* FindJob(char letter);

  void Fail(const std::string& text) { outlets_.Boxes->ShowMessageBox(text, kBoxError); }
  // The box of a file that could not be written: a full disk is said as such.
  void FailToWrite(const std::string& path, platform::FileError written) {
    Fail(FullDiskText(Language(), written, path)
             .value_or(Text(MessageId::kFileCannotBeWritten, {path})));
  }
  void Inform(const std::string& text) { outlets_.Boxes->ShowMessageBox(text, kBoxInformation); }
  void Say(const std::string& text);
  void SelectDefaultPrinter();
  void PrepareContexts();
  bool Prepare(bool useCurrentPrinter, PrinterSetup& setup);
  // Prepare for a format or print job, which also needs a font to measure and draw with.
  bool PrepareJob(bool useCurrentPrinter, PrinterSetup& setup);
  // The setup, made on its first use.
  static PrinterSetup& MadeSetup(std::unique_ptr<PrinterSetup>& setup);
  void JoinFormatThread();
  void JoinPrintThread();

  // The job thread's work per letter; each sets FormatExitCode.
  struct JobInput;
  void RunJob(const JobInput& job);
  void RunJobF(const JobInput& job);
  void RunJobI(const JobInput& job);
  void RunJobZ(const JobInput& job);
  void RunJobS(const JobInput& job);
  // Merges the volume files of the document's folder into the index documents.
  bool RunIndexBuilder(const JobInput& job);
  void RunJobR(const JobInput& job);
  FileContext JobFiles(const JobInput& job) const;
  // A formatting run over `file`; true when it ended without errors or a stop.
  bool RunFormatting(const JobInput& job, const std::string& file, bool contentsMode,
                     bool indexScan, const std::vector<PrintedLinePage>* printedPages = nullptr);
  // Job I's or Z's derived document; true when made whole.
  bool RunDerivedJob(char mode, const JobInput& job, DerivedJobResult& made);
  // Binds a job's own messages (derived jobs, job R) so that "stop f" reaches them.
  void BindJobMessages(RunMessages* messages);
  void SetOpenAfterMake(const std::string& file);
  bool StartJobThread(char letter, const std::string& document, const std::string& conditions,
                      const std::string& stopCaption);
  struct PrintJob;
  void RemakeTextAndFootnotes(PrintJob& job);
  void RunPrintJob(PrintJob& job);
  // PDF output: the document into its PostScript file, the marks appended, the converter run.
  void RunPdfPrintJob(PrintJob& job);
  void SetUpPrintContext(PageEngineContext& ctx, const PrintJob& job, FormattedFileCache& cache,
                         RunMessages& messages);
  // The context the window reads the error text and the console the page from.
  void BindPrintContext(PageEngineContext* ctx);

  TavrelEnvironment env_;
  JobOutlets outlets_;
  SettingsStore store_;
  SettingsEnvironment settingsEnv_;
  std::optional<platform::PrinterList> ownPrinters_;
  platform::PrinterList* printers_ = nullptr;
  // Why the printer named at the start is not there, and the printer taken in its place; a
  // print to that stand-in is refused until the user chooses a printer.
  std::string namedPrinterMissing_;
  const platform::Printer* standInPrinter_ = nullptr;
  // The printer set-up dialog of the question is open.
  bool choosingPrinter_ = false;
  // Each thread has its own fonts and printer data, prepared before it starts, so preparing
  // one job never changes what a running one reads.
  // Each setup holds three records of 70 kB: the ones a run may never need are made when
  // first prepared, so a formatting run does not carry them.
  PrinterSetup formatSetup_;
  std::unique_ptr<PrinterSetup> printSetup_;
  // The font sample's, so a running job's tables stay as they are.
  std::unique_ptr<PrinterSetup> sampleSetup_;
  std::unique_ptr<PrinterSetup> previewSetup_;
  PrepareContext prepare_;
  bool fontsMissing_ = false;
  // The last write of the font definition failed and said why: its absence is no news.
  bool fontDefinitionUnwritten_ = false;
  HelpFiles help_;
  // Help openers still running, watched for an error until WatchedUntil.
  struct HelpOpener {
    int Pid = 0;
    std::string Page;
    std::chrono::steady_clock::time_point WatchedUntil;
  };
  static constexpr std::chrono::seconds kHelpOpenerWatch{30};
  std::vector<HelpOpener> helpOpeners_;
  // Compiler runs still going: what they print is kept for the box at their end.
  struct CompilerRun {
    int Pid = 0;
    int Output = -1;
    int Errors = -1;
    bool ShowMessages = false;  // no terminal shows them
    TerminalRun Terminal;       // in a terminal: where its end and messages come back
    std::string Messages;
    std::size_t Kept = 0;  // the beginning kept once the middle is left out
  };
  std::vector<CompilerRun> compilerRuns_;
  static constexpr std::size_t kCompilerMessagesShown = 16 * 1024;  // what a box can hold
  // The watch's repeating call holds this, so that it ends with the job control.
  std::shared_ptr<JobControl*> watch_;
  // Watches the help openers and compiler runs until none is left.
  void StartWatch();
  bool WatchHelpOpeners();
  bool WatchCompilerRuns();
  std::optional<std::vector<std::string>> userEditor_;

  std::string currentDocument_;
  std::thread formatThread_;
  std::thread printThread_;
  std::atomic<bool> formatThreadDone_{true};
  std::atomic<bool> printThreadDone_{true};
  std::atomic<bool> printStopRequested_{false};

  mutable std::mutex runMutex_;  // guards the pointers below and OpenAfterMake
  FormatRun* currentRun_ = nullptr;
  std::pair<std::string, std::string> lastRunFiles_;  // the ended run's input and output
  RunMessages* currentMessages_ = nullptr;            // the running job's stop flags
  std::string indexDirectory_;
  PageEngineContext* currentPrint_ = nullptr;
  std::string openAfterMake_;
  std::string printFile_;
  bool printPostScript_ = false;
  std::unique_ptr<PrintControl> printControl_;

  TavrelRunResult result_;
  EditorLink editor_;
  // Kept from job to job for the program's life; only the job thread touches it.
  DerivedContext derived_;
  // Declared last: destroyed first, its thread stopped while the setups above still exist.
  std::unique_ptr<PreviewHost> preview_;
};

}  // namespace tavrel
