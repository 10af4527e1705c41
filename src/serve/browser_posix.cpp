/*
 * Brings the served page up in the desktop's browser on POSIX systems. WriteRedirectFile puts the
 * address into a new temporary page, and OpenInBrowser then starts the system's opener on that
 * file's name. HasDesktop tells whether there is a display to open it on.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "serve/browser.h"

extern char** environ;

namespace qvd::serve {

bool HasDesktop() {
#ifdef __APPLE__
  return true;
#else
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as no display.
  return (x && *x) || (wayland && *wayland);
#endif
}

bool WriteRedirectFile(const std::string& url, std::string* path, std::string* reason) {
  const char* tmp = std::getenv("TMPDIR");
  std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/62811cli-serve-XXXXXX.html";
  // The 5 is the length of ".html", which mkstemps keeps while it replaces the six X before it.
  const int fd = ::mkstemps(name.data(), 5);  // mode 0600
  if (fd < 0) return *reason = std::strerror(errno), false;
  ::fchmod(fd, 0600);
  const std::string page = RedirectPage(url);
  std::size_t done = 0;
  while (done < page.size()) {
    const ssize_t wrote = ::write(fd, page.data() + done, page.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      *reason = std::strerror(errno);
      ::close(fd);
      ::unlink(name.c_str());
      return false;
    }
    // write may take only a part, so the loop goes on from there.
    done += static_cast<std::size_t>(wrote);
  }
  ::close(fd);
  *path = name;
  return true;
}

bool OpenInBrowser(const std::string& path) {
#ifdef __APPLE__
  const char* opener = "open";
#else
  const char* opener = "xdg-open";
#endif
  char* argv[] = {const_cast<char*>(opener), const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0) return false;
  // The opener returns at once (the browser goes on by itself); its status
  // is collected so that no zombie is left.
  int status = 0;
  ::waitpid(pid, &status, 0);
  // An opener that a signal ended counts as failed too.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace qvd::serve
