/*
 * Deletes, on Windows, temporary files that killed writes left in a folder, and tells whether a
 * process id still runs. RemoveLeftovers deletes only entries the caller's predicate accepts that
 * are plain files, at least a minute old by last write and owned by this process's user. Both
 * functions put errno back as it was, so a caller's error stays readable.
 */
#include "os/leftovers.h"

#include <aclapi.h>
#include <windows.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "os/windows/win_text.h"

namespace os {
namespace {

constexpr ULONGLONG kLeftoverAgeSeconds = 60;
constexpr ULONGLONG kTicksPerSecond = 10'000'000;  // FILETIME counts 100 ns

ULONGLONG Ticks(const FILETIME& t) { return (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// The user this process runs as.
std::vector<BYTE> OwnUser() {
  std::vector<BYTE> user;
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return user;
  DWORD size = 0;
  // The first call, with no buffer, only asks for the size needed.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  user.resize(size);
  // An empty result means no file counts as ours, so RemoveLeftovers deletes nothing.
  if (size == 0 || !GetTokenInformation(token, TokenUser, user.data(), size, &size)) user.clear();
  CloseHandle(token);
  return user;
}

// The file belongs to this process's user (a file whose owner cannot be read does not).
bool OwnedByUs(const std::wstring& path, PSID user) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                            nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  // A file may have no owner recorded; that counts as not ours.
  const bool same = owner && EqualSid(owner, user);
  LocalFree(descriptor);
  return same;
}

}  // namespace

void RemoveLeftovers(const std::string& dir, const std::function<bool(std::string_view name)>& isLeftover) {
  const int err = errno;
  std::wstring prefix = win::Widen(dir);
  // Example: "C:\tmp" becomes "C:\tmp\"; an empty dir lists ".\*" but keeps paths as bare names.
  if (!prefix.empty() && prefix.back() != L'/' && prefix.back() != L'\\') prefix += L'\\';
  const std::wstring pattern = (prefix.empty() ? L".\\" : prefix) + L"*";
  WIN32_FIND_DATAW entry;
  HANDLE listing = FindFirstFileW(pattern.c_str(), &entry);
  if (listing == INVALID_HANDLE_VALUE) return;
  const std::vector<BYTE> user = OwnUser();
  FILETIME nowTime;
  GetSystemTimeAsFileTime(&nowTime);
  const ULONGLONG now = Ticks(nowTime);
  do {
    if (!isLeftover(win::Narrow(entry.cFileName))) continue;
    // A plain file: no folder, no link (a reparse point).
    if (entry.dwFileAttributes &
        (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
      continue;
    const ULONGLONG written = Ticks(entry.ftLastWriteTime);
    // 60 s is 600,000,000 ticks; a write time after now is skipped before subtracting, which would
    // wrap the unsigned difference.
    if (written > now || now - written < kLeftoverAgeSeconds * kTicksPerSecond) continue;
    const std::wstring path = prefix + entry.cFileName;
    if (user.empty() || !OwnedByUs(path, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid))
      continue;
    DeleteFileW(path.c_str());
  } while (FindNextFileW(listing, &entry));
  FindClose(listing);
  errno = err;
}

bool ProcessRuns(long pid) {
  const int err = errno;
  bool runs = false;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process) {
    DWORD code = 0;
    runs = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
  } else {
    // Access denied means the process exists under another user; any other failure counts as not
    // running.
    runs = GetLastError() == ERROR_ACCESS_DENIED;  // another user's
  }
  errno = err;
  return runs;
}

}  // namespace os
