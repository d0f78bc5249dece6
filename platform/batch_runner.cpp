#include "platform/batch_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

#include "platform/batch_lines.h"
#include "platform/files.h"
#include "platform/ftp_client.h"
#include "platform/ftp_commands.h"
#include "platform/help_compiler_project.h"
#include "platform/process.h"
#include "platform/shown_names.h"
#include "platform/staged_files.h"
#include "platform/text.h"

namespace platform {

using batch::BareProgramName;
using batch::ClientLine;
using batch::Converse;
using batch::EchoLine;
using batch::FailureOf;
using batch::FtpClient;
using batch::FtpPath;
using batch::FtpWord;
using batch::HasSetting;
using batch::Heard;
using batch::LineError;
using batch::Lines;
using batch::ParseEcho;
using batch::RandomMark;
using batch::RemoveOldClientFiles;
using batch::ServerLists;
using batch::Trim;
using batch::Trimmed;
using batch::Upper;
using batch::Utf8Sitemap;
using batch::Words;

namespace {

struct Program {
  std::string path;
  std::vector<std::string> leading;  // arguments the tool map puts before the batch's own
};

class Runner {
 public:
  Runner(const ToolMap& tools, const BatchConsole& console)
      : tools_(tools), console_(console), directory_(current_directory()) {}

  BatchResult Run(std::string_view path) {
    const ReadTextResult file = read_text_file(path);
    if (!file.ok()) {
      BatchResult result;
      result.error = "cannot read " + std::string(path) + ": " + file_error_text(file.error);
      result.exit_code = 1;
      return result;
    }
    if (BatchResult refused = RefuseControlCharacters(file.text); !refused.error.empty())
      return refused;
    FindFtpScripts(file.text);
    return RunLines(file.text);
  }

 private:
  // A control character (a NUL above all) would make two names of one: an echo line's file
  // would no longer be the script the "ftp -s:" line names, and the login would reach the
  // disk. No line of such a batch runs.
  static BatchResult RefuseControlCharacters(const std::string& text) {
    BatchResult result;
    std::size_t number = 0;
    for (const std::string& line : Lines(text)) {
      ++number;
      const auto bad = std::find_if(line.begin(), line.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
      });
      if (bad == line.end()) continue;
      result.error = "line " + std::to_string(number) + " holds the control character " +
                     std::to_string(static_cast<unsigned char>(*bad)) +
                     "; no line of the batch was run";
      result.line = number;
      result.exit_code = 1;
      return result;
    }
    return result;
  }

  // The names "ftp -s:" lines give their scripts, known before the first echo line writes one.
  void FindFtpScripts(const std::string& text) {
    for (const std::string& raw : Lines(text)) {
      const std::string line = Trim(raw);
      const std::size_t blank = line.find_first_of(" \t");
      if (blank == std::string::npos || Upper(line.substr(0, blank)) != "FTP") continue;
      try {
        const std::vector<std::string> words = Words(line.substr(blank + 1));
        if (words.size() == 1 && Upper(words[0].substr(0, 3)) == "-S:")
          ftpScripts_.emplace(words[0].substr(3), std::string());
      } catch (const LineError&) {
        // The line is refused when the batch reaches it.
      }
    }
  }

  BatchResult RunLines(const std::string& text) {
    BatchResult result;
    std::size_t number = 0;
    for (const std::string& line : Lines(text)) {
      if (ended_) break;
      if (console_.interrupted && console_.interrupted()) {
        stopped_ = true;
        break;
      }
      ++number;
      try {
        RunLine(line);
      } catch (const LineError& e) {
        result.error = "line " + std::to_string(number) + " \"" + line + "\": " + e.reason;
        result.line = number;
        result.exit_code = 1;
        return result;
      }
    }
    result.stopped = stopped_;
    result.exit_code = stopped_ && exitCode_ == 0 ? 1 : exitCode_;
    return result;
  }

  using Handler = void (Runner::*)(const std::string& rest);
  struct Command {
    const char* name;
    Handler handler;
  };

