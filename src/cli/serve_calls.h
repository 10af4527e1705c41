// What 62811cli serve's API borrows from the command line, so that the
// page and the verbs read and write the same texts; shared by the verb and
// the server's fuzz target.
#pragma once

#include "serve/server.h"

namespace qvd::cli {

#ifndef _WIN32
// Sets the image options and the readers and writers of texts in options
// as the command line has them (the predefined panels are left alone).
void SetServeCalls(serve::ServeOptions* options);  // the POSIX build only, for now
#endif

}  // namespace qvd::cli
