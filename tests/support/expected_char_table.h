// The expected character-conversion tables of the compiler tests (tests/data/compiler_core/
// charconv, made by make_expected.py from the conversion rules and Python's codecs, never by the
// compiler's code): one entry per source byte, the bytes written or a refusal.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "compiler/foundation/char_conversion.h"
#include "tests/support/compiler_test_run.h"

namespace corvina_test {

struct Expected {
  bool Error = false;
  std::string Bytes;
};

inline int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// One entry per code from an expected-table file.
inline std::vector<Expected> LoadTable(const std::string& name) {
  std::vector<Expected> table(256);
  std::istringstream in(ReadFile(skeldon::TestDataPath("compiler_core/charconv/" + name)));
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    const std::size_t tab = line.find('\t');
    if (tab != 2) {
      ADD_FAILURE() << name << ": bad line " << line;
      continue;
    }
    const int code = HexValue(line[0]) * 16 + HexValue(line[1]);
    const std::string shown = line.substr(3);
    Expected& e = table.at(static_cast<std::size_t>(code));
    if (shown == "!error") {
      e.Error = true;
    } else {
      for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == '\\' && i + 1 < shown.size() && shown[i + 1] == '\\') {
          e.Bytes += '\\';
          ++i;
        } else if (shown[i] == '\\' && i + 3 < shown.size() && shown[i + 1] == 'x') {
          e.Bytes += static_cast<char>(HexValue(shown[i + 2]) * 16 + HexValue(shown[i + 3]));
          i += 3;
        } else {
          e.Bytes += shown[i];
        }
      }
    }
    ++lines;
  }
  EXPECT_EQ(lines, 256) << name;
  return table;
}

inline skeldon::TCodePageTables Tables() {
  skeldon::TCodePageTables tables;
  BuildCodePageTables(tables);
  return tables;
}

}  // namespace corvina_test
