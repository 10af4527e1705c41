// Opening the user's browser on the served page: one side per platform
// (browser_posix.cpp, browser_win32.cpp), the redirect page in browser.cpp.
#pragma once

#include <string>

namespace qvd::serve {

// The page a redirect file holds: it sends the browser on to url (a plain
// http address, nothing in it to escape).
std::string RedirectPage(const std::string& url);

// Whether there is a desktop to open a browser on (on POSIX systems a
// DISPLAY or WAYLAND_DISPLAY; always on Windows and macOS).
bool HasDesktop();

// Writes a page that sends the browser on to url into a new file that only
// this user may read (mode 0600; on Windows an access list that lets the
// file's owner alone in), so that url's token stands on no command line;
// *path receives its name. False with the system's reason in *reason.
bool WriteRedirectFile(const std::string& url, std::string* path, std::string* reason);

// Starts the desktop's opener (xdg-open, open, or the shell's start) on
// path without waiting for it; false when it could not be started.
bool OpenInBrowser(const std::string& path);

}  // namespace qvd::serve
