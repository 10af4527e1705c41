/*
 * Tells a closed pipe by the error code EPIPE alone.
 */
#include <cerrno>

#include "cli/output_stream.h"

namespace qvd::cli {

bool ReaderWentAway(int error) { return error == EPIPE; }

}  // namespace qvd::cli
