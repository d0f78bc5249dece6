#include "compiler/passes/heading_titles.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "compiler/document/pass_services.h"
#include "compiler/foundation/source_buffer.h"
#include "compiler/passes/compiler_run.h"
#include "compiler/passes/source_reader.h"

namespace skeldon {

namespace {

constexpr std::uint8_t kCr = 0x0D;

// The title's characters up to the line end that ends it. With soft line ends joined a line
// that ends in no sentence end goes on, its line end a blank, until an empty line or a line
// that ends a sentence; a dot line after it is a command, not more of the title, as the heading
// on the page leaves it out too.
std::string ReadTitleForm(CompilerRun& run) {
  TSourceBuffer& sb = run.Source;
  std::string title;
  // The second of a doubled toggle character is a zero byte: the first stands for both.
  const auto take = [&title](std::string_view bytes) {
    for (const char c : bytes)
      if (c != '\0') title.push_back(c);
  };
  while (!SourceEof(run) && sb.LineEndCount == 0) {
    // The bytes up to the line end in one go where the reader allows it.
    const std::size_t from = sb.Position;
    if (const std::size_t k = SkipWithinLine(run, -1); k > 0) {
      take(std::string_view(sb.Data).substr(from, k));
      continue;
    }
    ReadSourceChar(run);
    const std::uint8_t ch = sb.NextChar;
    if (ch != kCr) {
      if (ch != 0) title.push_back(static_cast<char>(ch));
      continue;
    }
    if (run.Switches.SoftLineEnds && sb.LineEndCount == 0) title.push_back(kJoinedLineEnd);
    if (!SourceEof(run) && PeekBufferChar(run) == '.') break;
  }
  // No title ends in a blank.
  if (!title.empty() && title.back() == kJoinedLineEnd) title.pop_back();
  return title;
}

}  // namespace

void ReadHeadingTitle(CompilerRun& run, THeadingNode& node) {
  const std::size_t position =
      node.SourcePosition < 0 ? 0 : static_cast<std::size_t>(node.SourcePosition);
  // The title's line follows the heading's line end.
  ReadAside(run, position, kCr, TLineEndForm::Kept,
            [&] { node.Title.LinesKept = ReadTitleForm(run); });
  if (run.Switches.SoftLineEnds)
    ReadAside(run, position, kCr, TLineEndForm::Joined,
              [&] { node.Title.LinesJoined = ReadTitleForm(run); });
}

}  // namespace skeldon
