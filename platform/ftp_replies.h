// Reading what the ftp client (tnftp) writes while it carries out a command: the server's
// replies it passes on, among lines of its own. The batch runner judges each line of an upload
// by it; it reads what a server sends, so it must take any bytes.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// A line that starts a server's reply: three digits, the first 1 to 5, then a blank or "-".
bool ftp_reply_start(std::string_view line);

// Whether a line is the client's own count of a transfer: "453 bytes sent in 00:00 (359.66
// KiB/s)", "1 byte received in 00:01 (1.00 KiB/s)".
bool ftp_transfer_count(std::string_view line);

// What the client said, parted into the server's replies and the client's own lines.
struct FtpClientSaid {
  std::string last_reply;  // the last line of the server's last reply; empty: none
  std::string complaint;   // the client's first complaint ("?Invalid command.", "Not connected.")
};

// Parts the client's output `said` (lines ending in LF or CR LF, the last one perhaps without)
// for the client named `client` ("tnftp": its own messages start "tnftp: "). The client passes
// each reply on as the server sent it, among lines of its own ("local: a.htm remote: a.htm",
// hash marks, a listing, its count of a transfer), and none of them is marked: a reply is read
// by its form alone. It is a line "NNN text", or the lines from "NNN-text" to the next that
// starts "NNN " (whatever the lines between hold). The one line of the client's that has that
// form too is its count of bytes, which a transfer of 100 to 599 bytes starts with a number a
// reply could have ("453 bytes sent in ..."): it is told by its own wording, and never taken
// for a reply. -v makes the client show the replies; it has no way to mark them.
FtpClientSaid part_ftp_client_output(std::string_view said, std::string_view client);

}  // namespace platform
