// Writers shared by every contents form: a heading as a link in the run's target, the IPF
// window attributes of a frame group, the NOFRAMES block and the BODY attributes of a page,
// and the nested contents list of the HTML contents page and the HTML Help contents (HHC).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "compiler/writers/html_page.h"

namespace skeldon {

struct WriterRun;
struct THeadingNode;

std::uint8_t GetGroupLevel(const WriterRun& run, std::uint8_t level);
std::string WriteIpfWindowPosition(const WriterRun& run, bool headingForm, std::uint8_t windowLevel,
                                   const THeadingNode& node);
void WriteNoFramesBlock(WriterRun& run, std::string& f, std::string_view fileName,
                        const THeadingNode* node, TPageKind pageKind);
void WriteBodyAttributes(WriterRun& run, std::string& f, bool quoteEscaping,
                         const THeadingNode* node, TPageKind pageKind);
void WriteHtmlContents(WriterRun& run);

}  // namespace skeldon
