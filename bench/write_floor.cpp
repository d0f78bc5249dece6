// The whole-process floor of a compile run: one process that reads the same source the compiler
// reads and writes the same files with the same bytes (same names, same folders) by plain
// writes (open, write, close), and does nothing else. Its time, taken from outside as a whole
// process like the compiler's, is what a compiler that did no work at all between reading and
// writing would cost.
//
// The pages' bytes come from a pack file made once from the compiler's own output
// ("--pack"): the floor pays that one sequential read on top of what the compiler reads, so it
// errs on the slow side, never on the fast one. Source and pack go through one reused block,
// not into memory of their size: where a fresh page is dear, a floor that touched 20 MB of new
// memory would cost more than the work it stands for.
//
// Usage: write_floor --pack PACK_FILE FOLDER NAME...   pack FOLDER/NAME... (relative names)
//        write_floor SOURCE_FILE PACK_FILE TARGET_FOLDER
//   -> prints "<files> <bytes written> <bytes read>"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool ReadWhole(const char* name, std::string& bytes) {
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return false;
  bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return done == bytes.size();
}

bool WriteWhole(const std::string& name, const char* data, std::size_t size) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return ::close(fd) == 0 && done == size;
}

// The pack: per file its relative name, a NUL, its size as 8 bytes, its bytes.
int Pack(int argc, char** argv) {
  std::string pack;
  for (int i = 4; i < argc; ++i) {
    std::string bytes;
    if (!ReadWhole((fs::path(argv[3]) / argv[i]).c_str(), bytes)) {
      std::perror(argv[i]);
      return 1;
    }
    const std::uint64_t size = bytes.size();
    pack.append(argv[i]).push_back('\0');
    pack.append(reinterpret_cast<const char*>(&size), sizeof size);
    pack += bytes;
  }
  if (!WriteWhole(argv[2], pack.data(), pack.size())) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}

// Reads a file front to back through one reused block.
class BlockReader {
 public:
  explicit BlockReader(const char* name) : fd_(::open(name, O_RDONLY | O_CLOEXEC)) {}
  ~BlockReader() {
    if (fd_ >= 0) ::close(fd_);
  }
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

  bool is_open() const { return fd_ >= 0; }
  std::size_t bytes_read() const { return read_; }
  // The bytes at hand, at least one unless the file has ended or failed.
  std::string_view Available() {
    if (at_ == end_) Fill();
    return {block_.data() + at_, end_ - at_};
  }
  void Take(std::size_t n) { at_ += n; }
  // Reads the next n bytes into out; false at a short file.
  bool ReadInto(char* out, std::size_t n) {
    while (n > 0) {
      const std::string_view got = Available();
      if (got.empty()) return false;
      const std::size_t part = std::min(n, got.size());
      std::memcpy(out, got.data(), part);
      Take(part);
      out += part;
      n -= part;
    }
    return true;
  }

 private:
  void Fill() {
    const ssize_t n = fd_ < 0 ? -1 : ::read(fd_, block_.data(), block_.size());
    at_ = 0;
    end_ = n > 0 ? static_cast<std::size_t>(n) : 0;
    read_ += end_;
  }
  int fd_;
  std::vector<char> block_ = std::vector<char>(std::size_t{1} << 16);
  std::size_t at_ = 0, end_ = 0, read_ = 0;
};

// Writes the next size bytes of the pack to a new file by plain writes.
bool WriteFromPack(const std::string& name, BlockReader& pack, std::uint64_t size) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  while (ok && size > 0) {
    const std::string_view got = pack.Available();
    const std::size_t part = std::min<std::uint64_t>(size, got.size());
    ok = part > 0 && ::write(fd, got.data(), part) == static_cast<ssize_t>(part);
    pack.Take(part);
    size -= part;
  }
  return ::close(fd) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--pack") == 0) return Pack(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr,
                 "usage: write_floor --pack PACK_FILE FOLDER NAME...\n"
                 "       write_floor SOURCE_FILE PACK_FILE TARGET_FOLDER\n");
    return 2;
  }
  BlockReader source(argv[1]), pack(argv[2]);
  if (!source.is_open() || !pack.is_open()) {
    std::perror("read");
    return 1;
  }
  while (!source.Available().empty()) source.Take(source.Available().size());
  const fs::path target = argv[3];
  std::size_t files = 0, written = 0;
  fs::path lastFolder;
  while (!pack.Available().empty()) {
    std::string name;
    for (std::string_view got; !(got = pack.Available()).empty();) {
      const std::size_t nul = got.find('\0');
      name.append(got.substr(0, nul));
      pack.Take(nul == std::string_view::npos ? got.size() : nul + 1);
      if (nul != std::string_view::npos) break;
    }
    std::uint64_t size = 0;
    if (!pack.ReadInto(reinterpret_cast<char*>(&size), sizeof size)) {
      std::fprintf(stderr, "%s: the pack ends early\n", argv[2]);
      return 1;
    }
    const fs::path path = target / name;
    if (path.parent_path() != lastFolder) {
      lastFolder = path.parent_path();
      fs::create_directories(lastFolder);
    }
    if (!WriteFromPack(path.string(), pack, size)) {
      std::perror(path.c_str());
      return 1;
    }
    ++files;
    written += size;
  }
  std::printf("%zu %zu %zu\n", files, written, source.bytes_read() + pack.bytes_read());
  return 0;
}
