/*
 * Finds the editor window that shows a file and sends it requests and text, and dispatches the
 * codes the editor posts back. To find the window, it walks the registry's windows from the
 * topmost and tests each title. It then posts one action to the first match, or to that window's
 * first child: close, bring to front and jump, save, or a command that takes the place of the
 * mode's action. A thread that must wait for the editor clears a flag in the shared
 * EditorLinkState, sends its request and blocks in AwaitAnswer until the matching code row calls
 * Answer. Strings travel one character per message, both ways; incoming characters collect in
 * buffers that a later code consumes.
 */
#include "formatter/console/editor_link.h"

#include <chrono>
#include <iterator>
#include <thread>

#include "formatter/common/bilingual_texts.h"
#include "formatter/common/font_numbers.h"
#include "formatter/common/settings_record.h"

namespace tavrel {

namespace {

using platform::WindowHandle;

// The pause after each paced message, so a full 255-character string takes at least 1275 ms to
// send.
constexpr auto kStreamPace = std::chrono::milliseconds(5);

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The name without its folder; both separators count, as names come from either side.
std::string NamePart(const std::string& path) {
  // For example "C:\docs/brief.ws" gives "brief.ws"; a path with no separator is returned whole.
  const auto slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Only one blank is dropped: "  x" becomes " x", and an empty name stays empty.
std::string DropOneLeadingBlank(const std::string& name) {
  return !name.empty() && name.front() == ' ' ? name.substr(1) : name;
}

}  // namespace

void EditorLinkState::Answer(std::atomic<std::uint8_t>& flag) {
  {
    // Set under the lock: a waiter between its test and its wait cannot miss the wake.
    std::lock_guard<std::mutex> lock(answerMutex_);
    flag = 1;
  }
  // Both answer flags share this one condition variable, so every waiter is woken and each
  // rechecks only its own flag.
  answered_.notify_all();
}

bool EditorLinkState::AwaitAnswer(const std::atomic<std::uint8_t>& flag,
                                  std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(answerMutex_);
  // The predicate is tested before the first wait, so an answer given before this call returns
  // true at once; false comes only when the limit passes with the flag still 0.
  return answered_.wait_for(lock, limit, [&] { return flag.load() != 0; });
}

bool EditorTitleMatches(const std::string& title, const std::string& fileName, std::uint8_t mode) {
  const std::string name = MakeUpperCase(NamePart(fileName));
  const std::string upperTitle = MakeUpperCase(title);
  // An empty name is refused, since it would occur in every title.
  if (name.empty() || !Contains(upperTitle, name)) return false;
  // The editor writes its paragraph mark as "(Par 12)" too: the word may follow the bracket.
  const auto paragraphMark = [&title](const char* word) {
    return Contains(title, std::string(" ") + word + " ") ||
           Contains(title, std::string("(") + word + " ");
  };
  // The dash mark is tested in upper case, but "Abs" and "Par" only as written. Example: title
  // "BRIEF.WS (Par 3) *" with file "c:\t\brief.ws" matches on the name and "(Par ", and it also
  // passes kEditorSave through the "*".
  const bool marked = Contains(upperTitle, "- DUNMOOR") ||
                      (Contains(title, "(") && (paragraphMark("Abs") || paragraphMark("Par")));
  if (!marked) return false;
  // Only a window with unsaved changes is asked to save.
  return mode != kEditorSave || Contains(title, "*");
}

namespace {

// A command that takes the place of the mode's own action; code 0: none.
struct EditorCommand {
  // Code 0 or below means no command: PostAction tests Code > 0 and FindAndAct tests Code <= 0.
  std::int32_t Code = 0;
  std::int32_t Value = 0;
};

EditorCommand PendingCommand(const EditorLinkState& state) {
  // The pending pair is read afresh at each FindEditorWindow call.
  return {state.PendingEditorCode.load(), state.PendingEditorValue.load()};
}

void PostAction(const EditorLink& link, WindowHandle window, std::uint8_t mode,
                const EditorCommand& command) {
  const EditorLinkState& state = *link.State;
  const auto& registry = *link.Registry;
  // A positive command replaces the mode's action entirely: no close, no save request, no bringing
  // to the front and no jump.
  if (command.Code > 0) {
    registry.post(window, WM_EDITOR_LINK, command.Code, command.Value);
    return;
  }
  switch (mode) {
    case kEditorClose:
      registry.post(window, platform::kWmClose, 0, 0);
      break;
    case kEditorShowAndJump:
      registry.bring_to_front(window);
      // A paragraph wins over a page; with neither set, the window only comes to the front.
      if (state.JumpParagraph.load() >= 1)
        registry.post(window, WM_EDITOR_LINK, EL_GOTO_PARAGRAPH, state.JumpParagraph.load());
      else if (state.JumpPage.load() > 0)
        registry.post(window, WM_EDITOR_LINK, EL_GOTO_PAGE, state.JumpPage.load());
      break;
    case kEditorSave:
      registry.post(window, WM_EDITOR_LINK, EL_SAVE_REQUEST, 0);
      break;
    // Any other mode posts nothing, yet FindAndAct still reports the window as found.
    default:
      break;
  }
}

bool FindAndAct(const EditorLink& link, const std::string& fileName, std::uint8_t mode,
                const EditorCommand& command) {
  // Without a registry or state, or with a registry that is not ok, nothing is searched.
  if (!link.Registry || !link.State || !link.Registry->ok()) return false;
  // Only the first matching window from the top is acted on; windows below it are left alone.
  for (const WindowHandle window : link.Registry->z_order()) {
    // Tavrel's own main window is skipped even when its title would match.
    if (window == link.OwnMainWindow) continue;
    if (!EditorTitleMatches(link.Registry->window_title(window), fileName, mode)) continue;
    const WindowHandle child = link.Registry->first_child(window);
    // The message goes to the child, but it is the top-level window that comes to the front;
    // a pending command is all that happens.
    if (mode == kEditorShowAndJump && child != 0 && command.Code <= 0)
      link.Registry->bring_to_front(window);
    // In show-and-jump mode with a child, the top-level window is brought to the front above and
    // the child in PostAction.
    PostAction(link, child != 0 ? child : window, mode, command);
    return true;
  }
  return false;
}

}  // namespace

bool FindEditorWindow(const EditorLink& link, const std::string& fileName, std::uint8_t mode) {
  // Whatever pending command the state holds at the moment of the search goes with it.
  return link.State && FindAndAct(link, fileName, mode, PendingCommand(*link.State));
}

bool SyncEditorFile(const EditorLink& link, const std::string& kind, const FileContext& ctx) {
  // With AutoSaveEditor off, or without settings or state, no save is asked for.
  if (!ctx.Settings || ctx.Settings->AutoSaveEditor == 0 || !link.State) return false;
  const std::string name = ChooseFileExtension(ctx.CurrentDocument, kind, ctx);
  // Cleared before the request goes out, so that an early answer is not lost.
  link.State->EditorSaved = 0;
  // No modified window holds the file, so there is no answer to wait for.
  if (!FindEditorWindow(link, name, kEditorSave)) return false;
  // The answer arrives only when HandleEditorLinkMessage runs the EL_FILE_SAVED row, so a caller
  // on the thread that handles those messages waits out the whole limit.
  return link.State->AwaitAnswer(link.State->EditorSaved, link.State->AnswerLimit);
}

bool SendEditorCommand(const EditorLink& link, std::int32_t code, std::int32_t value,
                       const FileContext& ctx, bool toFormatted) {
  if (!link.State) return false;
  // The command goes with this one search and is not left in the shared state, where the
  // job, preview or print thread's own search would take it for theirs.
  const std::string name =
      ChooseFileExtension(ctx.CurrentDocument, toFormatted ? "taf,fmt" : "ws", ctx);
  // With a positive code only that code is posted and no window comes to the front; with code 0 or
  // below this acts as a plain show-and-jump driven by the shared jump fields.
  return FindAndAct(link, name, kEditorShowAndJump, EditorCommand{code, value});
}

bool SendEditorCommandPaced(const EditorLink& link, std::int32_t code, std::int32_t value,
                            const FileContext& ctx, bool toFormatted) {
  const bool found = SendEditorCommand(link, code, value, ctx, toFormatted);
  // The pause happens even when no window was found.
  std::this_thread::sleep_for(kStreamPace);
  return found;
}

bool SendEditorString(const EditorLink& link, const std::string& text, std::int32_t charCode,
                      std::int32_t endCode, const FileContext& ctx, bool toFormatted) {
  bool found = true;
  // Longer text is cut to 255 characters; each byte is sent unsigned, so values 128 to 255 stay
  // positive.
  const std::size_t length = std::min(text.size(), kEditorStringMax);
  // Each character repeats the window search from the top, but only the first search decides the
  // result.
  for (std::size_t i = 0; i < length; ++i) {
    const bool sent = SendEditorCommandPaced(link, charCode, static_cast<unsigned char>(text[i]),
                                             ctx, toFormatted);
    // For "ab" with no editor open, the result is false from the first character; an empty text
    // sends nothing and keeps true.
    if (i == 0) found = sent;
  }
  // The end message's own search result is ignored.
  if (endCode >= 0) SendEditorCommandPaced(link, endCode, 0, ctx, toFormatted);
  return found;
}

namespace {

std::string WithParameter(const std::string& text, const std::string& parameter) {
  // For example "abc" with "12" gives "abc 12"; an empty parameter adds no blank.
  return parameter.empty() ? text : text + " " + parameter;
}

void Report(const EditorInsertion& where) {
  // NoEditor is optional; without it, a missing editor goes unreported.
  if (where.NoEditor) where.NoEditor();
}

}  // namespace

bool InsertTextIntoEditor(const EditorLink& link, const std::string& text,
                          const std::string& parameter, std::int32_t requestFlag,
                          const FileContext& ctx, const EditorInsertion& where) {
  // The begin message serves as the window test; without a window no characters follow.
  if (!SendEditorCommandPaced(link, EL_TEXT_BEGIN, requestFlag, ctx, where.ToFormatted)) {
    Report(where);
    return false;
  }
  // The characters' own search results are not checked.
  SendEditorString(link, WithParameter(text, parameter), EL_TEXT_CHAR, -1, ctx, where.ToFormatted);
  return true;
}

void SendHeaderTextToEditor(const EditorLink& link, const std::string& command,
                            const std::string& parameter, const FileContext& ctx,
                            const EditorInsertion& where) {
  // An empty command sends only EL_TEXT2_END and makes no report, because SendEditorString returns
  // true for empty text.
  if (!SendEditorString(link, command, EL_TEXT2_CHAR, EL_TEXT2_END, ctx, where.ToFormatted))
    Report(where);
  // The blank is part of the string, so it goes out as the first EL_TEXT_CHAR.
  if (!parameter.empty())
    SendEditorString(link, " " + parameter, EL_TEXT_CHAR, -1, ctx, where.ToFormatted);
}

void SendMarkedTextToEditor(const EditorLink& link, const std::string& text, const FileContext& ctx,
                            const EditorInsertion& where) {
  // An empty text still sends EL_TEXT3_END and never reports.
  if (!SendEditorString(link, text, EL_TEXT3_CHAR, EL_TEXT3_END, ctx, where.ToFormatted))
    Report(where);
}

std::optional<FontSampleRequest> DecodeFontSample(std::int32_t lParam,
                                                  const std::string& previousCaption) {
  // Zero is the close request, which the code-2 row handles before calling this.
  if (lParam == 0) return std::nullopt;
  // Byte 0 is the lowest. Bytes 0 and 1 carry the kinds, byte 2 the font letter and byte 3 the
  // prefix. Example: bytes 'b','N',0,0 give kind0 'B', kind1 'N', no letter, and so "Select
  // default Normal Font".
  const auto byte = [lParam](int index) {
    return static_cast<char>((static_cast<std::uint32_t>(lParam) >> (8 * index)) & 0xff);
  };
  // Only a to z are raised; every other byte passes unchanged.
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  const char kind0 = upper(byte(0)), kind1 = upper(byte(1));
  const char letter = byte(2), prefix = byte(3);
  struct KindCaption {
    char kind;
    const char* caption;
  };
  static constexpr KindCaption kCaptions[] = {{'A', "Alternate"},
                                              {'B', "Bold"},
                                              {'F', ""},
                                              {'N', "Normal"},
                                              {'H', "Sub/Superscript"},
                                              {'S', "Sub/Superscript"},
                                              {'X', "Bold-Italic"},
                                              {'Y', "Italic"}};
  // A kind1 that matches no row keeps the caption of the previous request.
  std::string caption = previousCaption;
  // An 'A' in byte 0 overrides the lookup on byte 1.
  if (kind0 == 'A') {
    caption = "Alternate";
  } else {
    for (const auto& row : kCaptions)
      if (row.kind == kind1) caption = row.caption;
  }
  FontSampleRequest request;
  if (letter == 0) {
    request.Caption = "Select default " + caption + " Font";
    // Alternate is set only for a default-font request; a named font leaves it false.
    request.Alternate = kind0 == 'A' || kind1 == 'A';
    return request;
  }
  // The letters come from another process: a number outside the fonts would index past the
  // printer's font table.
  const std::uint8_t number = FontCharToNumber(letter, prefix);
  if (number < 1 || number > kFontCount) return std::nullopt;
  request.Caption = "Select " + caption + " Font " + std::string(1, letter);
  // A nonzero prefix follows the letter in the caption.
  if (prefix != 0) request.Caption += prefix;
  request.FontNumber = number;
  return request;
}

namespace {

using Receiver = EditorLinkReceiver;

// An empty std::function is skipped instead of throwing bad_function_call.
void Call(const std::function<void()>& action) {
  if (action) action();
}

// Appends a character from the editor; a full buffer drops the rest and says so once.
void Append(Receiver& r, std::string& buffer, std::int32_t value) {
  if (buffer.size() < kEditorStringMax) {
    // Only the low byte of the value is kept.
    buffer.push_back(static_cast<char>(value & 0xff));
    return;
  }
  // The 256th character triggers the warning and appends the marker, making the size 256, so from
  // the 257th on characters are dropped silently until the buffer is cleared.
  if (buffer.size() == kEditorStringMax && r.Actions.Warn) {
    r.Actions.Warn(r.English
                       ? "Text from the editor is longer than 255 characters: the rest is dropped."
                       : "Text vom Editor ist l\xe4nger als 255 Zeichen: der Rest entf\xe4llt.");
  }
  // One marker byte past the limit remembers that the warning was given.
  if (buffer.size() == kEditorStringMax) buffer.push_back('\0');
}

// The buffer as the editor sent it, without the overflow marker.
std::string Taken(const std::string& buffer) { return buffer.substr(0, kEditorStringMax); }

void Jump(Receiver& r, std::int32_t paragraph, const char* kind) {
  // The document name is consumed and cleared whether or not the jump happens.
  const std::string wanted = Taken(r.Buffers.DocumentNameBuffer);
  r.Buffers.DocumentNameBuffer.clear();
  std::string name = NamePart(r.Files.CurrentDocument);
  // The cut keeps the dot: "brief.ws" becomes "brief.", so a wanted name with the same base and
  // any extension passes the case-blind test.
  if (const auto dot = name.rfind('.'); dot != std::string::npos) name.resize(dot + 1);
  const bool switches = r.Files.Settings && r.Files.Settings->DoubleClickSwitchesFiles != 0;
  if (!switches || name.empty() || !Contains(MakeUpperCase(wanted), MakeUpperCase(name))) {
    Call(r.Actions.Beep);
    return;
  }
  // The file opened is the current document's file of that kind, not the name the editor sent.
  if (r.Actions.OpenInEditor)
    r.Actions.OpenInEditor(ChooseFileExtension(r.Files.CurrentDocument, kind, r.Files), paragraph);
}

void OpenNamedFile(Receiver& r) {
  // The buffer is read but not cleared here; EL_FILE_NAME_CLEAR clears it.
  std::string name = DropOneLeadingBlank(Taken(r.Buffers.FileNameBuffer));
  if (name.empty()) return;
  const std::string asked = name;
  // LocateFile may rewrite name in place; a missing LocateFile counts as not found, and the error
  // box shows the name as asked.
  if (r.Actions.LocateFile && r.Actions.LocateFile(name)) {
    if (r.Actions.OpenInEditor) r.Actions.OpenInEditor(name, 0);
  } else if (r.Actions.ErrorBox) {
    r.Actions.ErrorBox(r.English ? "File " + asked + " not found."
                                 : "Datei " + asked + " nicht gefunden!");
  }
}

struct CodeRow {
  std::int32_t code;
  // Capture-free lambdas convert to this plain function pointer, which lets the table be
  // constexpr.
  void (*run)(Receiver& r, std::int32_t value);
};

// A row per code the editor may post; codes without a row are ignored.
constexpr CodeRow kCodeTable[] = {
    {EL_FILE_RELEASED,
     [](Receiver& r, std::int32_t) { r.Link.State->Answer(r.Link.State->EditorFileReleased); }},
    {EL_FILE_SAVED,
     [](Receiver& r, std::int32_t) { r.Link.State->Answer(r.Link.State->EditorSaved); }},
    {EL_FONT_SAMPLE,
     [](Receiver& r, std::int32_t v) {
       // Value 0 closes the sample instead of decoding.
       if (v == 0) return Call(r.Actions.CloseFontSample);
       const auto request = DecodeFontSample(v, r.FontSampleCaption);
       // An undecodable request is ignored and leaves the stored caption unchanged.
       if (!request) return;
       // Kept so that a later request whose kind matches no row reuses this caption.
       r.FontSampleCaption = request->Caption;
       if (r.Actions.ShowFontSample) r.Actions.ShowFontSample(*request);
     }},
    {EL_DOC_NAME_CHAR,
     [](Receiver& r, std::int32_t v) { Append(r, r.Buffers.DocumentNameBuffer, v); }},
    {EL_DOC_OPEN,
     [](Receiver& r, std::int32_t) {
       const std::string name = Taken(r.Buffers.DocumentNameBuffer);
       // The name is consumed so the next characters start a fresh name.
       r.Buffers.DocumentNameBuffer.clear();
       if (!name.empty() && r.Actions.OpenDocument) r.Actions.OpenDocument(name);
     }},
    {EL_UNUSED_CHAR,
     [](Receiver& r, std::int32_t v) {
       if (r.Actions.AddUnusedCharacter)
         r.Actions.AddUnusedCharacter(static_cast<std::uint8_t>(v & 0xff));
     }},
    {EL_JUMP_TO_SOURCE, [](Receiver& r, std::int32_t v) { Jump(r, v, "ws"); }},
    {EL_JUMP_TO_FORMATTED, [](Receiver& r, std::int32_t v) { Jump(r, v, "taf,fmt"); }},
    {EL_PREVIEW_START_PAGE,
     [](Receiver& r, std::int32_t v) { r.Link.State->PreviewStartPage = v; }},
    {EL_HELLO,
     [](Receiver& r, std::int32_t v) {
       // The value is used as the window to answer; no answer goes out without a registry.
       if (r.Link.Registry) r.Link.Registry->post(v, WM_EDITOR_LINK, EL_HELLO_ANSWER, 0);
     }},
    {EL_PICTURE_PERCENT, [](Receiver& r, std::int32_t v) { r.Link.State->PicturePercent = v; }},
    {EL_TEXT_WIDTH, [](Receiver& r, std::int32_t v) { r.Link.State->PictureTextWidth = v; }},
    {EL_LOAD_CLIPBOARD_GRAPHIC,
     [](Receiver& r, std::int32_t) {
       // Width 0 means no EL_TEXT_WIDTH has arrived, so the template's right margin fills it.
       if (r.Link.State->PictureTextWidth.load() == 0 && r.Actions.TemplateRightMargin)
         r.Link.State->PictureTextWidth = r.Actions.TemplateRightMargin();
       if (r.Actions.ShowGraphics) r.Actions.ShowGraphics(false, 0, std::string());
     }},
    {EL_GRAPHIC_NAME_CLEAR, [](Receiver& r, std::int32_t) { r.Buffers.GraphicNameBuffer.clear(); }},
    {EL_GRAPHIC_NAME_CHAR,
     [](Receiver& r, std::int32_t v) { Append(r, r.Buffers.GraphicNameBuffer, v); }},
    {EL_LOAD_GRAPHIC_FILE,
     [](Receiver& r, std::int32_t v) {
       // The graphic name buffer is kept after loading; only EL_GRAPHIC_NAME_CLEAR empties it.
       const std::string name = DropOneLeadingBlank(Taken(r.Buffers.GraphicNameBuffer));
       if (!name.empty() && r.Actions.ShowGraphics)
         r.Actions.ShowGraphics(true, static_cast<std::uint8_t>(v & 0xff), name);
     }},
    {EL_FILE_NAME_CLEAR, [](Receiver& r, std::int32_t) { r.Buffers.FileNameBuffer.clear(); }},
    {EL_FILE_NAME_CHAR,
     [](Receiver& r, std::int32_t v) { Append(r, r.Buffers.FileNameBuffer, v); }},
    {EL_OPEN_FILE_IN_EDITOR, [](Receiver& r, std::int32_t) { OpenNamedFile(r); }},
    {EL_HELP_TOPIC, [](Receiver& r, std::int32_t) { Call(r.Actions.ShowHelp); }},
    {EL_COMMAND_CLEAR, [](Receiver& r, std::int32_t) { r.Buffers.CommandBuffer.clear(); }},
    {EL_COMMAND_CHAR, [](Receiver& r, std::int32_t v) { Append(r, r.Buffers.CommandBuffer, v); }},
    {EL_SHOW_DOT_COMMANDS,
     [](Receiver& r, std::int32_t v) {
       // The command buffer is not cleared here; EL_COMMAND_CLEAR does that.
       if (r.Actions.ShowDotCommands)
         r.Actions.ShowDotCommands(static_cast<std::uint8_t>(v & 0xff),
                                   Taken(r.Buffers.CommandBuffer));
     }},
    {EL_ACTIVATE, [](Receiver& r, std::int32_t) { Call(r.Actions.Activate); }},
};

}  // namespace

void HandleEditorLinkMessage(EditorLinkReceiver& receiver, std::int32_t code, std::int32_t value) {
  // Without shared state no code is handled, since several rows write into it.
  if (!receiver.Link.State) return;
  // A linear search in which the first row with the code wins.
  for (const CodeRow& row : kCodeTable) {
    if (row.code == code) {
      row.run(receiver, value);
      return;
    }
  }
}

}  // namespace tavrel
