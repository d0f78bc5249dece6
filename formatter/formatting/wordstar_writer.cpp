/*
 * Turns a text block whose paragraphs end in CR LF into WordStar bytes. Convert gathers one
 * paragraph in line_; once it grows past the width (78, or 250 for wide lines), it cuts the
 * paragraph at a blank, writes the front as a soft line and carries the rest on behind the
 * remembered indentation. WriteLine encodes each line and adds the soft or hard line end, and a
 * ".RM" line read there changes the width for the lines after it. Convert moves its output out, so
 * each writer serves one text.
 */
#include "formatter/formatting/wordstar_writer.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "formatter/common/file_services.h"
#include "formatter/common/message_boxes.h"
#include "formatter/common/messages.h"
#include "platform/decimal.h"
#include "platform/files.h"

namespace tavrel {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kEsc = 27;
constexpr char kFs = 28;
constexpr char kSuperscript = 20;

class WordStarWriter {
 public:
  WordStarWriter(bool wideLines, std::uint8_t indentChar)
      : wide_(wideLines),
        indent_(static_cast<char>(indentChar)),
        hasIndentChar_(indentChar != 0),
        width_(wideLines ? 250 : 78) {}

  std::string Convert(std::string_view text) {
    const std::size_t n = text.size();
    for (std::size_t k = 0; k < n; ++k) {
      const char c = text[k];
      line_.push_back(c);
      // A line that starts with one "." is a dot line and is never wrapped; a second "." makes it
      // a ".." line, which wraps like text.
      if (line_.size() == 1 && c == '.') dotLine_ = true;
      if (line_.size() == 2 && c == '.') dotLine_ = false;
      // Remembers the column just past the last indent character typed within the width: two
      // indent characters at the start give 2, and every continuation line then begins with two.
      if (hasIndentChar_ && line_.size() < width_ && c == indent_) indentPos_ = line_.size();
      // A blank right before the paragraph's CR turns breaking off for the rest of that line.
      if (c == ' ' && k + 1 < n && text[k + 1] == kCr) noWrap_ = true;
      if (line_.size() > width_ && !dotLine_ && !noWrap_) {
        const bool dotNext = k + 1 < n && text[k + 1] == '.';
        const std::size_t b = BreakBlank(dotNext);
        if (b != std::string::npos) {
          std::string rest = line_.substr(b + 1);
          line_.resize(b);
          WriteLine(false, line_);
          line_ = indentPos_ > 0 ? std::string(indentPos_, indent_) + rest : rest;
          searchedTo_ = 0;
        } else if (line_.find(' ') == std::string::npos && !dotNext) {
          // A line with no blank at all goes out whole as a soft line, unless a "." comes next and
          // would begin the following soft line.
          WriteLine(false, line_);
          line_.clear();
        }
      }
      if (c == kLf && k > 0 && text[k - 1] == kCr) {
        // Drops the CR and LF that end line_, since WriteLine writes the line end itself.
        if (line_.size() > 1) line_.resize(line_.size() - 2);
        WriteLine(true, line_);
        indentPos_ = 0;
        line_.clear();
        searchedTo_ = 0;
        noWrap_ = false;
      }
    }
    // Text that does not end in CR LF goes out as a last line, with no line-end bytes after it.
    if (!line_.empty()) {
      lastLine_ = true;
      WriteLine(true, line_);
    }
    return std::move(out_);
  }

 private:
  // The last blank the line may be broken at: none that a "." follows (dotNext: the character
  // after the line's last one is one), as a soft line that began with "." would be read as a
  // dot line and its text lost; npos while there is none. Blanks searched in vain are not
  // searched again.
  std::size_t BreakBlank(bool dotNext) {
    std::size_t found = std::string::npos;
    for (std::size_t i = line_.size(); i-- > searchedTo_;)
      if (line_[i] == ' ' && (i + 1 == line_.size() ? !dotNext : line_[i + 1] != '.')) {
        found = i;
        break;
      }
    // A 79-character line with no usable blank sets searchedTo_ to 79, so the next call looks only
    // at position 79 and after.
    if (found == std::string::npos) searchedTo_ = line_.size();
    return found;
  }

