#pragma once
// The two outputs a formatting run writes at once: its notes and its formatted text. Each keeps
// its own line, writer state and pages, held side by side and picked by the stream.

#include <array>
#include <cstddef>
#include <cstdint>

namespace tavrel {

enum class OutputStream : std::uint8_t {
  kNotes = 0,  // the ".fun" notes file
  kText = 1,   // the ".fmt" formatted file
};

// One T for each stream.
template <class T>
struct PerStream {
  std::array<T, 2> Of{};

  T& operator[](OutputStream s) { return Of[static_cast<std::size_t>(s)]; }
  const T& operator[](OutputStream s) const { return Of[static_cast<std::size_t>(s)]; }
  auto begin() { return Of.begin(); }
  auto end() { return Of.end(); }
  auto begin() const { return Of.begin(); }
  auto end() const { return Of.end(); }
};

}  // namespace tavrel
