#include "compiler/reverse/ipf_to_source.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "compiler/passes/compiler_run.h"
#include "compiler/reverse/rtf_reverse_run.h"
#include "platform/files.h"
#include "platform/text.h"

namespace skeldon {

namespace {

constexpr char kCr = 13;
constexpr char kLf = 10;

struct SymbolRow {
  const char* Name;
  char Code;
};
// Code page 850 codes.
constexpr SymbolRow kSymbols[] = {
    {"per", '.'},   {"colon", ':'}, {"amp", '&'},     {"dot", '\xFA'},
    {"Ae", '\x8E'}, {"ae", '\x84'}, {"Oe", '\x99'},   {"oe", '\x94'},
    {"Ue", '\x9A'}, {"ue", '\x81'}, {"Beta", '\xE1'},
};

// Highlight digit 1..9 -> toggle positions (0-based in toggle order: 1 italic, 2 bold,
// 3 underlined, 4 red, 5 cyan, 6 blue), written in this order; -1 ends the row.
constexpr int kHighlightToggles[10][3] = {
    {-1, -1, -1}, {1, -1, -1}, {2, -1, -1}, {2, 1, -1},  {6, -1, -1},
    {3, -1, -1},  {3, 1, -1},  {3, 2, -1},  {4, -1, -1}, {5, -1, -1},
};

bool IsSentenceEnd(char c) {
  return c == '.' || c == '!' || c == '?' || c == ':' || c == ';' || c == '\xE3' || c == kCr;
}

// ":i1." or ":i2 id=..." at the start of a line: an index entry, written as a line of its own.
bool IsIndexTagLine(std::string_view text) {
  if (text.size() < 4 || text[0] != ':' || (text[1] != 'i' && text[1] != 'I')) return false;
  return (text[2] == '1' || text[2] == '2') && (text[3] == '.' || text[3] == ' ');
}

// Bytes no IPF text holds; the tab, the line ends, the form feed and the DOS end mark do occur.
bool IsBinaryByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u < 0x20 && c != '\t' && c != kCr && c != kLf && c != '\f' && c != '\x1A') || u == 0x7F;
}

// A tag starts with its name: a letter, then letters and digits up to a blank or a line end.
bool HasTagName(std::string_view tag) {
  const std::size_t end = std::min(tag.find_first_of(" \t\r\n"), tag.size());
  if (end == 0 || tag[0] < 'A' || tag[0] > 'Z') return false;
  for (std::size_t k = 0; k < end; ++k)
    if (!((tag[k] >= 'A' && tag[k] <= 'Z') || (tag[k] >= '0' && tag[k] <= '9'))) return false;
  return true;
}

class IpfConversion {
 public:
  IpfConversion(std::string_view input, const TIpfConversionSettings& settings,
                RtfConversionSink& sink)
      : in_(input), settings_(settings), sink_(sink) {
    for (char c : settings.ToggleChars) isToggle_[static_cast<std::uint8_t>(c)] = true;
    // The table keeps a few codes as they are; where Windows-1252 has their character at
    // another code (code page 850's f-hook 0x9F is not Y with diaeresis), that code is taken.
    for (int c = 0; c < 256; ++c) {
      toWindows_[c] = settings.OemToAnsi[c];
      if (c < 0x80 || toWindows_[c] != c) continue;
      const auto code = static_cast<std::uint8_t>(c);
      if (const auto windows = platform::from_unicode(
              platform::CodePage::cp1252, platform::to_unicode(platform::CodePage::cp850, code)))
        toWindows_[c] = *windows;
    }
  }

  TIpfConversionResult Run();

 private:
  bool AtEnd() const { return pos_ >= in_.size(); }
  char Next() { return in_[pos_++]; }
  void Say(std::string_view german, std::string_view english, bool error) {
    sink_.ReportConversionMessage(german, english, error);
  }
  void Line(std::string_view text) {
    out_ += text;
    out_ += "\r\n";
  }

