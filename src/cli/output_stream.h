// What a failed write to standard output means: one side per platform
// (output_stream_posix.cpp, output_stream_win32.cpp).
#pragma once

namespace qvd::cli {

// Whether the write that just failed with the C library's error code failed
// because the reader of standard output went away (a pipe closed by `head`):
// EPIPE on POSIX; on Windows the C library reports other codes for it, and
// the system's last error tells.
bool ReaderWentAway(int error);

}  // namespace qvd::cli
