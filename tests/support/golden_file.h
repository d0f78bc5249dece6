// Golden files: reviewed copies of an output, kept under tests/golden/. A test compares what it
// made with its golden file; with CORVINA_UPDATE_GOLDEN set, a differing or missing golden file
// is rewritten and the test still fails, so that the new bytes are reviewed before they are kept.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace corvina_test {

// tests/golden/ of the source tree.
std::filesystem::path GoldenRoot();

// Compares actual with the golden file at path: "" when they are equal, else what a reader needs
// to see the change. With update, a differing or missing file is first replaced by actual (the
// message then says so); a replacement that fails is reported and leaves the file as it was.
std::string CompareWithGolden(const std::filesystem::path& path, std::string_view actual,
                              bool update);

// CompareWithGolden, updating when CORVINA_UPDATE_GOLDEN is set; any message is a test failure.
// A relative path is taken below GoldenRoot().
void ExpectGolden(const std::filesystem::path& path, std::string_view actual);

// The first differing line, numbered, with the line before it, as the golden file and the
// output have it, and the offset of the first differing byte. In a dump the "=== file (n bytes)"
// headers name the file; a header that differs only because the file's size changed is reported
// with the first line that differs after it.
std::string FirstDifference(std::string_view want, std::string_view got);

}  // namespace corvina_test
