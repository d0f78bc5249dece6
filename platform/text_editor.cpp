#include "platform/text_editor.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

#include "platform/files.h"
#include "platform/process.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

std::string environment(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The folders whose applications/ hold the desktop entries, the user's first.
std::vector<std::string> application_folders() {
  std::vector<std::string> dirs;
  std::string home = environment("XDG_DATA_HOME");
  if (home.empty() && !environment("HOME").empty()) home = environment("HOME") + "/.local/share";
  if (!home.empty()) dirs.push_back(home + "/applications");
  std::string list = environment("XDG_DATA_DIRS");
  if (list.empty()) list = "/usr/local/share:/usr/share";
  for (std::size_t at = 0; at <= list.size();) {
    const std::size_t end = std::min(list.find(':', at), list.size());
    if (end > at) dirs.push_back(list.substr(at, end - at) + "/applications");
    at = end + 1;
  }
  return dirs;
}

struct DesktopEntry {
  std::vector<std::string> command;  // Exec, field codes left out
  bool terminal = false;
};

// The [Desktop Entry] group of a file; nothing when it has no Exec line.
std::optional<DesktopEntry> read_desktop_entry(const std::string& file) {
  const ReadTextResult read = read_text_file(file);
  if (read.error != FileError::none) return std::nullopt;
  DesktopEntry entry;
  bool inGroup = false, hidden = false;
  std::istringstream lines(read.text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      inGroup = line == "[Desktop Entry]";
      continue;
    }
    if (!inGroup) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    std::string value = line.substr(eq + 1);
    value.erase(0, std::min(value.find_first_not_of(' '), value.size()));
    if (key == "Exec") entry.command = desktop_exec_words(value);
    if (key == "Terminal") entry.terminal = value == "true";
    if (key == "Hidden") hidden = value == "true";
  }
  if (hidden || entry.command.empty()) return std::nullopt;
  return entry;
}

// A desktop file id ("org.gnome.gedit.desktop"; "-" may stand for a subfolder).
std::optional<DesktopEntry> find_desktop_entry(const std::string& id) {
  for (const std::string& dir : application_folders()) {
    if (auto entry = read_desktop_entry(dir + "/" + id)) return entry;
    std::string nested = id;
    for (std::size_t dash = nested.find('-'); dash != std::string::npos;
         dash = nested.find('-', dash + 1)) {
      nested[dash] = '/';
      if (auto entry = read_desktop_entry(dir + "/" + nested)) return entry;
    }
  }
  return std::nullopt;
}

std::string canonical(const std::string& path) {
  std::error_code ec;
  const fs::path real = fs::canonical(path, ec);
  return ec ? path : real.string();
}

// Whether the desktop entry of this program (the same file, by any of its names) says it runs
// in a terminal; a program without an entry is taken to bring its own window.
bool runs_in_terminal(const std::string& program) {
  const std::string real = canonical(program);
  for (const std::string& dir : application_folders()) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().extension() != ".desktop") continue;
      const std::optional<DesktopEntry> entry = read_desktop_entry(it->path().string());
      if (!entry) continue;
      const std::string found = find_on_path(entry->command.front());
      if (!found.empty() && canonical(found) == real) return entry->terminal;
    }
  }
  return false;
}

// The command with its program found, put into a terminal emulator when it needs one; empty
// when the program (or the terminal) is not there.
std::vector<std::string> runnable(std::vector<std::string> command, bool terminal) {
  if (command.empty()) return {};
  const std::string program = find_on_path(command.front());
  if (program.empty()) return {};
  command.front() = program;
  return terminal ? in_terminal_emulator(std::move(command)) : command;
}

}  // namespace

std::vector<std::string> in_terminal_emulator(std::vector<std::string> command) {
  for (const char* name : {"x-terminal-emulator", "xterm"}) {
    const std::string emulator = find_on_path(name);
    if (emulator.empty()) continue;
    command.insert(command.begin(), {emulator, "-e"});
    return command;
  }
  return {};
}

std::vector<std::string> desktop_exec_words(std::string_view exec) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    // "\s" is a blank inside the word; a backslash takes the next character as it is.
    if (c == '\\' && i + 1 < exec.size()) {
      const char next = exec[++i];
      word += next == 's' ? ' ' : next;
      inWord = true;
      continue;
    }
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (c == ' ' && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else if (c == '%' && i + 1 < exec.size()) {
      const char code = exec[++i];
      if (code == '%') word += '%';
      inWord = inWord || code == '%';
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

std::string join_command_line(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos) {
      line += word;
      continue;
    }
    line += '"';
    for (char c : word) line += c == '"' ? std::string("\"\"") : std::string(1, c);
    line += '"';
  }
  return line;
}

std::vector<std::string> user_text_editor() {
  for (const char* variable : {"VISUAL", "EDITOR"}) {
    const std::vector<std::string> words = split_command_line(environment(variable));
    if (words.empty()) continue;
    const std::string program = find_on_path(words.front());
    if (program.empty()) continue;
    std::vector<std::string> command = runnable(words, runs_in_terminal(program));
    if (!command.empty()) return command;
  }
  // The desktop's choice for plain text, as its own opener looks it up.
  std::string id;
  if (run_program({"xdg-mime", "query", "default", "text/plain"}, &id) != 0) return {};
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  if (id.empty() || id.find('/') != std::string::npos) return {};
  const std::optional<DesktopEntry> entry = find_desktop_entry(id);
  if (!entry) return {};
  return runnable(entry->command, entry->terminal);
}

}  // namespace platform
