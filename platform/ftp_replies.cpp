/*
 * Reads the client's output line by line and tells server replies from the client's own lines by
 * their form alone. A reply of several lines is tracked by its open code until the closing line,
 * and the result keeps only the last reply line and the first complaint.
 */
#include "platform/ftp_replies.h"

#include <algorithm>
#include <cctype>

namespace platform {

bool ftp_reply_start(std::string_view line) {
  return line.size() >= 4 && line[0] >= '1' && line[0] <= '5' &&
         std::isdigit(static_cast<unsigned char>(line[1])) &&
         std::isdigit(static_cast<unsigned char>(line[2])) && (line[3] == ' ' || line[3] == '-');
}

bool ftp_transfer_count(std::string_view line) {
  // The min turns npos into the size, so a line of digits only ends here with an empty rest.
  // Example: "453 bytes sent in 00:00 (359.66 KiB/s)" gives 3 digits, then the unit, "sent in "
  // and the closing "/s)", so it counts.
  const std::size_t digits = std::min(line.find_first_not_of("0123456789"), line.size());
  if (digits == 0) return false;
  std::string_view rest = line.substr(digits);
  for (const std::string_view unit : {" bytes ", " byte "}) {
    if (rest.substr(0, unit.size()) != unit) continue;
    rest.remove_prefix(unit.size());
    const bool counted = rest.substr(0, 8) == "sent in " || rest.substr(0, 12) == "received in ";
    return counted && rest.size() >= 3 && rest.substr(rest.size() - 3) == "/s)";
  }
  return false;
}

FtpClientSaid part_ftp_client_output(std::string_view said, std::string_view client) {
  FtpClientSaid parted;
  const std::string own = std::string(client) + ": ";
  std::string open;  // "NNN " of a reply of several lines not ended yet
  for (std::size_t start = 0; start < said.size();) {
    std::size_t end = said.find('\n', start);
    if (end == std::string_view::npos) end = said.size();
    std::string_view l = said.substr(start, end - start);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    start = end + 1;
    // Inside an open reply every line is skipped, and never taken as a complaint, until one starts
    // with the same code and a blank; that line becomes the last reply.
    if (!open.empty()) {
      if (l.substr(0, open.size()) == open) {
        parted.last_reply = l;
        open.clear();
      }
      continue;
    }
    if (ftp_reply_start(l) && !ftp_transfer_count(l)) {
      if (l[3] == '-')
        open = std::string(l.substr(0, 3)) + " ";
      else
        parted.last_reply = l;
    } else if (parted.complaint.empty() &&
               (l.starts_with('?') || l.starts_with("usage:") || l.starts_with("Not connected") ||
                l.starts_with("Login failed") || l.starts_with(own) || l.starts_with("ftp: "))) {
      // Only the first complaint is kept; later ones are dropped.
      parted.complaint = l;
    }
  }
  return parted;
}

}  // namespace platform
