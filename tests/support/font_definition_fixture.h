// A run whose font definitions a test writes and parses letter by letter.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "compiler/foundation/foundation_run.h"
#include "compiler/foundation/ini_values.h"
#include "tests/support/compiler_test_run.h"

namespace skeldon {

class FontDefinitionTest : public ::testing::Test {
 protected:
  FoundationTestRun run{ConstructedRun(RunFolder::kPrivate)};
  const TFontDef& Parse(char letter, const std::string& definition) {
    run->Ini.FontSpecs[FontLetterIndex(letter)] = definition;
    ParseFontDefinition(*run, letter);
    return run->IniValues.FontDefs[FontLetterIndex(letter)];
  }
};

}  // namespace skeldon
