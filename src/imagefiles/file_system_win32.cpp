// The file operations on Windows.
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "imagefiles/file_system.h"
#include "imagefiles/wide_names_win32.h"
#include "model/ascii_text.h"

namespace qvd {

struct FileSystem::File {
  HANDLE Handle = INVALID_HANDLE_VALUE;
  bool Sequential = false;  // a device or pipe: written in order, no offsets
  bool Locked = false;
  std::string Name;  // a temporary's name, for Commit and Discard
};

namespace {

// Our temporaries beside the files they replace: the prefix, eight
// hexadecimal digits, the suffix. A live save keeps its temporary open
// without delete sharing, so the system refuses to delete it; one that can
// be deleted belongs to a save that ended without cleaning up.
constexpr char TemporaryPattern[] = "~62811cfg-*.tmp";
constexpr char TemporaryPrefix[] = "~62811cfg-";
constexpr char TemporarySuffix[] = ".tmp";
constexpr std::size_t TemporaryDigits = 8;

// Whether name has exactly the shape of our temporaries' names (the
// pattern above also finds other names).
bool IsTemporaryName(const char* name) {
  const std::size_t prefix = sizeof TemporaryPrefix - 1;
  if (std::strlen(name) != prefix + TemporaryDigits + sizeof TemporarySuffix - 1) return false;
  if (std::strncmp(name, TemporaryPrefix, prefix) != 0) return false;
  for (std::size_t i = prefix; i < prefix + TemporaryDigits; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
  return EqualIgnoringCase(name + prefix + TemporaryDigits, TemporarySuffix);
}
// Reads and writes go in pieces the system takes in one call.
constexpr std::size_t PieceSize = 1u << 24;
// Every handle of ours lets others read, write, and rename or delete the
// file, so that a save of another program can replace it meanwhile.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::int64_t FromFileTime(const FILETIME& t) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) |
                                   t.dwLowDateTime);
}
FILETIME ToFileTime(std::int64_t v) {
  FILETIME t;
  t.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(v) & 0xFFFFFFFFu);
  t.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(v) >> 32);
  return t;
}

OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED place = {};
  place.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  place.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return place;
}

// The folder part of a name, with its separator ("" for a bare name).
std::string FolderPart(const char* path) {
  std::string folder = path;
  const std::size_t end = folder.find_last_of("\\/:");
  folder.resize(end == std::string::npos ? 0 : end + 1);
  return folder;
}

// A name as the system's wide calls take it: converted from the program's
// code page, and, where it is longer than the old limit of MAX_PATH, made
// absolute with the \\?\ prefix, so that a long name opens as a short one
// does (the calls of the code page stop at MAX_PATH, with the prefix too).
std::wstring Wide(const char* path) {
  const int n = ::MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
  std::wstring wide(n > 0 ? static_cast<std::size_t>(n) : 1, L'\0');
  if (n > 0) ::MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), n);
  wide.resize(wide.size() - 1);
  if (wide.size() < MAX_PATH - 12 || wide.rfind(L"\\\\?\\", 0) == 0 ||
      wide.rfind(L"\\\\.\\", 0) == 0)
    return wide;
  const DWORD need = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (need == 0) return wide;
  std::wstring full(need, L'\0');
  const DWORD got = ::GetFullPathNameW(wide.c_str(), need, full.data(), nullptr);
  if (got == 0 || got >= need) return wide;
  full.resize(got);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// A name the system gave in wide characters, in the program's code page.
