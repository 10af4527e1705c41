#include <windows.h>

#include <cerrno>

#include "cli/output_stream.h"

namespace qvd::cli {

bool ReaderWentAway(int error) {
  if (error == EPIPE) return true;
  // A pipe whose reader closed it: the write fails with "the pipe is being
  // closed" (or "no process is on the other end"), which the C library
  // passes on as EINVAL or EIO.
  const DWORD last = ::GetLastError();
  return (error == EIO || error == EINVAL) &&
         (last == ERROR_NO_DATA || last == ERROR_BROKEN_PIPE || last == ERROR_PIPE_NOT_CONNECTED);
}

}  // namespace qvd::cli
