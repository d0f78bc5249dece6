/*
 * Drives an outside command-line FTP client over a socket. It picks the client program, quotes
 * words in the client's command syntax, and converses with it: input is written while output is
 * shown on the console a line at a time, and an exchange ends when a random mark comes back, or
 * when the client closes or the console stops. The client's output is then judged for failure.
 * ServerLists combines these to ask whether a file exists on the server, and RemoveOldClientFiles
 * clears the temporary files left by processes that have ended.
 */
#include "platform/ftp_client.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/batch_lines.h"
#include "platform/decimal.h"
#include "platform/files.h"
#include "platform/ftp_replies.h"
#include "platform/process.h"
#include "platform/shown_names.h"

namespace platform::batch {

namespace {

// The client's output reaches the console a whole line at a time (all: the rest too),
// without the marking command's answer.
void ShowClientOutput(const BatchConsole& console, std::string& pending, const std::string& mark,
                      bool all) {
  // The whole line holding the mark is cut, newline included. Example: in "a\nx mark y\nb", start
  // is 1 and end is 10, so erase(2, 9) leaves "a\nb". With no newline before the mark, the length
  // end - npos wraps to end + 1.
  if (!mark.empty())
    if (const std::size_t at = pending.find(mark); at != std::string::npos) {
      const std::size_t start = pending.rfind('\n', at);
      const std::size_t end = pending.find('\n', at);
      pending.erase(start == std::string::npos ? 0 : start + 1,
                    end == std::string::npos ? std::string::npos : end - start);
    }
  // Unless all is set, a trailing partial line stays in pending until its newline arrives.
  std::size_t end = pending.size();
  if (!all) {
    const std::size_t lastLine = pending.rfind('\n');
    end = lastLine == std::string::npos ? 0 : lastLine + 1;
  }
  if (end > 0 && console.write) console.write(shown_text(std::string_view(pending).substr(0, end)));
  pending.erase(0, end);
}

}  // namespace

// A mapped "FTP" tool wins, with its first word looked up on the path. Otherwise tnftp is tried,
// then ftp only where its resolved path names tnftp. An empty result means no usable client.
std::string FtpClient(const ToolMap& tools) {
  if (const std::string* mapped = tools.find("FTP")) {
    const std::vector<std::string> words = split_command_line(*mapped);
    return words.empty() ? std::string() : find_on_path(words[0]);
  }
  std::string client = find_on_path("tnftp");
  if (!client.empty()) return client;
  // Debian's "ftp" is tnftp when the alternative points there.
  client = find_on_path("ftp");
  char real[4096];
  if (!client.empty() && ::realpath(client.c_str(), real) &&
      std::string_view(real).find("tnftp") != std::string_view::npos)
    return client;
  return {};
}

std::string FtpWord(std::string_view text) {
  if (text.empty()) return "\"\"";
  std::string word;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '"' || c == '\'' || c == '\\') word += '\\';
    word += c;
  }
  return word;
}

std::string FtpPath(std::string_view name) {
  return FtpWord(!name.empty() && name[0] == '/' ? std::string(name) : "./" + std::string(name));
}

// An empty result means success; the checks run in order. Folder answers never fail. A last reply
// not starting with 1, 2 or 3 is the failure, then the client's own complaint. A server-answered
// line with no reply, or with a reply other than 2xx, also fails.
std::string FailureOf(const ClientLine& line, const std::string& said, std::string_view client) {
  const FtpClientSaid parted = part_ftp_client_output(said, client);
  const std::string& lastReply = parted.last_reply;
  const std::string& complaint = parted.complaint;
  if (line.answer == FtpAnswer::folder) return {};
  if (!lastReply.empty() && lastReply[0] != '1' && lastReply[0] != '2' && lastReply[0] != '3')
    return lastReply;
  if (!complaint.empty()) return complaint;
  if (line.answer == FtpAnswer::server && (lastReply.empty() || lastReply[0] != '2'))
    return lastReply.empty() ? "no answer from the server" : lastReply;
  return {};
}