  // A source line that starts with a point is a dot command, one that starts with a list
  // character and a blank a list item: no soft line end goes before either. The input's line
  // end may come first: it adds no blank after the one written here.
  bool NextTextStartsLikeACommand() const {
    std::string_view rest = in_.substr(std::min(pos_, in_.size()));
    for (;;) {
      while (rest.starts_with(kCr) || rest.starts_with(kLf)) rest.remove_prefix(1);
      // An index entry's line writes nothing here: the text after it is what follows.
      if (!IsIndexTagLine(rest)) break;
      const std::size_t end = rest.find(kLf);
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    if (rest.starts_with('.') || rest.starts_with("&per.")) return true;
    return rest.size() >= 2 && settings_.ListChars.find(rest[0]) != std::string::npos &&
           (rest[1] == ' ' || rest[1] == kCr || rest[1] == kLf);
  }
  void WriteConvertedChar(char ch);
  // A character of the text: a toggle character ("&amp." where "&" is one) is written twice,
  // so that the compiler takes it as itself. The toggles are the source's characters.
  void WriteTextChar(char ch) {
    WriteConvertedChar(ch);
    const auto code = static_cast<std::uint8_t>(ch);
    if (isToggle_[settings_.IsoSourceCodePage ? toWindows_[code] : code]) WriteConvertedChar(ch);
  }
  void WriteConvertedText(std::string_view text) {
    for (char c : text) WriteConvertedChar(c);
  }
  void FlushIndexEntries();
  // Text that holds the "index char" setting gets an index character it does not hold.
  void ChooseIndexChar();
  // After the empty line that ends a list, a list that follows needs no line end of its own.
  void EndLine() {
    if (!pendingIndexEntries_.empty() || !out_.ends_with("\r\n\r\n")) FlushIndexEntries();
  }
  // A blank unless the output already ends with one or a line end.
  void SeparateWords() {
    if (!out_.empty() && out_.back() != ' ' && out_.back() != kLf) WriteConvertedChar(' ');
  }
  // Ends the line and writes an empty one: the text after it is a paragraph of its own.
  void EndParagraph() {
    FlushIndexEntries();
    FlushIndexEntries();
    column_ = 0;
  }
  void TrimHeadingEnd() {
    while (out_.size() > headingStart_ && out_.back() == ' ') out_.pop_back();
  }
  void OpenHeadingLine(std::string_view command) {
    Line(command);
    ipfHeadingOpen_ = true;
    headingStart_ = out_.size();
  }
  void EndTag();
  void EndSymbol();
  void UnknownSymbol();
  void HandleTag();
  void HandleControlLine();
  // A colon at a line's end starts no tag: it is the text's, as in "until you:" before a line
  // that begins with a tag, which it would otherwise swallow up to that tag's end.
  bool StartsTag() const { return pos_ < in_.size() && in_[pos_] != kCr && in_[pos_] != kLf; }
  void HandleIndexTag(bool ownLine, bool secondLevel);
  void WriteToggles(char digit);
  void HandleListItem();
  void HandleArtwork();

  std::string_view in_;
  std::size_t pos_ = 0;
  const TIpfConversionSettings& settings_;
  RtfConversionSink& sink_;
  std::array<bool, 256> isToggle_{};
  std::array<std::uint8_t, 256> toWindows_{};  // code page 850 to Windows-1252, for ISO output
  std::string out_;

  char curChar_ = 0, prevChar_ = 0, prevPrevChar_ = 0;
  char lastWritten_ = 0;
  int column_ = 0;
  bool inSymbol_ = false;
  bool documentEnded_ = false;
  std::string symbolName_;
  bool inTag_ = false;
  std::string tagText_;
  char openQuote_ = 0;  // the quote that opened the tag's quoted value; the other one is text
  bool lineMode_ = false;
  bool ipfHeadingOpen_ = false;
  int listDepth_ = 0;
  bool tableRowSeen_ = false;  // the open table has a row: the next one starts a paragraph
  bool orderedMode_ = false;
  bool flushing_ = false;
  // The last tag began a block: the line end after it adds no blank.
  bool blockTag_ = true;
  bool tagAtLineStart_ = false;   // the tag being read began its input line
  bool indexLineTaken_ = false;   // an index entry took its line end: a new input line begins
  std::size_t headingStart_ = 0;  // where the text of the open heading or title line begins
  // What tells IPF from other bytes: headings read, tags understood, markup and bytes refused.
  int headings_ = 0;
  int understood_ = 0;
  int rejected_ = 0;
  bool tagTooLong_ = false;  // the tag ran past its limit: no dot ended it in time
  std::vector<std::string> pendingIndexEntries_;
  // The first-level entries named by an id, by that id: a second-level entry names its own.
  std::map<std::string, std::string> indexIds_;
};

void IpfConversion::WriteConvertedChar(char ch) {
  // A heading's text is trimmed where it is read: the blank after the tag's dot is no part of it.
  if (ipfHeadingOpen_ && ch == ' ' && out_.size() == headingStart_) return;
  if (ch != 0 && ch != kCr && ch != kLf) {
    ++column_;
    const auto code = static_cast<std::uint8_t>(ch);
    out_ += settings_.IsoSourceCodePage ? static_cast<char>(toWindows_[code]) : ch;
  }
  if (ch == kLf) {
    // The last character of the input line, whether lines end in CR LF or in LF alone.
    const char lineEnd = prevChar_ == kCr ? prevPrevChar_ : prevChar_;
    if (ipfHeadingOpen_) {
      TrimHeadingEnd();
      EndParagraph();
      ipfHeadingOpen_ = false;
    } else if (lineMode_) {
      FlushIndexEntries();
      column_ = 0;
    } else if (lineEnd == 0
                   ? !blockTag_ && !out_.empty() && out_.back() != ' ' && out_.back() != kLf
                   : lineEnd != ' ') {
      // After a tag the blank is dropped only where the tag began a block: after an inline
      // tag (a highlight's or a link's end) the next line's word is a word of its own.
      out_ += ' ';
    }
  }
  if (settings_.SoftLineEnds && ch == ' ' && column_ > 60 && !IsSentenceEnd(lastWritten_) &&
      !flushing_ && !NextTextStartsLikeACommand()) {
    FlushIndexEntries();
    column_ = 0;
  }
  lastWritten_ = ch;
}

void IpfConversion::ChooseIndexChar() {
  const char ini = settings_.IndexChar;
  std::array<bool, 256> used{};
  for (const char c : out_) used[static_cast<std::uint8_t>(c)] = true;
  if (ini == 0 || !used[static_cast<std::uint8_t>(ini)]) return;
  const char c = FreeIndexChar(used, {settings_.ToggleChars, settings_.ListChars,
                                      settings_.PrintedListChars, settings_.ExtendedLetters});
  if (c == 0) {
    Say("Das Stichwortzeichen \"" + std::string(1, ini) + "\" steht im Text.",
        "The index char \"" + std::string(1, ini) + "\" stands in the text.", true);
    return;
  }
  // First, so that every pass reads the text after it with that index character.
  out_.insert(0, std::string(".IC ") + c + "\r\n");
}

void IpfConversion::FlushIndexEntries() {
  // The ".IN" lines come out whole: no soft wrap, and no flush from inside the flush.
  flushing_ = true;
  out_ += "\r\n";
  for (const std::string& entry : pendingIndexEntries_) {
    out_ += ".IN ";
    WriteConvertedText(entry);
    out_ += "\r\n";
  }
  pendingIndexEntries_.clear();
  column_ = 0;
  flushing_ = false;
}

void IpfConversion::UnknownSymbol() {
  out_ += "??";
  const std::string name = EscapeControlBytes(symbolName_);
  Say("Unbekanntes &" + name + ". Suchen Sie \"??\" !", "Unknown &" + name + ". Search \"??\" !",
      true);
}

void IpfConversion::EndSymbol() {
  for (const SymbolRow& row : kSymbols)
    if (symbolName_ == row.Name) {
      ++understood_;
      WriteTextChar(row.Code);
      return;
    }
  UnknownSymbol();
}

void IpfConversion::WriteToggles(char digit) {
  for (int position : kHighlightToggles[digit - '0']) {
    if (position < 0) break;
    if (static_cast<std::size_t>(position) < settings_.ToggleChars.size())
      out_ += settings_.ToggleChars[static_cast<std::size_t>(position)];
  }
}

void IpfConversion::HandleListItem() {
  int level = listDepth_;
  if (level <= 0) {
    // An item outside every list has no list character of its own: the outer level's is taken.
    Say("Listenpunkt au\xE1"
        "erhalb einer Liste: Ebene 1 genommen",
        "List item outside a list: level 1 taken", true);
    level = 1;
  }
  if (static_cast<std::size_t>(level) > settings_.ListChars.size()) {
    Say("Sortierte/unsortierte Liste: nicht genug Listenzeichen in der INI-Datei definiert - "
        "INI-Datei bearbeiten!",
        "Sorted/unsorted list problem: not enough list chars in ini file defined - edit ini "
        "file!",
        true);
    throw TIpfConversionResult{false, {}, 31};
  }
  EndLine();
  out_ += settings_.ListChars[static_cast<std::size_t>(level - 1)];
  out_ += ' ';
  column_ = 0;
}

void IpfConversion::HandleArtwork() {
  const std::size_t n = tagText_.find("NAME=");
  if (n == std::string::npos) {
    const std::string tag = EscapeControlBytes(tagText_);
    Say("kein Dateiname im Befehl " + tag, "no filename in command " + tag, true);
    return;
  }
  std::string name = n + 6 <= tagText_.size() ? tagText_.substr(n + 6, 199) : std::string();
  std::size_t cut = name.find('\'');
  if (cut == std::string::npos) cut = name.find('"');
  if (cut != std::string::npos) name.resize(cut);
  FlushIndexEntries();
  Line(".BM " + name);
  column_ = 0;
}

// The entry runs to the line end. A tag on a line of its own takes that line end with it; after
// text the line end stays, a blank between the words on either side like any other.
namespace {

// The value of the attribute (tag text in capitals, "NAME=" given) up to the next blank, or "".
std::string AttributeValue(std::string_view tag, std::string_view name) {
  std::size_t at = tag.find(name);
  while (at != std::string_view::npos && at > 0 && tag[at - 1] != ' ') at = tag.find(name, at + 1);
  if (at == std::string_view::npos) return {};
  const std::string_view rest = tag.substr(at + name.size());
  return std::string(rest.substr(0, std::min(rest.find(' '), rest.size())));
}

}  // namespace

void IpfConversion::HandleIndexTag(bool ownLine, bool secondLevel) {
  const std::string id = AttributeValue(tagText_, secondLevel ? "REFID=" : "ID=");
  if (AtEnd()) return;
  std::string entry;
  while (!AtEnd()) {
    const char c = in_[pos_];
    if (!ownLine && (c == kLf || (c == kCr && pos_ + 1 < in_.size() && in_[pos_ + 1] == kLf)))
      break;
    ++pos_;
    if (c == kLf) {
      indexLineTaken_ = true;
      break;
    }
    if (c != kCr && entry.size() < kIndexEntryMax) entry += c;
  }
  // The compiler takes one blank after ".IN": blanks around the entry (":i1 id=x. Word") would
  // give it an empty word, and a blank-only entry has no word at all.
  const std::size_t first = entry.find_first_not_of(' ');
  if (first == std::string::npos) return;
  entry = entry.substr(first, entry.find_last_not_of(' ') - first + 1);
  if (!id.empty() && !secondLevel) indexIds_[id] = entry;
  // A second-level entry comes back as the index line of two parts, the first its first-level
  // entry's (one word: the line is split at its first blank).
  if (secondLevel && !id.empty()) {
    const auto named = indexIds_.find(id);
    if (named != indexIds_.end() && named->second.find(' ') == std::string::npos)
      entry = named->second + ' ' + entry;
  }
  // A full list is written out first rather than overrun.
  if (pendingIndexEntries_.size() >= kPendingIndexMax) FlushIndexEntries();
  pendingIndexEntries_.push_back(std::move(entry));
}

void IpfConversion::EndTag() {
  const bool binary = std::any_of(tagText_.begin(), tagText_.end(), IsBinaryByte);
  const bool tooLong = tagTooLong_;
  tagTooLong_ = false;
  // A tag that holds binary bytes or found no dot in time was never a tag: it is dropped.
  if (binary || tooLong) {
    ++rejected_;
    blockTag_ = false;
    return;
  }
  if (HasTagName(tagText_)) ++understood_;
  HandleTag();
}

void IpfConversion::HandleTag() {
  const std::string& t = tagText_;
  const bool blockTagBefore = blockTag_;
  blockTag_ = true;
  const auto starts = [&](std::string_view lead) { return t.compare(0, lead.size(), lead) == 0; };
  const auto isDigit = [](char c, char low) { return c >= low && c <= '9'; };
  if (t == "P") {
    EndParagraph();
  } else if (t == "EUSERDOC") {
    documentEnded_ = true;
  } else if (t.size() >= 2 && t[0] == 'H' && t[1] >= '1' && t[1] <= '6') {
    EndParagraph();
    OpenHeadingLine(std::string(".") + t[1]);
    ++headings_;
  } else if (t.size() == 3 && starts("HP") && isDigit(t[2], '0')) {
    if (t[2] != '0') WriteToggles(t[2]);
    blockTag_ = false;
  } else if (t.size() == 4 && starts("EHP") && isDigit(t[3], '1')) {
    WriteToggles(t[3]);
    blockTag_ = false;
  } else if (t == "CGRAPHIC" || t == "XMP") {
    FlushIndexEntries();
    Line(".FM OFF");
    column_ = 0;
    lineMode_ = true;
  } else if (t == "ECGRAPHIC" || t == "EXMP") {
    FlushIndexEntries();
    Line(".FM ON");
    column_ = 0;
    lineMode_ = false;
  } else if (t == "LINES") {
    lineMode_ = true;
  } else if (t == "ELINES") {
    lineMode_ = false;
  } else if (starts("OL") || starts("UL")) {
    if (listDepth_ == 0) {
      EndLine();
      column_ = 0;
    }
    const bool ordered = starts("OL");
    if (ordered != orderedMode_) {
      EndLine();
      Line(ordered ? ".OL" : ".UL");
      orderedMode_ = ordered;
    }
    ++listDepth_;
  } else if (starts("EOL") || starts("EUL")) {
    // The outer list's end ends its last item; after an inner one the outer item goes on.
    --listDepth_;
    if (listDepth_ <= 0)
      EndParagraph();
    else
      SeparateWords();
  } else if (starts("ESL") || starts("EDL")) {
    if (listDepth_ <= 0) EndParagraph();
  } else if (t == "LI") {
    HandleListItem();
  } else if (starts("ARTWORK")) {
    HandleArtwork();
  } else if (t == "TITLE") {
    OpenHeadingLine(".TI");
  } else if (starts("TABLE")) {
    // A table comes back as text, each row a paragraph, its cells apart by a blank.
    EndParagraph();
    tableRowSeen_ = false;
  } else if (t == "ROW") {
    if (tableRowSeen_) EndParagraph();
    tableRowSeen_ = true;
  } else if (t == "C") {
    SeparateWords();
  } else if (t == "ETABLE") {
    EndParagraph();
    tableRowSeen_ = false;
  } else if (starts("I1") || starts("I2")) {
    // An index entry's text is no running text. No block: the line end after an entry that
    // follows text separates words.
    blockTag_ = tagAtLineStart_ && blockTagBefore;
    HandleIndexTag(tagAtLineStart_, starts("I2"));
  } else {
    // Links, fonts and every other tag not taken here stand inside the running text.
    blockTag_ = false;
  }
}

void IpfConversion::HandleControlLine() {
  std::string firstTwo;
  char c = 0;
  while (!AtEnd()) {
    c = Next();
    if (c == kLf) break;
    if (firstTwo.size() < 2) firstTwo += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  }
  curChar_ = c;
  if (firstTwo == "BR") {
    FlushIndexEntries();
    column_ = 0;
    curChar_ = 0;
  }
}

TIpfConversionResult IpfConversion::Run() {
  try {
    while (!AtEnd()) {
      prevPrevChar_ = prevChar_;
      prevChar_ = curChar_;
      curChar_ = Next();
      const char c = curChar_;
      const bool lineStart = prevChar_ == kLf || indexLineTaken_;
      indexLineTaken_ = false;
      if (inSymbol_) {
        if (c == '.') {
          inSymbol_ = false;
          EndSymbol();
          continue;
        }
        if (symbolName_.size() < kSymbolNameMax) {
          symbolName_ += c;
          continue;
        }
        // No symbol is this long: an "&" that is never closed. Its text is kept and marked.
        inSymbol_ = false;
        UnknownSymbol();
        WriteConvertedText(symbolName_);
      }
      if (inTag_) {
        if (openQuote_ == 0 && (c == '\'' || c == '"'))
          openQuote_ = c;
        else if (c == openQuote_)
          openQuote_ = 0;
        if (c == '.' && openQuote_ == 0) {
          EndTag();
          inTag_ = false;
          curChar_ = 0;
        } else if (tagText_.size() < kShortTextMax) {
          tagText_ += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        } else {
          tagTooLong_ = true;
        }
      } else if (c == '&') {
        inSymbol_ = true;
        symbolName_.clear();
      } else if (c == '.' && lineStart) {
        HandleControlLine();
      } else if (c == ':' && StartsTag()) {
        inTag_ = true;
        tagAtLineStart_ = pos_ == 1 || in_[pos_ - 2] == kLf;
        tagText_.clear();
      } else {
        if (IsBinaryByte(c)) ++rejected_;
        WriteTextChar(c);
      }
    }
    if (inSymbol_) {
      UnknownSymbol();
      WriteConvertedText(symbolName_);
    }
    if (inTag_) ++rejected_;
    if (ipfHeadingOpen_) TrimHeadingEnd();
    // An IPF help text has headings; without any, and with more refused than understood, the
    // input is something else, and its conversion would be noise.
    if (headings_ == 0 && rejected_ > understood_) {
      Say("Das ist kein IPF-Text: keine \x9A"
          "berschrift, und das meiste seiner Auszeichnung ist unverst\x84ndlich.",
          "This is no IPF text: it has no heading, and most of its markup is not understood.",
          true);
      throw TIpfConversionResult{false, {}, 31};
    }
    // Entries of the last lines would otherwise be lost.
    if (!pendingIndexEntries_.empty()) FlushIndexEntries();
    ChooseIndexChar();
  } catch (TIpfConversionResult& stop) {
    stop.Output = std::move(out_);
    return stop;
  }
  return {true, std::move(out_), 0, documentEnded_};
}

}  // namespace

