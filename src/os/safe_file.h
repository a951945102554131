// Files written so that a failed or interrupted write never leaves a short file
// under the real name: the bytes go to a temporary file in the same directory,
// which is flushed to the disk and then renamed over the real name. Until
// Commit succeeds the old file (or no file) stays where it was. A name that is a
// symbolic link (POSIX) is written through it: the file it leads to is replaced that
// way and the link stays.
#pragma once
#include <cstdio>
#include <string>

namespace os {

class SafeFile {
 public:
  SafeFile() = default;
  ~SafeFile();  // a file never committed is removed
  SafeFile(const SafeFile&) = delete;
  SafeFile& operator=(const SafeFile&) = delete;

  // Creates the temporary file next to `path`; false (errno set) when it cannot.
  // Temporary files of `path` that an earlier write killed half-way left behind
  // (hidden, named after it, over a minute old, this user's) are removed first.
  bool Open(const char* path);
  // The temporary file to write to (null when not open).
  std::FILE* File() const { return file_; }
  // Flushes, syncs and renames the file into place. On any error the temporary
  // file is removed, the old file is kept and errno tells why. With replace
  // false a file already under the name stays and the commit fails with EEXIST.
  bool Commit(bool replace = true);
  // Removes the temporary file; the old file stays.
  void Discard();

 private:
  std::FILE* file_ = nullptr;
  std::string path_, temp_;
};

// Writes `size` bytes as the whole content of `path`, safely as above.
bool WriteFileSafely(const char* path, const void* data, size_t size);

// The file a symbolic link at `path` leads to (relative links taken from the link's
// folder, a chain followed to its end; a loop stops after as many steps as the system
// allows); `path` itself when it is no link. Writes through a link go there, so that
// the link stays a link. Windows: `path` as it is (its links are replaced).
std::string FollowLinks(std::string path);

}  // namespace os
