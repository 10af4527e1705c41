// Standard input and pipes as files: "-" for an image (-i -, diff -) or a
// text configuration (-c -), and a pipe such as bash's <(command) for -c.
// One side per platform (streams_posix.cpp, streams_win32.cpp).
#pragma once

#include <cstddef>
#include <string>

#include "model/reason.h"

namespace qvd::cli {

// The name that stands for standard input.
inline bool IsStandardInput(const std::string& path) { return path == "-"; }

// Reads standard input to its end (in binary on every system), at most
// limit bytes: *longer tells that more followed. False with *failure saying
// why (FailureText gives its text).
bool ReadStandardInput(std::size_t limit, std::string* bytes, bool* longer, Failure* failure);

// Reads path as ReadStandardInput reads standard input when it is a pipe
// (a FIFO: what <(command) names), without waiting to open one that has no
// writer; *isPipe false (and nothing read) when it is none.
bool ReadPipe(const std::string& path, std::size_t limit, std::string* bytes, bool* longer,
              bool* isPipe, Failure* failure);

// Appends the got bytes of chunk to *bytes, up to limit in all; true, with
// *longer, once more than limit came (the reader then stops).
inline bool AppendUpTo(std::string* bytes, const char* chunk, std::size_t got, std::size_t limit,
                       bool* longer) {
  const std::size_t room = limit - bytes->size();
  *longer = got > room;
  bytes->append(chunk, *longer ? room : got);
  return *longer;
}

}  // namespace qvd::cli
