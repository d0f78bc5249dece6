// The commands of the ftp client (tnftp) that an upload's script may give, as the client reads
// their names, and what the batch runner makes of the client's answer to each.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// What the runner makes of the ftp client's answer to a command of an upload's script.
enum class FtpAnswer {
  server,  // the server must take it: its last reply is 2xx
  local,   // the client's own switch: it fails when the client complains or the server refuses
  folder,  // mkdir: the folder may be there already, and the "cd" after it tells
  ends,    // quit: the client ends
};
struct FtpCommand {
  std::string_view name;  // the client's full name
  FtpAnswer answer;
  bool setting;  // may stand in the project's "ftp command" setting
};
// The command of an upload's ftp script that `word` names as the client reads it (any letter
// case; the command of that name, else the one client command the word begins); nullptr when
// the word names none, several, or one an upload does not need (a shell, a pager, ...).
const FtpCommand* find_ftp_command(std::string_view word);
// Whether `word` names one of the client's pagers.
bool ftp_client_pager(std::string_view word);
// The commands the "ftp command" setting may name, for a message: "ascii, binary, ...".
std::string ftp_setting_commands();

}  // namespace platform
