// The Windows layer's files: safe writes and their leftovers, and paths with
// letters outside ASCII (UTF-8 in the program, UTF-16 at Windows' calls).
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/view/view_settings.h"
#include "os/safe_file.h"
#include "os/windows/win_text.h"

namespace {

using os::win::Narrow;
using os::win::Widen;

// A fresh folder under the temporary folder, with a name outside ASCII.
class WindowsFiles : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    // The name is built as UTF-8 bytes and ends in a backslash, so file names can be appended
    // directly. The test's name keeps each test in its own folder.
    dir_ = Narrow(temp) + "vunt-" + info->name() + "-J\xC3\xBCrgen-\xCE\xA9-\xE6\x97\xA5\\";
    CreateDirectoryW(Widen(dir_).c_str(), nullptr);
  }
  void TearDown() override {
    WIN32_FIND_DATAW entry;
    // Clears one level only. Subfolders go through RemoveDirectoryW, which succeeds only on empty
    // ones, and the "." and ".." entries simply fail to delete.
    HANDLE h = FindFirstFileW((Widen(dir_) + L"*").c_str(), &entry);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring path = Widen(dir_) + entry.cFileName;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          RemoveDirectoryW(path.c_str());
        else
          DeleteFileW(path.c_str());
      } while (FindNextFileW(h, &entry));
      FindClose(h);
    }
    RemoveDirectoryW(Widen(dir_).c_str());
  }

  static std::string Read(const std::string& path) {
    std::FILE* f = _wfopen(Widen(path).c_str(), L"rb");
    // The marker makes a comparison against expected content fail visibly instead of matching an
    // empty string.
    if (!f) return "<missing>";
    std::string s;
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) s.append(buffer, n);
    std::fclose(f);
    return s;
  }
  static void Write(const std::string& path, const std::string& text) {
    std::FILE* f = _wfopen(Widen(path).c_str(), L"wb");
    // An ASSERT inside a void helper returns only from the helper, so the calling test goes on.
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  // The names in the folder, as UTF-8, sorted.
  std::string Listing() const {
    std::string names;
    WIN32_FIND_DATAW entry;
    HANDLE h = FindFirstFileW((Widen(dir_) + L"*").c_str(), &entry);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
      const std::string name = Narrow(entry.cFileName);
      if (name != "." && name != "..") names += name + " ";
    } while (FindNextFileW(h, &entry));
    FindClose(h);
    return names;
  }
  static void MakeOld(const std::string& path, int seconds) {
    // FILE_FLAG_BACKUP_SEMANTICS lets CreateFileW open a folder as well, which the leftover test
    // needs for its .PIM.CFG.dir123 folder.
    HANDLE h = CreateFileW(Widen(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
    // FILETIME counts 100-nanosecond units, so one second is 10,000,000. For example, 120 seconds
    // moves the time back by 1,200,000,000.
    t.QuadPart -= static_cast<ULONGLONG>(seconds) * 10'000'000;
    const FILETIME old{t.LowPart, t.HighPart};
    // Only the last-write time is moved back; creation and access times stay unchanged.
    SetFileTime(h, nullptr, nullptr, &old);
    CloseHandle(h);
  }

  std::string dir_;
};

TEST_F(WindowsFiles, SafeWriteReplacesTheFileUnderANonAsciiName) {
  const std::string path = dir_ + "Pr\xC3\xB6v.CFG";
  Write(path, "old");
  ASSERT_TRUE(os::WriteFileSafely(path.c_str(), "new bytes\n", 10));
  EXPECT_EQ(Read(path), "new bytes\n");      // binary: no "\r" added
  EXPECT_EQ(Listing(), "Pr\xC3\xB6v.CFG ");  // no temporary file left
}

TEST_F(WindowsFiles, FailedCommitsKeepTheOldFileAndLeaveNothing) {
  const std::string path = dir_ + "PIM.CFG";
  struct Case {
    const char* what;
    bool replace;
    bool holdOpen;  // another program has the file open without sharing its deletion
    int error;
  };
  // Commit(false) asks for a new file only, and PIM.CFG already exists, giving EEXIST. In the
  // second case, a handle opened without FILE_SHARE_DELETE keeps the file from being replaced,
  // giving EACCES.
  for (const Case& c : {Case{"a new file only, the name taken", false, false, EEXIST},
                        Case{"the file held open by another program", true, true, EACCES}}) {
    SCOPED_TRACE(c.what);
    Write(path, "old");
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.holdOpen)
      held = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
    os::SafeFile file;
    ASSERT_TRUE(file.Open(path.c_str()));
    std::fputs("new", file.File());
    // Clearing errno means the check sees only the value Commit set.
    errno = 0;
    EXPECT_FALSE(file.Commit(c.replace));
    EXPECT_EQ(errno, c.error);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    EXPECT_EQ(Read(path), "old");
    EXPECT_EQ(Listing(), "PIM.CFG ");
  }
}