// Returns mark once the mark's line is complete, with said cut back to the text before that line;
// ended when the client closes; broken_off on interruption, any event on stop_fd, or a poll error.
// Without a mark, the write side is shut once all input is sent.
Heard Converse(const BatchConsole& console, int socket, const std::string& input,
               const std::string& mark, std::string& said) {
  std::size_t sent = 0;
  std::string pending;  // what the console has not been shown yet
  said.clear();
  if (input.empty()) ::shutdown(socket, SHUT_WR);
  for (;;) {
    if (const std::size_t at = mark.empty() ? std::string::npos : said.find(mark);
        at != std::string::npos && said.find('\n', at) != std::string::npos) {
      const std::size_t lineStart = said.rfind('\n', at);
      said.erase(lineStart == std::string::npos ? 0 : lineStart + 1);
      ShowClientOutput(console, pending, mark, true);
      return Heard::mark;
    }
    if (console.interrupted && console.interrupted()) return Heard::broken_off;
    // POLLOUT is asked for only while input remains, or poll would wake at once on every pass.
    pollfd fds[2] = {{socket, static_cast<short>(POLLIN | (sent < input.size() ? POLLOUT : 0)), 0},
                     {console.stop_fd, POLLIN, 0}};
    if (::poll(fds, console.stop_fd >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      return Heard::broken_off;
    }
    if (fds[1].revents != 0) return Heard::broken_off;
    if ((fds[0].revents & POLLOUT) != 0) {
      const ssize_t n =
          ::send(socket, input.data() + sent, input.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
      // A client that stopped reading gets no more.
      if (n < 0 && errno != EAGAIN && errno != EINTR) sent = input.size();
      if (n > 0) sent += static_cast<std::size_t>(n);
      if (sent == input.size() && mark.empty()) ::shutdown(socket, SHUT_WR);
    }
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      char buffer[4096];
      const ssize_t n = ::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) {
        said.append(buffer, static_cast<std::size_t>(n));
        pending.append(buffer, static_cast<std::size_t>(n));
        // While the mark sits in pending, output is held back so the final ShowClientOutput can
        // cut the mark's line.
        if (mark.empty() || pending.find(mark) == std::string::npos)
          ShowClientOutput(console, pending, {}, false);
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        ShowClientOutput(console, pending, mark, true);
        return Heard::ended;
      }
    }
  }
}

// Deletes corvina-ftp-<pid>.in and .out files whose process is gone (kill with signal 0 fails with
// ESRCH). Only regular files owned by the effective user are removed, checked with lstat so links
// are not followed.
void RemoveOldClientFiles() {
  const std::string folder = temp_directory();
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  constexpr std::string_view kPrefix = "corvina-ftp-";
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.substr(0, kPrefix.size()) != kPrefix) continue;
    const std::size_t dot = name.find('.', kPrefix.size());
    const std::string_view pid = name.substr(kPrefix.size(), dot - kPrefix.size());
    // At most 9 digits keeps the number below 10^9.
    if (dot == std::string_view::npos || pid.empty() || pid.size() > 9 ||
        pid.find_first_not_of("0123456789") != std::string_view::npos ||
        (name.substr(dot) != ".in" && name.substr(dot) != ".out"))
      continue;
    const auto number = static_cast<pid_t>(read_digits(pid).value);
    if (::kill(number, 0) == 0 || errno != ESRCH) continue;
    const std::string path = folder + "/" + std::string(name);
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
      ::unlink(path.c_str());
  }
  ::closedir(dir);
}

// Lists the page's folder into a temporary file with nlist and looks for its name there.
// "docs/a.txt" asks docs, "/a.txt" asks "/", and "a.txt" asks ".". Returns nullopt when the mark
// never came back, the client reported a failure, or the listing could not be read.
std::optional<bool> ServerLists(const BatchConsole& console, int exchange, const std::string& mark,
                                const std::string& page, std::string_view client, Heard& heard) {
  const std::size_t slash = page.find_last_of('/');
  const std::string name = slash == std::string::npos ? page : page.substr(slash + 1);
  std::string folder = slash == std::string::npos ? "." : page.substr(0, slash);
  if (folder.empty()) folder = "/";
  std::string listing = temp_directory() + "/corvina-ftp-list-XXXXXX";
  // mkstemp only reserves a unique name; the client writes the listing there.
  const int fd = ::mkstemp(listing.data());
  if (fd < 0) return std::nullopt;
  ::close(fd);
  const std::string text = "nlist " + (folder == "." || folder == "/" ? folder : FtpPath(folder)) +
                           " " + FtpWord(listing);
  const ClientLine check{text, text, FtpAnswer::server};
  std::string said;
  heard = Converse(console, exchange, text + "\nhelp " + mark + "\n", mark, said);
  const ReadTextResult names = read_text_file(listing);
  ::unlink(listing.c_str());
  if (heard != Heard::mark || !FailureOf(check, said, client).empty() || !names.ok())
    return std::nullopt;
  for (std::string listed : Lines(names.text)) {
    // Some servers name each file with the folder asked for.
    if (const std::size_t at = listed.find_last_of('/'); at != std::string::npos)
      listed.erase(0, at + 1);
    if (listed == name) return true;
  }
  return false;
}

// Returns 16 hex digits from 8 random bytes. If getrandom gives fewer bytes, the steady clock's
// count fills them instead.
std::string RandomMark() {
  unsigned char bytes[8] = {};
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    std::memcpy(bytes, &now, std::min(sizeof bytes, sizeof now));
  }
  std::string mark;
  for (const unsigned char b : bytes) {
    mark += "0123456789abcdef"[b >> 4];
    mark += "0123456789abcdef"[b & 15];
  }
  return mark;
}

}  // namespace platform::batch
