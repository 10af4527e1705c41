#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "cli/streams.h"

namespace qvd::cli {

bool ReadStandardInput(std::size_t limit, std::string* bytes, bool* longer, Failure* failure) {
  // The image's bytes as they are: no text-mode translation.
  _setmode(_fileno(stdin), _O_BINARY);
  bytes->clear();
  *longer = false;
  char chunk[65536];
  for (;;) {
    const int got = _read(_fileno(stdin), chunk, sizeof chunk);
    if (got < 0) {
      // A pipe whose writer has gone reads as its end.
      if (GetLastError() == ERROR_BROKEN_PIPE) return true;
      return *failure = {Reason::System, GetLastError()}, false;
    }
    if (got == 0) return true;
    if (AppendUpTo(bytes, chunk, static_cast<std::size_t>(got), limit, longer)) return true;
  }
}

bool ReadPipe(const std::string&, std::size_t, std::string*, bool*, bool* isPipe, Failure*) {
  // No <(command) here: a named pipe is read as any file is.
  *isPipe = false;
  return false;
}

}  // namespace qvd::cli
