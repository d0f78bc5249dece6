#include "formatter/formatting/format_messages.h"

#include "formatter/formatting/format_run.h"

namespace tavrel {

void ReportError(FormatRun& run, MessageId id, MessageArgs args) {
  ReportError(run, ComposeMessage(id, args));
}

void ReportError(FormatRun& run, const MessageTexts& texts) {
  run.Messages.ReportFormatError(run.Messages.Show(texts));
  // A stop asked for while the message was shown ends the run at its next check.
  if (run.Messages.AbortRequested.load()) run.Run.Stop = true;
}

void ReportInfo(FormatRun& run, MessageId id, MessageArgs args) {
  run.Messages.ReportFormatInfo(run.Messages.Show(ComposeMessage(id, args)));
}

std::string LanguageText(const FormatRun& run, MessageId id, MessageArgs args) {
  return run.Messages.Text(id, args);
}

}  // namespace tavrel