  void RunLine(const std::string& raw) {
    const std::string line = Trim(raw);
    if (line.empty()) return;
    if (Upper(line) == "@ECHO OFF") return;
    if (line.size() == 2 && line[1] == ':' && is_ascii_letter(line[0]))
      return;  // a drive change: the "cd" line that follows names the whole path
    const std::size_t blank = line.find_first_of(" \t");
    const std::string word = Upper(line.substr(0, blank));
    const std::string rest = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    static const Command kCommands[] = {
        {"REM", &Runner::Remark}, {"MODE", &Runner::Ignored},       {"CLS", &Runner::Ignored},
        {"ECHO", &Runner::Echo},  {"CD", &Runner::ChangeDirectory}, {"PAUSE", &Runner::Pause},
        {"EXIT", &Runner::Exit},  {"DEL", &Runner::Delete},         {"MD", &Runner::MakeDirectory},
        {"COPY", &Runner::Copy},  {"START", &Runner::Start},        {"FTP", &Runner::Ftp},
    };
    for (const Command& command : kCommands)
      if (word == command.name) return (this->*command.handler)(rest);
    throw LineError{"not a line this runner knows"};
  }

  // The file a name of a batch line means. A disk name (disk_name_prefix) counts from the
  // batch's folder too and stays marked as one for the file functions.
  std::string Local(const std::string& written) const {
    if (written.empty()) return directory_;
    const std::string name = windows_path(written);
    if (const std::optional<std::string_view> exact = ExactPart(name))
      return exact_disk_name((*exact)[0] == '/' ? std::string(*exact)
                                                : directory_ + "/" + std::string(*exact));
    return resolve_path(InFolder(name));
  }
  // The file a line writes, deletes or makes: the folders found as Local finds them, the last
  // part exactly as written, so that a file whose name differs only in case stays untouched.
  std::string LocalOutput(const std::string& name) const {
    if (name.empty() || ExactPart(name)) return Local(name);
    return output_path(InFolder(windows_path(name)));
  }
  // What LocalOutput gave, for a look-up that must not find another case either.
  static std::string Exact(const std::string& local) {
    return ExactPart(local) ? local : exact_disk_name(local);
  }
  // A name of a batch line counted from the batch's folder.
  std::string InFolder(const std::string& name) const {
    const bool absolute = is_path_separator(name[0]) || (name.size() >= 2 && name[1] == ':');
    return absolute ? name : directory_ + "/" + name;
  }
  // The path on the disk of what Local gave: without the mark of a disk name.
  static std::string OnDisk(const std::string& local) {
    const std::optional<std::string_view> exact = ExactPart(local);
    return exact ? std::string(*exact) : local;
  }
  // The path on the disk after disk_name_prefix; nothing when the name has none.
  static std::optional<std::string_view> ExactPart(std::string_view name) {
    if (name.size() <= disk_name_prefix.size() ||
        name.substr(0, disk_name_prefix.size()) != disk_name_prefix)
      return std::nullopt;
    return name.substr(disk_name_prefix.size());
  }
  // A folder as a program or the batch's own folder takes it: the path on the disk.
  std::string LocalFolder(const std::string& name) const { return OnDisk(Local(name)); }

  // What the console shows holds no control character of a name (of the folder the batch runs
  // in, of a page as the server lists it): each is shown escaped.
  void Say(std::string_view text) {
    if (console_.write) console_.write(shown_text(std::string(text) + "\n"));
  }
  void Fail(std::string_view text, int code = 1) {
    Say(text);
    if (exitCode_ == 0) exitCode_ = code;
  }

  void Remark(const std::string&) {}
  void Ignored(const std::string& rest) { Words(rest); }

