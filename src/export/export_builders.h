// The export files, composed from a configuration. Each builder writes one
// file with "\n" line ends into buffer (capacity bytes, zero-terminated,
// never past its end) and returns its length; 0 without writing when buffer
// is nullptr. build fills "(Build %u)". A text that does not fit is cut at
// the buffer's end (a length of capacity - 1). The configuration is only
// read; its text buffers are used.
#pragma once

#include <cstddef>

#include "model/config_context.h"

namespace qvd {

std::size_t BuildAppConfigHeader(ConfigContext& ctx, char* buffer, std::size_t capacity,
                                 unsigned build);
std::size_t BuildChipHeader(ConfigContext& ctx, char* buffer, std::size_t capacity, unsigned build);
// mode: the WinCE mode number of the file name, guard and mode line.
std::size_t BuildWinCeHeader(ConfigContext& ctx, char* buffer, std::size_t capacity, unsigned mode,
                             unsigned build);
std::size_t BuildGenericHeader(ConfigContext& ctx, char* buffer, std::size_t capacity,
                               unsigned build);
std::size_t BuildCsv(ConfigContext& ctx, char* buffer, std::size_t capacity, unsigned build);
std::size_t BuildHtmlReference(ConfigContext& ctx, char* buffer, std::size_t capacity,
                               unsigned build);

}  // namespace qvd
