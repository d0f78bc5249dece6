// The messages of a formatting run: errors and information lines told while a document is
// formatted, and texts in the settings' language. Every stage of the run (reader, dot commands,
// word assembly, line building) tells through here and through nothing of another stage.
#pragma once

#include <string>

#include "formatter/common/messages.h"

namespace tavrel {

struct FormatRun;

// An error (counted) or an information line of the run, in the language of the settings; the
// variable parts are code page 850 text of the document and shown with the message.
void ReportError(FormatRun& run, MessageId id, MessageArgs args = {});
void ReportError(FormatRun& run, const MessageTexts& texts);
void ReportInfo(FormatRun& run, MessageId id, MessageArgs args = {});
// The text of the settings' language; `args` inserted as given.
std::string LanguageText(const FormatRun& run, MessageId id, MessageArgs args = {});

}  // namespace tavrel
