// The file operations on POSIX systems (the command-line companion and the
// native tests).
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "imagefiles/file_system.h"

namespace qvd {

struct FileSystem::File {
  int Descriptor = -1;
  bool Sequential = false;  // a device or pipe: written in order, no offsets
  bool Unnamed = false;     // a temporary made with O_TMPFILE: no name until Commit
  std::string Name;         // a named temporary's name, removed by Discard
  std::string Folder;       // a temporary's folder (with its slash)
};

namespace {

// Our temporaries while they have a name (made so where the system cannot
// make unnamed files, or an unnamed one named just before it replaces the
// image): the prefix, TemporaryDigits hexadecimal digits, the suffix. A live
// save holds the lock of its temporary, so a temporary of ours that can be
// locked belongs to a save that ended without cleaning up (killed, or the
// machine stopped).
constexpr char TemporaryPrefix[] = ".62811cfg-";
constexpr char TemporarySuffix[] = ".tmp";
constexpr std::size_t TemporaryDigits = 16;

// Whether name has exactly the shape of our temporaries' names.
bool IsTemporaryName(const char* name) {
  const std::size_t prefix = sizeof TemporaryPrefix - 1, suffix = sizeof TemporarySuffix - 1;
  if (std::strlen(name) != prefix + TemporaryDigits + suffix) return false;
  if (std::strncmp(name, TemporaryPrefix, prefix) != 0) return false;
  for (std::size_t i = prefix; i < prefix + TemporaryDigits; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(name[i])) ||
        std::isupper(static_cast<unsigned char>(name[i])))
      return false;
  return std::strcmp(name + prefix + TemporaryDigits, TemporarySuffix) == 0;
}

// The file a name stands for, through symbolic links, so that a file
// replaced under a link's name is the linked file, as a write through the
// link would have been.
std::string Resolved(const char* path) {
  char* real = ::realpath(path, nullptr);
  if (!real) return path;
  std::string name = real;
  std::free(real);
  return name;
}

// The folder part of a name, with its slash ("" for a bare name).
std::string FolderPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Whether path is one of the names of this process's open files (the
// standard streams, /dev/fd/N, /proc/self/fd/N).
bool IsStreamName(const char* path) {
  static const char* const streams[] = {"/dev/stdin", "/dev/stdout", "/dev/stderr"};
  for (const char* name : streams)
    if (std::strcmp(path, name) == 0) return true;
  for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    const std::size_t n = std::strlen(prefix);
    if (std::strncmp(path, prefix, n) != 0 || path[n] == 0) continue;
    const char* digit = path + n;
    while (std::isdigit(static_cast<unsigned char>(*digit))) ++digit;
    if (*digit == 0) return true;
  }
  return false;
}

// The mode of a file this process makes, 0666 less the process's mask. The
// mask can only be read by setting it, for a moment in which a file made by
// another thread would get the wrong mode; so it is read once, when the
// first file system object is made (before there are threads that save).
mode_t CreationMode() {
  static const mode_t mode = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
  }();
  return mode;
}

bool SameNode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

class PosixFileSystem final : public FileSystem {
 public:
  PosixFileSystem() { CreationMode(); }

