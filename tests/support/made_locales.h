// The user locales a test runs a program under (a German decimal comma, a Turkish dotless i),
// whether or not the machine has them: a locale the system lacks is made with localedef into
// the test's own folder, which LOCPATH then names for the program started.
#pragma once

#include <locale.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"

namespace corvina_test {

// The variables that start a program in the locale `name` ("de_DE.UTF-8", "tr_TR.ISO-8859-9"):
// LC_ALL, and LOCPATH when the locale had to be made under `root`. Empty when it could not be
// made (no localedef, or no source of that locale on this machine).
inline std::vector<std::pair<std::string, std::string>> LocaleVariables(
    const std::filesystem::path& root, const std::string& name) {
  if (const locale_t system = ::newlocale(LC_ALL_MASK, name.c_str(), nullptr)) {
    ::freelocale(system);
    return {{"LC_ALL", name}};
  }
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) return {};
  const std::filesystem::path folder = root / "locales";
  std::filesystem::create_directories(folder);
  // -c: the machine's definitions draw warnings that do not matter to a test.
  const std::string command = "localedef -c -i '" + name.substr(0, dot) + "' -f '" +
                              name.substr(dot + 1) + "' '" + (folder / name).string() +
                              "' >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  if (status == -1 || !std::filesystem::exists(folder / name / "LC_CTYPE")) return {};
  return {{"LOCPATH", folder.string()}, {"LC_ALL", name}};
}

// The same as a prefix of a shell command: "LOCPATH='...' LC_ALL='...' ".
inline std::string LocaleAssignments(const std::vector<std::pair<std::string, std::string>>& vars) {
  std::string out;
  for (const auto& [name, value] : vars) out += name + "='" + value + "' ";
  return out;
}

// This thread runs in the locale `name` while the object lives, as a program runs whose
// process took the user's locale: the C library's numbers, letter classes and cases follow it.
// The locale is made once a process where the system lacks it. Active() is false when it could
// not be made.
class ThreadLocale {
 public:
  explicit ThreadLocale(const std::string& name) {
    static const TempDir made("corvina-locales");
    const auto variables = LocaleVariables(made.Path(), name);
    const char* before = std::getenv("LOCPATH");
    const std::optional<std::string> saved =
        before ? std::optional<std::string>(before) : std::nullopt;
    for (const auto& [variable, value] : variables)
      if (variable == "LOCPATH") ::setenv("LOCPATH", value.c_str(), 1);
    locale_ = variables.empty() ? nullptr : ::newlocale(LC_ALL_MASK, name.c_str(), nullptr);
    saved ? ::setenv("LOCPATH", saved->c_str(), 1) : ::unsetenv("LOCPATH");
    if (locale_) previous_ = ::uselocale(locale_);
  }
  ~ThreadLocale() {
    if (!locale_) return;
    ::uselocale(previous_);
    ::freelocale(locale_);
  }
  ThreadLocale(const ThreadLocale&) = delete;
  ThreadLocale& operator=(const ThreadLocale&) = delete;

  bool Active() const { return locale_ != nullptr; }

 private:
  locale_t locale_ = nullptr;
  locale_t previous_ = nullptr;
};

// The locales whose numbers or letters differ from C's: a decimal comma (German, French), a
// dotless i (Turkish in UTF-8 and in Latin-5, where 'I' lowers to a byte of its own).
inline const std::vector<std::string>& UserLocales() {
  static const std::vector<std::string> locales{"de_DE.UTF-8", "fr_FR.UTF-8", "tr_TR.UTF-8",
                                                "tr_TR.ISO-8859-9"};
  return locales;
}

// Runs `check` with this thread in C and in each of the user locales in turn; a locale that
// cannot be made fails the test.
template <class Check>
void InEveryLocale(Check check) {
  std::vector<std::string> locales{"C"};
  locales.insert(locales.end(), UserLocales().begin(), UserLocales().end());
  for (const std::string& name : locales) {
    SCOPED_TRACE(name);
    const ThreadLocale locale(name);
    ASSERT_TRUE(locale.Active()) << "localedef made no " << name;
    check();
  }
}

}  // namespace corvina_test
