// Error numbers that not every C library has. Windows' has no EDQUOT: a quota that
// is used up comes from Windows as ERROR_DISK_QUOTA_EXCEEDED, which the Windows
// layer reports as ENOSPC (the disk is full, as far as this user is concerned).
#pragma once
#include <cerrno>

namespace pc {

#ifdef EDQUOT
inline constexpr int kErrQuota = EDQUOT;
#else
inline constexpr int kErrQuota = ENOSPC;
#endif

}  // namespace pc
