// Small byte fixtures written to temporary files, and a switch that makes chosen
// named allocations fail.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "picture/reserve.h"

using Bytes = std::vector<uint8_t>;

// A file holding the given bytes, removed when the object goes.
class TempFile {
 public:
  explicit TempFile(const Bytes& bytes) {
    static int counter = 0;
    path_ = (std::filesystem::temp_directory_path() /
             ("pim_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++)))
                .string();
    std::ofstream out(path_, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  ~TempFile() { std::filesystem::remove(path_); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

inline Bytes ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// While alive, allocations of the named buffers fail.
class RefusedBuffers {
 public:
  explicit RefusedBuffers(std::set<std::string> names) {
    names_ = std::move(names);
    RefuseReservation = [](const char* name) { return names_.count(name) != 0; };
  }
  ~RefusedBuffers() {
    RefuseReservation = nullptr;
    names_.clear();
  }

 private:
  static inline std::set<std::string> names_;
};

inline constexpr const char* kMissingFile = "/nonexistent/pim/missing.file";
