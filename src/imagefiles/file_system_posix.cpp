// The file operations on POSIX systems (the command-line companion and the
// native tests).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "imagefiles/file_system.h"

namespace qvd {

struct FileSystem::File {
  int Descriptor = -1;
  bool Writable = false;
  std::size_t MappedLength = 0;
  void* View = nullptr;
};

namespace {

// The file a name stands for, through symbolic links, so that a file
// replaced under a link's name is the linked file, as a copy over it was.
std::string Resolved(const char* path) {
  char* real = ::realpath(path, nullptr);
  if (!real) return path;
  std::string name = real;
  std::free(real);
  return name;
}

class PosixFileSystem final : public FileSystem {
 public:
  File* Open(const char* path, bool writable) override {
    const int fd = ::open(path, (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) return Fail(), nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      error_ = S_ISDIR(st.st_mode) ? EISDIR : errno;
      ::close(fd);
      return nullptr;
    }
    File* file = new File;
    file->Descriptor = fd;
    file->Writable = writable;
    return file;
  }

  void Close(File* file) override {
    if (!file) return;
    UnmapView(file);
    ::close(file->Descriptor);
    delete file;
  }

  bool Size(File* file, std::uint64_t* size) override {
    struct stat st;
    if (::fstat(file->Descriptor, &st) != 0) return Fail();
    *size = static_cast<std::uint64_t>(st.st_size);
    return true;
  }

  bool GetTimes(File* file, FileTimes* times) override {
    struct stat st;
    if (::fstat(file->Descriptor, &st) != 0) return Fail();
    times->Creation = 0;  // not kept apart from the other two here
    times->Access = st.st_atim.tv_sec;
    times->AccessFraction = st.st_atim.tv_nsec;
    times->Write = st.st_mtim.tv_sec;
    times->WriteFraction = st.st_mtim.tv_nsec;
    return true;
  }

  bool SetTimes(File* file, const FileTimes& times) override {
    struct timespec both[2];
    both[0].tv_sec = static_cast<time_t>(times.Access);
    both[0].tv_nsec = static_cast<long>(times.AccessFraction);
    both[1].tv_sec = static_cast<time_t>(times.Write);
    both[1].tv_nsec = static_cast<long>(times.WriteFraction);
    if (::futimens(file->Descriptor, both) != 0) return Fail();
    return true;
  }

  FileTimes Now(const FileTimes& creation) override {
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    FileTimes times = creation;
    times.Access = times.Write = now.tv_sec;
    times.AccessFraction = times.WriteFraction = now.tv_nsec;
    return times;
  }

  bool CreateMapping(File* file, std::uint64_t length, bool writable) override {
    if (writable && ::ftruncate(file->Descriptor, static_cast<off_t>(length)) != 0) return Fail();
    file->MappedLength = static_cast<std::size_t>(length);
    return true;
  }

  std::uint8_t* MapView(File* file) override {
    const int protection = file->Writable ? PROT_READ | PROT_WRITE : PROT_READ;
    void* view = ::mmap(nullptr, file->MappedLength, protection, MAP_SHARED, file->Descriptor, 0);
    if (view == MAP_FAILED) return Fail(), nullptr;
    file->View = view;
    return static_cast<std::uint8_t*>(view);
  }

  void UnmapView(File* file) override {
    if (!file->View) return;
    ::munmap(file->View, file->MappedLength);
    file->View = nullptr;
  }

  void CloseMapping(File* file) override { file->MappedLength = 0; }

  bool SetEnd(File* file, std::uint64_t length) override {
    if (::ftruncate(file->Descriptor, static_cast<off_t>(length)) != 0) return Fail();
    return true;
  }

  bool Copy(const char* source, const char* target) override {
    const int in = ::open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0) return Fail();
    struct stat from, to;
    // Copying a file onto itself under another name would empty it.
    if (::fstat(in, &from) == 0 && ::stat(target, &to) == 0 && from.st_dev == to.st_dev &&
        from.st_ino == to.st_ino) {
      ::close(in);
      error_ = EEXIST;
      return false;
    }
    const int out = ::open(target, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
      Fail();
      ::close(in);
      return false;
    }
    bool ok = true;
    char chunk[65536];
    while (ok) {
      const ssize_t got = ::read(in, chunk, sizeof chunk);
      if (got == 0) break;
      if (got < 0) {
        if (errno == EINTR) continue;
        ok = Fail();
        break;
      }
      for (ssize_t done = 0; ok && done < got;) {
        const ssize_t put = ::write(out, chunk + done, static_cast<std::size_t>(got - done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) ok = Fail();
        else done += put;
      }
    }
    // A normal file: readable by all, writable by its owner.
    if (ok && ::fchmod(out, 0644) != 0) ok = Fail();
    if (::close(out) != 0 && ok) ok = Fail();
    ::close(in);
    return ok;
  }

  bool Delete(const char* path) override {
    if (::unlink(path) != 0) return Fail();
    return true;
  }

  bool Exists(const char* path) override {
    struct stat st;
    if (::stat(path, &st) == 0) return true;
    return errno != ENOENT && errno != ENOTDIR;
  }

  bool CreateTemporary(const char* beside, std::string* name) override {
    const std::string real = Resolved(beside);
    const std::size_t slash = real.rfind('/');
    std::string pattern = (slash == std::string::npos ? std::string() : real.substr(0, slash + 1)) + ".62811cfg-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return Fail();
    ::close(fd);
    *name = pattern;
    return true;
  }

  bool Replace(const char* from, const char* to) override {
    const std::string real = Resolved(to);
    if (::access(real.c_str(), W_OK) != 0 && errno != ENOENT) return Fail();
    if (::rename(from, real.c_str()) != 0) return Fail();
    return true;
  }

  unsigned long LastError() override { return static_cast<unsigned long>(error_); }

  void ErrorText(unsigned long code, char* text, std::size_t size) override {
    if (size == 0) return;
    std::snprintf(text, size, "%s", std::strerror(static_cast<int>(code)));
  }

 private:
  bool Fail() {
    error_ = errno;
    return false;
  }
  int error_ = 0;
};

}  // namespace

FileSystem& SystemFileSystem() {
  static PosixFileSystem system;
  return system;
}

}  // namespace qvd
