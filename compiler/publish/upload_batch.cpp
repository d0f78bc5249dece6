#include "compiler/publish/upload_batch.h"

#include <algorithm>
#include <string>
#include <vector>

#include "compiler/passes/compiler_run.h"
#include "platform/batch_runner.h"
#include "platform/files.h"
#include "platform/ftp_commands.h"
#include "platform/shown_names.h"

namespace skeldon {

namespace {

void Line(std::string& to, std::string_view text) {
  to += text;
  to += "\r\n";
}

std::string BatchText(const CompilerRun& run, const Message& message) {
  return GermanOrEnglishText(run.Language, message);
}

[[noreturn]] void Refuse(CompilerRun& run, const Message& message) {
  WriteMessage(run, message, true);
  run.Reporter.Terminate(CompletedOrFailed(run, ExitCode::RunFailed));
}

// A path for a command line of the batch; a name it cannot carry stops the run.
std::string PathOrStop(CompilerRun& run, std::string_view path) {
  std::string quoted = platform::quote_batch_path(path);
  if (quoted.empty()) Refuse(run, {MessageId::UnsafeBatchName, platform::shown_disk_name(path)});
  return quoted;
}

// A file name inside the ftp script: the runner groups a name with blanks in double quotes,
// where a doubled quote stands for one.
std::string FtpName(std::string_view name) {
  if (name.find_first_of(" \"") == std::string_view::npos) return std::string(name);
  std::string quoted = "\"";
  for (const char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// A name for a command line of the batch, a double quote in it too: the pieces between the
// quotes as usual, each quote as "^"" outside them. Empty for a control character.
std::string BatchName(std::string_view name) {
  if (std::any_of(name.begin(), name.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
    return {};
  std::string out;
  std::size_t start = 0;
  for (std::size_t quote = name.find('"');; quote = name.find('"', start)) {
    out += platform::quote_batch_path(name.substr(start, quote - start));
    if (quote == std::string_view::npos) return out;
    out += "^\"";
    start = quote + 1;
  }
}

// A page in a line of the batch: folder + "\" + name, or where the runner would read that as
// another file or as several (a "\" in the folder's or the page's own name, bytes that are not
// UTF-8, "*" or "?") the page's exact name on the disk. The name is one the batch can carry
// (SafeFileName).
std::string PagePath(const std::string& folder, std::string_view name) {
  const std::string written = folder + "\\" + std::string(name);
  if (name.find_first_of("*?") == std::string_view::npos &&
      platform::native_path(platform::windows_path(written)) ==
          platform::native_path(folder) + "/" + std::string(name))
    return BatchName(written);
  return BatchName(
      platform::exact_disk_name(platform::resolve_path(folder) + "/" + std::string(name)));
}

// A name the disk gave (the output folder's, the script's after it) in a line of the batch or
// of its ftp script, which the runner reads as Windows-side texts.
std::string InBatch(std::string_view name) {
  return platform::quote_batch_path(platform::windows_side_name(name));
}

void WriteEchoLine(TUploadBatch& batch, std::string_view text) {
  Line(batch.Lines, "echo " + platform::escape_batch_text(text) + ">" + InBatch(batch.ScriptName));
}

void AppendEchoLine(TUploadBatch& batch, std::string_view text) {
  Line(batch.Lines, "echo " + platform::escape_batch_text(text) + ">>" + InBatch(batch.ScriptName));
}

// A name with a control character (a tab too) cannot stand in a line of the batch: the page
// is left out, said, and counted so that the run does not end as a success.
bool SafeFileName(CompilerRun& run, TUploadBatch& batch, std::string_view name) {
  if (!name.empty() && !BatchName(name).empty()) return true;
  WriteMessage(run, {MessageId::UnsafeBatchName, platform::shown_disk_name(name)}, true);
  ++batch.PagesLeftOut;
  return false;
}

// The "ftp command" setting cut at every ";", without empty pieces; "binary;trace" when empty.
std::vector<std::string> FtpCommandPieces(std::string_view setting) {
  const std::string_view commands = setting.empty() ? "binary;trace" : setting;
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= commands.size()) {
    std::size_t end = commands.find(';', start);
    if (end == std::string_view::npos) end = commands.size();
    if (end > start) pieces.emplace_back(commands.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string GetBatchExtension() { return "cmd"; }

std::string LastPathComponent(std::string_view path) {
  const std::size_t sep = path.rfind('/');
  return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

std::optional<std::string> DecodePassword(std::string_view stored) {
  constexpr std::string_view kPrefix = "encrypted:";
  if (stored.substr(0, kPrefix.size()) != kPrefix) return std::string(stored);
  std::string_view code = stored.substr(kPrefix.size());
  while (!code.empty() && code.back() == '=') code.remove_suffix(1);
  if (code.size() % 4 == 1) return std::nullopt;
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (const char c : code) {
    const int v = Base64Value(c);
    if (v < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<unsigned>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

void BeginUploadBatch(CompilerRun& run, TUploadBatch& batch, std::string_view newDir) {
  const ProjectFileState& pf = run.Project;
  batch.NewDir = std::string(newDir);
  batch.ScriptName = LastPathComponent(newDir) + "_ftp.tmp";
  batch.BatchFileName = batch.NewDir + "_ftpUpload." + GetBatchExtension();
  const std::optional<std::string> password = DecodePassword(pf.FtpPassword);
  if (!password) Refuse(run, MessageId::EncryptedPasswordInvalid);
  batch.Password = *password;
  // Every name that goes into a line of the batch must come out of the runner unchanged.
  PathOrStop(run, batch.BatchFileName);
  PathOrStop(run, batch.ScriptName);
  PathOrStop(run, batch.NewDir + "_uploaded");
  // A log under the batch's name would replace it once the run ends.
  run.Reporter.RefuseLogOver(batch.BatchFileName, TLogClash::Written);
  run.Reporter.RefuseLogOver(batch.ScriptName, TLogClash::Written);
  // The message names the setting, never its value: the value may be the password.
  const struct {
    const char* Setting;
    const std::string& Value;
  } settings[] = {{"ftp server name", pf.FtpServerName},
                  {"ftp user name", pf.FtpUserName},
                  {"ftp password", batch.Password},
                  {"ftp server dir", pf.FtpServerDirectory},
                  {"ftp command", pf.FtpCommands}};
  for (const auto& setting : settings)
    for (const char c : setting.Value)
      if (static_cast<unsigned char>(c) < 0x20)
        Refuse(run, {MessageId::UnsafeBatchSetting, setting.Setting});
  for (const char* shellMark : {"!", "|"})
    if (pf.FtpCommands.find(shellMark) != std::string::npos)
      Refuse(run, {MessageId::UnsafeFtpCommand, shellMark});
  // Only what an upload needs: the client takes any beginning of a command, so "lpa" would
  // start the user's pager.
  for (const std::string& piece : FtpCommandPieces(pf.FtpCommands)) {
    const std::size_t start = std::min(piece.find_first_not_of(" \t"), piece.size());
    const std::string word = piece.substr(start, piece.find_first_of(" \t", start) - start);
    if (word.empty()) continue;
    const platform::FtpCommand* command = platform::find_ftp_command(word);
    if (!command || !command->setting)
      Refuse(run, {MessageId::FtpCommandNotAllowed, word, platform::ftp_setting_commands()});
  }
  // A ".bat" was never this version's. The ".cmd" of an earlier run stays until the new one is
  // whole and takes its place: a full disk leaves the old batch, never none.
  (void)platform::erase_file(batch.NewDir + "_ftpUpload.bat");
  WriteMessage(run,
               {MessageId::WritingUploadBatch,
                platform::shown_disk_name(LastPathComponent(batch.BatchFileName))},
               false);
  const std::string& dir = pf.FtpServerDirectory;
  std::string& b = batch.Lines;
  Line(b, "@echo off");
  Line(b, "rem Upload of " + LastPathComponent(newDir) + " - created by Skeldon 4.22");
  Line(b, "echo " + platform::escape_batch_text(BatchText(run, MessageId::UploadConnectHint)));
  if (!dir.empty() && dir != "/")
    Line(b, "echo " + platform::escape_batch_text(
                          BatchText(run, {MessageId::UploadServerDirectoryHint, dir})));
  Line(b, "pause");
  Line(b, "mode 80,200");
  Line(b, "cls");
  Line(b, "rem ---Now we build the ftp script file---");
}

void WriteServerScriptLines(CompilerRun& run, TUploadBatch& batch, bool oldDirWritable) {
  const ProjectFileState& pf = run.Project;
  WriteEchoLine(batch, "open " + pf.FtpServerName);
  AppendEchoLine(batch, pf.FtpUserName);
  AppendEchoLine(batch, batch.Password);
  const std::string& dir = pf.FtpServerDirectory;
  if (!dir.empty()) {
    if (oldDirWritable) {
      AppendEchoLine(batch, "cd " + FtpName(dir));
    } else {
      std::size_t start = 0;
      while (start <= dir.size()) {
        std::size_t end = dir.find_first_of("/\\", start);
        if (end == std::string::npos) end = dir.size();
        const std::string piece = dir.substr(start, end - start);
        if (!piece.empty()) {
          AppendEchoLine(batch, "mkdir " + FtpName(piece));
          AppendEchoLine(batch, "cd " + FtpName(piece));
        }
        start = end + 1;
      }
    }
  }
  AppendEchoLine(batch, "lcd " + FtpName(platform::windows_side_name(batch.NewDir)));
  for (const std::string& piece : FtpCommandPieces(pf.FtpCommands)) AppendEchoLine(batch, piece);
}

bool WriteDeleteFileLines(CompilerRun& run, TUploadBatch& batch, std::string_view name) {
  if (!SafeFileName(run, batch, name)) return false;
  AppendEchoLine(batch, "delete " + FtpName(name));
  Line(batch.MirrorLines, "del " + PagePath(batch.NewDir + "_uploaded", name));
  return true;
}

bool WriteUploadFileLines(CompilerRun& run, TUploadBatch& batch, std::string_view name) {
  if (!SafeFileName(run, batch, name)) return false;
  AppendEchoLine(batch, "put " + FtpName(name));
  AppendEchoLine(batch, "dir " + FtpName(name));
  Line(batch.MirrorLines,
       "copy " + PagePath(batch.NewDir, name) + " " + PagePath(batch.NewDir + "_uploaded", name));
  return true;
}

void FinishUploadBatch(CompilerRun& run, TUploadBatch& batch, bool oldDirWritable) {
  AppendEchoLine(batch, "disconnect");
  AppendEchoLine(batch, "quit");
  std::string b = batch.Lines;
  const std::string script = InBatch(batch.ScriptName);
  Line(b, "rem --here the ftp.exe program gets executed--");
  Line(b, "ftp -s:" + script);
  Line(b, "echo " + platform::escape_batch_text(BatchText(run, MessageId::UploadConfirmHint)));
  Line(b, "pause");
  Line(b, "del " + script);
  if (!oldDirWritable) Line(b, "md " + InBatch(batch.NewDir + "_uploaded"));
  Line(b, "rem ---now we update the " + batch.NewDir + "_uploaded folder---");
  b += batch.MirrorLines;
  Line(b, "echo " + platform::escape_batch_text(BatchText(run, MessageId::UploadFinished)));
  Line(b, "pause");
  // The batch holds the password: only its owner may read it.
  platform::ReplaceOptions options;
  options.private_file = true;
  const platform::FileError error =
      platform::replace_file_atomic(batch.BatchFileName, b, platform::no_drives(), options);
  if (error != platform::FileError::none)
    Refuse(run, FileNotWrittenMessage(batch.BatchFileName, error));
}

}  // namespace skeldon
