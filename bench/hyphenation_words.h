// What the two whole-process hyphenation programs (hyphenate_words, ours; libhyphen_words,
// libhyphen) share, so that they read, time and write alike: the word list (UTF-8, one word a
// line), a break array (one flag per character: a break after character i + 1), the phase
// clock and the answer file (each word with "-" at its breaks, UTF-8, one a line).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace hyphenation_words {

// The command line both programs take:
//   PROGRAM PATTERNS WORDS [--left N] [--right N] [--out FILE] [--load-only] [--no-load]
// --left/--right: letters kept before and after a break (each program maps them to its own
// settings); --load-only: load the patterns and stop; --no-load: start and stop (the floor).
struct Options {
  std::string patterns, words, out;
  int left = 4, right = 3;
  bool load_only = false, no_load = false;
  bool capitals_split = false;  // ours only: breaks next to capitals allowed
};

inline bool ParseOptions(int argc, char** argv, Options& o) {
  if (argc < 3) return false;
  o.patterns = argv[1];
  o.words = argv[2];
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    const bool has_value = i + 1 < argc;
    if (a == "--left" && has_value)
      o.left = std::stoi(argv[++i]);
    else if (a == "--right" && has_value)
      o.right = std::stoi(argv[++i]);
    else if (a == "--out" && has_value)
      o.out = argv[++i];
    else if (a == "--load-only")
      o.load_only = true;
    else if (a == "--no-load")
      o.no_load = true;
    else if (a == "--capitals-split")
      o.capitals_split = true;
    else
      return false;
  }
  return true;
}

// The words in the file's order; false when it cannot be read.
inline bool ReadWords(const std::string& name, std::vector<std::string>& words) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) words.push_back(line);
  return true;
}

// Characters of a UTF-8 word: bytes that do not continue a character.
inline std::size_t Utf8Length(const std::string& w) {
  std::size_t n = 0;
  for (const char c : w) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// One flag per character of every word, side by side.
struct Breaks {
  std::vector<std::size_t> offset;  // first flag of each word
  std::vector<std::uint8_t> flag;
  explicit Breaks(const std::vector<std::string>& utf8_words) {
    std::size_t at = 0;
    for (const std::string& w : utf8_words) {
      offset.push_back(at);
      at += Utf8Length(w) + 1;
    }
    flag.assign(at, 0);
  }
  std::size_t Count() const {
    std::size_t n = 0;
    for (const std::uint8_t f : flag) n += f;
    return n;
  }
};

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The answers, UTF-8: "hy-phen-ation".
inline bool WriteAnswers(const std::string& name, const std::vector<std::string>& utf8_words,
                         const Breaks& breaks) {
  std::ostringstream s;
  for (std::size_t k = 0; k < utf8_words.size(); ++k) {
    const std::string& w = utf8_words[k];
    const std::uint8_t* f = breaks.flag.data() + breaks.offset[k];
    std::size_t chars = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
      s << w[i];
      const bool ends_char =
          i + 1 == w.size() || (static_cast<unsigned char>(w[i + 1]) & 0xC0) != 0x80;
      if (ends_char && f[chars++] && i + 1 < w.size()) s << '-';
    }
    s << '\n';
  }
  std::ofstream out(name, std::ios::binary);
  out << s.str();
  return static_cast<bool>(out);
}

// The process's peak resident memory in kB. Not the rusage figure: that one carries the
// parent's memory from before the exec.
inline long PeakKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// The phases on standard error, one line, for the driver to read.
inline void ReportPhases(double load_s, double words_s, std::size_t words, std::size_t breaks) {
  std::fprintf(stderr, "load_ms %.4f words_ms %.4f words %zu breaks %zu peak_kb %ld\n",
               load_s * 1e3, words_s * 1e3, words, breaks, PeakKb());
}

// The start both programs share: with --no-load only the empty phases are reported; otherwise
// the word list is read unless only the patterns are loaded. -1: go on; else the exit code.
inline int StartWords(const Options& o, std::vector<std::string>& words) {
  if (o.no_load) {
    ReportPhases(0, 0, 0, 0);
    return 0;
  }
  if (!o.load_only && !ReadWords(o.words, words)) {
    std::fprintf(stderr, "%s cannot be read\n", o.words.c_str());
    return 1;
  }
  return -1;
}

}  // namespace hyphenation_words
