#include "platform/ftp_commands.h"

#include <algorithm>
#include <iterator>

#include "platform/text.h"

namespace platform {

namespace {

// The client's commands, as its "help" lists them; it takes any unique beginning of one.
constexpr std::string_view kClientCommands[] = {
    "!",        "$",          "account", "append",  "ascii",    "bell",    "binary",   "bye",
    "case",     "cd",         "cdup",    "chmod",   "close",    "cr",      "debug",    "delete",
    "dir",      "disconnect", "edit",    "epsv",    "epsv4",    "epsv6",   "exit",     "features",
    "fget",     "form",       "ftp",     "gate",    "get",      "glob",    "hash",     "help",
    "idle",     "image",      "lcd",     "less",    "lpage",    "lpwd",    "ls",       "macdef",
    "mdelete",  "mdir",       "mget",    "mkdir",   "mls",      "mlsd",    "mlst",     "mode",
    "modtime",  "more",       "mput",    "mreget",  "msend",    "newer",   "nlist",    "nmap",
    "ntrans",   "open",       "page",    "passive", "pdir",     "pls",     "pmlsd",    "preserve",
    "progress", "prompt",     "proxy",   "put",     "pwd",      "quit",    "quote",    "rate",
    "rcvbuf",   "recv",       "reget",   "remopts", "rename",   "reset",   "restart",  "rhelp",
    "rmdir",    "rstatus",    "runique", "send",    "sendport", "set",     "site",     "size",
    "sndbuf",   "status",     "struct",  "sunique", "system",   "tenex",   "throttle", "trace",
    "type",     "umask",      "unset",   "usage",   "user",     "verbose", "xferbuf",  "?",
};

// Those that show a file through the user's pager, which runs what PAGER names.
constexpr std::string_view kClientPagers[] = {"less", "lpage", "more", "page",
                                              "pdir", "pls",   "pmlsd"};

// What an upload's script may ask of the client: the lines the batch writes, and in the
// "ftp command" setting the transfer modes and the client's own switches.
constexpr FtpCommand kFtpCommands[] = {
    {"open", FtpAnswer::server, false},   {"cd", FtpAnswer::server, false},
    {"mkdir", FtpAnswer::folder, false},  {"lcd", FtpAnswer::local, false},
    {"delete", FtpAnswer::server, false}, {"put", FtpAnswer::server, false},
    {"dir", FtpAnswer::server, false},    {"disconnect", FtpAnswer::server, false},
    {"close", FtpAnswer::server, false},  {"quit", FtpAnswer::ends, false},
    {"bye", FtpAnswer::ends, false},      {"ascii", FtpAnswer::server, true},
    {"binary", FtpAnswer::server, true},  {"image", FtpAnswer::server, true},
    {"type", FtpAnswer::local, true},     {"passive", FtpAnswer::local, true},
    {"epsv", FtpAnswer::local, true},     {"epsv4", FtpAnswer::local, true},
    {"epsv6", FtpAnswer::local, true},    {"sendport", FtpAnswer::local, true},
    {"hash", FtpAnswer::local, true},     {"progress", FtpAnswer::local, true},
    {"trace", FtpAnswer::local, true},
};

// The client command a word names as the client reads it: the command of that name, else the
// one command it begins; empty when it names none or several. Letter case as the Windows
// client reads it: none.
std::string_view ClientCommandOf(std::string_view word) {
  const std::string lower = ascii_lower(word);
  for (const std::string_view command : kClientCommands)
    if (command == lower) return command;
  std::string_view found;
  for (const std::string_view command : kClientCommands)
    if (!lower.empty() && command.substr(0, lower.size()) == lower) {
      if (!found.empty()) return {};
      found = command;
    }
  return found;
}

}  // namespace

const FtpCommand* find_ftp_command(std::string_view word) {
  const std::string_view command = ClientCommandOf(word);
  for (const FtpCommand& c : kFtpCommands)
    if (c.name == command) return &c;
  return nullptr;
}

bool ftp_client_pager(std::string_view word) {
  const std::string_view command = ClientCommandOf(word);
  return std::find(std::begin(kClientPagers), std::end(kClientPagers), command) !=
         std::end(kClientPagers);
}

std::string ftp_setting_commands() {
  std::string names;
  for (const FtpCommand& c : kFtpCommands)
    if (c.setting) names += (names.empty() ? "" : ", ") + std::string(c.name);
  return names;
}

}  // namespace platform
