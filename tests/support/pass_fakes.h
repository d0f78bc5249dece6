// Stand-ins for the heading pass and for the output pass's text loop, for the tests that need
// what the real passes do not give (the comment at each use says what): the heading stand-in
// takes a source without headings and keeps the first .ID word of a heading in every target;
// the output stand-in writes only the running text with its links, headings as <hN> lines.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "compiler/document/index_store.h"
#include "compiler/document/pass_services.h"
#include "compiler/foundation/file_names.h"
#include "compiler/foundation/source_buffer.h"
#include "compiler/passes/compiler_run.h"
#include "compiler/passes/dot_dispatcher.h"
#include "compiler/passes/heading_titles.h"
#include "compiler/passes/index_entries.h"
#include "compiler/passes/link_pass.h"
#include "compiler/passes/link_writer.h"
#include "compiler/passes/reservations.h"
#include "compiler/passes/source_reader.h"
#include "compiler/writers/external_links.h"
#include "compiler/writers/index_markers.h"
#include "compiler/writers/markup.h"
#include "compiler/writers/rtf_target.h"
#include "compiler/writers/target_writer.h"

namespace skeldon {

// The heading pass as far as the writers need it: the heading tree with numbers, files,
// frame-group flags and .ID strings, and the .ID page marks of HTML runs.
inline void FakeHeadingPass(CompilerRun& run) {
  // Builds the heading tree from scratch on each call: the reader, condition state, file
  // numbering, frame-group state, tree root and .ID marks are all reset first.
  TSourceBuffer& sb = run.Source;
  RewindSource(run);
  PrimeReaderWindow(run);
  run.Reader.ConditionOn = true;
  run.Reader.IfOpen = false;
  run.Numbering.FileCounter = -1;
  ResetFrameGroupState(run);
  run.Passes.HeadingTreeRoot = nullptr;
  run.FileNames.IdMarkList.clear();
  // last[n] holds the most recent heading of level n (1 to 6) and is the parent for the next
  // heading of level n + 1.
  std::array<THeadingNode*, 8> last{};
  THeadingNode* current = nullptr;
  while (!SourceEof(run)) {
    ReadSourceChar(run);
    // A dot command counts only at the start of a line, where the carriage return is in CurChar
    // and the dot in NextChar.
    if (!(sb.NextChar == '.' && sb.CurChar == 0x0D)) continue;
    // After these two reads the command's two letters sit in CurChar and NextChar.
    ReadSourceChar(run);
    ReadSourceChar(run);
    std::string cmd;
    // Only ASCII lower-case letters are raised, so "id" becomes "ID" and "1a" becomes "1A".
    for (std::uint8_t c : {sb.CurChar, sb.NextChar})
      cmd.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c));
    if (SourceEof(run)) break;
    if (!run.Reader.ConditionOn) {
      HandleConditionCommand(run, cmd, true);
    } else if (cmd[0] >= '1' && cmd[0] <= '6') {
      const int level = cmd[0] - '0';
      // The flag is read before numbering and cleared once the node is linked, so only the first
      // heading after a frame command gets GroupFlag 1.
      const bool group = run.Document.FramePending;
      AdvanceHeadingNumber(run, static_cast<std::uint8_t>(level));
      if (level <= run.Ini.NewFileLevel || run.Document.FrameGroupActive) NumberNextFile(run);
      THeadingNode* node = NewHeadingNode(run);
      node->HeadingNumber = run.Numbering.HeadingCounter;
      node->FileNumber = static_cast<std::int16_t>(run.Numbering.FileCounter);
      node->GroupFlag = group ? 1 : 0;
      while (!SourceEof(run) && sb.NextChar != 0x0D) ReadSourceChar(run);
      node->SourcePosition = static_cast<std::int32_t>(sb.Position);
      ReadHeadingTitle(run, *node);
      // A heading whose level above has no node yet (a .3 right after a .1) has no parent and
      // joins the root list.
      THeadingNode* parent = level > 1 ? last[level - 1] : nullptr;
      THeadingNode** slot = parent ? &parent->FirstChild : &run.Passes.HeadingTreeRoot;
      while (*slot) slot = &(*slot)->NextSibling;
      *slot = node;
      last[level] = node;
      // A new heading ends every deeper branch, so a later deeper heading cannot attach under an
      // older sibling.
      for (int l = level + 1; l < 8; ++l) last[l] = nullptr;
      current = node;
      run.Document.FramePending = false;
    } else if (cmd == "WA" || cmd == "FA") {
      NoteFrameCommand(run);
    } else if (cmd == "ID") {
      ReadDotCommandLine(run);
      // The word runs to the first blank, or is the whole line when there is none: ".ID intro
      // page" gives "intro".
      const std::string word = run.Reader.DotLine.substr(0, run.Reader.DotLine.find(' '));
      // Only the first non-empty .ID word under a heading is kept.
      if (current && !current->OwnString && !word.empty())
        current->OwnString = KeepOwnString(run, word);
      const std::int16_t file = static_cast<std::int16_t>(run.Numbering.FileCounter);
      bool marked = false;
      // At most one mark per output file: the first .ID there that passes IsSafePageWord, and only
      // when the HTML writer writes the target.
      for (const TIdMark& m : run.FileNames.IdMarkList) marked = marked || m.FileNumber == file;
      if (run.Ini.Target.WrittenBy(kHtmlTargetWriter) && !marked && IsSafePageWord(word))
        run.FileNames.IdMarkList.push_back({file, word});
    } else {
      HandleConditionCommand(run, cmd, true);
    }
    while (!SourceEof(run) && sb.NextChar != 0x0D) ReadSourceChar(run);
    // Each command line ends here, so the line offset for messages is cleared after it.
    run.Lines.ErrorLineOffset = 0;
  }
}