  void Echo(const std::string& rest) {
    const EchoLine echo = ParseEcho(rest);
    if (echo.text.empty() && echo.file.empty()) throw LineError{"echo without text"};
    if (echo.file.empty()) return Say(echo.text);
    const std::string output = LocalOutput(echo.file);
    const std::string target = OnDisk(output);
    if (const auto script = ftpScripts_.find(echo.file); script != ftpScripts_.end()) {
      // The script holds the password: it stays in memory. A copy an older run left on the
      // disk goes.
      RemoveLeftover(output);
      script->second = (echo.append ? script->second : std::string()) + echo.text + "\r\n";
      return;
    }
    // Echo files here are ftp scripts, which hold a password: only the owner reads them.
    // Non-blocking: a pipe under the name would hold the batch; only plain files are written.
    const int fd = ::open(target.c_str(),
                          O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK |
                              (echo.append ? O_APPEND : O_TRUNC),
                          0600);
    // ENXIO: a pipe that no one reads.
    if (fd < 0 && errno == ENXIO) throw LineError{"cannot write " + target + ": not a file"};
    if (fd < 0) throw LineError{"cannot write " + target + ": " + std::strerror(errno)};
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      throw LineError{"cannot write " + target + ": not a file"};
    }
    // A file left from before keeps no wider mode than a new one gets.
    ::fchmod(fd, 0600);
    const std::string bytes = echo.text + "\r\n";
    const bool written =
        ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    if (!written) throw LineError{"cannot write " + target};
  }

  void ChangeDirectory(const std::string& rest) {
    const std::vector<std::string> words = Words(rest);
    if (words.size() != 1) throw LineError{"cd wants one folder"};
    const std::string folder = LocalFolder(words.front());
    // Going on in another folder would delete or copy the wrong files.
    if (!directory_exists(folder)) throw LineError{"no folder " + words.front()};
    directory_ = folder;
  }

  void Pause(const std::string& rest) {
    if (!Trim(rest).empty()) throw LineError{"pause takes nothing"};
    if (console_.write) console_.write("Press any key to continue . . .\n");
    if ((console_.pause && !console_.pause()) || (console_.interrupted && console_.interrupted())) {
      stopped_ = true;
      ended_ = true;
    }
  }

  void Exit(const std::string& rest) {
    if (!Trim(rest).empty()) throw LineError{"exit takes nothing"};
    ended_ = true;
  }

  void Delete(const std::string& rest) {
    const std::vector<std::string> words = Words(rest);
    if (words.size() != 1) throw LineError{"del wants one file"};
    // A page's exact name on the disk may hold "*" or "?": it names that one file.
    if (words.front().find_first_of("*?") != std::string::npos && !ExactPart(words.front()))
      throw LineError{"del takes no wildcards"};
    const std::string file = LocalOutput(words.front());
    if (const auto script = ftpScripts_.find(words.front()); script != ftpScripts_.end()) {
      script->second.clear();
      return RemoveLeftover(file);
    }
    if (!file_exists(Exact(file))) return Say("Could Not Find " + file);
    if (!erase_file(file)) Fail("cannot delete " + file);
  }