  void WriteLine(bool hardEnd, std::string& line) {
    // In narrow mode, ".RM 60" sets the width to 60 and ".RM 20" sets it to 35. ".RM 60x" is not
    // read in full, so it leaves the width unchanged.
    if (!line.empty() && line[0] == '.' && !wide_ && line.size() >= 5 &&
        (line[1] == 'R' || line[1] == 'r') && (line[2] == 'M' || line[2] == 'm')) {
      // Leading blanks are allowed, as in ".RM 60"; a margin too large to read is the widest.
      std::string_view margin = std::string_view(line).substr(3, 199);
      margin.remove_prefix(std::min(margin.find_first_not_of(' '), margin.size()));
      const platform::DecimalNumber value = platform::read_decimal(margin);
      if (value.length > 0 && value.length == margin.size())
        width_ = static_cast<std::size_t>(std::clamp<std::int64_t>(value.value, 35, 250));
    }
    // In narrow mode a hard line loses its trailing blanks and indent characters, unless it holds
    // a 0xAF byte anywhere.
    if (hardEnd && !wide_ && !line.empty() && line.find('\xAF') == std::string::npos) {
      while (!line.empty() && (line.back() == ' ' || (hasIndentChar_ && line.back() == indent_)))
        line.pop_back();
    }
    const bool dotStart = !line.empty() && line[0] == '.';
    for (char c : line) {
      const auto u = static_cast<std::uint8_t>(c);
      // Indent characters are tested first, because kConvertedIndentChar is above 127; on dot
      // lines they become plain blanks.
      if (hasIndentChar_ && c == indent_) {
        out_.push_back(dotStart ? ' ' : '\xA0');
      } else if (u == 0xAF) {
        out_.push_back('\0');
      } else if (u == 0xFD) {
        out_ += {kSuperscript, '2', kSuperscript};
      } else if (u == 0xFC) {
        out_ += {kSuperscript, '3', kSuperscript};
      } else if (u == 0xF0) {
        out_.push_back('\x1F');
      } else if (u == 0xF5) {
        out_ += {kEsc, '\x15', kFs};
      } else if (u > 127) {
        out_ += {kEsc, c, kFs};
      } else if (c == '\0' || c == kCr || c == kLf) {
        // line ends are written below
      } else {
        out_.push_back(c);
      }
    }
    if (!lastLine_) {
      const bool endsInBlank = !line.empty() && line.back() == ' ';
      if (hardEnd) {
        // In wide mode a hard end after a trailing blank is written like a soft end.
        if (wide_ && endsInBlank)
          out_ += "\x8D\n";
        else
          out_ += "\r\n";
        commentContinues_ = false;
      } else {
        // Once a soft line begins with "..", no soft line end is written until the next hard end,
        // so the whole ".." paragraph stays on one line.
        commentContinues_ =
            commentContinues_ || (line.size() >= 2 && line[0] == '.' && line[1] == '.');
        // Writes back the blank dropped at the break, unless the line still ends in one.
        if (!endsInBlank) out_.push_back(' ');
        if (!commentContinues_) out_ += "\x8D\n";
      }
    }
    dotLine_ = false;
  }

  bool wide_;
  char indent_;
  bool hasIndentChar_;
  std::size_t width_;
  std::string line_;
  std::string out_;
  std::size_t indentPos_ = 0;
  std::size_t searchedTo_ = 0;
  bool dotLine_ = false;
  bool noWrap_ = false;
  bool commentContinues_ = false;
  bool lastLine_ = false;
};

}  // namespace

std::string ConvertToWordStar(std::string_view text, bool wideLines, std::uint8_t indentChar) {
  return WordStarWriter(wideLines, indentChar).Convert(text);
}

bool WriteWordStarDocument(const std::string& fileName, std::string_view text, bool wideLines,
                           std::uint8_t indentChar, std::uint8_t language, MessageBoxes& boxes) {
  const std::string bytes = ConvertToWordStar(text, wideLines, indentChar);
  if (const platform::FileError written = platform::replace_file_atomic(fileName, bytes);
      written != platform::FileError::none) {
    // The file name is kept as it is; only the surrounding words are converted for display.
    boxes.ShowMessageBox(
        FullDiskText(language, written, fileName)
            .value_or(MessageText(language, MessageId::kDocumentCannotBeWritten, {fileName})),
        kBoxError);
    return false;
  }
  return true;
}

}  // namespace tavrel
