// Arbitrary bytes as the "ftp password" of a project file: a password without the "encrypted:"
// mark is taken as written; with it, the base64 text gives three bytes for every four letters
// (the letters a partial group leaves give one or two), or nothing when it is no base64; and
// every password, written "encrypted:" + its base64, reads back as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "compiler/publish/upload_batch.h"

namespace {

std::string Base64(std::string_view bytes) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t group = 0;
    const std::size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    for (std::size_t k = 0; k < 3; ++k)
      group = (group << 8) | (k < n ? static_cast<std::uint8_t>(bytes[i + k]) : 0u);
    for (std::size_t k = 0; k < 4; ++k)
      out += k <= n ? kLetters[(group >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const std::string_view stored(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view kMark = "encrypted:";
  const std::optional<std::string> password = skeldon::DecodePassword(stored);
  if (stored.substr(0, kMark.size()) != kMark) {
    if (password != std::string(stored)) std::abort();
  } else if (password) {
    std::string_view code = stored.substr(kMark.size());
    while (!code.empty() && code.back() == '=') code.remove_suffix(1);
    if (code.find_first_not_of(
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/") !=
        std::string_view::npos)
      std::abort();
    if (password->size() != code.size() * 6 / 8) std::abort();
  }
  if (skeldon::DecodePassword(std::string(kMark) + Base64(stored)) != std::string(stored))
    std::abort();
  return 0;
}