  // `file` as LocalOutput gives it.
  void RemoveLeftover(const std::string& file) {
    struct stat st;
    if (::lstat(OnDisk(file).c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && !erase_file(file))
      throw LineError{"cannot delete " + file};
  }

  void MakeDirectory(const std::string& rest) {
    const std::vector<std::string> words = Words(rest);
    if (words.size() != 1) throw LineError{"md wants one folder"};
    const std::string folder = LocalOutput(words.front());
    if (directory_exists(Exact(folder)))
      return Say("A subdirectory or file " + words.front() + " already exists.");
    if (!create_directory(folder)) Fail("cannot create the folder " + folder);
  }

  void Copy(const std::string& rest) {
    const std::vector<std::string> words = Words(rest);
    if (words.size() != 2) throw LineError{"copy wants a source and a destination"};
    const CopyResult copy = copy_file_keeping_time(Local(words[0]), LocalOutput(words[1]));
    if (!copy.ok()) Fail(copy.reason);
  }

  // The program for a name of a batch line: the tool map, then the suite's defaults, then PATH.
  // A name without an extension ("chmcmd", "IPFC") is looked up on PATH as written; the tool map
  // and the defaults, which hold Windows names, know it with ".EXE" too.
  std::optional<Program> FindProgram(const std::string& name) const {
    Program program;
    std::vector<std::string> words;
    const bool noExtension = BareProgramName(name).find('.') == std::string::npos;
    const std::string withExe = noExtension ? name + ".EXE" : name;
    const std::string* mapped = tools_.find(name);
    if (mapped == nullptr && noExtension) mapped = tools_.find(withExe);
    if (mapped != nullptr) {
      words = split_command_line(*mapped);
    } else {
      const std::string bare = Upper(BareProgramName(withExe));
      std::vector<const char*> defaults;
      if (bare == "HHC.EXE" || bare == "HHW.EXE") defaults = {"chmcmd"};
      if (bare == "HH.EXE") defaults = {"xchm", "kchmviewer", "xdg-open"};
      for (const char* d : defaults)
        if (!find_on_path(d).empty()) {
          words = {d};
          break;
        }
      if (words.empty()) words = {name};
    }
    if (words.empty()) return std::nullopt;
    const bool windowsName =
        words[0].find('\\') != std::string::npos || (words[0].size() >= 2 && words[0][1] == ':');
    program.path = find_on_path(windowsName ? Local(words[0]) : words[0]);
    if (program.path.empty()) return std::nullopt;
    program.leading.assign(words.begin() + 1, words.end());
    return program;
  }

  // chmcmd reads "/" separators only and names files relative to the project: it gets a copy
  // of the project with "/" and runs in the project's folder. It reads the contents and the
  // index as UTF-8 and takes character references in them as they stand, where the Windows help
  // compiler reads the Windows code page and the references the suite writes: it gets copies of
  // both in UTF-8, its references read, which the project's copy names. The title stays in the
  // Windows code page, which a language of that code page declares where the project names
  // none (without one the help file declares no language to read it in).
  void RunChmcmd(const Program& program, std::vector<std::string> args) {
    std::string folder;
    std::vector<std::string> copies;
    const auto eraseCopies = [&copies] {
      // The copies are ours and made anew by every run; one left behind changes nothing the
      // compiler makes, so the compiler's result stands.
      for (const std::string& copy : copies) (void)erase_file(copy);
    };
    for (std::string& arg : args) {
      if (arg.size() < 4 || Upper(arg.substr(arg.size() - 4)) != ".HHP") continue;
      // Start gave the project's own path where it found the file.
      const std::string project = arg[0] == '/' || ExactPart(arg) ? arg : Local(arg);
      const ReadTextResult text = read_text_file(project);
      if (!text.ok()) {
        eraseCopies();
        return Fail("cannot read the help project " + project);
      }
      const std::size_t sep = project.find_last_of('/');
      folder = sep == std::string::npos ? directory_ : project.substr(0, sep);
      const std::string bare = project.substr(sep + 1);
      const std::string stem = bare.substr(0, bare.size() - 4) + "-linux";
      std::string copied;
      const bool languageNamed = HasSetting(text.text, "LANGUAGE");
      for (std::size_t at = 0; at < text.text.size();) {
        std::size_t end = text.text.find('\n', at);
        end = end == std::string::npos ? text.text.size() : end + 1;
        std::string line = text.text.substr(at, end - at);
        at = end;
        for (char& c : line)
          if (c == '\\') c = '/';
        const std::size_t equals = line.find('=');
        const std::string key = Upper(Trimmed(line.substr(0, equals)));
        if (equals != std::string::npos && (key == "CONTENTS FILE" || key == "INDEX FILE")) {
          const std::string named = Trimmed(line.substr(equals + 1));
          const std::string sitemap = folder + "/" + named;
          const ReadTextResult map = read_text_file(sitemap);
          if (!named.empty() && map.ok()) {
            const std::string copy = stem + (key == "INDEX FILE" ? ".hhk" : ".hhc");
            if (write_file(folder + "/" + copy, Utf8Sitemap(map.text)) != FileError::none) {
              eraseCopies();
              return Fail("cannot write " + folder + "/" + copy);
            }
            copies.push_back(folder + "/" + copy);
            line = line.substr(0, equals + 1) + copy + "\r\n";
          }
        }
        copied += line;
        if (Upper(Trimmed(line)) == "[OPTIONS]" && !languageNamed)
          copied += "Language=0x409 English (United States)\r\n";
      }
      const std::string copy = folder + "/" + stem + ".hhp";
      if (write_file(copy, copied) != FileError::none) {
        eraseCopies();
        return Fail("cannot write " + copy);
      }
      copies.push_back(copy);
      arg = stem + ".hhp";
    }
    std::vector<std::string> all = program.leading;
    all.insert(all.end(), args.begin(), args.end());
    SpawnOptions options;
    options.working_directory = folder.empty() ? directory_ : folder;
    const SpawnResult started = start_program(program.path, all, options, true);
    const int code = started.ok() ? wait_program(started.pid) : -1;
    eraseCopies();
    if (!started.ok()) return Fail(started.error);
    if (code != 0)
      Fail(BareProgramName(program.path) + " ended with code " + std::to_string(code),
           code < 0 ? 1 : code);
  }

  void Start(const std::string& rest) {
    std::vector<std::string> words = Words(rest);
    if (words.size() < 2 || Upper(words[0]) != "/W")
      throw LineError{"START /W and a program wanted"};
    const std::string name = words[1];
    std::vector<std::string> args(words.begin() + 2, words.end());
    // The batch names files as Windows does ("book\BOOK.CHM"); the program gets the file's own
    // path on this disk.
    for (std::string& arg : args)
      if (file_exists(Local(arg))) arg = Local(arg);
    const std::optional<Program> program = FindProgram(name);
    if (!program) return Fail("program not found: " + name + " (name it in tools.conf)", 9009);
    if (BareProgramName(program->path) == "chmcmd") return RunChmcmd(*program, args);
    std::vector<std::string> all = program->leading;
    all.insert(all.end(), args.begin(), args.end());
    SpawnOptions options;
    options.working_directory = directory_;
    const SpawnResult started = start_program(program->path, all, options, true);
    if (!started.ok()) return Fail(started.error, 9009);
    const int code = wait_program(started.pid);
    if (code != 0) Fail(name + " ended with code " + std::to_string(code), code < 0 ? 1 : code);
  }

  [[noreturn]] static void RefuseScriptLine(const std::string& line, const std::string& why) {
    throw LineError{"the ftp script's line \"" + line + "\" " + why};
  }

  // The script as the Windows client takes it (user and password on the two lines after
  // "open") turned into the client's own: "user NAME PASSWORD", every command by its full name,
  // every word given whole, local folders resolved. A line with a command an upload does not
  // need (a shell, a pager, ...) is refused.
  std::vector<ClientLine> ClientScript(const std::string& script) {
    const std::vector<std::string> lines = Lines(script);
    if (lines.size() < 3 || Upper(lines[0].substr(0, 5)) != "OPEN ")
      throw LineError{"the ftp script must start with open, user and password"};
    std::vector<ClientLine> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i == 1) {
        out.push_back({"user " + FtpWord(lines[1]) + " " + FtpWord(lines[2]), "user " + lines[1],
                       FtpAnswer::server});
        continue;
      }
      if (i == 2) continue;
      const std::string line = Trim(lines[i]);
      if (line.empty()) continue;
      if (line[0] == '!') RefuseScriptLine(line, "runs a shell");
      const std::vector<std::string> words = split_command_line(line);
      const FtpCommand* command = find_ftp_command(words[0]);
      const std::string_view name = command ? command->name : std::string_view();
      // The client takes a local name starting with "|" as a command to run. The page a put,
      // dir or delete names goes as a path ("./|x.htm"), which it reads as a file.
      const bool pagePath = name == "put" || name == "dir" || name == "delete";
      for (std::size_t w = pagePath ? 2 : 1; w < words.size(); ++w)
        if (words[w].find_first_of("|!") != std::string::npos)
          RefuseScriptLine(line, "names a command to run");
      if (!command && ftp_client_pager(words[0])) RefuseScriptLine(line, "starts a pager");
      if (!command) RefuseScriptLine(line, "is no command an upload needs");
      std::string client(name);
      for (std::size_t w = 1; w < words.size(); ++w) {
        if (name == "lcd") {
          pageFolders_.push_back(LocalFolder(words[w]));
          client += " " + FtpWord(pageFolders_.back());
        } else if (w == 1 && (name == "put" || name == "dir" || name == "delete"))
          client += " " + FtpPath(words[w]);
        else
          client += " " + FtpWord(words[w]);
      }
      // The server keeps the page under its own name, not the path the client reads it from.
      if (name == "put" && words.size() == 2) client += " " + FtpWord(words[1]);
      out.push_back({client, line, command->answer,
                     name == "delete" && words.size() == 2 ? words[1] : std::string()});
    }
    return out;
  }

  void Ftp(const std::string& rest) {
    const std::vector<std::string> words = Words(rest);
    if (words.size() != 1 || Upper(words[0].substr(0, 3)) != "-S:")
      throw LineError{"ftp wants -s: and a script"};
    const std::string name = words[0].substr(3);
    std::string text;
    if (const auto script = ftpScripts_.find(name);
        script != ftpScripts_.end() && !script->second.empty()) {
      text = script->second;
    } else {
      const ReadTextResult file = read_text_file(Local(name));
      if (!file.ok()) throw LineError{"cannot read the ftp script " + Local(name)};
      text = file.text;
    }
    const std::vector<ClientLine> lines = ClientScript(text);
    RemoveOldClientFiles();
    const std::string client = FtpClient(tools_);
    // Without a client nothing reached the server, and the lines after this must not record
    // an upload: the batch stops here.
    if (client.empty())
      throw LineError{"no ftp client found (install tnftp or name one in tools.conf)"};
    if (!HoldPageFolders() || (console_.interrupted && console_.interrupted())) {
      stopped_ = ended_ = true;
      return;
    }
    SpawnOptions options;
    options.working_directory = directory_;
    options.exchange = true;
    // A batch killed outright (SIGKILL, no handler runs) takes its client with it: left alone,
    // the client would go on sending pages the mirror never records.
    options.end_with_caller = true;
    // -g: names are files, never patterns. -v: the server's replies are shown, and read here.
    const SpawnResult started = start_program(client, {"-n", "-i", "-v", "-g"}, options, true);
    if (!started.ok()) throw LineError{started.error};
    // The client goes on after a failed command: each line is sent alone, followed by a
    // command whose answer names the mark, and the next waits until this one is judged.
    const std::string mark = "corvina-end-" + RandomMark();
    std::string said, failure;
    Heard heard = Heard::mark;
    for (const ClientLine& line : lines) {
      if (line.answer == FtpAnswer::ends) break;
      heard = Converse(console_, started.exchange, line.text + "\nhelp " + mark + "\n", mark, said);
      if (heard == Heard::broken_off) break;
      failure = heard == Heard::ended ? "the client ended"
                                      : FailureOf(line, said, BareProgramName(client));
      // An upload broken off after its deletions leaves pages the mirror still lists: a
      // delete of a page the server does not have is done.
      if (failure.rfind("550", 0) == 0 && !line.deleted.empty()) {
        const std::optional<bool> listed = ServerLists(
            console_, started.exchange, mark, line.deleted, BareProgramName(client), heard);
        if (heard == Heard::broken_off) break;
        if (listed && !*listed) {
          Say("(not on the server: nothing to delete)");
          failure.clear();
        }
      }
      if (!failure.empty()) {
        failure = "\"" + line.shown + "\": " + failure;
        break;
      }
    }
    // The end: "quit" when every line went well, else only the end of the input.
    if (heard != Heard::broken_off)
      heard = Converse(console_, started.exchange, failure.empty() ? "quit\n" : "", {}, said);
    ::close(started.exchange);
    if (heard == Heard::broken_off) {
      // The client ends with the batch.
      end_program(started.pid);
      stopped_ = ended_ = true;
      return;
    }
    const int code = wait_program(started.pid);
    if (code == 0 && failure.empty()) return;
    // A break reaches the client too: when it ended of the same Ctrl-C or signal, the batch was
    // broken off, and the client's end is no failed transfer.
    if (console_.interrupted && console_.interrupted()) {
      stopped_ = ended_ = true;
      return;
    }
    throw LineError{"the ftp transfer failed" +
                    (failure.empty() ? std::string() : " at " + failure) +
                    "; nothing after it was done"};
  }

  // The folders the client reads pages from are held as a compile holds its output folder, from
  // before the client starts to the batch's end: a compile that changed a page between its put
  // and its copy into the mirror would leave the mirror with bytes the server never got, and no
  // later compare would list the page again. A compile at work there is waited for; one that
  // comes later is refused. A folder that takes no journal takes no compile's pages either.
  // False when the person broke off while waiting.
  bool HoldPageFolders() {
    for (const std::string& folder : pageFolders_) {
      bool told = false;
      while (pageFolderHold_.hold(folder) == FileError::busy) {
        if (!told) Say("Waiting for the run that writes into " + folder + " to end ...");
        told = true;
        if (console_.interrupted && console_.interrupted()) return false;
        pollfd stop{console_.stop_fd, POLLIN, 0};
        if (::poll(&stop, console_.stop_fd >= 0 ? 1 : 0, 100) > 0) return false;
      }
    }
    return true;
  }

  const ToolMap& tools_;
  const BatchConsole& console_;
  std::string directory_;
  int exitCode_ = 0;
  // Script names as the "ftp -s:" lines give them, and what echo lines wrote to each.
  std::map<std::string, std::string> ftpScripts_;
  // The folders the client reads pages from ("lcd"), and their hold against a compile.
  std::vector<std::string> pageFolders_;
  StagedFiles pageFolderHold_{page_folder_journal};
  bool ended_ = false;
  bool stopped_ = false;
};

}  // namespace

