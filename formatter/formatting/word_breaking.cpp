#include "formatter/formatting/word_breaking.h"

#include <algorithm>

#include "formatter/common/formatted_file.h"
#include "formatter/common/messages.h"
#include "formatter/formatting/dot_commands.h"
#include "formatter/formatting/format_messages.h"
#include "formatter/formatting/format_run.h"
#include "formatter/formatting/line_ends.h"

namespace tavrel {

namespace {

// Characters after which a line may be broken without a hyphen.
bool IsBreakChar(uint8_t c) {
  switch (c) {
    case kCarriageReturn:
    case kColumnMark:
    case ' ':
    case '!':
    case '"':
    case ')':
    case ',':
    case '.':
    case '/':
    case ':':
    case ';':
    case '>':
    case '?':
      return true;
    default:
      return false;
  }
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// A run of punctuation ("...", ".)", ",.") is one piece: a break after its first character
// would start the next line with the rest.
bool IsPunctuationBreak(uint8_t c) {
  return c != ' ' && c != kCarriageReturn && c != kColumnMark && IsBreakChar(c);
}

bool InsidePunctuationRun(const LineStream& s, int i) {
  return i < s.HeldLen && IsPunctuationBreak(s.held[i]) && IsPunctuationBreak(s.held[i + 1]);
}

// Letters and digits that the last-resort search does not break after.
bool IsWordChar(uint8_t c) {
  if (IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  switch (c) {
    case 0x84:
    case 0x94:
    case 0x81:
    case 0x8E:
    case 0x99:
    case 0x9A:
    case 0xE1:
      return true;
    default:
      return false;
  }
}

// Writes the first half of the held text and moves the rest to the front of the buffer.
void WriteOlderHeldHalf(FormatRun& run, LineStream& s) {
  const int keep = s.HeldLen / 2;
  const int out = s.HeldLen - keep;
  EmitHeldRange(run, s.held.data(), s.index_mark_end.data(), 1, out);
  for (int i = 1; i <= keep; ++i) {
    s.held[i] = s.held[out + i];
    s.no_break_mark[i] = s.no_break_mark[out + i];
    s.index_mark_end[i] = s.index_mark_end[out + i];
  }
  s.HeldLen = keep;
  s.HeldBeforeZone = std::max(0, s.HeldBeforeZone - out);
}

// In front of the zone a word is held from the blank before it: should it run into the zone
// and past the margin, the line can still be broken at that blank and the word go whole.
// Called while only such text is held, after what c ends has been written; false: write c.
bool HoldInFrontOfZone(LineStream& s, uint8_t c, uint8_t no_break, uint32_t mark) {
  // A blank that starts the line's text is no place to break.
  if (c == ' ' ? !s.ZoneOn || s.Line.Characters <= s.IndentChars + 1 : s.HeldLen == 0) return false;
  s.Hold(c, no_break, mark);
  s.HeldBeforeZone = s.HeldLen;
  return true;
}

// Whether the text held in front of the zone is to be written before c.
bool EndsHeldInFrontOfZone(const LineStream& s, uint8_t c) {
  return s.HeldLen > 0 && s.HeldLen == s.HeldBeforeZone && (c == ' ' || s.HeldLen >= kHeldTextRoom);
}

bool BreakableBlank(const LineStream& s, int i) {
  return i >= 1 && i <= s.HeldLen && s.held[i] == ' ' && !s.no_break_mark[i];
}

// The last blank among held positions from down to to, or 0.
int LastBlank(const LineStream& s, int from, int to) {
  for (int i = from; i >= to; --i)
    if (BreakableBlank(s, i)) return i;
  return 0;
}

// The first blank among held positions from up to to, or 0.
int FirstBlank(const LineStream& s, int from, int to) {
  for (int i = from; i <= to; ++i)
    if (BreakableBlank(s, i)) return i;
  return 0;
}

// Puts the held characters from..to of `was` (the stream before the break) on the new line.
// Each moves the position; from the zone on they are held again, so that the next break can
// still fall among them (written at once, they could run past the margin unbroken). Blanks at
// the break belong to neither line: kept, they would print as an indent of the new line;
// blanks typed after a held-back line end start a source line and stay. The held-back line
// ends of `was` follow their character, or are held back again behind it.
void PlaceOnNewLine(FormatRun& run, const LineStream& was, int from, int to, bool at_break) {
  LineStream& s = run.Cur();
  for (int i = from; i <= to; ++i) {
    const uint8_t c = was.held[i];
    const uint32_t mark = was.index_mark_end[i];
    if (at_break && c == ' ') {
      // A blank dropped at the break: its marks take the new line's page.
      if (mark != 0) ResolveIndexMarks(run, mark);
    } else {
      at_break = false;
      AdvanceCharPosition(run, c);
      if (s.ZoneOn && s.Line.Position > s.ZoneStart() && s.HeldLen < kHeldTextRoom) {
        s.Hold(c, was.no_break_mark[i], mark);
        if (s.Line.Position > s.RightMargin) ++s.Overflow;
      } else {
        const bool in_front = s.HeldLen == s.HeldBeforeZone;
        if (s.HeldLen > 0 && (!in_front || EndsHeldInFrontOfZone(s, c))) WriteHeldAsIs(run);
        if (!in_front || !HoldInFrontOfZone(s, c, was.no_break_mark[i], mark))
          EmitHeldChar(run, c, mark);
      }
    }
    if (was.PendingCount > 0 && i == was.PendingPos) {
      at_break = false;
      if (s.HeldLen > 0 && s.Line.Position > s.RightMargin) {
        s.PendingPos = s.HeldLen;
        s.PendingCount = was.PendingCount;
        s.PendingSoft = was.PendingSoft;
        continue;
      }
      EndLineAfterHeld(run, was.PendingCount, was.PendingSoft);
    }
  }
}

}  // namespace

MayBreakResult NoHyphenation::MayBreakAt(FormatRun&, const uint8_t* held, int len, int p) {
  MayBreakResult r;
  if (p < 2 || p >= len) return r;
  // A hyphen in the text breaks after it, unless it is a minus in front of a number.
  if (held[p] == '-' && held[p + 1] != '-' && held[p - 1] != ' ' && !IsDigit(held[p + 1]))
    r.ExplicitBreak = true;
  return r;
}

int ZoneColumns(int n) { return std::clamp(n - 5, 0, 30); }

namespace {

// AssembleWordChar in every case. Kept apart, so that the usual cases do not pay for its
// registers.
[[gnu::noinline]] void AssembleAnyWordChar(FormatRun& run) {
  LineStream& s = run.Cur();
  const uint8_t c = run.Reader.Current;
  if (c == ' ') s.NoBreak = false;
  if (s.ZoneOn && s.Line.Position > s.ZoneStart()) {
    // The buffer has 54 places. Narrow characters can fill it long before the margin: the
    // older half still fits on the line and is written as it is, so the line is broken at the
    // margin and not in the middle of its text. A line already past the margin is broken.
    if (s.HeldLen >= kHeldTextRoom && s.Overflow == 0 && s.PendingCount == 0)
      WriteOlderHeldHalf(run, s);
    if (s.HeldLen >= kHeldTextRoom) {
      // The character's width went to the line being broken: it starts the new line, so it
      // is measured again there and held or written by that line's position, never held
      // behind text that is written before it.
      BreakWord(run, false);
      if (run.Run.Stop) return;
      AdvanceCharPosition(run, c);
    }
  }
  const uint8_t no_break = s.NoBreak ? 1 : 0;
  if (s.ZoneOn && s.Line.Position > s.ZoneStart() && s.HeldLen < kHeldTextRoom) {
    s.Hold(c, no_break, 0);
    if (s.Line.Position > s.RightMargin) ++s.Overflow;
    return;
  }
  const bool in_front = s.HeldLen == s.HeldBeforeZone;
  if (EndsHeldInFrontOfZone(s, c)) WriteHeldAsIs(run);
  if (c == ' ') {
    ++s.BlankRun;
    if (run.CurrentStream == OutputStream::kText && s.BlankRun >= 4) {
      s.BlankRun = 0;
      // Columns typed with blanks: the rest of this line is a table, not running text.
      if (s.Line.Position > s.RightMargin / 3) s.ZoneOn = false;
    }
  } else {
    s.BlankRun = 0;
  }
  if (in_front && HoldInFrontOfZone(s, c, no_break, 0)) return;
  EmitTextChar(run, c);
}

}  // namespace

void AssembleWordChar(FormatRun& run) {
  LineStream& s = run.Cur();
  if (!s.HoldWordChar(run.Reader.Current)) AssembleAnyWordChar(run);
}

void BreakWord(FormatRun& run, bool table_error) {
  LineStream& s = run.Cur();
  const int len = s.HeldLen;
  // The search for a break (hyphenation among it) looks at the zone's text only; the
  // positions below are those of the zone's text, zone[1] being its first character.
  const int base = s.HeldBeforeZone;
  const int zone_len = len - base;
  const uint8_t* zone = s.held.data() + base;
  int p = zone_len - 6;

  if (zone_len < 9) {
    // Too little held text to search in: the line ends hard where it is.
    WriteUnbrokenLine(run);
    if (table_error) ReportError(run, MessageId::kFormattingErrorInTable);
    return;
  }

  Hyphenator* hyph = run.Hyphenator ? run.Hyphenator.get() : nullptr;
  NoHyphenation none;
  if (!hyph) hyph = &none;

  const int limit = p - 1;
  hyph->BeginWord(run, limit + 1);
  // q is the last held position that stays on the line.
  int q = 0;
  bool hyphen = false, separator = false, ck = false;
  while (true) {
    --p;
    if (p <= 2) break;
    const int cand = p + 1;
    if (IsBreakChar(zone[cand])) {
      if (!s.no_break_mark[base + cand] && !InsidePunctuationRun(s, base + cand)) {
        q = base + cand;
        separator = true;
        break;
      }
      continue;
    }
    const MayBreakResult r = hyph->MayBreakAt(run, zone, zone_len, cand);
    if (run.Run.Stop) return;
    // The verdict may be for a position the rules moved the break to; one outside the held
    // text breaks nowhere.
    const bool inside = r.Position == 0 || (r.Position >= 1 && r.Position < zone_len);
    const int at = r.Position > 0 && inside ? r.Position : cand;
    const bool found = r.ExplicitBreak || (inside && r.MayBreak && at - 1 < limit);
    if (found && !s.no_break_mark[base + at]) {
      q = base + at;
      separator = r.ExplicitBreak;
      hyphen = !r.ExplicitBreak;
      ck = r.Ck && hyphen;
      break;
    }
    if (r.StopSearch) break;
    // Moved back: the search goes on below the moved position, never above where it was.
    if (at < cand) p = at - 1;
  }
  // A blank right after the margin, or the one before the word that runs into the zone: the
  // word before it, or after it, still fits on a line and stays whole.
  if (q == 0) {
    const int past = len - s.Overflow + 1;
    q = BreakableBlank(s, past) ? past : LastBlank(s, base + 3, 1);
    separator = q != 0;
  }
  if (q == 0) {
    // Last resort: after the last character that is not part of a word, among those that
    // still end inside the margin (a break further right leaves the line too long).
    for (int i = len - s.Overflow; i >= base + 3; --i) {
      if (!IsWordChar(s.held[i]) && !s.no_break_mark[i] && !InsidePunctuationRun(s, i)) {
        q = i;
        separator = true;
        break;
      }
    }
  }
  // A blank past the margin: the line runs over by less than when it is ended where it is,
  // and the word after the blank stays whole.
  if (q == 0 && (q = FirstBlank(s, len - s.Overflow + 1, len)) != 0) separator = true;
  if (q == 0) q = len;  // ended without a split

  // The line is ended, by the line builder, and the rest of the held text goes on the new
  // line. Hard line ends held back before the break point end the line there instead.
  const LineStream broken = s;
  const bool at_held_back = s.PendingCount > 0 && s.PendingPos <= q;
  if (at_held_back)
    EndLineAtHeldBackEnds(run, broken);
  else
    EndLineBrokenAt(run, broken, q, ck ? uint8_t('k') : broken.held[q], hyphen,
                    !hyphen && !separator);
  PlaceOnNewLine(run, broken, at_held_back ? broken.PendingPos + 1 : q + 1, len, !at_held_back);
}

void ForceLineBreak(FormatRun& run, OutputStream stream, bool table_error) {
  if (!run.Dot.ConditionalOutput) return;
  const OutputStream saved = run.CurrentStream;
  run.CurrentStream = stream;
  LineStream& s = run.Cur();
  // A break holds the end of its text again on the new line; that is forced out in turn, so
  // that nothing held is left behind what follows (a dot line, the next stream).
  for (int round = 0; s.HeldLen > 0 && !run.Run.Stop; ++round) {
    if ((s.Overflow == 0 && s.PendingCount == 0) || round > kHeldTextRoom) {
      // The held text fits on its line: breaking it would split a line that needs no break.
      WriteHeldAsIs(run);
      break;
    }
    // ESC writes nothing to the file, so the added characters only push the line over.
    while (s.Overflow < 6 && s.HeldLen < kHeldTextRoom) {
      ++s.HeldLen;
      s.held[s.HeldLen] = kEscape;
      s.no_break_mark[s.HeldLen] = 0;
      s.index_mark_end[s.HeldLen] = 0;
      ++s.Overflow;
    }
    BreakWord(run, table_error);
  }
  run.CurrentStream = saved;
}

void WriteOutHeldText(FormatRun& run) {
  if (run.Cur().HeldLen == 0) return;
  ForceLineBreak(run, run.CurrentStream, false);
  // Whatever word breaking could not place is written rather than lost.
  if (run.Cur().HeldLen > 0) WriteHeldAsIs(run);
}

void FlushPendingLine(FormatRun& run) {
  WriteOutHeldText(run);
  if (run.CurrentStream == OutputStream::kText) FlushBufferedOutputLine(run);
}

}  // namespace tavrel
