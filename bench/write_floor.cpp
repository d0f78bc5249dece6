// The whole-process floor of a compile run: one process that reads the same source the compiler
// reads and writes the same files with the same bytes (same names, same folders) by plain
// writes (open, write, close), and does nothing else. Its time, taken from outside as a whole
// process like the compiler's, is what a compiler that did no work at all between reading and
// writing would cost.
//
// The pages' bytes come from a pack file made once from the compiler's own output
// ("--pack"), read whole before the first write: the floor pays that one sequential read on
// top of what the compiler reads, so it errs on the slow side, never on the fast one.
//
// Usage: write_floor --pack PACK_FILE FOLDER NAME...   pack FOLDER/NAME... (relative names)
//        write_floor SOURCE_FILE PACK_FILE TARGET_FOLDER
//   -> prints "<files> <bytes written> <bytes read>"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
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

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--pack") == 0) return Pack(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr,
                 "usage: write_floor --pack PACK_FILE FOLDER NAME...\n"
                 "       write_floor SOURCE_FILE PACK_FILE TARGET_FOLDER\n");
    return 2;
  }
  std::string source, pack;
  if (!ReadWhole(argv[1], source) || !ReadWhole(argv[2], pack)) {
    std::perror("read");
    return 1;
  }
  const fs::path target = argv[3];
  std::size_t files = 0, written = 0;
  fs::path lastFolder;
  for (std::size_t at = 0; at < pack.size();) {
    const std::string name = pack.c_str() + at;
    at += name.size() + 1;
    std::uint64_t size = 0;
    std::memcpy(&size, pack.data() + at, sizeof size);
    at += sizeof size;
    const fs::path path = target / name;
    if (path.parent_path() != lastFolder) {
      lastFolder = path.parent_path();
      fs::create_directories(lastFolder);
    }
    if (!WriteWhole(path.string(), pack.data() + at, size)) {
      std::perror(path.c_str());
      return 1;
    }
    at += size;
    ++files;
    written += size;
  }
  std::printf("%zu %zu %zu\n", files, written, source.size() + pack.size());
  return 0;
}
