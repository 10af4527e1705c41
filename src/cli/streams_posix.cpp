#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cli/streams.h"

namespace qvd::cli {

namespace {

// Reads fd to its end, at most limit bytes and one more to tell a longer one.
bool ReadAll(int fd, std::size_t limit, std::string* bytes, bool* longer, Failure* failure) {
  bytes->clear();
  *longer = false;
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return *failure = {Reason::System, static_cast<unsigned long>(errno)}, false;
    if (got == 0) return true;
    if (AppendUpTo(bytes, chunk, static_cast<std::size_t>(got), limit, longer)) return true;
  }
}

}  // namespace

bool ReadStandardInput(std::size_t limit, std::string* bytes, bool* longer, Failure* failure) {
  return ReadAll(STDIN_FILENO, limit, bytes, longer, failure);
}

bool ReadPipe(const std::string& path, std::size_t limit, std::string* bytes, bool* longer,
              bool* isPipe, Failure* failure) {
  *isPipe = false;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) return false;
  // Opening a FIFO waits for a writer unless O_NONBLOCK; reading then waits
  // for its data as a pipe's reader does.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return *failure = {Reason::System, static_cast<unsigned long>(errno)}, false;
  *isPipe = true;
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  const bool read = ReadAll(fd, limit, bytes, longer, failure);
  ::close(fd);
  return read;
}

}  // namespace qvd::cli
