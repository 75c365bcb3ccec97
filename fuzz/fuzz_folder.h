// A scratch folder for targets that read through files: made once per process
// in memory (/dev/shm) where the system has it, else below the temporary
// folder, and removed when the process ends, so that each input costs only
// the few files it writes and never waits for a disk.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class FuzzFolder {
 public:
  FuzzFolder() {
    std::error_code ec;
    const std::filesystem::path shm = "/dev/shm";
    const std::filesystem::path parent = std::filesystem::is_directory(shm, ec) && access(shm.c_str(), W_OK) == 0
                                             ? shm
                                             : std::filesystem::temp_directory_path();
    std::string pattern = (parent / "kesto-fuzz-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) __builtin_trap();
    root_ = buf.data();
  }
  ~FuzzFolder() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  FuzzFolder(const FuzzFolder&) = delete;
  FuzzFolder& operator=(const FuzzFolder&) = delete;

  // Absolute path of the folder, without a trailing separator.
  const std::string& Root() const { return root_; }
  std::string PathOf(const std::string& relative) const { return root_ + "/" + relative; }

  void MakeFolder(const std::string& relative) const {
    std::error_code ec;
    std::filesystem::create_directories(PathOf(relative), ec);
    if (ec) __builtin_trap();
  }
  // Writes (or rewrites in place) a file whose folder exists, unbuffered:
  // one call for the bytes, nothing allocated.
  void Write(const std::string& relative, const void* data, size_t size) const {
    const int fd = open(PathOf(relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) __builtin_trap();
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
      const ssize_t n = write(fd, p, size);
      if (n <= 0) __builtin_trap();
      p += n;
      size -= static_cast<size_t>(n);
    }
    close(fd);
  }
  void Write(const std::string& relative, const std::string& text) const { Write(relative, text.data(), text.size()); }

 private:
  std::string root_;
};