ToolMap ToolMap::parse(std::string_view text, std::vector<std::string>* errors) {
  ToolMap map;
  std::size_t start = 0, number = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(start, end - start);
    // A file saved with Windows line ends: the CR is no part of the command.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    const std::string line = Trim(raw);
    start = end + 1;
    ++number;
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    const std::size_t eq = line.find('=');
    // A line that names no program ("= x", or a folder alone: "bin/ = x") maps nothing; taken,
    // it would stand for every other such line.
    if (eq == std::string::npos || BareProgramName(Trim(line.substr(0, eq))).empty()) {
      if (errors) errors->push_back("tools.conf line " + std::to_string(number) + ": " + line);
      continue;
    }
    map.set(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
  }
  return map;
}

ToolMap ToolMap::from_config(std::vector<std::string>* errors) {
  std::string folder;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    folder = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home)
    folder = std::string(home) + "/.config";
  if (folder.empty()) return {};
  const std::string name = folder + "/corvina/tools.conf";
  const ReadTextResult file = read_text_file(name);
  if (!file.ok()) {
    // No map is usual; one that is there and cannot be read is said.
    if (errors && file.error != FileError::missing)
      errors->push_back("cannot read " + name + ": " + file_error_text(file.error));
    return {};
  }
  return parse(file.text, errors);
}