TIpfConversionResult ConvertIpfText(std::string_view input, const TIpfConversionSettings& settings,
                                    RtfConversionSink& sink) {
  IpfConversion conversion(input, settings, sink);
  return conversion.Run();
}

void ConvertIpfToSource(CompilerRun& run) {
  run.RunSuccess = true;
  ReporterConversionSink sink(run);
  sink.ReportConversionMessage(
      "R\x81"
      "ckw\x84rts-Konvertierung IPF nach Skeldon",
      "reverse conversion mode IPF to Skeldon", false);
  if (run.Switches.WordStarInput) {
    sink.ReportConversionMessage("IPF nach WordStar wird nicht unterst\x81tzt",
                                 "IPF to WordStar not supported", true);
    run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::SourceNotCompilable));
  }
  const platform::ReadTextResult input = platform::read_text_file(run.Switches.IpfFileName);
  const std::string& given = run.Switches.IpfFileName;
  if (input.error == platform::FileError::unreadable)
    sink.ReportConversionMessage("IPF-Datei " + given + " kann nicht gelesen werden.",
                                 "IPF file " + given + " cannot be read.", true);
  else if (input.error == platform::FileError::not_a_file ||
           input.error == platform::FileError::is_directory)
    // A pipe, a device or a folder is there: "not found" would send the user looking for it.
    sink.ReportConversionMessage("IPF-Datei " + given + " ist keine Datei.",
                                 "IPF file " + given + " is not a file.", true);
  else if (!input.ok())
    sink.ReportConversionMessage("IPF-Datei nicht gefunden.", "IPF file not found.", true);
  if (!input.ok()) run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::InputFailed));
  const std::string name(kIpfOutputFileName);
  run.Reporter.WriteLine(run.Switches.IpfFileName + " --> " + name, false);
  TIpfConversionSettings settings;
  settings.ToggleChars = run.Ini.ToggleChars;
  settings.ListChars = run.Ini.ListChars;
  settings.PrintedListChars = run.Ini.PrintedListChars;
  settings.ExtendedLetters = run.Ini.ExtendedLetters;
  settings.IndexChar = static_cast<char>(run.Ini.IndexChar);
  settings.SoftLineEnds = run.Switches.SoftLineEnds;
  settings.IsoSourceCodePage = run.Ini.SourceIsIso;
  settings.OemToAnsi = run.CharConversion.Tables.OemToAnsi;
  const TIpfConversionResult result = ConvertIpfText(input.text, settings, sink);
  if (!result.Succeeded)
    run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::SourceStructureWrong));
  // A help file whose end is missing was cut short (a copy broken off): its part would take
  // the place of the whole source.
  if (!result.DocumentEnded) {
    sink.ReportConversionMessage("Die IPF-Datei ist unvollst\x84ndig: ihr Ende (:euserdoc.) fehlt.",
                                 "The IPF file is incomplete: its end (:euserdoc.) is missing.",
                                 true);
    run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::SourceStructureWrong));
  }
  // Written whole or not at all: a failed write leaves the previous file as it was.
  run.Reporter.RefuseLogOver(name, TLogClash::Written);
  if (const platform::FileError e = platform::replace_file_atomic(name, result.Output);
      e != platform::FileError::none) {
    ReportFileNotWritten(sink, "Die Datei " + name, "The file " + name, e);
    run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::OutputFileFailed));
  }
  run.RunCompleted = true;
}

}  // namespace skeldon
