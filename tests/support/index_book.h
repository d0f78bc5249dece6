// A generated book for the index job's tests: chapters and sections (headings of the contents
// template), marked words "#Mark<n>" in the paragraphs, and footnotes on some pages, many on a
// few of them, when notes are asked for.
#pragma once

#include <random>
#include <string>

namespace corvina_test {

// `marks` counts the marked words.
inline std::string IndexBook(std::mt19937& rng, bool notes, int& marks) {
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  static const char* const kWords[] = {"the", "page", "of",  "index", "words", "printed",
                                       "a",   "line", "and", "notes", "book",  "heading"};
  std::string doc = ".PL 30\r\n.MT 3\r\n.MB 3\r\n.IC#\r\n";
  if (notes) doc += ".FU[] LH6\r\n";
  for (int chapter = 1; chapter <= 24; ++chapter) {
    doc += ".1\r\nChapter " + std::to_string(chapter) + "\r\n";
    const int sections = pick(0, 3);
    for (int section = 1; section <= sections; ++section) {
      doc += ".2\r\nSection " + std::to_string(section) + "\r\n";
      for (int paragraph = pick(1, 4); paragraph > 0; --paragraph) {
        const bool manyNotes = notes && pick(0, 3) == 0;
        for (int w = pick(20, 90); w > 0; --w) {
          if (pick(0, 14) == 0) doc += "#Mark" + std::to_string(marks++) + " ";
          doc += kWords[pick(0, 11)];
          if (notes && pick(0, manyNotes ? 4 : 40) == 0) {
            doc += "[A note";
            for (int n = pick(3, 40); n > 0; --n) doc += std::string(" ") + kWords[pick(0, 11)];
            doc += ".]";
          }
          doc += w > 1 ? " " : ".\r\n";
        }
      }
    }
  }
  return doc;
}

}  // namespace corvina_test
