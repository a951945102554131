#include "os/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <ctime>
#include <string_view>

#include "os/leftovers.h"

namespace os {
namespace {

// A kill between Open and Commit leaves the hidden temporary file behind, and
// nothing else would ever remove it; the next safe write of the same file does
// (pc/leftovers.h). Its name: "." + the file's name + "." + six of mkstemp's
// letters.
bool IsTemporaryName(std::string_view name, std::string_view base) {
  if (name.size() != base.size() + 8 || name[0] != '.' || name.substr(1, base.size()) != base ||
      name[base.size() + 1] != '.')
    return false;
  for (char c : name.substr(base.size() + 2))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

std::string FollowLinks(std::string path) {
  for (int step = 0; step < 40; ++step) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 4095) + 1, '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<size_t>(length) >= target.size()) break;
    target.resize(static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    path = target[0] == '/' || slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
  }
  return path;
}

SafeFile::~SafeFile() { Discard(); }

bool SafeFile::Open(const char* path) {
  Discard();
  // A symbolic link is written through: the file it leads to is made anew beside
  // itself and renamed over, and the link stays a link.
  path_ = FollowLinks(path);
  // Anything else but a plain file (a device such as /dev/null, a pipe, a directory)
  // is written as it is: renaming over it would replace the thing itself.
  struct stat info;
  if (lstat(path_.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    file_ = std::fopen(path, "wb");
    return file_ != nullptr;
  }
  // Same directory as the target, so the rename never crosses file systems; a
  // leading dot keeps it out of listings if a kill leaves it behind.
  const size_t slash = path_.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  RemoveLeftovers(dir, [&base](std::string_view name) { return IsTemporaryName(name, base); });
  std::string pattern = dir + "." + base + ".XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return false;
  // mkstemp makes the file 0600; give it the mode a plain fopen would have given.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  file_ = fdopen(fd, "wb");
  if (!file_) {
    const int err = errno;
    close(fd);
    unlink(pattern.c_str());
    errno = err;
    return false;
  }
  temp_ = pattern;
  return true;
}

bool SafeFile::Commit(bool replace) {
  if (!file_) {
    errno = EBADF;
    return false;
  }
  errno = 0;
  bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
  int err = errno;
  if (ok && !temp_.empty() && fsync(fileno(file_)) != 0) {
    ok = false;
    err = errno;
  }
  // A full disk may only show when the last buffered bytes go out at close.
  if (std::fclose(file_) != 0 && ok) {
    ok = false;
    err = errno;
  }
  file_ = nullptr;
  if (temp_.empty()) {  // written in place
    if (!ok) errno = err;
    return ok;
  }
  if (ok && replace && std::rename(temp_.c_str(), path_.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  // A new file only: the link fails when the name is taken, where a rename would
  // put this file in the other's place.
  if (ok && !replace && link(temp_.c_str(), path_.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (ok && !replace) unlink(temp_.c_str());
  if (!ok) {
    unlink(temp_.c_str());
    temp_.clear();
    errno = err;
    return false;
  }
  temp_.clear();
  // The rename itself is made durable by syncing the directory; a failure here
  // loses nothing that was there before, so it is not reported.
  const size_t slash = path_.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path_.substr(0, slash + 1);
  const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
  return true;
}

void SafeFile::Discard() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temp_.empty()) {
    const int err = errno;
    unlink(temp_.c_str());
    errno = err;
    temp_.clear();
  }
}

}  // namespace os
