/*
 * Removes old files in a directory that the caller's name test picks out, and tells whether a
 * process id still exists; both leave errno as the caller had it.
 */
#include "os/leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace os {
namespace {

constexpr time_t kLeftoverAgeSeconds = 60;

}  // namespace

void RemoveLeftovers(const std::string& dir, const std::function<bool(std::string_view name)>& isLeftover) {
  const int err = errno;
  DIR* listing = opendir(dir.empty() ? "." : dir.c_str());
  if (!listing) return;
  const time_t now = std::time(nullptr);
  while (const dirent* entry = readdir(listing)) {
    if (!isLeftover(entry->d_name)) continue;
    struct stat info;
    if (fstatat(dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // Only plain files owned by this user are removed; a symbolic link is judged as itself and
    // never followed.
    if (!S_ISREG(info.st_mode) || info.st_uid != geteuid()) continue;
    if (now - info.st_mtime < kLeftoverAgeSeconds) continue;  // also a time in the future
    unlinkat(dirfd(listing), entry->d_name, 0);
  }
  closedir(listing);
  errno = err;
}

bool ProcessRuns(long pid) {
  const int err = errno;
  // EPERM still means the process exists; it only belongs to another user.
  const bool runs = kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
  errno = err;
  return runs;
}

}  // namespace os
