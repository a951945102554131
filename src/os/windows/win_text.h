// The Windows layer's helpers: the program's strings are UTF-8, Windows' are UTF-16,
// converted at each call into Windows; and Windows' error codes as errno values for
// the code above, which reports errno.
#pragma once
#include <windows.h>

#include <string>

namespace os::win {

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& utf16);
// errno for a GetLastError() code (EIO for one without a counterpart).
int ErrnoFromWin32(DWORD error);

}  // namespace os::win