// The prepasses over the heading pass's stand-in.
inline void RunPrepassesWithFakeHeadings(CompilerRun& run) {
  run.Reader.PrePassRunning = true;
  // The index character is reset before each of the two passes so that both start from the same
  // value.
  ResetIndexChar(run);
  FakeHeadingPass(run);
  ResetIndexChar(run);
  CollectIndexAndLinks(run);
}

// Steps through the heading tree in pre-order, keeping ancestors on an explicit stack whose slot 0
// stays unused. With A holding children B and C, then D: A gives B (A pushed, depth 1), B gives C,
// C pops A and gives D, and D gives nullptr once depth is 0. Parents are at most five levels deep,
// so 8 slots are enough.
inline THeadingNode* NextPreOrder(THeadingNode* node, std::array<THeadingNode*, 8>& stack,
                                  int& depth) {
  if (!node) return nullptr;
  if (node->FirstChild) {
    stack[++depth] = node;
    return node->FirstChild;
  }
  while (node) {
    if (node->NextSibling) return node->NextSibling;
    node = depth > 0 ? stack[depth--] : nullptr;
  }
  return nullptr;
}

// The output pass's text loop, reduced to what the link writer needs: one output text,
// headings as <hN> lines, index lines through the marker writer, paragraph breaks.
inline void FakeOutputPass(CompilerRun& run) {
  TSourceBuffer& sb = run.Source;
  TLinkPassState& lp = run.LinkPass;
  TLinkWriterState& lw = run.LinkWriter;
  run.Reader.PrePassRunning = false;
  run.Reader.ConditionOn = true;
  run.Reader.IfOpen = false;
  ResetFrameGroupState(run);
  run.Numbering.FileCounter = -1;
  ResetIndexChar(run);
  lw.MarkedExpression.clear();
  Target(run).StartOutputPass(run);
  lw.InIndexExpression = false;
  lw.OpenLinkEnd = 0;
  run.Passes.CurrentFrameGroupNumber = -1;
  run.Document.LocalLinks = true;
  lp.ExternalBlock = false;
  lp.UrlBlock = false;
  lp.LevelCursors.fill(nullptr);
  run.Document.CurrentLevel = 1;
  run.Passes.CurrentTopicNode = nullptr;
  RewindSource(run);
  PrimeReaderWindow(run);
  sb.LineEndCount = 0;
  std::string& out = run.Passes.OutputFile;
  std::array<THeadingNode*, 8> stack{};
  int depth = 0;
  THeadingNode* node = nullptr;
  bool first = true;
  while (!SourceEof(run)) {
    ReadSourceChar(run);
    // A link that ends inside the running text is closed as soon as the reader reaches its end
    // position.
    if (lw.OpenLinkEnd != 0 && sb.Position == lw.OpenLinkEnd) CloseOpenLink(run);
    if (sb.NextChar == '.' && sb.CurChar == 0x0D) {
      // Pending line ends before a dot command are written as a single CRLF, unless the output
      // already ends a line.
      if (sb.LineEndCount > 0 && !out.empty() && out.back() != '\n') out += "\r\n";
      std::string line;
      // The loop stops with the command line's carriage return in NextChar, or at the end of the
      // source; `line` holds the command letters and their argument without the dot.
      while (!SourceEof(run)) {
        ReadSourceChar(run);
        if (sb.NextChar == 0x0D) break;
        line.push_back(static_cast<char>(sb.NextChar));
      }
      std::string cmd = line.substr(0, 2);
      for (char& c : cmd)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      run.Reader.DotLine = line;
      sb.LineEndCount = 0;
      // Its line end is counted already; messages name the dot line itself.
      run.Lines.ErrorLineOffset = sb.NextChar == 0x0D ? 1 : 0;
      // The guard clears the offset however this iteration is left, including each continue below.
      struct OffsetReset {
        CompilerRun& r;
        ~OffsetReset() { r.Lines.ErrorLineOffset = 0; }
      } reset{run};
      if (!run.Reader.ConditionOn) {
        HandleConditionCommand(run, cmd, false);
        continue;
      }
      if (!cmd.empty() && cmd[0] >= '1' && cmd[0] <= '6') {
        EmitLinkedChar(run, 0);
        const std::uint8_t level = static_cast<std::uint8_t>(cmd[0] - '0');
        CloseOpenToggles(run);
        ClearLinkedInTopic(run);
        lp.HeadingOpensFrameGroup = run.Document.FramePending;
        const std::uint8_t old = run.Document.CurrentLevel;
        run.Document.CurrentLevel = level;
        AdvanceHeadingNumber(run, level);
        if (level <= run.Ini.NewFileLevel || run.Document.FrameGroupActive) NumberNextFile(run);
        run.Document.FramePending = false;
        node = first ? run.Passes.HeadingTreeRoot : NextPreOrder(node, stack, depth);
        first = false;
        // The first heading fills cursor 1; each later one fills the cursor of its own level.
        if (!lp.LevelCursors[1])
          lp.LevelCursors[1] = node;
        else if (level > old)
          lp.LevelCursors[level] = node;
        else
          lp.LevelCursors[level] = node;
        run.Passes.CurrentTopicNode = node;
        out += "<h" + std::to_string(level) + ">";
        run.Markup.CollectingHeading = true;
        // That read moves the command line's carriage return into CurChar.
        ReadSourceChar(run);  // first character of the title line
        while (!SourceEof(run) && sb.NextChar != 0x0D) {
          EmitLinkedChar(run, sb.NextChar);
          ReadSourceChar(run);
        }
        EmitLinkedChar(run, 0);
        run.Markup.CollectingHeading = false;
        out += "</h" + std::to_string(level) + ">\r\n";
        sb.LineEndCount = 0;
        continue;
      }
      std::string rest = line.size() > 2 ? line.substr(2) : std::string();
      if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
      if (cmd == "SW" || cmd == "IN" || cmd == "SV" || cmd == "IT" || cmd == "IV") {
        EmitLinkedChar(run, 0);
        // The expression is cut to 199 characters; SV, IT and IV pass true to WriteIndexMarker,
        // while SW and IN pass false.
        lw.MarkedExpression = rest.substr(0, 199);
        lw.MarkedExpressionWords = true;
        WriteIndexMarker(run, cmd != "SW" && cmd != "IN", false);
      } else if (cmd == "UR") {
        run.Document.LocalLinks = false;
        lp.ExternalBlock = UrlBlocksAllowed(run);
        lp.UrlBlock = lp.ExternalBlock;
      } else if (cmd == "LO" || (cmd == "EX" && rest.empty())) {
        run.Document.LocalLinks = true;
        lp.ExternalBlock = false;
        lp.UrlBlock = false;
      } else if (cmd == "EX") {
        run.Document.LocalLinks = false;
        lp.UrlBlock = false;
        // An external block opens only when the IPF or RTF writer writes the target and the
        // argument names a help or program file.
        lp.ExternalBlock = (run.Ini.Target.WrittenBy(kIpfTargetWriter) ||
                            run.Ini.Target.WrittenBy(kRtfTargetWriter)) &&
                           (IsHelpFileName(run, rest) || IsProgramFileName(run, rest));
      } else if (cmd == "IC" || cmd == "ST" || cmd == "IZ") {
        // One leading blank is dropped unless it is the only character, so ".IC #" sets '#' and
        // ".IC " sets a blank.
        std::string_view r = line.size() > 2 ? std::string_view(line).substr(2) : "";
        if (!r.empty() && r[0] == ' ' && r.size() > 1) r.remove_prefix(1);
        if (!r.empty()) lp.IndexChar = static_cast<std::uint8_t>(r[0]);
      } else if (cmd == "WA" || cmd == "FA") {
        if (FrameCommandTaken(run, rest)) run.Document.FramePending = true;
      } else if (cmd == "TI") {
        // The title line is read and dropped; nothing from it reaches the output.
        if (rest.empty())  // the title is the following line
          while (!SourceEof(run)) {
            ReadSourceChar(run);
            if (sb.NextChar == 0x0D) break;
          }
        sb.LineEndCount = 0;
      } else if (cmd == "HC") {
        // Only "ON" or "on" at the start of the argument turns raw markup on; "On" and anything
        // else turn it off.
        run.SourceText.RawMarkupOn = rest.rfind("ON", 0) == 0 || rest.rfind("on", 0) == 0;
      } else if (cmd == "IU") {
        run.Document.CaseFreeIndex = true;
      } else {
        HandleConditionCommand(run, cmd, false);
      }
      continue;
    }
    if (!run.Reader.ConditionOn) continue;
    if (sb.NextChar == 0x0D) {
      // A soft line end is a blank; counted line ends become a break before the next text.
      EmitLinkedChar(run, sb.LineEndCount == 0 ? ' ' : 0);
      continue;
    }
    // Two or more counted line ends make a paragraph break, and one makes a plain CRLF before the
    // next character.
    if (sb.LineEndCount >= 2) {
      WriteParagraphBreak(run);
      if (run.Ini.LinksPerParagraph && !run.Ini.Target.Is(kRtfTextRow)) ClearLinkedInTopic(run);
    } else if (sb.LineEndCount == 1) {
      out += "\r\n";
    }
    sb.LineEndCount = 0;
    EmitLinkedChar(run, sb.NextChar == 0x1C ? ' ' : sb.NextChar);  // a WordStar soft space
  }
  // The text still held is written out and a link left open is closed when the source ends.
  EmitLinkedChar(run, 0);
  if (lw.OpenLinkEnd != 0) CloseOpenLink(run);
  if (sb.LineEndCount > 0 && !out.empty() && out.back() != '\n') out += "\r\n";
}

}  // namespace skeldon
