/*
 * Compares a test's output byte for byte with a stored golden file and, when they differ, builds a
 * report a reader can act on. ExpectGolden places a relative path under GoldenRoot, turns updating
 * on when CORVINA_UPDATE_GOLDEN is set, and calls CompareWithGolden. CompareWithGolden reads the
 * file whole and returns "" on equality; otherwise it returns the report from FirstDifference.
 * With update, it first replaces the file through platform::replace_file_atomic, and it still
 * returns a message so the test fails. FirstDifference splits both texts with SplitLines and shows
 * each line through VisibleLine.
 */
#include "tests/support/golden_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "platform/files.h"

namespace corvina_test {
namespace {

// One line with its control and high bytes made visible, so CR LF and code-page bytes show.
std::string VisibleLine(std::string_view text) {
  // Each byte that is not printable becomes four characters, high nibble then low: 0xE4 gives
  // "\xE4" and 0x00 gives "\x00".
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (const char ch : text) {
    // The cast makes bytes from 0x80 up compare as large values rather than negative ones, so they
    // fall into the escape branch.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (c < 0x20 || c >= 0x7F)
      out += std::string("\\x") + hex[c >> 4] + hex[c & 15];
    else
      out.push_back(static_cast<char>(c));
  }
  return out;
}

// The lines of text, each with its line end.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t end = text.find('\n', from);
    // Each line keeps its own '\n', and a last line without one runs to the end: "a\r\nb" gives
    // "a\r\n" and "b". An empty text gives no lines.
    const std::size_t to = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(from, to - from));
    from = to;
  }
  return lines;
}

std::string ReadBytes(const std::filesystem::path& path) {
  // Binary mode keeps CR LF and code-page bytes exactly as stored.
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

std::filesystem::path GoldenRoot() {
  return std::filesystem::path(CORVINA_SOURCE_DIR) / "tests" / "golden";
}

std::string FirstDifference(std::string_view want, std::string_view got) {
  const std::vector<std::string_view> a = SplitLines(want), b = SplitLines(got);
  const auto isHeader = [](std::string_view l) { return l.starts_with("=== "); };
  std::string out = "\n", section;
  for (std::size_t k = 0; k < a.size() || k < b.size(); ++k) {
    const std::string_view* x = k < a.size() ? &a[k] : nullptr;
    const std::string_view* y = k < b.size() ? &b[k] : nullptr;
    // Remembers the latest golden header, cut at '\r', before the equality check, so that a later
    // difference is named by the section it lies in.
    if (x && isHeader(*x)) section = " in \"" + VisibleLine(x->substr(0, x->find('\r'))) + "\"";
    if (x && y && *x == *y) continue;
    // Headers equal up to " (" differ only in size, for example "=== B.RTF (9 bytes)" against "(10
    // bytes)". Such a header is reported and the scan goes on to the line that really changed.
    if (x && y && isHeader(*x) && isHeader(*y) &&
        x->substr(0, x->find(" (")) == y->substr(0, y->find(" ("))) {
      out += "header line " + std::to_string(k + 1) + ": golden " + VisibleLine(*x) + ", got " +
             VisibleLine(*y) + "\n";
      continue;
    }
    out += "line " + std::to_string(k + 1) + section + "\n";
    if (k > 0 && k - 1 < a.size()) out += "  (before)  " + VisibleLine(a[k - 1]) + "\n";
    out += "  golden:   " + (x ? VisibleLine(*x) : std::string("<end of file>")) + "\n";
    out += "  got:      " + (y ? VisibleLine(*y) : std::string("<end of file>")) + "\n";
    // Only the first non-header difference is shown.
    break;
  }
  // Length of the common prefix: "a\r\nb\r\n" against "a\r\nc\r\n" gives 3. When one text is a
  // prefix of the other, it gives the shorter size.
  std::size_t offset = 0;
  while (offset < want.size() && offset < got.size() && want[offset] == got[offset]) ++offset;
  return out + "  (first differing byte at offset " + std::to_string(offset) + "; sizes: golden " +
         std::to_string(want.size()) + ", got " + std::to_string(got.size()) + " bytes)";
}

std::string CompareWithGolden(const std::filesystem::path& path, std::string_view actual,
                              bool update) {
  std::error_code ec;
  // The error_code form means a path that cannot be examined counts as having no golden file
  // instead of throwing.
  const bool exists = std::filesystem::is_regular_file(path, ec);
  const std::string want = exists ? ReadBytes(path) : std::string();
  if (exists && want == actual) return "";
  const std::string change = exists ? FirstDifference(want, actual) : std::string();
  if (!update)
    return exists ? "golden file " + path.string() + " differs" + change +
                        "\n(CORVINA_UPDATE_GOLDEN=1 rewrites it for review)"
                  : "missing golden file " + path.string() +
                        " (CORVINA_UPDATE_GOLDEN=1 writes it for review)";
  // Creates the parent folders so that a golden file in a new subfolder can be written.
  std::filesystem::create_directories(path.parent_path(), ec);
  const platform::FileError error = platform::replace_file_atomic(path.string(), actual);
  if (error != platform::FileError::none)
    return "cannot rewrite golden file " + path.string() + ": " + platform::file_error_text(error);
  // Even a successful write returns a message, so an update never passes silently.
  return (exists ? "rewrote golden file " + path.string() + ": it changed" + change
                 : "wrote missing golden file " + path.string() + " (" +
                       std::to_string(actual.size()) + " bytes)") +
         "\nreview the change (git diff) before it is kept: the test fails so that it is seen";
}

void ExpectGolden(const std::filesystem::path& path, std::string_view actual) {
  const std::filesystem::path full = path.is_relative() ? GoldenRoot() / path : path;
  const std::string message =
      CompareWithGolden(full, actual, std::getenv("CORVINA_UPDATE_GOLDEN") != nullptr);
  if (!message.empty()) ADD_FAILURE() << message;
}

}  // namespace corvina_test
