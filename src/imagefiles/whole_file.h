// Making a file hold exactly some bytes, the careful way: the writer of
// the exports, text configurations and the program's other whole files.
#pragma once

#include <cstddef>

#include "imagefiles/file_system.h"

namespace qvd {

// Makes bytes the whole contents of path: a regular file (or a new name)
// through a new file beside it that replaces it once complete, so that a
// failure leaves the old file; a device or a pipe that has a reader
// directly. False with *failure saying why (FailureText gives its text) and
// nothing changed.
bool WriteWholeFile(const char* path, const void* bytes, std::size_t length, Failure* failure,
                    FileSystem& files = SystemFileSystem());

}  // namespace qvd
