// Arbitrary bytes as what the ftp client wrote while it carried out one command of an upload,
// read as the batch runner reads it: the last reply found is a whole line of the input in a
// reply's final form ("NNN text"), the complaint a whole line too, and the same lines ending
// in CR LF instead of LF are read alike.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "platform/ftp_replies.h"

namespace {

std::set<std::string> LinesOf(std::string_view text) {
  std::set<std::string> lines;
  std::string line;
  for (const char c : text) {
    if (c != '\n') {
      line += c;
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.insert(line);
    line.clear();
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  lines.insert(line);
  return lines;
}

bool FinalReplyForm(std::string_view line) {
  return platform::ftp_reply_start(line) && line[3] == ' ';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return 0;
  const std::string_view said(reinterpret_cast<const char*>(data), size);
  const platform::FtpClientSaid parted = platform::part_ftp_client_output(said, "tnftp");
  const std::set<std::string> lines = LinesOf(said);
  if (!parted.last_reply.empty() &&
      (!FinalReplyForm(parted.last_reply) || !lines.count(parted.last_reply)))
    std::abort();
  if (!parted.complaint.empty() && !lines.count(parted.complaint)) std::abort();
  if (said.find('\r') == std::string_view::npos) {
    std::string crlf;
    for (const char c : said) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const platform::FtpClientSaid again = platform::part_ftp_client_output(crlf, "tnftp");
    if (again.last_reply != parted.last_reply || again.complaint != parted.complaint) std::abort();
  }
  return 0;
}
