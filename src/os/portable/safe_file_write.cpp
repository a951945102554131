// A whole file written through SafeFile, the same on every system (the systems'
// SafeFile is in posix/ and windows/).
#include <cerrno>
#include <cstdio>

#include "os/safe_file.h"

namespace os {

bool WriteFileSafely(const char* path, const void* data, size_t size) {
  SafeFile file;
  if (!file.Open(path)) return false;
  errno = 0;
  if (std::fwrite(data, 1, size, file.File()) != size) {
    const int err = errno;
    file.Discard();
    errno = err;
    return false;
  }
  return file.Commit();
}

}  // namespace os
