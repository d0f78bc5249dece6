// What a WinHelp RTF file keeps in footnotes and hidden text, turned back into source: titles,
// context strings and keywords as the groups end, toggles for bold, italic and underline,
// popup topics kept in "SKPOPUP.TXT" and copied to their links, footnote markers and the
// character that stands for each picture.
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "compiler/rtf_reader/rtf_conversion_state.h"

namespace skeldon {

namespace {

constexpr char kCr = 13;

using FlagOf = bool TGroupState::*;

// A flag is on where any open group switched it on. Asked after every control word and brace,
// so the flags of the groups are or-ed as the bytes they are (every member is a bool), eight and
// four at a time, in registers.
static_assert(std::has_unique_object_representations_v<TGroupState> && sizeof(TGroupState) == 12,
              "TGroupState holds its twelve flags alone");

TGroupState CombinedState(const TRtfConversionState& s) {
  std::uint64_t low = 0;
  std::uint32_t high = 0;
  for (int depth = 1; depth <= s.GroupDepth && depth <= kGroupStackSize; ++depth) {
    const auto* group =
        reinterpret_cast<const unsigned char*>(&s.GroupStack[static_cast<std::size_t>(depth)]);
    std::uint64_t l;
    std::uint32_t h;
    std::memcpy(&l, group, sizeof l);
    std::memcpy(&h, group + sizeof l, sizeof h);
    low |= l;
    high |= h;
  }
  TGroupState combined;
  auto* bytes = reinterpret_cast<unsigned char*>(&combined);
  std::memcpy(bytes, &low, sizeof low);
  std::memcpy(bytes + sizeof low, &high, sizeof high);
  return combined;
}

std::string TrimBlanks(std::string text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

void RemoveLeading(std::string& text, std::string_view lead) {
  if (text.compare(0, lead.size(), lead) == 0) text.erase(0, lead.size());
}

std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Toggle n (1-based, toggle order) of the user's characters; 0 when the setting is too short.
char ToggleOf(const TRtfConversionState& s, std::size_t position) {
  return position <= s.InternalToggleChars.size() ? s.InternalToggleChars[position - 1] : 0;
}

void AddTitleEntry(TRtfConversionState& s) {
  std::string title = s.TitleText;
  RemoveLeading(title, "$");
  // The contents file's entries are trimmed alike, so that the two meet whatever blanks the
  // help file's writer left around a title.
  s.TitleList.push_back(TrimBlanks(std::move(title)));
}

void EndIdFootnote(TRtfConversionState& s) {
  if (s.Settings.IsProg) {
    s.IdText = TrimBlanks(s.IdText);
    RemoveLeading(s.IdText, "# ");
    if (s.Pass == 1 && !s.IdText.empty()) {
      WriteOutputChar(s, kCr);
      WriteOutputString(s, ".ID ");
      WriteOutputString(s, s.IdText);
    }
  }
  if (s.Pass == 1) WriteOutputChar(s, kCr);
  s.CurrentTopicId = s.IdText;
  s.IdText.clear();
}

void InsertPopupText(TRtfConversionState& s) {
  if (s.Pass == 1) {
    std::string target = UpperAscii(s.LinkTargetText);
    RemoveLeading(target, " ");
    const auto index = s.PopupTopicIndex.find(target);
    const TPopupTopic* found =
        index == s.PopupTopicIndex.end() ? nullptr : &s.PopupTopics[index->second];
    target = EscapeControlBytes(target);
    if (!s.PopupsPresent) {
      ReportMessage(s, "Verweis FOOTNOTE \"" + target + "\": Ziel nicht gefunden.",
                    "Link FOOTNOTE \"" + target + "\" target not found.", true);
    } else if (!found) {
      ReportMessage(
          s,
          "Verweis FOOTNOTE \"" + target +
              "\": Ziel nicht gefunden; vorhandene Ziele siehe SKPOPUP.TXT",
          "Link FOOTNOTE \"" + target + "\" target not found; available targets see SKPOPUP.TXT",
          true);
    } else {
      WriteOutputChar(s, s.FootnoteBeginChar);
      const std::string& popups = s.OutputFiles[1];
      const auto from = static_cast<std::size_t>(found->Start) + 2;
      const auto to = static_cast<std::size_t>(found->End);
      // The writer turns a carriage return into CR LF again: the stored LF is not passed on.
      for (std::size_t k = from; k < to && k < popups.size(); ++k)
        if (popups[k] != '\n') WriteOutputChar(s, popups[k]);
      WriteOutputChar(s, s.FootnoteEndChar);
    }
  }
  s.LinkUnderline = false;
}

bool IsPictureCodeFree(const TRtfConversionState& s, std::uint8_t code) {
  const char c = static_cast<char>(code);
  if (s.Settings.ExtendedLetters.find(c) != std::string::npos || s.CharUsed[code]) return false;
  // A picture must not take the code of a footnote marker, the index character or a toggle:
  // it would be read as that instead.
  if (c == s.FootnoteBeginChar || c == s.FootnoteEndChar || c == s.IndexCharChosen) return false;
  return s.InternalToggleChars.find(c) == std::string::npos;
}

}  // namespace

void HandleRtfFootnote(TRtfConversionState& s) {
  const TGroupState old = s.EffectiveState;
  const TGroupState now = CombinedState(s);
  s.RecomputingState = true;
  const auto ends = [&](FlagOf flag) { return old.*flag && !(now.*flag); };
  if (ends(&TGroupState::TitleFootnote)) {
    FlushTextBuffer(s);
    s.SkipTitleLead = false;
    if (s.Pass == 0) AddTitleEntry(s);
  }
  if (ends(&TGroupState::IdFootnote)) {
    EndIdFootnote(s);
  } else if (ends(&TGroupState::LinkTarget)) {
    InsertPopupText(s);
  } else if (s.Pass == 1) {
    if (!now.Skip && !s.InPnText) {
      const struct {
        FlagOf Flag;
        std::size_t Position;
      } toggles[] = {
          {&TGroupState::Bold, 3}, {&TGroupState::Italic, 2}, {&TGroupState::Underline, 4}};
      for (const auto& t : toggles) {
        const char toggle = ToggleOf(s, t.Position);
        if (old.*(t.Flag) == now.*(t.Flag) || toggle == 0) continue;
        // Switched off at a paragraph's end already: it ends without being switched on again.
        const std::size_t reopen = s.ReopenToggles.find(toggle);
        if (reopen != std::string::npos && !(now.*(t.Flag)))
          s.ReopenToggles.erase(reopen, 1);
        else
          WriteToggleChar(s, toggle);
      }
    }
    if (s.IsText && ends(&TGroupState::RtfTextFootnote)) WriteOutputChar(s, s.FootnoteEndChar);
    if (ends(&TGroupState::KeywordFootnote)) {
      WriteKeywordLine(s);
      WriteOutputChar(s, kCr);
    }
  }
  s.RecomputingState = false;
  s.EffectiveState = now;
}

void ReopenToggles(TRtfConversionState& s) {
  if (s.ReopenToggles.empty()) return;
  const bool recomputing = s.RecomputingState;
  s.RecomputingState = true;
  for (char c : s.ReopenToggles) WriteToggleChar(s, c);
  s.RecomputingState = recomputing;
  s.ReopenToggles.clear();
}

void WriteKeywordLine(TRtfConversionState& s) {
  std::string keyword = TrimBlanks(s.KeywordText);
  RemoveLeading(keyword, "K ");
  if (keyword.empty()) return;
  WriteOutputChar(s, kCr);
  WriteOutputString(s, ".IN ");
  WriteOutputString(s, keyword);
  s.KeywordText.clear();
}

void BeginTitleTopic(TRtfConversionState& s) {
  const bool first = s.TitlesWritten++ == 0;
  if (!first || s.TitleList.empty() || TrimBlanks(s.CurrentTopicId) != "INDEX") return;
  const std::string& title = s.TitleList.front();
  if (title != "Contents" && title != "Inhaltsverzeichnis") return;
  s.ContentsTopicFrom = s.OutputFiles[0].size();
  s.ContentsTopicCount = s.OutputCharCounts[0];
}

void EndHelpTopic(TRtfConversionState& s) {
  WriteOutputChar(s, 0);
  if (s.Pass == 1 && s.ContentsTopicFrom != std::string::npos) {
    s.OutputFiles[0].resize(s.ContentsTopicFrom);
    s.OutputCharCounts[0] = s.ContentsTopicCount;
    s.ContentsTopicFrom = std::string::npos;
  }
  if (s.Pass == 0 && s.TextBufferCount > 2) {
    if (!s.PopupsPresent) {
      s.OutputFiles[1].clear();
      s.OutputCharCounts[1] = 0;
      s.PopupsPresent = true;
    }
    std::string id = s.CurrentTopicId;
    RemoveLeading(id, "#");
    id.erase(
        0, id.find_first_not_of(' ') == std::string::npos ? id.size() : id.find_first_not_of(' '));
    id = UpperAscii(id);
    s.CurrentOutput = 1;
    s.BufferMode = false;
    WriteOutputString(s, "\r\r\rfootnote ");
    WriteOutputString(s, id);
    WriteOutputString(s, "\r\r");
    s.PopupTopicIndex.emplace(id, s.PopupTopics.size());
    s.PopupTopics.push_back({s.OutputCharCounts[1], 0, id});
    for (std::int32_t k = 1; k <= s.TextBufferCount; ++k) {
      const char c = s.TextBuffer[static_cast<std::size_t>(k)];
      if (k == 1 && c == ' ') continue;
      WriteOutputChar(s, c);
    }
    WriteOutputChar(s, 0);
    s.PopupTopics.back().End = s.OutputCharCounts[1];
    s.CurrentOutput = 0;
  }
  s.BufferMode = true;
  s.TextBufferCount = 0;
}

void ChooseFootnoteMarkers(TRtfConversionState& s) {
  s.FootnoteBeginChar = '[';
  s.FootnoteEndChar = ']';
  if (!s.RtfTextFootnotes && !s.PopupsPresent) return;
  // A marker that is also a toggle character would be read as the toggle.
  const auto used = [&](char c) {
    return s.CharUsed[static_cast<std::uint8_t>(c)] ||
           s.InternalToggleChars.find(c) != std::string::npos;
  };
  if (s.Settings.FootnoteBeginSwitch != 0 && s.Settings.FootnoteEndSwitch != 0) {
    s.FootnoteBeginChar = s.Settings.FootnoteBeginSwitch;
    s.FootnoteEndChar = s.Settings.FootnoteEndSwitch;
  } else {
    static constexpr char kPairs[][2] = {{'[', ']'}, {'{', '}'}, {'<', '>'}};
    bool chosen = false;
    for (const auto& pair : kPairs)
      if (!used(pair[0]) && !used(pair[1])) {
        s.FootnoteBeginChar = pair[0];
        s.FootnoteEndChar = pair[1];
        chosen = true;
        break;
      }
    if (!chosen) {
      s.FootnoteBeginChar = static_cast<char>(s.Settings.IsoSourceCodePage ? 0xAB : 0xDC);
      s.FootnoteEndChar = static_cast<char>(s.Settings.IsoSourceCodePage ? 0xBB : 0xDF);
      WriteOutputText(s,
                      "..footnote chars: Alt-" +
                          std::to_string(static_cast<std::uint8_t>(s.FootnoteBeginChar)) +
                          ", Alt-" + std::to_string(static_cast<std::uint8_t>(s.FootnoteEndChar)) +
                          "\r\n",
                      0);
    }
  }
  WriteOutputText(s, std::string(".fu") + s.FootnoteBeginChar + s.FootnoteEndChar + "\r\n", 0);
}

char FreeIndexChar(const std::array<bool, 256>& used,
                   std::initializer_list<std::string_view> taken) {
  const auto free = [&](char c) {
    for (std::string_view chars : taken)
      if (chars.find(c) != std::string_view::npos) return false;
    return !used[static_cast<std::uint8_t>(c)];
  };
  // No letter or digit: an index character must not be a word character. Nor a blank, a dot,
  // or ":" and ";" that end a marked expression. The usual ones first; a real help file's text
  // holds them all, then any other sign or code from 128 up the text does not hold will do.
  std::string candidates = "|#+=?/^~@$%!*&_-`'\"(),<>[]{}\\";
  for (int code = 128; code <= 255; ++code) candidates += static_cast<char>(code);
  for (char c : candidates)
    if (free(c)) return c;
  return 0;
}

void ChooseIndexChar(TRtfConversionState& s) {
  const char ini = s.Settings.IndexChar;
  if (ini == 0 || !s.CharUsed[static_cast<std::uint8_t>(ini)]) return;
  const char markers[] = {s.FootnoteBeginChar, s.FootnoteEndChar};
  const char c = FreeIndexChar(
      s.CharUsed, {s.InternalToggleChars, s.Settings.ListChars, s.Settings.PrintedListChars,
                   s.Settings.ExtendedLetters, std::string_view(markers, 2)});
  if (c != 0) {
    s.IndexCharChosen = c;
    WriteOutputText(s, std::string(".IC ") + c + "\r\n", 0);
    return;
  }
  ReportMessage(s, "Das Stichwortzeichen \"" + std::string(1, ini) + "\" steht im Text.",
                "The index char \"" + std::string(1, ini) + "\" stands in the text.", true);
}

void AssignGraphicsCharacters(TRtfConversionState& s) {
  unsigned code = 0xA0;
  for (TGraphicsCharEntry& entry : s.GraphicsFiles) {
    if (code >= 0xFF) break;
    do {
      ++code;
    } while (code != 0xFF && !IsPictureCodeFree(s, static_cast<std::uint8_t>(code)));
    if (code == 0xFF) {
      ReportMessage(s, "Die \\BMC-Grafikdateien sind nicht alle umgewandelt. Es sind zu viele.",
                    "The \\BMC graphics files are not converted all. There are too much of them.",
                    true);
      break;
    }
    entry.Code = static_cast<std::uint8_t>(code);
    const char c = static_cast<char>(code);
    WriteOutputText(s, std::string("..") + c + " = Alt-" + std::to_string(code) + "\r\n", 0);
    WriteOutputText(s, std::string(".BT") + c + " " + entry.Name + "\r\n", 0);
  }
}

std::uint8_t FindGraphicsCharacter(TRtfConversionState& s, std::string_view name) {
  const std::string normalized =
      s.Settings.NormalizeName ? s.Settings.NormalizeName(name) : std::string(name);
  const auto found = s.GraphicsFileIndex.find(normalized);
  return found == s.GraphicsFileIndex.end() ? 1 : s.GraphicsFiles[found->second].Code;
}

void AddGraphicsFile(TRtfConversionState& s, std::string_view name) {
  std::string normalized =
      s.Settings.NormalizeName ? s.Settings.NormalizeName(name) : std::string(name);
  if (s.GraphicsFileIndex.emplace(normalized, s.GraphicsFiles.size()).second)
    s.GraphicsFiles.push_back({0, std::move(normalized)});
}

}  // namespace skeldon