  File* Open(const char* path, bool writable) override {
    // Without O_NONBLOCK opening a FIFO waits for a peer.
    const int fd = ::open(path, (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
      if (errno == EISDIR) return Error = ErrorNotRegularFile, nullptr;
      return Fail(), nullptr;
    }
    struct stat st;
    st.st_mode = 0;
    errno = 0;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      Error = static_cast<unsigned long>(errno);
      if (Error == 0 || !S_ISREG(st.st_mode)) Error = ErrorNotRegularFile;
      ::close(fd);
      return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return Wrap(fd);
  }

  void Close(File* file) override {
    if (!file) return;
    if (file->Descriptor >= 0) ::close(file->Descriptor);
    delete file;
  }

  bool Size(File* file, std::uint64_t* size) override {
    struct stat st;
    if (::fstat(file->Descriptor, &st) != 0) return Fail();
    *size = static_cast<std::uint64_t>(st.st_size);
    return true;
  }

  bool Names(File* file, const char* path) override {
    struct stat open, named;
    if (::fstat(file->Descriptor, &open) != 0 || ::stat(path, &named) != 0) return Fail();
    return SameNode(open, named);
  }

  bool SameFile(const char* a, const char* b) override {
    FileIdentity first, second;
    return Identify(a, &first) && Identify(b, &second) && first == second;
  }

  bool Identify(const char* path, FileIdentity* identity) override {
    struct stat st;
    if (::stat(path, &st) != 0) return Fail();
    identity->Volume = static_cast<std::uint64_t>(st.st_dev);
    identity->Index = static_cast<std::uint64_t>(st.st_ino);
    return true;
  }

  bool Lock(File* file, bool exclusive, unsigned waitMilliseconds) override {
    struct flock lock = {};
    lock.l_type = static_cast<short>(exclusive ? F_WRLCK : F_RDLCK);
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(SaveLockOffset);
    lock.l_len = 1;
    struct timespec start;
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
      if (TryLock(file->Descriptor, lock)) return true;
      if (errno != EAGAIN && errno != EACCES && errno != EINTR) return Fail();
      struct timespec now;
      ::clock_gettime(CLOCK_MONOTONIC, &now);
      const long long waited =
          (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
      if (waited >= waitMilliseconds) return Error = ErrorLockTimeout, false;
      const struct timespec pause = {0, 10 * 1000 * 1000};
      ::nanosleep(&pause, nullptr);
    }
  }

  bool Read(File* file, std::uint64_t offset, void* bytes, std::size_t length,
            std::size_t* got) override {
    std::size_t done = 0;
    while (done < length) {
      const ssize_t n = ::pread(file->Descriptor, static_cast<char*>(bytes) + done, length - done,
                                static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Fail();
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    *got = done;
    return true;
  }

  bool Write(File* file, std::uint64_t offset, const void* bytes, std::size_t length) override {
    std::size_t done = 0;
    while (done < length) {
      const char* from = static_cast<const char*>(bytes) + done;
      const ssize_t n = file->Sequential ? ::write(file->Descriptor, from, length - done)
                                         : ::pwrite(file->Descriptor, from, length - done,
                                                    static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Fail();
      if (n == 0) return Error = ENOSPC, false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  bool CopyRange(File* from, std::uint64_t fromOffset, File* to, std::uint64_t toOffset,
                 std::uint64_t length, std::uint64_t* copied) override {
    *copied = 0;
#if defined(__linux__) && defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 27)
    // (A device or pipe takes no copy, and is written in order.)
    while (*copied < length && !to->Sequential) {
      off64_t in = static_cast<off64_t>(fromOffset + *copied);
      off64_t out = static_cast<off64_t>(toOffset + *copied);
      const std::size_t most = std::size_t{1} << 30;
      const std::size_t n =
          length - *copied < most ? static_cast<std::size_t>(length - *copied) : most;
      const ssize_t done = ::copy_file_range(from->Descriptor, &in, to->Descriptor, &out, n, 0);
      if (done < 0 && errno == EINTR) continue;
      if (done < 0 && errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
        return Fail();
      // Not between these files, or the end of `from` before the bytes
      // asked for (which a read finds and tells).
      if (done <= 0) break;
      *copied += static_cast<std::uint64_t>(done);
    }
    if (*copied == length) return true;
#else
    (void)from, (void)fromOffset, (void)to, (void)toOffset, (void)length;
#endif
    return Error = ErrorCopyUnsupported, false;
  }

  bool Reserve(File* file, std::uint64_t length) override {
    std::uint64_t size = 0;
    if (!Size(file, &size)) return false;
    if (length <= size) return true;
    const off_t from = static_cast<off_t>(size);
    const off_t count = static_cast<off_t>(length - size);
#ifdef FALLOC_FL_KEEP_SIZE
    // The room only, the length stays until the new bytes are written.
    if (::fallocate(file->Descriptor, FALLOC_FL_KEEP_SIZE, from, count) == 0) return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS) return Fail();
#endif
    const int error = ::posix_fallocate(file->Descriptor, from, count);
    if (error != 0) return Error = static_cast<unsigned long>(error), false;
    return true;
  }

  bool SetEnd(File* file, std::uint64_t length) override {
    if (::ftruncate(file->Descriptor, static_cast<off_t>(length)) != 0) return Fail();
    return true;
  }

  bool Flush(File* file) override {
    if (file->Sequential) return true;
    if (::fdatasync(file->Descriptor) != 0) return Fail();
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

  bool CanReplace(File* file, const char* path) override {
    struct stat st;
    if (::fstat(file->Descriptor, &st) != 0) return Fail();
    // Another name would keep the old contents; another owner would lose
    // the file to us.
    if (st.st_nlink != 1 || (st.st_uid != ::geteuid() && ::geteuid() != 0)) return false;
    const std::string folder = FolderPart(Resolved(path));
    return ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
  }

  // rename() does not care who has the old file open.
  bool ReplacesWhileLocked() override { return true; }

  File* CreateTemporary(const char* beside) override {
    std::string folder = FolderPart(Resolved(beside));
    RemoveStaleTemporaries(folder);
#ifdef O_TMPFILE
    const int unnamed =
        ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (unnamed >= 0) {
      HoldTemporary(unnamed);
      File* file = Wrap(unnamed);
      file->Unnamed = true;
      file->Folder = folder;
      return file;
    }
    // Not every file system makes unnamed files; a named one then.
#endif
    for (int tries = 0;; ++tries) {
      const std::string name = folder + TemporaryName();
      const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (fd < 0) {
        if (errno != EEXIST || tries == 100) return Fail(), nullptr;
        continue;
      }
      HoldTemporary(fd);
      ::fchmod(fd, CreationMode());
      File* file = Wrap(fd);
      file->Name = name;
      file->Folder = folder;
      return file;
    }
  }

  bool KeepAttributes(File* from, File* temporary) override {
    struct stat st;
    if (::fstat(from->Descriptor, &st) != 0) return Fail();
    // The owner where this user may give it (the superuser); then the mode,
    // which a change of owner may have cut.
    if (::fchown(temporary->Descriptor, st.st_uid, st.st_gid) != 0 && errno != EPERM) return Fail();
    if (::fchmod(temporary->Descriptor, st.st_mode & 07777) != 0) return Fail();
    return true;
  }

  bool Commit(File* temporary, const char* path, bool replace, File* /*replaced*/) override {
    const std::string target = replace ? Resolved(path) : std::string(path);
    if (replace && ::access(target.c_str(), W_OK) != 0 && errno != ENOENT) return Fail();
    if (temporary->Unnamed) {
      // A name for the unnamed file: the target itself when nothing may be
      // replaced, else a name of ours beside it that then replaces it.
      char self[64];
      std::snprintf(self, sizeof self, "/proc/self/fd/%d", temporary->Descriptor);
      if (!replace) {
        if (::linkat(AT_FDCWD, self, AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0)
          return Fail();
        temporary->Unnamed = false;
        return true;
      }
      for (int tries = 0;; ++tries) {
        std::string name = temporary->Folder + TemporaryName();
        if (::linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
          temporary->Name = name;
          temporary->Unnamed = false;
          break;
        }
        if (errno != EEXIST || tries == 100) return Fail();
      }
    }
    if (!replace) {
      // link() refuses a name that is taken, where rename() would replace it.
      if (::link(temporary->Name.c_str(), target.c_str()) != 0) return Fail();
      ::unlink(temporary->Name.c_str());
    } else if (::rename(temporary->Name.c_str(), target.c_str()) != 0) {
      return Fail();
    }
    temporary->Name.clear();
    return true;
  }

  void Discard(File* temporary) override {
    if (!temporary) return;
    if (!temporary->Name.empty()) ::unlink(temporary->Name.c_str());
    Close(temporary);
  }

  std::uint8_t* ImageMemory(std::size_t size) override {
    if (size < LargePage) return new (std::nothrow) std::uint8_t[size ? size : 1];
    // Large pages: a few faults instead of one per 4 KiB while the file is
    // read in (the memory of a 100 MB image fills five times faster). They
    // need an aligned start, so a page's worth more is asked for and the
    // ends given back.
    const std::size_t length = Rounded(size);
    void* area = ::mmap(nullptr, length + LargePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) return nullptr;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(area);
    const std::uintptr_t aligned = (start + LargePage - 1) & ~(std::uintptr_t{LargePage} - 1);
    if (aligned > start) ::munmap(area, aligned - start);
    if (aligned + length < start + length + LargePage)
      ::munmap(reinterpret_cast<void*>(aligned + length),
               start + length + LargePage - (aligned + length));
#ifdef MADV_HUGEPAGE
    ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<std::uint8_t*>(aligned);
  }

  void ReleaseImageMemory(std::uint8_t* bytes, std::size_t size) override {
    if (!bytes) return;
    if (size < LargePage) delete[] bytes;
    else ::munmap(bytes, Rounded(size));
  }

  bool Exists(const char* path) override {
    struct stat st;
    if (::stat(path, &st) == 0) return true;
    return errno != ENOENT && errno != ENOTDIR;
  }

  File* OpenOther(const char* path, bool* regular) override {
    *regular = false;
    // What the name stands for decides; the names of the standard streams
    // are written directly whatever they lead to (replacing the file behind
    // one would leave the stream on the old file).
    struct stat st;
    if (!IsStreamName(path)) {
      if (::stat(path, &st) != 0) {
        if (errno != ENOENT) return Fail(), nullptr;
        *regular = true;
        return nullptr;
      }
      if (S_ISREG(st.st_mode)) return *regular = true, nullptr;
      if (S_ISDIR(st.st_mode)) return Error = EISDIR, nullptr;
    }
    // A FIFO without a reader fails at once (ENXIO) instead of waiting.
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return Fail(), nullptr;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    File* file = Wrap(fd);
    file->Sequential = true;
    return file;
  }

  bool Key(File* file, FileIdentity* key, std::uint64_t* birth) override {
    struct stat st;
    struct statfs volume;
    if (::fstat(file->Descriptor, &st) != 0 || ::fstatfs(file->Descriptor, &volume) != 0)
      return Fail();
    *birth = 0;
#ifdef STATX_BTIME
    struct statx made;
    if (::statx(file->Descriptor, "", AT_EMPTY_PATH, STATX_BTIME, &made) == 0 &&
        (made.stx_mask & STATX_BTIME))
      *birth =
          static_cast<std::uint64_t>(made.stx_btime.tv_sec) * 1000000000u + made.stx_btime.tv_nsec;
#endif
    // The file system's own id (from its serial where it keeps one); the
    // device number where it gives none.
    std::uint64_t id = 0;
    std::memcpy(&id, &volume.f_fsid,
                sizeof id < sizeof volume.f_fsid ? sizeof id : sizeof volume.f_fsid);
    key->Volume = id != 0 ? id : static_cast<std::uint64_t>(st.st_dev);
    key->Index = static_cast<std::uint64_t>(st.st_ino);
    return true;
  }

  bool OwnedAlike(File* file, File* other) override {
    struct stat a, b;
    if (::fstat(file->Descriptor, &a) != 0 || ::fstat(other->Descriptor, &b) != 0) return Fail();
    return b.st_uid == a.st_uid || b.st_uid == ::geteuid();
  }

  std::string FolderOf(const char* path) override { return FolderPart(Resolved(path)); }

  std::string StateFolder(bool create) override {
    std::string base;
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') {
      base = state;
    } else {
      const char* home = std::getenv("HOME");
      if (!home || home[0] != '/') return "";
      base = std::string(home) + "/.local/state";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    const std::string folder = base + "/62811cfg";
    if (create) {
      // The folders on the way as the user's own.
      for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at < folder.size() && folder[at] != '/') continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return Fail(), "";
      }
    }
    return folder + "/";
  }

  bool SyncFolder(const char* path) override {
    const std::string folder = FolderOf(path);
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Fail();
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;  // a folder that cannot be synced
    if (!synced) Fail();
    ::close(fd);
    return synced;
  }

  bool SyncVolume(const char* path) override {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return Fail();
    const bool synced = ::syncfs(fd) == 0;
    if (!synced) Fail();
    ::close(fd);
    return synced;
  }

  bool Remove(const char* path) override {
    if (::unlink(path) != 0) return Fail();
    return true;
  }

  bool Rename(const char* from, const char* to) override {
    if (::rename(from, to) != 0) return Fail();
    return true;
  }

  File* Create(const char* path) override {
    // The mode every file this process makes has (0666 less the mask).
    const int fd = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY,
                          CreationMode());
    if (fd < 0) return Fail(), nullptr;
    return Wrap(fd);
  }

  unsigned long LastError() override { return Error; }

  void ErrorText(unsigned long code, char* text, std::size_t size) override {
    if (size == 0) return;
    // strerror_r, as strerror may keep its text where every thread writes.
    const char* got = TextOf(::strerror_r(static_cast<int>(code), text, size), text);
    if (!got) std::snprintf(text, size, "Error %lu", code);
    else if (got != text) std::snprintf(text, size, "%s", got);
  }

 private:
  static constexpr std::size_t LargePage = std::size_t{2} << 20;
  static std::size_t Rounded(std::size_t size) { return (size + LargePage - 1) & ~(LargePage - 1); }

  // The text of either form of strerror_r: the GNU one returns it, the
  // POSIX one fills the buffer and returns 0.
  static const char* TextOf(const char* returned, const char*) { return returned; }
  static const char* TextOf(int returned, const char* buffer) {
    return returned == 0 ? buffer : nullptr;
  }

  static File* Wrap(int fd) {
    File* file = new File;
    file->Descriptor = fd;
    return file;
  }

  // Open file description locks where the system has them: they belong to
  // this open file, not to the process, so no other descriptor of the same
  // file (closed by a library, say) gives them up.
  static bool TryLock(int fd, struct flock& lock) {
#ifdef F_OFD_SETLK
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
    if (errno != EINVAL) return false;
#endif
    return ::fcntl(fd, F_SETLK, &lock) == 0;
  }

  // A new name of our temporaries' shape: the process, the time and a count
  // mixed into the digits, so that names of saves at once hardly meet (a
  // name that is taken is tried again with the next).
  static std::string TemporaryName() {
    static std::atomic<std::uint64_t> counter{0};  // shared by the objects of every thread
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t mixed = (static_cast<std::uint64_t>(::getpid()) << 40) ^
                          (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                          static_cast<std::uint64_t>(now.tv_nsec) ^ (++counter << 52);
    mixed ^= mixed >> 31;  // spread the parts over every digit
    mixed *= 0x9E3779B97F4A7C15ull;
    mixed ^= mixed >> 29;
    char name[sizeof TemporaryPrefix + TemporaryDigits + sizeof TemporarySuffix];
    std::snprintf(name, sizeof name, "%s%016llx%s", TemporaryPrefix,
                  static_cast<unsigned long long>(mixed), TemporarySuffix);
    return name;
  }

  // The lock a save holds on its temporary until it closes it (the save
  // lock's byte: once the temporary is the image, the save still holds it).
  static struct flock TemporaryLock() {
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(SaveLockOffset);
    lock.l_len = 1;
    return lock;
  }
  static void HoldTemporary(int fd) {
    struct flock lock = TemporaryLock();
    TryLock(fd, lock);
  }

  // Removes the named temporaries of ours in folder whose save ended
  // without cleaning up: the ones no live save holds locked.
  static void RemoveStaleTemporaries(const std::string& folder) {
    const std::string where = folder.empty() ? "." : folder;
    DIR* dir = ::opendir(where.c_str());
    if (!dir) return;
    while (const struct dirent* entry = ::readdir(dir)) {
      if (!IsTemporaryName(entry->d_name)) continue;
      const int fd = ::openat(::dirfd(dir), entry->d_name,
                              O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (fd < 0) continue;
      struct stat st;
      struct flock lock = TemporaryLock();
      if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
          TryLock(fd, lock))
        ::unlinkat(::dirfd(dir), entry->d_name, 0);
      ::close(fd);
    }
    ::closedir(dir);
  }

  bool Fail() {
    Error = static_cast<unsigned long>(errno);
    return false;
  }
  unsigned long Error = 0;
};

}  // namespace

FileSystem& SystemFileSystem() {
  static PosixFileSystem system;
  return system;
}

std::unique_ptr<FileSystem> NewSystemFileSystem() { return std::make_unique<PosixFileSystem>(); }

}  // namespace qvd