TEST_F(WindowsFiles, OpenFailsWithTheReasonWhenTheFolderIsMissing) {
  os::SafeFile file;
  errno = 0;
  EXPECT_FALSE(file.Open((dir_ + "missing\\PIM.CFG").c_str()));
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(WindowsFiles, TheNextWriteRemovesOnlyOldLeftoversOfTheSameFile) {
  const std::string path = dir_ + "PIM.CFG";
  // Only a regular file that is old and matches this file's leftover name pattern is removed. A
  // recent leftover, a shorter suffix, another file's leftover, and a folder all stay.
  Write(dir_ + ".PIM.CFG.abc123", "killed half-way");  // old: goes
  MakeOld(dir_ + ".PIM.CFG.abc123", 120);
  Write(dir_ + ".PIM.CFG.xyz789", "being written");  // recent: stays
  Write(dir_ + ".PIM.CFG.ab12", "not one of ours");  // another name: stays
  MakeOld(dir_ + ".PIM.CFG.ab12", 120);
  Write(dir_ + ".OTHER.CFG.abc123", "another file's");  // stays
  MakeOld(dir_ + ".OTHER.CFG.abc123", 120);
  CreateDirectoryW(Widen(dir_ + ".PIM.CFG.dir123").c_str(), nullptr);  // a folder: stays
  MakeOld(dir_ + ".PIM.CFG.dir123", 120);
  // This write to PIM.CFG is what triggers the cleanup of its leftovers.
  ASSERT_TRUE(os::WriteFileSafely(path.c_str(), "x", 1));
  std::string listing = Listing();
  EXPECT_EQ(listing.find(".PIM.CFG.abc123"), std::string::npos) << listing;
  for (const char* kept :
       {".PIM.CFG.xyz789", ".PIM.CFG.ab12", ".OTHER.CFG.abc123", ".PIM.CFG.dir123", "PIM.CFG "})
    EXPECT_NE(listing.find(kept), std::string::npos) << kept << " in " << listing;
}

TEST_F(WindowsFiles, ADeviceIsWrittenInPlace) {
  // Both spellings must succeed, so the device name is recognised regardless of case.
  EXPECT_TRUE(os::WriteFileSafely("NUL", "x", 1));
  EXPECT_TRUE(os::WriteFileSafely("nul", "x", 1));
}

TEST_F(WindowsFiles, SettingsGoUnderAppDataWhateverTheUsersName) {
  const std::wstring appData = Widen(dir_) + L"AppData";
  // APPDATA is changed for this process only, pointing the settings into the test folder, whose
  // name has non-ASCII letters.
  ASSERT_EQ(_wputenv_s(L"APPDATA", appData.c_str()), 0);
  const std::string path = host::ViewSettingsPath("vunt");
  EXPECT_EQ(Widen(path), appData + L"\\vunt\\vunt.conf");
  // Saved (the folders made on the way) and read back through the UTF-8 path.
  host::ViewSettingsStore store;
  store.Load(path, "vunt");
  store.SetVolume(37);
  // Saving has to create the vunt folder under AppData along the way.
  ASSERT_TRUE(store.Save());
  host::ViewSettingsStore again;
  again.Load(path, "vunt");
  EXPECT_EQ(again.Get().volume, 37);
  // Removal runs file first, then the inner folder, then AppData, because RemoveDirectoryW needs
  // empty folders and TearDown goes only one level deep.
  DeleteFileW(Widen(path).c_str());
  RemoveDirectoryW((appData + L"\\vunt").c_str());
  RemoveDirectoryW(appData.c_str());
}

TEST(WindowsErrors, WindowsCodesBecomeTheErrnoTheMessagesExplain) {
  // Disk-full and quota codes all become ENOSPC. A sharing violation counts as EACCES, and both
  // missing-file and missing-path codes become ENOENT.
  const std::pair<DWORD, int> cases[] = {
      {ERROR_DISK_FULL, ENOSPC},      {ERROR_HANDLE_DISK_FULL, ENOSPC},  {1295 /* quota */, ENOSPC},
      {ERROR_ACCESS_DENIED, EACCES},  {ERROR_SHARING_VIOLATION, EACCES}, {ERROR_FILE_NOT_FOUND, ENOENT},
      {ERROR_PATH_NOT_FOUND, ENOENT}, {ERROR_ALREADY_EXISTS, EEXIST},    {ERROR_GEN_FAILURE, EIO},
  };
  for (const auto& [code, expected] : cases) EXPECT_EQ(os::win::ErrnoFromWin32(code), expected) << code;
}

}  // namespace