std::string Narrow(const wchar_t* name) {
  const int n = ::WideCharToMultiByte(CP_ACP, 0, name, -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(n > 0 ? static_cast<std::size_t>(n) : 1, '\0');
  if (n > 0) ::WideCharToMultiByte(CP_ACP, 0, name, -1, narrow.data(), n, nullptr, nullptr);
  narrow.resize(narrow.size() - 1);
  return narrow;
}

// The identity of the file a handle is open on.
bool IdentifyHandle(HANDLE handle, BY_HANDLE_FILE_INFORMATION* info) {
  return ::GetFileInformationByHandle(handle, info);
}

bool SameIdentity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// The identity of the file a name stands for, without opening its contents.
bool IdentifyName(const char* path, BY_HANDLE_FILE_INFORMATION* info) {
  HANDLE handle = ::CreateFileW(Wide(path).c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = IdentifyHandle(handle, info);
  ::CloseHandle(handle);
  return known;
}

class Win32FileSystem final : public FileSystem {
 public:
  File* Open(const char* path, bool writable) override {
    const DWORD access = writable ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    HANDLE handle = ::CreateFileW(Wide(path).c_str(), access, ShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      Fail();
      const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        Error = ErrorNotRegularFile;
      return nullptr;
    }
    // Devices and pipes have no file information (asking for their type
    // instead would, under Wine, count as an access of a regular file).
    BY_HANDLE_FILE_INFORMATION info;
    if (!IdentifyHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      ::CloseHandle(handle);
      Error = ErrorNotRegularFile;
      return nullptr;
    }
    return Wrap(handle);
  }

  void Close(File* file) override {
    if (!file) return;
    if (file->Handle != INVALID_HANDLE_VALUE) {
      Unlock(file);
      ::CloseHandle(file->Handle);
    }
    delete file;
  }

  bool Size(File* file, std::uint64_t* size) override {
    LARGE_INTEGER length;
    if (!::GetFileSizeEx(file->Handle, &length)) return Fail();
    *size = static_cast<std::uint64_t>(length.QuadPart);
    return true;
  }

  bool Names(File* file, const char* path) override {
    BY_HANDLE_FILE_INFORMATION open, named;
    if (!IdentifyHandle(file->Handle, &open) || !IdentifyName(path, &named)) return Fail();
    return SameIdentity(open, named);
  }

  bool SameFile(const char* a, const char* b) override {
    FileIdentity first, second;
    return Identify(a, &first) && Identify(b, &second) && first == second;
  }

  bool Identify(const char* path, FileIdentity* identity) override {
    BY_HANDLE_FILE_INFORMATION info;
    if (!IdentifyName(path, &info)) return Fail();
    identity->Volume = info.dwVolumeSerialNumber;
    identity->Index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
  }

  bool Lock(File* file, bool exclusive, unsigned waitMilliseconds) override {
    const DWORD start = ::GetTickCount();
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    for (;;) {
      OVERLAPPED place = At(SaveLockOffset);
      if (::LockFileEx(file->Handle, flags, 0, 1, 0, &place)) {
        file->Locked = true;
        return true;
      }
      const DWORD error = ::GetLastError();
      if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) return Fail();
      if (::GetTickCount() - start >= waitMilliseconds) return Error = ErrorLockTimeout, false;
      ::Sleep(10);
    }
  }

  bool Read(File* file, std::uint64_t offset, void* bytes, std::size_t length,
            std::size_t* got) override {
    std::size_t done = 0;
    while (done < length) {
      const DWORD piece = static_cast<DWORD>(length - done < PieceSize ? length - done : PieceSize);
      OVERLAPPED place = At(offset + done);
      DWORD n = 0;
      if (!::ReadFile(file->Handle, static_cast<char*>(bytes) + done, piece, &n, &place)) {
        if (::GetLastError() == ERROR_HANDLE_EOF) break;
        return Fail();
      }
      if (n == 0) break;
      done += n;
    }
    *got = done;
    return true;
  }

  bool Write(File* file, std::uint64_t offset, const void* bytes, std::size_t length) override {
    std::size_t done = 0;
    while (done < length) {
      const DWORD piece = static_cast<DWORD>(length - done < PieceSize ? length - done : PieceSize);
      OVERLAPPED place = At(offset + done);
      DWORD n = 0;
      if (!::WriteFile(file->Handle, static_cast<const char*>(bytes) + done, piece, &n,
                       file->Sequential ? nullptr : &place))
        return Fail();
      if (n == 0) return Error = ERROR_DISK_FULL, false;
      done += n;
    }
    return true;
  }

  // The system has no copy of a range between two files: the caller copies
  // through memory.
  bool CopyRange(File* /*from*/, std::uint64_t /*fromOffset*/, File* /*to*/,
                 std::uint64_t /*toOffset*/, std::uint64_t /*length*/,
                 std::uint64_t* copied) override {
    *copied = 0;
    return Error = ErrorCopyUnsupported, false;
  }

  bool Reserve(File* file, std::uint64_t length) override {
    FILE_ALLOCATION_INFO room;
    room.AllocationSize.QuadPart = static_cast<LONGLONG>(length);
    if (::SetFileInformationByHandle(file->Handle, FileAllocationInfo, &room, sizeof room))
      return true;
    const DWORD error = ::GetLastError();
    // Where the system keeps no room ahead, the writes find a full disk.
    if (error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
        error == ERROR_CALL_NOT_IMPLEMENTED)
      return true;
    return Fail();
  }

  bool SetEnd(File* file, std::uint64_t length) override {
    FILE_END_OF_FILE_INFO end;
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
    if (!::SetFileInformationByHandle(file->Handle, FileEndOfFileInfo, &end, sizeof end))
      return Fail();
    return true;
  }

  bool Flush(File* file) override {
    if (file->Sequential) return true;
    if (!::FlushFileBuffers(file->Handle)) return Fail();
    return true;
  }

  bool GetTimes(File* file, FileTimes* times) override {
    FILETIME creation, access, write;
    if (!::GetFileTime(file->Handle, &creation, &access, &write)) return Fail();
    times->Creation = FromFileTime(creation);
    times->Access = FromFileTime(access);
    times->Write = FromFileTime(write);
    return true;
  }

  bool SetTimes(File* file, const FileTimes& times) override {
    const FILETIME creation = ToFileTime(times.Creation);
    const FILETIME access = ToFileTime(times.Access);
    const FILETIME write = ToFileTime(times.Write);
    if (!::SetFileTime(file->Handle, &creation, &access, &write)) return Fail();
    return true;
  }

  FileTimes Now(const FileTimes& creation) override {
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    FileTimes times = creation;
    times.Access = times.Write = FromFileTime(now);
    return times;
  }

  bool CanReplace(File* file, const char* /*path*/) override {
    BY_HANDLE_FILE_INFORMATION info;
    if (!IdentifyHandle(file->Handle, &info)) return Fail();
    return info.nNumberOfLinks == 1;
  }

  // A file that is open (ours, with its lock) cannot be moved onto.
  bool ReplacesWhileLocked() override { return false; }

  File* CreateTemporary(const char* beside) override {
    const std::string folder = FolderPart(beside);
    RemoveStaleTemporaries(folder);
    // A new name on every try; a name taken by another file is skipped.
    DWORD seed = ::GetTickCount() ^ (::GetCurrentProcessId() << 16);
    for (int tries = 0; tries < 100; ++tries, ++seed) {
      char name[32];
      std::snprintf(name, sizeof name, "~62811cfg-%08lX.tmp", static_cast<unsigned long>(seed));
      const std::string candidate = folder + name;
      HANDLE handle =
          ::CreateFileW(Wide(candidate.c_str()).c_str(), GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle != INVALID_HANDLE_VALUE) {
        File* file = Wrap(handle);
        file->Name = candidate;
        return file;
      }
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return Fail(), nullptr;
    }
    return Fail(), nullptr;
  }

  bool KeepAttributes(File* from, File* temporary) override {
    BY_HANDLE_FILE_INFORMATION info;
    if (!IdentifyHandle(from->Handle, &info)) return Fail();
    constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                           FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    FILE_BASIC_INFO basic = {};  // times of 0: left as they are
    basic.FileAttributes =
        (info.dwFileAttributes & kept) ? info.dwFileAttributes & kept : FILE_ATTRIBUTE_NORMAL;
    if (!::SetFileInformationByHandle(temporary->Handle, FileBasicInfo, &basic, sizeof basic))
      return Fail();
    return true;
  }

  bool Commit(File* temporary, const char* path, bool replace, File* replaced) override {
    // The file being replaced gives up its handle (and with it the lock)
    // first: a file held open cannot be renamed onto everywhere.
    if (replaced && replaced->Handle != INVALID_HANDLE_VALUE) {
      Unlock(replaced);
      ::CloseHandle(replaced->Handle);
      replaced->Handle = INVALID_HANDLE_VALUE;
    }
    ::CloseHandle(temporary->Handle);
    temporary->Handle = INVALID_HANDLE_VALUE;
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!::MoveFileExW(Wide(temporary->Name.c_str()).c_str(), Wide(path).c_str(), flags))
      return Fail();
    temporary->Name.clear();
    return true;
  }

  void Discard(File* temporary) override {
    if (!temporary) return;
    if (temporary->Handle != INVALID_HANDLE_VALUE) ::CloseHandle(temporary->Handle);
    temporary->Handle = INVALID_HANDLE_VALUE;
    if (!temporary->Name.empty()) ::DeleteFileW(Wide(temporary->Name.c_str()).c_str());
    Close(temporary);
  }

  std::uint8_t* ImageMemory(std::size_t size) override {
    return new (std::nothrow) std::uint8_t[size ? size : 1];
  }
  void ReleaseImageMemory(std::uint8_t* bytes, std::size_t /*size*/) override { delete[] bytes; }

  bool Exists(const char* path) override {
    if (::GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    const DWORD error = ::GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
  }

  File* OpenOther(const char* path, bool* regular) override {
    *regular = false;
    if (std::strcmp(path, "/dev/stdout") == 0) {
      // Standard output, as POSIX names it: a handle of this file's own, so
      // that closing the file leaves the process's standard output open.
      HANDLE own = INVALID_HANDLE_VALUE;
      if (!::DuplicateHandle(::GetCurrentProcess(), ::GetStdHandle(STD_OUTPUT_HANDLE),
                             ::GetCurrentProcess(), &own, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return Fail(), nullptr;
      File* file = Wrap(own);
      file->Sequential = true;
      return file;
    }
    const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
      return Error = ErrorNotRegularFile, nullptr;
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        return *regular = true, nullptr;
    }
    HANDLE handle = ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, ShareAll, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      // Not there (after all), or a file this user may not open: the
      // careful way says which.
      if (attributes != INVALID_FILE_ATTRIBUTES) return *regular = true, nullptr;
      return Fail(), nullptr;
    }
    if (::GetFileType(handle) == FILE_TYPE_DISK) {
      ::CloseHandle(handle);
      return *regular = true, nullptr;
    }
    File* file = Wrap(handle);
    file->Sequential = true;
    return file;
  }

  bool Key(File* file, FileIdentity* key, std::uint64_t* birth) override {
    // The volume serial is the volume's own; it stays across restarts. The
    // file index carries a count of the index's reuses of its own.
    BY_HANDLE_FILE_INFORMATION info;
    if (!IdentifyHandle(file->Handle, &info)) return Fail();
    *birth = 0;
    key->Volume = info.dwVolumeSerialNumber;
    key->Index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
  }

  bool OwnedAlike(File* /*file*/, File* /*other*/) override { return true; }

  std::string FolderOf(const char* path) override { return FolderPart(path); }

  std::string StateFolder(bool create) override {
    const char* local = std::getenv("LOCALAPPDATA");
    if (!local || !local[0]) return "";
    std::string folder = local;
    if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
    folder += "62811cfg";
    if (create && !::CreateDirectoryW(Wide(folder.c_str()).c_str(), nullptr) &&
        ::GetLastError() != ERROR_ALREADY_EXISTS)
      return Fail(), "";
    return folder + "\\";
  }

  // A rename goes to the disk with the move itself (MOVEFILE_WRITE_THROUGH).
  bool SyncFolder(const char* /*path*/) override { return true; }

  bool SyncVolume(const char* path) override {
    // The volume's own handle takes a flush of all its files; where this
    // user may not open it, the system writes them back in its own time.
    char root[MAX_PATH];
    if (!::GetVolumePathNameA(path, root, sizeof root)) return Fail();
    std::string device = root;
    if (device.size() < 2 || device[1] != ':') return true;
    device = "\\\\.\\" + device.substr(0, 2);
    HANDLE volume =
        ::CreateFileW(Wide(device.c_str()).c_str(), GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (volume == INVALID_HANDLE_VALUE) return true;
    ::FlushFileBuffers(volume);
    ::CloseHandle(volume);
    return true;
  }

  bool Remove(const char* path) override {
    if (Syncing()) {
      // A deletion may reach the disk later than the writes after it: the
      // file is emptied on the disk first, where that can be done.
      HANDLE handle = ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, ShareAll, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle != INVALID_HANDLE_VALUE) {
        FILE_END_OF_FILE_INFO end = {};
        if (::SetFileInformationByHandle(handle, FileEndOfFileInfo, &end, sizeof end))
          ::FlushFileBuffers(handle);
        ::CloseHandle(handle);
      }
    }
    if (!::DeleteFileW(Wide(path).c_str())) return Fail();
    return true;
  }

  bool Rename(const char* from, const char* to) override {
    if (!::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return Fail();
    return true;
  }

  File* Create(const char* path) override {
    HANDLE handle = ::CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Fail(), nullptr;
    return Wrap(handle);
  }

  unsigned long LastError() override { return Error; }

  void ErrorText(unsigned long code, char* text, std::size_t size) override {
    if (size == 0) return;
    text[0] = 0;
    const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, code, 0, text, static_cast<DWORD>(size), nullptr);
    if (n == 0) std::snprintf(text, size, "Error %lu.", code);
  }

 private:
  static File* Wrap(HANDLE handle) {
    File* file = new File;
    file->Handle = handle;
    return file;
  }

  static void Unlock(File* file) {
    if (!file->Locked) return;
    OVERLAPPED place = At(SaveLockOffset);
    ::UnlockFileEx(file->Handle, 0, 1, 0, &place);
    file->Locked = false;
  }

  // Removes the temporaries of ours in folder that a save left behind when
  // it ended without cleaning up: a live save's is open, and stays.
  static void RemoveStaleTemporaries(const std::string& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW(Wide((folder + TemporaryPattern).c_str()).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
      const std::string name = Narrow(found.cFileName);
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsTemporaryName(name.c_str()))
        ::DeleteFileW(Wide((folder + name).c_str()).c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
  }

  bool Fail() {
    Error = ::GetLastError();
    return false;
  }
  DWORD Error = 0;
};

}  // namespace

FileSystem& SystemFileSystem() {
  static Win32FileSystem system;
  return system;
}

std::unique_ptr<FileSystem> NewSystemFileSystem() { return std::make_unique<Win32FileSystem>(); }

std::wstring WideName(const char* path) { return Wide(path); }

std::string NarrowName(const wchar_t* name) { return Narrow(name); }

}  // namespace qvd
