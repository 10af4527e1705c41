// Holds a file's save lock for a while, as another Windows program saving
// the file would: a lock on the one byte at 4000000000000000h that every
// open and save of an image takes (shared for reading, exclusive for saving).
// Usage: file_lock_holder FILE exclusive|shared SECONDS READY RELEASED
//   READY is made once the lock is held, RELEASED just before it is let go,
//   so that a test can tell what happened while the lock was held.
// Exit status 0, or 1 (with a line on standard error) when the file cannot
// be opened or the lock is not free at once.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool Touch(const char* path) {
  HANDLE h =
      ::CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(h);
  return true;
}

OVERLAPPED LockByte() {
  OVERLAPPED at = {};
  at.Offset = 0;
  at.OffsetHigh = 0x40000000u;
  return at;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6 ||
      (std::strcmp(argv[2], "exclusive") != 0 && std::strcmp(argv[2], "shared") != 0)) {
    std::fprintf(stderr, "usage: file_lock_holder FILE exclusive|shared SECONDS READY RELEASED\n");
    return 1;
  }
  const bool exclusive = std::strcmp(argv[2], "exclusive") == 0;
  const DWORD milliseconds = static_cast<DWORD>(std::atof(argv[3]) * 1000);
  HANDLE file = ::CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "file_lock_holder: cannot open %s (error %lu)\n", argv[1],
                 ::GetLastError());
    return 1;
  }
  OVERLAPPED at = LockByte();
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  if (!::LockFileEx(file, flags, 0, 1, 0, &at)) {
    std::fprintf(stderr, "file_lock_holder: the lock of %s is taken (error %lu)\n", argv[1],
                 ::GetLastError());
    return 1;
  }
  if (!Touch(argv[4])) {
    std::fprintf(stderr, "file_lock_holder: cannot make %s\n", argv[4]);
    return 1;
  }
  ::Sleep(milliseconds);
  const bool told = Touch(argv[5]);
  at = LockByte();
  ::UnlockFileEx(file, 0, 1, 0, &at);
  ::CloseHandle(file);
  return told ? 0 : 1;
}
