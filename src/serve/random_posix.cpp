#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "serve/random.h"

namespace qvd::serve {

// getrandom, or /dev/urandom where the kernel has no getrandom.
bool SystemRandom(std::uint8_t* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::getrandom(bytes + done, count - done, 0);
    if (got > 0) {
      done += static_cast<std::size_t>(got);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    break;
  }
  if (done == count) return true;
  const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  done = 0;
  while (done < count) {
    const ssize_t got = ::read(fd, bytes + done, count - done);
    if (got > 0) done += static_cast<std::size_t>(got);
    else if (got < 0 && errno == EINTR) continue;
    else break;
  }
  ::close(fd);
  return done == count;
}

}  // namespace qvd::serve