void ToolMap::set(std::string_view name, std::string_view command) {
  entries_[Upper(BareProgramName(name))] = std::string(command);
}

const std::string* ToolMap::find(std::string_view name) const {
  const auto it = entries_.find(Upper(BareProgramName(name)));
  return it == entries_.end() ? nullptr : &it->second;
}

BatchResult run_batch(std::string_view path, const ToolMap& tools, const BatchConsole& console) {
  Runner runner(tools, console);
  BatchResult result = runner.Run(path);
  result.error = shown_name(result.error);
  return result;
}

std::string escape_batch_text(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '%') {
      out += "%%";
      continue;
    }
    if (c == '^' || c == '&' || c == '|' || c == '<' || c == '>' || c == '"') out += '^';
    out += c;
  }
  return out;
}

std::string quote_batch_path(std::string_view name) {
  bool quote = false;
  std::string out;
  for (const char c : name) {
    if (c == '"' || static_cast<unsigned char>(c) < 0x20) return {};
    if (c == ' ' || c == '&' || c == '|' || c == '<' || c == '>' || c == '^' || c == '(' ||
        c == ')' || c == ',' || c == ';' || c == '=')
      quote = true;
    out += c;
    if (c == '%') out += '%';
  }
  return quote ? "\"" + out + "\"" : out;
}

}  // namespace platform
