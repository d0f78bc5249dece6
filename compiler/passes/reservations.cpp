/*
 * Numbers each heading and output file in turn: the counter goes up by one, and a pending .HD or
 * .NR value from the reader lifts it to that value when the value is not lower. A value below the
 * counter draws a warning and leaves the counter as it is. Outside the pre-pass, each pending
 * value is recorded with the natural number, the number used and the source line.
 */
#include "compiler/passes/reservations.h"

#include <string>

#include "compiler/foundation/console_reporter.h"
#include "compiler/passes/compiler_run.h"

namespace skeldon {

namespace {

[[noreturn]] void TooManyNumbers(CompilerRun& run, bool headings) {
  if (headings)
    run.Reporter.ReportSourceError(MessageId::TooManyHeadings);
  else
    run.Reporter.ReportSourceError(MessageId::TooManyOutputFiles);
  run.Reporter.Terminate(ExitCode::RunFailed);
}

void WarnTooLow(CompilerRun& run, const char* command, std::uint16_t value) {
  WriteMessage(run, {MessageId::ReservationTooLow, command, std::to_string(value)}, true);
}

}  // namespace

TNumberReservation& AppendNumberReservation(CompilerRun& run) {
  TReservationState& st = run.Numbering;
  TNumberReservation& r = st.ReservationList.emplace_back();
  r.NaturalNumber = st.NaturalNumber;
  r.SourceLine = run.Lines.CurrentSourceLine;
  return r;
}

void NumberNextHeading(CompilerRun& run) {
  TReservationState& st = run.Numbering;
  std::uint16_t& pending = run.Reader.PendingHeadingNumber;
  // The check comes before the increment, so the counter never passes kMaxHeadingNumber;
  // TooManyNumbers ends the run.
  if (st.HeadingCounter >= kMaxHeadingNumber) TooManyNumbers(run, true);
  ++st.HeadingCounter;
  st.NaturalNumber = st.HeadingCounter;
  // Example: counter 4, pending 10 gives natural 5 and used 10, and the next heading is 11. With
  // pending 3 instead, 5 is used and a warning is given.
  if (pending != 0) {
    if (pending >= st.HeadingCounter)
      st.HeadingCounter = pending;
    else if (!run.Reader.PrePassRunning)
      WarnTooLow(run, "HD", pending);
    if (!run.Reader.PrePassRunning) {
      TNumberReservation& r = AppendNumberReservation(run);
      r.UsedNumber = st.HeadingCounter;
      r.ReservedValue = pending;
      r.Kind = TReservationKind::Heading;
    }
  }
  // Cleared so that a value applies to only one number.
  pending = 0;
}

void NumberNextFile(CompilerRun& run) {
  TReservationState& st = run.Numbering;
  std::uint16_t& pending = run.Reader.PendingFileNumber;
  if (st.FileCounter >= kMaxFileNumber) TooManyNumbers(run, false);
  ++st.FileCounter;
  st.NaturalNumber = static_cast<std::uint16_t>(st.FileCounter);
  if (pending != 0) {
    if (static_cast<std::int32_t>(pending) >= st.FileCounter) {
      // A reserved file number above kMaxFileNumber ends the run.
      if (pending > kMaxFileNumber) TooManyNumbers(run, false);
      st.FileCounter = pending;
    } else if (!run.Reader.PrePassRunning) {
      WarnTooLow(run, "NR", pending);
    }
    if (!run.Reader.PrePassRunning) {
      TNumberReservation& r = AppendNumberReservation(run);
      r.UsedNumber = static_cast<std::uint16_t>(st.FileCounter);
      r.ReservedValue = pending;
      r.Kind = TReservationKind::File;
    }
  }
  pending = 0;
}

}  // namespace skeldon
