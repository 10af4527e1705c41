// The file operations on Windows.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "imagefiles/file_system.h"

namespace qvd {

struct FileSystem::File {
  HANDLE Handle = INVALID_HANDLE_VALUE;
  bool Writable = false;
  HANDLE Mapping = nullptr;
  void* View = nullptr;
};

namespace {

std::int64_t FromFileTime(const FILETIME& t) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}
FILETIME ToFileTime(std::int64_t v) {
  FILETIME t;
  t.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(v) & 0xFFFFFFFFu);
  t.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(v) >> 32);
  return t;
}

class Win32FileSystem final : public FileSystem {
 public:
  File* Open(const char* path, bool writable) override {
    const DWORD access = writable ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    HANDLE handle = ::CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Fail(), nullptr;
    File* file = new File;
    file->Handle = handle;
    file->Writable = writable;
    return file;
  }

  void Close(File* file) override {
    if (!file) return;
    UnmapView(file);
    CloseMapping(file);
    ::CloseHandle(file->Handle);
    delete file;
  }

  bool Size(File* file, std::uint64_t* size) override {
    LARGE_INTEGER length;
    if (!::GetFileSizeEx(file->Handle, &length)) return Fail();
    *size = static_cast<std::uint64_t>(length.QuadPart);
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

  bool CreateMapping(File* file, std::uint64_t length, bool writable) override {
    const std::uint64_t size = length;
    file->Mapping = ::CreateFileMappingA(file->Handle, nullptr, writable ? PAGE_READWRITE : PAGE_READONLY,
                                         static_cast<DWORD>(size >> 32), static_cast<DWORD>(size & 0xFFFFFFFFu),
                                         nullptr);
    if (!file->Mapping) return Fail();
    return true;
  }

  std::uint8_t* MapView(File* file) override {
    file->View = ::MapViewOfFile(file->Mapping, file->Writable ? FILE_MAP_WRITE : FILE_MAP_READ, 0, 0, 0);
    if (!file->View) return Fail(), nullptr;
    return static_cast<std::uint8_t*>(file->View);
  }

  void UnmapView(File* file) override {
    if (!file->View) return;
    ::UnmapViewOfFile(file->View);
    file->View = nullptr;
  }

  void CloseMapping(File* file) override {
    if (!file->Mapping) return;
    ::CloseHandle(file->Mapping);
    file->Mapping = nullptr;
  }

  bool SetEnd(File* file, std::uint64_t length) override {
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(length);
    if (!::SetFilePointerEx(file->Handle, position, nullptr, FILE_BEGIN) || !::SetEndOfFile(file->Handle))
      return Fail();
    return true;
  }

  bool Copy(const char* source, const char* target) override {
    if (!::CopyFileA(source, target, FALSE)) return Fail();
    // A read-only source must not give a read-only copy.
    if (!::SetFileAttributesA(target, FILE_ATTRIBUTE_NORMAL)) return Fail();
    return true;
  }

  bool Delete(const char* path) override {
    if (!::DeleteFileA(path)) return Fail();
    return true;
  }

  bool Exists(const char* path) override {
    if (::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return true;
    const DWORD error = ::GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
  }

  bool CreateTemporary(const char* beside, std::string* name) override {
    std::string folder = beside;
    const std::size_t end = folder.find_last_of("\\/:");
    folder.resize(end == std::string::npos ? 0 : end + 1);
    // A new name on every try; a name taken by another file is skipped.
    DWORD seed = ::GetTickCount() ^ (::GetCurrentProcessId() << 16);
    for (int tries = 0; tries < 100; ++tries, ++seed) {
      char file[32];
      std::snprintf(file, sizeof file, "~62811cfg-%08lX.tmp", static_cast<unsigned long>(seed));
      const std::string candidate = folder + file;
      HANDLE handle = ::CreateFileA(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
      if (handle != INVALID_HANDLE_VALUE) {
        ::CloseHandle(handle);
        *name = candidate;
        return true;
      }
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return Fail();
    }
    return Fail();
  }

  bool Replace(const char* from, const char* to) override {
    if (!::MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING)) return Fail();
    return true;
  }

  unsigned long LastError() override { return error_; }

  void ErrorText(unsigned long code, char* text, std::size_t size) override {
    if (size == 0) return;
    text[0] = 0;
    const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                     text, static_cast<DWORD>(size), nullptr);
    if (n == 0) std::snprintf(text, size, "Error %lu.", code);
  }

 private:
  bool Fail() {
    error_ = ::GetLastError();
    return false;
  }
  DWORD error_ = 0;
};

}  // namespace

FileSystem& SystemFileSystem() {
  static Win32FileSystem system;
  return system;
}

}  // namespace qvd
