// The automatic link writer: the last step of running text before the toggle and character
// output. It recognises index expressions, links words that name index entries (a phrase of
// several words as one link) and typed URLs, and counts the links for the summary page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace skeldon {

struct CompilerRun;
struct TIndexEntry;

inline constexpr std::size_t kMarkedExpressionMax = 255;

struct TLinkWriterState {
  std::string MarkedExpression;  // word, URL or index expression being collected
  bool InIndexExpression = false;
  bool MarkedExpressionWords = false;  // colon form: the expression may hold blanks
  std::uint8_t LastEmittedChar = 0x0D;
  bool CollectingUrl = false;
  std::size_t OpenLinkEnd = 0;  // read position where an open phrase link ends, 0 = none
  std::string LinkCloseText;    // closing of the link just opened
  bool UrlIconPending = true;
};

void EmitLinkedChar(CompilerRun& run, std::uint8_t ch);
// A doubled toggle character stands for that one character: running text keeps its first byte
// and a NUL in place of the second. Whether ch, the byte just read (NextChar), is that first
// byte, and whether it is the NUL after it.
bool IsDoubledToggleChar(const CompilerRun& run, std::uint8_t ch);
bool IsDoubledToggleRest(const CompilerRun& run, std::uint8_t ch);
bool MatchFollowingWords(CompilerRun& run, const TIndexEntry& entry);
void WriteUrlIcon(CompilerRun& run, const std::string& name);
// Closes a phrase link that is still open (the driver calls it at OpenLinkEnd).
void CloseOpenLink(CompilerRun& run);

}  // namespace skeldon
