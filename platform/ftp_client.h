// The ftp client (tnftp) as the batch runner talks with it: the script's lines one at a time
// through a socket, each followed by a marking command, the answers read back and judged, and
// the listing of a page's folder on the server.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/batch_runner.h"
#include "platform/ftp_commands.h"

namespace platform::batch {

// One line for the client, with what the runner makes of its answer.
struct ClientLine {
  std::string text;   // as the client gets it
  std::string shown;  // for a message: never the password
  FtpAnswer answer = FtpAnswer::server;
  // The page a delete names, as the script gives it: the server may no longer have it.
  std::string deleted = {};
};

// How a talk with the client ended: at the mark, at the client's end, or broken off by the person.
enum class Heard { mark, ended, broken_off };

// The ftp client: the one the tool map names, else tnftp, else "ftp" where that is tnftp; empty
// when there is none.
std::string FtpClient(const ToolMap& tools);

// One word for the client's command parser: a backslash takes the next character as it is.
std::string FtpWord(std::string_view text);

// A file name as a path the client reads as nothing else: "-" alone would be its standard
// input or output, and a name starting with "-" an option of the server's listing.
std::string FtpPath(std::string_view name);

// The server's last reply to a line ("226 Transfer complete.") and the client's own
// complaints ("?Invalid command.", "usage: ...", "Not connected.", "tnftp: ..."): the reason
// the line failed, empty when it succeeded.
std::string FailureOf(const ClientLine& line, const std::string& said, std::string_view client);

// Sends `input` to the client and takes its output until a line holding `mark` (the answer
// to the marking command sent after each line) or, with an empty mark, until the client
// closes its end. `said` gets the output before the mark.
Heard Converse(const BatchConsole& console, int socket, const std::string& input,
               const std::string& mark, std::string& said);

// Earlier versions handed the script over as "corvina-ftp-PID.in" in the temporary folder;
// one that a kill left there holds a password. Those of this user's ended runs go.
void RemoveOldClientFiles();

// Whether the server's folder of a page lists it: nothing when the listing cannot be had. Every
// server answers a listing of names (NLST), where the time or size of a file (MDTM, SIZE) is
// an extension that many lack, or answer 550 for reasons other than a missing file (SIZE in
// ASCII mode). The client writes the listing into a file of the runner's own, where no line
// of its own or of the server's can mix with the names.
std::optional<bool> ServerLists(const BatchConsole& console, int exchange, const std::string& mark,
                                const std::string& page, std::string_view client, Heard& heard);

// A mark no page name or server reply can foresee.
std::string RandomMark();

}  // namespace platform::batch
