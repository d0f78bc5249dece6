#include "compiler/foundation/decimal_text.h"

namespace skeldon {

namespace {

// "00" to "99": two digits per division.
constexpr char kDigitPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546"
    "4748495051525354555657585960616263646566676869707172737475767778798081828384858687888990919293"
    "949596979899";

}  // namespace

void AppendDecimal(std::string& out, std::int64_t value) {
  char digits[20];
  char* const end = digits + sizeof digits;
  char* p = end;
  // The magnitude taken unsigned, so that the smallest value has one too.
  std::uint64_t v = value < 0 ? 0 - static_cast<std::uint64_t>(value) : value;
  while (v >= 100) {
    const std::size_t pair = static_cast<std::size_t>(v % 100) * 2;
    v /= 100;
    *--p = kDigitPairs[pair + 1];
    *--p = kDigitPairs[pair];
  }
  if (v >= 10) {
    *--p = kDigitPairs[v * 2 + 1];
    *--p = kDigitPairs[v * 2];
  } else {
    *--p = static_cast<char>('0' + v);
  }
  if (value < 0) *--p = '-';
  out.append(p, end);
}

}  // namespace skeldon
