#include "os/safe_file.h"

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <string_view>

#include "os/leftovers.h"
#include "os/windows/win_text.h"

namespace os {
namespace {

// As on the other systems, a kill between Open and Commit leaves the temporary file
// behind, and the next safe write of the same file removes it: "." + the file's
// name + "." + six letters or digits.
bool IsTemporaryName(std::string_view name, std::string_view base) {
  if (name.size() != base.size() + 8 || name[0] != '.' || name.substr(1, base.size()) != base ||
      name[base.size() + 1] != '.')
    return false;
  for (char c : name.substr(base.size() + 2))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

// Six letters and digits that differ between calls and between processes.
std::string Suffix(unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  unsigned long long n = (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^
                         (GetTickCount64() * 2654435761ULL) ^ (counter++ * 40503ULL) ^ attempt;
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string s(6, '0');
  for (char& c : s) {
    c = kDigits[n % 36];
    n /= 36;
  }
  return s;
}

// A device such as NUL or CON: written in place, like /dev/null on the other systems.
bool IsDevice(const std::wstring& path) {
  wchar_t full[MAX_PATH];
  const DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
  return n > 4 && n < MAX_PATH && std::wstring_view(full, 4) == L"\\\\.\\";
}

}  // namespace

SafeFile::~SafeFile() { Discard(); }

bool SafeFile::Open(const char* path) {
  Discard();
  path_ = path;
  const std::wstring wide = win::Widen(path_);
  if (IsDevice(wide)) {
    file_ = _wfopen(wide.c_str(), L"wb");
    return file_ != nullptr;
  }
  // Same folder as the target, so that the move never crosses volumes.
  const size_t slash = path_.find_last_of("/\\");
  const std::string dir = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  RemoveLeftovers(dir, [&base](std::string_view name) { return IsTemporaryName(name, base); });
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = dir + "." + base + "." + Suffix(attempt);
    HANDLE handle = CreateFileW(win::Widen(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      errno = win::ErrnoFromWin32(error);
      return false;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    std::FILE* file = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
    if (!file) {
      const int err = errno;
      if (fd >= 0)
        _close(fd);
      else
        CloseHandle(handle);
      DeleteFileW(win::Widen(temp).c_str());
      errno = err;
      return false;
    }
    file_ = file;
    temp_ = temp;
    return true;
  }
  errno = EEXIST;
  return false;
}

bool SafeFile::Commit(bool replace) {
  if (!file_) {
    errno = EBADF;
    return false;
  }
  errno = 0;
  bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
  int err = errno;
  if (ok && !temp_.empty()) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file_)));
    if (!FlushFileBuffers(handle)) {
      ok = false;
      err = win::ErrnoFromWin32(GetLastError());
    }
  }
  if (std::fclose(file_) != 0 && ok) {
    ok = false;
    err = errno;
  }
  file_ = nullptr;
  if (temp_.empty()) {  // written in place
    if (!ok) errno = err;
    return ok;
  }
  const std::wstring temp = win::Widen(temp_);
  // Write-through: the move is on the disk when it returns. Without
  // MOVEFILE_REPLACE_EXISTING it fails when the name is taken (a new file only).
  if (ok && !MoveFileExW(temp.c_str(), win::Widen(path_).c_str(),
                         MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0))) {
    ok = false;
    err = win::ErrnoFromWin32(GetLastError());
  }
  if (!ok) {
    DeleteFileW(temp.c_str());
    temp_.clear();
    errno = err ? err : EIO;
    return false;
  }
  temp_.clear();
  return true;
}

void SafeFile::Discard() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temp_.empty()) {
    const int err = errno;
    DeleteFileW(win::Widen(temp_).c_str());
    errno = err;
    temp_.clear();
  }
}

// Links are not followed here: a write replaces a link itself.
std::string FollowLinks(std::string path) { return path; }

}  // namespace os
