// Running numbers of headings and output files, the .HD/.NR reservations applied to them, and
// the list of reservations that the project summary page prints.
#pragma once

#include <cstdint>
#include <vector>

namespace skeldon {

// What a reservation numbers: headings (.HD) or output files (.NR).
enum class TReservationKind : std::uint8_t { Heading, File };

struct TNumberReservation {
  std::uint16_t NaturalNumber = 0;  // the number the counter reached without the reservation
  std::uint16_t UsedNumber = 0;     // the counter after the reservation
  std::uint16_t ReservedValue = 0;  // the .NR or .HD value
  std::int32_t SourceLine = 0;
  TReservationKind Kind = TReservationKind::Heading;
};

struct TReservationState {
  std::uint16_t HeadingCounter = 0;  // last counted heading of the pass
  std::int32_t FileCounter = -1;     // last counted output file of the pass
  std::uint16_t NaturalNumber = 0;   // what the last counting step gave before a reservation
  std::vector<TNumberReservation> ReservationList;  // in recording order (output pass only)
  // The first heading starts a file whatever its level; set by the target.
  bool FirstHeadingStartsFile = false;
};

// Largest heading and file numbers the tables carry (16-bit heading numbers, signed 16-bit
// file numbers in the heading nodes and index entries).
inline constexpr std::uint32_t kMaxHeadingNumber = 65535;
inline constexpr std::int32_t kMaxFileNumber = 32767;

}  // namespace skeldon
