/*
 * Decides where a word held 1-based in held[1] to held[len] may be hyphenated. MayBreakAt first
 * marks explicit breaks at separator characters and rules out positions near the word's edges or
 * capitals. It then judges the remaining positions by the mode: asking, using a learned list,
 * rating with TeX patterns or applying the German syllable rules. RuleHyphenator ties this to a
 * format run. BeginRun loads settings, the exceptions file and learned lists; BeginFile takes the
 * dot-command values and patterns; BeginWord resets per-word state before positions are asked;
 * EndRun saves learned additions.
 */
#include "formatter/hyphenation/hyphenation.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "formatter/common/bilingual_texts.h"
#include "formatter/common/file_services.h"
#include "formatter/common/message_boxes.h"
#include "formatter/common/messages.h"
#include "formatter/common/settings_record.h"
#include "formatter/formatting/format_run.h"
#include "formatter/hyphenation/german_syllables.h"
#include "platform/files.h"

namespace tavrel {

namespace {

// Letter folds each byte for comparison. Capitals, including the three umlaut capitals, become
// lowercase; the separators & - / = _ become '-'; control bytes become 0; everything else becomes
// a blank. WordLetter marks the bytes whose folded form IsHyphenLetter accepts.
HyphenationTables BuildTables() {
  HyphenationTables t;
  for (int c = 0; c < 256; ++c) {
    std::uint8_t m = ' ';
    if (c < 32)
      m = 0;
    else if (c == '&' || c == '-' || c == '/' || c == '=' || c == '_')
      m = '-';
    else if (c >= 'A' && c <= 'Z')
      m = static_cast<std::uint8_t>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || c == 0x84 || c == 0x94 || c == 0x81 || c == 0xE1)
      m = static_cast<std::uint8_t>(c);
    else if (c == 0x8E)
      m = 0x84;  // Ä
    else if (c == 0x99)
      m = 0x94;  // Ö
    else if (c == 0x9A)
      m = 0x81;  // Ü
    t.Letter[c] = m;
    t.WordLetter[c] = IsHyphenLetter(m);
  }
  // Vowel and Consonant are indexed by folded bytes, Capital by raw ones.
  for (unsigned char c : std::string_view("aeiouy\x84\x94\x81")) t.Vowel[c] = true;
  for (unsigned char c : std::string_view("bcdfghjklmnpqrstvwxz\xE1")) t.Consonant[c] = true;
  for (int c = 'A'; c <= 'Z'; ++c) t.Capital[c] = true;
  t.Capital[0x8E] = t.Capital[0x99] = t.Capital[0x9A] = true;
  return t;
}

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

const HyphenationTables& GetHyphenationTables() {
  static const HyphenationTables tables = BuildTables();
  return tables;
}

void InitHyphenationTables(HyphenationState& state) {
  state.German.Reset();
  state.Greek.Reset();
  state.Manual.Reset();
  state.Cancelled = false;
}

namespace {

// Inline in MayBreakAt: the word breaker asks for every position of a word.
[[gnu::always_inline]] inline bool EligibleAt(const HyphenationTables& t,
                                              const HyphenationParams& params,
                                              const std::uint8_t* held, int len, int p) {
  // ".HN" may be any 32-bit number; past 256 the window lies outside every word buffer anyway,
  // and the clamp keeps p + n from overflowing.
  const int n = std::clamp(params.MinLetters, 0, 256);
  // Outside the word every byte reads as a blank, which is no letter.
  if (p - n < 1 || p + n > len) return false;
  // The window spans n letters on each side of p and must hold only word letters: with MinLetters
  // 2, p 4 and len 8, bytes 2 to 6 are tested.
  for (int i = p - n; i <= p + n; ++i)
    if (!t.WordLetter[held[i]]) return false;
  // With capital areas kept whole, no capital may stand at p or at either of the next two places.
  if (params.CapitalsUnsplit) {
    for (int i = p; i <= p + 2; ++i)
      if (t.Capital[HeldChar(held, len, i)]) return false;
  }
  return true;
}

// The pattern rating sees TexWordHead bytes before the word: the pointer moves back by head while
// len and p move forward by it, so the word's bytes keep their places. Without a pattern table the
// rating is 0.
[[gnu::always_inline]] inline std::int32_t CachedTexRating(HyphenationState& state,
                                                           const std::uint8_t* held, int len,
                                                           int p) {
  if (!state.Tex) return 0;
  const int head = state.TexWordHead;
  const std::uint8_t* view = state.TexHeld ? state.TexHeld : held;
  return state.TexCache.Rating(*state.Tex, view - head, len + head, p + head);
}

}  // namespace

bool IsBreakPositionEligible(const HyphenationParams& params, const std::uint8_t* held, int len,
                             int p) {
  return EligibleAt(GetHyphenationTables(), params, held, len, p);
}

// The break lies after p, which is clamped into 0..len: held "Haus" with len 4 and p 2 shows as
// "...Ha-us...".
std::string HyphenationProposalText(const std::uint8_t* held, int len, int p) {
  std::string text = "Trennungsvorschlag \"...";
  const int cut = std::clamp(p, 0, len);
  for (int i = 1; i <= cut; ++i) text += static_cast<char>(held[i]);
  text += '-';
  for (int i = cut + 1; i <= len; ++i) text += static_cast<char>(held[i]);
  text += "...\"";
  return text;
}

bool AskHyphenationProposal(HyphenationState& state, const std::uint8_t* held, int len, int p) {
  ++state.Questions;
  if (!state.ask) return false;
  switch (state.ask(HyphenationProposalText(held, len, p))) {
    case HyphenationAnswer::kYes:
      return true;
    case HyphenationAnswer::kCancel:
      state.Cancelled = true;
      return false;
    default:
      return false;
  }
}

BreakVerdict MayBreakAt(HyphenationState& state, const std::uint8_t* held, int len, int p) {
  const auto& t = GetHyphenationTables();
  BreakVerdict v;
  v.Position = p;
  auto raw = [&](int i) { return HeldChar(held, len, i); };
  auto w = [&](int k) { return t.Letter[raw(p - 1 + k)]; };

  const bool next_is_blank = raw(p + 1) == ' ';
  // w(0), w(1) and w(2) are the folded bytes before, at and after p. An explicit break needs a
  // separator at p that is not doubled (as in "--"), not followed by another separator and not
  // preceded by a blank.
  if (w(1) == '-' && raw(p) != raw(p + 1) && w(2) != '-' && w(0) != ' ') {
    if (raw(p) == '-' && IsDigit(raw(p + 1))) {
      // a minus sign in front of a number
    } else if (raw(p) == '/') {
      v.ExplicitBreak = !IsDigit(raw(p - 1)) && !IsDigit(raw(p + 1)) && IsHyphenLetter(w(3)) &&
                        IsHyphenLetter(w(4));
    } else {
      v.ExplicitBreak = true;
    }
  }

  HyphenationWordState& word = state.Word;
  // These positions get MayBreak false without a question or a rating: any followed by a blank,
  // any at or past RightLimit, the remembered one, explicit breaks and positions outside the
  // window.
  if (next_is_blank || p >= word.RightLimit || p == word.RememberedPosition || v.ExplicitBreak ||
      !EligibleAt(t, state.Params, held, len, p))
    return v;

  auto find_manual = [&] {
    return state.Params.Learn != 0 && state.Manual.Loaded() &&
           state.Manual.Contains(MakeLearnedContext(held, len, p, 0));
  };
  switch (state.Params.Mode) {
    case kHyphenManual:
      // Judges only when the byte at p + 3 is a word letter.
      if (IsHyphenLetter(w(4))) {
        // A context in the manual list breaks without a question. A yes is added to the list, so
        // the same context is not asked again.
        if (find_manual()) {
          v.MayBreak = true;
        } else {
          v.MayBreak = AskHyphenationProposal(state, held, len, p);
          if (v.MayBreak && state.Params.Learn != 0 && state.Manual.Loaded())
            state.Manual.Add(MakeLearnedContext(held, len, p, 0));
        }
        word.FirstDecisionPending = false;
      }
      break;
    case kHyphenNone:
      word.FirstDecisionPending = false;
      break;
    case kHyphenTex:
      v.MayBreak = CachedTexRating(state, held, len, p) >= state.Params.MinimalRating;
      break;
    case kHyphenTexThenGerman: {
      const std::int32_t rating = CachedTexRating(state, held, len, p);
      // A rating of 0 means the patterns give no verdict, and only then do the German rules
      // decide, which may move Position.
      if (rating == 0)
        v.MayBreak = GermanHyphenationRules(state, held, len, v.Position);
      else
        v.MayBreak = rating >= state.Params.MinimalRating;
      break;
    }
    default:
      // Letter folds capitals, so Ck is also set for "CK".
      v.MayBreak = GermanHyphenationRules(state, held, len, v.Position);
      // At the position the rules settled on, which may have moved.
      v.Ck = v.MayBreak && t.Letter[raw(v.Position)] == 'c' && t.Letter[raw(v.Position + 1)] == 'k';
      break;
  }
  v.Cancelled = state.Cancelled;
  return v;
}

HyphenationParams ParamsFromSettings(const TSettingsRecord& settings) {
  HyphenationParams params;
  params.Mode = settings.HyphenationMode;
  params.MinLetters = settings.DefaultHN;
  params.MinimalRating = settings.MinimalRating;
  params.Learn = settings.LearnHyphenations;
  params.CapitalsUnsplit = settings.CapitalAreasUnsplit != 0;
  params.AskIfDoubtful = settings.AskIfDoubtful != 0;
  params.AncientGreek = settings.AncientGreek != 0;
  return params;
}

// Learn 0 loads no list, so manual mode asks at each position. Learn 1 starts the lists empty for
// this run, and Learn 2 reads them from the directory. Manual mode uses the manual list, German
// mode the German list plus the Greek one for ancient Greek, and other modes use none.
bool LoadLearnedListsForRun(HyphenationState& state, int settings_mode, bool ancient_greek,
                            const std::string& directory, HyphenationMessage* error) {
  state.German.Reset();
  state.Greek.Reset();
  state.Manual.Reset();
  if (state.Params.Learn == 0) return true;
  auto load = [&](LearnedHyphenationList& list) {
    if (state.Params.Learn != 2) {
      list.StartEmpty();
      return true;
    }
    return list.LoadFile(list.FileName(directory), error);
  };
  if (settings_mode == kHyphenManual) return load(state.Manual);
  if (settings_mode == kHyphenGerman) {
    if (!load(state.German)) return false;
    if (ancient_greek) return load(state.Greek);
  }
  return true;
}

bool SaveAllLearnedHyphenations(HyphenationState& state, const std::string& directory, bool stopped,
                                HyphenationMessage* error) {
  // Only lists holding additions are written, and the first failure ends the saving.
  if (stopped || state.Params.Learn != 2) return true;
  for (LearnedHyphenationList* list : {&state.German, &state.Greek, &state.Manual}) {
    if (!list->Loaded() || !list->HasAdditions()) continue;
    if (!list->SaveFile(list->FileName(directory), error)) return false;
  }
  return true;
}

// ---------------------------------------------------------------- the run's call-out

RuleHyphenator::RuleHyphenator(std::shared_ptr<TexPatternTable> tex) {
  // Without a given table an empty one is made, so Tex is set from the start.
  state_.Tex = tex ? std::move(tex) : std::make_shared<TexPatternTable>();
}

// The question goes to the run's message boxes, shown in the display code page.
void RuleHyphenator::AskThrough(FormatRun& run) {
  // The asker keeps the address of run and asks through that run's message boxes; without boxes
  // every answer is no.
  FormatRun* r = &run;
  state_.ask = [r](const std::string& text) {
    MessageBoxes* boxes = r->Messages.Boxes();
    if (!boxes) return HyphenationAnswer::kNo;
    const BoxAnswer answer =
        boxes->AskMessageBox(ToDisplayText(text), kBoxConfirmation, BoxButtons::YesNoCancel);
    if (answer == BoxAnswer::kYes) return HyphenationAnswer::kYes;
    if (answer == BoxAnswer::kCancel) return HyphenationAnswer::kCancel;
    return HyphenationAnswer::kNo;
  };
}

// Parameters come from the settings record here; BeginFile and MayBreakAt overwrite Mode and
// MinLetters with the dot-command values.
void RuleHyphenator::BeginRun(FormatRun& run) {
  InitHyphenationTables(state_);
  AskThrough(run);
  state_.Params = ParamsFromSettings(run.Settings);
  state_.Questions = 0;
  std::string name = "SILBAUSN.WS";
  // When the file is not found the exception list is emptied, so none carry over from an earlier
  // run.
  if (LocateFile(name, run.Files))
    state_.Exceptions.LoadFile(name);
  else
    state_.Exceptions.Clear();
  HyphenationMessage error;
  if (!LoadLearnedListsForRun(state_, run.Settings.HyphenationMode, run.Settings.AncientGreek != 0,
                              ExtractDirectoryPart(run.Files.CurrentDocument), &error)) {
    run.Messages.ReportFormatError(run.Messages.Show(error));
    run.Messages.InterruptFormatJob();
  }
}

void RuleHyphenator::BeginFile(FormatRun& run) {
  state_.Params.MinLetters = run.Dot.MinimumUnhyphenated;
  state_.Params.Mode = run.Dot.HyphenationMode;
  // Mode 5 rates with the same file before it falls back to the German rules.
  if (run.Settings.HyphenationMode == kHyphenTex ||
      run.Settings.HyphenationMode == kHyphenTexThenGerman)
    LoadTexPatterns(run, run.Settings.TexPatternFile.Str());
}

void RuleHyphenator::EndRun(FormatRun& run, bool interrupted) {
  HyphenationMessage error;
  // A run stopped in any way, or cancelled at a question, leaves its learned additions unsaved.
  const bool stopped = interrupted || state_.Cancelled || run.Run.Stop;
  if (!SaveAllLearnedHyphenations(state_, ExtractDirectoryPart(run.Files.CurrentDocument), stopped,
                                  &error)) {
    run.Messages.ReportFormatError(run.Messages.Show(error));
    run.Messages.InterruptFormatJob();
  }
}

void RuleHyphenator::LoadTexPatterns(FormatRun& run, const std::string& name) {
  // Named by the document or the settings record, Windows-side texts: "\\" separates there.
  std::string found = platform::windows_path(name);
  std::vector<std::string> folders;
  std::string notAFile;
  // A name found but not a file is reported as such. Otherwise the folders searched are listed,
  // joined by "; ", with an empty folder shown as ".".
  if (!LocatePatternFile(found, run.Files, folders, &notAFile)) {
    if (!notAFile.empty()) {
      run.Messages.ReportFormatError(
          run.Messages.Show(ComposeMessage(MessageId::kHyphenationFileNotAFile, {notAFile})));
      return;
    }
    std::string searched;
    for (const std::string& folder : folders)
      searched += (searched.empty() ? "" : "; ") + (folder.empty() ? std::string(".") : folder);
    run.Messages.ReportFormatError(
        run.Messages.Show(ComposeMessage(MessageId::kHyphenationFileNotFound, {name, searched})));
    return;
  }
  const TexLoadReport report = state_.Tex->LoadFile(found);
  using Status = TexLoadReport::Status;
  if (report.Outcome == Status::kTooLarge) {
    run.Messages.ReportFormatError(
        run.Messages.Show(ComposeMessage(MessageId::kHyphenationFileTooLarge, {name})));
  } else if (report.Outcome == Status::kOpenFailed) {
    run.Messages.ReportFormatError(
        run.Messages.Show(ComposeMessage(MessageId::kErrorOpeningHyphenationFile, {found})));
  }
}

void RuleHyphenator::LoadNamedPatterns(FormatRun& run, const std::string& name) {
  // The old patterns are freed first, so a file that cannot be found leaves the table empty.
  state_.Tex->Free();
  LoadTexPatterns(run, name);
}

void RuleHyphenator::BeginWord(FormatRun& run, int right_limit) {
  (void)run;
  HyphenationWordState& word = state_.Word;
  // Every per-word field, the skip range included, returns to its default.
  word = HyphenationWordState{};
  word.RightLimit = right_limit;
}

MayBreakResult RuleHyphenator::MayBreakAt(FormatRun& run, const uint8_t* held, int len, int p) {
  MayBreakResult result;
  HyphenationWordState& word = state_.Word;
  // Positions that a move of the German rules stepped over are not proposed again.
  if (p >= word.SkipFrom && p <= word.SkipTo && word.SkipFrom > 0) return result;
  // After Cancel nothing more is asked; the run ends at the paragraph's line end.
  if (state_.Cancelled) {
    result.StopSearch = true;
    return result;
  }

  // Read again at each position, so a dot command that changes them within the file takes effect
  // from the next position.
  state_.Params.Mode = run.Dot.HyphenationMode;
  state_.Params.MinLetters = run.Dot.MinimumUnhyphenated;
  if (!state_.ask) AskThrough(run);

  // The zone lies in the held text behind the word's start, which the patterns must see too.
  const LineStream& line = run.Cur();
  // zone: held points HeldBeforeZone bytes into the line's held buffer, and the patterns then see
  // those bytes before the word.
  const bool zone = held == line.held.data() + line.HeldBeforeZone;
  state_.TexWordHead = zone ? std::max(line.HeldBeforeZone, 0) : 0;
  if (zone && line.WrittenTailLen > 0 && line.HeldLen <= kHeldTextRoom) {
    // A word longer than the line went out in part: read as a word of its own, its rest would
    // break where the pattern file forbids ("Prozesser-setzung").
    auto& word = state_.TexWord;
    static_assert(std::tuple_size_v<std::decay_t<decltype(word)>> >=
                  1 + kWrittenTailRoom + kHeldTextRoom);
    // TexWord holds the written tail from index 1, followed by held bytes 1 to HeldLen, and
    // TexHeld is set so that TexHeld[i] equals held[i]. With a tail of 3 and HeldBeforeZone 4,
    // head becomes 7, and the rating's view starts at TexWord[0].
    const int tail = std::min(line.WrittenTailLen, kWrittenTailRoom);
    std::memcpy(word.data() + 1, line.WrittenTail.data(), static_cast<std::size_t>(tail));
    std::memcpy(word.data() + 1 + tail, line.held.data() + 1,
                static_cast<std::size_t>(line.HeldLen));
    state_.TexWordHead += tail;
    state_.TexHeld = word.data() + tail + line.HeldBeforeZone;
  }
  const bool cancelled_before = state_.Cancelled;
  const BreakVerdict v = tavrel::MayBreakAt(state_, held, len, p);
  // Reset at once, so a later call without a zone rates the bare word.
  state_.TexWordHead = 0;
  state_.TexHeld = nullptr;
  // Only a cancel given at this position's question stops the run; the reader's flag records that
  // hyphenation was the cause.
  if (state_.Cancelled && !cancelled_before) {
    run.Reader.HyphenationCancelled = true;
    run.Messages.RequestStopFormatting();
    result.StopSearch = true;
    return result;
  }
  result.ExplicitBreak = v.ExplicitBreak;
  if (v.Position != p) {
    // The rules moved the break (a prefix back, or a Greek cluster to the position declined
    // before): the word breaker judges the verdict there and goes on below it. Positions the
    // move stepped over are not proposed again.
    result.Position = v.Position;
    // Only a backward move sets the skip range: a move from 7 to 4 skips 5 and 6 for the rest of
    // the word.
    if (v.Position < p) {
      word.SkipFrom = v.Position + 1;
      word.SkipTo = p - 1;
    }
  }
  result.MayBreak = v.MayBreak;
  result.Ck = v.Ck;
  return result;
}

}  // namespace tavrel
